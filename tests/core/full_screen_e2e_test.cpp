// Full screen is remembered between runs: the global file keeps it, and the
// next run starts in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "core" / "scripts";
const fs::path kAltEnter = fs::path(QEX_SOURCE_DIR) / "tests" / "core" / "data" / "alt_enter.txt";

TEST(FullScreenEndToEnd, RememberedBetweenRuns) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = headless::MakeGame("qex_full_screen");
  headless::AddStartScript(game, kScripts / "remembers_full_screen.qvs");
  const std::string alt_enter = "--input " + kAltEnter.string();

  std::vector<int32_t> r = headless::RunForRegs(game, 100, alt_enter);
  ASSERT_EQ(r.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(r[215], 0) << "a first run starts in a window";
  EXPECT_EQ(r[31], 1) << "and Alt+Enter switched the display";
  EXPECT_TRUE(fs::exists(game / "ZAVU_gbl.dat"));

  r = headless::RunForRegs(game, 100);
  ASSERT_EQ(r.size(), 5000u);
  EXPECT_EQ(r[215], 1) << "the run that ended in full screen left it in the global file";

  // This run starts in full screen, so Alt+Enter goes back to a window, and
  // the next run finds that.
  headless::RunForRegs(game, 100, alt_enter);
  r = headless::RunForRegs(game, 100);
  ASSERT_EQ(r.size(), 5000u);
  EXPECT_EQ(r[215], 0);
  fs::remove_all(game);
}

}  // namespace
