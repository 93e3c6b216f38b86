// Cell selection by the character commands, timed and from a base character.
#include "tests/graphics/layer_fixture.h"

namespace {

class CharacterCells : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Make(5, 64, 64, 0xFF000000u);
    static const DXGLCell cells[] = {{0, 0, 16, 16, 8, 8}, {16, 0, 16, 16, 2, 3}, {32, 0, 8, 8, 0, 0}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(DXGLsetCellTable(5, cells, 1), 1);
    Run(CMakeRun, {1, 5});
    Run(CMakeRun, {2, 5, 0, 0, 0, 0, 40, 50, 6, 7});
  }
};

TEST_F(CharacterCells, CellAndTimedCell) {
  ChrRec* c = ChrTable[1];
  Run(CCellRun, {1, 1});
  EXPECT_EQ(c->srcX, 16);
  EXPECT_EQ(c->originY, 3);
  Run(CCellRun, {1, 3});  // past the table's end: refused
  EXPECT_EQ(c->srcX, 16);
  EXPECT_EQ(Run(CCellARun, {1, 2, 2}), kVMWait);
  EXPECT_EQ(c->srcW, 8);
  EXPECT_EQ(Run(CCellARun, {1, 0, 2}), kVMWait);
  EXPECT_EQ(c->srcW, 8);  // held: nothing stored on the waiting passes
  EXPECT_EQ(Run(CCellARun, {1, 0, 2}), 0u);
  EXPECT_EQ(Run(CCellARun, {1, 0, 0}), 0u);
  EXPECT_EQ(c->srcW, 16);
}

TEST_F(CharacterCells, BaseCharacterCopiedOnEveryPass) {
  ChrRec* c = ChrTable[1];
  ChrRec* b = ChrTable[2];
  b->brightness = 90;
  b->scaleX = 2.0f;
  c->baseChr = 2;
  EXPECT_EQ(Run(CCellABRun, {1, 1, 2}), kVMWait);
  EXPECT_EQ(c->x, 40);
  EXPECT_EQ(c->priority, 7);
  EXPECT_EQ(c->brightness, 90);
  EXPECT_EQ(c->scaleX, 2.0f);
  b->x = 99;
  Run(CCellABRun, {1, 1, 2});
  EXPECT_EQ(c->x, 99);
  EXPECT_EQ(c->srcX, 16);
  c->baseChr = 1500;  // not a character: nothing copied
  b->y = 1;
  Run(CSyncBRun, {1});
  EXPECT_EQ(c->y, 50);
  c->baseChr = 2;
  Run(CSyncBRun, {1});
  EXPECT_EQ(c->y, 1);
}

}  // namespace
