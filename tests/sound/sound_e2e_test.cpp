// Whole-engine runs of the sound commands through qex-headless: mixed
// levels on constant (DC) sounds against the decibel rules, the frame a stop
// silences from, formats keeping their length, loop regions, the position
// and level registers, the search order of the source settings, and the
// voice and system-voice records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/system_commands.h"
#include "tests/headless_run.h"
#include "tests/sound/wave_files.h"

namespace {

namespace fs = std::filesystem;

// A command run in the logic frame where the scripts' counter reads f acts
// from the first sample mixed after it: frame f - 1's end at 44,100 Hz.
int64_t FrameStart(int f) { return static_cast<int64_t>(f - 1) * 44100 * 16 / 1000; }

// 8- or 16-bit PCM, every frame's samples from `value(frame, speaker)`.
std::vector<uint8_t> Pcm(int bits, int channels, uint32_t rate, int frames,
                         const std::function<int(int, int)>& value) {
  wavetest::Fmt f;
  f.channels = static_cast<uint16_t>(channels);
  f.rate = rate;
  f.bits = static_cast<uint16_t>(bits);
  f.align = static_cast<uint16_t>(channels * bits / 8);
  std::vector<uint8_t> d;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      int v = value(i, c);
      if (bits == 8)
        d.push_back(static_cast<uint8_t>(v));
      else
        wavetest::Put16(d, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
  return wavetest::Wave(f, d);
}

std::vector<uint8_t> Dc(int value, int frames, int channels = 1, uint32_t rate = 44100) {
  return Pcm(16, channels, rate, frames, [value](int, int) { return value; });
}

class SoundRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(headless::kHeadless)) GTEST_SKIP() << "no qex-headless";
    game_ = headless::MakeGame("qex-sound-e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(game_ / "Sound");
    fs::create_directories(game_ / "Script");
  }
  void TearDown() override {
    if (!game_.empty()) fs::remove_all(game_);
  }
  void Put(const std::string& name, const std::vector<uint8_t>& data) {
    std::ofstream out(game_ / "Sound" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  void PutData(const std::string& name, const std::string& from) {
    fs::copy_file(fs::path(QEX_SOURCE_DIR) / "tests/sound/data" / from, game_ / "Sound" / name);
  }
  // The start script: one frame counter in @201 and each frame's commands.
  void Script(const std::vector<std::pair<int, std::string>>& frames) {
    std::string s = ":Main\n@201 = @201 + 1\n";
    for (const auto& [f, commands] : frames) s += "If2 @201 == " + std::to_string(f) + "\n" + commands + "\nEndIf\n";
    s += "Wait 1\nJump \"Main\"\n";
    std::ofstream(game_ / "Script" / "_system.qvs") << s;
  }
  // Runs the game; the left and right samples mixed.
  void Run(int frames) {
    const fs::path audio = game_ / "a.wav";
    regs_ = headless::RunForRegs(game_, frames, "--audio " + audio.string());
    ASSERT_EQ(regs_.size(), static_cast<size_t>(headless::kDumpRegs)) << headless::ReadText(game_ / "out.txt");
    std::vector<uint8_t> b = headless::ReadBytes(audio);
    ASSERT_GT(b.size(), 44u);
    left_.clear();
    right_.clear();
    for (size_t i = 44; i + 3 < b.size(); i += 4) {
      left_.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
      right_.push_back(static_cast<int16_t>(b[i + 2] | (b[i + 3] << 8)));
    }
  }
  std::string Output() { return headless::ReadText(game_ / "out.txt"); }

  fs::path game_;
  std::vector<int32_t> regs_;
  std::vector<int16_t> left_, right_;
};

double Db(double value, double db) { return value * std::pow(10.0, db / 20.0); }

TEST_F(SoundRunTest, LevelsFollowTheDecibelRules) {
  Put("Vdc.wav", Dc(16000, 44100));
  Put("SEdc.wav", Dc(8000, 44100));
  Put("BGMdc.wav", Dc(16000, 22050, 2, 22050));
  Script({
      {1, "PcmPlay 0, \"Vdc\", 0, -1, 100, 100"},
      {10, "PcmVol 0, 80, 80, 0"},
      {20, "PcmVol 0, 100, 70, 0"},
      {30, "PcmVol 0, 100, 100, -1"},
      {40, "VoiceMVol 50, 100"},
      {50, "VoiceMVol 100, 100\nSeMVol 90, 90\nPcmPlay 1, \"SEdc\", 0, -1, 100, 100"},
      {60, "PcmVol 1, 50, 50, 1"},
      {70, "PcmStop -1"},
      {80, "MPlay 2, \"BGMdc\", 0, -1, 100, 100"},
      {90, "BgmMVol 80, 80"},
      {100, "MGetVol 300, 2, -1, 0, 1024\nMGetPos 2, 301\nPcmGetPos 5, 302\nPcmGetPos 2, 303"},
      {110, "PcmStop -1"},
  });
  Run(120);
  struct Segment {
    int from, to;
    double left, right;
  } segments[] = {
      {1, 10, 16000, 16000},
      {10, 20, Db(16000, -20), Db(16000, -20)},
      {20, 30, 16000, Db(16000, -30)},                 // pan -30: the right side 30 dB down
      {30, 40, 16000, 16000},
      {40, 50, Db(16000, -50), 16000},                 // voice master (50, 100): pan +50
      {50, 60, 16000 + Db(8000, -10), 16000 + Db(8000, -10)},  // SE master 90 on the effect only
      {60, 70, 16000 + Db(8000, -55), 16000 + Db(8000, -55)},  // relative 50 % under master 90
      {70, 80, 0, 0},
      {80, 90, 16000, 16000},
      {90, 110, Db(16000, -20), Db(16000, -20)},
      {110, 120, 0, 0},
  };
  for (const Segment& s : segments) {
    for (int64_t i = FrameStart(s.from) + 8; i < FrameStart(s.to) - 8; ++i) {
      ASSERT_NEAR(left_[i], s.left, 2.0) << "sample " << i << " frames " << s.from << "-" << s.to;
      ASSERT_NEAR(right_[i], s.right, 2.0) << "sample " << i << " frames " << s.from << "-" << s.to;
    }
  }
  // A stop silences from the first sample after the frame it ran in.
  EXPECT_NE(left_[FrameStart(70) - 1], 0);
  EXPECT_EQ(left_[FrameStart(70)], 0);
  EXPECT_EQ(left_[FrameStart(110)], 0);
  EXPECT_NE(left_[FrameStart(110) - 1], 0);
  EXPECT_EQ(regs_[300], 4000);  // G(80) = 2500 of 16000
  // The music's cursor: 20 frames of the run at half the output rate.
  EXPECT_NEAR(regs_[301], (FrameStart(100) - FrameStart(80)) / 2, 2);
  EXPECT_EQ(regs_[302], -1);  // nothing on channel 5
  EXPECT_EQ(regs_[303], -1);  // music is no channel's effect
}

// The settings' master levels (the configuration command's percentages)
// reach what plays, each kind its own.
TEST_F(SoundRunTest, SettingsMasterLevelsReachWhatPlays) {
  Put("SEdc.wav", Dc(8000, 44100));
  Put("Vdc.wav", Dc(4000, 44100, 2));
  Script({{1, "PcmPlay 1, \"SEdc\", 0, -1, 100, 100"},
          {10, "CfgCtrl 0xFF00, 0x21, 50"},
          {20, "CfgCtrl 0xFF00, 0x22, 0\nPcmPlay 2, \"Vdc\", 0, -1, 100, 100"}});
  Run(30);
  const double se = Db(8000, CfgMasterLevel(50) - 100), voice = Db(4000, CfgMasterLevel(0) - 100);
  const struct {
    int from, to;
    double level;
  } segments[] = {{1, 10, 8000}, {10, 20, se}, {20, 30, se + voice}};
  for (const auto& s : segments)
    for (int64_t i = FrameStart(s.from) + 8; i < FrameStart(s.to) - 8; ++i) {
      ASSERT_NEAR(left_[i], s.level, 2.0) << i;
      ASSERT_NEAR(right_[i], s.level, 2.0) << i;
    }
  EXPECT_EQ(regs_[2], 50);
}

TEST_F(SoundRunTest, FormatsKeepTheirLength) {
  struct Format {
    const char* name;
    int bits, channels;
    uint32_t rate;
    int value;
    int start;
  } formats[] = {
      {"V8m22.wav", 8, 1, 22050, 0xC0, 1},  {"V16s22.wav", 16, 2, 22050, 12000, 20},
      {"V8s44.wav", 8, 2, 44100, 0x40, 40}, {"V16m44.wav", 16, 1, 44100, -12000, 60},
  };
  std::vector<std::pair<int, std::string>> frames;
  for (int i = 0; i < 4; ++i) {
    const Format& f = formats[i];
    Put(f.name, Pcm(f.bits, f.channels, f.rate, static_cast<int>(f.rate / 10), [&](int, int) { return f.value; }));
    std::string n = f.name;
    frames.push_back({f.start, "PcmPlay " + std::to_string(i) + ", \"" + n.substr(0, n.size() - 4) + "\", -1, -1, 100, 100"});
  }
  Script(frames);
  Run(80);
  for (const Format& f : formats) {
    int64_t count = 0;
    int sign = 0;
    for (int64_t i = FrameStart(f.start); i < FrameStart(f.start + 19); ++i) {
      if (left_[i] != 0) {
        ++count;
        sign = left_[i] > 0 ? 1 : -1;
      }
      EXPECT_EQ(left_[i], right_[i]) << f.name;
    }
    EXPECT_NEAR(count, 4410, 2) << f.name;  // a tenth of a second at the output rate
    EXPECT_EQ(sign, (f.bits == 8 ? f.value - 128 : f.value) > 0 ? 1 : -1) << f.name;
  }
}

TEST_F(SoundRunTest, ALoopRegionRepeatsWithoutItsTail) {
  // Frames 0-999 at 1000, 1000-1999 at 2000, 2000-3999 at 3000.
  Put("Vloop.wav", Pcm(16, 1, 44100, 4000, [](int i, int) { return i < 1000 ? 1000 : i < 2000 ? 2000 : 3000; }));
  Script({{1, "PcmPlay 0, \"Vloop\", 1000, 2000, 100, 100"}, {20, "PcmGetPos 0, 310"}});
  Run(30);
  for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(left_[i], 1000) << i;
  for (size_t i = 1000; i < left_.size(); ++i) ASSERT_EQ(left_[i], 2000) << i;
  // 13,406 frames played: 1,000 before the region, then 12,406 within its 1,000.
  EXPECT_EQ(regs_[310], 1000 + (FrameStart(20) - 1000) % 1000);
}

TEST_F(SoundRunTest, SourceSettingsChooseTheFileSearched) {
  PutData("Vsrc.ogg", "tone_short.ogg");  // 0.36 s
  Put("Vsrc.wav", Dc(8000, 44100));        // 1 s
  Script({
      {1, "@310 = 4\n@311 = 4\n@312 = 4\nConfig 1, 0, 310, 311, 312\nPcmPlay 0, \"Vsrc\", -1, -1, 100, 100"},
      {40, "SysVoice 17, 320, 0"},
      {41, "@310 = 3\nConfig 1, 0, 310, 311, 312\nPcmPlay 0, \"Vsrc\", -1, -1, 100, 100"},
      {80, "SysVoice 17, 321, 0\nPcmStop 0"},
      {81, "@310 = 2\nConfig 1, 0, 310, 311, 312\nPcmPlay 0, \"Vsrc\", -1, -1, 100, 100\nPcmGetPos 0, 323"},
      {82, "SysVoice 17, 322, 0\nConfig 0, 0, 330, 331, 332"},
  });
  Run(90);
  EXPECT_EQ(regs_[320], 0);  // setting 4: the short Ogg file, ended
  EXPECT_EQ(regs_[321], 1);  // setting 3: the long WAV file, still playing
  EXPECT_EQ(regs_[322], 0);  // setting 2: no MIDI file, nothing
  EXPECT_EQ(regs_[323], -1);
  EXPECT_EQ(regs_[330], 2);
  EXPECT_EQ(regs_[331], 4);
  EXPECT_EQ(regs_[332], 4);
  EXPECT_NE(Output().find("Sound Load Error:[Vsrc]"), std::string::npos);
}

TEST_F(SoundRunTest, VoiceRecordsSystemVoicesAndPlayForms) {
  Put("Vsv.wav", Dc(16000, 44100));
  Put("SEsv.wav", Dc(16000, 44100));
  Script({
      {1, "VoiceChrSet 5, 11, 12, 0x33, 1, 2, 3, 4, \"n1\", \"n2\", \"n3\", \"n4\", \"n5\", \"n6\", \"n7\", \"n8\"\n"
          "@403 = 77\n@4995 = 55\n"
          "VoiceChrGet 400, 5, 0\nVoiceChrGet 401, 5, 2\nVoiceChrGet 402, 5, 6\nVoiceChrGet 403, 5, 9\n"
          "VoiceChrGet 410, 5, 20\nVoiceChrGet 4995, 5, 16\nVoiceChrGet 420, 200, 0"},
      {2, "SysVoice 1, 3, 1, 1, 1, \"Vsv\"\nSysVoice 1, 3, 16, 1, 1, \"SEsv\"\n"
          "SysVoice 16, 7, 3, 1, 430\nSysVoice 17, 431, 7\nSysVoice 16, 7, 3, 5, 432\nSysVoice 16, 6, 3, -2, 433"},
      {3, "PcmPlay 0, \"Vsv\", 0, -1, 100, 100, 0\nPcmPlay 1, \"Vsv\", 0, -1, 100, 100, 0, 0\nPcmPlay 2, \"SEsv\", 0, -1, 100, 100"},
      {5, "MGetVol 440, 0, -1, 0, 256\nMGetVol 441, 1, -1, 0, 256\nPcmStop -2"},
      {6, "SysVoice 17, 450, 0\nSysVoice 17, 451, 1\nSysVoice 17, 452, 2\nPcmStop -4"},
      {7, "SysVoice 17, 453, 0\nPcmPlay 40, \"Vsv\", 0, -1, 100, 100"},
      {8, "SndInit\nSysVoice 17, 454, 2\nPcmPlay 2, \"SEsv\", -1, -1, 100, 100\nSysVoice 17, 455, 2"},
  });
  Run(10);
  EXPECT_EQ(regs_[400], 11);
  EXPECT_EQ(regs_[401], 0x33);
  EXPECT_EQ(regs_[402], 4);
  EXPECT_EQ(regs_[403], 77);  // field 9 writes nothing
  EXPECT_EQ(headless::RegString(regs_, 410), "n5");
  EXPECT_EQ(regs_[4995], 55);  // eight registers from 4995 would run past the file
  EXPECT_EQ(regs_[430], 1);
  EXPECT_EQ(regs_[431], 1);
  EXPECT_EQ(regs_[432], 0);   // no entry 5
  EXPECT_EQ(regs_[433], 1);   // the group's last
  EXPECT_EQ(regs_[440], 16000);  // seven operands: the six-operand form
  EXPECT_EQ(regs_[441], 16);     // a second pair of 0: volume 0, G(0) = 10
  EXPECT_EQ(regs_[450], 1);      // -2 keeps channel 0
  EXPECT_EQ(regs_[451], 0);
  EXPECT_EQ(regs_[452], 0);
  EXPECT_EQ(regs_[453], 0);      // -4 keeps channel 2 only
  EXPECT_EQ(regs_[454], 0);      // the sound layer made anew: nothing plays
  EXPECT_EQ(regs_[455], 1);      // ... and it plays again
  const std::string out = Output();
  EXPECT_NE(out.find("VoiceChrGet: character outside 0-127: 200"), std::string::npos) << out;
  EXPECT_NE(out.find("PcmPlay: channel outside 0-31: 40"), std::string::npos) << out;
  EXPECT_NE(out.find("VoiceChrGet: register outside 0-4999: 4995"), std::string::npos) << out;
}

TEST_F(SoundRunTest, StreamedMusicCountsPlayedFrames) {
  PutData("BGMs.ogg", "tone_long.ogg");  // 3 s stereo at 44,100 Hz
  Script({{1, "MLoad 3, \"BGMs\"\nMLPlay 3, \"BGMs\", 0, -1, 100, 100"},
          {50, "MGetPos 3, 300\nPcmGetPos 3, 301"},
          {60, "MStop 3\nMGetPos 3, 302"}});
  Run(70);
  EXPECT_NEAR(regs_[300], FrameStart(50), 2);
  EXPECT_EQ(regs_[301], -1);  // music is no effect of the channel
  EXPECT_EQ(regs_[302], -1);
  EXPECT_NE(left_[FrameStart(60) - 1], 0);
  EXPECT_EQ(left_[FrameStart(60)], 0);
}

}  // namespace

namespace {

// Left samples of a qex-headless run of the sample game with an input script.
std::vector<int16_t> SampleRun(const std::string& input, const std::string& tag) {
  const fs::path game = fs::path(QEX_BINARY_DIR) / "game";
  const fs::path dir = headless::MakeGame("qex-sound-sample", tag);
  std::ofstream(dir / "input.txt") << input;
  const std::string command = headless::kHeadless.string() + " --frames 100 --input " + (dir / "input.txt").string() +
                              " --audio " + (dir / "a.wav").string() + " " + game.string() + " > /dev/null 2>&1";
  std::vector<int16_t> left;
  if (std::system(command.c_str()) != 0) return left;
  std::vector<uint8_t> b = headless::ReadBytes(dir / "a.wav");
  for (size_t i = 44; i + 3 < b.size(); i += 4) left.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
  fs::remove_all(dir);
  return left;
}

// The close box's quit question sounds: pointing at "no" (input frame 72)
// and choosing it (released in frame 75) add the interface sounds to what
// the same run mixes without them.
TEST(SampleSoundTest, TheQuitQuestionPlaysTheInterfaceSounds) {
  if (!fs::exists(headless::kHeadless) || !fs::exists(fs::path(QEX_BINARY_DIR) / "game" / "ZAVU_Snd.fpk"))
    GTEST_SKIP() << "no sample game built";
  const std::vector<int16_t> quiet = SampleRun("70 close\n", "quiet");
  const std::vector<int16_t> used = SampleRun("70 close\n72 mouse 450 320\n74 button left down\n75 button left up\n", "used");
  ASSERT_EQ(quiet.size(), used.size());
  ASSERT_GT(quiet.size(), 60000u);
  auto differs = [&](int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i)
      if (quiet[i] != used[i]) return true;
    return false;
  };
  const int64_t move = 72 * 44100 * 16 / 1000, ok = 75 * 44100 * 16 / 1000;
  EXPECT_FALSE(differs(0, move));
  EXPECT_TRUE(differs(move, move + 700));    // "SEcmove", 45 ms
  EXPECT_FALSE(differs(move + 2100, ok));
  EXPECT_TRUE(differs(ok, ok + 2000));       // "SEok"
}

}  // namespace
