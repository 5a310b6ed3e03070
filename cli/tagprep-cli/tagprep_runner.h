#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/recording_view.h"
#include "cli/tagprep-cli/production_log.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "link/link.h"
#include "setup/engine/exchange_engine.h"
#include "setup/engine/page_values.h"

// Runs one tagprep-cli command with the setting program's engine: one exchange after the other,
// a progress line per exchange on `out`, and the exit code.
class TagprepRunner {
 public:
  // Runs the owner's event loop until `done` holds.
  using RunUntil = std::function<void(const std::function<bool()>& done)>;

  // `ports` lists the present ports and names the adapter's, for a command without --port.
  TagprepRunner(Host& host, Link& link, ExchangeEngine::Post post, RunUntil runUntil,
                std::ostream& out,
                std::function<std::vector<std::string>(std::string& adapter)> ports = nullptr);
  ~TagprepRunner();

  int Run(const TagprepOptions& options);
  // The owner's window-timer expiries.
  void OnTimer(int id);

  const SetupValues& Values() const { return values_; }

  // Where debug.ini is read ([DEBUG] LOG and PATH switch the frame trace on, as in the program).
  std::string debugFolder = ".";
  // --trace FILE: switches the link's trace on into that file.
  std::function<void(const std::string& path)> traceToFile;
  // The time of a production-log line.
  std::function<std::string()> clock = LocalIsoTime;
  // The survey's progress bar (a terminal), or nothing.
  std::ostream* progress = nullptr;

 private:
  class CapturingHost;

  bool SetConnection(const TagprepOptions& o, bool keepFileValues);
  // False, with the reason shown, when the trace names a file that may not be written.
  bool SetTrace(const TagprepOptions& o);
  int Exchange(int request);
  int ExitCodeOf(ExchangeOutcome outcome) const;
  int Read(const TagprepOptions& o);
  int Write(const TagprepOptions& o);
  int CheckFile(const TagprepOptions& o);
  int Verify(const std::vector<int>& writes);
  int Search();
  int Factory();
  int Survey(const TagprepOptions& o);
  std::string ConnectionText() const;
  // The production log: the record of this run, filled as it goes.
  void Fail(const std::string& text);
  void RecordConnection();
  int Logged(const TagprepOptions& o, int code);

  std::unique_ptr<CapturingHost> host_;
  RecordingView view_;
  SetupValues values_;
  Link& link_;
  RunUntil runUntil_;
  std::ostream& out_;
  std::function<std::vector<std::string>(std::string&)> ports_;
  std::unique_ptr<ExchangeEngine> engine_;
  ExchangeOutcome lastOutcome_ = ExchangeOutcome::kOk;
  bool ended_ = false;
  ProductionRecord record_;
};
