// Table slots, lookup-table files, division maps and raster tables, driven
// through their run handlers as the interpreter calls them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "graphics/tables.h"
#include "platform/message_box.h"
#include "script/registers.h"
#include "tests/support/temp_game_folder.h"
#include "tests/script/operand_cells.h"

namespace {

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    TablesReset();
    RegReset();
    VMInterpreterReset();
  }
  void TearDown() override {
    TablesReset();
    VMSetStringPool(nullptr, 0);
  }
  static std::vector<int32_t> Values(int table) {
    const TblSlot& s = GfxTablePool[table];
    std::vector<int32_t> v(s.byteSize / 4);
    if (s.block) std::memcpy(v.data(), s.block, v.size() * 4);
    return v;
  }
  static std::vector<int32_t> Parse(const std::string& text, int32_t* rows) {
    uint8_t* block = LTblParse(text.data(), static_cast<uint32_t>(text.size()), rows);
    std::vector<int32_t> v(static_cast<size_t>(*rows) * 8);
    if (block) std::memcpy(v.data(), block, v.size() * 4);
    std::free(block);
    return v;
  }
};

TEST_F(Tables, SlotsAllocateZeroedReplaceAndFree) {
  CallHandler(LTblAlloc, {IntCell(5), IntCell(3)});
  EXPECT_EQ(GfxTablePool[5].byteSize, 96u);
  EXPECT_EQ(Values(5), std::vector<int32_t>(24, 0));
  GfxTablePool[5].block[0] = 7;
  // A new allocation of any kind replaces the table and comes back zeroed.
  CallHandler(RstExAlloc, {IntCell(5), IntCell(4)});
  EXPECT_EQ(GfxTablePool[5].byteSize, 24u);
  EXPECT_EQ(GfxTablePool[5].block[0], 0);
  CallHandler(PDiv16Alloc, {IntCell(5), IntCell(3), IntCell(2)});
  ASSERT_EQ(GfxTablePool[5].byteSize, 28u);
  EXPECT_EQ(GfxTablePool[5].block[0], 3);
  EXPECT_EQ(GfxTablePool[5].block[2], 2);
  CallHandler(RstExFree, {IntCell(5)});
  EXPECT_EQ(GfxTablePool[5].byteSize, 0u);
  EXPECT_EQ(GfxTablePool[5].block, nullptr);
  CallHandler(RstExFree, {IntCell(5)});  // an empty slot: nothing happens
  // Numbers outside the pool, sizes of 0, negative or huge: nothing is allocated.
  for (int32_t table : {-1, 32, INT32_MIN, INT32_MAX}) CallHandler(LTblAlloc, {IntCell(table), IntCell(1)});
  CallHandler(LTblAlloc, {IntCell(6), IntCell(-4)});
  CallHandler(LTblAlloc, {IntCell(7), IntCell(INT32_MAX)});
  CallHandler(PDiv16Alloc, {IntCell(8), IntCell(70000), IntCell(1)});
  CallHandler(LTblAlloc, {IntCell(9), IntCell(0)});
  for (int t = 0; t < kGfxTableSlots; ++t) {
    EXPECT_EQ(GfxTablePool[t].block, nullptr) << t;
    EXPECT_EQ(GfxTablePool[t].byteSize, 0u) << t;
  }
}

TEST_F(Tables, LookupTableText) {
  struct Case {
    const char* text;
    int32_t rows;
    std::vector<int32_t> values;
  } cases[] = {
      {"1 2 3", 1, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"1,2,3,4,5,6,7,8\n9, 10 ,11\n", 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4, 5, 6, 7, 8}},
      {"1 2 3 4 5 6 7 8 9 10\r\n", 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5, 6, 7, 8}},
      {"* * 5\n1 * *\n", 2, {0, 0, 5, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0}},
      {"// header \x81// still comment\n\n  \r\n0x10 010 -1 0xFFFFFFFF -2147483648 4294967296 -3000000000 +7 // end",
       1, {16, 8, -1, -1, INT32_MIN, -1, 1294967296, 7}},
      {"1 2 // two\n3\n", 2, {1, 2, 0, 0, 0, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0}},
      {"1 x 2 ,, 3\n", 1, {1, 2, 3, 0, 0, 0, 0, 0}},  // what starts no value is skipped
      {"5\0 6", 1, {5, 0, 0, 0, 0, 0, 0, 0}},          // a NUL ends the text
      {"\n\n// nothing\n", 0, {}},
  };
  for (const Case& c : cases) {
    int32_t rows = -1;
    const std::string text(c.text, std::strlen(c.text) + (std::strcmp(c.text, "5") == 0 ? 3 : 0));
    EXPECT_EQ(Parse(text, &rows), c.values) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  // The block grows past 4096 rows and is cut to exactly the rows read.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += std::to_string(i) + "\n";
  int32_t rows = 0;
  std::vector<int32_t> v = Parse(many, &rows);
  ASSERT_EQ(rows, 5000);
  EXPECT_EQ(v[8 * 4999], 4999);
  EXPECT_EQ(v[8 * 4999 + 7], 0);
}

class TableFiles : public WithGameFolder<Tables> {};

TEST_F(TableFiles, LoadReadsTheDatFileAndGivesTheRowCount) {
  Put("Dat/colours.txt", "0xFF000000 1\n2 *\n");
  static const char kPool[] = "colours\0missing";
  VMSetStringPool(kPool, sizeof kPool);
  Reg[40] = -5;
  CallHandler(LTblLoad, {IntCell(3), StrCell(0), IntCell(40)});
  EXPECT_EQ(Reg[40], 2);
  EXPECT_EQ(Values(3), (std::vector<int32_t>{int32_t(0xFF000000u), 1, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0, 0}));
  // A missing file: the missing-file box, 0 rows, and the slot keeps its table.
  CallHandler(LTblLoad, {IntCell(3), StrCell(8), IntCell(40)});
  EXPECT_EQ(Reg[40], 0);
  EXPECT_EQ(box_.shown, 1);
  EXPECT_EQ(GfxTablePool[3].byteSize, 64u);
  // An empty file makes an empty slot.
  Put("Dat/colours.txt", "");
  CallHandler(LTblLoad, {IntCell(3), StrCell(0), IntCell(40)});
  EXPECT_EQ(Reg[40], 0);
  EXPECT_EQ(GfxTablePool[3].block, nullptr);
}

TEST_F(Tables, LookupRowsFromRegisters) {
  CallHandler(LTblAlloc, {IntCell(2), IntCell(3)});
  for (int i = 0; i < 8; ++i) Reg[100 + i] = 10 + i;
  CallHandler(LTblSet, {IntCell(2), IntCell(1), IntCell(100)});
  CallHandler(LTblSet, {IntCell(2), IntCell(3), IntCell(100)});      // past the last row: nothing
  CallHandler(LTblSet, {IntCell(2), IntCell(2), IntCell(4996)});     // registers past the file read 0
  CallHandler(LTblSet2, {IntCell(2), IntCell(-1), IntCell(3), IntCell(7), IntCell(-9)});  // rows 0, 1
  CallHandler(LTblSet2, {IntCell(2), IntCell(0), IntCell(9), IntCell(8), IntCell(5)});    // no column 8
  const std::vector<int32_t> v = Values(2);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 8), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, -9}));
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 8, v.begin() + 16),
            (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, -9}));
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 16, v.end()), std::vector<int32_t>(8, 0));
}

TEST_F(Tables, DivisionMapNodes) {
  CallHandler(PDiv16Alloc, {IntCell(4), IntCell(3), IntCell(2)});
  struct Case {
    int32_t mode, a, b, g, r, dx, dy;
  } cases[] = {
      {32, 10, 0, 16384, 0, 0, 10},           // turned a quarter
      {32, 3, 4, 0, 5, 10, 0},                // lengthened: atan2 of (4, 3) and 5 + 5
      {16, 0, 0, 0, 7, 7, 0},                 // polar along +x
      {16, 0, 0, 32768, 7, -7, 0},
      {0, 0x12345, -40000, 0, 0, 0x2345, 25536},  // the low 16 bits
      {1, -1, -32768, 0, 0, -1, -32768},
  };
  for (const Case& c : cases) {
    CallHandler(PDiv16Set, {IntCell(4), IntCell(2), IntCell(1), IntCell(c.mode), IntCell(c.a), IntCell(c.b),
                            IntCell(c.g), IntCell(c.r)});
    Reg[10] = Reg[11] = 99;
    CallHandler(PDiv16Get, {IntCell(4), IntCell(2), IntCell(1), IntCell(10), IntCell(11)});
    if (c.mode == 32 && c.a == 3) {
      // atan2(4, 3) turns by 9672/65536: cos 0.6000 and sin 0.8000 of length 10, cut down.
      EXPECT_EQ(Reg[10], 5) << c.mode;
      EXPECT_EQ(Reg[11], 7) << c.mode;
      continue;
    }
    EXPECT_EQ(Reg[10], c.dx) << c.mode << " " << c.a;
    EXPECT_EQ(Reg[11], c.dy) << c.mode << " " << c.a;
  }
  // Node (2, 1) is entry 1 * 3 + 2 of the grid.
  EXPECT_EQ(GfxTablePool[4].block[4 + 4 * 5], 0xFF);
  // Outside the grid or the pool: nothing written, nothing read.
  Reg[10] = Reg[11] = 99;
  EXPECT_EQ(PDiv16SetCore(4, 3, 0, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(PDiv16SetCore(4, 0, 2, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(PDiv16SetCore(40, 0, 0, 0, 1, 1, 0, 0), 0);
  CallHandler(PDiv16Get, {IntCell(4), IntCell(-1), IntCell(0), IntCell(10), IntCell(11)});
  EXPECT_EQ(Reg[10], 99);
  // A hostile mode-32 length (the sum of squares wraps) does not trap.
  EXPECT_EQ(PDiv16SetCore(4, 0, 0, 32, 50000, 50000, 0, 0), 1);
}

TEST_F(Tables, RasterLines) {
  CallHandler(RstExAlloc, {IntCell(1), IntCell(4)});
  Reg[20] = -2;
  Reg[21] = 0x18000;
  Reg[22] = 0x7FFF;
  CallHandler(RstExSet, {IntCell(1), IntCell(3), IntCell(20), IntCell(21), IntCell(22)});
  CallHandler(RstExSet, {IntCell(1), IntCell(4), IntCell(20), IntCell(21), IntCell(22)});  // no line 4
  Reg[30] = Reg[31] = Reg[32] = 1;
  CallHandler(RstExGet, {IntCell(1), IntCell(3), IntCell(30), IntCell(-1), IntCell(32)});
  EXPECT_EQ(Reg[30], -2);
  EXPECT_EQ(Reg[31], 1);  // register -1: nothing stored
  EXPECT_EQ(Reg[32], 0x7FFF);
  CallHandler(RstExGet, {IntCell(1), IntCell(3), IntCell(31), IntCell(31), IntCell(31)});
  EXPECT_EQ(Reg[31], 0x7FFF);
  // Clear 0 keeps a table of the same number of lines; anything else zeroes it.
  CallHandler(RstExAlloc, {IntCell(1), IntCell(4), IntCell(0)});
  EXPECT_EQ(GfxTablePool[1].block[18], 0xFE);
  CallHandler(RstExAlloc, {IntCell(1), IntCell(4)});
  EXPECT_EQ(GfxTablePool[1].block[18], 0);
  GfxTablePool[1].block[18] = 1;
  CallHandler(RstExAlloc, {IntCell(1), IntCell(5), IntCell(0)});
  EXPECT_EQ(GfxTablePool[1].byteSize, 30u);
  EXPECT_EQ(GfxTablePool[1].block[18], 0);
}

TEST_F(Tables, CommandsAreBound) {
  CmdBindAll();
  EXPECT_EQ(CmdTable[CmdFind("LTblLoad")].run, LTblLoad);
  EXPECT_EQ(CmdTable[CmdFind("PDiv16Free")].run, RstExFree);
  EXPECT_EQ(CmdTable[CmdFind("LTblFree")].run, RstExFree);
  EXPECT_EQ(CmdTable[CmdFind("RstExSet")].run, RstExSet);
  CmdTableReset();
}

}  // namespace
