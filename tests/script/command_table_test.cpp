/*
 * Checks the script command table through its public functions: the fixed contents of selected
 * records, the hash over them, and the handlers bound to them at run time. Records are addressed
 * by position, and by name only where a name belongs to a single record. The table and its tallies
 * are global, so the tests that bind handlers or count runs first call CmdTableReset to drop what
 * an earlier test left.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CommandTable, HashWordAndSize) {
  EXPECT_EQ(CmdTableHash(), 0x04AE01A7u);
  // One extra record with a null name follows the kCmdCount real ones, so this index is still
  // readable.
  EXPECT_EQ(CmdTable[kCmdCount].name, nullptr);
  for (int i = 0; i < kCmdCount; ++i) ASSERT_NE(CmdTable[i].name, nullptr) << i;
  // The hash reads name bytes as signed: a byte above 0x7F must count negative.
  const char high[] = {static_cast<char>(0x81)};
  // As signed, 0x81 is -127, which wraps to 4294967169 and leaves 3225; read as unsigned it would
  // leave 129.
  EXPECT_EQ(ScrHash(high, 1), static_cast<uint32_t>(-127) % 4014u);
  // Each step multiplies by 137 and adds the next byte: 13387 % 4014 = 1345.
  EXPECT_EQ(ScrHash("ab", 2), (97u * 137u + 98u) % 4014u);
}

struct RecordCase {
  int pos;
  const char* name;
  uint32_t flags;
  int32_t structId;
  uint32_t mask;
  int32_t prec;
  int32_t left, minRight, maxRight, yields;
};

TEST(CommandTable, RecordsAtTheirPositions) {
  // "-" appears twice: position 13 is the prefix form with no left operand, position 20 the infix
  // form with one and a lower precedence.
  const RecordCase cases[] = {
      {0, "MsgOut", 0x10101, 0, 0x0, -997, 0, 1, 1, 0},
      {4, "(", 0x20101, 4, 0x10001000, -997, 0, 0, 999, 1},
      {5, "[", 0x101, 5, 0x1000100, -997, 1, 1, 1, 1},
      {9, ",", 0x1, 9, 0x1000100, -996, 0, 1, 1, 1},
      {13, "-", 0x1000100, -1, 0x10001000, 15, 0, 1, 1, 1},
      {14, "@@", 0x1000101, 10, 0x10001001, 15, 0, 1, 1, 1},
      {20, "-", 0x100, -1, 0x1000100, 11, 1, 1, 1, 1},
      {34, "=", 0x1010100, -1, 0x1000100, 1, 1, 1, 1, 1},
      {35, "%MouseX", 0x2010100, -1, 0x10001000, -997, 0, 0, 0, 1},
      {39, "%Random(", 0x10100, -1, 0x10001000, -997, 0, 1, 1, 1},
      {51, "%BitSHR(", 0x100, -1, 0x10001000, -997, 0, 2, 2, 1},
      {52, "\\Shadow(", 0x10100, -1, 0x110000, -997, 0, 3, 3, 0},
      {91, "\\p", 0x2010100, -1, 0x110000, -997, 0, 0, 0, 0},
      {101, "\\t", 0x10100, -1, 0x110000, -997, 0, 1, 1, 0},
      {102, "DebugS", 0x10100, -1, 0x1, -997, 0, 1, 3, 0},
      {126, "If2", 0x10101, 12, 0x1, -997, 0, 2, 2, 0},
      {263, "KeyJump", 0x10100, -1, 0x1, -997, 0, 3, 3, 0},
      {372, "IPageStart", 0x10101, 20, 0x1, -997, 0, 1, 2, 0},
      {422, "SLGPrmCtrl", 0x10100, -1, 0x1, -997, 0, 1, 999, 0},
  };
  for (const RecordCase& c : cases) {
    const CmdRec& r = CmdTable[c.pos];
    // The expectations below don't stop the loop, so the trace tells which position a failure
    // belongs to.
    SCOPED_TRACE(c.pos);
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.structId, c.structId);
    EXPECT_EQ(r.lookupMask, c.mask);
    EXPECT_EQ(r.precedence, c.prec);
    EXPECT_EQ(r.leftOperands, c.left);
    EXPECT_EQ(r.minRight, c.minRight);
    EXPECT_EQ(r.maxRight, c.maxRight);
    EXPECT_EQ(r.yields, c.yields);
  }
}

ArgCursor* FakeRun(ArgCursor* c) { return c; }
const char* FakeCompile(int, const char* pos) { return pos; }

TEST(CommandTable, BindingByNameAndOpcode) {
  CmdTableReset();
  EXPECT_EQ(CmdTable[kOpCloseParen].run, nullptr);
  EXPECT_EQ(CmdTable[kOpComma].run, nullptr);
  EXPECT_EQ(CmdTable[263].run, &CmdEmptyRun);

  EXPECT_EQ(CmdFind("KeyJump"), 263);
  EXPECT_EQ(CmdFind("keyjump"), -1);  // exact names only
  EXPECT_EQ(CmdFind("+"), -1);        // shared names need the opcode
  EXPECT_EQ(CmdFind(";"), -1);
  EXPECT_EQ(CmdBindRun("KeyJump", FakeRun), 1);
  EXPECT_EQ(CmdTable[263].run, &FakeRun);
  // Two records share this name, so nothing is bound and 0 is returned.
  EXPECT_EQ(CmdBindRun("+", FakeRun), 0);
  EXPECT_EQ(CmdBindRunAt(kOpAddInfix, FakeRun), 1);
  // Binding the infix form by opcode leaves the prefix record of the same name untouched.
  EXPECT_EQ(CmdTable[kOpPlusPrefix].run, &CmdEmptyRun);
  EXPECT_EQ(CmdBindRunAt(kCmdCount, FakeRun), 0);
  EXPECT_EQ(CmdBindRunAt(-1, FakeRun), 0);

  CmdBindCompileAll(FakeCompile);
  // Binding all reaches the nameless end record too.
  EXPECT_EQ(CmdTable[kCmdCount].compile, &FakeCompile);
  EXPECT_EQ(CmdBindCompile("If2", nullptr), 1);
  EXPECT_EQ(CmdTable[kOpIf2].compile, nullptr);

  // Taken while test handlers are still bound, so the comparison after the reset covers both
  // states.
  uint32_t before = CmdTableHash();
  CmdTableReset();
  EXPECT_EQ(CmdTable[263].run, &CmdEmptyRun);
  EXPECT_EQ(CmdTable[0].compile, nullptr);
  EXPECT_EQ(CmdTableHash(), before);  // handlers are not part of the hash
}

TEST(CommandTable, UnhandledTallyCountsByRecordAndSkipsTheBlockMarkers) {
  CmdTableReset();
  const int debugS = CmdFind("DebugS");
  CmdCountUnhandled(debugS);
  CmdCountUnhandled(debugS);
  CmdCountUnhandled(kOpEndIf);
  CmdCountUnhandled(kOpEndSwitch);
  // Positions outside 0 to kCmdCount - 1 are ignored, and reading one back gives 0.
  CmdCountUnhandled(-1);
  CmdCountUnhandled(kCmdCount);
  EXPECT_EQ(CmdUnhandledRuns(debugS), 2u);
  EXPECT_EQ(CmdUnhandledRuns(kOpEndIf), 0u);
  EXPECT_EQ(CmdUnhandledRuns(kOpEndSwitch), 0u);
  EXPECT_EQ(CmdUnhandledRuns(kCmdCount), 0u);
  CmdTableReset();
  EXPECT_EQ(CmdUnhandledRuns(debugS), 0u);
}

}  // namespace
