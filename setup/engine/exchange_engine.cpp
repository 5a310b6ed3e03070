/*
 * Runs the exchanges with the device one at a time. Request or FirmwareCheck validates, makes the
 * link match the panel, records the exchange in request_ and sends the first frame, for which Send
 * starts the response timer. Answers come in through OnLinkNotification, are matched in OnResponse
 * against the awaited ID and command, and lead either to the next frame or to EndExchange; a
 * time-out ends the exchange too. The auto-search shares this state and these methods but decides
 * its own steps.
 */
#include "setup/engine/exchange_engine.h"

#include <algorithm>
#include <memory>

#include "base/host.h"
#include "base/string_table.h"
#include "base/view.h"
#include "link/port_error.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"
#include "protocol/line_lists.h"
#include "setup/engine/auto_search.h"
#include "setup/engine/page_buttons.h"
#include "setup/engine/setting_table.h"

namespace {

constexpr int kTimerResponse = setup_timer::kResponse;
constexpr int kTimerBlink = setup_timer::kBlink;

// A line-settings code outside its list is shown as its number.
std::string LineCodeText(uint8_t code, int count, std::string (*text)(int)) {
  // With a count of 3, code 2 is shown by its list text and code 7 as "7".
  return code < count ? text(code) : std::to_string(code);
}

}  // namespace

void OpenLineRecord::SetLine(int baudPosition, int dataBitsPosition, int parityPosition,
                             int stopBitsPosition) {
  // Keeps the list positions next to the values they stand for; CheckLink compares the values.
  // portName is not touched, so callers set it themselves.
  baudIndex = baudPosition;
  dataBitsIndex = dataBitsPosition;
  parityIndex = parityPosition;
  stopBitsIndex = stopBitsPosition;
  baud = static_cast<int>(BaudAt(baudPosition));
  dataBits = DataBitsAt(dataBitsPosition);
  parity = ParityAt(parityPosition);
  stopBits = StopBitsAt(stopBitsPosition);
}

// session_ is handed the member post_, because the parameter has been moved from; post_ must
// therefore be declared ahead of session_.
ExchangeEngine::ExchangeEngine(Host& host, View& view, Link& link, SetupValues& values, Post post)
    : host_(host),
      view_(view),
      link_(link),
      values_(values),
      post_(std::move(post)),
      session_(link, host, post_, [this](const LinkNotification& n) { OnLinkNotification(n); }),
      search_(std::make_unique<SetupAutoSearch>(*this)) {}

ExchangeEngine::~ExchangeEngine() {
  // The timers go first so that none expires into a destroyed engine. An exchange still running is
  // dropped without onExchangeEnd.
  host_.KillTimer(kTimerResponse);
  host_.KillTimer(kTimerBlink);
  session_.Close();
}

void ExchangeEngine::SetTrace(int traceSwitch, const std::string& folder) {
  traceSwitch_ = traceSwitch;
  traceFolder_ = folder;
}

std::string ExchangeEngine::ErrorMessage(int request, uint8_t setting, uint8_t status) {
  namespace t = setup_str;
  const int reasonId = ResultCodeTextId(status);
  const std::string reason = reasonId != 0 ? LoadText(reasonId) : std::string();
  // The name text is found as kHostSettingName plus the setting number, so the ids of these texts
  // must follow the setting numbers.
  if (request == setup_request::kHostResponseWrite)
    return LoadText(t::kResponseSendingError) + LoadText(t::kHostSettingName + setting) + reason;
  if (request == setup_request::kHostReceivingWrite)
    return LoadText(t::kCommandReceivingError) + LoadText(t::kHostSettingName + setting) + reason;
  return LoadText(t::kResultCodeError) + reason;
}

// --- plumbing ---

void ExchangeEngine::SetLabel(SetupWindow window, int id, const std::string& text) {
  view_.SetText(ControlOf(window, id), text);
  // Painted at once, so the text shows even when the caller goes on to a blocking wait.
  host_.PumpPaint();
}

void ExchangeEngine::Message(const std::string& text, MsgIcon icon) {
  host_.MessageBox(text, LoadText(setup_str::kCaption), MsgButtons::kOk, icon);
}

void ExchangeEngine::Send(uint8_t deviceId, uint8_t command, std::vector<uint8_t> data,
                          uint32_t timeoutMs) {
  // OnResponse pairs answers with this command. The ID is not stored here: the caller sets
  // deviceId_, or the search its foundId_, to the ID it sends to.
  command_ = command;
  link_.SendRequest(deviceId, command, data);
  host_.StartTimer(kTimerResponse, timeoutMs);
}

void ExchangeEngine::EnterBusy() {
  strayAnswerId_.reset();
  ForEachDeviceButton([this](SetupWindow w, int id) { view_.SetEnabled(ControlOf(w, id), false); });
  // request_ must already be set here. The same button then stops the search, since Request calls
  // Stop() when a search is running.
  if (request_ == setup_request::kAutoSearch)
    view_.SetText(ControlOf(SetupWindow::kPanel, setup_ids::kPanelSearchButton),
                  LoadText(setup_str::kSearchStop));
}

void ExchangeEngine::EndExchange(ExchangeOutcome outcome) {
  const int request = request_;
  host_.KillTimer(kTimerBlink);
  host_.KillTimer(kTimerResponse);
  request_ = 0;
  ForEachDeviceButton([this](SetupWindow w, int id) { view_.SetEnabled(ControlOf(w, id), true); });
  view_.SetText(ControlOf(SetupWindow::kPanel, setup_ids::kPanelSearchButton),
                LoadText(setup_str::kSearchStart));
  host_.PumpPaint();
  // Called last, with request_ cleared and the buttons enabled, so that the callback finds the
  // engine ready for another exchange. The link is left as it is; callers that want it closed do
  // so afterwards.
  if (onExchangeEnd) onExchangeEnd(request, outcome);
}

bool ExchangeEngine::OpenPort(const LineSettings& line) {
  return session_.Open(record_.portName, line);
}

bool ExchangeEngine::CheckLink() {
  PanelValues& panel = values_.panel;
  const Validation v = panel.Validate();
  if (!v.ok) {
    Message(v.message, MsgIcon::kWarning);
    return false;
  }
  deviceId_ = static_cast<uint8_t>(panel.deviceId);
  const LineSettings line =
      LineSettingsAt(panel.baud, panel.dataBits, panel.parity, panel.stopBits);
  if (link_.IsOpen() && record_.portName == panel.portName &&
      record_.baud == static_cast<int>(line.baud) && record_.dataBits == line.dataBits &&
      record_.parity == line.parity && record_.stopBits == line.stopBits)
    return true;

  // The record is updated before opening because OpenPort and the failure message take the port
  // name from it. After a failed open, the IsOpen test above makes the next call try again
  // although the record equals the panel.
  record_.portName = panel.portName;
  record_.SetLine(panel.baud, panel.dataBits, panel.parity, panel.stopBits);
  session_.CloseAndWait();
  if (record_.portName.empty()) {
    Message(LoadText(setup_str::kNoPort));
    return false;
  }
  if (OpenPort(line)) {
    if (traceSwitch_ != 0) link_.EnableTrace(traceFolder_);
    return true;
  }
  Message(WithOsReason(record_.portName + LoadText(setup_str::kCannotOpen),
                       session_.OpenFailureReason()));
  return false;
}

// --- starting ---

// A device ID loaded from a file outside 0 to 254 shows as its low 8 bits, which may be another
// device on the bus: a write asks once before it goes there.
bool ExchangeEngine::ConfirmFileDeviceId() {
  // No question means there is nothing to confirm. Any answer but Yes keeps fileDeviceId, so the
  // next write asks again; Yes clears it.
  const std::optional<std::string> question = values_.panel.FileDeviceIdQuestion();
  if (!question) return true;
  if (host_.MessageBox(*question, LoadText(setup_str::kCaption), MsgButtons::kYesNo,
                       MsgIcon::kWarning) != MsgResult::kYes)
    return false;
  values_.panel.fileDeviceId.reset();
  return true;
}

bool ExchangeEngine::Request(int request) {
  if (request == setup_request::kAutoSearch) {
    if (request_ == setup_request::kAutoSearch) {
      search_->Stop();
      return true;
    }
    return search_->Start();
  }
  if (request == setup_request::kFirmware) return FirmwareCheck();
  const SetupExchange* def = FindSetupExchange(request);
  // One exchange at a time: the busy state refuses a second one.
  if (def == nullptr || Busy()) return false;
  const bool writes = def->IsSettingWrite() || request == setup_request::kIdChange ||
                      request == setup_request::kLineChange ||
                      request == setup_request::kFactoryReset;
  if (writes && !ConfirmFileDeviceId()) return false;
  // A list value that is no position of its list (a combo box without a selection) is never
  // sent: it would go out as another setting (the protocol as IDLE) or as an undefined code.
  if (def->IsSettingWrite()) {
    for (const SettingKey* k : KeysOfExchange(*def)) {
      const int v = k->ValueIn(values_);
      // With a listCount of 3, positions 0 to 2 pass, while -1 and 3 are refused. This comes
      // before CheckLink, so nothing has been opened or sent yet.
      if (k->IsList() && (v < 0 || v >= k->listCount)) {
        Message(LoadText(k->row->notListedText), MsgIcon::kWarning);
        return false;
      }
    }
  }
  // Also sets deviceId_ from the panel. It comes before request_ is set, so a failure leaves the
  // engine idle and the page's labels as they were.
  if (!CheckLink()) return false;

  request_ = request;
  lastStatus_ = 0;
  EnterBusy();
  SetLabel(def->window, def->resultLabel, "");
  for (const ValueLabel& label : def->values) SetLabel(def->window, label.label, "");
  // Forgets what earlier exchanges reported for these settings, so a failure does not leave old
  // values standing as current.
  for (uint8_t s : def->settings) reported_.erase(s);

  switch (request) {
    case setup_request::kIdChange:
      deviceId_ = idChangeAddress_.value_or(kBroadcastId);
      Send(deviceId_, kCmdIdQuery, {}, Timeout());
      break;
    case setup_request::kLineChange:
      // The write has to carry back two echo bytes from this read's answer, so the line change
      // starts with a read.
      Send(deviceId_, kCmdLineSettingsRead, {}, Timeout());
      break;
    case setup_request::kFactoryReset:
      // factoryStep_ names the step whose answer is awaited; Complete() turns away an answer for
      // another step.
      factoryStep_ = 0;
      Send(deviceId_, kCmdFactory, FactoryStartData(), Timeout());
      break;
    default:
      chainStep_ = 0;
      SendSetting(0);
      break;
  }
  return true;
}

bool ExchangeEngine::FirmwareCheck() {
  if (Busy()) return false;
  // Cleared before the link check, so a failed check leaves the label blank instead of showing an
  // earlier result.
  SetLabel(SetupWindow::kMain, setup_ids::kFirmwareLabel, "");
  if (!CheckLink()) return false;
  request_ = setup_request::kFirmware;
  lastStatus_ = 0;
  Send(deviceId_, kCmdFirmware, FirmwareQueryData(), Timeout());
  EnterBusy();
  return true;
}

std::vector<uint8_t> ExchangeEngine::SettingFrameData(const SettingRow& row) const {
  // Relies on command_ naming this step's command already. A write takes its value from values_
  // when its own step is sent, not when the exchange was requested.
  if (command_ == kCmdSettingRead) return SettingReadData(row.number);
  return row.WriteData(row.ValueIn(values_));
}

bool ExchangeEngine::SendSetting(std::size_t step) {
  const SetupExchange* def = FindSetupExchange(request_);
  // Past the last setting this returns false, which OnSettingReply takes as the end: with two
  // settings, steps 0 and 1 are sent and step 2 is refused.
  if (def == nullptr || step >= def->settings.size()) return false;
  chainStep_ = step;
  setting_ = def->settings[step];
  // Set ahead of Send, because SettingFrameData reads command_ while the arguments of Send are
  // being built.
  command_ = def->command;
  Send(deviceId_, def->command, SettingFrameData(*FindSettingRow(setting_)), Timeout());
  return true;
}

// --- responses ---

void ExchangeEngine::OnLinkNotification(const LinkNotification& n) {
  // Handled before the busy test, so that a link lost between exchanges is closed too.
  if (n.IsPortLost()) {
    OnPortLost(n.reason);
    return;
  }
  // A line that failed validation is left to the response time-out.
  if (n.IsBadLine() || !Busy()) return;
  if (request_ == setup_request::kAutoSearch && search_->Stopped()) return;
  OnResponse(n.bytes);
}

// The link stopped reading because its port is gone (the adapter unplugged). It is closed, so the
// next exchange opens the port again and says so when it cannot; an exchange on the way ends now,
// with the message of a port that cannot be used, instead of running into its time-outs.
void ExchangeEngine::OnPortLost(const std::string& reason) {
  const bool running = Busy() && !(request_ == setup_request::kAutoSearch && search_->Stopped());
  const bool searching = request_ == setup_request::kAutoSearch;
  session_.Close();
  if (!running) return;
  Message(WithOsReason(record_.portName + LoadText(setup_str::kCannotOpen), reason));
  EndExchange(ExchangeOutcome::kPortLost);
  if (searching)
    SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus, LoadText(setup_str::kSearchNg));
}

void ExchangeEngine::OnResponse(const std::vector<uint8_t>& r) {
  const bool searching = request_ == setup_request::kAutoSearch;
  // While searching, an answer from the ID probed or found counts too, since deviceId_ is not set
  // to it until the line settings have been read.
  if (!IsAnswerTo(r, deviceId_, command_) &&
      !(searching && IsAnswerTo(r, search_->FoundId(), command_))) {
    // Kept so that a time-out can say who answered in its place (a wrong ID given).
    if (!searching && r.size() > 3 && r[3] == command_) strayAnswerId_ = r[0];
    // The response timer keeps running here, and at the other returns ahead of KillTimer, so an
    // answer that is passed over does not end the wait.
    return;
  }
  const std::optional<uint8_t> status = ResponseStatus(r);
  if (!status) return;
  const bool settingChain = command_ == kCmdSettingRead || command_ == kCmdSettingWrite;
  const SettingRow* row = settingChain ? FindSettingRow(setting_) : nullptr;
  // Status 225 counts as success for the RF settings 17 and 18 only.
  const bool success = *status == kStatusSuccess || (row != nullptr && row->acceptsStatusE1 &&
                                                     *status == kStatusSettingAccepted);

  // A successful answer that echoes another setting number or factory step than the one awaited
  // is not ours, nor one too short for what this step takes from it (no device ID, line setting
  // or echo byte is made up for a missing one): it is not processed, and the exchange ends
  // through its time-out unless the right answer still comes.
  if (success && !Complete(r, searching)) return;

  // Stopped before any message box opens, so that the time-out cannot fire while the box waits for
  // the user.
  host_.KillTimer(kTimerResponse);
  if (!success) {
    lastStatus_ = *status;
    if (request_ == setup_request::kIdChange) SetLabel(SetupWindow::kId, setup_ctl::kResult, "NG");
    Message(ErrorMessage(request_, setting_, *status));
    EndExchange(ExchangeOutcome::kDeviceError);
    return;
  }

  switch (command_) {
    case kCmdSettingRead:
    case kCmdSettingWrite:
      // Complete() has already read this value successfully, so the optional holds one; the
      // dereferences in the cases below rest on the same check.
      OnSettingReply(*row, *row->ReadValue(r));
      return;
    case kCmdFirmware:
      ShowFirmware(*ReadFirmwareText(r));
      if (searching) search_->OnFound();
      EndExchange(ExchangeOutcome::kOk);
      return;
    default:
      break;
  }
  // Has to leave before the switch below: there an ID query or line-settings answer goes on to a
  // write, which a search must not send.
  if (searching) {
    search_->OnResponse(r);
    return;
  }

  PanelValues& panel = values_.panel;
  switch (command_) {
    case kCmdIdQuery: {  // request 13, the broadcast (or addressed) read
      const IdQueryAnswer answer = *ReadIdQueryAnswer(r);
      // An addressed query is answered by that device alone: an answer naming another ID is not
      // the device meant, and nothing is written to it.
      if (idChangeAddress_ && answer.deviceId != *idChangeAddress_) {
        Message(LoadText(setup_str::kNoAnswer));
        EndExchange(ExchangeOutcome::kNoAnswer);
        break;
      }
      // From here on answers are expected from the device that answered, not from the broadcast
      // ID. Its two echo bytes go back with the write.
      deviceId_ = answer.deviceId;
      Send(deviceId_, kCmdIdWrite,
           IdWriteData(static_cast<uint8_t>(values_.id.newId.value), answer.echo1, answer.echo2),
           Timeout());
      break;
    }
    case kCmdIdWrite:
      // The ID the device now reports goes to the panel, from which CheckLink addresses the next
      // exchange.
      deviceId_ = *DataByte(r, 0);
      panel.deviceId = deviceId_;
      panel.Show();
      if (onPanelChanged) onPanelChanged();
      SetLabel(SetupWindow::kId, setup_ctl::kIdShown, std::to_string(deviceId_));
      SetLabel(SetupWindow::kId, setup_ctl::kResult, "OK");
      EndExchange(ExchangeOutcome::kOk);
      break;
    case kCmdLineSettingsRead: {  // request 14
      const LineSettingsAnswer answer = *ReadLineSettingsAnswer(r);
      const LineSettingsPageValues& line = values_.lineSettings;
      // The baud position is translated to its code; the other three positions are sent as codes
      // unchanged.
      const LineCodes codes{BaudCodeAtPosition(line.baud), static_cast<uint8_t>(line.dataBits),
                            static_cast<uint8_t>(line.parity), static_cast<uint8_t>(line.stopBits)};
      Send(deviceId_, kCmdLineSettingsWrite,
           LineSettingsWriteData(codes, answer.echo1, answer.echo2), Timeout());
      break;
    }
    case kCmdLineSettingsWrite: {
      const LineCodes codes = *ReadLineCodes(r);
      const LinePositions p = LinePositionsOfCodes(codes);
      SetLabel(SetupWindow::kLineSettings, setup_ctl::kLineBaud, BaudText(p.baud));
      SetLabel(SetupWindow::kLineSettings, setup_ctl::kLineDataBits,
               LineCodeText(codes.dataBits, kDataBitsCount, DataBitsText));
      SetLabel(SetupWindow::kLineSettings, setup_ctl::kLineParity,
               LineCodeText(codes.parity, kParityCount, ParityText));
      SetLabel(SetupWindow::kLineSettings, setup_ctl::kLineStopBits,
               LineCodeText(codes.stopBits, kStopBitsCount, StopBitsText));
      SetLabel(SetupWindow::kLineSettings, setup_ctl::kResult, "OK");
      // record_ keeps the line the link was using. If the panel now differs from it, the next
      // CheckLink closes the port and reopens it with the new settings.
      panel.baud = p.baud;
      panel.dataBits = p.dataBits;
      panel.parity = p.parity;
      panel.stopBits = p.stopBits;
      panel.Show();
      if (onPanelChanged) onPanelChanged();
      EndExchange(ExchangeOutcome::kOk);
      break;
    }
    case kCmdFactory:
      if (factoryStep_ == kFactoryStepStart) {
        factoryStep_ = kFactoryStepConfirm;
        Send(deviceId_, kCmdFactory, FactoryConfirmData(ReadFactoryAnswer(r)->tokens), Timeout());
      } else if (factoryStep_ == kFactoryStepConfirm) {
        factoryStep_ = kFactoryStepExecute;
        Send(deviceId_, kCmdFactory, FactoryExecuteData(),
             Timeout() * kFactoryExecuteAllowanceFactor);
      } else {
        SetLabel(SetupWindow::kShip, setup_ctl::kResult, "OK");
        // The device is now taken to be at its factory ID and line settings, so the panel follows,
        // and the next CheckLink reopens the port if they differ from the record.
        panel.deviceId = kFactoryDeviceId;
        panel.baud = BaudIndex(kFactoryLineSettings.baud);
        panel.dataBits = DataBitsIndex(kFactoryLineSettings.dataBits);
        panel.parity = ParityIndex(kFactoryLineSettings.parity);
        panel.stopBits = StopBitsIndex(kFactoryLineSettings.stopBits);
        panel.Show();
        if (onPanelChanged) onPanelChanged();
        EndExchange(ExchangeOutcome::kOk);
      }
      break;
    default:
      break;
  }
}

bool ExchangeEngine::Complete(const std::vector<uint8_t>& r, bool searching) const {
  switch (command_) {
    case kCmdSettingRead:
    case kCmdSettingWrite:
      return ReadSettingEcho(r) == setting_ && FindSettingRow(setting_)->ReadValue(r).has_value();
    case kCmdFirmware:
      return ReadFirmwareText(r).has_value();
    case kCmdIdQuery: {  // the ID, and for the ID change the two bytes 0xE1 carries back
      const std::optional<IdQueryAnswer> a = ReadIdQueryAnswer(r);
      // The search needs the ID alone, since it writes nothing; an ID change could not build its
      // write without the echo bytes.
      return a && (searching || a->hasEcho);
    }
    case kCmdIdWrite:
      return DataByte(r, 0).has_value();
    case kCmdLineSettingsRead: {  // the four codes, and for the line change the two echo bytes
      const std::optional<LineSettingsAnswer> a = ReadLineSettingsAnswer(r);
      return a && (searching || a->hasEcho);
    }
    case kCmdLineSettingsWrite:
      return ReadLineCodes(r).has_value();
    case kCmdFactory: {
      const std::optional<FactoryAnswer> a = ReadFactoryAnswer(r);
      return a && a->step == factoryStep_;
    }
    default:
      return true;
  }
}

void ExchangeEngine::OnSettingReply(const SettingRow& row, const SettingValue& value) {
  reported_[row.number] = value;
  const SetupExchange* def = FindSetupExchange(request_);
  for (std::size_t i = 0; i < row.fields.size(); ++i)
    SetLabel(def->window, row.fields[i].shownLabel, row.ShownText(value, i));
  if (SendSetting(chainStep_ + 1)) return;
  // command_ still names the chain's command, because SendSetting returned before changing it.
  SetLabel(def->window, def->resultLabel, command_ == kCmdSettingRead ? "OK(RD)" : "OK(WR)");
  EndExchange(ExchangeOutcome::kOk);
}

void ExchangeEngine::ShowFirmware(const std::string& text) {
  firmware_ = text;
  SetLabel(SetupWindow::kMain, setup_ids::kFirmwareLabel, firmware_);
}

// --- time-outs ---

void ExchangeEngine::OnTimer(int id) {
  if (id == kTimerBlink) {
    if (request_ == setup_request::kAutoSearch && !search_->Stopped()) search_->OnBlink();
    return;
  }
  if (id != kTimerResponse) return;
  // Stopped first, so that one wait gives one expiry even while a message box from handling it is
  // open.
  host_.KillTimer(kTimerResponse);
  if (!Busy()) return;
  if (request_ == setup_request::kAutoSearch) {
    if (!search_->Stopped()) search_->OnTimeout();
    return;
  }
  OnTimeout();
}

void ExchangeEngine::OnTimeout() {
  // There is no second attempt. The link stays open, and the next exchange can use it again if the
  // panel still matches.
  Message(LoadText(request_ == setup_request::kFirmware ? setup_str::kFirmwareFailed
                                                        : setup_str::kNoAnswer));
  EndExchange(ExchangeOutcome::kNoAnswer);
}
