/*
 * Checks a settings record against what a request can carry and against the parameter dialog's
 * narrower ranges. UnsendableValues runs the values through one Finder, whose growing list also
 * steers later checks: a bad CMD or block count already in it suppresses the checks that depend on
 * it, so their order matters. UnsendableMessage turns that list into text. DialogRefusedValues
 * tests its own table of ranges and drops the keys that UnsendableValues already reports.
 */
#include "monitor/settings/sendable_values.h"

#include <algorithm>
#include <cstdint>

#include "base/string_table.h"
#include "link/device_frame.h"
#include "monitor/settings/device_page_model.h"
#include "monitor/settings/monitor_settings.h"
#include "monitor/settings/settings_text_ids.h"

namespace {

std::string Range(int low, int high) { return std::to_string(low) + "～" + std::to_string(high); }

class Finder {
 public:
  std::vector<UnsendableValue> found;

  void Within(const char* section, const char* key, int value, int low, int high) {
    if (value < low || value > high) Add(section, key, value, Range(low, high));
  }
  // A block number or any other byte of a request.
  void Byte(const char* section, const char* key, int value) {
    Within(section, key, value, 0, 255);
  }
  // A count that the request carries as count - 1 in one byte.
  void Count(const char* section, const char* key, int value) {
    // 256 goes out as 255, the largest byte; 0 and 257 would give -1 and 256, which no byte holds.
    Within(section, key, value, 1, 256);
  }
  bool Has(const char* section, const char* key) const {
    return std::any_of(found.begin(), found.end(), [&](const UnsendableValue& v) {
      return v.section == section && v.key == key;
    });
  }

 private:
  void Add(const char* section, const char* key, int value, std::string allowed) {
    // The first finding for a key stays. BLOCK_BYTE can be tested for the write's fields, the
    // write's size and the read's fields, yet is listed once, with the range that failed first.
    if (!Has(section, key)) found.push_back({section, key, value, std::move(allowed)});
  }
};

// The block fields that the write or the read of kind `cmd` sends.
void BlockFields(Finder& f, const char* section, const BlockCommandSettings& c, int blockByte) {
  // A disabled command sends nothing, so its fields may hold anything.
  if (c.enable == 0) return;
  if (c.cmd == 0) {
    f.Byte(section, "SINGLE_START", c.singleStart);
  } else if (c.cmd == 1) {
    f.Byte(section, "MULTIPLE_START", c.multipleStart);
    f.Count(section, "MULTIPLE_BLOCK", c.multipleBlock);
  } else {
    f.Count("COMMON", "BLOCK_BYTE", blockByte);
    f.Count(section, "CMD_BLOCK", c.cmdBlock);
    f.Byte(section, "EXT_START", c.extStart);
    f.Count(section, "EXT_BLOCK", c.extBlock);
  }
}

// The write carries BLOCK_BYTE x blocks data bytes after its header, all in one request.
void WriteSize(Finder& f, const BlockCommandSettings& w, int blockByte) {
  if (w.enable == 0) return;
  const char* countKey = w.cmd == 0 ? nullptr : w.cmd == 1 ? "MULTIPLE_BLOCK" : "EXT_BLOCK";
  // A size limit worked out from a bad count would blame BLOCK_BYTE for another key's error. This
  // relies on BlockFields having run first.
  if (countKey != nullptr && f.Has("WRITE", countKey)) return;
  const int header = w.cmd == 0 ? 3 : w.cmd == 1 ? 4 : 6;
  // Rounded down so that whole blocks fit: with 100 bytes left after the header and 3 blocks, the
  // limit is 33, as 34 would need 102.
  const int most = (static_cast<int>(kMaxRequestData) - header) / std::max(w.Blocks(), 1);
  // Only the extended write sends BLOCK_BYTE itself, as count - 1, hence its bounds of 1 and 256.
  f.Within("COMMON", "BLOCK_BYTE", blockByte, w.cmd <= 1 ? 0 : 1,
           w.cmd <= 1 ? most : std::min(most, 256));
}

struct DialogCheck {
  const char* section;
  const char* key;
  int value;
  int low, high;
  std::string message;
};

}  // namespace

std::vector<UnsendableValue> UnsendableValues(const MonitorSettings& s) {
  Finder f;
  f.Byte("BASE", "ID", s.id);
  // A choice outside its list fits its byte (PROTOCOL=9 would go out as setting 1 = 9) but is
  // no code the device defines; the report would name it with an empty text.
  for (const ListValue& v : ValuesOutsideLists(s)) {
    // PROTOCOL=9 with its list of 8 is reported with the range 0～7.
    f.Within(v.section.c_str(), v.key.c_str(), v.value, 0, v.listSize - 1);
  }
  // The block fields of a command kind that does not exist mean nothing.
  if (!f.Has("WRITE", "CMD")) {
    BlockFields(f, "WRITE", s.write, s.blockByte);
    WriteSize(f, s.write, s.blockByte);
  }
  if (!f.Has("READ", "CMD")) BlockFields(f, "READ", s.read, s.blockByte);
  return f.found;
}

std::string UnsendableMessage(const std::vector<UnsendableValue>& values) {
  std::string text = LoadText(settings_str::kUnsendable);
  for (const UnsendableValue& v : values) {
    // An ID of 300 adds the line "[BASE] ID=300 (0～255)".
    text +=
        "\n[" + v.section + "] " + v.key + "=" + std::to_string(v.value) + " (" + v.allowed + ")";
  }
  return text;
}

std::vector<std::string> DialogRefusedValues(const MonitorSettings& s) {
  const std::string startText = LoadText(settings_str::kStartBlockRange);
  const std::string countText = LoadText(settings_str::kBlockCountRange);
  std::vector<DialogCheck> checks = {
      {"BASE", "ID", s.id, 0, 254, DeviceIdRangeText()},
      {"COMMON", "NEXT_WAIT", s.nextWait, 0, 10000, LoadText(settings_str::kNextWaitRange)},
      {"COMMON", "BLOCK_BYTE", s.blockByte, 1, 32, LoadText(settings_str::kBlockSizeRange)},
  };
  // Both sections are checked in full, whatever CMD and ENABLE say, so a bad MULTIPLE_START is
  // refused even while CMD selects Single.
  for (const auto& [section, c] :
       {std::pair<const char*, const BlockCommandSettings&>{"WRITE", s.write},
        std::pair<const char*, const BlockCommandSettings&>{"READ", s.read}}) {
    checks.push_back({section, "SINGLE_START", c.singleStart, 0, 255, startText});
    checks.push_back({section, "MULTIPLE_START", c.multipleStart, 0, 255, startText});
    checks.push_back({section, "MULTIPLE_BLOCK", c.multipleBlock, 1, 256, countText});
    checks.push_back({section, "EXT_START", c.extStart, 0, 255, startText});
    checks.push_back({section, "EXT_BLOCK", c.extBlock, 1, 256, countText});
    checks.push_back({section, "CMD_BLOCK", c.cmdBlock, 1, 256, countText});
  }
  const std::vector<UnsendableValue> unsendable = UnsendableValues(s);
  std::vector<std::string> refused;
  for (const DialogCheck& c : checks) {
    if (c.value >= c.low && c.value <= c.high) continue;
    const bool notSent = std::any_of(unsendable.begin(), unsendable.end(), [&](const auto& v) {
      return v.section == c.section && v.key == c.key;
    });
    // ID=255 fits its byte and is refused here; ID=300 is already unsendable and is left to that
    // report.
    if (notSent) continue;
    refused.push_back(std::string("[") + c.section + "] " + c.key + "=" + std::to_string(c.value) +
                      ": " + c.message);
  }
  return refused;
}
