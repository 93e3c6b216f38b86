// The sound devices and the sample game's sounds: SDL's device pulls on its
// own thread; the headless one follows the logic frames and the sleeps
// beyond them; the interface sounds ship in the sample's sound archive and
// load; a headless run writes the sound it mixed, 16 ms a logic frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/window.h"
#include "sound/sound_layer.h"
#include "tests/sound/wave_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(QEX_BINARY_DIR) / "game";
const fs::path kHeadless = fs::path(QEX_BINARY_DIR) / "tools" / "qex-headless";

void CountPull(void* user, int16_t* out, int32_t frames) {
  static_cast<std::atomic<int32_t>*>(user)->fetch_add(frames);
  for (int32_t i = 0; i < frames * 2; ++i) out[i] = 0;
}

TEST(SdlAudioTest, PullsOnItsOwnThreadUntilClosed) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::Audio* audio = platform::SdlAudioDevice();
  std::atomic<int32_t> frames{0};
  if (!audio->Open(44100, CountPull, &frames)) GTEST_SKIP() << "no SDL audio driver";
  EXPECT_TRUE(audio->IsOpen());
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (frames.load() < 2048 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  audio->Close();
  EXPECT_FALSE(audio->IsOpen());
  EXPECT_GE(frames.load(), 2048);
  int32_t after = frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(frames.load(), after);  // nothing pulls after the close
  EXPECT_FALSE(audio->Open(44100, nullptr, nullptr));
}

// The headless device in a run: sleeps before the first frame leave the run's sound at 0; the frame loop's
// sleep between frames is the frames' own step, not extra time; a longer
// wait inside a frame keeps the device that far ahead.
TEST(HeadlessAudioFrames, SleepsRunTheDeviceOnlyBeyondTheFrames) {
  platform::HeadlessAudio audio;
  audio.Open(1000, [](void*, int16_t*, int32_t) {}, nullptr);
  audio.Slept(16);
  EXPECT_EQ(audio.FramesPulled(), 0u);
  audio.AdvanceToFrameMs(0);
  audio.Slept(16);
  EXPECT_EQ(audio.FramesPulled(), 16u);
  audio.AdvanceToFrameMs(16);
  EXPECT_EQ(audio.FramesPulled(), 16u);
  audio.AdvanceToFrameMs(32);  // a frame of the quiet period: no sleep before it
  EXPECT_EQ(audio.FramesPulled(), 32u);
  audio.Slept(100);  // a wait inside the frame
  audio.AdvanceToFrameMs(48);
  audio.AdvanceToFrameMs(64);
  EXPECT_EQ(audio.FramesPulled(), 32u + 100u + 16u);
}

// The sound layer on SDL's device: SDL's thread mixes while the main thread
// plays, polls and stops channels, until the sound ends on its own.
TEST(SdlAudioTest, TheLayerPlaysOutOnSdlsThread) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  char pattern[] = "/tmp/qex-sdl-sound-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "Sound");
  wavetest::Fmt f;
  f.rate = 44100;
  const std::vector<uint8_t> wave = wavetest::Wave(f, wavetest::Pcm16(std::vector<int16_t>(4410, 500)));
  std::ofstream(root / "Sound" / "beep.wav", std::ios::binary)
      .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
  FileSetBaseDir(root.c_str());
  FpkUnmountAll();
  FileReset();
  DSLlayerReset();
  platform::SetAudio(platform::SdlAudioDevice());
  platform::HeadlessWindow window;
  if (DSLcreate(&window, 0x800) != 1) {
    platform::SetAudio(nullptr);
    GTEST_SKIP() << "no SDL audio driver";
  }
  for (int32_t c = 0; c < 4; ++c) ASSERT_EQ(DSLloadTable(c, "Sound\\beep.wav"), 1);
  for (int32_t c = 0; c < 4; ++c) ASSERT_EQ(DSLplay(c, 0), 1);
  DSLstop(3);
  uint32_t flags = kDSLStarted;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((flags & kDSLStarted) && std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(DSLgetStatus(0, &flags), 1);
    (void)DSLgetPos(1);
    DSLsetVolume(2, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(flags & kDSLStarted) << "the sound did not end";
  EXPECT_GT(DSLChannels[0].playedFrames.load(), 0);
  DSLrelease();
  platform::SetAudio(nullptr);
  FileSetBaseDir("");
  fs::remove_all(root);
}

TEST(SampleSoundsTest, InterfaceSoundsLoadFromTheSoundArchive) {
  if (!fs::exists(kGame / "ZAVU_Snd.fpk")) GTEST_SKIP() << "no sample game built";
  FileSetBaseDir(kGame.c_str());
  FpkUnmountAll();
  FileReset();
  DSLlayerReset();
  platform::GetHeadlessAudio().Reset();
  ASSERT_GT(FpkMount("ZAVU_Snd.fpk", 0, 0), 0);
  platform::HeadlessWindow window;
  ASSERT_EQ(DSLcreate(&window, 0x800), 1);
  const char* names[] = {"Sound\\SEcmove.wav", "Sound\\SEok.wav", "Sound\\SEcancel.wav"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(DSLloadTable(31 - i, names[i]), 1) << names[i];
    EXPECT_EQ(DSLChannels[31 - i].format.nSamplesPerSec, 22050u);
    EXPECT_GT(DSLChannels[31 - i].dataBytes, 1000u);
  }
  DSLlayerReset();
  FpkUnmountAll();
  FileSetBaseDir("");
}

TEST(HeadlessSoundTest, ARunWritesWhatWasMixedAtTheEngineRate) {
  if (!fs::exists(kHeadless) || !fs::exists(kGame)) GTEST_SKIP() << "no qex-headless";
  const fs::path out = fs::temp_directory_path() / ("qex-sound-run-" + std::to_string(getpid()) + ".wav");
  std::string cmd = kHeadless.string() + " --frames 10 --audio " + out.string() + " " + kGame.string() +
                    " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  fs::remove(out);
  ASSERT_EQ(b.size(), 44u + 7056u * 4);  // 10 x 16 ms at 44,100 Hz
  auto le32 = [&](size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24); };
  EXPECT_EQ(le32(24), 44100u);
  EXPECT_EQ(b[22], 2);
  EXPECT_EQ(b[34], 16);
  EXPECT_EQ(le32(40), 7056u * 4);
}

}  // namespace
