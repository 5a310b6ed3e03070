#include "cli/tagprep-cli/tagprep_runner.h"

#include "base/profile_file.h"
#include "base/string_table.h"
#include "link/port_discovery.h"
#include "protocol/config_commands.h"
#include "setup/engine/control_ids.h"
#include "setup/engine/init_settings_file.h"
#include "setup/engine/setting_table.h"

namespace {

const SetupExchange& GroupOf(int request) {
  const SetupExchange* e = FindSetupExchange(request);
  return e != nullptr ? *e : SetupExchanges().front();
}

// The value bytes of `setting` as the device reported them, low byte first.
uint32_t ReportedNumber(const std::vector<uint8_t>& b, int setting) {
  uint32_t v = 0;
  for (int i = SettingReadWidth(setting) - 1; i >= 0; --i)
    v = v * 256 + (static_cast<std::size_t>(i) < b.size() ? b[static_cast<std::size_t>(i)] : 0);
  return v;
}

const std::vector<uint8_t>& ReportedBytes(const std::map<int, std::vector<uint8_t>>& reported,
                                          int setting) {
  static const std::vector<uint8_t> kNone;
  const auto it = reported.find(setting);
  return it == reported.end() ? kNone : it->second;
}

// What the device reported for a setting, as its numbers ("1/12" for two bytes of a pair).
std::string ReportedText(const std::map<int, std::vector<uint8_t>>& reported, int setting) {
  const std::vector<uint8_t>& b = ReportedBytes(reported, setting);
  if (setting == kSettingProtocol || setting == kSettingRxInput) {
    std::string t;
    for (std::size_t i = 0; i < 2; ++i)
      t += (i ? "/" : "") + std::to_string(i < b.size() ? b[i] : 0);
    return t;
  }
  return std::to_string(ReportedNumber(b, setting));
}

// The page value the device's report of key `k` stands for; nothing for a code outside the list.
std::optional<int> ReportedValue(const std::map<int, std::vector<uint8_t>>& reported,
                                 const SettingKey& k) {
  const std::vector<uint8_t>& b = ReportedBytes(reported, k.setting);
  const auto byte = [&](std::size_t i) { return i < b.size() ? b[i] : uint8_t{0}; };
  int v = 0;
  if (k.setting == kSettingProtocol) {
    const ProtocolSetting p{byte(0), byte(1)};
    v = ProtocolPositionOf(p);
    if (ProtocolAtPosition(v) != p) return std::nullopt;
    return v;
  }
  if (k.setting == kSettingRxInput)
    v = byte(std::string(k.key) == "AUTO" ? 0 : 1);
  else
    v = static_cast<int>(ReportedNumber(b, k.setting));
  if (k.IsList() && (v < 0 || v >= k.listCount)) return std::nullopt;
  return v;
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
    case ExchangeOutcome::kPortLost:
      return kTagprepNoDevice;
    default:
      return kTagprepDeviceError;
  }
}

int TagprepRunner::Exchange(int request) {
  const SetupExchange& g = GroupOf(request);
  const std::string head = std::string(g.name) + " (" + std::to_string(request) + "): ";
  host_->messages.clear();
  ended_ = false;
  if (!engine_->Request(request)) {
    const std::string why = host_->messages.empty() ? "not started" : host_->messages.back();
    out_ << head << OneLine(why) << std::endl;
    return why == LoadText(setup_str::kPanelIdRange) ? kTagprepUsage : kTagprepNoDevice;
  }
  runUntil_([this] { return ended_; });
  if (!ended_) {
    out_ << head << "no end of the exchange" << std::endl;
    return kTagprepNoDevice;
  }
  std::string line = head;
  if (lastOutcome_ == ExchangeOutcome::kOk) {
    line += view_.Text(ControlOf(g.window, g.resultLabel));
    if (request == setup_request::kFirmware || request == setup_request::kAutoSearch)
      line += " firmware=" + Quoted(engine_->FirmwareText());
  } else {
    line += host_->messages.empty() ? std::string("failed") : OneLine(host_->messages.back());
  }
  for (const ValueLabel& v : g.values) {
    const std::string& text = view_.Text(ControlOf(g.window, v.label));
    if (!text.empty()) line += std::string(" ") + v.key + "=" + Quoted(text);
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
  // A code outside a list is never stored as a list position: the file is not written.
  std::vector<std::string> unknown;
  for (const SettingKey& k : SettingKeys()) {
    if (k.setting < 0) continue;
    const std::optional<int> v = ReportedValue(engine_->ReportedSettings(), k);
    if (!v) {
      unknown.push_back(k.Name() + ": the device reports " +
                        ReportedText(engine_->ReportedSettings(), k.setting) +
                        ", which is not in the list");
      continue;
    }
    k.SetIn(file, *v);
  }
  for (const std::string& u : unknown) out_ << u << std::endl;
  if (!unknown.empty()) return kTagprepDeviceError;
  if (!SaveInitSettingsFile(o.file, file, VersionNumber())) {
    out_ << OneLine(LoadText(238) + o.file) << std::endl;
    return kTagprepUsage;
  }
  out_ << "written " << o.file << std::endl;
  return kTagprepOk;
}

int TagprepRunner::Write(const TagprepOptions& o) {
  ProfileDocument doc;
  if (!doc.Load(o.file)) {
    out_ << o.file << ": " << OneLine(LoadText(setup_str::kCannotRead)) << o.file << std::endl;
    return kTagprepUsage;
  }
  InitSettingsReport report;
  if (!ReadInitSettings(doc, values_, &report)) {
    out_ << o.file << ": " << OneLine(LoadText(setup_str::kNotInitFile)) << std::endl;
    return kTagprepUsage;
  }
  SetConnection(o, true);
  // The whole file is checked before anything is sent: every problem is listed, and nothing
  // goes out unless all pass.
  for (const std::string& c : report.converted) out_ << o.file << ": warning: " << c << std::endl;
  bool refused = false;
  for (const std::string& r : report.refused) {
    out_ << o.file << ": " << r << " is not one of the list's values" << std::endl;
    refused = true;
  }
  if (!o.allowDefaults) {
    for (const std::string& m : report.missing) {
      const bool idKey = m == "[ID] ID";
      const bool lineKey = m.starts_with("[CHANGE_COM]");
      if ((idKey && !o.withId) || (lineKey && !o.withLine)) continue;
      out_ << o.file << ": " << m << " is missing (--allow-defaults writes its default)"
           << std::endl;
      refused = true;
    }
  }
  // The host page's time-outs must suit the line the device has once the write is done.
  const int deviceBaud = o.withLine ? values_.lineSettings.baud : values_.panel.baud;
  std::vector<Validation> checks = {values_.panel.Validate()};
  for (Validation& v : values_.PageValidations(deviceBaud)) checks.push_back(std::move(v));
  for (const Validation& v : checks) {
    if (v.ok) continue;
    out_ << o.file << ": " << OneLine(v.message) << std::endl;
    refused = true;
  }
  if (refused) return kTagprepUsage;

  // Page order; the ID and the line settings last, since they change how the device is reached.
  std::vector<int> requests = BatchWriteRequests();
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
