// A page of 300 characters (15 lines of 20) typed into a message window's
// text page with the font service's glyph cache and without it, beside a
// plain FreeType loop that loads and renders the same 300 glyphs at the same
// size. After the runs it prints how many times faster the cached page is.
#include <benchmark/benchmark.h>

#include "bench/bench_ratio.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/fonts.h"
#include "script/tasks.h"
#include "text/colour_escapes.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"

namespace {

constexpr int kLines = 15;
constexpr int kPerLine = 20;
// kWidth is the half-width cell, so a full-width character of the page takes 2 * 12 = 24 pixels,
// as wide as it is high.
constexpr int kHeight = 24, kWidth = 12;

// Story text in CP932: kana, kanji and punctuation, as a page of a novel has them.
std::string PageText() {
  const std::string utf8 =
      "\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c\xe3\x81\xae\xe5\x9d\x82\xe3\x82\x92\xe4\xb8\x8a\xe3\x82\x8b\xe3\x81"
      "\xa8\xe3\x80\x81\xe9\x81\xa0\xe3\x81\x8f\xe3\x81\xa7\xe9\x90\x98\xe3\x81\x8c\xe9\xb3\xb4\xe3\x81\xa3\xe3"
      "\x81\x9f\xe3\x80\x82\xe5\x83\x95\xe3\x81\xaf\xe7\xab\x8b\xe3\x81\xa1\xe6\xad\xa2\xe3\x81\xbe\xe3\x82\x8a"
      "\xe3\x80\x81\xe7\xa9\xba\xe3\x82\x92\xe8\xa6\x8b\xe4\xb8\x8a\xe3\x81\x92\xe3\x81\x9f\xe3\x80\x82\xe9\x9b"
      "\xb2\xe3\x81\xaf\xe8\xb5\xa4\xe3\x81\x8f\xe6\x9f\x93\xe3\x81\xbe\xe3\x82\x8a\xe3\x80\x81\xe9\xa2\xa8\xe3"
      "\x81\x8c\xe8\x8d\x89\xe3\x82\x92\xe6\x8f\xba\xe3\x82\x89\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84\xe3\x82\x8b"
      "\xe3\x80\x82";
  const std::string line = platform::Utf8ToCp932(utf8);
  // Each character is two bytes in CP932, so 15 lines of 20 need 600 bytes. The sentence is
  // repeated up to that length, and the loop ends only if the conversion gave some bytes.
  std::string page;
  while (page.size() < 2u * kLines * kPerLine) page += line;
  // Cutting at 600, an even offset, keeps the last character whole.
  page.resize(2u * kLines * kPerLine);
  return page;
}

// The face the engine uses, opened straight with FreeType for the reference loop.
std::string FacePath(const char* family) {
  // Stays empty when fontconfig can't start or finds no file, and the caller takes an empty path
  // as a missing face.
  std::string path;
  if (!FcInit()) return path;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  if (FcPattern* m = FcFontMatch(nullptr, pat, &result)) {
    FcChar8* file = nullptr;
    // The string belongs to the matched pattern, so it is copied into path before that pattern is
    // destroyed.
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return path;
}

MsgWinRec win;

// Puts the font tables, the surface and the window into a known state and reports whether font 0
// can be had. The family and size entries must be filled before FontBuildAll.
bool SetUp() {
  FontReset();
  FontFamily[0].enabled = 1;
  std::strcpy(FontFamily[0].preferred[0], "IPAGothic");
  FontSizeTbl[0].height = kHeight;
  FontSizeTbl[0].width = kWidth;
  for (int32_t& w : FontSizeTbl[0].weight) w = 400;
  FontNumTbl[0] = {0, 0};
  FontBuildAll();
  TextColTbl[1][0] = 0xFFFFFF;
  DXGLsurfReset();
  // Room for the page: 20 characters from x = 16 end at 496, and the last line starts at 16 + 14 *
  // 32 = 464.
  DXGLmakeSurf(70, 800, 600, kSurfDib);
  ChrRec* c = ChrAlloc(5);
  c->srcSurf = 70;
  std::memset(&win, 0, sizeof win);
  win.f[kMsgId] = 5;
  win.f[kCurPitch] = 2 * kWidth;
  win.f[kCurLine] = kHeight + 8;
  win.f[kCurColour] = 1;
  win.f[kCurBack] = -1;
  return FontOfNumber(0, 0) != nullptr;
}

// Both window benchmarks run through here and differ in the budget alone; 0 bytes leaves nothing
// for the cache to keep.
void TypePage(benchmark::State& state, size_t budget) {
  if (!SetUp()) {
    state.SkipWithError("no IPAGothic face");
    return;
  }
  platform::SetGlyphCacheBudget(budget);
  const std::string page = PageText();
  char line[2 * kPerLine + 1];
  for (auto _ : state) {
    for (int l = 0; l < kLines; ++l) {
      // Line l starts at byte 40 * l, so the last one covers bytes 560 to 599. The terminator is
      // added because the draw call gets no length.
      std::memcpy(line, page.data() + 2 * kPerLine * l, 2 * kPerLine);
      line[2 * kPerLine] = 0;
      win.f[kMsgCursorX] = 16;
      win.f[kMsgCursorY] = 16 + l * (kHeight + 8);
      TextDrawStrOn(&win, line);
    }
    benchmark::DoNotOptimize(win.f[kMsgCursorX]);
  }
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
  const platform::GlyphCacheStats s = platform::GetGlyphCacheStats();
  state.counters["cache_kb"] = static_cast<double>(s.bytes) / 1024.0;
  // The budget outlives this function, so the default is put back for whatever benchmark follows.
  platform::SetGlyphCacheBudget(platform::kGlyphCacheDefaultBudget);
  FontReset();
  TasksReset();
  DXGLsurfReset();
}

void BM_Page_Cached(benchmark::State& state) { TypePage(state, platform::kGlyphCacheDefaultBudget); }
void BM_Page_Uncached(benchmark::State& state) { TypePage(state, 0); }

// The same 300 glyphs loaded and rendered by FreeType alone: no cache, no page.
void BM_Page_FreeType(benchmark::State& state) {
  const std::string path = FacePath("IPAGothic");
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The tests run left to right: the library opens only for a found path, and the face only with
  // an open library. A set lib in the failure branch therefore needs closing.
  if (path.empty() || FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
    state.SkipWithError("no IPAGothic face");
    if (lib) FT_Done_FreeType(lib);
    return;
  }
  FT_Set_Pixel_Sizes(face, 2 * kWidth, kHeight);
  const std::string page = PageText();
  // Indices are looked up ahead of the timed loop, leaving it just the loading and rendering.
  std::vector<FT_UInt> glyphs;
  for (size_t i = 0; i + 1 < page.size(); i += 2)
    glyphs.push_back(FT_Get_Char_Index(face, platform::Cp932ToUnicode(reinterpret_cast<const uint8_t*>(&page[i]), 2)));
  for (auto _ : state) {
    for (FT_UInt g : glyphs) {
      // Embedded bitmaps are refused, so the outline is loaded and rasterised; the hinting target
      // and the render mode are both monochrome.
      FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(glyphs.size()));
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace

BENCHMARK(BM_Page_Cached);
BENCHMARK(BM_Page_Uncached);
BENCHMARK(BM_Page_FreeType);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  // A benchmark filter can leave names out, and at() throws on a missing one, so the ratios need
  // all three.
  if (t.count("BM_Page_Cached") && t.count("BM_Page_FreeType") && t.count("BM_Page_Uncached")) {
    const double cached = t.at("BM_Page_Cached");
    std::printf("\n300-character page, times faster than the cached page (above 1.0: the cache wins)\n");
    std::printf("  plain FreeType loop / cached page  %6.2f\n", t.at("BM_Page_FreeType") / cached);
    std::printf("  uncached page / cached page        %6.2f\n", t.at("BM_Page_Uncached") / cached);
  }
  benchmark::Shutdown();
  return 0;
}
