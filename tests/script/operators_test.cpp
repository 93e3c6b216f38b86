/*
 * Checks the script language's operators and functions at three levels: OperatorValue on plain
 * integers, the run handlers on operand cells, and the command table that binds opcodes to those
 * handlers. The handler tests go through CallHandler, which sets up the operand stack and leaves
 * the result in its bottom cell, where Pushed reads it. Their fixture resets registers, locals,
 * stack and random generator before each test, whereas input state is global and is put back by
 * the test that sets it. The cosine table and path helpers are tested directly, and the
 * trigonometry tests call TrigReset first.
 */
#include "script/operators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/action_map.h"
#include "core/input_devices.h"
#include "operand_cells.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/path_separator.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "script/trig.h"

namespace {

// Opcodes are command-table positions.
enum : int {
  // The numbers must follow the order of the command table. The Table test also relies on the
  // one-operand prefix operators coming first, up to kNeg.
  kPos = 10, kBitNot = 11, kNot = 12, kNeg = 13, kMul = 16, kDiv = 17, kMod = 18, kAdd = 19,
  kSub = 20, kShl = 21, kShr = 22, kLe = 23, kLt = 24, kGe = 25, kGt = 26, kEq = 27, kNe = 28,
  kAnd = 29, kXor = 30, kOr = 31, kLAnd = 32, kLOr = 33, kBitMask = 44, kSinMul = 45,
  kCosMul = 46, kAng = 47, kDist = 48, kSqrt = 49, kBitSHL = 50, kBitSHR = 51,
};

// One-operand operators leave b at 0, and it is not passed on.
struct Case {
  int opcode;
  int32_t a, b;
  int32_t expected;
};

// Division truncates toward zero, and a zero divisor gives 0. Shift counts use their low five
// bits, so 33 shifts by 1 and -1 by 31. kShr keeps the sign while kBitSHR fills with zeros: -8
// becomes -4 or 2147483644. Sine and cosine products are cut to 32 bits before scaling, so 65536 *
// 0x20000 = 2^33 yields 0. kAng is signed and truncated, giving 16383 for a quarter turn and
// -16383 for the opposite one.
const Case kCases[] = {
    {kDiv, 7, -2, -3},          {kDiv, -7, 2, -3},         {kMod, -7, 2, -1},
    {kMod, 7, -2, 1},           {kDiv, 5, 0, 0},           {kMod, 5, 0, 0},
    {kDiv, INT_MIN, -1, INT_MIN}, {kMod, INT_MIN, -1, 0},  {kMul, 0x10000, 0x10000, 0},
    {kAdd, INT_MAX, 1, INT_MIN}, {kSub, INT_MIN, 1, INT_MAX}, {kNeg, INT_MIN, 0, INT_MIN},
    {kShl, 1, 32, 1},           {kShl, 1, 33, 2},          {kShl, 1, -1, INT_MIN},
    {kShr, -8, 1, -4},          {kShr, -8, 33, -4},        {kBitSHR, -8, 1, 2147483644},
    {kBitSHL, 3, 34, 12},       {kLt, 2, 3, 1},            {kLt, 1, 1, 0},
    {kLt, -1, 0, 1},            {kLe, 1, 1, 1},            {kGe, -5, -4, 0},
    {kGt, 0, INT_MIN, 1},       {kEq, 4, 4, 1},            {kNe, 4, 4, 0},
    {kAnd, 12, 10, 8},          {kXor, 12, 10, 6},         {kOr, 12, 10, 14},
    {kLAnd, 2, 3, 1},           {kLAnd, 2, 0, 0},          {kLOr, 0, 0, 0},
    {kLOr, 0, -5, 1},           {kNot, 0, 0, 1},           {kNot, 7, 0, 0},
    {kBitNot, 0, 0, -1},        {kPos, -9, 0, -9},         {kBitMask, 0xFF, 0x0F, 0xF0},
    {kSinMul, 16384, 100, 100}, {kSinMul, 0, 100, 0},      {kCosMul, 0, -1, -1},
    {kCosMul, 32768, 1, -1},    {kSinMul, 16388, -1, 0},   {kCosMul, 0, 0x20000, 0},
    {kAng, 1, 0, 0},            {kAng, 0, 1, 16383},       {kAng, 1, 1, 8191},
    {kAng, -1, 0, 32767},       {kAng, 0, -1, -16383},     {kAng, 0, 0, 0},
    {kDist, 3, 4, 5},           {kDist, INT_MIN, INT_MIN, int32_t(3037000499u)},
    {kSqrt, 15, 0, 3},          {kSqrt, 16, 0, 4},         {kSqrt, -1, 0, 0},
    {kSqrt, INT_MAX, 0, 46340},
};

}  // namespace

TEST(OperatorValue, Table) {
  for (const Case& c : kCases) {
    int32_t operands[2] = {c.a, c.b};
    int count = (c.opcode <= kNeg || c.opcode == kSqrt) ? 1 : 2;
    // A filler that no case expects, so an operator that reports success without writing its
    // result is caught.
    int32_t result = 0x5A5A5A5A;
    ASSERT_EQ(OperatorValue(c.opcode, operands, count, &result), 1) << c.opcode;
    EXPECT_EQ(result, c.expected) << "opcode " << c.opcode << " (" << c.a << ", " << c.b << ")";
  }
}

TEST(OperatorValue, RefusesWhatMustRunAtRunTime) {
  int32_t v[4] = {1, 2, 3, 4}, r = 0;
  // A return of 0 means the value cannot be worked out ahead of the run. The count passed in
  // decides, not the array: division with a count of 1 is refused although v holds more values.
  EXPECT_EQ(OperatorValue(34, v, 2, &r), 0);  // '=' stores
  EXPECT_EQ(OperatorValue(39, v, 1, &r), 0);  // %Random( differs each run
  EXPECT_EQ(OperatorValue(17, v, 1, &r), 0);  // wrong operand count
}

// A full turn is 65536 units and 1.0 is 65536. The table covers one quarter in 4096 steps of four
// units, and the other quarters mirror it with the sign changed where needed. The angle 16388 is
// one step past the quarter, so it reads entry 4095 and negates it: -25.
TEST(CosFx, TableAndQuadrants) {
  TrigReset();
  EXPECT_EQ(CosFx(0), 65536);
  EXPECT_EQ(CosFxTbl[2048], 46340);
  EXPECT_EQ(CosFxTbl[4095], 25);
  EXPECT_EQ(CosFxTbl[4096], 0);
  EXPECT_EQ(CosFx(16384), 0);
  EXPECT_EQ(CosFx(16388), -25);
  EXPECT_EQ(CosFx(32768), -65536);
  EXPECT_EQ(CosFx(49152), 0);
  EXPECT_EQ(CosFx(65536 + 3), 65536);  // only the low 16 bits count, the low two dropped
  EXPECT_EQ(CosFx(-16384), 0);
  EXPECT_EQ(SinFx(16384), 65536);
  EXPECT_EQ(SinFx(0), 0);
  EXPECT_EQ(SinFx(49152), -65536);
  EXPECT_EQ(SinFx(8192), 46340);
}

// Angles run from 0 to 65535 without a sign, unlike those of kAng, and distances are scaled by
// 256. For (3, 4) the distance is 5 * 256 = 1280 and the angle 53.13 degrees, or 9672 units; (-3,
// -4) adds half a turn, 9672 + 32768 = 42440.
TEST(AngDistFx, AxesSignsAndInterpolation) {
  TrigReset();
  struct {
    int32_t dx, dy, angle, distance;
  } cases[] = {
      {0, 256, 16384, 65536}, {-256, 0, 32768, 65536}, {0, -1, 49152, 256},
      {1, 0, 0, 256},         {3, 4, 9672, 1280},      {300, 400, 9672, 128000},
      {0, 0, 0, 0},           {-3, -4, 42440, 1280},   {INT_MIN, 0, 32768, 0},
  };
  for (auto& c : cases) {
    int32_t angle = -1, distance = -1;
    AngDistFx(&angle, &distance, c.dx, c.dy);
    EXPECT_EQ(angle, c.angle) << c.dx << "," << c.dy;
    // The scaled distance of INT_MIN does not fit in 32 bits, so only its angle is checked and the
    // 0 in the table is a filler.
    if (c.dx != INT_MIN) {
      EXPECT_EQ(distance, c.distance) << c.dx << "," << c.dy;
    }
  }
  int32_t angle = 7;
  // Either output may be null when the caller needs only the other.
  AngDistFx(&angle, nullptr, 5, 5);
  EXPECT_EQ(angle, 8192);
  int32_t distance = 0;
  AngDistFx(nullptr, &distance, 0, 1000);
  EXPECT_EQ(distance, 256000);
}

TEST(PathFixSep, ReplacesColonsAndSlashes) {
  char path[] = "a/b:c";
  PathFixSep(path);
  EXPECT_STREQ(path, "a\\b\\c");
  char empty[] = "";
  PathFixSep(empty);
  EXPECT_STREQ(empty, "");
  char sjis[] = "\x95\x5C/x";  // a pair ending in a backslash byte stays as it is
  PathFixSep(sjis);
  EXPECT_STREQ(sjis, "\x95\x5C\\x");
}

// Only the last dot counts, and only if no backslash or colon follows it: "x.y.z" loses ".z",
// while the dot in "a.b\c" belongs to the directory and stays.
TEST(PathCutExt, CutsOnlyAnExtensionAfterTheLastSeparator) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"dir\\main.qvs", "dir\\main"}, {"a.b\\c", "a.b\\c"}, {"a.b:c", "a.b:c"},
               {"x.y.z", "x.y"}, {"plain", "plain"}, {"", ""}};
  for (const auto& t : cases) {
    char path[32];
    // The cut is made in place, so each literal is copied to a writable buffer first.
    std::strcpy(path, t.in);
    PathCutExt(path);
    EXPECT_STREQ(path, t.out) << t.in;
  }
}

// ---- Run handlers over hand-built operand cells ----

namespace {

// Copies the bit pattern, where a cast would convert the number.
uint32_t FloatBitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

class OperatorHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    VMInterpreterReset();
    RegReset();
    LocalVarReset();
    // Restarts the random sequence, without which the fixed value expected from FnRandom would
    // depend on earlier draws.
    RandomReset();
    // Selects the row of LocalVar that local operands refer to; the tests fill and check row 1500
    // directly.
    CurTask = 1500;
  }
};

}  // namespace

// Whatever the number of operands, even none, exactly one integer cell must remain. Float operands
// are truncated as they are read, so 7.9 - 2 gives 5. The FnRandom case expects the first draw
// after the reset, so a case placed before it that draws from the same generator would change its
// result.
TEST_F(OperatorHandlers, ReadOperandKindsAndPushOneResult) {
  Reg[5] = 3;
  LocalVar[1500][3] = 0;
  LocalVar[1500][4] = 9;
  struct {
    CmdRunFn run;
    std::vector<VMInsn> operands;
    int32_t expected;
  } cases[] = {
      {OpAdd, {IntCell(100), RegCell(5)}, 103},  // the index of @100[@5]
      {OpSub, {FloatCell(7.9f), IntCell(2)}, 5},
      {OpMul, {LocalCell(4), IntCell(-3)}, -27},
      {OpDiv, {IntCell(7), IntCell(-2)}, -3},
      {OpDiv, {IntCell(7), IntCell(0)}, 0},
      {OpMod, {IntCell(-7), IntCell(2)}, -1},
      {FnBitSHL, {IntCell(1), IntCell(33)}, 2},
      {OpShr, {IntCell(-8), IntCell(1)}, -4},
      {FnBitSHR, {IntCell(-8), IntCell(1)}, 2147483644},
      {OpLe, {IntCell(3), IntCell(3)}, 1},
      {OpGt, {IntCell(-1), IntCell(0)}, 0},
      {OpNe, {IntCell(1), IntCell(2)}, 1},
      {OpLAnd, {IntCell(2), LocalCell(3)}, 0},
      {OpLOr, {IntCell(0), IntCell(5)}, 1},
      {OpPos, {IntCell(4), IntCell(5)}, 4},  // a group keeps its first operand
      {OpPos, {}, 0},
      {OpNeg, {RegCell(5)}, -3},
      {OpNot, {IntCell(0)}, 1},
      {OpBitNot, {IntCell(0)}, -1},
      {FnBitMask, {IntCell(0xFF), IntCell(0x0F)}, 0xF0},
      {FnSqrt, {IntCell(15)}, 3},
      {FnSqrt, {IntCell(-1)}, 0},
      {FnAng, {IntCell(0), IntCell(1)}, 16383},
      {FnDist, {IntCell(3), IntCell(4)}, 5},
      {FnSinMul, {IntCell(16384), IntCell(100)}, 100},
      {FnCosMul, {IntCell(0), IntCell(-1)}, -1},
      {FnFileFlag, {}, 0},
      {FnRandom, {IntCell(65536)}, 846},
      {FnRandom2, {IntCell(0)}, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CallHandler(c.run, c.operands), 1);
    EXPECT_EQ(VMOpStack.cells[0].opcode, kOperandInt);
    EXPECT_EQ(Pushed(), c.expected) << "case " << (&c - cases);
  }
}

// These handlers read their operand as a number but push a reference cell with that number, so
// that an assignment can later store through it.
TEST_F(OperatorHandlers, ReferencesAreOperandCells) {
  CallHandler(OpRegRef, {IntCell(7)});
  EXPECT_EQ(VMOpStack.cells[0].opcode, kOperandReg);
  EXPECT_EQ(VMOpStack.cells[0].value, 7u);
  CallHandler(OpLocalRef, {RegCell(0)});  // @@@0: the local numbered by register 0
  EXPECT_EQ(VMOpStack.cells[0].opcode, kOperandLocal);
  EXPECT_EQ(VMOpStack.cells[0].value, 0u);
}

// The kind of the reference decides the stored form: a float reference receives the bits of 3.0,
// while the value handed on is still the integer 3.
TEST_F(OperatorHandlers, AssignStoresThroughReferencesOnly) {
  struct {
    VMInsn target;
    int32_t value;
    int32_t* where;
    uint32_t stored;
  } cases[] = {
      {RegCell(1), 5, &Reg[1], 5},
      {RegFloatCell(2), 3, &Reg[2], FloatBitsOf(3.0f)},
      {LocalCell(4), -2, &LocalVar[1500][4], uint32_t(-2)},
      {LocalFloatCell(63), -7, &LocalVar[1500][63], FloatBitsOf(-7.0f)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CallHandler(OpAssign, {c.target, IntCell(c.value)}), 1);
    EXPECT_EQ(Pushed(), c.value);
    EXPECT_EQ(uint32_t(*c.where), c.stored);
  }
  // No reference, or one outside its table: nothing stored, the value still yielded.
  for (VMInsn target : {IntCell(3), RegCell(5000), RegCell(-1), LocalCell(64), LocalCell(-1), StrCell(0)}) {
    // Everything is zeroed for each target, so the full scan below finds a stray write wherever it
    // lands.
    RegReset();
    LocalVarReset();
    EXPECT_EQ(CallHandler(OpAssign, {target, IntCell(9)}), 1);
    EXPECT_EQ(Pushed(), 9);
    for (int i = 0; i < kRegCount; i++) ASSERT_EQ(Reg[i], 0) << i;
    for (int t = 0; t < kLocalVarRows; t++)
      for (int i = 0; i < kLocalVarCount; i++) ASSERT_EQ(LocalVar[t][i], 0);
  }
  // @1 = @2 = 5: the right one first, its result feeds the left one.
  RegReset();
  CallHandler(OpAssign, {RegCell(2), IntCell(5)});
  // The cell is copied into the operand list before CallHandler clears and refills the stack, so
  // reading the previous result here is sound.
  CallHandler(OpAssign, {RegCell(1), VMOpStack.cells[0]});
  EXPECT_EQ(Reg[1], 5);
  EXPECT_EQ(Reg[2], 5);
  EXPECT_EQ(Pushed(), 5);
}

// The button functions yield the raw held byte, 128 rather than 1. The box includes its left and
// top edges but not its right and bottom ones: with the cursor at x = 10, a box from 0 with width
// 10 misses and one from 10 with width 1 hits. A negative width contains nothing.
TEST_F(OperatorHandlers, MouseAndPadFunctions) {
  CursorPos = {10, 20};
  InputHeld[kInputCodeMouse] = 0x80;
  InputHeld[kInputCodeMouse + 1] = 0;
  ActionWords.Down = 0x21;
  struct {
    CmdRunFn run;
    std::vector<VMInsn> operands;
    int32_t expected;
  } cases[] = {
      {FnMouseX, {}, 10},
      {FnMouseY, {}, 20},
      {FnMouseBL, {}, 128},
      {FnMouseBR, {}, 0},
      {FnPADALL, {}, 0x21},
      {FnAINBOX, {IntCell(10), IntCell(20), IntCell(1), IntCell(1)}, 1},
      {FnAINBOX, {IntCell(0), IntCell(0), IntCell(10), IntCell(100)}, 0},  // x + w is outside
      {FnAINBOX, {IntCell(11), IntCell(0), IntCell(10), IntCell(100)}, 0},
      {FnAINBOX, {IntCell(-5), IntCell(-5), IntCell(0x7FFFFFFF), IntCell(0x7FFFFFFF)}, 1},
      {FnAINBOX, {IntCell(0), IntCell(0), IntCell(-1), IntCell(100)}, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CallHandler(c.run, c.operands), 1);
    EXPECT_EQ(Pushed(), c.expected) << "case " << (&c - cases);
  }
  // The fixture does not reset input state, so it is cleared here for the tests that follow.
  CursorPos = {0, 0};
  InputHeld[kInputCodeMouse] = 0;
  ActionWords.Down = 0;
}

// Some opcodes share a handler on purpose: indexing is an addition, so @100[@5] with @5 = 3 names
// register 103, and a group behaves like a prefix plus. The reset comes first so that the pointers
// checked are those CmdBindAll has set.
TEST(OperatorBinding, TheTableRunsTheHandlers) {
  CmdTableReset();
  CmdBindAll();
  EXPECT_EQ(CmdTable[kOpIndex].run, OpAdd);
  EXPECT_EQ(CmdTable[kOpAddInfix].run, OpAdd);
  EXPECT_EQ(CmdTable[kOpGroup].run, OpPos);
  EXPECT_EQ(CmdTable[kOpPlusPrefix].run, OpPos);
  EXPECT_EQ(CmdTable[kOpShl].run, FnBitSHL);
  EXPECT_EQ(CmdTable[kFnBitSHL].run, FnBitSHL);
  EXPECT_EQ(CmdTable[kOpAssign].run, OpAssign);
  EXPECT_EQ(CmdTable[kFnBitSHR].run, FnBitSHR);
  EXPECT_EQ(CmdTable[CmdFind("RegCalc")].run, RegCalc);
  EXPECT_EQ(CmdTable[CmdFind("RegSet")].run, RegSet);
}
