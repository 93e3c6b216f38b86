// The sample game saved in one run and loaded in a second: every demo on the
// page comes back as it was saved, in its place and running.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/picture_decode.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

class SampleLoadedPage : public headless::HeadlessTest {
 protected:
  // The pixel of the last page, 0xRRGGBB (0 when there is no page).
  uint32_t PagePixel(int x, int y) const {
    const std::vector<uint8_t> png = headless::ReadBytes(game_ / "page.png");
    int32_t bits = 0, width = 0, height = 0;
    if (png.empty() || !PngGetInfo(png.data(), uint32_t(png.size()), &bits, &width, &height)) return 0;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (!PngDecode(reinterpret_cast<uint8_t*>(pixels.data()), 4, width * 4, png.data(), uint32_t(png.size())))
      return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
  }
};

TEST_F(SampleLoadedPage, BoardPanelTitleMenuNameFieldAndStripComeBack) {
  const fs::path sample = fs::path(QEX_BINARY_DIR) / "game";
  if (!fs::exists(sample / "ZAVU_Sys.fpk")) GTEST_SKIP() << "no sample game built";
  NewGame("qex_sample_loaded_page");
  for (const char* name : {"ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Sys.fpk"})
    if (fs::exists(sample / name)) fs::copy_file(sample / name, game_ / name);
  // After the movie: a name is typed and taken, then S saves.
  headless::WriteFile(game_, "save.txt",
                      "300 key 0x1E down\n302 key 0x1E up\n310 compose なまえ 3\n316 text 名前\n"
                      "330 key 0x1C down\n332 key 0x1C up\n350 key 0x1F down\n352 key 0x1F up\n");
  ASSERT_TRUE(RunGame(360, "--input " + (game_ / "save.txt").string())) << Output();
  ASSERT_EQ(regs_[544], 1);
  ASSERT_TRUE(fs::exists(game_ / "Save" / "ZAVU_s00.dat"));
  const std::vector<int32_t> saved = regs_;

  // The second run loads at frame 100, before anything was typed in it;
  // then the mouse points at the title menu's third button.
  headless::WriteFile(game_, "load.txt", "100 key 0x20 down\n102 key 0x20 up\n130 mouse 60 320\n");
  ASSERT_TRUE(RunGame(160, "--input " + (game_ / "load.txt").string() + " --page " + (game_ / "page.png").string()))
      << Output();
  // The count the saved page of frame 350 began with, then one a frame from the load's.
  EXPECT_EQ(regs_[201], 349 + 60);
  EXPECT_EQ(regs_[544], 1);                      // the name taken before the save
  EXPECT_EQ(regs_[550], saved[550]);
  EXPECT_EQ(regs_[540], 0);
  EXPECT_EQ(regs_[360], saved[360] + 2);  // the schedule went on from its saved day
  EXPECT_EQ(regs_[520], 1);
  EXPECT_EQ(regs_[524], 2);  // the title menu's window answers the mouse again
  EXPECT_EQ(regs_[410], saved[410]);              // the board waits for a pick, as it did

  EXPECT_EQ(PagePixel(250, 150), 0x4E7040u);  // the map board
  EXPECT_EQ(PagePixel(552 + 8 + 38 * regs_[365] + 5, 8 + 30 + 5), 0xE06040u);  // the panel's lit rokuyo box
  EXPECT_EQ(PagePixel(5, 191), 0xC8D0E0u);    // the title menu's panel
  EXPECT_EQ(PagePixel(291, 11), 0x806040u);   // the name field
  EXPECT_EQ(PagePixel(291, 49), 0x806040u);   // the names' strip under it
  EXPECT_EQ(PagePixel(138, 400), 0xFADEC4u);  // the story's second page, typed again with Yuki's face
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
}

// The read-state scene's pages keep the saved state of the page before it:
// a save in its third pass, loaded, shows the story's last page again, and a
// click there plays the scene again from its start.
TEST_F(SampleLoadedPage, TheReadStateSceneStartsAgainFromItsBeginning) {
  const fs::path sample = fs::path(QEX_BINARY_DIR) / "game";
  if (!fs::exists(sample / "ZAVU_Sys.fpk")) GTEST_SKIP() << "no sample game built";
  NewGame("qex_sample_loaded_scene");
  for (const char* name : {"ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Sys.fpk"})
    if (fs::exists(sample / name)) fs::copy_file(sample / name, game_ / name);
  // The story's two pages clicked through, then the scene's; S in its third
  // pass, D a hundred frames later, and a click on the story's page.
  const std::string clicks = headless::ReadText(fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "data" / "reread_input.txt");
  std::string input;
  for (size_t at = 0, end; at < clicks.size(); at = end + 1) {
    end = clicks.find('\n', at);
    if (end == std::string::npos) end = clicks.size();
    const std::string line = clicks.substr(at, end - at);
    if (!line.empty() && line[0] != '#' && std::stoi(line) < 1090) input += line + "\n";
  }
  headless::WriteFile(game_, "scene.txt",
                      input + "1100 key 0x1F down\n1102 key 0x1F up\n1200 key 0x20 down\n1202 key 0x20 up\n"
                              "1320 mouse 400 100\n1321 button left down\n1324 button left up\n");
  const std::string options = "--input " + (game_ / "scene.txt").string();
  ASSERT_TRUE(RunGame(1199, options)) << Output();
  ASSERT_EQ(regs_[480], 1);
  ASSERT_EQ(regs_[481], 3);
  ASSERT_TRUE(RunGame(1360, options + " --page " + (game_ / "page.png").string())) << Output();
  EXPECT_EQ(regs_[480], 1);  // the scene owns the pages again
  EXPECT_EQ(regs_[481], 1);  // in its first pass
  EXPECT_LT(regs_[201], 1360 - 400);  // counted on from the page before the scene
  EXPECT_EQ(PagePixel(300, 301), 0xC0A060u);  // its panel's bottom line
  EXPECT_EQ(Output().find("cannot"), std::string::npos) << Output();
}

}  // namespace
