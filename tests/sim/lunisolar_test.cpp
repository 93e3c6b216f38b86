/*
 * Checks day-number conversion, sun and moon longitudes, solar-term and new-moon searches and the
 * lunar dates built on them. The tests run from plain date conversion up to whole lunar dates, and
 * later ones reach their inputs through DayOf, so a fault in CalDateToJD shows up in many of them
 * at once. Expected values are mostly literals; two loops instead check properties over long runs
 * of days. The tests share constants and two small helpers but no mutable state, so they can run
 * in any order.
 */
#include "sim/lunisolar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Casts each part because brace initialisation refuses to narrow a non-constant int to int16_t.
// The 0 sits between month and day, and CalDateToJD reaches the expected numbers below without a
// real value there.
CalDate Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return CalDate{static_cast<int16_t>(year),   static_cast<int16_t>(month),  0,
                 static_cast<int16_t>(day),    static_cast<int16_t>(hour),   static_cast<int16_t>(minute),
                 static_cast<int16_t>(second), static_cast<int16_t>(millisecond)};
}

// Midnight at the start of the date, so the result is a whole number and callers add a fraction
// for the time of day.
double DayOf(int year, int month, int day) {
  const CalDate date = Date(year, month, day);
  return CalDateToJD(&date);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(LunisolarTest, DateToDayNumber) {
  struct Case {
    CalDate date;
    double day;
  };
  // Whole numbers fall on midnight, half a day below the astronomical Julian day: noon on 1
  // January 2000 is 2451544.5 here, not 2451545. The fractions are quarters and halves, exact in
  // binary, so EXPECT_EQ is fair. Gregorian leap rules run back to year 1, so 1500 has no 29
  // February.
  const Case cases[] = {
      {Date(2000, 1, 1), 2451544},
      {Date(2000, 1, 1, 12), 2451544.5},
      {Date(2000, 1, 1, 6), 2451544.25},
      {Date(1999, 12, 31), 2451543},
      {Date(2024, 2, 10), 2460350},
      {Date(2024, 2, 29), 2460369},
      {Date(2024, 3, 1), 2460370},
      {Date(1500, 3, 1), 2268982},
      {Date(1, 1, 1), 1721425},
      {Date(9999, 12, 31), 5373483},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalDateToJD(&c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  EXPECT_EQ(kCalFirstDay, DayOf(1, 1, 1));
  // The end bound is exclusive: it is the midnight after the last day.
  EXPECT_EQ(kCalEndDay, DayOf(9999, 12, 31) + 1);
}

TEST(LunisolarTest, DayNumberToDate) {
  struct Case {
    double day;
    int year, month, day_of_month, weekday, hour, minute, second, millisecond;
  };
  // Weekdays count from Sunday as 0, so Saturday 1 January 2000 gives 6.
  const Case cases[] = {
      {2451544, 2000, 1, 1, 6, 0, 0, 0, 0},
      {2451544.5, 2000, 1, 1, 6, 12, 0, 0, 0},
      {2451544.75, 2000, 1, 1, 6, 18, 0, 0, 0},
      {2460350, 2024, 2, 10, 6, 0, 0, 0, 0},
      {2460369, 2024, 2, 29, 4, 0, 0, 0, 0},
      {2460370, 2024, 3, 1, 5, 0, 0, 0, 0},
      // Days the raw arithmetic gives as a 30 February (weekday not checked: -1).
      {1734632, 37, 2, 28, -1, 0, 0, 0, 0},
      {2268981, 1500, 2, 28, -1, 0, 0, 0, 0},
      {2268982, 1500, 3, 1, -1, 0, 0, 0, 0},
      {2268983, 1500, 3, 2, -1, 0, 0, 0, 0},
      {1721425, 1, 1, 1, 1, 0, 0, 0, 0},
      {5373483.5, 9999, 12, 31, 5, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CalDate out;
    ASSERT_EQ(CalJDToDate(c.day, &out), 1) << c.day;
    EXPECT_EQ(out.year, c.year) << c.day;
    EXPECT_EQ(out.month, c.month) << c.day;
    EXPECT_EQ(out.day, c.day_of_month) << c.day;
    EXPECT_EQ(out.hour, c.hour) << c.day;
    EXPECT_EQ(out.minute, c.minute) << c.day;
    EXPECT_EQ(out.second, c.second) << c.day;
    EXPECT_EQ(out.millisecond, c.millisecond) << c.day;
    if (c.weekday >= 0) {
      EXPECT_EQ(out.weekday, c.weekday) << c.day;
    }
  }
}

TEST(LunisolarTest, DayNumbersOutsideTheCalendarAreRefused) {
  // NaN compares false with both bounds, so a check that only looks for d below the first day or
  // past the end would let it through.
  for (double d : {kCalFirstDay - 1, kCalFirstDay - 1e-6, kCalEndDay, 1e300, -1e300, kNaN, kInfinity, -kInfinity}) {
    // Starts with non-zero fields, so the zeros expected below prove that a refusal clears the
    // output.
    CalDate out = Date(2000, 1, 1, 1);
    EXPECT_EQ(CalJDToDate(d, &out), 0) << d;
    EXPECT_EQ(out.year, 0);
    EXPECT_EQ(out.month, 0);
    EXPECT_EQ(out.hour, 0);
    CalLunar lunar{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(CalLunarDate(d, &lunar), 0) << d;
    EXPECT_EQ(lunar.month, 0);
    EXPECT_EQ(lunar.length, 0);
  }
}

TEST(LunisolarTest, EveryDayOfTheCalendarComesBackToItsDayNumber) {
  // The added 0.75 is 18:00 exactly, so the time of day must survive both conversions as well as
  // the date.
  for (double d = kCalFirstDay; d < kCalEndDay; d += 1) {
    CalDate out;
    ASSERT_EQ(CalJDToDate(d + 0.75, &out), 1);
    ASSERT_EQ(CalDateToJD(&out), d + 0.75) << out.year << "-" << out.month << "-" << out.day;
  }
}

TEST(LunisolarTest, NormAngle) {
  struct Case {
    double angle, normal;
  };
  // Negative whole turns end on 360 while positive ones end on 0, so callers must accept both ends
  // of the circle.
  const Case cases[] = {
      {-30, 330}, {725, 5}, {-360, 360}, {0, 0}, {360, 0}, {359.5, 359.5}, {-725, 355}, {1080, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CalNormAngle(c.angle), c.normal) << c.angle;
}

TEST(LunisolarTest, Rokuyo) {
  struct Case {
    int32_t month, day, rokuyo;
  };
  // The index is month + day - 2 modulo 6, brought up to 0 or more: 12/30 gives 40 % 6 = 4, and
  // 0/0 gives -2, hence 4. The INT32 extremes give 0 only if the sum is wider than 32 bits.
  const Case cases[] = {
      {1, 1, 0}, {6, 1, 5}, {2, 1, 1}, {12, 30, 4}, {7, 3, 2},
      // Out of range: still an index of the name table.
      {0, 0, 4}, {-5, 1, 0}, {-5, 2, 1}, {INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CalRokuyo(c.month, c.day), c.rokuyo) << c.month << "/" << c.day;
  // The names are Shift-JIS bytes, spelled as escapes so the comparison does not depend on this
  // source file's encoding.
  EXPECT_STREQ(CalRokuyoNames[0], "\x90\xe6\x8f\x9f");  // 先勝
  EXPECT_STREQ(CalRokuyoNames[5], "\x90\xd4\x8c\xfb");  // 赤口
}

TEST(LunisolarTest, SunAndMoonLongitudes) {
  // Near the true apparent longitudes at 1 January 2000, 12:00 ...
  EXPECT_NEAR(CalSunLongitude(0), 280.37, 0.02);
  EXPECT_NEAR(CalMoonLongitude(0), 223.32, 0.02);
  // ... and pinned exactly, so that a changed term or order shows.
  EXPECT_EQ(CalSunLongitude(0), 280.37736249876195);
  EXPECT_EQ(CalMoonLongitude(0), 223.31392672513925);
  EXPECT_EQ(CalSunLongitude(0.25), 280.56291038279949);
  EXPECT_EQ(CalMoonLongitude(-1.5), 119.43827774906535);
}

TEST(LunisolarTest, SunCrosses) {
  // On 20 March 2024 the longitude runs from 359.5 to 0.5 degrees.
  const double c = kCalCentury;
  EXPECT_EQ(CalSunLongitude((2460389 - 2451545) * c + 3.4223134839151265e-06), 359.50550196962223);
  EXPECT_EQ(CalSunLongitude((2460390 - 2451545) * c + 3.4223134839151265e-06), 0.49900517198557282);
  struct Case {
    double day, angle;
    int crosses;
  };
  // A fraction in the day is dropped, and 360 means the same as 0. On 20 March the range is
  // 359.5055 to 0.4990, so 359.6 is crossed, while 359.4 lies before it and 0.5 just after. In
  // 2023 the equinox fell on 20 March in UTC, so the 21 March case needs a local day ahead of UTC.
  const Case cases[] = {
      {DayOf(2024, 3, 19), 0, 0},        {DayOf(2024, 3, 20), 0, 1},       {DayOf(2024, 3, 20) + 0.9, 0, 1},
      {DayOf(2024, 3, 21), 0, 0},        {DayOf(2024, 3, 20), 360, 1},     {DayOf(2024, 3, 20), 359.6, 1},
      {DayOf(2024, 3, 20), 359.4, 0},    {DayOf(2024, 3, 20), 0.5, 0},     {DayOf(2024, 9, 21), 180, 0},
      {DayOf(2024, 9, 22), 180, 1},      {DayOf(2024, 9, 23), 180, 0},     {DayOf(2023, 3, 21), 0, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(CalSunCrosses(k.day, k.angle), k.crosses) << k.day << " " << k.angle;
}

TEST(LunisolarTest, SolarTermsAndNewMoons) {
  // The vernal equinox of 2024, 20 March near noon local time.
  CalSolarTerm term = CalFindNibun(DayOf(2024, 3, 25));
  EXPECT_EQ(term.day, 2460389.4976526969);
  EXPECT_EQ(term.longitude, 0);
  term = CalFindNibun(DayOf(2024, 3, 20) + 0.4);  // before the equinox: the winter solstice
  EXPECT_EQ(std::trunc(term.day), DayOf(2023, 12, 22));
  EXPECT_EQ(term.longitude, 270);
  term = CalFindChu(DayOf(2024, 5, 1));
  EXPECT_EQ(term.day, 2460419.9509713016);  // 19 April
  EXPECT_EQ(term.longitude, 30);
  // The new moon of 10 February 2024, found from two days later.
  EXPECT_EQ(CalFindNewMoon(DayOf(2024, 2, 12)), 2460350.3341021212);
  // Searches fed a day number that is not a number end.
  EXPECT_TRUE(std::isnan(CalFindNewMoon(kNaN)));
  EXPECT_TRUE(std::isnan(CalFindNibun(kNaN).day));
  EXPECT_TRUE(std::isnan(CalFindChu(kNaN).day));
}

TEST(LunisolarTest, LunarDates) {
  struct Case {
    double day;
    CalLunar lunar;  // year, leap, month, day, length, rokuyo
  };
  // A leap month repeats the number before it, and its rokuyo uses that number too. In 2023 month
  // 2 ends on 21 March with day 30, the leap month takes the 29 days from 22 March, and month 3
  // opens on 20 April. The 10 February 2024 row is at midnight, before that day's new moon at
  // .334, yet is already day 1.
  const Case cases[] = {
      {DayOf(2000, 1, 1), {1999, 0, 11, 25, 30, 4}},
      {DayOf(1999, 2, 16), {1999, 0, 1, 1, 30, 0}},
      {DayOf(2024, 1, 1), {2023, 0, 11, 20, 29, 5}},   // month 11 of the year before
      {DayOf(2024, 2, 10), {2024, 0, 1, 1, 29, 0}},
      {DayOf(2024, 2, 10) + 0.99, {2024, 0, 1, 1, 29, 0}},
      {DayOf(2023, 3, 21), {2023, 0, 2, 30, 30, 0}},
      {DayOf(2023, 3, 22), {2023, 1, 2, 1, 29, 1}},    // leap 2nd month
      {DayOf(2023, 4, 20), {2023, 0, 3, 1, 30, 2}},
      {DayOf(2020, 5, 23), {2020, 1, 4, 1, 29, 3}},    // leap 4th month
      {DayOf(2020, 6, 21), {2020, 0, 5, 1, 30, 4}},
      {DayOf(2025, 7, 25), {2025, 1, 6, 1, 29, 5}},    // leap 6th month
      {DayOf(2025, 8, 23), {2025, 0, 7, 1, 30, 0}},
      {DayOf(2024, 3, 20), {2024, 0, 2, 11, 30, 5}},
      {DayOf(2024, 9, 22), {2024, 0, 8, 20, 30, 2}},
  };
  for (const Case& c : cases) {
    CalLunar out;
    ASSERT_EQ(CalLunarDate(c.day, &out), 1) << c.day;
    // Compares raw bytes, so a member added to CalLunar is covered too, but any padding it brings
    // could differ between equal values.
    EXPECT_EQ(std::memcmp(&out, &c.lunar, sizeof out), 0)
        << c.day << ": " << out.year << " " << out.leap << " " << out.month << " " << out.day << " "
        << out.length << " " << out.rokuyo;
  }
  CalLunar out;
  // At the two ends only success is asked for; the lunar dates themselves are not pinned.
  EXPECT_EQ(CalLunarDate(kCalFirstDay, &out), 1);
  EXPECT_EQ(CalLunarDate(kCalEndDay - 0.5, &out), 1);
}

// Day by day the lunar date steps on by one, or starts a month after the
// last day of the one before; a new moon's day is day 1.
TEST(LunisolarTest, LunarDatesStepDayByDay) {
  CalLunar previous{};
  // The span includes the leap months of 2020, 2023 and 2025.
  for (double d = DayOf(2019, 1, 1); d <= DayOf(2026, 12, 31); d += 1) {
    CalLunar lunar;
    ASSERT_EQ(CalLunarDate(d, &lunar), 1) << d;
    ASSERT_TRUE(lunar.length == 29 || lunar.length == 30) << d;
    ASSERT_EQ(lunar.rokuyo, CalRokuyo(lunar.month, lunar.day));
    // Month 0 marks the first pass, when there is no earlier day to compare with.
    if (previous.month != 0) {
      const bool same_month = lunar.month == previous.month && lunar.leap == previous.leap &&
                              lunar.length == previous.length && lunar.day == previous.day + 1;
      // Does not look at the new month's number or leap flag; the fixed cases in LunarDates cover
      // those.
      const bool next_month = lunar.day == 1 && previous.day == previous.length;
      ASSERT_TRUE(same_month || next_month) << d;
    }
    // Searches from the end of the day, because a search from d itself would miss a new moon later
    // that day: for 2460350.334 it must start after .334. Truncating the result then tells whether
    // the new moon fell on day d.
    if (std::trunc(CalFindNewMoon(d + 0.999)) == d) {
      ASSERT_EQ(lunar.day, 1) << d;
    }
    previous = lunar;
  }
}

}  // namespace
