/*
 * Queues key, wheel, button, pointer and controller events for chosen frames on a scripted input
 * backend, runs input frames, and checks the held, pressed and released tables. All devices share
 * one range of codes: the wheel at 0x106 and 0x107, mouse buttons from 0x110, the first
 * controller's axes from 0x120 and its buttons from 0x130. Start comes before the first Frame, and
 * events added later are queued for frame(), the frame about to run. Both the device layer and the
 * fallbacks used without it are covered.
 */
#include "tests/core/input_fixture.h"

namespace {

using platform::InputDevice;

TEST_F(InputTest, KeyPressedAndReleasedInOneFrameGivesBothEdges) {
  Start();
  in.QueueKey(1, 0x1C, true);
  // Queued for the same frame as the press. A state read at the frame's end would miss the tap;
  // the edges must come from the events.
  in.QueueKey(1, 0x1C, false);
  Frame();
  Frame();
  EXPECT_TRUE(InputPressed[0x1C]);
  EXPECT_TRUE(InputReleased[0x1C]);
  EXPECT_FALSE(InputHeld[0x1C]);
}

TEST_F(InputTest, HeldKeyHasItsPressedEdgeOnlyOnce) {
  Start();
  in.QueueKey(0, 0x39, true);
  for (int f = 0; f < 4; ++f) {
    Frame();
    EXPECT_TRUE(InputHeld[0x39]) << f;
    EXPECT_EQ(InputPressed[0x39] != 0, f == 0) << f;
  }
  in.QueueKey(frame(), 0x39, false);
  Frame();
  EXPECT_TRUE(InputReleased[0x39]);
  EXPECT_FALSE(InputHeld[0x39]);
}

TEST_F(InputTest, WheelTurnsCountOncePerFrameInEachDirection) {
  Start();
  // The wheel has no release, so a turn counts as held for its own frame only, and two turns in
  // one frame count as one.
  in.QueueWheel(0, 2);
  in.QueueWheel(1, 1);
  in.QueueWheel(1, -1);
  Frame();
  EXPECT_TRUE(InputHeld[0x106]);
  EXPECT_TRUE(InputPressed[0x106]);
  EXPECT_FALSE(InputHeld[0x107]);
  Frame();
  EXPECT_TRUE(InputHeld[0x106]);
  EXPECT_FALSE(InputPressed[0x106]);  // it was held in the frame before
  EXPECT_TRUE(InputPressed[0x107]);
  Frame();
  EXPECT_FALSE(InputHeld[0x106]);
  EXPECT_FALSE(InputHeld[0x107]);
}

TEST_F(InputTest, MouseButtonsInTheirOrderWithEdges) {
  Start();
  in.QueueButton(0, 1, true);  // right
  in.QueueButton(0, 4, true);  // X2
  Frame();
  // Button n sets bit n and code 0x110 + n: buttons 1 and 4 give 0x02 + 0x10 = 0x12.
  EXPECT_EQ(MouseButtonBits, 0x12u);
  EXPECT_TRUE(InputPressed[0x111]);
  EXPECT_TRUE(InputPressed[0x114]);
  EXPECT_FALSE(InputHeld[0x110]);
  in.QueueButton(frame(), 1, false);
  Frame();
  EXPECT_TRUE(InputReleased[0x111]);
  EXPECT_TRUE(InputHeld[0x114]);
}

TEST_F(InputTest, BackgroundWindowSkipsKeyboardAndMouse) {
  Start();
  in.QueueKey(0, 0x1C, true);
  in.QueueButton(0, 0, true);
  in.QueueMouseMove(0, 100, 100);
  in.SetFocus(false);
  DInputAcquire(0);
  Frame();
  EXPECT_FALSE(InputHeld[0x1C]);
  EXPECT_FALSE(InputHeld[0x110]);
  EXPECT_EQ(MouseClientPos.x, 0);  // not read
  in.SetFocus(true);
  Frame();  // the failed read re-acquires
  // The press happened while the window had no focus, yet the key is still down when the device is
  // read again, so it now shows as held.
  EXPECT_TRUE(InputHeld[0x1C]);
  EXPECT_TRUE(InputHeld[0x110]);
  EXPECT_EQ(MouseClientPos.x, 100);
}

TEST_F(InputTest, FailingAcquireGivesUpForTheFrame) {
  Start();
  in.SetAcquireFails(InputDevice::kKeyboard, true);
  // With both the read and the acquire failing, a loop that retried until success would never
  // return.
  in.SetFocus(false);  // reads fail too
  in.QueueKey(0, 0x1C, true);
  Frame();  // returns: no endless retry
  EXPECT_FALSE(InputHeld[0x1C]);
}

TEST_F(InputTest, KeyboardFallbackWithoutTheDeviceLayer) {
  in.SetLayerAvailable(false);
  Start();
  in.QueueKey(0, 0x1C, true);
  in.QueueWheel(0, -1);
  // One wheel notch is 120, negative towards the user, so this is one turn for 0x107. The frame
  // must use the sum up, or the turn would repeat in the next one.
  WheelAccum = -120;  // the window procedure's sum
  Frame();
  EXPECT_TRUE(InputHeld[0x1C]);
  EXPECT_TRUE(InputPressed[0x1C]);
  EXPECT_TRUE(InputHeld[0x107]);
  EXPECT_EQ(WheelAccum, 0);
  Frame();
  EXPECT_FALSE(InputPressed[0x1C]);
  EXPECT_FALSE(InputHeld[0x107]);
  EXPECT_FALSE(InputHeld[0]);
}

TEST_F(InputTest, MouseClipOnlyInFullScreenAndWhileEnabled) {
  Start();
  // The far edges are exclusive: x stops at 100 + 200 - 1 = 299 and y at 50 + 100 - 1 = 149.
  MouseClip clip{100, 50, 200, 100, 0};
  InputSetClip(&clip, 1);
  struct Case {
    bool full;
    uint32_t enable;
    int32_t x, y, want_x, want_y;
  } cases[] = {
      {true, 1, 10, 10, 100, 50},     {true, 1, 300, 150, 299, 149}, {true, 1, 150, 60, 150, 60},
      {false, 1, 10, 10, 10, 10},     {true, 0, 10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    FullScreenFlag = c.full ? 1 : 0;
    // A null rectangle keeps the one set above and changes only the enable word.
    InputSetClip(nullptr, c.enable);
    in.QueueMouseMove(frame(), c.x, c.y);
    Frame();
    EXPECT_EQ(MouseClientPos.x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(MouseClientPos.y, c.want_y) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, ControllerAxesButtonsAndHotPlug) {
  Start();
  in.SetControllerAttached(0, true);
  Frame();  // first poll: the hot-plug check opens it
  DInputAcquire(1);
  in.QueueControllerAxis(frame(), 0, platform::JoyAxis::kX, 1000);
  // Axes run from 0 to 65535 with the centre at 32768. 30000 is near enough to count as resting,
  // while 1000 on x turns on 0x120, its low direction.
  in.QueueControllerAxis(frame(), 0, platform::JoyAxis::kY, 30000);  // resting
  in.QueueControllerButton(frame(), 0, 0, true);
  Frame();
  EXPECT_TRUE(InputHeld[0x120]);
  EXPECT_TRUE(InputPressed[0x120]);
  EXPECT_FALSE(InputHeld[0x121]);
  EXPECT_FALSE(InputHeld[0x122] || InputHeld[0x123]);
  EXPECT_TRUE(InputHeld[0x130]);
  EXPECT_TRUE(InputPressed[0x130]);
  in.QueueControllerAxis(frame(), 0, platform::JoyAxis::kX, 32768);
  Frame();
  EXPECT_FALSE(InputHeld[0x120]);
  EXPECT_TRUE(InputReleased[0x120]);
  // Unplugged: noticed by the next check, within a second.
  in.SetControllerAttached(0, false);
  for (int f = 0; f < 70; ++f) Frame();
  EXPECT_FALSE(InputHeld[0x130]);
}

TEST_F(InputTest, PlainJoystickFallbackWithoutTheDeviceLayer) {
  in.SetLayerAvailable(false);
  in.SetControllerAttached(0, true);
  Start();
  // The high end of y gives 0x123, the opposite direction to 0x122.
  in.QueueControllerAxis(0, 0, platform::JoyAxis::kY, 65535);
  in.QueueControllerButton(0, 0, 3, true);
  Frame();
  EXPECT_TRUE(InputHeld[0x123]);
  EXPECT_TRUE(InputPressed[0x123]);
  EXPECT_TRUE(InputHeld[0x133]);
  Frame();
  EXPECT_TRUE(InputHeld[0x133]);
  EXPECT_FALSE(InputPressed[0x133]);
}

TEST_F(InputTest, OnlyTheFirstTwoControllersFeedTheTables) {
  Start();
  for (int i = 0; i < 3; ++i) in.SetControllerAttached(i, true);
  Frame();
  DInputAcquire(1);
  for (int i = 0; i < 3; ++i) in.QueueControllerButton(frame(), i, 0, true);
  Frame();
  EXPECT_TRUE(InputHeld[0x130]);
  // The second controller's codes lie 0x20 above the first's, so its button 0 is 0x150.
  EXPECT_TRUE(InputHeld[0x150]);
  // On the same step a third controller would begin at 0x160, so everything from there up must
  // stay off.
  for (int c = 0x160; c < kInputCodeCount; ++c) EXPECT_FALSE(InputHeld[c]) << c;
}

}  // namespace
