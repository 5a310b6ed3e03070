#include "monitor/engine/cycle_detail.h"

#include <cstdio>
#include <ctime>

namespace ng_cause {

std::string Status(uint8_t status) {
  char text[16];
  std::snprintf(text, sizeof text, "status:0x%02X", status);
  return text;
}

std::string Tags(int count) { return "tags:" + std::to_string(count); }

std::string TagError(uint8_t code) {
  char text[20];
  std::snprintf(text, sizeof text, "tag-error:0x%02X", code);
  return text;
}

}  // namespace ng_cause

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), without the C library's time
// zone: the offset of local time is the difference of the two broken-down times.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, so a leap day is the last
  // day of its year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t SecondsOf(const std::tm& t) {
  return DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                       static_cast<unsigned>(t.tm_mday)) *
             86400 +
         t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

}  // namespace

std::string IsoLocalTime(int64_t msSinceEpoch) {
  int64_t seconds = msSinceEpoch / 1000;
  int64_t ms = msSinceEpoch % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (const std::tm* l = std::localtime(&t)) local = *l;
  const int64_t offsetMin = (SecondsOf(local) - seconds) / 60;
  const int64_t absMin = offsetMin < 0 ? -offsetMin : offsetMin;
  // Written without printf: the journal has one of these on every cycle.
  const auto digits = [](char* out, int64_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
  };
  // The year as "%04d" writes it; a zone's offset is less than a day, so two digits of hours.
  const int year = local.tm_year + 1900;
  std::string text = std::to_string(year < 0 ? -static_cast<int64_t>(year) : year);
  if (text.size() < (year < 0 ? 3u : 4u)) text.insert(0, (year < 0 ? 3u : 4u) - text.size(), '0');
  if (year < 0) text.insert(0, 1, '-');
  char rest[] = "-00-00T00:00:00.000+00:00";
  digits(rest + 1, local.tm_mon + 1, 2);
  digits(rest + 4, local.tm_mday, 2);
  digits(rest + 7, local.tm_hour, 2);
  digits(rest + 10, local.tm_min, 2);
  digits(rest + 13, local.tm_sec, 2);
  digits(rest + 16, ms, 3);
  rest[19] = offsetMin < 0 ? '-' : '+';
  digits(rest + 20, absMin / 60 % 100, 2);
  digits(rest + 23, absMin % 60, 2);
  return text.append(rest, sizeof rest - 1);
}
