#include <cstring>

#include "tests/text/text_fixture.h"

namespace {

using platform::FontFaceInfo;

class FontsTest : public TextTest {};

TEST_F(FontsTest, FontNumberRunsFollowTheDivideAndWrapRule) {
  Font({0x133, 0, 6, 0, 1, 3, 16, 0, 1, 1, 3});
  const FontNumEntry want[6] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(FontNumTbl[i].family, want[i].family) << i;
    EXPECT_EQ(FontNumTbl[i].size, want[i].size) << i;
  }
  EXPECT_EQ(FontNumTbl[6].family, -1);
  // A zero divisor or modulus sets nothing; numbers past 63 are skipped.
  Font({0x133, 10, 2, 5, 1, 0, 16, 0, 1, 1, 3});
  EXPECT_EQ(FontNumTbl[10].family, -1);
  Font({0x133, 62, 4, 7, 0, 1, 16, 2, 0, 1, 32});
  EXPECT_EQ(FontNumTbl[62].family, 7);
  EXPECT_EQ(FontNumTbl[63].size, 2);
  // One number, and a run of pairs with defaults for the missing ones.
  Font({0x131, 40, 3, 4});
  EXPECT_EQ(FontNumTbl[40].family, 3);
  EXPECT_EQ(FontNumTbl[40].size, 4);
  Font({0x132, 63, 2, 5, 6, 7, 8});
  EXPECT_EQ(FontNumTbl[63].family, 5);
  Font({0x132, 20, 2, 9});
  EXPECT_EQ(FontNumTbl[20].family, 9);
  EXPECT_EQ(FontNumTbl[20].size, -1);
  EXPECT_EQ(FontNumTbl[21].family, -1);
}

TEST_F(FontsTest, NameListsStopAtTheFirstEmptyNameAndResetClearsAll) {
  Font({0x112, 3, "a", "b", "", "c"});
  EXPECT_STREQ(FontFamily[3].preferred[0], "a");
  EXPECT_STREQ(FontFamily[3].preferred[1], "b");
  EXPECT_STREQ(FontFamily[3].preferred[3], "");
  Font({0x113, 3, "x"});
  Font({0x112, 3, "z"});
  EXPECT_STREQ(FontFamily[3].preferred[0], "z");
  EXPECT_STREQ(FontFamily[3].preferred[1], "");
  Font({0x115, 3, 4, 5});
  EXPECT_EQ(FontFamily[3].fallback[1], 5);
  EXPECT_EQ(FontFamily[3].fallback[2], -1);
  Font({0x114, 3, 0x1000002});
  EXPECT_EQ(FontFamily[3].flags, 0x1000002u);
  // Families and sizes outside their ranges are ignored.
  Font({0x111, 16, 1});
  Font({0x112, -1, "q"});
  Font({0x121, 32, 5, 5});
  Font({0x100});
  EXPECT_STREQ(FontFamily[3].excluded[0], "");
  EXPECT_EQ(FontFamily[3].flags, 0u);
  EXPECT_EQ(FontFamily[3].fallback[0], -1);
  EXPECT_EQ(FontNumTbl[0].family, -1);
}

TEST_F(FontsTest, OnlyOutlineJapaneseFixedPitchUprightFacesAreUsable) {
  box.SetFaces({{"Outline", 128, 0x31, 4},
                {"Bitmap", 128, 0x31, 1},
                {"Western", 0, 0x31, 4},
                {"Proportional", 128, 0x32, 4},
                {"@Vertical", 128, 0x31, 4},
                {"Mincho", 134, 0x11, 4}});
  FontBuildAll();
  ASSERT_EQ(FontFaceCount, 2);
  EXPECT_STREQ(FontFaceList[0].faceName, "Outline");
  EXPECT_STREQ(FontFaceList[1].faceName, "Mincho");
}

TEST_F(FontsTest, AFaceWithAnExcludedNameIsSkippedForTheNextListedOne) {
  box.SetFaces({{"Sans P Gothic", 128, 0x31, 4}, {"Sans Gothic", 128, 0x31, 4}});
  SimpleFamily(0, "Gothic", 0, 24, 12);
  Font({0x113, 0, " P"});
  FontBuildAll();
  EXPECT_EQ(FontChosenFace[0][0], 1);
  EXPECT_EQ(FontFallbackPos[0][0], -1);
  EXPECT_NE(FontHandle(0, 0, 0), nullptr);
  EXPECT_NE(FontHandle(0, 0, 1), nullptr);
  // Sizes never set have height 0: no fonts.
  EXPECT_EQ(FontHandle(0, 1, 0), nullptr);
  // A later preferred name is tried only after every face failed the first.
  Font({0x112, 0, "Nothing", "Sans"});
  FontBuildAll();
  EXPECT_EQ(FontChosenFace[0][0], 1);
}

TEST_F(FontsTest, FallbackListsAreWalkedInOrderAndEndAtZero) {
  box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
  SimpleFamily(2, "Box", 0, 16, 8);
  // Family 1: first preferred name empty; its fallbacks name no family, then family 2.
  Font({0x111, 1, 1});
  Font({0x115, 1, -1, 99, 2});
  FontBuildAll();
  EXPECT_EQ(FontChosenFace[1][0], 0);
  EXPECT_EQ(FontFallbackPos[1][0], 2);
  EXPECT_NE(FontHandle(1, 0, 0), nullptr);
  // A list that starts with 0 ends at once: no face, no fonts.
  Font({0x115, 1, 0, 2});
  FontBuildAll();
  EXPECT_EQ(FontChosenFace[1][0], -1);
  EXPECT_EQ(FontHandle(1, 0, 0), nullptr);
  // A disabled family finds nothing, even as a fallback.
  Font({0x115, 1, 2});
  Font({0x111, 2, 0});
  FontBuildAll();
  EXPECT_EQ(FontChosenFace[1][0], -1);
}

TEST_F(FontsTest, UninstalledNamesAreServedByAGothicOrMinchoSubstitute) {
  SimpleFamily(0, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 0, 16, 8);  // MS Gothic in full-width CP932
  SimpleFamily(1, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9", 0, 16, 8);                  // MS Mincho
  FontBuildAll();
  ASSERT_GE(FontChosenFace[0][0], 0);
  ASSERT_GE(FontChosenFace[1][0], 0);
  EXPECT_STREQ(FontFaceList[FontChosenFace[0][0]].faceName, "Box Gothic");
  EXPECT_STREQ(FontFaceList[FontChosenFace[1][0]].faceName, "Box Mincho");
}

TEST_F(FontsTest, FontsAreNarrowedUntilTheWidestCharacterFits) {
  box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
  SimpleFamily(0, "Box", 0, 24, 12);
  FontBuildAll();
  ASSERT_EQ(FontTriedCount[0], 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FontTriedWidth[0][i], 18 - i);
  ASSERT_EQ(FontTriedCount[1], 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(FontTriedWidth[1][i], 36 - 2 * i);
  // The double-size search runs at twice the height; the last font tried is kept.
  ASSERT_FALSE(box.made.empty());
  EXPECT_EQ(box.made.front().height, 48);
  EXPECT_EQ(box.made.back().height, 24);
  EXPECT_EQ(box.made.back().weight, 600);
  EXPECT_EQ(FontHandle(0, 0, 0)->Metrics().maxCharWidth, 24);
  EXPECT_EQ(FontHandle(0, 0, 1)->Metrics().maxCharWidth, 48);
  // Font numbers reach the pair; numbers not set reach nothing.
  Font({0x131, 5, 0, 0});
  EXPECT_EQ(FontOfNumber(5, 1), FontHandle(0, 0, 1));
  EXPECT_EQ(FontOfNumber(6, 0), nullptr);
  EXPECT_EQ(FontOfNumber(64, 0), nullptr);
  Font({0xffff});
  EXPECT_EQ(FontHandle(0, 0, 0), nullptr);
  EXPECT_EQ(FontFaceCount, 0);
}

TEST_F(FontsTest, RequestsCarryRotationItalicAndTheFamilysWeight) {
  box.SetFaces({{"Box Gothic", 128, 0x31, 4}});
  SimpleFamily(4, "Box", 3, 20, 10);
  Font({0x114, 4, 0x1000003});
  std::vector<Operand> sz{0x121, 3, 20, 10, 400, 0, 0, 0, 700};
  Font(sz);
  FontBuildAll();
  FontReq req;
  ASSERT_EQ(FontPickFace(4, 3, &req), 0);
  EXPECT_EQ(req.orientation, 2700);
  EXPECT_EQ(req.italic, 1);
  EXPECT_EQ(req.weight, 700);
  EXPECT_EQ(req.charSet, 128);
  EXPECT_EQ(req.reqWidth, 10);
  EXPECT_EQ(req.reqHeight, 20);
  // A negative first weight makes the size unusable for every family.
  Font({0x121, 3, 20, 10, -1});
  EXPECT_EQ(FontPickFace(4, 3, &req), -1);
  // Sizes that give no font make no handles.
  FontReq bad = req;
  bad.width = 0;
  EXPECT_EQ(FontCreate(4, 3, bad), 0);
  EXPECT_EQ(FontHandle(4, 3, 0), nullptr);
}

TEST_F(FontsTest, DefaultRowsGiveThreeNumbersPerSize) {
  EXPECT_EQ(FontDefaultRow[0].height, 6);
  EXPECT_EQ(FontDefaultRow[2].height, 6);
  EXPECT_EQ(FontDefaultRow[3].height, 8);
  EXPECT_EQ(FontDefaultRow[23].weight, 600);
  EXPECT_EQ(FontDefaultRow[24].height, 40);
  EXPECT_EQ(FontDefaultRow[24].weight, 900);
  EXPECT_EQ(FontDefaultRow[38].height, 120);
  EXPECT_EQ(FontDefaultRow[38].width, 60);
  EXPECT_EQ(FontDefaultRow[38].outPrecision, 7);
}

class GlyphTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // A 4 x 4 glyph picture: red with a green (keyed) corner.
    Make(50, 4, 4, 0xFFFF0000u);
    Px(50, 0, 0) = 0xFF00FF00u;
    Make(60, 16, 16, 0xFF000000u);
    GlyphSurfSlot = 50;
    Font({0x220, 0, "\x81\x9a" "extra", 0, 2});  // a star, extra text cut
    Font({0x210, 7, 0, 0, 0, 0, 4, 4, 0, 0});
    Font({0x210, 7, 1, 0, 0, 0, 2, 2, 0, 0});
    Font({0x221, 0, 5, -1, 7});
  }
};

TEST_F(GlyphTest, GlyphRecordsHoldOneCharacterAndCellsCoverAllFamilies) {
  EXPECT_STREQ(GlyphTbl[0].character, "\x81\x9a");
  EXPECT_EQ(GlyphTbl[0].advance, 2);
  for (int f = 0; f < 16; ++f) EXPECT_EQ(GlyphCellIndex[0][5][f], 7);
  EXPECT_EQ(GlyphFind("\x81\x9a", 3, 5), 0);
  EXPECT_EQ(GlyphFind("\x81\x9a", 3, 4), -1);  // no cell for that size
  EXPECT_EQ(GlyphFind("a", 3, 5), -1);
  EXPECT_EQ(GlyphFind("", 3, 5), -1);
  EXPECT_EQ(GlyphFind("\x81\x9a", 16, 5), -1);
  const uint16_t star[] = {0x2606, 0};
  EXPECT_EQ(GlyphFindW(star, 3, 5), 0);
  Font({0x221, 0, 5, 2, -1});
  EXPECT_EQ(GlyphFind("\x81\x9a", 2, 5), -1);
  EXPECT_EQ(GlyphFind("\x81\x9a", 1, 5), 0);
}

TEST_F(GlyphTest, PlainGlyphsTakeTheTextColourAndFlaggedOnesKeepTheirOwn) {
  GlyphDraw(60, 2, 3, 0, 0, 5, 0, 0, 0x123456);
  EXPECT_EQ(Px(60, 2, 3), 0xFF000000u);  // the keyed corner
  EXPECT_EQ(Px(60, 3, 3) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(Px(60, 5, 6) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(Count(60, 0xFF000000u), 15);
  Make(60, 16, 16, 0xFF000000u);
  Font({0x220, 0, "\x81\x9a", 1, 2});
  GlyphDraw(60, 0, 0, 0, 0, 5, 0, 0, 0x123456);
  EXPECT_EQ(Px(60, 1, 1) & 0xFFFFFF, 0xFF0000u);
  // The shadow pass reads its own flag and the shadow variant's cell.
  Make(60, 16, 16, 0xFF000000u);
  GlyphDraw(60, 0, 0, 0, 0, 5, 1, 0, 0x0000FF);
  EXPECT_EQ(Count(60, 0xFF000000u), 3);
  EXPECT_EQ(Px(60, 1, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GlyphTest, InvalidGlyphsCellsAndDestinationsDrawNothing) {
  ChrRec* mainTask = ChrAlloc(kChrMain);
  struct Case {
    int dst, glyph, family, size;
  } cases[] = {{60, 1, 0, 5}, {60, 0, 0, 4}, {60, -1, 0, 5}, {60, 64, 0, 5}, {60, 0, 16, 5},
               {60, 0, 0, 32}, {61, 0, 0, 5}, {1000, 0, 0, 5}, {-1, 0, 0, 5}};
  for (const Case& c : cases) GlyphDraw(c.dst, 0, 0, c.glyph, c.family, c.size, 0, 0, 0xFFFFFF);
  EXPECT_EQ(Count(60, 0xFF000000u), 0);
  // A missing picture draws nothing either; the main task's record is back.
  Font({0x2ff});
  EXPECT_EQ(DXGLgetSurf(50), nullptr);
  GlyphDraw(60, 0, 0, 0, 0, 5, 0, 0, 0xFFFFFF);
  EXPECT_EQ(Count(60, 0xFF000000u), 0);
  EXPECT_EQ(ChrTable[kChrMain], mainTask);
}

TEST_F(GlyphTest, SettingThePictureClearsEveryGlyph) {
  Font({0x200, 50, "no_such_glyph_picture"});
  EXPECT_EQ(GlyphSurfSlot, 50);
  EXPECT_STREQ(GlyphSurfName, "no_such_glyph_picture");
  EXPECT_EQ(GlyphTbl[0].character[0], 0);
  EXPECT_EQ(GlyphCellIndex[0][5][0], -1);
  EXPECT_EQ(GlyphFind("\x81\x9a", 0, 5), -1);
}

}  // namespace
