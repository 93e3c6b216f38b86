// Operators, functions and register commands in whole-engine runs: a script
// source is the start script of a game folder run by qex-headless, and the
// register dump shows what it stored.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "script" / "scripts";

class ScriptRun : public headless::HeadlessTest {
 protected:
  // Runs the script as _system.qvs; false when no register dump came out.
  bool Run(const std::string& script) {
    NewGame("qex_ops_e2e", script, kScripts / script);
    fs::create_directories(game_ / "Dat");
    std::ofstream(game_ / "Dat" / "table.txt", std::ios::binary) << "ABCDEFGHIJ";
    return RunGame(4);
  }
  std::string Str(int n) const { return headless::RegString(regs_, n); }
};

TEST_F(ScriptRun, OperatorsAndFunctions) {
  ASSERT_TRUE(Run("operators.qvs"));
  const struct {
    int reg;
    int32_t value;
  } want[] = {
      {300, -3}, {301, -1}, {302, 0}, {303, 0}, {304, INT32_MIN}, {305, 0}, {306, 1}, {307, 2},
      {308, -4}, {309, 2147483644}, {310, 0}, {2022, 9}, {311, 1}, {2023, 4}, {312, INT32_MAX},
      {313, 1}, {320, -3}, {321, 0}, {322, 0}, {323, INT32_MIN}, {324, 2}, {325, -4}, {326, 0},
      {327, 1}, {330, 3}, {331, 0}, {332, 100}, {333, -1}, {334, 0}, {335, 16383}, {336, 32767},
      {337, 0}, {338, 5}, {339, 0}, {340, 240}, {341, 0}, {342, 0}, {343, 0}, {344, 0}, {345, 1},
      {346, 1}, {347, 4},
  };
  for (const auto& w : want) EXPECT_EQ(regs_[w.reg], w.value) << "register " << w.reg;
}

TEST_F(ScriptRun, RegisterCommands) {
  ASSERT_TRUE(Run("register_commands.qvs"));
  EXPECT_EQ(Str(100), "abc");
  EXPECT_EQ(Str(102), "abcdef");
  EXPECT_EQ(Str(110), "00042");
  EXPECT_EQ(Str(113), "345");
  EXPECT_EQ(Str(115), "\x81\x7C\x82\x56");
  EXPECT_EQ(Str(118), "67291");
  EXPECT_EQ(Str(120), "5%");
  EXPECT_EQ(Str(123), "a5c");
  EXPECT_EQ(Str(126), "x-r300-007");
  EXPECT_EQ(regs_[1001], 42);
  EXPECT_EQ(regs_[1003], 42);
  EXPECT_EQ(regs_[1010], 7);
  EXPECT_EQ(regs_[1012], 7);
  EXPECT_EQ(regs_[1013], 0);
  EXPECT_EQ(regs_[1020], 3);
  EXPECT_EQ(Str(135), "cd");
  EXPECT_EQ(Str(140), "a\\\\b");
  EXPECT_EQ(regs_[1030], -1);
  EXPECT_EQ(regs_[1031], 3);
  EXPECT_EQ(regs_[1040], 1);
  EXPECT_EQ(regs_[1042], 3);
  EXPECT_EQ(regs_[4997], 5);
  EXPECT_EQ(regs_[4999], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&regs_[150]), 8), "ABCDEFGH");
  EXPECT_EQ(regs_[152], 0);
  EXPECT_EQ(regs_[160], 0);
}

// Headless runs seed both generators from the stand-in clock's calendar, so
// two runs of one game draw the same numbers.
TEST_F(ScriptRun, RandomNumbersAreTheSameInEveryHeadlessRun) {
  ASSERT_TRUE(Run("random_seed.qvs"));
  const std::vector<int32_t> first = regs_;
  // The second run starts in another second of the day on the real calendar.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_TRUE(Run("random_seed.qvs"));
  for (int n : {300, 301, 302}) EXPECT_EQ(regs_[n], first[n]) << "register " << n;
  EXPECT_NE(first[300], first[302]) << "the generator moves between draws";
}

}  // namespace
