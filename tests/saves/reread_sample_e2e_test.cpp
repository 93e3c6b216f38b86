// The sample's read-state scene played through by clicks: the skipping pass
// runs through the pages read before and stops at the choice, the auto pass
// waits for the voice, and the backlog scrolls back to the voiced page and
// plays its voice again.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

class SampleReadState : public headless::HeadlessTest {};

TEST_F(SampleReadState, SkipAutoAndTheBacklogWithItsVoice) {
  NewGame("qex_sample_reread");
  // A fresh game folder: no global file, so every page starts unread.
  for (const char* name : {"qex", "ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Sys.fpk"})
    if (fs::exists(fs::path(QEX_BINARY_DIR) / "game" / name))
      fs::copy_file(fs::path(QEX_BINARY_DIR) / "game" / name, game_ / name);
  const fs::path input = fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "data" / "reread_input.txt";
  ASSERT_TRUE(RunGame(1950, "--input " + input.string())) << Output();
  EXPECT_EQ(regs_[481], 5) << "the scene did not get through";
  EXPECT_EQ(regs_[483] & 0xC00, 0xC00);  // still skipping when the read choice page began
  EXPECT_EQ(regs_[494] & 0xC00, 0);      // and stopped by the choice
  EXPECT_GT(regs_[484], 300 / 16);       // the auto page waited past its delay, for the voice
  EXPECT_EQ(regs_[485], 5);              // pages in the history, revisits cut out
  EXPECT_EQ(regs_[487], 20);             // the backlog went back to the voiced page
  EXPECT_EQ(regs_[196], 0);              // whose voice it found: slot 0, Yuki, line 1
  EXPECT_EQ(regs_[197], 2);
  EXPECT_EQ(regs_[492], 1);
  EXPECT_EQ(regs_[490], 2);              // played it again
  EXPECT_GT(regs_[491], 0);
  EXPECT_EQ(regs_[489], 1);              // and was closed
  EXPECT_EQ(regs_[480], 0);              // the main loop has its pages back
}

}  // namespace
