// Whole-engine runs for the tests: a game folder under the temp folder,
// qex-headless run over it, and the register dump it leaves behind; and the
// base fixture of the whole-engine tests, HeadlessTest.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace headless {

namespace fs = std::filesystem;

inline const fs::path kHeadless = fs::path(QEX_BINARY_DIR) / "tools" / "qex-headless";
constexpr int kDumpRegs = 5000;  // registers in a dump

// An empty game folder, temp/<prefix>_<pid>[_<tag>]: test programs running
// side by side never share one.
inline fs::path MakeGame(const std::string& prefix, const std::string& tag = "") {
  const fs::path game =
      fs::temp_directory_path() / (prefix + "_" + std::to_string(getpid()) + (tag.empty() ? "" : "_" + tag));
  fs::remove_all(game);
  fs::create_directories(game);
  return game;
}

// Copies a script source in as the start script, Script\_system.qvs.
inline void AddStartScript(const fs::path& game, const fs::path& source) {
  fs::create_directories(game / "Script");
  fs::copy_file(source, game / "Script" / "_system.qvs");
}

// Runs qex-headless over the game for `frames` logic frames: the register
// dump goes to regs.bin (an old one is removed first), the program's output
// to out.txt, and `options` come before the folder. The shell's exit status.
inline int Run(const fs::path& game, int frames, const std::string& options = "") {
  const fs::path regs = game / "regs.bin";
  fs::remove(regs);
  std::string command = kHeadless.string() + " --frames " + std::to_string(frames) + " --regs " + regs.string();
  if (!options.empty()) command += " " + options;
  command += " " + game.string() + " > " + (game / "out.txt").string() + " 2>&1";
  return std::system(command.c_str());
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The registers the last run dumped; empty when there is no whole dump.
inline std::vector<int32_t> ReadRegs(const fs::path& game) {
  const std::vector<uint8_t> bytes = ReadBytes(game / "regs.bin");
  std::vector<int32_t> regs;
  if (bytes.size() != kDumpRegs * 4u) return regs;
  regs.resize(kDumpRegs);
  std::memcpy(regs.data(), bytes.data(), bytes.size());
  return regs;
}

inline std::vector<int32_t> RunForRegs(const fs::path& game, int frames, const std::string& options = "") {
  Run(game, frames, options);
  return ReadRegs(game);
}

// The NUL-ended string stored from register n on, never read past the dump.
inline std::string RegString(const std::vector<int32_t>& regs, int n) {
  const char* p = reinterpret_cast<const char*>(&regs[n]);
  return std::string(p, strnlen(p, (regs.size() - n) * 4));
}

// Writes a file of the game (a script source, a picture...) from bytes,
// its folders made as needed.
inline void WriteFile(const fs::path& game, const fs::path& name, const std::string& bytes) {
  fs::create_directories((game / name).parent_path());
  std::ofstream(game / name, std::ios::binary) << bytes;
}

// Run() for a test of a fault that may hang the engine inside a frame: the
// run is killed after `seconds` (the shell then reports status 124).
inline std::vector<int32_t> RunForRegsWithin(const fs::path& game, int frames, int seconds,
                                             const std::string& options = "") {
  const fs::path regs = game / "regs.bin";
  fs::remove(regs);
  std::string command = "timeout " + std::to_string(seconds) + " " + kHeadless.string() + " --frames " +
                        std::to_string(frames) + " --regs " + regs.string();
  if (!options.empty()) command += " " + options;
  command += " " + game.string() + " > " + (game / "out.txt").string() + " 2>&1";
  std::system(command.c_str());
  return ReadRegs(game);
}

// The base of the whole-engine fixtures: skips the test when qex-headless is
// not built, keeps the test's game folder and its last register dump, and
// removes the folder at the end unless the test failed (so that it can be
// looked at). A fixture's own SetUp calls this one first and returns when
// IsSkipped().
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kHeadless)) GTEST_SKIP() << "no qex-headless";
  }
  void TearDown() override {
    if (!HasFailure()) RemoveGame();
  }

  // A new empty game folder, MakeGame(prefix, tag); the test's last one goes.
  const fs::path& NewGame(const std::string& prefix, const std::string& tag = "") {
    RemoveGame();
    game_ = MakeGame(prefix, tag);
    return game_;
  }
  // The same with a script source as the start script.
  const fs::path& NewGame(const std::string& prefix, const std::string& tag, const fs::path& startScript) {
    NewGame(prefix, tag);
    AddStartScript(game_, startScript);
    return game_;
  }
  // Runs the game `frames` logic frames (Run); false when no whole register
  // dump came out. The registers are in regs_, the output in game_/out.txt.
  bool RunGame(int frames, const std::string& options = "") {
    regs_ = RunForRegs(game_, frames, options);
    return !regs_.empty();
  }
  std::string Output() const { return ReadText(game_ / "out.txt"); }
  void RemoveGame() {
    if (!game_.empty()) fs::remove_all(game_);
    game_.clear();
  }

  fs::path game_;
  std::vector<int32_t> regs_;
};

}  // namespace headless
