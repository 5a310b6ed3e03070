#include "cli/tagprep-cli/tagprep_runner.h"

#include "base/output_target.h"
#include "base/path_join.h"
#include "base/product_version.h"
#include "base/profile_file.h"
#include "base/string_table.h"
#include "protocol/config_commands.h"
#include "protocol/line_lists.h"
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
    return MsgResult::kOk;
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

void TagprepRunner::Fail(const std::string& text) {
  out_ << text << std::endl;
  if (!record_.error.empty()) record_.error += " / ";
  record_.error += text;
}

bool TagprepRunner::SetConnection(const TagprepOptions& o, bool keepFileValues) {
  PanelValues& panel = values_.panel;
  std::string port = o.port ? *o.port : (keepFileValues ? panel.portName : std::string());
  if (port.empty()) {
    // Only the adapter's port is taken without being named; never just the first port there is.
    std::string adapter;
    const std::vector<std::string> names = ports_ ? ports_(adapter) : std::vector<std::string>{};
    if (adapter.empty()) {
      std::string present;
      for (const std::string& n : names) present += (present.empty() ? "" : ", ") + n;
      Fail("no --port given and the USB adapter's port was not found; ports present: " +
           (present.empty() ? std::string("none") : present));
      return false;
    }
    port = adapter;
  }
  panel.SetPorts({port}, port);
  if (o.baudPosition) panel.baud = *o.baudPosition;
  if (o.dataBitsPosition) panel.dataBits = *o.dataBitsPosition;
  if (o.parityPosition) panel.parity = *o.parityPosition;
  if (o.stopBitsPosition) panel.stopBits = *o.stopBitsPosition;
  if (o.deviceId) panel.deviceId = *o.deviceId;
  panel.Show();
  panel.lowBaud = o.lowBaud;
  panel.Take();
  RecordConnection();
  return true;
}

void TagprepRunner::RecordConnection() {
  const PanelValues& p = values_.panel;
  record_.port = p.portName;
  record_.speed = std::to_string(BaudAt(p.baud));
  record_.data = std::to_string(DataBitsAt(p.dataBits));
  record_.parity = ParityText(p.parity);
  record_.stop = StopBitsText(p.stopBits);
  record_.deviceId = std::to_string(p.deviceId);
}

bool TagprepRunner::SetTrace(const TagprepOptions& o) {
  const std::string ini = JoinPath(debugFolder, "debug.ini");
  const int traceSwitch = GetProfileInt("DEBUG", "LOG", 0, ini);
  const std::string folder = GetProfileString("DEBUG", "PATH", "", ini);
  std::string path = JoinPath(folder, "rs485.log");
  if (!o.traceFile.empty()) path = o.traceFile;
  // A trace that names a FIFO, a device or a folder would block or never be a file: refused
  // before anything is opened.
  std::string target, why;
  if ((traceSwitch != 0 || !o.traceFile.empty()) && !CheckOutputFile(path, target, why)) {
    out_ << "the trace cannot be written: " << why << std::endl;
    return false;
  }
  engine_->SetTrace(traceSwitch, folder);
  if (!o.traceFile.empty() && traceToFile) {
    // The named file takes the place of debug.ini's rs485.log.
    engine_->SetTrace(0, "");
    traceToFile(o.traceFile);
  }
  return true;
}

std::string TagprepRunner::ConnectionText() const {
  const PanelValues& p = values_.panel;
  return "--port " + p.portName + " --id " + std::to_string(p.deviceId) + " --baud " +
         std::to_string(BaudAt(p.baud)) + " --data " + std::to_string(DataBitsAt(p.dataBits)) +
         " --parity " + ParityText(p.parity) + " --stop " + StopBitsText(p.stopBits);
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
    Fail(head + OneLine(why));
    return why == LoadText(setup_str::kPanelIdRange) ? kTagprepUsage : kTagprepNoDevice;
  }
  runUntil_([this] { return ended_; });
  if (!ended_) {
    Fail(head + "no end of the exchange");
    return kTagprepNoDevice;
  }
  std::string line = head;
  if (lastOutcome_ == ExchangeOutcome::kOk) {
    if (request == setup_request::kFirmware) {
      line += "firmware=" + Quoted(engine_->FirmwareText());
      record_.firmware = engine_->FirmwareText();
    } else {
      line += view_.Text(ControlOf(g.window, g.resultLabel));
    }
    if (request == setup_request::kAutoSearch)
      line += " firmware=" + Quoted(engine_->FirmwareText());
  } else {
    line += host_->messages.empty() ? std::string("failed") : OneLine(host_->messages.back());
  }
  for (const ValueLabel& v : g.values) {
    const std::string& text = view_.Text(ControlOf(g.window, v.label));
    if (!text.empty()) line += std::string(" ") + v.key + "=" + Quoted(text);
  }
  if (lastOutcome_ == ExchangeOutcome::kOk)
    out_ << line << std::endl;
  else
    Fail(line);
  return ExitCodeOf(lastOutcome_);
}

int TagprepRunner::Logged(const TagprepOptions& o, int code) {
  if (o.logFile.empty()) return code;
  record_.result = code == kTagprepOk ? "OK" : "NG";
  std::string error;
  if (AppendProductionRecord(o.logFile, record_, error)) return code;
  out_ << error << std::endl;
  return code == kTagprepOk ? kTagprepUsage : code;
}

int TagprepRunner::Run(const TagprepOptions& o) {
  record_ = ProductionRecord{};
  record_.time = clock ? clock() : std::string();
  record_.values.assign(ProductionLogValueNames().size(), std::string());
  if (!SetTrace(o)) return kTagprepUsage;
  switch (o.command) {
    case TagprepOptions::Command::kHelp:
      out_ << TagprepUsage();
      return kTagprepOk;
    case TagprepOptions::Command::kRead:
      record_.command = "read";
      return Logged(o, Read(o));
    case TagprepOptions::Command::kWrite:
      record_.command = "write";
      return Logged(o, Write(o));
    case TagprepOptions::Command::kSearch:
      if (!SetConnection(o, false)) return kTagprepUsage;
      return Search();
    case TagprepOptions::Command::kFactory:
      record_.command = "factory";
      if (!SetConnection(o, false)) return Logged(o, kTagprepUsage);
      if (!o.logFile.empty()) {
        if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk)
          return Logged(o, code);
      }
      return Logged(o, Factory());
    case TagprepOptions::Command::kSurvey:
      return Survey(o);
  }
  return kTagprepUsage;
}

int TagprepRunner::Read(const TagprepOptions& o) {
  if (!SetConnection(o, false)) return kTagprepUsage;
  if (!o.logFile.empty()) {
    if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk) return code;
  }
  for (int request = setup_request::kHostResponseRead; request <= setup_request::kRssiRead;
       ++request) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  // The file holds what the device reported, at the connection it was read over.
  SetupValues file;
  file.panel = values_.panel;
  file.lineSettings = {values_.panel.baud, values_.panel.dataBits, values_.panel.parity,
                       values_.panel.stopBits};
  file.id.newId.Set(values_.panel.deviceId);
  // A code outside a list is never stored as a list position: the file is not written.
  bool unknown = false;
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys()) {
    if (k.setting < 0) continue;
    const std::optional<int> v = ReportedValue(engine_->ReportedSettings(), k);
    const std::string reported = ReportedText(engine_->ReportedSettings(), k.setting);
    if (!v) {
      record_.values[column++] = reported;
      Fail(k.Name() + ": the device reports " + reported + ", which is not in the list");
      unknown = true;
      continue;
    }
    record_.values[column++] = std::to_string(*v);
    k.SetIn(file, *v);
  }
  if (unknown) return kTagprepDeviceError;
  if (!SaveInitSettingsFile(o.file, file, VersionNumber())) {
    Fail(OneLine(LoadText(setup_str::kNotSaved) + o.file));
    return kTagprepUsage;
  }
  out_ << "written " << o.file << std::endl;
  return kTagprepOk;
}

int TagprepRunner::CheckFile(const TagprepOptions& o) {
  ProfileDocument doc;
  if (!doc.Load(o.file)) {
    Fail(o.file + ": " + OneLine(LoadText(setup_str::kCannotRead)) + o.file);
    return kTagprepUsage;
  }
  InitSettingsReport report;
  if (!ReadInitSettings(doc, values_, &report)) {
    Fail(o.file + ": " + OneLine(LoadText(setup_str::kNotInitFile)));
    return kTagprepUsage;
  }
  if (!SetConnection(o, true)) return kTagprepUsage;
  if (o.newId) values_.id.newId.Set(*o.newId);
  // The whole file is checked before anything is sent: every problem is listed, and nothing
  // goes out unless all pass.
  for (const std::string& c : report.converted) out_ << o.file << ": warning: " << c << std::endl;
  bool refused = false;
  for (const std::string& r : report.refused) {
    Fail(o.file + ": " + r + " is not one of the list's values");
    refused = true;
  }
  if (!o.allowDefaults) {
    for (const std::string& m : report.missing) {
      const bool idKey = m == "[ID] ID";
      const bool lineKey = m.starts_with("[CHANGE_COM]");
      if ((idKey && (!o.withId || o.newId)) || (lineKey && !o.withLine)) continue;
      Fail(o.file + ": " + m + " is missing (--allow-defaults writes its default)");
      refused = true;
    }
  }
  // The host page's time-outs must suit the line the device has once the write is done.
  const int deviceBaud = o.withLine ? values_.lineSettings.baud : values_.panel.baud;
  std::vector<Validation> checks = {values_.panel.Validate()};
  for (Validation& v : values_.PageValidations(deviceBaud)) checks.push_back(std::move(v));
  for (const Validation& v : checks) {
    if (v.ok) continue;
    Fail(o.file + ": " + OneLine(v.message));
    refused = true;
  }
  return refused ? kTagprepUsage : kTagprepOk;
}

int TagprepRunner::Write(const TagprepOptions& o) {
  if (const int code = CheckFile(o); code != kTagprepOk) return code;
  if (!o.logFile.empty()) {
    if (const int code = Exchange(setup_request::kFirmware); code != kTagprepOk) return code;
  }
  // What goes out, for the production log.
  std::size_t column = 0;
  for (const SettingKey& k : SettingKeys())
    if (k.setting >= 0) record_.values[column++] = std::to_string(k.ValueIn(values_));
  const bool idChange = o.withId || o.newId;
  const LineSettingsPageValues line = values_.lineSettings;
  if (idChange) record_.values[column] = std::to_string(values_.id.newId.value);
  if (o.withLine) {
    record_.values[column + 1] = std::to_string(BaudAt(line.baud));
    record_.values[column + 2] = std::to_string(DataBitsAt(line.dataBits));
    record_.values[column + 3] = ParityText(line.parity);
    record_.values[column + 4] = StopBitsText(line.stopBits);
  }

  // Page order; the ID and the line settings last, since they change how the device is reached.
  const std::vector<int>& writes = BatchWriteRequests();
  std::vector<int> requests = writes;
  if (idChange) requests.push_back(setup_request::kIdChange);
  if (o.withLine) requests.push_back(setup_request::kLineChange);
  engine_->SetIdChangeAddress(
      o.newId ? std::optional<uint8_t>(static_cast<uint8_t>(values_.panel.deviceId))
              : std::nullopt);
  for (int request : requests) {
    if (const int code = Exchange(request); code != kTagprepOk) return code;
  }
  if (!o.verify) return kTagprepOk;

  // The device now answers at its new ID and line, if they were changed; the read-back goes there.
  bool differs = false;
  const auto compare = [&](const std::string& name, const std::string& sent,
                           const std::string& read) {
    if (sent == read) return;
    Fail("verify: " + name + " sent " + sent + ", read " + read);
    differs = true;
  };
  if (idChange)
    compare("[ID] ID", std::to_string(values_.id.newId.value),
            std::to_string(values_.panel.deviceId));
  if (o.withLine) {
    const PanelValues& p = values_.panel;
    compare("[CHANGE_COM] SPEED", std::to_string(BaudAt(line.baud)),
            std::to_string(BaudAt(p.baud)));
    compare("[CHANGE_COM] DATA", std::to_string(DataBitsAt(line.dataBits)),
            std::to_string(DataBitsAt(p.dataBits)));
    compare("[CHANGE_COM] PARITY", ParityText(line.parity), ParityText(p.parity));
    compare("[CHANGE_COM] STOP", StopBitsText(line.stopBits), StopBitsText(p.stopBits));
  }
  if (const int code = Verify(writes); code != kTagprepOk) return code;
  if (differs) return kTagprepDeviceError;
  out_ << "verify: every written value read back" << std::endl;
  return kTagprepOk;
}

int TagprepRunner::Verify(const std::vector<int>& writes) {
  for (int w : writes) {
    const SetupExchange* e = FindSetupExchange(w);
    if (const int code = Exchange(e->readBack); code != kTagprepOk) return code;
  }
  bool differs = false;
  for (int w : writes) {
    for (const SettingKey* k : KeysOfExchange(*FindSetupExchange(w))) {
      const std::optional<int> read = ReportedValue(engine_->ReportedSettings(), *k);
      const int sent = k->ValueIn(values_);
      if (read && *read == sent) continue;
      Fail("verify: " + k->Name() + " sent " + std::to_string(sent) + ", read " +
           (read ? std::to_string(*read) : ReportedText(engine_->ReportedSettings(), k->setting)));
      differs = true;
    }
  }
  return differs ? kTagprepDeviceError : kTagprepOk;
}

int TagprepRunner::Search() {
  const int code = Exchange(setup_request::kAutoSearch);
  if (code == kTagprepOk) out_ << "found " << ConnectionText() << std::endl;
  return code;
}

int TagprepRunner::Factory() {
  const int code = Exchange(setup_request::kFactoryReset);
  if (code == kTagprepOk) out_ << "the device is now at " << ConnectionText() << std::endl;
  return code;
}

int TagprepRunner::Survey(const TagprepOptions& o) {
  if (!SetConnection(o, false)) return kTagprepUsage;
  PanelValues& panel = values_.panel;
  const int total = o.to - o.from + 1;
  int found = 0;
  const auto bar = [&](int done) {
    if (progress == nullptr) return;
    constexpr int kWidth = 40;
    const int filled = done * kWidth / total;
    *progress << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done << "/"
              << total << std::flush;
  };
  for (int id = o.from; id <= o.to; ++id) {
    bar(id - o.from);
    panel.deviceIdText.Set(id);
    host_->messages.clear();
    ended_ = false;
    // One firmware query per ID, waiting the response-time allowance of the line.
    if (!engine_->FirmwareCheck()) {
      if (progress != nullptr) *progress << "\n";
      Fail("survey: " + (host_->messages.empty() ? std::string("not started")
                                                 : OneLine(host_->messages.back())));
      return kTagprepNoDevice;
    }
    runUntil_([this] { return ended_; });
    if (!ended_) {
      if (progress != nullptr) *progress << "\n";
      Fail("survey: device " + std::to_string(id) + ": no end of the exchange");
      return kTagprepNoDevice;
    }
    if (lastOutcome_ != ExchangeOutcome::kOk) continue;
    ++found;
    if (progress != nullptr) *progress << "\r" << std::string(60, ' ') << "\r" << std::flush;
    out_ << "device " << id << ": firmware=" << Quoted(engine_->FirmwareText()) << std::endl;
  }
  bar(total);
  if (progress != nullptr) *progress << "\n";
  out_ << found << (found == 1 ? " device" : " devices") << " answered at " << BaudAt(panel.baud)
       << " bit/s, " << DataBitsAt(panel.dataBits) << " data bits, " << ParityText(panel.parity)
       << " parity, " << (panel.stopBits == 1 ? 2 : 1) << " stop bit"
       << (panel.stopBits == 1 ? "s" : "") << " (IDs " << o.from << " to " << o.to << ")"
       << std::endl;
  return found > 0 ? kTagprepOk : kTagprepNoDevice;
}
