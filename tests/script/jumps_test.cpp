// Jumps, calls and call stacks run from compiled source scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/script/control_fixture.h"

namespace {

using Jumps = ControlTest;

// Call pushes before it jumps, so the call in Main takes level 1 and each pass through Deeper one
// more. When @100 reaches 32 the stack holds 32 entries, and the next Call finds no room. That
// ends the run: Frames reports 1, no Return ever unwinds, and @101 stays 0.
TEST_F(Jumps, ThirtyTwoNestedCallsSucceedAndThe33rdIsFatal) {
  Start(":Main\n"
        "Call \"Deeper\"\n"
        "@101 = 1\n"
        ":Deeper\n"
        "@100 = @100 + 1\n"
        "Call \"Deeper\"\n");
  EXPECT_EQ(Frames(3), 1);
  EXPECT_EQ(Reg[100], 32);
  EXPECT_EQ(Reg[101], 0);
  // The main task's call stack is the one at index kRunListMax; the other tasks use lower indices.
  EXPECT_EQ(CallStackDepth[kRunListMax], 32u);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Call stack over.\n"});
}

// Unlike Call, CallSub on a full stack neither stops the run nor shows a box. It copies its
// arguments and goes on with the next statement. At @100 = 32 the refused call writes 32 to @2100,
// @102 is raised for the first time, and the 32 Returns then unwind level by level until Main sets
// @101.
TEST_F(Jumps, The33rdCallSubOnlyCopiesItsArgumentsAndTheStackUnwinds) {
  Start(":Main\n"
        "@2101 = 99\n"
        "CallSub \"Deeper\"\n"
        "@101 = 1\n"
        "Wait 100\n"
        ":Deeper\n"
        "@100 = @100 + 1\n"
        "CallSub \"Deeper\", 2100, @100\n"
        "@102 = @102 + 1\n"
        "Return\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[100], 32);
  EXPECT_EQ(Reg[102], 32);  // every level returned once
  EXPECT_EQ(Reg[101], 1);
  EXPECT_EQ(Reg[2100], 32);  // the refused call still copied its argument
  EXPECT_EQ(Reg[2101], 99);  // one argument: nothing more written
  EXPECT_EQ(CallStackDepth[kRunListMax], 0u);
  EXPECT_TRUE(boxes.texts.empty());
}

// A Return with nothing to go back to stops the run at once, so the assignment behind it must not
// happen.
TEST_F(Jumps, ReturnOnAnEmptyStackIsFatal) {
  Start(":Main\nReturn\n@100 = 1\n");
  EXPECT_EQ(Frames(2), 1);
  EXPECT_EQ(Reg[100], 0);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Call stack under.\n"});
}

// The first number after the label is the base register, and the values behind it go to
// consecutive registers from there. With @1 = 4 the first call stores 7, 5 and -3 in 2200 to 2202.
// From base 4998 only two values fit below 5000, yet the call itself still takes place, which is
// why @104 counts three calls.
TEST_F(Jumps, CallSubCopiesItsArgumentsInOrderFromTheBase) {
  Start(":Main\n"
        "@1 = 4\n"
        "@2100 = 5\n"
        "CallSub \"Sub\", 2200, 7, @1 + 1, -3\n"
        "@103 = 1\n"
        "CallSub \"Sub\", 4998, 1, 2, 3\n"  // the third would lie outside the file
        "CallSub \"Sub\"\n"
        "Wait 100\n"
        ":Sub\n"
        "@104 = @104 + 1\n"
        "Return\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[2200], 7);
  EXPECT_EQ(Reg[2201], 5);
  EXPECT_EQ(Reg[2202], -3);
  EXPECT_EQ(Reg[4998], 1);
  EXPECT_EQ(Reg[4999], 2);
  EXPECT_EQ(Reg[2100], 5);  // a label alone passes nothing
  EXPECT_EQ(Reg[103], 1);
  EXPECT_EQ(Reg[104], 3);
}

// Each GetExtLabel loads one more script, and 64 of them push the caller out of its slot. The call
// stack therefore has to keep the caller's file name and offset rather than a slot number, so that
// Return can load the script again. The Wait 1 in far ends the first frame between eviction and
// return, where the test can look at both states.
TEST_F(Jumps, ReturnReloadsACallerEvictedWhile64OtherScriptsLoaded) {
  std::string far = ":There\n";
  for (int i = 0; i < 64; ++i) {
    Source("s" + std::to_string(i), ":x\n");
    far += "GetExtLabel \"s" + std::to_string(i) + "\", \"x\", 300\n";
  }
  far += "Wait 1\nReturn\n";
  Source("far", far);
  Start(":Main\n"
        "@100 = 1\n"
        "ExtCall \"far\", \"There\"\n"
        "@101 = @101 + 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(ScrSlotFind("_system"), 0);  // evicted while far ran
  // The label opens its script, so its offset is 0; a failed lookup would have stored -1.
  EXPECT_EQ(Reg[300], 0);
  EXPECT_EQ(CallStackDepth[kRunListMax], 1u);
  EXPECT_STREQ(CallStack[kRunListMax][0].scriptName, "_system.qvs");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_NE(ScrSlotFind("_system"), 0);
  EXPECT_EQ(Reg[101], 1);  // back on the cell after the call, once
  EXPECT_EQ(Reg[100], 1);
  EXPECT_STREQ(ChrTable[kChrMain]->scriptName, "_system");
  EXPECT_STREQ(CurScriptName, "_system.qvs");
  EXPECT_TRUE(boxes.texts.empty());
}

// A jump whose label is missing shows a box and falls through to the next statement, for Jump and
// ExtJump alike, which accounts for the two boxes. A jump that succeeds never runs the statement
// behind it, so @101, @105 and @107 stay 0.
TEST_F(Jumps, JumpExtJumpAndConnectMoveTheTaskAndMissingLabelsGoOn) {
  Source("other", ":There\n@104 = 1\nConnect \"third\"\n@105 = 1\n");
  Source("third", ":Start\n@106 = @106 + 1\nWait 100\n");
  Start(":Main\n"
        "Jump \"Nowhere\"\n"
        "@100 = 1\n"
        "Jump \"Skip\"\n"
        "@101 = 1\n"
        ":Skip\n"
        "@102 = 1\n"
        "ExtJump \"other\", \"Missing\"\n"
        "@103 = 1\n"
        "ExtJump \"other\", \"There\"\n"
        "@107 = 1\n");
  EXPECT_EQ(Frames(2), 0);
  EXPECT_EQ(Reg[100], 1);
  EXPECT_EQ(Reg[101], 0);
  EXPECT_EQ(Reg[102], 1);
  EXPECT_EQ(Reg[103], 1);
  EXPECT_EQ(Reg[104], 1);
  EXPECT_EQ(Reg[105], 0);
  EXPECT_EQ(Reg[106], 1);
  EXPECT_EQ(Reg[107], 0);
  EXPECT_STREQ(ChrTable[kChrMain]->scriptName, "third");
  EXPECT_STREQ(CurScriptName, "third");
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Label label not found.\n", "Label label not found.\n"}));
}

// Connect acts on the main task whichever task runs it. The main task has already run its own
// script once in this frame and sits in Wait 100. Being moved also ends that wait, because @106 is
// set in the very next frame.
TEST_F(Jumps, ConnectFromACharacterMovesTheMainTask) {
  Source("third", ":Start\n@106 = @106 + 1\nWait 100\n");
  Source("chr", ":Go\nConnect \"third\"\n@110 = 1\nWait 100\n");
  Start(":Main\n@111 = @111 + 1\nWait 100\n");
  ASSERT_NE(ChrAlloc(5), nullptr);
  ASSERT_NE(ChrStartScriptExt(5, "chr", "Go", 0), 0);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[110], 1);  // the character went on
  EXPECT_STREQ(ChrTable[kChrMain]->scriptName, "third");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[106], 1);
  EXPECT_EQ(Reg[111], 1);
  EXPECT_STREQ(ChrTable[5]->scriptName, "chr.qvs");
}

// The name fields of the task record and the call stack hold at most 31
// bytes and a NUL; what follows a shorter name stays as it was.
TEST_F(Jumps, NameFieldsTakeAtMost31BytesAndKeepWhatFollows) {
  // The first name has 20 characters and fits the 32-byte field; the second has 36 and must be
  // cut.
  const std::string mid = "abcdefghijklmnopqrst", longName = "abcdefghijklmnopqrstuvwxyz0123456789";
  Source(mid, ":Sub\nWait 1\nReturn\n");
  Source(longName, ":Hold\n@3 = 1\nWait 100\n");
  Start(":Main\nExtCall \"" + mid + "\", \"Sub\"\n@5 = 1\nWait 1\nExtCall \"" + longName + "\", \"Hold\"\n");
  const ChrRec* main = ChrTable[kChrMain];
  ASSERT_NE(main, nullptr);
  const int stack = TaskStackIndex(kChrMain);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(std::string(main->scriptName), mid);
  EXPECT_EQ(Frames(1), 0);
  ASSERT_EQ(Reg[5], 1);
  // Going back writes only "_system" and its NUL, 8 bytes, over the 20-character name. Characters
  // 9 to 20 of the old name remain, and 12 zero bytes fill the field to 32.
  const std::string back = "_system" + std::string(1, '\0') + mid.substr(8) + std::string(12, '\0');
  EXPECT_EQ(std::string(main->scriptName, sizeof main->scriptName), back);
  EXPECT_EQ(Frames(1), 0);
  ASSERT_EQ(Reg[3], 1);
  EXPECT_EQ(std::string(main->scriptName), longName.substr(0, 31));
  ASSERT_EQ(CallStackDepth[stack], 1u);
  EXPECT_EQ(std::string(CallStack[stack][0].scriptName), "_system.qvs");
}

// The push of "missing" names a script that does not exist and is dropped without a box, so three
// entries remain: other at 16, then _system at 24 and at 32. The CallPop lines depend on this
// order, since each reads what the one before left on the stack. The last CallPush gives ClrRet
// something to clear.
TEST_F(Jumps, CallPopCallPushGetLabelAndClrRet) {
  Source("other", ":Pad\n@1 = 1\n:There\n");
  Start(":Main\n"
        "@340 = 77\n"
        "CallPush \"other\", 16\n"
        "CallPush \"_system\", 24\n"
        "CallPush \"missing\", 8\n"
        "CallPush \"_system\", 32\n"
        "CallPop -1, 300, 310, 301\n"
        "CallPop 0, 302, 320, 303\n"
        "CallPop 5, 304, 330, 305\n"
        "GetLabel \"Here\", 350, 306\n"
        "GetLabel \"Gone\", 340, 307\n"
        "GetExtLabel \"other\", \"There\", 308\n"
        "GetExtLabel \"other\", \"Gone\", 309\n"
        "CallPush \"_system\", 8\n"
        "ClrRet\n"
        "CallPop 0, 390\n"
        ":Here\n"
        "Wait 100\n");
  // Set by hand before the frame, so that ClrRet can be seen to empty more than the stack of the
  // task that runs it.
  CallStackDepth[3] = 5;  // another task's stack
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[300], 3);  // -1 reports the top entry and pops nothing
  EXPECT_EQ(StrReg(310), "_system.qvs");
  EXPECT_EQ(Reg[301], 32);
  EXPECT_EQ(Reg[302], 3);  // 0 writes the depth only
  EXPECT_EQ(Reg[320], 0);
  EXPECT_EQ(Reg[303], 0);
  EXPECT_EQ(Reg[304], 0);  // 5 empties the stack and reports entry 0
  EXPECT_EQ(StrReg(330), "other.qvs");
  EXPECT_EQ(Reg[305], 16);
  const int self = ScrSlotFind("_system");
  ASSERT_NE(self, 0);
  EXPECT_EQ(StrReg(350), "_system.qvs");
  EXPECT_EQ(Reg[306], static_cast<int32_t>(VMPosToOffset(LabelFind(self, "Here", 0))));
  EXPECT_EQ(Reg[307], -1);
  EXPECT_EQ(Reg[340], 77);  // a missing label leaves the name register alone
  const int other = ScrSlotFind("other");
  ASSERT_NE(other, 0);
  // The statements before There keep its offset above 0, so a lookup that merely returned the
  // start of the script would fail here.
  EXPECT_GT(Reg[308], 0);
  EXPECT_EQ(Reg[308], static_cast<int32_t>(VMPosToOffset(LabelFind(other, "There", 0))));
  EXPECT_EQ(Reg[309], -1);
  EXPECT_EQ(Reg[390], 0);
  EXPECT_EQ(CallStackDepth[3], 0u);  // every task's stack
  EXPECT_TRUE(boxes.texts.empty());
}


// Mode 1 defines an event, mode 0 raises it and mode 2 clears it. Raising only sets the event's
// mask bits in VMPendingWord; the jump follows at the start of the next frame and cuts the main
// task's Wait 100 short. The target script then clears event 2 and tries to define event 8, which
// lies past the end of the table and must leave no trace.
TEST_F(Jumps, ForceJumpDefinesRaisesAndClearsEvents) {
  Source("other", ":There\n@104 = @104 + 1\nForceJump 2, 2\nForceJump 1, 8, 0, \"other\", \"There\", 1\nWait 100\n");
  Start(":Main\n"
        "ForceJump 1, 2, 7, \"other\", \"There\", 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
        "ForceJump 0, 2\n"
        "@100 = 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  const ForceJumpEvent& e = ForceJumpEvt[2];
  EXPECT_EQ(e.task, kChrMain);  // task 7 was named
  EXPECT_EQ(e.mask, 0x10u);
  EXPECT_EQ(e.unread[0], 1);
  EXPECT_EQ(e.unread[8], 9);
  EXPECT_STREQ(e.file, "other");
  EXPECT_STREQ(e.label, "There");
  EXPECT_EQ(VMPendingWord & 0x10u, 0x10u);
  EXPECT_EQ(Reg[100], 1);  // raising does not jump by itself
  EXPECT_EQ(Reg[104], 0);
  EXPECT_EQ(Frames(1), 0);  // performed before the main task runs
  EXPECT_EQ(Reg[104], 1);
  EXPECT_EQ(VMPendingWord & 0x10u, 0u);
  EXPECT_EQ(ForceJumpEvt[2].mask, 0u);  // cleared by mode 2
  EXPECT_EQ(ForceJumpEvt[2].file[0], '\0');
  for (const ForceJumpEvent& f : ForceJumpEvt) EXPECT_NE(f.mask, 1u);  // event 8 does not exist
  EXPECT_STREQ(ChrTable[kChrMain]->scriptName, "other");
}

// The call is made from outside the task's own run, so the record must change at once: the old
// position goes on the stack as file name and offset, and codePos already points at Sub.
TEST_F(Jumps, TaskCallExtCallsForATaskThatIsNotRunning) {
  Source("chr", ":Go\n@1 = 1\nWait 100\n");
  Source("other", ":Pad\n@2 = 2\n:Sub\n@120 = 1\nReturn\n");
  Start(":Main\nWait 100\n");
  ASSERT_NE(ChrAlloc(5), nullptr);
  ASSERT_NE(ChrStartScriptExt(5, "chr", "Go", 0), 0);
  // Saved first, because TaskCallExt overwrites codePos and the pushed offset has to match the old
  // value.
  const VMPos back = ChrTable[5]->codePos;
  CurTask = kChrMain;
  const VMPos to = TaskCallExt(5, "other.txt", "Sub");  // its extension is replaced
  ASSERT_NE(to, 0);
  EXPECT_EQ(ChrTable[5]->codePos, to);
  EXPECT_STREQ(ChrTable[5]->scriptName, "other");
  EXPECT_EQ(CallStackDepth[0], 1u);
  EXPECT_STREQ(CallStack[0][0].scriptName, "chr.qvs");
  EXPECT_EQ(CallStack[0][0].offset, VMPosToOffset(back));
  EXPECT_EQ(TaskCallExt(5, "other", "Missing"), 0);
  EXPECT_EQ(CallStackDepth[0], 1u);
  // Fakes a full stack without 32 real calls. The refusal returns 0 just as a missing label does,
  // but only the missing label shows a box.
  CallStackDepth[0] = 32;
  EXPECT_EQ(TaskCallExt(5, "other", "Sub"), 0);  // a full stack refuses silently
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Label label not found.\n"});
}

}  // namespace
