#include "script/interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "saves/skip.h"
#include "tests/script/vm_fixture.h"
#include "tests/support/recording_message_box.h"

namespace {

using namespace qvxtest;

class Interpreter : public VMFixture {
 protected:
  // Operand cells on the stack as VMrun leaves them for a handler.
  ArgCursor Operands(std::initializer_list<VMInsn> cells) {
    VMOpStack.count = 0;
    for (const VMInsn& c : cells) VMOpStack.cells[VMOpStack.count++] = c;
    auto n = static_cast<uint8_t>(cells.size());
    VMOpStack.count -= n;
    return ArgCursor{0, n, 0, 0};
  }
  static VMInsn Op(uint16_t kind, uint32_t value) { return VMInsn{0, 0, kind, value}; }
  static uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  void SetStringRegister(int n, const char* text) {
    std::memcpy(reinterpret_cast<char*>(Reg) + 4 * n, text, std::strlen(text) + 1);
  }
};

TEST_F(Interpreter, GetIntReadsEveryKindAndKeepsDefaults) {
  Reg[7] = 70;
  Reg[8] = static_cast<int32_t>(FloatBits(-2.75f));
  CurTask = 12;
  LocalVar[12][3] = 33;
  LocalVar[12][4] = static_cast<int32_t>(FloatBits(9.9f));
  const struct {
    VMInsn cell;
    int32_t expect;
  } cases[] = {
      {Op(kOperandInt, static_cast<uint32_t>(-5)), -5},
      {Op(kOperandFloat, FloatBits(-3.9f)), -3},
      {Op(kOperandFloat, FloatBits(1e20f)), INT32_MIN},  // out of range: no UB
      {Op(kOperandReg, 7), 70},
      {Op(kOperandRegFloat, 8), -2},
      {Op(kOperandReg, 5000), 0},
      {Op(kOperandReg, static_cast<uint32_t>(-1)), 0},
      {Op(kOperandLocal, 3), 33},
      {Op(kOperandLocalFloat, 4), 9},
      {Op(kOperandLocal, 64), 0},
      {Op(kOperandString, 0), 1234},  // consumed, nothing written
      {Op(kOperandResult, 0), 1234},
  };
  for (const auto& c : cases) {
    ArgCursor cur = Operands({c.cell});
    int32_t v = 1234;
    VMgetInt(&cur, &v);
    EXPECT_EQ(v, c.expect) << std::hex << c.cell.opcode << " " << c.cell.value;
    EXPECT_EQ(cur.next, 1);
  }

  // Three reads of a command given two: the third keeps its default.
  ArgCursor cur = Operands({Op(kOperandInt, 1), Op(kOperandInt, 2)});
  int32_t a = -1, b = -1, c = -1;
  VMgetInt(VMgetInt(VMgetInt(&cur, &a), &b), &c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(cur.next, 2);

  // A string operand is consumed: the next read takes the following one.
  cur = Operands({Op(kOperandString, 0), Op(kOperandInt, 9)});
  a = -1;
  VMgetInt(VMgetInt(&cur, &a), &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 9);
}

TEST_F(Interpreter, OneReaderTakesMixedOperandsInOrderAndKeepsPresets) {
  SetStringRegister(100, "hello");
  ArgCursor cur = Operands({Op(kOperandInt, 5), Op(kOperandInt, 100), Op(kOperandInt, 7)});
  int32_t a = -1, b = -2, c = -3;
  char text[8] = "preset";
  VMgetArgs(&cur, &a, VMStrArg{text, sizeof text}, &b, &c);
  EXPECT_EQ(a, 5);
  EXPECT_STREQ(text, "hello");
  EXPECT_EQ(b, 7);
  EXPECT_EQ(c, -3);  // omitted: its preset
  EXPECT_EQ(cur.next, 3);

  cur = Operands({Op(kOperandInt, 1), Op(kOperandInt, 2)});
  int32_t v[3] = {-1, -1, -1};
  VMgetInts(&cur, v);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], -1);
  cur = Operands({Op(kOperandInt, 8), Op(kOperandInt, 9)});
  int32_t w[3] = {0, 0, 0};
  VMgetInts(&cur, w, 1);  // only as many as asked
  EXPECT_EQ(w[0], 8);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(cur.next, 1);
}

TEST_F(Interpreter, GetStrReadsTextAndStringRegisters) {
  SetStringRegister(100, "hello");
  SetStringRegister(4999, "xyz");  // runs to the end of the file, no further
  Reg[20] = 100;
  CurTask = kChrMain;
  LocalVar[kChrMain][1] = 100;
  const struct {
    VMInsn cell;
    const char* expect;
  } cases[] = {
      {Op(kOperandInt, 100), "hello"},
      {Op(kOperandReg, 20), "hello"},
      {Op(kOperandLocal, 1), "hello"},
      {Op(kOperandFloat, FloatBits(100.5f)), "hello"},
      {Op(kOperandInt, 4999), "xyz"},
      {Op(kOperandInt, 5000), ""},
      {Op(kOperandInt, static_cast<uint32_t>(-3)), ""},
      {Op(kOperandString, kScrNone), ""},
  };
  for (const auto& c : cases) {
    ArgCursor cur = Operands({c.cell});
    char buf[16] = "unchanged";
    VMgetStr(&cur, buf, sizeof buf);
    EXPECT_STREQ(buf, c.expect);
  }
  // A longer string is cut and terminated.
  ArgCursor cur = Operands({Op(kOperandInt, 100)});
  char small[4];
  VMgetStr(&cur, small, sizeof small);
  EXPECT_STREQ(small, "hel");
  // Past the last operand the buffer is not touched.
  char buf[8] = "keep";
  VMgetStr(&cur, buf, sizeof buf);
  EXPECT_STREQ(buf, "keep");
}

TEST_F(Interpreter, PushesOverwriteOperandsAndStopAt256) {
  ArgCursor cur = Operands({Op(kOperandInt, 4), Op(kOperandInt, 5)});
  int32_t a = 0, b = 0;
  VMgetInt(VMgetInt(&cur, &a), &b);
  VMpushInt(&cur, a + b);
  EXPECT_EQ(VMOpStack.count, 1);
  EXPECT_EQ(VMOpStack.cells[0].opcode, kOperandInt);
  EXPECT_EQ(VMOpStack.cells[0].value, 9u);
  VMpushRegRef(&cur, 3);
  VMpushLocalRef(&cur, 4);
  EXPECT_EQ(VMOpStack.cells[1].opcode, kOperandReg);
  EXPECT_EQ(VMOpStack.cells[2].opcode, kOperandLocal);
  VMInsn raw{};
  ArgCursor again{0, 1, 0, 0};
  VMOpStack.count = 2;
  VMgetRaw(&again, &raw);
  EXPECT_EQ(raw.opcode, kOperandLocal);
  EXPECT_EQ(raw.value, 4u);
  VMOpStack.count = 255;
  VMpushInt(&cur, 1);
  VMpushInt(&cur, 2);
  EXPECT_EQ(VMOpStack.count, 256);
  EXPECT_EQ(VMOpStack.cells[255].value, 1u);
}

// Test run handlers bound to two commands: a script drives them.
int Calls;
int32_t LastArg;
uint32_t NextStatus[8];
ArgCursor* Probe(ArgCursor* c) {  // reads one operand, sets the next scripted status
  LastArg = -7;
  VMgetInt(c, &LastArg);
  VMStatus |= NextStatus[Calls < 8 ? Calls : 7];
  ++Calls;
  return c;
}
ArgCursor* JumpTo(ArgCursor* c) {  // jumps to the position given
  int32_t target = 0;
  VMgetInt(c, &target);
  VMJumpPc = target;
  VMStatus |= kVMJump;
  return c;
}

class InterpreterRun : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    Calls = 0;
    std::memset(NextStatus, 0, sizeof NextStatus);
    CmdBindRun("DebugS", Probe);
    CmdBindRun("Jump", JumpTo);
    CmdBindRunAt(kOpStatementEnd, VMStatementEnd);
  }
  int Load(const QvxWriter& w) {
    WriteQvx("run", w.Bytes());
    int id = ScrLoad("run");
    CurScriptId = id;
    CurTask = kChrMain;
    return id;
  }
  static constexpr uint16_t kProbe = 102;  // DebugS
  static constexpr uint16_t kJump = 108;
};

TEST_F(InterpreterRun, StatusBitsSteerTheTask) {
  QvxWriter w;
  w.Add({Int(11), Cmd(kProbe, 1), End()});  // cells 1-3
  w.Add({Int(22), Cmd(kProbe, 1), End()});  // cells 4-6
  w.Add({Int(1), Cmd(kJump, 1), End()});    // cells 7-9: back to cell 1
  ASSERT_NE(Load(w), 0);

  uint32_t status = 0;
  NextStatus[0] = kVMYield;  // yields after the first probe
  EXPECT_EQ(VMrun(1, &status), 3);
  EXPECT_EQ(status, kVMYield);
  EXPECT_EQ(LastArg, 11);

  Calls = 0;
  NextStatus[0] = kVMWait;  // a wait: yields and runs its statement again next time
  NextStatus[1] = kVMWait;
  EXPECT_EQ(VMrun(4, &status), 4);
  EXPECT_EQ(status, kVMWait);
  EXPECT_EQ(VMrun(4, &status), 4);  // operands pushed again
  EXPECT_EQ(LastArg, 22);

  Calls = 0;
  NextStatus[0] = kVMRepeat;  // repeat without yield: again at once, same frame
  NextStatus[1] = kVMRepeat;
  NextStatus[2] = 0;
  NextStatus[3] = kVMEnded;
  EXPECT_EQ(VMrun(4, &status), 3);  // three probes of 22, the jump, then the first probe ends
  EXPECT_EQ(status, kVMEnded);
  EXPECT_EQ(Calls, 4);
  EXPECT_EQ(LastArg, 11);

  Calls = 0;
  NextStatus[0] = kVMFatal | 0x02;  // 0x02 alone would not stop
  VMrun(1, &status);
  EXPECT_EQ(status, kVMFatal | 0x02u);
  EXPECT_EQ(VMOpStack.count, 0);
}

TEST_F(InterpreterRun, IgnoredBitTwoAndEngineStop) {
  QvxWriter w;
  w.Add({Int(1), Cmd(kProbe, 1), End()});
  w.Add({Int(2), Cmd(kProbe, 1), End()});
  ASSERT_NE(Load(w), 0);
  NextStatus[0] = 0x02;
  NextStatus[1] = kVMYield;
  uint32_t status = 0;
  EXPECT_EQ(VMrun(1, &status), 6);
  EXPECT_EQ(Calls, 2);
  EngineActive = 0;
  EXPECT_EQ(VMrun(1, &status), 1);
  EXPECT_EQ(status, kVMFatal);
  EXPECT_EQ(Calls, 2);
}

TEST_F(InterpreterRun, RunningPastTheEndEndsTheTask) {
  QvxWriter w;
  w.Add({Int(1), Cmd(kProbe, 1), End(), Int(5)});  // a trailing operand, no command
  int id = Load(w);
  ASSERT_NE(id, 0);
  // A character task: it leaves the run list.
  ASSERT_NE(ChrAlloc(4), nullptr);
  ChrStartScript(4, "run", 1);
  ASSERT_EQ(RunListCount, 1);
  CurTask = 4;
  CurChr = ChrTable[4];
  uint32_t status = 0;
  VMrun(1, &status);
  EXPECT_EQ(status, kVMEnded);
  EXPECT_EQ(RunListCount, 0);
  EXPECT_EQ(ChrTable[4]->codePos, 0);
  // Positions outside the code and a script that is not loaded end it too.
  VMrun(99, &status);
  EXPECT_EQ(status, kVMEnded);
  VMrun(0, &status);
  EXPECT_EQ(status, kVMEnded);
  CurScriptId = -40;
  VMrun(1, &status);
  EXPECT_EQ(status, kVMEnded);
}

// A statement that frees the running task's own record ends the task, even
// when its handler says nothing of it: a wait would find no record and the
// jump back would run the task for ever inside one frame.
ArgCursor* FreeOwnRecord(ArgCursor* c) {
  ChrFree(CurTask);
  if (++Calls > 3) VMStatus |= kVMFatal;  // the fault: still running
  return c;
}

TEST_F(InterpreterRun, TaskWhoseRecordIsFreedEnds) {
  QvxWriter w;
  w.Add({Cmd(kProbe, 0), End()});         // cells 1-2
  w.Add({Int(1), Cmd(kJump, 1), End()});  // cells 3-5: back to cell 1
  ASSERT_NE(Load(w), 0);
  CmdBindRun("DebugS", FreeOwnRecord);
  ASSERT_NE(ChrAlloc(4), nullptr);
  ChrStartScript(4, "run", 1);
  CurTask = 4;
  CurChr = ChrTable[4];
  uint32_t status = 0;
  VMrun(1, &status);
  EXPECT_EQ(status, kVMEnded);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(RunListCount, 0);
}

TEST_F(InterpreterRun, OperandsMissingFromTheStackReadAsMissing) {
  QvxWriter w;
  w.Add({Cmd(kProbe, 1), End()});  // a command given one operand but none pushed
  ASSERT_NE(Load(w), 0);
  NextStatus[0] = kVMYield;
  uint32_t status = 0;
  VMrun(1, &status);
  EXPECT_EQ(LastArg, -7);
  EXPECT_EQ(VMOpStack.count, 0);
}

TEST_F(InterpreterRun, SeekGuardFollowsTheSeekingTask) {
  ASSERT_NE(ChrAlloc(kChrMain), nullptr);
  ASSERT_NE(ChrAlloc(2), nullptr);
  CurChr = ChrTable[kChrMain];
  SeekChr = ChrTable[kChrMain];
  SkipWord = 0;
  EXPECT_EQ(VMSeekGuard(), 0);
  SkipWord = 0x2;
  EXPECT_EQ(VMSeekGuard(), 1);
  CurChr = ChrTable[2];
  EXPECT_EQ(VMSeekGuard(), 0);
  SkipWord = 0;
  SeekChr = nullptr;
}

TEST_F(InterpreterRun, GuardedLookupsAreNullWhileTheRunningTaskSeeks) {
  ASSERT_NE(ChrAlloc(kChrMain), nullptr);
  ASSERT_NE(ChrAlloc(2), nullptr);
  CurChr = ChrTable[kChrMain];
  SeekChr = ChrTable[kChrMain];
  SkipWord = 0;
  EXPECT_EQ(VMResultReg(10), &Reg[10]);
  EXPECT_EQ(VMResultReg(4999), &Reg[4999]);
  EXPECT_EQ(VMResultReg(5000), nullptr);
  EXPECT_EQ(VMResultReg(-1), nullptr);
  EXPECT_EQ(ChrSpriteUnlessSeeking(2), ChrTable[2]);
  EXPECT_EQ(ChrSpriteUnlessSeeking(3), nullptr);          // a free record
  EXPECT_EQ(ChrSpriteUnlessSeeking(kChrMain), nullptr);   // the main task is never drawn
  SkipWord = 0x2;
  EXPECT_EQ(VMResultReg(10), nullptr);
  EXPECT_EQ(ChrSpriteUnlessSeeking(2), nullptr);
  EXPECT_EQ(ChrSprite(2), ChrTable[2]);  // the plain lookup ignores the replay
  SkipWord = 0;
  SeekChr = nullptr;
}

TEST_F(InterpreterRun, ExtLabelFindLoadsTheFile) {
  QvxWriter w;
  w.Add(End());
  w.Label("there");
  w.Add(End());
  WriteQvx("far", w.Bytes());
  int id = 0;
  EXPECT_EQ(ExtLabelFind(&id, "far.qvs", "there", 0), 2);
  EXPECT_EQ(id, ScrSlotFind("far"));
  id = 0;
  EXPECT_EQ(ExtLabelFind(&id, "far.qvs", "nowhere", 0), 0);
  EXPECT_EQ(ExtLabelFind(&id, "nofile.qvs", "there", 0), 0);
  EXPECT_EQ(id, 0);
}

// A label found before is looked up again once its slot holds another image.
TEST_F(InterpreterRun, LabelsAreFoundAfreshInTheNextImageOfASlot) {
  QvxWriter a;
  a.Label("there");
  a.Add(End());
  const int id = Load(a);
  ASSERT_NE(id, 0);
  EXPECT_EQ(LabelFind(id, "there", 0), 1);
  EXPECT_EQ(LabelFind(id, "there", 0), 1);
  ScrSlotFree(id);
  QvxWriter b;
  b.Add(End());
  b.Add(End());
  b.Label("there");
  b.Add(End());
  WriteQvx("other", b.Bytes());
  ASSERT_EQ(ScrLoad("other"), id);  // the lowest free slot again
  EXPECT_EQ(LabelFind(id, "there", 0), 3);
  EXPECT_EQ(LabelFind(id, "gone", 0), 0);
}

}  // namespace

namespace {

TEST_F(InterpreterRun, LookupFaultsShowTheirBoxes) {
  RecordingMessageBox box;
  platform::SetMessageBox(&box);
  QvxWriter w;
  w.Label("here");
  w.Add(End());
  int id = Load(w);
  ASSERT_NE(id, 0);
  EXPECT_EQ(LabelFind(id, "here", 1), 1);
  EXPECT_EQ(LabelFind(id, "gone", 1), 0);
  EXPECT_EQ(LabelFind(-9, "here", 1), 0);
  EXPECT_EQ(LabelFind(7, "here", 1), 0);
  EXPECT_EQ(ExtLabelFind(nullptr, "nofile.qvs", "here", 1), 0);
  EXPECT_EQ(LabelFind(id, "gone", 0), 0);  // silent without report
  platform::SetMessageBox(nullptr);
  EXPECT_EQ(box.texts, (std::vector<std::string>{"Label label not found.\n", "Label src_buf not found.\n",
                                                 "Label src_buf not found.\n", "ExtLabel file not found.\n"}));
  EXPECT_EQ(box.captions, std::vector<std::string>(4, "QEX"));
  EXPECT_EQ(box.types, std::vector<uint32_t>(4, 0u));
}

}  // namespace
