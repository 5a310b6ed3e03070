#pragma once

#include <ctime>
#include <string>
#include <vector>

// The production log of tagprep-cli --log FILE: one CSV line per device run, appended, with a
// header line when the file is new. Spreadsheets open it as it is: UTF-8 with a byte-order mark,
// CR LF line ends, every field quoted where CSV needs it, no line breaks inside a field.
struct ProductionRecord {
  std::string time;  // ISO 8601 with the local offset
  std::string command;
  std::string port;
  std::string speed, data, parity, stop;  // the line settings the device was reached at
  std::string deviceId;
  std::string firmware;
  std::vector<std::string> values;  // one per ProductionLogValueNames() entry, "" when none
  std::string result;               // "OK" or "NG"
  std::string error;
  // Columns added later, at the end of the line.
  std::string verified;               // "yes", "no", or "" when nothing was read back
  std::vector<std::string> readBack;  // per value column what the device reported afterwards
  std::string durationMs;             // the command's time from start to end
  std::string toolVersion;            // tagprep-cli's version
  std::string settingsFile;           // the initial-settings file written or checked
  std::string settingsSha256;         // its SHA-256
  std::string station, operatorName;  // --station / --operator or CORVANE_STATION / _OPERATOR
  std::string serial;                 // the unit's serial number or barcode
};

// The value columns: every page key in the initial-settings file's order, then the ID and line
// the device was changed to.
const std::vector<std::string>& ProductionLogValueNames();

std::string ProductionLogHeader();
// The record's line, CR LF included.
std::string ProductionLogLine(const ProductionRecord& r);

// Appends the record's line (with the byte-order mark and the header first when the file is
// new or empty) in one write under an exclusive lock of the file, so that two processes
// appending at once never interleave; a write that fails part-way is cut back off, so the file
// holds whole lines only. A file that starts with another header (a log of an older version) is
// not appended to. False, with `error` set, when the line could not be written.
bool AppendProductionRecord(const std::string& path, const ProductionRecord& r, std::string& error);

// Tries the log before a device is touched: an existing file must be a regular file that can be
// appended to and that holds this header; a new one must be possible in its folder (nothing is
// left behind). False, with `error` set, otherwise.
bool CheckProductionLog(const std::string& path, std::string& error);

// The current local time as ISO 8601 ("2026-12-21T16:40:05+09:00").
std::string LocalIsoTime();
// A local time and its offset from UTC in seconds as ISO 8601; the offset is built from the
// number, never from the C runtime's zone text (which is a zone name on Windows).
std::string IsoTime(const std::tm& local, long offsetSeconds);
// How far local time `local` (the broken-down form of `t`) is ahead of UTC, in seconds.
long UtcOffsetSeconds(std::time_t t, const std::tm& local);
