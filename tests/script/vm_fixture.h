// A fresh script machine over a temporary game folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/app.h"
#include "files/file.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/script_cache.h"
#include "script/tasks.h"
#include "tests/script/qvx_writer.h"

class VMFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qex-vm-XXXXXX";
    dir_ = mkdtemp(tmpl);
    FileSetBaseDir(dir_.c_str());
    FileReset();
    ResetAll();
    EngineActive = 1;
  }
  void TearDown() override {
    ResetAll();
    FileSetBaseDir("");
    std::filesystem::remove_all(dir_);
  }
  static void ResetAll() {
    ScrCacheReset();
    TasksReset();
    VMInterpreterReset();
    CmdTableReset();
    RegReset();
    LocalVarReset();
  }
  // Writes ScrBin/<name>.qvx under the game folder.
  void WriteQvx(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(dir_ + "/ScrBin");
    std::ofstream(dir_ + "/ScrBin/" + name + ".qvx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A script with one label at its first cell and a single statement end.
  void WriteSmall(const std::string& name) {
    qvxtest::QvxWriter w;
    w.Label("start");
    w.Add(qvxtest::End());
    WriteQvx(name, w.Bytes());
  }
  std::string dir_;
};
