// The spectrum analyser: the sine transform against its definition, a tone
// landing in its band, the ring as large as the channel's buffer, the level
// scale and the band-range level.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "graphics/effect_params.h"
#include "graphics/tables.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound.h"
#include "sound/spectrum.h"
#include "sound/stream_sink.h"
#include "tests/sound/sound_folder_fixture.h"
#include "tests/script/operand_cells.h"
#include "tests/sound/wave_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SineTransformTest, MatchesTheDefinition) {
  std::vector<float> x(kDctFrames);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& v : x) v = u(gen);
  std::vector<float> out = x;
  DSLdctResetTables();
  ASSERT_EQ(FftSineTransform(kDctFrames, -1, out.data()), 1);
  const int32_t n = kDctFrames;
  for (int32_t k : {1, 2, 29, 1486, 16384, 32767, 32768}) {
    double sum = 0;
    for (int32_t j = 0; j < n; ++j) sum += x[j] * std::sin(kPi * (j + 0.5) * k / n);
    const float got = out[k == n ? 0 : k];
    EXPECT_NEAR(got, sum, 1e-3 * (1 + std::fabs(sum))) << "k " << k;
  }
  EXPECT_EQ(FftSineTransform(1024, -1, out.data()), 0);
}

TEST(SpectrumScaleTest, LevelScale) {
  struct Case {
    float v, level;
  } cases[] = {{0.0f, 0.0f}, {0.001f, 0.0f}, {0.01f, 0.4f}, {0.3163f, 1.0f}, {5.0f, 1.0f}, {-1.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(DctLevelScale(c.v), c.level, 1e-4) << c.v;
}

class SpectrumTest : public SoundFolderTest {
 protected:
  void SetUp() override {
    SoundFolderTest::SetUp();
    SndFrontReset();
    Create();
    ASSERT_EQ(SndModInit(), 1);
  }
  void TearDown() override {
    SndFrontReset();
    SoundFolderTest::TearDown();
  }
  // A stereo 44,100 Hz sine of `hz`, two seconds.
  void PutTone(const char* name, double hz) {
    wavetest::Fmt f;
    f.channels = 2;
    f.rate = 44100;
    f.align = 4;
    std::vector<int16_t> s;
    for (int i = 0; i < 88200; ++i) {
      int16_t v = static_cast<int16_t>(8000 * std::sin(2 * kPi * hz * i / 44100));
      s.push_back(v);
      s.push_back(v);
    }
    Put(name, wavetest::Wave(f, wavetest::Pcm16(s)));
  }
};

TEST_F(SpectrumTest, AToneLandsInItsBand) {
  PutTone("Vtone.wav", 1000.0);
  DSLAnalysisFlags[4] = 1;
  ASSERT_EQ(SndLoadPlay("Vtone", 4, 0, -1, 100, 100), 3);
  DSLAnalysisBuf* a = DSLAnalysisOf(4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->formatCode, 0x1002);
  EXPECT_EQ(a->ringBytes, DSLChannels[4].dataBytes);
  platform::GetHeadlessAudio().AdvanceToMs(500);
  ASSERT_EQ(DSLdctCalc(4, 1.0f), 1);
  // Bin k is k x 44100 / 65536 Hz.
  const int32_t bin = static_cast<int32_t>(1000.0 * 65536 / 44100);
  int32_t expected = -1;
  for (int32_t b = 0; b < kDctBands; ++b)
    if (DSLBandEdges[b] <= bin && bin < DSLBandEdges[b + 1]) expected = b;
  ASSERT_GE(expected, 0);
  for (int32_t c = 0; c < 2; ++c) {
    int32_t best = 0;
    for (int32_t b = 1; b < kDctBands; ++b)
      if (a->bands[c][b][0] > a->bands[c][best][0]) best = b;
    EXPECT_EQ(best, expected) << "speaker " << c;
    EXPECT_GT(a->bands[c][best][0], 100 * a->bands[c][20][0]);
  }
  // A silent channel analyses to zeros.
  Put("Vquiet.wav", wavetest::Wave(wavetest::Fmt{}, std::vector<uint8_t>(44100 * 2, 0)));
  DSLAnalysisFlags[5] = 1;
  ASSERT_EQ(SndLoadPlay("Vquiet", 5, 0, -1, 100, 100), 3);
  ASSERT_EQ(DSLdctCalc(5, 1.0f), 1);
  for (int32_t b = 0; b < kDctBands; ++b) EXPECT_EQ(DSLAnalysisOf(5)->bands[0][b][0], 0.0f);
  // Switched off, the next load has no analysis.
  DSLAnalysisFlags[4] = 0;
  ASSERT_EQ(SndLoadPlay("Vtone", 4, 0, -1, 100, 100), 3);
  EXPECT_EQ(DSLAnalysisOf(4), nullptr);
  EXPECT_EQ(DSLdctCalc(4, 1.0f), 0);
}

// The command: the switch, an analysis, a band-range level, bars and peak
// markers written as quads into the table a character's effect names.
TEST_F(SpectrumTest, TheCommandDrawsBarsAndPeaksIntoATable) {
  PutTone("Vtone.wav", 1000.0);
  auto ints = [](std::vector<int32_t> v) {
    std::vector<VMInsn> cells;
    for (int32_t x : v) cells.push_back(IntCell(x));
    return cells;
  };
  RegReset();
  CallHandler(SndDCTCtrlRun, ints({500, 0x100, 4, -1}));
  EXPECT_EQ(Reg[500], 0);
  CallHandler(SndDCTCtrlRun, ints({500, 0x100, 4, 1}));
  EXPECT_EQ(Reg[500], 1);
  ASSERT_EQ(SndLoadPlay("Vtone", 4, 0, -1, 100, 100), 3);
  platform::GetHeadlessAudio().AdvanceToMs(500);
  Reg[501] = 9;
  CallHandler(SndDCTCtrlRun, ints({501, 0x200, 4}));
  EXPECT_EQ(Reg[501], 0);
  int32_t bin = static_cast<int32_t>(1000.0 * 65536 / 44100), band = 0;
  while (DSLBandEdges[band + 1] <= bin) ++band;
  const DSLAnalysisBuf* a = DSLAnalysisOf(4);
  // Depth 1: the current value only; depth 4: the mean with three older zeros.
  CallHandler(SndDCTCtrlRun, ints({502, 0x201, 4, 0, 2, band, 1, 1}));
  EXPECT_EQ(Reg[502], static_cast<int32_t>(DctLevelScale(a->bands[0][band][0]) * 65535.0f));
  CallHandler(SndDCTCtrlRun, ints({503, 0x201, 4, 0, 2, band, 1, 4}));
  EXPECT_EQ(Reg[503], static_cast<int32_t>(DctLevelScale(a->bands[0][band][0] / 4) * 65535.0f));
  EXPECT_GT(Reg[502], Reg[503]);
  CallHandler(SndDCTCtrlRun, ints({504, 0x201, 4, 0, 2, 200, 56, 1}));
  EXPECT_EQ(Reg[504], 0);  // far from the tone

  TasksReset();
  ExtPrmReset();
  TablesReset();
  ChrRec* c = ChrAlloc(7);
  ASSERT_NE(c, nullptr);
  c->prmRec = ExtPrmAlloc(7);
  ExtPrmOp(static_cast<uint32_t>(c->prmRec), 1, 3, 0);
  TblSlot* t = TblSlotGet(3);
  ASSERT_NE(TblSlotAlloc(3, 24 * 64 + 10), nullptr);
  auto word = [&](int record, int field) {
    uint32_t v = 0;
    std::memcpy(&v, t->block + record * 24 + field * 4, 4);
    return v;
  };
  auto number = [&](int record, int field) {
    float f;
    std::memcpy(&f, t->block + record * 24 + field * 4, 4);
    return f;
  };
  // 16 horizontal bars from 0, 100 wide at full level, 12 apart.
  CallHandler(SndDCTCtrlRun, ints({505, 0x301, 4, 0, 2, 7, 16, 0, 0, 100, 10, 0, 12, 0x10203040, 0x50607080,
                                   0x01010101, 0x03030303, 0, 0}));
  const int toneBar = band / 16;
  const float level = DctLevelScale(a->bands[0][band][0] / 4);  // the mean of four values, three of them 0
  for (int bar = 0; bar < 16; ++bar) {
    const int r = bar * 4;
    EXPECT_EQ(word(r, 0), 0u);
    EXPECT_EQ(word(r + 3, 0), 1u);
    EXPECT_EQ(number(r, 2), 12.0f * bar);
    EXPECT_EQ(number(r + 2, 2), 12.0f * bar + 10);
    const float width = number(r + 1, 1) - number(r, 1);
    if (bar == toneBar) {
      EXPECT_EQ(width, static_cast<float>(static_cast<int32_t>(100 * level)));
      EXPECT_NE(word(r + 1, 5), word(r, 5));  // the right corners take colour 2
    } else if (bar > toneBar + 2) {
      EXPECT_EQ(width, 0.0f) << bar;
      EXPECT_EQ(word(r, 5), 0x10203040u);
      EXPECT_EQ(word(r + 1, 5), 0x01010101u);
    }
  }
  // Peak markers: the hold counter (0) is within the hold time, so the
  // marker stands at the held peak, above the bar's mean.
  CallHandler(SndDCTCtrlRun, ints({506, 0x302, 4, 0, 2, 7, 16, 0, 0, 100, 10, 0, 12, 0, 5, 1, 1, 1, 1, 0, 0x00FF00}));
  const float held = DctLevelScale(a->hold[0][band].peak);
  EXPECT_EQ(number(2 * toneBar, 1), static_cast<float>(static_cast<int32_t>(100 * held)));
  EXPECT_EQ(number(2 * toneBar + 1, 2), 12.0f * toneBar + 12);
  EXPECT_EQ(word(2 * toneBar + 1, 0), 1u);
  EXPECT_EQ(word(2 * toneBar, 5), 0x00FF00u);
  // A divisor of 0 and a table too small for the records are no faults.
  CallHandler(SndDCTCtrlRun, ints({507, 0x302, 4, 0, 2, 7, 300, 0, 0, 100, 10, 0, 12, 0, -5, 1, 0, 1, 0, 60, 0}));
  TasksReset();
  ExtPrmReset();
  TablesReset();
}

TEST_F(SpectrumTest, AStreamRingTakesWholeSegments) {
  DSLAnalysisFlags[6] = 1;
  DSLStream sink(6);
  SndStreamFormat f{2, 16, 44100, 65536};
  ASSERT_EQ(sink.DSLStreamOpen(0, &f), 1);
  DSLAnalysisBuf* a = DSLAnalysisOf(6);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ringBytes, 8u * 65536);
  std::vector<uint8_t> block(65536, 0x11);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(DSLdctPush(6, static_cast<uint32_t>(i) * 65536 % (8 * 65536), block.data(), 65536), 1);
  EXPECT_EQ(a->ringWrite, 65536u);
  EXPECT_EQ(a->ringTotal, 8u * 65536);
  sink.DSLStreamClose();
}

}  // namespace
