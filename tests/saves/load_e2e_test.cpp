// Whole-engine loads: one qex-headless run saves on a page, a second run of
// the same game folder changes the state and loads the slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "scripts";

// The start script of the loading run.
std::string LoadScript(const std::string& load) {
  return ":Main\n"
         "IFileSet 1, \"load_pages.qvs\"\n"
         "IPageInit\n"
         "IChrSet 5\n"
         "@2500 = 1\n"
         "@500 = 1234\n"
         "@1999 = 5\n" +
         load +
         "\n"
         "Wait 1\n"
         "// Runs only when the load was refused.\n"
         "@2501 = 1\n"
         ":Idle\n"
         "Wait 1\n"
         "Jump \"Idle\"\n";
}

class LoadRun : public headless::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (IsSkipped()) return;
    NewGame("qex_load_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(game_ / "Script");
    fs::copy_file(kScripts / "load_pages.qvs", game_ / "Script" / "load_pages.qvs");
    headless::AddStartScript(game_, kScripts / "load_save.qvs");
    ASSERT_TRUE(RunGame(20));
    ASSERT_EQ(regs_[500], 99);
    ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_s07.dat"));
  }
  bool Load(const std::string& load) {
    headless::WriteFile(game_, "Script/_system.qvs", LoadScript(load));
    return RunGame(20);
  }
  void ExpectRestored() {
    EXPECT_EQ(regs_[500], 11);   // saved registers back
    EXPECT_EQ(regs_[501], 22);
    EXPECT_EQ(regs_[1999], 777);
    EXPECT_EQ(regs_[2501], 0);   // the statement after the load never ran
    EXPECT_EQ(regs_[2502], 1);   // the saved page started once again
    EXPECT_EQ(regs_[2606], 123); // the character came back where it was
    EXPECT_GT(regs_[2700], 0);   // and its script runs again
  }
};

TEST_F(LoadRun, ASlotSavedOnAPageLoadsAtThatPage) {
  ASSERT_TRUE(Load("ILoad 7"));
  ExpectRestored();
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
}

TEST_F(LoadRun, TheQuickSlotLoadsToo) {
  ASSERT_TRUE(Load("ILoad 255"));
  ExpectRestored();
}

TEST_F(LoadRun, LoadCallRunsTheLabelThenReturnsIntoTheRestoredPage) {
  ASSERT_TRUE(Load("ILoadCall 7, \"load_pages\", \"Hello\""));
  EXPECT_EQ(regs_[2510], 1);  // Hello ran before the page started again
  ExpectRestored();
}

TEST_F(LoadRun, DamagedSlotFilesAreRefusedAndTheGameGoesOn) {
  const fs::path slot = game_ / "Save" / "ZAVU_s07.dat";
  const std::vector<uint8_t> good = headless::ReadBytes(slot);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = good, shorter = good, longer = good;
  flipped[24 + 218216 + 4 * 500] ^= 0x01;
  shorter.pop_back();
  longer.push_back(0);
  const Case cases[] = {{"a byte flipped", flipped}, {"one byte short", shorter}, {"one byte long", longer}, {"empty", {}}};
  for (const Case& c : cases) {
    std::ofstream(slot, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    ASSERT_TRUE(Load("ILoad 7")) << c.what;
    EXPECT_EQ(regs_[500], 1234) << c.what;  // untouched
    EXPECT_EQ(regs_[1999], 5) << c.what;
    EXPECT_EQ(regs_[2501], 1) << c.what;  // the game went on after the load
    EXPECT_EQ(regs_[2502], 0) << c.what;
    EXPECT_NE(Output().find("cannot load slot 7"), std::string::npos) << c.what << Output();
  }
}

}  // namespace

namespace {

// The sample game: S at frame 100 saves into slot 0, and in a second run of
// a copy of the game D at frame 150 loads it, which puts the frame counter
// (register 201) back to the saved frame's.
class SampleSaveLoad : public headless::HeadlessTest {};

TEST_F(SampleSaveLoad, SavesAndLoadsSlotZero) {
  NewGame("qex_sample_saves");
  for (const char* name : {"qex", "ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Sys.fpk"})
    if (fs::exists(fs::path(QEX_BINARY_DIR) / "game" / name))
      fs::copy_file(fs::path(QEX_BINARY_DIR) / "game" / name, game_ / name);
  headless::WriteFile(game_, "save.txt", "100 key 0x1F down\n102 key 0x1F up\n");
  headless::WriteFile(game_, "load.txt", "150 key 0x20 down\n152 key 0x20 up\n");
  ASSERT_TRUE(RunGame(200, "--input " + (game_ / "save.txt").string()));
  EXPECT_EQ(regs_[201], 200);
  ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_s00.dat"));
  ASSERT_TRUE(RunGame(200, "--input " + (game_ / "load.txt").string()));
  // The count the page of frame 100 began with, then one tick in each frame
  // from the load's (151) to the last.
  EXPECT_EQ(regs_[201], 99 + 50);
  EXPECT_EQ(regs_[313], 2001);  // the loaded slot's thumbnail and date are shown again
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
  EXPECT_EQ(Output().find("does not exist"), std::string::npos) << Output();
}

}  // namespace

namespace {

// A save while the animator moves a character: the loading run goes on with
// the move from the saved frame, and the emitter is there again.
class AnimationLoadRun : public headless::HeadlessTest {};

TEST_F(AnimationLoadRun, TheAnimationGoesOnFromTheSavedFrame) {
  NewGame("qex_anim_load_e2e");
  fs::create_directories(game_ / "Script");
  fs::copy_file(kScripts / "anim_pages.qvs", game_ / "Script" / "anim_pages.qvs");
  headless::AddStartScript(game_, kScripts / "anim_save.qvs");
  ASSERT_TRUE(RunGame(40));
  ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_s07.dat"));
  const int32_t saved = regs_[606];
  ASSERT_GT(saved, 100);  // the move had run some 30 frames
  ASSERT_EQ(saved % 5, 0);
  headless::WriteFile(game_, "Script/_system.qvs",
                      ":Main\n"
                      "ExtCall \"anim_pages\", \"Setup\"\n"
                      "@2500 = 1\n"
                      "ILoad 7\n"
                      "Wait 1\n"
                      "@2501 = 1\n"
                      ":Idle\n"
                      "Wait 1\n"
                      "Jump \"Idle\"\n");
  ASSERT_TRUE(RunGame(40));
  EXPECT_EQ(regs_[2501], 0);        // the load took place
  EXPECT_EQ(regs_[606], saved);     // the saved registers are back
  EXPECT_EQ(regs_[2606], saved + 5);  // the load's own step of the animator
  EXPECT_EQ(regs_[2706], saved + 5 + 20 * 5);
  EXPECT_EQ(regs_[2608], 100);      // still at its depth
  EXPECT_EQ(regs_[2801], 12345);    // the emitter came back
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
  EXPECT_EQ(Output().find("error"), std::string::npos) << Output();
}

}  // namespace
