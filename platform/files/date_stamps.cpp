// Date stamps: exact proleptic Gregorian calendar arithmetic between day
// counts and dates, and the host's file times in local time.
#include "platform/files/date_stamps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/assigns.h"
#include "platform/files/locks.h"

// 2922 is eight years of 365 days plus the leap days of 1972 and 1976.
enum : int64_t { SECONDS_PER_DAY = 86400, DAYS_1970_TO_1978 = 2922 };

// Days since 1 January 1970 of a date (month 1-12): the civil calendar
// counted in eras of 400 years (146097 days), each era from 1 March.
static int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // January and February count as the end of the previous year, so 29 February falls last in its
  // year.
  year -= month <= 2 ? 1 : 0;
  // Floor division for negative years: year -1 gives era -1, not 0.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  // Counts days from 1 March: March gives 0, April (153 + 2) / 5 = 31.
  int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Traced for 1 January 1970: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080,
  // and 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

static void CivilFromDays(int64_t days, int64_t* year, int32_t* month, int32_t* day) {
  days += 719468;
  // Floor division again, for day counts before the start of era 0.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  *day = int32_t(dayOfYear - (153 * mp + 2) / 5 + 1);
  *month = int32_t(mp < 10 ? mp + 3 : mp - 9);
  *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

static bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

static int32_t DaysInMonth(int64_t year, int32_t month) {
  static const int32_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Rounds toward minus infinity: FloorDiv(-1, 50) is -1, where C++ division gives 0.
static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

int64_t DaysFromStampEpoch(int64_t year, int32_t month, int32_t day) {
  return DaysFromCivil(year, month, day) - DAYS_1970_TO_1978;
}

void DateStampToFields(const zvDateStamp* stamp, zvDateFields* fields) {
  // Everything becomes seconds before it is split, so overflow carries: 1500 minutes give one day
  // and one hour.
  int64_t total = int64_t(stamp->days) * SECONDS_PER_DAY + int64_t(stamp->minutes) * 60 +
                  FloorDiv(stamp->ticks, ZV_TICKS_PER_SECOND);
  int64_t days = FloorDiv(total, SECONDS_PER_DAY);
  int64_t second = total - days * SECONDS_PER_DAY;
  int64_t year;
  int32_t month, day;
  // CivilFromDays counts from 1970, stamps from 1978.
  CivilFromDays(days + DAYS_1970_TO_1978, &year, &month, &day);
  fields->seconds = int32_t(second % 60);
  fields->minutes = int32_t(second / 60 % 60);
  fields->hours = int32_t(second / 3600);
  fields->day = day;
  fields->month = month - 1;
  fields->year = int32_t(year);
}

bool FieldsToDateStamp(const zvDateFields* f, zvDateStamp* stamp) {
  if (f->year < ZV_STAMP_FIRST_YEAR || f->year > ZV_STAMP_LAST_YEAR || f->month < 0 || f->month > 11) return false;
  // DaysInMonth takes months 1-12, the fields 0-11.
  if (f->day < 1 || f->day > DaysInMonth(f->year, f->month + 1)) return false;
  if (f->hours < 0 || f->hours > 23 || f->minutes < 0 || f->minutes > 59 || f->seconds < 0 || f->seconds > 59)
    return false;
  stamp->days = int32_t(DaysFromStampEpoch(f->year, f->month + 1, f->day));
  stamp->minutes = f->hours * 60 + f->minutes;
  // Only whole seconds are kept; the stamp's ticks are always a multiple of 50.
  stamp->ticks = f->seconds * ZV_TICKS_PER_SECOND;
  return true;
}

void HostTimeToDateStamp(const struct timespec* time, zvDateStamp* stamp) {
  struct tm local = {};
  time_t seconds = time->tv_sec;
  if (localtime_r(&seconds, &local) == nullptr) {
    *stamp = {0, 0, 0};
    return;
  }
  int64_t days = DaysFromStampEpoch(int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday);
  if (days > INT32_MAX) days = INT32_MAX;
  if (days < INT32_MIN) days = INT32_MIN;
  int32_t second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  stamp->days = int32_t(days);
  stamp->minutes = local.tm_hour * 60 + local.tm_min;
  // 1000000000 / 50 = 20000000 ns per tick, so half a second adds 25 ticks.
  stamp->ticks = second * ZV_TICKS_PER_SECOND + int32_t(time->tv_nsec / (1000000000 / ZV_TICKS_PER_SECOND));
}

bool DateStampToHostTime(const zvDateStamp* stamp, struct timespec* time) {
  zvDateFields f;
  DateStampToFields(stamp, &f);
  struct tm local = {};
  local.tm_year = f.year - 1900;
  local.tm_mon = f.month;
  local.tm_mday = f.day;
  local.tm_hour = f.hours;
  local.tm_min = f.minutes;
  local.tm_sec = f.seconds;
  // -1 lets mktime decide whether daylight saving time applies.
  local.tm_isdst = -1;
  time_t seconds = mktime(&local);
  // mktime also returns -1 for a real time one second before 1970, so a stamp dated 31 December
  // 1969 is let through.
  if (seconds == time_t(-1) && !(local.tm_year == 69 && local.tm_mon == 11 && local.tm_mday == 31)) return false;
  time->tv_sec = seconds;
  // The tick within its second, floored: ticks -1 give 49, so 980000000 ns.
  int64_t tick = stamp->ticks - FloorDiv(stamp->ticks, ZV_TICKS_PER_SECOND) * ZV_TICKS_PER_SECOND;
  time->tv_nsec = long(tick * (1000000000 / ZV_TICKS_PER_SECOND));
  return true;
}

bool SetDescriptorDateStamp(int fd, const zvDateStamp* stamp) {
  struct timespec times[2];
  // times[1] is the modification time; UTIME_OMIT leaves the access time unchanged.
  if (!DateStampToHostTime(stamp, &times[1])) return false;
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  char pinned[ZV_DESCRIPTOR_PATH_SIZE];
  DescriptorPath(fd, pinned, sizeof pinned);
  return utimensat(AT_FDCWD, pinned, times, 0) == 0;
}

bool SetFileDateStamp(const char* path, const zvDateStamp* stamp) {
  char host[ZV_HOST_PATH_SIZE], pinned[ZV_DESCRIPTOR_PATH_SIZE];
  if (!ResolveAssignPath(path, host, sizeof host)) return false;
  struct stat st;
  int fd = PinHostObject(host, pinned, &st);
  if (fd < 0) return false;
  bool ok = SetDescriptorDateStamp(fd, stamp);
  close(fd);
  return ok;
}
