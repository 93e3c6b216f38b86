// A clean engine for each test: every frame-loop, window, input and script
// word at its initial value, a headless window of our own, a clock that only
// moves when told to, and a game folder of its own whose start script waits
// for ever (its Wait yields every frame, whatever the real command does).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/action_map.h"
#include "core/app.h"
#include "core/cursor.h"
#include "files/file.h"
#include "core/input_devices.h"
#include "core/system_requests.h"
#include "core/window.h"
#include "graphics/display.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/clock.h"
#include "platform/headless/input_headless.h"
#include "platform/messages.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "saves/global_save.h"
#include "saves/ime.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"
#include "tests/script/qvx_writer.h"

inline ArgCursor* WaitForEver(ArgCursor* cursor) {
  VMStatus = kVMWait;
  return cursor;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char* cwd = getcwd(nullptr, 0);
    saved_cwd_ = cwd ? cwd : ".";
    free(cwd);
    char tmpl[] = "/tmp/qex-engine-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    game_dir_ = tmpl;
    ResetAll();
    platform::SetWindow(&window);
    platform::SetClock(&clock);
    FileSetBaseDir(game_dir_.c_str());
  }
  void TearDown() override {
    platform::SetWindow(nullptr);
    platform::SetClock(nullptr);
    ResetAll();
    FileSetBaseDir("");
    if (chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << saved_cwd_;
    std::filesystem::remove_all(game_dir_);
  }
  static void ResetAll() {
    AppReset();
    WindowReset();
    RegReset();
    IGblReset();
    platform::MessageQueueReset();
    ScrCacheReset();
    TasksReset();
    VMInterpreterReset();
    CmdTableReset();
    InputDevicesReset();
    ActionMapReset();
    CursorReset();
    platform::GetHeadlessInput().Reset();
    platform::GetHeadlessTextInput().Reset();
    ImeReset();
    DXGLdisplayReset();
    DXGLsurfReset();
    DXGLpresentReset();
    FileReset();
    SysReqReset();
  }
  // The start script: one Wait that never ends.
  void WriteStartScript() {
    qvxtest::QvxWriter w;
    w.Label("start");
    w.Add({qvxtest::Int(1), qvxtest::Cmd(CmdFind("Wait"), 1), qvxtest::End()});
    std::filesystem::create_directories(game_dir_ + "/ScrBin");
    std::vector<uint8_t> bytes = w.Bytes();
    std::ofstream(game_dir_ + "/ScrBin/_system.qvx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The script machine running that script, as AppStartup leaves it.
  void StartMachine() {
    WriteStartScript();
    ASSERT_EQ(VMInit(), 1);
    CmdBindRun("Wait", WaitForEver);
    ASSERT_EQ(VMstartMain("_system.qvs"), 1);
  }
  // The main window as WinMain leaves it before the frame loop starts.
  void OpenWindow() {
    ASSERT_EQ(WndCreate(nullptr, nullptr, 1), 1);
    ASSERT_NE(DXGLinit(MainWnd, 800, 600, 32, 0x300), 0);
    MainWnd->Show(true);
    DesktopSize = {window.desktop.width, window.desktop.height};
    window.calls.clear();
  }
  // Takes every posted message and hands it to the window procedure; false
  // when WM_QUIT came.
  bool DispatchAll() {
    platform::Msg msg;
    while (platform::PeekMessage(&msg)) {
      if (!platform::GetMessage(&msg)) return false;
      WndDispatch(msg);
    }
    return true;
  }

  platform::HeadlessWindow window;
  platform::VirtualClock clock;
  std::string game_dir_;

 private:
  std::string saved_cwd_;
};
