// Frame-exact waits through the whole engine: qex-headless runs a source start
// script for a given number of logic frames and the registers show where the
// main task stood when the run ended.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kHeadless = fs::path(QEX_BINARY_DIR) / "tools" / "qex-headless";
const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "script" / "scripts";

std::vector<int32_t> RunFrames(const fs::path& game, int frames) {
  const fs::path regs = game / "regs.bin";
  fs::remove(regs);
  const std::string command = kHeadless.string() + " --frames " + std::to_string(frames) + " --regs " +
                              regs.string() + " " + game.string() + " > " + (game / "out.txt").string() + " 2>&1";
  std::system(command.c_str());
  std::ifstream in(regs, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int32_t> reg;
  if (bytes.size() != 5000 * 4) return reg;
  reg.resize(5000);
  std::memcpy(reg.data(), bytes.data(), bytes.size());
  return reg;
}

TEST(WaitsEndToEnd, WaitThreeAndWaitOneEndOnTheirFrames) {
  if (!fs::exists(kHeadless)) GTEST_SKIP() << "no qex-headless";
  const fs::path game = fs::temp_directory_path() / ("qex_waits_e2e_" + std::to_string(getpid()));
  fs::remove_all(game);
  fs::create_directories(game / "Script");
  fs::copy_file(kScripts / "waits_frames.qvs", game / "Script" / "_system.qvs");
  struct Row {
    int frames;
    int32_t r100, r101, r102, r103;
  };
  // Frames 0-2 hold in Wait 3, frame 3 goes on and holds in Wait 1, frame 4 goes on.
  const Row rows[] = {{1, 1, 0, 0, 1}, {3, 1, 0, 0, 1}, {4, 1, 1, 0, 5}, {5, 1, 1, 1, 6}, {9, 1, 1, 1, 10}};
  for (const Row& row : rows) {
    const std::vector<int32_t> reg = RunFrames(game, row.frames);
    ASSERT_EQ(reg.size(), 5000u) << row.frames << " frames";
    EXPECT_EQ(reg[100], row.r100) << row.frames << " frames";
    EXPECT_EQ(reg[101], row.r101) << row.frames << " frames";
    EXPECT_EQ(reg[102], row.r102) << row.frames << " frames";
    EXPECT_EQ(reg[103], row.r103) << row.frames << " frames";
  }
  fs::remove_all(game);
}

}  // namespace
