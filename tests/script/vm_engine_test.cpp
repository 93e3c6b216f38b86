// Whole-engine run through qex-headless: a game folder whose only file is a
// compiled start script written from the file format; it stores registers
// and ends the program through register 10 while its Wait holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "tests/script/qvx_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace qvxtest;

const fs::path kHeadless = fs::path(QEX_BINARY_DIR) / "tools" / "qex-headless";

constexpr uint16_t kSqrt = 49;   // %Sqrt(
constexpr uint16_t kWait = 122;  // Wait

TEST(VMEngine, CompiledStartScriptRunsAndEndsThroughRegister10) {
  if (!fs::exists(kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = fs::temp_directory_path() / ("qex_vm_engine_" + std::to_string(getpid()));
  fs::remove_all(game);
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

  const fs::path regs = game / "regs.bin";
  const fs::path out = game / "out.txt";
  const std::string command = kHeadless.string() + " --frames 600 --regs " + regs.string() + " " +
                              game.string() + " > " + out.string() + " 2>&1";
  int rc = std::system(command.c_str());
  std::ifstream in(regs, std::ios::binary);
  std::vector<char> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream log(out);
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_EQ(dump.size(), 5000u * 4) << text;
  std::vector<int32_t> reg(5000);
  std::memcpy(reg.data(), dump.data(), dump.size());
  EXPECT_EQ(rc, 0) << text;
  EXPECT_NE(text.find("exit 0x6820"), std::string::npos) << text;
  EXPECT_EQ(reg[90], 0);
  EXPECT_EQ(reg[100], 42);
  EXPECT_EQ(reg[101], 43);
  EXPECT_EQ(reg[102], 7);
  EXPECT_EQ(reg[10], 1);
  EXPECT_EQ(reg[103], 0);
  fs::remove_all(game);
}

}  // namespace
