// Whole-engine runs of MovieS through qex-headless: the registers of modes
// 128-130, the held page with the movie over it at the slot's rectangle
// while the composition stands still, the composition back after the end,
// and the same page from two runs.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/headless_run.h"
#include "tools/moviegen/movie_writer.h"

namespace {

namespace fs = std::filesystem;

// After the first second (whose frames run at once, undrawn), the movie
// (800 ms, 50 logic frames) plays at (100, 200) in 128x96; a red square is shown at once but only drawn once the movie
// has ended and the composition runs again. Then slot 1 is opened stopped,
// hidden, and started.
const char kScript[] =
    ":Main\r\n"
    "SMake 1, 800, 600\r\n"
    "SFillR 1, 0, 0, 800, 600, 0xFF204060\r\n"
    "SMake 2, 32, 32\r\n"
    "SFillR 2, 0, 0, 32, 32, 0xFFFF0000\r\n"
    "CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0\r\n"
    "CShow 0, 1\r\n"
    "Wait 70\r\n"
    "MovieS 0, 0, \"idx\", 60, 100, 200, 128, 96, 1, 0\r\n"
    "CMake 1, 2, 0, 0, 32, 32, 0, 0, 0, 5\r\n"
    "CShow 1, 1\r\n"
    "MovieS 128, 0, \"\", 330\r\n"
    "MovieS 3, 0, \"\", 1\r\n"
    "MovieS 129, 0, \"\", 331\r\n"
    "MovieS 4, 0, \"\", 1\r\n"
    "MovieS 130, 0, \"\", 332\r\n"
    "MovieS 4, 0, \"\", 0\r\n"
    "MovieS 3, 0, \"\", 0\r\n"
    "MovieS 4, 9, \"\", 1\r\n"
    "MovieS 130, 0, \"\", 333\r\n"
    "Wait 80\r\n"
    "MovieS 128, 0, \"\", 334\r\n"
    "MovieS 16, 1, \"idx\", 61, 0, 0, 64, 48, 0, 0\r\n"
    "MovieS 128, 1, \"\", 335\r\n"
    "MovieS 32, 1, \"\", 0\r\n"
    "MovieS 128, 1, \"\", 336\r\n"
    ":Idle\r\n"
    "Wait 1\r\n"
    "Jump \"Idle\"\r\n";

class MovieRunTest : public headless::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (IsSkipped()) return;
    NewGame("qex-movie-e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    headless::WriteFile(game_, "Script/_system.qvs", kScript);
    fs::create_directories(game_ / "Movie");
    const MovieRecipe recipe{"mpeg", "mpeg1video", "mp2", 64, 48, 20, 25, IndexPicture, ToneSound, nullptr};
    std::string error;
    ASSERT_EQ(WriteMovie((game_ / "Movie" / "idx.mpg").string(), recipe, &error), 1) << error;
  }
  // The page of a run of `frames` frames as 0xRRGGBB words; empty on failure.
  std::vector<uint32_t> Page(int frames, const std::string& name) {
    const fs::path png = game_ / (name + ".png");
    if (!RunGame(frames, "--page " + png.string())) return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::vector<uint32_t> page(800 * 600);
    for (size_t i = 0; i < page.size(); ++i)
      page[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    return page;
  }
};

TEST_F(MovieRunTest, PlaysOverTheHeldPageThenTheCompositionResumes) {
  const std::vector<uint32_t> during = Page(90, "during");
  ASSERT_EQ(during.size(), 800u * 600u) << Output();
  EXPECT_EQ(regs_[330], 1);  // playing
  EXPECT_EQ(regs_[331], 1);  // looping after mode 3
  EXPECT_EQ(regs_[332], 1);  // paused after mode 4
  EXPECT_EQ(regs_[333], 0);  // slot 9 is no slot
  EXPECT_EQ(during[10 * 800 + 10], 0x204060u) << "the square waits for the movie's end";
  EXPECT_EQ(during[199 * 800 + 150], 0x204060u);
  EXPECT_EQ(during[296 * 800 + 228], 0x204060u);
  // Inside the rectangle: one of the movie's frames, the one due some 300 ms in.
  const uint32_t inside = during[250 * 800 + 160];
  EXPECT_EQ(inside & 0xFF, (inside >> 8) & 0xFF) << "grey";
  const int32_t index = LevelIndex(static_cast<int32_t>(inside & 0xFF));
  EXPECT_NEAR(static_cast<int32_t>(inside & 0xFF), IndexLevel(index), 4) << std::hex << inside;
  EXPECT_GE(index, 4);
  EXPECT_LE(index, 10);
  EXPECT_EQ(Page(90, "again"), during) << "a headless run is the same every time";

  const std::vector<uint32_t> after = Page(200, "after");
  ASSERT_EQ(after.size(), 800u * 600u) << Output();
  EXPECT_EQ(regs_[334], 0);  // ended and closed
  EXPECT_EQ(regs_[335], 0);  // mode 16 opens a slot stopped
  EXPECT_EQ(regs_[336], 1);  // mode 32 starts it
  EXPECT_EQ(after[10 * 800 + 10], 0xFF0000u);
  EXPECT_EQ(after[250 * 800 + 160], 0x204060u) << "the movie's window went with it";
}

}  // namespace
