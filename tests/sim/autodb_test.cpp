#include "sim/autodb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "graphics/layer.h"
#include "graphics/surface.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"

namespace {

class AutoDBTest : public ::testing::Test {
 protected:
  static constexpr int kResult = 4000;  // result register
  static constexpr int kBlock = 2000;   // register block of binding 1

  void SetUp() override {
    TasksReset();
    DXGLsurfReset();
    RegReset();
    LayerReset();
    AutoDBReset();
    SkipWord = 0;
    ActionWords = ActionWordSet{};
    CurTask = kChrMain;
    ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
    Ctrl({0x100, 1, 0, kBlock});  // binding 1: registers from kBlock
  }
  void TearDown() override {
    AutoDBReset();
    TasksReset();
    DXGLsurfReset();
    LayerReset();
  }

  // AutoDBCtrl with the result register and the operands given.
  static uint32_t Ctrl(std::initializer_list<int32_t> operands) { return Ctrl(std::vector<int32_t>(operands)); }
  static uint32_t Ctrl(const std::vector<int32_t>& operands) {
    std::vector<int32_t> values = {kResult};
    values.insert(values.end(), operands.begin(), operands.end());
    VMOpStack.count = 0;
    for (int32_t v : values) VMOpStack.cells[VMOpStack.count++] = VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v)};
    auto n = static_cast<uint8_t>(values.size());
    VMOpStack.count -= n;
    ArgCursor c{0, n, 0, 0};
    VMStatus = 0;
    AutoDBCtrlRun(&c);
    return VMStatus;
  }
  static void Step(int32_t n, int32_t op, std::initializer_list<int32_t> params) {
    int32_t p[kAutoDBParams] = {};
    int i = 0;
    for (int32_t v : params) p[i++] = v;
    ASSERT_EQ(AutoDBSetStep(n, op, p), 1);
  }
  static void Start(int32_t binding, std::initializer_list<int32_t> records, std::initializer_list<int32_t> lengths) {
    int32_t r[kAutoDBSteps], l[kAutoDBSteps] = {};
    for (int32_t& x : r) x = -1;
    int i = 0;
    for (int32_t v : records) r[i++] = v;
    i = 0;
    for (int32_t v : lengths) l[i++] = v;
    ASSERT_EQ(AutoDBStart(binding, r, l), 1);
  }
  // The register block of binding 1 as a character at (400, 300), depth 100.
  static void PlaceBlock(int32_t x = 400, int32_t y = 300, int32_t z = 100) {
    Reg[kBlock + 6] = x;
    Reg[kBlock + 7] = y;
    Reg[kBlock + 8] = z;
    Reg[kBlock + 17] = std::bit_cast<int32_t>(1.0f);
    Reg[kBlock + 18] = std::bit_cast<int32_t>(1.0f);
  }
  static float F(int32_t w) { return std::bit_cast<float>(w); }
  static bool Running(int slot) { return AutoDBSlotState(slot) & kAutoDBRunning; }
};

TEST_F(AutoDBTest, BindingsAndRecordsSetAndReadBack) {
  struct Case {
    std::vector<int32_t> operands;
    int32_t result;
  };
  for (const Case& c : std::vector<Case>{{{0x100, 999, 0x10, 7}, 1},
                                                   {{0x100, 1000, 0x10, 7}, 0},
                                                   {{0x100, -1, 0x10, 7}, 0},
                                                   {{0x200, 9999, 0x2010, 1, 2, 3}, 1},
                                                   {{0x200, 10000, 0x2010}, 0},
                                                   {{0x320, 20}, 0},
                                                   {{0x320, 19}, 1},
                                                   {{0xffff}, 1}}) {
    Reg[kResult] = 55;
    Ctrl(c.operands);
    EXPECT_EQ(Reg[kResult], c.result) << c.operands[0];
  }
  Ctrl({0x100, 999, 0x10, 7});
  Ctrl({0x110, 999});
  EXPECT_EQ(Reg[kResult], 0x10);
  EXPECT_EQ(Reg[kResult + 1], 7);
  Ctrl({0x200, 9999, 0x2010, 1, 2, 3});
  Ctrl({0x210, 9999});
  const int32_t want[] = {0x2010, 1, 2, 3, -1, -1};  // omitted parameters are -1
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Reg[kResult + i], want[i]) << i;
  // Out of range reads leave the registers as they were.
  Reg[kResult] = 123;
  Ctrl({0x210, 10000});
  Ctrl({0x110, 1000});
  EXPECT_EQ(Reg[kResult], 123);
}

TEST_F(AutoDBTest, StartLengthsOfSubCommand0x300) {
  Step(5, 0x1010, {0, 100, 0, 0, 0, 100, 0});
  Ctrl({0x300, 9, 1, 5, 5, 5, 5, 5, 5, 5, 5});  // all eight given: every length 0
  const AutoDBSlot* s = AutoDBSlotOf(0);
  ASSERT_EQ(Reg[kResult], 1);
  for (int i = 0; i < kAutoDBSteps; ++i) EXPECT_EQ(s->lengths[i], 0) << i;
  EXPECT_EQ(s->state, kAutoDBRunning | kAutoDBCapture | kAutoDBResolve);
  Ctrl({0x300, 9, 1, 5});  // the list ends after the first: it gets v
  EXPECT_EQ(AutoDBSlotOf(1)->lengths[0], 9);
  EXPECT_EQ(AutoDBSlotOf(1)->records[1], -1);
  Ctrl({0x300, 9, 1, 5, 5, 5});
  EXPECT_EQ(AutoDBSlotOf(2)->lengths[1], 0);
  EXPECT_EQ(AutoDBSlotOf(2)->lengths[2], 9);
  // No free slot gives 0.
  for (int k = 3; k < kAutoDBSlots; ++k) Ctrl({0x300, 9, 1, 5});
  Ctrl({0x300, 9, 1, 5});
  EXPECT_EQ(Reg[kResult], 0);
}

TEST_F(AutoDBTest, NumbersOutsideTheTablesDoNotStart) {
  testing::internal::CaptureStderr();
  Ctrl({0x300, 9, 1, 5, 10000});
  EXPECT_EQ(Reg[kResult], 0);
  Ctrl({0x300, 9, 1000, 5});
  EXPECT_EQ(Reg[kResult], 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("step record 10000"), std::string::npos) << err;
  EXPECT_NE(err.find("binding 1000"), std::string::npos) << err;
  for (int k = 0; k < kAutoDBSlots; ++k) EXPECT_FALSE(Running(k));
}

TEST_F(AutoDBTest, InstantStepsActWithinOneUpdate) {
  PlaceBlock();
  Step(10, 0x2010, {0, 200, 1, 2, 3, 4});
  Step(11, 0x2011, {0, 0});  // linear to the destination, length 0: there at once
  Step(12, 0x2010, {0, 300, 5, 6, 7, 8});
  Start(1, {10, 11, 12}, {});
  AutoDBUpdate(0, -1);
  EXPECT_FALSE(Running(0));
  // 0x2011 about the centre (work words 0, 1 = 0, 0) at depth 3, focal 200.
  EXPECT_EQ(Reg[kBlock + 6], 200 * 1 / 3);
  EXPECT_EQ(Reg[kBlock + 7], 200 * 2 / 3);
  EXPECT_EQ(Reg[kBlock + 8], 3);
  EXPECT_EQ(Reg[kBlock + 9], 4);
  EXPECT_EQ(Reg[kBlock + 24], 1);
}

TEST_F(AutoDBTest, LinearMoveAboutTheScreenCentre) {
  PlaceBlock(400, 300, 100);
  Step(20, 0x1010, {0, 100, 0, 100, 0, 100, 10});  // to x 100 at depth 100, priority 10
  Start(1, {20}, {4});
  const int32_t xs[] = {425, 450, 475, 500};
  for (int f = 0; f < 4; ++f) {
    AutoDBUpdate(0, -1);
    EXPECT_EQ(Reg[kBlock + 6], xs[f]) << f;
    EXPECT_EQ(Reg[kBlock + 7], 300) << f;
    EXPECT_FLOAT_EQ(F(Reg[kBlock + 17]), 1.0f) << f;
  }
  EXPECT_EQ(Reg[kBlock + 9], 10);
  EXPECT_FALSE(Running(0));  // ended with its last frame
  // A length of 0 jumps to the destination on its first frame.
  PlaceBlock(400, 300, 100);
  Start(1, {20}, {0});
  AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 6], 500);
  EXPECT_FALSE(Running(0));
}

TEST_F(AutoDBTest, HoldWithoutWrapKeepsCountingAndWithWrapStartsOver) {
  PlaceBlock(400, 300, 100);
  Step(20, 0x1010, {kAutoDBHold, 100, 0, 100, 0, 100, 0});
  Start(1, {20}, {4});
  for (int f = 0; f < 6; ++f) AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 6], 550);  // moved on past the destination
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 6);
  EXPECT_TRUE(Running(0));
  AutoDBStop(0);
  PlaceBlock(400, 300, 100);
  Step(20, 0x1010, {kAutoDBHold | kAutoDBWrap, 100, 0, 100, 0, 100, 0});
  Start(1, {20}, {4});
  std::vector<int32_t> counters;
  for (int f = 0; f < 6; ++f) {
    AutoDBUpdate(0, -1);
    counters.push_back(AutoDBSlotOf(0)->counter);
  }
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 0, 1, 2}));
  // The eased form swings back to where it started after 2L frames.
  AutoDBStop(0);
  PlaceBlock(400, 300, 100);
  Reg[kBlock + 33] = 400;
  Reg[kBlock + 34] = 300;
  Step(21, 0x2010, {0, 100, 100, 0, 100, 0});
  Step(22, 0x2011, {kAutoDBHold, 1});
  Start(1, {21, 22}, {0, 4});
  std::vector<int32_t> xs;
  for (int f = 0; f < 8; ++f) {
    AutoDBUpdate(0, -1);
    xs.push_back(Reg[kBlock + 6]);
  }
  EXPECT_EQ(xs[1], 450);  // halfway at c = L / 2
  EXPECT_EQ(xs[3], 500);  // there at c = L
  EXPECT_EQ(xs[7], 400);  // back at c = 2L
}

TEST_F(AutoDBTest, FinishRequestFreezesUnlessTheStepShowsItsEnd) {
  for (int32_t flags : {0, kAutoDBShowEnd}) {
    AutoDBStop(0);
    PlaceBlock(400, 300, 100);
    Step(20, 0x1010, {flags, 100, 0, 100, 0, 100, 0});
    Step(21, 0x2010, {0, 1, 1, 1, 1, 1});
    Start(1, {20, 21}, {4, 0});
    AutoDBUpdate(0, -1);
    EXPECT_EQ(Reg[kBlock + 6], 425);
    EXPECT_EQ(Ctrl({0x341, 0}), kVMWait);
    AutoDBUpdate(0, -1);
    EXPECT_EQ(Reg[kBlock + 6], flags ? 500 : 425) << flags;
    EXPECT_FALSE(Running(0)) << flags;  // the instant step after it ran in the same update
  }
}

TEST_F(AutoDBTest, WaitAndFinishPickSlotsThatDoNotRest) {
  PlaceBlock();
  Step(20, 0x1010, {kAutoDBHold, 100, 0, 100, 0, 100, 0});
  Step(21, 0x1010, {0, 100, 0, 100, 0, 100, 0});
  Start(1, {20}, {4});
  EXPECT_EQ(Ctrl({0x340, -1}), 0u);          // resting on a hold step
  EXPECT_EQ(Ctrl({0x340, -1, 1}), kVMWait);  // but running
  EXPECT_EQ(Ctrl({0x340, 20}), 0u);
  Start(1, {21}, {4});
  EXPECT_EQ(Ctrl({0x340, 1}), kVMWait);
  EXPECT_EQ(Ctrl({0x340, 0}), 0u);
  EXPECT_EQ(Ctrl({0x341, -1}), kVMWait);
  EXPECT_EQ(AutoDBSlotState(0) & kAutoDBFinish, 0u);
  EXPECT_NE(AutoDBSlotState(1) & kAutoDBFinish, 0u);
}

TEST_F(AutoDBTest, FastSlotShowsTheFinalPointOnTheFirstFrame) {
  PlaceBlock(400, 300, 100);
  Step(20, 0x1010, {0, 100, 0, 100, 0, 100, 0});
  Start(1, {20}, {8});
  AutoDBSetSlotState(0, kAutoDBFast);
  AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 6], 500);
  EXPECT_FALSE(Running(0));
}

TEST_F(AutoDBTest, MissingTargetIdlesUntilItResolves) {
  PlaceBlock();
  Ctrl({0x100, 2, 0x10, 30});  // character 30, not there yet
  Step(20, 0x1010, {0, 100, 0, 100, 0, 100, 0});
  Start(2, {20}, {4});
  AutoDBUpdate(0, -1);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 0);
  EXPECT_EQ(Ctrl({0x340, 0}), kVMWait);  // waits while it idles
  ChrRec* c = ChrAlloc(30);
  c->x = 400, c->y = 300, c->z = 100, c->scaleX = c->scaleY = 1.0f;
  AutoDBUpdate(0, -1);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 0);  // not looked up again by itself
  Ctrl({1});                               // resolve and capture
  AutoDBUpdate(0, -1);
  EXPECT_EQ(c->x, 425);
  EXPECT_EQ(c->changed, 1);
  // A character freed after the resolution is never written.
  ChrFree(30);
  AutoDBUpdate(0, -1);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 1);
  // Register blocks that run past the last register are no target.
  Ctrl({0x100, 3, 0, 4966});
  Start(3, {20}, {4});
  AutoDBUpdate(0, 1);
  EXPECT_EQ(AutoDBSlotOf(1)->counter, 0);
  EXPECT_EQ(Reg[4966 + 24], 0);
}

TEST_F(AutoDBTest, ArcAndHop) {
  Reg[kBlock + 33] = 0;
  Reg[kBlock + 34] = 0;
  // Focal length equal to the depth: perspective space is screen space.
  struct Case {
    int32_t fromX, fromY, toX, toY, p2, p3, p4, p5;
    int32_t midX, midY;
  };
  for (const Case& c : std::initializer_list<Case>{
           {-100, 0, 100, 0, 1, 1, 0, 0, 0, -100},  // half a circle through (0, -100)
           {-100, 0, 100, 0, 1, 2, 0, 0, 0, -50},   // half as wide
           {0, 0, 0, 0, 0, 1, 40, 0, 0, 40},        // a hop down by 40
           {0, 0, 0, 0, 0, 1, 40, 16384, -40, 0},   // turned a quarter
       }) {
    AutoDBStop(0);
    PlaceBlock(c.fromX, c.fromY, 100);
    Step(21, 0x2010, {0, 100, c.toX, c.toY, 100, 0});
    Step(22, 0x2011, {0, 0x10, c.p2, c.p3, c.p4, c.p5});
    Start(1, {21, 22}, {0, 4});
    AutoDBUpdate(0, -1);
    AutoDBUpdate(0, -1);
    EXPECT_NEAR(Reg[kBlock + 6], c.midX, 1) << c.p2 << "/" << c.p3 << " " << c.p5;
    EXPECT_NEAR(Reg[kBlock + 7], c.midY, 1) << c.p2 << "/" << c.p3 << " " << c.p5;
  }
  // p3 = 0 and a depth of 0 divide by nothing.
  AutoDBStop(0);
  PlaceBlock(-100, 0, 100);
  Step(21, 0x2010, {0, 0, 100, 0, 0, 0});
  Step(22, 0x2011, {0, 0x10, 1, 0, 0, 0});
  Start(1, {21, 22}, {0, 4});
  for (int f = 0; f < 3; ++f) AutoDBUpdate(0, -1);
  const int32_t x = Reg[kBlock + 6];
  AutoDBUpdate(0, -1);  // at depth 0
  EXPECT_FLOAT_EQ(F(Reg[kBlock + 17]), 0.0f);  // scales cleared, the place kept
  EXPECT_EQ(Reg[kBlock + 6], x);
}

TEST_F(AutoDBTest, OnlyTheLastCrossFadeCaptures) {
  Step(30, 0x1020, {0});
  Ctrl({0x100, 4, 0x10, 40});
  ChrAlloc(40);
  Start(4, {30}, {3});
  Start(4, {30}, {3});
  AutoDBUpdate(0, -1);
  EXPECT_EQ(AutoDBSlotState(0) & kAutoDBBegun, 0u);
  EXPECT_NE(AutoDBSlotState(1) & kAutoDBBegun, 0u);
  ASSERT_NE(ChrTable[kAutoDBFadeChr], nullptr);
  EXPECT_EQ(ChrTable[kAutoDBFadeChr]->priority, 990);
  EXPECT_EQ(ChrTable[kAutoDBFadeChr]->level, (3 - 1) * 255 / 3);
  EXPECT_EQ(OverlayMode, 1);
  EXPECT_TRUE(DXGLisSurf(kAutoDBFadeSurf));
  AutoDBUpdate(0, -1);
  AutoDBUpdate(0, -1);
  EXPECT_EQ(ChrTable[kAutoDBFadeChr], nullptr);
  EXPECT_FALSE(DXGLisSurf(kAutoDBFadeSurf));
  EXPECT_EQ(OverlayMode, 0);
  EXPECT_FALSE(Running(0));
  EXPECT_FALSE(Running(1));
  // Finished early without showing its end, the fade stays at its level.
  Start(4, {30}, {4});
  AutoDBUpdate(0, -1);
  Ctrl({0x341, 0});
  AutoDBUpdate(0, -1);
  EXPECT_FALSE(Running(0));
  ASSERT_NE(ChrTable[kAutoDBFadeChr], nullptr);
  EXPECT_EQ(ChrTable[kAutoDBFadeChr]->level, (4 - 1) * 255 / 4);
  EXPECT_EQ(ChrTable[kAutoDBFadeChr]->shown, 1);
  EXPECT_EQ(OverlayMode, 1);
}

TEST_F(AutoDBTest, PictureStepHidesWhatItCannotShow) {
  Reg[kBlock + 3] = 30;  // source surface
  Reg[kBlock + 23] = 1;
  Step(40, 0x2000, {0, 20, 0, 999, 0});  // below 1000: no picture
  Start(1, {40}, {});
  AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 23], 0);
  EXPECT_EQ(Reg[kBlock + 24], 1);
  EXPECT_FALSE(Running(0));
  Reg[kBlock + 23] = 1;
  Step(40, 0x2000, {0, 20, 0, 4321, 0});  // no such file
  Start(1, {40}, {});
  testing::internal::CaptureStderr();
  AutoDBUpdate(0, -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"ch04321\" could not be loaded"), std::string::npos);
  EXPECT_EQ(Reg[kBlock + 23], 0);
}

TEST_F(AutoDBTest, MoveAboutTheScreenAtDepthZeroKeepsItsPlace) {
  PlaceBlock(450, 300, 100);
  Step(20, 0x1010, {0, 100, 0, 100, 0, 0, 0});  // to x 100 at depth 0
  Start(1, {20}, {2});
  AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 8], 50);
  AutoDBUpdate(0, -1);
  EXPECT_EQ(Reg[kBlock + 6], 550);  // where the frame before put it
  EXPECT_EQ(Reg[kBlock + 8], 50);
  EXPECT_FLOAT_EQ(F(Reg[kBlock + 17]), 0.0f);
}

TEST_F(AutoDBTest, StandStartBuildsItsList) {
  struct Case {
    int sub;
    int32_t t;
    std::vector<int32_t> codes;
    std::vector<int32_t> records, lengths;
  };
  const std::vector<Case> cases = {
      // q0 1, q1 2, q2 1, q3 4, q4 6, q5 none; q7 3; q8 1 q9 2 q10 3; q11 5; fade 30
      {0x400, 30, {1, 102, 201, 304, 406, 599, 703, 801, 902, 1003, 1105},
       {2154, 2256, 1003, 1123, 1905, 1020, -1, -1}, {0, 0, 0, 0, 0, 30, 0, 0}},
      // q0 0: the picture steps all read 2000; no fade for t 0
      {0x400, 0, {0, 301, 499}, {2000, 1000, 1900, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x401, 12, {801, 902, 1003, 1107}, {1123, 1907, -1, -1, -1, -1, -1, -1}, {0, 12, 0, 0, 0, 0, 0, 0}},
  };
  int slot = 0;
  for (const Case& c : cases) {
    AutoDBClear();
    std::vector<int32_t> ops = {c.sub, c.t, 3};
    ops.insert(ops.end(), c.codes.begin(), c.codes.end());
    Ctrl(ops);
    const AutoDBSlot* s = AutoDBSlotOf(slot);
    ASSERT_TRUE(s->state & kAutoDBRunning) << c.sub;
    EXPECT_EQ(s->binding, 53);
    EXPECT_EQ(std::vector<int32_t>(s->records, s->records + 8), c.records) << c.sub << " " << c.t;
    EXPECT_EQ(std::vector<int32_t>(s->lengths, s->lengths + 8), c.lengths) << c.sub << " " << c.t;
  }
  // Parameters set with a time below 0 start nothing; a stand outside 0-19 gives -1.
  AutoDBClear();
  Ctrl({0x400, -1, 2, 5, 199});
  EXPECT_EQ(AutoDBRecOf(2)->p[0], 5);
  EXPECT_EQ(AutoDBRecOf(2)->p[1], -1);  // 99 reads -1
  EXPECT_FALSE(Running(0));
  Reg[kResult] = 9;
  Ctrl({0x400, 5, 20, 5});
  EXPECT_EQ(Reg[kResult], -1);
  // A list naming a record past the table does not start.
  testing::internal::CaptureStderr();
  Ctrl({0x400, 0, 4, 1, 150, 301});  // q1 50: 1000 x 50 + ... > 9999
  EXPECT_NE(testing::internal::GetCapturedStderr().find("outside 0-9999"), std::string::npos);
  EXPECT_FALSE(Running(0));
}

TEST_F(AutoDBTest, MessageOutputAndLoadFinishByTheHoldSteps) {
  Step(20, 0x1010, {kAutoDBHold});
  Step(21, 0x1010, {0});
  Start(1, {21, 20}, {});
  Start(1, {21, 21}, {});
  AutoDBFinishUnheld();
  EXPECT_EQ(AutoDBSlotState(0) & kAutoDBFinish, 0u);  // holds further on
  EXPECT_NE(AutoDBSlotState(1) & kAutoDBFinish, 0u);
  AutoDBStop(0);
  AutoDBStop(1);
  Start(1, {21, 20}, {});
  Start(1, {21, 21}, {});
  AutoDBFinishForLoad();
  EXPECT_NE(AutoDBSlotState(0) & kAutoDBFinish, 0u);
  EXPECT_EQ(AutoDBSlotState(1) & kAutoDBFinish, 0u);
}

TEST_F(AutoDBTest, SnapshotRoundTripAndRefusal) {
  PlaceBlock();
  Step(3, 0x1010, {0, 100, 0, 100, 0, 100, 0});
  Ctrl({0x100, 19, 0x10, 8});
  Start(1, {3}, {10});
  AutoDBUpdate(0, -1);
  std::vector<uint8_t> block(kAutoDBSnapshotBytes);
  ASSERT_EQ(AutoDBSnapshotWrite(block.data(), block.size()), 1);
  EXPECT_EQ(AutoDBSnapshotWrite(block.data(), block.size() - 1), 0);
  EXPECT_EQ(block[0], 1);  // slot 0's binding, little-endian
  EXPECT_EQ(block[kAutoDBSlotBytes + 19 * 8], 0x10);
  const AutoDBSlot before = *AutoDBSlotOf(0);
  AutoDBClear();
  ASSERT_EQ(AutoDBSnapshotRead(block.data(), block.size()), 1);
  const AutoDBSlot* after = AutoDBSlotOf(0);
  EXPECT_EQ(after->counter, before.counter);
  EXPECT_EQ(after->fromScale[0], before.fromScale[0]);
  EXPECT_EQ(after->state, before.state | kAutoDBResolve);
  EXPECT_EQ(AutoDBRecOf(3)->op, 0x1010);
  AutoDBUpdate(0, -1);  // resolves again and goes on
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 2);
  // A running slot whose step is past its list is refused, and nothing changes.
  std::vector<uint8_t> bad = block;
  bad[9 * 4] = 9;  // step word of slot 0
  EXPECT_EQ(AutoDBSnapshotRead(bad.data(), bad.size()), 0);
  EXPECT_EQ(AutoDBSlotOf(0)->counter, 2);
  EXPECT_EQ(AutoDBSnapshotRead(block.data(), block.size() + 1), 0);
}

TEST_F(AutoDBTest, TheFilterStepRunsTheToneCurvesOverTheTargetsPicture) {
  // p3-p6 carry the knee, y0, yk and y255 of group 0 in bits 16-23, of group 1
  // in bits 8-15 and of group 2 in bits 0-7.
  struct Case {
    const char* what;
    int32_t strength, mode, knees, y0, yk, y255;
    uint8_t b, g, r;  // the pixel (B 40, G 64, R 100) afterwards
  } const cases[] = {
      // Blue inverted, green raised through its knee at 128, red to 0.
      {"per channel", 255, 0, 0xFF80FF, 0xFF0000, 0x00C800, 0x00FF00, 215, 100, 0},
      // The sepia preset on the grey 68: R 68, G 68 x 105 / 128, B 68 x 90 / 128.
      {"sepia", 255, 1, 0xFF8080, 0, 0xFF695A, 0xFFFFFF, 47, 55, 68},
      // Greyscale at half strength still gives the grey: its curves are flat.
      {"greyscale", 128, 1, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 68, 68, 68},
      // Strength 0 keeps the picture.
      {"strength 0", 0, 0, 0xFF80FF, 0xFF0000, 0x00C800, 0x00FF00, 40, 64, 100},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DXGLmakeSurf(5, 2, 1, kSurfHeap), 1);
    DXGLSurf* s = DXGLSurfTable[5];
    for (int x = 0; x < 2; ++x) {
      uint8_t* px = s->pixels + 4 * x;
      px[0] = 40, px[1] = 64, px[2] = 100, px[3] = 0x7F;
    }
    Reg[kBlock + 3] = 5;
    Reg[kBlock + 24] = 0;
    Step(30, 0x100f, {0, c.strength, c.mode, c.knees, c.y0, c.yk, c.y255});
    Start(1, {30}, {});
    AutoDBUpdate(0, -1);
    EXPECT_FALSE(Running(0)) << c.what;  // an instant step ends in its update
    EXPECT_EQ(Reg[kBlock + 24], 1) << c.what;
    for (int x = 0; x < 2; ++x) {
      const uint8_t* px = s->pixels + 4 * x;
      EXPECT_EQ(px[0], c.b) << c.what;
      EXPECT_EQ(px[1], c.g) << c.what;
      EXPECT_EQ(px[2], c.r) << c.what;
      EXPECT_EQ(px[3], 0x7F) << c.what;
    }
  }
}

}  // namespace
