// The old Japanese lunisolar calendar and the six-day cycle (rokuyo): day
// numbers, the apparent longitudes of sun and moon from short trigonometric
// series, the searches for solar terms and new moons, and the lunar date.
// All arithmetic is double precision, angles in degrees; every routine is a
// pure function of its arguments.
#pragma once

#include <cstdint>

// A date in the Windows SYSTEMTIME layout, as the calendar keeps it.
struct CalDate {
  int16_t year, month, weekday, day, hour, minute, second, millisecond;
};
static_assert(sizeof(CalDate) == 16);

// The lunar date of one day, six 32-bit fields in this order.
struct CalLunar {
  int32_t year;    // lunar year
  int32_t leap;    // 1 in a leap month
  int32_t month;   // 1-12
  int32_t day;     // from 1
  int32_t length;  // days of the lunar month
  int32_t rokuyo;  // 0-5
};
static_assert(sizeof(CalLunar) == 24);

// A solar term found by a search: its day number and the sun's longitude there.
struct CalSolarTerm {
  double day;
  double longitude;
};

// Day numbers count days so that local midnight is a whole number; local time
// is 9 hours ahead of the astronomical scale. The calendar covers the years
// 1 to 9999: day numbers from kCalFirstDay up to (not including) kCalEndDay.
constexpr double kCalFirstDay = 1721425.0;  // 1 January of year 1, 00:00
constexpr double kCalEndDay = 5373484.0;    // the midnight after 31 December 9999
constexpr double kCalCentury = 2.7378507871321012e-05;  // 1 / 36525 days

// Names of the rokuyo by index, in Shift-JIS (CP932).
extern const char* const CalRokuyoNames[6];

double CalDateToJD(const CalDate* date);  // the day number of the date and time
// The Gregorian date and time of day number d into out; the weekday is that
// of the day number. 0 (out zeroed) when d is outside the calendar's years.
int CalJDToDate(double d, CalDate* out);
double CalNormAngle(double a);       // the angle brought into 0-360 (-360 gives 360)
double CalSunLongitude(double t);    // apparent longitude of the sun, t in Julian centuries
double CalMoonLongitude(double t);   // apparent longitude of the moon
// 1 when the sun's longitude passes angle a during the local day of d, else 0.
int CalSunCrosses(double d, double a);
// The last time at or before d when the sun's longitude was a multiple of 90
// (Nibun) or of 30 (Chu) degrees.
CalSolarTerm CalFindNibun(double d);
CalSolarTerm CalFindChu(double d);
double CalFindNewMoon(double d);  // the new moon the search from d settles on
// The lunar date of the day of d into out; 0 (out zeroed) when d is outside
// the calendar's years or the searches give no month that holds the day.
int CalLunarDate(double d, CalLunar* out);
int32_t CalRokuyo(int32_t month, int32_t day);  // (month + day - 2) mod 6, always 0-5
