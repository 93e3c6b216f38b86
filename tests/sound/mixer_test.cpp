// The software mixer: formats it refuses, level and pan in hundredths of a
// decibel, resampling, the end of a buffer, loop regions and notifications.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The format most tests start from: tag 1, one channel, 44100 Hz, 2 bytes per frame, 16 bits. The
// output is mixed at 44100 too, so one output frame moves a voice by exactly one source frame
// unless a test changes the rate.
constexpr MixFormat kMono16{1, 1, 44100, 2, 16};

// Voices live in the mixer and not in the fixture, so it is reset before and after each test. The
// helpers take the mixer lock themselves, or call the mixer without it, so a test must let go of
// its own lock before using them; that is why the tests lock in short inner blocks.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { MixerReset(); }
  void TearDown() override { MixerReset(); }

  // A voice of 16-bit mono samples.
  static void Make(int32_t voice, const std::vector<int16_t>& s, uint32_t rate = 44100) {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixFormat f = kMono16;
    f.rate = rate;
    ASSERT_EQ(MixCreate(voice, f, static_cast<uint32_t>(s.size() * 2)), 1);
    std::memcpy(MixData(voice, nullptr), s.data(), s.size() * 2);
  }
  static std::vector<int16_t> Mix(int32_t frames) {
    // Two samples per stereo frame, filled with a non-zero pattern so that silence the mixer
    // writes can be told from samples it left alone.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0x5555);
    MixerMix(out.data(), frames, 44100);
    return out;
  }
  static int32_t Cursor(int32_t voice) {
    std::lock_guard<std::mutex> hold(MixerLock());
    uint32_t at = 0;
    MixGetPosition(voice, &at);
    // Positions are in bytes; halving gives frames for 16-bit mono voices only.
    return static_cast<int32_t>(at / 2);
  }
};

TEST_F(MixerTest, RefusesFormatsAndSizesItCannotPlay) {
  struct Case {
    MixFormat f;
    uint32_t bytes;
    // Expected both as the result of MixCreate and as whether the voice has a buffer afterwards.
    int32_t ok;
  } cases[] = {
      {{1, 1, 44100, 2, 16}, 2, 1},       {{1, 2, 100, 2, 8}, 2, 1},          {{1, 2, 200000, 4, 16}, 4, 1},
      {{1, 0, 44100, 0, 16}, 16, 0},      {{1, 3, 44100, 6, 16}, 12, 0},      {{1, 1, 44100, 3, 24}, 12, 0},
      {{1, 2, 44100, 2, 16}, 16, 0},      {{1, 1, 44100, 4, 16}, 16, 0},      {{1, 1, 99, 2, 16}, 16, 0},
      {{1, 1, 200001, 2, 16}, 16, 0},     {{1, 1, 0xFFFFFFFF, 2, 16}, 16, 0}, {{3, 1, 44100, 4, 32}, 16, 0},
      {{1, 2, 44100, 4, 16}, 3, 0},       {{1, 1, 44100, 2, 16}, 0, 0},       {{1, 1, 44100, 2, 16}, 0x10000000, 0},
  };
  std::lock_guard<std::mutex> hold(MixerLock());
  for (const Case& c : cases) {
    EXPECT_EQ(MixCreate(3, c.f, c.bytes), c.ok) << c.f.channels << " ch " << c.f.bits << " bits " << c.f.rate
                                                << " Hz align " << c.f.blockAlign << " bytes " << c.bytes;
    // The first refused row comes after an accepted one on the same voice, so this also shows that
    // a refused create leaves no old buffer behind.
    EXPECT_EQ(MixHasBuffer(3), c.ok);
  }
  EXPECT_EQ(MixCreate(kMixVoices, kMono16, 16), 0);
  EXPECT_EQ(MixCreate(-1, kMono16, 16), 0);
}

TEST_F(MixerTest, VolumeAndPanAttenuateInHundredthsOfADecibel) {
  struct Case {
    int32_t volume, pan, left, right;
  } cases[] = {
      {0, 0, 10000, 10000},    {-600, 0, 5012, 5012},  {-2000, 0, 1000, 1000}, {-10000, 0, 0, 0},
      {0, -10000, 10000, 0},   {0, 10000, 0, 10000},   {0, 600, 5012, 10000},  {-600, -600, 5012, 2512},
  };
  for (const Case& c : cases) {
    Make(0, std::vector<int16_t>(64, 10000));
    {
      std::lock_guard<std::mutex> hold(MixerLock());
      ASSERT_EQ(MixSetVolume(0, c.volume), 1);
      ASSERT_EQ(MixSetPan(0, c.pan), 1);
      MixPlay(0, 1);
    }
    std::vector<int16_t> out = Mix(4);
    EXPECT_NEAR(out[2], c.left, 1) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[3], c.right, 1) << c.volume << " " << c.pan;
  }
  std::lock_guard<std::mutex> hold(MixerLock());
  EXPECT_EQ(MixSetVolume(0, 1), 0);
  EXPECT_EQ(MixSetVolume(0, -10001), 0);
  EXPECT_EQ(MixSetPan(0, 10001), 0);
  int32_t v = 1;
  EXPECT_EQ(MixGetVolume(0, &v), 1);
  // The refused values changed nothing: the volume is still that of the last case.
  EXPECT_EQ(v, -600);
}

TEST_F(MixerTest, VoicesAddAndClipAt16Bits) {
  Make(0, std::vector<int16_t>(16, 30000));
  Make(5, std::vector<int16_t>(16, 30000));
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixPlay(0, 1);
    MixPlay(5, 1);
  }
  EXPECT_EQ(Mix(2)[0], 32767);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    // Full left pan silences the right side of voice 5 alone, so the left still clips at 60000
    // while the right carries just the 30000 of voice 0.
    MixSetPan(5, -10000);
  }
  std::vector<int16_t> out = Mix(2);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 30000);
}

TEST_F(MixerTest, EightBitStereoIsUnsignedAroundTheMiddle) {
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixCreate(1, MixFormat{1, 2, 44100, 2, 8}, 8), 1);
    uint8_t* d = MixData(1, nullptr);
    for (int i = 0; i < 8; i += 2) {
      d[i] = 192;
      d[i + 1] = 64;
    }
    MixPlay(1, 1);
  }
  std::vector<int16_t> out = Mix(2);
  // Byte 128 is silence: (192 - 128) * 256 = 16384, and 64 gives the same amount below zero.
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], -16384);
}

TEST_F(MixerTest, ResamplesByTheFrequencyWithLinearSteps) {
  Make(0, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}, 22050);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixPlay(0, 1);
  }
  std::vector<int16_t> out = Mix(6);
  // At 22050 Hz each output frame moves half a source frame, so odd outputs fall midway between
  // two samples: output 1 is 500. Six outputs bring the cursor to frame 3.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[static_cast<size_t>(i) * 2], 500 * i);
  EXPECT_EQ(Cursor(0), 3);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixSetFrequency(0, 88200), 1);
    uint32_t hz = 0;
    MixGetFrequency(0, &hz);
    EXPECT_EQ(hz, 88200u);
    EXPECT_EQ(MixSetFrequency(0, 99), 0);
    EXPECT_EQ(MixSetFrequency(0, 200001), 0);
  }
  out = Mix(2);
  // At 88200 Hz the step is two source frames, so the outputs come from frames 3 and 5 and the
  // cursor ends on 7, still inside the 8 frames.
  EXPECT_EQ(out[0], 3000);
  EXPECT_EQ(out[2], 5000);
  EXPECT_EQ(Cursor(0), 7);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixSetFrequency(0, 0), 1);  // back to the format's own rate
    uint32_t hz = 0;
    MixGetFrequency(0, &hz);
    EXPECT_EQ(hz, 22050u);
  }
}

TEST_F(MixerTest, ABufferThatDoesNotLoopStopsAtItsEndAndRewinds) {
  Make(0, std::vector<int16_t>(10, 1000));
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixPlay(0, 0);
  }
  std::vector<int16_t> out = Mix(20);
  // Index 18 is the left sample of frame 9, the last in the buffer; from index 20 on the mixer
  // must write silence.
  EXPECT_EQ(out[18], 1000);
  EXPECT_EQ(out[20], 0);
  EXPECT_EQ(out[39], 0);
  std::lock_guard<std::mutex> hold(MixerLock());
  EXPECT_EQ(MixIsPlaying(0), 0);
  uint32_t at = 99;
  MixGetPosition(0, &at);
  EXPECT_EQ(at, 0u);
}

TEST_F(MixerTest, ALoopingBufferWrapsAndCountsEveryFrame) {
  std::vector<int16_t> ramp(10);
  for (int i = 0; i < 10; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100);
  Make(0, ramp);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixPlay(0, 1);
  }
  std::vector<int16_t> out = Mix(25);
  EXPECT_EQ(out[2 * 12], 200);
  EXPECT_EQ(Cursor(0), 5);
  std::lock_guard<std::mutex> hold(MixerLock());
  MixCounters k{};
  ASSERT_EQ(MixGetCounters(0, &k), 1);
  // The count of frames moved keeps growing across wraps, while the cursor shows 25 - 20 = 5.
  // Wrapping the whole buffer is not counted as a jump.
  EXPECT_EQ(k.moved, 25u);
  EXPECT_EQ(k.jumps, 0u);
}

TEST_F(MixerTest, LoopRegionRepeatsWithoutAGap) {
  std::vector<int16_t> ramp(10000);
  for (int i = 0; i < 10000; ++i) ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  Make(0, ramp);
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixSetLoopRegion(0, 1000, 5000), 1);
    // Played without the loop flag, so the repeats come from the region alone.
    MixPlay(0, 0);
  }
  std::vector<int16_t> out = Mix(5001);
  EXPECT_EQ(out[2 * 4999], 4999);
  // The region's end is exclusive: frame 4999 is heard and the next output is frame 1000.
  EXPECT_EQ(out[2 * 5000], 1000);
  EXPECT_EQ(Cursor(0), 1001);
  // From 1001, 3999 frames reach the end for the second jump and 4000 more for the third. The jump
  // is made as soon as the end is reached, so the cursor reads 1000 and not 5000.
  Mix(3999 + 4000);
  EXPECT_EQ(Cursor(0), 1000);
  std::lock_guard<std::mutex> hold(MixerLock());
  MixCounters k{};
  MixGetCounters(0, &k);
  EXPECT_EQ(k.jumps, 3u);
  EXPECT_EQ(k.jumpTarget, 1000);
  EXPECT_EQ(k.movedAtJump, 5000u + 8000u);
}

TEST_F(MixerTest, RegionEndPastTheBufferPlaysToTheEnd) {
  Make(0, std::vector<int16_t>(100, 1));
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixSetLoopRegion(0, 10, 500);
    MixPlay(0, 0);
  }
  // The buffer ends at frame 100, before the region's end at 500, so no jump is made and the voice
  // stops.
  Mix(150);
  std::lock_guard<std::mutex> hold(MixerLock());
  EXPECT_EQ(MixIsPlaying(0), 0);
}

struct Fired {
  std::vector<int32_t> list;
};
void Record(void* user, int32_t voice, int32_t index) {
  // Packs both numbers into one: voice 4 with index 1 is 401.
  static_cast<Fired*>(user)->list.push_back(voice * 100 + index);
}

TEST_F(MixerTest, NotificationsFireWhereTheCursorReachesThem) {
  Make(4, std::vector<int16_t>(10, 0));
  Fired fired;
  // Offsets are in bytes, and 15 lies inside frame 7, so it fires with that frame.
  const uint32_t offsets[] = {6, 15};  // frames 3 and 7
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixSetNotify(4, offsets, 2, Record, &fired), 1);
    const uint32_t outside[] = {20};
    // Offset 20 is the buffer's size, one past its last byte; the refusal leaves the earlier list
    // in force.
    EXPECT_EQ(MixSetNotify(4, outside, 1, Record, &fired), 0);
    MixPlay(4, 1);
  }
  Mix(25);
  // Over 25 frames the 10-frame loop reaches 3, 7, 13, 17 and 23; the next would be 27.
  EXPECT_EQ(fired.list, (std::vector<int32_t>{400, 401, 400, 401, 400}));
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    ASSERT_EQ(MixSetNotify(4, nullptr, 0, nullptr, nullptr), 1);
  }
  Mix(25);
  EXPECT_EQ(fired.list.size(), 5u);
}

TEST_F(MixerTest, PositionInsideTheBufferOnly) {
  Make(0, std::vector<int16_t>(10, 0));
  std::lock_guard<std::mutex> hold(MixerLock());
  // Byte 18 is the last frame; 20 is the end itself, and its refusal leaves the cursor at 18.
  EXPECT_EQ(MixSetPosition(0, 18), 1);
  EXPECT_EQ(MixSetPosition(0, 20), 0);
  uint32_t at = 0;
  MixGetPosition(0, &at);
  EXPECT_EQ(at, 18u);
  EXPECT_EQ(MixSetPosition(1, 0), 0);  // no buffer
  EXPECT_EQ(MixPlay(1, 0), 0);
}

}  // namespace
