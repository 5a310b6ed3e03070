/*
 * Judges how a run's commands did against optional limits, and parses those limits from
 * command-line options. A verdict takes two stages: figures are drawn from the measurement store
 * into a plain struct, then compared with the limits, so figures from another source can go
 * through the same comparison. Each limit missed becomes a structured entry and then an English
 * text. The option parser fills the limits one option at a time.
 */
#include "monitor/engine/verdict.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/edit_integer.h"
#include "monitor/engine/json_text.h"
#include "monitor/engine/measurement_store.h"
#include "monitor/settings/monitor_settings.h"
#include "protocol/commands.h"

// Tests whether a limit is present, not its value: a minimum pass ratio of 0 still counts as
// given.
bool VerdictLimits::Any() const {
  if (minPass) return true;
  for (int k = 0; k < kCommandCount; ++k) {
    if (maxTimeMs[k] || minRssi[k]) return true;
  }
  return false;
}

namespace {

std::string MissText(const VerdictMiss& m) {
  char text[96];
  switch (m.kind) {
    case VerdictMiss::Kind::kPassRatio:
      std::snprintf(text, sizeof text, "pass ratio %d/%d below %g%%", m.passes, m.executions,
                    m.limit);
      break;
    case VerdictMiss::Kind::kTime:
      std::snprintf(text, sizeof text, "processing time %s ms above %g ms",
                    JsonNumber(m.measured).c_str(), m.limit);
      break;
    case VerdictMiss::Kind::kRssi:
      std::snprintf(text, sizeof text, "RSSI %d below %d", static_cast<int>(m.measured),
                    static_cast<int>(m.limit));
      break;
  }
  return text;
}

}  // namespace

// `k` indexes the per-command limits, so it must lie in 0 to kCommandCount - 1. A disabled command
// returns with `pass` still true and no misses, so `enabled` has to be read first.
Verdict VerdictOf(const VerdictFigures& f, const VerdictLimits& limits, int k) {
  Verdict v;
  v.enabled = f.enabled;
  if (!v.enabled) return v;
  if (limits.minPass) {
    // Cross-multiplied to avoid a division: 19 of 20 at 95% compares 1900 with 1900 and meets the
    // limit, 18 of 20 misses it. Without executions both sides would be 0 and nothing could miss,
    // so that case fails every limit above 0.
    if (f.executions == 0 ? *limits.minPass > 0
                          : f.passes * 100.0 < *limits.minPass * f.executions) {
      VerdictMiss m;
      m.kind = VerdictMiss::Kind::kPassRatio;
      m.limit = *limits.minPass;
      m.passes = f.passes;
      m.executions = f.executions;
      v.misses.push_back(m);
    }
  }
  // Without a sample there is nothing to compare, so a command that never passed can only miss the
  // pass ratio. A figure equal to its limit meets it, here and for the RSSI.
  if (limits.maxTimeMs[k] && f.maxTimeMs && *f.maxTimeMs > *limits.maxTimeMs[k]) {
    VerdictMiss m;
    m.kind = VerdictMiss::Kind::kTime;
    m.measured = *f.maxTimeMs;
    m.limit = *limits.maxTimeMs[k];
    v.misses.push_back(m);
  }
  if (limits.minRssi[k] && f.minRssi && *f.minRssi < *limits.minRssi[k]) {
    VerdictMiss m;
    m.kind = VerdictMiss::Kind::kRssi;
    m.measured = *f.minRssi;
    m.limit = *limits.minRssi[k];
    v.misses.push_back(m);
  }
  for (const VerdictMiss& m : v.misses) v.failures.push_back(MissText(m));
  v.pass = v.misses.empty();
  return v;
}

bool CommandEnabled(const MonitorSettings& settings, int k) {
  if (k == kWrite) return settings.write.enable != 0;
  if (k == kRead) return settings.read.enable != 0;
  return true;
}

VerdictFigures VerdictFiguresOf(const MeasurementStore& store, bool enabled, int k) {
  VerdictFigures f;
  f.enabled = enabled;
  f.executions = store.Executions(k);
  f.passes = store.Successes(k);
  const SampleHistogram& times = store.TimeHistogram(k);
  // An empty histogram leaves the figure unset instead of giving a false 0. Only the largest raw
  // value is converted to milliseconds.
  if (times.Count() > 0) f.maxTimeMs = ProcessingTimeMs(static_cast<uint16_t>(times.Max()));
  const SampleHistogram& rssi = store.RssiHistogram(k);
  if (rssi.Count() > 0) f.minRssi = static_cast<int>(rssi.Min());
  return f;
}

Verdict VerdictOf(const MeasurementStore& store, const MonitorSettings& settings,
                  const VerdictLimits& limits, int k) {
  return VerdictOf(VerdictFiguresOf(store, CommandEnabled(settings, k), k), limits, k);
}

namespace {

// INVENTORY, WRITE or READ in any letter case: 0, 1, 2; otherwise -1.
int CommandIndex(const std::string& name) {
  std::string upper;
  // The cast to unsigned char matters: std::toupper is undefined for negative char values.
  for (const char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int k = 0; k < kCommandCount; ++k) {
    if (upper == kCommandNames[k]) return k;
  }
  return -1;
}

}  // namespace

bool IsVerdictOption(const std::string& option) {
  return option == "--min-pass" || option == "--max-time" || option == "--min-rssi";
}

// `limits` changes only after every check has passed, and a repeated option replaces the earlier
// value.
bool TakeVerdictOption(const std::string& option, const std::string& v, VerdictLimits& limits,
                       std::string& error) {
  if (option == "--min-pass") {
    char* end = nullptr;
    const double percent = std::strtod(v.c_str(), &end);
    // Text left after the number, as in "95%", is rejected. The range test is negated so that NaN,
    // which strtod accepts, fails it too.
    if (v.empty() || *end != '\0' || !(percent >= 0 && percent <= 100)) {
      error = "--min-pass needs a percentage from 0 to 100: " + v;
      return false;
    }
    limits.minPass = percent;
    return true;
  }
  // "read=12.5" splits into READ and "12.5". Without "=" the index is -1 and the number empty,
  // which the checks below reject.
  const std::size_t eq = v.find('=');
  const int k = eq == std::string::npos ? -1 : CommandIndex(v.substr(0, eq));
  const std::string number = eq == std::string::npos ? std::string() : v.substr(eq + 1);
  if (option == "--max-time") {
    char* end = nullptr;
    const double x = std::strtod(number.c_str(), &end);
    const bool numeric = !number.empty() && *end == '\0';
    if (k < 0 || !numeric || !(x >= 0 && x <= 1e9)) {
      error = "--max-time needs INVENTORY, WRITE or READ, \"=\" and milliseconds: " + v;
      return false;
    }
    limits.maxTimeMs[k] = x;
    return true;
  }
  const std::optional<long long> rssi = ParseCount(number);
  if (option != "--min-rssi" || k < 0 || !rssi || *rssi < 0 || *rssi > 255) {
    error = "--min-rssi needs INVENTORY, WRITE or READ, \"=\" and a value 0 to 255: " + v;
    return false;
  }
  limits.minRssi[k] = static_cast<int>(*rssi);
  return true;
}
