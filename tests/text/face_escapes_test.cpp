// The face escapes: which cell of the face picture shows, when the picture
// is loaded again, the fall-back to the layout without a face, and names
// drawn and copied into registers.
#include <cstring>

#include "saves/skip.h"
#include "script/registers.h"
#include "tests/text/escape_fixture.h"
#include "text/face_escapes.h"

namespace {

constexpr int kFaceSlot = 60, kFaceChr = 9;
constexpr int kLoaded = 136, kShown = 138;

class FaceEscapeTest : public EscapeTest {
 protected:
  void SetUp() override {
    EscapeTest::SetUp();
    Make(kFaceSlot, 60, 90, 0xFF102030u);  // three columns, three rows of 20 x 30 cells
    ChrAlloc(kFaceChr);
  }
  // set, slot, character, cell w, h, cells per row, ox, oy, text x, y; fonts kept.
  void Layout(int set, int32_t cellHeight, int32_t textX, int32_t textY) {
    Run(FaceInitRun, {set, kFaceSlot, kFaceChr, 20, cellHeight, 3, 1, 2, textX, textY, -1, -100, -1, -1, -1, -1, -1,
                      -100});
  }
  static ChrRec* Face() { return ChrTable[kFaceChr]; }
};

TEST_F(FaceEscapeTest, FaceShowsItsExpressionsCellAndLoadsOnlyANewFace) {
  Layout(1, 30, 50, 44);
  int32_t* f = W();
  EXPECT_EQ(f[kLoaded + 1], -1);
  f[kLoaded + 1] = 3;  // face 3 is in the slot already
  DXGLSurf* picture = DXGLSurfTable[kFaceSlot];
  Run(FaceRun, {3, 7});
  EXPECT_EQ(DXGLSurfTable[kFaceSlot], picture);  // not loaded again
  EXPECT_EQ(Face()->srcX, 20);  // column 7 mod 3 = 1
  EXPECT_EQ(Face()->srcY, 60);  // row 7 div 3 = 2
  EXPECT_EQ(Face()->srcW, 20);
  EXPECT_EQ(Face()->srcH, 30);
  EXPECT_EQ(Face()->originX, 1);
  EXPECT_EQ(Face()->originY, 2);
  EXPECT_EQ(Face()->changed, 1);
  EXPECT_EQ(f[kShown + 1], 7);
  EXPECT_EQ(f[kMsgOriginX], 50);
  EXPECT_EQ(f[kMsgOriginY], 44);
  EXPECT_EQ(MsgFacePair[0], 3);
  EXPECT_EQ(MsgFacePair[1], 7);
  // Another face is loaded into the slot and remembered (the file is missing here).
  Run(FaceRun, {4, 1});
  EXPECT_EQ(f[kLoaded + 1], 4);
  // Without a page start the pair is not recorded.
  NamePlateFlags = 0;
  f[kLoaded + 1] = 3;
  Run(FaceRun, {3, 2});
  EXPECT_EQ(MsgFacePair[0], 4);
}

TEST_F(FaceEscapeTest, ACellOutsideThePictureFallsBackToTheLayoutWithoutAFace) {
  Layout(1, 30, 50, 44);
  Layout(0, 30, 12, 34);
  int32_t* f = W();
  f[kLoaded + 1] = 3;
  f[kLoaded] = 0;
  Run(FaceRun, {3, 9});  // row 3 is past the picture: face 0, expression 3 (the person)
  EXPECT_EQ(MsgFacePair[0], 0);
  EXPECT_EQ(MsgFacePair[1], 3);
  EXPECT_EQ(Face()->srcX, 0);
  EXPECT_EQ(Face()->srcY, 30);
  EXPECT_EQ(Face()->changed, 1);
  EXPECT_EQ(f[kMsgOriginX], 12);
  EXPECT_EQ(f[kMsgOriginY], 34);
  // When that fails too the face character is left as not changed.
  Layout(0, 100, 12, 34);
  f[kLoaded] = 0;
  f[kLoaded + 1] = 3;
  Run(FaceRun, {3, 9});
  EXPECT_EQ(Face()->changed, 0);
  EXPECT_EQ(MsgFacePair[1], 3);
}

TEST_F(FaceEscapeTest, FaceModeBitSevenDrawsNoFaceButAppliesTheLayout) {
  Layout(1, 30, 50, 44);
  FaceModeTbl[0] = 0x80;
  Face()->changed = 0;
  Run(FaceRun, {3, 7});
  EXPECT_EQ(Face()->changed, 0);
  EXPECT_EQ(W()[kMsgOriginX], 50);
}

TEST_F(FaceEscapeTest, FaceTakesTheSpeakersColoursWhereTheLayoutHasNone) {
  Person(3, "A", "a", 3, 2);
  Layout(1, 30, 50, 44);
  W()[kLoaded + 1] = 3;
  Run(FaceRun, {3, 0});
  EXPECT_EQ(W()[kBaseColour], 3);
  EXPECT_EQ(W()[kBaseShadow], 2);
  EXPECT_EQ(W()[kCurShadow], 2);
  EXPECT_EQ(W()[kBaseRubyColour], 3);
  EXPECT_EQ(W()[kCurRubyShadow], 2);
  EXPECT_EQ(W()[kBaseFont], 0);  // -100: kept
}

TEST_F(FaceEscapeTest, NameGetCopiesWholeCharactersIntoTheRoomItHas) {
  struct Case {
    const char* name;
    int32_t reg, len;
    const char* expect;
  } cases[] = {
      {"abcdefghij", 100, 2, "abcdefg"},          // 4 x 2 - 1 bytes
      {"abcdef\x82\xa0ij", 100, 2, "abcdef"},     // the seventh byte starts a character that does not fit
      {"abcde\x82\x81ij", 100, 2, "abcde\x82\x81"},  // its trail byte may look like a lead byte
      {"abc", 100, 1, "abc"},                     // shorter than the room: whole
      {"abcdefghij", 4999, 8, "abc"},             // never past the last register
      {"abcdefghij", 100, 0, nullptr},            // no room: nothing written
  };
  for (const Case& c : cases) {
    Person(2, c.name, "");
    std::memset(Reg, 0x55, sizeof Reg);
    Run(NameGetRun, {c.reg, 0, 2, c.len});
    const auto* got = reinterpret_cast<const char*>(RegBytes() + 4 * c.reg);
    if (c.expect)
      EXPECT_STREQ(got, c.expect) << c.name;
    else
      EXPECT_EQ(static_cast<uint8_t>(got[0]), 0x55) << c.name;
  }
  testing::internal::CaptureStderr();
  Run(NameGetRun, {5000, 0, 2, 2});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("outside 0-4999"), std::string::npos);
}

TEST_F(FaceEscapeTest, NameDrawsAtTheCursorAndNameRubyAddsTheReading) {
  Person(2, "a#\x82\xa0", "\x82\xa0\x82\xa2\x82\xa4");
  int32_t* f = W();
  Run(NameRun, {0, 2});
  // '#' is drawn as a character, not a picture glyph: 12 + 12 + 24.
  EXPECT_EQ(f[kMsgCursorX], 10 + 48);
  EXPECT_EQ(Ink(50), (std::vector<std::pair<int, int>>{{11, 20}, {23, 32}, {35, 56}}));
  EXPECT_EQ(f[kCurPitch], 24);
  Fill(kKey);
  f[kMsgCursorX] = 10;
  Run(NameRubyRun, {0, 2});
  EXPECT_EQ(f[kMsgCursorX], 10 + 48);  // the wider of 48 and 36
  EXPECT_EQ(Ink(30).size(), 3u);
}

TEST_F(FaceEscapeTest, OperandOnlyEscapesBindTheWindowAndDoNothingElse) {
  MsgWinCur = nullptr;
  Run(OperandsOnlyRun, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(MsgWinCur, &MsgWin[0]);
}

}  // namespace
