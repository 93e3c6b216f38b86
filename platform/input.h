// Input devices and the mouse cursor as the engine sees them.
//
// The engine reads the keyboard as scan codes 0x00-0xFF (the codes of the
// game's binding table: Enter 0x1C, Esc 0x01, Space 0x39, keypad Enter 0x9C,
// right Ctrl 0x9D, arrows 0xC8 up, 0xD0 down, 0xCB left, 0xCD right), the
// mouse with buttons in the order left, right, middle, X1, X2 and its
// position on the logical 800x600 screen, and up to 16 game controllers of
// which it reads the first two. Devices are "created", "acquired" and read
// in buffered form, so a press and a release inside one frame both arrive.
//
// Same shape as the clock: an interface, GetInputSource(), SetInputSource().
// The headless source below is installed until a program installs another.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Mouse button bits, in the order the engine numbers buttons.
enum : uint32_t {
  kMouseLeft = 1,
  kMouseRight = 2,
  kMouseMiddle = 4,
  kMouseX1 = 8,
  kMouseX2 = 0x10,
};

// Input state words of the asynchronous query.
enum : uint16_t {
  kAsyncDownNow = 0x8000,       // down at the moment of the query
  kAsyncPressedSince = 0x0001,  // went down since the previous query of the same input
};

enum class InputDevice { kKeyboard, kMouse, kController };

struct KeyEvent {
  uint8_t scan;  // scan code 0x01-0xFF
  bool down;
};

// Relative movement of a mouse axis beyond x and y.
enum class MouseAxis : uint8_t { kWheel, kFourth };
struct MouseAxisEvent {
  MouseAxis axis;
  int32_t value;  // wheel: positive = forward (away from the user)
};

// A controller's axes run from 0 to 65535, resting near 32768.
enum class JoyAxis : uint8_t { kX, kY, kZ, kRz };
struct JoyState {
  uint16_t axis[4];   // by JoyAxis
  uint16_t buttons;   // bit k = button k + 1
};
// One buffered controller change: an axis moved (button < 0) or a button.
struct JoyEvent {
  int8_t button;     // 0-15, or -1 for an axis event
  JoyAxis axis;
  int32_t value;     // axis position, or 1 down / 0 up for a button
};

// The plain joystick reading used when no device layer exists.
struct PlainJoyPos {
  uint32_t x, y, z, r;
  uint32_t buttons;
};
struct PlainJoyCaps {
  uint32_t buttons, axes;
  uint32_t x_min, x_max, y_min, y_max, z_min, z_max, r_min, r_max;
};

class InputSource {
 public:
  virtual ~InputSource() = default;

  // Called once at the start of every logic frame, before any read: the
  // source moves the frame's transitions into view.
  virtual void BeginFrame() = 0;
  // The game window is the active window (reads are skipped otherwise).
  virtual bool HasFocus() = 0;

  // The device layer as a whole; without it the engine falls back to the
  // system key state and the plain joystick readings.
  virtual bool LayerOpen() = 0;
  virtual void LayerClose() = 0;

  // One device: index 0 for keyboard and mouse, 0-15 for controllers.
  virtual bool DeviceCreate(InputDevice device, int index) = 0;
  virtual void DeviceRelease(InputDevice device, int index) = 0;
  virtual bool DeviceAcquire(InputDevice device, int index, bool on) = 0;  // true = acquired

  // Buffered reads: up to `max` transitions since the last read, oldest
  // first. False when the device is not acquired or was lost.
  virtual bool KeyboardReadEvents(std::vector<KeyEvent>& out, int max) = 0;
  virtual bool KeyboardReadState(uint8_t state[256]) = 0;  // 0x80 for each key down
  // The system's own key state by scan code (the fallback without a device).
  virtual void KeyboardSystemState(uint8_t state[256]) = 0;
  virtual uint16_t KeyAsyncState(uint8_t scan) = 0;

  virtual bool MouseReadEvents(std::vector<MouseAxisEvent>& out, int max) = 0;
  virtual uint32_t MouseButtons() = 0;                // kMouse* bits down now
  virtual uint16_t MouseAsyncState(int button) = 0;   // button 0-4
  // The pointer on the logical 800x600 screen; outside the window it lies
  // outside 0-799 / 0-599.
  virtual void MousePosition(int32_t* x, int32_t* y) = 0;
  virtual void MouseWarp(int32_t x, int32_t y) = 0;   // logical co-ordinates

  virtual int ControllerEnumerate() = 0;  // attached controllers, at most 16
  virtual bool ControllerReadEvents(int index, std::vector<JoyEvent>& out, int max) = 0;
  virtual bool ControllerReadState(int index, JoyState* state) = 0;
  // Plain readings of controller j (the hot-plug probe and the fallback).
  virtual bool PlainJoyCount(int* count) = 0;
  virtual bool PlainJoyRead(int j, PlainJoyPos* pos) = 0;
  virtual bool PlainJoyCapsRead(int j, PlainJoyCaps* caps) = 0;
};

InputSource& GetInputSource();
void SetInputSource(InputSource* source);  // nullptr restores the headless source

// A cursor picture: 32-bit ARGB pixels (alpha 0 = transparent), rows top down.
struct CursorImage {
  int width = 0, height = 0;
  int hot_x = 0, hot_y = 0;
  std::vector<uint32_t> pixels;
};
// A cursor: one image, or an animation of steps, each showing one image
// for a number of 1/60 s ticks.
struct CursorPicture {
  std::vector<CursorImage> images;
  std::vector<int> step_image;   // image index per step
  std::vector<int> step_ticks;   // 1/60 s per step
};

class CursorService {
 public:
  virtual ~CursorService() = default;
  virtual int Create(const CursorPicture& picture) = 0;  // a handle > 0, or 0
  virtual void Destroy(int handle) = 0;
  virtual int SystemArrow() = 0;      // handle of the system arrow
  virtual void Show(int handle) = 0;  // 0 = no cursor
  virtual void Animate(uint32_t now_ms) = 0;  // step animated cursors; called every frame
};

CursorService& GetCursorService();
void SetCursorService(CursorService* service);  // nullptr restores the headless one

}  // namespace platform
