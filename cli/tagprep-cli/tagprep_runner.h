#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/recording_view.h"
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

  // `ports` fills the port list when no --port is given (the panel's start-up rule then picks the
  // adapter's port, else the first).
  TagprepRunner(Host& host, Link& link, ExchangeEngine::Post post, RunUntil runUntil,
                std::ostream& out,
                std::function<std::vector<std::string>(std::string& adapter)> ports = nullptr);
  ~TagprepRunner();

  int Run(const TagprepOptions& options);
  // The owner's window-timer expiries.
  void OnTimer(int id);

  const SetupValues& Values() const { return values_; }

 private:
  class CapturingHost;

  void SetConnection(const TagprepOptions& o, bool keepFileValues);
  int Exchange(int request);
  int ExitCodeOf(ExchangeOutcome outcome) const;
  int Read(const TagprepOptions& o);
  int Write(const TagprepOptions& o);
  int Search();
  int Factory();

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
};
