// Conditionals, block statements and loops at run time, over the block
// records the compiler writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/control_fixture.h"

namespace {

using Blocks = ControlTest;

// A wanted value of 0 says the assignment to that register was skipped, which works because no
// script here stores 0 and the registers start at 0.
struct RegWant {
  int reg;
  int32_t value;
};

// Uses EXPECT, so one wrong register doesn't hide the others; the message names the register,
// since all of them fail on the same line.
void ExpectRegs(const std::vector<RegWant>& want) {
  for (const RegWant& w : want) EXPECT_EQ(Reg[w.reg], w.value) << "register " << w.reg;
}

TEST_F(Blocks, If2ElseEndIfNesting) {
  // @1 is never assigned and reads 0, so the outer If2 takes its Else. Each branch writes its own
  // register, so the set of ones traces the path taken.
  Start(":Main\n"
        "If2 @1\n"
        "  @100 = 1\n"
        "Else\n"
        "  @101 = 1\n"
        "  If2 1\n"
        "    @102 = 1\n"
        "  EndIf\n"
        "  If2 0\n"
        "    @103 = 1\n"
        "  EndIf\n"
        "  @104 = 1\n"
        "EndIf\n"
        "@105 = 1\n"
        // An inner block between an outer If2 and its Else is skipped whole.
        "If2 0\n"
        "  If2 1\n"
        "    @110 = 1\n"
        "  Else\n"
        "    @111 = 1\n"
        "  EndIf\n"
        "Else\n"
        "  @112 = 1\n"
        "EndIf\n"
        "If2 1\n"
        "  @113 = 1\n"
        "Else\n"
        "  @114 = 1\n"
        "EndIf\n"
        "@115 = 1\n"
        "Wait 100\n");
  // One frame is enough: the script runs without pause until Wait 100 parks it.
  EXPECT_EQ(Frames(1), 0);
  ExpectRegs({{100, 0}, {101, 1}, {102, 1}, {103, 0}, {104, 1}, {105, 1},
              {110, 0}, {111, 0}, {112, 1}, {113, 1}, {114, 0}, {115, 1}});
}

// A matched case ends at the next Case, even one with the same value: with @2 = 2 the first Case 2
// sets @121 and the second leaves @122 at 0. Switch 9 matches nothing and goes on after EndSwitch.
TEST_F(Blocks, SwitchTakesTheFirstMatchOnlyAndNeverFallsThrough) {
  Start(":Main\n"
        "@2 = 2\n"
        "Switch @2\n"
        "Case 1\n"
        "  @120 = 1\n"
        "Case 2\n"
        "  @121 = 1\n"
        "Case 2\n"
        "  @122 = 1\n"
        "EndSwitch\n"
        "Switch 9\n"
        "Case 1\n"
        "  @123 = 1\n"
        "EndSwitch\n"
        "@124 = 1\n"
        "Switch 1\n"
        "Case 1\n"
        "  @125 = 1\n"
        "  Break\n"
        "  @126 = 1\n"
        "Case 2\n"
        "  @127 = 1\n"
        "EndSwitch\n"
        "@128 = 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  ExpectRegs({{120, 0}, {121, 1}, {122, 0}, {123, 0}, {124, 1}, {125, 1}, {126, 0}, {127, 0}, {128, 1}});
}

TEST_F(Blocks, ContinueLoopsAndBreakBeforeItsOwnEndLeavesThatBlock) {
  // Continue goes back to its If2, which tests again, so @3 counts 1 to 5 and the block is left
  // when 5 < 5 fails. In the last block Break comes before Continue, so the body runs once: @4
  // ends at 1 and neither inner If2 is entered.
  Start(":Main\n"
        "If2 @3 < 5\n"
        "  @3 = @3 + 1\n"
        "  Continue\n"
        "EndIf\n"
        // A Break right before its own EndIf leaves this block only.
        "If2 1\n"
        "  @130 = 1\n"
        "  Break\n"
        "EndIf\n"
        "If2 1\n"
        "  @131 = 1\n"
        "EndIf\n"
        "Switch 1\n"
        "Case 1\n"
        "  @132 = 1\n"
        "  Break\n"
        "EndSwitch\n"
        "Switch 1\n"
        "Case 1\n"
        "  @133 = 1\n"
        "EndSwitch\n"
        // A loop left by Break.
        "If2 1\n"
        "  @4 = @4 + 1\n"
        "  If2 @4 == 3\n"
        "    @134 = 1\n"
        "  EndIf\n"
        "  If2 @4 >= 3\n"
        "    @135 = @135 + 1\n"
        "  EndIf\n"
        "  Break\n"
        "  Continue\n"
        "EndIf\n"
        "@136 = 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  ExpectRegs({{3, 5}, {130, 1}, {131, 1}, {132, 1}, {133, 1}, {4, 1}, {134, 0}, {135, 0}, {136, 1}});
}

TEST_F(Blocks, LoopCountsAndRestarts) {
  // The count is the total number of passes, not of jumps back: Loop 3 gives @5 = 3, and the
  // second call counts afresh to 6. Counts of 1, 0 and -1 don't jump, so @6 and @7 stay at 1. Wait
  // 100 also keeps the task from running on into Body.
  Start(":Main\n"
        "Call \"Body\"\n"
        "@140 = @5\n"
        "Call \"Body\"\n"
        "@141 = @5\n"
        ":Once\n"
        "@6 = @6 + 1\n"
        "Loop 1, \"Once\"\n"
        ":Never\n"
        "@7 = @7 + 1\n"
        "Loop 0, \"Never\"\n"
        "Loop 3, \"Missing\"\n"
        "@142 = 1\n"
        "Loop -1, \"Once\"\n"
        "@143 = 1\n"
        "Wait 100\n"
        ":Body\n"
        "@5 = @5 + 1\n"
        "Loop 3, \"Body\"\n"
        "Return\n");
  EXPECT_EQ(Frames(1), 0);
  ExpectRegs({{140, 3}, {141, 6}, {6, 1}, {7, 1}, {142, 1}, {143, 1}});
  // A finished loop must leave both fields at 0.
  EXPECT_EQ(ChrTable[kChrMain]->loopTarget, 0);
  EXPECT_EQ(ChrTable[kChrMain]->loopCount, 0);
  // The single text comes from the missing label; @142 shows that the script carries on after it.
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Label label not found.\n"});
}

// Offset 0 equals the loopTarget value of a task with no loop running, so the count of 3 gives one
// pass only. The other scripts put statements before their loop labels.
TEST_F(Blocks, LoopOnALabelAtCodeOffsetZeroNeverRepeats) {
  Start(":Top\n"
        "@9 = @9 + 1\n"
        "Loop 3, \"Top\"\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[9], 1);
}

TEST_F(Blocks, OnChoosesByNumberAndFallsThroughOutOfRange) {
  // On counts its labels from 0: 1 jumps to X2, past @152 and @153, while 3 and -1 lie outside 0-2
  // and go on to the next line. If jumps on any nonzero value tried here, as 2 does.
  Start(":Main\n"
        "On 3, \"X1\", \"X2\", \"X3\"\n"
        "@150 = 1\n"
        "On -1, \"X1\", \"X2\", \"X3\"\n"
        "@151 = 1\n"
        "On 1, \"X1\", \"X2\", \"X3\"\n"
        "@152 = 1\n"
        ":X1\n"
        "@153 = 1\n"
        ":X2\n"
        "@154 = 1\n"
        "If 0, \"X3\"\n"
        "@155 = 1\n"
        "If 1, \"Nowhere\"\n"
        "@156 = 1\n"
        "If 2, \"X3\"\n"
        "@157 = 1\n"
        ":X3\n"
        "@158 = 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  ExpectRegs({{150, 1}, {151, 1}, {152, 0}, {153, 0}, {154, 1}, {155, 1}, {156, 1}, {157, 0}, {158, 1}});
  // Only the taken If with the unknown label reports; @156 shows it then falls through.
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"Label label not found.\n"});
}

}  // namespace
