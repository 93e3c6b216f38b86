/*
 * Turns SDL events and device state into the engine's keyboard, mouse and controller input, and
 * shows its cursors. An event watch receives events as SDL adds them, updates the key and pad
 * state and, for acquired devices, fills small buffers; the read methods later drain those buffers
 * or report the current state. Both sides share one recursive mutex. A device is created, then
 * acquired while the window has focus, and has to be acquired again after focus is lost.
 * Controllers must be enumerated before they are created. The cursor service keeps its own table
 * of handles and relies on regular Animate calls to move animated cursors on.
 */
#include "platform/sdl/input_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/input.h"
#include "platform/sdl/sdl_platform.h"

namespace platform {
namespace {

// SDL scancode -> the engine's keyboard scan code (0 = none).
uint8_t ScanCodeOf(SDL_Scancode sc) {
  // Built once, on the first call. Keys that share a base code with another key are told apart by
  // adding 0x80: left Ctrl is 0x1D and right Ctrl 0x9D, keypad 7 is 0x47 and Home 0xC7.
  // SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both give 0x2B, so the engine cannot tell
  // those two apart.
  static const std::map<int, uint8_t> table = {
      {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14},
      {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
      {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
      {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
      {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_SEMICOLON, 0x27},
      {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
      {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
      {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
      {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
      {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4B},
      {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_APPLICATION, 0xDD},
      {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_RGUI, 0xDC},
  };
  auto it = table.find(sc);
  return it == table.end() ? 0 : it->second;
}

// Controller buttons in the numbering of a classic pad: 1 decide, 2 cancel,
// ..., 9 select, 10 start. The triggers are buttons 7 and 8; the d-pad
// moves the X and Y axes.
int ButtonOf(int sdl_button) {
  // The results are zero-based bit numbers, one less than the button numbers above. 6 and 7 are
  // left out because SDL reports the triggers as axes, and the d-pad gives -1 because OnEvent
  // handles it as axis movement.
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: return 0;
    case SDL_CONTROLLER_BUTTON_B: return 1;
    case SDL_CONTROLLER_BUTTON_X: return 2;
    case SDL_CONTROLLER_BUTTON_Y: return 3;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
    case SDL_CONTROLLER_BUTTON_BACK: return 8;
    case SDL_CONTROLLER_BUTTON_START: return 9;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 10;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 11;
    case SDL_CONTROLLER_BUTTON_GUIDE: return 12;
    default: return -1;
  }
}

// Most events one device buffer holds; Push drops newer ones once it is full.
constexpr size_t kBufferLimit = 256;
// A trigger counts as pressed above this value, about half of SDL's range of 0 to 32767: 16384 is
// still up, 16385 is down.
constexpr int kTriggerDown = 16384;

// One controller slot, found by the engine's index. A null controller means the slot is free. The
// trigger flags hold the last known position, so that only a change makes an event; a d-pad value
// of 32768 is the centre and means that direction pair is not pressed.
struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  bool acquired = false;
  std::vector<JoyEvent> events;
  uint16_t dpad_x = 32768, dpad_y = 32768;  // d-pad as axis positions
  bool trigger[2] = {};
};

// Shifts SDL's signed range to the engine's unsigned one: -32768 becomes 0, 0 becomes 32768 and
// 32767 becomes 65535.
uint16_t StickValue(int16_t v) { return static_cast<uint16_t>(static_cast<int32_t>(v) + 32768); }

class SdlInput final : public InputSource {
 public:
  // The members are already built when the constructor body runs, so an event may arrive as soon
  // as the watch is added.
  SdlInput() { SDL_AddEventWatch(&SdlInput::Watch, this); }
  ~SdlInput() override {
    // The watch goes first, so that no further event reaches an object whose pads are being
    // closed.
    SDL_DelEventWatch(&SdlInput::Watch, this);
    for (int i = 0; i < 16; ++i) DeviceRelease(InputDevice::kController, i);
  }

  // Pumping makes SDL gather new events, and each one passes through Watch as it is added. The
  // events also stay in SDL's queue for other readers.
  void BeginFrame() override { SDL_PumpEvents(); }
  bool HasFocus() override {
    SDL_Window* w = Window();
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
  }
  bool LayerOpen() override { return true; }
  void LayerClose() override {}

  // The index counts the controllers found by the last ControllerEnumerate, so a pad cannot be
  // created before that has run. Creating a keyboard or mouse empties its buffer; creating a pad
  // that is already open succeeds and leaves it as it is.
  bool DeviceCreate(InputDevice device, int index) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (device == InputDevice::kKeyboard) {
      keyboard_created_ = true;
      key_events_.clear();
      return true;
    }
    if (device == InputDevice::kMouse) {
      mouse_created_ = true;
      mouse_events_.clear();
      return true;
    }
    if (index < 0 || index >= 16 || index >= static_cast<int>(pad_index_.size())) return false;
    Pad& p = pads_[index];
    if (p.controller) return true;
    p = Pad();
    p.controller = SDL_GameControllerOpen(pad_index_[index]);
    if (!p.controller) return false;
    // Opening takes a device index, but controller events carry an instance ID. The ID is kept so
    // that PadOf can match them.
    p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
    return true;
  }
  void DeviceRelease(InputDevice device, int index) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (device == InputDevice::kKeyboard) {
      keyboard_created_ = keyboard_acquired_ = false;
    } else if (device == InputDevice::kMouse) {
      mouse_created_ = mouse_acquired_ = false;
    } else if (index >= 0 && index < 16 && pads_[index].controller) {
      SDL_GameControllerClose(pads_[index].controller);
      pads_[index] = Pad();
    }
  }
  // Devices follow the window's focus, as foreground devices do.
  bool DeviceAcquire(InputDevice device, int index, bool on) override {
    bool ok = on && HasFocus();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (device == InputDevice::kKeyboard) {
      keyboard_acquired_ = ok && keyboard_created_;
      return keyboard_acquired_;
    }
    if (device == InputDevice::kMouse) {
      mouse_acquired_ = ok && mouse_created_;
      return mouse_acquired_;
    }
    if (index < 0 || index >= 16) return false;
    Pad& p = pads_[index];
    p.acquired = ok && p.controller && SDL_GameControllerGetAttached(p.controller);
    return p.acquired;
  }

  // Hands over at most max events, oldest first. Without focus the keyboard is marked as not
  // acquired, so reading goes on failing until DeviceAcquire succeeds again, even if focus has
  // come back in the meantime.
  bool KeyboardReadEvents(std::vector<KeyEvent>& out, int max) override {
    out.clear();
    if (!HasFocus()) return Lose(keyboard_acquired_);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!keyboard_acquired_) return false;
    Take(key_events_, out, max);
    return true;
  }
  // Copies the state kept by OnEvent. This needs focus but not an acquired keyboard, since key
  // events update the state either way.
  bool KeyboardReadState(uint8_t state[256]) override {
    if (!HasFocus()) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::memcpy(state, keys_, 256);
    return true;
  }
  // Asks SDL's own key table instead of the state built from events. Where two SDL keys share a
  // scan code, either one held marks it as down.
  void KeyboardSystemState(uint8_t state[256]) override {
    std::memset(state, 0, 256);
    if (!HasFocus()) return;
    int n = 0;
    const Uint8* k = SDL_GetKeyboardState(&n);
    for (int i = 0; i < n; ++i) {
      uint8_t s = ScanCodeOf(static_cast<SDL_Scancode>(i));
      if (s && k[i]) state[s] = 0x80;
    }
  }
  // Combines the key's state now with whether it went down since the last call for the same key.
  // Reading clears that second part, so a quick tap between two calls is reported once.
  uint16_t KeyAsyncState(uint8_t scan) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint16_t r = (keys_[scan] ? kAsyncDownNow : 0) | (key_since_[scan] ? kAsyncPressedSince : 0);
    key_since_[scan] = false;
    return r;
  }

  bool MouseReadEvents(std::vector<MouseAxisEvent>& out, int max) override {
    out.clear();
    if (!HasFocus()) return Lose(mouse_acquired_);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!mouse_acquired_) return false;
    Take(mouse_events_, out, max);
    return true;
  }
  uint32_t MouseButtons() override {
    // SDL numbers the middle button 2 and the right one 3, so the buttons are translated one by
    // one instead of copying the mask.
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    uint32_t bits = 0;
    if (b & SDL_BUTTON_LMASK) bits |= kMouseLeft;
    if (b & SDL_BUTTON_RMASK) bits |= kMouseRight;
    if (b & SDL_BUTTON_MMASK) bits |= kMouseMiddle;
    if (b & SDL_BUTTON_X1MASK) bits |= kMouseX1;
    if (b & SDL_BUTTON_X2MASK) bits |= kMouseX2;
    return bits;
  }
  // Buttons count from 0 as left, right, middle, X1 and X2. The same bit is tested in
  // MouseButtons() and in button_since_, so the kMouse constants and the order table in OnEvent
  // must keep the same numbering. Like KeyAsyncState, a call uses up the pressed-since part.
  uint16_t MouseAsyncState(int button) override {
    if (button < 0 || button > 4) return 0;
    uint32_t bit = 1u << button;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint16_t r = (MouseButtons() & bit ? kAsyncDownNow : 0) | (button_since_ & bit ? kAsyncPressedSince : 0);
    button_since_ &= ~bit;
    return r;
  }
  void MousePosition(int32_t* x, int32_t* y) override {
    SDL_Window* w = Window();
    int gx = 0, gy = 0, wx = 0, wy = 0;
    // The global position also covers a pointer outside the window.
    SDL_GetGlobalMouseState(&gx, &gy);
    if (w) SDL_GetWindowPosition(w, &wx, &wy);
    // Screen position minus the window's corner: a pointer at 500, 400 with the window at 300, 100
    // gives 200, 300. Left of or above the window the result is negative.
    int px = gx - wx, py = gy - wy;
    // While the pointer is in the window, SDL's own window position is used instead of the
    // difference.
    if (w && SDL_GetMouseFocus() == w) SDL_GetMouseState(&px, &py);
    SdlWindowToLogical(w, px, py, x, y);
  }
  // The reverse of MousePosition: the engine's logical coordinates are turned into window
  // coordinates before the pointer is moved.
  void MouseWarp(int32_t x, int32_t y) override {
    SDL_Window* w = Window();
    if (!w) return;
    int wx = 0, wy = 0;
    SdlLogicalToWindow(w, x, y, &wx, &wy);
    SDL_WarpMouseInWindow(w, wx, wy);
  }

  // Rebuilds the list that turns the engine's controller index into SDL's device index, passing
  // over joysticks SDL has no controller mapping for. With a plain joystick at 0 and a controller
  // at 1 the list is {1}, so the engine's controller 0 opens SDL device 1. The limit of 16 matches
  // the size of pads_.
  int ControllerEnumerate() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    pad_index_.clear();
    for (int i = 0; i < SDL_NumJoysticks() && pad_index_.size() < 16; ++i) {
      if (SDL_IsGameController(i)) pad_index_.push_back(i);
    }
    return static_cast<int>(pad_index_.size());
  }
  bool ControllerReadEvents(int index, std::vector<JoyEvent>& out, int max) override {
    out.clear();
    if (index < 0 || index >= 16 || !HasFocus()) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Pad& p = pads_[index];
    // Buffered events are handed out only while the pad is open, acquired and attached; otherwise
    // the call fails with an empty list.
    if (!p.controller || !p.acquired || !SDL_GameControllerGetAttached(p.controller)) return false;
    Take(p.events, out, max);
    return true;
  }
  // Reads the controller directly instead of adding up events. The pad only has to be open:
  // neither focus nor acquisition is checked here.
  bool ControllerReadState(int index, JoyState* s) override {
    if (index < 0 || index >= 16) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Pad& p = pads_[index];
    if (!p.controller) return false;
    SDL_GameController* c = p.controller;
    // A pressed d-pad direction takes the place of the left stick on its axis; the right stick is
    // passed on as it is.
    s->axis[0] = Merge(StickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX)), p.dpad_x);
    s->axis[1] = Merge(StickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)), p.dpad_y);
    s->axis[2] = StickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
    s->axis[3] = StickValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    s->buttons = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      int k = ButtonOf(b);
      if (k >= 0 && SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b))) {
        s->buttons = static_cast<uint16_t>(s->buttons | (1u << k));
      }
    }
    // The triggers fill bits 6 and 7, which ButtonOf leaves free, with the same threshold as in
    // OnEvent.
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerDown) s->buttons |= 1u << 6;
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerDown) s->buttons |= 1u << 7;
    return true;
  }
  bool PlainJoyCount(int* count) override {
    *count = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) *count += SDL_IsGameController(i) ? 1 : 0;
    return true;
  }
  // A plain reading only tells whether controller j is attached, at rest.
  bool PlainJoyRead(int j, PlainJoyPos* pos) override {
    int n = 0;
    // j counts only the devices SDL knows as controllers, so it must be below that count and not
    // below the number of all joysticks.
    PlainJoyCount(&n);
    if (j < 0 || j >= n) return false;
    *pos = {32768, 32768, 32768, 32768, 0};
    return true;
  }
  bool PlainJoyCapsRead(int j, PlainJoyCaps* caps) override {
    PlainJoyPos pos;
    // The position itself is not used; the read only checks that j names an attached controller.
    if (!PlainJoyRead(j, &pos)) return false;
    *caps = {16, 4, 0, 65535, 0, 65535, 0, 65535, 0, 65535};
    return true;
  }

 private:
  static int Watch(void* self, SDL_Event* e) {
    static_cast<SdlInput*>(self)->OnEvent(*e);
    // SDL ignores this value for a watch, so the event is not filtered out.
    return 1;
  }

  // The pad's axis follows the d-pad while it is pressed.
  static uint16_t Merge(uint16_t stick, uint16_t dpad) { return dpad != 32768 ? dpad : stick; }

  // Moves the oldest events to the caller and keeps the rest for the next call: with 10 waiting
  // and a max of 4, the caller gets the first 4 and 6 stay. A negative max counts as 0.
  template <typename T>
  static void Take(std::vector<T>& from, std::vector<T>& out, int max) {
    size_t n = std::min(from.size(), static_cast<size_t>(std::max(max, 0)));
    out.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
    from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  }
  template <typename T>
  static void Push(std::vector<T>& to, const T& e) {
    if (to.size() < kBufferLimit) to.push_back(e);
  }

  // Clears the given acquired flag under the lock. The result is false in every case, so that a
  // read method can return it directly as its own failure.
  bool Lose(bool& acquired) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    acquired = false;
    return false;
  }

  // Remembers the window by its ID and not by pointer: SDL returns null for the ID of a destroyed
  // window, and the search then starts again from the window with keyboard or mouse focus. Returns
  // null when neither exists.
  SDL_Window* Window() {
    if (window_id_) {
      if (SDL_Window* w = SDL_GetWindowFromID(window_id_)) return w;
    }
    SDL_Window* w = SDL_GetKeyboardFocus();
    if (!w) w = SDL_GetMouseFocus();
    if (w) window_id_ = SDL_GetWindowID(w);
    return w;
  }

  // Finds the open pad an event belongs to. Events of controllers the engine has not opened give
  // null and are ignored.
  Pad* PadOf(SDL_JoystickID id) {
    for (Pad& p : pads_) {
      if (p.controller && p.id == id) return &p;
    }
    return nullptr;
  }

  void OnEvent(const SDL_Event& e) {
    // SDL calls the watch on the thread that adds the event, which need not be the one reading
    // input.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;  // the engine makes its own repeats
        if (!window_id_) window_id_ = e.key.windowID;
        uint8_t s = ScanCodeOf(e.key.keysym.scancode);
        if (!s) break;
        bool down = e.type == SDL_KEYDOWN;
        // The state and the pressed-since flag change even while the keyboard is not acquired;
        // only the buffered event depends on that.
        keys_[s] = down ? 0x80 : 0;
        if (down) key_since_[s] = true;
        if (keyboard_acquired_) Push(key_events_, KeyEvent{s, down});
        break;
      }
      case SDL_MOUSEWHEEL: {
        int32_t y = e.wheel.y;
        // A flipped direction means the system has reversed scrolling. Turning the sign back keeps
        // the meaning of up and down the same.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        // One step of the wheel counts as 120, so y = -2 becomes -240. A purely sideways movement
        // has y = 0 and gives no event.
        if (y && mouse_acquired_) Push(mouse_events_, MouseAxisEvent{MouseAxis::kWheel, y * 120});
        break;
      }
      case SDL_MOUSEBUTTONDOWN: {
        static const int order[] = {-1, 0, 2, 1, 3, 4};  // SDL: left, middle, right, X1, X2
        // Translates SDL's button number to the engine's bit: the right button is 3 in SDL,
        // order[3] is 1, and so bit value 2 is set. The range check keeps other buttons from
        // reading past the table.
        if (e.button.button >= 1 && e.button.button <= 5) button_since_ |= 1u << order[e.button.button];
        break;
      }
      case SDL_WINDOWEVENT:
        if (!window_id_) window_id_ = e.window.windowID;
        // Keys released while another window has focus may never be reported here, so all are
        // taken as up. All devices lose their acquired state and have to be acquired again.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          std::memset(keys_, 0, sizeof keys_);
          keyboard_acquired_ = mouse_acquired_ = false;
          for (Pad& p : pads_) p.acquired = false;
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (Pad* p = PadOf(e.caxis.which)) {
          int a = e.caxis.axis;
          if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            int k = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
            bool down = e.caxis.value > kTriggerDown;
            // Only crossing the threshold makes an event: values of 20000 and then 21000 give a
            // single press. The flag below is updated even when the pad is not acquired, so a
            // trigger already held by then is not reported as a new press.
            if (down != p->trigger[k] && p->acquired) {
              Push(p->events, JoyEvent{static_cast<int8_t>(6 + k), JoyAxis::kX, down ? 1 : 0});
            }
            p->trigger[k] = down;
            break;
          }
          // The triggers were dealt with above, so the last case is the vertical axis of the right
          // stick.
          JoyAxis axis = a == SDL_CONTROLLER_AXIS_LEFTX   ? JoyAxis::kX
                         : a == SDL_CONTROLLER_AXIS_LEFTY ? JoyAxis::kY
                         : a == SDL_CONTROLLER_AXIS_RIGHTX ? JoyAxis::kZ
                                                           : JoyAxis::kRz;
          // In a JoyEvent, -1 in place of the button number marks an axis movement. Button events
          // carry the number and a value of 1 or 0.
          if (p->acquired) Push(p->events, JoyEvent{-1, axis, StickValue(e.caxis.value)});
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (Pad* p = PadOf(e.cbutton.which)) {
          bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
          int b = e.cbutton.button;
          uint16_t* dpad = nullptr;
          // Releasing a d-pad direction leaves this centre value. Pressing left or up gives 0,
          // right or down 65535, so a tap to the left sends 0 and then 32768 on the X axis.
          uint16_t value = 32768;
          if (b == SDL_CONTROLLER_BUTTON_DPAD_LEFT || b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
            dpad = &p->dpad_x;
            if (down) value = b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ? 0 : 65535;
          } else if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == SDL_CONTROLLER_BUTTON_DPAD_DOWN) {
            dpad = &p->dpad_y;
            if (down) value = b == SDL_CONTROLLER_BUTTON_DPAD_UP ? 0 : 65535;
          }
          // The d-pad position is stored even when the pad is not acquired, because
          // ControllerReadState reads it without asking for that.
          if (dpad) {
            *dpad = value;
            if (p->acquired) Push(p->events, JoyEvent{-1, dpad == &p->dpad_x ? JoyAxis::kX : JoyAxis::kY, value});
            break;
          }
          int k = ButtonOf(b);
          if (k >= 0 && p->acquired) Push(p->events, JoyEvent{static_cast<int8_t>(k), JoyAxis::kX, down ? 1 : 0});
        }
        break;
      default:
        break;
    }
  }

  std::recursive_mutex mutex_;  // SDL may call the watch from inside our own SDL calls
  // 0 means that no window is known yet; SDL's window IDs start at 1.
  Uint32 window_id_ = 0;
  bool keyboard_created_ = false, keyboard_acquired_ = false;
  bool mouse_created_ = false, mouse_acquired_ = false;
  uint8_t keys_[256] = {};
  bool key_since_[256] = {};
  uint32_t button_since_ = 0;
  std::vector<KeyEvent> key_events_;
  std::vector<MouseAxisEvent> mouse_events_;
  std::vector<int> pad_index_;
  Pad pads_[16];
};

// Keeps the engine's cursors as SDL cursors under integer handles and tracks which one is shown.
// Handle 0 means no cursor, 1 the system arrow, and created cursors count up from 2.
class SdlCursors final : public CursorService {
 public:
  ~SdlCursors() override {
    SDL_ShowCursor(SDL_ENABLE);
    // The default cursor is set first, so that none of those freed below is still in use.
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& [handle, c] : cursors_) Free(c);
    if (arrow_) SDL_FreeCursor(arrow_);
  }
  // Builds all pictures or none: the first bad one ends the loop, the counts then differ, and the
  // frames made so far are freed before 0 is returned. A picture without images fails as well.
  // step_ticks needs an entry for each entry of step_image, because Animate uses the same step for
  // both.
  int Create(const CursorPicture& picture) override {
    Cursor c;
    for (const CursorImage& im : picture.images) {
      // The surface below reads width times height pixels straight from this vector, so the size
      // has to match exactly.
      if (im.width <= 0 || im.height <= 0 || im.pixels.size() != static_cast<size_t>(im.width) * im.height) break;
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(im.pixels.data()), im.width,
                                                          im.height, 32, im.width * 4, SDL_PIXELFORMAT_ARGB8888);
      SDL_Cursor* cursor = s ? SDL_CreateColorCursor(s, im.hot_x, im.hot_y) : nullptr;
      // The surface only borrows the pixels and the cursor keeps its own copy, so the surface can
      // go right away.
      if (s) SDL_FreeSurface(s);
      if (!cursor) break;
      c.frames.push_back(cursor);
    }
    if (c.frames.size() != picture.images.size() || c.frames.empty()) {
      Free(c);
      return 0;
    }
    c.step_image = picture.step_image;
    c.step_ticks = picture.step_ticks;
    int handle = next_++;
    cursors_[handle] = std::move(c);
    return handle;
  }
  void Destroy(int handle) override {
    auto it = cursors_.find(handle);
    if (it == cursors_.end()) return;
    // A cursor on screen is hidden before its frames are freed.
    if (shown_ == handle) Show(0);
    Free(it->second);
    cursors_.erase(it);
  }
  int SystemArrow() override { return kArrow; }
  // An unknown handle, 0 included, hides the cursor. Showing an animated cursor starts it again
  // from its first step.
  void Show(int handle) override {
    shown_ = handle;
    if (handle == kArrow) {
      if (!arrow_) arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
      SDL_SetCursor(arrow_ ? arrow_ : SDL_GetDefaultCursor());
      SDL_ShowCursor(SDL_ENABLE);
      return;
    }
    auto it = cursors_.find(handle);
    if (it == cursors_.end()) {
      SDL_ShowCursor(SDL_DISABLE);
      shown_ = 0;
      return;
    }
    Cursor& c = it->second;
    c.step = 0;
    // 0 marks the step's time as not started; the next Animate call fills it in, since no clock is
    // at hand here.
    c.step_started = 0;
    SetFrame(c);
    SDL_ShowCursor(SDL_ENABLE);
  }
  // SDL has no animated cursors: the frame loop steps them.
  void Animate(uint32_t now_ms) override {
    auto it = cursors_.find(shown_);
    if (it == cursors_.end()) return;
    Cursor& c = it->second;
    if (c.step_image.size() < 2) return;
    // A time of 0 is stored as 1, because 0 stands for not started.
    if (!c.step_started) c.step_started = now_ms ? now_ms : 1;
    uint32_t ticks = static_cast<uint32_t>(c.step_ticks[c.step] > 0 ? c.step_ticks[c.step] : 1);
    // Step lengths are in sixtieths of a second: 6 ticks last 100 ms, and 1 tick 16 ms after
    // rounding down. Zero or negative lengths were raised to 1 tick above. The unsigned difference
    // stays right when the millisecond counter wraps.
    if (now_ms - c.step_started < ticks * 1000 / 60) return;
    // At most one step is taken per call, and its time counts from now, so a long pause does not
    // make the animation race to catch up.
    c.step = (c.step + 1) % c.step_image.size();
    c.step_started = now_ms ? now_ms : 1;
    SetFrame(c);
  }

 private:
  struct Cursor {
    std::vector<SDL_Cursor*> frames;
    std::vector<int> step_image, step_ticks;
    size_t step = 0;
    uint32_t step_started = 0;
  };
  static constexpr int kArrow = 1;
  static void Free(Cursor& c) {
    for (SDL_Cursor* f : c.frames) SDL_FreeCursor(f);
    c.frames.clear();
  }
  static void SetFrame(Cursor& c) {
    // A cursor without steps shows its first image. A step that names an image out of range,
    // negative ones included, falls back to the first too; Create makes sure there is one.
    size_t image = c.step < c.step_image.size() ? static_cast<size_t>(c.step_image[c.step]) : 0;
    if (image >= c.frames.size()) image = 0;
    SDL_SetCursor(c.frames[image]);
  }
  std::map<int, Cursor> cursors_;
  SDL_Cursor* arrow_ = nullptr;
  int next_ = 2;
  int shown_ = 0;
};

std::unique_ptr<SdlInput> sdl_input;
std::unique_ptr<SdlCursors> sdl_cursors;

}  // namespace

bool InstallSdlInput() {
  // A failure here is only logged: keyboard, mouse and cursors work without controllers.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    SDL_Log("controllers unavailable: %s", SDL_GetError());
  }
  sdl_input = std::make_unique<SdlInput>();
  sdl_cursors = std::make_unique<SdlCursors>();
  SetInputSource(sdl_input.get());
  SetCursorService(sdl_cursors.get());
  return true;
}

void ShutdownSdlInput() {
  // The engine is detached from both objects before they are destroyed, so it is not left with a
  // pointer to either.
  SetInputSource(nullptr);
  SetCursorService(nullptr);
  sdl_cursors.reset();
  // This closes the open controllers and must come before the controller subsystem is shut down.
  // Doing it here also keeps the SDL calls of both destructors from running at program exit.
  sdl_input.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace platform
