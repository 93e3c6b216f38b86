// Text outside the message windows: our printf-style formatter, bounded to
// its buffer, and SPrintf drawing through the borrowed page and character,
// with everything it borrowed put back.
#include <cstring>
#include <string>

#include "graphics/loader.h"
#include "graphics/surface_commands.h"
#include "script/registers.h"
#include "tests/text/escape_fixture.h"
#include "text/gui_text.h"

namespace {

std::string formatted;
std::u16string formattedW;
const char* formatA = "";
const uint16_t* formatW = nullptr;

ArgCursor* FormatHandler(ArgCursor* c) {
  std::vector<char> out(kGuiTextMax + 1);
  TextFormat(out.data(), kGuiTextMax + 1, formatA, c);
  formatted = out.data();
  return c;
}

ArgCursor* FormatWHandler(ArgCursor* c) {
  uint16_t out[64];
  TextFormatW(out, 64, formatW, c);
  formattedW = reinterpret_cast<const char16_t*>(out);
  return c;
}

class GuiTextTest : public EscapeTest {
 protected:
  static constexpr int kDest = 80;
  static constexpr uint32_t kBlack = 0xFF000000u;
  void SetUp() override {
    EscapeTest::SetUp();
    ASSERT_EQ(DXGLmakeSurf(kDest, 200, 100, kSurfDib), 1);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) Px(kDest, x, y) = kBlack;
  }
  std::string Format(const char* format, std::vector<Operand> values) {
    formatA = format;
    Run(FormatHandler, values);
    return formatted;
  }
  // SPrintf at (10, 5), box font 0 at pitch 24, line 28, white, no shadow.
  void Print(const char* format, std::vector<Operand> values) {
    std::vector<Operand> ops{kDest, 180, 90, 10, 5, 0, 24, 28, 1, -1, -1, 2, -1, format};
    ops.insert(ops.end(), values.begin(), values.end());
    Run(SPrintf, ops);
  }
  // Runs of non-black pixels along row y of the destination.
  static std::vector<std::pair<int, int>> DestInk(int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < 200; ++x) {
      if (Px(kDest, x, y) == kBlack) continue;
      if (!runs.empty() && runs.back().second == x - 1)
        runs.back().second = x;
      else
        runs.push_back({x, x});
    }
    return runs;
  }
};

TEST_F(GuiTextTest, DirectivesFormatLikePrintf) {
  std::memcpy(RegBytes() + 4 * 12, "hi", 3);
  struct Case {
    const char* format;
    std::vector<Operand> values;
    const char* expect;
  } cases[] = {
      {"%3d", {7}, "  7"},
      {"%-3d|", {7}, "7  |"},
      {"%03d", {-7}, "-07"},
      {"%.3d|%.0d|", {5, 0}, "005||"},
      {"%x %X %#x %#X", {255, 255, 255, 0}, "ff FF 0xff 0"},
      {"%u %i", {-1, -2147483647 - 1}, "4294967295 -2147483648"},
      {"%c%c", {0x141, 'b'}, "Ab"},
      {"%s", {12}, "hi"},                  // an integer names a string register
      {"[%s]", {"lit"}, "[lit]"},
      {"%5.2s|%-4s|", {"abc", "x"}, "   ab|x   |"},
      {"%.1s", {"\x82\xa0z"}, ""},         // a precision never splits a character
      {"100%%", {}, "100%"},
      {"%d %d", {1}, "1 0"},               // a missing value counts as 0
      {"%q%d", {4}, "q4"},                 // an unknown conversion takes no value
      {"%5", {1}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.values), c.expect) << c.format;
  std::vector<Operand> many;
  std::string format;
  for (int i = 1; i <= 17; ++i) {
    many.push_back(i);
    format += "%d,";
  }
  EXPECT_EQ(Format(format.c_str(), many), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,0,");  // at most 16 values
}

TEST_F(GuiTextTest, FormattedTextIsBoundedAndCutAtACharacter) {
  std::string longText(5000, 'a');
  EXPECT_EQ(Format(longText.c_str(), {}).size(), static_cast<size_t>(kGuiTextMax));
  std::string pairs = std::string(kGuiTextMax - 1, 'a') + "\x82\xa0";
  EXPECT_EQ(Format(pairs.c_str(), {}).size(), static_cast<size_t>(kGuiTextMax - 1));
  EXPECT_EQ(Format("%4096d", {1}).size(), static_cast<size_t>(kGuiTextMax));
}

TEST_F(GuiTextTest, WideFormattingTurnsShiftJisValuesIntoUtf16) {
  const char16_t format[] = u"%3d %s";
  formatW = reinterpret_cast<const uint16_t*>(format);
  Run(FormatWHandler, {7, "\x82\xa0"});
  EXPECT_EQ(formattedW, u"  7 \u3042");
}

TEST_F(GuiTextTest, SPrintfDrawsTheFormattedTextSmoothedOntoTheSurface) {
  Print("%3d", {7});
  // Two half-width spaces of 12, then the cell of "7" from 10 + 24: its box,
  // drawn one pixel inside the double-size cell, halves into half-lit edges.
  EXPECT_EQ(DestInk(15), (std::vector<std::pair<int, int>>{{34, 45}}));
  EXPECT_EQ(Px(kDest, 40, 15), kWhite);
  EXPECT_NE(Px(kDest, 34, 15), kWhite);
  EXPECT_TRUE(DestInk(4).empty());
  EXPECT_FALSE(DestInk(5).empty());
}

TEST_F(GuiTextTest, LineFeedAndCarriageReturnInEitherOrderAreOneBreak) {
  struct Case {
    const char* text;
    int secondLineY;  // where "b" is drawn
  } cases[] = {
      {"a\n\rb", 5 + 28},
      {"a\r\nb", 5 + 28},
      {"a\rb", 5 + 28},
      {"a\n\nb", 5 + 56},  // two of the same are two breaks
      {"a\r\n\nb", 5 + 56},
  };
  for (const Case& c : cases) {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) Px(kDest, x, y) = kBlack;
    Print(c.text, {});
    EXPECT_EQ(DestInk(c.secondLineY + 10).size(), 1u) << c.secondLineY;
    EXPECT_EQ(DestInk(c.secondLineY + 10).front().first, 10) << c.secondLineY;
    const int other = c.secondLineY == 33 ? 71 : 43;
    EXPECT_TRUE(DestInk(other).empty()) << c.secondLineY;
  }
}

TEST_F(GuiTextTest, WithoutComposingTheDrawnExtentIsCopiedAsItIs) {
  // Scale 1, text at (2, 0) of the page, the page at (10, 5): the extent of
  // "a" (a 12-pixel cell, 28 high) lands at the page's place, key and all.
  const GuiTextLayout layout{kDest, 2, 0, 10, 5, 100, 40, 0, 0, 24, 28, 0, 1, -1, -1, 2, -1};
  TextPrintfA(layout, "a", nullptr);
  EXPECT_EQ(DestInk(15), (std::vector<std::pair<int, int>>{{10, 21}}));
  EXPECT_EQ(Px(kDest, 10, 15), kKey);
  EXPECT_EQ(Px(kDest, 11, 15), kWhite);
  EXPECT_TRUE(DestInk(33).empty());
  const char16_t wide[] = u"\u3042";
  TextPrintfW(layout, reinterpret_cast<const uint16_t*>(wide), nullptr);
  EXPECT_EQ(DestInk(15), (std::vector<std::pair<int, int>>{{10, 33}}));
}

TEST_F(GuiTextTest, EverythingBorrowedIsPutBack) {
  Make(0, 8, 8, 0xFF123456u);
  DXGLSurf* slot0 = DXGLSurfTable[0];
  MsgBindWindow();
  MsgWinRec* win = MsgWinCur;
  const int32_t id = MsgWinId;
  ChrRec* chr = ChrTable[id];
  TextNoSuperSample = 1;
  UserFont = 6;
  UserFontSetting = 3;
  TextExtentRect[0] = {1, 2, 3, 4};
  TextExtentRect[3] = {5, 6, 7, 8};
  const int32_t suspend = SnapLogSuspend;
  Print("%3d\nx", {7});
  EXPECT_FALSE(DestInk(15).empty());
  EXPECT_EQ(DXGLSurfTable[0], slot0);
  EXPECT_EQ(Px(0, 0, 0), 0xFF123456u);
  EXPECT_EQ(MsgWinCur, win);
  EXPECT_EQ(MsgWinId, id);
  EXPECT_EQ(ChrTable[id], chr);
  EXPECT_EQ(TextNoSuperSample, 1);
  EXPECT_EQ(UserFont, 6);
  EXPECT_EQ(TextExtentRect[0].x1, 3);
  EXPECT_EQ(TextExtentRect[3].y1, 8);
  EXPECT_EQ(SnapLogSuspend, suspend);
  UserFont = UserFontSetting = 0;
  // With no window bound, a free character slot is borrowed and put back.
  MsgWinCur = nullptr;
  MsgWinId = 0;
  Print("x", {});
  EXPECT_EQ(MsgWinCur, nullptr);
  EXPECT_EQ(ChrTable[1499], nullptr);
}

}  // namespace
