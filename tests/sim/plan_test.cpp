// The schedule calendar: date arithmetic, the plan-file scanner, the
// recurrence codes and day rules, the day records and the calendar's
// sub-commands of the event-board command.
#include "sim/plan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/archive.h"
#include "files/file.h"
#include "script/registers.h"

namespace {

CalDate D(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  CalDate c{};
  c.year = static_cast<int16_t>(y);
  c.month = static_cast<int16_t>(m);
  c.day = static_cast<int16_t>(d);
  c.hour = static_cast<int16_t>(h);
  c.minute = static_cast<int16_t>(mi);
  c.second = static_cast<int16_t>(s);
  c.millisecond = static_cast<int16_t>(ms);
  return c;
}

std::string Show(const CalDate& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d w%d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.weekday, c.hour,
                c.minute, c.second, c.millisecond);
  return buf;
}

TEST(CalNormalize, Cases) {
  struct Case {
    CalDate in;
    const char* out;
  } cases[] = {
      {D(2005, 2, 29), "2005-03-01 w2 00:00:00.000"},        // not a leap year: Tuesday 1 March
      {D(2004, 2, 29), "2004-02-29 w0 00:00:00.000"},        // leap year: stays, Sunday
      {D(2005, 0, 15), "2004-12-15 w3 00:00:00.000"},        // month 0 is December before
      {D(2005, 13, 1), "2006-01-01 w0 00:00:00.000"},
      {D(2005, -25, 1), "2002-11-01 w5 00:00:00.000"},
      {D(2005, 3, 15, 23, 60), "2005-03-16 w3 00:00:00.000"},  // 23:59 + 1 minute
      {D(2005, 12, 31, 23, 59, 59, 1000), "2006-01-01 w0 00:00:00.000"},
      {D(2005, 3, 1, 0, 0, 0, -1), "2005-02-28 w1 23:59:59.999"},
      {D(2005, 3, 0), "2005-02-28 w1 00:00:00.000"},
      {D(2004, 3, -365), "2003-03-01 w6 00:00:00.000"},
      {D(2005, 1, 32767), "2094-09-17 w5 00:00:00.000"},
      {D(2005, 1, 1, 32767, 32767, 32767, 32767), "2008-10-20 w1 10:13:39.767"},
      {D(10000, 1, 1), "9999-12-31 w5 23:59:59.999"},       // clamped at the top
      {D(9999, 12, 31, 24), "9999-12-31 w5 23:59:59.999"},
      {D(0, 12, 31), "0001-01-01 w1 00:00:00.000"},          // clamped at the bottom
      {D(1, 1, 1, 0, 0, 0, -1), "0001-01-01 w1 00:00:00.000"},
      {D(-32768, -32768, -32768, -32768, -32768, -32768, -32768), "0001-01-01 w1 00:00:00.000"},
      {D(32767, 32767, 32767, 32767, 32767, 32767, 32767), "9999-12-31 w5 23:59:59.999"},
      {D(1, 1, 1), "0001-01-01 w1 00:00:00.000"},            // day count 1: Monday
  };
  for (const Case& c : cases) {
    CalDate d = c.in;
    EXPECT_EQ(CalNormalize(&d), 1);
    EXPECT_EQ(Show(d), c.out) << Show(c.in);
  }
  EXPECT_EQ(CalNormalize(nullptr), 0);
  CalDate wide{};
  CalNormalizeWide(INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX, 0, 0, &wide);  // no overflow
  CalNormalizeWide(2005, 3, 15, 0, int64_t{INT32_MAX} * 1000, 0, 0, &wide);
  EXPECT_EQ(Show(wide), "9999-12-31 w5 23:59:59.999");
}

TEST(CalDayCount, Cases) {
  struct Case {
    CalDate d;
    int64_t count;
  } cases[] = {
      {D(1, 1, 1), 1},          {D(1, 12, 31), 365},      {D(4, 12, 31), 1461},
      {D(2000, 1, 1), 730120},  {D(2005, 3, 15), 732020}, {D(9999, 12, 31), 3652059},
      {D(2005, 13, 1), 732312}, {D(2005, 0, 1), 731916},  // months outside 1-12 are carried, never indexed
  };
  for (const Case& c : cases) EXPECT_EQ(CalDayCount(&c.d), c.count) << Show(c.d);
  struct Month {
    CalDate d;
    int32_t days;
  } months[] = {{D(2005, 2, 1), 28}, {D(2004, 2, 1), 29}, {D(1900, 2, 1), 28}, {D(2000, 2, 1), 29},
                {D(2005, 4, 1), 30}, {D(2005, 12, 1), 31}, {D(2005, 0, 1), 0},  {D(2005, 13, 1), 0}};
  for (const Month& m : months) EXPECT_EQ(CalDaysInMonth(&m.d), m.days) << Show(m.d);
}

TEST(CalAddDays, Cases) {
  struct Case {
    CalDate from;
    int weekday;
    int64_t n;
    const char* out;
  } cases[] = {
      {D(2005, 3, 15, 9, 30), 2, 17, "2005-04-01 w5 09:30:00.000"},
      {D(2005, 3, 15), 2, -15, "2005-02-28 w1 00:00:00.000"},
      {D(2005, 12, 31), 6, 1, "2006-01-01 w0 00:00:00.000"},
      {D(2004, 1, 1), 4, -1, "2003-12-31 w3 00:00:00.000"},
      {D(2005, 3, 15), 0, 3, "2005-03-18 w3 00:00:00.000"},   // the weekday moves along from what it was
      {D(2005, 3, 15), 2, -701, "2003-04-14 w1 00:00:00.000"},
      {D(9999, 12, 31), 5, 10, "9999-12-31 w1 00:00:00.000"},  // the date stays in the calendar's years
      {D(2005, 14, 40), 0, 0, "2006-03-12 w0 00:00:00.000"},   // fields out of range are carried first
  };
  for (const Case& c : cases) {
    CalDate d = c.from;
    d.weekday = static_cast<int16_t>(c.weekday);
    CalAddDays(&d, c.n);
    EXPECT_EQ(Show(d), c.out) << Show(c.from) << " + " << c.n;
  }
}

PlanEntry Entry(uint32_t code, CalDate date, int weekday) {
  PlanEntry e{};
  e.code = code;
  e.date = date;
  e.date.weekday = static_cast<int16_t>(weekday);
  return e;
}

PlanDay Day(CalDate date, uint32_t attributes = 0) {
  PlanDay d{};
  d.date = date;
  CalNormalize(&d.date);
  d.attributes = attributes;
  return d;
}

TEST(PlanRecurrence, FactsOfEachCode) {
  struct Case {
    uint32_t code;
    CalDate entry;
    int weekday;
    CalDate day;
    int falls;
  } cases[] = {
      {0x00, D(2005, 3, 15), 2, D(2005, 3, 15), 1},
      {0x00, D(2005, 3, 15), 2, D(2006, 3, 15), 0},
      {0x10, D(2005, 3, 15), 2, D(2010, 3, 15), 1},
      {0x10, D(2005, 3, 15), 2, D(2010, 3, 16), 0},
      // The second Monday of January, every year.
      {0x12, D(2005, 1, 10), 1, D(2006, 1, 9), 1},
      {0x12, D(2005, 1, 10), 1, D(2006, 1, 2), 0},
      {0x12, D(2005, 1, 10), 1, D(2006, 2, 13), 0},
      {0x20, D(2005, 1, 31), 1, D(2005, 3, 31), 1},
      {0x20, D(2005, 1, 31), 1, D(2005, 4, 30), 0},
      // Counted from the end of the month: 31 January is every last day.
      {0x21, D(2005, 1, 31), 1, D(2005, 2, 28), 1},
      {0x21, D(2005, 1, 31), 1, D(2004, 2, 29), 1},
      {0x21, D(2005, 1, 31), 1, D(2005, 4, 30), 1},
      {0x21, D(2005, 1, 31), 1, D(2005, 4, 29), 0},
      {0x21, D(2005, 1, 30), 0, D(2005, 2, 27), 1},
      {0x21, D(2005, 1, 30), 0, D(2005, 4, 29), 1},
      {0x22, D(2005, 1, 10), 1, D(2005, 5, 9), 1},   // second Monday of every month
      {0x22, D(2005, 1, 10), 1, D(2005, 5, 16), 0},
      {0x30, D(2005, 1, 10), 1, D(2005, 5, 16), 1},
      {0x30, D(2005, 1, 10), 7, D(2005, 5, 15), 0},  // weekday 7 is no day of the week
      // Every 4 weeks, before and after the entry's date.
      {0x33, D(2005, 1, 10), 1, D(2005, 2, 7), 1},
      {0x33, D(2005, 1, 10), 1, D(2004, 12, 13), 1},
      {0x33, D(2005, 1, 10), 1, D(2005, 1, 24), 0},
      {0x3f, D(2005, 1, 10), 1, D(2005, 5, 2), 1},   // 16 weeks
      // The entry's weekday is taken from the file, not from its date.
      {0x33, D(2005, 1, 10), 3, D(2005, 2, 7), 0},
      {0x40, D(2005, 1, 10), 1, D(1999, 7, 3), 1},
      {0x41, D(2005, 1, 10), 1, D(2005, 1, 8), 1},
      {0x41, D(2005, 1, 10), 1, D(2005, 1, 9), 0},
      {0x4f, D(2005, 1, 10), 1, D(2005, 1, 26), 1},
      {0x4f, D(2005, 1, 10), 1, D(2005, 1, 25), 0},
      // The equinoxes of 2005 (20 March, 23 September, local time).
      {0x51, D(2005, 1, 1), 0, D(2005, 3, 20), 1},
      {0x51, D(2005, 1, 1), 0, D(2005, 3, 21), 0},
      {0x52, D(2005, 1, 1), 0, D(2005, 9, 23), 1},
      {0x52, D(2005, 1, 1), 0, D(2005, 9, 22), 0},
      {0x60, D(2005, 1, 1), 0, D(2005, 1, 1), 0},
      {0x11, D(2005, 1, 1), 0, D(2005, 1, 1), 0},
  };
  for (const Case& c : cases) {
    PlanEntry e = Entry(c.code, c.entry, c.weekday);
    PlanDay day = Day(c.day);
    EXPECT_EQ(PlanFallsOn(&e, &day, 0, nullptr, nullptr), c.falls)
        << std::hex << "code 0x" << c.code << " entry " << Show(c.entry) << " day " << Show(day.date);
  }
}

TEST(PlanRecurrence, DayRulesLookAtTheNeighbours) {
  PlanEntry after = Entry(0x50, D(2005, 1, 1), 0);
  PlanEntry between = Entry(0x53, D(2005, 1, 1), 0);
  PlanDay day = Day(D(2005, 5, 4));
  struct Case {
    const PlanEntry* entry;
    int hasPrev, hasNext;
    uint32_t prev, next, gathered;
    int falls;
  } cases[] = {
      {&after, 1, 0, 0xc00000, 0, 0, 1},
      {&after, 1, 0, 0x800000, 0, 0, 0},
      {&after, 1, 0, 0xc00000, 0, 0x200000, 0},   // the day already has attributes
      {&after, 1, 0, 0xc00000, 0, 0x100000, 1},   // 0x100000 does not count
      {&after, 0, 0, 0, 0, 0, 0},                 // no day before
      {&between, 1, 1, 0x800000, 0x800000, 0, 1},
      {&between, 1, 1, 0x800000, 0xc00000, 0, 0},
      {&between, 1, 1, 0xa00000, 0x800000, 0, 0},
      {&between, 1, 1, 0x800000, 0x800000, 0x800000, 0},
      {&between, 1, 0, 0x800000, 0, 0, 0},        // no day after
  };
  for (const Case& c : cases) {
    PlanDay prev = Day(D(2005, 5, 3), c.prev), next = Day(D(2005, 5, 5), c.next);
    EXPECT_EQ(PlanFallsOn(c.entry, &day, c.gathered, c.hasPrev ? &prev : nullptr, c.hasNext ? &next : nullptr),
              c.falls)
        << std::hex << c.entry->code << " " << c.prev << " " << c.next << " " << c.gathered;
  }
}

class PlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlanReset();
    RegReset();
  }
  void TearDown() override { PlanReset(); }
  int Parse(const char* text) {
    ::testing::internal::CaptureStderr();
    int n = PlanParse(&Plan, text, kPlanFromFile, "AS_PlanS.CPD");
    errors_ = ::testing::internal::GetCapturedStderr();
    return n;
  }
  std::string errors_;
};

TEST_F(PlanTest, ScannerReadsEveryCodeAndDropsBadLines) {
  const char* text =
      "// code, y, m, d, w, h, mi, s, ms, v1, v2, v3, short, long\n"
      "0x00, 2005, 3, 15, 2, 9, 30, 0, 0, 1, 2, 3, \"Exam\", \"Final \\\"exam\\\"\\nroom 2\"\n"
      "0x10,2005,3,20,0,0,0,0,0,0,0,0,Spring,\"\"   // no long text: the short one is kept\n"
      "0x12, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, X, Y\n"
      "0x20, 2005, 1, 31, 1, 0, 0, 0, 0, 0, 0, 0, \"\", \"\"\n"
      "0x21, 2005, 1, 31, 1, 0, 0, 0, 0, 0, 0, 0, a_1b, c\n"
      "0x22, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x30, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x33, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x1040, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x4f, 2005, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x50, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x51, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x52, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x53, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"
      "0x00, 2005, 13, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"          // month out of range
      "0x00, 2005, 2, 29, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"          // no 29 February in 2005
      "0x00, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"              // year 0
      "0x00, 2005, 1, 1, 8, 0, 0, 0, 0, 0, 0, 0, a, b\n"           // weekday 8
      "0x00, 2005, 1, abc, 0, 0, 0, 0, 0, 0, 0, 0, a, b\n"         // not a number
      "\"text first\", 1\n"
      "0x40, 2005, 1, 1, 0, 0, 0, 0, 0, 4294967295, 5000000000, -1, a, b\n"
      "0x40, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,\n"
      "  \"\x95\x5c\\x\", \"tab\\tend\"\n"                          // trail byte 0x5C is no escape
      "0x40, 2005, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, \"0123456789012345678901234567890\x82\xa0\", z\n"
      "0x40, 2005, 1, 1";  // cut short by the end of the file
  int added = Parse(text);
  ASSERT_EQ(added, 17);
  ASSERT_EQ(Plan.entryCount, 17);
  const PlanEntry& exam = Plan.entries[0];
  EXPECT_EQ(exam.code, 0x1000000u);
  EXPECT_EQ(Show(exam.date), "2005-03-15 w2 09:30:00.000");
  EXPECT_EQ(exam.values[0], 1);
  EXPECT_EQ(exam.values[2], 3);
  EXPECT_STREQ(exam.shortText, "Exam");
  EXPECT_STREQ(exam.text, "Final \"exam\"\r\nroom 2");
  EXPECT_STREQ(Plan.entries[1].shortText, "Spring");
  EXPECT_STREQ(Plan.entries[1].text, "Spring");
  EXPECT_EQ(Plan.entries[3].text, nullptr);  // neither text
  EXPECT_STREQ(Plan.entries[4].shortText, "a_1b");
  EXPECT_EQ(Plan.entries[8].code, 0x1001040u);
  uint32_t codes[17] = {0, 0x10, 0x12, 0x20, 0x21, 0x22, 0x30, 0x33, 0x40, 0x4f, 0x50, 0x51, 0x52, 0x53, 0x40, 0x40, 0x40};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(Plan.entries[i].code & 0xff, codes[i]) << i;
  const PlanEntry& big = Plan.entries[14];
  EXPECT_EQ(big.values[0], -1);            // read again as unsigned
  EXPECT_EQ(big.values[1], -1);            // beyond 32 bits: saturated
  EXPECT_EQ(big.values[2], -1);
  EXPECT_STREQ(Plan.entries[15].shortText, "\x95\x5cx");
  EXPECT_STREQ(Plan.entries[15].text, "tab\tend");
  EXPECT_STREQ(Plan.entries[16].shortText, "0123456789012345678901234567890");  // the pair is not split
  EXPECT_NE(errors_.find("AS_PlanS.CPD:16: plan entry dropped: month out of range"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("AS_PlanS.CPD:17: plan entry dropped: day out of range"), std::string::npos);
  EXPECT_NE(errors_.find("AS_PlanS.CPD:18: plan entry dropped: year out of range"), std::string::npos);
  EXPECT_NE(errors_.find("AS_PlanS.CPD:19: plan entry dropped: weekday out of range"), std::string::npos);
  EXPECT_NE(errors_.find("AS_PlanS.CPD:20: plan entry dropped: day is not a number"), std::string::npos);
  EXPECT_NE(errors_.find("AS_PlanS.CPD:21: plan entry dropped: code is not a number"), std::string::npos);
  EXPECT_NE(errors_.find("AS_PlanS.CPD:26: plan entry dropped: the file ends inside it"), std::string::npos);
}

TEST_F(PlanTest, TokensDecodeAndMeasure) {
  struct Case {
    const char* text;
    int rawLength;
    const char* decoded;
  } cases[] = {
      {"\"a\\nb\" rest", 6, "a\r\nb"},
      {"\"a\\Tb\\q\\\\\"", 10, "a\tbq\\"},
      {"\"open to the end", 16, "open to the end"},
      {"word_1.x", 6, "word_1"},
      {"\x82\xa0" "abc def", 5, "\x82\xa0" "abc"},
      {"\x82\xa0\x82\xa0", 2, "\x82\xa0"},  // a word's later characters are single-byte ones
      {", next", 0, ""},
      {"", 0, ""},
      {"\"\\", 2, "\\"},  // a backslash at the end of the text stands for itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanTokenLen(c.text), c.rawLength) << c.text;
    EXPECT_EQ(PlanSkipToken(c.text), c.text + c.rawLength);
    char out[64];
    PlanCopyToken(c.text, out);
    EXPECT_STREQ(out, c.decoded) << c.text;
  }
  char small[4];
  EXPECT_EQ(PlanCopyTokenN("\"ab\x82\xa0\"", small, sizeof small), 4);
  EXPECT_STREQ(small, "ab");
  EXPECT_STREQ(PlanSkipSpace("  // note\n\t// more\r\n  x"), "x");
}

TEST_F(PlanTest, DayListsByTimeAndMarks) {
  Parse("0x40, 2005,1,1,0, 9,0,0,0, 0,0,0, a, b\n"
        "0x540, 2005,1,1,0, 23,0,0,0, 0,0,0, late, b\n"   // sorts first, marks the day
        "0x40, 2005,1,1,0, 9,0,0,0, 0,0,0, c, d\n"
        "0x40000100, 2005,3,15,2, 8,0,0,0, 0,0,0, e, f\n"  // marks and does not: no mark
        "0x400040, 2005,1,1,0, 10,0,0,0, 0,0,0, g, h\n"
        "0x00, 2005,3,16,3, 0,0,0,0, 0,0,0, i, j\n");
  ASSERT_EQ(Plan.entryCount, 6);
  PlanDay day = Day(D(2005, 3, 15));
  PlanEvalDay(&day, &Plan, nullptr, nullptr);
  ASSERT_EQ(day.count, 5);
  int32_t order[5] = {1, 3, 0, 2, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(day.entries[i], order[i]) << i;
  EXPECT_EQ(day.attributes, 0x400000u);
  EXPECT_EQ(day.mark, 1);
  Plan.entries[1].code |= kPlanNoMark;
  PlanEvalDay(&day, &Plan, nullptr, nullptr);
  EXPECT_EQ(day.mark, 0);
  PlanDayFree(&day);
  EXPECT_EQ(day.count, 0);
  EXPECT_EQ(day.entries, nullptr);
}

TEST_F(PlanTest, RuleAfterSeesOnlyEarlierEntries) {
  // The 0x50 entry gives 0x100000 to the day after a day of 0xc00000 unless
  // an entry before it gave the day 0xe00000 bits.
  Parse("0xc00000, 2005,5,3,2, 0,0,0,0, 0,0,0, a, b\n"
        "0x100050, 2005,1,1,0, 0,0,0,0, 0,0,0, c, d\n"
        "0x200000, 2005,5,4,3, 0,0,0,0, 0,0,0, e, f\n");
  PlanDay prev = Day(D(2005, 5, 3)), day = Day(D(2005, 5, 4));
  PlanEvalDay(&prev, &Plan, nullptr, nullptr);
  EXPECT_EQ(prev.attributes, 0xc00000u);
  PlanEvalDay(&day, &Plan, &prev, nullptr);
  EXPECT_EQ(day.attributes, 0x300000u);  // the later entry does not stop the rule
  // The 0x200000 entry of 4 May before the rule: the rule gives nothing.
  PlanListClear(&Plan);
  Parse("0xc00000, 2005,5,3,2, 0,0,0,0, 0,0,0, a, b\n"
        "0x200000, 2005,5,4,3, 0,0,0,0, 0,0,0, e, f\n"
        "0x100050, 2005,1,1,0, 0,0,0,0, 0,0,0, c, d\n");
  PlanEvalDay(&prev, &Plan, nullptr, nullptr);
  PlanEvalDay(&day, &Plan, &prev, nullptr);
  EXPECT_EQ(day.attributes, 0x200000u);
  EXPECT_EQ(day.count, 1);
  PlanDayFree(&prev);
  PlanDayFree(&day);
}

TEST_F(PlanTest, OpenBuildsShownDayAndTodayWithRokuyo) {
  PlanEvtOpen();  // no plan file anywhere: no entries
  ASSERT_EQ(Plan.open, 1);
  EXPECT_EQ(Plan.entryCount, 0);
  EXPECT_EQ(Show(Plan.today.date), "2005-03-15 w2 00:00:00.000");
  EXPECT_EQ(Show(Plan.shown[0].date), "2005-03-31 w4 00:00:00.000");
  EXPECT_EQ(Plan.shown[0].attributes, 0u);
  CalLunar lunar{};
  ASSERT_EQ(CalLunarDate(CalDateToJD(&Plan.today.date), &lunar), 1);
  EXPECT_EQ(Plan.today.rokuyo, lunar.rokuyo);
  ASSERT_EQ(CalLunarDate(CalDateToJD(&Plan.shown[0].date), &lunar), 1);
  EXPECT_EQ(Plan.shown[0].rokuyo, lunar.rokuyo);
  // Without a date the shown day is two weeks and a day before the last Sunday.
  CalDate today = D(2005, 3, 17);
  PlanOpen(&Plan, nullptr, &today);
  EXPECT_EQ(Show(Plan.shown[0].date), "2005-02-26 w6 00:00:00.000");
  PlanBuildDays(&Plan, 3);
  EXPECT_EQ(Show(Plan.shown[0].date), "2005-03-01 w2 00:00:00.000");
  PlanClose(&Plan);
  EXPECT_EQ(Plan.open, 0);
  EXPECT_EQ(Plan.shownCount, 0);
}

TEST_F(PlanTest, SubCommandsReadAndWriteMaskedFields) {
  PlanEvtOpen();
  Reg[100] = 2006;
  Reg[101] = 0x10000 + 7;  // the low 16 bits count
  Reg[102] = 99;
  // 0x41 with year | weekday | hour: reads year and hour, writes year, weekday, hour.
  int32_t args41[2] = {100, 0x1 | 0x8 | 0x10};
  EXPECT_EQ(PlanEvtCtrl(0x41, args41, 2), 1);
  EXPECT_EQ(Plan.today.date.year, 2006);
  EXPECT_EQ(Plan.today.date.hour, 7);
  EXPECT_EQ(Reg[100], 2006);
  EXPECT_EQ(Reg[101], 2);  // the weekday is not recomputed by 0x41
  EXPECT_EQ(Reg[102], 7);
  // 0x40: 23:59 plus one minute is midnight of the next day.
  PlanEvtOpen();
  Reg[110] = 23;
  Reg[111] = 59;
  int32_t args40[5] = {110, 0x10 | 0x20, 0, 0, 1};
  EXPECT_EQ(PlanEvtCtrl(0x40, args40, 5), 1);
  EXPECT_EQ(Show(Plan.today.date), "2005-03-16 w3 00:00:00.000");
  EXPECT_EQ(Reg[110], 0);
  EXPECT_EQ(Reg[111], 0);
  int32_t dayAndWeekday[2] = {110, 0x4 | 0x8};
  EXPECT_EQ(PlanEvtCtrl(0x42, dayAndWeekday, 2), 1);
  EXPECT_EQ(Reg[110], 16);
  EXPECT_EQ(Reg[111], 3);  // the weekday advanced
  // Offsets of the shown day and of today's days and minutes, no registers.
  PlanEvtOpen();
  int32_t onlyMove[5] = {-1, 0, 1, 2, -60};
  ASSERT_EQ(PlanEvtCtrl(0x40, onlyMove, 5), 1);
  EXPECT_EQ(Show(Plan.shown[0].date), "2005-04-01 w5 00:00:00.000");
  EXPECT_EQ(Show(Plan.today.date), "2005-03-16 w3 23:00:00.000");
  int32_t get[2] = {130, static_cast<int32_t>(0x80000000u | 0x1 | 0x2 | 0x4 | 0x100 | 0x200 | 0x2000)};
  ASSERT_EQ(PlanEvtCtrl(0x42, get, 2), 1);
  EXPECT_EQ(Reg[130], 2005);
  EXPECT_EQ(Reg[131], 4);
  EXPECT_EQ(Reg[132], 1);
  EXPECT_EQ(Reg[133], Plan.shown[0].rokuyo);
  EXPECT_EQ(Reg[134], 0);
  EXPECT_EQ(Reg[135], -16);  // today minus the shown day
  // Names: the weekday into one register, the rokuyo into the next two.
  int32_t names[2] = {140, 0xc00};
  ASSERT_EQ(PlanEvtCtrl(0x42, names, 2), 1);
  char text[16];
  RegStrRead(140, text, sizeof text);
  EXPECT_STREQ(text, PlanWeekdayNames[3]);
  RegStrRead(141, text, sizeof text);
  EXPECT_STREQ(text, CalRokuyoNames[Plan.today.rokuyo]);
  EXPECT_EQ(Reg[143], 0);
  // Registers from 5000 on are neither read nor written.
  Reg[4999] = 0;
  int32_t edge[2] = {4999, 0x1 | 0x2 | 0x4};
  ASSERT_EQ(PlanEvtCtrl(0x42, edge, 2), 1);
  EXPECT_EQ(Reg[4999], Plan.today.date.year);
  Reg[4999] = 2010;
  ASSERT_EQ(PlanEvtCtrl(0x41, edge, 2), 1);
  EXPECT_EQ(Plan.today.date.year, 2010);
  EXPECT_EQ(Plan.today.date.month, 3);
  // A negative first register does nothing for 0x41 and 0x42.
  Reg[0] = 77;
  int32_t none[2] = {-1, 0x1};
  EXPECT_EQ(PlanEvtCtrl(0x42, none, 2), 1);
  EXPECT_EQ(Reg[0], 77);
  // Closed: the sub-commands are the calendar's but do nothing.
  int32_t close = 0;
  EXPECT_EQ(PlanEvtCtrl(0x1f, &close, 0), 1);
  Reg[150] = 0;
  int32_t closed[2] = {150, 0x1};
  EXPECT_EQ(PlanEvtCtrl(0x42, closed, 2), 1);
  EXPECT_EQ(Reg[150], 0);
  EXPECT_EQ(PlanEvtCtrl(0x10, closed, 2), 0);  // not one of the calendar's
  EXPECT_EQ(PlanEvtArgCount(0x40), 5);
  EXPECT_EQ(PlanEvtArgCount(0x41), 2);
  EXPECT_EQ(PlanEvtArgCount(0x1f), 0);
  EXPECT_EQ(PlanEvtArgCount(0), -1);
}

TEST_F(PlanTest, LoadFindsThePlanFileInTheDataFolder) {
  char pattern[] = "/tmp/qex-plan-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string root = pattern;
  std::filesystem::create_directories(root + "/Dat");
  {
    std::ofstream out(root + "/Dat/AS_PlanS.CPD", std::ios::binary);
    out << "0x100, 2005,3,15,2, 9,0,0,0, 0,0,0, a, b\n0x200030, 2005,3,17,4, 0,0,0,0, 0,0,0, c, d";  // no final NUL
  }
  FileSetBaseDir(root.c_str());
  FpkUnmountAll();
  FileReset();
  PlanEvtOpen();
  EXPECT_EQ(Plan.entryCount, 2);
  EXPECT_EQ(Plan.entries[1].code, 0x1200030u);
  EXPECT_EQ(Plan.today.count, 1);
  EXPECT_EQ(Plan.today.mark, 1);
  EXPECT_EQ(Plan.shown[0].attributes, 0x200000u);  // 31 March is a Thursday
  // Bit 31 of the code bits: the second folder only, which is the empty name.
  PlanListClear(&Plan);
  EXPECT_EQ(PlanLoad(&Plan, "AS_PlanS", kPlanSecondOnly), 0);
  EXPECT_EQ(PlanLoad(&Plan, "AS_PlanS.txt", 0), 1);  // the extension is replaced by CPD
  EXPECT_EQ(Plan.entries[0].code, 0x100u);
  PlanSetFolders("Dat", "Nowhere");
  EXPECT_EQ(PlanLoad(&Plan, "AS_PlanS", kPlanSecondOnly), 0);
  FileSetBaseDir("");
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace
