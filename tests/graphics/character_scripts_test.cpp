// Group show with the saved-state stacks, and stopping character scripts.
#include "graphics/character_scripts.h"
#include "tests/graphics/layer_fixture.h"

namespace {

class CharacterScripts : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    for (int n = 0; n < 6; ++n) {
      ChrRec* c = ChrAlloc(n);
      c->outMask = n < 4 ? 0x4 : 0x1;
      c->inMask = n % 2 ? 0x8 : 0;
      c->shown = n % 3 != 0;  // 1, 2, 4, 5 shown
    }
  }
  static std::vector<int32_t> Shown() {
    std::vector<int32_t> v;
    for (int n = 0; n < 6; ++n) v.push_back(ChrTable[n]->shown);
    return v;
  }
};

TEST_F(CharacterScripts, HideAndRestoreExactlyTheMembersThatWereShown) {
  Run(CShowGroupRun, {0, 4, 0, 1});
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(ChrTable[1]->changed, 1);
  EXPECT_EQ(ChrTable[0]->changed, 0);  // it was hidden already
  EXPECT_EQ(ChrTable[4]->showDepth, 0);  // not a member: nothing saved
  ChrTable[3]->shown = 0;
  Run(CShowGroupRun, {0, 4, -1, 0});
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 1, 1, 0, 1, 1}));
  for (int n = 0; n < 4; ++n) EXPECT_EQ(ChrTable[n]->showDepth, 0);
  // An empty stack keeps the state.
  Run(CShowGroupRun, {0, 4, -1, 0});
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 1, 1, 0, 1, 1}));
  // Selector 1 by inMask, any other selector: everyone.
  Run(CShowGroupRun, {1, 8, 0, 0});
  EXPECT_EQ(Shown(), (std::vector<int32_t>{0, 0, 1, 0, 1, 0}));
  Run(CShowGroupRun, {2, 0, 0, 0});
  EXPECT_EQ(Shown(), (std::vector<int32_t>(6, 0)));
}

TEST_F(CharacterScripts, StackIsThreeDeep) {
  ChrRec* c = ChrTable[1];
  const int32_t states[] = {5, 6, 7, 8};
  for (int32_t s : states) {
    c->shown = s;
    ChrShowGroupMask(2, 0, 0, 1);
  }
  EXPECT_EQ(c->showDepth, 3);  // the fourth save found the stack full
  ChrShowGroupMask(2, 0, -1, 0);
  EXPECT_EQ(c->shown, 7);
  // Pop and push at once: the depth stays.
  ChrShowGroupMask(2, 0, -1, 1);
  EXPECT_EQ(c->shown, 6);
  EXPECT_EQ(c->showDepth, 2);
  EXPECT_EQ(c->showStack[1], 7);
  ChrShowGroupMask(2, 0, 1, 0);
  EXPECT_EQ(c->shown, 1);
}

TEST_F(CharacterScripts, StopOneOrAllAndEndTheRunningTask) {
  for (int n = 0; n < 4; ++n) ChrStartScript(n, "x", 8);
  ASSERT_EQ(RunListCount, 4);
  CurTask = 2;
  EXPECT_EQ(Run(CAStopRun, {1, 1}), 0u);  // another character's script: the running task goes on
  EXPECT_EQ(RunListCount, 3);
  EXPECT_EQ(RunList[1], 2);
  EXPECT_EQ(Run(CAStopRun, {1500}), 0u);  // not a character
  EXPECT_EQ(RunListCount, 3);
  EXPECT_EQ(Run(CAStopRun, {2, 1}), kVMEnded);
  EXPECT_EQ(Run(CAStopRun, {}), 0u);
  EXPECT_EQ(RunListCount, 0);
  ChrStartScript(3, "x", 8);
  EXPECT_EQ(Run(CAStopRun, {-1, 1}), kVMEnded);
  CurTask = kChrMain;
  EXPECT_EQ(Run(CAStopRun, {-1, 1}), 0u);  // the main task never ends this way
}

TEST_F(CharacterScripts, RunListRefusesAFiftyFirstTask) {
  for (int n = 0; n < 60; ++n) {
    ChrAlloc(n);
    ChrStartScript(n, "x", 8);
  }
  EXPECT_EQ(RunListCount, kRunListMax);
  EXPECT_EQ(RunList[49], 49);
  EXPECT_EQ(ChrTable[55]->codePos, 0u);
}

}  // namespace
