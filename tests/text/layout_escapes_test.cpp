// The page layout escapes on a real window page with the box font: indents
// and new lines at both drawing scales, what a message start clears and
// resets, the name plate once per page, and the cursor escapes.
#include "saves/skip.h"
#include "tests/text/escape_fixture.h"
#include "text/face_escapes.h"
#include "text/glyph_draw.h"

namespace {

class LayoutEscapeTest : public EscapeTest {
 protected:
  // A face layout with a face (set 1) that draws no face and keeps the base fonts.
  void FaceLayoutKeepingFonts() {
    std::vector<Operand> ops{1, -1, -1, 0, 0, 0, 0, 0, 10, 40, -1, -100, -1, -1, -1, -1, -1, -100};
    Run(FaceInitRun, ops);
  }
  int CountPage(uint32_t v) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) n += Px(kPage, x, y) == v;
    return n;
  }
};

TEST_F(LayoutEscapeTest, NewLineAfterAnIndentingSpaceReturnsToItAtBothScales) {
  for (int32_t s : {1, 2}) {
    WinChr()->effect = s == 2 ? 18 : 0;
    int32_t* f = W();
    f[kMsgColumn] = 0;
    f[kMsgLineNo] = 0;
    f[kMsgCursorX] = 10 * s;
    f[kMsgCursorY] = 40 * s;
    Run(IndentSpaceRun, {});
    EXPECT_EQ(f[kMsgColumn], 1) << s;
    EXPECT_EQ(f[kMsgCursorX], (10 + 12) * s) << s;  // half of the 24-pixel pitch
    EXPECT_EQ(f[kMsgIndentColumn], 1) << s;
    EXPECT_EQ(f[kMsgIndentX], (10 + 12) * s) << s;
    TextDrawStr("ab\x82\xa0");
    Run(NewLineRun, {});
    EXPECT_EQ(f[kMsgColumn], 1) << s;
    EXPECT_EQ(f[kMsgCursorX], (10 + 12) * s) << s;
    EXPECT_EQ(f[kMsgLineNo], 1) << s;
    EXPECT_EQ(f[kMsgCursorY], (40 + 28) * s) << s;
  }
}

TEST_F(LayoutEscapeTest, MessageStartClearsWhatTheWindowShowsButTheFaceArea) {
  struct Case {
    int32_t effect, noSuperSample;
    bool all;  // \ea
    int32_t faceW, faceH;
    int remaining;  // white pixels left
  } cases[] = {
      {18, 0, false, 0, 0, 0},                      // doubled: the whole double-size page
      {18, 1, false, 0, 0, 400 * 200 - 200 * 100},  // drawn at scale 1: the quarter that shows
      {0, 0, false, 0, 0, 0},                       // no half-size effect: the page as it shows
      {0, 0, false, 30, 20, 30 * 20},               // the face area is kept
      {0, 0, true, 30, 20, 0},                      // ... but not by \ea
      {18, 0, false, 30, 20, 60 * 40},              // at scale 2 the face area doubles
  };
  for (const Case& c : cases) {
    Fill(kWhite);
    WinChr()->effect = c.effect;
    WinChr()->changed = 0;
    TextNoSuperSample = TextSmoothSetting = c.noSuperSample;
    int32_t* f = W();
    f[kFaceAreaX] = 20;
    f[kFaceAreaY] = 10;
    f[kFaceAreaWidth] = c.faceW;
    f[kFaceAreaHeight] = c.faceH;
    Run(c.all ? MessageStartAllRun : MessageStartRun, {});
    EXPECT_EQ(CountPage(kWhite), c.remaining) << c.effect << " " << c.noSuperSample << " " << c.faceW;
    EXPECT_EQ(WinChr()->changed, 1);
  }
}

TEST_F(LayoutEscapeTest, MessageStartPutsTheCursorAtTheOriginAndTheBaseSettingsBack) {
  int32_t* f = W();
  f[kMsgCursorX] = 200;
  f[kMsgCursorY] = 90;
  f[kMsgColumn] = 7;
  f[kMsgLineNo] = 2;
  f[kCurColour] = 3;
  f[kCurRubyShadow] = 3;
  f[kCurPitch] = 5;
  f[kMsgIconShown] = 1;
  f[kBaseLine] = 0;  // 0 or less: the font number's default line pitch
  UserFontSetting = 3;
  Run(MessageStartRun, {});
  EXPECT_EQ(f[kMsgCursorX], 10);
  EXPECT_EQ(f[kMsgCursorY], 40);
  EXPECT_EQ(f[kMsgIndentX], 10);
  EXPECT_EQ(f[kMsgColumn], 0);
  EXPECT_EQ(f[kMsgLineNo], 0);
  EXPECT_EQ(f[kCurColour], 1);
  EXPECT_EQ(f[kCurRubyShadow], 2);
  EXPECT_EQ(f[kCurPitch], 24);
  EXPECT_EQ(f[kCurLine], MsgDefaultSize(0).height);
  EXPECT_EQ(f[kMsgIconShown], 0);
  EXPECT_EQ(UserFont, 3);
  for (const TextRect& r : TextExtentRect) {
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.x1, 10);
    EXPECT_EQ(r.y0, 40);
    EXPECT_EQ(r.y1, 40);
  }
  UserFontSetting = 0;
  UserFont = 0;
}

TEST_F(LayoutEscapeTest, TheNamePlateAppearsOncePerPageAtTheFirstMessageStartAfterAFace) {
  Person(3, "\x82\xa0\x82\xa2", "ab");
  FaceModeTbl[0] = 1u << 16;
  const int32_t row[6] = {200, 0, 0, 1, 28, 40};
  std::memcpy(FaceConvTbl[1], row, sizeof row);
  FaceLayoutKeepingFonts();
  int32_t* f = W();
  // The plate's pitches come from the first element of the plate pairs.
  f[kFacePlateWidth] = f[kFacePlateHeight] = f[kFacePlatePitch] = 24;
  f[kFacePlateLine] = 28;
  Run(MessageStartRun, {});  // no face yet: no plate
  EXPECT_EQ(f[kMsgNamePlate], 0);
  Run(FaceRun, {3, 0});
  EXPECT_EQ(MsgFacePair[0], 3);
  EXPECT_EQ(NamePlateFlags, 0x23u);
  Run(MessageStartRun, {});
  EXPECT_EQ(f[kMsgNamePlate], 1002);
  // The name at the cursor moved by the row's x: two 24-pixel boxes from 210.
  const auto ink = Ink(50);
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(ink.front().first, 211);
  EXPECT_EQ(ink.back().second, 210 + 24 + 22);
  // The text moves by the row's text offsets.
  EXPECT_EQ(f[kMsgIndentX], 10 + 28);
  EXPECT_EQ(f[kMsgCursorX], 10 + 28);
  EXPECT_EQ(f[kMsgCursorY], 40 + 40);
  EXPECT_TRUE(NamePlateFlags & 0x40);
  // Later escapes on the page do not draw it again.
  f[kMsgNamePlate] = 0;
  FaceModeTbl[0] |= 1u << 17;
  Run(NewLineRun, {});
  Run(MessageStartRun, {});
  EXPECT_EQ(f[kMsgNamePlate], 0);
  // A new page brings it back.
  NamePlatePageStart();
  Run(FaceRun, {3, 0});
  Run(MessageStartRun, {});
  EXPECT_EQ(f[kMsgNamePlate], 1002);
}

TEST_F(LayoutEscapeTest, AReplayDrawsThePlateWithItsOwnRowAndRules) {
  Person(3, "\x82\xa0", "a");
  FaceLayoutKeepingFonts();
  int32_t* f = W();
  f[kFacePlateWidth] = f[kFacePlateHeight] = f[kFacePlatePitch] = 24;
  f[kFacePlateLine] = 28;
  Run(FaceRun, {3, 0});
  const int32_t row[6] = {100, 0, 0, 1, 12, 0};
  std::memcpy(FaceConvTbl[0], row, sizeof row);
  ChrRec* seeker = ChrAlloc(20);
  CurChr = seeker;
  SeekChr = seeker;
  SkipWord = 0x2;
  struct Case {
    uint32_t mode;
    bool drawn;
  } cases[] = {
      {0, true},                                 // a replayed kind without bit 15 draws it
      {1u << 15, false},
      {(1u << 15) | (1u << 24), true},
      {(1u << 15) | (1u << 24) | (1u << 31), false},
  };
  for (const Case& c : cases) {
    ReplayPageKind = 2;
    FaceModeTbl[2] = c.mode;
    NamePlateFlags = 0x23;
    f[kMsgNamePlate] = 0;
    std::memset(TextDrawOffset, 0, sizeof TextDrawOffset);  // a replay keeps the page offsets it set
    Run(MessageStartRun, {});
    EXPECT_EQ(f[kMsgNamePlate], c.drawn ? 1003 : 0) << c.mode;
    EXPECT_EQ(f[kMsgCursorX], c.drawn ? 10 + 12 : 10) << c.mode;
  }
  SkipWord = 0;
  SeekChr = nullptr;
  CurChr = nullptr;
}

TEST_F(LayoutEscapeTest, AnEmptyNameStillMovesTheTextAndEndsThePlateStep) {
  Person(4, "", "");
  FaceModeTbl[0] = 1u << 17;  // at the first new line
  FaceLayoutKeepingFonts();
  int32_t* f = W();
  Run(FaceRun, {4, 0});
  Run(NewLineRun, {});
  EXPECT_EQ(f[kMsgNamePlate], 0);
  EXPECT_EQ(f[kMsgCursorX], 10 + 28);
  EXPECT_EQ(f[kMsgCursorY], 40 + 28);  // a new line, no name: no y offset
  EXPECT_TRUE(NamePlateFlags & 0x40);
}

TEST_F(LayoutEscapeTest, CursorEscapesPlaceFromTheOriginAndMoveWithTheWindow) {
  int32_t* f = W();
  Run(OriginRun, {20, 50});
  EXPECT_EQ(f[kMsgOriginX], 20);
  EXPECT_EQ(f[kMsgOriginY], 50);
  Run(IndentSetRun, {2, 30});
  EXPECT_EQ(f[kMsgIndentColumn], 2);
  EXPECT_EQ(f[kMsgIndentX], 30);
  for (TextRect& r : TextExtentRect) r = {0, 0, 0, 0};
  TextExtentRect[1] = {1, 2, 3, 4};
  Run(CursorSetRun, {3, 4});
  EXPECT_EQ(f[kMsgCursorX], 23);
  EXPECT_EQ(f[kMsgCursorY], 54);
  EXPECT_EQ(TextExtentRect[0].x0, 23);  // empty rectangles move to the cursor ...
  EXPECT_EQ(TextExtentRect[0].y1, 54);
  EXPECT_EQ(TextExtentRect[1].x1, 3);   // ... the others stay
  f[kMsgFaceLayout] = 4;
  f[kMsgFaceLayout + 2] = 6;
  Run(CursorSetBareRun, {3, 4});
  EXPECT_EQ(f[kMsgCursorX], 20 - 4 + 3);
  EXPECT_EQ(f[kMsgCursorY], 50 - 6 + 4);
  WinChr()->effect = 18;
  Run(CursorSetRun, {3, 4});
  EXPECT_EQ(f[kMsgCursorX], 46);
  EXPECT_EQ(f[kMsgCursorY], 108);

  ChrRec* other = ChrAlloc(8);
  other->x = 100;
  other->y = 100;
  other->priority = 5;
  WinChr()->x = 50;
  WinChr()->y = 60;
  WinChr()->priority = 10;
  Run(MoveWithWindowRun, {8, 110, 90, 7});
  EXPECT_EQ(other->x, 110);
  EXPECT_EQ(other->y, 90);
  EXPECT_EQ(other->priority, 7);
  EXPECT_EQ(WinChr()->x, 60);
  EXPECT_EQ(WinChr()->y, 50);
  EXPECT_EQ(WinChr()->priority, 12);
  Run(MoveWithWindowRun, {9, 0, 0, 0});  // no such character: nothing moves
  EXPECT_EQ(WinChr()->x, 60);
}

}  // namespace
