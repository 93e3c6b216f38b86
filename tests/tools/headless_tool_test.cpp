// qex-headless as a game maker's check in CI: its usage, the meaning of its
// last line, and a broken script failing every run, not only the first.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

// Takes the exit status out of what std::system returns. A process that died of a signal gives -1,
// which no test here expects.
int Status(int system_result) { return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : -1; }

TEST(HeadlessTool, HelpIsUsageOnStdout) {
  const fs::path out = fs::temp_directory_path() / ("qex_headless_help_" + std::to_string(getpid()));
  EXPECT_EQ(Status(std::system((headless::kHeadless.string() + " --help > " + out.string() + " 2>&1").c_str())), 0);
  const std::string text = headless::ReadText(out);
  // rfind from position 0 matches at the very start only, so nothing may be printed ahead of the
  // usage.
  EXPECT_EQ(text.rfind("usage: qex-headless", 0), 0u) << text;
  EXPECT_NE(text.find("--allow-errors"), std::string::npos);
  // An unknown option has its own status, 2, unlike the 0 of --help.
  EXPECT_EQ(Status(std::system((headless::kHeadless.string() + " --frobnicate > " + out.string() + " 2>&1").c_str())),
            2);
  fs::remove(out);
}

TEST(HeadlessTool, LastLineSaysWhatTheExitCodeMeans) {
  const fs::path game = headless::MakeGame("qex_headless_exit");
  fs::create_directories(game / "Script");
  std::ofstream(game / "Script" / "_system.qvs") << ":Main\nWait 1\nJump \"Main\"\n";
  EXPECT_EQ(Status(headless::Run(game, 5)), 0);
  // The whole output is compared, so a good run may print nothing but its exit line.
  EXPECT_EQ(headless::ReadText(game / "out.txt"), "exit 0x6820 (normal end)\n");
  // ScrBin goes too: a compiled script left there could still be loaded in place of its source.
  fs::remove_all(game / "Script");
  fs::remove_all(game / "ScrBin");
  // The failing status is the low byte of the printed code, 0xE813 giving 0x13, whereas the normal
  // end 0x6820 gives 0.
  EXPECT_EQ(Status(headless::Run(game, 5)), 0x13);
  const std::string text = headless::ReadText(game / "out.txt");
  EXPECT_NE(text.find("no game here"), std::string::npos) << text;
  EXPECT_NE(text.find("exit 0xE813 (the game did not start; stderr says why)\n"), std::string::npos) << text;
  fs::remove_all(game);
}

TEST(HeadlessTool, ACompileErrorFailsEveryRun) {
  const fs::path game = headless::MakeGame("qex_headless_broken");
  fs::create_directories(game / "Script");
  std::ofstream(game / "Script" / "_system.qvs") << ":Main\nFrobnicate 1\nWait 1\nJump \"Main\"\n";
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Status(headless::Run(game, 5)), 3) << run;
    EXPECT_NE(headless::ReadText(game / "out.txt").find("_system.qvs:2: Undefined command: Frobnicate\n"),
              std::string::npos)
        << run;
  }
  // The script is still broken; the option alone turns the status into 0.
  EXPECT_EQ(Status(headless::Run(game, 5, "--allow-errors")), 0);
  fs::remove_all(game);
}

// A script fault names its line whether the script was compiled in this run
// or loaded from its compiled file.
TEST(HeadlessTool, AFaultNamesItsLineFromTheCompiledFileToo) {
  const fs::path game = headless::MakeGame("qex_headless_fault");
  fs::create_directories(game / "Script");
  std::ofstream(game / "Script" / "_system.qvs") << ":Main\n@1 = 1\n\nJump \"Nowhere\"\nWait 100\n";
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Status(headless::Run(game, 5, "--answer 1")), 0) << run;
    EXPECT_NE(headless::ReadText(game / "out.txt").find("_system.qvs:4: Label label not found: Nowhere\n"),
              std::string::npos)
        << run << headless::ReadText(game / "out.txt");
    EXPECT_TRUE(fs::exists(game / "ScrBin" / "_system.qvx"));
  }
  fs::remove_all(game);
}

}  // namespace
