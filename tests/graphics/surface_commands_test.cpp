// The surface commands called as the interpreter calls them, with the
// surfaces checked pixel by pixel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "saves/file_table.h"

#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/surface_cache.h"
#include "graphics/surface_commands.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "tests/graphics/bmp_files.h"
#include "tests/script/operand_cells.h"

namespace {

class SurfaceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DXGLloaderReset();
    DXGLsurfReset();
    DXGLcacheReset();
    SurfCommandsReset();
    RegReset();
    VMInterpreterReset();
    pool_.clear();
  }
  void TearDown() override {
    VMSetStringPool(nullptr, 0);
    DXGLloaderReset();
    DXGLsurfReset();
    DXGLcacheReset();
    SurfCommandsReset();
  }
  // A string operand in the test's own pool.
  VMInsn Str(const std::string& text) {
    const uint32_t at = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), text.begin(), text.end());
    pool_.push_back(0);
    VMSetStringPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    return StrCell(at);
  }
  static void Run(CmdRunFn fn, std::vector<int32_t> ints) {
    std::vector<VMInsn> cells;
    for (int32_t v : ints) cells.push_back(IntCell(v));
    CallHandler(fn, cells);
  }
  static uint32_t Pixel(int slot, int x, int y) {
    const DXGLSurf* s = DXGLSurfTable[DXGLmapPage(slot)];
    uint32_t v;
    std::memcpy(&v, s->pixels + y * s->pitch + x * 4, 4);
    return v;
  }
  static void Paint(int slot, uint32_t base) {
    DXGLSurf* s = DXGLSurfTable[slot];
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) {
        const uint32_t v = base + static_cast<uint32_t>(y * 256 + x);
        std::memcpy(s->pixels + y * s->pitch + x * 4, &v, 4);
      }
  }
  std::vector<char> pool_;
};

TEST_F(SurfaceCommandsTest, MakeSizeModeAndInit) {
  Run(SMake, {5, 30, 20, 1});
  ASSERT_NE(DXGLSurfTable[5], nullptr);
  EXPECT_TRUE(DXGLSurfTable[5]->flags & kSurfSystemMemory);
  Run(SSize, {5, 10, 11});
  EXPECT_EQ(Reg[10], 30);
  EXPECT_EQ(Reg[11], 20);
  Run(SSize, {6, 10, -1});  // empty: zeros, a negative register is skipped
  EXPECT_EQ(Reg[10], 0);
  EXPECT_EQ(Reg[11], 20);
  Run(SSize, {5, 5000, 12});  // a register past the file is not written
  EXPECT_EQ(Reg[12], 20);
  Run(SMode, {5, 0x30, 1});
  Run(SMode, {5, 0x10, 2});
  Run(SMode, {5, 40, -1});
  EXPECT_EQ(Reg[40], 0x20);
  Run(SMode, {5, 0x20, 0});
  Run(SMode, {5, 41, -1});
  EXPECT_EQ(Reg[41], 0);
  for (int slot : {0, 993, 994, 997, 999}) Run(SMake, {slot, 4, 4});
  Run(SInit, {});
  EXPECT_EQ(DXGLSurfTable[0], nullptr);
  EXPECT_EQ(DXGLSurfTable[993], nullptr);
  for (int slot : {994, 997, 999}) EXPECT_NE(DXGLSurfTable[slot], nullptr) << slot;
  Run(SErase, {});  // no operand: the work and cursor surfaces go too
  for (int slot : {994, 997, 999}) EXPECT_EQ(DXGLSurfTable[slot], nullptr) << slot;
}

TEST_F(SurfaceCommandsTest, FillWithNegativeSizesReachesTheEdges) {
  Run(SMake, {5, 40, 30});
  Run(SFillR, {5, 10, 10, -1, -1, 0x11223344});
  EXPECT_EQ(Pixel(5, 9, 9), 0u);
  EXPECT_EQ(Pixel(5, 10, 10), 0x11223344u);
  EXPECT_EQ(Pixel(5, 39, 29), 0x11223344u);
  EXPECT_EQ(Pixel(5, 9, 29), 0u);
  Run(SFillR, {5, 0, 0, 2, 3, 0x55});
  EXPECT_EQ(Pixel(5, 1, 2), 0x55u);
  EXPECT_EQ(Pixel(5, 2, 2), 0u);
  Run(SFillR, {6, 0, 0, -1, -1, 0x55});  // an empty slot: nothing
  EXPECT_EQ(DXGLSurfTable[6], nullptr);
}

TEST_F(SurfaceCommandsTest, CopiesOfDifferentSizesAndLanes) {
  Run(SMake, {1, 10, 8});
  Run(SMake, {2, 4, 3});
  Paint(1, 0x01000000);
  Run(SCopy, {2, 1});  // the larger source: only the top-left part that fits
  EXPECT_EQ(Pixel(2, 0, 0), 0x01000000u);
  EXPECT_EQ(Pixel(2, 3, 2), 0x01000000u + 2 * 256 + 3);
  Run(SMake, {3, 10, 8});
  Run(SCopy, {3, 2});  // the smaller source fills only its own size
  EXPECT_EQ(Pixel(3, 3, 2), 0x01000000u + 2 * 256 + 3);
  EXPECT_EQ(Pixel(3, 4, 2), 0u);
  Run(SCopyR, {3, 5, 5, 1, 2, 1, 3, 2});
  EXPECT_EQ(Pixel(3, 5, 5), 0x01000000u + 1 * 256 + 2);
  EXPECT_EQ(Pixel(3, 7, 6), 0x01000000u + 2 * 256 + 4);
  // Red into alpha.
  Run(SMake, {4, 6, 6});
  Run(SFillR, {4, 0, 0, -1, -1, 0x00123456});
  Run(SCopyRL, {4, 3, 1, 1, 4, 2, 0, 0, 2, 2});
  EXPECT_EQ(Pixel(4, 1, 1), 0x12123456u);
  EXPECT_EQ(Pixel(4, 2, 2), 0x12123456u);
  EXPECT_EQ(Pixel(4, 3, 3), 0x00123456u);
  EXPECT_EQ(Pixel(4, 0, 0), 0x00123456u);
  // Rectangles that leave either surface are cut to both.
  Run(SCopyRL, {2, 0, 2, 1, 1, 3, -1, 6, 20, 20});
  EXPECT_EQ(Pixel(2, 3, 1), 0x01000101u);  // from source (0, 6)
  EXPECT_EQ(Pixel(2, 3, 2), 0x01000201u);
  EXPECT_EQ(Pixel(2, 2, 1), 0x01000102u);  // its source lay left of the source surface
  Run(SCopyRL, {2, 0, -5, -5, 1, 0, 0, 0, 100, 100});  // the screen cut moves the source to (5, 5)
  Run(SCopyRL, {2, 4, 0, 0, 1, 0, 0, 0, 1, 1});  // lane 4 does not exist
  Run(SCopyRL, {2, 0, 0, 0, 9, 0, 0, 0, 1, 1});  // nor does surface 9
  EXPECT_EQ(Pixel(2, 0, 0), 0x01000005u);
  EXPECT_EQ(Pixel(2, 3, 2), 0x01000208u);
}

TEST_F(SurfaceCommandsTest, NameLogRowsAndCuts) {
  SurfNameLogWrite(7, 0, "Graph\\bg01.png");
  EXPECT_STREQ(SurfNameLog[7][0], "bg01.png");
  SurfNameLogWrite(7, 1, "a:b\\c:longer_than_fifteen.png");
  EXPECT_STREQ(SurfNameLog[7][1], "longer_than_fifteen.png");  // runs on into entry 2
  // A '\' that is the second byte of a double-byte character is no separator.
  SurfNameLogWrite(8, 0, "x\\\x95\\.png");
  EXPECT_STREQ(SurfNameLog[8][0], "\x95\\.png");
  // Entry 7 has 16 bytes of room: 15 characters and the zero.
  SurfNameLogWrite(9, 7, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ(SurfNameLog[9][7], "abcdefghijklmno");
  SurfNameLogWrite(9, 0, std::string(200, 'q').c_str());
  EXPECT_EQ(std::strlen(SurfNameLog[9][0]), 127u);
  Run(SMake, {7, 2, 2});
  EXPECT_EQ(SurfNameLog[7][0][0], 0);
  EXPECT_EQ(SurfNameLog[7][1][0], 0);
  EXPECT_EQ(SurfNameLog[9][7][0], 'q');  // other rows stay
  Run(SInit, {});
  EXPECT_EQ(SurfNameLog[9][0][0], 0);
}

TEST_F(SurfaceCommandsTest, CacheControl) {
  const CacheMemoryStatus status{1000000000, 0};
  DXGLsetCacheMemoryStatus(&status);
  Run(SCashCtrl, {20, 0, 10, 0, 0, 5, 50000000});
  EXPECT_EQ(Reg[20], 1);
  struct Case {
    int32_t n, want;
  } cases[] = {{0, 10}, {3, 5}, {4, 50000000}, {256, 50000000}, {257, 0}, {99, 21}};
  for (const Case& c : cases) {
    Run(SCashCtrl, {21, 256, c.n});
    EXPECT_EQ(Reg[21], c.want) << c.n;
  }
  Run(SCashCtrl, {22, 0});  // parameters default to the current ones
  Run(SCashCtrl, {21, 256, 0});
  EXPECT_EQ(Reg[21], 10);
  Run(SCashCtrl, {23, 65535});
  EXPECT_EQ(Reg[23], 1);
  Run(SCashCtrl, {5000, 256, 0});  // out of the register file: nothing
}

TEST_F(SurfaceCommandsTest, LoadStateOfQueuedSlots) {
  Run(SMake, {3, 2, 2});
  Run(SChk, {30, 3});
  EXPECT_EQ(Reg[30], 1);
  Run(SChk, {30, 4});
  EXPECT_EQ(Reg[30], 0);
  Run(SChk, {30, 1008});
  EXPECT_EQ(Reg[30], 0);
  // A pending request: still loading, though the slot holds a surface.
  std::snprintf(DXGLLoadReqTable[3].name, sizeof DXGLLoadReqTable[3].name, "x");
  DXGLLoadReqTable[3].flags = kSurfLoadQueued;
  DXGLLoadQueued = 1;
  Run(SChk, {30, 3});
  EXPECT_EQ(Reg[30], 0);
  Reg[31] = 7;
  Run(SAsyncCtrl, {2, 31, 3});
  EXPECT_EQ(Reg[31], 0);
  // A make of the slot drops the request.
  Run(SMake, {3, 2, 2});
  EXPECT_FALSE(DXGLloadPending(3));
  EXPECT_EQ(DXGLLoadQueued, 0);
  DXGLSurfTable[3]->flags |= kSurfLoadQueued | kSurfLoaded;
  Run(SAsyncCtrl, {2, 31, 3});
  EXPECT_EQ(Reg[31], 1);
  Run(SAsyncCtrl, {1, 2});
  EXPECT_EQ(DXGLLoadBudget, 2);
  Run(SAsyncCtrl, {1, -1});
  EXPECT_EQ(DXGLLoadBudget, 0);  // every queued one: none
}

TEST_F(SurfaceCommandsTest, PrintfReadsItsOperandsAndDrawsNothing) {
  Run(SMake, {5, 8, 8});
  std::vector<VMInsn> cells;
  for (int32_t v : {5, 8, 8, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}) cells.push_back(IntCell(v));
  cells.push_back(Str("%d %s"));
  cells.push_back(IntCell(12));
  cells.push_back(Str("x"));
  CallHandler(SPrintf, cells);
  EXPECT_EQ(Pixel(5, 0, 0), 0u);
}

TEST_F(SurfaceCommandsTest, LoadsWriteTheirNamesWhereTheLogSays) {
  char pattern[] = "/tmp/qex-surfcmd-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/Graph");
  for (const char* name : {"base", "over", "alpha"}) {
    WriteBmp32(root + "/Graph/" + name + ".bmp", 4, 4, 0x80FF0000);
  }
  FileSetBaseDir(root.c_str());
  FpkUnmountAll();
  std::memset(FileTable, 0, sizeof FileTable);
  FileTable[0].key = 11;
  std::snprintf(FileTable[0].name, sizeof FileTable[0].name, "Graph\\over.bmp");
  FileTable[1].key = 12;
  std::snprintf(FileTable[1].name, sizeof FileTable[1].name, "Graph\\base.bmp");
  SnapSurfList[0] = 6 + 1;  // slot 6 is logged, slot 7 is not
  CallHandler(LoadPic, {IntCell(6), Str("Graph/base")});
  EXPECT_STREQ(SurfNameLog[6][0], "base");
  EXPECT_EQ(SnapSurfOpCount[0], 1);
  CallHandler(LoadPicAdd, {IntCell(6), IntCell(1), IntCell(1), Str("over")});
  CallHandler(LoadPicAdd, {IntCell(6), IntCell(2), IntCell(2), Str("over")});
  EXPECT_EQ(SnapSurfOpCount[0], 3);
  EXPECT_STREQ(SurfNameLog[6][1], "over");
  EXPECT_STREQ(SurfNameLog[6][2], "over");
  CallHandler(LoadPic, {IntCell(7), Str("base")});
  CallHandler(LoadPicAdd, {IntCell(7), IntCell(0), IntCell(0), Str("over")});
  EXPECT_STREQ(SurfNameLog[7][0], "over");  // not logged: entry 0
  CallHandler(SMake, {IntCell(8), IntCell(4), IntCell(4)});
  CallHandler(LoadPicAddA, {IntCell(7), IntCell(8), IntCell(0), IntCell(0), Str("over"), Str("alpha")});
  EXPECT_STREQ(SurfNameLog[7][0], "over");
  EXPECT_STREQ(SurfNameLog[8][0], "alpha");
  std::memset(FileTable, 0, sizeof FileTable);
  FileSetBaseDir("");
  std::filesystem::remove_all(root);
}

}  // namespace
