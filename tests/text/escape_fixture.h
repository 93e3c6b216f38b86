// A message window for the escape tests: window 0 shows character 5, whose
// text page is surface 70 (400 x 200, keyed green), with the box font at
// 24 pixels (font 0) and 12 pixels for ruby (font 12), base settings set
// and copied into the current ones, the cursor at the origin (10, 40).
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "sound/sound_commands.h"
#include "tests/text/text_fixture.h"
#include "text/colour_escapes.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"

class EscapeTest : public TextTest {
 protected:
  static constexpr uint32_t kKey = 0xFF00FF00u;
  static constexpr uint32_t kWhite = 0xFFFFFFFFu;
  static constexpr int kPage = 70, kWinChr = 5;

  void SetUp() override {
    TextTest::SetUp();
    box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
    SimpleFamily(0, "Box", 0, 24, 12);
    std::vector<Operand> ruby{0x121, 1, 12, 6};
    for (int i = 0; i < 16; ++i) ruby.push_back(400);
    Font(ruby);
    Font({0x131, 0, 0, 0});
    Font({0x131, 12, 0, 1});
    FontBuildAll();
    MsgWinReset();
    LayoutEscapesReset();
    ColourEscapesReset();
    SndCommandsReset();
    TextColTbl[1][0] = 0xFFFFFF;
    TextColTbl[2][0] = 0x000080;
    TextColTbl[3][0] = 0x336699;
    ASSERT_EQ(DXGLmakeSurf(kPage, 400, 200, kSurfDib), 1);
    DXGLSurfTable[kPage]->colourKey = kKey;
    Fill(kKey);
    ChrRec* c = ChrAlloc(kWinChr);
    c->srcSurf = kPage;
    c->srcW = 400;
    c->srcH = 200;
    c->colourKey = kKey;
    int32_t* f = MsgWin[0].f;
    f[kMsgId] = kWinChr;
    const int32_t main[5] = {0, 24, 24, 24, 28}, rubyFont[5] = {12, 12, 12, 12, 14};
    const int32_t colours[7] = {1, -1, 2, -1, -1, 0, 0};
    for (int k = 0; k < 5; ++k) {
      f[kBaseFont + k] = main[k];
      f[kBaseRubyFont + k] = rubyFont[k];
    }
    for (int k = 0; k < 7; ++k) f[kBaseColour + k] = f[kBaseRubyColour + k] = colours[k];
    MsgBaseToCurrent(&MsgWin[0]);
    f[kMsgOriginX] = 10;
    f[kMsgOriginY] = 40;
    f[kMsgCursorX] = 10;
    f[kMsgCursorY] = 40;
    for (TextRect& r : TextExtentRect) r = {10, 40, 10, 40};
  }
  void TearDown() override {
    TextNoSuperSample = 0;
    TextSmoothSetting = 0;
    MsgWinReset();
    LayoutEscapesReset();
    ColourEscapesReset();
    SndCommandsReset();
    TextTest::TearDown();
  }
  static int32_t* W() { return MsgWin[0].f; }
  static ChrRec* WinChr() { return ChrTable[kWinChr]; }
  static void Fill(uint32_t v) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) Px(kPage, x, y) = v;
  }
  // Runs of pixels other than the key along row y of the page: {first, last}.
  static std::vector<std::pair<int, int>> Ink(int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < 400; ++x) {
      if (Px(kPage, x, y) == kKey) continue;
      if (!runs.empty() && runs.back().second == x - 1)
        runs.back().second = x;
      else
        runs.push_back({x, x});
    }
    return runs;
  }
  // Names and colours of a person as VoiceChrSet leaves them.
  static void Person(int p, const char* name, const char* reading, int32_t colour = -1, int32_t shadow = -1) {
    VoiceChrRecord& r = VoiceChrRec[p];
    std::memset(r.names, 0, sizeof r.names);
    std::strncpy(r.names[0], name, 31);
    std::strncpy(r.names[1], reading, 31);
    r.values[0] = colour;
    r.values[1] = shadow;
    r.values[2] = colour;
    r.values[3] = shadow;
  }
};
