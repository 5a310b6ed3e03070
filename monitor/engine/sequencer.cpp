#include "monitor/engine/sequencer.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "base/host.h"
#include "base/profile_file.h"
#include "base/string_table.h"
#include "base/view.h"
#include "link/device_frame.h"
#include "link/port_error.h"
#include "monitor/engine/control_ids.h"
#include "monitor/settings/sendable_values.h"
#include "protocol/commands.h"

namespace {

bool IsQuery(int step) { return step != kStepInventory && step != kStepWrite && step != kStepRead; }

// Which command (inventory, write, read) a cycle step belongs to.
int CommandOf(int step) { return (step - kStepInventory) / 3; }

// Why an accepted block command whose answer carries the tag's error flag failed: with 0x80 the
// device got no usable answer from a tag, otherwise the tag's error code follows the flag.
std::string TagFailure(uint8_t status, const std::vector<uint8_t>& r) {
  if (status == kStatusTagCommandAccepted) return ng_cause::kNoTag;
  return ng_cause::TagError(DataByte(r, 1).value_or(0));
}

}  // namespace

TestSequencer::TestSequencer(Host& host, Link& link, View& view, const MonitorSettings& settings,
                             const DebugSwitches& debug)
    : wallClock([] { return std::time(nullptr); }),
      wallClockMs([] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
      }),
      monotonicUs([] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
      }),
      host_(host),
      link_(link),
      view_(view),
      settings_(settings),
      debug_(debug),
      store_(view),
      writeData_(kWriteDataSize, 0),
      random_(static_cast<uint32_t>(std::time(nullptr))) {}

void TestSequencer::OnButton(int id) {
  switch (id) {
    case ctl::kStart:
      OnStart();
      break;
    case ctl::kStop:
      OnStop();
      break;
    case ctl::kSave:
      OnSave();
      break;
    default:
      break;
  }
}

void TestSequencer::OnStart() {
  switch (runState_) {
    case RunStateValue::kIdle: {
      const int count = ProfileIntFromText(countText_);
      if (count < kMinTestCount || count > kMaxTestCount) {
        host_.MessageBox(LoadText(str::kBadTestCount), LoadText(str::kCaption), MsgButtons::kOk,
                         MsgIcon::kNone);
        return;
      }
      // The settings file is read without the dialog's checks: a value that its request cannot
      // carry would be sent as something else (block 44 for 300, a count of 0 as 0xFF).
      if (const std::vector<UnsendableValue> bad = UnsendableValues(settings_); !bad.empty()) {
        host_.MessageBox(UnsendableMessage(bad), LoadText(str::kCaption), MsgButtons::kOk,
                         MsgIcon::kError);
        return;
      }
      testCount_ = count;
      batchEnd_ = count;
      ShowReportNotice(std::string());  // the records it spoke of are gone with the fresh start
      SetRunState(RunRequest::kStartFresh);
      accumulatedMs_ = 0;
      runStartMs_ = host_.Now();
      gaps_.clear();
      portName_ = settings_.name;
      for (RunObserver* o : observers) o->RunStarted(*this);
      SendStep(debug_.start != 0 ? kStepProtocolSet : kStepFirmware);
      break;
    }
    case RunStateValue::kPaused:
      SetRunState(RunRequest::kResume);
      runStartMs_ = host_.Now();
      // Paused without its port: the run looks for it first, as after a loss.
      if (!link_.IsOpen() && Reconnects()) {
        WaitForPort(std::string());
        if (waitingForPort_) LookForPort();
        break;
      }
      SendStep(kStepInventory);
      break;
    case RunStateValue::kFinished:
      SetRunState(RunRequest::kReset);
      break;
    default:
      break;
  }
}

void TestSequencer::OnStop() {
  if (runState_ == RunStateValue::kRunning) {
    SetRunState(RunRequest::kStopRequested);
    // No answer is on its way to end the cycle with: the run halts at once.
    if (waitingForPort_) {
      EndGap(std::string());
      Pause();
    }
  } else if (runState_ == RunStateValue::kPaused) {
    SetRunState(RunRequest::kReset);
  }
}

void TestSequencer::SetRunState(RunRequest request) {
  ShowRunStateLooks(view_, request, !store_.Records().empty());
  switch (request) {
    case RunRequest::kIdle:
    case RunRequest::kReset:
      host_.KillTimer(kElapsedTimer);
      if (request == RunRequest::kReset) store_.ResetRun();
      runState_ = RunStateValue::kIdle;
      break;
    case RunRequest::kStartFresh:
    case RunRequest::kResume:
      host_.StartTimer(kElapsedTimer, kElapsedPeriodMs);
      if (request == RunRequest::kStartFresh) store_.ResetRun();
      runState_ = RunStateValue::kRunning;
      break;
    case RunRequest::kStopRequested:
      runState_ = RunStateValue::kStopRequested;
      break;
    case RunRequest::kPaused:
      host_.KillTimer(kElapsedTimer);
      runState_ = RunStateValue::kPaused;
      break;
    case RunRequest::kFinished:
      host_.KillTimer(kElapsedTimer);
      runState_ = RunStateValue::kFinished;
      break;
  }
  // Out of a run no request is outstanding and no wait is pending: a time-out or a wait that
  // fired now would continue a run that has ended or halted.
  if (runState_ != RunStateValue::kRunning && runState_ != RunStateValue::kStopRequested) {
    awaiting_ = false;
    waitPending_ = false;
    host_.KillTimer(kResponseTimer);
    host_.KillTimer(kWaitTimer);
    if (waitingForPort_) EndGap(std::string());
  }
  if (runState_ == RunStateValue::kIdle) portName_.clear();
}

void TestSequencer::Hold() {
  if (held_ ||
      (runState_ != RunStateValue::kRunning && runState_ != RunStateValue::kStopRequested)) {
    return;
  }
  held_ = true;
  heldAtMs_ = host_.Now();
  accumulatedMs_ += heldAtMs_ - runStartMs_;
  host_.KillTimer(kResponseTimer);
  host_.KillTimer(kWaitTimer);
  host_.KillTimer(kElapsedTimer);
  host_.KillTimer(kReconnectTimer);
}

uint32_t TestSequencer::LeftAtHold(uint32_t dueMs) const {
  return TimerPeriod(static_cast<int32_t>(dueMs - heldAtMs_));
}

void TestSequencer::Release() {
  if (!held_) return;
  held_ = false;
  runStartMs_ = host_.Now();
  // Nothing ends a run while it is held: no event reaches it.
  host_.StartTimer(kElapsedTimer, kElapsedPeriodMs);
  if (awaiting_) {
    const uint32_t left = LeftAtHold(responseDueMs_);
    responseDueMs_ = runStartMs_ + left;
    host_.StartTimer(kResponseTimer, left);
  }
  if (waitPending_) {
    const uint32_t left = LeftAtHold(waitDueMs_);
    waitDueMs_ = runStartMs_ + left;
    host_.StartTimer(kWaitTimer, left);
  }
  if (waitingForPort_) host_.StartTimer(kReconnectTimer, kReconnectPollMs);
  const std::vector<LinkNotification> kept = std::move(heldNotifications_);
  heldNotifications_.clear();
  for (const LinkNotification& n : kept) OnResponse(n);
}

StepRequest TestSequencer::BuildRequest(int step) {
  return BuildStepRequest(settings_, step, writeData_, random_);
}

void TestSequencer::SendStep(int step, bool resend) {
  host_.PumpPaint();
  if (runState_ == RunStateValue::kIdle) return;
  step_ = step;
  if (!resend) retry_ = 0;
  if (step == kStepInventory) {
    detail_ = CycleDetail{};
    detail_.wallStartMs = wallClockMs();
    store_.MarkCycle();
    cycleOpen_ = true;
  }
  if (!IsQuery(step)) detail_.cmd[CommandOf(step)].sent = true;
  // The fresh write data goes to the tag of this cycle, whatever the write's answer.
  if (step == kStepWrite) writtenUid_ = store_.Current().Field(0);
  StepRequest request = BuildRequest(step);
  command_ = request.command;
  sentUs_ = monotonicUs();
  link_.SendRequest(LowByte(settings_.id), request.command, request.data);
  awaiting_ = true;
  responseDueMs_ = host_.Now() + request.timeoutMs;
  host_.StartTimer(kResponseTimer, request.timeoutMs);
}

void TestSequencer::ShowElapsed() {
  if (runState_ != RunStateValue::kRunning && runState_ != RunStateValue::kStopRequested) return;
  store_.ShowElapsed(host_.Now() + accumulatedMs_ - runStartMs_);
}

void TestSequencer::OnTimer(int id) {
  if (held_) return;  // its timers are stopped; an expiry already on its way waits for Release
  switch (id) {
    case kResponseTimer:
      host_.KillTimer(kResponseTimer);
      awaiting_ = false;
      if (step_ >= kStepInventory) {
        ResendOrFail(ng_cause::kTimeout);
      } else {
        CommunicationFailure();
      }
      break;
    case kWaitTimer:
      host_.KillTimer(kWaitTimer);
      waitPending_ = false;
      SendStep(nextStepAfterWait_);
      break;
    case kElapsedTimer:
      ShowElapsed();
      break;
    case kReconnectTimer:
      LookForPort();
      break;
    default:
      break;
  }
}

void TestSequencer::OnResponse(const LinkNotification& n) {
  if (held_) {
    heldNotifications_.push_back(n);
    return;
  }
  if (n.IsPortLost()) {
    PortLost(n.reason);
    return;
  }
  if (runState_ != RunStateValue::kRunning && runState_ != RunStateValue::kStopRequested) return;
  // Without a request on the way there is no step to answer: a stray answer or bad line in the
  // wait between commands would otherwise count as a second answer to the step handled last.
  if (!awaiting_) return;
  if (n.IsBadLine()) {
    host_.KillTimer(kResponseTimer);
    awaiting_ = false;
    ResendOrFail();
    return;
  }
  const std::vector<uint8_t>& r = n.bytes;
  // An answer that does not pair with the outstanding request (another device ID or another
  // command code, e.g. a late answer to an earlier request or an unsolicited one) is ignored:
  // failing the step here would send the next request while the answer to this one is still on
  // its way, and every later answer would then arrive one request behind for the rest of the run.
  // The request stays outstanding and timer 1 runs on, so the step ends by its own answer or by
  // its time-out.
  if (r.empty() || r[0] != LowByte(settings_.id)) return;
  if (r.size() < 4) {  // too short to carry a command code: a failed answer of the step
    awaiting_ = false;
    ResendOrFail();  // timer 1 runs on and is replaced by the next send
    return;
  }
  if (r[3] != command_) return;
  host_.KillTimer(kResponseTimer);
  awaiting_ = false;
  ShowElapsed();
  HandleAnswer(r);
}

void TestSequencer::CommunicationFailure() {
  SetRunState(RunRequest::kIdle);
  host_.MessageBox(LoadText(str::kCommFailure), LoadText(str::kCaption), MsgButtons::kOk,
                   MsgIcon::kNone);
}

// The link has stopped reading: the adapter or the device is gone. Without reconnection a run
// ends at once as a communication failure, instead of sending every step into a dead port until
// its retries run out; the cycles done stay in the store. Outside a run the user is told all the
// same.
void TestSequencer::PortLost(const std::string& reason) {
  const bool inRun =
      runState_ == RunStateValue::kRunning || runState_ == RunStateValue::kStopRequested;
  if (inRun && Reconnects()) return WaitForPort(reason);
  if (inRun) {
    ShowElapsed();
    SetRunState(RunRequest::kIdle);
  } else if (runState_ == RunStateValue::kPaused && Reconnects()) {
    link_.Close();  // the resume looks for the port again
  }
  ShowPortLostMessage(reason);
}

void TestSequencer::ShowPortLostMessage(const std::string& reason) {
  host_.MessageBox(WithOsReason(PortName() + LoadText(str::kPortLost), reason),
                   LoadText(str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
}

// The run waits for its port without a box: an unattended run must go on by itself once the
// adapter is back. The cycle the loss cut off is taken back; the wait ends with the port open
// again, with the time up, or with the stop button.
void TestSequencer::WaitForPort(const std::string& reason) {
  ShowElapsed();
  awaiting_ = false;
  waitPending_ = false;
  host_.KillTimer(kResponseTimer);
  host_.KillTimer(kWaitTimer);
  if (cycleOpen_) store_.DiscardCycle();
  cycleOpen_ = false;
  // Let go of the dead port at once: while it is held, the system cannot give its name to the
  // adapter when it comes back.
  link_.Close();
  PortGap gap;
  gap.startWallMs = wallClockMs();
  gap.lostPort = PortName();
  gap.reason = reason;
  gap.cyclesDone = store_.CyclesDone();
  gaps_.push_back(gap);
  waitingForPort_ = true;
  gapStartMs_ = host_.Now();
  std::string text = gap.lostPort + LoadText(str::kPortLost);
  // The box's blank line would not fit the notice's two lines.
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n")) {
    text.erase(at, 1);
  }
  view_.SetText(ctl::kReportNotice, text);
  view_.SetVisible(ctl::kReportNotice, true);
  for (RunObserver* o : observers) o->PortLost(*this, gap);
  // A stop was asked for already: no answer will end the cycle, so the run halts now.
  if (runState_ == RunStateValue::kStopRequested) {
    EndGap(std::string());
    return Pause();
  }
  host_.StartTimer(kReconnectTimer, kReconnectPollMs);
}

void TestSequencer::LookForPort() {
  if (!waitingForPort_) return host_.KillTimer(kReconnectTimer);
  if (const std::optional<std::string> port = reopenPort()) {
    EndGap(*port);
    return SendStep(debug_.start != 0 ? kStepProtocolSet : kStepFirmware);
  }
  const int64_t waited = static_cast<uint32_t>(host_.Now() - gapStartMs_);
  if (waited < int64_t{debug_.reconnect} * 1000) return;
  const std::string reason = gaps_.back().reason;
  EndGap(std::string());
  ShowElapsed();
  SetRunState(RunRequest::kIdle);
  ShowPortLostMessage(reason);
}

void TestSequencer::EndGap(const std::string& returned) {
  host_.KillTimer(kReconnectTimer);
  waitingForPort_ = false;
  PortGap& gap = gaps_.back();
  gap.endWallMs = wallClockMs();
  gap.returnedPort = returned;
  if (!returned.empty()) portName_ = returned;
  ShowReportNotice(noticeText_);
  for (RunObserver* o : observers) o->PortGapEnded(*this, gap);
}

void TestSequencer::Pause() {
  accumulatedMs_ += host_.Now() - runStartMs_;
  SetRunState(RunRequest::kPaused);
}

// Answers that lack a field the step reads count as failed answers of the step (the failure
// path), never as reads of whatever bytes lie beyond the answer.
void TestSequencer::HandleAnswer(const std::vector<uint8_t>& r) {
  const std::optional<uint8_t> status = ResponseStatus(r);
  if (!status) {
    ResendOrFail();
    return;
  }
  const uint8_t s = *status;
  switch (step_) {
    case kStepFirmware: {
      if (s != 0) return CommunicationFailure();
      const std::optional<std::string> text = ReadFirmwareText(r);
      if (!text) return ResendOrFail();
      firmware_ = *text;
      return SendStep(kStepRxInputSet);
    }
    case kStepRxInputSet:
      if (s != 0) return CommunicationFailure();
      return SendStep(kStepRxInputRead);
    case kStepRxInputRead: {
      if (s != 0) return CommunicationFailure();
      const std::optional<BytePair> rx = ReadRxInputAnswer(r);
      if (!rx) return ResendOrFail();
      if (rx->first != LowByte(settings_.rxInputAuto) || rx->second != LowByte(settings_.rxInput)) {
        return CommunicationFailure();
      }
      view_.SetText(ctl::kRxInput, LoadText(settings_.rxInput == 0 ? str::kRx1 : str::kRx1 + 1) +
                                       (settings_.rxInputAuto == 1 ? "(sw)" : ""));
      return SendStep(kStepProtocolSet);
    }
    case kStepProtocolSet:
      if (s != 0) return CommunicationFailure();
      return SendStep(kStepProtocolRead);
    case kStepProtocolRead: {
      if (s != 0) return CommunicationFailure();
      const std::optional<BytePair> p = ReadProtocolAnswer(r);
      if (!p) return ResendOrFail();
      if (p->first != kProtocolModeIso15693 || p->second != LowByte(settings_.protocol)) {
        return CommunicationFailure();
      }
      if (settings_.rxInputAuto != 0) return SendStep(kStepRssiSelection);
      Prepared();
      return SendStep(kStepInventory);
    }
    case kStepRssiSelection: {
      if (s != 0) return CommunicationFailure();
      const std::optional<uint8_t> echo = ReadSettingEcho(r);
      const std::optional<uint8_t> value = DataByte(r, 1);
      if (!echo || (*echo == kRssiSelectionSetting && !value)) return ResendOrFail();
      if (*echo != kRssiSelectionSetting) return CommunicationFailure();
      rssiSelection_ = *value;
      Prepared();
      return SendStep(kStepInventory);
    }
    case kStepInventory:
      return InventoryAnswer(IsTagCommandAccepted(s), r);
    case kStepWrite: {
      const std::optional<uint8_t> flags = DataByte(r, 0);
      if (!IsTagCommandAccepted(s)) return WriteAnswer(false, ng_cause::Status(s));
      if (!flags) return ResendOrFail();
      if (*flags != 0) return WriteAnswer(false, TagFailure(s, r));
      return WriteAnswer(true, std::string());
    }
    case kStepRead:
      return ReadAnswer(r);
    case kStepInventory + 1:
    case kStepWrite + 1:
    case kStepRead + 1: {
      const int k = CommandOf(step_);
      if (s == 0) {
        const std::optional<uint8_t> lo = DataByte(r, 0);
        const std::optional<uint8_t> hi = DataByte(r, 1);
        if (!lo || !hi) return ResendOrFail();
        store_.RecordTime(k, static_cast<uint16_t>(*lo + 256 * *hi));
      }
      return SendStep(step_ + 1);
    }
    case kStepInventory + 2:
    case kStepWrite + 2:
    case kStepRead + 2: {
      const int k = CommandOf(step_);
      if (s == 0) {
        const std::optional<RssiAnswer> a = ReadRssiAnswer(r);
        if (!a) return ResendOrFail();
        store_.RecordRssi(k, a->rssi, a->input, a->rssiM, a->rssiA);
      }
      if (k == kInventory) return AfterInventoryRssi(true);
      if (k == kWrite) return AfterWriteRssi(true);
      store_.StoreRecord();
      return EndOfCycle(true);
    }
    default:
      return;
  }
}

void TestSequencer::InventoryAnswer(bool accepted, const std::vector<uint8_t>& r) {
  if (runState_ == RunStateValue::kStopRequested) return Pause();
  const std::optional<uint8_t> count = ReadUidCount(r);
  if (accepted && !count) return ResendOrFail();
  if (accepted && *count == 1) {
    const std::optional<Uid> uid = ReadUid(r);
    if (!uid) return ResendOrFail();
    store_.SetUid(*uid);
    store_.CountExecution(kInventory, true);
    store_.SetResult(kInventory, CmdResult::kOk);
    inventoryFailed_ = false;
    MainCommandEnded(kInventory, true, std::string());
  } else {
    store_.CountExecution(kInventory, false);
    store_.SetResult(kInventory, CmdResult::kNg);
    inventoryFailed_ = true;
    const std::string cause = !accepted     ? ng_cause::Status(*ResponseStatus(r))
                              : *count == 0 ? std::string(ng_cause::kNoTag)
                                            : ng_cause::Tags(*count);
    MainCommandEnded(kInventory, true, cause);
  }
  store_.ShowCounts(kInventory);
  SendStep(kStepInventory + 1);
}

void TestSequencer::InventoryFailed(const char* cause) {
  if (runState_ == RunStateValue::kStopRequested) return Pause();
  store_.SetResult(kInventory, CmdResult::kNg);
  inventoryFailed_ = true;
  MainCommandEnded(kInventory, std::string_view(cause) != ng_cause::kTimeout, cause);
  store_.CountExecution(kInventory, false);
  store_.ShowCounts(kInventory);
  SendStep(kStepInventory + 1);
}

void TestSequencer::WriteAnswer(bool ok, const std::string& cause) {
  MainCommandEnded(kWrite, cause != ng_cause::kTimeout, ok ? std::string() : cause);
  store_.SetResult(kWrite, ok ? CmdResult::kOk : CmdResult::kNg);
  store_.CountExecution(kWrite, ok);
  store_.ShowCounts(kWrite);
  SendStep(kStepWrite + 1);
}

void TestSequencer::ReadAnswer(const std::vector<uint8_t>& r) {
  const uint8_t s = *ResponseStatus(r);
  const std::optional<uint8_t> flags = DataByte(r, 0);
  if (IsTagCommandAccepted(s) && !flags) return ResendOrFail();
  CmdResult result = CmdResult::kNg;
  std::string cause = !IsTagCommandAccepted(s) ? ng_cause::Status(s)
                      : *flags != 0            ? TagFailure(s, r)
                                               : std::string();
  if (IsTagCommandAccepted(s) && *flags == 0) {
    const BlockCommandSettings& rd = settings_.read;
    const int64_t m = int64_t{settings_.blockByte} * rd.Blocks();
    const int64_t carried = int64_t{*PayloadLengthField(r)} - 2;
    if (carried != m || m < 0) {
      result = CmdResult::kNgSize;
      cause = ng_cause::kSize;
    } else if (static_cast<int64_t>(DataCount(r)) < 1 + m) {
      return ResendOrFail();  // the length field promises data the answer does not hold
    } else if (settings_.readVerify != 0 &&
               !std::equal(r.begin() + 8, r.begin() + 8 + m, writeData_.begin())) {
      result = CmdResult::kNgVerify;
      // Data written to another tag cannot verify: that is no fault of this tag's memory.
      cause = store_.Current().Field(0) != writtenUid_ ? ng_cause::kUidChanged : ng_cause::kVerify;
    } else {
      result = CmdResult::kOk;
    }
  }
  MainCommandEnded(kRead, true, cause);
  store_.SetResult(kRead, result);
  store_.CountExecution(kRead, result == CmdResult::kOk);
  store_.ShowCounts(kRead);
  SendStep(kStepRead + 1);
}

void TestSequencer::Prepared() {
  for (RunObserver* o : observers) o->Prepared(*this);
}

void TestSequencer::MainCommandEnded(int k, bool answered, const std::string& cause) {
  CycleDetail::Command& c = detail_.cmd[k];
  if (answered && c.sent) {
    c.roundTripUs = monotonicUs() - sentUs_;
    store_.RecordRoundTrip(k, c.roundTripUs);
  }
  if (!cause.empty()) {
    c.cause = cause;
    store_.CountCause(k, cause);
  }
}

void TestSequencer::ResendOrFail(const char* cause) {
  if (IsQuery(step_)) {
    ++retry_;
    if (retry_ < kMaxSends) return SendStep(step_, true);
  }
  switch (step_) {
    case kStepFirmware:
    case kStepRxInputSet:
    case kStepRxInputRead:
    case kStepProtocolSet:
    case kStepProtocolRead:
    case kStepRssiSelection:
      return CommunicationFailure();
    case kStepInventory:
      return InventoryFailed(cause);
    case kStepWrite:
      return WriteAnswer(false, cause);
    case kStepRead:
      MainCommandEnded(kRead, std::string_view(cause) != ng_cause::kTimeout, cause);
      store_.SetResult(kRead, CmdResult::kNg);
      store_.CountExecution(kRead, false);
      store_.ShowCounts(kRead);
      return SendStep(kStepRead + 1);
    case kStepInventory + 1:
    case kStepWrite + 1:
    case kStepRead + 1:
      store_.ClearTimeDisplay(CommandOf(step_));
      return SendStep(step_ + 1);
    case kStepInventory + 2:
      store_.ClearRssiDisplay(kInventory);
      return AfterInventoryRssi(false);
    case kStepWrite + 2:
      store_.ClearRssiDisplay(kWrite);
      return AfterWriteRssi(false);
    case kStepRead + 2:
      store_.ClearRssiDisplay(kRead);
      store_.StoreRecord();
      return EndOfCycle(false);
    default:
      return;
  }
}

void TestSequencer::ThroughWait(int step, bool wait) {
  if (!wait || settings_.nextWait == 0) return SendStep(step);
  nextStepAfterWait_ = step;
  waitPending_ = true;
  waitDueMs_ = host_.Now() + TimerPeriod(settings_.nextWait);
  host_.StartTimer(kWaitTimer, TimerPeriod(settings_.nextWait));
}

void TestSequencer::AfterInventoryRssi(bool wait) {
  if (inventoryFailed_) {
    store_.ClearTimeDisplay(kWrite);
    store_.ClearRssiDisplay(kWrite);
    store_.ClearTimeDisplay(kRead);
    store_.ClearRssiDisplay(kRead);
    store_.StoreRecord();
    if (settings_.write.enable != 0) {
      store_.CountExecution(kWrite, false);
      store_.ShowCounts(kWrite);
      MainCommandEnded(kWrite, false, ng_cause::kNotSent);
    }
    if (settings_.read.enable != 0) {
      store_.CountExecution(kRead, false);
      store_.ShowCounts(kRead);
      MainCommandEnded(kRead, false, ng_cause::kNotSent);
    }
    return EndOfCycle(wait);
  }
  if (settings_.write.enable != 0) return ThroughWait(kStepWrite, wait);
  if (settings_.read.enable != 0) return ThroughWait(kStepRead, wait);
  store_.StoreRecord();
  EndOfCycle(wait);
}

void TestSequencer::AfterWriteRssi(bool wait) {
  if (settings_.read.enable != 0) return ThroughWait(kStepRead, wait);
  store_.StoreRecord();
  EndOfCycle(wait);
}

void TestSequencer::EndOfCycle(bool wait) {
  cycleOpen_ = false;
  const int done = store_.CountCycle();
  detail_.elapsedMs = host_.Now() + accumulatedMs_ - runStartMs_;
  for (RunObserver* o : observers) o->CycleEnded(*this, store_.LastRecord(), detail_);
  if (done < batchEnd_) return ThroughWait(kStepInventory, wait);
  if (debug_.infinite == 0) return SetRunState(RunRequest::kFinished);
  AutoReport();
  ThroughWait(kStepInventory, wait);
}
