// The colour, font and ruby escapes: which fields each one sets, ruby
// centred or spread over its base (pixels of the box font), the emphasis
// mark, and a string drawn with its own line breaks.
#include <cstring>

#include "tests/text/escape_fixture.h"
#include "text/glyph_draw.h"

namespace {

using ColourEscapeTest = EscapeTest;

TEST_F(ColourEscapeTest, EachEscapeSetsItsFields) {
  struct Field {
    int index;
    int32_t value;
  };
  struct Case {
    const char* what;
    CmdRunFn run;
    std::vector<Operand> ops;
    std::vector<Field> expect;
  };
  const std::vector<Case> cases = {
      {"Col -1 goes back to the base", ColRun, {-1}, {{kCurColour, 1}, {kCurRubyColour, 3}}},
      {"Col both", ColRun, {2, -1}, {{kCurColour, 2}, {kCurRubyColour, 1}}},
      {"ColS", ColSRun, {-1, 3, 2, -5}, {{kCurColour, 1}, {kCurShadow, 3}, {kCurRubyColour, 2}, {kCurRubyShadow, 2}}},
      {"ColF 0x41: the base text colour only", ColFRun, {0x41, 3}, {{kBaseColour, 3}, {kCurColour, 3}}},
      {"ColF 0x81: the current one only", ColFRun, {0x81, 2}, {{kBaseColour, 1}, {kCurColour, 2}}},
      {"ColF main then ruby", ColFRun, {0x105, 3, 2, -1},
       {{kBaseColour, 3}, {kBaseRubyColour, 2}, {kBaseShadow, -1}, {kCurShadow, -1}, {kCurRubyColour, 2}}},
      {"ColF below -1 takes the base", ColFRun, {0x01, -2}, {{kBaseColour, 1}, {kCurColour, 1}}},
      {"ColF with too few values leaves the rest", ColFRun, {0x03, 2}, {{kCurColour, 2}, {kCurBack, 7}}},
      {"Shadow", ShadowRun, {3, 1, 8},
       {{kBaseShadow, 3}, {kBaseShadowFirst, 1}, {kBaseShadowLast, 8}, {kCurShadow, 3}, {kCurShadowLast, 8}}},
      {"ShadowR", ShadowRubyRun, {3, 2, 9}, {{kBaseRubyShadow, 3}, {kCurRubyShadowFirst, 2}, {kCurRubyShadowLast, 9}}},
      // Font 0's default row is 6 pixels high, 3 wide; font 12's 16 and 8.
      {"m with a colour only keeps the font", FontMainRun, {2},
       {{kCurColour, 2}, {kCurFont, 0}, {kCurPitch, 3}, {kCurLine, 6}, {kCurWidth, 24}}},
      {"m with a font", FontMainRun, {-1, 12}, {{kCurColour, 3}, {kCurFont, 12}, {kCurPitch, 8}, {kCurLine, 16}}},
      {"m with a negative font", FontMainRun, {-1, -4}, {{kCurFont, 3}}},
      {"mr", FontRubyRun, {2, 0}, {{kCurRubyColour, 2}, {kCurRubyFont, 0}, {kCurRubyPitch, 3}, {kCurRubyLine, 6}}},
      {"ms", FontSizeRun, {2, 12, 0, 20, 30, -1},
       {{kCurColour, 2}, {kCurFont, 12}, {kCurWidth, 8}, {kCurHeight, 20}, {kCurPitch, 30}, {kCurLine, 16}}},
      {"msr", FontSizeRubyRun, {-1, 12, 10}, {{kCurRubyColour, 3}, {kCurRubyWidth, 10}, {kCurRubyPitch, 12}}},
      {"mdr", FontBaseRubyRun, {2, 12, 0, 12, 12, 14},
       {{kBaseRubyColour, 2}, {kBaseRubyWidth, 0}, {kCurRubyColour, 2}, {kCurRubyWidth, 8}, {kCurRubyLine, 14}}},
  };
  for (const Case& c : cases) {
    int32_t* f = W();
    MsgBaseToCurrent(&MsgWin[0]);
    f[kCurColour] = f[kCurRubyColour] = 3;
    f[kCurBack] = 7;
    Run(c.run, c.ops);
    for (const Field& e : c.expect) EXPECT_EQ(f[e.index], e.value) << c.what << ", field " << e.index;
    for (int k = 0; k < 7; ++k) f[kBaseColour + k] = f[kBaseRubyColour + k] = k == 0 ? 1 : k == 2 ? 2 : k >= 5 ? 0 : -1;
  }
}

TEST_F(ColourEscapeTest, BaseFontTakesTheSpeakersColours) {
  Person(3, "A", "a", 3, 2);
  MsgFacePair[0] = 3;
  int32_t* f = W();
  Run(FontBaseRun, {-1, 12, 0, 20, 24, 28});
  EXPECT_EQ(f[kBaseColour], 3);
  EXPECT_EQ(f[kCurColour], 3);
  EXPECT_EQ(f[kBaseShadow], 2);
  EXPECT_EQ(f[kCurShadow], 2);
  EXPECT_EQ(f[kBaseFont], 12);
  EXPECT_EQ(f[kBaseWidth], 0);
  EXPECT_EQ(f[kCurWidth], 8);
  EXPECT_EQ(f[kCurHeight], 20);
  EXPECT_EQ(f[kCurLine], 28);
  Run(FontBaseRun, {1});  // a colour of its own wins
  EXPECT_EQ(f[kBaseColour], 1);
}

TEST_F(ColourEscapeTest, FontColFillsTheSevenColumnsOfOneColour) {
  Run(FontColRun, {5, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16});
  for (int k = 0; k < kTextColColumns; ++k) EXPECT_EQ(TextColTbl[5][k], 0x10u + k);
  Run(FontColRun, {256, 9, 9, 9, 9, 9, 9, 9});
  Run(FontColRun, {-1, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(TextColTbl[255][0], 0u);
  EXPECT_EQ(TextColTbl[0][0], 0u);
}

// Ruby: the base in 24-pixel boxes at y 40 (rows 41-63), the ruby in
// 12-pixel boxes one default height of font 12 (16) higher (rows 25-35).
TEST_F(ColourEscapeTest, RubyIsCentredOverOneCharacterAndSpreadOverMany) {
  struct Case {
    const char* base;
    const char* ruby;
    std::vector<std::pair<int, int>> baseInk, rubyInk;
    int32_t endX;
  } cases[] = {
      // One base character under three ruby characters: the base moves by (36 - 24) / 2.
      {"\x82\xa0", "\x82\xa0\x82\xa2\x82\xa4", {{17, 38}}, {{11, 20}, {23, 32}, {35, 44}}, 10 + 36},
      // Four base characters over two ruby ones: the ruby spreads, gap (96 - 24) / 1.
      {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6", "\x82\xa0\x82\xa2", {{11, 32}, {35, 56}, {59, 80}, {83, 104}},
       {{11, 20}, {95, 104}}, 10 + 96},
      // Two half-width ruby characters spread over one full-width base.
      {"\x82\xa0", "ab", {{11, 32}}, {{11, 14}, {29, 32}}, 10 + 24},
  };
  for (const Case& c : cases) {
    Fill(kKey);
    int32_t* f = W();
    f[kMsgCursorX] = 10;
    Run(RubyRun, {c.base, c.ruby});
    EXPECT_EQ(Ink(50), c.baseInk) << c.ruby;
    EXPECT_EQ(Ink(30), c.rubyInk) << c.ruby;
    EXPECT_EQ(f[kMsgCursorX], c.endX) << c.ruby;
    EXPECT_EQ(f[kMsgCursorY], 40);
    EXPECT_EQ(f[kCurPitch], 24);
    EXPECT_EQ(f[kCurFont], 0);
    EXPECT_EQ(WinChr()->changed, 1);
  }
}

TEST_F(ColourEscapeTest, RubyStringsAreCutAtACharacterBoundary) {
  std::string base(254, 'a');
  base += "\x82\xa0";  // the pair straddles the 255-byte buffer's end
  Run(RubyRun, {base, "b"});
  EXPECT_EQ(W()[kMsgCursorX], 10 + 254 * 12);
}

TEST_F(ColourEscapeTest, EmphasisTakesTheFirstCharacter) {
  struct Case {
    const char* text;
    uint8_t bytes[4];
  } cases[] = {
      {"\x82\xa0xyz", {0x82, 0xa0, 0, 0}},
      {"*ab", {'*', 0, 0, 0}},
      {"", {0, 0, 0, 0}},
      {"\x82", {0, 0, 0, 0}},  // a lead byte alone is no character
  };
  for (const Case& c : cases) {
    Run(EmphasisRun, {c.text});
    uint8_t got[4];
    std::memcpy(got, &W()[kMsgEmphasis], 4);
    EXPECT_EQ(std::memcmp(got, c.bytes, 4), 0) << c.text;
  }
}

TEST_F(ColourEscapeTest, LinesStartAtTheIndentAfterEachBreak) {
  int32_t* f = W();
  f[kMsgIndentColumn] = 1;
  f[kMsgIndentX] = 22;
  Run(LinesRun, {"abc\ndef\\\n"});
  EXPECT_EQ(f[kMsgLineNo], 1);  // an escaped newline is drawn, not a break
  EXPECT_EQ(f[kMsgCursorY], 40 + 28);
  EXPECT_EQ(Ink(50), (std::vector<std::pair<int, int>>{{11, 20}, {23, 32}, {35, 44}}));
  EXPECT_EQ(Ink(80).front().first, 23);
  EXPECT_EQ(f[kMsgCursorX], 22 + 4 * 12);
  WinChr()->changed = 0;
  Run(LinesRun, {""});
  EXPECT_EQ(WinChr()->changed, 1);
}

}  // namespace
