#include "monitor/engine/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/atomic_file.h"
#include "monitor/engine/run_charts.h"

namespace {

constexpr const char* kCommandNames[kCommandCount] = {"INVENTORY", "WRITE", "READ"};
constexpr const char* kPrefixes[kCommandCount] = {"I_", "W_", "R_"};

// The series' pixel size: the plot area is its width in columns, so one column is one pixel.
constexpr int kSeriesWidth = 880, kSeriesHeight = 200;
constexpr int kHistWidth = 460, kHistHeight = 200;
constexpr int kLeft = 58, kRight = 26, kTop = 12, kBottom = 36;
constexpr int kHistBins = 60;

// Numbers in the page go through to_chars: the user's locale must not turn a point into a comma.
std::string Num(double v, int decimals = 1) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string s(buffer, r.ptr);
  if (s == "-0" || s == "-0.0") s.erase(0, 1);
  return s;
}

std::string TickText(double v, double step) { return AxisTickText(v, step); }

float ParseValue(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(v);
}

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

// What the charts take from the records: the per-cycle texts, as the CSV holds them, and
// their values.
struct PageData {
  RunSeries series;
  std::string timeText[kCommandCount], rssiText[kCommandCount], failedText[kCommandCount];
};

bool CollectRecords(const ReportModel& model, PageData& page) {
  int column[kCommandCount][3];  // result, time, RSSI; -1 where the header has none
  for (int k = 0; k < kCommandCount; ++k) {
    const char* names[3] = {"RESULT", "TIME", "RSSI"};
    for (int j = 0; j < 3; ++j) {
      const auto& h = model.recordHeader;
      const auto it = std::find(h.begin(), h.end(), kPrefixes[k] + std::string(names[j]));
      column[k][j] = it == h.end() ? -1 : static_cast<int>(it - h.begin());
    }
  }
  if (!model.forEachRecord) return true;
  return model.forEachRecord([&](const std::vector<std::string>& row) {
    for (int k = 0; k < kCommandCount; ++k) {
      auto field = [&](int j) -> const std::string& {
        static const std::string kEmpty;
        const int c = column[k][j];
        return c >= 0 && c < static_cast<int>(row.size()) ? row[c] : kEmpty;
      };
      const std::string& result = field(0);
      const bool ng = !result.empty() && result != "OK";
      page.series.cmd[k].Add(ParseValue(field(1)), ParseValue(field(2)), ng);
      std::string& t = page.timeText[k];
      std::string& r = page.rssiText[k];
      if (page.series.cmd[k].size() > 1) {
        t += ',';
        r += ',';
      }
      // Only what parses as a number is carried: an odd field shows as a gap, as in the SVG.
      if (!std::isnan(page.series.cmd[k].time.back())) t += field(1);
      if (!std::isnan(page.series.cmd[k].rssi.back())) r += field(2);
      page.failedText[k] += ng ? '1' : '0';
    }
  });
}

void Table(std::string& out, const ReportSection& s, bool headerRow) {
  out += "<table class=\"" + std::string(headerRow ? "summary" : "settings") + "\" id=\"t-" +
         Esc(s.name) + "\"><caption>[" + Esc(s.name) + "]</caption>\n";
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

struct Frame {
  double x0, y0, w, h;  // the plot area
  double lo, hi;        // the value range, bottom to top
  double Y(double v) const { return y0 + h - (v - lo) / (hi - lo) * h; }
};

void YAxis(std::string& out, const Frame& f, const std::string& unit) {
  const std::vector<double> ticks = AxisTicks(f.lo, f.hi, 5);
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

void XAxis(std::string& out, const Frame& f, double lo, double hi, const std::string& unit,
           bool integers) {
  std::vector<double> ticks = AxisTicks(lo, hi, 8);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  out += "<g class=\"axis\">";
  for (double t : ticks) {
    if (integers && t != std::floor(t)) continue;
    const double x = hi > lo ? f.x0 + (t - lo) / (hi - lo) * f.w : f.x0 + f.w / 2;
    out += "<line class=\"tick\" x1=\"" + Num(x) + "\" x2=\"" + Num(x) + "\" y1=\"" +
           Num(f.y0 + f.h) + "\" y2=\"" + Num(f.y0 + f.h + 4) + "\"/><text x=\"" + Num(x) +
           "\" y=\"" + Num(f.y0 + f.h + 16) + "\" text-anchor=\"middle\">" + TickText(t, step) +
           "</text>";
  }
  out += "<text class=\"unit\" x=\"" + Num(f.x0 + f.w) + "\" y=\"" + Num(f.y0 + f.h + 30) +
         "\" text-anchor=\"end\">" + unit + "</text>";
  out += "<rect class=\"frame\" x=\"" + Num(f.x0) + "\" y=\"" + Num(f.y0) + "\" width=\"" +
         Num(f.w) + "\" height=\"" + Num(f.h) + "\"/></g>";
}

// A series over all cycles, one pixel column a span of cycles; the script redraws the same for a
// zoomed range.
void SeriesSvg(std::string& out, const std::string& id, int k, const char* kind,
               const std::vector<float>& values, const std::vector<uint8_t>& failed,
               const std::string& unit) {
  const std::size_t n = values.size();
  const int columns = kSeriesWidth - kLeft - kRight;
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
  XAxis(out, f, 1, std::max<double>(1, double(n)), "cycle", true);
  std::string line, means, marks;
  int drawn = 0;
  const bool decimated = n > static_cast<std::size_t>(columns);
  if (any) {
    const std::vector<ColumnSpan> spans =
        ColumnSpans(values, failed, 0, n, std::min<std::size_t>(columns, n));
    const double cw = f.w / double(spans.size());
    bool open = false;
    for (std::size_t c = 0; c < spans.size(); ++c) {
      const ColumnSpan& s = spans[c];
      if (!s.any) {
        open = false;
        continue;
      }
      const std::string x = Num(f.x0 + (c + 0.5) * cw);
      line += (open ? "L" : "M") + x + "," + Num(f.Y(s.lo)) + "L" + x + "," + Num(f.Y(s.hi));
      if (decimated) means += (open ? "L" : "M") + x + "," + Num(f.Y(s.mean));
      open = true;
      ++drawn;
      if (s.anyFailed) {
        marks += "M" + x + "," + Num(f.Y(s.failedLo)) + "L" + x + "," + Num(f.Y(s.failedHi));
      }
    }
  }
  // A long run: the spans dimmed, the means of the columns over them.
  out += "<path class=\"line c" + std::to_string(k) + (decimated ? " band" : "") +
         "\" data-columns=\"" + std::to_string(drawn) + "\" d=\"" + line + "\"/>";
  out += "<path class=\"mean c" + std::to_string(k) + "\" d=\"" + means + "\"/>";
  out += "<path class=\"ng\" d=\"" + marks + "\"/></g>";
  out += "<rect class=\"select\" x=\"0\" y=\"" + Num(f.y0) + "\" width=\"0\" height=\"" + Num(f.h) +
         "\"/></svg>\n";
}

struct Marks {
  double average = 0, sigma3 = 0;
  bool known = false;
};

void HistogramSvg(std::string& out, int k, const CommandSeries& s, const Marks& m) {
  const Histogram h = HistogramOf(s.time, s.failed, kTimeQuantumMs, kHistBins);
  out += "<svg class=\"chart histogram\" id=\"hist-" + std::to_string(k) + "\" data-command=\"" +
         kCommandNames[k] + "\" data-total=\"" + std::to_string(h.Total()) + "\" viewBox=\"0 0 " +
         std::to_string(kHistWidth) + " " + std::to_string(kHistHeight) + "\" width=\"" +
         std::to_string(kHistWidth) + "\" height=\"" + std::to_string(kHistHeight) + "\">";
  Frame f{kLeft,
          kTop,
          double(kHistWidth - kLeft - kRight),
          double(kHistHeight - kTop - kBottom),
          0,
          std::max(1.0, h.Highest() * 1.08)};
  YAxis(out, f, "n");
  // The x range: the bins, widened to show the average and ±3σ where they lie outside.
  double xlo = h.lo, xhi = h.lo + h.width * std::max<std::size_t>(1, h.ok.size());
  if (m.known) {
    xlo = std::min(xlo, m.average - m.sigma3 - h.width);
    xhi = std::max(xhi, m.average + m.sigma3 + h.width);
  }
  auto X = [&](double v) { return f.x0 + (v - xlo) / (xhi - xlo) * f.w; };
  XAxis(out, f, xlo, xhi, "ms", false);
  out += "<g class=\"bars\">";
  for (std::size_t b = 0; b < h.ok.size(); ++b) {
    const double x0 = X(h.lo + b * h.width), x1 = X(h.lo + (b + 1) * h.width);
    const std::string x = Num(x0), w = Num(std::max(0.5, x1 - x0 - 0.5));
    int below = 0;  // the failed part of a bin stands on its passed part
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
    const std::pair<double, const char*> lines[3] = {
        {m.average - m.sigma3, "-3σ"}, {m.average, "avg"}, {m.average + m.sigma3, "+3σ"}};
    for (const auto& [v, label] : lines) {
      const std::string x = Num(X(v));
      out += "<line class=\"" + std::string(v == m.average ? "avg" : "sigma") + "\" x1=\"" + x +
             "\" x2=\"" + x + "\" y1=\"" + Num(f.y0) + "\" y2=\"" + Num(f.y0 + f.h) +
             "\"/><text class=\"mark\" x=\"" + x + "\" y=\"" +
             Num(f.y0 + (v == m.average ? 10 : 24)) + "\" text-anchor=\"middle\">" + label +
             "</text>";
    }
  }
  out += "</svg>\n";
}

const char kStyle[] = R"(<style>
body{background:#0b0c0c;color:#ccc;font:14px/1.4 "Meiryo UI","Yu Gothic UI","Noto Sans CJK JP",sans-serif;margin:16px}
h1{color:#a3e240;font-size:22px;margin:0 0 12px}
h2{color:#a3e240;font-size:17px;margin:18px 0 6px}
section{background:#373a3a;border:1px solid #181919;border-radius:6px;padding:10px 14px;margin:0 0 14px}
.tables{display:flex;flex-wrap:wrap;gap:10px 18px;align-items:flex-start}
table{border-collapse:collapse;background:#1f2121}
caption{color:#f7931e;text-align:left;font-weight:bold;padding:2px 0}
th,td{border:1px solid #4a4d4d;padding:2px 8px;text-align:left}
th{color:#ccc;font-weight:normal}
td{color:#fff;font-variant-numeric:tabular-nums}
table.summary td{text-align:right}
.row{display:flex;flex-wrap:wrap;gap:8px}
svg.chart{background:#1f2121;border:1px solid #181919;font-size:11px;user-select:none}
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
svg path.ng{fill:none;stroke:#ff3030;stroke-width:4;stroke-linecap:round}
svg rect.ng{fill:#ff3030;stroke:none}
svg rect.bar{stroke:none}
svg .avg{stroke:#fff;stroke-dasharray:4 3}
svg .sigma{stroke:#ff3030;stroke-dasharray:4 3}
svg .mark{fill:#fff}
svg .select{fill:rgba(247,147,30,.25);stroke:#f7931e}
.hint{color:#969898;font-size:12px}
#selfcheck{display:none}
</style>
)";

// Zoom on the series: drag over a range of cycles in any series to show that range in all of
// them, double-click for the whole run; "#cycles=A-B" after the page's name opens it zoomed. The
// same drawing as the program's, for the range shown. The page then checks itself: every series
// carries the run's number of points, every histogram the number of measured times, and no script
// error happened (the result goes to #selfcheck).
const char kScript[] = R"(<script>
(function () {
  'use strict';
  var started = performance.now();
  var errors = [];
  window.addEventListener('error', function (e) { errors.push(String(e.message)); });
  var NS = 'http://www.w3.org/2000/svg';
  var data = JSON.parse(document.getElementById('run-data').textContent);
  var N = data.cycles;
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
  function draw(s, first, last) {
    var W = s.W, H = s.H, columns = W - L - R, n = last - first, cols = Math.min(columns, n);
    var lo = Infinity, hi = -Infinity, i;
    for (i = first; i < last; i++) { var v = s.v[i]; if (v === v) { if (v < lo) lo = v; if (v > hi) hi = v; } }
    var any = lo <= hi;
    if (!any) { lo = 0; hi = 1; }
    var pad = hi > lo ? (hi - lo) * 0.06 : Math.max(1, Math.abs(hi) * 0.05);
    lo -= pad; hi += pad;
    var h = H - T - B;
    function Y(v) { return T + h - (v - lo) / (hi - lo) * h; }
    var out = '<g class="axis">', yt = ticks(lo, hi, 5), ys = yt.length > 1 ? yt[1] - yt[0] : 1;
    yt.forEach(function (t) {
      var y = num(Y(t));
      out += '<line class="grid" x1="' + L + '.0" x2="' + num(L + columns) + '" y1="' + y + '" y2="' + y + '"/><text x="' + num(L - 4) + '" y="' + y + '" text-anchor="end" dy="4">' + tickText(t, ys) + '</text>';
    });
    out += '<text class="unit" x="4" y="' + num(T + 4) + '" dy="6">' + s.unit + '</text></g><g class="axis">';
    var xlo = first + 1, xhi = Math.max(first + 1, last), xt = ticks(xlo, xhi, 8), xs = xt.length > 1 ? xt[1] - xt[0] : 1;
    xt.forEach(function (t) {
      if (t !== Math.floor(t)) return;
      var x = num(xhi > xlo ? L + (t - xlo) / (xhi - xlo) * columns : L + columns / 2);
      out += '<line class="tick" x1="' + x + '" x2="' + x + '" y1="' + num(T + h) + '" y2="' + num(T + h + 4) + '"/><text x="' + x + '" y="' + num(T + h + 16) + '" text-anchor="middle">' + tickText(t, xs) + '</text>';
    });
    out += '<text class="unit" x="' + num(L + columns) + '" y="' + num(T + h + 30) + '" text-anchor="end">cycle</text><rect class="frame" x="' + L + '.0" y="' + T + '.0" width="' + columns + '.0" height="' + h + '.0"/></g>';
    var line = '', means = '', marks = '', drawn = 0, decimated = false;
    if (any && cols > 0) {
      var lo2 = new Float64Array(cols).fill(NaN), hi2 = new Float64Array(cols), sum = new Float64Array(cols), cnt = new Float64Array(cols), flo = new Float64Array(cols).fill(NaN), fhi = new Float64Array(cols), c;
      for (c = 0; c < cols; c++) {
       for (i = first + Math.floor(n * c / cols); i < first + Math.floor(n * (c + 1) / cols); i++) {
        var w = s.v[i]; if (w !== w) continue;
        sum[c] += w; cnt[c]++;
        if (lo2[c] !== lo2[c]) { lo2[c] = hi2[c] = w; } else { if (w < lo2[c]) lo2[c] = w; if (w > hi2[c]) hi2[c] = w; }
        if (s.failed.charCodeAt(i) === 49) { if (flo[c] !== flo[c]) { flo[c] = fhi[c] = w; } else { if (w < flo[c]) flo[c] = w; if (w > fhi[c]) fhi[c] = w; } }
       }
      }
      var cw = columns / cols, open = false;
      decimated = n > columns;
      for (c = 0; c < cols; c++) {
        if (lo2[c] !== lo2[c]) { open = false; continue; }
        var x = num(L + (c + 0.5) * cw);
        line += (open ? 'L' : 'M') + x + ',' + num(Y(lo2[c])) + 'L' + x + ',' + num(Y(hi2[c]));
        if (decimated) means += (open ? 'L' : 'M') + x + ',' + num(Y(sum[c] / cnt[c]));
        open = true; drawn++;
        if (flo[c] === flo[c]) marks += 'M' + x + ',' + num(Y(flo[c])) + 'L' + x + ',' + num(Y(fhi[c]));
      }
    }
    out += '<path class="line c' + s.k + (decimated ? ' band' : '') + '" data-columns="' + drawn + '" d="' + line + '"/><path class="mean c' + s.k + '" d="' + means + '"/><path class="ng" d="' + marks + '"/>';
    s.svg.querySelector('g.drawn').innerHTML = out;
    s.first = first; s.last = last;
    return drawn;
  }
  function zoom(first, last) { series.forEach(function (s) { draw(s, first, last); }); }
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
  } catch (e) { errors.push(String(e)); }
  // A link may name the cycles to show: report.html#cycles=1001-2000.
  var named = /cycles=(\d+)-(\d+)/.exec(location.hash);
  if (named && +named[2] > +named[1]) zoom(Math.max(0, +named[1] - 1), Math.min(N, +named[2]));
  check.loadMs = Math.round(performance.now() - started);
  document.getElementById('selfcheck').textContent = JSON.stringify(check);
})();
</script>
)";

Marks MarksOf(const ReportModel& model, int k) {
  Marks m;
  const ReportSection* time = model.Find("REPORT_TIME");
  if (time == nullptr) return m;
  for (const std::vector<std::string>& row : time->rows) {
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

}  // namespace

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

bool BuildPage(const ReportModel& model, std::string& out) {
  PageData page;
  const bool complete = CollectRecords(model, page);
  const std::size_t n = page.series.size();
  const ReportSection* create = model.Find("CREATE");
  const std::string date = create ? create->Value("DATE") : std::string();

  out.reserve(8 * n * kCommandCount + (1 << 16));
  out += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += "Corvane R/W monitoring report " + Esc(date) + "</title>\n";
  out += kStyle;
  out += "</head>\n<body>\n<h1>Corvane R/W monitoring report <span class=\"date\">" + Esc(date) +
         "</span></h1>\n";

  out += "<section id=\"summary\"><h2>Summary</h2><div class=\"tables\">\n";
  for (const ReportSection& s : model.tail) Table(out, s, s.name != "REPORT_TEST");
  out += "</div></section>\n";

  out += "<section id=\"charts\"><h2>Charts <span class=\"hint\">" + std::to_string(n) +
         " cycles; drag over a range of a series to zoom, double-click for the whole run; "
         "red: NG cycles</span></h2>\n";
  for (int k = 0; k < kCommandCount; ++k) {
    const CommandSeries& s = page.series.cmd[k];
    out += "<h2>" + std::string(kCommandNames[k]) + "</h2><div class=\"row\">\n";
    SeriesSvg(out, "time-" + std::to_string(k), k, "time", s.time, s.failed, "ms");
    HistogramSvg(out, k, s, MarksOf(model, k));
    SeriesSvg(out, "rssi-" + std::to_string(k), k, "rssi", s.rssi, s.failed, "RSSI");
    out += "</div>\n";
  }
  out += "</section>\n";

  out += "<section id=\"settings\"><h2>Settings</h2><div class=\"tables\">\n";
  for (const ReportSection& s : model.head) Table(out, s, false);
  out += "</div></section>\n";

  // The per-cycle texts the script zooms on, as the CSV holds them.
  out += "<script type=\"application/json\" id=\"run-data\">{\"cycles\":" + std::to_string(n) +
         ",\"commands\":[";
  for (int k = 0; k < kCommandCount; ++k) {
    if (k > 0) out += ',';
    out += "{\"name\":\"" + std::string(kCommandNames[k]) + "\",\"time\":\"" + page.timeText[k] +
           "\",\"rssi\":\"" + page.rssiText[k] + "\",\"failed\":\"" + page.failedText[k] + "\"}";
  }
  out += "]}</script>\n<pre id=\"selfcheck\"></pre>\n";
  out += kScript;
  out += "</body>\n</html>\n";
  return complete;
}

}  // namespace

std::string HtmlReportText(const ReportModel& model) {
  std::string out;
  BuildPage(model, out);
  return out;
}

bool WriteHtmlReport(const std::string& path, const ReportModel& model) {
  std::string out;
  if (!BuildPage(model, out)) return false;
  AtomicFileWriter file(path);
  return file.ok() && file.Write(out) && file.Commit();
}
