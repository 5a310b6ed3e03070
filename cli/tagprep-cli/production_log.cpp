#include "cli/tagprep-cli/production_log.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/csv_field.h"
#include "base/output_target.h"
#include "base/utf8_path.h"
#include "setup/engine/setting_table.h"

namespace fs = std::filesystem;

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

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
  return line + ",RESULT,ERROR\r\n";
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
  return line + "\r\n";
}

bool AppendProductionRecord(const std::string& path, const ProductionRecord& r,
                            std::string& error) {
  // A FIFO, a device or a folder is refused before anything opens it, and a file the user may not
  // write is refused even where the system would let a privileged user append to it.
  std::string target;
  if (!CheckOutputFile(path, target, error)) return false;
  const fs::path p = PathFromUtf8(path);
  std::error_code ec;
  const bool exists = fs::exists(p, ec);
  const std::uintmax_t before = exists ? fs::file_size(p, ec) : 0;
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  std::string bytes = before == 0 ? std::string(kBom) + ProductionLogHeader() : std::string();
  bytes += ProductionLogLine(r);
  std::ofstream out(p, std::ios::binary | std::ios::app);
  if (!out) {
    error = path + ": cannot be opened for appending";
    return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  const bool written = static_cast<bool>(out);
  out.close();
  if (written && !out.fail()) return true;
  // Whole lines only: whatever part of this line reached the file is cut off again.
  fs::resize_file(p, before, ec);
  error = path + ": the line could not be written";
  return false;
}

std::string LocalIsoTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string t = text;
  // "+0900" -> "+09:00"
  if (t.size() >= 5) t.insert(t.size() - 2, ":");
  return t;
}
