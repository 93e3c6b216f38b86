/*
 * Checks the surface table (making, releasing, naming, locking, cell tables, page mapping), then
 * rectangle clipping, and last how a character takes a cell from a surface's table. A test
 * typically makes a surface in a slot, calls the function under test and reads the record back
 * through DXGLSurfTable. That table, ChrTable and PageSel are global, so the fixtures reset the
 * surfaces around each test, and the clip test that needs a page does so itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/surface.h"

namespace {

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { DXGLsurfReset(); }
  void TearDown() override { DXGLsurfReset(); }
};

TEST_F(SurfaceTest, KindsByRequestFlags) {
  // With no kind bit the surface becomes a DIB, so a request of 0 is stored as kSurfDib.
  // kSurfForceDD turns that default off and is not stored itself, while kSurfLoadQueued passes
  // through. A row that stores neither kSurfDib nor kSurfHeap has no pixel address until it is
  // locked.
  struct Case {
    uint32_t request;
    uint32_t stored;
    bool hasPixelsUnlocked;
  } cases[] = {
      {0, kSurfDib, true},
      {kSurfDib, kSurfDib, true},
      {kSurfHeap, kSurfHeap, true},
      {kSurfForceDD, 0, false},
      {kSurfForceDD | kSurfSystemMemory, kSurfSystemMemory, false},
      {kSurfForceDD | kSurfHeap, kSurfHeap, true},
      {kSurfLoadQueued, kSurfLoadQueued | kSurfDib, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    // Slot 5 is made again for each row without a release, so every make after the first also
    // replaces a surface.
    ASSERT_EQ(DXGLmakeSurf(5, 3, 2, c.request), 1);
    const DXGLSurf* surf = DXGLSurfTable[5];
    ASSERT_NE(surf, nullptr);
    EXPECT_EQ(surf->flags, c.stored);
    EXPECT_EQ(surf->pixels != nullptr, c.hasPixelsUnlocked);
    EXPECT_EQ(surf->width, 3);
    EXPECT_EQ(surf->height, 2);
    // Three pixels of 4 bytes give a pitch of 12 with no padding, and two such rows give the 24
    // bytes checked below.
    EXPECT_EQ(surf->pitch, 12);
    EXPECT_EQ(surf->rowLength, 3);
    EXPECT_EQ(surf->allocHeight, 2);
    EXPECT_EQ(surf->byteSize, 24);
    EXPECT_EQ(surf->bitsPerPixel, 32);
    EXPECT_EQ(surf->bytesPerPixel, 4);
    EXPECT_EQ(surf->colourKey, kNoColourKey);
    // Holds for the unlocked DirectDraw rows as well: a surface can be usable while its pixel
    // address is null.
    EXPECT_EQ(DXGLisSurf(5), 1);
    // Zero-filled whatever the kind.
    const uint8_t* p = DXGLlockSurf(5, 1);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < surf->byteSize; ++i) ASSERT_EQ(p[i], 0);
  }
}

TEST_F(SurfaceTest, ImpossibleSizesAndSlotsAreRefused) {
  struct Case {
    int slot;
    int32_t w, h;
  } refused[] = {
      {1, 0, 1},     {1, 1, 0},          {1, -5, 4},    {1, 16385, 1}, {1, 1, 16385},
      {-1, 8, 8},    {1004, 8, 8},       {1007, 8, 8},  {1008, 8, 8},  {100000, 8, 8},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.w << "x" << c.h);
    EXPECT_EQ(DXGLmakeSurf(c.slot, c.w, c.h, 0), 0);
    // The range check comes first because a slot such as -1 must not index the table.
    if (c.slot >= 0 && c.slot < kSurfSlotCount) {
      EXPECT_EQ(DXGLSurfTable[c.slot], nullptr);
    }
  }
  EXPECT_EQ(DXGLnewSurfSlot(1004), 0);
  EXPECT_EQ(DXGLlockSurf(-3, 1), nullptr);
  EXPECT_EQ(DXGLlockSurf(5000, 1), nullptr);
  EXPECT_EQ(DXGLreleaseSurf(1008), 0);
  EXPECT_EQ(DXGLisSurf(-1), 0);
  // The largest side is fine when the byte size stays within bounds.
  EXPECT_EQ(DXGLmakeSurf(2, 16384, 1, 0), 1);
}

TEST_F(SurfaceTest, ExactlyOneGibIsTheLargest) {
  // The record is made outside the slot table, so the test has to free it itself.
  DXGLSurf* big = DXGLcreateSurfRec(16384, 16384, kSurfHeap);
  ASSERT_NE(big, nullptr);
  // 16384 x 16384 x 4 bytes is 1073741824, which still fits a signed 32-bit size.
  EXPECT_EQ(big->byteSize, 1 << 30);
  DXGLfreeSurfRec(big);
}

TEST_F(SurfaceTest, MakingAgainReleasesWhatTheSlotHeld) {
  ASSERT_EQ(DXGLmakeSurf(7, 4, 4, 0), 1);
  DXGLsetSurfName(7, "old");
  ASSERT_EQ(DXGLmakeSurf(7, 2, 2, kSurfHeap), 1);
  // The empty name shows that nothing of the old record carried over to the new one.
  EXPECT_STREQ(DXGLSurfTable[7]->name, "");
  EXPECT_EQ(DXGLSurfTable[7]->width, 2);
  // A failed make leaves the slot empty.
  EXPECT_EQ(DXGLmakeSurf(7, 0, 2, 0), 0);
  EXPECT_EQ(DXGLSurfTable[7], nullptr);
  EXPECT_EQ(DXGLreleaseSurf(7), 0);
}

TEST_F(SurfaceTest, NamesAreCutAt31Characters) {
  ASSERT_EQ(DXGLmakeSurf(3, 1, 1, 0), 1);
  const std::string s31(31, 'a');
  struct Case {
    std::string in, stored;
  } cases[] = {
      {"", ""},
      {"Graph\\bg01.png", "Graph\\bg01.png"},
      {s31, s31},
      {s31 + "b", s31},
      {s31 + "bcdefgh", s31},
  };
  for (const Case& c : cases) {
    // A longer name goes in first, so leftovers would show behind a shorter one, above all behind
    // the empty one.
    DXGLsetSurfName(3, "garbage that must be cleared");
    EXPECT_EQ(DXGLsetSurfName(3, c.in.c_str()), 1);
    EXPECT_EQ(std::string(DXGLSurfTable[3]->name), c.stored);
    EXPECT_EQ(DXGLSurfTable[3]->name[31], 0);
  }
  EXPECT_EQ(DXGLsetSurfName(4, "empty slot"), 0);
}

TEST_F(SurfaceTest, CellTablesEndAtTheFirstEmptyCell) {
  const DXGLCell cells[] = {
      {0, 0, 10, 10, 1, 2}, {10, 0, 10, 10, 3, 4}, {0, 0, 0, 10, 0, 0}, {5, 5, 5, 5, 5, 5}};
  // The third cell has width 0 and ends the table, so the fourth is not counted although its own
  // sides are not zero.
  EXPECT_EQ(DXGLcellCount(cells), 2);
  const DXGLCell zeroHeight[] = {{0, 0, 4, 0, 0, 0}};
  EXPECT_EQ(DXGLcellCount(zeroHeight), 0);

  ASSERT_EQ(DXGLmakeSurf(9, 20, 10, 0), 1);
  DXGLSurf* surf = DXGLSurfTable[9];
  // Copied: owned, two cells, a private block.
  ASSERT_EQ(DXGLsetCellTable(9, cells, 1), 1);
  EXPECT_NE(surf->cellFlags & kCellsOwned, 0u);
  ASSERT_NE(surf->cells, cells);
  EXPECT_EQ(DXGLcellCount(surf->cells), 2);
  EXPECT_EQ(surf->cells[1].originY, 4);
  // Attached without copying: not owned.
  ASSERT_EQ(DXGLsetCellTable(9, cells, 0), 1);
  EXPECT_EQ(surf->cells, cells);
  // The cleared bit matters because cells is a local array here, which the surface must not free.
  EXPECT_EQ(surf->cellFlags & kCellsOwned, 0u);
  ASSERT_EQ(DXGLsetCellTable(9, cells, 1), 1);
  EXPECT_EQ(DXGLresetCellTable(9), 1);
  EXPECT_EQ(surf->cells, nullptr);
  EXPECT_EQ(surf->cellFlags & kCellsOwned, 0u);

  // Refusals leave the table as it was.
  ASSERT_EQ(DXGLsetCellTable(9, cells, 1), 1);
  const DXGLCell* before = surf->cells;
  EXPECT_EQ(DXGLsetCellTable(9, zeroHeight, 1), 0);
  const DXGLCell firstWidthZero[] = {{0, 0, 0, 5, 0, 0}};
  EXPECT_EQ(DXGLsetCellTable(9, firstWidthZero, 1), 0);
  EXPECT_EQ(DXGLsetCellTable(9, nullptr, 1), 0);
  // Comparing the address shows that the refused calls neither cleared the table nor put another
  // block in its place.
  EXPECT_EQ(surf->cells, before);
  EXPECT_EQ(DXGLsetCellTable(10, cells, 1), 0);
  EXPECT_EQ(DXGLresetCellTable(10), 0);
  // The owned table goes with the surface (the sanitizer build checks the leak).
  EXPECT_EQ(DXGLreleaseSurf(9), 1);
}

// PageSel 1 swaps slots 1001 and 1002. Slots 1004 and 1005 lead to 1001 and 1002 whatever PageSel
// is, and the other slots tried map to themselves. With PageSel 1, for example, 1001 gives 1002
// but 1004 still gives 1001.
TEST_F(SurfaceTest, LogicalPageMapping) {
  struct Case {
    int pageSel, logical, physical;
  } cases[] = {
      {0, 1001, 1001}, {0, 1002, 1002}, {0, 1004, 1001}, {0, 1005, 1002},
      {1, 1001, 1002}, {1, 1002, 1001}, {1, 1004, 1001}, {1, 1005, 1002},
      {0, 0, 0},       {0, 997, 997},   {0, 1000, 1000}, {0, 1003, 1003}, {1, 1006, 1006}, {0, -1, -1},
  };
  for (const Case& c : cases) {
    // PageSel keeps the value of the last row, which is 0, so the swap does not leak into later
    // tests.
    PageSel = c.pageSel;
    EXPECT_EQ(DXGLmapPage(c.logical), c.physical) << "PageSel " << c.pageSel << " slot " << c.logical;
  }
}

TEST_F(SurfaceTest, LockingTwiceAndUnlocking) {
  ASSERT_EQ(DXGLmakeSurf(20, 8, 8, kSurfForceDD), 1);
  DXGLSurf* dd = DXGLSurfTable[20];
  EXPECT_EQ(dd->pixels, nullptr);
  uint8_t* first = DXGLlockSurf(20, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DXGLlockSurf(20, 1), first);
  EXPECT_EQ(dd->pixels, first);
  // One unlock undoes both locks above: locks are not counted.
  EXPECT_EQ(DXGLlockSurf(20, 0), nullptr);
  EXPECT_EQ(dd->pixels, nullptr);
  EXPECT_EQ(DXGLlockSurf(20, 0), nullptr);  // unlocking an unlocked surface
  // Pixels survive an unlock.
  first = DXGLlockSurf(20, 1);
  first[5] = 0x7F;
  DXGLlockSurf(20, 0);
  EXPECT_EQ(DXGLlockSurf(20, 1)[5], 0x7F);

  // Memory kinds only hand out their address, locked or not.
  ASSERT_EQ(DXGLmakeSurf(21, 8, 8, 0), 1);
  uint8_t* dib = DXGLSurfTable[21]->pixels;
  EXPECT_EQ(DXGLlockSurf(21, 1), dib);
  EXPECT_EQ(DXGLlockSurf(21, 0), dib);
  EXPECT_EQ(DXGLSurfTable[21]->pixels, dib);
  EXPECT_EQ(DXGLlockSurf(22, 1), nullptr);
}

TEST_F(SurfaceTest, DeviceContextsOnlyForTheDirectDrawKind) {
  DXGLDC dc{};
  ASSERT_EQ(DXGLmakeSurf(30, 4, 4, 0), 1);
  EXPECT_EQ(DXGLgetDC(30, &dc), 0);
  EXPECT_EQ(DXGLgetDC(31, &dc), 0);
  ASSERT_EQ(DXGLmakeSurf(31, 4, 4, kSurfForceDD), 1);
  // Locked first, so that the null address below can only come from taking the device context.
  DXGLlockSurf(31, 1);
  ASSERT_EQ(DXGLgetDC(31, &dc), 1);
  EXPECT_EQ(DXGLSurfTable[31]->pixels, nullptr) << "a device context unlocks the surface";
  EXPECT_EQ(dc.pitch, 16);
  EXPECT_EQ(DXGLreleaseDC(31, &dc), 1);
  // The context was already given back, so a second release is refused.
  EXPECT_EQ(DXGLreleaseDC(31, &dc), 0);
}

TEST_F(SurfaceTest, UsableSurfacesByKind) {
  ASSERT_EQ(DXGLnewSurfSlot(40), 1);  // a record without pixels: DirectDraw kind, no surface
  EXPECT_EQ(DXGLisSurf(40), 0);
  ASSERT_EQ(DXGLmakeSurf(41, 2, 2, 0), 1);
  DXGLSurf* dib = DXGLSurfTable[41];
  uint8_t* saved = dib->pixels;
  dib->pixels = nullptr;  // a DIB surface between the two steps of a mode switch
  // This must stay an EXPECT: an ASSERT that failed would leave the test before the saved address
  // is put back.
  EXPECT_EQ(DXGLisSurf(41), 0);
  dib->pixels = saved;
  EXPECT_EQ(DXGLisSurf(41), 1);
}

TEST(ClipRect, EdgesMoveTheCompanionAlike) {
  const DXGLRect bound{0, 0, 100, 50};
  // Each edge of the companion moves by as much as the same edge of the clipped rectangle. A left
  // edge cut from -5 to 0 takes the companion's from 10 to 15. Result 0 means nothing is left, yet
  // the edges are still changed: a right edge cut from 210 to 100 takes the companion's from 10 to
  // -100.
  struct Case {
    DXGLRect companion, clipped;
    int result;
    DXGLRect companionOut, clippedOut;
  } cases[] = {
      // inside: untouched
      {{10, 10, 20, 20}, {30, 5, 40, 15}, 1, {10, 10, 20, 20}, {30, 5, 40, 15}},
      // left and top outside
      {{10, 10, 30, 30}, {-5, -8, 15, 12}, 1, {15, 18, 30, 30}, {0, 0, 15, 12}},
      // right and bottom outside
      {{0, 0, 40, 40}, {80, 30, 120, 70}, 1, {0, 0, 20, 20}, {80, 30, 100, 50}},
      // wholly outside: empty
      {{0, 0, 10, 10}, {200, 0, 210, 10}, 0, {0, 0, -100, 10}, {200, 0, 100, 10}},
      // already empty
      {{0, 0, 0, 0}, {5, 5, 5, 9}, 0, {0, 0, 0, 0}, {5, 5, 5, 9}},
  };
  for (const Case& c : cases) {
    // The function changes both rectangles in place, so it works on copies of the row.
    DXGLRect a = c.companion, b = c.clipped;
    EXPECT_EQ(DXGLclipRect(&a, &b, &bound), c.result);
    EXPECT_EQ(std::memcmp(&a, &c.companionOut, sizeof a), 0)
        << a.left << "," << a.top << "," << a.right << "," << a.bottom;
    EXPECT_EQ(std::memcmp(&b, &c.clippedOut, sizeof b), 0)
        << b.left << "," << b.top << "," << b.right << "," << b.bottom;
  }
}

TEST(ClipRect, NoBoundMeansPage1001) {
  // A plain TEST has no fixture, so it empties the table itself, here and at its end; the first
  // call below depends on slot 1001 being empty.
  DXGLsurfReset();
  DXGLRect a{0, 0, 900, 700}, b{0, 0, 900, 700};
  EXPECT_EQ(DXGLclipRect(&a, &b, nullptr), 0) << "no page: nothing is visible";
  ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfDib), 1);
  a = b = {-10, 0, 900, 700};
  EXPECT_EQ(DXGLclipRect(&a, &b, nullptr), 1);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 800);
  EXPECT_EQ(b.bottom, 600);
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.right, 800);
  // Far-out rectangles do not overflow.
  a = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  b = a;
  // Moving an edge from INT32_MIN to 0 is a shift of 2147483648, one more than a signed 32-bit
  // integer holds.
  EXPECT_EQ(DXGLclipRect(&a, &b, nullptr), 1);
  DXGLsurfReset();
}

}  // namespace

#include "script/tasks.h"

namespace {

// Character 12 draws from surface 8, whose table has two cells; the all-zero third one ends it, so
// only indexes 0 and 1 can be selected.
class SelectCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DXGLsurfReset();
    // The zeroed record is a known start: the tests rely on changed and srcW being 0 until a cell
    // is taken.
    std::memset(&chr_, 0, sizeof chr_);
    chr_.srcSurf = 8;
    ChrTable[12] = &chr_;
    ASSERT_EQ(DXGLmakeSurf(8, 64, 32, 0), 1);
    ASSERT_EQ(DXGLsetCellTable(8, cells_, 1), 1);
  }
  void TearDown() override {
    // ChrTable points at a member of this fixture, so the entry has to go before the object does.
    ChrTable[12] = nullptr;
    DXGLsurfReset();
  }
  ChrRec chr_;
  const DXGLCell cells_[3] = {{0, 0, 32, 32, 16, 30}, {32, 0, 32, 32, 1, 2}, {0, 0, 0, 0, 0, 0}};
};

TEST_F(SelectCellTest, CopiesTheCellAndMarksAShownCharacter) {
  chr_.shown = 1;
  // Surface -1 stands for the character's own srcSurf, here 8, which is why the later call that
  // names 8 finds the same cell already shown.
  EXPECT_EQ(DXGLselectCell(12, 1, -1), 1);
  EXPECT_EQ(chr_.srcX, 32);
  EXPECT_EQ(chr_.srcW, 32);
  EXPECT_EQ(chr_.originX, 1);
  EXPECT_EQ(chr_.originY, 2);
  EXPECT_EQ(chr_.changed, 1);
  // The cell already shown changes nothing, the changed flag included.
  chr_.changed = 0;
  EXPECT_EQ(DXGLselectCell(12, 1, 8), 1);
  EXPECT_EQ(chr_.changed, 0);
  // A hidden character takes the cell without being marked.
  chr_.shown = 0;
  EXPECT_EQ(DXGLselectCell(12, 0, -1), 1);
  EXPECT_EQ(chr_.originY, 30);
  EXPECT_EQ(chr_.changed, 0);
}

TEST_F(SelectCellTest, RefusesWhatIsMissing) {
  EXPECT_EQ(DXGLselectCell(13, 0, -1), 0);    // no character
  EXPECT_EQ(DXGLselectCell(-1, 0, -1), 0);
  EXPECT_EQ(DXGLselectCell(1501, 0, -1), 0);
  EXPECT_EQ(DXGLselectCell(12, 0, 9), 0);     // empty surface
  // With a surface now in slot 9, the next call gets past the empty slot and is refused for its
  // missing cell table.
  ASSERT_EQ(DXGLmakeSurf(9, 4, 4, 0), 1);
  EXPECT_EQ(DXGLselectCell(12, 0, 9), 0);     // no table
  EXPECT_EQ(DXGLselectCell(12, 2, -1), 0);    // the end cell and beyond
  EXPECT_EQ(DXGLselectCell(12, -1, -1), 0);
  // Both valid cells are 32 wide, so a width still at 0 shows that no refused call copied one.
  EXPECT_EQ(chr_.srcW, 0);
}

}  // namespace
