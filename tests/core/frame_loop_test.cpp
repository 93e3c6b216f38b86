/*
 * Checks how the frame loop turns elapsed time into logic frames, and how a pass runs and draws
 * them. FrameCatchUp gets its lags from a table, FramePass reads a clock set by hand, and AppFrame
 * is called directly with a hook that sees each logic frame and can change engine state in the
 * middle of a pass. The three share engine globals, which the fixture resets around each test. A
 * reset engine opens with a quiet period of 63 frames, so tests that count frames clear
 * DisplaySwitched first.
 */
#include <vector>

#include "core/app.h"
#include "engine_fixture.h"
#include "graphics/layer.h"
#include "saves/skip.h"
#include "tests/headless_run.h"
#include "tests/saves/counting_file_system.h"

namespace {

// The new lag, elapsed - period, goes into ring[index], and the sum of all eight lags decides. At
// -period or lower no frame runs; between that and +period one runs and the ring stays. From
// +period up, the result is 1 plus sum / period rounded up, and the ring is cleared except for the
// rounding remainder at index. The limit and the ratio rule change only the number of frames, not
// the ring.
struct CatchUpCase {
  const char* name;
  std::vector<int32_t> ring;  // the eight lags before the pass
  int32_t index;
  int32_t elapsed, period, most;
  int32_t logic_frames, logic_ms, draw_ms;  // the last pass's costs
  int32_t frames;                           // expected result
  std::vector<int32_t> ring_after;
};

// First row: 56 - 16 = 40, which is 3 periods rounded up, so 1 + 3 = 4 frames and 40 - 48 = -8
// stays. Ratio rule: 10 ms over 2 logic frames is 5 each, more than the 4 ms draw, so one frame is
// forced; 16 over 2 is 8, not more than 8, so the rule stays out. Last row: lag 984 is 62 periods
// rounded up, 63 frames are cut to 8, yet the ring keeps just 984 - 992 = -8.
const CatchUpCase kCatchUpCases[] = {
    {"worked example: 56 ms gives 4 and leaves -8", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 56, 16, 8, 0, 0, 0, 4,
     {-8, 0, 0, 0, 0, 0, 0, 0}},
    {"on time runs one", {0, 0, 0, 0, 0, 0, 0, 0}, 3, 16, 16, 8, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"small lags below a period run one and stay", {5, 0, 0, 0, 0, 0, 0, 0}, 1, 20, 16, 8, 0, 0, 0, 1,
     {5, 4, 0, 0, 0, 0, 0, 0}},
    {"lags adding to a period catch up and clear the ring", {6, 6, 0, 0, 0, 0, 0, 0}, 2, 20, 16, 8, 0, 0, 0, 2,
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ahead by a whole period runs none", {-20, 0, 0, 0, 0, 0, 0, 0}, 1, 16, 16, 8, 0, 0, 0, 0,
     {-20, 0, 0, 0, 0, 0, 0, 0}},
    {"fast-forward sum of exactly -8 runs none", {0, -8, 0, 0, 0, 0, 0, 0}, 0, 8, 8, 32, 0, 0, 0, 0,
     {0, -8, 0, 0, 0, 0, 0, 0}},
    {"the ratio rule forces one over none", {0, -8, 0, 0, 0, 0, 0, 0}, 0, 8, 8, 32, 2, 10, 4, 1,
     {0, -8, 0, 0, 0, 0, 0, 0}},
    {"the ratio rule forces one over many", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 56, 16, 8, 1, 9, 8, 1,
     {-8, 0, 0, 0, 0, 0, 0, 0}},
    {"logic as costly as drawing is not forced", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 56, 16, 8, 2, 16, 8, 4,
     {-8, 0, 0, 0, 0, 0, 0, 0}},
    {"CatchUpMax 1 at normal speed", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 56, 16, 1, 0, 0, 0, 1,
     {-8, 0, 0, 0, 0, 0, 0, 0}},
    {"CatchUpMax 1 in fast-forward allows four", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 100, 8, 4, 0, 0, 0, 4,
     {-4, 0, 0, 0, 0, 0, 0, 0}},
    {"time cut off by the limit is dropped", {0, 0, 0, 0, 0, 0, 0, 0}, 7, 1000, 16, 8, 0, 0, 0, 8,
     {0, 0, 0, 0, 0, 0, 0, -8}},
};

// GoogleTest finds this by argument type and prints the row's name when a case fails.
void PrintTo(const CatchUpCase& c, std::ostream* os) { *os << c.name; }

class CatchUpTest : public EngineTest, public ::testing::WithParamInterface<CatchUpCase> {};

TEST_P(CatchUpTest, DecidesFramesAndKeepsTheLag) {
  const CatchUpCase& c = GetParam();
  for (int i = 0; i < 8; ++i) FrameLagRing[i] = c.ring[static_cast<size_t>(i)];
  FrameLagIndex = c.index;
  PassLogicFrames = c.logic_frames;
  PassLogicMs = c.logic_ms;
  PassDrawMs = c.draw_ms;
  EXPECT_EQ(FrameCatchUp(5000, c.elapsed, c.period, c.most), c.frames);
  EXPECT_EQ(std::vector<int32_t>(FrameLagRing, FrameLagRing + 8), c.ring_after);
  // The index wraps at eight: the row that starts at 7 ends at 0.
  EXPECT_EQ(FrameLagIndex, (c.index + 1) % 8);
  EXPECT_EQ(FrameLastMs, 5000);
}

INSTANTIATE_TEST_SUITE_P(Table, CatchUpTest, ::testing::ValuesIn(kCatchUpCases),
                         [](const ::testing::TestParamInfo<CatchUpCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // row's sentence cannot serve as one.
                           return "case" + std::to_string(info.index);
                         });

// One pass through the loop: sleeping, or the frame step with its speed.
struct PassCase {
  const char* name;
  uint32_t skip_word;
  int32_t reg150;
  int32_t elapsed;
  uint32_t slept;       // how far the clock moved
  int32_t frames;       // AppFrame's argument, -1 when it was not called
  int32_t vsync;        // set by every pass from its speed
};

// The period is 16 ms at normal speed and 8 ms in fast-forward. A pass that comes too early sleeps
// period - elapsed - 1: after 10 ms that is 5, after 15 ms it is 0. With register 150 set, 8 ms is
// early again and sleeps 7.
const PassCase kPassCases[] = {
    {"15 ms sleeps nothing and runs nothing", 0, 0, 15, 0, -1, 1},
    {"10 ms sleeps the rest less one", 0, 0, 10, 5, -1, 1},
    {"16 ms runs one frame with vsync", 0, 0, 16, 0, 1, 1},
    {"skip mode halves the period", 0x400, 0, 8, 0, 1, 0},
    {"register 150 forbids fast-forward", 0x400, 1, 8, 7, -1, 1},
    {"a wrapped clock still measures the gap", 0, 0, 56, 0, 4, 1},
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassTest : public EngineTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassTest, SleepsOrRunsTheFrameStep) {
  const PassCase& c = GetParam();
  StartMachine();
  DisplaySwitched = 0;  // no quiet period in the way
  SkipWord = c.skip_word;
  Reg[150] = c.reg150;
  VsyncFlag = -1;
  // Starting at 2^32 - 20, the clock reads 36 after 56 ms. Only unsigned 32-bit subtraction still
  // gives 56, and so 4 frames; a plain signed comparison would see time run backwards.
  uint64_t start = c.frames == 4 ? (1ull << 32) - 20 : 1000;  // the last case straddles the wrap
  clock.SetMs(start + static_cast<uint64_t>(c.elapsed));
  FrameLastMs = static_cast<int32_t>(static_cast<uint32_t>(start));
  // AppFrame stores its argument in PassFrames, so -1 surviving the pass proves it was not called.
  PassFrames = -1;
  EXPECT_EQ(FramePass(), 0);
  EXPECT_EQ(clock.NowMs(), static_cast<uint32_t>(start + static_cast<uint64_t>(c.elapsed) + c.slept));
  EXPECT_EQ(PassFrames, c.frames);
  EXPECT_EQ(VsyncFlag, c.vsync);
  // A global left in skip mode would halve the period for later tests.
  SkipWord = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, PassTest, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST_F(EngineTest, PassEndsTheLoopOnQuit) {
  platform::PostQuitMessage(1);
  // FramePass returns 0 to go on, as the table above expects, and an exit code to leave the loop.
  EXPECT_EQ(FramePass(), kExitNormal);
}

// Records what AppFrame did per logic frame.
std::vector<int64_t> frames_seen;
// A plain function pointer takes only lambdas without captures, so actions reach test data through
// globals such as global_writes.
void (*frame_action)(int64_t) = nullptr;
void RecordFrame(int64_t n) {
  frames_seen.push_back(n);
  if (frame_action) frame_action(n);
}

class AppFrameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both globals outlive a test, so an earlier test's frames and action must not leak into this
    // one.
    frames_seen.clear();
    frame_action = nullptr;
    AppLogicFrameHook = RecordFrame;
    StartMachine();
  }
};

TEST_F(AppFrameTest, FirstPassOfTheProgramIsAQuietPeriodOf63Frames) {
  // The argument 1 is overridden by the quiet period, which uses up DisplaySwitched, so it happens
  // once.
  AppFrame(1);
  EXPECT_EQ(PassLogicFrames, 63);
  EXPECT_EQ(InputQuietFrames, 0);
  EXPECT_EQ(DisplaySwitched, 0);
  EXPECT_EQ(FrameShownFlag, 1);
  // The next pass runs what it is asked.
  AppFrame(3);
  EXPECT_EQ(PassLogicFrames, 3);
}

TEST_F(AppFrameTest, ReturnToTheForegroundStartsAQuietPeriod) {
  DisplaySwitched = 0;
  AppForeground = 1;
  // The quiet period starts on the change from 0 to 1 between these two words, not on being in the
  // foreground.
  AppForegroundPrev = 0;
  AppFrame(2);
  EXPECT_EQ(PassLogicFrames, 63);
  EXPECT_EQ(AppForegroundPrev, 1);
  AppFrame(2);
  EXPECT_EQ(PassLogicFrames, 2);  // still in the foreground: no new quiet period
}

TEST_F(AppFrameTest, NoFramesStillDraws) {
  DisplaySwitched = 0;
  FrameShownFlag = 0;
  AppFrame(0);
  EXPECT_EQ(PassLogicFrames, 0);
  EXPECT_TRUE(frames_seen.empty());
  EXPECT_EQ(FrameShownFlag, 1);
  // A negative count is treated like zero.
  AppFrame(-3);
  EXPECT_EQ(PassLogicFrames, 0);
}

TEST_F(AppFrameTest, Register10EndsTheProgramWithNothingDrawnAfter) {
  OpenWindow();
  DisplaySwitched = 0;
  frame_action = [](int64_t n) {
    if (n == 1) Reg[10] = 1;  // as a script would in the frame before
  };
  // 7 is a value the engine does not write here: 0 then means a logic frame cleared it, 1 that a
  // draw set it, and 7 that neither ran.
  FrameShownFlag = 7;
  AppFrame(4);
  // Frame 0 ran in full; the register set in the hook of frame 1 stopped that frame before it was
  // counted.
  EXPECT_EQ(PassLogicFrames, 1);
  EXPECT_EQ(FrameShownFlag, 0);  // cleared by the frame that ran, never set by a draw
  EXPECT_EQ(AppQuitting, 1);
  EXPECT_EQ(AppRunning, 0);  // the window procedure shut the engine down
  EXPECT_EQ(MainWnd, nullptr);
  EXPECT_FALSE(window.Exists());
  EXPECT_FALSE(DispatchAll());  // WM_QUIT is on its way
}

TEST_F(AppFrameTest, PassBreakEndsThePassAfterOneFrame) {
  DisplaySwitched = 0;
  frame_action = [](int64_t n) {
    if (n == 0) PassBreak = 1;
  };
  FrameShownFlag = 0;
  // The break set in frame 0 drops the other four frames but not the draw, and it is cleared for
  // the next pass. PassFrames still holds the 5 asked for.
  AppFrame(5);
  EXPECT_EQ(PassLogicFrames, 1);
  EXPECT_EQ(PassBreak, 0);
  EXPECT_EQ(FrameShownFlag, 1);
  EXPECT_EQ(PassFrames, 5);
}

TEST_F(AppFrameTest, SuspendedEngineRunsAndDrawsNothing) {
  DisplaySwitched = 0;
  EngineActive = 0;
  FrameShownFlag = 7;
  AppFrame(3);
  EXPECT_EQ(PassLogicFrames, 0);
  EXPECT_EQ(FrameShownFlag, 7);
}

TEST_F(AppFrameTest, DisplayResetRequestRebuildsTheDisplay) {
  OpenWindow();
  DisplaySwitched = 0;
  DisplayResetReq = 1;
  AppFrame(1);
  EXPECT_EQ(DisplayResetReq, 0);
  EXPECT_EQ(DisplaySwitching, 0);
  EXPECT_EQ(FullRedraw, 0);  // set for the draw, cleared after it
  EXPECT_TRUE(window.Shown());
}

// The global file as the frames leave it: flag n is bit n % 32 of the word at 6028 + 4 * (n / 32).
CountingFileSystem* global_writes = nullptr;
std::string global_file;
bool FlagOnDisk(int flag) {
  std::vector<uint8_t> file = headless::ReadBytes(global_file);
  // Flag 200 is in word 6, at 6028 + 24 = 6052; its bit 8 is in the next byte, 6053, as bit 0.
  const size_t at = 6028 + 4 * static_cast<size_t>(flag / 32) + static_cast<size_t>(flag % 32) / 8;
  // The size test comes first, so a missing or short file gives false and is never indexed.
  return file.size() == 9628 && (file[at] >> (flag % 8) & 1);
}

TEST_F(AppFrameTest, GlobalDataIsWrittenOnceAtEachFrameEndAndAtShutdown) {
  OpenWindow();
  DisplaySwitched = 0;
  CountingFileSystem counting("ZAVU_gbl.dat");
  global_writes = &counting;
  global_file = game_dir_ + "/ZAVU_gbl.dat";
  GblWriteEnable = 1;
  frame_action = [](int64_t n) {
    // Each earlier frame that changed something wrote once, and its changes are on disk.
    EXPECT_EQ(global_writes->writes, n < 3 ? n : 3) << n;
    if (n >= 1 && n <= 3) {
      // Checks the last flag the frame before set: at n = 1 that is flag 9.
      EXPECT_TRUE(FlagOnDisk(10 * n - 1)) << n;
    }
    if (n < 3) {
      // Ten changes in one frame must still cost a single write.
      for (int flag = 10 * n; flag < 10 * n + 10; ++flag) IGblFlgOn(flag);
    } else if (n == 4) {
      IGblFlgOn(200);  // in the frame that ends the program
      Reg[10] = 1;
    }
  };
  AppFrame(4);
  EXPECT_EQ(counting.writes, 3);  // frame 3 changed nothing
  // Frame 4 ends the program before its own frame end, so the fourth write, with flag 200, comes
  // from the shutdown.
  AppFrame(2);
  EXPECT_EQ(AppRunning, 0);
  EXPECT_EQ(counting.writes, 4);
  EXPECT_TRUE(FlagOnDisk(200));
  // The counter is a local of this test, so the global pointer must not outlive it.
  global_writes = nullptr;
}

TEST_F(EngineTest, ResyncForgetsTheLag) {
  for (int32_t& lag : FrameLagRing) lag = 9;
  FrameLagIndex = 5;
  clock.SetMs(777);
  FrameClockResync();
  EXPECT_EQ(FrameLastMs, 777);
  EXPECT_EQ(FrameLagIndex, 0);
  for (int32_t lag : FrameLagRing) EXPECT_EQ(lag, 0);
}

}  // namespace
