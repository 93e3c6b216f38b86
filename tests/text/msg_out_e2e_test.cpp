// Message output through qex-headless: a script types text at several
// delays while a logger task records, every frame, how far the text has
// come; page waits are ended by clicks and Enter from an input file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "graphics/picture_decode.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(QEX_SOURCE_DIR) / "tests" / "text";
constexpr int kUnit = 6;  // a half-width letter at the window's pitch of 12

class MsgOutEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
    game = headless::MakeGame("qex_msg_out_e2e");
    headless::AddStartScript(game, kData / "scripts" / "msg_timing.qvs");
    const fs::path input = kData / "data" / "msg_timing_input.txt";
    reg = headless::RunForRegs(game, 260, "--input " + input.string() + " --page " + (game / "page.png").string());
    ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
    ASSERT_EQ(reg[199], 1) << "the script did not reach its end";
  }
  void TearDown() override { fs::remove_all(game); }

  // Units typed by the end of frame f.
  int Units(int f) const { return reg[1000 + f] / kUnit; }

  fs::path game;
  std::vector<int32_t> reg;
};

TEST_F(MsgOutEndToEnd, UnitsAppearOnTheFramesTheDelayGives) {
  // 30 ms: the first unit on the third frame of the statement, then every
  // second frame, two units on the frame the remainder reaches the delay.
  const int s30 = reg[510];
  const int at30[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8};
  for (int i = 0; i < static_cast<int>(std::size(at30)); ++i) EXPECT_EQ(Units(s30 + i), at30[i]) << "frame +" << i;
  EXPECT_EQ(reg[511] - s30, 30) << "sixteen units at 30 ms";

  // 5 ms: nothing on the first frame, then 3, 3, 3, 3 and 4 units: 16 every five frames.
  const int s5 = reg[511], before = Units(s5 - 1) + 1;  // the last 30 ms unit came on the same frame
  const int at5[] = {0, 3, 6, 9, 12, 16, 19, 22, 25, 28};
  for (int i = 0; i < static_cast<int>(std::size(at5)); ++i)
    EXPECT_EQ(Units(s5 + i) - before, at5[i]) << "frame +" << i;

  EXPECT_EQ(reg[512] - s5, 10) << "the last four units come on the tenth frame";
  // Delay 0 and \w: the whole text in the frame the statement starts.
  EXPECT_EQ(reg[512], reg[513]);
  EXPECT_EQ(reg[513], reg[514]);
  EXPECT_EQ(Units(reg[514]), 16 + 32 + 5 + 5);
}

TEST_F(MsgOutEndToEnd, PausesAndPageWaits) {
  EXPECT_EQ(reg[515] - reg[514], 10) << "\\t10 lasts ten frames";
  EXPECT_EQ(reg[516], reg[515]) << "\\t0 ends at once";
  EXPECT_EQ(reg[517], 201) << "a click on frame 200 ends the page wait; the task goes on in the next frame";
  EXPECT_EQ(reg[518], 221) << "Enter on frame 220";
  EXPECT_EQ(reg[519], 230);
  EXPECT_EQ(reg[520], 231) << "a wait begun on the click's frame ends when its pulse is gone, without a second click";

  // The key-wait icon stays at the \WaitPos( position; the text is on the window's page.
  const std::vector<uint8_t> png = headless::ReadBytes(game / "page.png");
  int32_t bits = 0, w = 0, h = 0;
  ASSERT_EQ(PngGetInfo(png.data(), static_cast<uint32_t>(png.size()), &bits, &w, &h), 1);
  ASSERT_EQ(w, 800);
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  ASSERT_EQ(PngDecode(reinterpret_cast<uint8_t*>(px.data()), 4, w * 4, png.data(), static_cast<uint32_t>(png.size())), 1);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
  EXPECT_EQ(at(700, 500), 0xFF0000u);
  EXPECT_EQ(at(715, 515), 0xFF0000u);
  EXPECT_EQ(at(716, 516), 0x203040u);
  int inked = 0;
  for (int y = 400; y < 430; ++y)
    for (int x = 0; x < 50 * kUnit; ++x) inked += at(x, y) != 0x203040u;
  EXPECT_GT(inked, 500) << "text on the window's page";
  for (int y = 400; y < 430; ++y)
    for (int x = 70 * kUnit; x < 800; ++x) ASSERT_EQ(at(x, y), 0x203040u) << x << "," << y;
}

}  // namespace
