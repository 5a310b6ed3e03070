/*
 * Writes reports as HTML pages with their style and script inside: one run in full, several runs
 * side by side, or a table of batches with trends. The records of a run pass once through
 * CycleInput into PageData, which gathers chart series, NG rows and figures together; verdict,
 * tables, SVG charts and the script's JSON data are written from it afterwards. A journal is
 * folded in after the records, because its causes are attached to NG rows that must exist by then.
 * A single run's page leaves in pieces, while the other pages are built whole in memory. A run's
 * page or a comparison is committed to its file only when its records could all be read. The
 * script redraws the series itself, so its margins, column arithmetic and cell order have to match
 * the C++ code.
 */
#include "monitor/engine/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

#include "base/atomic_file.h"
#include "base/string_table.h"
#include "monitor/engine/journal_details.h"
#include "monitor/engine/json_text.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/engine/record_columns.h"
#include "monitor/engine/run_charts.h"
#include "protocol/commands.h"

namespace {

// Texts of the page (the monitoring program's string table).
namespace text {
// Numbers of the string table. The fourteen names of kSections take 365 to 378 in array order, so
// kTime (375) and kRssi (376) are at the same time the captions of REPORT_TIME and REPORT_RSSI. A
// section put into the middle of the array would shift the captions of all sections after it.
constexpr int kCycles = 354, kTitle = 360, kSummary = 361, kNgList = 362, kPerTag = 363,
              kSettings = 364, kFirstSection = 365, kCommand = 380, kResult = 381, kCause = 382,
              kExecutions = 383, kPasses = 384, kRatio = 385, kAverage = 386, kSigma = 387,
              kNoUid = 388, kChartHint = 389, kPrevious = 390, kNext = 391, kSizeDiffers = 392,
              kVerifyFailed = 393, kNoNg = 394, kNgHint = 395, kCharts = 351, kTime = 375,
              kRssi = 376, kPartial = 396, kClock = 379, kStart = 402, kVerdict = 406,
              kNoLimits = 407, kMissed = 408, kTiming = 409, kDeviceTime = 410, kRoundTrip = 411,
              kGaps = 412, kEnd = 413, kLostPort = 414, kReturnedPort = 415, kNoJournal = 416,
              kNotBack = 417, kLimits = 418, kMissedRatio = 419, kMissedTime = 420,
              kMissedRssi = 421, kCount = 355, kAverageMark = 356;
// The sections of the report in file order, and the text that names each.
constexpr const char* kSections[] = {"CREATE",        "RS485",      "MODULE",      "UART",
                                     "RF_SETTING",    "CMD_COMMON", "CMD_WRITE",   "CMD_READ",
                                     "CMD_INVENTORY", "TEST",       "REPORT_TIME", "REPORT_RSSI",
                                     "REPORT_RATING", "REPORT_TEST"};
}  // namespace text

// The series' pixel size: the plot area is its width in columns, so one column is one pixel.
constexpr int kSeriesWidth = 880, kSeriesHeight = 200;
constexpr int kHistWidth = 460, kHistHeight = 200;
// The plot margins. The script holds the same four numbers as L, R, T and B and has to be changed
// along with them, or a zoomed chart would no longer lie where the first one did. They leave a
// series 880 - 58 - 26 = 796 columns and 200 - 12 - 36 = 152 pixels of height.
constexpr int kLeft = 58, kRight = 26, kTop = 12, kBottom = 36;
constexpr int kHistBins = 60;
constexpr double kDotRadius = 3;  // of an NG mark
constexpr int kNgPage = 25;       // NG list rows a page; the page's own rows are the first page

// Numbers in the page go through to_chars: the user's locale must not turn a point into a comma.
std::string Num(double v, int decimals = 1) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string s(buffer, r.ptr);
  // A small negative value rounds to a minus zero: -0.04 with one decimal comes out as -0.0. The
  // sign is dropped so that labels and coordinates show a plain zero. The script's num does the
  // same, which keeps its redrawn text equal to this one.
  if (s == "-0" || s == "-0.0") s.erase(0, 1);
  return s;
}

// The shortest text that reads back as the same float.
std::string Shortest(float v) {
  // The shortest form of a float needs about 15 characters at most, sign and exponent included, so
  // the conversion cannot run out of room and its error code is not looked at.
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

std::string TickText(double v, double step) { return AxisTickText(v, step); }

// The number a text holds, or NaN, which stands for "nothing measured" throughout the page's data.
// The whole text must be the number: an empty text, "12 ms" or a leading space gives NaN, and so
// does a value out of a double's range. from_chars expects a point whatever the user's locale is.
double ParseNumber(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return v;
}

// Narrowed to the float the series are stored in. Where a value is judged against a limit,
// CollectRows takes ParseNumber's double instead.
float ParseValue(const std::string& text) { return static_cast<float>(ParseNumber(text)); }

// Appends the text for use as element content or inside a double-quoted attribute. The apostrophe
// is left as it is, so an attribute written with this must not be put in single quotes. Going byte
// by byte does not harm UTF-8: the bytes of its longer sequences are 0x80 and above and match none
// of the four cases.
void Escaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string Esc(const std::string& text) {
  std::string out;
  Escaped(out, text);
  return out;
}

// A JSON string inside the page's data script: no "<" that could end the script, no control
// character, whatever a hand-edited report holds.
void JsonString(std::string& out, const std::string& text) {
  out += '"';
  // Taken as unsigned char because bytes from 0x80 up would be negative where char is signed,
  // would compare below 0x20 and be escaped one by one. As it is, UTF-8 sequences pass through
  // whole.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

// A text of the string table made ready for markup. The page's JSON data take the bare LoadText
// through JsonString instead, since entities would not be decoded there.
std::string T(int id) { return Esc(LoadText(id)); }

// The heading of a report section: its name in the program's language, the CSV's in parentheses.
std::string SectionCaption(const std::string& name) {
  // The place in the array gives the text's number: CMD_READ is entry 7 and has string 365 + 7 =
  // 372. A section that is not listed, or whose text is empty, falls through to the bracketed
  // name.
  for (std::size_t i = 0; i < std::size(text::kSections); ++i) {
    if (name == text::kSections[i]) {
      const std::string own = LoadText(text::kFirstSection + static_cast<int>(i));
      if (!own.empty()) return Esc(own) + " (" + Esc(name) + ")";
    }
  }
  return "[" + Esc(name) + "]";
}

// One NG of a command in a cycle, with the record's texts.
struct NgEntry {
  // The series are indexed from 0, so a row's values stand at cycle - 1.
  uint32_t cycle = 0;  // from 1
  uint8_t k = 0;
  uint16_t result = 0;  // of PageData::results
  int32_t odd = -1;     // of PageData::oddNg where its texts are not the ones made again
  std::string uid;
};
// What the run's journal tells of an NG.
struct NgNote {
  // Both are empty until FoldJournal reaches the row's cycle. A cause that stays empty makes
  // CauseText fall back on what the result itself tells.
  std::string wall, cause;
};

// The texts a series' values are carried in: a live run's at full precision (the shortest text
// of the float), a report's as its file holds them. A value is kept as a float and its text made
// again when the page is written; a text that is not the one made again (a hand-edited report's)
// is kept beside it.
enum class TextForm { kShortest, kReport };

// The text of a time as the report writes it (format F), of an RSSI as a whole number.
std::string ReportTimeText(float v) {
  // The decimals shrink as the value grows: 5.1234 gives 5.123, 51.234 gives 51.23, 512.34 gives
  // 512.3, and from 1000 on the fraction is cut off, so 1512.9 gives 1512. PageData::Add compares
  // this text with the report's own to find the values whose text has to be kept.
  const double x = v;
  return x < 10 ? Num(x, 3) : x < 100 ? Num(x, 2) : x < 1000 ? Num(x, 1) : Num(std::trunc(x), 0);
}

// Only a live run's times need the shortest form. An RSSI is written as a whole number in both
// forms.
std::string ValueText(TextForm form, bool time, float v) {
  if (form == TextForm::kShortest && time) return Shortest(v);
  return time ? ReportTimeText(v) : Num(v, 0);
}

// The NG list's text of a time: the record's text (a live run's in format F of the device's
// units, which the float gives back whole).
std::string NgTimeText(TextForm form, float v) {
  if (std::isnan(v)) return {};
  if (form == TextForm::kReport) return ReportTimeText(v);
  // Rounding takes away the error the float brought in, as the quotient lies close to the whole
  // number of units the time was made from. The clamp keeps the narrowing to 16 bits from wrapping
  // round.
  const long units = std::lround(v / ProcessingTimeMs(1));
  return FormatTime(ProcessingTimeMs(static_cast<uint16_t>(std::clamp(units, 0L, 65535L))));
}
std::string NgRssiText(float v) { return std::isnan(v) ? std::string() : Num(v, 0); }

// The texts of the values whose text is not the one made again, by cycle (from 0) in order.
using OddTexts = std::vector<std::pair<std::size_t, std::string>>;

// The figures of one tag (one UID; the cycles without one together).
struct TagFigures {
  // Executions count the cycles in which the command has a result, passed or failed. The two
  // statistics take passed commands alone, and of those the ones with a measured value, so their
  // counts can be below the passes.
  int executions[kCommandCount] = {}, passes[kCommandCount] = {};
  RunningStats time[kCommandCount], rssi[kCommandCount];
};

// What one cycle gives the page, from a record line or from a live record.
struct CycleInput {
  // The collectors reuse one object for all records of a run. Each member has to be set anew for
  // every record, or a value left from one cycle would be counted in the next.
  std::string uid;
  struct Command {
    std::string result, timeText, rssiText;
    std::string timeShown;     // the record's text of the time, as the CSV holds it
    float time = 0, rssi = 0;  // NaN where nothing (or no number) was measured
    double timeMs = 0;         // the time as the figures judge it: the text's, or the store's
  } cmd[kCommandCount];
};

// What the charts, the NG list, the per-tag table and the verdict take from the records: one
// float of each series a cycle, the NG rows alone and the figures folded as they come, so a run
// of any length costs a few bytes a cycle.
struct PageData {
  explicit PageData(TextForm f) : form(f) {}

  TextForm form;
  RunSeries series;
  // Filled for a report alone; for a live run these lists stay empty. Their indices grow from
  // entry to entry, which SeriesText needs to walk them in a single pass.
  OddTexts oddTime[kCommandCount], oddRssi[kCommandCount];
  std::vector<NgEntry> ng;
  std::vector<std::string> results;  // the NG results' texts, each once
  std::vector<NgNote> notes;         // by NG row, from a journal; none without one
  std::vector<std::pair<std::string, std::string>> oddNg;  // time and RSSI texts of an NG row

  // The NG row's texts of its time and RSSI, as the record holds them.
  std::string NgTime(const NgEntry& g) const {
    // A row with odd texts has them kept in oddNg; for the rest the text is made again from the
    // series. That works because Add compared the two before it decided to keep nothing.
    return g.odd >= 0 ? oddNg[static_cast<std::size_t>(g.odd)].first
                      : NgTimeText(form, series.cmd[g.k].time[g.cycle - 1]);
  }
  std::string NgRssi(const NgEntry& g) const {
    return g.odd >= 0 ? oddNg[static_cast<std::size_t>(g.odd)].second
                      : NgRssiText(series.cmd[g.k].rssi[g.cycle - 1]);
  }

  const std::string& Result(const NgEntry& g) const { return results[g.result]; }
  // The place of a result's text in results, added when it is new. Rows carry this 16-bit number
  // in place of a string, which keeps a long NG list small.
  uint16_t ResultIndex(const std::string& result) {
    // Few: the NG results the program writes (a hand-edited report may add some).
    const auto it = std::find(results.begin(), results.end(), result);
    if (it != results.end()) return static_cast<uint16_t>(it - results.begin());
    // At this size the last index is 65534. A further kind shares that entry, so that the list
    // stops growing and the returned index stays within 16 bits.
    if (results.size() == 65535) return 65534;  // no report holds that many kinds
    results.push_back(result);
    return static_cast<uint16_t>(results.size() - 1);
  }
  // Null when the page has no journal, because notes is then empty; callers have to test for it.
  const NgNote* Note(std::size_t i) const { return i < notes.size() ? &notes[i] : nullptr; }
  std::vector<std::string> uids;  // in the order they first appear; "" the cycles without one
  std::map<std::string, TagFigures> tags;
  // Besides the two counts, Add keeps the longest time and the lowest RSSI of the passed commands
  // here. The limits of a run read from a report are judged by them.
  VerdictFigures verdict[kCommandCount];  // executions and passes as the records count them
  RunningStats time[kCommandCount];       // of the passed commands
  // The passed commands' processing times, in the device's units.
  std::vector<SampleHistogram> units =
      std::vector<SampleHistogram>(kCommandCount, SampleHistogram(65536));

  // Takes one cycle, and has to be called for the cycles in run order with none left out. The
  // cycle's number is not in the input; it comes from the length of the series. Every command's
  // series grows by one entry a call, also where the command has no result, so an index means the
  // same cycle in all of them.
  void Add(const CycleInput& c) {
    const std::size_t cycle = series.size() + 1;
    // An empty UID is a key like any other and gathers the cycles without one. uids and tags grow
    // together here, so PerTag can look up each entry of uids without finding it absent.
    auto tag = tags.find(c.uid);
    if (tag == tags.end()) {
      tag = tags.emplace(c.uid, TagFigures{}).first;
      uids.push_back(c.uid);
    }
    for (int k = 0; k < kCommandCount; ++k) {
      const CycleInput::Command& m = c.cmd[k];
      // Any text other than "OK" counts as a failure, also one a hand-edited report brings in. An
      // empty result means neither a failure nor an execution.
      const bool failed = !m.result.empty() && m.result != "OK";
      // Done before the empty results are skipped further down: a command without a result still
      // needs its place in the series, or later cycles would move to the left.
      series.cmd[k].Add(m.time, m.rssi, failed);
      // Only what parses as a number is carried: an odd field shows as a gap, as in the SVG.
      if (form == TextForm::kReport) {
        // A report's text "5.10" reads as 5.1 but would be written again as "5.100". The two
        // differ, so the original is kept with its index from 0.
        if (!std::isnan(m.time) && ValueText(form, true, m.time) != m.timeText) {
          oddTime[k].emplace_back(cycle - 1, m.timeText);
        }
        if (!std::isnan(m.rssi) && ValueText(form, false, m.rssi) != m.rssiText) {
          oddRssi[k].emplace_back(cycle - 1, m.rssiText);
        }
      }
      if (failed) {
        // The UID of the cycle (a failed inventory has none).
        NgEntry g{static_cast<uint32_t>(cycle), static_cast<uint8_t>(k), ResultIndex(m.result), -1,
                  c.uid};
        // This catches texts that are no number as well: a time of "abc" is NaN, whose text made
        // again is empty, and differs from the "abc" shown. The NG list then has the file's own
        // text while the chart has no value there.
        if (NgTimeText(form, m.time) != m.timeShown || NgRssiText(m.rssi) != m.rssiText) {
          g.odd = static_cast<int32_t>(oddNg.size());
          oddNg.emplace_back(m.timeShown, m.rssiText);
        }
        ng.push_back(std::move(g));
      }
      if (m.result.empty()) continue;
      TagFigures& f = tag->second;
      VerdictFigures& v = verdict[k];
      ++f.executions[k];
      ++v.executions;
      // From here on passed commands alone count, so a failed command's time or RSSI moves neither
      // the averages nor the limits. The chart series got its value above all the same.
      if (failed) continue;
      ++f.passes[k];
      ++v.passes;
      if (!std::isnan(m.time)) {
        f.time[k].Add(m.time);
        time[k].Add(m.time);
        // Compared as the double that was read, not as the chart's float: a text of 0.1 narrowed
        // to float and widened again is 0.10000000149, which would lie above a limit of 0.1.
        if (!v.maxTimeMs || m.timeMs > *v.maxTimeMs) v.maxTimeMs = m.timeMs;
        // Back to whole device units, where the histogram has one class for each 16-bit value.
        // Percentiles can so be read exactly without keeping or sorting the times. The clamp keeps
        // the class within 0 to 65535.
        const long u = std::lround(m.time / ProcessingTimeMs(1));
        units[static_cast<std::size_t>(k)].Add(static_cast<unsigned>(std::clamp(u, 0L, 65535L)));
      }
      if (!std::isnan(m.rssi)) {
        f.rssi[k].Add(m.rssi);
        const int r = static_cast<int>(m.rssi);
        if (!v.minRssi || r < *v.minRssi) v.minRssi = r;
      }
    }
  }
};

// The records' texts, as the CSV holds them.
bool CollectRows(const ReportModel& model, PageData& page) {
  constexpr RecordField kFields[] = {RecordField::kResult, RecordField::kTime, RecordField::kRssi};
  // The columns are found by their header names, so a report whose records carry more or fewer
  // columns is read without a change here.
  int column[kCommandCount][3];  // result, time, RSSI; -1 where the header has none
  for (int k = 0; k < kCommandCount; ++k) {
    for (int j = 0; j < 3; ++j) {
      const auto& h = model.recordHeader;
      const auto it = std::find(h.begin(), h.end(), ColumnName(k, kFields[j]));
      column[k][j] = it == h.end() ? -1 : static_cast<int>(it - h.begin());
    }
  }
  // A model without a source of records is no failure: the page is made with zero cycles.
  if (!model.forEachRecord) return true;
  CycleInput c;
  return model.forEachRecord([&](const std::vector<std::string>& row) {
    // The UID is taken by its place, second in the row, unlike the other fields, which go by their
    // header name.
    c.uid = row.size() > 1 ? row[1] : std::string();
    for (int k = 0; k < kCommandCount; ++k) {
      // Hands out a reference, so a column that is absent or a row that is too short needs a
      // string that outlives the call; hence the static empty one. An empty field then reads as
      // "no result" or, through the parsers, as NaN.
      auto field = [&](int j) -> const std::string& {
        static const std::string kEmpty;
        const int i = column[k][j];
        return i >= 0 && i < static_cast<int>(row.size()) ? row[i] : kEmpty;
      };
      CycleInput::Command& m = c.cmd[k];
      m.result = field(0);
      m.timeText = m.timeShown = field(1);
      m.rssiText = field(2);
      m.time = ParseValue(m.timeText);
      // Parsed a second time as a double for the limits; the float above serves the charts and the
      // averages.
      m.timeMs = ParseNumber(m.timeText);
      m.rssi = ParseValue(m.rssiText);
    }
    page.Add(c);
  });
}

// A live run's records: the texts as the CSV writes them, the numbers at full precision.
bool CollectCycles(const ReportFigures& figures, PageData& page) {
  // The same column table gives a live run its texts, so the NG list of this page shows what the
  // run's CSV file holds.
  const CommandColumn& result = ColumnOf(RecordField::kResult);
  const CommandColumn& time = ColumnOf(RecordField::kTime);
  const CommandColumn& rssi = ColumnOf(RecordField::kRssi);
  CycleInput c;
  return figures.forEachCycle([&](const CycleRecord& r) {
    c.uid = r.Field(0);
    for (int k = 0; k < kCommandCount; ++k) {
      const CycleRecord::Command& rc = r.cmd[k];
      CycleInput::Command& m = c.cmd[k];
      m.result = result.text(rc);
      // The store's own double goes to the verdict. Its float copy goes into the series and from
      // there into the page's data.
      m.timeMs = time.value(rc);
      m.time = static_cast<float>(m.timeMs);
      m.rssi = static_cast<float>(rssi.value(rc));
      // The chart data carry the full value; the NG list shows the CSV's text.
      m.timeText = rc.hasTime ? Shortest(m.time) : std::string();
      m.timeShown = time.text(rc);
      m.rssiText = rssi.text(rc);
    }
    page.Add(c);
  });
}

// With headerRow the whole first row becomes headings, as in a summary with named columns. Without
// it a table is a list of keys, where the first cell of a row is its heading and nothing else is.
// The id "t-" with the section's name is there for finding a table in the page.
void Table(std::string& out, const ReportSection& s, bool headerRow) {
  out += "<table class=\"" + std::string(headerRow ? "summary" : "settings") + "\" id=\"t-" +
         Esc(s.name) + "\"><caption>" + SectionCaption(s.name) + "</caption>\n";
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    out += "<tr>";
    for (std::size_t j = 0; j < s.rows[i].size(); ++j) {
      const bool th = (headerRow && i == 0) || j == 0;
      out += th ? "<th>" : "<td>";
      Escaped(out, s.rows[i][j]);
      out += th ? "</th>" : "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

// The plot area in the chart's own pixels and the values it spans. SVG counts y downwards, so Y
// takes the largest value to the top edge: with y0 = 12 and h = 152, lo lies at 164 and hi at 12.
// The two must differ, because Y divides by their distance.
struct Frame {
  double x0, y0, w, h;  // the plot area
  double lo, hi;        // the value range, bottom to top
  double Y(double v) const { return y0 + h - (v - lo) / (hi - lo) * h; }
};

// Draws the grid lines across the plot with their labels 4 pixels to its left, ending at the same
// x. `unit` goes in as it stands, so a text from the string table has to be escaped by the caller.
void YAxis(std::string& out, const Frame& f, const std::string& unit) {
  const std::vector<double> ticks = AxisTicks(f.lo, f.hi, 5);
  // The decimals of the labels depend on the distance of the ticks. With a single tick there is no
  // distance and 1 is taken.
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  out += "<g class=\"axis\">";
  for (double t : ticks) {
    const std::string y = Num(f.Y(t));
    out += "<line class=\"grid\" x1=\"" + Num(f.x0) + "\" x2=\"" + Num(f.x0 + f.w) + "\" y1=\"" +
           y + "\" y2=\"" + y + "\"/><text x=\"" + Num(f.x0 - 4) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dy=\"4\">" + TickText(t, step) + "</text>";
  }
  out += "<text class=\"unit\" x=\"4\" y=\"" + Num(f.y0 + 4) + "\" dy=\"6\">" + unit + "</text>";
  out += "</g>";
}

// For cycle numbers the count of ticks asked for is held to the length of the range: cycles 1 to 3
// ask for 2 and not 8, and a run of a single cycle still asks for 1.
void XAxis(std::string& out, const Frame& f, double lo, double hi, const std::string& unit,
           bool integers) {
  // Cycle numbers are whole: no step below one.
  const int count = integers ? std::max(1, std::min(8, static_cast<int>(hi - lo))) : 8;
  std::vector<double> ticks = AxisTicks(lo, hi, count);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  const CycleAxis axis{f.x0, f.w, lo, hi};
  out += "<g class=\"axis\">";
  for (double t : ticks) {
    // A tick that falls between two cycles would name a cycle that does not exist, so it is left
    // out.
    if (integers && t != std::floor(t)) continue;
    const std::string x = Num(axis.X(t));
    out += "<line class=\"tick\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + Num(f.y0 + f.h) +
           "\" y2=\"" + Num(f.y0 + f.h + 4) + "\"/><text x=\"" + x + "\" y=\"" +
           Num(f.y0 + f.h + 16) + "\" text-anchor=\"middle\">" + TickText(t, step) + "</text>";
  }
  out += "<text class=\"unit\" x=\"" + Num(f.x0 + f.w) + "\" y=\"" + Num(f.y0 + f.h + 30) +
         "\" text-anchor=\"end\">" + unit + "</text>";
  out += "<rect class=\"frame\" x=\"" + Num(f.x0) + "\" y=\"" + Num(f.y0) + "\" width=\"" +
         Num(f.w) + "\" height=\"" + Num(f.h) + "\"/></g>";
}

// A filled dot as path data (a zero-length line with round caps is not drawn everywhere).
std::string Dot(const std::string& x, double y) {
  // The path starts at the dot's left edge and comes back to it over two half circles. With a
  // radius of 3 it moves 3 to the left, then goes 6 to the right and 6 back. The script's dot
  // writes the same text.
  const std::string r = Num(kDotRadius), d = Num(2 * kDotRadius);
  return "M" + x + "," + Num(y) + "m-" + r + ",0a" + r + "," + r + " 0 1,0 " + d + ",0a" + r + "," +
         r + " 0 1,0 -" + d + ",0";
}

// A series over all cycles, one pixel column a span of cycles, each column at the cycle numbers
// it stands for; every NG a red dot at its value, or a red bar at the foot of the plot where it
// has none. The script redraws the same for a zoomed range.
void SeriesSvg(std::string& out, const std::string& id, int k, const char* kind,
               const std::vector<float>& values, const std::vector<uint8_t>& failed,
               const std::string& unit, const std::vector<int>& gaps) {
  // Draws the chart as it stands before the script runs and where scripts are off. All points go
  // in at first; a zoom is done in the page from the JSON data.
  const std::size_t n = values.size();
  const int columns = kSeriesWidth - kLeft - kRight;
  // The script reads width and height from these attributes to lay out its own drawing, and
  // data-points for the page's check of itself.
  out += "<svg class=\"chart series\" id=\"" + id + "\" data-command=\"" + kCommandNames[k] +
         "\" data-kind=\"" + kind + "\" data-points=\"" + std::to_string(n) + "\" viewBox=\"0 0 " +
         std::to_string(kSeriesWidth) + " " + std::to_string(kSeriesHeight) + "\" width=\"" +
         std::to_string(kSeriesWidth) + "\" height=\"" + std::to_string(kSeriesHeight) + "\">";
  float lo = 0, hi = 1;
  const bool any = ValueRange(values, 0, n, lo, hi);
  Frame f{kLeft, kTop, double(columns), double(kSeriesHeight - kTop - kBottom), 0, 1};
  PaddedRange(lo, hi, f.lo, f.hi);
  out += "<g class=\"drawn\">";
  YAxis(out, f, unit);
  // At least 1, so that the axis has an end for a run without cycles and the clamp of the gap
  // marks further down has its bounds in order.
  const double last = std::max<double>(1, double(n));
  XAxis(out, f, 1, last, T(text::kCycles), true);
  const CycleAxis axis{f.x0, f.w, 1, last};
  std::string line, means, marks, feet;
  int drawn = 0;
  // With 796 columns, runs of up to 796 cycles have a column for each cycle. Above that a column
  // stands for several: 8000 cycles make about ten a column.
  const bool decimated = n > static_cast<std::size_t>(columns);
  if (n > 0) {
    const int cols = static_cast<int>(std::min<std::size_t>(columns, n));
    const std::vector<ColumnSpan> spans = ColumnSpans(values, failed, 0, n, cols);
    // Whether the line is being drawn. It is set back at a column without a measured value, so the
    // next one starts with "M" and the gap is not bridged.
    bool open = false;
    for (int c = 0; c < cols; ++c) {
      const ColumnSpan& s = spans[static_cast<std::size_t>(c)];
      const std::string x = Num(axis.X(ColumnCycle(0, n, cols, c)));
      // A column may hold several failures. Its lowest and highest failed value are marked, which
      // shows their spread without a dot for each, and one dot does where the two are equal.
      if (s.anyFailed) {
        marks += Dot(x, f.Y(s.failedLo));
        if (s.failedHi != s.failedLo) marks += Dot(x, f.Y(s.failedHi));
      }
      // A failure without a value has no height to be marked at; it gets a stroke of 7 pixels up
      // from the foot of the plot.
      if (s.failedUnmeasured) feet += "M" + x + "," + Num(f.y0 + f.h) + "v-7";
      if (!s.any || !any) {
        open = false;
        continue;
      }
      // Each column is a vertical stroke from its lowest to its highest value, joined to the one
      // before. Where a column is a single cycle the two are equal and what remains is a plain
      // line through the values.
      line += (open ? "L" : "M") + x + "," + Num(f.Y(s.lo)) + "L" + x + "," + Num(f.Y(s.hi));
      // Needed only where a column stands for several cycles; otherwise the line above already
      // goes through the values themselves and the path of the means stays empty.
      if (decimated) means += (open ? "L" : "M") + x + "," + Num(f.Y(s.mean));
      open = true;
      ++drawn;
    }
  }
  // A long run: the spans dimmed, the means of the columns over them.
  out += "<path class=\"line c" + std::to_string(k) + (decimated ? " band" : "") +
         "\" data-columns=\"" + std::to_string(drawn) + "\" d=\"" + line + "\"/>";
  out += "<path class=\"mean c" + std::to_string(k) + "\" d=\"" + means + "\"/>";
  out += "<path class=\"ng\" d=\"" + marks + "\"/><path class=\"ngfoot\" d=\"" + feet + "\"/>";
  // Where the port was gone: between the cycles before and after the gap.
  if (!gaps.empty()) {
    std::string d;
    for (int g : gaps) {
      // A gap after cycle 12 is drawn at 12.5. One before the first cycle, at 0.5, is moved to 1,
      // and one after the last of 20 cycles from 20.5 to 20, so that both stay inside the plot.
      const double at = std::clamp(g + 0.5, 1.0, last);
      d += "M" + Num(axis.X(at)) + "," + Num(f.y0) + "v" + Num(f.h);
    }
    out +=
        "<path class=\"gap\" data-gaps=\"" + std::to_string(gaps.size()) + "\" d=\"" + d + "\"/>";
  }
  out += "</g>";
  // Stands outside the group "drawn", whose content the script replaces with every zoom. The
  // script looks this rectangle up once and goes on using it, which would fail if a redraw took it
  // away.
  out += "<rect class=\"select\" x=\"0\" y=\"" + Num(f.y0) + "\" width=\"0\" height=\"" + Num(f.h) +
         "\"/></svg>\n";
}

// What the histogram marks beside its bars. sigma3 is already three times the deviation. While
// known is false, nothing is marked and the x range is that of the bins alone.
struct Marks {
  double average = 0, sigma3 = 0;
  bool known = false;
};

void HistogramSvg(std::string& out, int k, const CommandSeries& s, const Marks& m) {
  // Passed and failed times are counted apart over the same bins, which lets a bar be stacked from
  // the two counts.
  const Histogram h = HistogramOf(s.time, s.failed, kTimeQuantumMs, kHistBins);
  // data-total is the number of times counted. The script adds up data-count over the bars and
  // reports both numbers, so a bar that was lost shows as a difference.
  out += "<svg class=\"chart histogram\" id=\"hist-" + std::to_string(k) + "\" data-command=\"" +
         kCommandNames[k] + "\" data-total=\"" + std::to_string(h.Total()) + "\" viewBox=\"0 0 " +
         std::to_string(kHistWidth) + " " + std::to_string(kHistHeight) + "\" width=\"" +
         std::to_string(kHistWidth) + "\" height=\"" + std::to_string(kHistHeight) + "\">";
  // The value axis starts at 0 and leaves 8 percent above the highest bar. The lower bound of 1
  // keeps the range from collapsing when there is no bar.
  Frame f{kLeft,
          kTop,
          double(kHistWidth - kLeft - kRight),
          double(kHistHeight - kTop - kBottom),
          0,
          std::max(1.0, h.Highest() * 1.08)};
  YAxis(out, f, T(text::kCount));
  // The x range: the bins, widened to show the average and ±3σ where they lie outside.
  double xlo = h.lo, xhi = h.lo + h.width * std::max<std::size_t>(1, h.ok.size());
  // One bin's width is added beyond the outer marks, so that their lines do not fall on the frame.
  if (m.known) {
    xlo = std::min(xlo, m.average - m.sigma3 - h.width);
    xhi = std::max(xhi, m.average + m.sigma3 + h.width);
  }
  auto X = [&](double v) { return f.x0 + (v - xlo) / (xhi - xlo) * f.w; };
  XAxis(out, f, xlo, xhi, "ms", false);
  out += "<g class=\"bars\">";
  for (std::size_t b = 0; b < h.ok.size(); ++b) {
    const double x0 = X(h.lo + b * h.width), x1 = X(h.lo + (b + 1) * h.width);
    // Half a pixel is left free between neighbouring bars. A bar that would become too narrow by
    // this keeps half a pixel, as it could vanish otherwise.
    const std::string x = Num(x0), w = Num(std::max(0.5, x1 - x0 - 0.5));
    int below = 0;  // the failed part of a bin stands on its passed part
    // Part 0 is the passed count and part 1 the failed one. With 5 passed and 2 failed times the
    // green, orange or grey bar goes from 0 to 5 and the red one from 5 to 7. An empty part writes
    // no rectangle.
    for (int part = 0; part < 2; ++part) {
      const int count = part == 0 ? h.ok[b] : h.failed[b];
      if (count == 0) continue;
      const double top = f.Y(below + count), base = f.Y(below);
      out += "<rect class=\"" + std::string(part == 0 ? "bar c" + std::to_string(k) : "bar ng") +
             "\" data-count=\"" + std::to_string(count) + "\" x=\"" + x + "\" y=\"" + Num(top) +
             "\" width=\"" + w + "\" height=\"" + Num(base - top) + "\"/>";
      below += count;
    }
  }
  out += "</g>";
  if (m.known) {
    // The average's label first, on the top row; the ±3σ labels outside their lines, a row
    // lower where they would meet another label (a small σ puts all three lines together).
    const double values[3] = {m.average, m.average - m.sigma3, m.average + m.sigma3};
    const std::string names[3] = {T(text::kAverageMark), "-3σ", "+3σ"};
    std::vector<MarkLabel> labels(3);
    // The places wanted are set first for all three labels, since each one's final place depends
    // on the others: side -1 puts -3σ to the left of its line, 1 puts +3σ to the right, and 0 is
    // the average.
    for (int i = 0; i < 3; ++i) {
      labels[i].lineX = X(values[i]);
      labels[i].width = 22;  // at the page's 11 px: "avg", "平均", "-3σ", "+3σ"
      labels[i].side = i == 0 ? 0 : i == 1 ? -1 : 1;
    }
    // The labels may use the plot's width less one pixel at either edge. The call fills in each
    // label's left edge and row, which are read below.
    PlaceMarkLabels(labels, f.x0 + 1, f.x0 + f.w - 1);
    for (int i = 0; i < 3; ++i) {
      const std::string x = Num(labels[i].lineX);
      out += "<line class=\"" + std::string(i == 0 ? "avg" : "sigma") + "\" x1=\"" + x +
             "\" x2=\"" + x + "\" y1=\"" + Num(f.y0) + "\" y2=\"" + Num(f.y0 + f.h) + "\"/>";
    }
    // A loop of its own after the lines: SVG paints in the order of the elements, so all labels
    // end up above all lines.
    for (int i = 0; i < 3; ++i) {
      // textLength makes the browser fit the text to the width assumed when it was placed,
      // whatever font it has. Without it a wider font could bring the labels to overlap again. A
      // row is 13 pixels high.
      out += "<text class=\"mark\" x=\"" + Num(labels[i].left) + "\" y=\"" +
             Num(f.y0 + 11 + 13 * labels[i].row) + "\" textLength=\"" + Num(labels[i].width) +
             "\">" + names[i] + "</text>";
    }
  }
  out += "</svg>\n";
}

// The page takes the window's width: a command's three charts side by side on a wide screen,
// two and one on a row on a middle one, stacked on a narrow one. On paper: A4, dark on white,
// each command's charts on a page of their own.
const char kStyle[] = R"(<style>
body{background:#0b0c0c;color:#ccc;font:14px/1.4 "Meiryo UI","Yu Gothic UI","Noto Sans CJK JP",sans-serif;margin:16px}
h1{color:#a3e240;font-size:22px;margin:0 0 12px}
h2{color:#a3e240;font-size:17px;margin:18px 0 6px}
h3{color:#a3e240;font-size:15px;margin:12px 0 4px}
section{background:#373a3a;border:1px solid #181919;border-radius:6px;padding:10px 14px;margin:0 0 14px}
.tables{display:flex;flex-wrap:wrap;gap:10px 18px;align-items:flex-start}
table{border-collapse:collapse;background:#1f2121}
caption{color:#f7931e;text-align:left;font-weight:bold;padding:2px 0}
th,td{border:1px solid #4a4d4d;padding:2px 8px;text-align:left}
th{color:#ccc;font-weight:normal}
td{color:#fff;font-variant-numeric:tabular-nums}
table.summary td,table.figures td,table.ng td.n{text-align:right}
table.ng a{color:#f7931e}
table.ng tr.shown td{background:#4a3a20}
.pager{margin:6px 0}
.pager button{font:inherit;margin-right:8px}
.row{display:grid;grid-template-columns:minmax(0,1fr);gap:8px;max-width:880px}
@media (min-width:1000px){.row{grid-template-columns:minmax(0,2fr) minmax(0,1fr);max-width:none}}
@media (min-width:1700px){.row{grid-template-columns:minmax(0,2fr) minmax(0,1fr) minmax(0,2fr)}}
svg.chart{display:block;width:100%;height:auto;background:#1f2121;border:1px solid #181919;font-size:11px;user-select:none}
svg.histogram{max-width:620px}
svg.series{cursor:crosshair}
svg text{fill:#ccc}
svg .unit{fill:#f7931e}
svg .grid{stroke:#3a3d3d;stroke-width:1}
svg .tick{stroke:#b7b8b8}
svg .frame{fill:none;stroke:#969898}
svg path.line,svg path.mean{fill:none;stroke-width:1;stroke-linejoin:round}
svg path.band{stroke-opacity:.4}
svg .c0{stroke:#a3e240;fill:#a3e240}
svg .c1{stroke:#f7931e;fill:#f7931e}
svg .c2{stroke:#cccccc;fill:#cccccc}
svg path.ng{fill:#ff3030;stroke:none}
svg path.ngfoot{fill:none;stroke:#ff3030;stroke-width:3}
svg path.gap{fill:none;stroke:#3fc1e0;stroke-width:2;stroke-dasharray:3 3}
table.verdict td.pass{color:#a3e240;font-weight:bold}
table.verdict td.fail{color:#ff3030;font-weight:bold}
table.verdict td.missed{color:#f7931e}
table.figures td.causes,table.verdict td{text-align:left}
svg rect.ng{fill:#ff3030;stroke:none}
svg rect.bar{stroke:none}
svg .avg{stroke:#fff;stroke-dasharray:4 3}
svg .sigma{stroke:#ff3030;stroke-dasharray:4 3}
svg .mark{fill:#fff;stroke:#1f2121;stroke-width:3px;paint-order:stroke;stroke-linejoin:round}
svg .cursor{stroke:#f7931e;stroke-width:1}
svg .select{fill:rgba(247,147,30,.25);stroke:#f7931e}
.hint{color:#969898;font-size:12px;font-weight:normal}
.partial{color:#f7931e;font-weight:bold}
#selfcheck{display:none}
@page{size:A4;margin:12mm}
@media print{
body{background:#fff;color:#000;margin:0;font-size:10pt}
h1,h2,h3,caption{color:#000}
section{background:none;border:none;padding:0;margin:0 0 8mm}
table{background:none}
th,td{border-color:#999;color:#000}
table.ng a{color:#000;text-decoration:none}
.hint,.pager,svg .select{display:none}
.command{break-before:page;break-inside:avoid}
.row{grid-template-columns:minmax(0,1fr);max-width:none}
svg.chart{background:#fff;border-color:#999;break-inside:avoid}
svg text{fill:#000}
svg .grid{stroke:#ddd}
svg .tick,svg .frame{stroke:#666}
svg .c0{stroke:#3d7a00;fill:#3d7a00}
svg .c1{stroke:#c45f00;fill:#c45f00}
svg .c2{stroke:#555;fill:#555}
svg path.band{stroke-opacity:.6}
svg .avg{stroke:#000}
svg .mark{fill:#000;stroke:#fff}
}
</style>
)";

// Zoom on the series: drag over a range of cycles in any series to show that range in all of
// them, double-click for the whole run; "#cycles=A-B" after the page's name opens it zoomed, and
// "#cycle=N&cmd=K" (the NG list's links) shows the cycles around N with N marked and scrolls to
// command K's charts. The same drawing as the program's, for the range shown. The NG list is
// paged from the data. The page then checks itself: every series carries the run's number of
// points, every histogram the number of measured times, the NG list all NGs and its first link
// zooms onto its cycle, and no script error happened (the result goes to #selfcheck).
const char kScript[] = R"(<script>
(function () {
  'use strict';
  var started = performance.now();
  var errors = [];
  window.addEventListener('error', function (e) { errors.push(String(e.message)); });
  var data = JSON.parse(document.getElementById('run-data').textContent);
  var N = data.cycles, AROUND = 25, DOT = 3;
  var L = 58, R = 26, T = 12, B = 36;
  function values(text) {
    var parts = text === '' && N <= 1 ? (N ? [''] : []) : text.split(',');
    var out = new Float64Array(parts.length);
    for (var i = 0; i < parts.length; i++) out[i] = parts[i] === '' ? NaN : +parts[i];
    return out;
  }
  var series = [];
  data.commands.forEach(function (c, k) {
    var failed = c.failed;
    [['time', c.time, 'ms'], ['rssi', c.rssi, 'RSSI']].forEach(function (s) {
      var svg = document.getElementById(s[0] + '-' + k);
      if (svg) series.push({ svg: svg, k: k, v: values(s[1]), failed: failed, unit: s[2], W: +svg.getAttribute('width'), H: +svg.getAttribute('height') });
    });
  });
  function num(v, d) { var s = v.toFixed(d === undefined ? 1 : d); return s === '-0.0' || s === '-0' ? s.slice(1) : s; }
  function ticks(lo, hi, count) {
    if (!(hi > lo)) return [lo];
    var rough = (hi - lo) / count, p = Math.pow(10, Math.floor(Math.log10(rough))), step = p;
    var ms = [1, 2, 5, 10];
    for (var i = 0; i < ms.length; i++) { step = ms[i] * p; if (step >= rough) break; }
    var out = [];
    for (var t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) out.push(Math.abs(t) < step * 1e-9 ? 0 : t);
    return out;
  }
  function tickText(v, step) { var d = 0; while (d < 4 && step * Math.pow(10, d) < 0.999) d++; return num(v, d); }
  function dot(x, y) { var r = num(DOT), d = num(2 * DOT); return 'M' + x + ',' + num(y) + 'm-' + r + ',0a' + r + ',' + r + ' 0 1,0 ' + d + ',0a' + r + ',' + r + ' 0 1,0 -' + d + ',0'; }
  function draw(s, first, last, marked) {
    var W = s.W, H = s.H, columns = W - L - R, n = last - first, cols = Math.min(columns, n);
    var lo = Infinity, hi = -Infinity, i;
    for (i = first; i < last; i++) { var v = s.v[i]; if (v === v) { if (v < lo) lo = v; if (v > hi) hi = v; } }
    var any = lo <= hi;
    if (!any) { lo = 0; hi = 1; }
    var pad = hi > lo ? (hi - lo) * 0.06 : Math.max(1, Math.abs(hi) * 0.05);
    lo -= pad; hi += pad;
    var h = H - T - B;
    function Y(v) { return T + h - (v - lo) / (hi - lo) * h; }
    // Cycle n (from 1) at n on the axis: the first shown on the left edge, the last on the right.
    var xlo = first + 1, xhi = Math.max(first + 1, last);
    function X(cycle) { return xhi > xlo ? L + (cycle - xlo) / (xhi - xlo) * columns : L + columns / 2; }
    var out = '<g class="axis">', yt = ticks(lo, hi, 5), ys = yt.length > 1 ? yt[1] - yt[0] : 1;
    yt.forEach(function (t) {
      var y = num(Y(t));
      out += '<line class="grid" x1="' + L + '.0" x2="' + num(L + columns) + '" y1="' + y + '" y2="' + y + '"/><text x="' + num(L - 4) + '" y="' + y + '" text-anchor="end" dy="4">' + tickText(t, ys) + '</text>';
    });
    out += '<text class="unit" x="4" y="' + num(T + 4) + '" dy="6">' + s.unit + '</text></g><g class="axis">';
    var xt = ticks(xlo, xhi, Math.max(1, Math.min(8, xhi - xlo))), xs = xt.length > 1 ? xt[1] - xt[0] : 1;
    xt.forEach(function (t) {
      if (t !== Math.floor(t)) return;
      var x = num(X(t));
      out += '<line class="tick" x1="' + x + '" x2="' + x + '" y1="' + num(T + h) + '" y2="' + num(T + h + 4) + '"/><text x="' + x + '" y="' + num(T + h + 16) + '" text-anchor="middle">' + tickText(t, xs) + '</text>';
    });
    out += '<text class="unit" x="' + num(L + columns) + '" y="' + num(T + h + 30) + '" text-anchor="end">' + esc(data.cycleText) + '</text><rect class="frame" x="' + L + '.0" y="' + T + '.0" width="' + columns + '.0" height="' + h + '.0"/></g>';
    var line = '', means = '', marks = '', feet = '', drawn = 0, decimated = false;
    if (cols > 0) {
      var lo2 = new Float64Array(cols).fill(NaN), hi2 = new Float64Array(cols), sum = new Float64Array(cols), cnt = new Float64Array(cols), flo = new Float64Array(cols).fill(NaN), fhi = new Float64Array(cols), gap = new Uint8Array(cols), c;
      for (c = 0; c < cols; c++) {
       for (i = first + Math.floor(n * c / cols); i < first + Math.floor(n * (c + 1) / cols); i++) {
        var w = s.v[i], f = s.failed.charCodeAt(i) === 49;
        if (w !== w) { if (f) gap[c] = 1; continue; }
        sum[c] += w; cnt[c]++;
        if (lo2[c] !== lo2[c]) { lo2[c] = hi2[c] = w; } else { if (w < lo2[c]) lo2[c] = w; if (w > hi2[c]) hi2[c] = w; }
        if (f) { if (flo[c] !== flo[c]) { flo[c] = fhi[c] = w; } else { if (w < flo[c]) flo[c] = w; if (w > fhi[c]) fhi[c] = w; } }
       }
      }
      var open = false;
      decimated = n > columns;
      for (c = 0; c < cols; c++) {
        var from = first + Math.floor(n * c / cols), to = first + Math.floor(n * (c + 1) / cols);
        var x = num(X((from + 1 + to) / 2));
        if (flo[c] === flo[c]) { marks += dot(x, Y(flo[c])); if (fhi[c] !== flo[c]) marks += dot(x, Y(fhi[c])); }
        if (gap[c]) feet += 'M' + x + ',' + num(T + h) + 'v-7';
        if (lo2[c] !== lo2[c]) { open = false; continue; }
        line += (open ? 'L' : 'M') + x + ',' + num(Y(lo2[c])) + 'L' + x + ',' + num(Y(hi2[c]));
        if (decimated) means += (open ? 'L' : 'M') + x + ',' + num(Y(sum[c] / cnt[c]));
        open = true; drawn++;
      }
    }
    if (marked && marked > first && marked <= last) {
      var mx = num(X(marked));
      out += '<line class="cursor" x1="' + mx + '" x2="' + mx + '" y1="' + T + '" y2="' + num(T + h) + '"/>';
    }
    out += '<path class="line c' + s.k + (decimated ? ' band' : '') + '" data-columns="' + drawn + '" d="' + line + '"/><path class="mean c' + s.k + '" d="' + means + '"/><path class="ng" d="' + marks + '"/><path class="ngfoot" d="' + feet + '"/>';
    if (data.gaps) {
      // Where the port was gone, between the cycles before and after it.
      var gd = '';
      data.gaps.forEach(function (g) {
        var at = Math.min(Math.max(g + 0.5, 1), Math.max(1, N));
        if (at >= xlo && at <= xhi) gd += 'M' + num(X(at)) + ',' + num(T) + 'v' + num(h);
      });
      out += '<path class="gap" data-gaps="' + data.gaps.length + '" d="' + gd + '"/>';
    }
    s.svg.querySelector('g.drawn').innerHTML = out;
    s.first = first; s.last = last; s.marked = marked || 0;
    return drawn;
  }
  function zoom(first, last, marked, only) { (only || series).forEach(function (s) { draw(s, first, last, marked); }); }
  series.forEach(function (s) {
    var svg = s.svg, sel = svg.querySelector('rect.select'), from = null, W = s.W;
    function cycleAt(ev) {
      var box = svg.getBoundingClientRect(), x = (ev.clientX - box.left) * W / box.width;
      var f = Math.min(1, Math.max(0, (x - L) / (W - L - R)));
      return { x: L + f * (W - L - R), cycle: s.first + f * (s.last - s.first) };
    }
    svg.addEventListener('mousedown', function (ev) { from = cycleAt(ev); sel.setAttribute('x', from.x); sel.setAttribute('width', 0); ev.preventDefault(); });
    svg.addEventListener('mousemove', function (ev) {
      if (!from) return; var to = cycleAt(ev);
      sel.setAttribute('x', Math.min(from.x, to.x)); sel.setAttribute('width', Math.abs(to.x - from.x));
    });
    window.addEventListener('mouseup', function (ev) {
      if (!from) return; var to = cycleAt(ev), a = Math.floor(Math.min(from.cycle, to.cycle)), b = Math.ceil(Math.max(from.cycle, to.cycle));
      from = null; sel.setAttribute('width', 0);
      if (b - a >= 2) zoom(Math.max(0, a), Math.min(N, b));
    });
    svg.addEventListener('dblclick', function () { zoom(0, N); });
  });

  // The NG list: the page holds its first page; the others come from the data.
  var ngBody = document.querySelector('#ng-list tbody'), pager = document.getElementById('ng-pager');
  var PAGE = pager ? +pager.getAttribute('data-page') : 0, page = 0;
  function esc(t) { return String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;'); }
  function showPage(p) {
    if (!pager) return;
    var pages = Math.max(1, Math.ceil(data.ng.length / PAGE));
    page = Math.min(pages - 1, Math.max(0, p));
    var html = '';
    for (var i = page * PAGE; i < Math.min(data.ng.length, (page + 1) * PAGE); i++) {
      var g = data.ng[i];
      html += '<tr data-cycle="' + g[0] + '"><td class="n"><a href="#cycle=' + g[0] + '&amp;cmd=' + g[1] + '">' + g[0] + '</a></td>' + (g.length > 7 ? '<td>' + esc(g[7]) + '</td>' : '') + '<td>' + data.commands[g[1]].name + '</td><td>' + esc(g[2]) + '</td><td>' + esc(g[3]) + '</td><td class="n">' + esc(g[4]) + '</td><td class="n">' + esc(g[5]) + '</td><td>' + esc(g[6]) + '</td></tr>';
    }
    ngBody.innerHTML = html;
    pager.querySelector('span').textContent = (page + 1) + ' / ' + pages;
  }
  if (pager) {
    pager.addEventListener('click', function (ev) {
      var go = ev.target.getAttribute && ev.target.getAttribute('data-go');
      if (go) showPage(page + +go);
    });
    showPage(0);
  }
  // A link of the NG list, or one written by hand: the range it names, zoomed.
  function follow(hash, scroll, only) {
    var one = /cycle=(\d+)(?:&cmd=(\d))?/.exec(hash), range = /cycles=(\d+)-(\d+)/.exec(hash);
    if (one && +one[1] >= 1 && +one[1] <= N) {
      var c = +one[1];
      zoom(Math.max(0, c - 1 - AROUND), Math.min(N, c + AROUND), c, only);
      Array.prototype.forEach.call(document.querySelectorAll('#ng-list tr.shown'), function (r) { r.classList.remove('shown'); });
      Array.prototype.forEach.call(document.querySelectorAll('#ng-list tr[data-cycle="' + c + '"]'), function (r) { r.classList.add('shown'); });
      var target = document.getElementById('cmd-' + (one[2] || '0'));
      if (scroll && target && target.scrollIntoView) target.scrollIntoView();
      return c;
    }
    if (range && +range[2] > +range[1]) zoom(Math.max(0, +range[1] - 1), Math.min(N, +range[2]));
    return 0;
  }
  window.addEventListener('hashchange', function () { follow(location.hash, true); });

  // The page's own check of what it shows.
  var check = { cycles: N, charts: [], errors: errors };
  try {
    series.forEach(function (s) { s.first = 0; s.last = N; });
    if (N >= 4) zoom(0, Math.floor(N / 2));
    zoom(0, N);
    series.forEach(function (s) {
      var path = s.svg.querySelector('path.line');
      check.charts.push({ id: s.svg.id, points: s.v.length, attribute: +s.svg.getAttribute('data-points'),
        columns: +path.getAttribute('data-columns'), measured: Array.prototype.filter.call(s.v, function (v) { return v === v; }).length });
    });
    Array.prototype.forEach.call(document.querySelectorAll('svg.histogram'), function (svg) {
      var sum = 0;
      Array.prototype.forEach.call(svg.querySelectorAll('rect.bar'), function (r) { sum += +r.getAttribute('data-count'); });
      check.charts.push({ id: svg.id, total: sum, attribute: +svg.getAttribute('data-total') });
    });
    check.verdict = Array.prototype.map.call(document.querySelectorAll('#t-VERDICT tr[data-command]'), function (r) {
      return { command: r.getAttribute('data-command'), verdict: r.getAttribute('data-verdict'), cells: r.cells.length };
    });
    var heads = document.querySelectorAll('#ng-list thead th'), causeAt = -1;
    Array.prototype.forEach.call(heads, function (th, i) { if (th.classList.contains('cause')) causeAt = i; });
    var firstRow = ngBody && ngBody.rows[0];
    check.ngColumns = { head: heads.length, row: firstRow ? firstRow.cells.length : 0,
      cause: firstRow && causeAt >= 0 ? firstRow.cells[causeAt].textContent : null, wall: data.ng.length > 0 && data.ng[0].length > 7 };
    var link = document.querySelector('#ng-list a');
    check.ng = { rows: data.ng.length, listed: +(document.getElementById('ng-list') || { getAttribute: function () { return -1; } }).getAttribute('data-rows'), shown: ngBody ? ngBody.rows.length : 0 };
    if (link) {
      // On the first series alone, put back as it was after: a second drawing of the whole run
      // would cost as much as the first.
      var s0 = series[0], g0 = s0.svg.querySelector('g.drawn'), whole = g0.cloneNode(true);
      var c = follow(link.getAttribute('href'), false, [s0]);
      check.ng.link = { cycle: c, first: s0.first, last: s0.last, marked: s0.svg.querySelectorAll('line.cursor').length };
      g0.parentNode.replaceChild(whole, g0);
      s0.first = 0; s0.last = N; s0.marked = 0;
      Array.prototype.forEach.call(document.querySelectorAll('#ng-list tr.shown'), function (r) { r.classList.remove('shown'); });
    }
  } catch (e) { errors.push(String(e)); }
  // A link may name the cycles to show: report.html#cycles=1001-2000 or report.html#cycle=17.
  follow(location.hash, true);
  check.loadMs = Math.round(performance.now() - started);
  document.getElementById('selfcheck').textContent = JSON.stringify(check);
})();
</script>
)";

// The average and 3σ for command k's histogram, from the store for a live run and otherwise from
// the report's REPORT_TIME section. Without a usable source the result has known = false, and the
// chart is drawn without marks.
Marks MarksOf(const ReportModel& model, int k) {
  Marks m;
  if (model.figures) {
    // A live run: the store's figures, not their rounded texts.
    const ReportFigures::Stats& t = model.figures->time[k];
    // A command without a measured time has no average; its zeros would draw three marks at 0 ms.
    if (t.count > 0) {
      m.average = t.average;
      m.sigma3 = 3 * t.deviation;
      m.known = true;
    }
    return m;
  }
  const ReportSection* time = model.Find("REPORT_TIME");
  if (time == nullptr) return m;
  for (const std::vector<std::string>& row : time->rows) {
    // The row is found by the command's name in its first cell. Cell 1 holds the average and cell
    // 3 the threefold deviation, so a shorter row is passed over.
    if (row.size() >= 4 && row[0] == kCommandNames[k]) {
      const float average = ParseValue(row[1]), sigma3 = ParseValue(row[3]);
      if (std::isnan(average) || std::isnan(sigma3)) return m;
      m.average = average;
      m.sigma3 = sigma3;
      m.known = true;
    }
  }
  return m;
}

// Only two results say by themselves what went wrong. A plain "NG" gives an empty text, and its
// cause can come from the journal alone.
std::string CauseOf(const std::string& result) {
  if (result == "NG(SIZE)") return LoadText(text::kSizeDiffers);
  if (result == "NG(VERIFY)") return LoadText(text::kVerifyFailed);
  return {};
}

// The cause the row shows: the journal's word for it, else what the result itself tells.
std::string CauseText(const PageData& page, std::size_t i) {
  const NgNote* note = page.Note(i);
  return note && !note->cause.empty() ? note->cause : CauseOf(page.Result(page.ng[i]));
}

// Writes one row of the list. The script's showPage builds its rows with the same cells in the
// same order, and replaces the first page by them as soon as the list has a pager. A column added
// here has to be added there and in the heading as well.
void NgRow(std::string& out, const PageData& page, std::size_t i, bool wall) {
  const NgEntry& g = page.ng[i];
  const std::string cycle = std::to_string(g.cycle);
  // The link's target, such as #cycle=17&cmd=1, is what the script's follow takes apart to zoom
  // and to scroll to the command. It finds the rows to highlight by data-cycle.
  out += "<tr data-cycle=\"" + cycle + "\"><td class=\"n\"><a href=\"#cycle=" + cycle +
         "&amp;cmd=" + std::to_string(g.k) + "\">" + cycle + "</a></td>";
  if (wall) out += "<td>" + Esc(page.Note(i) ? page.Note(i)->wall : std::string()) + "</td>";
  out += "<td>" + std::string(kCommandNames[g.k]) + "</td><td>" + Esc(page.Result(g)) +
         "</td><td>" + Esc(CauseText(page, i)) + "</td><td class=\"n\">" + Esc(page.NgTime(g)) +
         "</td><td class=\"n\">" + Esc(page.NgRssi(g)) + "</td><td>" + Esc(g.uid) + "</td></tr>\n";
}

// Every NG cycle of every command, in cycle order; the first page in the page itself. With the
// run's journal, each row has its cycle's wall-clock start.
void NgList(std::string& out, const PageData& page, bool wall) {
  out += "<section id=\"ng\"><h2>" + T(text::kNgList) + " <span class=\"hint\">" +
         std::to_string(page.ng.size()) + "</span></h2>\n";
  if (page.ng.empty()) {
    out += "<p>" + T(text::kNoNg) + "</p></section>\n";
    return;
  }
  out += "<p class=\"hint\">" + T(text::kNgHint) + "</p>\n";
  // A list that fits on one page gets no pager. The script takes the missing element as the sign
  // to leave the rows as they are.
  if (page.ng.size() > static_cast<std::size_t>(kNgPage)) {
    out += "<div class=\"pager\" id=\"ng-pager\" data-page=\"" + std::to_string(kNgPage) +
           "\"><button type=\"button\" data-go=\"-1\">" + T(text::kPrevious) +
           "</button><button type=\"button\" data-go=\"1\">" + T(text::kNext) +
           "</button><span></span></div>\n";
  }
  // data-rows is the length of the whole list, not of the rows that follow: with 60 failures it
  // says 60 while the body holds 25. The heading must have the wall-clock column exactly when the
  // rows have it.
  out += "<table class=\"ng\" id=\"ng-list\" data-rows=\"" + std::to_string(page.ng.size()) +
         "\"><thead><tr><th>" + T(text::kCycles) + "</th>" +
         (wall ? "<th>" + T(text::kClock) + "</th>" : std::string()) + "<th>" + T(text::kCommand) +
         "</th><th>" + T(text::kResult) + "</th><th class=\"cause\">" + T(text::kCause) +
         "</th><th>" + T(text::kTime) + " (ms)</th><th>RSSI</th><th>UID</th></tr></thead><tbody>\n";
  const std::size_t shown = std::min<std::size_t>(page.ng.size(), kNgPage);
  for (std::size_t i = 0; i < shown; ++i) NgRow(out, page, i, wall);
  out += "</tbody></table></section>\n";
}

// The percentage with one decimal, or an empty text where nothing was executed. 9996 passes of
// 10000 make 999.6 tenths, cut to 999, and show as 99.9%. Multiplying by 1000.0 goes over to
// double before an int could overflow.
std::string Ratio(int passes, int executions) {
  if (executions == 0) return {};
  // Truncated, as the window's ratio is: 99.96 % of passes is not 100.0 %.
  return Num(std::floor(passes * 1000.0 / executions) / 10, 1) + "%";
}

// Per tag, when the run saw more than one: what each command did with it.
void PerTag(std::string& out, const PageData& page) {
  // Cycles without a UID do not count as a tag. With a single tag the table would repeat the run's
  // totals, so it is left out.
  int tags = 0;
  for (const std::string& uid : page.uids) tags += !uid.empty();
  if (tags < 2) return;
  out += "<section id=\"tags\"><h2>" + T(text::kPerTag) + "</h2>\n";
  out += "<table class=\"figures\" id=\"t-TAGS\"><tr><th>UID</th><th>" + T(text::kCommand) +
         "</th><th>" + T(text::kExecutions) + "</th><th>" + T(text::kPasses) + "</th><th>" +
         T(text::kRatio) + "</th><th>" + T(text::kTime) + " " + T(text::kAverage) + "</th><th>" +
         T(text::kTime) + " σ</th><th>RSSI " + T(text::kAverage) + "</th><th>RSSI σ</th></tr>\n";
  // A copy with the cycles without a UID moved to the end. The stable partition leaves the tags in
  // the order in which they first appeared.
  std::vector<std::string> order = page.uids;
  std::stable_partition(order.begin(), order.end(),
                        [](const std::string& u) { return !u.empty(); });
  for (const std::string& uid : order) {
    const TagFigures& f = page.tags.at(uid);
    for (int k = 0; k < kCommandCount; ++k) {
      // A command that this tag did not see has no row. Where it was executed but nothing was
      // measured, the cells for average and σ stay empty.
      if (f.executions[k] == 0) continue;
      const RunningStats& t = f.time[k];
      const RunningStats& r = f.rssi[k];
      out += "<tr data-uid=\"" + Esc(uid) + "\"><th>" + (uid.empty() ? T(text::kNoUid) : Esc(uid)) +
             "</th><th>" + kCommandNames[k] + "</th><td>" + std::to_string(f.executions[k]) +
             "</td><td>" + std::to_string(f.passes[k]) + "</td><td>" +
             Ratio(f.passes[k], f.executions[k]) + "</td><td>" +
             (t.count ? FormatTime(t.Average()) : "") + "</td><td>" +
             (t.count ? FormatTime(t.Deviation()) : "") + "</td><td>" +
             (r.count ? Num(r.Average(), 2) : "") + "</td><td>" +
             (r.count ? Num(r.Deviation(), 2) : "") + "</td></tr>\n";
    }
  }
  out += "</table></section>\n";
}

}  // namespace

// Tells by the ending whether a path names an HTML file. Just the ASCII capitals of the path are
// folded, without the locale, so the endings passed in must be in lower case: "RUN.HTML" and
// "run.Htm" both match.
bool IsHtmlPath(const std::string& path) {
  auto endsWith = [&](const char* ext) {
    const std::size_t n = std::char_traits<char>::length(ext);
    if (path.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = path[path.size() - n + i];
      if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != ext[i]) return false;
    }
    return true;
  };
  return endsWith(".html") || endsWith(".htm");
}

namespace {

// A summary figure of a command in a report, from its section's texts; NaN when it has none.
double SummaryFigure(const ReportModel& m, const char* section, int k, std::size_t column) {
  // The cells are addressed by number. In REPORT_TIME and REPORT_RSSI 1 is the average and 2 the
  // deviation, in REPORT_RATING 1 holds the passes and 2 the executions. The first row long enough
  // that bears the command's name counts, and a cell that is no number gives NaN.
  const ReportSection* s = m.Find(section);
  if (s == nullptr) return std::numeric_limits<double>::quiet_NaN();
  for (const std::vector<std::string>& row : s->rows) {
    if (row.size() > column && row[0] == kCommandNames[k]) return ParseValue(row[column]);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// What the run's journal adds to the page: each NG's wall-clock time and cause, the counts of
// the causes and the host's round trips per command, the port gaps.
struct JournalFold {
  // Ordered by the cause's text, so the timing table lists the causes in the same order every time
  // the page is made.
  std::map<std::string, int> causes[kCommandCount];
  RoundTripFigures roundTrips[kCommandCount];
  std::size_t cycles = 0;
};

// The journal's cycles in step with the NG list (both in cycle order): the rows get their times
// and causes.
bool FoldJournal(const JournalDetails& journal, PageData& page, JournalFold& fold) {
  // This index only moves forward, so the journal and the list are each gone through once, however
  // long the run is. The rows must have been collected before this function is called.
  std::size_t next = 0;  // the first NG row not yet reached
  // One note for each row, also where the journal ends early; those rows keep empty texts.
  page.notes.assign(page.ng.size(), NgNote{});
  return journal.ForEachCycle([&](const JournalDetails::Cycle& c) {
    // The number comes from counting, starting at 1 as in PageData::Add. The journal has to hold
    // the same cycles as the records, or times and causes would go to the wrong rows.
    const std::size_t cycle = ++fold.cycles;
    for (int k = 0; k < kCommandCount; ++k) {
      const JournalDetails::Cycle::Command& m = c.cmd[k];
      if (!m.cause.empty()) ++fold.causes[k][m.cause];
      // A negative value means that no round trip was measured, so it must not enter the average
      // or the percentiles.
      if (m.roundTripMs >= 0) fold.roundTrips[k].Add(m.roundTripMs);
    }
    while (next < page.ng.size() && page.ng[next].cycle < cycle) ++next;
    // Up to three rows belong to one cycle, one for each command that failed. `next` stays at the
    // first of them and is moved on when a later cycle comes.
    for (std::size_t i = next; i < page.ng.size() && page.ng[i].cycle == cycle; ++i) {
      page.notes[i].wall = c.start;
      page.notes[i].cause = c.cmd[page.ng[i].k].cause;
    }
  });
}

// Whether command k is part of the run's cycle, as the report's settings say.
bool ReportEnabled(const ReportModel& model, int k) {
  if (k == kInventory) return true;
  // A report without the command's section, or with another value than ON, counts the command as
  // not part of the run.
  const ReportSection* s = model.Find(k == kWrite ? "CMD_WRITE" : "CMD_READ");
  return s != nullptr && s->Value("ENABLE") == "ON";
}

// The verdict's figures: a live run's from its store (as its summary and JUnit file judge it),
// a report's from its rating and its records.
VerdictFigures VerdictFiguresFor(const ReportModel& model, const PageData& page, int k) {
  if (model.figures) return model.figures->verdict[k];
  // The longest time and the lowest RSSI come from the records in either case. The counts folded
  // from them stand as well, unless the rating section gives both numbers; one of them alone is
  // not used, since passes and executions from different sources would not fit together.
  VerdictFigures f = page.verdict[k];
  f.enabled = ReportEnabled(model, k);
  const double pass = SummaryFigure(model, "REPORT_RATING", k, 1);
  const double exec = SummaryFigure(model, "REPORT_RATING", k, 2);
  if (!std::isnan(pass) && !std::isnan(exec)) {
    f.passes = static_cast<int>(pass);
    f.executions = static_cast<int>(exec);
  }
  return f;
}

// Lists the limits that are set, in the order pass ratio, then time and RSSI by command; one that
// is not set is not named. The result is markup already and goes into the page without further
// escaping. With %g a limit of 99.50 reads 99.5 and one of 100 reads 100.
std::string LimitsText(const VerdictLimits& limits) {
  std::string out;
  auto add = [&](const std::string& t) { out += (out.empty() ? "" : "; ") + t; };
  char number[32];
  if (limits.minPass) {
    std::snprintf(number, sizeof number, "%g", *limits.minPass);
    add(T(text::kRatio) + " ≥ " + number + "%");
  }
  for (int k = 0; k < kCommandCount; ++k) {
    if (limits.maxTimeMs[k]) {
      std::snprintf(number, sizeof number, "%g", *limits.maxTimeMs[k]);
      add(std::string(kCommandNames[k]) + " " + T(text::kTime) + " ≤ " + number + " ms");
    }
    if (limits.minRssi[k]) {
      add(std::string(kCommandNames[k]) + " RSSI ≥ " + std::to_string(*limits.minRssi[k]));
    }
  }
  return out;
}

// A limit missed, in the page's language.
std::string MissedText(const VerdictMiss& m) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", m.limit);
  switch (m.kind) {
    case VerdictMiss::Kind::kPassRatio:
      // The numbers are put into the text first and the whole is escaped afterwards, so the text
      // from the string table does not have to be markup.
      return Esc(FilledText(
          text::kMissedRatio,
          {std::to_string(m.passes), std::to_string(m.executions), std::string(limit) + "%"}));
    case VerdictMiss::Kind::kTime:
      return Esc(FilledText(text::kMissedTime, {JsonNumber(m.measured), limit}));
    case VerdictMiss::Kind::kRssi:
      return Esc(
          FilledText(text::kMissedRssi, {std::to_string(static_cast<int>(m.measured)), limit}));
  }
  return std::string();
}

// PASS or FAIL per enabled command against the limits given, each limit missed named; without
// limits, the pass ratios alone.
void VerdictBlock(std::string& out, const ReportModel& model, const PageData& page,
                  const VerdictLimits& limits) {
  // Without limits the columns for the verdict and the missed limits are left out. The tests in
  // the heading and in the rows must agree: six cells a row when judged, four when not.
  const bool judged = limits.Any();
  out += "<section id=\"verdict\"><h2>" + T(text::kVerdict) + "</h2>\n";
  out += judged ? "<p class=\"hint\">" + T(text::kLimits) + ": " + LimitsText(limits) + "</p>\n"
                : "<p class=\"hint\">" + T(text::kNoLimits) + "</p>\n";
  out += "<table class=\"verdict\" id=\"t-VERDICT\"><tr><th>" + T(text::kCommand) + "</th>" +
         (judged ? "<th>" + T(text::kVerdict) + "</th>" : std::string()) + "<th>" +
         T(text::kRatio) + "</th><th>" + T(text::kPasses) + "</th><th>" + T(text::kExecutions) +
         "</th>" + (judged ? "<th>" + T(text::kMissed) + "</th>" : std::string()) + "</tr>\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const VerdictFigures f = VerdictFiguresFor(model, page, k);
    if (!f.enabled) continue;
    const Verdict v = VerdictOf(f, limits, k);
    const char* word = v.pass ? "PASS" : "FAIL";
    // These attributes are for programs that read the page: they stay the same in every language.
    // "none" says that there was nothing to judge by, which keeps such a run apart from one that
    // passed.
    out += "<tr data-command=\"" + std::string(kCommandNames[k]) + "\" data-verdict=\"" +
           (judged ? (v.pass ? "pass" : "fail") : "none") + "\"><th>" + kCommandNames[k] + "</th>";
    if (judged) {
      out += std::string("<td class=\"") + (v.pass ? "pass" : "fail") + "\">" + word + "</td>";
    }
    out += "<td>" + Ratio(f.passes, f.executions) + "</td><td>" + std::to_string(f.passes) +
           "</td><td>" + std::to_string(f.executions) + "</td>";
    if (judged) {
      std::string missed;
      for (const VerdictMiss& m : v.misses) missed += (missed.empty() ? "" : "; ") + MissedText(m);
      out += "<td class=\"missed\">" + missed + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table></section>\n";
}

// Per command the device's processing time beside the host's round trip, and the causes of NG;
// from a report alone, the device's times with word that the rest is not known.
void TimingBlock(std::string& out, const ReportModel& model, PageData& page, JournalFold* fold) {
  // `fold` is null when the page has no journal. Everything that depends on it, the second group
  // of figures and the causes, is then missing from both heading rows and from the body.
  out += "<section id=\"timing\"><h2>" + T(text::kTiming) + "</h2>\n";
  if (fold == nullptr)
    out += "<p class=\"hint\" id=\"no-journal\">" + T(text::kNoJournal) + "</p>\n";
  const std::string figures =
      "<th>" + T(text::kAverage) + "</th><th>p50</th><th>p95</th><th>max</th>";
  out += "<table class=\"figures\" id=\"t-TIMING\"><tr><th rowspan=\"2\">" + T(text::kCommand) +
         "</th><th colspan=\"4\">" + T(text::kDeviceTime) + "</th>";
  if (fold) {
    out += "<th colspan=\"4\">" + T(text::kRoundTrip) + "</th><th rowspan=\"2\">" +
           T(text::kCause) + "</th>";
  }
  out += "</tr>\n<tr>" + figures + (fold ? figures : std::string()) + "</tr>\n";
  for (int k = 0; k < kCommandCount; ++k) {
    // A command that is switched off still gets its row when the records show that it was
    // executed.
    if (!ReportEnabled(model, k) && page.verdict[k].executions == 0) continue;
    // Two sources for the same passed commands: percentiles and maximum are read from the
    // histogram in device units and turned into milliseconds, while the average comes from the
    // running figures, which are in milliseconds.
    const SampleHistogram& u = page.units[static_cast<std::size_t>(k)];
    const RunningStats& device = page.time[k];
    out += "<tr data-command=\"" + std::string(kCommandNames[k]) + "\"><th>" + kCommandNames[k] +
           "</th>";
    if (u.Count() > 0) {
      out += "<td>" + FormatTime(device.Average()) + "</td>";
      for (const double p : {50.0, 95.0}) {
        out +=
            "<td>" + FormatTime(ProcessingTimeMs(static_cast<uint16_t>(u.Percentile(p)))) + "</td>";
      }
      out += "<td>" + FormatTime(ProcessingTimeMs(static_cast<uint16_t>(u.Max()))) + "</td>";
    } else {
      // Four empty cells hold the places of average, p50, p95 and max; without them the round
      // trips would slip under the wrong heading.
      out += "<td></td><td></td><td></td><td></td>";
    }
    if (fold) {
      const RoundTripFigures& rt = fold->roundTrips[k];
      if (rt.Count() > 0) {
        out += "<td>" + Num(rt.Average(), 3) + "</td><td>" + Num(rt.Percentile(50), 3) +
               "</td><td>" + Num(rt.Percentile(95), 3) + "</td><td>" + Num(rt.Max(), 3) + "</td>";
      } else {
        out += "<td></td><td></td><td></td><td></td>";
      }
      std::string causes;
      for (const auto& [cause, count] : fold->causes[k]) {
        causes += (causes.empty() ? "" : ", ") + Esc(cause) + " " + std::to_string(count);
      }
      out += "<td class=\"causes\">" + causes + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table></section>\n";
}

// The times the port was gone: when, for how long, under which names.
void GapsBlock(std::string& out, const JournalDetails& journal) {
  if (journal.Gaps().empty()) return;
  out += "<section id=\"gaps\"><h2>" + T(text::kGaps) +
         "</h2>\n<table class=\"figures\" id=\"t-GAPS\"><tr><th>" + T(text::kCycles) + "</th><th>" +
         T(text::kStart) + "</th><th>" + T(text::kEnd) + "</th><th>" + T(text::kLostPort) +
         "</th><th>" + T(text::kReturnedPort) + "</th></tr>\n";
  for (const JournalDetails::Gap& g : journal.Gaps()) {
    out += "<tr><td>" + std::to_string(g.cyclesBefore) + "</td><td>" + Esc(g.start) + "</td><td>" +
           Esc(g.end) + "</td><td>" + Esc(g.lostPort) + "</td><td>" +
           (g.returnedPort.empty() ? T(text::kNotBack) : Esc(g.returnedPort)) + "</td></tr>\n";
  }
  out += "</table></section>\n";
}

// A series' values as the page's data carry them: comma-separated, nothing where none was
// measured, each the text it came with.
void SeriesText(std::string& out, const std::vector<float>& values, const OddTexts& odd,
                TextForm form, bool time, const std::function<void()>& flush) {
  // The next entry of `odd` to be used. The list is in cycle order, so comparing with this one
  // entry is enough.
  std::size_t o = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The comma comes before the test for a missing value, so a gap leaves an empty field: 5.1,
    // nothing and 5.3 become "5.1,,5.3". The script reads the empty field as NaN, and the
    // positions of the later cycles stay right.
    if (i > 0) out += ',';
    const float v = values[i];
    if (std::isnan(v)) continue;
    if (o < odd.size() && odd[o].first == i) {
      // Needs no escaping: PageData::Add keeps a text here only if it could be read as a number to
      // its last character, and such a text has no quote and no comma.
      out += odd[o++].second;
    } else {
      out += ValueText(form, time, v);
    }
    // Offers the text for output after every 4096th value, which keeps the test itself from
    // costing anything in the loop. A missing value jumps past it, and the next chance comes
    // later.
    if ((i & 0xfff) == 0) flush();
  }
}

constexpr std::size_t kPiece = 1 << 20;  // the page goes out in pieces of about this size

// A page up to the end of its heading: `title` (markup) in its head, the style sheets, `heading`
// (markup) as its h1.
void PageHead(std::string& out, const std::string& title, std::initializer_list<const char*> styles,
              const std::string& heading) {
  out += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += title + "</title>\n";
  // The order counts: where two rules have equal weight the later sheet wins, and the comparison's
  // sheet changes some of kStyle's rules.
  for (const char* style : styles) out += style;
  out += "</head>\n<body>\n<h1>" + heading + "</h1>\n";
}

// The script stands last in the body because it looks up its elements as soon as it runs; at the
// top of the page it would not find them.
void PageFoot(std::string& out, const char* script) {
  out += script;
  out += "</body>\n</html>\n";
}

// Builds the page of one run from top to bottom. Full pieces go to `emit` on the way; what is left
// at the end stays in `out`, and the caller has to add it. The result tells whether all records,
// and the journal's cycles if there is one, could be read. The page is built to its end even if
// not.
bool BuildPage(const ReportModel& model, const HtmlReportOptions& options, std::string& out,
               const std::function<void(std::string&)>& emit) {
  // Called at points where a good deal of text may have gathered. Below a megabyte it does
  // nothing; above, it passes the text on and empties the buffer, which is then filled again.
  const std::function<void()> flush = [&] {
    if (out.size() >= kPiece) {
      emit(out);
      out.clear();
    }
  };
  // The form fixes how times are turned back into text, so it has to be known before the first
  // cycle is added. A model with live figures holds full precision, one read from a file its
  // rounded texts.
  PageData page(model.figures ? TextForm::kShortest : TextForm::kReport);
  // The number of records is used to reserve memory. The real length of the series comes from the
  // cycles added, so a count that is off does not change the page.
  for (CommandSeries& c : page.series.cmd) {
    c.time.reserve(model.records);
    c.rssi.reserve(model.records);
    c.failed.reserve(model.records);
  }
  bool complete = model.figures ? CollectCycles(*model.figures, page) : CollectRows(model, page);
  JournalFold fold;
  // The fold stands on the left of && on purpose: the other way round it would be skipped after an
  // incomplete read of the records, and the notes of the rows would be missing.
  if (options.journal) complete = FoldJournal(*options.journal, page, fold) && complete;
  const bool wall = options.journal != nullptr;
  std::vector<int> gaps;
  if (options.journal) {
    for (const JournalDetails::Gap& g : options.journal->Gaps()) gaps.push_back(g.cyclesBefore);
  }
  const std::size_t n = page.series.size();
  const ReportSection* create = model.Find("CREATE");
  const std::string date = create ? create->Value("DATE") : std::string();

  // The text can run past the size of a piece before flush is called again. The extra 64 KiB give
  // it room to do so without moving the buffer.
  out.reserve(kPiece + (1 << 16));
  PageHead(out, T(text::kTitle) + " " + Esc(date), {kStyle},
           T(text::kTitle) + " <span class=\"date\">" + Esc(date) + "</span>");
  if (model.partial) out += "<p class=\"partial\" id=\"partial\">" + T(text::kPartial) + "</p>\n";
  VerdictBlock(out, model, page, options.limits);

  out += "<section id=\"summary\"><h2>" + T(text::kSummary) + "</h2><div class=\"tables\">\n";
  // REPORT_TEST is a list of keys and values. The other sections at the end of a report have a
  // first row with column names.
  for (const ReportSection& s : model.tail) Table(out, s, s.name != "REPORT_TEST");
  out += "</div></section>\n";

  NgList(out, page, wall);
  flush();
  TimingBlock(out, model, page, options.journal ? &fold : nullptr);
  if (options.journal) GapsBlock(out, *options.journal);
  PerTag(out, page);

  out += "<section id=\"charts\"><h2>" + T(text::kCharts) + " <span class=\"hint\">" +
         std::to_string(n) + " " + T(text::kCycles) + "; " + T(text::kChartHint) + "</span></h2>\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const CommandSeries& s = page.series.cmd[k];
    out += "<div class=\"command\" id=\"cmd-" + std::to_string(k) + "\"><h3>" +
           std::string(kCommandNames[k]) + "</h3><div class=\"row\">\n";
    // The script finds the two series by the ids "time-" and "rssi-" with the command's number and
    // makes them zoomable. The histogram is not redrawn and keeps showing the whole run.
    SeriesSvg(out, "time-" + std::to_string(k), k, "time", s.time, s.failed, "ms", gaps);
    HistogramSvg(out, k, s, MarksOf(model, k));
    SeriesSvg(out, "rssi-" + std::to_string(k), k, "rssi", s.rssi, s.failed, "RSSI", gaps);
    out += "</div></div>\n";
  }
  out += "</section>\n";

  out += "<section id=\"settings\"><h2>" + T(text::kSettings) + "</h2><div class=\"tables\">\n";
  for (const ReportSection& s : model.head) Table(out, s, false);
  out += "</div></section>\n";
  flush();

  // The per-cycle values the script zooms on, and the NG list's rows for its pages.
  out += "<script type=\"application/json\" id=\"run-data\">{\"cycles\":" + std::to_string(n) +
         ",\"cycleText\":";
  // Taken bare and not through T, because the script escapes this text itself when it draws the
  // axis.
  JsonString(out, LoadText(text::kCycles));
  out += ",\"commands\":[";
  for (int k = 0; k < kCommandCount; ++k) {
    const CommandSeries& s = page.series.cmd[k];
    if (k > 0) out += ',';
    out += "{\"name\":\"" + std::string(kCommandNames[k]) + "\",\"time\":\"";
    SeriesText(out, s.time, page.oddTime[k], page.form, true, flush);
    out += "\",\"rssi\":\"";
    SeriesText(out, s.rssi, page.oddRssi[k], page.form, false, flush);
    out += "\",\"failed\":\"";
    // One character for each cycle, without commas. The script tests the character code at the
    // cycle's index for 49, the "1", so the string must be as long as the series.
    for (std::size_t i = 0; i < s.failed.size(); ++i) {
      out += s.failed[i] ? '1' : '0';
      if ((i & 0xffff) == 0) flush();
    }
    out += "\"}";
  }
  out += "],\"ng\":[";
  for (std::size_t i = 0; i < page.ng.size(); ++i) {
    const NgEntry& g = page.ng[i];
    if (i > 0) out += ',';
    // The script reads these entries by position: cycle, command, result, cause, time, RSSI, UID
    // and, with a journal, the wall-clock start. An eighth entry is its sign to write the clock's
    // column, so nothing else may be appended there.
    out += '[' + std::to_string(g.cycle) + ',' + std::to_string(g.k) + ',';
    JsonString(out, page.Result(g));
    out += ',';
    JsonString(out, CauseText(page, i));
    for (const std::string& t : {page.NgTime(g), page.NgRssi(g), g.uid}) {
      out += ',';
      JsonString(out, t);
    }
    if (wall) {
      out += ',';
      JsonString(out, page.Note(i) ? page.Note(i)->wall : std::string());
    }
    out += ']';
    flush();
  }
  out += "]";
  // Left out when the port was not lost. The script tests for the member before it draws gap
  // marks.
  if (!gaps.empty()) {
    out += ",\"gaps\":[";
    for (std::size_t i = 0; i < gaps.size(); ++i) out += (i ? "," : "") + std::to_string(gaps[i]);
    out += "]";
  }
  // The empty block receives the script's check of the page as JSON. It must stand before the
  // script, which looks it up, and the style sheet hides it.
  out += "}</script>\n<pre id=\"selfcheck\"></pre>\n";
  PageFoot(out, kScript);
  return complete;
}

// A page of several reports, built whole: false when a report's records could not all be read.
using ManyReportPage = bool (*)(const std::vector<NamedReport>&, std::string&);

// Whether the records were complete is not passed on; the text holds what could be read. WritePage
// is the one that refuses an incomplete page.
std::string PageText(ManyReportPage build, const std::vector<NamedReport>& reports) {
  std::string out;
  build(reports, out);
  return out;
}

// Written whole or not at all.
bool WritePage(const std::string& path, ManyReportPage build,
               const std::vector<NamedReport>& reports) {
  // Built before the file is opened, so an incomplete report leaves the target path untouched.
  std::string out;
  if (!build(reports, out)) return false;
  AtomicFileWriter file(path);
  return file.ok() && file.Write(out) && file.Commit();
}

}  // namespace

std::string HtmlReportText(const ReportModel& model, const HtmlReportOptions& options) {
  // Collects the pieces in `page` and adds the rest that BuildPage leaves in `out`. As in
  // PageText, the caller is not told about records that could not be read.
  std::string page, out;
  BuildPage(model, options, out, [&](std::string& piece) { page += piece; });
  return page + out;
}

bool WriteHtmlReport(const std::string& path, const ReportModel& model,
                     const HtmlReportOptions& options) {
  // Opened before the page is built, unlike in WritePage, because the pieces are written as they
  // come. An early return here also saves the work on a page that could not be stored.
  AtomicFileWriter file(path);
  if (!file.ok()) return false;
  std::string out;
  const bool complete =
      BuildPage(model, options, out, [&](std::string& piece) { file.Write(piece); });
  // A page without all its records is not written at all: the earlier file stays.
  return complete && file.Write(out) && file.Commit();
}

namespace {

constexpr int kTitleCompare = 397, kReports = 398, kSettingsCompare = 399;
constexpr const char* kRunColors[] = {"#a3e240", "#f7931e", "#cccccc",
                                      "#3fc1e0", "#e060e0", "#e0e040"};

// Heading, list entry and curve of a run take their colour from here by the run's index, which
// ties them together. There are six colours, so the seventh run has that of the first again.
std::string RunColor(std::size_t i) { return kRunColors[i % std::size(kRunColors)]; }

// The percentage at full precision, for taking differences; it is rounded on display and not cut
// off as in Ratio. The test with > also turns down a NaN, so a missing count or zero executions
// give NaN, an empty cell in the table.
double PassRatio(const ReportModel& m, int k) {
  const double pass = SummaryFigure(m, "REPORT_RATING", k, 1);
  const double exec = SummaryFigure(m, "REPORT_RATING", k, 2);
  return exec > 0 ? pass * 100 / exec : std::numeric_limits<double>::quiet_NaN();
}

// One figure of the comparison for a command. `value` returns NaN where a report lacks it.
// `decimals` sets the text and also the smallest difference that is shown, and higherIsBetter
// decides which direction is coloured as better.
struct Metric {
  const char* label;  // after the command
  std::function<double(const ReportModel&, int)> value;
  int decimals;
  bool higherIsBetter;
};

// Every run's figures beside the first's, each with its difference from the first.
void CompareSummary(std::string& out, const std::vector<NamedReport>& reports) {
  // Entry i belongs to labels[i] below, so the two lists have to be changed together. Shorter
  // times and smaller deviations count as better, while for the RSSI average and the pass ratio
  // higher does.
  const Metric metrics[] = {
      {"time", [](const ReportModel& m, int k) { return SummaryFigure(m, "REPORT_TIME", k, 1); }, 3,
       false},
      {"σ", [](const ReportModel& m, int k) { return SummaryFigure(m, "REPORT_TIME", k, 2); }, 3,
       false},
      {"RSSI", [](const ReportModel& m, int k) { return SummaryFigure(m, "REPORT_RSSI", k, 1); }, 2,
       true},
      {"RSSI σ", [](const ReportModel& m, int k) { return SummaryFigure(m, "REPORT_RSSI", k, 2); },
       2, false},
      {"%", PassRatio, 1, true}};
  const std::string labels[] = {T(text::kTime) + " " + T(text::kAverage) + " (ms)",
                                T(text::kTime) + " σ (ms)", "RSSI " + T(text::kAverage), "RSSI σ",
                                T(text::kRatio) + " (%)"};
  out += "<section id=\"summary\"><h2>" + T(text::kSummary) +
         "</h2>\n<table class=\"compare\" id=\"t-COMPARE\"><tr><th>" + T(text::kCommand) +
         "</th><th></th>";
  for (std::size_t r = 0; r < reports.size(); ++r) {
    out += "<th style=\"color:" + RunColor(r) + "\">" + Esc(reports[r].name) + "</th>";
  }
  out += "</tr>\n";
  for (int k = 0; k < kCommandCount; ++k) {
    for (std::size_t i = 0; i < std::size(metrics); ++i) {
      const Metric& m = metrics[i];
      out += "<tr><th>" + std::string(kCommandNames[k]) + "</th><th>" + labels[i] + "</th>";
      // The first report is what the others are measured against, so the list must not be empty.
      // If it lacks this figure, the others show their values without a difference.
      const double base = m.value(reports[0].model, k);
      for (std::size_t r = 0; r < reports.size(); ++r) {
        const double v = m.value(reports[r].model, k);
        if (std::isnan(v)) {
          out += "<td></td>";
          continue;
        }
        std::string cell = Num(v, m.decimals);
        std::string cls;
        if (r > 0 && !std::isnan(base)) {
          const double d = v - base;
          const double unit = std::pow(10.0, -m.decimals);
          // A difference that would print as zero is left out: with three decimals it has to reach
          // 0.0005. A time average of 5.123 against 5.101 gets "(+0.022)".
          if (std::abs(d) >= unit / 2) {
            // Better means that the direction of the change and the wanted one agree. A rise in
            // time has d > 0 and higherIsBetter false, and so is worse.
            cls = (d > 0) == m.higherIsBetter ? "better" : "worse";
            cell += " <span class=\"delta\">(" + std::string(d > 0 ? "+" : "") +
                    Num(d, m.decimals) + ")</span>";
          }
        }
        out +=
            "<td" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") + ">" + cell + "</td>";
      }
      out += "</tr>\n";
    }
  }
  out += "</table></section>\n";
}

// Each command's processing times of every run on common bins, as the share of the run's
// measured times, so that runs of any length compare; one outline a run.
void CompareDistributions(std::string& out, const std::vector<NamedReport>& reports,
                          const std::vector<PageData>& pages) {
  // 353 is the histogram's title, kChartHistogram in control_ids.h.
  out += "<section id=\"charts\"><h2>" + T(353) + "</h2><div class=\"dists\">\n";
  for (int k = 0; k < kCommandCount; ++k) {
    // The bins: over all runs' times together.
    std::vector<float> all;
    for (const PageData& p : pages) {
      const std::vector<float>& t = p.series.cmd[k].time;
      all.insert(all.end(), t.begin(), t.end());
    }
    // Just the range and the width of the bins are used from this histogram, so no failed flags
    // are passed. The counting is done for each run below.
    const Histogram common = HistogramOf(all, {}, kTimeQuantumMs, kHistBins);
    const std::size_t bins = common.ok.size();
    std::vector<std::vector<double>> shares;
    double highest = 0;
    for (const PageData& p : pages) {
      std::vector<double> share(bins, 0);
      std::size_t measured = 0;
      for (float v : p.series.cmd[k].time) {
        // v == v is false for NaN, which is how cycles without a measured time are passed over.
        if (!(v == v) || bins == 0) continue;
        // The largest time lies on the upper edge of the last bin and would be given the index
        // after it; the clamp puts it into the last one.
        const int b = std::clamp(static_cast<int>((v - common.lo) / common.width), 0,
                                 static_cast<int>(bins) - 1);
        share[static_cast<std::size_t>(b)] += 1;
        ++measured;
      }
      for (double& x : share) {
        // The share is of this run's measured times: 50 of 200 and 500 of 2000 both reach 25
        // percent. A run without a measured time gets zeros, which avoids a division by zero.
        x = measured ? x * 100 / double(measured) : 0;
        highest = std::max(highest, x);
      }
      shares.push_back(std::move(share));
    }
    out += "<svg class=\"chart histogram\" id=\"dist-" + std::to_string(k) + "\" data-command=\"" +
           kCommandNames[k] + "\" data-runs=\"" + std::to_string(reports.size()) +
           "\" viewBox=\"0 0 " + std::to_string(kHistWidth) + " " + std::to_string(kHistHeight) +
           "\" width=\"" + std::to_string(kHistWidth) + "\" height=\"" +
           std::to_string(kHistHeight) + "\">";
    Frame f{kLeft,
            kTop,
            double(kHistWidth - kLeft - kRight),
            double(kHistHeight - kTop - kBottom),
            0,
            std::max(1.0, highest * 1.08)};
    YAxis(out, f, "%");
    // Without bins the range is taken one bin wide, so that X does not divide by zero.
    const double xlo = common.lo, xhi = common.lo + common.width * std::max<std::size_t>(1, bins);
    XAxis(out, f, xlo, xhi, "ms", false);
    auto X = [&](double v) { return f.x0 + (v - xlo) / (xhi - xlo) * f.w; };
    for (std::size_t r = 0; r < shares.size(); ++r) {
      // The outline begins on the base line at the left, has two points at the same height for
      // each bin, and comes down to the base line at the right. An outline leaves the runs behind
      // it visible, which filled bars would cover.
      std::string d = "M" + Num(X(xlo)) + "," + Num(f.Y(0));
      for (std::size_t b = 0; b < bins; ++b) {
        const std::string y = Num(f.Y(shares[r][b]));
        d += "L" + Num(X(xlo + b * common.width)) + "," + y + "L" +
             Num(X(xlo + (b + 1) * common.width)) + "," + y;
      }
      d += "L" + Num(X(xhi)) + "," + Num(f.Y(0));
      out += "<path class=\"run\" data-run=\"" + std::to_string(r) +
             "\" style=\"stroke:" + RunColor(r) + "\" d=\"" + d + "\"/>";
    }
    out += "<text class=\"title\" x=\"" + Num(f.x0 + 6) + "\" y=\"" + Num(f.y0 + 14) + "\">" +
           kCommandNames[k] + "</text></svg>\n";
  }
  out += "</div></section>\n";
}

// The settings of every run by section and key, a row that differs between the runs marked. The
// moment of the save differs always and is not marked.
void CompareSettings(std::string& out, const std::vector<NamedReport>& reports) {
  out += "<section id=\"settings\"><h2>" + Esc(LoadText(kSettingsCompare)) +
         "</h2>\n<table class=\"compare\" id=\"t-SETTINGS\"><tr><th></th><th></th>";
  for (std::size_t r = 0; r < reports.size(); ++r) {
    out += "<th style=\"color:" + RunColor(r) + "\">" + Esc(reports[r].name) + "</th>";
  }
  out += "</tr>\n";
  // The rows in the order of the first report that has them.
  std::vector<std::pair<std::string, std::string>> keys;
  // Collects each pair of section and key once over all runs. A key that just one later report has
  // goes to the end, behind those of the reports before it.
  for (const NamedReport& n : reports) {
    for (const ReportSection& s : n.model.head) {
      for (const std::vector<std::string>& row : s.rows) {
        if (row.empty()) continue;
        const std::pair<std::string, std::string> key{s.name, row[0]};
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
      }
    }
  }
  int differing = 0;
  for (const auto& [section, key] : keys) {
    std::vector<std::string> values;
    for (const NamedReport& n : reports) {
      // Looks for the key in this run's section and takes the first row that has it. A row without
      // a second cell counts as an empty value, which is not the same as a missing key.
      const ReportSection* s = n.model.Find(section);
      bool found = false;
      if (s != nullptr) {
        for (const std::vector<std::string>& row : s->rows) {
          if (!row.empty() && row[0] == key) {
            values.push_back(row.size() > 1 ? row[1] : std::string());
            found = true;
            break;
          }
        }
      }
      // Every run needs an entry here to keep the columns in place. The dash differs from an empty
      // text, so a key that one run lacks marks the row as differing.
      if (!found) values.push_back("—");
    }
    // Looks for two neighbours that are not equal. If there is none, all values are the same; with
    // a single report there are no neighbours and no row is marked.
    const bool differs =
        !(section == "CREATE" && key == "DATE") &&
        std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end();
    differing += differs;
    out += std::string("<tr") + (differs ? " class=\"differs\"" : "") + "><th>" +
           SectionCaption(section) + "</th><th>" + Esc(key) + "</th>";
    for (const std::string& v : values) out += "<td>" + Esc(v) + "</td>";
    out += "</tr>\n";
  }
  // The count goes into the page next to the marked rows themselves, so that the script can report
  // both numbers.
  out += "</table><p class=\"hint\" id=\"differing\" data-rows=\"" + std::to_string(differing) +
         "\"></p></section>\n";
}

// An addition to kStyle, on which it relies for sections, tables and charts. The classes better,
// worse and delta are set by CompareSummary, differs by CompareSettings, and run by
// CompareDistributions.
const char kCompareStyle[] = R"(<style>
table.compare td{text-align:right}
table.compare td.better{color:#a3e240}
table.compare td.worse{color:#ff5050}
table.compare .delta{font-size:12px}
table.compare tr.differs th,table.compare tr.differs td{background:#4a3a20;color:#fff}
.dists{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,440px),1fr));gap:8px}
table.compare tr th+th+td,table.compare td{font-variant-numeric:tabular-nums}
#t-SETTINGS td{text-align:left}
.trends svg.chart{max-width:880px}
svg path.run{fill:none;stroke-width:2}
svg text.title{fill:#a3e240}
@media print{.dists{grid-template-columns:minmax(0,1fr)}table.compare td.better{color:#2a6a00}table.compare td.worse{color:#c00000}
table.compare tr.differs th,table.compare tr.differs td{background:#ffe8b0;color:#000}}
</style>
)";

// The page's own check: the runs, the distributions drawn and the rows marked.
const char kCompareScript[] = R"(<script>
(function () {
  'use strict';
  var check = { runs: document.querySelectorAll('#reports li').length, charts: [], errors: [] };
  try {
    Array.prototype.forEach.call(document.querySelectorAll('svg[id^="dist-"]'), function (svg) {
      check.charts.push({ id: svg.id, runs: svg.querySelectorAll('path.run').length, attribute: +svg.getAttribute('data-runs') });
    });
    check.differing = document.querySelectorAll('#t-SETTINGS tr.differs').length;
    check.marked = +document.getElementById('differing').getAttribute('data-rows');
  } catch (e) { check.errors.push(String(e)); }
  document.getElementById('selfcheck').textContent = JSON.stringify(check);
})();
</script>
)";

bool BuildCompare(const std::vector<NamedReport>& reports, std::string& out) {
  bool complete = true;
  // The data of all runs are held at the same time, because the distributions need every run's
  // times before their common bins are known.
  std::vector<PageData> pages;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const ReportModel& m = reports[r].model;
    pages.emplace_back(m.figures ? TextForm::kShortest : TextForm::kReport);
    // Reading comes first and the earlier result last, so that a report after an incomplete one is
    // still read and shown.
    complete =
        (m.figures ? CollectCycles(*m.figures, pages[r]) : CollectRows(m, pages[r])) && complete;
  }
  PageHead(out, Esc(LoadText(kTitleCompare)), {kStyle, kCompareStyle},
           Esc(LoadText(kTitleCompare)));
  out += "<section id=\"runs\"><h2>" + Esc(LoadText(kReports)) + "</h2><ol id=\"reports\">\n";
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const ReportSection* create = reports[r].model.Find("CREATE");
    // The script counts these list entries as the number of runs in the page.
    out += "<li style=\"color:" + RunColor(r) + "\">" + Esc(reports[r].name) + " — " +
           Esc(create ? create->Value("DATE") : std::string()) + ", " +
           std::to_string(pages[r].series.size()) + " " + T(text::kCycles) + "</li>\n";
  }
  out += "</ol></section>\n";
  CompareSummary(out, reports);
  CompareDistributions(out, reports, pages);
  CompareSettings(out, reports);
  out += "<pre id=\"selfcheck\"></pre>\n";
  PageFoot(out, kCompareScript);
  return complete;
}

}  // namespace

std::string HtmlCompareText(const std::vector<NamedReport>& reports) {
  return PageText(BuildCompare, reports);
}

bool WriteHtmlCompare(const std::string& path, const std::vector<NamedReport>& reports) {
  return WritePage(path, BuildCompare, reports);
}

namespace {

constexpr int kTitleOverview = 400, kBatch = 401, kStart = 402, kTotal = 403, kTrend = 404,
              kFile = 405;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(long y, long m, long d) {
  // The year is taken to begin in March, so that a leap day is the last day of its year. January
  // and February count as months 10 and 11 of the year before.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 days make 400 years, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 itself the year becomes 1969, era 4, year 369 of it and day 306 of that year; this
  // gives 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Seconds of a report's "DATE" ("%Y/%m/%d %H:%M:%S"); -1 when it is not one.
long long DateSeconds(const std::string& date) {
  // The date is counted without regard to a time zone, and DateText goes back the same way. The
  // result is good for sorting and for taking off a running time, not as a moment in UTC. Text
  // after the sixth number is not looked at.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  if (std::sscanf(date.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) return -1;
  return DaysFromCivil(y, mo, d) * 86400LL + h * 3600 + mi * 60 + se;
}

std::string DateText(long long seconds) {
  // The inverse of DateSeconds for values from 0 up; a negative remainder would spoil the time of
  // day, and FiguresOf calls it for nothing below 0.
  long long days = seconds / 86400, rest = seconds % 86400;
  // Civil from days.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  // Takes the leap days out before dividing by 365. For day 135080 of an era that is (135080 - 92
  // + 3 - 0) / 365, which gives year 369.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The month counted from March as 0, so 10 and 11 are January and February. The line for the
  // year adds one for these two, as they belong to the next calendar year.
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  const long long y = yoe + era * 400 + (m <= 2);
  char text[96];  // room for any value the compiler sees; a date takes 19
  std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld %02lld:%02lld:%02lld", y, m, d,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

// Milliseconds of "<HH:MM:SS.mmm>" (hours of any length); -1 when it is not one.
long long ElapsedMs(const std::string& text) {
  long long h = 0;
  // "<01:02:03.456>" gives 3723 seconds and 456 milliseconds, 3723456 in all. The last number is
  // taken as milliseconds as it stands, so the text must carry three digits after the point.
  int m = 0, s = 0, ms = 0;
  if (std::sscanf(text.c_str(), "<%lld:%d:%d.%d>", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60 + m) * 60 + s) * 1000LL + ms;
}

// What the overview shows of one batch. -1 in the two times says that the report's text could not
// be read, and NaN in the figures that the summary lacks them. average and sigma have no initial
// value; FiguresOf sets them for all commands.
struct BatchFigures {
  std::string name, start;
  long long startSeconds = -1, elapsedMs = -1;
  std::size_t cycles = 0;
  double pass[kCommandCount] = {}, exec[kCommandCount] = {};
  double average[kCommandCount], sigma[kCommandCount];
};

BatchFigures FiguresOf(const NamedReport& r) {
  BatchFigures b;
  b.name = r.name;
  const ReportSection* create = r.model.Find("CREATE");
  const ReportSection* test = r.model.Find("REPORT_TEST");
  const long long saved = create ? DateSeconds(create->Value("DATE")) : -1;
  b.elapsedMs = test ? ElapsedMs(test->Value("ELAPSED_TIME")) : -1;
  // A batch of the permanent mode runs without a pause: it started its running time before the
  // moment its report was saved.
  if (saved >= 0) b.startSeconds = saved - (b.elapsedMs > 0 ? b.elapsedMs / 1000 : 0);
  b.start = b.startSeconds >= 0 ? DateText(b.startSeconds) : std::string();
  // The number of cycles is found by going through the records; their content is not kept.
  if (r.model.forEachRecord) {
    r.model.forEachRecord([&](const std::vector<std::string>&) { ++b.cycles; });
  }
  for (int k = 0; k < kCommandCount; ++k) {
    b.pass[k] = SummaryFigure(r.model, "REPORT_RATING", k, 1);
    b.exec[k] = SummaryFigure(r.model, "REPORT_RATING", k, 2);
    b.average[k] = SummaryFigure(r.model, "REPORT_TIME", k, 1);
    b.sigma[k] = SummaryFigure(r.model, "REPORT_TIME", k, 2);
  }
  return b;
}

// Like Ratio, cut to one decimal, but for counts that come from a report's texts. !(exec > 0)
// covers zero and NaN at once. 1999 passes of 2000 give 99.9%.
std::string RatioText(double pass, double exec) {
  if (!(exec > 0) || std::isnan(pass)) return {};
  return Num(std::floor(pass * 1000 / exec) / 10, 1) + "%";
}

// The time averages of a command over the batches, ±σ, the batches with an NG in red.
void TrendSvg(std::string& out, int k, const std::vector<BatchFigures>& batches) {
  out += "<svg class=\"chart series\" id=\"trend-" + std::to_string(k) + "\" data-command=\"" +
         kCommandNames[k] + "\" data-points=\"" + std::to_string(batches.size()) +
         "\" viewBox=\"0 0 " + std::to_string(kSeriesWidth) + " " + std::to_string(kSeriesHeight) +
         "\" width=\"" + std::to_string(kSeriesWidth) + "\" height=\"" +
         std::to_string(kSeriesHeight) + "\">";
  // Stays in use as the range when no batch has an average for this command; the chart then shows
  // empty axes.
  float lo = 0, hi = 1;
  bool any = false;
  for (const BatchFigures& b : batches) {
    if (std::isnan(b.average[k])) continue;
    // The range takes in the whole whisker of each batch. Without a deviation the average alone
    // counts.
    const double s = std::isnan(b.sigma[k]) ? 0 : b.sigma[k];
    lo = any ? std::min<float>(lo, b.average[k] - s) : b.average[k] - s;
    hi = any ? std::max<float>(hi, b.average[k] + s) : b.average[k] + s;
    any = true;
  }
  Frame f{
      kLeft, kTop, double(kSeriesWidth - kLeft - kRight), double(kSeriesHeight - kTop - kBottom),
      0,     1};
  PaddedRange(lo, hi, f.lo, f.hi);
  YAxis(out, f, "ms");
  const double last = std::max<double>(1, double(batches.size()));
  XAxis(out, f, 1, last, LoadText(kBatch), true);
  const CycleAxis axis{f.x0, f.w, 1, last};
  std::string line, whiskers, marks;
  bool open = false;
  // Batch i is drawn at i + 1, the number it has in the table above, so the batches have to come
  // here in the table's order.
  for (std::size_t i = 0; i < batches.size(); ++i) {
    const BatchFigures& b = batches[i];
    // A batch without an average interrupts the line, so that its neighbours are not joined as if
    // they followed each other.
    if (std::isnan(b.average[k])) {
      open = false;
      continue;
    }
    const std::string x = Num(axis.X(double(i + 1)));
    line += (open ? "L" : "M") + x + "," + Num(f.Y(b.average[k]));
    open = true;
    if (!std::isnan(b.sigma[k])) {
      whiskers += "M" + x + "," + Num(f.Y(b.average[k] - b.sigma[k])) + "L" + x + "," +
                  Num(f.Y(b.average[k] + b.sigma[k]));
    }
    // Marked when fewer commands passed than were executed. If the report lacks one of the two
    // counts, no claim is made and the dot is left out.
    if (!std::isnan(b.pass[k]) && !std::isnan(b.exec[k]) && b.pass[k] < b.exec[k]) {
      marks += Dot(x, f.Y(b.average[k]));
    }
  }
  // The whiskers borrow the class of the means for its thin line without a fill. They come first
  // and so lie under the line and the red dots.
  out += "<path class=\"mean c" + std::to_string(k) + "\" d=\"" + whiskers +
         "\"/><path class=\"line c" + std::to_string(k) + "\" data-columns=\"" +
         std::to_string(batches.size()) + "\" d=\"" + line + "\"/><path class=\"ng\" d=\"" + marks +
         "\"/></svg>\n";
}

// The check counts the points of each line by its M and L commands and sets them beside the number
// of batches. The two differ where a batch has no average for the command.
const char kOverviewScript[] = R"(<script>
(function () {
  'use strict';
  var check = { batches: document.querySelectorAll('#t-BATCHES tr.batch').length, charts: [], errors: [] };
  try {
    Array.prototype.forEach.call(document.querySelectorAll('svg[id^="trend-"]'), function (svg) {
      check.charts.push({ id: svg.id, points: (svg.querySelector('path.line').getAttribute('d').match(/[ML]/g) || []).length, attribute: +svg.getAttribute('data-points') });
    });
  } catch (e) { check.errors.push(String(e)); }
  document.getElementById('selfcheck').textContent = JSON.stringify(check);
})();
</script>
)";

bool BuildOverview(const std::vector<NamedReport>& reports, std::string& out) {
  std::vector<BatchFigures> batches;
  for (const NamedReport& r : reports) batches.push_back(FiguresOf(r));
  // In time order; a report without a date goes last, by its name.
  std::stable_sort(
      batches.begin(), batches.end(), [](const BatchFigures& a, const BatchFigures& b) {
        // Dated batches come before undated ones. Two that start in the same second, or both lack
        // a date, are ordered by name, which makes the order independent of how the list was
        // passed in.
        if ((a.startSeconds < 0) != (b.startSeconds < 0)) return b.startSeconds < 0;
        return a.startSeconds != b.startSeconds ? a.startSeconds < b.startSeconds : a.name < b.name;
      });
  PageHead(out, Esc(LoadText(kTitleOverview)), {kStyle, kCompareStyle},
           Esc(LoadText(kTitleOverview)));
  out += "<section id=\"batches\"><h2>" + T(text::kSummary) +
         "</h2>\n<table class=\"compare\" id=\"t-BATCHES\"><tr><th>" + Esc(LoadText(kBatch)) +
         "</th><th>" + Esc(LoadText(kFile)) + "</th><th>" + Esc(LoadText(kStart)) + "</th><th>" +
         T(text::kCycles) + "</th>";
  for (int k = 0; k < kCommandCount; ++k) {
    out += "<th>" + std::string(kCommandNames[k]) + " " + T(text::kRatio) + "</th>";
  }
  for (int k = 0; k < kCommandCount; ++k) {
    out += "<th>" + std::string(kCommandNames[k]) + " " + T(text::kAverage) + " (ms)</th>";
  }
  out += "</tr>\n";
  std::size_t cycles = 0;
  double pass[kCommandCount] = {}, exec[kCommandCount] = {};
  long long elapsed = 0;
  for (std::size_t i = 0; i < batches.size(); ++i) {
    const BatchFigures& b = batches[i];
    cycles += b.cycles;
    // An unknown running time is -1 and must not shorten the total, so it counts as 0.
    elapsed += std::max(0LL, b.elapsedMs);
    out += "<tr class=\"batch\"><td>" + std::to_string(i + 1) + "</td><td>" + Esc(b.name) +
           "</td><td>" + Esc(b.start) + "</td><td>" + std::to_string(b.cycles) + "</td>";
    for (int k = 0; k < kCommandCount; ++k) {
      // Figures that are missing are left out of the sums; a single NaN added would make the total
      // NaN as well.
      if (!std::isnan(b.pass[k])) pass[k] += b.pass[k];
      if (!std::isnan(b.exec[k])) exec[k] += b.exec[k];
      out += "<td>" + RatioText(b.pass[k], b.exec[k]) + "</td>";
    }
    for (int k = 0; k < kCommandCount; ++k) {
      out +=
          "<td>" + (std::isnan(b.average[k]) ? std::string() : FormatTime(b.average[k])) + "</td>";
    }
    out += "</tr>\n";
  }
  // The total is capped before it is narrowed to 32 bits, as it would otherwise start again from
  // zero. The cap is about 49.7 days in milliseconds.
  out += "<tr class=\"total\" id=\"total\"><th>" + Esc(LoadText(kTotal)) + "</th><td>" +
         std::to_string(batches.size()) + "</td><td>" +
         FormatElapsed(static_cast<uint32_t>(std::min<long long>(elapsed, 0xFFFFFFFFLL))) +
         "</td><td>" + std::to_string(cycles) + "</td>";
  for (int k = 0; k < kCommandCount; ++k) {
    // The ratio comes from the summed counts, so a long batch weighs more than a short one; an
    // average of the batches' ratios would give another number.
    out += "<td>" + RatioText(pass[k], exec[k]) + " (" + Num(pass[k], 0) + "/" + Num(exec[k], 0) +
           ")</td>";
  }
  // Averages are not totalled. The three empty cells stand under the three commands' average
  // columns and have to follow kCommandCount.
  out += "<td></td><td></td><td></td></tr>\n</table></section>\n";
  out += "<section id=\"charts\"><h2>" + Esc(LoadText(kTrend)) + "</h2><div class=\"trends\">\n";
  for (int k = 0; k < kCommandCount; ++k) {
    out += "<div class=\"command\" id=\"cmd-" + std::to_string(k) + "\"><h3>" +
           std::string(kCommandNames[k]) + "</h3>\n";
    TrendSvg(out, k, batches);
    out += "</div>\n";
  }
  out += "</div></section>\n<pre id=\"selfcheck\"></pre>\n";
  PageFoot(out, kOverviewScript);
  return true;
}

}  // namespace

std::string HtmlOverviewText(const std::vector<NamedReport>& batches) {
  return PageText(BuildOverview, batches);
}

bool WriteHtmlOverview(const std::string& path, const std::vector<NamedReport>& batches) {
  return WritePage(path, BuildOverview, batches);
}
