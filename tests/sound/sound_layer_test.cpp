// The sound layer over a scratch game folder and the headless device: device
// creation, WAV loading (good and broken files), play, stop, status, the
// played-frame counter, loop points, volume, pan, stream writes and reads,
// and the mixing thread beside the main thread.
#include "sound/sound_layer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "platform/audio.h"
#include "platform/debug_output.h"
#include "platform/window.h"
#include "sound/mixer.h"
#include "tests/sound/sound_folder_fixture.h"
#include "tests/sound/wave_files.h"

namespace {

using namespace wavetest;

// Checks the sound layer call by call against exact frame counts. A test creates the device,
// writes a WAV into the scratch folder, loads it into a channel, sets the channel's loop fields if
// it needs them, and plays it. Run then moves the headless device on, and the test compares the
// channel's position, flags and counters, or the captured samples, with numbers worked out from
// 44,100 frames a second. The channel table is shared by all calls, and loading or playing without
// a created device fails.
class SoundLayerTest : public SoundFolderTest {
 protected:
  // The layer's internal lines reach stderr only under the debug setting.
  void SetUp() override {
    SoundFolderTest::SetUp();
    platform::SetDebugOutputForTests(1);
  }
  void TearDown() override {
    platform::SetDebugOutputForTests(-1);
    SoundFolderTest::TearDown();
  }
  // A 44,100-Hz mono sound of `frames` frames, sample i = i, loaded into `channel`.
  void LoadRamp(int32_t channel, int32_t frames) {
    // The samples count upwards so that a captured value names the frame it came from. That is
    // unambiguous up to 32,768 frames, where int16_t ends. The rate equals that of a device made
    // with 0x800, so one output frame is one source frame.
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    Fmt f;
    f.rate = 44100;
    Put("ramp.wav", Wave(f, Pcm16(s)));
    ASSERT_EQ(DSLloadTable(channel, "Sound\\ramp.wav"), 1);
  }
  // Mixes `ms` more milliseconds of the run.
  void Run(uint64_t ms) {
    // AdvanceToMs takes the time since the start of the run, not a step, so the steps are added
    // up: Run(50) and then Run(100) ends at 150 ms.
    now_ms_ += ms;
    platform::GetHeadlessAudio().AdvanceToMs(now_ms_);
  }
};

TEST_F(SoundLayerTest, CreateSetsThePrimaryFormatFromTheFlag) {
  struct Case {
    uint32_t flag, rate;
    uint16_t channels, bits, align;
  } cases[] = {{0x800, 44100, 2, 16, 4}, {0x1, 11025, 1, 8, 1}, {0x40, 22050, 1, 16, 2}, {0x80000, 96000, 2, 16, 4}};
  // Each pass creates the device again without a release, so a second create has to replace the
  // format and the rate of the first.
  for (const Case& c : cases) {
    ASSERT_EQ(DSLcreate(&window_, c.flag), 1);
    EXPECT_EQ(DSLReady, 1);
    EXPECT_EQ(DSLPrimaryFormat.nSamplesPerSec, c.rate);
    EXPECT_EQ(DSLPrimaryFormat.nChannels, c.channels);
    EXPECT_EQ(DSLPrimaryFormat.wBitsPerSample, c.bits);
    EXPECT_EQ(DSLPrimaryFormat.nBlockAlign, c.align);
    // Bytes per second follow from the rate and the frame size: 44,100 x 4 = 176,400 for 0x800 and
    // 96,000 x 4 = 384,000 for 0x80000.
    EXPECT_EQ(DSLPrimaryFormat.nAvgBytesPerSec, c.rate * c.align);
    EXPECT_EQ(DSLPrimaryFormat.wFormatTag, 1);
    EXPECT_EQ(platform::GetHeadlessAudio().Rate(), static_cast<int32_t>(c.rate));
  }
  EXPECT_EQ(DSLPrimaryFormat.nAvgBytesPerSec, 384000u);
  ASSERT_EQ(DSLcreate(&window_, 0x800), 1);
  EXPECT_EQ(DSLPrimaryFormat.nAvgBytesPerSec, 176400u);
  EXPECT_TRUE(platform::GetHeadlessAudio().IsOpen());
  DSLrelease();
  EXPECT_EQ(DSLReady, 0);
  EXPECT_FALSE(platform::GetHeadlessAudio().IsOpen());
}

TEST_F(SoundLayerTest, CreateFailuresLeaveTheLayerSilent) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(DSLcreate(nullptr, 0x800), 0);
  EXPECT_EQ(DSLcreate(&window_, 0x3), 0);  // two flags at once name no format
  EXPECT_EQ(DSLcreate(&window_, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DSLcreate : Windows Handle error\n"), std::string::npos);
  EXPECT_NE(err.find("DSLcreate : SetFormat play format error\n"), std::string::npos);
  EXPECT_EQ(DSLReady, 0);
  EXPECT_FALSE(platform::GetHeadlessAudio().IsOpen());
  // The file itself is good, so only the absence of a device can explain the refusals below.
  // Position reports failure as -1, because 0 is a valid position; the other calls return 0.
  Put("a.wav", Wave(Fmt{}, Pcm16({1, 2})));
  EXPECT_EQ(DSLloadTable(0, "Sound\\a.wav"), 0);
  EXPECT_EQ(DSLplay(0, 0), 0);
  EXPECT_EQ(DSLstop(0), 0);
  EXPECT_EQ(DSLgetPos(0), -1);
  EXPECT_EQ(DSLsetVolume(0, 50), 0);
  EXPECT_EQ(DSLstopAll(), 0);
}

TEST_F(SoundLayerTest, AnalysisTablesAreBuiltAtCreate) {
  Create();
  // The values fit sin(pi x i / 32768): 0 at the start, 0.7071 at 8192, a quarter of the way, and
  // 1 at the middle, 16384.
  EXPECT_EQ(DSLSineWindow[0], 0.0f);
  EXPECT_FLOAT_EQ(DSLSineWindow[16384], 1.0f);
  EXPECT_NEAR(DSLSineWindow[8192], 0.70710678f, 1e-6);
  EXPECT_EQ(DSLBandEdges[0], 29);
  EXPECT_EQ(DSLBandEdges[256], 29721);
  EXPECT_EQ(DSLBandEdges[4], 33);
  EXPECT_EQ(DSLBandEdges[5], 33);
  // Equal neighbours are allowed, as edges 4 and 5 are both 33. The table has 257 entries, so i +
  // 1 stays inside it.
  for (int i = 0; i < 256; ++i) EXPECT_LE(DSLBandEdges[i], DSLBandEdges[i + 1]);
}

TEST_F(SoundLayerTest, LoadsPlainAndExtendedFormats) {
  Create();
  Fmt f;
  // The loader has to keep the stated size of 40 and still copy no more than the 22 bytes that
  // fit, or it would write past the extension.
  f.cbSize = 40;  // more than the 22 bytes there is room for
  f.extra.assign(40, 0xAB);
  Put("ext.wav", Wave(f, Pcm16({5, 6, 7})));
  ASSERT_EQ(DSLloadTable(3, "Sound\\ext.wav"), 1);
  const DSLChannel& ch = DSLChannels[3];
  EXPECT_STREQ(ch.name, "Sound\\ext.wav");
  EXPECT_NE(ch.buffer, nullptr);
  EXPECT_EQ(ch.image, nullptr);
  EXPECT_EQ(ch.dataBytes, 6u);
  // The 12-byte RIFF header, the 8-byte header of the format chunk, its body of 16 + 2 + 40 = 58
  // bytes, and the 8-byte header of the data chunk: 86.
  EXPECT_EQ(ch.dataOffset, 12u + 8u + 58u + 8u);
  EXPECT_EQ(ch.format.cbSize, 40);
  for (uint8_t b : ch.format.extension) EXPECT_EQ(b, 0xAB);
  int16_t back[3] = {};
  EXPECT_EQ(DSLreadBack(3, 0, back, 6), 6);
  EXPECT_EQ(back[2], 7);

  // A 16-byte "fmt " chunk (no cbSize), an odd chunk before "data", 8-bit stereo.
  Fmt plain;
  plain.channels = 2;
  plain.bits = 8;
  plain.align = 2;
  plain.rate = 8000;
  std::vector<uint8_t> c;
  Chunk(c, "fmt ", FmtData(plain));
  Chunk(c, "LIST", {1, 2, 3});
  Chunk(c, "data", {0x80, 0x90, 0x70, 0x60});
  Put("UPPER.WAV", Riff(c));
  ASSERT_EQ(DSLloadTable(4, "Sound\\UPPER.WAV"), 1);
  // The chunk ends before this field, so the loader has to set it to 0 and not leave or read
  // something else.
  EXPECT_EQ(DSLChannels[4].format.cbSize, 0);
  EXPECT_EQ(DSLChannels[4].format.nSamplesPerSec, 8000u);
  EXPECT_EQ(DSLChannels[4].dataBytes, 4u);

  // The extensible form of plain PCM.
  Fmt x;
  // This tag is accepted only because the extra bytes name plain PCM. The test of broken files
  // sends the same tag with zeros there and expects a refusal.
  x.tag = 0xFFFE;
  x.cbSize = 22;
  x.extra = {16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  Put("x.wav", Wave(x, Pcm16({1, 2})));
  EXPECT_EQ(DSLloadTable(5, "Sound\\x.wav"), 1);
}

TEST_F(SoundLayerTest, BrokenFilesAreRefusedAndLeaveNoBuffer) {
  Create();
  const std::vector<uint8_t> pcm = Pcm16({1, 2, 3, 4});
  const std::vector<uint8_t> good = Wave(Fmt{}, pcm);
  auto withFmt = [&](Fmt f) { return Wave(f, pcm); };
  // Builds a format that is good except for what the given lambda changes, so each case fails for
  // that one reason.
  auto fmtField = [](auto set) {
    Fmt f;
    set(f);
    return f;
  };
  // Both chunks are whole and only their order is wrong: the format has to come before the data it
  // describes.
  std::vector<uint8_t> dataFirst;
  Chunk(dataFirst, "data", pcm);
  Chunk(dataFirst, "fmt ", FmtData(Fmt{}));
  std::vector<uint8_t> fmtOnly;
  Chunk(fmtOnly, "fmt ", FmtData(Fmt{}));
  std::vector<uint8_t> dataPastEnd;
  Chunk(dataPastEnd, "fmt ", FmtData(Fmt{}));
  // States 9 bytes where the four samples take 8, so the data ends one byte past the file.
  Chunk(dataPastEnd, "data", pcm, 9);
  std::vector<uint8_t> hugeData;
  Chunk(hugeData, "fmt ", FmtData(Fmt{}));
  // In 32 bits the offset plus this size would wrap to a small number and seem to lie inside the
  // file.
  Chunk(hugeData, "data", pcm, 0xFFFFFFFF);
  std::vector<uint8_t> hugeBefore;  // a chunk size that would wrap a 32-bit walk back to the start
  Chunk(hugeBefore, "fmt ", FmtData(Fmt{}));
  // The JUNK header stands at 12 + 8 + 16 = 36. In 32 bits, 36 + 8 + 0xFFFFFFF0 comes to 28, back
  // inside the format chunk, so a walk that wraps could go round without end.
  Chunk(hugeBefore, "JUNK", {}, 0xFFFFFFF0);
  Chunk(hugeBefore, "data", pcm);
  std::vector<uint8_t> fmtPastEnd;
  Chunk(fmtPastEnd, "fmt ", {1, 0, 1, 0}, 0x7FFFFFFF);
  std::vector<uint8_t> shortFmt;
  // Eight bytes of format, where the plain PCM fields take 16. A loader that trusts the chunk
  // would read the rest of the fields from what follows it.
  Chunk(shortFmt, "fmt ", {1, 0, 1, 0, 0x22, 0x56, 0, 0});
  Chunk(shortFmt, "data", pcm);
  std::vector<uint8_t> emptyData;
  Chunk(emptyData, "fmt ", FmtData(Fmt{}));
  Chunk(emptyData, "data", {});

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"data before fmt", Riff(dataFirst)},
      {"nothing after fmt", Riff(fmtOnly)},
      {"no RIFF tag", std::vector<uint8_t>(good.begin() + 4, good.end())},
      {"no WAVE tag", [&] { auto b = good; b[8] = 'X'; return b; }()},
      {"shorter than a header", {'R', 'I', 'F', 'F', 0, 0}},
      {"empty file", {}},
      {"truncated in the data", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"truncated in the chunk header", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"data size past the end", Riff(dataPastEnd)},
      {"data size 0xFFFFFFFF", Riff(hugeData)},
      {"chunk size wrapping the walk", Riff(hugeBefore)},
      {"fmt size past the end", Riff(fmtPastEnd)},
      {"fmt shorter than its fields", Riff(shortFmt)},
      {"no data bytes", Riff(emptyData)},
      {"zero channels", withFmt(fmtField([](Fmt& f) { f.channels = 0; f.align = 0; }))},
      {"six channels", withFmt(fmtField([](Fmt& f) { f.channels = 6; f.align = 12; }))},
      {"rate 0", withFmt(fmtField([](Fmt& f) { f.rate = 0; }))},
      {"rate 4 GHz", withFmt(fmtField([](Fmt& f) { f.rate = 0xFFFFFFFF; }))},
      {"block align 0", withFmt(fmtField([](Fmt& f) { f.align = 0; }))},
      {"block align 3 for mono 16-bit", withFmt(fmtField([](Fmt& f) { f.align = 3; }))},
      {"24-bit", withFmt(fmtField([](Fmt& f) { f.bits = 24; f.align = 3; }))},
      {"compressed", withFmt(fmtField([](Fmt& f) { f.tag = 2; }))},
      {"extensible but not PCM", withFmt(fmtField([](Fmt& f) { f.tag = 0xFFFE; f.cbSize = 22; f.extra.assign(22, 0); }))},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    Put("bad.wav", c.bytes);
    // Starts each case without a buffer, so one that wrongly loads does not fail the cases after
    // it too.
    DSLChannels[6].buffer = nullptr;
    EXPECT_EQ(DSLloadTable(6, "Sound\\bad.wav"), 0) << c.what;
    EXPECT_EQ(DSLChannels[6].buffer, nullptr) << c.what;
    EXPECT_EQ(DSLChannels[6].image, nullptr) << c.what;
    // The name is recorded even when the load fails, so it cannot serve as a sign that the channel
    // holds a sound.
    EXPECT_STREQ(DSLChannels[6].name, "Sound\\bad.wav") << c.what;
    EXPECT_EQ(DSLplay(6, 0), 0) << c.what;
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DSLloadTable : CreateSoundBuffer  error\n"), std::string::npos);
}

// Damaged copies of a good file: cut short, bytes overwritten, chunk sizes
// replaced. Each either loads with its PCM inside the file or is refused;
// what loads plays.
TEST_F(SoundLayerTest, DamagedFilesLoadInsideTheFileOrNotAtAll) {
  Create();
  Fmt f;
  f.channels = 2;
  f.align = 4;
  f.cbSize = 0;
  std::vector<uint8_t> c;
  Chunk(c, "fmt ", FmtData(f));
  Chunk(c, "LIST", {'I', 'N', 'F', 'O', 1, 2, 3});
  Chunk(c, "data", Pcm16(std::vector<int16_t>(64, 1234)));
  const std::vector<uint8_t> good = Riff(c);
  // Offsets that the damage aims at. 4 is the RIFF size and 16 the format chunk's. The format body
  // takes 18 bytes and ends at 38, so the size of LIST is at 42. A change to the chunks above
  // moves these numbers.
  const size_t kSizeFields[] = {4, 16, 42, 57, 61};
  // The seed is fixed and the standard defines this generator's output, so a failing round fails
  // again in the next run.
  std::mt19937 rng(20261219);
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> b = good;
    switch (rng() % 3) {
      // The new length is 0 to one less than the old, so the copy is always shorter and may be
      // empty.
      case 0: b.resize(rng() % b.size()); break;
      case 1:
        for (int i = 0; i < 4; ++i) b[rng() % b.size()] = static_cast<uint8_t>(rng());
        break;
      default: {
        size_t at = kSizeFields[rng() % 5];
        // Half of the sizes are random; the others are 0xFFFFFFF0 to 0xFFFFFFFF, where adding an
        // offset in 32 bits wraps.
        uint32_t v = rng() % 2 ? static_cast<uint32_t>(rng()) : 0xFFFFFFFFu - rng() % 16;
        // Copied bytewise, because the offsets are not all multiples of 4.
        std::memcpy(&b[at], &v, 4);
      }
    }
    Put("hurt.wav", b);
    if (DSLloadTable(7, "Sound\\hurt.wav") != 1) {
      ASSERT_EQ(DSLChannels[7].buffer, nullptr);
      continue;
    }
    ++loaded;
    const DSLChannel& ch = DSLChannels[7];
    // The sum is taken in 64 bits, or a huge size could wrap and pass the very check that is meant
    // to catch it.
    ASSERT_LE(static_cast<uint64_t>(ch.dataOffset) + ch.dataBytes, b.size()) << round;
    ASSERT_EQ(DSLplay(7, 1), 1);
    // A millisecond of mixing makes the mixer really read the samples the loader accepted.
    Run(1);
  }
  // Without this the test would pass even if the loader refused every copy and nothing was
  // checked.
  EXPECT_GT(loaded, 0);
}

TEST_F(SoundLayerTest, OnlyWavNamesLoad) {
  Create();
  const std::vector<uint8_t> good = Wave(Fmt{}, Pcm16({1, 2}));
  Put("se.wav", good);
  // Loaded first so that the channel holds a buffer. The first refused name below must also drop
  // it, not leave the old sound in place.
  ASSERT_EQ(DSLloadTable(2, "Sound\\se.wav"), 1);
  for (const char* name : {"se.ogg", "se.MID", "sewav", "se.wave"}) {
    Put(name, good);
    EXPECT_EQ(DSLloadTable(2, (std::string("Sound\\") + name).c_str()), 0) << name;
    EXPECT_EQ(DSLChannels[2].buffer, nullptr) << name;
  }
  EXPECT_EQ(DSLloadTable(2, ""), 0);
  // Channels run from 0 to 31, so 32 and -1 are the first numbers outside on either side.
  EXPECT_EQ(DSLloadTable(32, "Sound\\se.wav"), 0);
  EXPECT_EQ(DSLloadTable(-1, "Sound\\se.wav"), 0);
  // A name longer than the channel's field is cut, not written past it.
  EXPECT_EQ(DSLloadTable(2, std::string(400, 'a').c_str()), 0);
  // 259 characters and the ending zero fill a field of 260 bytes.
  EXPECT_EQ(std::strlen(DSLChannels[2].name), 259u);
}

TEST_F(SoundLayerTest, AMissingFileIsReportedToTheDebugLogOnly) {
  Create();
  EXPECT_EQ(DSLloadTable(1, "Sound\\none.wav"), 0);
  EXPECT_EQ(DSLChannels[1].buffer, nullptr);
  EXPECT_STREQ(DSLChannels[1].name, "Sound\\none.wav");
}

TEST_F(SoundLayerTest, VolumeAndPanArePercentOfDecibels) {
  Create();
  LoadRamp(0, 100);
  struct Case {
    int32_t set, hundredths, back;
  } cases[] = {{150, 0, 100}, {100, 0, 100}, {-5, -10000, 0}, {37, -6300, 37}, {0, -10000, 0}};
  // A level is kept as (level - 100) x 100 hundredths of a decibel: 37 gives -6300 and reads back
  // as 37. Values outside 0 to 100 are cut first, so 150 acts as 100 and -5 as 0.
  for (const Case& c : cases) {
    ASSERT_EQ(DSLsetVolume(0, c.set), 1);
    int32_t v = 0, level = -1;
    {
      // The inner block lets the lock go before the next layer call. A std::mutex cannot be taken
      // twice by one thread, so a call that locks it too would hang.
      std::lock_guard<std::mutex> hold(MixerLock());
      MixGetVolume(0, &v);
    }
    EXPECT_EQ(v, c.hundredths) << c.set;
    ASSERT_EQ(DSLgetVolume(0, &level), 1);
    EXPECT_EQ(level, c.back) << c.set;
  }
  // Pan is simply multiplied by 100 after it is cut to -100 to 100: 25 becomes 2500 and -150
  // becomes -10000.
  for (auto [set, want] : {std::pair{-150, -10000}, {100, 10000}, {25, 2500}, {0, 0}}) {
    ASSERT_EQ(DSLsetPan(0, set), 1);
    int32_t p = 1;
    std::lock_guard<std::mutex> hold(MixerLock());
    MixGetPan(0, &p);
    EXPECT_EQ(p, want);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(DSLsetVolume(9, 50), 0);  // no buffer
  EXPECT_EQ(DSLsetPan(9, 50), 0);
  int32_t level = 0;
  EXPECT_EQ(DSLgetVolume(9, &level), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DSLsetVolume : SetVolume  error\n"), std::string::npos);
  EXPECT_NE(err.find("DSLsetPan : SetPan  error\n"), std::string::npos);
  EXPECT_NE(err.find("DSLgetVolume : GetVolume  error\n"), std::string::npos);
}

TEST_F(SoundLayerTest, PlayStopAndStatusFollowTheBuffer) {
  Create();
  LoadRamp(0, 4410);  // 100 ms
  EXPECT_EQ(DSLgetPos(0), -1);  // loaded, never started
  // Starts as 7 so that the 0 below can only have been written by the call.
  uint32_t flags = 7;
  EXPECT_EQ(DSLgetStatus(0, &flags), 1);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(DSLgetStatus(9, &flags), 0);  // no buffer

  ASSERT_EQ(DSLplay(0, 0), 1);
  EXPECT_EQ(DSLChannels[0].flags, kDSLStarted);
  Run(50);
  // 50 ms at 44,100 Hz is 2205 frames.
  EXPECT_EQ(DSLgetPos(0), 2205);
  EXPECT_EQ(DSLgetStatus(0, &flags), 1);
  EXPECT_EQ(flags, kDSLStarted);
  // The sound reached the captured output at the layer's rate.
  const std::vector<int16_t>& mixed = platform::GetHeadlessAudio().Captured();
  ASSERT_EQ(mixed.size(), 2205u * 2);
  // The output is stereo, so frame n is at 2n and 2n + 1. A mono sound goes to both sides,
  // unchanged at full volume.
  EXPECT_EQ(mixed[2 * 1000], 1000);
  EXPECT_EQ(mixed[2 * 1000 + 1], 1000);

  Run(100);  // past its end: it stops by itself, and keeps its started bit until asked
  EXPECT_EQ(DSLChannels[0].flags, kDSLStarted);
  EXPECT_EQ(DSLgetPos(0), -1);
  // Asking for the status is what clears the started bit of a sound that has ended. Code that
  // reads the flags field without asking first still sees it as started.
  EXPECT_EQ(DSLgetStatus(0, &flags), 1);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(DSLChannels[0].flags, 0u);
  EXPECT_NE(DSLChannels[0].buffer, nullptr);
  EXPECT_EQ(DSLstop(0), 1);  // does nothing now

  // Played again from the start.
  ASSERT_EQ(DSLplay(0, 1), 1);
  Run(50);
  EXPECT_EQ(DSLgetPos(0), 2205);
  // A stop-all keeps the cursor; a stop rewinds it.
  EXPECT_EQ(DSLstopAll(), 1);
  EXPECT_EQ(DSLChannels[0].flags, 0u);
  ASSERT_EQ(DSLplay(0, 1), 1);
  EXPECT_EQ(DSLgetPos(0), 2205);
  EXPECT_EQ(DSLstop(0), 1);
  ASSERT_EQ(DSLplay(0, 1), 1);
  EXPECT_EQ(DSLgetPos(0), 0);

  EXPECT_EQ(DSLfreeAll(), 1);
  EXPECT_EQ(DSLChannels[0].buffer, nullptr);
  EXPECT_EQ(DSLChannels[0].flags, 0u);
  EXPECT_EQ(DSLplay(0, 0), 0);
}

TEST_F(SoundLayerTest, LoopPointsJumpBackByTheirDistance) {
  Create();
  LoadRamp(0, 10000);
  // The loop fields are set after the load and before the play, because DSLplay checks them. The
  // counter loop is switched off with -1, so the played counter follows the loop points alone.
  DSLChannels[0].loopStart = 1000;
  DSLChannels[0].loopEnd = 5000;
  DSLChannels[0].lengthFrames = 10000;
  DSLChannels[0].counterLoopStart = -1;
  DSLChannels[0].counterLoopEnd = -1;
  ASSERT_EQ(DSLplay(0, 0), 1);
  Run(200);  // 8820 frames: one jump at 5000, 3820 frames after it
  // 8820 frames less one jump of 5000 - 1000 = 4000.
  EXPECT_EQ(DSLgetPos(0), 4820);
  EXPECT_EQ(DSLChannels[0].playedFrames, 4820);
  const std::vector<int16_t>& mixed = platform::GetHeadlessAudio().Captured();
  EXPECT_EQ(mixed[2 * 4999], 4999);
  // Frame 5000 itself is not heard: the loop end is the first frame that is left out, and frame
  // 1000 follows 4999 directly.
  EXPECT_EQ(mixed[2 * 5000], 1000);
  Run(100);  // 4410 more: past 5000 at 9000 and at 13000, each back by 4000
  EXPECT_EQ(DSLgetPos(0), 4820 + 4410 - 2 * 4000);
  EXPECT_EQ(DSLChannels[0].playedFrames, 1230);
  // The loop goes with a stop; played again, the sound runs to its end.
  DSLChannels[0].loopEnd = 0;
  EXPECT_EQ(DSLstop(0), 1);
  ASSERT_EQ(DSLplay(0, 0), 1);
  Run(200);
  EXPECT_EQ(DSLgetPos(0), 8820);
  // A loop end whose jump point lies past the sound refuses to play.
  DSLChannels[0].loopEnd = 10001;
  EXPECT_EQ(DSLplay(0, 0), 0);
  EXPECT_EQ(DSLChannels[0].flags, 0u);
  // An end equal to the length is still allowed; one frame more was refused above.
  DSLChannels[0].loopEnd = 10000;
  EXPECT_EQ(DSLplay(0, 0), 1);
}

TEST_F(SoundLayerTest, PlayedCounterWrapsByLengthAndCounterLoop) {
  Create();
  LoadRamp(0, 441);  // 10 ms, looping
  DSLChannels[0].lengthFrames = 0;
  DSLChannels[0].counterLoopStart = -1;
  DSLChannels[0].counterLoopEnd = -1;
  ASSERT_EQ(DSLplay(0, 1), 1);
  Run(100);
  EXPECT_EQ(DSLChannels[0].playedFrames, 4410);  // grows without wrapping
  // The buffer has gone round exactly ten times, so its cursor is at 0 while the counter stands at
  // 4410.
  EXPECT_EQ(DSLChannels[0].lastCursor, 0);
  Run(5);
  // 105 ms is 4630.5 frames, of which 4630 are mixed. The half frame is not lost: the next 5 ms
  // bring the total to 4851, one frame more than this step.
  EXPECT_EQ(DSLChannels[0].playedFrames, 4410 + 220);
  EXPECT_EQ(DSLChannels[0].lastCursor, 220);

  DSLChannels[0].lengthFrames = 1000;
  Run(5);
  // A length makes the counter wrap by itself: 4851 becomes 851.
  EXPECT_EQ(DSLChannels[0].playedFrames, (4410 + 441) % 1000);

  // A stream's counter loop: from 900 it goes back to 300.
  DSLChannels[0].lengthFrames = 0;
  DSLChannels[0].counterLoopStart = 300;
  DSLChannels[0].counterLoopEnd = 900;
  ASSERT_EQ(DSLstop(0), 1);
  ASSERT_EQ(DSLplay(0, 1), 1);
  Run(20);  // 882 frames
  EXPECT_EQ(DSLChannels[0].playedFrames, 882);
  Run(1);  // 926
  // Past 900 the counter goes back by 900 - 300 = 600, so 926 becomes 326. At 882 it had not yet
  // reached the end and stayed as it was.
  EXPECT_EQ(DSLChannels[0].playedFrames, 926 - 600);
}

TEST_F(SoundLayerTest, StreamBuffersWriteAndReadAroundTheirEnd) {
  Create();
  DSLChannel& ch = DSLChannels[8];
  std::snprintf(ch.name, sizeof ch.name, "old");
  // DSLcreateStreamBuf takes the format and the size from the channel, so both have to be filled
  // in before the call. 16 bytes make four stereo frames.
  ch.format = DSLWaveFormat{1, 2, 44100, 176400, 4, 16, 0, {}};
  ch.dataBytes = 16;
  ASSERT_EQ(DSLcreateStreamBuf(8), 1);
  EXPECT_STREQ(ch.name, "");
  uint8_t src[12];
  for (int i = 0; i < 12; ++i) src[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(DSLwriteStream(8, 8, src, 12), 12);  // 8 bytes to the end, 4 at the start
  uint8_t back[16] = {};
  EXPECT_EQ(DSLreadBack(8, 0, back, 16), 16);
  // The four zeros in the middle were never written, so a new 16-bit stream buffer starts out
  // silent.
  const uint8_t want[16] = {9, 10, 11, 12, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(back, want, 16), 0);
  // A read wraps as a write does: four bytes from 12 to the end, 5 to 8, and then 9 to 12 from the
  // start.
  EXPECT_EQ(DSLreadBack(8, 12, back, 8), 8);
  EXPECT_EQ(back[0], 5);
  EXPECT_EQ(back[4], 9);
  // The last valid position is 15; 16, the size itself, is already refused and does not wrap to 0.
  EXPECT_EQ(DSLwriteStream(8, 16, src, 4), 0);   // position past the end
  EXPECT_EQ(DSLwriteStream(8, 0, src, 0), 0);
  EXPECT_EQ(DSLreadBack(8, 0, back, 17), 0);     // more than the buffer
  EXPECT_EQ(DSLwriteStream(9, 0, src, 4), 0);    // no buffer
  ch.format.nChannels = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(DSLcreateStreamBuf(8), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("DSLloadTable : CreateSoundBuffer  error\n"),
            std::string::npos);
  // The earlier stream buffer is gone as well, so a failed create leaves the channel empty and not
  // with its old sound.
  EXPECT_EQ(ch.buffer, nullptr);
}

TEST_F(SoundLayerTest, MemcmpComparesTags) {
  // Returns 1 for equal bytes, the reverse of the C library's memcmp, which gives 0. A length of 0
  // counts as equal.
  EXPECT_EQ(DSLmemcmp("RIFF", "RIFF", 4), 1);
  EXPECT_EQ(DSLmemcmp("RIFF", "RIFX", 4), 0);
  EXPECT_EQ(DSLmemcmp("a", "b", 0), 1);
}

TEST_F(SoundLayerTest, ReleaseAndCreateAgainClearTheChannels) {
  Create();
  LoadRamp(5, 100);
  // The sound is looping when the device is replaced, so the second create has to clear a channel
  // that is in use.
  ASSERT_EQ(DSLplay(5, 1), 1);
  Create();  // again: the old device goes first
  EXPECT_EQ(DSLChannels[5].buffer, nullptr);
  EXPECT_EQ(DSLChannels[5].flags, 0u);
  EXPECT_STREQ(DSLChannels[5].name, "");
  DSLrelease();
  // A second release finds nothing open and must do no harm.
  DSLrelease();
  EXPECT_EQ(DSLReady, 0);
}

// A device that pulls on its own thread as a sound card does.
TEST_F(SoundLayerTest, TheMixingThreadAndTheMainThreadShareTheChannels) {
  ThreadAudio audio;
  // Has to come before Create, which opens whichever device is set at that time.
  platform::SetAudio(&audio);
  Create();
  Fmt f;
  f.rate = 44100;
  Put("t.wav", Wave(f, Pcm16(std::vector<int16_t>(2000, 100))));
  for (int round = 0; round < 200; ++round) {
    int32_t c = round % 4;
    // Each channel comes round every fourth round, often while its old sound is still being mixed,
    // so the load has to swap the buffer under the mixing thread.
    ASSERT_EQ(DSLloadTable(c, "Sound\\t.wav"), 1);
    // These are written between the load and the play, while the new buffer is not started and the
    // mixing thread has no use for them.
    DSLChannels[c].loopStart = 10;
    DSLChannels[c].loopEnd = 1500;
    DSLChannels[c].lengthFrames = 2000;
    ASSERT_EQ(DSLplay(c, round & 1), 1);
    DSLsetVolume(c, round % 100);
    DSLsetPan(c, round % 200 - 100);
    uint32_t flags = 0;
    DSLgetStatus(c, &flags);
    (void)DSLgetPos(c);
    (void)DSLChannels[c].playedFrames.load();
    if (round % 7 == 0) DSLstop(c);
    // Frees the buffers four times in the run while the device keeps pulling, so a mixer that held
    // on to an old buffer would read freed memory.
    if (round % 50 == 49) DSLfreeAll();
  }
  while (audio.pulls_ < 20) std::this_thread::yield();
  // Closes the device, which joins its thread. That has to happen before audio goes out of scope,
  // since destroying a running std::thread ends the program.
  DSLrelease();
  EXPECT_FALSE(audio.IsOpen());
  // The device is a local of this test, and TearDown still resets the layer after it is gone, so
  // the pointer to it must not stay behind.
  platform::SetAudio(nullptr);
}

}  // namespace
