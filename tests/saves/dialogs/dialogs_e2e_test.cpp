// The sample game's dialogs through qex-headless: keys from the input script
// reach a dialog from the frame after it opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/picture_decode.h"
#include "platform/text_encoding.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(QEX_BINARY_DIR) / "game";

class SampleDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(headless::kHeadless) || !fs::exists(kSample / "ZAVU_Sys.fpk")) GTEST_SKIP() << "no sample game";
    game_ = headless::MakeGame("qex_dialogs_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* archive : {"ZAVU_Sys.fpk", "ZAVU_Grp.fpk", "ZAVU_Snd.fpk"})
      if (fs::exists(kSample / archive)) fs::copy_file(kSample / archive, game_ / archive);
  }
  void TearDown() override {
    if (!game_.empty() && !HasFailure()) fs::remove_all(game_);
  }
  // Runs `frames` frames with key presses (scan code at frame, released two frames later).
  std::vector<int32_t> Run(int frames, const std::vector<std::pair<int, int>>& presses) {
    std::ofstream input(game_ / "input.txt");
    for (auto [frame, scan] : presses)
      input << frame << " key " << scan << " down\n" << frame + 2 << " key " << scan << " up\n";
    input.close();
    EXPECT_EQ(headless::Run(game_, frames, "--input " + (game_ / "input.txt").string()), 0)
        << headless::ReadText(game_ / "out.txt");
    return headless::ReadRegs(game_);
  }
  std::vector<int32_t> RunForRegs(int frames, const std::string& options) {
    EXPECT_EQ(headless::Run(game_, frames, options), 0) << headless::ReadText(game_ / "out.txt");
    return headless::ReadRegs(game_);
  }
  fs::path game_;
};

constexpr int kC = 0x2E, kDelete = 0xD3, kEnter = 0x1C, kEsc = 0x01, kTab = 0x0F, kSpace = 0x39;

TEST_F(SampleDialogs, SettingsSheetAndSaveListAnswerTheKeys) {
  const std::vector<int32_t> plain = Run(300, {});
  ASSERT_EQ(plain.size(), 5000u);
  // (The first second after the start takes no keys.) C opens the sheet, Escape
  // cancels it; Delete opens the list, Enter saves into the quick slot (empty:
  // no question), Escape goes back.
  const std::vector<int32_t> regs = Run(300, {{100, kC}, {120, kEsc}, {140, kDelete}, {160, kEnter}, {180, kEsc}});
  ASSERT_EQ(regs.size(), 5000u);
  EXPECT_EQ(regs[561], 0);
  EXPECT_EQ(regs[562], 0);
  EXPECT_TRUE(fs::exists(game_ / "Save" / "ZAVU_sFF.dat"));
  // The frames the dialogs were open ran no logic of the game.
  EXPECT_LT(regs[201], plain[201] - 50);
}

TEST_F(SampleDialogs, LoadingFromTheListGoesBackToTheSavedFrame) {
  Run(300, {{100, kDelete}, {110, kEnter}, {120, kEsc}});
  ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_sFF.dat"));
  const std::vector<int32_t> plain = Run(300, {});
  // Tab to the list, the delete and action buttons, the two radios; Space picks
  // Load, Enter presses the action button and Enter again answers Yes.
  const std::vector<int32_t> loaded =
      Run(300, {{200, kDelete}, {204, kTab}, {206, kTab}, {208, kTab}, {210, kTab}, {212, kTab}, {214, kSpace},
                {218, kEnter}, {222, kEnter}});
  ASSERT_EQ(loaded.size(), 5000u);
  EXPECT_LT(loaded[201], plain[201] - 60) << "the frame counter went back to the saved page";
}

// Page Up opens the name-entry dialog; the names typed through the input
// method are stored, and the next run finds them in the global file.
TEST_F(SampleDialogs, NamesTypedIntoTheNameDialogAreStoredAndKept) {
  std::ofstream(game_ / "input.txt") << "100 key 0xC9 down\n102 key 0xC9 up\n"
                                     << "105 compose さとう 3\n107 text 佐藤\n"  // the surname edit has the focus
                                     << "110 key 0x0F down\n111 key 0x0F up\n"    // Tab: the given name
                                     << "114 text 花子\U0001F600\n"               // no CP932 form for the last
                                     << "118 key 0x1C down\n120 key 0x1C up\n";   // Enter: OK
  const std::vector<int32_t> regs = RunForRegs(300, "--input " + (game_ / "input.txt").string());
  ASSERT_EQ(regs.size(), 5000u) << headless::ReadText(game_ / "out.txt");
  EXPECT_EQ(regs[564], 0);
  EXPECT_EQ(regs[565], 1);
  EXPECT_EQ(headless::RegString(regs, 1045), platform::Utf8ToCp932("佐藤"));
  EXPECT_EQ(headless::RegString(regs, 1040), platform::Utf8ToCp932("花子"));
  EXPECT_EQ(headless::ReadText(game_ / "out.txt").find("was not typed"), std::string::npos);
  // The sample reads the names back from the global values as it starts.
  const std::vector<int32_t> next = RunForRegs(100, "");
  ASSERT_EQ(next.size(), 5000u);
  for (int32_t r = 1040; r < 1050; ++r) EXPECT_EQ(next[r], regs[r]) << r;
}

TEST_F(SampleDialogs, ARunThatEndsWithTheSheetOpenLeavesItOnThePage) {
  const fs::path page = game_ / "page.png";
  std::ofstream(game_ / "input.txt") << "100 key 46 down\n102 key 46 up\n";
  ASSERT_EQ(headless::Run(game_, 150, "--page " + page.string() + " --input " + (game_ / "input.txt").string()), 0);
  const std::vector<uint8_t> png = headless::ReadBytes(page);
  int32_t bits = 0, w = 0, h = 0;
  ASSERT_TRUE(PngGetInfo(png.data(), uint32_t(png.size()), &bits, &w, &h));
  std::vector<uint32_t> pixels(size_t(w) * h);
  ASSERT_TRUE(PngDecode(reinterpret_cast<uint8_t*>(pixels.data()), 4, w * 4, png.data(), uint32_t(png.size())));
  // The sheet's face left of its OK button.
  EXPECT_EQ(pixels[475 * 800 + 204] & 0xFFFFFF, 0xE8E8E8u);
}

}  // namespace
