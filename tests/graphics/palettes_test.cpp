// Palettes: allocation, palette files, the entry blends and group selection,
// driven through their run handlers.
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
#include "graphics/palettes.h"
#include "graphics/tables.h"
#include "platform/message_box.h"
#include "script/registers.h"
#include "tests/support/temp_game_folder.h"
#include "tests/script/operand_cells.h"

namespace {

// Runs the palette handlers as a script would: operands go in as cells, and results come back
// through Reg or are read straight from GfxTablePool. Tables and registers are global, so SetUp
// clears them before each test, and TearDown also drops the string pool a test may have set.
class Palettes : public ::testing::Test {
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
  // Wraps each value in an integer cell, so a handler with a string operand, such as PalLoad, has
  // to go through CallHandler with its own cell list.
  static void Call(CmdRunFn run, std::initializer_list<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    CallHandler(run, cells);
  }
  // Copies the palette out as 32-bit words, byteSize / 4 of them, so the vector's size also shows
  // how many entries the slot holds. The copy is skipped when the slot has no block.
  static std::vector<uint32_t> Entries(int table) {
    const TblSlot& s = GfxTablePool[table];
    std::vector<uint32_t> v(s.byteSize / 4);
    if (s.block) std::memcpy(v.data(), s.block, v.size() * 4);
    return v;
  }
  // Mode 0 stores the colour whole, so entry i ends up as 0x11000000 + i. Each entry differs from
  // its neighbours, which makes a read or write at the wrong index visible.
  static void Fill(int table, int n) {
    Call(PalAlloc, {table, n});
    for (int i = 0; i < n; ++i) Call(PalSet, {table, i, 0x11000000 + i, 0, 0});
  }
};

TEST_F(Palettes, AllocateZeroedAndRefuseBadSizes) {
  Call(PalAlloc, {3, 6});
  EXPECT_EQ(Entries(3), std::vector<uint32_t>(6, 0));
  // Neither these sizes, the last one entry over the limit, nor the table numbers below may leave
  // a block in slot 4.
  for (int32_t n : {0, -1, INT32_MIN, INT32_MAX, static_cast<int32_t>(kPalMaxEntries) + 1}) Call(PalAlloc, {4, n});
  for (int32_t table : {-1, 32, INT32_MAX}) Call(PalAlloc, {table, 4});
  EXPECT_EQ(GfxTablePool[4].block, nullptr);
  Call(PalAlloc, {3, 2});  // a new palette replaces the old one
  EXPECT_EQ(Entries(3), std::vector<uint32_t>(2, 0));
}

TEST(MapBlendEntry, Modes) {
  // Blends work on each colour byte by itself. Adding 0x40 at strength 128 contributes 0x20, so
  // 0xF0 stops at 0xFF while 0x10 becomes 0x30. Subtracting stops at 0 in the same way. Modes 1 to
  // 3 give a top byte of 0, and the other modes tried here keep the colour's own.
  struct Case {
    const char* what;
    uint32_t entry, colour;
    int32_t mode, strength;
    uint32_t want;
  } cases[] = {
      {"fade at strength 0 keeps the colour, top byte 0", 0xAA123456, 0x00FFFFFF, 1, 0, 0x00123456},
      {"fade at strength 255 takes the colour's red, green and blue", 0xAA123456, 0xCC654321, 1, 255, 0x00654321},
      {"fade half way", 0x00000000, 0x00FF8040, 1, 128, 0x00804020},
      {"add white at full strength", 0x7F102030, 0x00FFFFFF, 2, 255, 0x00FFFFFF},
      {"add saturates each channel", 0x00F01010, 0x00404040, 2, 128, 0x00FF3030},
      {"subtract white at full strength", 0x7F102030, 0x00FFFFFF, 3, 255, 0x00000000},
      {"subtract part", 0x00808080, 0x00FF0040, 3, 128, 0x00008060},
      {"mode 0 stores the colour whole", 0x00000000, 0xDEADBEEF, 0, 7, 0xDEADBEEF},
      {"any other mode too", 0x12345678, 0x80FFFFFF, 9, 255, 0x80FFFFFF},
      {"strength above 255 acts as 255", 0x00000000, 0x00FFFFFF, 1, 300, 0x00FFFFFF},
      {"negative strength acts as 0", 0x00102030, 0x00FFFFFF, 2, -50, 0x00102030},
  };
  for (const Case& c : cases) EXPECT_EQ(MapBlendEntry(c.entry, c.colour, c.mode, c.strength), c.want) << c.what;
}

TEST_F(Palettes, SetGetAndGroups) {
  Fill(2, 40);
  Call(PalSet, {2, 5, 0x00FF0000, 1, 255});
  // -9 is a value no entry here holds, so a register still at -9 was not written.
  Reg[100] = Reg[101] = Reg[102] = -9;
  Call(PalGet, {2, 4, 3, 100});
  EXPECT_EQ(Reg[100], 0x11000004);
  EXPECT_EQ(Reg[101], 0x00FF0000);
  EXPECT_EQ(Reg[102], 0x11000006);
  Reg[200] = -9;
  Call(PalGet, {2, 0, 0, 200});
  EXPECT_EQ(Reg[200], -9) << "count 0 writes no register";
  // Outside the palette or the registers: nothing written, nothing changed.
  const std::vector<uint32_t> before = Entries(2);
  // Entries 38 to 40 are asked for, but the last one is 39. The whole read is refused, not cut
  // short.
  Call(PalGet, {2, 38, 3, 200});
  Call(PalGet, {2, -1, 2, 200});
  // Five registers from 4998 would run past 4999, the last one. Reg[4999] is checked below because
  // a partly done read would have changed it.
  Call(PalGet, {2, 0, 5, 4998});
  Call(PalGet, {2, 0, 2, -1});
  Call(PalGet, {2, 0, INT32_MAX, 200});
  Call(PalSet, {2, 40, 0, 0, 0});
  Call(PalSet, {2, -1, 0, 0, 0});
  Call(PalSet, {9, 0, 0, 0, 0});
  EXPECT_EQ(Reg[200], -9);
  EXPECT_EQ(Reg[4999], 0);
  EXPECT_EQ(Entries(2), before);

  struct Case {
    const char* what;
    int32_t mask, bits, match;
  } cases[] = {
      {"every entry", 0, 0, 0},
      {"the even entries", 1, 0, 0},
      {"the block 16-31", 0xF0, 0, 16},
      {"no entry qualifies", 0, 0, 1},
      {"bits forced on", 0x3, 0x4, 0x5},
  };
  for (const Case& c : cases) {
    // Refilled for each case, since the previous one overwrote the entries it matched.
    Fill(2, 40);
    Call(PalSetGroup, {2, c.mask, c.bits, c.match, 0x0BADCAFE, 0, 0});
    const std::vector<uint32_t> e = Entries(2);
    for (int i = 0; i < 40; ++i) {
      // With mask 3, bits 4 and match 5, entry 9 gives (9 & 3) | 4 = 5 and is set, while entry 8
      // gives 4 and is left alone.
      const bool want = ((i & c.mask) | c.bits) == c.match;
      EXPECT_EQ(e[i], want ? 0x0BADCAFEu : 0x11000000u + i) << c.what << " entry " << i;
    }
  }
  Call(PalSetGroup, {9, 0, 0, 0, 0, 0, 0});  // no palette: nothing
}

class PaletteFiles : public WithGameFolder<Palettes> {};

TEST_F(PaletteFiles, LoadCountsWholeEntriesAndKeepsTheSlotOnFailure) {
  // The explicit length keeps all 10 bytes: two little-endian entries and two spare bytes that
  // make no entry.
  Put("Graph/fade.pal", std::string("\x01\x02\x03\x04\xAA\xBB\xCC\xDD\x7F\x7F", 10));
  Put("Graph/empty.pal", "");
  Put("Graph/short.pal", "abc");
  // StrCell takes byte offsets into this pool: the names start at 0, 9, 21 and 31.
  static const char kPool[] = "fade.pal\0missing.pal\0empty.pal\0short.pal";
  VMSetStringPool(kPool, sizeof kPool);
  Reg[40] = -5;
  CallHandler(PalLoad, {IntCell(3), StrCell(0), IntCell(40)});
  EXPECT_EQ(Reg[40], 2) << "10 bytes are 2 entries";
  EXPECT_EQ(Entries(3), (std::vector<uint32_t>{0x04030201, 0xDDCCBBAA}));
  // Missing, empty and shorter than one entry: one line on stderr, the slot
  // as it was, and 0 in the register.
  for (uint32_t name : {9u, 21u, 31u}) {
    // Set to -5 first, so the 0 expected below must have been written by the failed load.
    Reg[40] = -5;
    testing::internal::CaptureStderr();
    CallHandler(PalLoad, {IntCell(3), StrCell(name), IntCell(40)});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Palette Load Error:[" + std::string(kPool + name) + "]\n");
    EXPECT_EQ(Reg[40], 0);
    EXPECT_EQ(Entries(3), (std::vector<uint32_t>{0x04030201, 0xDDCCBBAA}));
  }
  EXPECT_EQ(box_.shown, 0) << "a palette load shows no box";
  // A negative register: nothing stored. A table outside the pool: nothing loaded.
  CallHandler(PalLoad, {IntCell(5), StrCell(0), IntCell(-1)});
  EXPECT_EQ(Entries(5).size(), 2u);
  CallHandler(PalLoad, {IntCell(32), StrCell(0), IntCell(41)});
  EXPECT_EQ(Reg[41], 0);
}

TEST_F(Palettes, CommandsAreBound) {
  CmdBindAll();
  EXPECT_EQ(CmdTable[CmdFind("PalAlloc")].run, PalAlloc);
  EXPECT_EQ(CmdTable[CmdFind("PalLoad")].run, PalLoad);
  // PalFree has no palette handler of its own; the name is bound to RstExFree.
  EXPECT_EQ(CmdTable[CmdFind("PalFree")].run, RstExFree);
  EXPECT_EQ(CmdTable[CmdFind("PalGet")].run, PalGet);
  EXPECT_EQ(CmdTable[CmdFind("PalSet")].run, PalSet);
  EXPECT_EQ(CmdTable[CmdFind("PalSetGroup")].run, PalSetGroup);
  CmdTableReset();
}

}  // namespace
