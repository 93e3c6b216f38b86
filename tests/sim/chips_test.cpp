/*
 * Tests the chip table, where a chip is either an emitter, whose owner field holds its own number,
 * or a particle, whose owner field names its emitter. Most tests make an emitter by running the
 * ChipAlloc command on a hand-built operand stack, change fields of its record directly and then
 * call ChipStep, which spawns and moves particles and ties them to characters in ChrTable. The
 * checks read both tables, because a particle and its character have to appear and go together.
 * The rest covers numbering and reuse of records, the script commands, the projection to the
 * screen and the snapshot block.
 */
#include "sim/chips.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "graphics/camera.h"
#include "graphics/effect_params.h"
#include "graphics/surface.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"

namespace {

class ChipTest : public ::testing::Test {
 protected:
  // The resets come before the two surfaces are made, since resetting the surface table afterwards
  // would lose them. The 800 x 600 surface is why the projection test expects a centre of (400,
  // 300), and 5 is the number Emitter passes to ChipAlloc.
  void SetUp() override {
    TasksReset();
    DXGLsurfReset();
    ExtPrmReset();
    RegReset();
    RandomReset();
    DXGLcameraReset();
    ChipReset();
    CurTask = kChrMain;
    ASSERT_EQ(DXGLmakeSurf(1001, 800, 600, kSurfHeap), 1);
    ASSERT_EQ(DXGLmakeSurf(5, 16, 16, kSurfHeap), 1);
  }
  void TearDown() override {
    ChipReset();
    TasksReset();
    DXGLsurfReset();
  }

  // Calls a command handler the way a script would reach it. The operands are pushed as integer
  // literals and the count is then taken back to 0, but the cells keep their values, so the cursor
  // built from 0 and n still reads them in order.
  static uint32_t Run(CmdRunFn handler, std::initializer_list<int32_t> values) {
    VMOpStack.count = 0;
    for (int32_t v : values) VMOpStack.cells[VMOpStack.count++] = VMInsn{0, 0, kOperandInt, static_cast<uint32_t>(v)};
    auto n = static_cast<uint8_t>(values.size());
    VMOpStack.count -= n;
    ArgCursor c{0, n, 0, 0};
    VMStatus = 0;
    handler(&c);
    return VMStatus;
  }

  // An emitter made by ChipAlloc with a preset over characters [first, end).
  static int32_t Emitter(int preset, int first, int end, int size = 65536) {
    // The first operand is the result register, so what is returned is the new chip's number, or 0
    // when the table is full.
    Run(ChipAllocRun, {300, preset, first, 1, end, 5, size});
    return Reg[300];
  }
  // Lists an emitter's particles by ascending number. An emitter owns itself and has to be left
  // out by its number; free records have owner 0 and cannot match an emitter, as chips count from
  // 1.
  static std::vector<int32_t> Particles(int32_t emitter) {
    std::vector<int32_t> out;
    for (int n = 1; n <= kChipCount; ++n) {
      const int32_t* r = ChipRecord(n);
      if (r[kChipOwner] == emitter && n != emitter) out.push_back(n);
    }
    return out;
  }
  static int LiveChrs(int first, int end) {
    int n = 0;
    for (int c = first; c < end; ++c) n += ChrTable[c] != nullptr;
    return n;
  }
};

// The argument of ChipRecAlloc is the owner, and the hint is where the next search begins. Freeing
// chip 2 pulls the hint back from 4 to 2; taking 2 again moves it to 4, because 3 is still in use.
TEST_F(ChipTest, RecordsAreTakenFromTheHintAndFreedBackToIt) {
  EXPECT_EQ(ChipRecAlloc(0), 1);
  EXPECT_EQ(ChipRecAlloc(1), 2);
  EXPECT_EQ(ChipRecAlloc(0), 3);
  EXPECT_EQ(ChipRecord(1)[kChipOwner], 1);  // owner 0: an emitter of its own
  EXPECT_EQ(ChipRecord(2)[kChipOwner], 1);
  EXPECT_EQ(ChipRecord(2)[kChipChr], -1);
  EXPECT_EQ(ChipInUse(), 3);
  EXPECT_EQ(ChipFreeHint(), 4);
  EXPECT_EQ(ChipRecFree(2), 1);
  EXPECT_EQ(ChipFreeHint(), 2);
  EXPECT_EQ(ChipRecAlloc(3), 2);
  EXPECT_EQ(ChipFreeHint(), 4);  // past 3, which is in use
  // Freeing an emitter takes its particles with it, and only those.
  EXPECT_EQ(ChipRecFree(1), 1);
  EXPECT_EQ(ChipRecord(1)[kChipOwner], 0);
  // Chip 2 now belongs to emitter 3, so freeing emitter 1 leaves it alone and two chips remain.
  EXPECT_EQ(ChipRecord(2)[kChipOwner], 3);
  EXPECT_EQ(ChipInUse(), 2);
  // Numbers outside the table and free particles free nothing.
  for (int32_t n : {-1, 4097, 1000}) EXPECT_EQ(ChipRecFree(n), 0) << n;
  // Number 0 frees the whole table, and a freed record is zeroed in full.
  EXPECT_EQ(ChipRecFree(0), 1);
  EXPECT_EQ(ChipInUse(), 0);
  const int32_t zeros[kChipFields] = {};
  EXPECT_EQ(std::memcmp(ChipRecord(3), zeros, sizeof zeros), 0);
}

TEST_F(ChipTest, FullTableGivesZero) {
  for (int i = 1; i <= kChipCount; ++i) ASSERT_EQ(ChipRecAlloc(0), i);
  EXPECT_EQ(ChipRecAlloc(0), 0);
  // A value other than 0 beforehand proves that the failing command writes its 0 instead of
  // leaving the register as it was.
  Reg[300] = 77;
  testing::internal::CaptureStderr();
  Run(ChipAllocRun, {300, 0, 0, 1, 10, 5, 65536});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("all 4096 chips are in use"), std::string::npos);
  EXPECT_EQ(Reg[300], 0);
}

TEST_F(ChipTest, PresetsFillTheirTables) {
  struct Case {
    int preset;
    int32_t count, limit, init, move, zMinus, velY, posRadius;
  };
  for (const Case& c : std::initializer_list<Case>{{0, 2, 250, 2, 2, 95, 6, 768},
                                                   {1, 32, 100, 3, 3, 90, 64, 0},
                                                   {2, 2, 400, 4, 4, 90, -8, 768}}) {
    ChipReset();
    // The size 1234 differs from the helper's default, so the check below shows that the operand
    // reaches the record. ChipReset makes the new emitter chip 1 for each preset.
    const int32_t e = Emitter(c.preset, 10, 20, 1234);
    ASSERT_EQ(e, 1);
    const int32_t* r = ChipRecord(e);
    EXPECT_EQ(r[kChipSpawnKind], 1) << c.preset;
    EXPECT_EQ(r[kChipSpawnCount], c.count) << c.preset;
    EXPECT_EQ(r[kChipLimit], c.limit) << c.preset;
    EXPECT_EQ(r[kChipInitKind], c.init) << c.preset;
    EXPECT_EQ(r[kChipEmitterMoveKind], 1) << c.preset;
    EXPECT_EQ(r[kChipMoveKind], c.move) << c.preset;
    EXPECT_EQ(r[kChipZAtMinus1], c.zMinus) << c.preset;
    EXPECT_EQ(r[kChipVel + 1], c.velY) << c.preset;
    EXPECT_EQ(r[kChipPosRadius], c.posRadius) << c.preset;
    EXPECT_EQ(r[kChipSpawnShape], 0x101) << c.preset;
    EXPECT_EQ(r[kChipScreenBox + 1], 960) << c.preset;
    EXPECT_EQ(r[kChipChrFirst], 10) << c.preset;
    EXPECT_EQ(r[kChipChrEnd], 20) << c.preset;
    EXPECT_EQ(r[kChipSize], 1234) << c.preset;
  }
  // Any other preset leaves the record empty but for its number.
  ChipReset();
  // An unknown preset still takes a record, but with spawn kind 0 and without the character range.
  const int32_t e = Emitter(7, 10, 20);
  EXPECT_EQ(ChipRecord(e)[kChipOwner], e);
  EXPECT_EQ(ChipRecord(e)[kChipSpawnKind], 0);
  EXPECT_EQ(ChipRecord(e)[kChipChrFirst], 0);
}

// At two spawns per step, 151 steps ask for 302 particles, yet the range 100 to 199 has characters
// for 100. The lower bound of 50 keeps the test from passing on an emitter whose particles nearly
// all died.
TEST_F(ChipTest, RangeOfHundredCharactersKeepsAtMostHundredParticles) {
  const int32_t e = Emitter(0, 100, 200);
  ChipStep();
  EXPECT_EQ(Particles(e).size(), 2u);  // two spawn per frame
  for (int i = 0; i < 150; ++i) ChipStep();
  const std::vector<int32_t> live = Particles(e);
  EXPECT_LE(live.size(), 100u);
  EXPECT_GT(live.size(), 50u);
  std::set<int32_t> chrs;
  for (int32_t p : live) {
    const int32_t c = ChipRecord(p)[kChipChr];
    EXPECT_GE(c, 100);
    EXPECT_LT(c, 200);
    EXPECT_NE(ChrTable[c], nullptr);
    chrs.insert(c);
  }
  EXPECT_EQ(chrs.size(), live.size());  // one character each
  // Counted from the character side: no character in the range is left without a particle.
  EXPECT_EQ(LiveChrs(100, 200), static_cast<int>(live.size()));
  // Deleting the emitter frees every particle and its character.
  Run(ChipDelRun, {e});
  EXPECT_EQ(ChipInUse(), 0);
  EXPECT_EQ(LiveChrs(100, 200), 0);
}

TEST_F(ChipTest, FailedSpawnLeavesLiveParticlesTheirCharacters) {
  // A box no particle leaves, so the two characters stay taken.
  const int32_t e = Emitter(0, 40, 42);
  int32_t* r = ChipRecord(e);
  // The box holds a minimum and a maximum per axis in turn, so even indexes get the low bound and
  // odd ones the high bound. The screen box below follows the same pattern.
  for (int i = 0; i < 6; ++i) r[kChipPosBox + i] = i % 2 ? 1 << 30 : -(1 << 30);
  r[kChipScreenBox + 0] = r[kChipScreenBox + 2] = -(1 << 30);
  r[kChipScreenBox + 1] = r[kChipScreenBox + 3] = 1 << 30;
  ChipStep();
  ASSERT_EQ(Particles(e).size(), 2u);
  for (int i = 0; i < 5; ++i) ChipStep();  // every spawn now finds no character
  const std::vector<int32_t> live = Particles(e);
  ASSERT_EQ(live.size(), 2u);
  // A spawn that finds no character has to undo only its own work; giving back a character of the
  // range here would take it from a live particle.
  for (int32_t p : live) EXPECT_NE(ChrTable[ChipRecord(p)[kChipChr]], nullptr) << p;
  EXPECT_EQ(LiveChrs(40, 42), 2);
}

TEST_F(ChipTest, EachPresetStartsItsKindOfParticle) {
  struct Case {
    int preset;
    int32_t blend, effect;
  };
  for (const Case& c : std::initializer_list<Case>{{0, 2, 0}, {1, 0, 7}, {2, 2, 0}}) {
    ChipReset();
    // The presets share characters 10 to 59, so characters and effect records are cleared along
    // with the chips before each case.
    TasksReset();
    ExtPrmReset();
    const int32_t e = Emitter(c.preset, 10, 60);
    for (int i = 0; i < 3; ++i) ChipStep();
    const std::vector<int32_t> live = Particles(e);
    ASSERT_FALSE(live.empty()) << c.preset;
    for (int32_t p : live) {
      const ChrRec* chr = ChrTable[ChipRecord(p)[kChipChr]];
      ASSERT_NE(chr, nullptr);
      EXPECT_EQ(chr->blendMode, c.blend) << c.preset;
      EXPECT_EQ(chr->effect, c.effect) << c.preset;
      // The emitter's range is narrowed to the one character the particle got: a particle on
      // character 12 has 13 as its end.
      EXPECT_EQ(ChipRecord(p)[kChipChrEnd], ChipRecord(p)[kChipChr] + 1);  // its one character
      if (c.preset == 1) {
        // Preset 1 keeps its trail in an effect parameter record that the character refers to by
        // number, and the trail's newest point has to match where the character stands now.
        const ExtPrmRec* r = ExtPrmRecord(static_cast<uint32_t>(chr->prmRec));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->params[1], 0xFFFFF);
        EXPECT_EQ(r->params[4], chr->x);  // the trail's newest point
        EXPECT_EQ(r->params[5], chr->y);
      }
      if (c.preset == 2) {
        // The bounds come to -1 and 254, which is 127 plus an offset from -128 to 127.
        EXPECT_GE(chr->level, 127 - 128);
        EXPECT_LE(chr->level, 127 + 127);
      }
    }
  }
}

TEST_F(ChipTest, SpawnPeriodAndCount) {
  struct Case {
    int32_t period, count;
    size_t afterThree;
  };
  // Periods 0 and 1 both spawn on each step. Period 3 with count 2 spawns once in three steps and
  // gives 2. Period 2 gives 1 and not 2, so its first spawn does not fall on the first step, or
  // there would be another on the third.
  for (const Case& c : std::initializer_list<Case>{{0, 1, 3}, {1, 1, 3}, {3, 2, 2}, {2, 1, 1}, {0, 0, 0}}) {
    ChipReset();
    TasksReset();
    const int32_t e = Emitter(0, 10, 50);
    ChipRecord(e)[kChipSpawnPeriod] = c.period;
    ChipRecord(e)[kChipSpawnCount] = c.count;
    ChipRecord(e)[kChipMoveKind] = 0;  // particles stay
    for (int i = 0; i < 3; ++i) ChipStep();
    EXPECT_EQ(Particles(e).size(), c.afterThree) << c.period << "," << c.count;
  }
}

TEST_F(ChipTest, RingShapePlacesOnTheXZCircle) {
  const int32_t e = Emitter(0, 10, 60);
  int32_t* r = ChipRecord(e);
  r[kChipMoveKind] = 0;
  r[kChipSpawnCount] = 20;
  // With equal minimum and maximum nothing is left to chance: the ranges are fixed at 1000, 2000
  // and 3000 for x, y and z.
  for (int i = 0; i < 3; ++i) r[kChipSpawnMin + i] = r[kChipSpawnMax + i] = 1000 * (i + 1);
  ChipStep();
  const std::vector<int32_t> live = Particles(e);
  ASSERT_EQ(live.size(), 20u);
  for (int32_t p : live) {
    const int32_t* b = &ChipRecord(p)[kChipPosBase];
    EXPECT_EQ(b[1], 2000);  // y from its range
    // With 1000 for x and 3000 for z the ring is an ellipse, so the squares are divided by 1e6 and
    // 9e6 and must add up to 1. The tolerance covers rounding to whole numbers.
    EXPECT_NEAR(double(b[0]) * b[0] / 1e6 + double(b[2]) * b[2] / 9e6, 1.0, 0.01);
  }
}

TEST_F(ChipTest, ParticleAboveTheBoxDiesThatFrameWithItsCharacter) {
  const int32_t e = Emitter(0, 10, 20);
  int32_t* r = ChipRecord(e);
  // The velocity radius, the velocity mode and the y jitter are turned off so that y grows by
  // exactly 100 a step: 100, 200, then 300, which is past the maximum of 250. They are set on the
  // emitter before the first step because the particle starts from the emitter's values.
  r[kChipSpawnCount] = 1;
  r[kChipVelMode] = 0;
  r[kChipVelRadius] = 0;
  r[kChipPosJitter + 1] = 0;
  r[kChipVel + 1] = 100;
  for (int i = 0; i < 3; ++i) r[kChipSpawnMin + i] = r[kChipSpawnMax + i] = 0;
  r[kChipPosBox + 3] = 250;  // y max
  ChipStep();
  ASSERT_EQ(Particles(e).size(), 1u);
  const int32_t p = Particles(e)[0];
  const int32_t c = ChipRecord(p)[kChipChr];
  EXPECT_EQ(ChipRecord(p)[kChipPosBase + 1], 100);  // made and moved in the same pass
  r[kChipSpawnKind] = 0;                             // no more
  ChipStep();
  ASSERT_EQ(ChipRecord(p)[kChipOwner], e);
  EXPECT_EQ(ChipRecord(p)[kChipPosBase + 1], 200);
  ChipStep();  // 300: out
  EXPECT_EQ(ChipRecord(p)[kChipOwner], 0);
  EXPECT_EQ(ChrTable[c], nullptr);
}

TEST_F(ChipTest, ParticleWhoseCharacterWentIsFreed) {
  const int32_t e = Emitter(0, 10, 20);
  ChipRecord(e)[kChipSpawnKind] = 0;
  ChipRecord(e)[kChipSpawnTimer] = 0;
  ChipRecord(e)[kChipSpawnKind] = 1;
  ChipStep();
  const std::vector<int32_t> live = Particles(e);
  ASSERT_FALSE(live.empty());
  // Spawning is stopped first, since a new particle could otherwise take the freed record in the
  // same step and its owner would not read 0.
  ChipRecord(e)[kChipSpawnKind] = 0;
  ChrFree(ChipRecord(live[0])[kChipChr]);
  ChipStep();
  EXPECT_EQ(ChipRecord(live[0])[kChipOwner], 0);
}

TEST_F(ChipTest, MotionLevelsAndRotationTerms) {
  // Emitter and particle are built by hand so that the sums can be followed. The particle supplies
  // velocity, acceleration, radius and angles, while the emitter adds its drifts and its offset.
  const int32_t e = ChipRecAlloc(0);
  const int32_t p = ChipRecAlloc(e);
  int32_t* r = ChipRecord(p);
  r[kChipMoveKind] = 0;
  r[kChipVel + 0] = 10;
  r[kChipVel + 1] = 20;
  r[kChipAcc + 0] = 1;
  r[kChipPosBase + 2] = 500;
  r[kChipPosRadius] = 1000;
  r[kChipPosMode] = 0x04 | (0x08 << 8) | (0x10 << 16);  // x cos a0, y sin a0, z cos a1
  r[kChipPosAngle + 0] = 16384;                          // a quarter turn
  ChipRecord(e)[kChipPosDrift + 1] = 5;
  ChipRecord(e)[kChipVelDrift + 0] = 2;
  ChipRecord(e)[kChipPosOffset + 2] = 7;
  // Run one motion frame through move kind 2 with a character and a wide box.
  r[kChipMoveKind] = 2;
  r[kChipChr] = r[kChipChrFirst] = 30;
  r[kChipChrEnd] = 31;
  r[kChipChrStep] = 1;
  // The character has to exist, because a step frees a particle whose character is gone.
  ChrAlloc(30);
  for (int i = 0; i < 6; ++i) r[kChipPosBox + i] = i % 2 ? 1 << 30 : -(1 << 30);
  ChipStep();
  // The acceleration and drift are added to the velocity before the velocity is added to the
  // position, so the base moves by 13 in this same step and not by 10.
  EXPECT_EQ(r[kChipVel + 0], 13);         // 10 + acc 1 + drift 2
  EXPECT_EQ(r[kChipPosBase + 0], 13);
  EXPECT_EQ(r[kChipPosBase + 1], 25);     // 20 + drift 5
  EXPECT_EQ(r[kChipPos + 0], 13 + 0);     // cos of a quarter turn is 0
  EXPECT_EQ(r[kChipPos + 1], 25 + 1000);  // sin is 1
  // Angle 1 is still 0, so its cosine is 1 and the full radius is added: 500 + 7 + 1000 = 1507.
  EXPECT_EQ(r[kChipPos + 2], 500 + 7 + 1000);
}

TEST_F(ChipTest, ChipPrmOperations) {
  const int32_t e = ChipRecAlloc(0);
  struct Case {
    int32_t start, value, op, want;
  };
  // Op 19 divides towards zero (-7 / 2 gives -3) and op 20 gives the matching remainder, -1. Op 35
  // divides unsigned, so -1 counts as 0xFFFFFFFF and halves to 0x7FFFFFFF. A divisor of 0 leaves
  // the field as it was, and so does INT32_MIN / -1, whose result does not fit in 32 bits.
  for (const Case& c : std::initializer_list<Case>{{5, 9, 0, 9},     {5, 2, 1, 7},     {7, 2, 2, 5},
                                                   {6, 3, 3, 2},     {6, 3, 4, 5},     {5, 3, 16, 8},
                                                   {5, 3, 17, 2},    {5, 3, 18, 15},   {-7, 2, 19, -3},
                                                   {-7, 2, 20, -1},  {-1, 2, 35, 0x7FFFFFFF},
                                                   {5, 0, 19, 5},    {5, 0, 20, 5},    {5, 0, 35, 5},
                                                   {INT32_MIN, -1, 19, INT32_MIN}}) {
    ChipRecord(e)[kChipSize] = c.start;
    Run(ChipPrmRun, {e, kChipSize, c.value, c.op});
    EXPECT_EQ(ChipRecord(e)[kChipSize], c.want) << c.start << " op " << c.op << " " << c.value;
  }
  ChipRecord(e)[kChipSize] = 42;
  // Op 255 works the other way round: the value operand is a register number, and the field is
  // copied into that register.
  Run(ChipPrmRun, {e, kChipSize, 310, 255});
  EXPECT_EQ(Reg[310], 42);
  // Field 102, chip 0 and a free chip do nothing.
  Run(ChipPrmRun, {e, 102, 1, 0});
  Run(ChipPrmRun, {0, 5, 1, 0});
  Run(ChipPrmRun, {3, 5, 1, 0});
  EXPECT_EQ(ChipRecord(3)[5], 0);
  EXPECT_EQ(ChipRecord(e)[kChipSize], 42);
}

TEST_F(ChipTest, ChipUpdateRunsThatManySteps) {
  Emitter(0, 10, 200);
  Run(ChipUpdateRun, {10});
  // Copies the whole table, which lies in one block from chip 1 on, because the second run
  // overwrites it.
  std::vector<int32_t> once(ChipRecord(1), ChipRecord(1) + kChipCount * kChipFields);
  const int32_t inUse = ChipInUse();
  ChipReset();
  TasksReset();
  // Both runs must draw the same random numbers, or the byte comparison of the tables would fail.
  RandomReset();
  Emitter(0, 10, 200);
  for (int i = 0; i < 10; ++i) ChipStep();
  EXPECT_EQ(ChipInUse(), inUse);
  EXPECT_EQ(std::memcmp(once.data(), ChipRecord(1), once.size() * 4), 0);
  // One emitter and two particles from each of the ten steps.
  EXPECT_EQ(inUse, 21);
  Run(ChipUpdateRun, {0});
  Run(ChipUpdateRun, {-3});
  EXPECT_EQ(ChipInUse(), 21);
}

TEST_F(ChipTest, ChipModeOneHidesAtEachProjectionAndKeepsTheShownState) {
  Run(ChipModeRun, {1});
  const int32_t e = Emitter(0, 10, 20);
  ChipRecord(e)[kChipSpawnCount] = 1;
  ChipStep();
  const int32_t c = ChipRecord(Particles(e)[0])[kChipChr];
  ASSERT_NE(ChrTable[c], nullptr);
  // Made and moved in one pass: saved at the start's projection, after the
  // start, and at the move's projection; the stack is then full.
  EXPECT_EQ(ChrTable[c]->shown, 0);
  EXPECT_EQ(ChrTable[c]->showDepth, 3);
  // The bottom of the stack keeps the state from before the first hide. The save above it was made
  // with the character already hidden, so it holds 0.
  EXPECT_EQ(ChrTable[c]->showStack[0], 1);
  EXPECT_EQ(ChrTable[c]->showStack[1], 0);
  // In mode 0 a further step saves nothing: the depth stays at 3 and the first saved state is
  // still there.
  Run(ChipModeRun, {0});
  ChipRecord(e)[kChipSpawnKind] = 0;
  ChipStep();
  EXPECT_EQ(ChrTable[c]->showDepth, 3);
  EXPECT_EQ(ChrTable[c]->showStack[0], 1);
}

// The emitter's camera looks from its target along +z at the point its radius
// away: a chip on that line is drawn at the screen centre.
TEST_F(ChipTest, ProjectionPlacesAChipOnTheLineOfSightAtTheScreenCentre) {
  const int32_t e = Emitter(0, 10, 20, 65536);
  int32_t* r = ChipRecord(e);
  r[kChipSpawnKind] = 0;
  // Chip positions are in 1/256 of a unit, so this is 100 units.
  r[kChipPosRadius] = 256 * 100;  // the camera 100 units away
  const int32_t p = ChipRecAlloc(e);
  int32_t* q = ChipRecord(p);
  // The copy hands the particle the emitter's settings and, through the owner field, makes it
  // belong to e. The slot field holds a record's own number and has to be put right afterwards.
  std::memcpy(q, r, kChipRecBytes);
  q[kChipSlot] = p;
  q[kChipChr] = q[kChipChrFirst] = 12;
  q[kChipChrEnd] = 13;
  q[kChipChrStep] = 1;
  ChrAlloc(12);
  ChipStep();  // the emitter sets the camera
  // Set after the step, so no motion alters it before ChipProject is called directly.
  q[kChipPos + 2] = 256 * 200;
  ChipProject(p);
  EXPECT_EQ(ChrTable[12]->x, 400);
  EXPECT_EQ(ChrTable[12]->y, 300);
  EXPECT_EQ(ChrTable[12]->shown, 1);
  EXPECT_GT(ChrTable[12]->scaleX, 0.0f);
  q[kChipPos + 0] = 256 * 10;  // to the right
  ChipProject(p);
  EXPECT_GT(ChrTable[12]->x, 400);
  // A chip with no character of its range gives the no-depth mark.
  q[kChipChrFirst] = 14;
  // The chip still names character 12, but its range now holds only 14, which has no character, so
  // there is nothing to project.
  q[kChipChrEnd] = 15;
  EXPECT_EQ(ChipProject(p), INT32_MIN);
}

TEST_F(ChipTest, SnapshotKeepsTheFirstEmitter) {
  uint8_t block[kChipRecBytes];
  // The fill pattern shows that a write without any emitter clears the whole block instead of
  // leaving it untouched.
  std::memset(block, 0xAA, sizeof block);
  ASSERT_EQ(ChipSnapshotWrite(block, sizeof block), 1);
  for (uint8_t b : block) ASSERT_EQ(b, 0);
  const int32_t e = Emitter(0, 10, 200);
  ChipRecord(e)[kChipLimit] = 3;
  // Four different bytes make the byte order visible in the block.
  ChipRecord(e)[kChipSize] = 0x01020304;
  ASSERT_EQ(ChipSnapshotWrite(block, sizeof block), 1);
  EXPECT_EQ(block[4 * kChipSize], 0x04);  // little-endian, field order
  EXPECT_EQ(block[4 * kChipSize + 3], 0x01);
  EXPECT_EQ(ChipSnapshotWrite(block, sizeof block - 1), 0);
  // Everything is cleared so that the restored emitter becomes chip 1 and the count below starts
  // from nothing.
  ChipRecFree(0);
  TasksReset();
  // A block of the wrong size gives -1, which is distinct from the 0 of a block that makes no
  // emitter.
  EXPECT_EQ(ChipSnapshotRestore(block, sizeof block - 1), -1);
  ASSERT_EQ(ChipSnapshotRestore(block, sizeof block), 1);
  EXPECT_EQ(ChipRecord(1)[kChipSize], 0x01020304);
  // The block holds only the emitter's record. Its particles are made anew by stepping: a limit of
  // 3 at two spawns per step gives 6, and the emitter makes 7.
  EXPECT_EQ(ChipInUse(), 1 + 3 * 2);  // stepped as often as its limit word says
  // A record whose owner word is negative makes nothing.
  int32_t words[kChipFields] = {};
  words[kChipOwner] = -1;
  ChipRecEncode(words, block);
  EXPECT_EQ(ChipSnapshotRestore(block, sizeof block), 0);
}

}  // namespace
