// qex-headless ends a run with the commands the game ran that the system does
// not carry out, by name and how often.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

using HeadlessTally = headless::HeadlessTest;

std::vector<std::string> TallyLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("qex-headless: not carried out:", 0) == 0) lines.push_back(line);
  return lines;
}

TEST_F(HeadlessTally, UnhandledCommandsAreListedMostUsedFirstWithoutTheBlockMarkers) {
  NewGame("qex_tally", "", fs::path(QEX_SOURCE_DIR) / "tests" / "tools" / "scripts" / "unhandled.qvs");
  ASSERT_TRUE(RunGame(5));
  EXPECT_EQ(regs_[100], 1);
  EXPECT_EQ(regs_[101], 1);  // the script went on past every unhandled command
  const std::string out = Output();
  // Equal counts keep the table's order; EndIf and EndSwitch are not listed.
  const std::vector<std::string> want = {
      "qex-headless: not carried out: DebugS (3 times)",
      "qex-headless: not carried out: DebugV (1 time)",
      "qex-headless: not carried out: MdlInit (1 time)",
  };
  EXPECT_EQ(TallyLines(out), want) << out;
  // The tally comes before the exit line, which stays the last.
  EXPECT_NE(out.find("(1 time)\nexit 0x"), std::string::npos) << out;
}

TEST_F(HeadlessTally, ARunThatUsesOnlyHandledCommandsListsNothing) {
  const fs::path& game = NewGame("qex_tally_none");
  fs::create_directories(game / "Script");
  std::ofstream(game / "Script" / "_system.qvs") << ":Main\n@100 = 1\nIf2 1\n@101 = 1\nEndIf\n:Idle\nWait 1\nJump \"Idle\"\n";
  ASSERT_TRUE(RunGame(3));
  EXPECT_EQ(regs_[101], 1);
  EXPECT_TRUE(TallyLines(Output()).empty()) << Output();
}

}  // namespace
