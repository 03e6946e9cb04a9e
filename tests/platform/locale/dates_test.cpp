// The date texts: DOS and USA dates, the time and the weekday of a stamp,
// and the current local date.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/locale/dates.h"
#include "tests/player/support/environment_setting.h"

namespace {

struct Texts {
  std::string dos, usa, time, weekday;
};

Texts TextsOf(zvDateStamp stamp) {
  char dos[ZV_DATE_TEXT_SIZE], usa[ZV_DATE_TEXT_SIZE], time[ZV_DATE_TEXT_SIZE], weekday[ZV_DATE_TEXT_SIZE];
  DateStampToText(&stamp, ZV_FORMAT_DOS, dos, time, weekday);
  DateStampToText(&stamp, ZV_FORMAT_USA, usa, nullptr, nullptr);
  return {dos, usa, time, weekday};
}

TEST(DateTexts, StampsAtTheEdgesOfYearsCenturiesAndLeapDays) {
  const struct {
    zvDateStamp stamp;
    const char *dos, *usa, *time, *weekday;
  } cases[] = {
      {{0, 0, 0}, "01-Jan-78", "01-01-78", "00:00:00", "Sunday"},
      {{8034, 1439, 2999}, "31-Dec-99", "12-31-99", "23:59:59", "Friday"},
      {{8035, 0, 0}, "01-Jan-00", "01-01-00", "00:00:00", "Saturday"},
      {{8094, 754, 1234}, "29-Feb-00", "02-29-00", "12:34:24", "Tuesday"},   // 2000 is a leap year
      {{16860, 1439, 2950}, "29-Feb-24", "02-29-24", "23:59:59", "Thursday"},
      {{44618, 0, 0}, "28-Feb-00", "02-28-00", "00:00:00", "Sunday"},        // 2100 is none
      {{44619, 0, 0}, "01-Mar-00", "03-01-00", "00:00:00", "Monday"},
      {{-1, 0, 0}, "31-Dec-77", "12-31-77", "00:00:00", "Saturday"},
      {{-28430, 61, 0}, "01-Mar-00", "03-01-00", "01:01:00", "Thursday"},    // 1900 is none either
      // Minutes and ticks that run over carry into the next minute and day.
      {{8094, 1440, 0}, "01-Mar-00", "03-01-00", "00:00:00", "Wednesday"},
      {{16860, 1439, 3000}, "01-Mar-24", "03-01-24", "00:00:00", "Friday"},
      {{0, 0, -1}, "31-Dec-77", "12-31-77", "23:59:59", "Saturday"},
      {{0, 0, 49}, "01-Jan-78", "01-01-78", "00:00:00", "Sunday"},
  };
  for (const auto& c : cases) {
    Texts t = TextsOf(c.stamp);
    SCOPED_TRACE(std::to_string(c.stamp.days) + " " + std::to_string(c.stamp.minutes) + " " +
                 std::to_string(c.stamp.ticks));
    EXPECT_EQ(t.dos, c.dos);
    EXPECT_EQ(t.usa, c.usa);
    EXPECT_EQ(t.time, c.time);
    EXPECT_EQ(t.weekday, c.weekday);
  }
}

// The host's UTC calendar and its C-locale names serve as an independent
// oracle over four centuries of days.
TEST(DateTexts, EveryDayAgreesWithTheHostCalendar) {
  for (int32_t days = -28000; days < 120000; days += 1) {
    int32_t minutes = (days * 37) % 1440, ticks = (days * 101) % 3000;
    if (minutes < 0) minutes += 1440;
    if (ticks < 0) ticks += 3000;
    time_t t = time_t(int64_t(days + 2922) * 86400 + minutes * 60 + ticks / 50);
    struct tm utc;
    ASSERT_NE(gmtime_r(&t, &utc), nullptr);
    char dos[32], usa[32], time[32], weekday[32];
    strftime(dos, sizeof dos, "%d-%b-%y", &utc);
    strftime(usa, sizeof usa, "%m-%d-%y", &utc);
    strftime(time, sizeof time, "%H:%M:%S", &utc);
    strftime(weekday, sizeof weekday, "%A", &utc);
    Texts got = TextsOf({days, minutes, ticks});
    ASSERT_EQ(got.dos, dos) << days;
    ASSERT_EQ(got.usa, usa) << days;
    ASSERT_EQ(got.time, time) << days;
    ASSERT_EQ(got.weekday, weekday) << days;
  }
}

TEST(DateTexts, KindsFillTheirBuffers) {
  const zvDateStamp stamp{16860, 14 * 60 + 7, 9 * 50};
  const struct {
    int kind;
    const char *buffer1, *buffer2;  // buffer2 null: left as it was
  } cases[] = {
      {ZV_DATE_DOS, "29-Feb-24", nullptr},
      {ZV_DATE_USA_TIME, "02-29-24", "14:07:09"},
      {ZV_DATE_TIME, "14:07:09", nullptr},
      {ZV_DATE_WEEKDAY, "Thursday", nullptr},
      {4, "", nullptr},
      {-1, "", nullptr},
  };
  for (const auto& c : cases) {
    char b1[ZV_DATE_TEXT_SIZE] = "untouched", b2[ZV_DATE_TEXT_SIZE] = "untouched";
    FormatDateOfStamp(&stamp, c.kind, b1, b2);
    EXPECT_STREQ(b1, c.buffer1) << c.kind;
    EXPECT_STREQ(b2, c.buffer2 != nullptr ? c.buffer2 : "untouched") << c.kind;
  }
  char only[ZV_DATE_TEXT_SIZE];
  FormatDateOfStamp(&stamp, ZV_DATE_TIME, only, nullptr);  // buffer2 is not needed
  EXPECT_STREQ(only, "14:07:09");
}

// TZ for one test; the host reads its time zone again at each change.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) : tz_(std::in_place, "TZ", tz) { tzset(); }
  ~TimeZone() {
    tz_.reset();  // the old value back
    tzset();
  }

 private:
  std::optional<EnvironmentSetting> tz_;
};

TEST(DateTexts, TheCurrentDateIsLocalTime) {
  // Far from UTC and not on a whole hour, so that local and UTC texts differ.
  for (const char* tz : {"ZVT-13:45", "ZVT+11:30"}) {
    TimeZone zone(tz);
    // The clock the dates are read from: time() reads a coarser one that
    // may still show the second before.
    auto Now = [] {
      struct timespec t;
      clock_gettime(CLOCK_REALTIME, &t);
      return t.tv_sec;
    };
    time_t before = Now();
    char date[ZV_DATE_TEXT_SIZE], clock[ZV_DATE_TEXT_SIZE];
    FormatCurrentDate(ZV_DATE_USA_TIME, date, clock);
    time_t after = Now();
    std::string got = std::string(date) + " " + clock;
    auto expected = [](time_t t) {
      struct tm local;
      localtime_r(&t, &local);
      char text[32];
      strftime(text, sizeof text, "%m-%d-%y %H:%M:%S", &local);
      return std::string(text);
    };
    if (before == after)
      EXPECT_EQ(got, expected(before)) << tz;
    else
      EXPECT_TRUE(got == expected(before) || got == expected(after)) << tz << " " << got;
  }
}

}  // namespace
