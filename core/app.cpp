/*
 * Brings the engine up and down and paces it against the clock. FramePass handles at most one
 * message, then measures the time since FrameLastMs: before a period is over it sleeps, afterwards
 * FrameCatchUp turns the lag into a number of logic frames and AppFrame runs them, followed by one
 * draw. AppFrame leaves its timings in PassLogicMs and PassDrawMs for the next FrameCatchUp, so
 * slow logic lowers the following count. The end of the program goes through the destruction of
 * the window, not through AppFrame's result, which is 0 on every path.
 */
#include "core/app.h"

#include <cstdio>
#include <string>

#include "core/action_map.h"
#include "core/input_devices.h"
#include "core/system_requests.h"
#include "core/timer.h"
#include "core/window.h"
#include "files/archive.h"
#include "files/file_kind.h"
#include "graphics/camera.h"
#include "graphics/display.h"
#include "graphics/kernels/blt_table.h"
#include "graphics/layer.h"
#include "graphics/loader.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "saves/global_save.h"
#include "saves/ime.h"
#include "saves/skip.h"
#include "saves/save_slots.h"
#include "saves/script_windows.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sim/autodb.h"
#include "sim/chips.h"
#include "sound/movie/movie.h"
#include "sound/sound.h"

int32_t FrameStep = 16;
int32_t CatchUpMax = 8;
int32_t FrameLastMs = 0;
int32_t FrameLagRing[8] = {};
int32_t FrameLagIndex = 0;
int32_t PassFrames = 0;
int32_t PassLogicFrames = 0;
int32_t PassLogicMs = 0;
int32_t PassDrawMs = 0;
int32_t EngineActive = 1;
int32_t AppRunning = 1;
int32_t AppQuitting = 0;
int32_t AppForeground = 0;
int32_t AppForegroundPrev = 1;
int32_t DisplaySwitched = 1;
int32_t InputQuietFrames = 0;
int32_t PassBreak = 0;
int32_t ExitVoiceGroup = 0;

void (*AppLogicFrameHook)(int64_t) = nullptr;
int64_t AppLogicFrameCount = 0;

namespace {

// The longest the shutdown waits for the exit voice to end.
constexpr int32_t kExitVoiceWaitMs = 10000;

// Milliseconds between two clock readings, across a wrap of the clock.
int32_t MsSince(int32_t now, int32_t then) {
  // The subtraction is unsigned because signed overflow is undefined. From 2147483640 to
  // -2147483640, across the wrap, it gives 16. Gaps must stay below 2^31 ms, about 24 days.
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// Gives the timer use of AppFrame back on every return.
struct TimerUse {
  TimerUse() { TimerInit(&timer); }
  ~TimerUse() { TimerTerm(); }
  AppTimerRec timer;
};

// The start script is missing or cannot be loaded: the player learns where
// the program looked, on stderr and in a box.
void ReportNoStart(const char* script) {
  char path[kFileNameMax];
  uint32_t info = 0;
  const bool source = FileMakePath(path, kFileNameMax, &info, script, "Script", 0x10100) != 0;
  const bool compiled = FileMakePath(path, kFileNameMax, &info, script, "ScrBin", 0x10100) != 0;
  bool archives = false;
  for (int slot = 0; slot < kFpkSlotCount && !archives; ++slot)
    if (const FpkSlot* s = FpkGetSlot(slot)) archives = s->path[0] != 0;
  std::string where;
  if (source || compiled) {
    where = std::string("the start script ") + script + " is there but did not load (its messages are above)";
  } else {
    std::string compiled_name = script;
    // "_system.qvs" becomes "_system.qvx"; a name without a dot is kept whole, since substr then
    // takes everything.
    compiled_name = compiled_name.substr(0, compiled_name.rfind('.')) + ".qvx";
    where = std::string("no game here: looked for Script\\") + script + " and ScrBin\\" + compiled_name +
            ", loose and in " +
            (archives ? "the archives ZAVU_*.fpk" : "archives ZAVU_Sys.fpk and the other ZAVU_*.fpk (none found)");
  }
  std::fprintf(stderr, "qex: %s: %s\n", FileBaseDir.native.c_str(), where.c_str());
  const std::string text = FileBaseDir.ansi + "\n\n" + where + ".\n";
  SysMessageBox(MainWnd, text.c_str(), "QEX", platform::MB_OK | platform::MB_ICONERROR);
}

// The program ends from the frame step: the window goes, and the window
// procedure shuts the engine down and posts the quit message.
void EndFromFrame() {
  AppQuitting = 1;
  DestroyMainWindow();
}

}  // namespace

int32_t AppStartup() {
  // A missing sound device is not fatal, unlike a failed display or start script, which make
  // start-up return 0.
  DSLReady = DSLcreate(MainWnd, 0x800) ? 1 : 0;
  if (!DSLReady) std::fprintf(stderr, "qex: no sound device: playing silently\n");
  SndModInit();
  if (!DXGLinit(MainWnd, 800, 600, 32, FullScreenFlag ? 0x304u : 0x300u)) {
    std::fprintf(stderr, "qex: the display could not be set up for the 800x600 picture\n");
    return 0;
  }
  DXGLsetFov(0.25f);
  DXGLsetCamera(0.0f, 0.0f, 0.0f, 20.0f, 0.5235988f, 0.7853982f, 0.0f);
  BltInit();
  if (MainWnd) MainWnd->Show(true);
  WndPlace(0);
  DInputCreate(MainWnd);
  int32_t x = 400, y = 300;
  // (400, 300) is the middle of the picture. In a window it has to be turned into screen
  // coordinates before the pointer is put there.
  if (!FullScreenFlag && MainWnd) MainWnd->ClientToScreen(&x, &y);
  if (MainWnd) MainWnd->SetCursorPos(x, y);
  LayerResetDraw();
  MovieInit();
  ImeAttach(MainWnd);
  ImeRequestWords[0] = 0;
  ImeRequestWords[1] = 0;
  ImeTextLimit = 200;
  VMInit();
  if (!VMstartMain("_system.qvs")) {
    ReportNoStart("_system.qvs");
    return 0;
  }
  RndSeedTime();
  MtSeedTime();
  DXGLloadSurf(998, "cur.fbx", 0, -1);
  DXGLloadSurf(999, "cur.fbx", 0, -1);
  DXGLmakeSurf(997, 800, 600, 0);
  SndLoadOptional("SEcmove", 31);
  SndLoadOptional("SEok", 30);
  SndLoadOptional("SEcancel", 29);
  // Ask every key once, so that no key pressed before start-up counts as
  // pressed since the last query.
  platform::InputSource& input = platform::GetInputSource();
  // Indexed by virtual key, giving the mouse button number: key 4 is button 2. Keys 0 and 3 are no
  // buttons, so key 3 goes through the scan code table like a keyboard key.
  static const int kMouseVk[7] = {-1, 0, 1, -1, 2, 3, 4};  // VK_LBUTTON .. VK_XBUTTON2
  for (int vk = 1; vk <= 255; ++vk) {
    if (vk < 7 && kMouseVk[vk] >= 0)
      input.MouseAsyncState(kMouseVk[vk]);
    else if (VkToScanCode[vk] != 0)
      input.KeyAsyncState(VkToScanCode[vk]);
  }
  return 1;
}

void AppShutdown() {
  if ((Reg[23] & 0x10000) && ISaveThumb()) ISaveNone();
  if (ExitVoiceGroup != 0) {
    int32_t group = ExitVoiceGroup;
    // With setting 1 the sign of the group picks the mode: group 5 plays as 5 with mode -1, group
    // -5 as 5 with mode -3. Under another setting both values are passed on unchanged.
    int32_t mode = IGblValRead(27);
    if (mode == 1) {
      if (group > 0) {
        mode = -1;
      } else {
        mode = -3;
        group = -group;
      }
    }
    SysVoicePlay(7, group, mode);
  }
  VMShutdown();
  IGblFlush();
  ImeDetach();
  MovieReset();
  DXGLfree();
  if (MainWnd) MainWnd->Show(false);
  if (ExitVoiceGroup != 0) {
    // A sound device that stopped playing must not keep the program from ending.
    const int32_t start = ClockMs();
    // The voice started on channel 7 above plays on while the window is already hidden. This wait
    // must come before SndModExit and DSLrelease, which take the sound down.
    while (SndIsPlaying(7)) {
      if (MsSince(ClockMs(), start) >= kExitVoiceWaitMs) {
        std::fprintf(stderr, "qex: the exit voice was still playing after %d seconds; ending without it\n",
                     kExitVoiceWaitMs / 1000);
        break;
      }
      platform::GetClock().SleepMs(8);
    }
  }
  SndModExit();
  DSLrelease();
  DInputRelease();
}

int32_t AppPresent(const DXGLRect* rect) { return DXGLpresent(PageSel, rect, 1); }

// For use after a pause: without it the next pass would count the whole pause as elapsed time and
// try to catch up on it.
void FrameClockResync() {
  FrameLastMs = ClockMs();
  for (int32_t& lag : FrameLagRing) lag = 0;
  FrameLagIndex = 0;
}

int32_t FrameCatchUp(int32_t now, int32_t elapsed, int32_t period, int32_t mostFrames) {
  FrameLastMs = now;
  // Lags are summed wide: a clock that jumps far must not overflow the sum.
  FrameLagRing[FrameLagIndex] = static_cast<int32_t>(static_cast<int64_t>(elapsed) - period);
  int64_t sum = 0;
  for (int32_t lag : FrameLagRing) sum += lag;
  int64_t n;
  // At least one period behind: with period and FrameStep 16 and an elapsed time of 40, the lag is
  // 24, n is (8 + 24) / 16 + 1 = 3, and 24 - 32 = -8 stays in the ring because three frames cover
  // 48 ms. Small lags add up too: four passes of 20 ms sum to 16 and give 2 frames.
  if (sum >= period) {
    for (int32_t& lag : FrameLagRing) lag = 0;
    n = (FrameStep / 2 + sum) / period + 1;
    FrameLagRing[FrameLagIndex] = static_cast<int32_t>(sum - (n - 1) * period);
  } else if (sum <= -period) {
    // A full period ahead, so this pass runs no logic frame; AppFrame still draws.
    n = 0;
  } else {
    n = 1;
  }
  FrameLagIndex = (FrameLagIndex + 1) % 8;
  // The ring was already reduced for the uncapped n, so frames cut here are given up, not made up
  // later. A long stall therefore costs at most mostFrames in one pass.
  if (n > mostFrames) n = mostFrames;
  // When one logic frame costs more than a draw, extra frames would only add to the delay. Three
  // frames in 30 ms against a draw of 6 ms give 10 > 6, hence one frame. This also overrides a
  // count of 0.
  if (PassLogicFrames > 0 && PassLogicMs / PassLogicFrames > PassDrawMs) n = 1;
  return static_cast<int32_t>(n);
}

int32_t FramePass() {
  platform::Msg msg;
  if (platform::PeekMessage(&msg)) {
    if (!platform::GetMessage(&msg)) return kExitNormal;
    WndDispatch(msg);
  }
  int32_t now = ClockMs();
  int32_t period, most;
  // Skipping halves the period and allows four times the frames: with the initial values, 8 ms and
  // up to 32 frames a pass.
  if ((SkipWord & 0x400) && Reg[150] == 0) {
    period = FrameStep / 2;
    most = 4 * CatchUpMax;
    VsyncFlag = 0;
  } else {
    period = FrameStep;
    most = CatchUpMax;
    VsyncFlag = 1;
  }
  int32_t elapsed = MsSince(now, FrameLastMs);
  if (elapsed < period) {
    // Wakes one millisecond early: at 5 of 16 ms it sleeps 10. In the last millisecond it returns
    // without sleeping, and the caller polls again.
    int32_t rest = period - elapsed - 1;
    if (rest > 0) platform::GetClock().SleepMs(static_cast<uint32_t>(rest));
    return 0;
  }
  AppFrame(FrameCatchUp(now, elapsed, period, most));
  return 0;
}

int32_t AppFrame(int32_t frames) {
  TimerUse timer_use;
  int32_t t0 = ClockMs();
  ImeSync();
  if (ImeTextEntry) InputResetTriggers(1, 1, 0, 0);
  PassLogicFrames = 0;
  PassFrames = frames;
  int32_t remaining = frames;
  while (remaining > 0) {
    --remaining;
    if (AppLogicFrameHook) AppLogicFrameHook(AppLogicFrameCount);
    // After EndFromFrame the window is gone, so the pass must return at once and neither run
    // scripts nor draw.
    if (Reg[10] == 1) {
      EndFromFrame();
      return 0;
    }
    if (!EngineActive) return 0;
    InputFrame();
    if ((AppForeground && !AppForegroundPrev) || DisplaySwitched) {
      DisplaySwitched = 0;
      // About one second of logic frames, 1000 / 16 = 62, during which triggers are cleared, so
      // presses made while switching back do not reach the scripts. DisplaySwitched starts at 1,
      // so the first logic frame begins such a period too.
      InputQuietFrames = 1000 / FrameStep;
    }
    if (InputQuietFrames > 0) {
      remaining = 1;
      InputResetTriggers(1, 1, 0, 0);
      --InputQuietFrames;
    }
    // Updated after the test above, so one return to the foreground starts one quiet period.
    AppForegroundPrev = AppForeground;
    if (DisplayResetReq) {
      WndResetDisplay();
      FullRedraw = 1;
      DisplayResetReq = 0;
      InputResetTriggers(1, 1, 0, 0);
    }
    // Pictures the loader thread finished enter their slots here, on the
    // main thread, before the scripts look at them or anything draws them.
    DXGLloaderInstall();
    // Bit 0 of the result holds back scripts, GUI, chips and automatic database work for this
    // frame; the frame still counts and global data is still flushed.
    if (!(SysReqRun() & 1)) {
      if (VMframe() != 0) {
        EndFromFrame();
        return 0;
      }
      GuiFrame();
      ChipStep();
      AutoDBUpdate(1, -1);
    }
    IGblFlush();  // this frame's changes to the global data reach the disk before the next frame
    ++PassLogicFrames;
    ++AppLogicFrameCount;
    FrameShownFlag = 0;
    // Tested at the end, so the frame that sets it is completed before the pass goes on to draw.
    if (PassBreak) {
      PassBreak = 0;
      break;
    }
  }
  PassLogicMs = MsSince(ClockMs(), t0);
  if (!EngineActive) return 0;

  PageSel = 0;
  LayerCollect();
  LayerSort();
  FullRedraw |= MoviePollEvents();
  int32_t main = LayerMainPass();
  DirtyRectCount = 0;
  // Later passes are told what was drawn beneath them: bit 31 for the main pass and, for the
  // cursor, bit 0 for the overlay.
  uint32_t drew_main = main ? 0x80000000u : 0u;
  int32_t over = LayerOverlayPass(drew_main);
  int32_t cur = CursorPass(drew_main | (over ? 1u : 0u));
  LayerClearChanged();
  // The clock is read before presenting, so this holds the composing time alone.
  PassDrawMs = MsSince(ClockMs(), t0) - PassLogicMs;
  // A drawn main pass sends the whole page. Otherwise the recorded rectangles suffice, or the
  // whole page if none were recorded; with nothing drawn there is no present.
  if (main) {
    DXGLpresent(PageSel, nullptr, 1);
  } else if (over || cur) {
    if (DirtyRectCount > 0)
      DXGLpresent(PageSel, DirtyRects, DirtyRectCount);
    else
      DXGLpresent(PageSel, nullptr, 1);
  }
  FrameShownFlag = 1;
  FullRedraw = 0;
  return 0;
}

void DebugPrintf(int32_t, uint32_t, const char*, ...) {}

void AppReset() {
  FrameStep = 16;
  CatchUpMax = 8;
  FrameLastMs = 0;
  for (int32_t& lag : FrameLagRing) lag = 0;
  FrameLagIndex = 0;
  PassFrames = 0;
  PassLogicFrames = 0;
  PassLogicMs = 0;
  PassDrawMs = 0;
  EngineActive = 1;
  AppRunning = 1;
  AppQuitting = 0;
  AppForeground = 0;
  AppForegroundPrev = 1;
  DisplaySwitched = 1;
  DisplayResetReq = 0;
  InputQuietFrames = 0;
  PassBreak = 0;
  ExitVoiceGroup = 0;
  AppLogicFrameHook = nullptr;
  AppLogicFrameCount = 0;
}
