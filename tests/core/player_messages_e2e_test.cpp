// What a player reads on the terminal when qex cannot do what it should: no
// game in its folder, a second copy started, no sound device. The real
// program runs here, on SDL's dummy video driver, in a folder of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kQex = fs::path(QEX_BINARY_DIR) / "game" / "qex";

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PlayerMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kQex)) GTEST_SKIP() << "no qex built";
    game_ = headless::MakeGame("qex_player_messages");
    fs::copy_file(kQex, game_ / "qex");
    // A lock folder of this test's own: no other qex of the machine counts.
    fs::create_directories(game_ / "run");
    fs::permissions(game_ / "run", fs::perms::owner_all);
  }
  void TearDown() override {
    if (!game_.empty()) fs::remove_all(game_);
  }
  void AddGameThatEnds() {
    fs::create_directories(game_ / "Script");
    std::ofstream(game_ / "Script" / "_system.qvs") << ":Main\nGameEnd 0\n";
  }
  // Runs qex with no screen to ask on; its exit status, stderr in err_.
  int RunQex(const std::string& audio_driver, const std::string& extra_env = "") {
    const std::string command = "cd '" + game_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QEX_DEBUG " +
                                "XDG_RUNTIME_DIR='" + (game_ / "run").string() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + audio_driver + " " + extra_env +
                                " timeout 60 ./qex 2> err.txt";
    const int status = std::system(command.c_str());
    err_ = headless::ReadText(game_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path game_;
  std::string err_;
};

TEST_F(PlayerMessages, NoGameInTheFolderSaysWhereItLooked) {
  EXPECT_EQ(RunQex("dummy"), 0x13);
  EXPECT_NE(err_.find("qex: " + game_.string() + ": no game here: looked for Script\\_system.qvs and "
                      "ScrBin\\_system.qvx"),
            std::string::npos)
      << err_;
}

TEST_F(PlayerMessages, ASecondCopySaysOneIsRunning) {
  AddGameThatEnds();
  setenv("XDG_RUNTIME_DIR", (game_ / "run").c_str(), 1);
  platform::LockFileInstanceGuard first;
  ASSERT_TRUE(first.Acquire("QUILTOR_GAMES_CLASS"));
  EXPECT_EQ(RunQex("dummy"), 1);
  EXPECT_NE(err_.find("qex: another qex is running already"), std::string::npos) << err_;
}

// Without a sound card the player reads one line; the sound libraries' own
// lines and the sound layer's internal one come only with QEX_DEBUG=1.
TEST_F(PlayerMessages, NoSoundDeviceIsOneLine) {
  AddGameThatEnds();
  for (const char* driver : {"no_such_driver", "alsa"}) {
    EXPECT_EQ(RunQex(driver), 0) << driver << "\n" << err_;
    if (std::string(driver) == "alsa" && Count(err_, "playing silently") == 0) continue;  // a sound card is there
    EXPECT_EQ(Count(err_, "qex: no sound device: playing silently\n"), 1) << driver << "\n" << err_;
    EXPECT_EQ(err_, "qex: no sound device: playing silently\n") << driver;
  }
  RunQex("no_such_driver", "QEX_DEBUG=1");
  EXPECT_NE(err_.find("DSLcreate : DirectSoundCreate error"), std::string::npos) << err_;
  EXPECT_EQ(Count(err_, "playing silently"), 1) << err_;
}

}  // namespace
