// The script machine over a temporary game folder whose scripts are source
// texts, compiled on load: the main task starts at _system's first label and
// runs frame by frame; fault boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "script/conditionals.h"
#include "script/jumps.h"
#include "script/waits.h"
#include "tests/script/vm_fixture.h"
#include "tests/support/recording_message_box.h"

class ControlTest : public VMFixture {
 protected:
  void SetUp() override {
    VMFixture::SetUp();
    WaitsReset();
    CondReset();
    JumpsReset();
    platform::SetMessageBox(&boxes);
    ASSERT_EQ(VMInit(), 1);
  }
  void TearDown() override {
    VMShutdown();
    platform::SetMessageBox(nullptr);
    WaitsReset();
    VMFixture::TearDown();
  }
  void Source(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir_ + "/Script");
    std::ofstream(dir_ + "/Script/" + name + ".qvs", std::ios::binary) << text;
  }
  // Writes the start script and starts the main task on it.
  void Start(const std::string& text) {
    Source("_system", text);
    ASSERT_EQ(VMstartMain("_system.qvs"), 1);
  }
  // Runs up to n frames; the number of frames run when the program ended
  // (VMframe returned 1), else 0.
  int Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (VMframe()) return i + 1;
    }
    return 0;
  }
  std::string StrReg(int n) { return std::string(reinterpret_cast<const char*>(&Reg[n])); }

  RecordingMessageBox boxes;
};
