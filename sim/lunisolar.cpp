// The lunisolar calendar: low-precision series for the sun and the moon, and
// the searches that place solar terms, new moons and lunar months on them.
#include "sim/lunisolar.h"

#include <cmath>

namespace {

// One series term: amplitude x cos(rate x T + phase), in degrees.
struct SeriesTerm {
  double amplitude, rate, phase;
};

const SeriesTerm kSunTerms[14] = {
    {0.0004, 31557, 161},
    {0.0004, 29930, 48},
    {0.0005, 2281, 221},
    {0.0005, 155, 118},
    {0.0006, 33718, 316},
    {0.0007, 9038, 64},
    {0.0007, 3035, 110},
    {0.0007, 65929, 45},
    {0.0013, 22519, 352},
    {0.0015, 45038, 254},
    {0.0018, 445267, 208},
    {0.0018, 19, 159},
    {0.002, 32964, 158},
    {0.02, 71998.1, 265.1},
};

const SeriesTerm kMoonTerms[61] = {
    {0.0003, 2322131, 191},
    {0.0003, 4067, 70},
    {0.0003, 549197, 220},
    {0.0003, 1808933, 58},
    {0.0003, 349472, 337},
    {0.0003, 381404, 354},
    {0.0003, 958465, 340},
    {0.0004, 12006, 187},
    {0.0004, 39871, 223},
    {0.0005, 509131, 242},
    {0.0005, 1745069, 24},
    {0.0005, 1908795, 90},
    {0.0006, 2258267, 156},
    {0.0006, 111869, 38},
    {0.0007, 27864, 127},
    {0.0007, 485333, 186},
    {0.0007, 405201, 50},
    {0.0007, 790672, 114},
    {0.0008, 1403732, 98},
    {0.0009, 858602, 129},
    {0.0011, 1920802, 186},
    {0.0012, 1267871, 249},
    {0.0016, 1856938, 152},
    {0.0018, 401329, 274},
    {0.0021, 341337, 16},
    {0.0021, 71998, 85},
    {0.0021, 990397, 357},
    {0.0022, 818536, 151},
    {0.0023, 922466, 163},
    {0.0024, 99863, 122},
    {0.0026, 1379739, 17},
    {0.0027, 918399, 182},
    {0.0028, 1934, 145},
    {0.0037, 541062, 259},
    {0.0038, 1781068, 21},
    {0.004, 133, 29},
    {0.004, 1844932, 56},
    {0.004, 1331734, 283},
    {0.005, 481266, 205},
    {0.0052, 31932, 107},
    {0.0068, 926533, 323},
    {0.0079, 449334, 188},
    {0.0085, 826671, 111},
    {0.01, 1431597, 315},
    {0.0107, 1303870, 246},
    {0.011, 489205, 142},
    {0.0125, 1443603, 52},
    {0.0154, 75870, 41},
    {0.0304, 513197.9, 222.5},
    {0.0347, 445267.1, 27.9},
    {0.0409, 441199.8, 47.4},
    {0.0458, 854535.2, 148.2},
    {0.0533, 1367733.1, 280.7},
    {0.0571, 377336.3, 13.2},
    {0.0588, 63863.5, 124.2},
    {0.1144, 966404, 276.5},
    {0.1851, 35999.05, 87.53},
    {0.2136, 954397.74, 179.93},
    {0.6583, 890534.22, 145.7},
    {1.274, 413335.35, 10.74},
    {6.2888, 477198.868, 44.963},
};

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kOneSecond = 1.0 / 86400.0;  // convergence bound of the searches, in days
// The Nibun and Chu searches converge in a few steps; the bound only stops a
// search that cannot (it is fed a day number that is not finite).
constexpr int kTermSearchLimit = 100;

double SeriesTermValue(const SeriesTerm& term, double t) {
  return term.amplitude * std::cos(CalNormAngle(term.rate * t + term.phase) * kRadiansPerDegree);
}

// Julian centuries from 1 January 2000, 12:00 (astronomical) of the local day
// t1 and the fraction t2 of it (counted from 9:00 local time).
double CenturiesOf(double t1, double t2) {
  return (t2 + 0.5) * kCalCentury + (t1 - 2451545) * kCalCentury;
}

bool InCalendar(double d) {
  return d >= kCalFirstDay && d < kCalEndDay;  // false for NaN too
}

bool IsGregorianLeapYear(double year) {
  return std::fmod(year, 400) == 0 || (std::fmod(year, 4) == 0 && std::fmod(year, 100) != 0);
}

CalSolarTerm FindSolarTerm(double d, double step) {
  double t1 = std::trunc(d);
  double t2 = d - t1 - 0.375;
  const double target = step * std::trunc(CalSunLongitude(CenturiesOf(t1, t2)) / step);
  for (int k = 0; k < kTermSearchLimit; k++) {
    double x = CalSunLongitude(CenturiesOf(t1, t2)) - target;
    if (x > 180) {
      x = x - 360;
    } else if (x < -180) {
      x = x + 360;
    }
    const double dt = x * 1.0144444444444445;  // 365.2 / 360 days per degree
    const double dt1 = std::trunc(dt);
    const double dt2 = dt - dt1;
    t1 = t1 - dt1;
    t2 = t2 - dt2;
    if (t2 < 0) {
      t2 = t2 + 1;
      t1 = t1 - 1;
    }
    if (std::fabs(dt1 + dt2) <= kOneSecond) break;
  }
  return CalSolarTerm{t2 + t1 + 0.375, target};
}

}  // namespace

const char* const CalRokuyoNames[6] = {
    "\x90\xe6\x8f\x9f",  // 先勝
    "\x97\x46\x88\xf8",  // 友引
    "\x90\xe6\x95\x89",  // 先負
    "\x95\xa7\x96\xc5",  // 仏滅
    "\x91\xe5\x88\xc0",  // 大安
    "\x90\xd4\x8c\xfb",  // 赤口
};

double CalDateToJD(const CalDate* date) {
  int32_t year = date->year;
  int32_t month = date->month;
  if (month < 3) {
    year = year - 1;
    month = month + 12;
  }
  const double whole = std::trunc(365.25 * year) + std::trunc(0.0025 * year) - std::trunc(0.01 * year) +
                       std::trunc(30.59 * (month - 2)) + 1721088 + date->day;
  return whole + date->hour * 0.041666666666666664 + date->minute * 0.0006944444444444445 +
         date->second * 1.1574074074074073e-05 + date->millisecond * 1.1574074074074074e-08;
}

int CalJDToDate(double d, CalDate* out) {
  *out = CalDate{};
  if (!InCalendar(d)) return 0;
  const double x0 = std::trunc(d + 68570);
  const double x1 = std::trunc(x0 * 2.7379070069885075e-05);
  const double x2 = x0 - std::trunc(36524.25 * x1 + 0.75);
  const double x3 = std::trunc((x2 + 1) * 0.002737907006988508);
  const double x4 = x2 - std::trunc(365.25 * x3) + 31;
  const double x5 = std::trunc(x4 * 0.032690421706440015);
  const double x6 = std::trunc(x5 * 0.09090909090909091);
  double day = x4 - std::trunc(30.59 * x5);
  double month = x5 - 12 * x6 + 2;
  const double year = 100 * x1 + x3 + x6 - 4900;
  // The stored reciprocals fall just short at some month and century starts:
  // a 28 February can come out as the 29th or 30th of a year with no leap day,
  // and in 1500 and 7900 the 1 March does as well; that day is told apart by
  // the day number of 28 February.
  if (month == 2 && day > 28) {
    if (IsGregorianLeapYear(year)) {
      day = 29;
    } else {
      day = 28;
      const CalDate february28{static_cast<int16_t>(year), 2, 0, 28, 0, 0, 0, 0};
      if (CalDateToJD(&february28) != std::trunc(d)) {
        month = 3;
        day = 1;
      }
    }
  }

  double f = (d - std::trunc(d)) * 86400000;
  const double hour = std::trunc(f * 2.7777777777777776e-07);
  f = f - hour * 3600000.0;
  const double minute = std::trunc(f * 1.6666666666666667e-05);
  f = f - minute * 60000.0;
  const double second = std::trunc(f * 0.001);
  const double millisecond = std::trunc(f - second * 1000);

  out->year = static_cast<int16_t>(year);
  out->month = static_cast<int16_t>(month);
  out->day = static_cast<int16_t>(day);
  // Midnight of day number 2451544 (1 January 2000) was a Saturday.
  out->weekday = static_cast<int16_t>(static_cast<int64_t>(std::trunc(d) + 2) % 7);
  out->hour = static_cast<int16_t>(hour);
  out->minute = static_cast<int16_t>(minute);
  out->second = static_cast<int16_t>(second);
  out->millisecond = static_cast<int16_t>(millisecond);
  return 1;
}

double CalNormAngle(double a) {
  if (a >= 0) return a - 360 * std::trunc(a / 360);
  const double magnitude = std::fabs(a);
  return 360 - (magnitude - 360 * std::trunc(magnitude / 360));
}

double CalSunLongitude(double t) {
  double sum = 0;
  for (const SeriesTerm& term : kSunTerms) sum += SeriesTermValue(term, t);
  const double anomaly = std::cos(CalNormAngle(35999.05 * t + 267.52) * kRadiansPerDegree);
  sum = sum - 0.0048 * t * anomaly + 1.9147 * anomaly;
  const double mean = CalNormAngle(CalNormAngle(36000.7695 * t) + 280.4659);
  return CalNormAngle(sum + mean);
}

double CalMoonLongitude(double t) {
  double sum = 0;
  for (const SeriesTerm& term : kMoonTerms) sum += SeriesTermValue(term, t);
  const double mean = CalNormAngle(CalNormAngle(481267.8809 * t) + 218.3162);
  return CalNormAngle(sum + mean);
}

int CalSunCrosses(double d, double a) {
  const double n = std::trunc(d);
  // 3.4223134839151265e-06 centuries: from 12:00 astronomical to local midnight.
  const double l1 = CalSunLongitude((n - 2451545) * kCalCentury + 3.4223134839151265e-06);
  const double l2 = CalSunLongitude((n + 1 - 2451545) * kCalCentury + 3.4223134839151265e-06);
  a = CalNormAngle(a);
  if (l2 >= l1) return l1 <= a && a < l2 ? 1 : 0;
  return a >= l1 || a < l2 ? 1 : 0;  // the longitude wrapped through 360 during the day
}

CalSolarTerm CalFindNibun(double d) { return FindSolarTerm(d, 90); }

CalSolarTerm CalFindChu(double d) { return FindSolarTerm(d, 30); }

double CalFindNewMoon(double d) {
  double t1 = std::trunc(d);
  double t2 = d - t1 - 0.375;
  for (int k = 1;; k++) {
    const double t = CenturiesOf(t1, t2);
    const double ls = CalSunLongitude(t);
    const double lm = CalMoonLongitude(t);
    double x = lm - ls;
    if (k == 1 && x < 0) {
      x = CalNormAngle(x);
    } else if (ls >= 0 && ls <= 20 && lm >= 300) {
      x = 360 - CalNormAngle(x);
    } else if (std::fabs(x) > 40) {
      x = CalNormAngle(x);
    }
    const double dt = x * 0.08202941388888889;  // 29.530589 / 360 days per degree
    const double dt1 = std::trunc(dt);
    const double dt2 = dt - dt1;
    t1 = t1 - dt1;
    t2 = t2 - dt2;
    if (t2 < 0) {
      t2 = t2 + 1;
      t1 = t1 - 1;
    }
    // Written as "not converged" so that a search fed NaN ends too.
    const bool converged = std::fabs(dt1 + dt2) <= kOneSecond;
    if (k == 15 && !converged) {
      t1 = std::trunc(d - 26);
      t2 = 0;
    }
    if (k > 30 && !converged) {
      t1 = d;
      t2 = 0;
      break;
    }
    if (converged) break;
  }
  return t2 + t1 + 0.375;
}

int CalLunarDate(double d, CalLunar* out) {
  *out = CalLunar{};
  if (!InCalendar(d)) return 0;

  CalSolarTerm terms[4];
  terms[0] = CalFindNibun(d);
  for (int i = 1; i < 4; i++) terms[i] = CalFindChu(terms[i - 1].day + 32);

  // Five new moons from the one at the Nibun on; a sixth, found only when the
  // day falls in the last of the five months, gives that month its length.
  double moons[6];
  moons[0] = CalFindNewMoon(terms[0].day);
  for (int i = 1; i <= 4; i++) {
    moons[i] = CalFindNewMoon(moons[i - 1] + 30);
    if (std::fabs(std::trunc(moons[i - 1]) - std::trunc(moons[i])) <= 26) {
      moons[i] = CalFindNewMoon(moons[i - 1] + 35);
    }
  }
  const double nibunDay = std::trunc(terms[0].day);
  if (std::trunc(moons[1]) <= nibunDay) {
    for (int i = 0; i < 4; i++) moons[i] = moons[i + 1];
    moons[4] = CalFindNewMoon(moons[3] + 35);
  } else if (std::trunc(moons[0]) > nibunDay) {
    for (int i = 4; i > 0; i--) moons[i] = moons[i - 1];
    moons[0] = CalFindNewMoon(moons[0] - 27);
  }

  bool leap = std::trunc(moons[4]) <= std::trunc(terms[3].day);
  int32_t number[5], leapFlag[5];
  double start[6];
  number[0] = static_cast<int32_t>(std::trunc(terms[0].longitude / 30)) + 2;
  if (number[0] > 12) number[0] -= 12;
  leapFlag[0] = 0;
  start[0] = std::trunc(moons[0]);
  for (int i = 1; i <= 4; i++) {
    if (leap && i != 1) {
      const double term = std::trunc(terms[i - 1].day);
      if (term <= std::trunc(moons[i - 1]) || term >= std::trunc(moons[i])) {
        // The month holds no principal term: it repeats the number before it.
        number[i - 1] = number[i - 2];
        leapFlag[i - 1] = 1;
        leap = false;
      }
    }
    number[i] = number[i - 1] + 1;
    if (number[i] > 12) number[i] -= 12;
    leapFlag[i] = 0;
    start[i] = std::trunc(moons[i]);
  }

  const double n = std::trunc(d);
  int month = 4;
  for (int i = 0; i <= 4; i++) {
    if (start[i] > n) {
      month = i - 1;
      break;
    }
    if (start[i] == n) {
      month = i;
      break;
    }
  }
  if (month < 0) return 0;  // the searches placed the first month after the day
  if (month == 4) {
    moons[5] = CalFindNewMoon(moons[4] + 30);
    if (std::fabs(std::trunc(moons[4]) - std::trunc(moons[5])) <= 26) moons[5] = CalFindNewMoon(moons[4] + 35);
    start[5] = std::trunc(moons[5]);
  }
  const double length = start[month + 1] - start[month];
  if (!(length > 0 && length < 60) || n - start[month] >= length) return 0;

  CalDate gregorian;
  CalJDToDate(d, &gregorian);
  out->leap = leapFlag[month];
  out->month = number[month];
  out->day = static_cast<int32_t>(n - start[month]) + 1;
  out->length = static_cast<int32_t>(length);
  out->year = gregorian.year;
  if (out->month > 9 && out->month > gregorian.month) out->year -= 1;
  out->rokuyo = CalRokuyo(out->month, out->day);
  return 1;
}

int32_t CalRokuyo(int32_t month, int32_t day) {
  const int64_t r = (static_cast<int64_t>(month) + day - 2) % 6;
  return static_cast<int32_t>(r < 0 ? r + 6 : r);
}
