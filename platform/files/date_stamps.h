// Date stamps as the original file system keeps them (days since 1 January
// 1978, minutes since midnight, ticks of 1/50 s within the minute) and plain
// date fields. Stamps are local time; the calendar arithmetic is exact for
// every year (no two-digit years).
#pragma once

#include <ctime>
#include <cstdint>

enum { ZV_TICKS_PER_SECOND = 50, ZV_STAMP_FIRST_YEAR = 1978, ZV_STAMP_LAST_YEAR = 2899 };

struct zvDateStamp {
  int32_t days;
  int32_t minutes;
  int32_t ticks;
};

struct zvDateFields {
  int32_t seconds;  // 0-59
  int32_t minutes;  // 0-59
  int32_t hours;    // 0-23
  int32_t day;      // 1-31
  int32_t month;    // 0-11
  int32_t year;     // full year
};

// Any stamp, also one whose minutes or ticks run over, gives the fields of
// the moment it stands for.
void DateStampToFields(const zvDateStamp* stamp, zvDateFields* fields);
// False, with stamp untouched, unless the fields name a real moment: a day
// that exists in that month (29 February only in leap years), hours,
// minutes and seconds in range, and a year from ZV_STAMP_FIRST_YEAR to
// ZV_STAMP_LAST_YEAR. Nothing is normalised.
bool FieldsToDateStamp(const zvDateFields* fields, zvDateStamp* stamp);

// Days from 1 January 1978 to the date (month 1-12), for any date.
int64_t DaysFromStampEpoch(int64_t year, int32_t month, int32_t day);

// The stamp of a host time, in local time.
void HostTimeToDateStamp(const struct timespec* time, zvDateStamp* stamp);
// The host time of a stamp taken as local time; false when it cannot be
// represented.
bool DateStampToHostTime(const zvDateStamp* stamp, struct timespec* time);

// SetFileDateStamp: the modification time of the file or directory (a
// symbolic link itself is never changed); false on failure.
bool SetFileDateStamp(const char* path, const zvDateStamp* stamp);
// The same for the object an open descriptor refers to.
bool SetDescriptorDateStamp(int fd, const zvDateStamp* stamp);
