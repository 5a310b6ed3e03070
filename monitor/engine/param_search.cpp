#include "monitor/engine/param_search.h"

#include <utility>

#include "base/host.h"
#include "base/string_table.h"
#include "base/view.h"
#include "link/port_error.h"
#include "monitor/settings/monitor_settings.h"
#include "monitor/settings/settings_text_ids.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"

ParamSearch::ParamSearch(Host& host, Link& link, View& view, SettingsWorkingCopy& copy,
                         ParamSearchPages& pages, Post post)
    : host_(host),
      link_(link),
      view_(view),
      copy_(copy),
      pages_(pages),
      post_(std::move(post)),
      session_(link, host, post_, [this](const LinkNotification& n) { OnLinkNotification(n); }) {}

ParamSearch::~ParamSearch() { session_.Close(); }

bool ParamSearch::OpenWithRetry(const std::string& port, const LineSettings& line) {
  port_ = port;
  if (session_.Open(port, line)) return true;
  host_.MessageBox(
      WithOsReason(port + LoadText(settings_str::kCannotOpen), session_.OpenFailureReason()),
      LoadText(settings_str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
  return false;
}

void ParamSearch::Send(uint8_t id, uint8_t command, const std::vector<uint8_t>& data,
                       uint32_t waitMs) {
  lastCommand_ = command;
  link_.SendRequest(id, command, data);
  host_.StartTimer(kParamResponseTimer, waitMs);
}

void ParamSearch::SendProbe() {
  expectedId_ = kBroadcastId;
  ++probes_;
  Send(kBroadcastId, kCmdIdQuery, {}, ProbeWaitMs(position_.baud));
}

void ParamSearch::SetStatus(int textId) {
  view_.SetText(param_ids::kSearchStatus, textId == 0 ? std::string() : LoadText(textId));
}

void ParamSearch::CloseLink() { session_.CloseAndWait(); }

void ParamSearch::Ended() {
  if (onEnd) onEnd();
}

void ParamSearch::OnSearchRequest() {
  if (searching_) {
    stopped_ = true;
    view_.SetEnabled(param_ids::kFirmwareButton, true);
    view_.SetText(param_ids::kSearchButton, LoadText(settings_str::kSearchRun));
    SetStatus(settings_str::kStopped);
    searching_ = false;
    CloseLink();
    Ended();
    return;
  }
  stopped_ = false;
  if (!pages_.CollectPages() || copy_.values.name.empty()) return;
  lowBaud_ = pages_.LowBaudChecked();
  position_ = kSearchStart;
  probes_ = 0;
  if (link_.IsOpen()) CloseLink();
  if (!OpenWithRetry(copy_.values.name, SearchLineSettings(position_))) return;
  searching_ = true;
  blink_ = true;
  view_.SetEnabled(param_ids::kFirmwareButton, false);
  view_.SetText(param_ids::kSearchButton, LoadText(settings_str::kSearchStop));
  SetStatus(settings_str::kSearching);
  host_.StartTimer(kParamBlinkTimer, kBlinkPeriodMs);
  SendProbe();
}

void ParamSearch::OnFirmwareButton() {
  view_.SetText(param_ids::kFirmwareLabel, "");
  host_.PumpPaint();
  stopped_ = false;
  if (!pages_.CollectPages() || copy_.values.name.empty()) return;
  const MonitorSettings& v = copy_.values;
  if (!OpenWithRetry(v.name, LineOf(v))) return;
  view_.SetEnabled(param_ids::kFirmwareButton, false);
  expectedId_ = static_cast<uint8_t>(v.id);
  Send(expectedId_, kCmdFirmware, FirmwareQueryData(),
       ResponseAllowanceAtPosition(copy_.baudPosition));
}

void ParamSearch::Step() {
  if (!AdvanceSearchPosition(position_, lowBaud_)) {
    Finish(settings_str::kFinishNg);
    return;
  }
  if (!link_.IsOpen()) return;
  link_.SetLineSettings(SearchLineSettings(position_));
  host_.Sleep(100);
  SendProbe();
}

void ParamSearch::OnTimer(int id) {
  if (id == kParamBlinkTimer) {
    if (!searching_ || stopped_) return;
    blink_ = !blink_;
    SetStatus(blink_ ? settings_str::kSearching : 0);
    return;
  }
  if (id != kParamResponseTimer) return;
  host_.KillTimer(kParamResponseTimer);
  if (stopped_) return;
  switch (lastCommand_) {
    case kCmdIdQuery:
      Step();
      break;
    case kCmdLineSettingsRead:
      Finish(settings_str::kFinishNg);
      break;
    case kCmdFirmware:
      FirmwareFailed();
      break;
    default:
      break;
  }
}

void ParamSearch::OnLinkNotification(const LinkNotification& n) {
  if (stopped_) return;
  if (n.IsPortLost()) {
    PortLost(n.reason);
    return;
  }
  if (n.IsBadLine()) {
    // Waiting for the ID query or the line settings, a spoiled line is left to the time-out,
    // which moves the search on as the setting program's search does: the right answer may
    // still follow it, and a search must never stop without a word.
    if (lastCommand_ != kCmdFirmware) return;
    host_.KillTimer(kParamResponseTimer);
    FirmwareFailed();
    return;
  }
  OnResponse(n.bytes);
}

void ParamSearch::OnResponse(const std::vector<uint8_t>& r) {
  if (!IsAnswerTo(r, expectedId_, lastCommand_)) return;
  // An answer too short for the bytes used is not taken: the wait goes on, and the probe's or
  // the query's time-out decides.
  const std::optional<uint8_t> status = ResponseStatus(r);
  if (!status) return;
  if (lastCommand_ == kCmdIdQuery && !DataByte(r, 0)) return;
  if (lastCommand_ == kCmdLineSettingsRead && !DataByte(r, 3)) return;
  // An error status is no answer to go on with: the time-out takes the exchange to its next
  // step (the next probe, "Finish(NG)" or the firmware message) as for a device that kept silent.
  if (*status != kStatusSuccess) return;
  host_.KillTimer(kParamResponseTimer);
  switch (lastCommand_) {
    case kCmdIdQuery: {
      const uint8_t found = *DataByte(r, 0);
      expectedId_ = found;
      host_.Sleep(300);
      Send(found, kCmdLineSettingsRead, {}, ResponseAllowanceAtPosition(position_.baud));
      copy_.values.id = found;
      pages_.ShowDeviceId(found);
      break;
    }
    case kCmdLineSettingsRead: {
      // Codes outside the lists take the positions of the values the link uses for them, as in
      // the setting program's search.
      const LinePositions p = LinePositionsOfCodes(
          {*DataByte(r, 0), *DataByte(r, 1), *DataByte(r, 2), *DataByte(r, 3)});
      copy_.baudPosition = p.baud;
      copy_.dataBitsPosition = p.dataBits;
      copy_.parityPosition = p.parity;
      copy_.stopBitsPosition = p.stopBits;
      SetLineValues(copy_, copy_.values);
      pages_.FillPages();
      expectedId_ = static_cast<uint8_t>(copy_.values.id);
      Send(expectedId_, kCmdFirmware, FirmwareQueryData(),
           ResponseAllowanceAtPosition(copy_.baudPosition));
      break;
    }
    case kCmdFirmware:
      firmware_ = ReadFirmwareText(r).value_or(std::string());
      view_.SetText(param_ids::kFirmwareLabel, firmware_);
      host_.PumpPaint();
      Finish(settings_str::kFinishOk);
      break;
    default:
      break;
  }
}

void ParamSearch::FirmwareFailed() {
  host_.MessageBox(LoadText(settings_str::kFirmwareFailed), LoadText(settings_str::kCaption),
                   MsgButtons::kOk, MsgIcon::kNone);
  view_.SetEnabled(param_ids::kFirmwareButton, true);
  view_.SetText(param_ids::kSearchButton, LoadText(settings_str::kSearchRun));
  if (searching_) {
    SetStatus(settings_str::kFinishNg);
    searching_ = false;
  }
  CloseLink();
  Ended();
}

// The port went away under the exchange (the adapter unplugged): it ends now, shown like a port
// that cannot be opened, instead of waiting for answers that cannot come.
void ParamSearch::PortLost(const std::string& reason) {
  host_.KillTimer(kParamResponseTimer);
  host_.MessageBox(WithOsReason(port_ + LoadText(settings_str::kCannotOpen), reason),
                   LoadText(settings_str::kCaption), MsgButtons::kOk, MsgIcon::kNone);
  Finish(settings_str::kFinishNg);
}

void ParamSearch::Finish(int statusTextId) {
  view_.SetEnabled(param_ids::kFirmwareButton, true);
  view_.SetText(param_ids::kSearchButton, LoadText(settings_str::kSearchRun));
  if (searching_) {
    SetStatus(statusTextId);
    searching_ = false;
  }
  CloseLink();
  Ended();
}

void ParamSearch::OnClose() { session_.CloseAndWait(); }
