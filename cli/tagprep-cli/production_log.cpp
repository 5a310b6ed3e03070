#include "cli/tagprep-cli/production_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/atomic_file.h"
#include "base/csv_field.h"
#include "base/locked_append.h"
#include "base/utf8_path.h"
#include "cli/tagprep-cli/local_time.h"
#include "setup/engine/setting_table.h"

namespace fs = std::filesystem;

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// What a log of this version starts with.
std::string LogStart() { return std::string(kBom) + ProductionLogHeader(); }

// A log that holds lines already must hold them under this header: a line of the new columns
// under an older header would be read as the wrong fields.
bool SameHeader(const LogHead& head, const std::string& path, std::string& error) {
  if (head.size == 0 || head.start == LogStart()) return true;
  error = path +
          ": the log has another header (a log of an older version of tagprep-cli?); start a new "
          "log file";
  return false;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

const std::vector<std::string>& ProductionLogValueNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const SettingKey& k : SettingKeys())
      if (k.setting >= 0) names.push_back(k.key);
    for (const char* n : {"NEW_ID", "NEW_SPEED", "NEW_DATA", "NEW_PARITY", "NEW_STOP"})
      names.push_back(n);
    return names;
  }();
  return kNames;
}

std::string ProductionLogHeader() {
  std::string line = "TIME,COMMAND,PORT,SPEED,DATA,PARITY,STOP,DEVICE_ID,FIRMWARE";
  for (const std::string& n : ProductionLogValueNames()) line += "," + n;
  line += ",RESULT,ERROR,VERIFIED";
  for (const std::string& n : ProductionLogValueNames()) line += ",READ_" + n;
  return line +
         ",DURATION_MS,TOOL_VERSION,SETTINGS_FILE,SETTINGS_SHA256,STATION,OPERATOR,SERIAL\r\n";
}

std::string ProductionLogLine(const ProductionRecord& r) {
  std::string line;
  // The port is the user's text and the firmware and error texts hold the device's: those are
  // guarded; the rest is the program's own.
  line += CsvField(r.time) + "," + CsvField(r.command) + ",";
  line += CsvField(r.port, CsvText::kOutside) + ",";
  for (const std::string* f : {&r.speed, &r.data, &r.parity, &r.stop, &r.deviceId})
    line += CsvField(*f) + ",";
  line += CsvField(r.firmware, CsvText::kOutside);
  for (std::size_t i = 0; i < ProductionLogValueNames().size(); ++i)
    line += "," + CsvField(i < r.values.size() ? r.values[i] : std::string());
  line += "," + CsvField(r.result) + "," + CsvField(r.error, CsvText::kOutside);
  line += "," + CsvField(r.verified);
  for (std::size_t i = 0; i < ProductionLogValueNames().size(); ++i)
    line += "," + CsvField(i < r.readBack.size() ? r.readBack[i] : std::string());
  line += "," + CsvField(r.durationMs) + "," + CsvField(r.toolVersion);
  // Typed or scanned by people: never taken for a formula.
  for (const std::string* f :
       {&r.settingsFile, &r.settingsSha256, &r.station, &r.operatorName, &r.serial})
    line += "," + CsvField(*f, CsvText::kOutside);
  return line + "\r\n";
}

bool AppendProductionRecord(const std::string& path, const ProductionRecord& r,
                            std::string& error) {
  // The locked append follows the rule of every output: a FIFO, a device or a folder is refused
  // before anything opens it, and so is a file the user may not write, even a privileged user.
  const std::string line = ProductionLogLine(r);
  const AppendResult done = AppendLocked(
      path, true, LogStart().size(),
      [&](const LogHead& head, std::string& bytes, std::string& why) {
        if (!SameHeader(head, path, why)) return false;
        bytes = head.size == 0 ? LogStart() + line : line;
        return true;
      },
      error);
  return done == AppendResult::kDone;
}

bool CheckProductionLog(const std::string& path, std::string& error) {
  const AppendResult found = AppendLocked(
      path, false, LogStart().size(),
      [&](const LogHead& head, std::string&, std::string& why) {
        return SameHeader(head, path, why);
      },
      error);
  if (found == AppendResult::kDone) return true;
  if (found == AppendResult::kFailed) return false;
  // A new log: its folder must take a file; the probe leaves nothing behind.
  AtomicFileWriter probe(path);
  if (probe.ok()) return true;
  error = path + ": the log cannot be created (its folder does not exist or takes no file)";
  return false;
}

std::string IsoTime(const std::tm& local, long offsetSeconds) {
  const char sign = offsetSeconds < 0 ? '-' : '+';
  const long minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, sign, minutes / 60, minutes % 60);
  return text;
}

long UtcOffsetSeconds(std::time_t t, const std::tm& local) {
  // The local wall clock read as if it were UTC, less the moment itself: the zone's bias, with
  // daylight saving time in it when it applies.
  const long long wall =
      DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  return static_cast<long>(wall - static_cast<long long>(t));
}

std::string LocalIsoTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ToLocalTime(now, local);
  return IsoTime(local, UtcOffsetSeconds(now, local));
}
