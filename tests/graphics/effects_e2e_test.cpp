// Effect kernels through the whole engine: a script gives a character an
// effect and its parameters, and the run's registers and last page show
// what the kernel drew.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

struct EffectRun {
  std::vector<int32_t> regs;  // empty when the run did not end
  std::vector<uint8_t> rgb;   // 800 x 600 x 3, empty without a page
  uint32_t Px(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 800 + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  int Count(uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) n += Px(x, y) == colour;
    return n;
  }
};

// The frames a run takes before the page shows what the scripts put up.
constexpr int kFirstDrawn = 70;

// Runs `source` as the start script for `frames` frames, killed after
// `seconds` should the engine hang.
EffectRun RunEffect(const std::string& tag, const std::string& source, int frames, int seconds = 60) {
  EffectRun r;
  const fs::path game = headless::MakeGame("qex_effects_e2e", tag);
  headless::WriteFile(game, "Script/_system.qvs", source);
  r.regs = headless::RunForRegsWithin(game, frames, seconds, "--page " + (game / "page.png").string());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!r.regs.empty() && png_image_begin_read_from_file(&image, (game / "page.png").c_str())) {
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (image.width == 800 && image.height == 600 && png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
      r.rgb = std::move(rgb);
  }
  fs::remove_all(game);
  return r;
}

// A multi-draw whose entry range reaches two thousand million entries before
// its table: only the table's own entries are walked, so every frame's draw is
// quick and the run of 100 drawn frames ends well inside its bound.
TEST(EffectsEndToEnd, MultiDrawWalksOnlyTheTable) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const EffectRun r = RunEffect("multi",
                                ":Main\n"
                                "SMake 1, 8, 8\n"
                                "SFillR 1, 0, 0, -1, -1, 0xFFFF0000\n"
                                "CMake 5, 1, 0, 0, 8, 8, 100, 100, 0, 0\n"
                                "CShow 5, 1\n"
                                "LTblAlloc 2, 4\n"
                                "CExtDraw 5, 15\n"
                                "CExtPrm 5, 1, 2, 0\n"
                                "CExtPrm 5, 2, -2147483647, 0\n"
                                "CExtPrm 5, 3, 2147483646, 0\n"
                                ":Loop\n"
                                "@100 = @100 + 1\n"
                                "CPos 5, 100 + @100 % 2, 100\n"
                                "Wait 1\n"
                                "Jump \"Loop\"\n",
                                100, 40);
  ASSERT_EQ(r.regs.size(), 5000u) << "the run did not end in time";
  EXPECT_EQ(r.regs[100], 100);
  ASSERT_FALSE(r.rgb.empty());
  EXPECT_EQ(r.Count(0xFF0000), 0);  // no entry of the range lies in the table
}

// A strip whose extensions reach past ±2047 but whose along span keeps
// within the kernel's limits: from (-2990, 10) to (-2980, 10), width 4,
// drawn from 3000 pixels beyond its start to 3000 pixels short of its end,
// it covers x 10-19 on four rows.
TEST(EffectsEndToEnd, StripWithLongExtensionsIsDrawn) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const EffectRun r = RunEffect("strip",
                                ":Main\n"
                                "SMake 1, 8, 8\n"
                                "CMake 5, 1, 0, 0, 8, 8, 0, 0, 0, 0\n"
                                "CShow 5, 1\n"
                                "CExtDraw 5, 6\n"
                                "CExtPrm 5, 1, 0xFFFF0000, 0\n"
                                "CExtPrm 5, 2, -2990, 0\n"
                                "CExtPrm 5, 3, 10, 0\n"
                                "CExtPrm 5, 4, -2980, 0\n"
                                "CExtPrm 5, 5, 10, 0\n"
                                "CExtPrm 5, 6, 4, 0\n"
                                "CExtPrm 5, 7, -3000, 0\n"
                                "CExtPrm 5, 8, 3000, 0\n"
                                ":Idle\n"
                                "Wait 1\n"
                                "Jump \"Idle\"\n",
                                kFirstDrawn + 2);
  ASSERT_EQ(r.regs.size(), 5000u);
  ASSERT_FALSE(r.rgb.empty());
  EXPECT_EQ(r.Count(0xFF0000), 40);
  int left = 800, right = -1;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (r.Px(x, y) == 0xFF0000) left = std::min(left, x), right = std::max(right, x);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 19);
}

}  // namespace
