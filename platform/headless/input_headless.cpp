/*
 * Simulates keyboard, mouse, controllers and cursor from events queued in advance. The Queue
 * functions store events by frame, BeginFrame passes the due ones to Deliver, and Deliver updates
 * the current state, the buffered event lists or both. Buffered device reads need LayerOpen,
 * DeviceCreate and DeviceAcquire to have succeeded in that order, while the system, async and
 * plain joystick reads skip those steps. Two pointers name the installed input source and cursor
 * service, and both fall back to the headless objects.
 */
#include "platform/headless/input_headless.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

HeadlessInput headless_input;
InputSource* installed_input = &headless_input;
HeadlessCursor headless_cursor;
CursorService* installed_cursor = &headless_cursor;

// Takes up to max events from the front of a buffer.
template <typename T>
void TakeEvents(std::vector<T>& from, std::vector<T>& out, int max) {
  out.clear();
  // A negative max counts as 0, so nothing is taken. Events beyond max stay in the buffer for the
  // next read, still in order.
  size_t n = std::min(from.size(), static_cast<size_t>(std::max(max, 0)));
  out.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
  from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

InputSource& GetInputSource() { return *installed_input; }
void SetInputSource(InputSource* source) { installed_input = source ? source : &headless_input; }
HeadlessInput& GetHeadlessInput() { return headless_input; }

CursorService& GetCursorService() { return *installed_cursor; }
void SetCursorService(CursorService* service) { installed_cursor = service ? service : &headless_cursor; }
HeadlessCursor& GetHeadlessCursor() { return headless_cursor; }

void HeadlessInput::Queue(uint32_t frame, Queued event) { queue_.emplace(frame, event); }

void HeadlessInput::QueueKey(uint32_t frame, uint8_t scan, bool down) {
  Queue(frame, {Kind::kKey, scan, down ? 1 : 0, 0});
}
void HeadlessInput::QueueMouseMove(uint32_t frame, int32_t x, int32_t y) {
  Queue(frame, {Kind::kMove, x, y, 0});
}
void HeadlessInput::QueueButton(uint32_t frame, int button, bool down) {
  // Out-of-range buttons are dropped here because Deliver uses the number as a shift count without
  // checking it again.
  if (button < 0 || button > 4) return;
  Queue(frame, {Kind::kButton, button, down ? 1 : 0, 0});
}
void HeadlessInput::QueueWheel(uint32_t frame, int32_t turns) {
  int32_t step = turns < 0 ? -120 : 120;
  // Counts toward turns from either side: -3 queues three events of -120, and 0 queues none.
  for (int32_t i = 0; i != turns; i += turns < 0 ? -1 : 1) Queue(frame, {Kind::kWheel, step, 0, 0});
}
void HeadlessInput::QueueControllerAxis(uint32_t frame, int index, JoyAxis axis, uint16_t value) {
  // Deliver indexes controllers_ with this value unchecked, so the range has to be enforced before
  // queueing.
  if (index < 0 || index >= 16) return;
  Queue(frame, {Kind::kJoyAxis, index, static_cast<int32_t>(axis), value});
}
void HeadlessInput::QueueControllerButton(uint32_t frame, int index, int button, bool down) {
  if (index < 0 || index >= 16 || button < 0 || button > 15) return;
  Queue(frame, {Kind::kJoyButton, index, button, down ? 1 : 0});
}

// Consulted by DeviceCreate only: a device that already exists keeps working when it is made
// unavailable.
void HeadlessInput::SetDeviceAvailable(InputDevice device, bool on) {
  if (device == InputDevice::kController) {
    for (Controller& c : controllers_) c.device.available = on;
  } else {
    DeviceOf(device, 0).available = on;
  }
}

// Takes effect at the next DeviceAcquire; a device that is already acquired stays so until then.
void HeadlessInput::SetAcquireFails(InputDevice device, bool on) {
  if (device == InputDevice::kController) {
    for (Controller& c : controllers_) c.device.acquire_fails = on;
  } else {
    DeviceOf(device, 0).acquire_fails = on;
  }
}

void HeadlessInput::SetControllerAttached(int index, bool attached) {
  if (index < 0 || index >= 16) return;
  controllers_[index].attached = attached;
  if (!attached) {
    // The created flag survives unplugging, so after attaching again a DeviceAcquire is enough to
    // resume reading. Buffered events are dropped, but the last axis and button state is kept.
    controllers_[index].device.acquired = false;
    controllers_[index].events.clear();
  }
}

void HeadlessInput::Reset() {
  *this = HeadlessInput();
}

void HeadlessInput::Deliver(const Queued& e) {
  switch (e.kind) {
    case Kind::kKey: {
      uint8_t scan = static_cast<uint8_t>(e.a);
      bool down = e.b != 0;
      keys_[scan] = down ? 0x80 : 0;
      // Remembered apart from keys_, so that a press and release delivered in the same frame still
      // shows in KeyAsyncState.
      if (down) key_pressed_since_[scan] = true;
      key_events_.push_back({scan, down});
      break;
    }
    case Kind::kMove:
      mouse_x_ = e.a;
      mouse_y_ = e.b;
      break;
    case Kind::kButton: {
      uint32_t bit = 1u << e.a;
      if (e.b) {
        buttons_ |= bit;
        button_pressed_since_ |= bit;
      } else {
        buttons_ &= ~bit;
      }
      break;
    }
    case Kind::kWheel:
      mouse_events_.push_back({MouseAxis::kWheel, e.a});
      break;
    case Kind::kJoyAxis: {
      Controller& c = controllers_[e.a];
      c.state.axis[e.b] = static_cast<uint16_t>(e.c);
      // Button -1 marks the event as an axis change, as JoyEvent requires.
      c.events.push_back({-1, static_cast<JoyAxis>(e.b), e.c});
      break;
    }
    case Kind::kJoyButton: {
      Controller& c = controllers_[e.a];
      uint16_t bit = static_cast<uint16_t>(1u << e.b);
      c.state.buttons = static_cast<uint16_t>(e.c ? (c.state.buttons | bit) : (c.state.buttons & ~bit));
      // The axis has no meaning in a button event; kX only fills the field.
      c.events.push_back({static_cast<int8_t>(e.b), JoyAxis::kX, e.c});
      break;
    }
  }
}

void HeadlessInput::BeginFrame() {
  // Takes every event queued for this frame or an earlier one: with frame_ at 5, an event queued
  // late for frame 3 is delivered now. The multimap keeps equal frames in queueing order, so a
  // press queued before its release also arrives first.
  auto end = queue_.upper_bound(frame_);
  for (auto it = queue_.begin(); it != end; ++it) Deliver(it->second);
  queue_.erase(queue_.begin(), end);
  // Advances after delivery, so Frame() names the frame that the next call will begin.
  ++frame_;
}

bool HeadlessInput::LayerOpen() {
  layer_open_ = layer_available_;
  return layer_open_;
}

HeadlessInput::Device& HeadlessInput::DeviceOf(InputDevice device, int index) {
  switch (device) {
    case InputDevice::kKeyboard: return keyboard_;
    case InputDevice::kMouse: return mouse_;
    case InputDevice::kController: break;
  }
  // Clamping keeps the reference valid for any index: -1 reaches controller 0 and 20 reaches
  // controller 15. Callers that must refuse bad indices check them first, as DeviceCreate does.
  return controllers_[std::clamp(index, 0, 15)].device;
}

bool HeadlessInput::DeviceCreate(InputDevice device, int index) {
  if (!layer_open_) return false;
  // The range tests come first so that controllers_ is not indexed out of bounds.
  if (device == InputDevice::kController && (index < 0 || index >= 16 || !controllers_[index].attached))
    return false;
  Device& d = DeviceOf(device, index);
  if (!d.available) return false;
  d.created = true;
  // Creating a device again also drops its acquisition, so DeviceAcquire has to follow each
  // creation.
  d.acquired = false;
  return true;
}

void HeadlessInput::DeviceRelease(InputDevice device, int index) {
  Device& d = DeviceOf(device, index);
  d.created = false;
  d.acquired = false;
}

bool HeadlessInput::DeviceAcquire(InputDevice device, int index, bool on) {
  Device& d = DeviceOf(device, index);
  if (!d.created) return false;
  if (!on) {
    d.acquired = false;
    // The result tells whether the device is now acquired, so giving it up returns false even
    // though that worked.
    return false;
  }
  bool attached = device != InputDevice::kController || controllers_[std::clamp(index, 0, 15)].attached;
  // Overwrites the earlier state: a failed attempt on an acquired device, for instance without
  // focus, leaves it unacquired.
  d.acquired = focus_ && !d.acquire_fails && attached;
  return d.acquired;
}

bool HeadlessInput::KeyboardReadEvents(std::vector<KeyEvent>& out, int max) {
  out.clear();
  // A refused read empties out but leaves key_events_ alone. Deliver goes on filling that buffer
  // meanwhile, so the events are handed over by the next read that succeeds.
  if (!keyboard_.created || !keyboard_.acquired || !focus_) return false;
  TakeEvents(key_events_, out, max);
  return true;
}

bool HeadlessInput::KeyboardReadState(uint8_t state[256]) {
  // On failure the caller's array is left unwritten.
  if (!keyboard_.created || !keyboard_.acquired || !focus_) return false;
  std::memcpy(state, keys_, 256);
  return true;
}

void HeadlessInput::KeyboardSystemState(uint8_t state[256]) {
  if (focus_) {
    std::memcpy(state, keys_, 256);
  } else {
    std::memset(state, 0, 256);
  }
}

// Looks at neither focus nor acquisition. The pressed-since bit is cleared by reading it: after a
// press and release within one frame the first query returns 0x0001 and the second 0.
uint16_t HeadlessInput::KeyAsyncState(uint8_t scan) {
  uint16_t r = 0;
  if (keys_[scan]) r |= kAsyncDownNow;
  if (key_pressed_since_[scan]) r |= kAsyncPressedSince;
  key_pressed_since_[scan] = false;
  return r;
}

bool HeadlessInput::MouseReadEvents(std::vector<MouseAxisEvent>& out, int max) {
  out.clear();
  if (!mouse_.created || !mouse_.acquired || !focus_) return false;
  TakeEvents(mouse_events_, out, max);
  return true;
}

uint16_t HeadlessInput::MouseAsyncState(int button) {
  if (button < 0 || button > 4) return 0;
  uint32_t bit = 1u << button;
  uint16_t r = 0;
  if (buttons_ & bit) r |= kAsyncDownNow;
  if (button_pressed_since_ & bit) r |= kAsyncPressedSince;
  // Clears only the queried button, so presses of the others stay pending for their own queries.
  button_pressed_since_ &= ~bit;
  return r;
}

void HeadlessInput::MousePosition(int32_t* x, int32_t* y) {
  *x = mouse_x_;
  *y = mouse_y_;
}

// Moves the pointer at once and queues nothing; the position holds until the next delivered move
// or warp.
void HeadlessInput::MouseWarp(int32_t x, int32_t y) {
  mouse_x_ = x;
  mouse_y_ = y;
}

int HeadlessInput::ControllerEnumerate() {
  int n = 0;
  for (const Controller& c : controllers_) n += c.attached ? 1 : 0;
  return n;
}

bool HeadlessInput::ControllerReadEvents(int index, std::vector<JoyEvent>& out, int max) {
  out.clear();
  if (index < 0 || index >= 16) return false;
  Controller& c = controllers_[index];
  if (!c.attached || !c.device.created || !c.device.acquired) return false;
  TakeEvents(c.events, out, max);
  return true;
}

bool HeadlessInput::ControllerReadState(int index, JoyState* state) {
  if (index < 0 || index >= 16) return false;
  Controller& c = controllers_[index];
  if (!c.attached || !c.device.created || !c.device.acquired) return false;
  *state = c.state;
  return true;
}

bool HeadlessInput::PlainJoyCount(int* count) {
  *count = 0;
  for (const Controller& c : controllers_) {
    // Counts only the unbroken run from controller 0: with 0 and 2 attached this gives 1, while
    // ControllerEnumerate gives 2.
    if (!c.attached) break;
    ++*count;
  }
  return true;
}

// Needs only an attached controller, not a created or acquired device.
bool HeadlessInput::PlainJoyRead(int j, PlainJoyPos* pos) {
  if (j < 0 || j >= 16 || !controllers_[j].attached) return false;
  const JoyState& s = controllers_[j].state;
  *pos = {s.axis[0], s.axis[1], s.axis[2], s.axis[3], s.buttons};
  return true;
}

bool HeadlessInput::PlainJoyCapsRead(int j, PlainJoyCaps* caps) {
  if (j < 0 || j >= 16 || !controllers_[j].attached) return false;
  *caps = {16, 4, 0, 65535, 0, 65535, 0, 65535, 0, 65535};
  return true;
}

int HeadlessCursor::Create(const CursorPicture& picture) {
  if (picture.images.empty()) return 0;
  // Numbering starts at 2 because 1 is kArrow and 0 means failure or no cursor. Destroyed handles
  // are not used again before Reset.
  int handle = next_++;
  pictures_[handle] = picture;
  ++created_;
  return handle;
}

void HeadlessCursor::Destroy(int handle) {
  pictures_.erase(handle);
  // Keeps shown_ from naming a picture that is gone.
  if (shown_ == handle) shown_ = 0;
}

// The pointer stays valid until that handle is destroyed or the service is reset; creating other
// cursors does not move map entries. The system arrow has no stored picture and gives null.
const CursorPicture* HeadlessCursor::Picture(int handle) const {
  auto it = pictures_.find(handle);
  return it == pictures_.end() ? nullptr : &it->second;
}

void HeadlessCursor::Reset() { *this = HeadlessCursor(); }

}  // namespace platform
