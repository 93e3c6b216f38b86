// qex-headless: runs a game folder exactly as qex would, with no window on
// screen, no sound device and a clock that advances 16 ms per logic frame,
// and writes what the run left behind.
//
//   qex-headless [--frames N] [--input FILE] [--regs FILE] [--page FILE]
//                [--audio FILE] [--answer N] [--allow-errors] GAME_DIR
//
// The last line of output is "exit 0x<code> (<what it means>)"; the exit
// status is that of qex, or 3 when a script had compile errors.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/entry.h"
#include "core/window.h"
#include "graphics/loader.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/dialogs.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/run_files.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/text_input.h"
#include "sound/movie/movie.h"
#include "sound/ogg_player.h"
#include "platform/window.h"
#include "script/command_table.h"
#include "script/registers.h"
#include "script/script_report.h"

namespace {

constexpr int64_t kMostFrames = 1000000;

struct Options {
  int64_t frames = -1;
  std::string input, regs, page, audio, game;
  int32_t answer = 0;
  bool allow_errors = false;
};

int64_t frame_limit = kMostFrames;
int64_t dialog_steps = 0;  // 16 ms steps of modal dialogs: frames for the input script too
std::vector<platform::InputEvent> events;
std::vector<bool> fed;  // text lines already typed into a dialog
size_t next_event = 0;
bool alt_held[2] = {false, false};

const char kUsage[] =
    "usage: qex-headless [--frames N] [--input FILE] [--regs FILE] [--page FILE]\n"
    "                    [--audio FILE] [--answer N] [--allow-errors] GAME_DIR\n"
    "Runs a game folder as qex would, with no window, no sound device and a clock\n"
    "of 16 ms per logic frame.\n"
    "  --frames N      run N logic frames, then end as Alt+F4 would\n"
    "  --input FILE    events by logic frame: key, mouse, button, wheel, close,\n"
    "                  text and compose (typed through the input method)\n"
    "  --regs FILE     registers 0-4999 at the end (little-endian 32-bit words)\n"
    "  --page FILE     the last presented page as an 800x600 PNG\n"
    "  --audio FILE    the mixed sound as a 44,100 Hz 16-bit stereo WAV\n"
    "  --answer N      answer every message box with its button N (1 = first)\n"
    "  --allow-errors  end with the game's status even when a script had compile errors\n"
    "Exit status: that of qex; 2 for a bad command line or a file not written;\n"
    "3 when a script had compile errors (each is on stderr as file:line: message).\n";

// What the game ran that the system does not carry out, most used first (in
// table order among equals), one line each: what a game maker needs to know.
void ReportUnhandled() {
  std::vector<int> ran;
  for (int op = 0; op < kCmdCount; ++op)
    if (CmdUnhandledRuns(op) > 0) ran.push_back(op);
  std::stable_sort(ran.begin(), ran.end(), [](int a, int b) { return CmdUnhandledRuns(a) > CmdUnhandledRuns(b); });
  for (int op : ran) {
    const unsigned n = CmdUnhandledRuns(op);
    std::fprintf(stderr, "qex-headless: not carried out: %s (%u %s)\n", CmdTable[op].name, n, n == 1 ? "time" : "times");
  }
}

int Usage(const char* why) {
  std::fprintf(stderr, "qex-headless: %s\n%s", why, kUsage);
  return 2;
}

// What an exit code means, for the last line.
const char* ExitMeaning(int32_t code) {
  switch (code) {
    case kExitNormal: return "normal end";
    case kExitSecondInstance: return "another qex is running";
    case kExitComFailed: return "system services did not start";
    case kExitSysInfoFailed: return "the program folder could not be made current";
    case kExitWindowFailed: return "the window could not be made";
    case kExitStartupFailed: return "the game did not start; stderr says why";
    default: return "unknown exit code";
  }
}

bool ParseCount(const char* text, int64_t low, int64_t high, int64_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (!end || *end != 0 || v < low || v > high) return false;
  *out = v;
  return true;
}

// Keys that Windows would turn into WM_SYSKEYDOWN while Alt is held.
void KeyToWindow(const platform::InputEvent& ev) {
  if (ev.code == 0x38) alt_held[0] = ev.down;
  if (ev.code == 0xB8) alt_held[1] = ev.down;
  if (!ev.down || !(alt_held[0] || alt_held[1]) || !MainWnd) return;
  if (ev.code == 0x1C || ev.code == 0x9C) WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  if (ev.code == 0x3E) WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_F4, 0);
}

// What reaches the window rather than the input devices: the close box,
// Alt+Enter / Alt+F4, and text typed through the input method (which takes
// it only while a text field has the focus). The devices get their events
// queued up front.
void Feed(const platform::InputEvent& ev) {
  if (ev.kind == platform::InputEvent::kClose && MainWnd)
    WndProc(MainWnd, platform::WM_SYSCOMMAND, platform::SC_CLOSE, 0);
  if (ev.kind == platform::InputEvent::kKey) KeyToWindow(ev);
  platform::HeadlessTextInput& ime = platform::GetHeadlessTextInput();
  bool taken = true;
  if (ev.kind == platform::InputEvent::kText) taken = ime.Commit(ev.text);
  if (ev.kind == platform::InputEvent::kCompose) taken = ime.Compose(ev.text, ev.x);
  if (!taken)
    std::fprintf(stderr, "qex-headless: frame %lld: no text field has the focus; \"%s\" was not typed\n",
                 static_cast<long long>(ev.frame), ev.text.c_str());
}

void QueueForDevices(const platform::InputEvent& ev) {
  platform::HeadlessInput& input = platform::GetHeadlessInput();
  uint32_t frame = static_cast<uint32_t>(ev.frame);
  switch (ev.kind) {
    case platform::InputEvent::kKey: input.QueueKey(frame, static_cast<uint8_t>(ev.code), ev.down); break;
    case platform::InputEvent::kMouse: input.QueueMouseMove(frame, ev.x, ev.y); break;
    case platform::InputEvent::kButton: input.QueueButton(frame, ev.code, ev.down); break;
    case platform::InputEvent::kWheel: input.QueueWheel(frame, ev.x); break;
    case platform::InputEvent::kClose:
    case platform::InputEvent::kText:
    case platform::InputEvent::kCompose: break;
  }
}

void OnLogicFrame(int64_t framesRun) {
  // The picture loader serves what it may before the frame installs it.
  DXGLloaderSettle();
  // The sound of the frames run so far, 16 ms each, mixed only once every
  // stream decoder has done what it can, so a run never depends on thread timing.
  OggSettle();
  platform::GetHeadlessAudio().AdvanceToFrameMs(static_cast<uint64_t>(framesRun) * 16);
  framesRun += dialog_steps;
  if (framesRun >= frame_limit) {
    // The end of the run, as Alt+F4 would end it: in this very frame.
    if (MainWnd) WndProc(MainWnd, platform::WM_SYSKEYDOWN, platform::VK_F4, 0);
    Reg[10] = 1;
    return;
  }
  for (; next_event < events.size() && events[next_event].frame <= framesRun; ++next_event)
    if (!fed[next_event]) Feed(events[next_event]);
}

bool IsText(const platform::InputEvent& ev) {
  return ev.kind == platform::InputEvent::kText || ev.kind == platform::InputEvent::kCompose;
}

// A step of an open dialog: the text lines due reach its edit through the
// input method now; the rest (the close box, Alt+F4) waits for the game's
// next frame, as the window would let it.
void FeedTextToDialog(int64_t frame) {
  for (size_t i = next_event; i < events.size() && events[i].frame <= frame; ++i) {
    if (fed[i] || !IsText(events[i])) continue;
    fed[i] = true;
    Feed(events[i]);
  }
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        Usage((std::string(name) + " needs a value").c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    int64_t n = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--allow-errors") {
      opt.allow_errors = true;
    } else if (a == "--frames") {
      if (!ParseCount(value("--frames"), 0, kMostFrames, &n)) return Usage("--frames takes 0 to 1000000");
      opt.frames = n;
    } else if (a == "--input") {
      opt.input = value("--input");
    } else if (a == "--regs") {
      opt.regs = value("--regs");
    } else if (a == "--page") {
      opt.page = value("--page");
    } else if (a == "--audio") {
      opt.audio = value("--audio");
    } else if (a == "--answer") {
      if (!ParseCount(value("--answer"), 0, 3, &n)) return Usage("--answer takes a button number 1-3");
      opt.answer = static_cast<int32_t>(n);
    } else if (!a.empty() && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (opt.game.empty()) {
      opt.game = a;
    } else {
      return Usage("only one game folder");
    }
  }
  if (opt.game.empty()) return Usage("no game folder");
  char* real = realpath(opt.game.c_str(), nullptr);
  if (!real) return Usage(("cannot find the game folder " + opt.game).c_str());
  std::string game_dir = real;
  std::free(real);

  // Output files are named relative to where the run was started, not the
  // game folder that start-up makes current.
  auto absolute = [](std::string& path) {
    if (path.empty() || path[0] == '/') return;
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      path = std::string(cwd) + "/" + path;
      std::free(cwd);
    }
  };
  absolute(opt.regs);
  absolute(opt.page);
  absolute(opt.audio);

  if (!opt.input.empty()) {
    std::string text, error;
    if (!ReadFile(opt.input, &text)) return Usage(("cannot read " + opt.input).c_str());
    if (!platform::ParseInputScript(text, &events, &error)) return Usage((opt.input + ": " + error).c_str());
    std::stable_sort(events.begin(), events.end(),
                     [](const platform::InputEvent& a, const platform::InputEvent& b) { return a.frame < b.frame; });
    for (const platform::InputEvent& ev : events) {
      if (ev.frame > 0xFFFFFFFFll) return Usage((opt.input + ": frame number too large").c_str());
      QueueForDevices(ev);
    }
    fed.assign(events.size(), false);
  }
  frame_limit = opt.frames >= 0 ? opt.frames : kMostFrames;

  // Whatever else in the process touches SDL sees no screen and no sound card.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  // Sleeps run the sound on too: a run that ends while the exit voice plays
  // waits for it in virtual time.
  static platform::SoundSteppingClock clock(OggSettle);
  static platform::HeadlessMessageBox box;
  static platform::FixedProcessInfo process(game_dir + "/qex-headless");
  box.answer = opt.answer;
  platform::SetClock(&clock);
  platform::SetMessageBox(&box);
  platform::SetProcessInfo(&process);
  AppLogicFrameHook = OnLogicFrame;
  // A dialog still open when the run's frames are used up is cancelled; the
  // page the run leaves is the one with the dialog on it.
  static std::vector<uint32_t> dialog_page;
  platform::SetDialogStepHook([] {
    if (AppLogicFrameCount + ++dialog_steps < frame_limit) {
      FeedTextToDialog(AppLogicFrameCount + dialog_steps);
      return true;
    }
    const platform::HeadlessDisplay& shown = platform::GetHeadlessDisplay();
    if (shown.LastPage() && shown.LastWidth() == 800 && shown.LastHeight() == 600)
      dialog_page.assign(shown.LastPage(), shown.LastPage() + 800 * 600);
    return false;
  });
  DXGLloaderSetSettled(1);
  MovieSetSettled(1);
  platform::GetHeadlessAudio().SetCapture(!opt.audio.empty());

  int32_t code = WinMain(nullptr, nullptr, "", 1);

  bool ok = true;
  if (!opt.regs.empty() && !platform::WriteRegisterFile(opt.regs, Reg, kRegCount)) {
    std::fprintf(stderr, "qex-headless: cannot write %s\n", opt.regs.c_str());
    ok = false;
  }
  if (!opt.page.empty()) {
    // Black where nothing was ever presented.
    const platform::HeadlessDisplay& display = platform::GetHeadlessDisplay();
    std::vector<uint32_t> page(800 * 600, 0);
    if (!dialog_page.empty()) {
      page = dialog_page;
    } else if (const uint32_t* last = display.LastPage()) {
      int32_t w = display.LastWidth() < 800 ? display.LastWidth() : 800;
      int32_t h = display.LastHeight() < 600 ? display.LastHeight() : 600;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          page[static_cast<size_t>(y) * 800 + x] = last[static_cast<size_t>(y) * display.LastWidth() + x];
    }
    if (!platform::WritePagePng(opt.page, page.data(), 800, 600)) {
      std::fprintf(stderr, "qex-headless: cannot write %s\n", opt.page.c_str());
      ok = false;
    }
  }
  if (!opt.audio.empty()) {
    // Everything the mixer mixed; silence after the device closed.
    platform::HeadlessAudio& audio = platform::GetHeadlessAudio();
    audio.AdvanceToFrameMs(static_cast<uint64_t>(AppLogicFrameCount) * 16);
    const std::vector<int16_t>& mixed = audio.Captured();
    if (!platform::WriteWav(opt.audio, mixed.data(), mixed.size() / 2, audio.Rate())) {
      std::fprintf(stderr, "qex-headless: cannot write %s\n", opt.audio.c_str());
      ok = false;
    }
  }
  ReportUnhandled();
  int status = ExitStatus(code);
  if (!ok && status == 0) status = 2;
  if (ScrCompileErrorTotal > 0 || VMFaultTotal > 0) {
    std::fprintf(stderr, "qex-headless: %d compile error%s, %d script fault%s\n", ScrCompileErrorTotal,
                 ScrCompileErrorTotal == 1 ? "" : "s", VMFaultTotal, VMFaultTotal == 1 ? "" : "s");
    if (ScrCompileErrorTotal > 0 && !opt.allow_errors && status == 0) status = 3;
  }
  std::fflush(stderr);
  std::printf("exit 0x%X (%s)\n", static_cast<unsigned>(code), ExitMeaning(code));
  std::fflush(stdout);
  return status;
}
