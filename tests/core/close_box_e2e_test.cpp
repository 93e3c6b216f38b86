// The sample game's close box, end to end: its quit question opens over a
// scene that goes on being drawn, and once answered "no" leaves the page as
// if it had never been asked.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/picture_decode.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(QEX_BINARY_DIR) / "game";

// The quit question's window on the page (250-549 x 230-369).
constexpr int kLeft = 250, kTop = 230, kRight = 550, kBottom = 370;
// The story's key-wait icon, which is not drawn while a system window is open.
constexpr int kIconLeft = 680, kIconTop = 536, kIconRight = 704, kIconBottom = 560;

struct Page {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Page ReadPage(const fs::path& path) {
  std::vector<uint8_t> png = headless::ReadBytes(path);
  Page page;
  int32_t bits = 0;
  if (png.empty() || !PngGetInfo(png.data(), static_cast<uint32_t>(png.size()), &bits, &page.width, &page.height))
    return Page{};
  page.pixels.resize(static_cast<size_t>(page.width) * page.height);
  if (!PngDecode(reinterpret_cast<uint8_t*>(page.pixels.data()), 4, page.width * 4, png.data(),
                 static_cast<uint32_t>(png.size())))
    return Page{};
  return page;
}

class SampleCloseBox : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(headless::kHeadless) || !fs::exists(kSample / "ZAVU_Sys.fpk")) GTEST_SKIP() << "no sample game";
    game_ = headless::MakeGame("qex_close_box");
    for (const char* archive : {"ZAVU_Sys.fpk", "ZAVU_Grp.fpk", "ZAVU_Snd.fpk"})
      if (fs::exists(kSample / archive)) fs::copy_file(kSample / archive, game_ / archive);
  }
  void TearDown() override {
    if (!game_.empty()) fs::remove_all(game_);
  }

  // The page after 500 frames with the given input lines.
  Page PageAfter(const std::string& name, const std::string& input) {
    const fs::path page = game_ / (name + ".png");
    std::string options = "--page " + page.string();
    if (!input.empty()) {
      std::ofstream(game_ / (name + ".txt")) << input;
      options += " --input " + (game_ / (name + ".txt")).string();
    }
    EXPECT_EQ(headless::Run(game_, 500, options), 0) << headless::ReadText(game_ / "out.txt");
    regs_ = headless::ReadRegs(game_);
    return ReadPage(page);
  }

  fs::path game_;
  std::vector<int32_t> regs_;
};

TEST_F(SampleCloseBox, TheSceneGoesOnUnderTheQuestionAndNoLeavesNoTrace) {
  const Page plain = PageAfter("plain", "");
  ASSERT_EQ(plain.pixels.size(), 800u * 600u);

  const Page asked = PageAfter("asked", "300 close\n");
  ASSERT_EQ(asked.pixels.size(), plain.pixels.size());
  const int32_t frames_run = regs_[201];
  EXPECT_GT(frames_run, 400) << "the question is open, the game goes on";
  int outside_differ = 0, inside_differ = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool inside = x >= kLeft && x < kRight && y >= kTop && y < kBottom;
      const bool icon = x >= kIconLeft && x < kIconRight && y >= kIconTop && y < kIconBottom;
      if (asked.pixels[y * 800 + x] != plain.pixels[y * 800 + x] && !icon) ++(inside ? inside_differ : outside_differ);
    }
  EXPECT_EQ(outside_differ, 0) << "the moving figures must be drawn as without the question";
  EXPECT_GT(inside_differ, 10000) << "the question shows";

  // "No" by the right button (cancel) closes the window: the page is the
  // page of a run that was never asked.
  const Page declined = PageAfter("declined", "300 close\n400 button right down\n401 button right up\n");
  EXPECT_EQ(regs_[201], frames_run);
  EXPECT_TRUE(declined.pixels == plain.pixels);

  // "Yes" ends the game.
  PageAfter("yes", "300 close\n310 mouse 330 320\n320 button left down\n321 button left up\n");
  EXPECT_LT(regs_[201], 330) << "the sample's frame count stopped when the game ended";
}

}  // namespace
