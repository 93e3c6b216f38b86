// The sound front end over a scratch game folder: the file search of each
// source setting, kinds recorded per channel, master and relative levels,
// music that already plays, the system voices' weighted draw, the output level.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "saves/file_table.h"
#include "script/random.h"
#include "script/registers.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/sound_layer.h"
#include "sound/spectrum.h"
#include "tests/sound/sound_folder_fixture.h"
#include "tests/sound/wave_files.h"

namespace {

// Checks the sound front end from its calls down to the channel each one leaves behind. The tests
// write small files with Put, made by DcWave or taken from the test data by ReadData, start them
// by name and then read the channel's kind, path, levels and position. The tables they read are
// shared globals, so SetUp clears them before it creates the device, and TearDown clears the front
// end before the layer under it. Mixer time moves only when a test advances the headless device,
// so a sound does not run out between two checks.
std::vector<uint8_t> ReadData(const std::string& name) {
  // A file that cannot be opened gives an empty vector and no error here; the test then fails
  // where it expects the sound to load.
  std::ifstream in(std::string(QEX_SOURCE_DIR) + "/tests/sound/data/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A WAV of `frames` frames of one 16-bit value, mono or stereo.
std::vector<uint8_t> DcWave(int32_t value, int32_t frames, uint16_t channels = 1, uint32_t rate = 22050) {
  wavetest::Fmt f;
  f.channels = channels;
  f.rate = rate;
  // Bytes per frame: 2 for mono, 4 for stereo. It has to agree with the channel count, since the
  // loader refuses a format whose block align does not fit.
  f.align = static_cast<uint16_t>(2 * channels);
  std::vector<int16_t> s(static_cast<size_t>(frames) * channels, static_cast<int16_t>(value));
  return wavetest::Wave(f, wavetest::Pcm16(s));
}

class SoundFrontTest : public SoundFolderTest {
 protected:
  void SetUp() override {
    SoundFolderTest::SetUp();
    SndFrontReset();
    SndCommandsReset();
    Create();
    ASSERT_EQ(SndModInit(), 1);
  }
  void TearDown() override {
    SndFrontReset();
    SoundFolderTest::TearDown();
  }
  int32_t Volume(int32_t c) {
    // Starts outside the 0-100 range, so a level that was never filled in cannot pass for a real
    // one.
    int32_t v = -1;
    DSLgetVolume(c, &v);
    return v;
  }
  int32_t Pan(int32_t c) {
    // The mixer's own getter is called directly here, so the lock that guards the channels against
    // the mixing thread has to be held around it.
    std::lock_guard<std::mutex> hold(MixerLock());
    int32_t p = 0;
    MixGetPan(c, &p);
    // The mixer keeps pan in hundredths: 5000 comes back as 50, and -1000 as -10.
    return p / 100;
  }
  bool Playing(int32_t c) { return SndIsPlaying(c) == 1; }
};

// The setting is the highest kind to try: 4 takes .ogg first and falls back to .WAV, 3 starts at
// .WAV, 2 at .MID. Setting 0 searches like 4. The returned kind tells which file was found. The
// path keeps the spelling that was searched, so SE010 gives .WAV although the file was written as
// .wav; the lookup ignores case.
TEST_F(SoundFrontTest, SearchOrderFollowsTheSourceSetting) {
  Put("SE010.ogg", ReadData("tone_short.ogg"));
  Put("SE010.wav", DcWave(1000, 100));
  Put("VOnly.ogg", ReadData("tone_short.ogg"));
  Put("Both.MID", {1, 2, 3});
  struct Case {
    const char* name;
    int32_t setting, kind;
    const char* path;
  } cases[] = {
      {"SE010", 4, 4, "Sound\\SE010.ogg"},
      {"SE010", 3, 3, "Sound\\SE010.WAV"},
      {"SE010", 0, 4, "Sound\\SE010.ogg"},
      {"VOnly", 3, 0, ""},               // an Ogg-only voice is not searched from setting 3 down
      {"VOnly", 4, 4, "Sound\\VOnly.ogg"},
      {"SE010.wav", 4, 3, "Sound\\SE010.wav"},  // an existing extension is taken as it is
      {"Gone.wav", 4, 0, ""},                   // ... a missing one is tried as .ogg and .WAV
      {"VOnly.wav", 4, 4, "Sound\\VOnly.ogg"},
      {"Both", 2, 2, "Sound\\Both.MID"},
      {"Both", 1, 0, ""},
      {"Sound\\SE010", 4, 4, "Sound\\SE010.ogg"},  // a folder part: searched only as given
      {"Other\\SE010", 4, 0, ""},
  };
  for (const Case& c : cases) {
    char path[kSndPathSize] = {};
    EXPECT_EQ(SndResolve(c.name, c.setting, path), c.kind) << c.name << " setting " << c.setting;
    // With kind 0 nothing was found, and the path is left unchecked.
    if (c.kind) {
      EXPECT_STREQ(path, c.path) << c.name;
    }
  }
}

TEST_F(SoundFrontTest, AnOggEffectIsDecodedIntoAStaticBuffer) {
  Put("SE010.ogg", ReadData("tone_short.ogg"));
  // Returns 3, the kind of a wave, although the file found is an .ogg: the effect is decoded whole
  // and then plays like a loaded WAV. Music from an .ogg returns 4 and keeps its decoder.
  EXPECT_EQ(SndLoadPlay("SE010", 3, -1, -1, 100, 100), 3);
  EXPECT_EQ(SndChanKind[3], 3);
  EXPECT_STREQ(SndChanPath[3], "Sound\\SE010.ogg");
  EXPECT_TRUE(Playing(3));
  EXPECT_EQ(DSLChannels[3].lengthFrames, 8000);
  EXPECT_EQ(SndChanPlayer[3], nullptr);  // the decoder went with the decode
  EXPECT_EQ(SndStop(3), 3);
  EXPECT_EQ(SndChanKind[3], 0);
  EXPECT_EQ(SndChanPath[3][0], 0);
  EXPECT_FALSE(Playing(3));
}

TEST_F(SoundFrontTest, SettingZeroFindsButLeavesTheChannelAlone) {
  Put("SEa.wav", DcWave(1000, 2000));
  Put("SEb.wav", DcWave(2000, 2000));
  ASSERT_EQ(SndLoadPlay("SEa", 5, 0, -1, 100, 100), 3);
  // The search still succeeds under setting 0, which is why the call below returns 3, but nothing
  // is loaded or stopped.
  SndSources[kSndSe] = 0;
  EXPECT_EQ(SndLoadPlay("SEb", 5, -1, -1, 100, 100), 3);
  EXPECT_STREQ(DSLChannels[5].name, "Sound\\SEa.WAV");  // still the first sound
  EXPECT_TRUE(Playing(5));
}

TEST_F(SoundFrontTest, MissingAndDamagedSoundsLeaveTheChannelSilent) {
  // A RIFF tag with JUNK where WAVE belongs. SEbroken is 3000 equal bytes, so it holds no Ogg page
  // at all. Both files are found and fail only when they are read.
  Put("SEbad.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'J', 'U', 'N', 'K'});
  Put("SEbroken.ogg", std::vector<uint8_t>(3000, 0x5A));
  testing::internal::CaptureStderr();
  EXPECT_EQ(SndLoadPlay("SEnone", 1, -1, -1, 100, 100), 0);
  EXPECT_EQ(SndLoadPlay("SEbad", 2, -1, -1, 100, 100), 0);
  EXPECT_EQ(SndLoadPlay("SEbroken", 4, -1, -1, 100, 100), 0);
  EXPECT_EQ(MusLoadPlay("SEbroken", 6, 0, -1, 100, 100), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // A missing sound is reported by the name that was asked for, a damaged one by the path that was
  // found.
  EXPECT_NE(err.find("Sound Load Error:[SEnone]"), std::string::npos) << err;
  EXPECT_NE(err.find("Sound\\SEbad.WAV"), std::string::npos) << err;
  EXPECT_NE(err.find("Sound\\SEbroken.ogg"), std::string::npos) << err;
  for (int c : {1, 2, 4, 6}) EXPECT_FALSE(Playing(c)) << c;
  EXPECT_EQ(SndChanKind[2], 0);
}

TEST_F(SoundFrontTest, WithoutADeviceGoodFilesAreNotCalledUnplayable) {
  Put("SEgood.wav", DcWave(1000, 4000));
  Put("SEbroken.ogg", std::vector<uint8_t>(3000, 0x5A));
  const int32_t ready = DSLReady;
  // With the layer marked as not ready every load fails, whatever the file holds, so a message
  // that blames the file would be wrong for SEgood. The old value goes back before the checks, so
  // that the teardown sees the layer as it was.
  DSLReady = 0;
  testing::internal::CaptureStderr();
  SndLoadPlay("SEgood", 1, -1, -1, 100, 100);
  SndLoadPlay("SEbroken", 2, -1, -1, 100, 100);
  SndLoadPlay("SEnone", 3, -1, -1, 100, 100);
  const std::string err = testing::internal::GetCapturedStderr();
  DSLReady = ready;
  EXPECT_EQ(err.find("cannot be played"), std::string::npos) << err;
  EXPECT_NE(err.find("Sound Load Error:[SEnone]"), std::string::npos) << "a missing file is still named: " << err;
}

// Levels are left and right pairs in percent. The channel gets the larger side as its volume and
// right minus left as its pan: a master of (50, 100) over (100, 100) gives volume 100 and pan 50.
TEST_F(SoundFrontTest, MasterAndRelativeLevels) {
  Put("SEx.wav", DcWave(1000, 4000));
  Put("Vx.wav", DcWave(1000, 4000));
  SndSeMVolSet(50, 100);
  ASSERT_EQ(SndLoadPlay("SEx", 1, 0, -1, 100, 100), 3);
  EXPECT_EQ(Volume(1), 100);
  EXPECT_EQ(Pan(1), 50);
  // Played at (80, 60), relative (50, 50): (40, 30) before the master.
  SndSeMVolSet(100, 100);
  ASSERT_EQ(SndLoadPlay("SEx", 1, 0, -1, 80, 60), 3);
  // Bit 1 in the flags makes the pair a percentage of the recorded levels: 50 % of (80, 60) is
  // (40, 30), so volume 40 and pan 30 - 40 = -10. With flags 0 the pair is taken as it stands.
  SndSetVol(1, 50, 50, 1);
  EXPECT_EQ(Volume(1), 40);
  EXPECT_EQ(Pan(1), -10);
  // Only a negative flags word records the levels.
  SndSetVol(1, 50, 50, 1 | static_cast<int32_t>(0x80000000u));
  // Still (40, 30) and not (20, 15): the first relative call did not record its result, so the
  // second one started from (80, 60) again.
  EXPECT_EQ(SndPlayRec[1][3].left, 40);
  EXPECT_EQ(SndPlayRec[1][3].right, 30);
  // A voice master leaves the effect alone and moves the voice.
  ASSERT_EQ(SndLoadPlay("Vx", 2, 0, -1, 100, 100), 3);
  SndVoiceMVolSet(70, 70);
  EXPECT_EQ(Volume(2), 70);
  EXPECT_EQ(Volume(1), 40);
  // The second pair multiplies the first; a pair of 0 is silence.
  ASSERT_EQ(SndLoadPlayEx("Vx", 2, 0, -1, 100, 100, 50, 100), 3);
  // Left is 100 x 50 % x 70 % = 35 and right is 100 x 100 % x 70 % = 70, so the volume is 70 and
  // the pan 70 - 35 = 35.
  EXPECT_EQ(Volume(2), 70);
  EXPECT_EQ(Pan(2), 35);
  ASSERT_EQ(SndLoadPlayEx("Vx", 2, 0, -1, 100, 100, 0, 0), 3);
  EXPECT_EQ(Volume(2), 0);
  // Levels far outside 0-100 are clamped, never overflowed.
  ASSERT_EQ(SndLoadPlayEx("Vx", 2, 0, -1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX), 3);
  // The voice master is still 70, yet the volume is 100: the limit applies to the finished
  // product, not to each factor. The negative right side ends at 0, so the pan is 0 - 100.
  EXPECT_EQ(Volume(2), 100);
  EXPECT_EQ(Pan(2), -100);
  SndSetVol(2, INT32_MIN, INT32_MIN, 0);
  EXPECT_EQ(Volume(2), 0);
}

TEST_F(SoundFrontTest, LoadedInterfaceSoundsReplay) {
  Put("SEok.wav", DcWave(1000, 500));
  EXPECT_EQ(SndLoad("SEok", 30), 3);
  EXPECT_FALSE(Playing(30));
  EXPECT_EQ(SndPlayLoaded("SEok", 30, -1, -1, 100, 100), 3);
  EXPECT_TRUE(Playing(30));
  // 500 frames at 22,050 Hz last about 23 ms, so by 100 ms the sound has run out by itself.
  platform::GetHeadlessAudio().AdvanceToMs(100);
  EXPECT_FALSE(Playing(30));
  EXPECT_EQ(SndPlayLoaded("SEok", 30, -1, -1, 100, 100), 3);  // again from its start
  EXPECT_TRUE(Playing(30));
  EXPECT_EQ(SndPlayLoaded("SEgone", 29, -1, -1, 100, 100), 0);
}

TEST_F(SoundFrontTest, MusicThatAlreadyPlaysIsNotRestarted) {
  Put("BGM1.ogg", ReadData("tone_long.ogg"));
  ASSERT_EQ(MusLoadPlay("BGM1", 3, 0, -1, 100, 100), 4);
  EXPECT_EQ(MusicChannel(), 3);
  EXPECT_TRUE(Playing(3));
  // Kept to show that the second call leaves the same decoder in place. A new one could land at
  // the same address, so the position is compared as well.
  OggPlayer* player = SndChanPlayer[3];
  platform::GetHeadlessAudio().AdvanceToMs(200);
  const int32_t before = OggChGetPos(3);
  EXPECT_GT(before, 8000);
  EXPECT_EQ(MusLoadPlay("BGM1", 3, 1000, 5000, 80, 80), 4);
  EXPECT_EQ(SndChanPlayer[3], player);
  EXPECT_GE(OggChGetPos(3), before);
  // The repeated call still records its new loop start and levels, although the stream runs on.
  // The record is indexed by kind, 4 for Ogg music.
  EXPECT_EQ(MusicRec[4].loopStart, 1000);
  EXPECT_EQ(MusicRec[4].left, 80);
  SndBgmMVolSet(50, 50);
  EXPECT_EQ(Volume(3), 40);  // 50 % of the recorded 80
  // Channel 0 stops the music although it plays on channel 3. The second call finds none and
  // returns 0.
  EXPECT_EQ(MusStop(0), 4);
  EXPECT_EQ(MusicName[0], 0);
  EXPECT_EQ(MusStop(0), 0);
  EXPECT_EQ(PageMusic.fileId, 0);
}

TEST_F(SoundFrontTest, ChangingTheMusicSourceReplaysTheWaveFile) {
  Put("BGM2.ogg", ReadData("tone_long.ogg"));
  Put("BGM2.wav", DcWave(1000, 4000, 2, 44100));
  ASSERT_EQ(MusLoadPlay("BGM2", 4, -1, -1, 100, 100), 4);
  // Plants a record for kind 3 on channel 5 at level 60. The change of source must replay the
  // music from this record, so it moves from channel 4 to 5 and from 100 to 60.
  MusicRec[3] = SndPlayRecord{5, 0, -1, 60, 60};
  int32_t voice = 4, se = 4, bgm = 3;
  SndSourceCfg(1, nullptr, &voice, &se, &bgm);
  EXPECT_STREQ(MusicName, "Sound\\BGM2.WAV");
  EXPECT_TRUE(Playing(5));
  EXPECT_EQ(Volume(5), 60);
  EXPECT_EQ(OggChGetPos(4), -1);  // the stream stopped
  int32_t out[3] = {};
  SndSourceCfg(0, nullptr, &out[0], &out[1], &out[2]);
  EXPECT_EQ(out[2], 3);
}

TEST_F(SoundFrontTest, TheScriptKeptLoopReplaysWhenTheEffectSourceChanges) {
  Put("SErain.wav", DcWave(1000, 4000));
  RegReset();
  // Copies 11 bytes, the ten characters and their ending zero. The registers after the name hold
  // the channel, the loop range and the two levels, in the order SndLoadPlay takes them.
  std::memcpy(&Reg[40], "SErain.wav", 11);
  Reg[45] = 9;
  Reg[46] = 0;
  Reg[47] = -1;
  Reg[48] = Reg[49] = 100;
  ASSERT_EQ(SndLoadPlay("SErain", 9, 0, -1, 100, 100), 3);
  int32_t voice = 4, se = 0, bgm = 4;
  SndSourceCfg(1, nullptr, &voice, &se, &bgm);
  EXPECT_FALSE(Playing(9));  // stopped, not played again under setting 0
  se = 3;
  SndSourceCfg(1, nullptr, &voice, &se, &bgm);
  EXPECT_TRUE(Playing(9));
  // The extension is lower case, as the registers spell it. The first play used the bare name,
  // which the search completes with .WAV, so this path shows that the replay took its name from
  // the registers.
  EXPECT_STREQ(SndChanPath[9], "Sound\\SErain.wav");
  RegReset();
}

TEST_F(SoundFrontTest, TheVoiceWaitAsksTheVoiceSlots) {
  Put("Vw.wav", DcWave(1000, 4000));
  // Puts channel 6 in voice slot 2. SndChanInfo takes a slot and not a channel, and -1 asks about
  // the slots together.
  VoiceSlotChan[2] = 6;
  ASSERT_EQ(SndLoadPlay("Vw", 6, 0, -1, 100, 100), 3);
  EXPECT_EQ(SndChanInfo(-1), 0);  // no wait without the message settings' say
  // Static, so that the lambda can read it without a capture.
  static int32_t wait = 1;
  SndVoiceWaitApplies = [] { return wait; };
  EXPECT_EQ(SndChanInfo(-1), 1);
  EXPECT_EQ(SndChanInfo(2), 1);
  EXPECT_EQ(SndChanInfo(1), 0);
  SndSetVol(6, 0, 0, 0);
  EXPECT_EQ(SndChanInfo(2), 0);  // a voice at level 0 is not waited for
  wait = 0;
  SndSetVol(6, 100, 100, 0);
  EXPECT_EQ(SndChanInfo(2), 0);
  // The hook is a global and would otherwise still be set for the tests that run after this one.
  SndVoiceWaitApplies = nullptr;
}

TEST_F(SoundFrontTest, PageMusicNamesTheFileTableEntry) {
  Put("BGM3.wav", DcWave(1000, 4000, 2, 44100));
  std::memset(FileTable, 0, sizeof FileTable);
  // Key 9 sits at index 4, so the check below can tell that fileId holds the key and not the
  // index. The stored name is in lower case and has to match all the same.
  FileTable[4].key = 9;
  std::snprintf(FileTable[4].name, sizeof FileTable[4].name, "sound\\bgm3.wav");
  ASSERT_EQ(MusLoadPlay("BGM3", 2, 0, -1, 90, 80), 3);
  EXPECT_EQ(PageMusic.fileId, 9);
  EXPECT_EQ(PageMusic.kind, 3);
  EXPECT_EQ(PageMusic.values[0], 2);
  EXPECT_EQ(PageMusic.values[3], 90);
  // The sign bit makes the call record its levels, and the page record follows them.
  MusSetVol(2, 50, 60, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(PageMusic.values[3], 50);
  EXPECT_EQ(PageMusic.values[4], 60);
  MusStop(2);
  EXPECT_EQ(PageMusic.fileId, 0);
  FileTable[4] = FileTableEntry{};
}

TEST_F(SoundFrontTest, WeightedSystemVoiceDraw) {
  Put("V1.wav", DcWave(1000, 100));
  Put("V2.wav", DcWave(1000, 100));
  // Weights 3 and 1 add up to 4, so a draw of 0, 1 or 2 picks V1 and a draw of 3 picks V2.
  SysVoiceTable[9][1] = SysVoiceEntry{9, 1, 0, 3, 1, "V1"};
  SysVoiceTable[9][2] = SysVoiceEntry{9, 2, 0, 1, 1, "V2"};
  for (int i = 0; i < 12; ++i) {
    // Resets the generator and skips i draws twice: once to learn the next draw, once so that
    // SysVoicePlay gets that same draw. This holds only while SysVoicePlay takes a single draw
    // with the sum of the weights as its bound.
    RandomReset();
    for (int k = 0; k < i; ++k) RndNext(4);
    const uint32_t draw = RndNext(4);
    RandomReset();
    for (int k = 0; k < i; ++k) RndNext(4);
    EXPECT_EQ(SysVoicePlay(7, 9, -1), draw < 3 ? 1 : 2) << "draw " << draw;
  }
  // Entry 0 of a group holds the number of the voice played last, which -2 and -3 both play again
  // here.
  const int32_t last = SysVoiceTable[9][0].lastPlayed;
  EXPECT_EQ(SysVoicePlay(7, 9, -2), last);
  EXPECT_EQ(SysVoicePlay(7, 9, -3), last);
  EXPECT_EQ(SysVoicePlay(7, 9, 2), 2);
  EXPECT_EQ(SysVoicePlay(7, 9, 3), 0);   // no file
  EXPECT_EQ(SysVoicePlay(7, 0, 1), 0);   // no group 0
  // With no weight left there is nothing to draw from, and the call returns 0.
  SysVoiceTable[9][1].weight = SysVoiceTable[9][2].weight = 0;
  EXPECT_EQ(SysVoicePlay(7, 9, -1), 0);
}

TEST_F(SoundFrontTest, OutputLevelHalvesTenStepsDown) {
  // One constant value, so the measured level does not depend on which stretch of the sound is
  // read.
  Put("Vdc.wav", DcWave(16000, 44100, 2, 44100));
  ASSERT_EQ(SndLoadPlay("Vdc", 2, 0, -1, 100, 100), 3);
  platform::GetHeadlessAudio().AdvanceToMs(100);
  EXPECT_EQ(SndOutputLevel(2, -1, 0, 1024), 16000);
  EXPECT_EQ(SndOutputLevel(2, 1, 0, 1024), 16000);
  SndSetVol(2, 90, 90, 0);
  // Ten steps halve the level: 16000 at 100, 8000 at 90. No time has passed since the change, so
  // the level follows the current setting and not what was mixed earlier.
  EXPECT_EQ(SndOutputLevel(2, -1, 0, 1024), 8000);
  SndStop(2);
  EXPECT_EQ(SndOutputLevel(2, -1, 0, 1024), 0);
  EXPECT_EQ(SndOutputLevel(2, -1, 0, 1 << 30), 0);  // more than the buffer holds
}

}  // namespace
