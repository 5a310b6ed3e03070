#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/profile_file.h"
#include "base/recording_view.h"
#include "cli/tagprep-cli/production_log.h"
#include "cli/tagprep-cli/tagprep_options.h"
#include "link/link.h"
#include "setup/engine/exchange_engine.h"
#include "setup/engine/page_values.h"

// Runs one tagprep-cli command with the setting program's engine: one exchange after the other,
// a progress line per exchange on `out`, a last line "PASS" or "FAIL: reason", and the exit code.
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
  // The survey's progress bar and the line mode's spinner (a terminal), or nothing.
  std::ostream* progress = nullptr;
  // Line mode: where the serials come from (a barcode scanner types them), and whether Ctrl-C
  // was pressed (the session ends after the unit at hand).
  std::istream* in = nullptr;
  std::function<bool()> interrupted;
  // Line mode: `out` is a terminal, so PASS and FAIL are coloured and FAIL rings the bell.
  bool colour = false;
  // Line mode: called when the session starts waiting for a unit to answer (`present` true) or
  // to be disconnected (false); the tests connect and disconnect their simulated units here.
  std::function<void(bool present)> onWaitForUnit;

 private:
  class CapturingHost;

  bool CheckOutputs(const TagprepOptions& o);
  bool SetConnection(const TagprepOptions& o, bool keepFileValues);
  void PrintConnection(const TagprepOptions& o, bool keepFileValues, const std::string& port,
                       const std::string& portSource);
  // False, with the reason shown, when the trace names a file that may not be written.
  bool SetTrace(const TagprepOptions& o);
  int Exchange(int request);
  std::string OutcomeText(ExchangeOutcome outcome) const;
  int ExitCodeOf(ExchangeOutcome outcome) const;
  int Read(const TagprepOptions& o);
  int PrepareFile(const TagprepOptions& o);
  int WriteUnit(const TagprepOptions& o);
  int CheckUnit(const TagprepOptions& o);
  int Verify(const std::vector<int>& writes);
  void RecordReadBack(const TagprepOptions& o);
  int Search();
  int Factory();
  int Survey(const TagprepOptions& o);
  int Line(const TagprepOptions& o);
  // Line mode: polls the firmware query once a second until the device answers (`present`) or
  // stops answering. False when the session is to end (Ctrl-C, or the port cannot be used).
  bool WaitForUnit(bool present);
  bool FirmwareAnswers();
  void Banner(bool pass, const std::string& reason);
  std::string ConnectionText() const;
  // The production log: the record of this run, filled as it goes.
  void Fail(const std::string& text);
  void StartRecord(const TagprepOptions& o, const std::string& command);
  void RecordConnection();
  int Logged(const TagprepOptions& o, int code);
  void End(int code);

  std::unique_ptr<CapturingHost> host_;
  RecordingView view_;
  SetupValues values_;
  // The settings file's values as checked, which every unit of the line mode starts from.
  SetupValues fileValues_;
  Link& link_;
  RunUntil runUntil_;
  std::ostream& out_;
  std::function<std::vector<std::string>(std::string&)> ports_;
  std::unique_ptr<ExchangeEngine> engine_;
  ExchangeOutcome lastOutcome_ = ExchangeOutcome::kOk;
  bool ended_ = false;
  ProductionRecord record_;
  std::string settingsSha256_;
  uint32_t startMs_ = 0;
  // The one-line reason of a failed command: the first failure, unless a summary was set.
  std::string reason_;
  int failures_ = 0;
};
