// The input source of headless runs and tests: events are queued for a
// logic frame and show up when that frame begins, exactly as the real
// devices would report them.
//
// Frames count the calls of BeginFrame (the engine calls it once at the
// start of every logic frame): the first logic frame is frame 0. An event
// queued for a frame that has already begun arrives at the next one.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/input.h"

namespace platform {

class HeadlessInput final : public InputSource {
 public:
  // Injection, one event at a time with its logic frame.
  void QueueKey(uint32_t frame, uint8_t scan, bool down);
  void QueueMouseMove(uint32_t frame, int32_t x, int32_t y);  // logical 800x600
  void QueueButton(uint32_t frame, int button, bool down);    // 0 left, 1 right, 2 middle, 3 X1, 4 X2
  void QueueWheel(uint32_t frame, int32_t turns);             // + forward, - backward; one event per turn
  void QueueControllerAxis(uint32_t frame, int index, JoyAxis axis, uint16_t value);
  void QueueControllerButton(uint32_t frame, int index, int button, bool down);

  // Test controls.
  void SetFocus(bool focus) { focus_ = focus; }
  void SetLayerAvailable(bool on) { layer_available_ = on; }
  void SetDeviceAvailable(InputDevice device, bool on);
  void SetAcquireFails(InputDevice device, bool on);  // every acquire of the device fails
  void SetControllerAttached(int index, bool attached);
  void Reset();                       // nothing queued, nothing down, frame 0, all available
  uint32_t Frame() const { return frame_; }  // the frame that begins next
  int32_t warp_x() const { return mouse_x_; }
  int32_t warp_y() const { return mouse_y_; }

  void BeginFrame() override;
  bool HasFocus() override { return focus_; }
  bool LayerOpen() override;
  void LayerClose() override { layer_open_ = false; }
  bool DeviceCreate(InputDevice device, int index) override;
  void DeviceRelease(InputDevice device, int index) override;
  bool DeviceAcquire(InputDevice device, int index, bool on) override;
  bool KeyboardReadEvents(std::vector<KeyEvent>& out, int max) override;
  bool KeyboardReadState(uint8_t state[256]) override;
  void KeyboardSystemState(uint8_t state[256]) override;
  uint16_t KeyAsyncState(uint8_t scan) override;
  bool MouseReadEvents(std::vector<MouseAxisEvent>& out, int max) override;
  uint32_t MouseButtons() override { return focus_ ? buttons_ : 0; }
  uint16_t MouseAsyncState(int button) override;
  void MousePosition(int32_t* x, int32_t* y) override;
  void MouseWarp(int32_t x, int32_t y) override;
  int ControllerEnumerate() override;
  bool ControllerReadEvents(int index, std::vector<JoyEvent>& out, int max) override;
  bool ControllerReadState(int index, JoyState* state) override;
  bool PlainJoyCount(int* count) override;
  bool PlainJoyRead(int j, PlainJoyPos* pos) override;
  bool PlainJoyCapsRead(int j, PlainJoyCaps* caps) override;

 private:
  enum class Kind : uint8_t { kKey, kMove, kButton, kWheel, kJoyAxis, kJoyButton };
  struct Queued {
    Kind kind;
    int32_t a, b, c;
  };
  struct Device {
    bool available = true;
    bool created = false;
    bool acquired = false;
    bool acquire_fails = false;
  };
  struct Controller {
    bool attached = false;
    Device device;
    JoyState state{{32768, 32768, 32768, 32768}, 0};
    std::vector<JoyEvent> events;
  };
  void Queue(uint32_t frame, Queued event);
  void Deliver(const Queued& event);
  Device& DeviceOf(InputDevice device, int index);

  std::multimap<uint32_t, Queued> queue_;  // by frame, in queueing order within a frame
  uint32_t frame_ = 0;
  bool focus_ = true;
  bool layer_available_ = true;
  bool layer_open_ = false;
  Device keyboard_, mouse_;
  uint8_t keys_[256] = {};
  bool key_pressed_since_[256] = {};
  std::vector<KeyEvent> key_events_;
  uint32_t buttons_ = 0;
  uint32_t button_pressed_since_ = 0;
  std::vector<MouseAxisEvent> mouse_events_;
  int32_t mouse_x_ = 400, mouse_y_ = 300;
  Controller controllers_[16];
};

// The instance installed by default (what qex-headless feeds).
HeadlessInput& GetHeadlessInput();

// Cursor service of headless runs: remembers what was asked of it.
class HeadlessCursor final : public CursorService {
 public:
  int Create(const CursorPicture& picture) override;
  void Destroy(int handle) override;
  int SystemArrow() override { return kArrow; }
  void Show(int handle) override { shown_ = handle; }
  void Animate(uint32_t now_ms) override {}
  int shown() const { return shown_; }
  int created() const { return created_; }     // pictures created so far
  const CursorPicture* Picture(int handle) const;
  void Reset();

  static constexpr int kArrow = 1;

 private:
  std::map<int, CursorPicture> pictures_;
  int next_ = 2;
  int shown_ = 0;
  int created_ = 0;
};

HeadlessCursor& GetHeadlessCursor();

}  // namespace platform
