// Whole-engine runs of Shift-JIS script sources through qex-headless: the
// start script is compiled on load, runs, and leaves its results in the
// registers; the second run loads the compiled file the first one wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "script" / "scripts";

struct RunResult {
  bool ran = false;
  std::vector<int32_t> regs;
};

struct RegExpect {
  int reg;
  int32_t value;
};

void ExpectRegs(const RunResult& r, const std::vector<RegExpect>& want, const std::string& what) {
  ASSERT_TRUE(r.ran) << what;
  for (const RegExpect& w : want) EXPECT_EQ(r.regs[w.reg], w.value) << what << ": register " << w.reg;
}

std::string StringReg(const RunResult& r, int reg) { return headless::RegString(r.regs, reg); }

class CompilerEndToEnd : public headless::HeadlessTest {
 protected:
  // Runs the start script of the test's game folder.
  RunResult RunScript(int frames) {
    RunResult result;
    result.ran = RunGame(frames);
    result.regs = regs_;
    return result;
  }
  // Runs `script` as the start script of an otherwise empty game folder,
  // from its source and then from the compiled file the first run wrote.
  void RunTwice(const std::string& script, const std::vector<RegExpect>& want, void (*more)(const RunResult&)) {
    const fs::path& game = NewGame("qex_compiler_e2e", script, kScripts / script);
    const RunResult first = RunScript(4);
    ExpectRegs(first, want, script + " from source");
    if (more && first.ran) more(first);
    // The compiled file written on the first load is used on the second.
    ASSERT_TRUE(fs::exists(game / "ScrBin" / "_system.qvx")) << script;
    fs::remove(game / "Script" / "_system.qvs");
    const RunResult second = RunScript(4);
    ExpectRegs(second, want, script + " compiled");
    if (second.ran) {
      EXPECT_EQ(first.regs, second.regs);
    }
  }
};

TEST_F(CompilerEndToEnd, PrecedenceAssociativityAndFolding) {
  RunTwice("compiler_expressions.qvs",
           {{100, 7}, {101, 5}, {102, 0}, {103, 26}, {104, 8}, {105, 11}, {106, 6}, {107, 0},
            {108, 1}, {109, 0}, {110, 9}, {111, 9}, {112, 21}, {113, -3}, {114, -1}, {115, 2147483640},
            {120, 7}, {121, 5}, {122, 0}, {123, 8}, {124, 6}, {125, 21}, {126, 1}, {127, 9}, {128, 9}},
           nullptr);
}

TEST_F(CompilerEndToEnd, NumbersStringsLocalsAndIndexedRegisters) {
  RunTwice("compiler_values.qvs",
           {{130, 8}, {131, 16}, {132, -1}, {133, INT32_MIN}, {134, INT32_MIN}, {135, 12345},
            {140, 6}, {153, 77}, {160, 77}, {161, 5}, {162, 8}, {173, 44}},
           [](const RunResult& r) {
             EXPECT_EQ(StringReg(r, 200), "a\"b\nc");
             EXPECT_EQ(StringReg(r, 210), "\x82\xA0\\\x82\xA2");
             EXPECT_EQ(StringReg(r, 220), "xqy");
           });
}

}  // namespace
