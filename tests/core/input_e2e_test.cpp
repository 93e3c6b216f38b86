// Whole-engine runs through qex-headless: an input file presses Enter and
// the start script records what it saw of it in registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "core" / "scripts";

bool Bound(const char* name) {
  CmdBindAll();
  int n = CmdFind(name);
  return n >= 0 && CmdTable[n].run != CmdEmptyRun;
}

class InputEndToEnd : public headless::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (IsSkipped()) return;
    if (!Bound("Wait") || !Bound("Jump")) GTEST_SKIP() << "Wait and Jump are not built yet";
  }
  // Runs the key script for 100 frames with Enter held from frame `press` for four frames.
  std::vector<int32_t> RunWithEnterAt(int press) {
    NewGame("qex_input_e2e", std::to_string(press), kScripts / "input_keys.qvs");
    std::ofstream(game_ / "input.txt") << press << " key 0x1C down\n" << press + 4 << " key 0x1C up\n";
    RunGame(100, "--input " + (game_ / "input.txt").string());
    return regs_;
  }
};

TEST_F(InputEndToEnd, EnterReachesTheScriptAsPressedOnceThenDown) {
  std::vector<int32_t> r = RunWithEnterAt(70);
  ASSERT_EQ(r.size(), 5000u) << "no register dump";
  const uint32_t enter = (1u << 4) | (1u << 8) | (1u << 27);
  EXPECT_GT(r[101], 60);               // the frame count when the press arrived
  EXPECT_EQ(uint32_t(r[102]), enter);  // %PADALL: Down
  EXPECT_EQ(uint32_t(r[103]), enter);  // Pressed
  EXPECT_EQ(uint32_t(r[104]), enter);  // raw Pressed
  EXPECT_EQ(uint32_t(r[105]), enter);  // Repeat fires with the press
  EXPECT_EQ(uint32_t(r[106]), enter);  // still held in the next frame
  EXPECT_EQ(r[107], 0);                // pressed only once
  EXPECT_EQ(r[108], 0);
}

// The first second after start-up is quiet: a press then never reaches the script.
TEST_F(InputEndToEnd, PressInTheQuietSecondAfterStartIsDropped) {
  std::vector<int32_t> r = RunWithEnterAt(10);
  ASSERT_EQ(r.size(), 5000u) << "no register dump";
  EXPECT_GT(r[100], 60);  // the script kept polling
  EXPECT_EQ(r[101], 0);   // and never saw the press
}

}  // namespace
