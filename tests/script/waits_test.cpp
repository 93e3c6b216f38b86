// Waits, reserved jumps and calls between tasks, and the small commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "saves/skip.h"
#include "tests/script/control_fixture.h"

namespace {

// Clears the skip state and the clock after a test: they are globals, so a leftover SeekChr or
// SkipWord could change how the next test's waits behave.
class Waits : public ControlTest {
 protected:
  void TearDown() override {
    SkipWord = 0;
    SeekChr = nullptr;
    // The DebugT test installs a clock that is local to its test body, so the pointer has to be
    // dropped here.
    platform::SetClock(nullptr);
    ControlTest::TearDown();
  }
};

TEST_F(Waits, WaitNYieldsInNFramesAndGoesOnInTheNext) {
  Start(":Main\n"
        "@100 = @100 + 1\n"
        "Wait 3\n"
        "@101 = @101 + 1\n"
        "Wait 0\n"
        "Wait -5\n"
        "@102 = @102 + 1\n"
        "Wait 1\n"
        "@103 = @103 + 1\n"
        "Wait 100\n");
  // One row per frame, holding registers 100 to 103. Wait 3 holds frames 0 to 2, so frame 3 raises
  // 101, and 102 too, since Wait 0 and Wait -5 do not yield. Wait 1 then ends frame 3, and 103
  // follows in frame 4.
  const std::vector<std::vector<int32_t>> after = {
      {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  for (size_t f = 0; f < after.size(); ++f) {
    ASSERT_EQ(Frames(1), 0);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Reg[100 + r], after[f][r]) << "frame " << f << " register " << 100 + r;
  }
}

TEST_F(Waits, TheSeekingTaskDoesNotWait) {
  Start(":Main\nWait 50\n@100 = 1\nWaitR 50\n@101 = 1\nWait 100\n@102 = 1\n");
  SkipWord |= 0x2;
  SeekChr = ChrTable[kChrMain];
  EXPECT_EQ(Frames(1), 1);  // ran through every wait to the end of the script
  EXPECT_EQ(Reg[100], 1);
  EXPECT_EQ(Reg[101], 1);
  EXPECT_EQ(Reg[102], 1);
}

// The character, not the main task, makes the jump: its script changes from "chr" to "_system" and
// it raises 121 at Taken. The main task goes on to set 100, and the taken entry leaves the table.
TEST_F(Waits, ReserveJumpIsTakenByAnotherTasksWaitRInTheSameFrame) {
  Start(":Main\n"
        "Wait 1\n"
        "ReserveJump 1, 5, \"\", \"Taken\"\n"
        "@100 = 1\n"
        "Wait 100\n"
        ":Taken\n"
        "@121 = @121 + 1\n"
        "Wait 100\n");
  Source("chr", ":Go\nWaitR 100\n@120 = 1\n");
  ASSERT_NE(ChrAlloc(5), nullptr);
  ASSERT_NE(ChrStartScriptExt(5, "chr", "Go", 0), 0);
  EXPECT_EQ(Frames(1), 0);  // the character waits in its WaitR
  EXPECT_EQ(Reg[121], 0);
  EXPECT_EQ(Frames(1), 0);  // the main task reserves, the character takes it
  EXPECT_EQ(Reg[100], 1);
  EXPECT_EQ(Reg[121], 1);
  EXPECT_EQ(Reg[120], 0);
  EXPECT_STREQ(ChrTable[5]->scriptName, "_system");
  for (const ReserveJumpRec& r : ReserveJumpTbl) EXPECT_EQ(r.kind, 0u);
}

// Task -1 means the running task. Both WaitR 10 lines take a reservation at once, so it all fits
// in one frame: the call returns behind its WaitR and sets 131, while the jump skips 132 and
// leaves nothing on the call stack.
TEST_F(Waits, ReservedCallReturnsAfterTheWaitR) {
  Source("other", ":Sub\n@130 = @130 + 1\nReturn\n");
  Start(":Main\n"
        "ReserveJump 2, -1, \"other\", \"Sub\"\n"
        "WaitR 10\n"
        "@131 = 1\n"
        "ReserveJump 1, -1, \"\", \"Here\"\n"
        "WaitR 10\n"
        "@132 = 1\n"
        ":Here\n"
        "@133 = 1\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[130], 1);
  EXPECT_EQ(Reg[131], 1);
  EXPECT_EQ(Reg[132], 0);
  EXPECT_EQ(Reg[133], 1);
  EXPECT_EQ(CallStackDepth[kRunListMax], 0u);
}

TEST_F(Waits, ReservationsThatDoNotFitAreRefusedAndKindZeroCancels) {
  std::string text = ":Main\n";
  text += "ReserveJump 1, 3, \"" + std::string(32, 'f') + "\", \"X\"\n";  // 32 bytes: no room for the NUL
  text += "ReserveJump 1, 3, \"f\", \"" + std::string(256, 'l') + "\"\n";
  // The longest names that fit, 31 and 255 bytes plus a NUL, so this line does take entry 0 for
  // task 4.
  text += "ReserveJump 1, 4, \"" + std::string(31, 'f') + "\", \"" + std::string(255, 'l') + "\"\n";
  text += "ReserveJump 7, 6, \"f\", \"x\"\n";
  text += "ReserveJump 1, 4, \"g\", \"y\"\n";  // replaces task 4's entry
  text += "ReserveJump 2, -1, \"m\", \"z\"\n";
  text += "Wait 100\n";
  Start(text);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(ReserveJumpTbl[0].kind, 1u);
  EXPECT_EQ(ReserveJumpTbl[0].task, 4u);
  EXPECT_STREQ(ReserveJumpTbl[0].file, "g");
  EXPECT_STREQ(ReserveJumpTbl[0].label, "y");
  EXPECT_EQ(ReserveJumpTbl[1].kind, 2u);
  EXPECT_EQ(ReserveJumpTbl[1].task, 1500u);
  EXPECT_EQ(ReserveJumpTbl[2].kind, 0u);

  // Kind 0 with task -1 drops just the running task's entry, so task 4's stays; task -2 then
  // removes that one as well.
  Source("cancel", ":Main\nReserveJump 0, -1\nWait 100\n");
  ASSERT_NE(TaskSetLabel(kChrMain, "cancel", "Main"), 0);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(ReserveJumpTbl[0].kind, 1u);
  EXPECT_EQ(ReserveJumpTbl[1].kind, 0u);
  Source("clear", ":Main\nReserveJump 0, -2\nWait 100\n");
  ASSERT_NE(TaskSetLabel(kChrMain, "clear", "Main"), 0);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(ReserveJumpTbl[0].kind, 0u);
}

TEST_F(Waits, AFullTableRefusesAFurtherTask) {
  std::string text = ":Main\n";
  // Tasks 0 to 51 each ask for an entry of their own. Entry i must still hold task i afterwards,
  // so a request that finds no room may not displace an earlier one.
  for (int t = 0; t < 52; ++t) text += "ReserveJump 1, " + std::to_string(t) + ", \"f\", \"x\"\n";
  text += "Wait 100\n";
  Start(text);
  EXPECT_EQ(Frames(1), 0);
  for (int i = 0; i < kReserveJumpCount; ++i) EXPECT_EQ(ReserveJumpTbl[i].task, static_cast<uint32_t>(i));
}

TEST_F(Waits, FileExistTestsGameFiles) {
  std::filesystem::create_directories(dir_ + "/Graph");
  std::ofstream(dir_ + "/Graph/pic.png") << "x";
  // Register 102 starts at 5 so that a written 0 can be told from an untouched register. The name
  // is given without its extension: "pic" finds pic.png.
  Start(":Main\n"
        "@102 = 5\n"
        "FileExist 100, 0, \"Graph\", \"pic\"\n"
        "FileExist 101, 0, \"Graph\", \"nothing\"\n"
        "FileExist 102, 1, \"Graph\", \"nothing\"\n"
        "FileExist 5000, 0, \"Graph\", \"pic\"\n"
        "Wait 100\n");
  EXPECT_EQ(Frames(1), 0);
  EXPECT_EQ(Reg[100], 1);
  EXPECT_EQ(Reg[101], 0);
  EXPECT_EQ(Reg[102], 0);
}

TEST_F(Waits, DebugTMeasuresMillisecondsSinceTheLastOne) {
  platform::VirtualClock clock;
  clock.SetMs(1000);
  platform::SetClock(&clock);
  // DebugT 101 reads the 250 ms advanced between the frames. DebugT 102 follows with the clock
  // standing still and reads 0, which shows that each reading starts the measurement anew.
  Start(":Main\nDebugT 100\nWait 1\nDebugT 101\nDebugT 102\nDebugT -1\nWait 100\n");
  EXPECT_EQ(Frames(1), 0);
  clock.AdvanceMs(250);
  EXPECT_EQ(Frames(1), 0);
  EXPECT_LE(Reg[100], 1);
  EXPECT_EQ(Reg[101], 250);
  EXPECT_EQ(Reg[102], 0);
}

}  // namespace
