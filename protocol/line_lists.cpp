/*
 * Translates between list positions, the values given to the serial link and the display texts,
 * using parallel tables in which one position means the same row. Lookups by position share a
 * single bounds-checked helper, and the reverse lookups fall back to the same rows, so a bad
 * position or an unknown value still gives usable settings instead of an error.
 */
#include "protocol/line_lists.h"

namespace {

constexpr const char* kBaudTexts[kBaudCount] = {"600",    "1,200",  "2,400",  "4,800",   "9,600",
                                                "19,200", "38,400", "57,600", "115,200", "230,400"};

constexpr int kDataBits[kDataBitsCount] = {7, 8};
constexpr const char* kDataBitsTexts[kDataBitsCount] = {"7", "8"};
constexpr int kParities[kParityCount] = {0, 1, 2};
constexpr const char* kParityTexts[kParityCount] = {"none", "odd", "even"};
// The codes skip 1, so a position must not be passed on as a code: position 1 gives code 2.
constexpr int kStopBits[kStopBitsCount] = {0, 2};
constexpr const char* kStopBitsTexts[kStopBitsCount] = {"1", "2"};

// N is deduced from the array, so the bound follows the table's own size; -1 and N both give the
// fallback.
template <typename T, int N>
T At(const T (&table)[N], int position, T fallback) {
  return position >= 0 && position < N ? table[position] : fallback;
}

}  // namespace

int BaudIndex(uint32_t baud) {
  for (int i = 0; i < kBaudCount; ++i) {
    if (kBaudList[i] == baud) return i;
  }
  return kBaudPosition115200;
}

uint32_t BaudAt(int position) { return At(kBaudList, position, kBaudList[kBaudPosition115200]); }
int DataBitsAt(int position) { return At(kDataBits, position, 8); }
int ParityAt(int position) { return At(kParities, position, 0); }
int StopBitsAt(int position) { return At(kStopBits, position, 0); }

int DataBitsIndex(int dataBits) { return dataBits == kDataBits[0] ? 0 : 1; }
// Parity codes equal their positions, so a range check replaces a search; this holds only while
// kParities stays 0, 1, 2.
int ParityIndex(int parity) { return parity >= 0 && parity < kParityCount ? parity : 0; }
int StopBitsIndex(int stopCode) { return stopCode == kStopBits[1] ? 1 : 0; }

LineSettings LineSettingsAt(int baud, int dataBits, int parity, int stopBits) {
  LineSettings line;
  line.baud = BaudAt(baud);
  line.dataBits = DataBitsAt(dataBits);
  line.parity = ParityAt(parity);
  line.stopBits = StopBitsAt(stopBits);
  return line;
}

std::string BaudText(int position) {
  return At(kBaudTexts, position, kBaudTexts[kBaudPosition115200]);
}
std::string DataBitsText(int position) { return At(kDataBitsTexts, position, "8"); }
std::string ParityText(int position) { return At(kParityTexts, position, "none"); }
std::string StopBitsText(int position) { return At(kStopBitsTexts, position, "1"); }
