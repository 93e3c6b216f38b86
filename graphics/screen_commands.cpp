/*
 * Script commands that act on the screen or on single characters, with the framed-box drawing and
 * the pixel hit test behind two of them. ScreenBindCommands ties script names to the Run
 * functions, which take the argument cursor and return it for the script to go on from. Several
 * commands merely set state for later use: ScreenShake and ForceNoDrawFlag steer the present,
 * FullRedraw requests a redraw and VMStatus receives the wait bit. A command that has operands and
 * tests VMSeekGuard reads them first, so the returned cursor has passed them even when nothing
 * else happens.
 */
#include "graphics/screen_commands.h"

#include <utility>

#include "core/action_map.h"
#include "graphics/character_commands.h"
#include "graphics/layer.h"
#include "graphics/layer_draw.h"
#include "graphics/present.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "text/message_window.h"

DXGLRect ScreenClipRect = {0, 0, 800, 600};

namespace {

// Keeps the low 32 bits, so a sum outside the int32 range comes round instead of overflowing:
// 2147483648 becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Converting NaN or an out-of-range float to an integer is undefined, so those cases are caught
// before the cast. The upper test uses 2147483648 because INT32_MAX has no exact float.
int32_t Trunc(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Reads the pixel as the surface stores it: 32 bits whole, 24 bits with an
// opaque alpha, 16 bits in the low half.
uint32_t ReadPixel(int32_t slot, const DXGLSurf* s, int32_t u, int32_t v) {
  const uint8_t* base = DXGLlockSurf(slot, 1);
  if (!base) return 0;
  const uint8_t* p = base + static_cast<ptrdiff_t>(v) * s->pitch + static_cast<ptrdiff_t>(u) * s->bytesPerPixel;
  switch (s->bitsPerPixel) {
    // Without the forced alpha, ChrHitTest would take a 24-bit pixel for a transparent one.
    case 24: return 0xFF000000u | uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    case 16: return uint32_t{p[0]} | uint32_t{p[1]} << 8;
    default: return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
}

}  // namespace

uint32_t ChrHitTest(int32_t chr) {
  if (chr == kSurfPage) chr += PageSel;
  const ChrRec* c = ChrSprite(chr);
  if (!c) return 0;
  const DXGLSurf* s = DXGLgetSurf(c->srcSurf);
  if (!s) return 0;
  const int32_t mx = CursorPos.x, my = CursorPos.y;
  if (mx < 0 || mx >= 800 || my < 0 || my >= 600) return 0;
  const float sx = c->scaleX, sy = c->scaleY;
  // The box runs from the scaled origin to the scaled far edge. With x 200, originX 10, srcW 100
  // and scaleX 0.5, left is 200 - 5 = 195 and right is 200 + 45 = 245; the mouse at 220 then maps
  // back to (220 - 200 + 5) / 0.5 = 50 columns into the source rectangle.
  const int32_t ox = LayerTruncMul(c->originX, sx), oy = LayerTruncMul(c->originY, sy);
  int64_t left = int64_t{c->x} - ox;
  int64_t right = int64_t{c->x} - LayerTruncMul(Wrap(int64_t{c->originX} - c->srcW), sx);
  int64_t top = int64_t{c->y} - oy;
  int64_t bottom = int64_t{c->y} - LayerTruncMul(Wrap(int64_t{c->originY} - c->srcH), sy);
  // A negative scale mirrors the box: its edges come out the other way round.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (mx < left || mx >= right || my < top || my >= bottom) return 0;
  const int64_t u = int64_t{Trunc(static_cast<float>(int64_t{mx} - c->x + ox) / sx)} + c->srcX;
  const int64_t v = int64_t{Trunc(static_cast<float>(int64_t{my} - c->y + oy) / sy)} + c->srcY;
  // A source rectangle reaching past its surface must not be read past it;
  // the mirrored box's far edge maps one past the character's own rectangle.
  if (u < 0 || u >= s->width || v < 0 || v >= s->height) return 0;
  // With scaleX -1 and otherwise the same numbers the box is 110 to 210, and the mouse at 110
  // gives column 100 of a picture whose last column is 99.
  if (u < c->srcX || u >= int64_t{c->srcX} + c->srcW || v < c->srcY || v >= int64_t{c->srcY} + c->srcH) return 0;
  const uint32_t p = ReadPixel(c->srcSurf, s, static_cast<int32_t>(u), static_cast<int32_t>(v));
  if (!(c->drawBits & 2)) return (p >> 24) != 0 ? p : 0;
  return c->colourKey == kNoColourKey ? p : p - c->colourKey;
}

void PartsBuild(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t cw, int32_t ch,
                uint32_t mask, int32_t cols, int32_t rows) {
  const DXGLSurf* d = DXGLgetSurf(DXGLmapPage(dst));
  if (!d || !DXGLgetSurf(DXGLmapPage(src)) || cw <= 0 || ch <= 0) return;
  // Where each existing part lies in the strip.
  int32_t partIndex[16];
  int32_t k = 0;
  // Mask bits run from 0x8000 downwards, four to a box row, and absent parts take no room in the
  // strip. For mask 0xB000, parts 0, 2 and 3 lie at strip positions 0, 1 and 2.
  for (int i = 0; i < 16; ++i) partIndex[i] = (mask & (0x8000u >> i)) ? k++ : -1;
  // Picks the frame row or column: 0 and 1 appear once, 2 repeats n times and 3 closes the box.
  // With n = 2 the five steps give 0, 1, 2, 2, 3, which is why the loops run to n + 3.
  auto group = [](int64_t r, int64_t n) { return r == 0 ? 0 : r == 1 ? 1 : r < n + 2 ? 2 : 3; };
  int64_t curY = y;
  for (int64_t r = 0; r < int64_t{rows} + 3 && curY < d->height; ++r) {
    const int g = group(r, rows);
    // A row without parts is skipped before curY moves, so the next row closes up against the
    // previous one.
    if (partIndex[4 * g] < 0 && partIndex[4 * g + 1] < 0 && partIndex[4 * g + 2] < 0 && partIndex[4 * g + 3] < 0)
      continue;
    int64_t curX = x;
    for (int64_t c = 0; c < int64_t{cols} + 3 && curX < d->width; ++c) {
      const int32_t part = partIndex[4 * g + group(c, cols)];
      if (part < 0) continue;
      const DXGLRect from{Wrap(int64_t{sx} + int64_t{part} * cw), sy, Wrap(int64_t{sx} + int64_t{part + 1} * cw),
                          Wrap(int64_t{sy} + ch)};
      const DXGLRect to{Wrap(curX), Wrap(curY), Wrap(curX + cw), Wrap(curY + ch)};
      // Cut to both surfaces: script operands may reach past either.
      DXGLcopyRect(src, &from, dst, &to, kNoColourKey);
      curX += cw;
    }
    curY += ch;
  }
}

ArgCursor* CAdjMsgRun(ArgCursor* cursor) {
  int32_t chr = -1, x = 0, y = 0;
  cursor = VMgetArgs(cursor, &chr, &x, &y);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // Doubles the distance from the point (x, y) unless TextNoSuperSample is set: srcX 30 with x 10
  // becomes (30 - 10) * 2 + 10 = 50.
  const int64_t f = TextNoSuperSample ? 1 : 2;
  c->srcX = Wrap((int64_t{c->srcX} - x) * f + x);
  c->srcY = Wrap((int64_t{c->srcY} - y) * f + y);
  c->srcW = Wrap(int64_t{c->srcW} * 2);
  c->srcH = Wrap(int64_t{c->srcH} * 2);
  return cursor;
}

ArgCursor* WriteRun(ArgCursor* cursor) {
  int32_t surface = -1, chr = -1;
  cursor = VMgetArgs(cursor, &surface, &chr);
  if (VMSeekGuard() || !ChrSprite(chr)) return cursor;
  LayerDraw(DXGLmapPage(surface), chr, nullptr);
  return cursor;
}

ArgCursor* DispOffRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  for (int n = 0; n < kChrMain; ++n) {
    if (ChrRec* c = ChrTable[n]) {
      c->changed = 1;
      c->shown = 0;
    }
  }
  DXGLfillRect(kSurfPage, nullptr, 0);
  return cursor;
}

ArgCursor* FullScrModeRun(ArgCursor* cursor) {
  // The operand is read and dropped; reading it is what moves the cursor past it.
  int32_t value = 0;
  return VMgetArgs(cursor, &value);
}

ArgCursor* ScreenPosRun(ArgCursor* cursor) {
  int32_t x = 0, y = 0;
  cursor = VMgetArgs(cursor, &x, &y);
  if (VMSeekGuard()) return cursor;
  ScreenShake[0] = x;
  ScreenShake[1] = y;
  return cursor;
}

ArgCursor* ScreenClipRun(ArgCursor* cursor) {
  // Reading goes into a copy, so a guarded call leaves the stored rectangle untouched.
  DXGLRect r = ScreenClipRect;
  cursor = VMgetArgs(cursor, &r.left, &r.top, &r.right, &r.bottom);
  if (VMSeekGuard()) return cursor;
  ScreenClipRect = r;
  return cursor;
}

ArgCursor* MChkChrRun(ArgCursor* cursor) {
  int32_t reg = -1, chr = -1;
  cursor = VMgetArgs(cursor, &reg, &chr);
  // The hit test is skipped when there is no register to write. The colour is stored as signed, so
  // an opaque pixel such as 0xFF102030 arrives as a negative number; a hit is any non-zero value.
  if (int32_t* out = VMResultReg(reg)) *out = static_cast<int32_t>(ChrHitTest(chr));
  return cursor;
}

ArgCursor* RedrawWaitRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  if (!FrameShownFlag) VMStatus |= kVMWait;
  return cursor;
}

ArgCursor* OvlCtrlRun(ArgCursor* cursor) {
  int32_t on = 1;
  cursor = VMgetArgs(cursor, &on);
  // The sense is inverted: operand 0 sets OverlayMode to 1, any other value clears it.
  OverlayMode = on == 0 ? 1 : 0;
  FullRedraw = 1;
  return cursor;
}

ArgCursor* RedrawAllRun(ArgCursor* cursor) {
  FullRedraw = 1;
  return cursor;
}

ArgCursor* ForceNoDrawRun(ArgCursor* cursor) {
  int32_t on = 0;
  cursor = VMgetArgs(cursor, &on);
  ForceNoDrawFlag = on;
  return cursor;
}

ArgCursor* PartsBuiltRun(ArgCursor* cursor) {
  int32_t v[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  cursor = VMgetInts(cursor, v);
  PartsBuild(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], static_cast<uint32_t>(v[8]), v[9], v[10]);
  return cursor;
}

void ScreenBindCommands() {
  CmdBindRun("CAdjMsg", CAdjMsgRun);
  CmdBindRun("Write", WriteRun);
  CmdBindRun("DispOff", DispOffRun);
  CmdBindRun("FullScrMode", FullScrModeRun);
  CmdBindRun("IQSaveCtrl", FullScrModeRun);
  CmdBindRun("ScreenPos", ScreenPosRun);
  CmdBindRun("ScreenClip", ScreenClipRun);
  CmdBindRun("MChkChr", MChkChrRun);
  CmdBindRun("RedrawWait", RedrawWaitRun);
  CmdBindRun("OvlCtrl", OvlCtrlRun);
  CmdBindRun("RedrawAll", RedrawAllRun);
  CmdBindRun("ForceNoDraw", ForceNoDrawRun);
  CmdBindRun("PartsBuilt", PartsBuiltRun);
}

void ScreenCommandsReset() { ScreenClipRect = {0, 0, 800, 600}; }
