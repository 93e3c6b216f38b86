/*
 * Takes the program from process start to its exit code. WinMain admits one instance, prepares
 * COM, system information, archives and saved settings, then creates the window, starts the engine
 * and repeats FramePass until it returns a code other than 0. The order matters, because each
 * failure leaves through Finish with the bits of what has been set up by then.
 */
#include "core/entry.h"

#include <cstdio>
#include <cstdlib>

#include "core/app.h"
#include "core/system_commands.h"
#include "core/input_devices.h"
#include "core/timer.h"
#include "core/window.h"
#include "files/archive.h"
#include "files/prompt.h"
#include "files/scrambler.h"
#include "graphics/display.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "saves/global_save.h"
#include "script/registers.h"
#include "sound/movie/movie.h"
#include "text/message_window.h"

const char* const kStartupArchives[14] = {
    "ZAVU_AD9.fpk", "ZAVU_AD8.fpk", "ZAVU_AD7.fpk", "ZAVU_AD6.fpk", "ZAVU_AD5.fpk",
    "ZAVU_AD4.fpk", "ZAVU_AD3.fpk", "ZAVU_AD2.fpk", "ZAVU_AD1.fpk", "ZAVU_Sys.fpk",
    "ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Vo1.fpk", "ZAVU_Bgm.fpk"};

namespace {

constexpr int32_t kCleanDisplayHooks = 0x800;
constexpr int32_t kCleanArchives = 0x2000;
constexpr int32_t kCleanCom = 0x4000;
constexpr int32_t kCleanAll = kCleanDisplayHooks | kCleanArchives | kCleanCom;

// The file layer's questions are the main window's message boxes.
const FilePromptIf kWindowPrompt = {
    [](const char* text, const char* caption, uint32_t flags) { return SysMessageBox(MainWnd, text, caption, flags); },
    [] { return AppInfoString(0); }};

int32_t Finish(int32_t exitCode, int32_t cleanBits) {
  if (cleanBits & kCleanArchives) FpkUnmountAll();
  if (cleanBits & kCleanCom) platform::GetCom().Uninitialize();
  if (cleanBits & kCleanDisplayHooks) {
    if (FullScreenFlag) DXGLdisplayHook();
    MovieRefresh();
  }
  // Nothing here repaints other programs' windows: the desktop redraws itself.
  return exitCode;
}

}  // namespace

// Keeps the low byte, as process statuses have eight bits: 0x6821 would give 33. kExitNormal needs
// its own case, since its low byte is 32 and would look like a failure.
int32_t ExitStatus(int32_t exitCode) { return exitCode == kExitNormal ? 0 : (exitCode & 0xFF); }

int32_t WinMain(void* instance, void* previous, const char*, int32_t showCommand) {
  if (!platform::GetInstanceGuard().Acquire("QUILTOR_GAMES_CLASS") || previous) {
    std::fprintf(stderr, "qex: another qex is running already; only one runs at a time\n");
    platform::GetMessageBox().Show("QEX is running already: only one runs at a time.\n", "QEX",
                         platform::MB_OK | platform::MB_ICONINFORMATION);
    return kExitSecondInstance;
  }
  AppInstance = instance;
  FilePromptSet(&kWindowPrompt);
  // Nothing has been set up that Finish could undo, hence the plain return.
  if (platform::GetCom().Initialize() < 0) return kExitComFailed;
  if (!SysInfoInit()) return Finish(kExitSysInfoFailed, kCleanCom);

  ScrambleSetKeyMode(0);
  ScrambleSetKey(ScrambleStartupKey());
  ScrambleSetTagMode(2);
  int32_t slot = 0;
  // The slot advances by what FpkMount returns, so the archives take their slots in table order.
  for (const char* name : kStartupArchives) slot += FpkMount(name, 0, slot);

  AppInfoSetDefaults();
  LogicalScreen = {800, 600};

  // Defaults go in before IGblRead, so that saved values can replace them; the settings below are
  // taken afterwards. Flag 11 is the one CurLoad tests to look for animated cursors first.
  IGblFlgOn(11);
  IGblValWrite(31, 0);
  IGblValWrite(32, 1);
  IGblRead();
  FullScreenFlag = IGblFlgTest(21);
  Reg[9] = IGblValRead(32);
  TextPlainSetting = Reg[9] == 0 ? 1 : 0;
  Reg[8] = IGblValRead(31);
  MsgFontSetting = Reg[8];
  InputEnables[0] = InputEnables[1] = InputEnables[2] = 1;
  Reg[11] = 0;

  MovieRefresh();
  if (FullScreenFlag) DXGLdisplayHook();

  if (!WndCreate(instance, nullptr, showCommand)) return Finish(kExitWindowFailed, kCleanAll);
  if (!AppStartup()) return Finish(kExitStartupFailed, kCleanAll);
  WheelMsgId = platform::RegisterWindowMessage("MSWHEEL_ROLLMSG");

  AppRunning = 1;
  EngineActive = 1;
  // Start-up time must not count as lag, or the first pass would try to catch up on it.
  FrameLastMs = ClockMs();
  for (;;) {
    int32_t code = FramePass();
    if (code != 0) return Finish(code, kCleanAll);
  }
}
