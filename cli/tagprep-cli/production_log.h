#pragma once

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
};

// The value columns: every page key in the initial-settings file's order, then the ID and line
// the device was changed to.
const std::vector<std::string>& ProductionLogValueNames();

std::string ProductionLogHeader();
// The record's line, CR LF included.
std::string ProductionLogLine(const ProductionRecord& r);

// Appends the record's line (with the byte-order mark and the header first when the file is
// new or empty) in one write; a write that fails part-way is cut back off, so the file holds
// whole lines only. False, with `error` set, when the line could not be written.
bool AppendProductionRecord(const std::string& path, const ProductionRecord& r, std::string& error);

// The current local time as ISO 8601 ("2026-12-21T16:40:05+09:00").
std::string LocalIsoTime();
