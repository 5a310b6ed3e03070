/*
 * Converts between the settings working copy and the device page: port, line parameters, device ID
 * and protocol. FillDevicePage and CollectDevicePage are the two directions, and the page holds
 * list positions for the line parameters rather than their values. A typed device ID goes through
 * ConvertDeviceId, whose result ShowDeviceIdMessage turns into a message. The list texts are
 * ordered by position, so their order is part of the meaning of the stored positions.
 */
#include "monitor/settings/device_page_model.h"

#include "base/host.h"
#include "base/string_table.h"
#include "monitor/settings/iso_page_rules.h"
#include "monitor/settings/monitor_settings.h"
#include "monitor/settings/settings_text_ids.h"
#include "protocol/commands.h"

namespace {

// The search resumes behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

int PrefixPortSelection(const std::vector<std::string>& ports, const std::string& name,
                        int current) {
  // An empty name keeps the selection here (the setting program's panel takes the first entry).
  if (name.empty()) return current;
  const int found = FirstPortWithPrefix(ports, name);
  return found >= 0 ? found : current;
}

// `id` is written only on kOk, so a caller keeps its former ID after a failed check. With the
// limit of 254, the text "255" gives kOutOfRange and "254" is accepted.
DeviceIdCheck ConvertDeviceId(const std::string& text, int& id) {
  const std::optional<int> v = ParseEditInteger(text);
  if (!v) return DeviceIdCheck::kNotInteger;
  if (*v < 0 || *v > kMaxDeviceId) return DeviceIdCheck::kOutOfRange;
  id = *v;
  return DeviceIdCheck::kOk;
}

void ShowDeviceIdMessage(DeviceIdCheck check, const std::string& caption, Host& host) {
  if (check == DeviceIdCheck::kNotInteger) {
    host.MessageBox(LoadText(settings_str::kNotInteger), caption, MsgButtons::kOk, MsgIcon::kNone);
  } else if (check == DeviceIdCheck::kOutOfRange) {
    host.MessageBox(DeviceIdRangeText(), caption, MsgButtons::kOk, MsgIcon::kWarning);
  }
}

std::string DeviceIdRangeText() {
  const std::string text = LoadText(settings_str::kIntegerRange);
  return ReplaceAll(ReplaceAll(text, "%1", "0"), "%2", std::to_string(kMaxDeviceId));
}

void FillDevicePage(const SettingsWorkingCopy& copy, DevicePageFields& page) {
  page.portName = copy.values.name;
  page.baud = copy.baudPosition;
  page.dataBits = copy.dataBitsPosition;
  page.parity = copy.parityPosition;
  page.stopBits = copy.stopBitsPosition;
  page.id = copy.values.id;
  page.rxInput = copy.values.rxInput;
  page.rxInputAuto = copy.values.rxInputAuto;
  page.protocol = copy.values.protocol;
}

void CollectDevicePage(const DevicePageFields& page, SettingsWorkingCopy& copy) {
  copy.values.name = page.portName;
  copy.baudPosition = page.baud;
  copy.dataBitsPosition = page.dataBits;
  copy.parityPosition = page.parity;
  copy.stopBitsPosition = page.stopBits;
  // The line values are derived from the positions in `copy`, so the four assignments above must
  // come first; otherwise the values would follow the previous choice.
  SetLineValues(copy, copy.values);
  copy.values.id = page.id;
  copy.values.rxInput = page.rxInput;
  copy.values.rxInputAuto = page.rxInputAuto;
  copy.values.protocol = page.protocol;
}

// With a count of 10, position 9 is kept and position 10 becomes -1.
int ListPositionOrNone(int position, int count) {
  return position >= 0 && position < count ? position : -1;
}

// The index is the baud position: the page's default of 8 is "115,200". Inserting or reordering
// entries would change what existing positions show.
const std::vector<std::string>& BaudListTexts() {
  static const std::vector<std::string> texts = {"600",     "1,200",  "2,400",  "4,800",
                                                 "9,600",   "19,200", "38,400", "57,600",
                                                 "115,200", "230,400"};
  return texts;
}

// The order follows a pattern: add 4 for the double subcarrier, 2 for the high bit rate and 1 for
// 1 out of 256. Position 5 = 4 + 1 is therefore double subcarrier, low bit rate, 1 out of 256.
const std::vector<std::string>& ProtocolListTexts() {
  static const std::vector<std::string> texts = {
      "ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 4",
      "ISO15693 low bit rate, 6.62 kbps, one subcarrier, 1 out of 256",
      "ISO15693 high bit rate, 26.48 kbps, one subcarrier, 1 out of 4",
      "ISO15693 high bit rate, 26.48 kbps, one subcarrier, 1 out of 256",
      "ISO15693 low bit rate, 6.67 kbps, double subcarrier, 1 out of 4",
      "ISO15693 low bit rate, 6.67 kbps, double subcarrier, 1 out of 256",
      "ISO15693 high bit rate, 26.69 kbps, double subcarrier, 1 out of 4",
      "ISO15693 high bit rate, 26.69 kbps, double subcarrier, 1 out of 256",
  };
  return texts;
}
