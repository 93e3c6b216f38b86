#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fonts.h"
#include "text/fonts.h"

namespace {

TEST(Cp932Text, CharactersDecodeAsTheWindowsCodePage) {
  struct Case {
    const char* bytes;
    int len;
    uint32_t cp;
  } cases[] = {
      {"A", 1, 0x41},
      {"\\", 1, 0x5C},                 // a backslash, not a yen sign
      {"\x82\xa0", 2, 0x3042},         // hiragana a
      {"\x81\x60", 2, 0xFF5E},         // the code page's wave dash
      {"\x87\x40", 2, 0x2460},         // circled one, an extension of the code page
      {"\xb1", 1, 0xFF71},             // half-width katakana a
      {"\x82", 1, 0xFFFD},             // a lead byte alone
      {"\x82\x20", 2, 0xFFFD},         // no valid trail byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::Cp932ToUnicode(reinterpret_cast<const uint8_t*>(c.bytes), c.len), c.cp) << c.bytes;
  const uint8_t lone[] = {0x82, 0};
  const uint8_t pair[] = {0xE0, 0x40, 0};
  const uint8_t kana[] = {0xA0, 0x40, 0};
  EXPECT_EQ(platform::Cp932CharLength(lone), 1);
  EXPECT_EQ(platform::Cp932CharLength(pair), 2);
  EXPECT_EQ(platform::Cp932CharLength(kana), 1);
  EXPECT_EQ(platform::Cp932CharLength(lone + 1), 0);
  const uint16_t surrogate[] = {0xD83D, 0xDE00};
  EXPECT_EQ(platform::Utf16ToCp932Char(surrogate, 2), "");  // no form in the code page
  const uint16_t a[] = {0x3042, 0x3044};
  EXPECT_EQ(platform::Utf16ToCp932Char(a, 2), "\x82\xa0");
}

TEST(BoxFont, GlyphsAreCellBoxesWithHalfWidthCharactersHalfAsWide) {
  platform::BoxFontService box;
  platform::FontParams p;
  p.height = 16;
  p.width = 8;
  auto font = box.Create("Box Gothic", p);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->Metrics().maxCharWidth, 16);
  platform::GlyphBitmap g;
  ASSERT_EQ(font->Glyph('a', 1, &g), 1);
  EXPECT_EQ(g.advance, 8);
  EXPECT_EQ(g.width, 6);
  EXPECT_EQ(g.height, 14);
  ASSERT_EQ(font->Glyph(0x3042, 1, &g), 1);
  EXPECT_EQ(g.advance, 16);
  ASSERT_EQ(font->Glyph(' ', 1, &g), 1);
  EXPECT_EQ(g.width, 0);
  EXPECT_FALSE(box.Create("Not There", p));
  p.width = 0;
  EXPECT_FALSE(box.Create("Box Gothic", p));
  EXPECT_EQ(box.Substitute("x", 1), "Box Mincho");
  EXPECT_EQ(box.Substitute("x", 0), "Box Gothic");
}

// The system service on this machine's fonts: what deps.sh installs gives
// Japanese faces; without any the checks are skipped.
TEST(SystemFonts, JapaneseFacesRasteriseKanaAndKanji) {
  platform::FontService& svc = platform::SystemFontService();
  std::vector<platform::FontFaceInfo> faces = svc.EnumFaces();
  const std::string gothic = svc.Substitute("\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 0);
  if (faces.empty() || gothic.empty()) GTEST_SKIP() << "no Japanese faces installed";
  for (const auto& f : faces) {
    EXPECT_EQ(f.charSet, 128);
    EXPECT_NE(f.name[0], '@');
  }
  platform::FontParams p;
  p.height = 24;
  p.width = 12;
  auto font = svc.Create(gothic, p);
  ASSERT_TRUE(font) << gothic;
  const platform::FontMetrics m = font->Metrics();
  EXPECT_EQ(m.height, 24);
  EXPECT_GE(m.maxCharWidth, 24);
  for (uint32_t cp : {0x3042u, 0x30A2u, 0x6F22u, 0x5B57u}) {
    EXPECT_EQ(font->Covers(cp), 1) << cp;
    platform::GlyphBitmap g;
    ASSERT_EQ(font->Glyph(cp, 1, &g), 1);
    EXPECT_GT(g.width, 4);
    EXPECT_LE(g.width, 26);
    EXPECT_TRUE(std::all_of(g.coverage.begin(), g.coverage.end(), [](uint8_t c) { return c == 0 || c == 255; }));
    EXPECT_GT(std::count(g.coverage.begin(), g.coverage.end(), 255), 10);
  }
  platform::GlyphBitmap half;
  ASSERT_EQ(font->Glyph('A', 0, &half), 1);
  EXPECT_LE(half.advance, 13);
  EXPECT_GE(half.advance, 11);
  const std::string mincho = svc.Substitute("\x82\x6c\x82\x72 \x96\xbe\x92\xa9", 1);
  EXPECT_FALSE(mincho.empty());
  EXPECT_TRUE(svc.Create(mincho, p));
}

// The system service's glyph cache: a glyph asked for again comes from the
// cache unchanged; the bytes held never pass the budget; budget 0 keeps none.
TEST(SystemFonts, GlyphCacheGivesTheSameGlyphsWithinItsBudget) {
  platform::FontService& svc = platform::SystemFontService();
  svc.EnumFaces();
  const std::string gothic = svc.Substitute("\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 0);
  if (gothic.empty()) GTEST_SKIP() << "no Japanese faces installed";
  platform::FontParams p;
  p.height = 24;
  p.width = 12;
  auto font = svc.Create(gothic, p);
  ASSERT_TRUE(font);
  platform::SetGlyphCacheBudget(0);
  platform::GlyphBitmap plain, cached, again;
  ASSERT_EQ(font->Glyph(0x6F22, 1, &plain), 1);
  EXPECT_EQ(platform::GetGlyphCacheStats().entries, 0u);

  platform::SetGlyphCacheBudget(64 * 1024);
  ASSERT_EQ(font->Glyph(0x6F22, 1, &cached), 1);
  ASSERT_EQ(font->Glyph(0x6F22, 1, &again), 1);
  platform::GlyphCacheStats s = platform::GetGlyphCacheStats();
  EXPECT_EQ(s.hits, 1u);
  EXPECT_EQ(s.misses, 1u);
  for (const platform::GlyphBitmap* g : {&cached, &again}) {
    EXPECT_EQ(g->coverage, plain.coverage);
    EXPECT_EQ(g->width, plain.width);
    EXPECT_EQ(g->top, plain.top);
    EXPECT_EQ(g->advance, plain.advance);
  }
  // The same character at another size or smoothing is another glyph.
  platform::GlyphBitmap smooth;
  ASSERT_EQ(font->Glyph(0x6F22, 0, &smooth), 1);
  EXPECT_EQ(platform::GetGlyphCacheStats().misses, 2u);
  p.height = 48;
  p.width = 24;
  auto big = svc.Create(gothic, p);
  ASSERT_TRUE(big);
  platform::GlyphBitmap large;
  ASSERT_EQ(big->Glyph(0x6F22, 1, &large), 1);
  EXPECT_GT(large.height, plain.height);

  // Hundreds of kanji through a small budget: the oldest go, the bytes stay within it.
  platform::SetGlyphCacheBudget(16 * 1024);
  for (uint32_t cp = 0x4E00; cp < 0x4F00; ++cp) font->Glyph(cp, 1, &again);
  s = platform::GetGlyphCacheStats();
  EXPECT_LE(s.bytes, 16u * 1024);
  EXPECT_GT(s.entries, 4u);
  EXPECT_LT(s.entries, 256u);
  platform::SetGlyphCacheBudget(platform::kGlyphCacheDefaultBudget);
}

// The engine's fonts are still open when the program ends by exit(): their
// table was made before the service, so static destruction takes the service
// first and the fonts after it. The exit must still be clean.
TEST(SystemFonts, ExitWithFontsStillOpenIsClean) {
  platform::FontService& svc = platform::SystemFontService();
  if (svc.EnumFaces().empty() || svc.Substitute("x", 0).empty()) GTEST_SKIP() << "no Japanese faces installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::SetFontService(nullptr);
        FontReset();
        FontFamily[0].enabled = 1;
        const std::string face = platform::SystemFontService().Substitute("x", 0);
        std::snprintf(FontFamily[0].preferred[0], kFontNameLen, "%s", face.c_str());
        FontSizeTbl[0].height = 24;
        FontSizeTbl[0].width = 12;
        FontBuildAll();
        platform::Font* font = FontHandle(0, 0, 0);
        platform::GlyphBitmap glyph;
        if (!font || !font->Glyph(0x3042, 0, &glyph)) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
