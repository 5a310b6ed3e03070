/*
 * Builds the short cause texts of a failed command and writes an epoch millisecond count as local
 * time with its zone offset. IsoLocalTime gets the offset by turning the broken-down local time
 * back into seconds, as if it were UTC, and subtracting the true count; SecondsOf and
 * DaysFromCivil serve that step.
 */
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
  // Division truncates towards zero: -1 ms gives 0 s and -1 ms, corrected here to -1 s and 999 ms.
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (const std::tm* l = std::localtime(&t)) local = *l;
  // At +09:00 the difference is 32400 s, so 540 minutes; the sign is printed separately.
  const int64_t offsetMin = (SecondsOf(local) - seconds) / 60;
  const int64_t absMin = offsetMin < 0 ? -offsetMin : offsetMin;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms), offsetMin < 0 ? '-' : '+',
                static_cast<int>(absMin / 60), static_cast<int>(absMin % 60));
  return text;
}
