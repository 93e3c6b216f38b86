/*
 * Runs WinMain inside the test process, from its first checks to its exit code, with the program
 * path, instance guard and COM replaced by fakes that record calls or refuse them. The fixture
 * writes a start script and installs the fakes; a per-frame hook then sends Alt+F4 to the main
 * window at a chosen frame, which is what ends the loop. The failure tests spoil one start-up step
 * and compare the exit code, the fakes' counters and the window's call list with how far the run
 * should have got.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/entry.h"
#include "engine_fixture.h"
#include "graphics/display.h"
#include "platform/process.h"

namespace {

// Recording fakes of the process services.
struct FakeGuard : platform::InstanceGuard {
  bool Acquire(const char* name) override {
    // Recorded before the answer, so a refused run leaves the name here too.
    asked = name;
    return grant;
  }
  bool grant = true;
  std::string asked;
};

struct FakeCom : platform::Com {
  int32_t Initialize() override {
    ++inits;
    return result;
  }
  void Uninitialize() override { ++uninits; }
  int32_t result = 0;
  int inits = 0, uninits = 0;
};

int64_t end_at_frame = 0;
// WinMain does its own start-up, so the never-ending Wait is bound from the hook, at frame 0.
void EndAt(int64_t n) {
  // The start script's Wait holds the main task until the run ends.
  if (n == 0) CmdBindRun("Wait", WaitForEver);
  // With end_at_frame 10, frames 0 to 9 finish and the close comes in the hook of frame 10, which
  // is not counted: AppLogicFrameCount stays at 10. The >= repeats the close if a later frame
  // still runs.
  if (n >= end_at_frame) WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_F4, 0);
}

class EntryTest : public EngineTest {
 protected:
  void SetUp() override {
    // Must come first: it makes game_dir_, which the script and the program path need, and
    // installs the clock that is replaced below.
    EngineTest::SetUp();
    WriteStartScript();
    process_ = std::make_unique<platform::FixedProcessInfo>(game_dir_ + "/qex");
    platform::SetProcessInfo(process_.get());
    platform::SetInstanceGuard(&guard);
    platform::SetCom(&com);
    // The loop's sleeps must reach the next frame, as in headless runs.
    platform::SetClock(&stepping_clock);
    end_at_frame = 10;
    AppLogicFrameHook = EndAt;
  }
  void TearDown() override {
    // The fakes are members of this fixture, so the platform must drop its pointers before they
    // are destroyed.
    platform::SetProcessInfo(nullptr);
    platform::SetInstanceGuard(nullptr);
    platform::SetCom(nullptr);
    EngineTest::TearDown();
  }
  int32_t Run(void* previous = nullptr) { return WinMain(nullptr, previous, "ignored -x", 1); }

  FakeGuard guard;
  FakeCom com;
  platform::SteppingClock stepping_clock;
  std::unique_ptr<platform::FixedProcessInfo> process_;
};

TEST_F(EntryTest, NormalRunOpensTheWindowRunsAndCleansUp) {
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(guard.asked, "QUILTOR_GAMES_CLASS");
  EXPECT_EQ(com.inits, 1);
  EXPECT_EQ(com.uninits, 1);
  // The working folder and the file base both come from the program path, game_dir_/qex, with its
  // last part removed.
  EXPECT_EQ(process_->current, game_dir_);
  EXPECT_EQ(FileBaseDir.native, game_dir_);
  EXPECT_EQ(window.title, "QEX");
  EXPECT_EQ(window.client_width, 800);
  EXPECT_EQ(window.client_height, 600);
  EXPECT_EQ(AppLogicFrameCount, 10);
  EXPECT_EQ(AppRunning, 0);
  EXPECT_EQ(Reg[10], 1);
  EXPECT_NE(WheelMsgId, 0u);
  // Created hidden, shown by the engine start, hidden by the shutdown, then gone.
  std::vector<std::string> calls = window.calls;
  auto at = [&](const char* what) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == what) return static_cast<int>(i);
    return -1;
  };
  ASSERT_EQ(at("create"), 0);
  EXPECT_LT(at("windowed"), at("show"));
  EXPECT_LT(at("show"), at("hide"));
  EXPECT_EQ(calls.back(), "destroy");
}

TEST_F(EntryTest, SecondInstanceGetsOneWithoutAWindow) {
  guard.grant = false;
  EXPECT_EQ(Run(), kExitSecondInstance);
  EXPECT_TRUE(window.calls.empty());
  // A refused run ends before COM is touched, so there is nothing to uninitialize.
  EXPECT_EQ(com.inits, 0);
  guard.grant = true;
  // Even with the guard granted, a non-null previous instance is enough to refuse the run.
  int previous = 0;
  EXPECT_EQ(Run(&previous), kExitSecondInstance);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(EntryTest, FailedComEndsBeforeAnythingElse) {
  com.result = -1;
  EXPECT_EQ(Run(), kExitComFailed);
  // A failed Initialize must not be paired with an Uninitialize.
  EXPECT_EQ(com.uninits, 0);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(EntryTest, UnknownProgramFolderFailsTheProbe) {
  platform::FixedProcessInfo nowhere("");
  platform::SetProcessInfo(&nowhere);
  EXPECT_EQ(Run(), kExitSysInfoFailed);
  // COM had already started here, so this early exit still has to release it.
  EXPECT_EQ(com.uninits, 1);
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(EntryTest, MissingStartScriptGivesE813) {
  std::filesystem::remove_all(game_dir_ + "/ScrBin");
  EXPECT_EQ(Run(), kExitStartupFailed);
  EXPECT_EQ(com.uninits, 1);
  EXPECT_EQ(AppLogicFrameCount, 0);
}

TEST_F(EntryTest, ScriptEndingEndsTheProgram) {
  // Without the never-ending Wait, the start script's Wait 1 holds the first
  // frame and the main task ends in the second.
  AppLogicFrameHook = nullptr;
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(AppLogicFrameCount, 1);
  EXPECT_EQ(AppQuitting, 1);
  EXPECT_EQ(window.calls.back(), "destroy");
}

TEST_F(EntryTest, FailedWindowGivesE812AndCleansUp) {
  window.fail_create = true;
  EXPECT_EQ(Run(), kExitWindowFailed);
  EXPECT_EQ(com.uninits, 1);
  EXPECT_EQ(MainWnd, nullptr);
  EXPECT_EQ(AppLogicFrameCount, 0);
}

TEST_F(EntryTest, StartsInFullScreenAndEndsInAWindowKeepingTheChoice) {
  IGblFlgOn(21);
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(window.calls[1], "move");
  EXPECT_EQ(window.calls[2], "full");
  // Flag 21 and the live FullScreenFlag part ways here: closing changes the display but not the
  // stored choice.
  EXPECT_EQ(FullScreenFlag, 0);  // the close switched to a window
  EXPECT_EQ(IGblFlgTest(21), 1);  // and the next run starts in full screen again
}

TEST_F(EntryTest, SettingsFromTheGlobalValues) {
  // Start-up writes the defaults over whatever was there.
  IGblValWrite(31, 5);
  IGblValWrite(32, 0);
  EXPECT_EQ(Run(), kExitNormal);
  EXPECT_EQ(Reg[8], 0);
  EXPECT_EQ(Reg[9], 1);
  EXPECT_EQ(Reg[11], 0);
  EXPECT_EQ(IGblFlgTest(11), 1);
}

// Apart from the normal end, the status is the low byte of the code: E812, the failed window,
// gives 0x12.
TEST(ExitStatus, NormalEndIsZeroOthersTheLowByte) {
  EXPECT_EQ(ExitStatus(kExitNormal), 0);
  EXPECT_EQ(ExitStatus(kExitSecondInstance), 1);
  EXPECT_EQ(ExitStatus(kExitComFailed), 0x10);
  EXPECT_EQ(ExitStatus(kExitSysInfoFailed), 0x11);
  EXPECT_EQ(ExitStatus(kExitWindowFailed), 0x12);
  EXPECT_EQ(ExitStatus(kExitStartupFailed), 0x13);
}


}  // namespace
