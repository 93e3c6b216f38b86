// Whole-engine runs of the read state: the read bits and choice records a
// run leaves in the global file are there for the next run, a replay of a
// scene comes back to where it was called, and a load brings the history back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "scripts";

std::string StartScript(const std::string& then) {
  return ":Main\n"
         "ILoadGbl\n"
         "IFileSet 1, \"read_pages.qvs\"\n"
         "IPageInit\n"
         "IGblSelSet 12, 99, 482\n"
         "ISkipSet 0x20400, 1\n" +
         then + "\n:Wait\nWait 1\nJump \"Wait\"\n";
}

class ReadStateRun : public headless::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (IsSkipped()) return;
    NewGame("qex_read_state_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(game_ / "Script");
    fs::copy_file(kScripts / "read_pages.qvs", game_ / "Script" / "read_pages.qvs");
  }
  bool RunWith(const std::string& then) {
    headless::WriteFile(game_, "Script/_system.qvs", StartScript(then));
    return RunGame(10);
  }
  uint32_t GlobalWord(size_t at) {
    const std::vector<uint8_t> file = headless::ReadBytes(game_ / "ZAVU_gbl.dat");
    if (file.size() != 9628) return 0xDEADBEEF;
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
  }
};

TEST_F(ReadStateRun, ReadPagesAndChoicesAreThereForTheNextRun) {
  ASSERT_TRUE(RunWith("ExtJump \"read_pages\", \"Start\""));
  EXPECT_EQ(regs_[482], 0);                 // no choice record yet
  EXPECT_EQ(regs_[481] & 0xC00, 0);         // page 10 unread: skipping stopped
  EXPECT_EQ(regs_[480], 3);
  // Pages 10-12 are bits 10-12 of the first read-bit word; page 12's option 2 is recorded.
  EXPECT_EQ(GlobalWord(28) & 0x1C00u, 0x1C00u);
  EXPECT_EQ(GlobalWord(8028), 12u);
  EXPECT_EQ(GlobalWord(8032), 0x4u);

  ASSERT_TRUE(RunWith("ExtJump \"read_pages\", \"Start\""));
  EXPECT_EQ(regs_[482], 4);                 // the record came back from the file
  EXPECT_EQ(regs_[481] & 0xC00, 0xC00);     // page 10 read: skipping goes on
}

TEST_F(ReadStateRun, AReplayTypesTheSceneAgainAndReturnsToItsCaller) {
  ASSERT_TRUE(RunWith("ExtJump \"read_pages\", \"Start\""));
  EXPECT_EQ(regs_[484], 10);
  EXPECT_EQ(regs_[485], 0);
  EXPECT_EQ(regs_[489], 2);  // pages 10 and 11, not the choice page after them
  EXPECT_EQ(regs_[486], 1);
  EXPECT_EQ(regs_[487], 0);  // seek mode is over
  EXPECT_EQ(regs_[483], 3);  // and the history is as it was
  EXPECT_EQ(Output().find("Call stack"), std::string::npos) << Output();
}

TEST_F(ReadStateRun, ALoadBringsTheSavedHistoryBack) {
  ASSERT_TRUE(RunWith("ExtJump \"read_pages\", \"Start\""));
  ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_s03.dat"));
  ASSERT_TRUE(RunWith("ILoad 3"));
  // Saved on page 12 with pages 10-12 in the history: the page's own entry
  // comes back when its page start runs again, not twice.
  EXPECT_EQ(regs_[480], 3);
  EXPECT_EQ(regs_[489], 2);  // and the restored history replays
  EXPECT_EQ(regs_[486], 1);
}

}  // namespace
