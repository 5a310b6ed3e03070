#include "cli/tagscope-cli/run_summary.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "base/profile_file.h"
#include "monitor/engine/sequencer.h"
#include "monitor/settings/monitor_settings.h"

namespace {

constexpr const char* kNames[kCommandCount] = {"INVENTORY", "WRITE", "READ"};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A decimal number as the report writes them ("-12", "6.917"); anything else is no number.
bool IsNumber(const std::string& text) {
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == fraction) return false;
  }
  return i == text.size();
}

// A figure of the report: its text as a JSON number, null when the field is empty. A leading
// zero before other digits is no JSON number, so such a text is given as it is written.
std::string Figure(const std::string& text) {
  if (!IsNumber(text)) return text.empty() ? "null" : Quoted(text);
  const std::size_t first = text[0] == '-' ? 1 : 0;
  const bool leadingZero = text.size() > first + 1 && text[first] == '0' && text[first + 1] != '.';
  return leadingZero ? Quoted(text) : text;
}

std::string Before(const std::string& text, const std::string& mark) {
  return text.substr(0, text.find(mark));
}

// The settings as the file holds them, section by section, in the file's order of keys.
std::string SettingsObject(const MonitorSettings& settings, int testCount) {
  MonitorSettings s = settings;
  s.testCount = testCount;
  ProfileDocument doc;
  WriteSettingsKeys(s, kMinSettingsVersion, doc);
  std::istringstream in(doc.Serialize());
  std::string out = "{", line;
  bool firstSection = true, firstKey = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      out +=
          std::string(firstSection ? "" : "}, ") + Quoted(line.substr(1, line.size() - 2)) + ": {";
      firstSection = false;
      firstKey = true;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "VERSION") continue;  // the file's format, not a setting of the run
    out += std::string(firstKey ? "" : ", ") + Quoted(key) + ": " +
           (key != "NAME" && IsNumber(value) ? value : Quoted(value));
    firstKey = false;
  }
  return out + (firstSection ? "}" : "}}");
}

}  // namespace

bool CommandEnabled(const MonitorSettings& settings, int k) {
  if (k == kWrite) return settings.write.enable != 0;
  if (k == kRead) return settings.read.enable != 0;
  return true;
}

std::vector<std::string> CommandsBelow(const TestSequencer& seq, const MonitorSettings& settings,
                                       double percent) {
  std::vector<std::string> below;
  const MeasurementStore& store = seq.Store();
  for (int k = 0; k < kCommandCount; ++k) {
    if (!CommandEnabled(settings, k)) continue;
    const int exec = store.Executions(k), pass = store.Successes(k);
    const bool under = exec == 0 ? percent > 0 : pass * 100.0 < percent * exec;
    if (!under) continue;
    const std::string ratio = Before(store.Texts(k).ratio, "％");
    below.push_back(std::string(kNames[k]) + " " + (ratio.empty() ? "-" : ratio) + "% (" +
                    std::to_string(pass) + "/" + std::to_string(exec) + ")");
  }
  return below;
}

std::string SummaryJson(const TestSequencer& seq, const MonitorSettings& settings,
                        const std::string& reportPath, int exitStatus) {
  const MeasurementStore& store = seq.Store();
  std::string out = "{\n";
  out += "  \"exit_status\": " + std::to_string(exitStatus) + ",\n";
  out += "  \"report\": " + (reportPath.empty() ? std::string("null") : Quoted(reportPath)) + ",\n";
  out += "  \"elapsed\": " + Quoted(store.ElapsedText()) + ",\n";
  out += "  \"cycles\": " + std::to_string(store.CyclesDone()) + ",\n";
  out += "  \"test_count\": " + std::to_string(seq.TestCount()) + ",\n";
  out += "  \"device\": {\"port\": " + Quoted(settings.name) +
         ", \"id\": " + std::to_string(settings.id) + ", \"firmware\": " +
         (seq.FirmwareText().empty() ? std::string("null") : Quoted(seq.FirmwareText())) + "},\n";
  out += "  \"commands\": {\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const MeasurementStore::DisplayTexts& t = store.Texts(k);
    out += "    " + Quoted(kNames[k]) +
           ": {\"enabled\": " + (CommandEnabled(settings, k) ? "true" : "false") +
           ", \"executions\": " + std::to_string(store.Executions(k)) +
           ", \"passes\": " + std::to_string(store.Successes(k)) +
           ", \"ratio\": " + Figure(Before(t.ratio, "％")) +
           ", \"time\": {\"average\": " + Figure(t.timeAverage) +
           ", \"sigma\": " + Figure(t.timeDeviation) + ", \"sigma3\": " + Figure(t.timeDeviation3) +
           "}, \"rssi\": {\"average\": " + Figure(t.rssiAverage) +
           ", \"sigma\": " + Figure(t.rssiDeviation) + "}}" + (k + 1 < kCommandCount ? "," : "") +
           "\n";
  }
  out += "  },\n";
  out += "  \"settings\": " + SettingsObject(settings, seq.TestCount()) + "\n";
  return out + "}\n";
}
