/*
 * Checks how tasks start, stop and share a frame. A test command, Act, notes in Ran which task is
 * running and then yields, stops, starts or ends one, so a compiled script can change the run list
 * while VMframe walks it. The first tests call the task functions directly and look at the
 * records, the run list and the call stacks. TaskFrames adds a script with one label per action
 * and compares Ran after each frame. Ran, the run list and the character table are global, so each
 * test depends on the reset in SetUp.
 */
#include "script/tasks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/script/vm_fixture.h"

namespace {

using namespace qvxtest;

// Test command "DebugS" action, character: what the running task does.
enum Action { kYield = 0, kStop = 1, kStart = 2, kEnd = 3 };
std::vector<int> Ran;  // task numbers in the order they ran
// Reads both operands before acting, and records the task first so that one which stops itself
// still appears in Ran. Every action but kEnd finishes with a yield, which gives one entry per
// task and frame.
ArgCursor* Act(ArgCursor* c) {
  int32_t action = kYield, chr = -1;
  VMgetInt(VMgetInt(c, &action), &chr);
  Ran.push_back(CurTask);
  switch (action) {
    case kStop:
      ChrStopScript(chr);
      // Leaving the run list does not by itself halt the code now running; the status bit tells
      // the interpreter that this task is over. -1 stops all listed tasks, so it counts as a stop
      // of itself too.
      if (chr == CurTask || chr == -1) VMStatus |= kVMEnded;
      break;
    case kStart:
      ChrStartScript(chr, "tasks", LabelFind(CurScriptId, "idle", 0));
      break;
    case kEnd:
      // Sets the bit without calling ChrStopScript, so the task is still listed when control
      // returns to the frame.
      VMStatus |= kVMEnded;
      return c;
  }
  VMStatus |= kVMYield;
  return c;
}

class Tasks : public VMFixture {
 protected:
  // The base SetUp resets the command table, so the handler must be bound after it or the binding
  // would be lost.
  void SetUp() override {
    VMFixture::SetUp();
    Ran.clear();
    ASSERT_EQ(VMInit(), 1);
    CmdBindRun("DebugS", Act);
  }
  void TearDown() override {
    VMShutdown();
    VMFixture::TearDown();
  }
  // Labels: main (yields forever), idle (yields forever), and one per action.
  void WriteTasks() {
    QvxWriter w;
    w.Add({Int(kYield), Int(-1), Cmd(102, 2), End()});  // cells 1-4, before any label
    w.Label("main");
    w.Add({Int(kYield), Int(-1), Cmd(102, 2), End(), Int(1), Cmd(108, 1), End()});
    w.Label("idle");
    w.Add({Int(kYield), Int(-1), Cmd(102, 2), End(), Int(0), Cmd(108, 1), End()});
    WriteQvx("_system", w.Bytes());
  }
};

TEST_F(Tasks, MainTaskStartsAtTheFirstLabelOfTheStartScript) {
  WriteTasks();
  ASSERT_EQ(VMstartMain("_system.qvs"), 1);
  ChrRec* m = ChrTable[kChrMain];
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->codePos, 5);  // not the first cell: the first label
  EXPECT_STREQ(m->scriptName, "_system");
  EXPECT_EQ(m->scriptId, ScrSlotFind("_system"));
  EXPECT_EQ(CurScriptId, m->scriptId);
  EXPECT_EQ(VMstartMain("absent.qvs"), 0);
}

TEST_F(Tasks, AllocDefaultsAndFree) {
  ChrRec* c = ChrAlloc(7);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->dstSurf, 1001);
  EXPECT_EQ(c->outMask, 0xFFFFFFFFu);
  EXPECT_EQ(c->inMask, 0xFFFFFFFFu);
  EXPECT_EQ(c->drawBits, 0x10003u);
  EXPECT_EQ(c->zoom, 1.0f);
  EXPECT_EQ(c->scaleX, 1.0f);
  EXPECT_EQ(c->scaleZ, 1.0f);
  EXPECT_EQ(c->brightness, 255);
  EXPECT_EQ(c->level, 255);
  EXPECT_EQ(c->colourKey, 0xFFFFFFu);
  EXPECT_EQ(c->shown, 0);
  EXPECT_EQ(c->codePos, 0);
  // Valid numbers run from 0 to kChrCount - 1; both neighbours of that range are refused.
  EXPECT_EQ(ChrAlloc(kChrCount), nullptr);
  EXPECT_EQ(ChrAlloc(-1), nullptr);
  ChrFree(7);
  EXPECT_EQ(ChrTable[7], nullptr);
  ChrFree(7);  // nothing there: nothing happens
}

TEST_F(Tasks, RunListStartsRestartsAndStops) {
  for (int n : {1, 2, 3}) ASSERT_NE(ChrAlloc(n), nullptr);
  // A started task takes its script id from CurScriptId, whatever name is passed, so -1 turns up
  // in the record further down.
  CurScriptId = -1;
  ChrStartScript(1, "a", 5);
  ChrStartScript(2, "b", 6);
  ChrStartScript(3, "c", 7);
  ASSERT_EQ(RunListCount, 3);
  // Call stacks are indexed by place in the run list, not by character number. Task 2 is second in
  // the list, so its stack is number 1, and stack 2 belongs to task 3.
  CallStackDepth[1] = 4;  // task 2's stack
  std::strcpy(CallStack[2][0].scriptName, "deep");
  CallStackDepth[2] = 1;

  ChrStartScript(2, "b2", 9);  // restart in place, stack emptied
  EXPECT_EQ(RunList[1], 2);
  EXPECT_EQ(CallStackDepth[1], 0u);
  EXPECT_EQ(ChrTable[2]->codePos, 9);
  EXPECT_STREQ(ChrTable[2]->scriptName, "b2");
  EXPECT_EQ(ChrTable[2]->scriptId, -1);

  ChrStartScript(4, "none", 5);  // no record
  // Positions count from 1 and 0 stands for none, so this start is ignored and task 1 keeps
  // position 5.
  ChrStartScript(1, "a", 0);     // no position
  EXPECT_EQ(RunListCount, 3);
  EXPECT_EQ(ChrTable[1]->codePos, 5);

  // Task 3 moves from place 2 to place 1 and its stack has to move along, or it would return
  // through the entries of the stopped task. The place it leaves gets depth 0.
  ChrStopScript(2);  // later entries move forward with their stacks
  ASSERT_EQ(RunListCount, 2);
  EXPECT_EQ(RunList[1], 3);
  EXPECT_STREQ(CallStack[1][0].scriptName, "deep");
  EXPECT_EQ(CallStackDepth[1], 1u);
  EXPECT_EQ(CallStackDepth[2], 0u);
  EXPECT_EQ(ChrTable[2]->scriptName[0], '\0');
  EXPECT_EQ(ChrTable[2]->scriptId, 0);
  EXPECT_EQ(ChrTable[2]->codePos, 0);

  ChrTable[kChrMain]->codePos = 3;
  ChrStopScript(-1);
  EXPECT_EQ(RunListCount, 0);
  EXPECT_EQ(ChrTable[kChrMain]->codePos, 3);  // the main task runs on
}

TEST_F(Tasks, FullRunListRefusesAndLongNamesAreCut) {
  for (int n = 0; n < 51; ++n) ASSERT_NE(ChrAlloc(n), nullptr);
  // The fifty-first start finds the list full and leaves that record's codePos at 0. The
  // 40-character name is cut to 31 plus a NUL.
  for (int n = 0; n < 51; ++n) ChrStartScript(n, std::string(40, 'x').c_str(), 1);
  EXPECT_EQ(RunListCount, kRunListMax);
  EXPECT_EQ(ChrTable[50]->codePos, 0);
  EXPECT_EQ(std::strlen(ChrTable[0]->scriptName), 31u);
  ChrStartScript(10, "again", 2);  // a listed one still restarts
  EXPECT_EQ(ChrTable[10]->codePos, 2);
  EXPECT_EQ(TaskStackIndex(10), 10);
  // The main task is not in the run list, so its stack has a fixed index behind those of the
  // listed tasks.
  EXPECT_EQ(TaskStackIndex(kChrMain), 50);
}

class TaskFrames : public Tasks {
 protected:
  // _system: main yields each frame; label "idle" yields each frame; labels
  // "stopself", "stopprev", "start9" do their action and then yield.
  void SetUp() override {
    Tasks::SetUp();
    QvxWriter w;
    w.Label("main");
    w.Add({Int(kYield), Int(-1), Cmd(102, 2), End(), Int(1), Cmd(108, 1), End()});
    w.Label("idle");
    // Cells() counts what has been written so far, so the next cell's position is one more. The
    // first block has 7 cells, which puts idle at 8.
    idle_ = w.Cells() + 1;
    w.Add({Int(kYield), Int(-1), Cmd(102, 2), End(), Int(idle_), Cmd(108, 1), End()});
    w.Label("stopself");
    stopSelf_ = w.Cells() + 1;
    w.Add({Int(kStop), Int(2), Cmd(102, 2), End()});
    w.Label("stopprev");
    stopPrev_ = w.Cells() + 1;
    w.Add({Int(kStop), Int(1), Cmd(102, 2), End(), Int(idle_), Cmd(108, 1), End()});
    w.Label("start9");
    start9_ = w.Cells() + 1;
    w.Add({Int(kStart), Int(9), Cmd(102, 2), End(), Int(idle_), Cmd(108, 1), End()});
    w.Label("end");
    end_ = w.Cells() + 1;
    w.Add({Int(kEnd), Int(-1), Cmd(102, 2), End()});
    WriteQvx("tasks", w.Bytes());
    CmdBindRun("Jump", JumpHandler);
    CmdBindRunAt(kOpStatementEnd, VMStatementEnd);
    ASSERT_EQ(VMstartMain("tasks.qvs"), 1);
    // ChrStartScript does nothing for a number without a record, so the tasks used below need
    // theirs first. 9 is included because a script starts it.
    for (int n = 0; n < 10; ++n) ASSERT_NE(ChrAlloc(n), nullptr);
  }
  // Takes a cell position, not a label name, and only posts it in VMJumpPc; the kVMJump bit asks
  // the interpreter to go there.
  static ArgCursor* JumpHandler(ArgCursor* c) {
    int32_t to = 0;
    VMgetInt(c, &to);
    VMJumpPc = to;
    VMStatus |= kVMJump;
    return c;
  }
  void Start(int n, VMPos pos) {
    // Restored before each start because the new task is tied to whatever script is current, and a
    // frame may have changed that.
    CurScriptId = ChrTable[kChrMain]->scriptId;
    ChrStartScript(n, "tasks", pos);
  }
  VMPos idle_ = 0, stopSelf_ = 0, stopPrev_ = 0, start9_ = 0, end_ = 0;
};

TEST_F(TaskFrames, TaskStartedDuringTheFrameRunsInIt) {
  Start(1, start9_);
  EXPECT_EQ(VMframe(), 0);
  // Task 9 is added behind task 1, and the walk checks the list as it now stands, so it reaches 9
  // in the same frame. In the next frame task 1 has jumped to idle and starts nothing.
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 1, 9}));
  Ran.clear();
  EXPECT_EQ(VMframe(), 0);
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 1, 9}));
}

TEST_F(TaskFrames, SelfStopDoesNotSkipButStoppingAnEarlierTaskDoes) {
  Start(1, idle_);
  Start(2, stopSelf_);
  Start(3, idle_);
  EXPECT_EQ(VMframe(), 0);
  // When task 2 leaves, task 3 drops into its place, and the walk looks at that place again
  // instead of moving on.
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 1, 2, 3}));
  EXPECT_EQ(RunListCount, 2);

  ChrStopScript(-1);
  Start(1, idle_);
  Start(2, stopPrev_);
  Start(3, idle_);
  Ran.clear();
  EXPECT_EQ(VMframe(), 0);
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 1, 2}));  // 3 moved onto 2's place: skipped
  Ran.clear();
  EXPECT_EQ(VMframe(), 0);
  // The skip costs task 3 one frame only: the list is now 2, 3 and both run.
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 2, 3}));
}

TEST_F(TaskFrames, AnEndThatLeavesTheTaskListedStopsIt) {
  Start(1, end_);  // says it ended without leaving the list
  Start(2, idle_);
  EXPECT_EQ(VMframe(), 0);
  EXPECT_EQ(Ran, (std::vector<int>{kChrMain, 1, 2}));
  // The frame itself takes out a task that reports its end while still listed, and task 2 behind
  // it is not skipped.
  EXPECT_EQ(RunListCount, 1);
  EXPECT_EQ(RunList[0], 2);
}

TEST_F(TaskFrames, MainTaskEndOrFatalEndsTheProgram) {
  ChrTable[kChrMain]->codePos = end_;
  EXPECT_EQ(VMframe(), 1);
  // A return of 1 means the program is over. The main task gets a running position again, so the
  // next 1 can come only from EngineActive.
  ChrTable[kChrMain]->codePos = idle_;
  EngineActive = 0;
  EXPECT_EQ(VMframe(), 1);
  EngineActive = 1;
  EXPECT_EQ(VMframe(), 0);
}

TEST_F(TaskFrames, ForcedJumpBitsThatNoEventCoversStay) {
  // The event covers bit 0x10 alone: 0x30 loses it and 0x20 remains for a later frame.
  ForceJumpEvt[0].mask = 0x10;
  VMPendingWord = 0x30;
  EXPECT_EQ(VMframe(), 0);
  EXPECT_EQ(VMPendingWord, 0x20u);
  // A posted load is performed first; events wait while it is pending.
  VMPendingWord = kPendingLoad | 3;
  EXPECT_EQ(VMframe(), 0);
  EXPECT_EQ(VMPendingWord & kPendingLoad, 0u);
}

}  // namespace

namespace {

TEST_F(TaskFrames, StartScriptExtLoadsTheFileAndKeepsTheRunningScript) {
  // An id that belongs to no loaded script here, so the check below shows that the call put the
  // old value back after loading.
  int running = CurScriptId = -30;
  EXPECT_EQ(ChrStartScriptExt(4, "tasks.old", "idle", 0), idle_);
  EXPECT_EQ(CurScriptId, running);
  EXPECT_EQ(ChrTable[4]->scriptId, ScrSlotFind("tasks"));
  // The stored name has the given extension replaced by .qvs, and the same file is found in the
  // cache under its bare name.
  EXPECT_STREQ(ChrTable[4]->scriptName, "tasks.qvs");
  EXPECT_EQ(RunList[RunListCount - 1], 4);
  // Only a final extension is cut; separators are normalised.
  EXPECT_EQ(ChrStartScriptExt(5, "sub.d/tasks", "idle", 0), 0);
  // A file that loads but lacks the label also gives 0, and the task is not started.
  EXPECT_EQ(ChrStartScriptExt(5, "tasks", "nowhere", 0), 0);
  EXPECT_EQ(ChrTable[5]->codePos, 0);
}

}  // namespace
