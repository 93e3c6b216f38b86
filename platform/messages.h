// The engine's message queue: window messages posted by the window layer and
// by the engine itself, taken one at a time by the frame loop.
//
// Message and key numbers keep their Windows values, so that the window
// procedure reads like the program it stands for.
#pragma once

#include <cstdint>

namespace platform {

struct Msg {
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

// Messages the engine sends, posts or handles.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_INITMENU = 0x0116;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
constexpr uint32_t WM_IME_NOTIFY = 0x0282;
constexpr uint32_t WM_IME_CONTROL = 0x0283;
constexpr uint32_t WM_IME_COMPOSITIONFULL = 0x0284;
constexpr uint32_t WM_IME_SELECT = 0x0285;
constexpr uint32_t WM_IME_CHAR = 0x0286;
constexpr uint32_t WM_IME_REQUEST = 0x0288;
constexpr uint32_t WM_IME_KEYDOWN = 0x0290;
constexpr uint32_t WM_IME_KEYUP = 0x0291;
constexpr uint32_t WM_APP = 0x8000;
// First number handed out for registered messages ("MSWHEEL_ROLLMSG").
constexpr uint32_t kRegisteredMessageBase = 0xC000;

// WM_SYSCOMMAND commands.
constexpr uint64_t SC_SIZE = 0xF000;
constexpr uint64_t SC_MINIMIZE = 0xF020;
constexpr uint64_t SC_MAXIMIZE = 0xF030;
constexpr uint64_t SC_CLOSE = 0xF060;
constexpr uint64_t SC_RESTORE = 0xF120;
constexpr uint64_t SC_SCREENSAVE = 0xF140;

// Virtual-key codes of WM_SYSKEYDOWN.
constexpr uint64_t VK_RETURN = 0x0D;
constexpr uint64_t VK_MENU = 0x12;
constexpr uint64_t VK_F4 = 0x73;
constexpr uint64_t VK_F10 = 0x79;

// WM_ACTIVATE low words.
constexpr uint64_t WA_INACTIVE = 0;
constexpr uint64_t WA_ACTIVE = 1;

void PostMessage(uint32_t message, uint64_t wParam, int64_t lParam);  // append to the queue
void PostQuitMessage(int32_t exitCode);  // WM_QUIT follows once the queue is empty
bool PeekMessage(Msg* out);              // pump the window's events; true when a message waits (not removed)
bool GetMessage(Msg* out);               // take the next message; false for WM_QUIT
uint32_t RegisterWindowMessage(const char* name);  // same number for the same name, never 0
void MessageQueueReset();                // empty queue, no quit pending, no registered names (tests)

}  // namespace platform
