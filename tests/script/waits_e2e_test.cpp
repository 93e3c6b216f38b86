// Frame-exact waits through the whole engine: qex-headless runs a source start
// script for a given number of logic frames and the registers show where the
// main task stood when the run ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "script" / "scripts";

using WaitsEndToEnd = headless::HeadlessTest;

TEST_F(WaitsEndToEnd, WaitThreeAndWaitOneEndOnTheirFrames) {
  NewGame("qex_waits_e2e", "", kScripts / "waits_frames.qvs");
  struct Row {
    int frames;
    int32_t r100, r101, r102, r103;
  };
  // Frames 0-2 hold in Wait 3, frame 3 goes on and holds in Wait 1, frame 4 goes on.
  const Row rows[] = {{1, 1, 0, 0, 1}, {3, 1, 0, 0, 1}, {4, 1, 1, 0, 5}, {5, 1, 1, 1, 6}, {9, 1, 1, 1, 10}};
  for (const Row& row : rows) {
    ASSERT_TRUE(RunGame(row.frames)) << row.frames << " frames";
    const std::vector<int32_t>& reg = regs_;
    EXPECT_EQ(reg[100], row.r100) << row.frames << " frames";
    EXPECT_EQ(reg[101], row.r101) << row.frames << " frames";
    EXPECT_EQ(reg[102], row.r102) << row.frames << " frames";
    EXPECT_EQ(reg[103], row.r103) << row.frames << " frames";
  }
}

}  // namespace
