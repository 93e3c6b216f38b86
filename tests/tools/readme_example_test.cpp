// The README's small game, as a new user would make it: its script taken
// from the README, packed with qex-pack as the README packs, and checked with
// qex-headless as the README checks a game in CI.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReadme = fs::path(QEX_SOURCE_DIR) / "README.md";
const fs::path kPack = fs::path(QEX_BINARY_DIR) / "tools" / "qex-pack";

// std::system returns a wait status, whose exit code is only meaningful after a normal exit. A
// command ended by a signal gives -1, so the comparisons with 0 fail.
int Status(int system_result) { return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : -1; }

// The code block that follows the README's example marker.
std::string ExampleScript() {
  const std::string readme = headless::ReadText(kReadme);
  size_t at = readme.find("<!-- example game");
  if (at == std::string::npos) return "";
  // Only a fence directly followed by a newline matches, so the example block must open without a
  // language name.
  at = readme.find("```\n", at);
  if (at == std::string::npos) return "";
  at += 4;
  const size_t end = readme.find("```", at);
  return end == std::string::npos ? "" : readme.substr(at, end - at);
}

TEST(ReadmeExample, MakesPacksAndChecksASmallGame) {
  const std::string script = ExampleScript();
  ASSERT_NE(script.find(":Main"), std::string::npos) << "no example game in the README";
  const fs::path root = headless::MakeGame("qex_readme_example");
  fs::create_directories(root / "MySrc" / "Script");
  fs::create_directories(root / "MySrc" / "Graph");
  fs::create_directories(root / "MySrc" / "Sound");
  fs::create_directories(root / "MyGame");
  // The temporary stream is closed at the end of this statement, so the script is fully on disk
  // before qex-pack reads it.
  std::ofstream(root / "MySrc" / "Script" / "_system.qvs", std::ios::binary) << script;
  fs::copy_file(fs::path(QEX_SOURCE_DIR) / "sample" / "Graph" / "title.png", root / "MySrc" / "Graph" / "back.png");
  fs::copy_file(fs::path(QEX_SOURCE_DIR) / "tests" / "sound" / "data" / "tone_long.ogg",
                root / "MySrc" / "Sound" / "tune.ogg");
  // The shell enters the game folder first, which lets the pack commands use relative paths. The
  // wildcards stay outside the quotes so that the shell expands them.
  const std::string cd = "cd '" + root.string() + "' && '" + kPack.string() + "' ";
  ASSERT_EQ(Status(std::system((cd + "create MyGame/ZAVU_Sys.fpk --prefix 'Script/' MySrc/Script/*").c_str())), 0);
  ASSERT_EQ(Status(std::system((cd + "create MyGame/ZAVU_Grp.fpk --prefix 'Graph/' MySrc/Graph/*").c_str())), 0);
  ASSERT_EQ(Status(std::system((cd + "create MyGame/ZAVU_Snd.fpk --prefix 'Sound/' MySrc/Sound/*").c_str())), 0);

  const fs::path game = root / "MyGame";
  EXPECT_EQ(Status(headless::Run(game, 250,
                                       "--page " + (game / "page.png").string() + " --audio " +
                                           (game / "a.wav").string())),
            0)
      << headless::ReadText(game / "out.txt");
  const std::vector<int32_t> r = headless::ReadRegs(game);
  // Stops the test here on a short dump, before the fixed indexes below are used.
  ASSERT_EQ(r.size(), 5000u);
  EXPECT_EQ(r[100], 320) << "the picture's width";
  EXPECT_EQ(r[101], 240);
  EXPECT_EQ(r[116], 232) << "the square went across, came round and is on its way again";
  EXPECT_EQ(headless::ReadText(game / "out.txt"), "exit 0x6820 (normal end)\n");
  // The tune sounds: the mixed output after the quiet first second is not silent.
  const std::vector<uint8_t> wav = headless::ReadBytes(game / "a.wav");
  // 44 header bytes plus three seconds of 4-byte stereo frames at 44100 Hz make 529244 bytes.
  ASSERT_GT(wav.size(), 44u + 4u * 44100u * 3u);
  int peak = 0;
  // Starts two seconds in and takes one 16-bit sample per step, left and right alike. The low byte
  // comes first and the cast restores the sign: bytes 18 FC become 0xFC18, which is -1000.
  for (size_t i = 44 + 4 * 44100 * 2; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(wav[i] | wav[i + 1] << 8))));
  EXPECT_GT(peak, 1000) << "the tune is heard";
  // Not reached after a failed ASSERT, so the game's files then stay on disk.
  fs::remove_all(root);
}

}  // namespace
