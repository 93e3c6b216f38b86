/*
 * Plays lists of steps that load, tint, move and fade pictures on a target block of words: a
 * sprite record, a character's local variables or a run of registers. Scripts fill step records
 * and bindings through AutoDBCtrlRun; a start copies a list into a free slot, and AutoDBUpdate
 * advances running slots through RunSlot. State bits steer a slot: Resolve refreshes the cached
 * pointers in Views, Capture takes a move's starting point, Finish ends the current step. Views is
 * derived data, so snapshots leave it out and have it looked up again after loading.
 */
#include "sim/autodb.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "graphics/layer.h"
#include "graphics/loader.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "graphics/thumbnail.h"
#include "saves/file_table.h"
#include "saves/global_save.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "script/trig.h"
#include "sim/data_tables.h"

namespace {

// Resolved slots point into this table, so a changed record takes effect on their next frame,
// while a changed binding is not noticed until the next Resolve.
AutoDBRec Records[kAutoDBRecords];
AutoDBBind Bindings[kAutoDBBindings];
AutoDBSlot Slots[kAutoDBSlots];

constexpr int32_t kScreenW = 800, kScreenH = 600;

// Words of a target block, read and written as character sprite fields.
enum : int {
  // A kind 0x10 binding lays these indexes over ChrRec itself, so they must keep step with its
  // field layout. The two scale words hold float bits, read with F and written with FW.
  kWSrcSurf = 3, kWX = 6, kWY = 7, kWZ = 8, kWPriority = 9, kWSrcX = 11, kWSrcY = 12, kWSrcW = 13,
  kWSrcH = 14, kWOriginX = 15, kWOriginY = 16, kWScaleX = 17, kWScaleY = 18, kWShown = 23,
  kWChanged = 24, kWWork0 = 33, kWWork1 = 34,
};
constexpr int kTargetWords = 35;  // the operations touch words 3-34

// What the last resolution of a slot found; never saved.
struct ResolvedView {
  int32_t* words;      // target block, or null for none
  const ChrRec* chr;   // the character the block belongs to (kinds 0x10, 0x11), to notice a free
  int32_t chrIndex;
  const AutoDBRec* rec;
  int32_t length;
};
ResolvedView Views[kAutoDBSlots];

// These four helpers go through unsigned types so that overflow wraps instead of being undefined.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t AddW(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Truncating division; a divisor of 0 gives 0, and INT32_MIN / -1 wraps.
int32_t Div(int32_t a, int32_t b) { return b == 0 ? 0 : Wrap(int64_t{a} / b); }
// Converting NaN or an out-of-range double to int32_t is undefined, so NaN gives 0 and the rest
// clamp.
int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
float F(int32_t w) { return std::bit_cast<float>(w); }
int32_t FW(float f) { return std::bit_cast<int32_t>(f); }

bool ListEnd(const AutoDBSlot& s, int i) { return i >= kAutoDBSteps || s.records[i] < 0; }

// Turns the slot's binding and current step into direct pointers. Kind 0 needs a whole target
// block inside the registers; kinds 0x10 and 0x11 need a live character. Whatever does not fit
// leaves its pointer null, which Target then reports as no target. The Resolve bit is cleared even
// then, so a failed lookup is not retried until something sets the bit again.
void Resolve(int slot) {
  AutoDBSlot& s = Slots[slot];
  ResolvedView& v = Views[slot];
  v = ResolvedView{};
  if (s.binding >= 0 && s.binding < kAutoDBBindings) {
    const AutoDBBind& b = Bindings[s.binding];
    if (b.kind == 0 && b.index >= 0 && b.index + kTargetWords <= kRegCount) {
      v.words = &Reg[b.index];
    } else if ((b.kind == 0x10 || b.kind == 0x11) && ChrSprite(b.index)) {
      v.chr = ChrTable[b.index];
      v.chrIndex = b.index;
      v.words = b.kind == 0x10 ? reinterpret_cast<int32_t*>(ChrTable[b.index]) : LocalVar[b.index];
    }
  }
  if (s.step >= 0 && s.step < kAutoDBSteps && s.records[s.step] >= 0 && s.records[s.step] < kAutoDBRecords) {
    v.rec = &Records[s.records[s.step]];
    v.length = s.lengths[s.step];
  }
  s.state &= ~kAutoDBResolve;
}

// The target block, or null when there is none or its character was freed.
int32_t* Target(int slot) {
  ResolvedView& v = Views[slot];
  if (!v.words || !v.rec) return nullptr;
  // The character can be freed while the slot runs; comparing with the table keeps a stale pointer
  // from being written through.
  if (v.chr && ChrTable[v.chrIndex] != v.chr) return nullptr;
  return v.words;
}

// Early end of a timed step. Each flag enables its own test, and one that holds is enough; with no
// flag set the step runs its full length.
bool FinishCondition(int32_t flags) {
  if ((flags & kAutoDBEndOnAction) && ActionWords.Down != 0) return true;
  if ((flags & kAutoDBEndOnSkip) && (SkipWord & 0x400)) return true;
  if ((flags & kAutoDBEndWithoutEffects) && IGblValRead(25) < 1) return true;
  return false;
}

void Hide(int32_t* t) {
  t[kWShown] = 0;
  t[kWChanged] = 1;
}

// Offsets of a character picture: record `record` of the "ch_pos" table in the
// table slot, loaded there when the slot has no such record yet.
bool PositionRecord(int32_t tableSlot, int32_t record, int32_t out[16]) {
  const uint8_t* cell = TblCell(tableSlot, &record);
  if (!cell) {
    int32_t dims[1] = {0};
    TblLoad(tableSlot, "ch_pos", 0, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, dims);
    cell = TblCell(tableSlot, &record);
  }
  if (!cell) return false;
  std::memcpy(out, cell, 16 * sizeof(int32_t));
  return true;
}

// Puts picture p3 on the target's surface and resets its source rectangle, origin and work words.
// A number below 1000, or a picture that fails to load, hides the target instead of leaving the
// old picture up.
void LoadPicture(int32_t* t, const AutoDBRec& r) {
  const int32_t n = r.p[3];
  if (n / 1000 < 1) return Hide(t);
  char name[16];
  std::snprintf(name, sizeof name, "ch%05d", n);
  if (!DXGLloadSurf(t[kWSrcSurf], name, 1, r.p[4])) {
    std::fprintf(stderr, "AutoDBCtrl: picture \"%s\" could not be loaded into surface %d; the stand is hidden\n",
                 name, t[kWSrcSurf]);
    return Hide(t);
  }
  const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(t[kWSrcSurf]));
  const int32_t w = s ? s->width : 0, h = s ? s->height : 0;
  t[kWSrcX] = 0;
  t[kWSrcY] = 0;
  t[kWSrcW] = w;
  t[kWSrcH] = h;
  int32_t pos[16];
  if (PositionRecord(r.p[1], n / 1000, pos)) {
    // The record holds four groups of four words: origin x and y, then the two work words that
    // MoveToDest uses as its centre. For n = 12057 the record is 12 and n % 100 is 57, so g is 2
    // or 3 and the group starts at word 8 or 12.
    const int g = (t[kWZ] < r.p[1] ? 1 : 0) + (n % 100 >= 50 ? 2 : 0);
    t[kWOriginX] = pos[4 * g];
    t[kWOriginY] = pos[4 * g + 1];
    t[kWWork0] = pos[4 * g + 2];
    t[kWWork1] = pos[4 * g + 3];
  } else {
    t[kWOriginX] = w / 2;
    t[kWOriginY] = h / 2;
    t[kWWork0] = kScreenW / 2;
    t[kWWork1] = kScreenH / 2;
  }
  t[kWShown] = 1;
  t[kWChanged] = 1;
}

void AddPart(int32_t* t, const AutoDBRec& r) {
  const int32_t n = r.p[1];
  if (n / 1000 < 1) return;
  int32_t x = 0, y = 0;
  // The part's offset comes from the file table entry whose word 2 is the picture number; without
  // such an entry the part goes to (0, 0).
  for (const FileTableEntry& e : FileTable) {
    if (e.key && e.valuesA[0] == 5 && static_cast<int32_t>(e.valuesA[2]) == n) {
      x = static_cast<int32_t>(e.valuesA[6]);
      y = static_cast<int32_t>(e.valuesA[7]);
      break;
    }
  }
  char name[16];
  std::snprintf(name, sizeof name, "ch%05d", n);
  if (!DXGLloadSurfAdd(t[kWSrcSurf], x, y, name, 1, 0xFF00FF00u, r.p[2]))
    std::fprintf(stderr, "AutoDBCtrl: part picture \"%s\" could not be added to surface %d\n", name, t[kWSrcSurf]);
  t[kWChanged] = 1;
}

// Tone curves over the target's picture in place. p3-p6 hold the knees, the
// values at 0, at the knee and at 255 of the three curve groups: group 0 in
// bits 16-23, group 1 in bits 8-15, group 2 in bits 0-7.
void FilterPicture(int32_t* t, const AutoDBRec& r) {
  // With p3 = 0x102030, the first value of groups 0, 1 and 2 becomes 0x10, 0x20 and 0x30.
  int32_t values[12];
  for (int g = 0; g < 3; ++g)
    for (int j = 0; j < 4; ++j) values[4 * g + j] = (r.p[3 + j] >> (16 - 8 * g)) & 0xFF;
  ColFilterCore(t[kWSrcSurf], t[kWSrcSurf], r.p[1], r.p[2], values);
  t[kWChanged] = 1;
}

// A focal length of 0 counts as 1: the capture divides by it.
int32_t Focal(int32_t f) { return f == 0 ? 1 : f; }

void Capture(AutoDBSlot& s, const int32_t* t, int32_t f, int32_t cx, int32_t cy) {
  f = Focal(f);
  // Undoes the projection that Apply makes, so a move can blend in perspective space. With f =
  // 500, cx = 400, x = 500 and depth 1000 this gives (500 - 400) * 1000 / 500 = 200, and a scale
  // of 1.0 is kept as 2.0.
  s.from[0] = Div(Mul(Sub(t[kWX], cx), t[kWZ]), f);
  s.from[1] = Div(Mul(Sub(t[kWY], cy), t[kWZ]), f);
  s.from[2] = t[kWZ];
  s.from[3] = t[kWPriority];
  s.fromScale[0] = static_cast<float>(t[kWZ]) * F(t[kWScaleX]) / static_cast<float>(f);
  s.fromScale[1] = static_cast<float>(t[kWZ]) * F(t[kWScaleY]) / static_cast<float>(f);
}

void Linear(const AutoDBSlot& s, const int32_t dest[4], int32_t c, int32_t L, bool rounded, int32_t cur[4]) {
  for (int i = 0; i < 4; ++i) {
    // Weighted mean of start and destination. From 0 to 10 with L = 4 and c = 1 the sum is 10,
    // which divides to 2; with rounding, L / 2 is added first and 12 / 4 gives 3. Callers handle L
    // = 0 themselves.
    int32_t v = AddW(Mul(Sub(L, c), s.from[i]), Mul(c, dest[i]));
    if (rounded) v = AddW(v, L / 2);
    cur[i] = Div(v, L);
  }
}

// Places the target at a point of perspective space seen from focal length f
// about (cx, cy). A depth below `nearest` (and always a depth of 0, which
// would divide by nothing) only clears the scales.
void Apply(const AutoDBSlot& s, int32_t* t, const int32_t cur[4], int32_t f, int32_t cx, int32_t cy,
           int32_t nearest) {
  if (cur[2] < nearest || cur[2] == 0) {
    t[kWScaleX] = FW(0.0f);
    t[kWScaleY] = FW(0.0f);
    return;
  }
  // Continuing the example in Capture: a stored x of 200 at depth 2000 lands at 200 * 500 / 2000 +
  // 400 = 450, and the scale becomes 500 * 2.0 / 2000 = 0.5.
  t[kWX] = AddW(Div(Mul(cur[0], f), cur[2]), cx);
  t[kWY] = AddW(Div(Mul(cur[1], f), cur[2]), cy);
  t[kWZ] = cur[2];
  t[kWPriority] = cur[3];
  t[kWScaleX] = FW(static_cast<float>(f) * s.fromScale[0] / static_cast<float>(cur[2]));
  t[kWScaleY] = FW(static_cast<float>(f) * s.fromScale[1] / static_cast<float>(cur[2]));
}

void MoveAboutScreen(AutoDBSlot& s, int32_t* t, const AutoDBRec& r, int32_t c, int32_t L) {
  const int32_t f = r.p[1];
  const int32_t dest[4] = {r.p[3], r.p[4], r.p[5], r.p[6]};
  int32_t cur[4];
  if (L == 0) {
    std::memcpy(cur, dest, sizeof cur);
  } else {
    Linear(s, dest, c, L, false, cur);
  }
  // This overwrites the first four words of s.dest, so a destination set by an earlier 0x2010 step
  // does not survive a 0x1010 step.
  std::memcpy(s.dest, cur, sizeof cur);
  Apply(s, t, cur, f, kScreenW / 2, kScreenH / 2, INT32_MIN);
}

void MoveToDest(AutoDBSlot& s, int32_t* t, const AutoDBRec& r, int32_t c, int32_t L) {
  // A 0x2010 step earlier in the list copies p1-p5 here: the focal length first, then x, y, depth
  // and priority.
  const int32_t f = s.dest[0];
  const int32_t* dest = &s.dest[1];
  int32_t cur[4];
  if (L == 0) {
    std::memcpy(cur, dest, sizeof cur);
  } else if (r.p[1] == 1 || r.p[1] == 0x10) {
    // Cosine ease with a 16.16 weight: e is 0 at c = 0, 32768 halfway and 65536 at c = L, so the
    // move starts and stops gently. The blend below works in 32 bits, so start and destination
    // values must fit in 16 signed bits.
    const int32_t e = (65537 - CosFx(Div(Mul(c, 32768), L))) >> 1;
    for (int i = 0; i < 4; ++i)
      cur[i] = AddW(AddW(Mul(dest[i], e), 32768), Mul(s.from[i], 65536 - e)) >> 16;
    if (r.p[1] == 0x10) {
      // Mode 0x10 bends the path into an arc: the offset from the midpoint turns through half a
      // circle, from the start at theta 0 to the destination at pi. The sideways bulge is radius *
      // p2 / p3 + p4; a p2 / p3 of 1 with p4 = 0 gives a half circle, and zero for both terms a
      // straight line. Depth and priority keep the eased values from above.
      const double mx = (s.from[0] + static_cast<double>(dest[0])) / 2, my = (s.from[1] + static_cast<double>(dest[1])) / 2;
      const double radius = std::hypot(s.from[0] - static_cast<double>(dest[0]), s.from[1] - static_cast<double>(dest[1])) / 2;
      const double theta = c * 3.14159265358979323846 / L;
      if (radius > 0) {
        const double ax = s.from[0] - mx, ay = s.from[1] - my;
        const double ratio = r.p[3] == 0 ? 0.0 : static_cast<double>(r.p[2]) / r.p[3];
        const double h = std::sin(theta) * (ratio + r.p[4] / radius);
        cur[0] = Trunc(std::cos(theta) * ax - h * ay + mx + 0.5);
        cur[1] = Trunc(std::cos(theta) * ay + h * ax + my + 0.5);
      } else {
        // Start and destination coincide, so there is no direction to bulge from. The target
        // swings out by p4 and back again, with p5 giving the direction in 1/65536 turns; p5 = 0
        // goes along +y for a positive p4.
        const double phi = r.p[5] * 2 * 3.14159265358979323846 / 65536;
        cur[0] = Trunc(mx - r.p[4] * std::sin(theta) * std::sin(phi) + 0.5);
        cur[1] = Trunc(my + r.p[4] * std::sin(theta) * std::cos(phi) + 0.5);
      }
    }
  } else {
    Linear(s, dest, c, L, true, cur);
  }
  Apply(s, t, cur, Focal(f), t[kWWork0], t[kWWork1], 1);
}

bool ListHasFade(const AutoDBSlot& s) {
  for (int i = 0; !ListEnd(s, i); ++i)
    if (s.records[i] < kAutoDBRecords && Records[s.records[i]].op == 0x1020) return true;
  return false;
}

// Copies the current page into a picture shown above the scene, which TimedFrame then fades out.
// There is one surface and one character for it, so a slot leaves the work to a later running slot
// of the same update whose list also has a fade.
void MakeFade(int slot, int lastSlot) {
  for (int k = slot + 1; k <= lastSlot; ++k)
    if ((Slots[k].state & kAutoDBRunning) && ListHasFade(Slots[k])) return;
  DXGLmakeSurf(kAutoDBFadeSurf, kScreenW, kScreenH, 1);
  const DXGLRect whole = {0, 0, kScreenW, kScreenH};
  DXGLcopy(kSurfPage, &whole, kAutoDBFadeSurf, &whole, kNoColourKey);
  if (ChrRec* c = ChrAlloc(kAutoDBFadeChr)) {
    c->srcSurf = kAutoDBFadeSurf;
    c->x = c->y = c->z = 0;
    c->priority = 990;
    c->zoom = 1.0f;
    c->srcX = 0;
    c->srcY = 0;
    c->srcW = kScreenW;
    c->srcH = kScreenH;
    c->originX = c->originY = 0;
    c->level = 256;
    c->blendMode = 1;
    c->scaleX = c->scaleY = c->scaleZ = 1.0f;
    c->brightness = 255;
    c->toneColour = 0;
    c->colourKey = kNoColourKey;
    c->shown = 1;
    c->changed = 1;
    OverlayMode = 1;
    FullRedraw = 1;
  }
  // Set even when ChrAlloc gave null, because the surface exists by now and ReleaseFade acts only
  // with this bit set.
  Slots[slot].state |= kAutoDBBegun;
}

void ReleaseFade(AutoDBSlot& s) {
  if (!(s.state & kAutoDBBegun)) return;
  ChrFree(kAutoDBFadeChr);
  DXGLreleaseSurf(kAutoDBFadeSurf);
  OverlayMode = 0;
  FullRedraw = 1;
  s.state &= ~kAutoDBBegun;
}

void TimedFrame(int slot, int lastSlot, int32_t* t, const AutoDBRec& r) {
  AutoDBSlot& s = Slots[slot];
  const int32_t flags = r.p[0], L = Views[slot].length;
  // The start must be read before the step first moves the target, since Apply overwrites the same
  // words. Each move captures about the same centre it later projects from.
  if (s.state & kAutoDBCapture) {
    if (r.op == 0x1010) Capture(s, t, r.p[1], kScreenW / 2, kScreenH / 2);
    if (r.op == 0x2011) Capture(s, t, s.dest[0], t[kWWork0], t[kWWork1]);
  }
  s.state &= ~kAutoDBCapture;
  if (FinishCondition(flags)) s.state |= kAutoDBFinish;
  // Fast steps skip to the last frame: the count below turns L - 1 into L, so the step draws its
  // end state in this update.
  if (s.state & kAutoDBFast) s.counter = Sub(L, 1);
  if (s.counter == 0) {
    if (r.op == 0x1020) {
      MakeFade(slot, lastSlot);
    } else {
      s.state |= kAutoDBBegun;
    }
  }
  // Counting comes before drawing: with L = 3 the frames show 1/3, 2/3 and 3/3 of the way, and the
  // third ends the step. A finished step stays where it is unless ShowEnd sends it to its end
  // state.
  if (!(s.state & kAutoDBFinish)) s.counter = AddW(s.counter, 1);
  if ((flags & kAutoDBShowEnd) && (s.state & kAutoDBFinish)) s.counter = L;
  const int32_t c = s.counter;
  if (r.op == 0x1010) MoveAboutScreen(s, t, r, c, L);
  if (r.op == 0x2011) MoveToDest(s, t, r, c, L);
  if (r.op == 0x1020) {
    if (ChrRec* fade = ChrTable[kAutoDBFadeChr]) {
      // For L = 10 the level is 229 on the first frame and 0 on the tenth.
      fade->level = L < 1 ? 0 : Div(Mul(Sub(L, c), 255), L);
      fade->changed = 1;
    }
  }
  t[kWChanged] = 1;
  if (!(flags & kAutoDBHold) && c >= L) {
    if (r.op == 0x1020) ReleaseFade(s);
    s.state &= ~kAutoDBBegun;
  }
}

void InstantFrame(AutoDBSlot& s, int32_t* t, const AutoDBRec& r) {
  s.state &= ~kAutoDBCapture;
  // Picture operations must happen once per step, as adding a part or filtering in place again
  // would build on the earlier result.
  if (s.counter != 0) return;
  switch (r.op) {
    case 0x2000: LoadPicture(t, r); break;
    case 0x2001: AddPart(t, r); break;
    case 0x100f: FilterPicture(t, r); break;
    case 0x2010: std::memcpy(s.dest, &r.p[1], sizeof s.dest); break;
  }
  s.state |= kAutoDBBegun | kAutoDBFinish;
}

// One update of one slot. A step that ends hands over to the next within the same call, so a run
// of instant steps and the first frame of a following move appear together. The loop leaves as
// soon as a step is unfinished or the list is over.
void RunSlot(int slot, int lastSlot) {
  AutoDBSlot& s = Slots[slot];
  for (int chain = 0; chain <= kAutoDBSteps && (s.state & kAutoDBRunning); ++chain) {
    if (s.state & kAutoDBResolve) Resolve(slot);
    int32_t* t = Target(slot);
    // Without a target the slot stays running but makes no progress; a new Resolve can bring it
    // back.
    if (!t) return;
    const AutoDBRec& r = *Views[slot].rec;
    const int32_t flags = r.p[0], L = Views[slot].length;
    switch (r.op) {
      case 0x1010:
      case 0x1020:
      case 0x2011: TimedFrame(slot, lastSlot, t, r); break;
      case 0x2000:
      case 0x2001:
      case 0x100f:
      case 0x2010:
        InstantFrame(s, t, r);
        if ((flags & kAutoDBShowEnd) && (s.state & kAutoDBFinish)) s.counter = L;
        break;
      default:
        // An op with no case here ends at once, so the list moves on past it.
        s.state &= ~kAutoDBCapture;
        s.state |= kAutoDBFinish;
        break;
    }
    if (!(s.state & kAutoDBFinish) && s.counter >= L) {
      // A hold step does not end by its length. With Wrap its counter starts over, so for L = 60 a
      // count of 60 becomes 0; L below 1 is kept away from the modulo.
      if (!(flags & kAutoDBHold)) {
        s.state |= kAutoDBFinish;
      } else if (flags & kAutoDBWrap) {
        s.counter = L < 1 ? 0 : s.counter % L;
      }
    }
    if (!(s.state & kAutoDBFinish)) return;
    ++s.step;
    if (s.step < kAutoDBSteps && s.records[s.step] >= 0) {
      s.state &= ~kAutoDBFinish;
      s.counter = 0;
      // The next step has its own record and length, and its move starts from wherever this one
      // left the target.
      s.state |= kAutoDBCapture | kAutoDBResolve;
      continue;
    }
    AutoDBStop(slot);
    return;
  }
}

// A record number the table holds, else a line for the game maker.
bool RecordsSound(const int32_t records[kAutoDBSteps], const char* what) {
  for (int i = 0; i < kAutoDBSteps && records[i] >= 0; ++i) {
    if (records[i] >= kAutoDBRecords) {
      std::fprintf(stderr, "AutoDBCtrl: %s names step record %d, outside 0-9999; it does not start\n", what,
                   records[i]);
      return false;
    }
  }
  return true;
}

// The checks live here because AutoDBStart stores what it is given. It returns 0 for a refused
// list and also when no slot is free; `what` names the caller in the message.
int32_t StartChecked(int32_t binding, const int32_t records[kAutoDBSteps], const int32_t lengths[kAutoDBSteps],
                     const char* what) {
  if (binding < 0 || binding >= kAutoDBBindings) {
    std::fprintf(stderr, "AutoDBCtrl: %s names binding %d, outside 0-999; it does not start\n", what, binding);
    return 0;
  }
  if (!RecordsSound(records, what)) return 0;
  return AutoDBStart(binding, records, lengths);
}

// Whether the walk of a slot's list up to its end stops at a hold step.
bool ListHolds(const AutoDBSlot& s) {
  for (int i = 0; !ListEnd(s, i); ++i)
    if (s.records[i] < kAutoDBRecords && (Records[s.records[i]].p[0] & kAutoDBHold)) return true;
  return false;
}

// The slots a wait or finish picks: running ones resting on no hold step, or
// with any set, every running one.
bool Picked(int slot, int32_t any) {
  const AutoDBSlot& s = Slots[slot];
  if (!(s.state & kAutoDBRunning)) return false;
  if (any) return true;
  // Looks at the current step alone, unlike ListHolds, which searches the whole list. A step with
  // no usable record counts as not holding.
  const int32_t n = s.step >= 0 && s.step < kAutoDBSteps ? s.records[s.step] : -1;
  return n < 0 || n >= kAutoDBRecords || !(Records[n].p[0] & kAutoDBHold);
}

// Each code packs a field and a value as 100 * field + value, with 99 standing for -1: 305 sets p3
// to 5 and 399 sets it to -1. A negative code ends the list. Fields not named keep what earlier
// calls stored, since the values live in record k itself.
int32_t StandParams(int32_t k, const int32_t* codes, int count) {
  if (k < 0 || k >= kAutoDBSlots) return -1;
  for (int i = 0; i < count && i < 16 && codes[i] >= 0; ++i) {
    const int32_t field = codes[i] / 100;
    int32_t value = codes[i] % 100;
    if (value == 99) value = -1;
    if (field >= 0 && field < 16) Records[k].p[field] = value;
  }
  return 1;
}

// Writes byte by byte, low byte first, so the stored form does not depend on the machine:
// 0x12345678 becomes 78 56 34 12. The pointer moves on with each word.
void PutWord(uint8_t*& out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
  out += 4;
}
uint32_t GetWord(const uint8_t*& in) {
  const uint32_t v = uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
  in += 4;
  return v;
}
int32_t GetInt(const uint8_t*& in) { return static_cast<int32_t>(GetWord(in)); }

}  // namespace

// Takes the first slot that is not running and clears it, so nothing of the previous list carries
// over. Returns 0 when all are busy.
int32_t AutoDBStart(int32_t binding, const int32_t records[kAutoDBSteps], const int32_t lengths[kAutoDBSteps]) {
  for (int k = 0; k < kAutoDBSlots; ++k) {
    AutoDBSlot& s = Slots[k];
    if (s.state & kAutoDBRunning) continue;
    s = AutoDBSlot{};
    Views[k] = ResolvedView{};
    s.binding = binding;
    std::memcpy(s.records, records, sizeof s.records);
    std::memcpy(s.lengths, lengths, sizeof s.lengths);
    s.state = kAutoDBRunning | kAutoDBCapture | kAutoDBResolve;
    return 1;
  }
  return 0;
}

int32_t AutoDBStop(int32_t slot) {
  if (slot < 0 || slot >= kAutoDBSlots) return 0;
  Slots[slot] = AutoDBSlot{};
  Views[slot] = ResolvedView{};
  return 1;
}

// A negative slot means all of them, run in ascending order, so on a shared target the higher slot
// writes last. The first argument is ignored.
int32_t AutoDBUpdate(int32_t, int32_t slot) {
  if (slot >= kAutoDBSlots) return 1;
  const int first = slot < 0 ? 0 : slot, last = slot < 0 ? kAutoDBSlots - 1 : slot;
  for (int k = first; k <= last; ++k)
    if (Slots[k].state & kAutoDBRunning) RunSlot(k, last);
  return 1;
}

int32_t AutoDBSetBind(int32_t i, int32_t kind, int32_t index) {
  if (i < 0 || i >= kAutoDBBindings) return 0;
  Bindings[i] = AutoDBBind{kind, index};
  return 1;
}
int32_t AutoDBGetBind(int32_t out[2], int32_t i) {
  if (!out || i < 0 || i >= kAutoDBBindings) return 0;
  out[0] = Bindings[i].kind;
  out[1] = Bindings[i].index;
  return 1;
}
int32_t AutoDBSetStep(int32_t n, int32_t op, const int32_t params[kAutoDBParams]) {
  if (n < 0 || n >= kAutoDBRecords || !params) return 0;
  Records[n].op = op;
  std::memcpy(Records[n].p, params, sizeof Records[n].p);
  return 1;
}
int32_t AutoDBGetStep(int32_t out[17], int32_t n) {
  if (!out || n < 0 || n >= kAutoDBRecords) return 0;
  out[0] = Records[n].op;
  std::memcpy(out + 1, Records[n].p, sizeof Records[n].p);
  return 1;
}
int32_t AutoDBClear() {
  std::memset(Records, 0, sizeof Records);
  std::memset(Bindings, 0, sizeof Bindings);
  std::memset(Slots, 0, sizeof Slots);
  std::memset(Views, 0, sizeof Views);
  return 1;
}
int32_t AutoDBReset() { return AutoDBClear(); }
// Makes running moves start again from the target's present place while keeping their counters,
// and looks up targets afresh.
int32_t AutoDBMarkAll() {
  for (AutoDBSlot& s : Slots)
    if (s.state & kAutoDBRunning) s.state |= kAutoDBCapture | kAutoDBResolve;
  return 1;
}

uint32_t AutoDBSlotState(int32_t slot) { return slot >= 0 && slot < kAutoDBSlots ? Slots[slot].state : 0; }
// Bits are added to the state; none can be cleared this way.
void AutoDBSetSlotState(int32_t slot, uint32_t bits) {
  if (slot >= 0 && slot < kAutoDBSlots) Slots[slot].state |= bits;
}
const AutoDBSlot* AutoDBSlotOf(int32_t slot) { return slot >= 0 && slot < kAutoDBSlots ? &Slots[slot] : nullptr; }
const AutoDBRec* AutoDBRecOf(int32_t n) { return n >= 0 && n < kAutoDBRecords ? &Records[n] : nullptr; }

// Finish ends just the step a slot is on; RunSlot clears the bit when it goes to the next one.
// This picks lists without a hold step, and AutoDBFinishForLoad those with one.
void AutoDBFinishUnheld() {
  for (AutoDBSlot& s : Slots)
    if ((s.state & kAutoDBRunning) && !ListHolds(s)) s.state |= kAutoDBFinish;
}
void AutoDBFinishForLoad() {
  for (AutoDBSlot& s : Slots)
    if ((s.state & kAutoDBRunning) && ListHolds(s)) s.state |= kAutoDBFinish;
}

// Stores the parameters of stand k, then builds its list from them: up to four pictures, an
// optional extra record, two placing records and a closing one. A negative t stores without
// starting. The result 1 says the parameters were stored, not that a slot started.
int32_t AutoDBStandStart(int32_t t, int32_t k, const int32_t* codes, int count) {
  if (StandParams(k, codes, count) < 0) return -1;
  if (t < 0) return 1;
  const int32_t* q = Records[k].p;
  int32_t list[kAutoDBSteps], lengths[kAutoDBSteps] = {};
  int n = 0;
  // These are record numbers, not ops. With q1 = 2, q2 = 1 and q3 = 7 the first is 2000 + 100 + 50
  // + 7 = 2157.
  for (int i = 0; i < 4 && q[3 + i] >= 0; ++i)
    list[n++] = q[0] == 0 ? 2000 : 1000 * q[1] + 100 * (i + 1) + 50 * q[2] + q[3 + i];
  if (q[7] > 0) list[n++] = 1000 + q[7];
  list[n++] = 1000 + 100 * q[8] + 10 * q[9] + q[10];
  list[n++] = 1900 + q[11];
  // The closing record alone gets a length; the steps before it keep 0 and so do not stretch over
  // frames.
  if (t > 0) {
    lengths[n] = t;
    list[n++] = 1020;
  }
  while (n < kAutoDBSteps) list[n++] = -1;
  StartChecked(k + 50, list, lengths, "a stand start");
  return 1;
}

// Like AutoDBStandStart but without loading pictures: two records, of which the second takes t as
// its length.
int32_t AutoDBStandChange(int32_t t, int32_t k, const int32_t* codes, int count) {
  if (StandParams(k, codes, count) < 0) return -1;
  if (t < 0) return 1;
  const int32_t* q = Records[k].p;
  const int32_t list[kAutoDBSteps] = {1000 + 100 * q[8] + 10 * q[9] + q[10], 1900 + q[11], -1, -1, -1, -1, -1, -1};
  const int32_t lengths[kAutoDBSteps] = {0, t};
  StartChecked(k + 50, list, lengths, "a stand change");
  return 1;
}

// The field order here is the stored format: DecodeStored must read the same order, and
// kAutoDBSnapshotBytes must match the total. Of the bindings and records, the first kAutoDBSlots
// are stored; higher ones are not part of the block.
int32_t AutoDBSnapshotWrite(uint8_t* out, size_t size) {
  if (!out || size < kAutoDBSnapshotBytes) return 0;
  for (const AutoDBSlot& s : Slots) {
    PutWord(out, static_cast<uint32_t>(s.binding));
    for (int32_t r : s.records) PutWord(out, static_cast<uint32_t>(r));
    PutWord(out, static_cast<uint32_t>(s.step));
    for (int32_t l : s.lengths) PutWord(out, static_cast<uint32_t>(l));
    PutWord(out, static_cast<uint32_t>(s.counter));
    for (int32_t f : s.from) PutWord(out, static_cast<uint32_t>(f));
    for (float f : s.fromScale) PutWord(out, std::bit_cast<uint32_t>(f));
    for (int32_t u : s.unused25) PutWord(out, static_cast<uint32_t>(u));
    PutWord(out, s.state);
    for (int32_t d : s.dest) PutWord(out, static_cast<uint32_t>(d));
    for (int32_t u : s.unused33) PutWord(out, static_cast<uint32_t>(u));
  }
  for (int i = 0; i < kAutoDBSlots; ++i) {
    PutWord(out, static_cast<uint32_t>(Bindings[i].kind));
    PutWord(out, static_cast<uint32_t>(Bindings[i].index));
  }
  for (int i = 0; i < kAutoDBSlots; ++i) {
    PutWord(out, static_cast<uint32_t>(Records[i].op));
    for (int32_t p : Records[i].p) PutWord(out, static_cast<uint32_t>(p));
  }
  return 1;
}

namespace {

// A stored block decoded whole, before anything live changes.
struct StoredTables {
  AutoDBSlot slots[kAutoDBSlots];
  AutoDBBind binds[kAutoDBSlots];
  AutoDBRec recs[kAutoDBSlots];
};

// Decodes the block; false when a running slot names a binding, step or
// record the tables do not have.
bool DecodeStored(const uint8_t* in, StoredTables& t) {
  for (AutoDBSlot& s : t.slots) {
    s.binding = GetInt(in);
    for (int32_t& r : s.records) r = GetInt(in);
    s.step = GetInt(in);
    for (int32_t& l : s.lengths) l = GetInt(in);
    s.counter = GetInt(in);
    for (int32_t& f : s.from) f = GetInt(in);
    for (float& f : s.fromScale) f = std::bit_cast<float>(GetWord(in));
    for (int32_t& u : s.unused25) u = GetInt(in);
    s.state = GetWord(in);
    for (int32_t& d : s.dest) d = GetInt(in);
    for (int32_t& u : s.unused33) u = GetInt(in);
    // Idle slots are not checked, as their fields are not used until a start resets them. The test
    // comes after all the slot's words are read, so skipping it keeps the input in step.
    if (!(s.state & kAutoDBRunning)) continue;
    if (s.binding < 0 || s.binding >= kAutoDBBindings || s.step < 0 || s.step >= kAutoDBSteps ||
        s.records[s.step] < 0)
      return false;
    for (int i = 0; i < kAutoDBSteps && s.records[i] >= 0; ++i)
      if (s.records[i] >= kAutoDBRecords) return false;
  }
  for (AutoDBBind& b : t.binds) {
    b.kind = GetInt(in);
    b.index = GetInt(in);
  }
  for (AutoDBRec& r : t.recs) {
    r.op = GetInt(in);
    for (int32_t& p : r.p) p = GetInt(in);
  }
  return true;
}

}  // namespace

// Decodes into a local copy first, so a block that is refused leaves the live tables untouched.
int32_t AutoDBSnapshotRead(const uint8_t* in, size_t size) {
  if (!in || size != kAutoDBSnapshotBytes) return 0;
  StoredTables t;
  if (!DecodeStored(in, t)) return 0;
  std::memcpy(Slots, t.slots, sizeof Slots);
  std::memcpy(Bindings, t.binds, sizeof t.binds);
  std::memcpy(Records, t.recs, sizeof t.recs);
  // Cached pointers belong to the state before the load, so they are dropped and looked up again.
  // Capture is not set here: a move saved halfway goes on from its stored starting point.
  std::memset(Views, 0, sizeof Views);
  for (AutoDBSlot& s : Slots)
    if (s.state & kAutoDBRunning) s.state |= kAutoDBResolve;
  return 1;
}

void AutoDBSnapStore(uint8_t* out) { AutoDBSnapshotWrite(out, kAutoDBSnapshotBytes); }
// Decodes without changing live tables. No size is passed, so the caller must supply a full
// kAutoDBSnapshotBytes.
int AutoDBSnapCheck(const uint8_t* in) {
  StoredTables t;
  return in && DecodeStored(in, t) ? 1 : 0;
}
void AutoDBSnapLoad(const uint8_t* in) { AutoDBSnapshotRead(in, kAutoDBSnapshotBytes); }

ArgCursor* AutoDBCtrlRun(ArgCursor* cursor) {
  int32_t r = -1, sub = -1;
  cursor = VMgetArgs(cursor, &r, &sub);
  // A register number out of range drops the result, but the sub-command still runs.
  int32_t* result = r >= 0 && r < kRegCount ? &Reg[r] : nullptr;
  auto put = [&](int32_t v) {
    if (result) *result = v;
  };
  switch (sub) {
    case 0:
    case 0xffff: put(AutoDBClear()); break;
    case 1: put(AutoDBMarkAll()); break;
    case 0x100: {
      int32_t i = -1, kind = -1, index = -1;
      cursor = VMgetArgs(cursor, &i, &kind, &index);
      put(AutoDBSetBind(i, kind, index));
      break;
    }
    case 0x110: {
      int32_t i = -1, pair[2];
      cursor = VMgetArgs(cursor, &i);
      if (r >= 0 && r <= kRegCount - 2 && AutoDBGetBind(pair, i)) {
        Reg[r] = pair[0];
        Reg[r + 1] = pair[1];
      }
      break;
    }
    case 0x200: {
      int32_t n = -1, op = -1, params[kAutoDBParams];
      for (int32_t& p : params) p = -1;
      cursor = VMgetArgs(cursor, &n, &op);
      cursor = VMgetInts(cursor, params);
      put(AutoDBSetStep(n, op, params));
      break;
    }
    case 0x210: {
      int32_t n = -1, words[17];
      cursor = VMgetArgs(cursor, &n);
      if (r >= 0 && r <= kRegCount - 17 && AutoDBGetStep(words, n)) std::memcpy(&Reg[r], words, sizeof words);
      break;
    }
    case 0x300: {
      int32_t v = -1, binding = -1, list[kAutoDBSteps], lengths[kAutoDBSteps] = {};
      for (int32_t& n : list) n = -1;
      cursor = VMgetArgs(cursor, &v, &binding);
      cursor = VMgetInts(cursor, list);
      // Gives v to the last step, found as the one before the first negative entry: for 5, 7, -1
      // the length goes to record 7, while record 5 keeps 0.
      for (int i = 1; i < kAutoDBSteps; ++i) {
        if (list[i] < 0) {
          if (list[i - 1] >= 0) lengths[i - 1] = v;
          break;
        }
      }
      put(StartChecked(binding, list, lengths, "sub-command 0x300"));
      break;
    }
    case 0x320: {
      int32_t s = -1;
      cursor = VMgetArgs(cursor, &s);
      put(AutoDBStop(s));
      break;
    }
    case 0x340:
    case 0x341: {
      int32_t s = -1, any = 0;
      cursor = VMgetArgs(cursor, &s, &any);
      if (s >= kAutoDBSlots) break;
      bool picked = false;
      for (int k = s < 0 ? 0 : s; k <= (s < 0 ? kAutoDBSlots - 1 : s); ++k) {
        if (!Picked(k, any)) continue;
        picked = true;
        if (sub == 0x341) Slots[k].state |= kAutoDBFinish;
      }
      // The statement repeats while a picked slot remains, which holds the script. Because Finish
      // covers one step, 0x341 sets it again on each repeat to get through the later ones.
      if (picked) VMStatus |= kVMWait;
      break;
    }
    case 0x400:
    case 0x401: {
      int32_t t = -1, k = -1, codes[16];
      // The -1 fill marks the end of the codes for StandParams when the script gives fewer than
      // 16.
      for (int32_t& c : codes) c = -1;
      cursor = VMgetArgs(cursor, &t, &k);
      cursor = VMgetInts(cursor, codes);
      const int32_t got = sub == 0x400 ? AutoDBStandStart(t, k, codes, 16) : AutoDBStandChange(t, k, codes, 16);
      if (got < 0) put(-1);
      break;
    }
    default: break;
  }
  return cursor;
}

void AutoDBBindCommands() { CmdBindRun("AutoDBCtrl", AutoDBCtrlRun); }
