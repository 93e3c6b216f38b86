// The main window: the start-up probe, creation and placement, the window
// procedure, and the switches between window and full screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace platform { class Window; }

constexpr uint32_t WM_APP_MODECHANGED = 0x500;  // posted after a display-mode switch

// A folder in the three forms the engine keeps: as the system names it
// (UTF-8, whole), as Shift-JIS and as UTF-16 (each at most 259 units).
struct SysPath {
  std::string native;
  std::string ansi;
  std::u16string wide;
};

struct ScreenSize {
  int32_t width, height;
};

struct ScreenSaverBlockRec {
  int32_t masks[2];      // feature mask per hook kind
  int32_t installed[2];  // the hooks are in place
  int32_t active;
};

extern platform::Window* MainWnd;  // nullptr until WndCreate and after the window is destroyed
extern void* AppInstance;           // the instance handle WinMain received
extern int32_t FullScreenFlag;      // 1 = full screen
extern int32_t DisplaySwitching;    // a display switch is under way
extern int32_t WheelAccum;          // wheel movement from window messages
extern uint32_t WheelMsgId;         // "MSWHEEL_ROLLMSG", 0 = none
extern char SwitchCursorName[260];
extern int32_t SwitchCursorPos[2];
extern ScreenSize LogicalScreen;    // 800 x 600
extern ScreenSize DesktopSize;
extern int32_t DisplayDepth;
extern int32_t WndSavedPos[2];
extern int32_t OsKind;
extern int32_t FileWideApi;         // 1 = UTF-16 file-system calls
extern int32_t ImeUnicode;
extern SysPath ModuleDir, ProgramDir, FileBaseDir, InstallDir, FileAltDir;
extern ScreenSaverBlockRec ScreenSaverBlock;

int32_t SysInfoInit();        // probe the system, make the program folder current; 0 when it cannot
int32_t SysPathClear();       // empty FileAltDir
int32_t WndCreate(void* instance, void* previous, int32_t showCommand);  // 0 when the window cannot be made
int64_t WndProc(platform::Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
int64_t WndDispatch(const platform::Msg& msg);  // hand a posted message to the window procedure
void DestroyMainWindow();     // WM_DESTROY, then the window goes
int32_t WndPlace(int32_t centre);
int32_t WndSetStyle(int32_t fullScreen);
void WndPosSave(int32_t x, int32_t y);
void WndPosRestore(int32_t* outX, int32_t* outY);
int32_t WndToWindowed();
int32_t WndToFullScreen();
int32_t WndResetDisplay();
int32_t SysMessageBox(platform::Window* owner, const char* text, const char* caption, uint32_t type);
int32_t MsgHookSet(platform::Window* window, int32_t mask, int32_t on);
// What the message hooks do to a message before it is handled: a screen-saver
// start is cancelled while the suppression is active.
void MessageHook(platform::Msg* msg);
// Shift-JIS text cut to at most 259 bytes without splitting a double-byte character.
std::string CutAnsiPath(const std::string& ansi);
// UTF-16 text cut to at most 259 units without splitting a surrogate pair.
std::u16string CutWidePath(const std::u16string& wide);

void WindowReset();  // every window word to its initial value (tests)
