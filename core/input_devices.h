// Keyboard, mouse and controllers read once per logic frame into four byte
// tables over one input-code space, so that everything above works with one
// vocabulary whatever the device.
//
// Input codes (0 to 351):
//   0x00-0xFF    keyboard scan codes (code 0 is never set)
//   0x104/0x105  mouse fourth axis moved negative / positive
//   0x106/0x107  wheel turned forward / backward
//   0x110-0x114  mouse buttons left, right, middle, X1, X2
//   0x120-0x13F  controller 0: +0 left, +1 right, +2 up, +3 down, +4/+5 Rz
//                low/high, +6/+7 Z low/high, +16..+31 buttons 1-16
//   0x140-0x15F  controller 1, same layout
#pragma once

#include <cstdint>

constexpr int kInputCodeCount = 352;
constexpr int kInputCodeWheelForward = 0x106;
constexpr int kInputCodeWheelBackward = 0x107;
constexpr int kInputCodeMouse = 0x110;
constexpr int kInputCodeController = 0x120;  // + 32 x controller
constexpr int kJoySlots = 16;

// Each byte is 0x80 (set) or 0.
extern uint8_t InputHeld[kInputCodeCount];      // down in this frame
extern uint8_t InputPressed[kInputCodeCount];   // went down during this frame
extern uint8_t InputReleased[kInputCodeCount];  // went up during this frame
extern uint8_t InputPrev[kInputCodeCount];      // InputHeld of the previous frame

extern uint32_t InputEnables[3];  // keyboard, mouse, controllers

struct ClientPoint {
  int32_t x, y;
};
struct MouseClip {
  int32_t x, y, width, height;
  uint32_t enable;
};
extern uint32_t MouseButtonBits;   // 1 left, 2 right, 4 middle, 8 X1, 0x10 X2
extern ClientPoint MouseClientPos;
extern MouseClip MouseClipRect;    // applies in full screen only
extern int32_t WheelAccum;         // wheel movement summed by the window procedure (the window's)

// {X low, X high, Y low, Y high, Z low, Z high, R low, R high} per controller.
extern uint16_t JoyAxisThresholds[kJoySlots][8];
extern uint32_t JoyCheckTime;  // clock ms of the next hot-plug check
extern uint32_t JoyTimerId;    // non-zero while the plain-joystick fallback runs

struct WinJoyCap {
  uint32_t buttons;  // 0 = absent, capabilities to be read again
  uint32_t axes;
};
extern WinJoyCap WinJoyCaps[2];

// Scan code used for a Windows virtual-key code (0 = none).
extern const uint8_t VkToScanCode[256];

struct CurInfo {
  uint32_t buttons;
  int32_t client_x, client_y;
  int32_t screen_x, screen_y;
};

int DInputCreate(const void* window = nullptr);    // the device layer and keyboard and mouse; 1
int DInputRecreate(const void* window = nullptr);  // drop and re-create keyboard and mouse; 1
int DInputRelease();                               // every device and the layer; 1
int DInputKeyboardCreate();
int DInputMouseCreate();
int DInputKeyboardRelease();
int DInputMouseRelease();
int DInputJoyRelease();            // all controllers, and stops the fallback
int DInputAcquire(int on);         // acquire or unacquire every device; 1
int JoyInit(const void* window = nullptr);  // open the attached controllers, or start the fallback; 1
int JoyEnumDevices();              // attached controllers, at most 16
void JoyEnum();                    // fallback: capabilities of joysticks 0 and 1
void JoyPoll();                    // fallback: sample joysticks 0 and 1 into InputHeld
void InputClearEdges();            // InputPrev := InputHeld; clear the three others and the buttons
void InputPoll();                  // read every device into the tables
void InputSetClip(const MouseClip* rect, uint32_t enable);
void CurSetClientPos(int32_t x, int32_t y);  // move the pointer to a logical position
void CurGetInfo(CurInfo* record);

void InputDevicesReset();  // everything back to its start state (tests)
