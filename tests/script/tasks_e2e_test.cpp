// Tasks through the whole engine: scripts start tasks on characters and
// call across files, and the registers show what ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

// A task that makes its own character anew ends, as one that erases it does;
// the main task and the frame go on.
//   100  frames the main task ran      101  passes of the task
//   102  the task still runs (CAChk)   103  the character exists (CChk)
TEST(TasksEndToEnd, TaskThatRemakesItsOwnCharacterEnds) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  for (const char* make : {"CMake 5", "CMakeZ 5, 0, 0, 0, 1, 1, 0, 0, 0", "CErase 5"}) {
    const fs::path game = headless::MakeGame("qex_tasks_e2e", std::to_string(make[5]));
    headless::WriteFile(game, "Script/_system.qvs",
                        ":Main\n"
                        "CMake 5, 0, 0, 0, 1, 1, 0, 0, 0, 0\n"
                        "CAnime 5, \"T\"\n"
                        ":Loop\n"
                        "@100 = @100 + 1\n"
                        "CAChk 102, 5\n"
                        "CChk 103, 5\n"
                        "Wait 1\n"
                        "Jump \"Loop\"\n"
                        ":T\n"
                        "@101 = @101 + 1\n" +
                            std::string(make) +
                            "\n"
                            "Wait 1\n"
                            "Jump \"T\"\n");
    const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 10, 60);
    ASSERT_EQ(reg.size(), 5000u) << make << ": the run did not end";
    EXPECT_EQ(reg[100], 10) << make;
    EXPECT_EQ(reg[101], 1) << make;
    EXPECT_EQ(reg[102], 0) << make;
    EXPECT_EQ(reg[103], std::string(make) == "CErase 5" ? -1 : 5) << make;
    fs::remove_all(game);
  }
}

// Two scripts of one file name in two folders are two scripts, whichever
// is loaded first: each call runs its own, also when called again.
//   100  passes of Script\sub\x.qvs      101  passes of Script\x.qvs
TEST(TasksEndToEnd, CallsByFolderAndByBareNameRunTheirOwnScripts) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = headless::MakeGame("qex_tasks_e2e", "folders");
  headless::WriteFile(game, "Script/sub/x.qvs", ":A\n@100 = @100 + 1\nReturn\n");
  headless::WriteFile(game, "Script/x.qvs", ":A\n@101 = @101 + 1\nReturn\n");
  headless::WriteFile(game, "Script/_system.qvs",
                      ":Main\n"
                      "ExtCall \"sub\\\\x\", \"A\"\n"
                      "ExtCall \"x\", \"A\"\n"
                      "ExtCall \"sub\\\\x\", \"A\"\n"
                      "ExtCall \"x\", \"A\"\n"
                      ":Idle\n"
                      "Wait 1\n"
                      "Jump \"Idle\"\n");
  const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 3, 60);
  ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(reg[100], 2);
  EXPECT_EQ(reg[101], 2);
  fs::remove_all(game);
}

// A return entry keeps 31 bytes of its script's name: a caller loaded by a
// longer path is found again while it is loaded.
TEST(TasksEndToEnd, ReturnsToACallerWithALongName) {
  if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = headless::MakeGame("qex_tasks_e2e", "longname");
  headless::WriteFile(game, "Script/x.qvs", ":A\n@101 = @101 + 1\nReturn\n");
  headless::WriteFile(game, "Script/chapter_one_folder/the_first_long_scene.qvs",
                      ":Start\n"
                      "ExtCall \"x\", \"A\"\n"
                      "@102 = @102 + 1\n"
                      "ExtCall \"x\", \"A\"\n"
                      "@102 = @102 + 1\n"
                      ":Idle\n"
                      "Wait 1\n"
                      "Jump \"Idle\"\n");
  headless::WriteFile(game, "Script/_system.qvs",
                      ":Main\n"
                      "ExtJump \"chapter_one_folder\\\\the_first_long_scene\", \"Start\"\n");
  const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 3, 60);
  ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(reg[101], 2);
  EXPECT_EQ(reg[102], 2);
  fs::remove_all(game);
}

}  // namespace
