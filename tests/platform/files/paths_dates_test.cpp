// Date stamps and date fields: the century pivot, leap days, dates that do
// not exist, and file dates through the host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "platform/files/date_stamps.h"
#include "platform/files/examine.h"
#include "platform/files/locks.h"
#include "player/support/temp_dir.h"

namespace {

// Days from 1 January 1978 by the C library's own calendar, as a check.
int32_t ReferenceDays(int year, int month, int day) {
  // timegm works in UTC, where there is no daylight saving, so the difference of the two times is
  // a whole number of 86400-second days.
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  struct tm epoch = {};
  epoch.tm_year = 78;
  epoch.tm_mday = 1;
  return int32_t((timegm(&t) - timegm(&epoch)) / 86400);
}

// Months are counted from 0, as in struct tm, so Fields(2005, 2, 5) is 5 March.
zvDateFields Fields(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0) {
  return {seconds, minutes, hours, day, month, year};
}

void ExpectFields(const zvDateStamp& stamp, const zvDateFields& want) {
  zvDateFields f;
  DateStampToFields(&stamp, &f);
  EXPECT_EQ(f.year, want.year);
  EXPECT_EQ(f.month, want.month);
  EXPECT_EQ(f.day, want.day);
  EXPECT_EQ(f.hours, want.hours);
  EXPECT_EQ(f.minutes, want.minutes);
  EXPECT_EQ(f.seconds, want.seconds);
}

TEST(PathsDates, StampsAroundTheCenturyPivot) {
  zvDateFields f;
  // 1978 to 1999 is 22 years with 5 leap days: 22 × 365 + 5 = 8035. Day 8034 is therefore 31
  // December 1999, and day 8035 is 1 January 2000.
  zvDateStamp stamp = {8034, 0, 0};
  DateStampToFields(&stamp, &f);
  EXPECT_EQ(f.year, 1999);
  EXPECT_EQ(f.month, 11);
  EXPECT_EQ(f.day, 31);
  stamp = {8035, 0, 0};
  DateStampToFields(&stamp, &f);
  EXPECT_EQ(f.year, 2000);
  EXPECT_EQ(f.month, 0);
  EXPECT_EQ(f.day, 1);
  stamp = {0, 0, 0};
  DateStampToFields(&stamp, &f);
  EXPECT_EQ(f.year, 1978);
  EXPECT_EQ(f.month, 0);
  EXPECT_EQ(f.day, 1);
  // Beyond 2099 the year stays whole.
  stamp = {ReferenceDays(2105, 3, 5), 0, 0};
  DateStampToFields(&stamp, &f);
  EXPECT_EQ(f.year, 2105);
}

TEST(PathsDates, FieldsGiveTheExactStamp) {
  zvDateFields f = Fields(2005, 2, 5, 14, 7, 9);  // 5 March 2005, 14:07:09
  zvDateStamp stamp;
  ASSERT_TRUE(FieldsToDateStamp(&f, &stamp));
  EXPECT_EQ(stamp.days, ReferenceDays(2005, 3, 5));
  // Minutes since midnight: 14 × 60 + 7 = 847. Ticks run at 50 per second, so 9 seconds give 450.
  EXPECT_EQ(stamp.minutes, 14 * 60 + 7);
  EXPECT_EQ(stamp.ticks, 9 * 50);
  ExpectFields(stamp, f);
}

TEST(PathsDates, EveryDayRoundTripsAgainstTheCalendar) {
  // 2000 and 2400 are leap years by the 400 rule and 2100 is not. 2899 is the last year accepted,
  // since 2900 is refused below.
  for (int year : {1978, 1999, 2000, 2001, 2004, 2024, 2099, 2100, 2400, 2899}) {
    for (int month = 1; month <= 12; month++) {
      for (int day = 1; day <= 31; day++) {
        zvDateFields f = Fields(year, month - 1, day, 23, 59, 59);
        zvDateStamp stamp;
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        // timegm normalises impossible dates (31 April becomes 1 May), so a changed day of the
        // month marks a date that does not exist.
        time_t when = timegm(&t);
        struct tm check;
        gmtime_r(&when, &check);
        bool real = check.tm_mday == day;
        ASSERT_EQ(FieldsToDateStamp(&f, &stamp), real) << year << "-" << month << "-" << day;
        if (!real) continue;
        EXPECT_EQ(stamp.days, ReferenceDays(year, month, day));
        zvDateFields back;
        DateStampToFields(&stamp, &back);
        EXPECT_EQ(back.year, year);
        EXPECT_EQ(back.month, month - 1);
        EXPECT_EQ(back.day, day);
      }
    }
  }
}

TEST(PathsDates, DatesThatDoNotExistAreRefusedNotNormalised) {
  const zvDateFields bad[] = {
      Fields(1999, 11, 32, 23, 59, 59),  // 32 December
      Fields(2005, 1, 29),               // 29 February of a common year
      Fields(2100, 1, 29),               // 2100 is no leap year
      Fields(2005, 3, 31),               // 31 April
      Fields(2005, 0, 0),                // day 0
      Fields(2005, 12, 1),               // month 12
      Fields(2005, -1, 1),
      Fields(2005, 0, 1, 24, 0, 0),
      Fields(2005, 0, 1, 0, 60, 0),
      Fields(2005, 0, 1, 0, 0, 60),
      Fields(2005, 0, 1, -1, 0, 0),
      Fields(1977, 11, 31),  // before the first day a stamp counts
      Fields(2900, 0, 1),
  };
  for (const zvDateFields& f : bad) {
    // The stamp starts with marker values, so a refused conversion is seen to leave it untouched.
    zvDateStamp stamp = {111, 222, 333};
    EXPECT_FALSE(FieldsToDateStamp(&f, &stamp)) << f.year << "-" << f.month << "-" << f.day;
    EXPECT_EQ(stamp.days, 111);
    EXPECT_EQ(stamp.minutes, 222);
    EXPECT_EQ(stamp.ticks, 333);
  }
  const zvDateFields good[] = {Fields(2000, 1, 29), Fields(2004, 1, 29), Fields(2400, 1, 29), Fields(1978, 0, 1)};
  for (const zvDateFields& f : good) {
    zvDateStamp stamp;
    EXPECT_TRUE(FieldsToDateStamp(&f, &stamp)) << f.year;
  }
}

TEST(PathsDates, OverflowingMinutesAndTicksCarry) {
  // 1439 minutes plus 3050 ticks (61 s) is 1440 minutes and 1 s. That carries into day 8035,
  // giving 1 January 2000 at 00:00:01.
  zvDateStamp stamp = {8034, 23 * 60 + 59, 61 * 50};  // a minute and a second past 23:59
  ExpectFields(stamp, Fields(2000, 0, 1, 0, 0, 1));
  // Midnight of day 8035 less 61 s is 31 December 1999 at 23:58:59, so negative minutes and ticks
  // borrow from the day.
  stamp = {8035, -1, -50};  // a minute and a second before midnight
  ExpectFields(stamp, Fields(1999, 11, 31, 23, 58, 59));
  zvDateFields f;
  // INT32_MAX days is about 5.88 million years, so the year must still come out large and not wrap
  // negative.
  stamp = {INT32_MAX, INT32_MAX, INT32_MAX};  // hostile, but no overflow
  DateStampToFields(&stamp, &f);
  EXPECT_GT(f.year, 5000000);
}

class PathsDatesFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The POSIX rule string describes CET/CEST itself. TearDown unsets it and calls tzset again,
    // so later tests see the default zone.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // no zone files needed
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  TempDir dir;
};

TEST_F(PathsDatesFiles, AFileDateIsLocalTimeBothWays) {
  std::string file = dir.Write("dated", {1});
  zvDateFields f = Fields(2005, 2, 5, 14, 7, 9);
  zvDateStamp stamp;
  ASSERT_TRUE(FieldsToDateStamp(&f, &stamp));
  // 25 ticks at 50 per second is half a second, which the host must keep as 500000000 ns.
  stamp.ticks += 25;  // half a second
  ASSERT_TRUE(SetFileDateStamp(file.c_str(), &stamp));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  struct tm utc = {};
  utc.tm_year = 105;
  utc.tm_mon = 2;
  utc.tm_mday = 5;
  utc.tm_hour = 13;  // Berlin is an hour ahead in March
  utc.tm_min = 7;
  utc.tm_sec = 9;
  // The stamp is local time: 14:07:09 CET is 13:07:09 UTC.
  EXPECT_EQ(st.st_mtim.tv_sec, timegm(&utc));
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  // Reading the date back through a lock must give the same days, minutes and ticks, with the half
  // second kept.
  zvLock* lock = LockPath(file.c_str(), 0);
  zvFileInfo info;
  ASSERT_EQ(ExamineLock(lock, &info), 0);
  UnlockPath(lock);
  EXPECT_EQ(info.stamp.days, stamp.days);
  EXPECT_EQ(info.stamp.minutes, stamp.minutes);
  EXPECT_EQ(info.stamp.ticks, stamp.ticks);
}

TEST_F(PathsDatesFiles, ALinkKeepsItsTargetsDate) {
  std::string file = dir.Write("target", {1});
  std::string link = dir.File("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  zvDateStamp stamp = {10000, 0, 0};
  // A date is never set through a symbolic link, and a missing file is refused too.
  EXPECT_FALSE(SetFileDateStamp(link.c_str(), &stamp));
  EXPECT_FALSE(SetFileDateStamp(dir.File("missing").c_str(), &stamp));
}

}  // namespace
