/*
 * Collects the results of a monitoring run command by command and keeps the view's displays in
 * step with them. Within a cycle the caller sets a command's result first, since recording its
 * time or RSSI colours the display by that result and lets only a passed command into the
 * statistics. The values gather in current_, which StoreRecord appends to the log and then
 * empties. MarkCycle notes the state at the start of a cycle and DiscardCycle goes back to it, so
 * a new count or statistic has to be handled in both, and in ResetRun, which starts a new run.
 */
#include "monitor/engine/measurement_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/view.h"
#include "monitor/engine/control_ids.h"
#include "protocol/commands.h"

namespace {

// `value` with `decimals` digits after the point, as printf's "%.Nf" writes it (a value is
// shown on every answer: this is the engine's most frequent text).
std::string Fixed(double value, int decimals) {
  // to_chars ignores the locale, so the decimal point stays a point on every system.
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

// Two digits of `value` (0..99) at `out`.
void TwoDigits(char* out, unsigned value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

std::string Int(int value) { return std::to_string(value); }

// A passed command's sample: into its figures and its histogram, and remembered so that a
// discarded cycle can take it out again.
void AddSample(RunningStats& figures, SampleHistogram& histogram, int& added, double value,
               unsigned sample) {
  figures.Add(value);
  histogram.Add(sample);
  added = static_cast<int>(sample);
}

}  // namespace

const char* ResultText(CmdResult result) {
  switch (result) {
    case CmdResult::kOk:
      return "OK";
    case CmdResult::kNg:
      return "NG";
    case CmdResult::kNgSize:
      return "NG(SIZE)";
    case CmdResult::kNgVerify:
      return "NG(VERIFY)";
    case CmdResult::kNone:
      break;
  }
  return "";
}

uint32_t ResultColor(CmdResult result) {
  switch (result) {
    case CmdResult::kOk:
      return 0x40D340;
    case CmdResult::kNgVerify:
      return 0xFF00FF;
    case CmdResult::kNgSize:
      return 0x0066FF;
    // Covers kNone as well as kNg, so an answer recorded before its result is set gets the failure
    // colour.
    default:
      return 0x0000FF;
  }
}

// Fewer decimals as the value grows: 1.234, 12.34, 123.4. From 1000 on the fraction is cut, not
// rounded (1234.9 gives 1234), and 10000 or more shows as 9999.
std::string FormatTime(double x) {
  if (x < 10) return Fixed(x, 3);
  if (x < 100) return Fixed(x, 2);
  if (x < 1000) return Fixed(x, 1);
  if (x < 10000) return Int(static_cast<int>(x));
  return "9999";
}

std::string FormatElapsed(uint32_t ms) {
  // "%02u:%02u:%02u.%03u": the hours take as many digits as they need (at least two).
  std::string text = std::to_string(ms / 3600000);
  if (text.size() < 2) text.insert(0, 1, '0');
  // Holds no terminator, so it is appended with its size. For 3725045 ms the hours are 1, the
  // minutes 62 % 60 = 2, the seconds 3725 % 60 = 5 and the rest 45, which gives 01:02:05.045.
  char rest[10] = {':', 0, 0, ':', 0, 0, '.', 0, 0, 0};
  TwoDigits(rest + 1, ms / 60000 % 60);
  TwoDigits(rest + 4, ms / 1000 % 60);
  rest[7] = static_cast<char>('0' + ms % 1000 / 100);
  TwoDigits(rest + 8, ms % 100);
  return text.append(rest, sizeof rest);
}

void RunningStats::Add(double x) {
  ++count;
  sum += x;
  const double delta = x - mean;
  mean += delta / count;
  // One factor uses the mean before this sample and the other the mean after it, so the order of
  // these lines matters. Samples 2 and 4: the second has delta 2, moves the mean to 3 and adds 2 *
  // 1 = 2, so the deviation is sqrt(2 / 2) = 1.
  m2 += delta * (x - mean);
}

double RunningStats::Deviation() const {
  if (count == 0 || m2 <= 0) return 0;
  return std::sqrt(m2 / count);
}

// A value beyond the range counts in the last bin; Remove limits it the same way, so that it finds
// the same bin again.
void SampleHistogram::Add(unsigned value) {
  if (value >= values_) value = static_cast<unsigned>(values_ - 1);
  if (bins_.empty()) bins_.assign(values_, 0);
  ++bins_[value];
  // count_ is still the number before this sample: at 0, min_ and max_ hold no sample yet and must
  // take this value.
  min_ = count_ == 0 || value < min_ ? value : min_;
  max_ = count_ == 0 || value > max_ ? value : max_;
  ++count_;
}

void SampleHistogram::Remove(unsigned value) {
  if (value >= values_) value = static_cast<unsigned>(values_ - 1);
  // The count is tested first because an empty histogram may have no bins to index.
  if (count_ == 0 || bins_[value] == 0) return;
  --bins_[value];
  --count_;
  // The scans below stop only at a filled bin, so the empty case has to leave before them.
  if (count_ == 0) {
    min_ = max_ = 0;
    return;
  }
  while (bins_[min_] == 0) ++min_;
  while (bins_[max_] == 0) --max_;
}

void SampleHistogram::Clear() {
  bins_.clear();
  bins_.shrink_to_fit();
  count_ = 0;
  min_ = max_ = 0;
}

unsigned SampleHistogram::Percentile(double p) const {
  if (count_ == 0) return 0;
  // The rank in whole samples, rounded up; a hair below an integer product (95 % of 20 in
  // double precision) must not round up to the next rank.
  double exact = p / 100.0 * count_;
  uint64_t rank = static_cast<uint64_t>(std::ceil(exact - 1e-9));
  // A very small p would give rank 0, which no sample has.
  rank = std::clamp<uint64_t>(rank, 1, count_);
  uint64_t seen = 0;
  // Samples 10, 20, 30, 40 at p = 50 give rank 2; the running count reaches 2 at value 20, which
  // is the result.
  for (unsigned v = min_; v <= max_; ++v) {
    seen += bins_[v];
    if (seen >= rank) return v;
  }
  return max_;
}

// The extremes come before stats.Add, because a count of 0 marks the first sample and Add raises
// it.
void RoundTripStats::Add(int64_t us) {
  min = stats.count == 0 || us < min ? us : min;
  max = stats.count == 0 || us > max ? us : max;
  stats.Add(static_cast<double>(us));
}

MeasurementStore::MeasurementStore(View& view) : view_(view) {
  for (uint32_t& c : colors_) c = kNeutralColor;
}

// Slot k is the time display of command k and slot kCommandCount + k its RSSI display. An
// unchanged colour is not sent again, so colors_ must match what the view shows.
void MeasurementStore::SetColor(int id, int slot, uint32_t color) {
  if (colors_[slot] == color) return;
  colors_[slot] = color;
  view_.SetBackColor(id, color);
}

CmdResult MeasurementStore::ShowAnswer(int k, int id, int slot, const std::string& text) {
  const CmdResult result = current_.cmd[k].result;
  SetColor(id, slot, ResultColor(result));
  view_.SetText(id, text);
  return result;
}

void MeasurementStore::ResetRun() {
  ++generation_;
  for (int k = 0; k < kCommandCount; ++k) {
    executions_[k] = successes_[k] = 0;
    time_[k] = RunningStats{};
    rssi_[k] = RunningStats{};
    texts_[k] = DisplayTexts{};
    timeHistogram_[k].Clear();
    rssiHistogram_[k].Clear();
    roundTrip_[k] = RoundTripStats{};
    causes_[k].clear();
  }
  cyclesDone_ = 0;
  elapsedText_ = "00:00:00.000";
  view_.SetText(ctl::kElapsed, elapsedText_);
  view_.SetText(ctl::kUid, "");
  for (int k = 0; k < kCommandCount; ++k) {
    for (int id : {ctl::kTime[k], ctl::kTimeAverage[k], ctl::kTimeDeviation[k],
                   ctl::kTimeDeviation3[k], ctl::kRssi[k], ctl::kRssiAverage[k],
                   ctl::kRssiDeviation[k], ctl::kCounts[k], ctl::kRatio[k]}) {
      view_.SetText(id, "");
    }
  }
  view_.SetText(ctl::kRxInput, "");
  for (int k = 0; k < kCommandCount; ++k) {
    // Set without SetColor, so that the view gets the neutral colour even where colors_ already
    // holds it.
    colors_[k] = colors_[kCommandCount + k] = kNeutralColor;
    view_.SetBackColor(ctl::kTime[k], kNeutralColor);
    view_.SetBackColor(ctl::kRssi[k], kNeutralColor);
  }
  previousUid_.clear();
  // A fresh mark holds zero counts and no added samples, so a discard before the next MarkCycle
  // returns to the empty run.
  mark_ = CycleMark{};
  current_ = CycleRecord{};
  last_ = CycleRecord{};
  records_.Clear();
}

void MeasurementStore::RecordTime(int k, uint16_t units) {
  const double v = ProcessingTimeMs(units);
  if (ShowAnswer(k, ctl::kTime[k], k, FormatTime(v)) == CmdResult::kOk) {
    // A reference, so the texts below already include the sample added on the next line.
    const RunningStats& s = time_[k];
    AddSample(time_[k], timeHistogram_[k], mark_.timeAdded[k], v, units);
    DisplayTexts& t = texts_[k];
    t.timeAverage = FormatTime(s.Average());
    t.timeDeviation = FormatTime(s.Deviation());
    t.timeDeviation3 = FormatTime(3 * s.Deviation());
    view_.SetText(ctl::kTimeAverage[k], t.timeAverage);
    view_.SetText(ctl::kTimeDeviation[k], t.timeDeviation);
    view_.SetText(ctl::kTimeDeviation3[k], t.timeDeviation3);
  }
  // The record keeps the time of a failed command too, although the statistics leave it out.
  current_.cmd[k].hasTime = true;
  current_.cmd[k].timeUnits = units;
}

void MeasurementStore::RecordRssi(int k, uint8_t d0, uint8_t d1, uint8_t d2, uint8_t d3) {
  if (ShowAnswer(k, ctl::kRssi[k], kCommandCount + k, Int(d0)) == CmdResult::kOk) {
    const RunningStats& s = rssi_[k];
    // Only d0 is a sample; the other three bytes go into the record alone.
    AddSample(rssi_[k], rssiHistogram_[k], mark_.rssiAdded[k], d0, d0);
    DisplayTexts& t = texts_[k];
    t.rssiAverage = Fixed(s.Average(), 2);
    t.rssiDeviation = Fixed(s.Deviation(), 2);
    view_.SetText(ctl::kRssiAverage[k], t.rssiAverage);
    view_.SetText(ctl::kRssiDeviation[k], t.rssiDeviation);
  }
  CycleRecord::Command& c = current_.cmd[k];
  c.hasRssi = true;
  c.rssi = d0;
  c.input = d1;
  c.rssiM = d2;
  c.rssiA = d3;
}

// Empties the text only; the background keeps its colour.
void MeasurementStore::ClearTimeDisplay(int k) { view_.SetText(ctl::kTime[k], ""); }
void MeasurementStore::ClearRssiDisplay(int k) { view_.SetText(ctl::kRssi[k], ""); }

void MeasurementStore::CountExecution(int k, bool success) {
  ++executions_[k];
  if (success) ++successes_[k];
}

// Whole percent in integer arithmetic: 29 of 100 is 29, where the double quotient times 100
// would truncate to 28.
int MeasurementStore::PassPercent(int k) const {
  if (executions_[k] == 0) return 0;
  // The 64-bit product cannot overflow, where an int would beyond about 21 million successes. The
  // division cuts the fraction, so 999 of 1000 gives 99, and 100 means that no execution failed.
  return static_cast<int>(int64_t{successes_[k]} * 100 / executions_[k]);
}

// Every execution is shown as it is counted, so the displays hold these numbers.
std::array<std::string, 3> MeasurementStore::RatingFields(int k) const {
  if (executions_[k] == 0) return {};
  return {Int(successes_[k]), Int(executions_[k]), Int(PassPercent(k))};
}

void MeasurementStore::ShowCounts(int k) {
  DisplayTexts& t = texts_[k];
  t.counts = Int(successes_[k]) + "/" + Int(executions_[k]);
  t.ratio = executions_[k] == 0 ? std::string() : Int(PassPercent(k)) + "％";
  view_.SetText(ctl::kCounts[k], t.counts);
  view_.SetText(ctl::kRatio[k], t.ratio);
}

void MeasurementStore::SetUid(const std::array<uint8_t, 8>& uid) {
  current_.uid = uid;
  current_.hasUid = true;
  // Field reads the record, so the UID has to be in current_ before this call.
  const std::string text = current_.Field(0);
  if (text != previousUid_) {
    previousUid_ = text;
    view_.SetText(ctl::kUid, text);
  }
}

void MeasurementStore::StoreRecord() {
  records_.Append(current_);
  last_ = current_;
  current_ = CycleRecord{};
}

void MeasurementStore::MarkCycle() {
  for (int k = 0; k < kCommandCount; ++k) {
    mark_.executions[k] = executions_[k];
    mark_.successes[k] = successes_[k];
    mark_.time[k] = time_[k];
    mark_.rssi[k] = rssi_[k];
    mark_.roundTrip[k] = roundTrip_[k];
    mark_.texts[k] = texts_[k];
    // -1 means that nothing was added, since 0 is a possible sample.
    mark_.timeAdded[k] = mark_.rssiAdded[k] = -1;
    mark_.causeAdded[k].clear();
  }
}

// If the mark noted 10 executions and the cycle added one that passed with 250 units, the count
// goes from 11 back to 10 and one sample of 250 leaves the histogram. Stored records and the
// number of cycles done stay as they are.
void MeasurementStore::DiscardCycle() {
  for (int k = 0; k < kCommandCount; ++k) {
    executions_[k] = mark_.executions[k];
    successes_[k] = mark_.successes[k];
    time_[k] = mark_.time[k];
    rssi_[k] = mark_.rssi[k];
    roundTrip_[k] = mark_.roundTrip[k];
    texts_[k] = mark_.texts[k];
    if (mark_.timeAdded[k] >= 0)
      timeHistogram_[k].Remove(static_cast<unsigned>(mark_.timeAdded[k]));
    if (mark_.rssiAdded[k] >= 0)
      rssiHistogram_[k].Remove(static_cast<unsigned>(mark_.rssiAdded[k]));
    if (!mark_.causeAdded[k].empty()) {
      const auto it = causes_[k].find(mark_.causeAdded[k]);
      // A cause whose count falls to 0 is erased, so that Causes does not list one that never
      // came.
      if (it != causes_[k].end() && --it->second <= 0) causes_[k].erase(it);
    }
    ClearTimeDisplay(k);
    ClearRssiDisplay(k);
    ShowTexts(k);
  }
  current_ = CycleRecord{};
  // Forgets the samples and causes just taken back; otherwise a second discard would remove them
  // again.
  MarkCycle();
}

// Shows the stored texts instead of formatting the statistics anew, so after a discard the
// displays read as they did at the mark.
void MeasurementStore::ShowTexts(int k) {
  const DisplayTexts& t = texts_[k];
  view_.SetText(ctl::kTimeAverage[k], t.timeAverage);
  view_.SetText(ctl::kTimeDeviation[k], t.timeDeviation);
  view_.SetText(ctl::kTimeDeviation3[k], t.timeDeviation3);
  view_.SetText(ctl::kRssiAverage[k], t.rssiAverage);
  view_.SetText(ctl::kRssiDeviation[k], t.rssiDeviation);
  view_.SetText(ctl::kCounts[k], t.counts);
  view_.SetText(ctl::kRatio[k], t.ratio);
}

void MeasurementStore::ShowElapsed(uint32_t ms) {
  elapsedText_ = FormatElapsed(ms);
  view_.SetText(ctl::kElapsed, elapsedText_);
}
