#include "cli/tagprep-cli/tagprep_runner.h"

#include "base/profile_file.h"
#include "base/string_table.h"
#include "link/port_discovery.h"
#include "protocol/config_commands.h"
#include "setup/engine/control_ids.h"
#include "setup/engine/init_settings_file.h"

namespace {

using W = SetupWindow;

// What a progress line says about an exchange: its group, where its result text goes and which
// value labels it fills.
struct Group {
  int request;
  const char* name;
  W window;
  int resultLabel;
  std::vector<std::pair<int, const char*>> values;
};

const std::vector<Group>& Groups() {
  static const std::vector<Group> kGroups = {
      {1, "auto-search", W::kPanel, 1082, {}},
      {4,
       "host response sending read",
       W::kHost,
       1029,
       {{1030, "WAIT"}, {1031, "DUMMY"}, {1032, "IDLE"}}},
      {5,
       "host command receiving read",
       W::kHost,
       1037,
       {{1038, "FLASH"}, {1039, "TIMEOUT"}, {1040, "RETURN"}}},
      {6, "RX input read", W::kRf, 1036, {{1044, "AUTO"}, {1037, "RX_INPUT"}}},
      {7, "protocol read", W::kRf, 1041, {{1042, "PROTOCOL"}}},
      {8, "LED read", W::kEtc, 1071, {{1072, "LED_TIME"}}},
      {9, "ISO15693 inventory read", W::kIso15693, 1073, {{1044, "INVENTORY"}}},
      {10, "ISO15693 general read", W::kIso15693, 1075, {{1047, "ALL"}, {1048, "EOF_WAIT"}}},
      {11, "ISO15693 RF power read", W::kIso2, 1013, {{1079, "RF_OFF"}, {1080, "RF_ON"}}},
      {12, "RSSI selection read", W::kEtc, 1076, {{1077, "RSSI"}}},
      {13, "device ID change", W::kId, 1013, {{1022, "ID"}}},
      {14,
       "line settings change",
       W::kLineSettings,
       1013,
       {{1014, "SPEED"}, {1015, "DATA"}, {1016, "PARITY"}, {1017, "STOP"}}},
      {15,
       "host response sending write",
       W::kHost,
       1029,
       {{1030, "WAIT"}, {1031, "DUMMY"}, {1032, "IDLE"}}},
      {16,
       "host command receiving write",
       W::kHost,
       1037,
       {{1038, "FLASH"}, {1039, "TIMEOUT"}, {1040, "RETURN"}}},
      {17, "RX input write", W::kRf, 1036, {{1044, "AUTO"}, {1037, "RX_INPUT"}}},
      {18, "protocol write", W::kRf, 1041, {{1042, "PROTOCOL"}}},
      {19, "LED write", W::kEtc, 1071, {{1072, "LED_TIME"}}},
      {20, "ISO15693 inventory write", W::kIso15693, 1073, {{1044, "INVENTORY"}}},
      {21, "ISO15693 general write", W::kIso15693, 1075, {{1047, "ALL"}, {1048, "EOF_WAIT"}}},
      {22, "ISO15693 RF power write", W::kIso2, 1013, {{1079, "RF_OFF"}, {1080, "RF_ON"}}},
      {23, "RSSI selection write", W::kEtc, 1076, {{1077, "RSSI"}}},
      {24, "factory settings", W::kShip, 1013, {}},
  };
  return kGroups;
}

const Group& GroupOf(int request) {
  for (const Group& g : Groups())
    if (g.request == request) return g;
  return Groups().front();
}

std::string OneLine(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " ");
  return text;
}

std::string Quoted(const std::string& text) {
  return text.find_first_of(" ,") == std::string::npos ? text : "\"" + text + "\"";
}

}  // namespace

// Passes everything on to the owner's host but keeps the message boxes for the progress lines.
class TagprepRunner::CapturingHost : public Host {
 public:
  explicit CapturingHost(Host& inner) : inner_(inner) {}
  void StartTimer(int id, uint32_t ms) override { inner_.StartTimer(id, ms); }
  void KillTimer(int id) override { inner_.KillTimer(id); }
  void Sleep(uint32_t ms) override { inner_.Sleep(ms); }
  uint32_t Now() override { return inner_.Now(); }
  MsgResult MessageBox(const std::string& text, const std::string&, MsgButtons, MsgIcon) override {
    messages.push_back(text);
    return MsgResult::Ok;
  }
  std::vector<std::string> messages;

 private:
  Host& inner_;
};

TagprepRunner::TagprepRunner(Host& host, Link& link, ExchangeEngine::Post post, RunUntil runUntil,
                             std::ostream& out,
                             std::function<std::vector<std::string>(std::string&)> ports)
    : host_(std::make_unique<CapturingHost>(host)),
      link_(link),
      runUntil_(std::move(runUntil)),
      out_(out),
      ports_(std::move(ports)) {
  engine_ = std::make_unique<ExchangeEngine>(*host_, view_, link_, values_, std::move(post));
  engine_->onExchangeEnd = [this](int, ExchangeOutcome outcome) {
    lastOutcome_ = outcome;
    ended_ = true;
  };
}

TagprepRunner::~TagprepRunner() = default;

void TagprepRunner::OnTimer(int id) { engine_->OnTimer(id); }

void TagprepRunner::SetConnection(const TagprepOptions& o, bool keepFileValues) {
  PanelValues& panel = values_.panel;
  std::string port = o.port ? *o.port : (keepFileValues ? panel.portName : std::string());
  if (!port.empty()) {
    panel.SetPorts({port}, port);
  } else {
    std::string adapter;
    std::vector<std::string> names = ports_ ? ports_(adapter) : std::vector<std::string>{};
    panel.SetPorts(std::move(names), adapter);
  }
  if (o.baudPosition) panel.baud = *o.baudPosition;
  if (o.dataBitsPosition) panel.dataBits = *o.dataBitsPosition;
  if (o.parityPosition) panel.parity = *o.parityPosition;
  if (o.stopBitsPosition) panel.stopBits = *o.stopBitsPosition;
  if (o.deviceId) panel.deviceId = *o.deviceId;
  panel.Show();
  panel.lowBaud = o.lowBaud;
  panel.Take();
}

int TagprepRunner::ExitCodeOf(ExchangeOutcome outcome) const {
  switch (outcome) {
    case ExchangeOutcome::kOk:
      return kTagprepOk;
    case ExchangeOutcome::kDeviceError:
      return kTagprepDeviceError;
    case ExchangeOutcome::kNoAnswer:
    case ExchangeOutcome::kNotFound:
    case ExchangeOutcome::kNotStarted:
      return kTagprepNoDevice;
    default:
      return kTagprepDeviceError;
  }
}

int TagprepRunner::Exchange(int request) {
  const Group& g = GroupOf(request);
  const std::string head = std::string(g.name) + " (" + std::to_string(request) + "): ";
  host_->messages.clear();
  ended_ = false;
  if (!engine_->Request(request)) {
    const std::string why = host_->messages.empty() ? "not started" : host_->messages.back();
    out_ << head << OneLine(why) << std::endl;
    return why == LoadText(227) ? kTagprepUsage : kTagprepNoDevice;
  }
  runUntil_([this] { return ended_; });
  if (!ended_) {
    out_ << head << "no end of the exchange" << std::endl;
    return kTagprepNoDevice;
  }
  std::string line = head;
  if (lastOutcome_ == ExchangeOutcome::kOk) {
    line += view_.Text(ControlOf(g.window, g.resultLabel));
    if (request == 2 || request == 1) line += " firmware=" + Quoted(engine_->FirmwareText());
  } else {
    line += host_->messages.empty() ? std::string("failed") : OneLine(host_->messages.back());
  }
  for (const auto& [label, name] : g.values) {
    const std::string& text = view_.Text(ControlOf(g.window, label));
    if (!text.empty()) line += std::string(" ") + name + "=" + Quoted(text);
  }
  out_ << line << std::endl;
  return ExitCodeOf(lastOutcome_);
}

int TagprepRunner::Run(const TagprepOptions& o) {
  switch (o.command) {
    case TagprepOptions::Command::kRead:
      return Read(o);
    case TagprepOptions::Command::kWrite:
      return Write(o);
    case TagprepOptions::Command::kSearch:
      SetConnection(o, false);
      return Search();
    case TagprepOptions::Command::kFactory:
      SetConnection(o, false);
      return Factory();
  }
  return kTagprepUsage;
}

int TagprepRunner::Read(const TagprepOptions& o) {
  SetConnection(o, false);
  for (int request = 4; request <= 12; ++request) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  // The file holds what the device reported, at the connection it was read over.
  SetupValues file;
  file.panel = values_.panel;
  file.lineSettings = {values_.panel.baud, values_.panel.dataBits, values_.panel.parity,
                       values_.panel.stopBits};
  file.id.newId.Set(values_.panel.deviceId);
  const auto& reported = engine_->ReportedSettings();
  const auto bytes = [&](int setting) { return reported.at(setting); };
  const auto value = [&](int setting) {
    const std::vector<uint8_t> b = bytes(setting);
    uint32_t v = 0;
    for (int i = SettingReadWidth(setting) - 1; i >= 0; --i)
      v = v * 256 + (static_cast<std::size_t>(i) < b.size() ? b[static_cast<std::size_t>(i)] : 0);
    return static_cast<int>(v);
  };
  HostPageValues& host = file.host;
  host.waitTime.Set(value(kSettingResponseWait));
  host.dummyBytes.Set(value(kSettingDummyBytes));
  host.idleTime.Set(value(kSettingIdleTime));
  host.flashBytes.Set(value(kSettingFlashBytes));
  host.mainUnitTimeout.Set(value(kSettingMainTimeout));
  host.lineFeedTimeout.Set(value(kSettingLineFeedTimeout));
  const std::vector<uint8_t> rx = bytes(kSettingRxInput);
  file.rf.dynamicSwitching = rx.size() > 0 ? rx[0] : 0;
  file.rf.inputPath = rx.size() > 1 ? rx[1] : 0;
  const std::vector<uint8_t> protocol = bytes(kSettingProtocol);
  file.rf.protocol = ProtocolPositionOf({protocol.size() > 0 ? protocol[0] : uint8_t{0},
                                         protocol.size() > 1 ? protocol[1] : uint8_t{0}});
  file.iso15693.inventoryTimeout.Set(value(kSettingInventoryTimeout));
  file.iso15693.generalTimeout.Set(value(kSettingCommandTimeout));
  file.iso15693.eofWait.Set(value(kSettingEofWait));
  file.iso2.rfOffTime.Set(value(kSettingRfOffTime));
  file.iso2.rfOnWait.Set(value(kSettingRfOnWait));
  file.etc.ledHoldTime.Set(value(kSettingLedHoldTime));
  file.etc.rssiSelection = value(kSettingRssiSelection);
  if (!SaveInitSettingsFile(o.file, file, VersionNumber())) {
    out_ << OneLine(LoadText(238) + o.file) << std::endl;
    return kTagprepUsage;
  }
  out_ << "written " << o.file << std::endl;
  return kTagprepOk;
}

int TagprepRunner::Write(const TagprepOptions& o) {
  ProfileDocument doc;
  if (!doc.Load(o.file) || !ReadInitSettings(doc, values_)) {
    out_ << o.file << ": " << OneLine(LoadText(207)) << std::endl;
    return kTagprepUsage;
  }
  SetConnection(o, true);
  for (const Validation& v : {values_.panel.Validate(), values_.ValidatePages()}) {
    if (!v.ok) {
      out_ << o.file << ": " << OneLine(v.message) << std::endl;
      return kTagprepUsage;
    }
  }
  // Page order; the ID and the line settings last, since they change how the device is reached.
  std::vector<int> requests = {17, 18, 20, 21, 22, 15, 16, 19, 23};
  if (o.withId) requests.push_back(setup_request::kIdChange);
  if (o.withLine) requests.push_back(setup_request::kLineChange);
  for (int request : requests) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  return kTagprepOk;
}

int TagprepRunner::Search() {
  const int code = Exchange(setup_request::kAutoSearch);
  if (code == kTagprepOk) {
    const PanelValues& p = values_.panel;
    out_ << "found --port " << p.portName << " --id " << p.deviceId << " --baud " << BaudAt(p.baud)
         << " --data " << DataBitsAt(p.dataBits) << " --parity "
         << (p.parity == 1   ? "odd"
             : p.parity == 2 ? "even"
                             : "none")
         << " --stop " << (p.stopBits == 1 ? 2 : 1) << std::endl;
  }
  return code;
}

int TagprepRunner::Factory() { return Exchange(setup_request::kFactoryReset); }
