// Glyphs drawn per second into a message window's text page: plain text at
// its size, and outlined text on a double-size page.
#include <benchmark/benchmark.h>

#include <cstring>

#include "graphics/surface.h"
#include "platform/fonts.h"
#include "script/tasks.h"
#include "text/colour_escapes.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"

namespace {

// Twenty full-width characters: kana and kanji.
const char kLine[] =
    "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x8a\xbf\x8e\x9a\x83\x41\x83\x43\x83\x45"
    "\x82\xa9\x82\xab\x82\xad\x82\xaf\x82\xb1\x93\xfa\x96\x7b\x8c\xea\x95\xb6\x8f\x91";
// Must agree with kLine, which holds 40 bytes at two per character; it turns passes into glyphs
// per second.
constexpr int kLineChars = 20;

MsgWinRec win;

void SetUp(int scale, int shadow) {
  FontReset();
  FontFamily[0].enabled = 1;
  std::strcpy(FontFamily[0].preferred[0], "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
  FontSizeTbl[0].height = 24;
  FontSizeTbl[0].width = 12;
  for (int32_t& w : FontSizeTbl[0].weight) w = 600;
  FontNumTbl[0] = {0, 0};
  FontBuildAll();
  TextColTbl[1][0] = 0xFFFFFF;
  TextColTbl[2][0] = 0x000000;
  DXGLsurfReset();
  DXGLmakeSurf(70, 1600, 1200, kSurfDib);
  ChrRec* c = ChrAlloc(5);
  c->srcSurf = 70;
  // Scale 2 marks the character with effect 18, and Run asks for the double-size font to match;
  // scale 1 uses neither.
  c->effect = scale == 2 ? 18 : 0;
  std::memset(&win, 0, sizeof win);
  win.f[kMsgId] = 5;
  // The plain and outlined runs differ in this flag; the shadow colour and range below are filled
  // in for both.
  win.f[kMsgFlags] = shadow ? 1 : 0;
  win.f[kCurPitch] = 24;
  win.f[kCurLine] = 28;
  win.f[kCurColour] = 1;
  win.f[kCurBack] = -1;
  win.f[kCurShadow] = 2;
  win.f[kCurShadowFirst] = 0;
  win.f[kCurShadowLast] = 7;
}

void Run(benchmark::State& state, int scale, int shadow) {
  SetUp(scale, shadow);
  if (!FontOfNumber(0, scale == 2)) {
    state.SkipWithError("no font");
    return;
  }
  for (auto _ : state) {
    // Back to the same start each pass, or the cursor left by the last draw would carry the text
    // across the page.
    win.f[kMsgCursorX] = 20;
    win.f[kMsgCursorY] = 40;
    TextDrawStrOn(&win, kLine);
    benchmark::DoNotOptimize(win.f[kMsgCursorX]);
  }
  state.SetItemsProcessed(state.iterations() * kLineChars);
  // Clears the shared tables so the next benchmark can build its own.
  FontReset();
  TasksReset();
  DXGLsurfReset();
}

void BM_SystemFontPlain(benchmark::State& state) { Run(state, 1, 0); }
void BM_SystemFontOutlinedDouble(benchmark::State& state) { Run(state, 2, 1); }
void BM_BoxFontPlain(benchmark::State& state) {
  platform::BoxFontService box({{"Box Gothic", 128, 0x31, 4}});
  // Installed before Run, whose SetUp builds the fonts, and removed before box goes out of scope,
  // since the service is passed by address.
  platform::SetFontService(&box);
  Run(state, 1, 0);
  platform::SetFontService(nullptr);
}

}  // namespace

BENCHMARK(BM_SystemFontPlain);
BENCHMARK(BM_SystemFontOutlinedDouble);
BENCHMARK(BM_BoxFontPlain);
BENCHMARK_MAIN();
