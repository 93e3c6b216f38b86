/*
 * Runs the script commands that create, place, dress and copy character sprites.
 * CharacterBindCommands ties each command name to a function, which reads its arguments through
 * the cursor, finds the character's record, writes its fields and returns the moved cursor.
 * Arguments are read before the seek guard or a missing character can end a command, so the cursor
 * passes them either way. Many writes raise the record's changed mark. The timed forms span
 * several passes, counting down the record's waitMs and raising kVMWait while time is left. Clip
 * rectangles sit in one shared table, to which a character holds an index.
 */
#include "graphics/character_commands.h"

#include <cstring>

#include "core/app.h"
#include "graphics/effect_params.h"
#include "graphics/layer_draw.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"

DXGLRect ClipRectTable[kClipRectMax] = {{0, 0, 800, 600}};
int32_t ClipRectCount = 1;

namespace {

// INT32_MIN can therefore never be stored as a real source value by these two commands.
constexpr int32_t kKeep = INT32_MIN;  // CSrcC / CSrcAC: leave this field as it is

// Adds through unsigned, where overflow wraps; on signed ints it would be undefined. 2147483647 +
// 1 gives -2147483648.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// A hidden character needs no redraw when it moves, as CShowRun raises changed itself when the
// character is shown again.
void MarkShown(ChrRec* c) {
  if (c->shown) c->changed = 1;
}

// Frames as a wait in milliseconds, kept inside 32 bits.
int32_t WaitFor(int32_t frames) {
  // The product is taken in 64 bits so that a huge frame count meets the cap below instead of
  // wrapping to a negative wait, which would count as no wait.
  int64_t ms = int64_t{frames} * FrameStep;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// CSrc rules: the corner, and the size unless w is 0.
void StoreSrc(ChrRec* c, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The comparison has to come before the stores, or a new corner would go unnoticed.
  if (c->srcX != x || c->srcY != y) c->changed = 1;
  c->srcX = x;
  c->srcY = y;
  // With w at 0 both sides stay and h is ignored: 10, 20, 0, 50 moves the corner to 10, 20 and
  // drops the 50.
  if (w != 0) {
    if (c->srcW != w || c->srcH != h) c->changed = 1;
    c->srcW = w;
    c->srcH = h;
  }
}

void StoreKept(ChrRec* c, int32_t* field, int32_t v) {
  if (v == kKeep) return;
  // Storing the value already held raises no mark, so repeating a command causes no redraw here.
  if (*field != v) c->changed = 1;
  *field = v;
}

// CSrcC rules: each value unless it is the keep marker.
void StoreSrcC(ChrRec* c, const int32_t v[6]) {
  StoreKept(c, &c->srcX, v[0]);
  StoreKept(c, &c->srcY, v[1]);
  StoreKept(c, &c->srcW, v[2]);
  StoreKept(c, &c->srcH, v[3]);
  StoreKept(c, &c->originX, v[4]);
  StoreKept(c, &c->originY, v[5]);
}

// The shared shape of the timed forms: returns true on the pass that stores.
// The counter is the named character's, not the running task's.
bool TimedPass(ChrRec* c, int32_t frames) {
  // With FrameStep 16 and 3 frames, the storing pass sets 48 and the next three leave 32, 16 and
  // 0. The pass that reaches 0 does not raise kVMWait, and does not store either; the call after
  // it does.
  if (c->waitMs > 0) {
    c->waitMs -= FrameStep;
    if (c->waitMs > 0) VMStatus |= kVMWait;
    return false;
  }
  (void)frames;
  return true;
}

// Called right after the store, so the new picture stands for the whole wait. With 0 frames no
// flag is raised and the next pass stores again.
void TimedStart(ChrRec* c, int32_t frames) {
  c->waitMs = WaitFor(frames);
  if (c->waitMs > 0) VMStatus |= kVMWait;
}

// Copies placement, scale and colouring from the base character, leaving surfaces, source
// rectangle and shown state alone. A base that is out of range, has no record or is the character
// itself changes nothing, so a character that outlives its base keeps the last values.
void SyncFromBase(ChrRec* c) {
  if (c->baseChr < 0 || c->baseChr >= kChrMain) return;
  const ChrRec* b = ChrTable[c->baseChr];
  if (!b || b == c) return;
  c->x = b->x;
  c->y = b->y;
  c->z = b->z;
  c->priority = b->priority;
  c->zoom = b->zoom;
  c->scaleX = b->scaleX;
  c->scaleY = b->scaleY;
  c->scaleZ = b->scaleZ;
  std::memcpy(c->spare, b->spare, sizeof c->spare);
  c->brightness = b->brightness;
  c->level = b->level;
  c->blendMode = b->blendMode;
  c->toneColour = b->toneColour;
  c->colourKey = b->colourKey;
  std::memcpy(c->spare2, b->spare2, sizeof c->spare2);
}

// The 34 words CCopy and CCopyReg take: fields 0-22 and 28-38.
void SpriteWords(const ChrRec* c, int32_t out[34]) {
  // The record is read as plain 32-bit words, so the order of its fields is part of what scripts
  // see. Field 28 lands in out[23] and field 38 in out[33]; fields 23-27 are skipped.
  const auto* f = reinterpret_cast<const int32_t*>(c);
  std::memcpy(out, f, 23 * 4);
  std::memcpy(out + 23, f + 28, 11 * 4);
}

// Callers must rule out a den of 0 first. 3 over 2 gives 1.5.
float Ratio(int32_t num, int32_t den) { return static_cast<float>(num) / static_cast<float>(den); }

}  // namespace

int32_t ClipRectSlot(int32_t chr, const DXGLRect& rect) {
  int32_t index = -1;
  // Equal rectangles share one entry, so setting the same clip again and again takes up no further
  // places in the table.
  for (int32_t i = 0; i < ClipRectCount; ++i) {
    const DXGLRect& r = ClipRectTable[i];
    if (r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    // A full table returns before the character is touched, so it keeps its old clipIndex.
    if (ClipRectCount >= kClipRectMax) return -1;
    index = ClipRectCount++;
    ClipRectTable[index] = rect;
  }
  if (ChrRec* c = ChrSprite(chr)) c->clipIndex = index;
  return index;
}

// Resets the table alone; clipIndex values already held by characters are not changed.
void ClipRectReset() {
  std::memset(ClipRectTable, 0, sizeof ClipRectTable);
  ClipRectTable[0] = {0, 0, 800, 600};
  ClipRectCount = 1;
}

// Existence and lifetime.

ArgCursor* CInitRun(ArgCursor* cursor) {
  if (VMSeekGuard()) return cursor;
  // Slots from kChrMain up are not freed here.
  for (int n = 0; n < kChrMain; ++n) ChrFree(n);
  RunListCount = 0;
  // The running task's own character was among those freed, so the task has to end as well.
  if (CurTaskChr >= 0 && CurTaskChr < kChrMain) VMStatus |= kVMEnded;
  return cursor;
}

// Writes the character's own number when it exists and -1 when it does not: asking for 7 gives 7
// or -1. A negative chr asks for the running task's character instead.
ArgCursor* CChkRun(ArgCursor* cursor) {
  int32_t reg = -1, chr = -1;
  cursor = VMgetArgs(cursor, &reg, &chr);
  int32_t* out = VMResultReg(reg);
  if (!out) return cursor;
  if (chr < 0)
    *out = CurTaskChr;
  else
    *out = chr < kChrCount && ChrTable[chr] ? chr : -1;
  return cursor;
}

// Gives 1 only when the character has a record and also stands in the run list; a character
// without a running script gives 0.
ArgCursor* CAChkRun(ArgCursor* cursor) {
  int32_t reg = -1, chr = -1;
  cursor = VMgetArgs(cursor, &reg, &chr);
  int32_t* out = VMResultReg(reg);
  if (!out) return cursor;
  *out = 0;
  if (chr >= 0 && chr < kChrCount && ChrTable[chr])
    for (int i = 0; i < RunListCount; ++i)
      if (RunList[i] == chr) *out = 1;
  return cursor;
}

namespace {

// Shared by CMake and CMakeZ, which differ only in the ninth value: without it, v[8] is not read
// and the priority is 0.
ArgCursor* MakeCommon(ArgCursor* cursor, bool withPriority) {
  int32_t chr = -1, v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  cursor = VMgetArgs(cursor, &chr);
  cursor = VMgetInts(cursor, v, withPriority ? 9 : 8);
  if (VMSeekGuard() || chr < 0 || chr >= kChrMain) return cursor;
  // Making the running task's own record anew frees the old one, task and all.
  if (chr == CurTaskChr) VMStatus |= kVMEnded;
  ChrRec* c = ChrAlloc(chr);
  if (!c) return cursor;
  c->srcSurf = v[0];
  c->srcX = v[1];
  c->srcY = v[2];
  c->srcW = v[3];
  c->srcH = v[4];
  c->x = v[5];
  c->y = v[6];
  c->z = v[7];
  c->priority = withPriority ? v[8] : 0;
  // From here on come the neutral settings. They match what other commands use for plain drawing:
  // level 256 with blendMode 0 as in CAlphaM's off case, and brightness 255 with tone 0 as in
  // CTone's default.
  c->zoom = 1.0f;
  c->originX = c->originY = 0;
  c->level = 256;
  c->blendMode = 0;
  c->scaleX = c->scaleY = c->scaleZ = 1.0f;
  c->brightness = 255;
  c->toneColour = 0;
  c->colourKey = kNoColourKey;
  return cursor;
}

}  // namespace

ArgCursor* CMakeRun(ArgCursor* cursor) { return MakeCommon(cursor, true); }
ArgCursor* CMakeZRun(ArgCursor* cursor) { return MakeCommon(cursor, false); }

// A negative chr erases all characters below kChrMain; a number from kChrMain up is refused.
ArgCursor* CEraseRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  if (VMSeekGuard() || chr >= kChrMain) return cursor;
  // Taken before anything is freed, so the test at the end does not depend on what freeing does to
  // CurTaskChr.
  const int32_t self = CurTaskChr;
  if (chr >= 0) {
    ChrFree(chr);
  } else {
    for (int n = 0; n < kChrMain; ++n) ChrFree(n);
  }
  if (self >= 0 && self < kChrMain && (chr < 0 || chr == self)) VMStatus |= kVMEnded;
  return cursor;
}

// Placement and order.

ArgCursor* ChangeZRun(ArgCursor* cursor) {
  int32_t chr = -1, z = 0;
  cursor = VMgetArgs(cursor, &chr, &z);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) c->z = z;
  return cursor;
}

// Reads in two steps, because the record must be known before its present values can serve as
// defaults for the rest. Giving only x = 100 to a character at 10, 20 moves it to 100, 20.
ArgCursor* CPosRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  ChrRec* c = ChrSprite(chr);
  int32_t x = c ? c->x : 0, y = c ? c->y : 0, z = c ? c->z : 0, pri = c ? c->priority : 0, num = 0, den = 0;
  cursor = VMgetArgs(cursor, &x, &y, &z, &pri, &num, &den);
  if (VMSeekGuard() || !c) return cursor;
  // Zoom changes only when both parts of the fraction are given and not 0.
  const float zoom = num != 0 && den != 0 ? Ratio(num, den) : c->zoom;
  // Leaves early when nothing would change, to spare a redraw. The zoom is compared by its bits,
  // so only an exactly equal float counts as the same.
  if (x == c->x && y == c->y && z == c->z && pri == c->priority && std::memcmp(&zoom, &c->zoom, 4) == 0)
    return cursor;
  MarkShown(c);
  c->x = x;
  c->y = y;
  c->z = z;
  c->priority = pri;
  c->zoom = zoom;
  return cursor;
}

// Works like CPosRun, with present values as defaults, but leaves priority and zoom alone.
ArgCursor* CPosZRun(ArgCursor* cursor) {
  int32_t chr = -1, x = 0, y = 0, z = 0;
  cursor = VMgetArgs(cursor, &chr);
  ChrRec* c = ChrSprite(chr);
  if (c) {
    x = c->x;
    y = c->y;
    z = c->z;
  }
  cursor = VMgetArgs(cursor, &x, &y, &z);
  if (VMSeekGuard() || !c) return cursor;
  if (x == c->x && y == c->y && z == c->z) return cursor;
  MarkShown(c);
  c->x = x;
  c->y = y;
  c->z = z;
  return cursor;
}

// The low four mode bits set x, y, z and priority, and the next four add to them. A shown
// character is marked for redraw whatever the mode.
ArgCursor* CPosMRun(ArgCursor* cursor) {
  int32_t chr = -1, mode = 0;
  cursor = VMgetArgs(cursor, &chr, &mode);
  ChrRec* c = ChrSprite(chr);
  int32_t x = c ? c->x : 0, y = c ? c->y : 0, z = c ? c->z : 0, pri = c ? c->priority : 0, num = 0, den = 0;
  cursor = VMgetArgs(cursor, &x, &y, &z, &pri, &num, &den);
  if (VMSeekGuard() || !c) return cursor;
  MarkShown(c);
  if (mode & 1) c->x = x;
  if (mode & 2) c->y = y;
  if (mode & 4) c->z = z;
  if (mode & 8) c->priority = pri;
  // The adding bits are handled after the setting ones, so both can act on one field: mode 17 with
  // x = 10 sets x to 10 and then adds 10, giving 20.
  if (mode & 16) c->x = Add(c->x, x);
  if (mode & 32) c->y = Add(c->y, y);
  if (mode & 64) c->z = Add(c->z, z);
  if (mode & 128) c->priority = Add(c->priority, pri);
  // The zoom fraction does not depend on mode.
  if (num != 0 && den != 0) c->zoom = Ratio(num, den);
  return cursor;
}

ArgCursor* CMoveRun(ArgCursor* cursor) {
  int32_t chr = -1, dx = 0, dy = 0;
  cursor = VMgetArgs(cursor, &chr, &dx, &dy);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  // A move by 0, 0 returns before the redraw mark.
  if (!c || (dx == 0 && dy == 0)) return cursor;
  MarkShown(c);
  c->x = Add(c->x, dx);
  c->y = Add(c->y, dy);
  return cursor;
}

// Source picture and cells.

// (chr, surface): stores a surface slot in one of the record's surface fields,
// marking the character changed when the slot differs.
static ArgCursor* SetSurfaceField(ArgCursor* cursor, int32_t ChrRec::*field) {
  int32_t chr = -1, surf = 0;
  cursor = VMgetArgs(cursor, &chr, &surf);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) {
    if (c->*field != surf) c->changed = 1;
    c->*field = surf;
  }
  return cursor;
}

ArgCursor* CDrawSurfRun(ArgCursor* cursor) { return SetSurfaceField(cursor, &ChrRec::dstSurf); }

ArgCursor* CSurfRun(ArgCursor* cursor) { return SetSurfaceField(cursor, &ChrRec::srcSurf); }

// With only chr given, the corner goes to 0, 0 and the size stays, since w defaults to 0.
ArgCursor* CSrcRun(ArgCursor* cursor) {
  int32_t chr = -1, v[4] = {0, 0, 0, 0};
  cursor = VMgetArgs(cursor, &chr);
  cursor = VMgetInts(cursor, v);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) StoreSrc(c, v[0], v[1], v[2], v[3]);
  return cursor;
}

// Each value starts as the keep marker, so any one can be changed alone, which CSrc cannot do.
ArgCursor* CSrcCRun(ArgCursor* cursor) {
  int32_t chr = -1, v[6] = {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep};
  cursor = VMgetArgs(cursor, &chr);
  cursor = VMgetInts(cursor, v);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) StoreSrcC(c, v);
  return cursor;
}

ArgCursor* CSrcARun(ArgCursor* cursor) {
  int32_t chr = -1, frames = 0, v[4] = {0, 0, 0, 0};
  cursor = VMgetArgs(cursor, &chr, &frames);
  cursor = VMgetInts(cursor, v);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // A negative frame count cancels a wait under way and stores nothing.
  if (frames < 0) {
    c->waitMs = 0;
    return cursor;
  }
  if (!TimedPass(c, frames)) return cursor;
  StoreSrc(c, v[0], v[1], v[2], v[3]);
  TimedStart(c, frames);
  return cursor;
}

// The timed form of CSrcC: the same waiting as CSrcA, but values left out keep their fields.
ArgCursor* CSrcACRun(ArgCursor* cursor) {
  int32_t chr = -1, frames = 0, v[6] = {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep};
  cursor = VMgetArgs(cursor, &chr, &frames);
  cursor = VMgetInts(cursor, v);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  if (frames < 0) {
    c->waitMs = 0;
    return cursor;
  }
  if (!TimedPass(c, frames)) return cursor;
  StoreSrcC(c, v);
  TimedStart(c, frames);
  return cursor;
}

ArgCursor* CCellRun(ArgCursor* cursor) {
  int32_t chr = -1, cell = 0, surf = -1;
  cursor = VMgetArgs(cursor, &chr, &cell, &surf);
  // The character is checked here because DXGLselectCell is handed its number, not its record.
  if (VMSeekGuard() || !ChrSprite(chr)) return cursor;
  DXGLselectCell(chr, cell, surf);
  return cursor;
}

namespace {

ArgCursor* CellTimed(ArgCursor* cursor, bool fromBase) {
  int32_t chr = -1, cell = 0, frames = 0;
  cursor = VMgetArgs(cursor, &chr, &cell, &frames);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // Done before the wait is tested, so the character follows its base on each pass. Placed after
  // the test, it would catch up only when the cell is stored.
  if (fromBase) SyncFromBase(c);
  // Unlike in CSrcA, a negative frame count does not cancel a wait under way; the countdown goes
  // on.
  if (!TimedPass(c, frames)) return cursor;
  DXGLselectCell(chr, cell, -1);
  TimedStart(c, frames);
  return cursor;
}

}  // namespace

ArgCursor* CCellARun(ArgCursor* cursor) { return CellTimed(cursor, false); }
ArgCursor* CCellABRun(ArgCursor* cursor) { return CellTimed(cursor, true); }

// Scale, colour and blending.

ArgCursor* CReductRun(ArgCursor* cursor) {
  // The default denominator makes value a count of 65536ths: 32768 gives a scale of 0.5 on all
  // three axes.
  int32_t chr = -1, value = 0, den = 65536;
  cursor = VMgetArgs(cursor, &chr, &value, &den);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c || den == 0) return cursor;  // a zero denominator keeps the old scale
  c->scaleX = c->scaleY = c->scaleZ = Ratio(value, den);
  c->changed = 1;
  return cursor;
}

ArgCursor* CReductXYRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  ChrRec* c = ChrSprite(chr);
  int32_t s[3] = {0, 0, 0}, den = 65536;
  if (c) {
    // Present scales are turned into 65536ths to serve as defaults: 1.5 becomes 98304, and 98304 /
    // 65536 is 1.5 again. They keep an axis as it was only while den is also left at 65536.
    s[0] = LayerTruncMul(65536, c->scaleX);
    s[1] = LayerTruncMul(65536, c->scaleY);
    s[2] = LayerTruncMul(65536, c->scaleZ);
  }
  cursor = VMgetInts(cursor, s);
  cursor = VMgetArgs(cursor, &den);
  if (VMSeekGuard() || !c || den == 0) return cursor;
  c->scaleX = Ratio(s[0], den);
  c->scaleY = Ratio(s[1], den);
  c->scaleZ = Ratio(s[2], den);
  c->changed = 1;
  return cursor;
}

ArgCursor* CToneRun(ArgCursor* cursor) {
  int32_t chr = -1, level = 255;
  cursor = VMgetArgs(cursor, &chr, &level);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // Levels past 255 run brightness back down against white instead of black: 256 gives 255, 300
  // gives 211 and 511 gives 0. The result is not clamped.
  if (level > 255) {
    c->brightness = static_cast<int32_t>(511u - static_cast<uint32_t>(level));
    c->toneColour = 0xFFFFFF;
  } else {
    c->brightness = level;
    c->toneColour = 0;
  }
  c->changed = 1;
  return cursor;
}

// Stores both values as given, without CTone's folding of levels above 255.
ArgCursor* CToneCRun(ArgCursor* cursor) {
  int32_t chr = -1, colour = 0, brightness = 255;
  cursor = VMgetArgs(cursor, &chr, &colour, &brightness);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) {
    c->toneColour = static_cast<uint32_t>(colour);
    c->brightness = brightness;
    c->changed = 1;
  }
  return cursor;
}

// Selects blend mode 1 even at the default level of 256; CAlphaM with mode 0 is the way back to
// mode 0.
ArgCursor* CAlphaRun(ArgCursor* cursor) {
  int32_t chr = -1, level = 256;
  cursor = VMgetArgs(cursor, &chr, &level);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) {
    c->level = level;
    c->blendMode = 1;
    c->changed = 1;
  }
  return cursor;
}

ArgCursor* CAlphaMRun(ArgCursor* cursor) {
  int32_t chr = -1, level = 256, mode = 0;
  cursor = VMgetArgs(cursor, &chr, &level, &mode);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) {
    // Modes other than 1 to 3 switch blending off, and the level given is then ignored.
    if (mode >= 1 && mode <= 3) {
      c->level = level;
      c->blendMode = mode;
    } else {
      c->level = 256;
      c->blendMode = 0;
    }
    c->changed = 1;
  }
  return cursor;
}

ArgCursor* CCKeyRun(ArgCursor* cursor) {
  // Leaving the key out stores kNoColourKey, the value a newly made character starts with.
  int32_t chr = -1, key = static_cast<int32_t>(kNoColourKey);
  cursor = VMgetArgs(cursor, &chr, &key);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) c->colourKey = static_cast<uint32_t>(key);
  return cursor;
}

ArgCursor* CDrawModeRun(ArgCursor* cursor) {
  int32_t chr = -1, bits = 0, op = -1;
  cursor = VMgetArgs(cursor, &chr, &bits, &op);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  MarkShown(c);
  const uint32_t b = static_cast<uint32_t>(bits);
  // From drawBits 6, op 1 with bits 1 gives 7, op 2 with bits 2 gives 4, and op 3 with bits 2
  // gives 2. An op not listed leaves the bits alone.
  switch (op) {
    case 0: c->drawBits = b; break;
    case 1: c->drawBits |= b; break;
    case 2: c->drawBits &= ~b; break;
    case 3: c->drawBits &= b; break;
    case 255:
      // For op 255, bits is the number of the register that receives the value, not a mask.
      if (int32_t* out = RegSlot(bits)) *out = static_cast<int32_t>(c->drawBits);
      break;
    default: break;
  }
  return cursor;
}

ArgCursor* CShowRun(ArgCursor* cursor) {
  int32_t chr = -1, on = 1;
  cursor = VMgetArgs(cursor, &chr, &on);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  // Showing what is already shown is dropped here, so it causes no redraw.
  if (c && c->shown != on) {
    c->shown = on;
    c->changed = 1;
  }
  return cursor;
}

ArgCursor* CUpdateRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  // Marks the character even when it is hidden, unlike MarkShown.
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) c->changed = 1;
  return cursor;
}

ArgCursor* CRedrawRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  return cursor;
}

ArgCursor* CGroupRun(ArgCursor* cursor) {
  // The default of -1 has all 32 bits set, so the character matches any mask except 0 in
  // ChrShowGroupMask.
  int32_t chr = -1, out = -1, in = -1;
  cursor = VMgetArgs(cursor, &chr, &out, &in);
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) {
    c->outMask = static_cast<uint32_t>(out);
    c->inMask = static_cast<uint32_t>(in);
  }
  return cursor;
}

ArgCursor* COvlRun(ArgCursor* cursor) {
  int32_t chr = -1, mode = 0, follow = 0;
  cursor = VMgetArgs(cursor, &chr, &mode, &follow);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  // Modes 0, 1 and 2 become kinds 0, 2 and 3. Another mode changes nothing, and followChr is
  // written for mode 2 alone.
  if (mode == 0) {
    c->kind = 0;
  } else if (mode == 1) {
    c->kind = 2;
  } else if (mode == 2) {
    c->kind = 3;
    c->followChr = follow;
  }
  return cursor;
}

// The defaults equal the table's entry 0, so giving only chr returns a character to the full 800
// by 600 area without adding an entry.
ArgCursor* CClipRun(ArgCursor* cursor) {
  int32_t chr = -1, v[4] = {0, 0, 800, 600};
  cursor = VMgetArgs(cursor, &chr);
  cursor = VMgetInts(cursor, v);
  if (VMSeekGuard() || chr < 0 || chr >= kChrMain) return cursor;
  ClipRectSlot(chr, DXGLRect{v[0], v[1], v[2], v[3]});
  return cursor;
}

// Effects.

ArgCursor* CExtDrawRun(ArgCursor* cursor) {
  int32_t chr = -1, kind = -1;
  cursor = VMgetArgs(cursor, &chr, &kind);
  if (VMSeekGuard()) return cursor;
  // A missing character is not an error yet: with kind -1 it selects ExtPrmPurge instead of
  // freeing one character's parameters.
  ChrRec* c = ChrSprite(chr);
  if (kind == -1) {
    if (!c) {
      ExtPrmPurge();
      return cursor;
    }
    c->prmRec = ExtPrmFree(static_cast<uint32_t>(c->prmRec));
    c->effect = 0;
    c->changed = 1;
    return cursor;
  }
  // Kinds past the kernel table's 48 effects would reach beyond it.
  if (!c || kind < 0 || kind > 47) return cursor;
  c->prmRec = ExtPrmAlloc(chr);
  // Stored one higher, because 0 means no effect: kinds 0-47 become 1-48.
  c->effect = kind + 1;
  c->changed = 1;
  return cursor;
}

ArgCursor* CExtPrmRun(ArgCursor* cursor) {
  int32_t chr = -1, k = 0, value = 0, op = 0;
  cursor = VMgetArgs(cursor, &chr, &k, &value, &op);
  ChrRec* c = ChrSpriteUnlessSeeking(chr);
  if (!c) return cursor;
  const uint32_t rec = static_cast<uint32_t>(c->prmRec);
  // Op 255 reads a parameter into the register numbered by value, giving 0 when the character has
  // no parameter record. It returns before the redraw mark, since nothing was altered.
  if (op == 255) {
    if (int32_t* out = RegSlot(value)) *out = rec ? ExtPrmOp(rec, k, 0, 255) : 0;
    return cursor;
  }
  if (rec == 0) return cursor;
  ExtPrmOp(rec, k, value, static_cast<uint32_t>(op));
  c->changed = 1;
  return cursor;
}

// Copies and work words.

ArgCursor* CSyncBRun(ArgCursor* cursor) {
  int32_t chr = -1;
  cursor = VMgetArgs(cursor, &chr);
  // Does once what CCellAB does on each of its passes.
  if (ChrRec* c = ChrSpriteUnlessSeeking(chr)) SyncFromBase(c);
  return cursor;
}

ArgCursor* CCopyRun(ArgCursor* cursor) {
  int32_t dst = -1, src = -1;
  cursor = VMgetArgs(cursor, &dst, &src);
  ChrRec* d = ChrSprite(dst);
  const ChrRec* s = ChrSprite(src);
  // A copy onto itself is refused, as memcpy must not be given overlapping blocks.
  if (!d || !s || d == s) return cursor;
  auto* df = reinterpret_cast<int32_t*>(d);
  const auto* sf = reinterpret_cast<const int32_t*>(s);
  // The same two runs of words as in SpriteWords, so the two have to change together. Fields 23-27
  // and those past 38 stay the destination's own.
  std::memcpy(df, sf, 23 * 4);
  std::memcpy(df + 28, sf + 28, 11 * 4);
  return cursor;
}

ArgCursor* CCopyRegRun(ArgCursor* cursor) {
  int32_t reg = -1, chr = -1;
  cursor = VMgetArgs(cursor, &reg, &chr);
  const ChrRec* c = ChrSprite(chr);
  // All 34 words must fit: the last goes to register reg + 33, which has to lie below kRegCount.
  if (!c || reg < 0 || reg + 33 >= kRegCount) return cursor;
  SpriteWords(c, &Reg[reg]);
  return cursor;
}

ArgCursor* CWrkRun(ArgCursor* cursor) {
  int32_t chr = -1, index = 0, value = 0, op = 0;
  cursor = VMgetArgs(cursor, &chr, &index, &value, &op);
  if (VMSeekGuard()) return cursor;
  // A negative chr means the running task's character. CurTaskChr may itself be negative, hence
  // the second test below.
  if (chr < 0) chr = CurTaskChr;
  if (chr < 0 || chr >= kChrCount || !ChrTable[chr] || index < 0 || index > 3) return cursor;
  RegFieldOp(&ChrTable[chr]->work[index], value, op);
  return cursor;
}

ArgCursor* CLWrkRun(ArgCursor* cursor) {
  int32_t chr = -1, index = 0, value = 0, op = 0;
  cursor = VMgetArgs(cursor, &chr, &index, &value, &op);
  if (VMSeekGuard()) return cursor;
  if (chr < 0) chr = CurTaskChr;
  // Checks only the row and column of LocalVar; unlike CWrk, it does not ask that the character
  // exists.
  if (chr < 0 || chr >= kLocalVarRows || index < 0 || index >= kLocalVarCount) return cursor;
  RegFieldOp(&LocalVar[chr][index], value, op);
  return cursor;
}

// Enters the commands in the command table. A new command needs a line here for scripts to reach
// it by name.
void CharacterBindCommands() {
  struct Binding {
    const char* name;
    CmdRunFn run;
  };
  static const Binding kBindings[] = {
      {"CInit", CInitRun},         {"CChk", CChkRun},           {"CAChk", CAChkRun},
      {"CMake", CMakeRun},         {"CMakeZ", CMakeZRun},       {"CErase", CEraseRun},
      {"ChangeZ", ChangeZRun},     {"CPos", CPosRun},           {"CPosZ", CPosZRun},
      {"CPosM", CPosMRun},         {"CMove", CMoveRun},         {"CDrawSurf", CDrawSurfRun},
      {"CSurf", CSurfRun},         {"CSrc", CSrcRun},           {"CSrcC", CSrcCRun},
      {"CSrcA", CSrcARun},         {"CSrcAC", CSrcACRun},       {"CCell", CCellRun},
      {"CCellA", CCellARun},       {"CCellAB", CCellABRun},     {"CReduct", CReductRun},
      {"CReductXY", CReductXYRun}, {"CTone", CToneRun},         {"CToneC", CToneCRun},
      {"CAlpha", CAlphaRun},       {"CAlphaM", CAlphaMRun},     {"CCKey", CCKeyRun},
      {"CDrawMode", CDrawModeRun}, {"CShow", CShowRun},         {"CUpdate", CUpdateRun},
      {"CRedraw", CRedrawRun},     {"CGroup", CGroupRun},       {"COvl", COvlRun},
      {"CClip", CClipRun},         {"CExtDraw", CExtDrawRun},   {"CExtPrm", CExtPrmRun},
      {"CSyncB", CSyncBRun},       {"CCopy", CCopyRun},         {"CCopyReg", CCopyRegRun},
      {"CWrk", CWrkRun},           {"CLWrk", CLWrkRun},
  };
  for (const Binding& b : kBindings) CmdBindRun(b.name, b.run);
}
