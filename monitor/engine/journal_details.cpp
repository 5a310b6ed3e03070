/*
 * Reads a run's journal, one JSON object per line, and sums up round-trip times in a histogram.
 * Read scans the file for port gaps and for the line after the last batch report; ForEachCycle
 * opens the same path again and hands out cycles from that line on, so a successful Read has to
 * come first. Both pass over a line that does not parse and drop a last line that has no newline.
 */
#include "monitor/engine/journal_details.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// Zero stands for a missing, non-numeric, negative or too large value; the bound of 2e9 keeps the
// cast inside an int.
int IntOf(const JsonValue& v, const char* key) {
  const JsonValue* m = v.Find(key);
  return m && m->kind == JsonValue::Kind::kNumber && m->number >= 0 && m->number < 2e9
             ? static_cast<int>(m->number)
             : 0;
}

// The histogram's bins: one per microsecond below 2^kExact, then per power of two 2^(kExact-1)
// bins, each 2^shift microseconds wide, up to 2^kTop microseconds.
constexpr int kExact = 14;
constexpr int kTop = 32;
constexpr uint64_t kHalf = uint64_t{1} << (kExact - 1);
constexpr std::size_t kBins = (uint64_t{1} << kExact) + (kTop - kExact) * kHalf;

// Each power of two above the exact range continues where the one below it ended: 20000 has 15
// bits, so the shift is 1 and the bin is 8192 + 10000 = 18192, which BinRange turns back into low
// 20000, width 2.
std::size_t BinOf(uint64_t us) {
  if (us >= (uint64_t{1} << kTop)) return kBins - 1;
  const int shift = std::max(0, static_cast<int>(std::bit_width(us)) - kExact);
  return static_cast<std::size_t>(static_cast<uint64_t>(shift) * kHalf + (us >> shift));
}

// The microseconds bin `i` holds: [low, low + width).
void BinRange(std::size_t i, uint64_t& low, uint64_t& width) {
  const uint64_t shift = i < (uint64_t{1} << kExact) ? 0 : i / kHalf - 1;
  low = (i - shift * kHalf) << shift;
  width = uint64_t{1} << shift;
}

}  // namespace

void RoundTripFigures::Add(double ms) {
  // Written as a negation so that NaN is dropped too, along with negatives such as the -1 of a
  // command without an answer.
  if (!(ms >= 0)) return;
  if (bins_.empty()) bins_.assign(kBins, 0);  // 640 KiB
  // The cap keeps the cast in the integer's range, and 0.5 rounds to the nearest microsecond:
  // 2.3456 ms counts as 2346.
  ++bins_[BinOf(static_cast<uint64_t>(std::min(ms * 1000.0, 1e18) + 0.5))];
  min_ = count_ == 0 || ms < min_ ? ms : min_;
  max_ = count_ == 0 || ms > max_ ? ms : max_;
  sum_ += ms;
  ++count_;
}

double RoundTripFigures::Percentile(double p) const {
  if (count_ == 0) return 0;
  // As SampleHistogram ranks: rounded up, a hair below a whole product not to the next rank.
  const double exact = p / 100.0 * static_cast<double>(count_);
  const uint64_t rank =
      std::clamp<uint64_t>(static_cast<uint64_t>(std::ceil(exact - 1e-9)), 1, count_);
  uint64_t seen = 0;
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    seen += bins_[i];
    if (seen < rank) continue;
    if (i == bins_.size() - 1) return max_;  // the last bin has no end: the longest, exact
    uint64_t low = 0, width = 0;
    BinRange(i, low, width);
    const double middle = (static_cast<double>(low) + static_cast<double>(width - 1) / 2) / 1000.0;
    // A lone sample of 20.001 ms shares its bin with 20000 us, so the middle is 20.0005 ms; the
    // clamp gives back 20.001.
    return std::clamp(middle, min_, max_);
  }
  return max_;
}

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
      // Gaps up to here belong to cycles before this batch line, so they go, a pending loss
      // included.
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
      // One Cycle serves all lines: without the reset, a command missing here would show the round
      // trip of an earlier line. A visitor copies what it wants to keep.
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
