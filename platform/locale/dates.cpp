// Dates as text, over the calendar arithmetic of the date stamps.
#include "platform/locale/dates.h"

#include <cstdio>
#include <ctime>

static const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static const char* const WeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

void DateStampToText(const zvDateStamp* stamp, int format, char* date, char* time, char* weekday) {
  zvDateFields f;
  DateStampToFields(stamp, &f);
  // A negative year gives a negative remainder; adding 100 and taking the remainder again keeps yy
  // in 0..99 (2024 gives 24, -5 gives 95).
  int yy = int(f.year % 100 + 100) % 100;
  if (date != nullptr) {
    // f.month counts from 0, so 5 March 2024 becomes "03-05-24" here and "05-Mar-24" in the DOS
    // form.
    if (format == ZV_FORMAT_USA)
      std::snprintf(date, ZV_DATE_TEXT_SIZE, "%02d-%02d-%02d", int(f.month + 1), int(f.day), yy);
    else
      std::snprintf(date, ZV_DATE_TEXT_SIZE, "%02d-%s-%02d", int(f.day), MonthNames[f.month], yy);
  }
  if (time != nullptr)
    std::snprintf(time, ZV_DATE_TEXT_SIZE, "%02d:%02d:%02d", int(f.hours), int(f.minutes), int(f.seconds));
  if (weekday != nullptr) {
    // 1 January 1978, day 0, was a Sunday.
    int64_t w = DaysFromStampEpoch(f.year, f.month + 1, f.day) % 7;
    std::snprintf(weekday, ZV_DATE_TEXT_SIZE, "%s", WeekdayNames[w < 0 ? w + 7 : w]);
  }
}

void GetCurrentDateStamp(zvDateStamp* stamp) {
  struct timespec now;
  // If the real-time clock fails, the stamp falls back to whole seconds from time().
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    now.tv_sec = std::time(nullptr);
    now.tv_nsec = 0;
  }
  HostTimeToDateStamp(&now, stamp);
}

void FormatDateOfStamp(const zvDateStamp* stamp, int kind, char* buffer1, char* buffer2) {
  switch (kind) {
    case ZV_DATE_DOS: DateStampToText(stamp, ZV_FORMAT_DOS, buffer1, nullptr, nullptr); break;
    // This is the only kind that writes buffer2; every other kind leaves it untouched.
    case ZV_DATE_USA_TIME: DateStampToText(stamp, ZV_FORMAT_USA, buffer1, buffer2, nullptr); break;
    case ZV_DATE_TIME: DateStampToText(stamp, ZV_FORMAT_DOS, nullptr, buffer1, nullptr); break;
    case ZV_DATE_WEEKDAY: DateStampToText(stamp, ZV_FORMAT_DOS, nullptr, nullptr, buffer1); break;
    // An unknown kind writes only the terminator into buffer1.
    default: buffer1[0] = '\0'; break;
  }
}

void FormatCurrentDate(int kind, char* buffer1, char* buffer2) {
  zvDateStamp now;
  GetCurrentDateStamp(&now);
  FormatDateOfStamp(&now, kind, buffer1, buffer2);
}
