// The schedule calendar: today and the shown days with their weekday, rokuyo
// and attribute bits gathered from the plan file "AS_PlanS" of dated and
// recurring entries; the date arithmetic; the plan-file scanner; and the
// calendar's sub-commands of the event-board command.
//
// Every date computation works on wide integers and keeps to the years
// 1-9999: a field out of range never indexes a table, and nothing overflows.
#pragma once

#include <cstdint>

#include "sim/lunisolar.h"

constexpr int kPlanFolderSize = 260;
constexpr int kPlanShortTextSize = 32;

// Bits of a plan entry's code word.
constexpr uint32_t kPlanRecurMask = 0xff;        // the recurrence code
constexpr uint32_t kPlanMarks = 0x100;           // the entry marks its day
constexpr uint32_t kPlanFirst = 0x400;           // sorts before all timed entries
constexpr uint32_t kPlanAttrMask = 0xf00000;     // attribute bits given to the day
constexpr uint32_t kPlanFromFile = 0x1000000;    // set on every entry of the plan file
constexpr uint32_t kPlanNoMark = 0x40000000;     // the entry does not mark its day
constexpr uint32_t kPlanSecondOnly = 0x80000000; // PlanLoad: search the second folder only

struct PlanEntry {
  uint32_t code;
  CalDate date;        // reference date and time of the recurrence
  int32_t values[3];
  char shortText[kPlanShortTextSize];
  char* text;          // heap copy of the long text (or of the short one), or null
};

struct PlanDay {
  CalDate date;
  int32_t rokuyo;       // 0-5
  uint32_t attributes;  // OR of bits 0xf00000 of the entries on the day
  int32_t count;        // entries on the day
  int32_t* entries;     // their positions in the entry list, by time
  int32_t mark;         // 1 when one of them marks the day
};

// The one calendar of the program.
struct PlanCtx {
  int32_t open;
  int32_t entryCount;
  int32_t entryCapacity;
  PlanEntry* entries;
  PlanDay today;
  int32_t shownCount;
  PlanDay* shown;
  char firstFolder[kPlanFolderSize];
  char secondFolder[kPlanFolderSize];
  CalLunar lunar;  // stepped day by day while the shown days are built
};
extern PlanCtx Plan;

// Recurrence codes and their names (Shift-JIS).
struct PlanRecurName {
  uint8_t code;
  const char* name;
};
extern const PlanRecurName PlanRecurTable[38];
extern const char* const PlanWeekdayNames[7];  // "日" .. "土", Shift-JIS

// Date routines.
int32_t CalDaysInMonth(const CalDate* date);  // days of its month; 0 for a month outside 1-12
int64_t CalDayCount(const CalDate* date);     // 0001-01-01 is 1; the date taken normalised
int CalNormalize(CalDate* date);              // every field into range, weekday set; 0 for null
// Normalises the sum of wide fields into out, clamped to 0001-01-01 00:00:00.000 ..
// 9999-12-31 23:59:59.999; the weekday follows the day count.
void CalNormalizeWide(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                      int64_t millisecond, CalDate* out);
void CalAddDays(CalDate* date, int64_t n);   // n days on, the weekday moved along by n

// Plan routines.
void PlanReset();  // closes the calendar and clears the folders (tests)
void PlanSetFolders(const char* first, const char* second);
int PlanLoad(PlanCtx* calendar, const char* name, uint32_t codeBits);  // 1, or 0 when no file was found
// Appends the entries of plan text (NUL-terminated); name labels the messages.
// Returns the number of entries appended.
int PlanParse(PlanCtx* calendar, const char* text, uint32_t codeBits, const char* name);
int PlanListAdd(PlanCtx* calendar, const PlanEntry* entry, const char* longText);
void PlanListClear(PlanCtx* calendar);
void PlanListFree(PlanCtx* calendar);

// The token scanner: white space and "//" comments are skipped by
// PlanSkipSpace; a token is a quoted string or an unquoted word.
const char* PlanSkipSpace(const char* p);
int PlanTokenLen(const char* p);          // bytes of the token at p as it stands in the text
const char* PlanSkipToken(const char* p);
// The decoded token into out (at most outSize - 1 bytes, never half a
// double-byte character); returns the decoded length before any cut.
int PlanCopyTokenN(const char* p, char* out, int outSize);
int PlanCopyToken(const char* p, char* out);  // out must hold PlanTokenLen(p) + 1 bytes

// 1 when the entry falls on the day; prev and next may be null.
int PlanFallsOn(const PlanEntry* entry, const PlanDay* day, uint32_t gathered, const PlanDay* prev,
                const PlanDay* next);
void PlanEvalDay(PlanDay* day, const PlanCtx* calendar, const PlanDay* prev, const PlanDay* next);
void PlanDayFree(PlanDay* day);
void PlanOpen(PlanCtx* calendar, const CalDate* shown, const CalDate* today);
void PlanBuildDays(PlanCtx* calendar, int64_t n);
void PlanClose(PlanCtx* calendar);

// What the event-board command calls. PlanEvtOpen is the calendar's part of
// its sub-command 0. PlanEvtArgCount gives how many int operands follow a
// calendar sub-command (-1: not one of the calendar's). PlanEvtCtrl carries
// out a calendar sub-command with its operands already read (missing ones
// counted as -1 for registers, 0 for offsets) and returns 1 when sub is one
// of the calendar's, else 0.
void PlanEvtOpen();
int PlanEvtArgCount(int32_t sub);
int PlanEvtCtrl(int32_t sub, const int32_t* args, int count);

