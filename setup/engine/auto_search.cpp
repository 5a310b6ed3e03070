/*
 * Looks for the device by probing one line setting after another on one open port. A probe that
 * times out leads to the next combination; the first accepted answer leads to a line-settings read
 * and then a firmware read, whose answer the engine handles before calling OnFound. Timers, busy
 * state and the record of the open line belong to the engine, which calls OnResponse and OnTimeout
 * here and has already checked the answers it hands over.
 */
#include "setup/engine/auto_search.h"

#include "base/host.h"
#include "base/string_table.h"
#include "link/port_error.h"
#include "protocol/commands.h"
#include "protocol/config_commands.h"
#include "setup/engine/exchange_engine.h"
#include "setup/engine/setting_table.h"
#include "setup/engine/setup_text_ids.h"

bool SetupAutoSearch::Start() {
  // A page exchange that is still running gives way.
  if (e_.Busy()) e_.EndExchange(ExchangeOutcome::kAbandoned);
  stopped_ = false;
  PanelValues& panel = e_.values_.panel;
  // The search does not use the device ID, so a bad one is reported and the search goes on.
  const Validation v = panel.Validate();
  if (!v.ok) e_.Message(v.message, MsgIcon::kWarning);
  lowBaud_ = panel.lowBaud;
  e_.record_.portName = panel.portName;
  position_ = kSearchStart;
  if (e_.record_.portName.empty()) {
    e_.Message(LoadText(setup_str::kNoPort));
    return false;
  }
  if (!e_.OpenPort(SearchLineSettings(position_))) {
    e_.Message(WithOsReason(e_.record_.portName + LoadText(setup_str::kCannotOpen),
                            e_.session_.OpenFailureReason()));
    return false;
  }
  // The record follows the line the search has the link at, so that an exchange after a search
  // that ended with the link open compares the panel with what the link really uses.
  e_.record_.SetLine(position_.baud, position_.dataBits, position_.parity, position_.stopBits);

  // Set before EnterBusy, which looks at request_ to turn the search button into a stop button.
  e_.request_ = setup_request::kAutoSearch;
  e_.lastStatus_ = 0;
  e_.EnterBusy();
  blink_ = true;
  e_.SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus, LoadText(setup_str::kSearching));
  e_.host_.StartTimer(setup_timer::kBlink, setup_timer::kBlinkMs);
  SendProbe();
  return true;
}

void SetupAutoSearch::SendProbe() {
  foundId_ = kBroadcastId;
  e_.Send(kBroadcastId, kCmdIdQuery, {}, ProbeWaitMs(position_.baud));
}

void SetupAutoSearch::OnTimeout() {
  switch (e_.command_) {
    case kCmdIdQuery:
      // Written as baud, data bits, parity, stop bits: 9,1,0,0 times out and becomes 9,1,0,1, then
      // 9,1,1,0; after 9,1,2,1 comes 9,0,0,0.
      if (!AdvanceSearchPosition(position_, lowBaud_) || !e_.link_.IsOpen()) {
        Finish(setup_str::kSearchNg);
        return;
      }
      e_.link_.SetLineSettings(SearchLineSettings(position_));
      e_.record_.SetLine(position_.baud, position_.dataBits, position_.parity, position_.stopBits);
      e_.host_.Sleep(100);
      SendProbe();
      return;
    case kCmdLineSettingsRead:
      // A device answered the probe but not this read; the remaining combinations are not tried.
      Finish(setup_str::kSearchNg);
      return;
    default:  // the firmware read
      // The panel keeps the line settings and ID found, because OnResponse stored them before
      // asking for the firmware.
      e_.Message(LoadText(setup_str::kSearchFailed));
      e_.EndExchange(ExchangeOutcome::kNotFound);
      e_.session_.CloseAndWait();
      return;
  }
}

void SetupAutoSearch::OnResponse(const std::vector<uint8_t>& r) {
  if (e_.command_ == kCmdIdQuery) {
    // Dereferenced unchecked: the engine's Complete() has made sure that the answer can be read.
    foundId_ = ReadIdQueryAnswer(r)->deviceId;
    e_.host_.Sleep(300);
    e_.Send(foundId_, kCmdLineSettingsRead, {}, ResponseAllowanceAtPosition(position_.baud));
    return;
  }
  if (e_.command_ != kCmdLineSettingsRead) return;
  const LinePositions p = LinePositionsOfCodes(ReadLineSettingsAnswer(r)->codes);
  // The same positions go into the record and the panel, so a following CheckLink can find them
  // equal and keep the open link.
  e_.record_.SetLine(p.baud, p.dataBits, p.parity, p.stopBits);
  e_.deviceId_ = foundId_;
  PanelValues& panel = e_.values_.panel;
  panel.baud = p.baud;
  panel.dataBits = p.dataBits;
  panel.parity = p.parity;
  panel.stopBits = p.stopBits;
  panel.deviceId = foundId_;
  panel.Show();
  if (e_.onPanelChanged) e_.onPanelChanged();
  e_.Send(foundId_, kCmdFirmware, FirmwareQueryData(), ResponseAllowanceAtPosition(p.baud));
}

void SetupAutoSearch::Finish(int statusText) {
  e_.EndExchange(ExchangeOutcome::kNotFound);
  // Written after EndExchange, which stops the blink timer, so that no later blink overwrites it.
  e_.SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus, LoadText(statusText));
  e_.session_.CloseAndWait();
}

void SetupAutoSearch::Stop() {
  e_.host_.KillTimer(setup_timer::kResponse);
  // Set while request_ still names the search, so that the engine drops answers and expiries
  // arriving during the stop.
  stopped_ = true;
  e_.EndExchange(ExchangeOutcome::kStopped);
  e_.SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus, LoadText(setup_str::kStopped));
  e_.session_.CloseAndWait();
}

void SetupAutoSearch::OnFound() {
  e_.SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus, LoadText(setup_str::kSearchOk));
}

void SetupAutoSearch::OnBlink() {
  blink_ = !blink_;
  e_.SetLabel(SetupWindow::kPanel, setup_ids::kPanelStatus,
              blink_ ? LoadText(setup_str::kSearching) : "");
}
