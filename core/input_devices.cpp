/*
 * Fills the input tables from the keyboard, the mouse and the controllers. InputPoll expects
 * InputClearEdges to have run first in the frame, because it moves the held codes to InputPrev and
 * zeroes the tables, and several pollers only set bytes and never clear them. A device opened
 * through the device layer is read from its event buffer; otherwise its present state is sampled
 * and the edges come from comparing InputHeld with InputPrev. DInputCreate opens the layer,
 * keyboard and mouse, while controllers need a separate JoyInit; the DeviceSlot records tell the
 * pollers which route to take.
 */
#include "core/input_devices.h"

#include <cstring>
#include <vector>

#include "core/action_map.h"
#include "core/window.h"
#include "platform/clock.h"
#include "platform/input.h"

using platform::GetInputSource;
using platform::InputDevice;

uint8_t InputHeld[kInputCodeCount];
uint8_t InputPressed[kInputCodeCount];
uint8_t InputReleased[kInputCodeCount];
uint8_t InputPrev[kInputCodeCount];
// The keyboard and mouse entries count only when the devices are created, so a change shows after
// the next creation. The controller entry is also tested at every InputPoll.
uint32_t InputEnables[3] = {1, 1, 1};
// Gathers buttons by OR until InputClearEdges sets it back to 0.
uint32_t MouseButtonBits;
ClientPoint MouseClientPos;
MouseClip MouseClipRect;
uint16_t JoyAxisThresholds[kJoySlots][8];
uint32_t JoyCheckTime;
uint32_t JoyTimerId;
WinJoyCap WinJoyCaps[2];

// clang-format off
const uint8_t VkToScanCode[256] = {
  // 0x00
  0x00, 0x00, 0x00, 0x95, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x0F, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00,
  // 0x10
  0x2A, 0x1D, 0x38, 0x00, 0x3A, 0x70, 0x00, 0x00, 0x00, 0x94, 0x00, 0x01, 0x00, 0x7B, 0x00, 0x00,
  // 0x20
  0x39, 0xC9, 0xD1, 0xCF, 0xC7, 0xCB, 0xC8, 0xCD, 0xD0, 0x00, 0x00, 0x00, 0xB7, 0xD2, 0xD3, 0x00,
  // 0x30
  0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0x40
  0x00, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
  // 0x50
  0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0xDB, 0xDC, 0xDD, 0x00, 0x00,
  // 0x60
  0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x37, 0x4E, 0xB3, 0x4A, 0x53, 0xB5,
  // 0x70
  0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x64, 0x65, 0x66, 0x00,
  // 0x80
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0x90
  0x45, 0x46, 0x8D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0xA0
  0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0xB0
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x92, 0x27, 0x33, 0x0C, 0x34, 0x35,
  // 0xC0
  0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0xD0
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x7D, 0x1B, 0x90, 0x93,
  // 0xE0
  0x00, 0x2B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  // 0xF0
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

namespace {

// A device read that keeps failing is given up for the frame after this many tries.
constexpr int kReadTries = 3;
constexpr int kEventBuffer = 256;

// `present` means that DeviceCreate succeeded; `acquired` means that an acquire was asked for, so
// the release routines know to undo it first.
struct DeviceSlot {
  bool present = false;
  bool acquired = false;
};

// Set by DInputCreate. While it is false the create routines leave their slots absent, which sends
// the pollers down the sampling route.
bool layer_present;
DeviceSlot keyboard_device, mouse_device;
DeviceSlot joy_devices[kJoySlots];
int joy_guid_count;  // JoyGuidList: attached controllers found by the last enumeration
// Makes the first HotPlugCheck start its timetable from the present clock instead of from 0.
bool joy_first_poll = true;

// A quarter and three quarters of 65536. The comparisons are strict, so values from 16384 to 49152
// count as centred.
void DefaultThresholds() {
  for (auto& row : JoyAxisThresholds) {
    for (int a = 0; a < 4; ++a) {
      row[2 * a] = 16384;
      row[2 * a + 1] = 49152;
    }
  }
}

// Pressed and released edges of a run of codes, from InputHeld against InputPrev.
void EdgesFromHeld(int first, int count) {
  // Edges are only added: a code held in both frames gets none, and marks that are already set
  // stay.
  for (int c = first; c < first + count; ++c) {
    if (InputHeld[c] && !InputPrev[c]) InputPressed[c] = 0x80;
    if (InputPrev[c] && !InputHeld[c]) InputReleased[c] = 0x80;
  }
}

// For wheel and axis movement, which has no state of its own to read. Movement in two frames
// running gives one press, since InputPrev is set in the second.
void PressIfNew(int code) {
  InputHeld[code] = 0x80;
  if (!InputPrev[code]) InputPressed[code] = 0x80;
}

// Reads a device's buffer, re-acquiring it when the read fails. The read
// callable returns false on any failure. False when the device is skipped.
template <typename Read>
bool ReadWithAcquire(DeviceSlot& slot, InputDevice device, int index, Read read) {
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    if (read()) return true;
    // The read is tried first and the device acquired only after a failure, so a working device
    // costs one call. A failed acquire ends the attempts at once.
    if (!GetInputSource().DeviceAcquire(device, index, true)) return false;
    slot.acquired = true;
  }
  return false;
}

void PollKeyboard() {
  platform::InputSource& src = GetInputSource();
  if (keyboard_device.present) {
    std::vector<platform::KeyEvent> events;
    uint8_t state[256];
    bool ok = ReadWithAcquire(keyboard_device, InputDevice::kKeyboard, 0, [&] {
      return src.KeyboardReadEvents(events, kEventBuffer) && src.KeyboardReadState(state);
    });
    // The tables keep what they held; after InputClearEdges that means no key is down in this
    // frame.
    if (!ok) return;
    std::memcpy(InputHeld, state, 256);
    // Edges come from the buffered events, so a key tapped and let go between two polls still gets
    // both marks although the state shows it up.
    for (const platform::KeyEvent& e : events) {
      if (e.down) {
        InputPressed[e.scan] = 0x80;
      } else {
        InputReleased[e.scan] = 0x80;
      }
    }
    return;
  }
  uint8_t state[256];
  src.KeyboardSystemState(state);
  // Only the top bit is kept, so that each byte is 0x80 or 0 as the tables require. A tap between
  // two polls goes unseen on this route.
  for (int s = 0; s < 256; ++s) InputHeld[s] = state[s] & 0x80;
  EdgesFromHeld(0, 256);
}

void PollMouseButtons() {
  platform::InputSource& src = GetInputSource();
  // OR keeps a button that was already noted in this frame even if it is up by now. Without focus
  // no new buttons are added.
  if (src.HasFocus()) MouseButtonBits |= src.MouseButtons() & 0x1F;
  // Bit k becomes code 0x110 + k: bits of 5 hold codes 0x110 and 0x112.
  for (int k = 0; k < 5; ++k) InputHeld[kInputCodeMouse + k] = (MouseButtonBits >> k) & 1 ? 0x80 : 0;
  EdgesFromHeld(kInputCodeMouse, 16);
}

void PollMousePosition() {
  platform::InputSource& src = GetInputSource();
  src.MousePosition(&MouseClientPos.x, &MouseClientPos.y);
  if (FullScreenFlag && MouseClipRect.enable) {
    const MouseClip& c = MouseClipRect;
    // The far edge is x + width - 1: with x 100 and width 200, 350 becomes 299. The near edge is
    // tested second and therefore wins when the width is 0.
    if (MouseClientPos.x > c.x + c.width - 1) MouseClientPos.x = c.x + c.width - 1;
    if (MouseClientPos.x < c.x) MouseClientPos.x = c.x;
    if (MouseClientPos.y > c.y + c.height - 1) MouseClientPos.y = c.y + c.height - 1;
    if (MouseClientPos.y < c.y) MouseClientPos.y = c.y;
  }
}

void PollMouse() {
  platform::InputSource& src = GetInputSource();
  if (mouse_device.present) {
    std::vector<platform::MouseAxisEvent> events;
    bool ok = ReadWithAcquire(mouse_device, InputDevice::kMouse, 0,
                              [&] { return src.MouseReadEvents(events, kEventBuffer); });
    // A failed read leaves out the buttons and the position too, so MouseClientPos keeps its last
    // value.
    if (!ok) return;
    PollMouseButtons();
    for (const platform::MouseAxisEvent& e : events) {
      if (e.value == 0) continue;
      // An axis that is not the wheel reports as codes 0x104 and 0x105.
      int negative = e.axis == platform::MouseAxis::kWheel ? kInputCodeWheelBackward : 0x104;
      int positive = e.axis == platform::MouseAxis::kWheel ? kInputCodeWheelForward : 0x105;
      PressIfNew(e.value < 0 ? negative : positive);
    }
    PollMousePosition();
    return;
  }
  PollMousePosition();
  // Only the sign of the sum counts: several steps in one frame make one press, and equal turns
  // both ways cancel out.
  if (WheelAccum < 0) PressIfNew(kInputCodeWheelBackward);
  if (WheelAccum > 0) PressIfNew(kInputCodeWheelForward);
  PollMouseButtons();
}

void ClearControllerCodes() {
  // Two controllers of 32 codes each, 0x120 to 0x15F. InputPrev is left as it is.
  int first = kInputCodeController, count = 64;
  std::memset(InputHeld + first, 0, count);
  std::memset(InputPressed + first, 0, count);
  std::memset(InputReleased + first, 0, count);
}

void HotPlugCheck() {
  platform::InputSource& src = GetInputSource();
  uint32_t now = platform::GetClock().NowMs();
  if (joy_first_poll) {
    JoyCheckTime = now;
    joy_first_poll = false;
  }
  if (static_cast<uint32_t>(now) < JoyCheckTime) return;
  for (int i = 0; i < kJoySlots; ++i) {
    platform::PlainJoyPos pos;
    bool readable = src.PlainJoyRead(i, &pos);
    const DeviceSlot& d = joy_devices[i];
    // A slot counts as lost only if it had been acquired and can no longer be read, and as new if
    // it is absent but readable. Either way all slots are released and opened again, so the loop
    // can stop at the first change.
    if ((d.present && d.acquired && !readable) || (!d.present && readable)) {
      DInputJoyRelease();
      JoyInit();
      ClearControllerCodes();
      break;
    }
  }
  // Adding to the due time keeps a one-second timetable. After a pause the checks catch up, one
  // per poll: due at 5000 with the clock at 8200, four polls in a row check before the due time
  // reaches 9000.
  JoyCheckTime += 1000;
}

// Axis pairs in the joystick layout: {axis, low code offset, threshold row index}.
struct AxisCodes {
  platform::JoyAxis axis;
  int low_code;
  int threshold;
};
// The codes put Rz before Z, but the threshold rows put Z before R, so the last two entries cross:
// Rz has codes 4 and 5 with limits 6 and 7, Z has codes 6 and 7 with limits 4 and 5.
constexpr AxisCodes kAxisCodes[4] = {
    {platform::JoyAxis::kX, 0, 0},
    {platform::JoyAxis::kY, 2, 2},
    {platform::JoyAxis::kRz, 4, 6},
    {platform::JoyAxis::kZ, 6, 4},
};

void PollController(int slot) {
  platform::InputSource& src = GetInputSource();
  int b = kInputCodeController + 32 * slot;
  DeviceSlot& d = joy_devices[slot];
  if (!d.present) {
    // JoyPoll may already have filled InputHeld for this slot, so the edges are worked out here
    // and JoyPoll has to run first.
    EdgesFromHeld(b, 32);
    return;
  }
  std::vector<platform::JoyEvent> events;
  platform::JoyState state;
  bool ok = ReadWithAcquire(d, InputDevice::kController, slot, [&] {
    return src.ControllerReadEvents(slot, events, kEventBuffer) && src.ControllerReadState(slot, &state);
  });
  if (!ok) return;
  const uint16_t* t = JoyAxisThresholds[slot];
  for (const AxisCodes& a : kAxisCodes) {
    uint16_t v = state.axis[static_cast<int>(a.axis)];
    // Bytes are set but not cleared when the axis is centred; the zeroing in InputClearEdges is
    // what lets a direction go.
    if (v < t[a.threshold]) InputHeld[b + a.low_code] = 0x80;
    if (v > t[a.threshold + 1]) InputHeld[b + a.low_code + 1] = 0x80;
  }
  for (int k = 0; k < 16; ++k) {
    if (state.buttons & (1u << k)) InputHeld[b + 16 + k] = 0x80;
  }
  for (const platform::JoyEvent& e : events) {
    if (e.button >= 0) {
      // The layout has 16 button codes per controller; a higher number would run into the next
      // controller's codes.
      if (e.button > 15) continue;
      (e.value ? InputPressed : InputReleased)[b + 16 + e.button] = 0x80;
      continue;
    }
    // An axis reports many values while it moves. Comparing with InputPrev marks a press only when
    // the direction was not held in the last frame, and a release only when it was.
    for (const AxisCodes& a : kAxisCodes) {
      if (a.axis != e.axis) continue;
      int lo = b + a.low_code, hi = lo + 1;
      if (e.value < t[a.threshold]) {
        if (!InputPrev[lo]) InputPressed[lo] = 0x80;
      } else if (e.value > t[a.threshold + 1]) {
        if (!InputPrev[hi]) InputPressed[hi] = 0x80;
      } else {
        if (InputPrev[lo]) InputReleased[lo] = 0x80;
        if (InputPrev[hi]) InputReleased[hi] = 0x80;
      }
    }
  }
}

// Thresholds at a quarter and three quarters of an axis range.
void RangeThresholds(uint16_t* pair, uint32_t min, uint32_t max) {
  // A range of 0 to 1000 gives 250 and 750; 0 to 65535 gives 16383 and 49149, since the quarter is
  // rounded down.
  uint32_t q = (max - min) / 4;
  pair[0] = static_cast<uint16_t>(min + q);
  pair[1] = static_cast<uint16_t>(min + 3 * q);
}

}  // namespace

// Returns 1 even without a device; `present` tells the outcome. The slot is overwritten without a
// release, so an open keyboard must go through DInputKeyboardRelease first.
int DInputKeyboardCreate() {
  keyboard_device = {};
  if (layer_present && InputEnables[0]) {
    keyboard_device.present = GetInputSource().DeviceCreate(InputDevice::kKeyboard, 0);
  }
  DInputResetState();
  return 1;
}

int DInputMouseCreate() {
  mouse_device = {};
  if (layer_present && InputEnables[1]) {
    mouse_device.present = GetInputSource().DeviceCreate(InputDevice::kMouse, 0);
  }
  return 1;
}

int DInputKeyboardRelease() {
  if (keyboard_device.present) {
    // Acquisition is undone before the device is released; the mouse and the controllers follow
    // the same order.
    if (keyboard_device.acquired) GetInputSource().DeviceAcquire(InputDevice::kKeyboard, 0, false);
    GetInputSource().DeviceRelease(InputDevice::kKeyboard, 0);
  }
  keyboard_device = {};
  return 1;
}

int DInputMouseRelease() {
  if (mouse_device.present) {
    if (mouse_device.acquired) GetInputSource().DeviceAcquire(InputDevice::kMouse, 0, false);
    GetInputSource().DeviceRelease(InputDevice::kMouse, 0);
  }
  mouse_device = {};
  return 1;
}

int DInputJoyRelease() {
  for (int i = 0; i < kJoySlots; ++i) {
    DeviceSlot& d = joy_devices[i];
    if (d.present) {
      if (d.acquired) GetInputSource().DeviceAcquire(InputDevice::kController, i, false);
      GetInputSource().DeviceRelease(InputDevice::kController, i);
    }
    d = {};
  }
  // Also stops InputPoll from calling JoyPoll until JoyInit starts the fallback again.
  JoyTimerId = 0;
  return 1;
}

// Controllers are released here but not opened again; that takes a JoyInit.
int DInputRecreate(const void* window) {
  DInputJoyRelease();
  DInputMouseRelease();
  DInputKeyboardRelease();
  DInputKeyboardCreate();
  DInputMouseCreate();
  // Zeroed before InputClearEdges so that InputPrev becomes zero as well. The other way round,
  // keys held earlier would show up as released in the next poll.
  std::memset(InputHeld, 0, sizeof InputHeld);
  InputClearEdges();
  return 1;
}

int DInputCreate(const void* window) {
  DInputRecreate(window);
  if (InputEnables[0] || InputEnables[1] || InputEnables[2]) layer_present = GetInputSource().LayerOpen();
  // On a first start the layer was not open during DInputRecreate, so nothing was created there;
  // the devices are opened now that layer_present is known.
  DInputKeyboardCreate();
  DInputMouseCreate();
  std::memset(InputHeld, 0, sizeof InputHeld);
  InputClearEdges();
  return 1;
}

int DInputRelease() {
  DInputJoyRelease();
  DInputMouseRelease();
  DInputKeyboardRelease();
  // The layer closes last, after the devices that were opened through it.
  if (layer_present) GetInputSource().LayerClose();
  layer_present = false;
  return 1;
}

int DInputAcquire(int on) {
  platform::InputSource& src = GetInputSource();
  // Acts only on a change of state, so repeated calls with the same value do nothing.
  auto one = [&](DeviceSlot& d, InputDevice device, int index) {
    if (!d.present) return;
    if (on && !d.acquired) {
      src.DeviceAcquire(device, index, true);
      d.acquired = true;
    } else if (!on && d.acquired) {
      src.DeviceAcquire(device, index, false);
      d.acquired = false;
    }
  };
  one(keyboard_device, InputDevice::kKeyboard, 0);
  one(mouse_device, InputDevice::kMouse, 0);
  for (int i = 0; i < kJoySlots; ++i) one(joy_devices[i], InputDevice::kController, i);
  return 1;
}

int JoyEnumDevices() {
  int n = GetInputSource().ControllerEnumerate();
  // Brought into 0 to 16, the size of joy_devices: -1 becomes 0 and 20 becomes 16.
  joy_guid_count = n < 0 ? 0 : (n > kJoySlots ? kJoySlots : n);
  return joy_guid_count;
}

int JoyInit(const void* window) {
  if (layer_present && InputEnables[2]) {
    JoyEnumDevices();
    for (int i = 0; i < kJoySlots; ++i) {
      joy_devices[i] = {};
      if (i < joy_guid_count) joy_devices[i].present = GetInputSource().DeviceCreate(InputDevice::kController, i);
    }
    return 1;
  }
  // Without the device layer the plain joysticks are sampled at every poll
  // (on the frame's own thread, so nothing races the tables).
  WinJoyCaps[0].buttons = WinJoyCaps[1].buttons = 0xFF;
  // Replaces the 0xFF of each joystick it can read. Another keeps 0xFF until JoyPoll fails to read
  // it and sets 0.
  JoyEnum();
  JoyTimerId = 1;
  return 1;
}

void JoyEnum() {
  platform::InputSource& src = GetInputSource();
  int n = 0;
  if (!src.PlainJoyCount(&n)) n = 0;
  // Only two controllers have input codes.
  if (n > 2) n = 2;
  for (int i = 0; i < n; ++i) {
    platform::PlainJoyPos pos;
    platform::PlainJoyCaps caps;
    if (!src.PlainJoyRead(i, &pos) || !src.PlainJoyCapsRead(i, &caps)) continue;
    WinJoyCaps[i] = {caps.buttons, caps.axes};
    RangeThresholds(&JoyAxisThresholds[i][0], caps.x_min, caps.x_max);
    RangeThresholds(&JoyAxisThresholds[i][2], caps.y_min, caps.y_max);
  }
}

void JoyPoll() {
  platform::InputSource& src = GetInputSource();
  for (int j = 0; j < 2; ++j) {
    int b = kInputCodeController + 32 * j;
    platform::PlainJoyPos pos;
    if (!src.PlainJoyRead(j, &pos)) {
      // 0 marks the joystick as absent, so its capabilities and limits are read afresh once it
      // answers again.
      WinJoyCaps[j].buttons = 0;
      continue;
    }
    uint16_t* t = JoyAxisThresholds[j];
    if (WinJoyCaps[j].buttons == 0) {
      platform::PlainJoyCaps caps;
      if (src.PlainJoyCapsRead(j, &caps)) {
        WinJoyCaps[j] = {caps.buttons, caps.axes};
        if (caps.axes > 3) RangeThresholds(&t[6], caps.r_min, caps.r_max);
        if (caps.axes > 2) RangeThresholds(&t[4], caps.z_min, caps.z_max);
        if (caps.axes > 1) RangeThresholds(&t[2], caps.y_min, caps.y_max);
        if (caps.axes > 0) RangeThresholds(&t[0], caps.x_min, caps.x_max);
      }
      if (WinJoyCaps[j].buttons == 0) continue;
    }
    uint32_t n = WinJoyCaps[j].axes;
    // The value is cut to 16 bits just as RangeThresholds cuts the limits, so the two stay
    // comparable.
    auto axis = [&](uint32_t value, int threshold, int code) {
      uint16_t v = static_cast<uint16_t>(value);
      if (v < t[threshold]) InputHeld[b + code] = 0x80;
      if (v > t[threshold + 1]) InputHeld[b + code + 1] = 0x80;
    };
    // The axis count admits X, Y, Z and R in that order: with 2 axes only X and Y are looked at. R
    // and Z cross here as they do in kAxisCodes.
    if (n > 3) axis(pos.r, 6, 4);
    if (n > 2) axis(pos.z, 4, 6);
    if (n > 1) axis(pos.y, 2, 2);
    if (n > 0) axis(pos.x, 0, 0);
    for (int k = 0; k < 16; ++k) {
      if (pos.buttons & (1u << k)) InputHeld[b + 16 + k] = 0x80;
    }
  }
}

void InputClearEdges() {
  // The copy must come before the clearing, or InputPrev would be empty and each held key would
  // count as a new press in every frame.
  std::memcpy(InputPrev, InputHeld, sizeof InputPrev);
  std::memset(InputHeld, 0, sizeof InputHeld);
  std::memset(InputPressed, 0, sizeof InputPressed);
  std::memset(InputReleased, 0, sizeof InputReleased);
  MouseButtonBits = 0;
}

void InputPoll() {
  GetInputSource().BeginFrame();
  PollKeyboard();
  PollMouse();
  // Cleared only after PollMouse has used it; movement that arrives later counts for the next
  // frame.
  WheelAccum = 0;
  if (InputEnables[2]) {
    // The order matters: a re-opening clears the controller codes, JoyPoll then fills InputHeld,
    // and PollController takes the edges from that.
    HotPlugCheck();
    if (JoyTimerId) JoyPoll();
    PollController(0);
    PollController(1);
  }
  // VkToScanCode gives 0 for keys without a scan code, so code 0 has to read as up.
  InputHeld[0] = InputPressed[0] = InputReleased[0] = 0;
}

// A null rectangle keeps the old one and changes the switch alone. The `enable` argument overrides
// the one inside the rectangle.
void InputSetClip(const MouseClip* rect, uint32_t enable) {
  if (rect) MouseClipRect = *rect;
  MouseClipRect.enable = enable;
}

void CurSetClientPos(int32_t x, int32_t y) {
  platform::InputSource& src = GetInputSource();
  // In full screen the new position can be read at once; in a window it shows after the next poll.
  if (FullScreenFlag) MouseClientPos = {x, y};
  src.MouseWarp(x, y);
}

// The client position fills both the client and the screen fields.
void CurGetInfo(CurInfo* record) {
  *record = {MouseButtonBits, MouseClientPos.x, MouseClientPos.y, MouseClientPos.x, MouseClientPos.y};
}

void InputDevicesReset() {
  std::memset(InputHeld, 0, sizeof InputHeld);
  std::memset(InputPressed, 0, sizeof InputPressed);
  std::memset(InputReleased, 0, sizeof InputReleased);
  std::memset(InputPrev, 0, sizeof InputPrev);
  InputEnables[0] = InputEnables[1] = InputEnables[2] = 1;
  MouseButtonBits = 0;
  MouseClientPos = {};
  MouseClipRect = {};
  WheelAccum = 0;
  DefaultThresholds();
  JoyCheckTime = 0;
  JoyTimerId = 0;
  WinJoyCaps[0] = WinJoyCaps[1] = {};
  layer_present = false;
  // The slots are only forgotten here; closing open devices and the layer is the work of
  // DInputRelease.
  keyboard_device = mouse_device = {};
  for (DeviceSlot& d : joy_devices) d = {};
  joy_guid_count = 0;
  joy_first_poll = true;
}

namespace {
// Thresholds hold their start values before any reset.
struct ThresholdInit {
  // With limits of 0, each axis value above 0 would read as pushed to the high side.
  ThresholdInit() { DefaultThresholds(); }
} threshold_init;
}  // namespace
