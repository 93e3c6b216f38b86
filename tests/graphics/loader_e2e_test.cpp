// The picture loader through qex-headless: a character drawn every frame
// from a slot that is reloaded through the loader thread meanwhile.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/graphics/bmp_files.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(QEX_SOURCE_DIR) / "tests" / "graphics";

class LoaderEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
    game_ = headless::MakeGame("qex_loader_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(game_ / "Graph");
    headless::AddStartScript(game_, kData / "scripts" / "reload_drawn.qvs");
    WriteBmp32(game_ / "Graph" / "pa.bmp", 800, 600, 0xFFFF0000u);
    WriteBmp32(game_ / "Graph" / "pb.bmp", 800, 600, 0xFF0000FFu);
  }
  void TearDown() override {
    if (!game_.empty()) fs::remove_all(game_);
  }
  // One run of `frames` frames; the registers, with the page in `page`.
  std::vector<int32_t> RunOnce(int frames, std::vector<uint8_t>* page) {
    const fs::path png = game_ / "page.png";
    fs::remove(png);
    const int status = headless::Run(game_, frames, "--page " + png.string());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << headless::ReadText(game_ / "out.txt");
    if (page) *page = headless::ReadBytes(png);
    return headless::ReadRegs(game_);
  }
  fs::path game_;
};

// The reload runs its course with no fault (the sanitizer builds run this
// too): 30 reloads asked and every one arrived.
TEST_F(LoaderEndToEnd, ACharacterDrawsItsSlotWhileTheSlotIsReloaded) {
  const std::vector<int32_t> reg = RunOnce(300, nullptr);
  ASSERT_EQ(reg.size(), 5000u);
  EXPECT_EQ(reg[101], 30);
  EXPECT_EQ(reg[106], 30);
  EXPECT_NE(headless::ReadText(game_ / "out.txt").find("exit 0x6820"), std::string::npos);
}

// A queued picture released in a frame is in its slot when the next frame's
// script runs, in every run: the same registers and the same page each time.
TEST_F(LoaderEndToEnd, AQueuedPictureArrivesInTheSameFrameEveryRun) {
  std::vector<uint8_t> firstPage;
  const std::vector<int32_t> first = RunOnce(205, &firstPage);
  ASSERT_EQ(first.size(), 5000u);
  EXPECT_EQ(first[101], 21);
  EXPECT_EQ(first[106], 21);  // every reload arrived ...
  EXPECT_EQ(first[105], 21);  // ... one frame after it was asked
  EXPECT_EQ(first[107], 1);
  EXPECT_EQ(first[108], 1);   // the 21st reload asked for "pb"
  ASSERT_FALSE(firstPage.empty());
  for (int run = 1; run < 3; ++run) {
    std::vector<uint8_t> page;
    EXPECT_EQ(RunOnce(205, &page), first) << "run " << run;
    EXPECT_EQ(page, firstPage) << "run " << run;
  }
}

}  // namespace
