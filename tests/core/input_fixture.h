// A headless input source installed for a test, with the devices created.
#pragma once

#include <gtest/gtest.h>

#include "core/action_map.h"
#include "core/cursor.h"
#include "core/input_devices.h"
#include "core/window.h"
#include "platform/clock.h"
#include "platform/headless/input_headless.h"
#include "saves/skip.h"
#include "script/registers.h"
#include "text/message_window.h"

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DInputRelease();
    in.Reset();
    clock.SetMs(0);
    platform::SetClock(&clock);
    platform::SetInputSource(&in);
    platform::GetHeadlessCursor().Reset();
    InputDevicesReset();
    ActionMapReset();
    CursorReset();
    RegReset();
    SkipWord = 0;
    FullScreenFlag = 0;
    MsgKeyStatus = 0xCF;
    CurHideValue = MsgHideState = 0;
    in.QueueMouseMove(0, 400, 300);
  }
  void TearDown() override {
    DInputRelease();
    platform::SetInputSource(nullptr);
    platform::SetClock(nullptr);
  }
  void Start() {
    DInputCreate();
    DInputAcquire(1);
  }
  // Runs one logic frame and advances the clock by 16 ms.
  void Frame() {
    InputFrame();
    clock.AdvanceMs(16);
  }
  uint32_t frame() const { return in.Frame(); }  // the frame that runs next

  platform::VirtualClock clock;
  platform::HeadlessInput in;
};
