/*
 * Steps the headless input source frame by frame: events are queued under a frame number and
 * become readable once BeginFrame reaches it, the first call being frame 0. The fixture opens the
 * layer, then creates and acquires keyboard and mouse, before a test reads them.
 */
#include "platform/headless/input_headless.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class HeadlessInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in.Reset();
    ASSERT_TRUE(in.LayerOpen());
    ASSERT_TRUE(in.DeviceCreate(InputDevice::kKeyboard, 0));
    ASSERT_TRUE(in.DeviceCreate(InputDevice::kMouse, 0));
    ASSERT_TRUE(in.DeviceAcquire(InputDevice::kKeyboard, 0, true));
    ASSERT_TRUE(in.DeviceAcquire(InputDevice::kMouse, 0, true));
  }
  HeadlessInput in;
};

TEST_F(HeadlessInputTest, EventsArriveAtTheirFrame) {
  in.QueueKey(2, 0x1C, true);
  in.QueueKey(2, 0x1C, false);
  in.QueueMouseMove(1, 10, 20);
  std::vector<KeyEvent> keys;
  uint8_t state[256];
  int32_t x, y;

  in.BeginFrame();  // frame 0
  ASSERT_TRUE(in.KeyboardReadEvents(keys, 256));
  EXPECT_TRUE(keys.empty());
  in.MousePosition(&x, &y);
  EXPECT_EQ(x, 400);

  in.BeginFrame();  // frame 1
  in.MousePosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  in.BeginFrame();  // frame 2: both edges, key up again
  ASSERT_TRUE(in.KeyboardReadEvents(keys, 256));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].down);
  EXPECT_FALSE(keys[1].down);
  ASSERT_TRUE(in.KeyboardReadState(state));
  // The state shows only how the frame ended, so a key pressed and released within it reads as up.
  // KeyAsyncState still reports the press, once, and then forgets it.
  EXPECT_EQ(state[0x1C], 0);
  EXPECT_EQ(in.KeyAsyncState(0x1C), kAsyncPressedSince);
  EXPECT_EQ(in.KeyAsyncState(0x1C), 0);
}

TEST_F(HeadlessInputTest, LateEventsArriveNextFrameAndWheelTurnsAreSeparate) {
  in.BeginFrame();
  in.BeginFrame();
  // Frame 0 has already passed, so these must come with the next frame instead of being lost.
  in.QueueWheel(0, -2);
  in.QueueButton(0, 1, true);
  in.BeginFrame();
  std::vector<MouseAxisEvent> ev;
  ASSERT_TRUE(in.MouseReadEvents(ev, 256));
  // Two turns give two events; the button is not among them and shows in MouseButtons.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_LT(ev[0].value, 0);
  EXPECT_EQ(in.MouseButtons(), kMouseRight);
}

TEST_F(HeadlessInputTest, NoReadsWithoutFocus) {
  in.SetFocus(false);
  std::vector<KeyEvent> keys;
  EXPECT_FALSE(in.KeyboardReadEvents(keys, 256));
  EXPECT_FALSE(in.DeviceAcquire(InputDevice::kKeyboard, 0, true));
}

}  // namespace
}  // namespace platform
