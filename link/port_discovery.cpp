#include "link/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr uint32_t kBauds[kBaudCount] = {600,   1200,  2400,  4800,   9600,
                                         19200, 38400, 57600, 115200, 230400};
constexpr const char* kBaudTexts[kBaudCount] = {"600",    "1,200",  "2,400",  "4,800",   "9,600",
                                                "19,200", "38,400", "57,600", "115,200", "230,400"};
constexpr int kDefaultBaudIndex = 8;

constexpr int kDataBits[kDataBitsCount] = {7, 8};
constexpr const char* kDataBitsTexts[kDataBitsCount] = {"7", "8"};
constexpr int kParities[kParityCount] = {0, 1, 2};
constexpr const char* kParityTexts[kParityCount] = {"none", "odd", "even"};
constexpr int kStopBits[kStopBitsCount] = {0, 2};
constexpr const char* kStopBitsTexts[kStopBitsCount] = {"1", "2"};

template <typename T, int N>
T At(const T (&table)[N], int position, T fallback) {
  return position >= 0 && position < N ? table[position] : fallback;
}

}  // namespace

int BaudIndex(uint32_t baud) {
  for (int i = 0; i < kBaudCount; ++i) {
    if (kBauds[i] == baud) return i;
  }
  return kDefaultBaudIndex;
}

uint32_t BaudAt(int position) { return At(kBauds, position, kBauds[kDefaultBaudIndex]); }
int DataBitsAt(int position) { return At(kDataBits, position, 8); }
int ParityAt(int position) { return At(kParities, position, 0); }
int StopBitsAt(int position) { return At(kStopBits, position, 0); }

int DataBitsIndex(int dataBits) { return dataBits == kDataBits[0] ? 0 : 1; }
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
  return At(kBaudTexts, position, kBaudTexts[kDefaultBaudIndex]);
}
std::string DataBitsText(int position) { return At(kDataBitsTexts, position, "8"); }
std::string ParityText(int position) { return At(kParityTexts, position, "none"); }
std::string StopBitsText(int position) { return At(kStopBitsTexts, position, "1"); }

std::string FormatVersionText(const ProductVersion& version) {
  if (!version.present) return std::string();
  char text[48];
  std::snprintf(text, sizeof text, "%d.%d%d", version.a, version.c, version.d);
  return text;
}

int VersionNumberOf(const ProductVersion& version) {
  if (!version.present) return 0;
  return version.a * 100 + version.c * 10 + version.d;
}

bool PortNameLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i);
      std::string nb = b.substr(j, ej - j);
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}
