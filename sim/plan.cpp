/*
 * Keeps a list of dated plan entries read from text files and works out which of them fall on a
 * given day. PlanOpen loads the list through PlanLoad and PlanParse, sets the current day and one
 * shown day, and hands over to PlanBuildDays, which evaluates the days with their neighbours and
 * adds the rokuyo. Scripts reach the shared calendar Plan through PlanEvtCtrl, which moves or sets
 * its dates from registers, rebuilds the days and writes fields back. The days hold indices into
 * the entry list, so they must be rebuilt after the list changes. The date arithmetic underneath
 * works on day numbers, where 1 January of year 1 is 1.
 */
#include "sim/plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/file.h"
#include "platform/clock.h"
#include "script/registers.h"

// The one calendar that PlanEvtCtrl, PlanReset and PlanSetFolders work on; the other routines take
// the calendar as an argument.
PlanCtx Plan;

// Pairs a recurrence code, as FallsOn tests it, with its Shift-JIS label. The codes 0x50 to 0x53,
// which FallsOn also knows, have no row here.
const PlanRecurName PlanRecurTable[38] = {
    {0x00, "\x8e\x77\x92\xe8\x93\xfa\x8e\x9e"},                              // 指定日時
    {0x10, "\x96\x88\x94\x4e"},                                              // 毎年
    {0x12, "\x96\x88\x94\x4e\x81\x9b\x8c\x8e\x91\xe6\x81\x7e\x81\xa2\x97\x6a"},  // 毎年○月第×△曜
    {0x20, "\x96\x88\x8c\x8e"},                                              // 毎月
    {0x21, "\x96\x88\x8c\x8e\x28\x96\x96\x94\xf6\x91\x8a\x91\xce\x29"},      // 毎月(末尾相対)
    {0x22, "\x96\x88\x8c\x8e\x91\xe6\x81\x7e\x81\xa2\x97\x6a"},              // 毎月第×△曜
    {0x30, "\x96\x88\x8f\x54"},                                              // 毎週
    {0x31, "\x82\x51\x8f\x54\x96\x88"},                                      // ２週毎
    {0x32, "\x82\x52\x8f\x54\x96\x88"},
    {0x33, "\x82\x53\x8f\x54\x96\x88"},
    {0x34, "\x82\x54\x8f\x54\x96\x88"},
    {0x35, "\x82\x55\x8f\x54\x96\x88"},
    {0x36, "\x82\x56\x8f\x54\x96\x88"},
    {0x37, "\x82\x57\x8f\x54\x96\x88"},
    {0x38, "\x82\x58\x8f\x54\x96\x88"},                                      // ９週毎
    {0x39, "\x82\x50\x82\x4f\x8f\x54\x96\x88"},                              // １０週毎
    {0x3a, "\x82\x50\x82\x50\x8f\x54\x96\x88"},
    {0x3b, "\x82\x50\x82\x51\x8f\x54\x96\x88"},
    {0x3c, "\x82\x50\x82\x52\x8f\x54\x96\x88"},
    {0x3d, "\x82\x50\x82\x53\x8f\x54\x96\x88"},
    {0x3e, "\x82\x50\x82\x54\x8f\x54\x96\x88"},
    {0x3f, "\x82\x50\x82\x55\x8f\x54\x96\x88"},                              // １６週毎
    {0x40, "\x96\x88\x93\xfa"},                                              // 毎日
    {0x41, "\x82\x51\x93\xfa\x96\x88"},                                      // ２日毎
    {0x42, "\x82\x52\x93\xfa\x96\x88"},
    {0x43, "\x82\x53\x93\xfa\x96\x88"},
    {0x44, "\x82\x54\x93\xfa\x96\x88"},
    {0x45, "\x82\x55\x93\xfa\x96\x88"},
    {0x46, "\x82\x56\x93\xfa\x96\x88"},
    {0x47, "\x82\x57\x93\xfa\x96\x88"},
    {0x48, "\x82\x58\x93\xfa\x96\x88"},                                      // ９日毎
    {0x49, "\x82\x50\x82\x4f\x93\xfa\x96\x88"},                              // １０日毎
    {0x4a, "\x82\x50\x82\x50\x93\xfa\x96\x88"},
    {0x4b, "\x82\x50\x82\x51\x93\xfa\x96\x88"},
    {0x4c, "\x82\x50\x82\x52\x93\xfa\x96\x88"},
    {0x4d, "\x82\x50\x82\x53\x93\xfa\x96\x88"},
    {0x4e, "\x82\x50\x82\x54\x93\xfa\x96\x88"},
    {0x4f, "\x82\x50\x82\x55\x93\xfa\x96\x88"},                              // １６日毎
};

// Indexed by CalDate's weekday, where 0 is Sunday.
const char* const PlanWeekdayNames[7] = {
    "\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85", "\x96\xd8", "\x8b\xe0", "\x93\x79",  // 日月火水木金土
};

namespace {

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of a common year before each month; users add the leap day themselves for months after
// February.
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// C++ division cuts toward zero, which would carry negative fields the wrong way. Here
// FloorDiv(-1, 12) is -1 and FloorMod(-1, 12) is 11, so month 0 becomes December of the year
// before.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

bool LeapYear(int64_t y) { return FloorMod(y, 400) == 0 || (FloorMod(y, 4) == 0 && FloorMod(y, 100) != 0); }

// Days before 1 January of year y (proleptic Gregorian, floor division so
// that years before 1 continue the count).
int64_t DaysBeforeYear(int64_t y) {
  int64_t p = y - 1;
  return 365 * p + FloorDiv(p, 4) - FloorDiv(p, 100) + FloorDiv(p, 400);
}

// Day number of (y, m, d) with m in 1-12 and any d; 0001-01-01 is 1.
int64_t DayNumber(int64_t y, int m, int64_t d) {
  // Since d may be outside the month, day 32 of March simply counts on to 1 April, and day 0 is
  // the last day of February.
  return DaysBeforeYear(y) + kDaysBeforeMonth[m - 1] + (m > 2 && LeapYear(y) ? 1 : 0) + d;
}

// 3652059, the upper bound to which every date result in this file is clamped.
const int64_t kLastDay = DayNumber(9999, 12, 31);

// The date of day number n (1 .. kLastDay).
void FromDayNumber(int64_t n, int16_t* year, int16_t* month, int16_t* day) {
  // 400 years hold 146097 days, so this guess can miss by a year near a year's end and the two
  // loops correct it. Day 1461 (31 December of year 4) gives a guess of 5; 1461 days lie before
  // year 5, so y steps back to 4 and rest becomes 366.
  int64_t y = (n * 400) / 146097 + 1;
  while (DaysBeforeYear(y + 1) < n) ++y;
  while (DaysBeforeYear(y) >= n) --y;
  int64_t rest = n - DaysBeforeYear(y);  // 1-366
  // Walks back from December to the first month with fewer than rest days before it. In a leap
  // year rest 60 fails for March (59 + 1 days before it) and stops at February, giving the 29th.
  int m = 12;
  while (m > 1 && kDaysBeforeMonth[m - 1] + (m > 2 && LeapYear(y) ? 1 : 0) >= rest) --m;
  *year = static_cast<int16_t>(y);
  *month = static_cast<int16_t>(m);
  *day = static_cast<int16_t>(rest - kDaysBeforeMonth[m - 1] - (m > 2 && LeapYear(y) ? 1 : 0));
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Day number of a date's year, month and day brought into range; time ignored.
int64_t DateDayNumber(const CalDate* date) {
  // Counting months from 0 lets the floor division carry whole years: month 14 of 2004 becomes
  // February 2005.
  int64_t m0 = int64_t{date->month} - 1;
  int64_t y = int64_t{date->year} + FloorDiv(m0, 12);
  int m = static_cast<int>(FloorMod(m0, 12)) + 1;
  return Clamp(DayNumber(y, m, date->day), 1, kLastDay);
}

// The lead byte ranges of two-byte Shift-JIS characters; the bytes between them, 0xa0 to 0xdf,
// stand alone.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }
bool IsWordByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }


void EvalWorkDays(PlanCtx* calendar, PlanDay* work, int n) {
  // Runs forward so that each day sees the finished attributes of the day before it. The day after
  // has not been evaluated yet, so rules that need both neighbours can match only when
  // PlanBuildDays evaluates a day again against this finished row.
  for (int i = 0; i < n; ++i) PlanEvalDay(&work[i], calendar, i > 0 ? &work[i - 1] : nullptr, i + 1 < n ? &work[i + 1] : nullptr);
}

// Gives 0 when CalLunarDate finds no lunar date, because it zeroes its output then.
int32_t LunarRokuyo(const CalDate* date) {
  CalLunar lunar{};
  CalLunarDate(CalDateToJD(date), &lunar);
  return lunar.rokuyo;
}

// Line counter for the parser's messages, moving forward only.
struct LineCounter {
  // Remembers the last position asked for, so the text is scanned once in total. Positions must
  // not go backwards: an earlier one would get the line of the later one.
  const char* at;
  int line;
  int LineOf(const char* p) {
    for (; at < p; ++at)
      if (*at == '\n') ++line;
    return line;
  }
};

}  // namespace

// A month outside 1-12 gives 0 days.
int32_t CalDaysInMonth(const CalDate* date) {
  if (date->month < 1 || date->month > 12) return 0;
  if (date->month == 2 && LeapYear(date->year)) return 29;
  return kMonthDays[date->month - 1];
}

// Ignores the time and the weekday, so two moments of one day have the same count and a difference
// of counts is a number of days.
int64_t CalDayCount(const CalDate* date) { return DateDayNumber(date); }

// Carries each unit into the next larger one, from milliseconds up to days, then turns the day
// number back into a date. Minute -1 at 00:00 on 31 March becomes 23:59 on the 30th. The fields
// come in by value, so out may be the very date they were taken from, as in CalNormalize.
void CalNormalizeWide(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                      int64_t millisecond, CalDate* out) {
  // Far outside the calendar's years nothing below can bring a date back:
  // the bounds keep every product within 64 bits.
  constexpr int64_t kFar = int64_t{1} << 40;
  year = Clamp(year, -kFar, kFar);
  month = Clamp(month, -kFar, kFar);
  day = Clamp(day, -kFar, kFar);
  hour = Clamp(hour, -kFar, kFar);
  minute = Clamp(minute, -kFar, kFar);
  second = Clamp(second, -kFar, kFar);
  millisecond = Clamp(millisecond, -kFar, kFar);

  int64_t m0 = month - 1;
  // The month must be settled first, since DayNumber looks it up in a table of 12. The tighter
  // bound on the year, 2^28, is still far beyond the calendar and keeps 365 times the year small.
  year = Clamp(year + FloorDiv(m0, 12), -kFar / 4096, kFar / 4096);
  int m = static_cast<int>(FloorMod(m0, 12)) + 1;
  second += FloorDiv(millisecond, 1000);
  millisecond = FloorMod(millisecond, 1000);
  minute += FloorDiv(second, 60);
  second = FloorMod(second, 60);
  hour += FloorDiv(minute, 60);
  minute = FloorMod(minute, 60);
  day += FloorDiv(hour, 24);
  hour = FloorMod(hour, 24);

  int64_t n = DayNumber(year, m, day);
  // A date before the calendar becomes its first moment and one after it its last, with the time
  // set to match rather than kept.
  if (n < 1) {
    n = 1;
    hour = minute = second = millisecond = 0;
  } else if (n > kLastDay) {
    n = kLastDay;
    hour = 23;
    minute = second = 59;
    millisecond = 999;
  }
  FromDayNumber(n, &out->year, &out->month, &out->day);
  out->hour = static_cast<int16_t>(hour);
  out->minute = static_cast<int16_t>(minute);
  out->second = static_cast<int16_t>(second);
  out->millisecond = static_cast<int16_t>(millisecond);
  // Day 1 was a Monday, so the remainder by 7 counts from Sunday as 0.
  out->weekday = static_cast<int16_t>(n % 7);
}

// The weekday passed in plays no part; it is worked out anew from the date.
int CalNormalize(CalDate* date) {
  if (!date) return 0;
  CalNormalizeWide(date->year, date->month, date->day, date->hour, date->minute, date->second, date->millisecond,
                   date);
  return 1;
}

// Moves the stored weekday by n instead of deriving it, so it must be right beforehand. From a
// Sunday, n of -15 gives FloorMod(-15, 7) = 6, a Saturday. The time of day stays as it is.
void CalAddDays(CalDate* date, int64_t n) {
  // A move by more than the whole calendar ends at its edge anyway, and the bound keeps the sums
  // from overflowing.
  n = Clamp(n, -kLastDay, kLastDay);
  date->weekday = static_cast<int16_t>(FloorMod(int64_t{date->weekday} + n, 7));
  int64_t d = Clamp(DateDayNumber(date) + n, 1, kLastDay);
  FromDayNumber(d, &date->year, &date->month, &date->day);
}

// ---------------------------------------------------------------------------
// Entry list and plan file

void PlanReset() {
  // PlanClose frees the days and the entry texts but keeps the entry array, so that is freed here
  // before the assignment drops the pointer. The folders are cleared as well.
  PlanClose(&Plan);
  std::free(Plan.entries);
  Plan = PlanCtx{};
}

// A null folder counts as empty and an overlong one is cut. The names take effect at the next
// PlanLoad.
void PlanSetFolders(const char* first, const char* second) {
  std::snprintf(Plan.firstFolder, sizeof Plan.firstFolder, "%s", first ? first : "");
  std::snprintf(Plan.secondFolder, sizeof Plan.secondFolder, "%s", second ? second : "");
}

static char* CopyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Appends a copy of the entry with its own copy of the text. The array grows from 16 by doubling
// and may move, so pointers to entries do not outlast a call. Returns 0, with the list unchanged,
// when it cannot grow.
int PlanListAdd(PlanCtx* calendar, const PlanEntry* entry, const char* longText) {
  if (calendar->entryCount == calendar->entryCapacity) {
    int32_t grown = calendar->entryCapacity ? calendar->entryCapacity * 2 : 16;
    auto* list = static_cast<PlanEntry*>(std::realloc(calendar->entries, sizeof(PlanEntry) * grown));
    if (!list) return 0;
    calendar->entries = list;
    calendar->entryCapacity = grown;
  }
  PlanEntry* e = &calendar->entries[calendar->entryCount++];
  *e = *entry;
  e->shortText[kPlanShortTextSize - 1] = 0;
  // The copied struct still carries the caller's pointer, which PlanListClear would otherwise
  // free. The list stores its own copy of the long text or, when that is empty or null, of the
  // short one; with both empty the pointer stays null.
  e->text = nullptr;
  if (longText && longText[0]) e->text = CopyText(longText);
  else if (e->shortText[0]) e->text = CopyText(e->shortText);
  return 1;
}

// Frees the texts but keeps the array and its capacity for the next load.
void PlanListClear(PlanCtx* calendar) {
  for (int32_t i = 0; i < calendar->entryCount; ++i) std::free(calendar->entries[i].text);
  calendar->entryCount = 0;
}

void PlanListFree(PlanCtx* calendar) {
  PlanListClear(calendar);
  std::free(calendar->entries);
  calendar->entries = nullptr;
  calendar->entryCapacity = 0;
}

// Skips any run of white space and // comments and stops at the terminating 0; a single slash is
// left standing as the start of a token.
const char* PlanSkipSpace(const char* p) {
  for (;;) {
    while (IsSpace(static_cast<uint8_t>(*p))) ++p;
    if (p[0] == '/' && p[1] == '/') {
      while (*p && *p != '\n') ++p;
      continue;
    }
    return p;
  }
}

// Walks the token at p, decoding into out when given (room bytes, cut at a
// character boundary); returns the raw length and the decoded one.
static int ScanToken(const char* p, char* out, int room, int* decoded) {
  auto s = reinterpret_cast<const uint8_t*>(p);
  int len = 0, n = 0, written = 0;
  bool cut = false;
  auto put = [&](const uint8_t* bytes, int count) {
    // Counts the full decoded length even after the output is cut, so a caller can tell that its
    // buffer was too small.
    n += count;
    if (!out || cut) return;
    if (written + count > room - 1) {
      // Once a character does not fit, nothing more is written; otherwise a one-byte character
      // could slip in after a dropped two-byte one.
      cut = true;
      return;
    }
    std::memcpy(out + written, bytes, count);
    written += count;
  };
  if (s[0] == '"') {
    len = 1;
    while (s[len] && s[len] != '"') {
      uint8_t c = s[len];
      // Must be tested before the backslash: the second byte of a Shift-JIS character can be 0x5c
      // and must not start an escape.
      if (IsLeadByte(c) && s[len + 1]) {
        put(s + len, 2);
        len += 2;
      } else if (c == '\\' && s[len + 1]) {
        uint8_t e = s[len + 1];
        if (e == 'n' || e == 'N') {
          static const uint8_t crlf[2] = {'\r', '\n'};
          // Two raw characters become two bytes. No escape decodes to more bytes than it takes up
          // in the source, which is what lets PlanCopyToken size its output by the raw length.
          put(crlf, 2);
          len += 2;
        } else if (e == 't' || e == 'T') {
          static const uint8_t tab = '\t';
          put(&tab, 1);
          len += 2;
        } else if (IsLeadByte(e) && s[len + 2]) {
          put(s + len + 1, 2);
          len += 3;
        } else {
          // Any other escaped character stands for itself, so \" puts a quote into the text
          // without ending it.
          put(s + len + 1, 1);
          len += 2;
        }
      } else {
        put(s + len, 1);
        len += 1;
      }
    }
    // A string with no closing quote runs to the end of the text and is still taken as a token.
    if (s[len] == '"') ++len;
  } else if (s[0] && s[0] != ',' && !IsSpace(s[0])) {
    // An unquoted token is one character of any kind followed by letters, digits and underscores.
    // At a comma the length is 0, which PlanParse takes as an empty text.
    len = IsLeadByte(s[0]) && s[1] ? 2 : 1;
    while (IsWordByte(s[len])) ++len;
    put(s, len);
  }
  if (out && room > 0) out[written] = 0;
  if (decoded) *decoded = n;
  return len;
}

int PlanTokenLen(const char* p) { return ScanToken(p, nullptr, 0, nullptr); }
const char* PlanSkipToken(const char* p) { return p + PlanTokenLen(p); }

int PlanCopyTokenN(const char* p, char* out, int outSize) {
  int decoded = 0;
  ScanToken(p, out, outSize, &decoded);
  return decoded;
}

// The caller's buffer must hold PlanTokenLen(p) + 1 bytes; no size is checked here.
int PlanCopyToken(const char* p, char* out) { return PlanCopyTokenN(p, out, PlanTokenLen(p) + 1); }

// A number with automatic base; beyond the signed 32-bit range it is read
// again as unsigned (saturating as a 32-bit strtoul does). Null when no
// number begins at p.
static const char* ReadNumber(const char* p, uint32_t* value) {
  char* end = nullptr;
  // Base 0 reads 0x10 as 16 and 010 as 8.
  long long v = std::strtoll(p, &end, 0);
  if (end == p) return nullptr;
  if (v >= INT32_MIN && v <= INT32_MAX) {
    *value = static_cast<uint32_t>(static_cast<int32_t>(v));
  } else {
    // 0x80000000 does not fit a signed word but comes through here with its bits intact.
    // 0x100000000 and -3000000000 both give 0xffffffff.
    unsigned long long u = std::strtoull(p, &end, 0);
    *value = (u <= 0xffffffffULL && p[0] != '-') ? static_cast<uint32_t>(u) : 0xffffffffu;
  }
  return end;
}

// Reads entries of twelve numbers and two texts, with commas between them optional, and returns
// how many were added. Line breaks count as plain space, so an entry may span lines. A bad number
// drops its entry and reading resumes at the next line; an entry cut short by the end of the text
// is dropped too.
int PlanParse(PlanCtx* calendar, const char* text, uint32_t codeBits, const char* name) {
  static const char* const kFieldNames[12] = {"code", "year", "month", "day", "weekday", "hour",
                                              "minute", "second", "millisecond", "value 1", "value 2", "value 3"};
  LineCounter lines{text, 1};
  int added = 0;
  const char* p = text;
  for (;;) {
    p = PlanSkipSpace(p);
    if (!*p) break;
    const char* start = p;
    uint32_t v[12] = {};
    const char* bad = nullptr;
    int badField = 0;
    bool outOfRange = false;
    for (int i = 0; i < 12 && !bad; ++i) {
      p = PlanSkipSpace(p);
      // The text ended among the numbers; the token loop then finds nothing either, and the entry
      // is reported as incomplete.
      if (!*p) break;
      const char* end = ReadNumber(p, &v[i]);
      if (!end) {
        bad = p;
        badField = i;
        break;
      }
      int32_t s = static_cast<int32_t>(v[i]);
      // The day's limit depends on the year and month, which were read and checked in the rounds
      // before: 2005, 2, 29 is refused because that February has 28 days. A weekday of 7 passes,
      // but it equals no day's weekday, as those run from 0 to 6.
      CalDate ym{};
      ym.year = static_cast<int16_t>(v[1]);
      ym.month = static_cast<int16_t>(v[2]);
      bool ok = i == 1   ? s >= 1 && s <= 9999
                : i == 2 ? s >= 1 && s <= 12
                : i == 3 ? s >= 1 && s <= CalDaysInMonth(&ym)
                : i == 4 ? s >= 0 && s <= 7
                         : true;
      if (!ok) {
        bad = p;
        badField = i;
        outOfRange = true;
        break;
      }
      p = PlanSkipSpace(end);
      if (*p == ',') ++p;
    }
    if (bad) {
      std::fprintf(stderr, "%s:%d: plan entry dropped: %s %s\n", name, lines.LineOf(bad), kFieldNames[badField],
                   outOfRange ? "out of range" : "is not a number");
      while (*bad && *bad != '\n') ++bad;
      // bad now stands at the end of its line, so the rest of the damaged entry on that line is
      // not read as a new one.
      p = bad;
      continue;
    }
    PlanEntry e{};
    char* longText = nullptr;
    int tokens = 0;
    for (; tokens < 2; ++tokens) {
      p = PlanSkipSpace(p);
      if (!*p) break;
      int len = PlanTokenLen(p);
      if (tokens == 0) {
        PlanCopyTokenN(p, e.shortText, sizeof e.shortText);
      } else {
        // The decoded text is never longer than the raw token, so its length plus the 0 is enough.
        // If the allocation fails, PlanListAdd falls back on the short text.
        longText = static_cast<char*>(std::malloc(size_t(len) + 1));
        if (longText) PlanCopyToken(p, longText);
      }
      p = PlanSkipSpace(p + len);
      if (*p == ',') ++p;
    }
    if (tokens < 2) {
      std::fprintf(stderr, "%s:%d: plan entry dropped: the file ends inside it\n", name, lines.LineOf(start));
      std::free(longText);
      break;
    }
    e.code = v[0] | codeBits;
    e.date.year = static_cast<int16_t>(v[1]);
    e.date.month = static_cast<int16_t>(v[2]);
    e.date.day = static_cast<int16_t>(v[3]);
    e.date.weekday = static_cast<int16_t>(v[4]);
    e.date.hour = static_cast<int16_t>(v[5]);
    e.date.minute = static_cast<int16_t>(v[6]);
    e.date.second = static_cast<int16_t>(v[7]);
    e.date.millisecond = static_cast<int16_t>(v[8]);
    for (int i = 0; i < 3; ++i) e.values[i] = static_cast<int32_t>(v[9 + i]);
    added += PlanListAdd(calendar, &e, longText);
    // PlanListAdd made its own copy, so this one is released whether or not the entry was added.
    std::free(longText);
  }
  return added;
}

// Tries name as it stands when it has an extension, then with "FBX" and "CPD".
static int FindPlanFile(const char* name, char* out) {
  const char* ext = PathFindExtA(name);
  size_t stem = static_cast<size_t>(ext - name);
  bool hasExt = *ext != 0;
  if (hasExt && FileExistsA(name, 1, 0)) {
    std::snprintf(out, kFileNameMax, "%s", name);
    return 1;
  }
  static const char* const kExts[2] = {"FBX", "CPD"};
  for (const char* e : kExts) {
    int n = hasExt ? std::snprintf(out, kFileNameMax, "%.*s%s", static_cast<int>(stem), name, e)
                   : std::snprintf(out, kFileNameMax, "%s.%s", name, e);
    // The length test rejects a name that snprintf had to cut, which could otherwise match a
    // different file.
    if (n > 0 && n < kFileNameMax && FileExistsA(out, 1, 0)) return 1;
  }
  return 0;
}

// Tries the second folder's copy first, as second\first\name, then first\name unless
// kPlanSecondOnly is set. The first candidate found is the only one read, and its entries are
// added to those already listed. Returns 1 once a file was read, even if it held no valid entry.
int PlanLoad(PlanCtx* calendar, const char* name, uint32_t codeBits) {
  char candidates[2][kFileNameMax * 3];
  int count = 0;
  const char* first = calendar->firstFolder;
  if (calendar->secondFolder[0])
    std::snprintf(candidates[count++], sizeof candidates[0], "%s\\%s%s%s", calendar->secondFolder, first,
                  first[0] ? "\\" : "", name);
  if (!(codeBits & kPlanSecondOnly))
    std::snprintf(candidates[count++], sizeof candidates[0], "%s%s%s", first, first[0] ? "\\" : "", name);
  char found[kFileNameMax];
  for (int i = 0; i < count; ++i) {
    if (std::strlen(candidates[i]) >= kFileNameMax || !FindPlanFile(candidates[i], found)) continue;
    uint32_t size = 0;
    uint8_t* data = FileReadAlloc(found, 1, 0, 0, &size, 0, 0);
    if (!data) {
      std::fprintf(stderr, "%s: the plan file cannot be read\n", found);
      return 0;
    }
    // The scanner needs a terminating 0 whether or not the file has one.
    char* text = static_cast<char*>(std::malloc(size_t{size} + 1));
    if (text) {
      std::memcpy(text, data, size);
      text[size] = 0;
      // kPlanSecondOnly only steers the search, so it is taken out before the bits are merged into
      // each entry's code.
      PlanParse(calendar, text, codeBits & ~kPlanSecondOnly, found);
      std::free(text);
    }
    FileFree(data);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Days

// dayCount: the day's CalDayCount, worked out once for all entries.
static int FallsOn(const PlanEntry* entry, const PlanDay* day, int64_t dayCount, uint32_t gathered,
                   const PlanDay* prev, const PlanDay* next) {
  const CalDate& e = entry->date;
  const CalDate& t = day->date;
  uint32_t code = entry->code & kPlanRecurMask;
  // The absolute value makes a repeating entry run backwards from its own date as well as
  // forwards.
  auto distance = [&] {
    int64_t d = dayCount - CalDayCount(&e);
    return d < 0 ? -d : d;
  };
  auto crosses = [&](double angle) {
    CalDate midnight = t;
    midnight.hour = midnight.minute = midnight.second = midnight.millisecond = 0;
    return CalSunCrosses(CalDateToJD(&midnight), angle) != 0;
  };
  if (code == 0x00) return e.year == t.year && e.month == t.month && e.day == t.day;
  if (code == 0x10) return e.month == t.month && e.day == t.day;
  // (day - 1) / 7 numbers the weeks of a month: days 1-7 give 0 and 8-14 give 1, so an entry dated
  // the 10th matches the second such weekday.
  if (code == 0x12) return e.month == t.month && (e.day - 1) / 7 == (t.day - 1) / 7 && e.weekday == t.weekday;
  if (code == 0x20) return e.day == t.day;
  // Compares the days left in the month: an entry on 30 January has one left and falls on 27
  // February in a 28-day month.
  if (code == 0x21) return CalDaysInMonth(&t) - t.day == CalDaysInMonth(&e) - e.day;
  if (code == 0x22) return (e.day - 1) / 7 == (t.day - 1) / 7 && e.weekday == t.weekday;
  if (code == 0x30) return e.weekday == t.weekday;
  // 0x31 gives 7 * 2, every second week, up to 0x3f with every sixteenth; the count runs from the
  // entry's own date.
  if (code >= 0x31 && code <= 0x3f) return e.weekday == t.weekday && distance() % (7 * (code - 0x2f)) == 0;
  if (code == 0x40) return 1;
  // 0x41 gives every second day, up to 0x4f with every sixteenth.
  if (code >= 0x41 && code <= 0x4f) return distance() % (code - 0x3f) == 0;
  // Needs both bits 0x400000 and 0x800000 on the day before and none of 0xe00000 on this day so
  // far. gathered holds only what earlier entries of the list added, so such an entry has to stand
  // after those it gives way to.
  if (code == 0x50)
    return prev && (prev->attributes & 0xc00000) == 0xc00000 && (gathered & 0xe00000) == 0;
  // The March equinox, when the sun's longitude passes 0 degrees. The date window comes first, so
  // the costly series is worked out on at most seven days a year; 0x52 does the same for 180
  // degrees in September.
  if (code == 0x51) return t.month == 3 && t.day >= 18 && t.day <= 24 && crosses(0.0);
  if (code == 0x52) return t.month == 9 && t.day >= 20 && t.day <= 26 && crosses(180.0);
  // A day between two neighbours that both have 0x800000 without 0x200000 or 0x400000, while it
  // has none of the three itself so far.
  if (code == 0x53)
    return prev && next && (prev->attributes & 0x800000) && (next->attributes & 0x800000) &&
           !(prev->attributes & 0x600000) && !(next->attributes & 0x600000) && (gathered & 0xe00000) == 0;
  return 0;
}

int PlanFallsOn(const PlanEntry* entry, const PlanDay* day, uint32_t gathered, const PlanDay* prev,
                const PlanDay* next) {
  return FallsOn(entry, day, CalDayCount(&day->date), gathered, prev, next);
}

static int64_t TimeKey(const PlanEntry* e) {
  // Milliseconds into the day: 10:30 gives 37800000. With kPlanFirst a whole day is taken off,
  // here leaving -48600000, so flagged entries sort before all unflagged ones and stay in time
  // order among themselves.
  int64_t key = ((int64_t{e->date.hour} * 60 + e->date.minute) * 60 + e->date.second) * 1000 + e->date.millisecond;
  return (e->code & kPlanFirst) ? key - 86400000 : key;
}

// Rebuilds a day's sorted entry list, attributes and mark from its date; rokuyo is left to the
// caller. The old list is freed first, so entries must be null or come from an earlier call.
void PlanEvalDay(PlanDay* day, const PlanCtx* calendar, const PlanDay* prev, const PlanDay* next) {
  PlanDayFree(day);
  int32_t found = 0;
  int32_t* list = nullptr;
  int64_t dayCount = CalDayCount(&day->date);
  for (int32_t i = 0; i < calendar->entryCount; ++i) {
    if (!FallsOn(&calendar->entries[i], day, dayCount, day->attributes, prev, next)) continue;
    // Added at once rather than after the loop, because later entries test these bits through
    // FallsOn. The order of the entry list therefore affects the result.
    day->attributes |= calendar->entries[i].code & kPlanAttrMask;
    // Allocated at the first match with room for every entry still to come, so the list never has
    // to grow and a day without entries keeps a null pointer.
    if (!list) list = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (calendar->entryCount - i)));
    if (list) list[found++] = i;
  }
  const PlanEntry* entries = calendar->entries;
  if (found <= 32) {
    // A day holds few entries: an insertion sort keeps equal keys in list order without a buffer.
    for (int32_t i = 1; i < found; ++i) {
      int32_t v = list[i];
      int64_t key = TimeKey(&entries[v]);
      int32_t j = i;
      for (; j > 0 && TimeKey(&entries[list[j - 1]]) > key; --j) list[j] = list[j - 1];
      list[j] = v;
    }
  } else {
    std::stable_sort(list, list + found,
                     [entries](int32_t a, int32_t b) { return TimeKey(&entries[a]) < TimeKey(&entries[b]); });
  }
  day->count = found;
  day->entries = list;
  for (int32_t i = 0; i < found; ++i) {
    uint32_t code = entries[list[i]].code;
    // One entry with a bit of kPlanMarks is enough; kPlanNoMark silences only its own entry.
    if ((code & kPlanMarks) && !(code & kPlanNoMark)) day->mark = 1;
  }
}

// Empties the day but keeps its date and rokuyo, so it can be evaluated again.
void PlanDayFree(PlanDay* day) {
  std::free(day->entries);
  day->entries = nullptr;
  day->count = 0;
  day->mark = 0;
  day->attributes = 0;
}

static void LocalNow(CalDate* out) {
  int64_t ms = platform::GetClock().WallMs();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // tm counts years from 1900 and months from 0; the normalizing call also fills in the weekday.
  CalNormalizeWide(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms % 1000, out);
}

// Replaces whatever was open. A null today means the clock's local time and a null shown a start
// derived from today. A missing plan file is not an error: the days are built with an empty list.
void PlanOpen(PlanCtx* calendar, const CalDate* shown, const CalDate* today) {
  PlanClose(calendar);
  calendar->shown = static_cast<PlanDay*>(std::calloc(1, sizeof(PlanDay)));
  calendar->shownCount = calendar->shown ? 1 : 0;
  PlanLoad(calendar, "AS_PlanS", kPlanFromFile);
  calendar->today = PlanDay{};
  if (today) {
    calendar->today.date = *today;
    CalNormalize(&calendar->today.date);
  } else {
    LocalNow(&calendar->today.date);
  }
  calendar->today.rokuyo = LunarRokuyo(&calendar->today.date);
  if (calendar->shownCount) {
    CalDate& first = calendar->shown[0].date;
    if (shown) {
      first = *shown;
      CalNormalize(&first);
    } else {
      first = calendar->today.date;
      // Back to Sunday, then 15 days more, which lands on a Saturday: Tuesday 15 March 2005 goes
      // to 13 March and then to 26 February.
      CalAddDays(&first, -first.weekday);
      CalAddDays(&first, -15);
    }
  }
  PlanBuildDays(calendar, 0);
  calendar->open = 1;
}

// Moves the first shown day by n, lets the other shown days follow it and evaluates them and today
// afresh. Each day is worked out twice: first in a row of scratch days, then for real against its
// finished neighbours.
void PlanBuildDays(PlanCtx* calendar, int64_t n) {
  int32_t count = calendar->shownCount;
  for (int32_t j = 0; j < count; ++j) PlanDayFree(&calendar->shown[j]);
  if (count > 0) {
    CalAddDays(&calendar->shown[0].date, n);
    // Two more than shown, for the day before the first and the day after the last. work[j + 1]
    // has the date of shown[j], so its neighbours are work[j] and work[j + 2].
    auto* work = static_cast<PlanDay*>(std::calloc(size_t(count) + 2, sizeof(PlanDay)));
    if (work) {
      for (int32_t i = 0; i < count + 2; ++i) {
        work[i].date = calendar->shown[0].date;
        CalAddDays(&work[i].date, i - 1);
      }
      EvalWorkDays(calendar, work, count + 2);
      calendar->lunar = CalLunar{};
      // Day 0 is greater than -1, which forces a lookup on the first shown day.
      calendar->lunar.length = -1;
      for (int32_t j = 0; j < count; ++j) {
        PlanDay* day = &calendar->shown[j];
        if (j > 0) {
          day->date = calendar->shown[0].date;
          CalAddDays(&day->date, j);
        }
        PlanEvalDay(day, calendar, &work[j], &work[j + 2]);
        // The lunar date is searched for only when the running day passes the month's end; in
        // between, day and rokuyo just step by one. After a failed lookup day and length are 0, so
        // the next day tries again.
        if (calendar->lunar.day > calendar->lunar.length) CalLunarDate(CalDateToJD(&day->date), &calendar->lunar);
        day->rokuyo = calendar->lunar.rokuyo;
        calendar->lunar.day += 1;
        calendar->lunar.rokuyo = (calendar->lunar.rokuyo + 1) % 6;
      }
      for (int32_t i = 0; i < count + 2; ++i) PlanDayFree(&work[i]);
      std::free(work);
    }
  }
  PlanDayFree(&calendar->today);
  // Today need not be among the shown days, so it gets its own row of yesterday, today and
  // tomorrow.
  PlanDay around[3] = {};
  for (int i = 0; i < 3; ++i) {
    around[i].date = calendar->today.date;
    CalAddDays(&around[i].date, i - 1);
  }
  EvalWorkDays(calendar, around, 3);
  PlanEvalDay(&calendar->today, calendar, &around[0], &around[2]);
  calendar->today.rokuyo = LunarRokuyo(&calendar->today.date);
  for (PlanDay& d : around) PlanDayFree(&d);
}

// Frees the days and texts but keeps the folders, today's date and the entry array. Pointers and
// counts are cleared, so a second call finds nothing to free.
void PlanClose(PlanCtx* calendar) {
  for (int32_t j = 0; j < calendar->shownCount; ++j) PlanDayFree(&calendar->shown[j]);
  std::free(calendar->shown);
  calendar->shown = nullptr;
  calendar->shownCount = 0;
  PlanDayFree(&calendar->today);
  PlanListClear(calendar);
  calendar->open = 0;
}

// ---------------------------------------------------------------------------
// The calendar's sub-commands

namespace {

// Chooses the shown day instead of today as the target; it takes up no register.
constexpr uint32_t kMaskShownDay = 0x80000000;

// Register cursor over the consecutive registers of a mask.
struct RegRun {
  // Wider than a register number, so that counting up from a very large start cannot overflow.
  // Take moves on even when it returns null, which keeps the later fields at their places.
  int64_t next;
  int32_t* Take(int count) {
    int64_t n = next;
    next += count;
    return n >= 0 && n < kRegCount ? RegSlot(static_cast<int>(n)) : nullptr;
  }
};

int16_t* DateField(CalDate* d, int i) {
  int16_t* fields[7] = {&d->year, &d->month, &d->day, &d->hour, &d->minute, &d->second, &d->millisecond};
  return fields[i];
}
// In the order of DateField's list. 0x8, the weekday bit of WriteFields, is absent because the
// weekday is not read from registers, so no register is consumed for it.
constexpr uint32_t kReadBits[7] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80};

// Only the fields named in the mask take a register, one after another: mask 0x5 from register 100
// reads the year from 100 and the day from 101. Values are cut to 16 bits and not brought into
// range here.
void ReadFields(PlanDay* day, int32_t first, uint32_t mask) {
  RegRun run{first};
  for (int i = 0; i < 7; ++i) {
    if (!(mask & kReadBits[i])) continue;
    if (int32_t* r = run.Take(1)) *DateField(&day->date, i) = static_cast<int16_t>(*r);
  }
}

// Packs the chosen fields into consecutive registers, from the lowest mask bit to the highest.
void WriteFields(PlanCtx* calendar, PlanDay* day, int32_t first, uint32_t mask) {
  RegRun run{first};
  auto put16 = [&](uint32_t bit, int16_t v) {
    if (!(mask & bit)) return;
    if (int32_t* r = run.Take(1)) *r = static_cast<uint16_t>(v);
  };
  put16(0x1, day->date.year);
  put16(0x2, day->date.month);
  put16(0x4, day->date.day);
  put16(0x8, day->date.weekday);
  put16(0x10, day->date.hour);
  put16(0x20, day->date.minute);
  put16(0x40, day->date.second);
  put16(0x80, day->date.millisecond);
  if (mask & 0x100)
    if (int32_t* r = run.Take(1)) *r = day->rokuyo;
  if (mask & 0x200)
    if (int32_t* r = run.Take(1)) *r = static_cast<int32_t>(day->attributes);
  if (mask & 0x400) {
    int64_t n = run.next;
    run.Take(1);
    // The floor remainder keeps the index within 0-6 even for a negative weekday.
    const char* name = PlanWeekdayNames[FloorMod(day->date.weekday, 7)];
    if (n >= 0 && n < kRegCount) RegStrStore(static_cast<int>(n), 1, name, static_cast<int>(std::strlen(name)) + 1);
  }
  if (mask & 0x800) {
    int64_t n = run.next;
    // A rokuyo name is four bytes and a 0, so it needs two 32-bit registers where a weekday name
    // fits into one.
    run.Take(2);
    const char* name = CalRokuyoNames[FloorMod(day->rokuyo, 6)];
    if (n >= 0 && n < kRegCount) RegStrStore(static_cast<int>(n), 2, name, static_cast<int>(std::strlen(name)) + 1);
  }
  // Days from the first shown day to today, negative when today is earlier. It reads shown[0], so
  // the calendar must have a shown day.
  if (mask & 0x2000)
    if (int32_t* r = run.Take(1))
      *r = static_cast<int32_t>(CalDayCount(&calendar->today.date) - CalDayCount(&calendar->shown[0].date));
}

}  // namespace

void PlanEvtOpen() {
  PlanSetFolders("Dat", "");
  // The third value is the weekday, not the day: these are 15 and 31 March 2005. PlanOpen
  // normalizes both, which replaces the 0.
  CalDate today{2005, 3, 0, 15, 0, 0, 0, 0};
  CalDate shown{2005, 3, 0, 31, 0, 0, 0, 0};
  PlanOpen(&Plan, &shown, &today);
}

// Returns -1 for an unknown sub-command, which PlanEvtCtrl uses as its test.
int PlanEvtArgCount(int32_t sub) {
  switch (sub) {
    case 0x1f: return 0;
    case 0x40: return 5;
    case 0x41:
    case 0x42: return 2;
    default: return -1;
  }
}

// Returns 0 only for an unknown sub-command. 0x1f closes the calendar, 0x40 moves the dates, 0x41
// sets fields and 0x42 only reads them out; on a closed calendar the last three do nothing and
// still return 1.
int PlanEvtCtrl(int32_t sub, const int32_t* args, int count) {
  if (PlanEvtArgCount(sub) < 0) return 0;
  // A missing first argument counts as -1, which means no registers are read or written.
  int32_t a[5] = {-1, 0, 0, 0, 0};
  for (int i = 0; i < count && i < 5; ++i) a[i] = args[i];
  if (sub == 0x1f) {
    PlanClose(&Plan);
    return 1;
  }
  if (!Plan.open || Plan.shownCount < 1) return 1;
  int32_t first = a[0];
  uint32_t mask = static_cast<uint32_t>(a[1]);
  PlanDay* selected = (mask & kMaskShownDay) ? &Plan.shown[0] : &Plan.today;
  if (sub == 0x40) {
    if (first >= 0) ReadFields(selected, first, mask);
    CalDate& s = Plan.shown[0].date;
    // Moves the shown day by a[2] days, and below today by a[3] days and a[4] minutes, whichever
    // day the mask selects. The sum goes in as a day out of range and is carried: 31 March plus 1
    // is day 32, which becomes 1 April.
    CalNormalizeWide(s.year, s.month, int64_t{s.day} + a[2], s.hour, s.minute, s.second, s.millisecond, &s);
    CalDate& t = Plan.today.date;
    CalNormalizeWide(t.year, t.month, int64_t{t.day} + a[3], t.hour, int64_t{t.minute} + a[4], t.second,
                     t.millisecond, &t);
    // Has to come after both moves and before WriteFields, which hands out the rokuyo and
    // attributes worked out here.
    PlanBuildDays(&Plan, 0);
    if (first >= 0) WriteFields(&Plan, selected, first, mask);
  } else if (first >= 0) {
    if (sub == 0x41) {
      ReadFields(selected, first, mask);
      PlanBuildDays(&Plan, 0);
    }
    WriteFields(&Plan, selected, first, mask);
  }
  return 1;
}
