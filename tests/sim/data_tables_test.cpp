// Data tables: the field lists and the "Dat" text reader, the table block in
// its pool slot, and FreeDBCtrl driven through its run handler.
#include "sim/data_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "graphics/tables.h"
#include "platform/message_box.h"
#include "saves/skip.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/support/temp_game_folder.h"
#include "tests/script/operand_cells.h"

namespace {

std::vector<int32_t> Words(const uint8_t* p, size_t n) {
  std::vector<int32_t> v(n);
  std::memcpy(v.data(), p, n * 4);
  return v;
}

// Parses text with a field list; the record words (header left out) and the
// dims afterwards. Empty when no table comes out.
struct Parsed {
  std::vector<int32_t> records;
  std::vector<int32_t> dims;
  std::vector<int32_t> header;
};
Parsed Parse(const std::string& text, const char* list, std::vector<int32_t> dims) {
  TblField fields[kTblMaxFields];
  const int n = TblParseFields(list, fields, kTblMaxFields);
  uint32_t size = 0;
  uint8_t* block = TblParseText(text.data(), static_cast<uint32_t>(text.size()), 7, fields, n,
                                static_cast<int32_t>(dims.size()), dims.data(), &size);
  Parsed out;
  if (!block) return out;
  const size_t head = 3 + dims.size();
  out.header = Words(block, head);
  out.records = Words(block + 4 * head, size / 4 - head);
  out.dims = dims;
  std::free(block);
  return out;
}

class DataTables : public ::testing::Test {
 protected:
  void SetUp() override {
    TablesReset();
    RegReset();
    TasksReset();
    VMInterpreterReset();
  }
  void TearDown() override {
    TablesReset();
    TasksReset();
    VMSetStringPool(nullptr, 0);
  }
  static int32_t Call(std::vector<VMInsn> operands) {
    CallHandler(FreeDBCtrl, operands);
    return Reg[operands[0].value];
  }
  static std::vector<VMInsn> Ints(std::initializer_list<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    return cells;
  }
};

TEST_F(DataTables, FieldListsGiveKindsSizesAndOffsets) {
  TblField f[kTblMaxFields];
  // "%x" and "%3 " define nothing; "\x81%" is one double-byte character.
  ASSERT_EQ(TblParseFields("%d, %x %F%5s %0x3s%3 %D \x81%d", f, kTblMaxFields), 5);
  const int32_t expect[5][3] = {{kTblFieldInt, 1, 0},    {kTblFieldFloat, 1, 1}, {kTblFieldString, 2, 2},
                                {kTblFieldString, 1, 4}, {kTblFieldInt, 1, 5}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f[i].kind, expect[i][0]) << i;
    EXPECT_EQ(f[i].words, expect[i][1]) << i;
    EXPECT_EQ(f[i].offset, expect[i][2]) << i;
  }
  // A list whose only '%' is a trail byte defines nothing.
  EXPECT_EQ(TblParseFields("\x81%d", f, kTblMaxFields), 0);
  EXPECT_EQ(TblParseFields("", f, kTblMaxFields), 0);
  // Too many fields, negative or huge string sizes are refused.
  EXPECT_EQ(TblParseFields("%d%d%d", f, 2), -1);
  EXPECT_EQ(TblParseFields("%4294967295s", f, kTblMaxFields), -1);
  EXPECT_EQ(TblParseFields("%99999999999s", f, kTblMaxFields), -1);
  EXPECT_EQ(TblParseFields("%2000000s", f, kTblMaxFields), -1);
}

TEST_F(DataTables, TextRecordsAndFields) {
  struct Case {
    const char* text;
    std::vector<int32_t> records;  // two integer fields; empty: no table
  } cases[] = {
      {"1,2\n3\n", {1, 2, 3, 2}},
      {"1\n2\n", {1, 2}},  // in the first record a line end does not end it
      {"010, 0x10\n4294967295,2147483648\n-1,+7\n", {8, 16, -1, INT32_MIN, -1, 7}},
      {"5,6,7\n", {5, 6, 7, 6}},
      {"1,2\n*,,\n", {1, 2, 1, 0}},
      {"1,2 // two\r\n\r\n// nothing\n\t3 , 4\n", {1, 2, 3, 4}},
      {"1,2\n3", {1, 2, 3, 2}},  // the last line without its line end
      {"1,2\n3 // c", {1, 2, 3, 2}},
      {"1", {}},                 // the text ends inside the first record
      {"\n\n// only a comment\n", {}},
      {"*,4\n", {0, 4}},         // the first record has nothing to repeat
      {"1,x\n2,y3\n", {1, 0, 2, 0}},  // what starts no number reads 0 and is passed over
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.text, "%d%d", {0});
    EXPECT_EQ(p.records, c.records) << c.text;
    if (!c.records.empty()) {
      EXPECT_EQ(p.dims[0], static_cast<int32_t>(c.records.size() / 2)) << c.text;
    }
  }
  // A 0 byte ends the text.
  EXPECT_EQ(Parse(std::string("1,2\n3,4\0 5,6\n", 13), "%d%d", {0}).records, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(DataTables, StringAndFloatFields) {
  // %3s keeps 2 bytes and a 0 in one word, %5s 4 bytes and a 0 in two words.
  const Parsed p = Parse("ab,\"c,d\",1.5\nabcdef,x\\,y\\\"z,-2e1\n\x82\xa0\x82\xa2,\x95\\,0\n\"q,\n", "%3s%5s%f",
                         {0});
  ASSERT_EQ(p.records.size(), 16u);
  auto text = [&](int rec, int word, int bytes) {
    return std::string(reinterpret_cast<const char*>(&p.records[rec * 4 + word]), bytes);
  };
  auto number = [&](int rec) {
    float f;
    std::memcpy(&f, &p.records[rec * 4 + 3], 4);
    return f;
  };
  EXPECT_EQ(text(0, 0, 4), std::string("ab\0\0", 4));
  EXPECT_EQ(text(0, 1, 8), std::string("c,d\0\0\0\0\0", 8));
  EXPECT_EQ(number(0), 1.5f);
  EXPECT_EQ(text(1, 0, 4), std::string("ab\0\0", 4));        // cut
  EXPECT_EQ(text(1, 1, 8), std::string("x,y\"\0\0\0\0", 8)); // backslashes taken out, cut at 4
  EXPECT_EQ(number(1), -20.0f);
  // A double-byte character is never cut in half, and its 0x5C trail byte is no escape.
  EXPECT_EQ(text(2, 0, 4), std::string("\x82\xa0\0\0", 4));
  EXPECT_EQ(text(2, 1, 8), std::string("\x95\\\0\0\0\0\0\0", 8));
  EXPECT_EQ(number(2), 0.0f);
  // An unclosed quote runs to the line end; the rest of the record repeats.
  EXPECT_EQ(text(3, 0, 4), std::string("q,\0\0", 4));
  EXPECT_EQ(text(3, 1, 8), text(2, 1, 8));
}

TEST_F(DataTables, PaddingOfTheLastDimensionAndTheHeader) {
  const Parsed p = Parse("1\n2\n3\n4\n5\n6\n7\n", "%d", {3, 99});
  EXPECT_EQ(p.records, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 7, 7}));
  EXPECT_EQ(p.dims, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(p.header, (std::vector<int32_t>{7, 4, 2, 3, 3}));
  // Nine records need no padding; more than one run of 4096 records grows the store.
  std::string many;
  for (int i = 0; i < 9000; ++i) many += std::to_string(i) + "\n";
  const Parsed big = Parse(many, "%d", {10, 0});
  ASSERT_EQ(big.records.size(), 9000u);
  EXPECT_EQ(big.dims[1], 900);
  EXPECT_EQ(big.records[8999], 8999);
  // A first dimension of 0 or less, or more than 1024 dimensions, makes no table.
  EXPECT_TRUE(Parse("1\n", "%d", {0, 1}).records.empty());
  EXPECT_TRUE(Parse("1\n", "%d", {-3, 1}).records.empty());
  EXPECT_TRUE(Parse("1\n", "%d", std::vector<int32_t>(1025, 1)).records.empty());
  // Sizes whose product passes the pool's limit are refused, not wrapped.
  EXPECT_TRUE(Parse("1\n", "%d", {65536, 65536, 0}).records.empty());
}

TEST_F(DataTables, AllocateCellsAndCopyWords) {
  // Record size 5 is raised to 8; 2 x 3 records.
  EXPECT_EQ(Call(Ints({100, 4, 0, 11, 5, 2, 2, 3})), 6);
  ASSERT_EQ(GfxTablePool[4].byteSize, 12u + 8 + 6 * 8);
  EXPECT_EQ(Words(GfxTablePool[4].block, 5), (std::vector<int32_t>{11, 8, 2, 2, 3}));
  const int32_t last[2] = {1, 2}, past[2] = {2, 0}, negative[2] = {0, -1};
  EXPECT_EQ(TblCell(4, last), GfxTablePool[4].block + 20 + 5 * 8);
  EXPECT_EQ(TblCell(4, past), nullptr);
  EXPECT_EQ(TblCell(4, negative), nullptr);
  // Registers into record (1, 2) and back; a negative pair is skipped.
  Reg[10] = 0x11;
  Reg[11] = 0x22;
  EXPECT_EQ(Call(Ints({100, 4, 0x101, 9, -1, 3, 1, 2})), 2);  // (9,-1) skipped, (10,0), (11,1)
  EXPECT_EQ(Words(TblCell(4, last), 2), (std::vector<int32_t>{0x11, 0x22}));
  EXPECT_EQ(Call(Ints({100, 4, 0x100, 20, 0, 5, 1, 2})), 2);  // stops at the record's end
  EXPECT_EQ(Reg[20], 0x11);
  EXPECT_EQ(Reg[21], 0x22);
  // Pairs with negative numbers are passed over without being walked one by one.
  EXPECT_EQ(Call(Ints({100, 4, 0x100, INT32_MIN, INT32_MIN, INT32_MAX, 1, 2})), 0);
  EXPECT_EQ(Call(Ints({100, 4, 0x100, -2147483000, 0, INT32_MAX, 1, 2})), 0);
  // Registers stop the copy at 4999.
  EXPECT_EQ(Call(Ints({100, 4, 0x100, 4998, 0, 5, 1, 2})), 2);
  EXPECT_EQ(Reg[4999], 0x22);
  EXPECT_EQ(Call(Ints({100, 4, 0x100, 20, 0, 2, 2, 0})), 0);  // index out of range
  EXPECT_EQ(Call(Ints({100, 5, 0x100, 20, 0, 2})), 0);        // no table in the slot
  EXPECT_EQ(Call(Ints({100, 4, 0x777})), -1);
  // d = 0: one record, and TblCell gives it.
  EXPECT_EQ(Call(Ints({100, 6, 0, 0, 4, 0})), 1);
  EXPECT_EQ(TblCell(6, nullptr), GfxTablePool[6].block + 12);
  // Free: the block goes, the byte size stays.
  EXPECT_EQ(Call(Ints({100, 4, 0xffff})), -1);
  EXPECT_EQ(GfxTablePool[4].block, nullptr);
  EXPECT_EQ(GfxTablePool[4].byteSize, 68u);
  EXPECT_EQ(TblCell(4, last), nullptr);
}

TEST_F(DataTables, ActsWhileThePageIsReplayed) {
  ChrRec* seeker = ChrAlloc(5);
  ASSERT_NE(seeker, nullptr);
  CurChr = SeekChr = seeker;
  SkipWord = 0x2;
  EXPECT_EQ(Call(Ints({100, 1, 0, 0, 4, 1, 3})), 3);
  EXPECT_NE(GfxTablePool[1].block, nullptr);
  SkipWord = 0;
  CurChr = SeekChr = nullptr;
}

TEST_F(DataTables, RefusedAllocationsLeaveNoBlock) {
  const std::vector<std::vector<int32_t>> refused = {
      {100, 3, 0, 0, 4, 2, 65536, 65536},  // the product passes the pool's limit
      {100, 3, 0, 0, 4, 2, 4, -1},         // a negative dimension
      {100, 3, 0, 0, -4, 1, 4},            // a negative record size
      {100, 3, 0, 0, 4, -1},               // a negative count
      {100, 3, 0, 0, 4, 2000},             // more than 1024 dimensions
      {100, 3, 0, 0, INT32_MAX, 1, 4},
      {100, 3, 0, 0, 0, 3, 65536, 65536, 65536},  // records of 0 bytes but a product past 32 bits
      {100, 40, 0, 0, 4, 1, 4},            // a slot outside the pool
  };
  for (const auto& ops : refused) {
    Call(Ints({100, 3, 0, 0, 4, 1, 2}));
    std::vector<VMInsn> cells;
    for (int32_t v : ops) cells.push_back(IntCell(v));
    EXPECT_EQ(Call(cells), 0) << ops[4] << " " << ops[5];
    if (ops[1] == 3) {
      EXPECT_EQ(GfxTablePool[3].block, nullptr) << ops[4];
    }
  }
  // A zero dimension is a table without records.
  EXPECT_EQ(Call(Ints({100, 3, 0, 0, 4, 2, 5, 0})), 0);
  ASSERT_NE(GfxTablePool[3].block, nullptr);
  const int32_t first[2] = {0, 0};
  EXPECT_EQ(TblCell(3, first), nullptr);
}

TEST_F(DataTables, RadiusProfileRuns) {
  ASSERT_NE(ChrAlloc(7), nullptr);
  ChrTable[7]->originX = 10;
  ChrTable[7]->originY = 20;
  ChrTable[7]->srcW = 50;
  ChrTable[7]->srcH = 60;
  // 12 entries of 8 bytes: a table of 24 words.
  Call(Ints({100, 2, 0, 0, 96, 0}));
  float* entries = reinterpret_cast<float*>(GfxTablePool[2].block + 12);
  auto entry = [&](int i) { return entries[2 * i]; };
  for (int i = 0; i < 24; ++i) entries[i] = -5.0f;
  // Count 10: q = 2, eight entries from entry 1; entry 0 and 9 on are left alone.
  EXPECT_EQ(Call(Ints({100, 2, 0x8000, 0x10, 1, 10, 7, 50, 0})), -1);
  EXPECT_EQ(entry(0), -5.0f);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_FLOAT_EQ(entry(i), 0.5f) << i;
    EXPECT_EQ(reinterpret_cast<int32_t*>(entries)[2 * i + 1], 0) << i;
  }
  EXPECT_EQ(entry(9), -5.0f);
  // Ramps of two: k = 0 takes c, k = 1 the sine of 45 degrees, the run's end the same.
  Call(Ints({100, 2, 0x8000, 0x10, 0, 16, 7, 100, 2}));
  const float c = 1.0f / (1.0f + 1.4142135f);
  EXPECT_FLOAT_EQ(entry(0), c);
  EXPECT_FLOAT_EQ(entry(1), c + (1 - c) * 0.70710677f);
  EXPECT_FLOAT_EQ(entry(2), 1.0f);  // k = 2 = q - 2: t = 2, the sine of 90 degrees
  EXPECT_FLOAT_EQ(entry(3), c + (1 - c) * 0.70710677f);
  EXPECT_FLOAT_EQ(entry(4), c);  // the second run starts again
  // The shape of two percentages: angle 0 gives (1) x sqrt2 x cos(-45) - 1 = a.
  Call(Ints({100, 2, 0x8000, 0x20, 0, 8, 7, 30, 40}));
  EXPECT_NEAR(entry(0), 0.3f, 1e-6);
  EXPECT_NEAR(entry(1), 1.4f * (1.4142135f * 1.3f) - 1, 1e-5);  // 45 degrees: cos(180) = -1
  // Any other shape clamps by the picture's extents 10, 20, 40, 40.
  Call(Ints({100, 2, 0x8000, 0, 0, 4, 7, 100, 0, 20}));  // 1 x 40 > 20: 20 / 40
  EXPECT_FLOAT_EQ(entry(0), 0.5f);
  Call(Ints({100, 2, 0x8000, 0, 0, 4, 7, 10, 5, 1000}));  // 0.1 x 10 < 5: 5 / 10
  EXPECT_FLOAT_EQ(entry(0), 0.5f);
  // Runs reaching past the table's data stop at its end; no character, nothing written.
  Call(Ints({100, 2, 0x8000, 0x10, 10, 40, 7, 50, 0}));
  EXPECT_FLOAT_EQ(entry(11), 0.5f);
  Call(Ints({100, 2, 0x8000, 0x10, -3, 8, 7, 20, 0}));  // entries -3 .. 4: 0 .. 4 written
  EXPECT_FLOAT_EQ(entry(0), 0.2f);
  EXPECT_FLOAT_EQ(entry(4), 0.2f);
  EXPECT_NE(entry(5), 0.2f);
  Call(Ints({100, 2, 0x8000, 0x10, 0, 40, 8, 70, 0}));
  EXPECT_FLOAT_EQ(entry(0), 0.2f);
  // Huge runs and ramps visit only the entries inside the table, at once.
  // q = 536870911: the fourth run starts at entry 0.
  Call(Ints({100, 2, 0x8000, 0x10, -3 * 536870911, INT32_MAX, 7, 30, INT32_MIN}));
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(entry(i), 0.3f) << i;
  Call(Ints({100, 2, 0x8000, 0x20, INT32_MAX, INT32_MAX, 7, 30, 0}));  // all past the end
  EXPECT_FLOAT_EQ(entry(11), 0.3f);
}

class DataTableFiles : public WithGameFolder<DataTables> {};

TEST_F(DataTableFiles, LoadThroughTheCommand) {
  Put("Dat/pairs.txt", "1,2\n3\n");
  static const char kPool[] = "pairs\0%d%d\0missing\0none here";
  VMSetStringPool(kPool, sizeof kPool);
  auto load = [&](uint32_t name, uint32_t list) {
    return Call({IntCell(100), IntCell(9), IntCell(1), StrCell(name), IntCell(5), StrCell(list), IntCell(1),
                 IntCell(0)});
  };
  EXPECT_EQ(load(0, 6), 2);
  ASSERT_EQ(GfxTablePool[9].byteSize, 16u + 2 * 8);
  EXPECT_EQ(Words(GfxTablePool[9].block, 8), (std::vector<int32_t>{5, 8, 1, 2, 1, 2, 3, 2}));
  // A missing file: the box names it, the result is 0 and the slot keeps its table.
  EXPECT_EQ(load(11, 6), 0);
  EXPECT_EQ(box_.shown, 1);
  EXPECT_EQ(GfxTablePool[9].byteSize, 32u);
  // A field list without a field is refused before anything is read.
  EXPECT_EQ(load(0, 19), 0);
  EXPECT_EQ(box_.shown, 1);
  EXPECT_NE(GfxTablePool[9].block, nullptr);
  // A file without a record empties the slot.
  Put("Dat/pairs.txt", "// nothing\n");
  EXPECT_EQ(load(0, 6), 0);
  EXPECT_EQ(GfxTablePool[9].block, nullptr);
  // Two dimensions: the result is the product with the last one counted.
  Put("Dat/pairs.txt", "1\n2\n3\n4\n5\n6\n7\n");
  EXPECT_EQ(Call({IntCell(100), IntCell(9), IntCell(1), StrCell(0), IntCell(0), StrCell(6), IntCell(2), IntCell(3),
                  IntCell(0)}),
            6);
}

}  // namespace
