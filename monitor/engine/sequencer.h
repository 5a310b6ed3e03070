#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/link.h"
#include "monitor/engine/cycle_detail.h"
#include "monitor/engine/debug_switches.h"
#include "monitor/engine/html_report.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/report_writer.h"
#include "monitor/engine/run_observer.h"
#include "monitor/engine/run_state.h"
#include "monitor/engine/step_requests.h"
#include "monitor/settings/monitor_settings.h"

class Host;
class View;

// Test counts a run accepts.
inline constexpr int kMinTestCount = 1;
inline constexpr int kMaxTestCount = 100000;
// Most sends of one query or preparation step.
inline constexpr int kMaxSends = 3;

// The monitoring run: preparation of the device, then test cycles of inventory, write and read
// with their queries, driven by the buttons, the link's notifications and the window timers 1
// (response time-out), 2 (wait between commands) and 3 (elapsed-time display). Everything the
// window shows goes through the View by control id; the settings are read, never written.
class TestSequencer {
 public:
  TestSequencer(Host& host, Link& link, View& view, const MonitorSettings& settings,
                const DebugSwitches& debug);

  // The contents of the test-count box, as the window's edit holds it.
  void SetCountText(const std::string& text) { countText_ = text; }

  // Events.
  void OnButton(int id);  // 1058 start, 1059 stop, 1033 save
  void OnStart();
  void OnStop();
  // The save button: asks for a path and writes the report; a failure is shown with the path.
  // False when nothing was written.
  bool OnSave();
  void OnResponse(const LinkNotification& notification);
  void OnTimer(int id);

  // The looks of the count box and the buttons for a run state, and the state itself.
  void SetRunState(RunRequest request);

  // While the window asks whether to close, a run that goes sends nothing: the response wait and
  // the wait between commands stop with what remained of them, the elapsed time stands still, and
  // the notifications that arrive are kept. Release goes on from there: the waits run out what
  // remained, and the kept notifications are handled in the order they came, as if at the moment
  // of the hold. Outside a run both do nothing.
  void Hold();
  void Release();
  bool Held() const { return held_; }

  RunStateValue RunState() const { return runState_; }
  int Step() const { return step_; }
  int TestCount() const { return testCount_; }
  const MeasurementStore& Store() const { return store_; }
  const std::string& FirmwareText() const { return firmware_; }
  int RssiSelection() const { return rssiSelection_; }

  // The report of the run so far; `WriteReportTo` writes it to `path`.
  ReportData Report() const;
  bool WriteReportTo(const std::string& path, const std::tm& when) const;
  // The HTML report of the same run, its verdict against `limits`, and what the run's journal
  // (`journalPath`) knows beside the records: wall-clock times, causes, round trips, port gaps.
  bool WriteHtmlReportTo(const std::string& path, const std::tm& when,
                         const VerdictLimits& limits = {}) const;

  // The request of step `step` with the current settings (fresh write data for step 11).
  StepRequest BuildRequest(int step);

  // Wall-clock time for report names and dates (default: the system clock).
  std::function<std::time_t()> wallClock;
  // Wall-clock milliseconds since 1970 for the cycles' start times (default: the system clock).
  std::function<int64_t()> wallClockMs;
  // A monotonic microsecond clock for the round trips (default: the steady clock).
  std::function<int64_t()> monotonicUs;
  // The journal that holds every cycle of the report since its run's start or last batch, each
  // line on its way to the disk as it is written; empty when the run has none (it could not be
  // made, or a line of it could not be written). Unset: none.
  std::function<std::string()> journalPath;
  // Told about the run's points in the order they come; not owned.
  std::vector<RunObserver*> observers;
  // The details of the cycle under way.
  const CycleDetail& Detail() const { return detail_; }
  // The program's version text in reports, handed over by the program (default: none).
  std::string versionText;
  // Told about every automatic report of the endless mode. A failed one is also shown on the
  // window, without a box, until a report succeeds.
  std::function<void(const std::string& path, bool written)> onAutoReport;

  void SeedWriteData(uint32_t seed) { random_.seed(seed); }

  // Getting the port back after it was lost, for a run with debug RECONNECT above 0: looks for the
  // port and, when it is back, opens it again at the run's line settings. The name it was opened
  // under, or nothing while it is not back. Called on the engine's thread every kReconnectPollMs
  // while the run waits, for at most RECONNECT seconds; the preparation is then repeated and the
  // run goes on with the next cycle. Without it a lost port ends the run.
  std::function<std::optional<std::string>()> reopenPort;
  // The times the port was gone since the run started afresh, the one under way last.
  const std::vector<PortGap>& Gaps() const { return gaps_; }
  // The run waits for its port to come back.
  bool WaitingForPort() const { return waitingForPort_; }
  // The port the run uses: the settings' name, or the one it came back under.
  const std::string& PortName() const { return portName_.empty() ? settings_.name : portName_; }

 private:
  void SendStep(int step, bool resend = false);
  // Failure path of the current step: a query or preparation step that has sends left goes out
  // again; otherwise the step fails, and `cause` is what a main command's failure is put down to.
  void ResendOrFail(const char* cause = ng_cause::kBadFrame);
  void Prepared();  // the preparation is done: the first cycle begins
  // A main command k ended: its round trip and, when it failed, the cause.
  void MainCommandEnded(int k, bool answered, const std::string& cause);
  void CommunicationFailure();
  void PortLost(const std::string& reason);
  bool Reconnects() const { return debug_.reconnect > 0 && static_cast<bool>(reopenPort); }
  void WaitForPort(const std::string& reason);
  void LookForPort();
  // The wait ends: the port is back under `returned`, or (empty) the run stopped waiting.
  void EndGap(const std::string& returned);
  void ShowPortLostMessage(const std::string& reason);
  void Pause();
  void HandleAnswer(const std::vector<uint8_t>& r);
  void InventoryAnswer(bool ok, const std::vector<uint8_t>& r);
  void InventoryFailed(const char* cause);
  void WriteAnswer(bool ok, const std::string& cause);
  void ReadAnswer(const std::vector<uint8_t>& r);
  void AfterInventoryRssi(bool wait);
  void AfterWriteRssi(bool wait);
  void EndOfCycle(bool wait);
  void ThroughWait(int step, bool wait);
  void ShowElapsed();
  // What was left at the hold of a wait that was due at `dueMs`, as a timer period.
  uint32_t LeftAtHold(uint32_t dueMs) const;
  void AutoReport();
  // The notice of a failed automatic report on the window (label kReportNotice); empty hides it.
  void ShowReportNotice(const std::string& text);

  Host& host_;
  Link& link_;
  View& view_;
  const MonitorSettings& settings_;
  const DebugSwitches& debug_;
  MeasurementStore store_;

  std::string countText_ = "100";
  RunStateValue runState_ = RunStateValue::kIdle;
  int step_ = kStepNone;
  int retry_ = 0;
  int nextStepAfterWait_ = kStepInventory;
  uint8_t command_ = 0;
  // A request is on the way and no answer, bad line or time-out has ended it yet. Notifications
  // at any other time (the wait between commands, a halted run) answer nothing.
  bool awaiting_ = false;
  bool waitPending_ = false;  // timer 2 runs: the next step goes out when it fires
  uint32_t responseDueMs_ = 0;
  uint32_t waitDueMs_ = 0;
  bool held_ = false;
  uint32_t heldAtMs_ = 0;
  std::vector<LinkNotification> heldNotifications_;
  std::vector<uint8_t> writeData_;
  bool inventoryFailed_ = false;
  int rssiSelection_ = 0;
  std::string firmware_;
  int testCount_ = 100;
  int batchEnd_ = 100;  // cycles done at which the current batch ends
  uint32_t runStartMs_ = 0;
  uint32_t accumulatedMs_ = 0;
  std::minstd_rand random_;
  CycleDetail detail_;
  int64_t sentUs_ = 0;      // when the outstanding request was handed to the link
  std::string writtenUid_;  // the UID of the cycle whose write data the read verifies against
  bool cycleOpen_ = false;  // a cycle began and has not ended: a lost port takes it back
  bool waitingForPort_ = false;
  uint32_t gapStartMs_ = 0;
  std::string portName_;  // while a run holds it: the port it uses
  std::vector<PortGap> gaps_;
  std::string noticeText_;  // what the notice label says outside a wait for the port
};
