// The shutdown's wait for the exit voice, with a sound playing on channel 7
// of the sound layer: a headless run hears it end in virtual time, and a
// device that stopped pulling cannot hold the program for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "sound/sound.h"
#include "sound/sound_layer.h"
#include "tests/core/engine_fixture.h"
#include "tests/sound/wave_files.h"

namespace {

class ExitVoiceTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DSLlayerReset();
    platform::GetHeadlessAudio().Reset();
  }
  void TearDown() override {
    DSLlayerReset();
    platform::GetHeadlessAudio().Reset();
    EngineTest::TearDown();
  }
  // Channel 7 plays a 44,100-Hz mono sound of `ms` milliseconds, as the exit
  // voice would, and the shutdown is asked to wait for it.
  void PlayExitVoice(int ms) {
    std::vector<int16_t> samples(static_cast<size_t>(ms) * 441 / 10, 1000);
    wavetest::Fmt f;
    f.rate = 44100;
    const std::vector<uint8_t> wave = wavetest::Wave(f, wavetest::Pcm16(samples));
    std::filesystem::create_directories(game_dir_ + "/Sound");
    std::ofstream(game_dir_ + "/Sound/voice.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    OpenWindow();
    ASSERT_EQ(DSLcreate(MainWnd, 0x800), 1);
    ASSERT_EQ(DSLloadTable(7, "Sound\\voice.wav"), 1);
    ASSERT_EQ(DSLplay(7, 0), 1);
    ASSERT_EQ(SndIsPlaying(7), 1);
    ExitVoiceGroup = 1;
  }
};

// The headless run's clock: the sleeps of the wait run the device on, so the
// wait ends once the half second of voice has been mixed, not before.
TEST_F(ExitVoiceTest, AHeadlessShutdownWaitsForTheVoiceInVirtualTime) {
  platform::SoundSteppingClock steps;
  platform::SetClock(&steps);
  platform::GetHeadlessAudio().SetCapture(true);
  PlayExitVoice(500);
  platform::GetHeadlessAudio().AdvanceToFrameMs(0);  // the first logic frame
  const uint32_t start = steps.NowMs();
  AppShutdown();
  const uint32_t waited = steps.NowMs() - start;
  EXPECT_GE(waited, 500u);
  EXPECT_LE(waited, 520u);  // sleeps of 8 ms end 1 ms late
  EXPECT_GE(platform::GetHeadlessAudio().FramesPulled(), 22050u);
  // The voice was mixed to its end, then silence.
  const std::vector<int16_t>& mixed = platform::GetHeadlessAudio().Captured();
  ASSERT_GE(mixed.size(), 2u * 22050u);
  EXPECT_NE(mixed[2 * 22049], 0);
  EXPECT_EQ(mixed.back(), 0);
  EXPECT_EQ(DSLReady, 0);
  platform::SetClock(&clock);
}

// The fixture's clock passes time in sleeps but nothing pulls the device: the
// voice never ends, and the wait gives up after ten seconds with one line.
TEST_F(ExitVoiceTest, AStuckDeviceEndsTheWaitAfterTenSeconds) {
  PlayExitVoice(500);
  const uint32_t start = clock.NowMs();
  testing::internal::CaptureStderr();
  AppShutdown();
  const std::string err = testing::internal::GetCapturedStderr();
  const uint32_t waited = clock.NowMs() - start;
  EXPECT_GE(waited, 10000u);
  EXPECT_LE(waited, 10008u);
  EXPECT_NE(err.find("exit voice was still playing after 10 seconds"), std::string::npos) << err;
  EXPECT_EQ(DSLReady, 0);
}

}  // namespace
