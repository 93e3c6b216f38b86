// Whole-engine run through qex-headless: a game folder whose only file is a
// compiled start script written from the file format; it stores registers
// and ends the program through register 10 while its Wait holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "tests/headless_run.h"
#include "tests/script/qvx_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace qvxtest;

constexpr uint16_t kSqrt = 49;   // %Sqrt(
constexpr uint16_t kWait = 122;  // Wait

using VMEngine = headless::HeadlessTest;

TEST_F(VMEngine, CompiledStartScriptRunsAndEndsThroughRegister10) {
  const fs::path& game = NewGame("qex_vm_engine");
  fs::create_directories(game / "ScrBin");

  QvxWriter w;
  w.Add({RegRef(90), Int(1), Cmd(kOpAssign, 1), End()});  // before the first label: never runs
  w.Label("start");
  w.Add({RegRef(100), Int(42), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(101), RegRef(100), Int(1), Cmd(kOpAddInfix, 1), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(102), Int(49), Cmd(kSqrt, 1), Cmd(kOpAssign, 1), End()});
  w.Add({RegRef(6000), Int(5), Cmd(kOpAssign, 1), End()});  // outside the file: stores nothing
  w.Add({RegRef(10), Int(1), Cmd(kOpAssign, 1), End()});
  w.Add({Int(1), Cmd(kWait, 1), End()});
  // The program ends through register 10 while the Wait holds: never reached.
  w.Add({RegRef(103), Int(1), Cmd(kOpAssign, 1), End()});
  const std::vector<uint8_t> bytes = w.Bytes();
  std::ofstream(game / "ScrBin" / "_system.qvx", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  int rc = headless::Run(game, 600);
  const std::string text = headless::ReadText(game / "out.txt");
  const std::vector<int32_t> reg = headless::ReadRegs(game);
  ASSERT_EQ(reg.size(), 5000u) << text;
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("exit 0x6820"), std::string::npos) << text;
  EXPECT_EQ(reg[90], 0);
  EXPECT_EQ(reg[100], 42);
  EXPECT_EQ(reg[101], 43);
  EXPECT_EQ(reg[102], 7);
  EXPECT_EQ(reg[10], 1);
  EXPECT_EQ(reg[103], 0);
}

}  // namespace
