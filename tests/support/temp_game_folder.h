// A test fixture mixin: a game folder of its own under /tmp that is the file
// layer's base folder for the test, no archives mounted, its message boxes
// recorded by a headless box.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/archive.h"
#include "files/file.h"
#include "platform/message_box.h"

template <class Base>
class WithGameFolder : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    char pattern[] = "/tmp/qex-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    FileSetBaseDir(root_.c_str());
    FpkUnmountAll();
    platform::SetMessageBox(&box_);
  }
  void TearDown() override {
    platform::SetMessageBox(nullptr);
    FileSetBaseDir("");
    std::filesystem::remove_all(root_);
    Base::TearDown();
  }
  // Writes a file of the folder; path uses '/'.
  void Put(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories((std::filesystem::path(root_) / path).parent_path());
    std::ofstream(std::filesystem::path(root_) / path, std::ios::binary) << bytes;
  }
  std::string root_;
  platform::HeadlessMessageBox box_;
};
