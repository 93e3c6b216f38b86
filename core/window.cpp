/*
 * Owns the main window: finds the program folder at start-up, creates and places the window,
 * switches it between windowed and full screen, and handles its messages. Messages enter through
 * WndDispatch, which lets MessageHook alter a copy before WndProc acts on it. A display switch has
 * two halves joined by a posted WM_APP_MODECHANGED, and DisplaySwitching stays set between them so
 * that a second switch cannot start. SysInfoInit fills DesktopSize, which the centring in WndPlace
 * needs, so it has to run before WndCreate. Both closing messages lead to one engine shutdown,
 * guarded by AppRunning.
 */
#include "core/window.h"

#include <cstring>

#include "core/app.h"
#include "core/action_map.h"
#include "core/cursor.h"
#include "files/file.h"
#include "core/input_devices.h"
#include "core/system_requests.h"
#include "graphics/display.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"
#include "platform/window.h"
#include "saves/global_save.h"
#include "saves/ime.h"
#include "script/registers.h"
#include "sound/movie/movie.h"
#include "sound/sound.h"

using namespace platform;

platform::Window* MainWnd = nullptr;
void* AppInstance = nullptr;
int32_t FullScreenFlag = 0;
int32_t DisplaySwitching = 0;
int32_t WheelAccum = 0;
uint32_t WheelMsgId = 0;
char SwitchCursorName[260] = "";
int32_t SwitchCursorPos[2] = {0, 0};
ScreenSize LogicalScreen = {800, 600};
ScreenSize DesktopSize = {0, 0};
int32_t DisplayDepth = 0;
int32_t WndSavedPos[2] = {0, 0};
int32_t OsKind = 0;
int32_t FileWideApi = 0;
int32_t ImeUnicode = 0;
SysPath ModuleDir, ProgramDir, FileBaseDir, InstallDir, FileAltDir;
ScreenSaverBlockRec ScreenSaverBlock = {};

namespace {

// Host names for display and the Shift-JIS forms the game sees: what does not
// convert becomes '?' so the rest of the name survives.
std::string Convert(const std::string& text, const char* to, const char* from) {
  std::string out;
  ConvertWithPlaceholders(text, to, from, &out);
  return out;
}

// Builds the three forms of one path from its UTF-8 form: the native text unchanged, Shift-JIS
// bytes and UTF-16 units, the last two cut to 259 units.
SysPath MakeSysPath(const std::string& native) {
  SysPath p;
  p.native = native;
  p.ansi = CutAnsiPath(Convert(native, "CP932", "UTF-8"));
  std::string utf16 = Convert(native, "UTF-16LE", "UTF-8");
  std::u16string wide;
  // Joins little-endian byte pairs: 0x42 0x30 becomes 0x3042. An odd byte at the end is dropped.
  for (size_t i = 0; i + 1 < utf16.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(utf16[i]) | (static_cast<uint8_t>(utf16[i + 1]) << 8)));
  p.wide = CutWidePath(wide);
  return p;
}

// The outer size of a window whose client area is the logical screen.
void OuterSize(int32_t* width, int32_t* height) {
  // Before the window exists the frame counts as zero, so the outer size equals the logical
  // screen.
  FrameExtents f = MainWnd ? MainWnd->Frame() : FrameExtents{};
  *width = LogicalScreen.width + f.left + f.right;
  *height = LogicalScreen.height + f.top + f.bottom;
}

// Centres on the whole desktop, not the work area: 1920x1080 with a frameless 800x600 window gives
// (560, 240). A window larger than the desktop gets negative coordinates.
void CentredPos(int32_t* x, int32_t* y) {
  int32_t ww, wh;
  OuterSize(&ww, &wh);
  *x = (DesktopSize.width - ww) / 2;
  *y = (DesktopSize.height - wh) / 2;
}

// Both halves of a display switch: the first runs in the switch, the second
// when WM_APP_MODECHANGED arrives.
int32_t SwitchDisplay(bool toFullScreen) {
  if (toFullScreen) {
    // Being in the wanted mode already, or having a switch still pending, counts as success and
    // changes nothing.
    if (FullScreenFlag || DisplaySwitching) return 1;
    int32_t x = 0, y = 0;
    // The windowed position has to be stored now, while FullScreenFlag is still 0; the WM_MOVE
    // handler stores nothing in full screen, and the way back reads this value.
    if (MainWnd) MainWnd->OuterPos(&x, &y);
    WndPosSave(x, y);
  } else {
    if (!FullScreenFlag || DisplaySwitching) return 1;
  }
  DisplaySwitching = 1;
  SnapLogPause = 1;
  MoviePushState();
  DXGLbackupSurfs();
  // The cursor's name and position are kept before CurLoad(nullptr), because OnModeChanged loads
  // the same cursor again from this copy.
  std::memcpy(SwitchCursorName, CurName, sizeof SwitchCursorName);
  SwitchCursorName[sizeof SwitchCursorName - 1] = 0;
  SwitchCursorPos[0] = CursorPos.x;
  SwitchCursorPos[1] = CursorPos.y;
  CurLoad(nullptr);
  if (MainWnd) MainWnd->Show(false);
  // Works on a copy of the settings, and only bit 0x4 differs between the modes: flags 0x5 become
  // 0x1 for windowed and 0x5 again for full screen.
  DXGLSettings s = DXGLDisplaySettings;
  if (toFullScreen)
    s.flags |= 0x4;
  else
    s.flags &= ~0x4u;
  DXGLchangeMode(MainWnd, s.width, s.height, s.bpp, s.flags);
  FullScreenFlag = toFullScreen ? 1 : 0;
  WndSetStyle(FullScreenFlag);
  MoviePopState();
  DInputRecreate(MainWnd);
  SndModSetWindow();
  CurWarp(SwitchCursorPos[0], SwitchCursorPos[1]);
  // The window stays hidden and DisplaySwitching stays 1 until this message has been handled.
  PostMessage(WM_APP_MODECHANGED, toFullScreen ? 1 : 0, 0);
  return 1;
}

// Second half of the switch. FullScreenFlag already holds the new mode, so WndPlace picks the
// screen origin or the saved windowed position by itself.
void OnModeChanged(uint64_t wParam) {
  if (!AppQuitting && MainWnd) MainWnd->Show(true);
  WndPlace(0);
  CurLoad(SwitchCursorName);
  CurWarp(SwitchCursorPos[0], SwitchCursorPos[1]);
  if (MainWnd) MainWnd->Invalidate();
  // Global flag 21 remembers the mode. While quitting it is left alone, so the forced return to a
  // window does not overwrite what CloseEngine stored.
  if (!AppQuitting) {
    if (wParam)
      IGblFlgOn(21);
    else
      IGblFlgOff(21);
    Reg[31] = 1;
  }
  SnapLogPause = 0;
  if (AppRunning) AppPresent(nullptr);
  // Cleared last, so a switch requested during the steps above returns early.
  DisplaySwitching = 0;
}

// WM_CLOSE and WM_DESTROY: the engine goes down once.
void CloseEngine() {
  // EngineActive goes off first, so that WM_PAINT no longer presents and WM_MOVE no longer saves a
  // position during shutdown.
  EngineActive = 0;
  AppQuitting = 1;
  if (FullScreenFlag) {
    WndToWindowed();
    // Set although the window has just left full screen: the flag keeps the mode the player was
    // using when the program closed.
    IGblFlgOn(21);
  }
  MsgHookSet(MainWnd, 1, 0);
  CurHandle = 0;
  AppShutdown();
  AppRunning = 0;
}

// Alt held now, by the system's own key state (no input device is read).
bool AltHeld() {
  uint8_t keys[256];
  GetInputSource().KeyboardSystemState(keys);
  // 0x38 and 0xB8 are the left and right Alt keys; the high bit of each byte means held down.
  return (keys[0x38] & 0x80) || (keys[0xB8] & 0x80);
}

// The close box asks the scripts: their group-1 hook window confirms.
void OnCloseBox() {
  // A nonzero Reg[10] means the end is already requested, so there is nothing left to ask.
  if (Reg[10] != 0) return;
  // A game with no quit question of its own could never be closed: the close
  // box then ends it as Alt+F4 does. A close request that comes while Alt is
  // held is Alt+F4 taken by a window manager, and ends at once too.
  if (!SysHookHasRequest(1) || AltHeld()) {
    Reg[10] = 1;
    return;
  }
  if (MovieIsPlaying()) MovieClose(-1);
  int32_t word_index = 0;
  // Reads word 0 of the header item of group 1, its flags; bit 30 is kHookOpen. If the question is
  // already open, 0x1F1 is queued ahead of the usual 0x101.
  if (SysHookCtrl(2, 1, 0, &word_index) & (1 << 30)) {
    int32_t quit_request = 0x1F1;
    SysHookCtrl(19, -1, -1, &quit_request);
  }
  int32_t open_request = 0x101;
  SysHookCtrl(19, -1, -1, &open_request);
}

// Stands in for the system's default handling, so each message that leaves the switch in WndProc
// by break ends with result 0.
int64_t DefWindowProc(platform::Window*, uint32_t, uint64_t, int64_t) { return 0; }

}  // namespace

// Cuts to 259 bytes, leaving room for a terminator in a 260-byte buffer, without splitting a
// two-byte character. A lead byte at index 258 would need index 259 too, so the cut then falls at
// 258.
std::string CutAnsiPath(const std::string& ansi) {
  if (ansi.size() <= 259) return ansi;
  size_t i = 0;
  while (i < ansi.size() && i < 259) {
    if (IsSjisLeadByte(ansi[i])) {
      if (i >= 258) break;
      i += 2;
    } else {
      ++i;
    }
  }
  return ansi.substr(0, i);
}

std::u16string CutWidePath(const std::u16string& wide) {
  if (wide.size() <= 259) return wide;
  size_t keep = 259;
  // If the first unit dropped is a low surrogate, its high half at index 258 goes too, so no half
  // pair remains.
  if (wide[259] >= 0xDC00 && wide[259] <= 0xDFFF) keep = 258;
  return wide.substr(0, keep);
}

int32_t SysInfoInit() {
  // A current system of the newest kind the table knows.
  OsKind = 0x30501;
  // File names are handed to the system as Shift-JIS bytes and converted at
  // the system-call boundary.
  FileWideApi = 0;
  ImeUnicode = 0;
  std::string program = GetProcessInfo().ProgramPath();
  if (program.empty()) return 0;
  size_t cut = program.find_last_of('/');
  std::string folder = program;
  if (cut != std::string::npos) folder.resize(cut);
  // A program directly under the root, such as "/app", leaves an empty folder name, which has to
  // become "/".
  if (folder.empty()) folder.push_back('/');
  ModuleDir = MakeSysPath(folder);
  ProgramDir = ModuleDir;
  SysPathClear();
  FileBaseDir = ProgramDir;
  // Every game file is found relative to the program folder.
  if (!GetProcessInfo().SetCurrentDirectory(FileBaseDir.native)) return 0;
  FileSetBaseDir(FileBaseDir.native.c_str());
  DesktopInfo desktop = GetWindow().Desktop();
  DisplayDepth = desktop.depth;
  DesktopSize = {desktop.width, desktop.height};
  InstallDir = FileBaseDir;
  // Drive type 3 leaves InstallDir empty; with another type it equals the base folder.
  if (FileDriveType(FileBaseDir.ansi.c_str()) == 3) InstallDir = SysPath{};
  return 1;
}

int32_t SysPathClear() {
  FileAltDir = SysPath{};
  return 1;
}

int32_t WndCreate(void*, void*, int32_t) {
  platform::Window& window = GetWindow();
  if (!window.Create("QEX", LogicalScreen.width, LogicalScreen.height)) return 0;
  // Set only after Create succeeds, and before the next two calls, which do nothing while MainWnd
  // is null.
  MainWnd = &window;
  WndPlace(0);
  WndSetStyle(FullScreenFlag);
  return 1;
}

void DestroyMainWindow() {
  if (!MainWnd) return;
  // Runs the WM_DESTROY handling directly, so the engine shuts down while the window still exists.
  // MainWnd is tested again afterwards because that shutdown may have cleared it.
  WndProc(MainWnd, WM_DESTROY, 0, 0);
  if (MainWnd) MainWnd->Destroy();
  MainWnd = nullptr;
}

int32_t WndSetStyle(int32_t fullScreen) {
  if (MainWnd) MainWnd->SetFullScreen(fullScreen != 0);
  return fullScreen;
}

// Full screen wins over centre and places the window at (0, 0) without touching the saved
// position.
int32_t WndPlace(int32_t centre) {
  if (!MainWnd) return 0;
  int32_t x, y, old_x, old_y;
  MainWnd->OuterPos(&old_x, &old_y);
  if (FullScreenFlag) {
    x = 0;
    y = 0;
  } else if (centre) {
    CentredPos(&x, &y);
    WndPosSave(x, y);
  } else {
    WndPosRestore(&x, &y);
  }
  MainWnd->MoveOuter(x, y);
  // The program opens no owned top-level windows that would follow it.
  return 1;
}

void WndPosSave(int32_t x, int32_t y) {
  WndSavedPos[0] = x;
  WndSavedPos[1] = y;
  // The offset of 0x10000 keeps 0 free to mean "never saved": x = 0 is stored as 65536 and x = -8
  // as 65528.
  IGblValWrite(11, static_cast<int32_t>(static_cast<uint32_t>(x) + 0x10000u));
  IGblValWrite(12, static_cast<int32_t>(static_cast<uint32_t>(y) + 0x10000u));
}

void WndPosRestore(int32_t* outX, int32_t* outY) {
  // One missing coordinate is enough to replace both with the centred position.
  if (IGblValRead(11) == 0 || IGblValRead(12) == 0) {
    int32_t cx, cy;
    CentredPos(&cx, &cy);
    WndPosSave(cx, cy);
  }
  int32_t x = static_cast<int32_t>(static_cast<uint32_t>(IGblValRead(11)) - 0x10000u);
  int32_t y = static_cast<int32_t>(static_cast<uint32_t>(IGblValRead(12)) - 0x10000u);
  int32_t ww, wh;
  OuterSize(&ww, &wh);
  FrameExtents f = MainWnd ? MainWnd->Frame() : FrameExtents{};
  const int32_t w = LogicalScreen.width;
  const int32_t b = f.left;
  const int32_t k = f.top - f.left;  // caption height: the top edge less the border
  Rect work = GetWindow().Desktop().work_area;
  int32_t nx = x, ny = y;
  // Pulls the window back once half its client width has left the work area. With a border of 8
  // and a left edge at 0, x = -408 gives -408 + 8 + 400 = 0 and snaps to 0, while -407 stays.
  if (nx + b + (w - w / 2) <= work.left) nx = work.left;
  if (nx + b + w / 2 >= work.right) nx = work.right - ww;
  // Vertically half the caption decides, so it can still be grabbed: with a border of 8, a caption
  // of 24 and a top edge at 0, y = -20 snaps to 0 and -19 stays.
  if (ny + b + (k - k / 2) <= work.top) ny = work.top;
  if (ny + b + k / 2 >= work.bottom) ny = work.bottom - wh;
  if (nx != x || ny != y) WndPosSave(nx, ny);
  if (outX) *outX = nx;
  if (outY) *outY = ny;
}

int32_t WndToFullScreen() { return SwitchDisplay(true); }
int32_t WndToWindowed() { return SwitchDisplay(false); }

// Sets the current display mode again in one pass. It posts no message and does not hide the
// window, so what SwitchDisplay leaves to OnModeChanged is done here before returning.
int32_t WndResetDisplay() {
  DisplaySwitching = 1;
  SnapLogPause = 1;
  MoviePushState();
  DXGLbackupSurfs();
  char name[260];
  std::memcpy(name, CurName, sizeof name);
  name[sizeof name - 1] = 0;
  SwitchCursorPos[0] = CursorPos.x;
  SwitchCursorPos[1] = CursorPos.y;
  CurLoad(nullptr);
  DXGLSettings s = DXGLDisplaySettings;
  DXGLchangeMode(MainWnd, s.width, s.height, s.bpp, s.flags);
  WndPlace(0);
  MoviePopState();
  CurLoad(name);
  CurWarp(SwitchCursorPos[0], SwitchCursorPos[1]);
  if (MainWnd) MainWnd->Invalidate();
  SnapLogPause = 0;
  AppPresent(nullptr);
  DisplaySwitching = 0;
  return 1;
}

int32_t SysMessageBox(platform::Window*, const char* text, const char* caption, uint32_t type) {
  return GetMessageBox().Show(text, caption, type);
}

// Switches bit 0 of both hook masks when mask has bit 0; a hook stays installed while its mask has
// some bit set. Without bit 0 in mask, the call only brings the installed marks into line and
// returns 0.
int32_t MsgHookSet(platform::Window*, int32_t mask, int32_t on) {
  ScreenSaverBlockRec& s = ScreenSaverBlock;
  if (mask & 1)
    for (int32_t& m : s.masks) m = (m & ~1) | (on ? 1 : 0);
  // The hooks are bookkeeping here: the window layer passes every message
  // through MessageHook while they are in place.
  for (int i = 0; i < 2; ++i) {
    if (s.masks[i] && !s.installed[i]) s.installed[i] = 1;
    if (!s.masks[i] && s.installed[i]) s.installed[i] = 0;
  }
  if (!(mask & 1)) return 0;
  if (on) {
    if (s.installed[0] && s.installed[1]) {
      s.active = 1;
      return 1;
    }
    // Blocking needs both hooks, so a partial success is undone; a hook that other mask bits still
    // want stays.
    s.masks[0] &= ~1;
    s.masks[1] &= ~1;
    for (int i = 0; i < 2; ++i)
      if (!s.masks[i]) s.installed[i] = 0;
    return 0;
  }
  s.active = 0;
  for (int i = 0; i < 2; ++i)
    if (!s.masks[i] && s.installed[i]) return 0;
  return 1;
}

void MessageHook(platform::Msg* msg) {
  // The low four bits of a WM_SYSCOMMAND code belong to the system and are masked off before
  // comparing. With wParam set to 0, WndProc matches no command and the screen saver request has
  // no effect.
  if (ScreenSaverBlock.active && (ScreenSaverBlock.installed[0] || ScreenSaverBlock.installed[1]) &&
      msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_SCREENSAVE) {
    DebugPrintf(-1, 0, "MessageHook:SC_SCREENSAVE ignore");
    msg->wParam = 0;
  }
}

int64_t WndDispatch(const platform::Msg& posted) {
  if (!MainWnd) return 0;  // messages for a window that is gone are dropped
  platform::Msg msg = posted;
  MessageHook(&msg);
  return WndProc(MainWnd, msg.message, msg.wParam, msg.lParam);
}

int64_t WndProc(platform::Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  // The zero test keeps message number 0 from counting as a wheel message while no identifier is
  // set.
  if (WheelMsgId != 0 && message == WheelMsgId) WheelAccum += static_cast<int32_t>(static_cast<uint32_t>(wParam));
  switch (message) {
    case WM_DESTROY:
      if (AppRunning) CloseEngine();
      PostQuitMessage(1);
      return 0;
    case WM_CLOSE:
      if (AppRunning) {
        CloseEngine();
        PostQuitMessage(1);
      }
      return 0;
    case WM_MOVE:
      if (EngineActive && !FullScreenFlag && window) {
        int32_t cw, ch;
        window->ClientSize(&cw, &ch);
        // Only a client area of exactly 800x600 is recorded, so moves at another size do not
        // replace the saved position.
        if (cw == 800 && ch == 600) {
          int32_t x, y;
          window->OuterPos(&x, &y);
          WndPosSave(x, y);
        }
      }
      break;
    case WM_ACTIVATE:
      DInputAcquire((wParam & 0xFFFF) != WA_INACTIVE ? 1 : 0);
      break;
    case WM_PAINT:
      if (EngineActive) {
        DXGLRect whole = {0, 0, LogicalScreen.width, LogicalScreen.height};
        AppPresent(&whole);
      }
      return 0;
    case WM_ACTIVATEAPP:
      AppForeground = static_cast<int32_t>(wParam);
      // Losing the foreground in full screen returns to a window, except while the display is
      // being set up again, the program is quitting or a movie is closing.
      if (wParam == 0 && FullScreenFlag && !DisplayReinit && !AppQuitting && !MovieClosing) WndToWindowed();
      break;
    case WM_SETCURSOR:
      CurOnSetCursor(1);
      return 1;
    case WM_SYSKEYDOWN:
      switch (wParam) {
        case VK_RETURN:
          // Paint and move messages that arrive during the switch are ignored while this is 0.
          EngineActive = 0;
          if (FullScreenFlag)
            WndToWindowed();
          else
            WndToFullScreen();
          InputResetTriggers(1, 1, 0, 0);
          DisplaySwitched = 1;
          EngineActive = 1;
          return 0;
        case VK_MENU:
        case VK_F10:
          return 0;
        case VK_F4:
          // Ends at once through the register that OnCloseBox also uses, without the scripts'
          // question.
          Reg[10] = 1;
          return 0;
        default:
          break;
      }
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_CONTROL:
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_SELECT:
    case WM_IME_CHAR:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP: {
      int64_t result = 0;
      // Gets pointers, so it may rewrite the message; a zero return lets the possibly changed
      // values go on to the default handling.
      if (ImeWndProc(&window, &message, &wParam, &lParam, &result)) return result;
      break;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_SIZE:
        case SC_MAXIMIZE:
          return 0;
        case SC_CLOSE:
          OnCloseBox();
          return 0;
        default:
          break;
      }
      break;
    case WM_INITMENU:
      return 0;
    case WM_MOUSEWHEEL:
      // The high word is a signed distance: 0xFF88 adds -120, not 65416.
      WheelAccum += static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
      break;
    case WM_APP_MODECHANGED:
      OnModeChanged(wParam);
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Puts the globals back to their starting values. MainWnd is only forgotten, not destroyed;
// DestroyMainWindow does that.
void WindowReset() {
  MainWnd = nullptr;
  AppInstance = nullptr;
  FullScreenFlag = 0;
  DisplaySwitching = 0;
  WheelAccum = 0;
  WheelMsgId = 0;
  SwitchCursorName[0] = 0;
  SwitchCursorPos[0] = SwitchCursorPos[1] = 0;
  LogicalScreen = {800, 600};
  DesktopSize = {0, 0};
  DisplayDepth = 0;
  WndSavedPos[0] = WndSavedPos[1] = 0;
  OsKind = 0;
  FileWideApi = 0;
  ImeUnicode = 0;
  ModuleDir = ProgramDir = FileBaseDir = InstallDir = FileAltDir = SysPath{};
  ScreenSaverBlock = {};
}
