#include <cstring>

#include "tests/text/text_fixture.h"
#include "core/window.h"
#include "text/colour_escapes.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"

namespace {

constexpr uint32_t kKey = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kNavy = 0xFF000080u;

class GlyphDrawTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
    SimpleFamily(0, "Box", 0, 24, 12);
    std::vector<Operand> ruby{0x121, 1, 12, 6};
    for (int i = 0; i < 16; ++i) ruby.push_back(400);
    Font(ruby);
    Font({0x131, 0, 0, 0});
    Font({0x131, 1, 0, 1});
    FontBuildAll();
    std::memset(TextColTbl, 0, sizeof TextColTbl);
    TextColSel = 0;
    TextColTbl[1][0] = 0xFFFFFF;
    TextColTbl[2][0] = 0x000080;
    TextColTbl[3][0] = 0x336699;
    TextNoSuperSample = 0;
    ASSERT_EQ(DXGLmakeSurf(70, 200, 120, kSurfDib), 1);
    Clear();
    ChrRec* c = ChrAlloc(5);
    c->srcSurf = 70;
    std::memset(&win, 0, sizeof win);
    int32_t* f = win.f;
    f[kMsgId] = 5;
    f[kCurFont] = 0;
    f[kCurPitch] = 24;
    f[kCurLine] = 28;
    f[kCurColour] = 1;
    f[kCurBack] = -1;
    f[kCurShadow] = 2;
    f[kCurRubyFont] = 1;
    f[kCurRubyPitch] = 12;
    f[kCurRubyLine] = 14;
    f[kCurRubyColour] = 1;
    f[kCurRubyBack] = -1;
    f[kCurRubyShadow] = 2;
    f[kMsgCursorX] = 10;
    f[kMsgCursorY] = 20;
    for (TextRect& r : TextExtentRect) r = {10, 20, 10, 20};
  }
  void TearDown() override {
    ImeUnicode = 0;
    TextNoSuperSample = 0;
    TextTest::TearDown();
  }
  static void Clear() {
    DXGLSurfTable[70]->colourKey = kKey;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) Px(70, x, y) = kKey;
  }
  static uint32_t P(int x, int y) { return Px(70, x, y); }
  MsgWinRec win;
};

TEST_F(GlyphDrawTest, ShadowTableRunsInRingsAroundTheOrigin) {
  const ShadowOffset first[8] = {{1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ShadowOffsetTbl[i].dx, first[i].dx) << i;
    EXPECT_EQ(ShadowOffsetTbl[i].dy, first[i].dy) << i;
  }
  EXPECT_EQ(ShadowOffsetTbl[8].dx, 2);
  EXPECT_EQ(ShadowOffsetTbl[8].dy, 2);
  EXPECT_EQ(ShadowOffsetTbl[24].dx, 3);
  EXPECT_EQ(ShadowOffsetTbl[79].dx, 3);
  EXPECT_EQ(ShadowOffsetTbl[79].dy, 4);
}

TEST_F(GlyphDrawTest, UnitsAdvanceByHalfWidthColumnsAtTheWindowPitch) {
  win.f[kMsgColumn] = 3;
  TextDrawStrOn(&win, "ab\x82\xa0");
  EXPECT_EQ(win.f[kMsgCursorX], 10 + 48);
  EXPECT_EQ(win.f[kMsgColumn], 3 + 4);
  EXPECT_EQ(win.f[kMsgCursorY], 20);
  // Boxes of 10, 10 and 22 pixels at 10, 22 and 34, one pixel in.
  EXPECT_EQ(P(11, 21), kWhite);
  EXPECT_EQ(P(20, 42), kWhite);
  EXPECT_EQ(P(21, 21), kKey);
  EXPECT_EQ(P(23, 21), kWhite);
  EXPECT_EQ(P(56, 21), kWhite);
  EXPECT_EQ(P(57, 21), kKey);
  // Extents: from the old cursor to the new one and down a line.
  EXPECT_EQ(TextExtentRect[0].x0, 10);
  EXPECT_EQ(TextExtentRect[0].x1, 58);
  EXPECT_EQ(TextExtentRect[0].y1, 48);
  EXPECT_EQ(TextExtentRect[3].x1, 58);
  EXPECT_EQ(TextExtentRect[3].y1, 48);
}

TEST_F(GlyphDrawTest, EscapesAndMarksDecideWhatIsDrawn) {
  struct Case {
    const char* text;
    int32_t advance;  // half-width columns
  } cases[] = {
      {"#a", 1},          // no glyph: the next byte alone
      {"\\\\", 1},        // an escaped backslash
      {"\\#", 1},         // an escaped mark
      {"#", 1},           // a mark at the end is a character of its own
      {"\x82", 1},        // a lead byte at the end
      {"\xb1", 1},        // half-width katakana
      {"\x83\x5c", 2},    // a two-byte character whose second byte is a backslash
  };
  for (const Case& c : cases) {
    win.f[kMsgColumn] = 0;
    win.f[kMsgCursorX] = 10;
    TextDrawStrOn(&win, c.text);
    EXPECT_EQ(win.f[kMsgColumn], c.advance) << c.text;
    EXPECT_EQ(win.f[kMsgCursorX], 10 + 12 * c.advance) << c.text;
  }
}

TEST_F(GlyphDrawTest, PictureGlyphsTakeTheirAdvanceAndTheTextColour) {
  Make(50, 4, 4, 0xFFFF0000u);
  GlyphSurfSlot = 50;
  Font({0x220, 0, "*", 0, 3});
  Font({0x210, 0, 0, 0, 0, 0, 4, 4, 0, 0});
  Font({0x221, 0, 0, 0, 0});
  TextDrawStrOn(&win, "#*a");
  EXPECT_EQ(win.f[kMsgColumn], 4);
  EXPECT_EQ(win.f[kMsgCursorX], 10 + 36 + 12);
  EXPECT_EQ(P(10, 20), kWhite);
  EXPECT_EQ(P(13, 23), kWhite);
  EXPECT_EQ(P(14, 20), kKey);
}

TEST_F(GlyphDrawTest, OneShadowEntryDrawsOneOffsetCopyUnderTheText) {
  win.f[kMsgFlags] = 1;
  win.f[kCurShadowFirst] = 0;
  win.f[kCurShadowLast] = 0;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(P(11, 21), kWhite);
  EXPECT_EQ(P(21, 43), kNavy);  // the shadow's bottom-right corner
  EXPECT_EQ(P(10, 20), kKey);   // nothing up and to the left
  EXPECT_EQ(win.f[kMsgCursorX], 22);     // the cursor moved once
  EXPECT_EQ(win.f[kMsgColumn], 1);
  // At twice the size the offset doubles too.
  Clear();
  ChrTable[5]->effect = 18;
  win.f[kMsgCursorX] = 20;
  win.f[kMsgColumn] = 0;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(win.f[kMsgCursorX], 20 + 24);
  EXPECT_EQ(P(21, 21), kWhite);
  EXPECT_EQ(P(42, 66), kWhite);  // 22 x 46 box of the double-size font
  EXPECT_EQ(P(44, 68), kNavy);
  EXPECT_EQ(P(45, 69), kKey);
  // Doubled text off: drawn at its size.
  TextNoSuperSample = 1;
  EXPECT_EQ(TextDrawScale(&win), 1);
}

TEST_F(GlyphDrawTest, EightShadowEntriesOutlineTheText) {
  win.f[kMsgFlags] = 1;
  win.f[kCurShadowFirst] = 0;
  win.f[kCurShadowLast] = 7;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(P(10, 20), kNavy);
  EXPECT_EQ(P(21, 20), kNavy);
  EXPECT_EQ(P(10, 43), kNavy);
  EXPECT_EQ(P(21, 43), kNavy);
  EXPECT_EQ(P(15, 30), kWhite);
  EXPECT_EQ(P(9, 30), kKey);
  EXPECT_EQ(win.f[kMsgCursorX], 22);
  // Entries past the table are not read.
  Clear();
  win.f[kCurShadowLast] = 500;
  win.f[kMsgCursorX] = 10;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(win.f[kMsgCursorX], 22);
}

TEST_F(GlyphDrawTest, BackgroundsAreOpaqueOnlyWithoutAShadowPass) {
  win.f[kCurBack] = 3;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(P(10, 20), 0xFF336699u);
  EXPECT_EQ(P(21, 43), 0xFF336699u);
  EXPECT_EQ(P(22, 20), kKey);
  Clear();
  win.f[kMsgFlags] = 1;
  win.f[kCurShadowFirst] = 0;
  win.f[kCurShadowLast] = 0;
  win.f[kMsgCursorX] = 10;
  TextDrawStrOn(&win, "a");
  EXPECT_EQ(P(11, 21), kWhite);
  EXPECT_EQ(P(10, 20), kKey);         // the main pass is transparent
  EXPECT_EQ(P(22, 44), 0xFF336699u);  // the shadow's background
}

TEST_F(GlyphDrawTest, EmphasisMarksAreCentredOneRubyLineHigher) {
  std::memcpy(&win.f[kMsgEmphasis], "*\0\0", 4);
  win.f[kMsgCursorY] = 40;
  for (TextRect& r : TextExtentRect) r = {10, 40, 10, 40};
  TextDrawStrOn(&win, "\x82\xa0");
  // The 24-pixel unit at 10; a 6-pixel ruby mark at 10 + (24 - 12) / 2 = 16, 14 higher.
  EXPECT_EQ(P(17, 27), kWhite);
  EXPECT_EQ(P(16, 27), kKey);
  EXPECT_EQ(P(21, 27), kKey);
  EXPECT_EQ(TextExtentRect[0].y0, 26);
  EXPECT_EQ(TextExtentRect[2].y0, 26);
  EXPECT_EQ(TextExtentRect[1].y0, 40);
}

TEST_F(GlyphDrawTest, MissingFontsDrawNothingButStillAdvance) {
  win.f[kCurFont] = 9;  // a font number that was never set
  TextDrawStrOn(&win, "ab");
  EXPECT_EQ(win.f[kMsgCursorX], 34);
  EXPECT_EQ(Count(70, kKey), 0);
  // Windows without a character or page draw nothing at all.
  win.f[kMsgId] = 6;
  TextDrawStrOn(&win, "ab");
  EXPECT_EQ(win.f[kMsgCursorX], 34);
  TextDrawStr("ab");  // no bound window
}

TEST_F(GlyphDrawTest, APageOfAnotherKindBecomesAClearedPageOfTheSameSize) {
  Make(70, 200, 120, 0xFF123456u);
  DXGLSurfTable[70]->colourKey = kKey;
  TextDrawStrOn(&win, "a");
  ASSERT_NE(DXGLSurfTable[70]->flags & kSurfDib, 0u);
  EXPECT_EQ(DXGLSurfTable[70]->width, 200);
  EXPECT_EQ(P(0, 0), kKey);
  EXPECT_EQ(P(11, 21), kWhite);
}

TEST_F(GlyphDrawTest, WideTextCountsSurrogatesAndFullWidthUnitsAsTwo) {
  const uint16_t text[] = {'a', 0x3042, 0xFF71, 0xD83D, 0xDE00, '\\', '#', 0};
  TextDrawStrWOn(&win, text);
  EXPECT_EQ(win.f[kMsgColumn], 1 + 2 + 1 + 2 + 1);
  EXPECT_EQ(win.f[kMsgCursorX], 10 + 12 * 7);
  EXPECT_EQ(P(23, 21), kWhite);
}

TEST_F(GlyphDrawTest, EscapingMarksNamesAndStaysInsideTheBuffer) {
  char out[64];
  EXPECT_EQ(TextEscape(out, sizeof out, "#a\\b"), 6);
  EXPECT_STREQ(out, "\\#a\\\\b");
  EXPECT_EQ(TextEscape(out, sizeof out, "\x83\x5c#"), 4);
  EXPECT_STREQ(out, "\x83\x5c\\#");
  // Cut at a character boundary: neither half a character nor a lone backslash.
  EXPECT_EQ(TextEscape(out, 3, "a\x82\xa0"), 1);
  EXPECT_STREQ(out, "a");
  EXPECT_EQ(TextEscape(out, 3, "a#"), 1);
  EXPECT_EQ(TextEscape(out, 1, "abc"), 0);
  EXPECT_EQ(TextEscape(out, sizeof out, nullptr), 0);
  std::string longName(3000, 'x');
  std::vector<char> big(4096);
  EXPECT_EQ(TextEscape(big.data(), 4096, longName.c_str()), 3000);
  ImeUnicode = 1;
  EXPECT_EQ(TextEscape(big.data(), 4096, longName.c_str()), 1023);
}

TEST_F(GlyphDrawTest, NamePlatesCentreTheNameUnderItsReadingAndLeaveTheWindowAsItWas) {
  int32_t* f = win.f;
  f[kCurRubyWidth] = 12;
  f[kFacePlateWidth] = 12;  // plate glyph width, height, advance, line pitch
  f[kFacePlateHeight] = 24;
  f[kFacePlatePitch] = 24;
  f[kFacePlateLine] = 28;
  const MsgWinRec before = win;
  NamePlate plate;
  plate.mode = 1002;
  plate.name = "a";
  plate.reading = "xyz";
  plate.colour = 1;
  plate.shadow = 2;
  TextDrawName(&win, plate);
  // One character under three: centred, (18 - 6) / 2 = 6 pixels in.
  EXPECT_EQ(P(17, 30), kWhite);
  EXPECT_EQ(P(16, 30), kKey);
  EXPECT_EQ(P(12, 16), kKey) << "mode 1002 draws no reading";
  EXPECT_EQ(f[kMsgNamePlate], 1002);
  f[kMsgNamePlate] = before.f[kMsgNamePlate];
  EXPECT_EQ(std::memcmp(&win, &before, sizeof win), 0) << "the record is put back";

  Clear();
  plate.mode = 1003;
  plate.keep = 1;
  plate.dx = 5;
  TextDrawName(&win, plate);
  EXPECT_EQ(P(12, 16), kWhite) << "the reading, one default ruby height higher";
  EXPECT_EQ(P(17, 30), kWhite);
  EXPECT_EQ(f[kMsgCursorX], 16 + 12 + 5) << "kept where the name ended, then moved by dx";
  EXPECT_EQ(f[kMsgCursorY], 20);

  // A face plate: element 1 of the layout pairs places it, the person's
  // colour stands in for a negative plate colour, 0x1000000 centres it in the face area.
  win = before;
  Clear();
  f[kFaceAreaX + 1] = 100;
  f[kFaceAreaY + 1] = 60;
  f[kFaceAreaWidth + 1] = 100;
  f[kFacePlateColour + 1] = -1;
  f[kFacePlateFont + 1] = 0;
  f[kFacePlateWidth + 1] = 12;
  f[kFacePlateHeight + 1] = 24;
  f[kFacePlatePitch + 1] = 24;
  f[kFacePlateLine + 1] = 28;
  f[kFacePlateShadow + 1] = 0xFF;
  NamePlate facePlate;
  facePlate.mode = 1001;
  facePlate.name = "a";
  facePlate.personColour = 3;
  facePlate.flags = 0x10 | 1 | 0x1000000;
  TextDrawName(&win, facePlate);
  EXPECT_EQ(P(148, 70), 0xFF336699u);
  EXPECT_EQ(P(147, 70), kKey);
  EXPECT_EQ(f[kMsgCursorX], 10);
  // No name: nothing at all.
  const MsgWinRec kept = win;
  facePlate.name = "";
  TextDrawName(&win, facePlate);
  EXPECT_EQ(std::memcmp(&win, &kept, sizeof win), 0);
}

}  // namespace
