// The voice and effect escapes over a scratch game folder: the file each one
// plays, the levels from the global flags and values, a muted voice that
// still starts, the first voice of a page kept, nothing played in a replay,
// while skipping, or in auto mode with instant text.
#include <vector>

#include "saves/global_save.h"
#include "saves/skip.h"
#include "script/tasks.h"
#include "sound/sound.h"
#include "tests/sound/sound_folder_fixture.h"
#include "tests/sound/wave_files.h"
#include "tests/text/text_fixture.h"
#include "text/face_escapes.h"
#include "text/message_window.h"

namespace {

// A second-long stretch of samples is not the point here: the tests ask whether a channel plays
// right after the handler returns, so the 22050 samples only have to outlast that check.
std::vector<uint8_t> Tone() {
  wavetest::Fmt f;
  return wavetest::Wave(f, wavetest::Pcm16(std::vector<int16_t>(22050, 1000)));
}

class VoiceEscapeTest : public SoundFolderTest {
 protected:
  // Fills in just what one voice needs. Person 3 takes flag 100 and global value 5 (80 %), and
  // slot 1 plays on channel 6, so VoiceRun {1, 3, 12, v} should start 03_00012 on channel 6.
  void SetUp() override {
    SoundFolderTest::SetUp();
    SndFrontReset();
    SndCommandsReset();
    MsgWinReset();
    IGblReset();
    TasksReset();
    CurChr = nullptr;
    SkipWord = 0;
    Create();
    ASSERT_EQ(SndModInit(), 1);
    Put("03_00012.wav", Tone());
    Put("SE007.wav", Tone());
    VoiceChrRec[3].voiceFlag = 100;
    VoiceChrRec[3].voiceVolume = 5;
    VoiceSlotChan[1] = 6;
    GlobalSave.values[5] = 80;
  }
  void TearDown() override {
    SkipWord = 0;
    // SeekChr may point at a record from ChrAlloc, so it is cleared along with the task reset and
    // no later test sees it.
    SeekChr = nullptr;
    TasksReset();
    IGblReset();
    MsgWinReset();
    SndFrontReset();
    SndCommandsReset();
    // RunHandler leaves the interpreter pointing into pool_, which dies with the fixture.
    VMSetStringPool(nullptr, 0);
    SoundFolderTest::TearDown();
  }
  uint32_t Run(CmdRunFn handler, const std::vector<Operand>& values) { return RunHandler(handler, values, pool_); }
  static int32_t Volume(int32_t c) {
    // Starts at -1, a level no case expects, so a call that writes nothing cannot pass for a muted
    // 0.
    int32_t v = -1;
    DSLgetVolume(c, &v);
    return v;
  }
  static bool Playing(int32_t c) { return SndIsPlaying(c) == 1; }
  std::vector<char> pool_;
};

TEST_F(VoiceEscapeTest, VoiceLevelsComeFromTheGlobalFlagsAndValues) {
  struct Case {
    bool personFlag, voiceFlag;
    int32_t vol, level;
  } cases[] = {
      {true, true, 50, 40},   // 80 % of 50
      {true, true, 100, 80},
      {false, true, 100, 0},  // muted: started all the same, at 0
      {true, false, 100, 0},
  };
  for (const Case& c : cases) {
    // Channel 6 is stopped first, so that Playing tells of this case's start and not of the one
    // before.
    SndStop(6);
    // Flags are packed 32 to a word: flag 100 is bit 4 of word 3, flag 73 bit 9 of word 2. Both
    // must be set for the voice to be heard.
    GlobalSave.flags[100 / 32] = c.personFlag ? 1u << (100 % 32) : 0;
    GlobalSave.flags[73 / 32] = c.voiceFlag ? 1u << (73 % 32) : 0;
    Run(VoiceRun, {1, 3, 12, c.vol});
    EXPECT_TRUE(Playing(6)) << c.personFlag << c.voiceFlag << c.vol;
    EXPECT_EQ(Volume(6), c.level) << c.personFlag << c.voiceFlag << c.vol;
    EXPECT_STREQ(SndChanPath[6], "Sound\\03_00012.WAV");
  }
}

TEST_F(VoiceEscapeTest, TheFirstVoiceOfThePageIsKeptAndAReplayPlaysNothing) {
  ChrRec* seeker = ChrAlloc(20);
  CurChr = seeker;
  // The replay is set up with bit 0x2 of SkipWord and the running task as the seeker.
  SeekChr = seeker;
  SkipWord = 0x2;
  Run(VoiceRun, {1, 3, 12, 90});
  EXPECT_FALSE(Playing(6));
  // LastVoice is filled although nothing plays. Its values follow the operands: slot, person,
  // number, volume.
  EXPECT_EQ(LastVoice.valid, 1);
  EXPECT_EQ(LastVoice.v[0], 1);
  EXPECT_EQ(LastVoice.v[2], 12);
  EXPECT_EQ(LastVoice.v[3], 90);
  // A second voice, number 13, must not replace the valid record of number 12.
  Run(VoiceRun, {0, 3, 13, 100});
  EXPECT_EQ(LastVoice.v[2], 12);
}

TEST_F(VoiceEscapeTest, CuesAreSilentWhileSkippingAndInAutoModeWithInstantText) {
  // Flag 72, bit 8 of word 2, is the one for effects; with it clear, the last call below still
  // starts the effect, at level 0.
  GlobalSave.flags[72 / 32] = 1u << (72 % 32);
  struct Case {
    uint32_t skip;
    int32_t speed, delay;
    uint32_t voiceWait;
    bool plays;
  } cases[] = {
      {0, 0, 0, 0, true},
      {0x800, 40, 1000, 0, false},        // skipping
      {0x8000000, 0, 0, 0, false},        // auto with instant text and no voice wait
      {0x8000000, 0, 0, 1, true},         // ... unless it waits for voices
      {0x8000000, 40, 0, 0, true},        // ... or the text is typed
  };
  for (const Case& c : cases) {
    SndStop(4);
    SkipWord = c.skip;
    MsgCfg.textSpeed[0] = c.speed;
    MsgCfg.autoDelay[0] = c.delay;
    MsgCfg.voiceWait = c.voiceWait;
    Run(SeRun, {4, 7, 60});
    EXPECT_EQ(Playing(4), c.plays) << c.skip << " " << c.speed;
  }
  // The last row leaves the auto bit set; without it the level is the operand itself, 60.
  SkipWord = 0;
  Run(SeRun, {4, 7, 60});
  EXPECT_EQ(Volume(4), 60);
  EXPECT_STREQ(SndChanPath[4], "Sound\\SE007.WAV");
  GlobalSave.flags[72 / 32] = 0;
  Run(SeRun, {4, 7, 60});
  EXPECT_TRUE(Playing(4));
  EXPECT_EQ(Volume(4), 0);
}

TEST_F(VoiceEscapeTest, AVoiceStopsTheLipSyncTaskOfItsSlot) {
  ChrRec* lips = ChrAlloc(30);
  ASSERT_NE(lips, nullptr);
  // The run list is filled by hand with the one task that slot 1 names, so a count of 0 afterwards
  // means the voice took it out.
  RunList[0] = 30;
  RunListCount = 1;
  VoiceSlotTask[1] = 30;
  Run(VoiceRun, {1, 3, 12, 100});
  EXPECT_EQ(RunListCount, 0);
  // Capture has to begin before the call, as the complaint about slot 4 is looked for in stderr.
  testing::internal::CaptureStderr();
  Run(VoiceRun, {4, 3, 12, 100});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("voice slot 4"), std::string::npos);
}

// Bit 0 of voiceWait counts for read state 0 and bit 1 for state 1: with bits 2, the wait applies
// in state 1 only.
TEST_F(VoiceEscapeTest, TheVoiceWaitFollowsThePagesReadState) {
  for (int32_t read : {0, 1})
    for (uint32_t bits : {0u, 1u, 2u, 3u}) {
      PageReadState = read;
      MsgCfg.voiceWait = bits;
      EXPECT_EQ(MsgVoiceWaitApplies(), static_cast<int32_t>((bits >> read) & 1u));
    }
  PageReadState = 0;
}

}  // namespace
