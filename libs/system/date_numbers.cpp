/*
 * Extracts date and clock numbers from fixed positions in mm-dd-yy and hh:mm:ss texts.
 */
#include "libs/system/date_numbers.h"

#include <cstring>

#include "libs/system/system_constants.h"

// The two digits at position at of text, or -1.
static int32_t TwoDigits(const char* text, size_t at) {
  // A text too short for both digits gives -1 instead of being read past its end.
  if (std::strlen(text) < at + 2) return -1;
  char a = text[at], b = text[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

int32_t DateNumberFromTexts(int32_t which, const char* usaDate, const char* time) {
  switch (which) {
    case ZV_DATE_YEAR: {
      // 03-15-24 gives 2024.
      int32_t yy = TwoDigits(usaDate, 6);
      return yy < 0 ? 0 : 2000 + yy;
    }
    case ZV_DATE_MONTH: {
      int32_t mm = TwoDigits(usaDate, 0);
      return mm < 0 ? 0 : mm;
    }
    case ZV_DATE_DAY: {
      int32_t dd = TwoDigits(usaDate, 3);
      return dd < 0 ? 0 : dd;
    }
    case ZV_DATE_CLOCK: {
      // 13:05:09 gives 130509.
      int32_t hh = TwoDigits(time, 0), mm = TwoDigits(time, 3), ss = TwoDigits(time, 6);
      if (hh < 0 || mm < 0 || ss < 0) return 0;
      return hh * 10000 + mm * 100 + ss;
    }
    default: return 0;
  }
}
