// A scratch game folder with a "Sound" folder, the sound layer reset and the
// headless device capturing what it mixes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "sound/sound_layer.h"

// A device that pulls on a thread of its own as fast as it can, as a real
// one does in its own time.
class ThreadAudio final : public platform::Audio {
 public:
  bool Open(int32_t, platform::AudioPull pull, void* user) override {
    Close();
    stop_ = false;
    thread_ = std::thread([this, pull, user] {
      std::vector<int16_t> buf(2 * 256);
      while (!stop_) {
        pull(user, buf.data(), 256);
        ++pulls_;
        std::this_thread::yield();
      }
    });
    return true;
  }
  void Close() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool IsOpen() const override { return thread_.joinable(); }
  std::atomic<int32_t> pulls_{0};

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class SoundFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qex-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    FileSetBaseDir(root_.c_str());
    FpkUnmountAll();
    FileReset();
    DSLlayerReset();
    platform::GetHeadlessAudio().Reset();
    platform::GetHeadlessAudio().SetCapture(true);
  }
  void TearDown() override {
    DSLlayerReset();
    platform::GetHeadlessAudio().Reset();
    FileSetBaseDir("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Writes `data` as Sound\<name> in the game folder.
  void Put(const std::string& name, const std::vector<uint8_t>& data) {
    const auto full = std::filesystem::path(root_) / "Sound" / name;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  void Create() { ASSERT_EQ(DSLcreate(&window_, 0x800), 1); }

  std::string root_;
  platform::HeadlessWindow window_;
  uint64_t now_ms_ = 0;
};
