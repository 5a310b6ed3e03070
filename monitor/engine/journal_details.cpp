#include "monitor/engine/journal_details.h"

#include <fstream>
#include <optional>

#include "base/utf8_path.h"
#include "monitor/engine/json_text.h"

namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

std::string StringMember(const JsonValue& v, const char* key) {
  const JsonValue* m = v.Find(key);
  return m && m->kind == JsonValue::Kind::kString ? m->text : std::string();
}

int IntOf(const JsonValue& v, const char* key) {
  const JsonValue* m = v.Find(key);
  return m && m->kind == JsonValue::Kind::kNumber && m->number >= 0 && m->number < 2e9
             ? static_cast<int>(m->number)
             : 0;
}

}  // namespace

bool JournalDetails::Read(const std::string& path, std::string& error) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  path_ = path;
  gaps_.clear();
  firstLine_ = 0;
  std::string line;
  std::optional<Gap> waiting;  // a loss whose gap line has not come (yet)
  for (long long number = 0; std::getline(in, line); ++number) {
    if (in.eof()) break;  // cut off while it was written
    const bool lost = StartsWith(line, "{\"type\":\"port-lost\"");
    const bool gap = StartsWith(line, "{\"type\":\"gap\"");
    if (StartsWith(line, "{\"type\":\"batch\"")) {
      firstLine_ = number + 1;
      gaps_.clear();
      waiting.reset();
    } else if (lost || gap) {
      const std::optional<JsonValue> v = ParseJson(line);
      if (!v) continue;
      Gap g;
      g.start = StringMember(*v, "start");
      g.cyclesBefore = IntOf(*v, "cycles");
      if (lost) {
        g.lostPort = StringMember(*v, "port");
        waiting = g;
        continue;
      }
      g.end = StringMember(*v, "end");
      g.lostPort = StringMember(*v, "lost_port");
      g.returnedPort = StringMember(*v, "returned_port");
      gaps_.push_back(g);
      waiting.reset();
    }
  }
  if (waiting) gaps_.push_back(*waiting);
  return true;
}

bool JournalDetails::ForEachCycle(const std::function<void(const Cycle&)>& visit) const {
  std::ifstream in(PathFromUtf8(path_), std::ios::binary);
  if (!in) return false;
  std::string line;
  Cycle c;
  for (long long number = 0; std::getline(in, line); ++number) {
    if (in.eof()) break;
    if (number < firstLine_ || !StartsWith(line, "{\"type\":\"cycle\"")) continue;
    const std::optional<JsonValue> v = ParseJson(line);
    if (!v) continue;
    c.start = StringMember(*v, "start");
    for (int k = 0; k < kCommandCount; ++k) {
      Cycle::Command& m = c.cmd[k];
      m = Cycle::Command{};
      const JsonValue* cmd = v->Find(kCommandLetters[k]);
      if (cmd == nullptr || cmd->kind != JsonValue::Kind::kObject) continue;
      const JsonValue* rt = cmd->Find("round_trip_ms");
      if (rt && rt->kind == JsonValue::Kind::kNumber) m.roundTripMs = rt->number;
      m.cause = StringMember(*cmd, "cause");
    }
    visit(c);
  }
  return true;
}
