// The event board's records, groups and display, and EvtCtrl.
#include "sim/event_board.h"

#include <cstdio>
#include <cstring>

#include "core/action_map.h"
#include "graphics/effect_params.h"
#include "graphics/loader.h"
#include "graphics/screen_commands.h"
#include "graphics/surface.h"
#include "platform/shift_jis.h"
#include "saves/global_save.h"
#include "sim/plan.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound.h"

// Holds the kinds, places and events a script defines, sorts events into groups and shows group 2
// as icons on a map board. EvtTick expires members and lets flagged events enter by chance.
// EvtBoardBuild turns group 2 into board items with characters, so it must run before
// EvtBoardStep, which animates them from a packed state word, and HoverAndPick, which moves the
// markers. Group members and the board items' events are positions in EvtRecs, not ids. EvtCtrl is
// the script's entry to all of it; the snapshot functions carry groups and board items, but not
// the definitions.
EvtKindRec EvtKinds[kEvtKindMax];
int32_t EvtKindCount;
EvtPlaceRec EvtPlaces[kEvtPlaceMax];
int32_t EvtPlaceCount;
EvtRec EvtRecs[kEvtMax];
int32_t EvtCount;
EvtGroup EvtGroups[kEvtGroupCount];
EvtBoardItem EvtBoardItems[kEvtBoardItemsMax];
int32_t EvtBoardItemCount;

namespace {

// Per item, not saved: when an icon starts to rise in state 0x200.
int32_t EvtRevealDelay[kEvtBoardItemsMax];

// A register number outside the table reads as 0 and RegStore ignores it, so scripts can pass -1
// for a value they do not want.
int32_t RegRead(int32_t n) { return n >= 0 && n < kRegCount ? Reg[n] : 0; }
void RegStore(int32_t n, int32_t v) {
  if (n >= 0 && n < kRegCount) Reg[n] = v;
}

bool GroupValid(int32_t g) { return g >= 0 && g < kEvtGroupCount; }

// A name cut to 31 bytes, never ending in the first byte of a double-byte character.
void CopyName(char* dst, const char* src) {
  int n = 0;
  while (src[n] && n < kEvtNameSize - 1) {
    const int len = platform::IsSjisLeadByte(src[n]) && src[n + 1] ? 2 : 1;
    // Stops before a character that would not fit whole. After 30 bytes a double-byte character
    // would need 32, so the name ends at 30.
    if (n + len > kEvtNameSize - 1) break;
    n += len;
  }
  // Clearing the whole field first supplies the terminating 0 and leaves no remains of a longer
  // earlier name.
  std::memset(dst, 0, kEvtNameSize);
  std::memcpy(dst, src, static_cast<size_t>(n));
}

// A definition that does not fit its table is dropped; the game's author hears of it.
void ReportFull(const char* what, int32_t id, int limit) {
  std::fprintf(stderr, "EvtCtrl: %s %d not defined: the table holds %d\n", what, id, limit);
}

// Returns a position, or -1. Definitions use it to overwrite a record with the same id in place,
// so positions held elsewhere keep their meaning.
int FindKind(int32_t id) {
  for (int i = 0; i < EvtKindCount; ++i)
    if (EvtKinds[i].id == id) return i;
  return -1;
}
int FindPlace(int32_t id) {
  for (int i = 0; i < EvtPlaceCount; ++i)
    if (EvtPlaces[i].id == id) return i;
  return -1;
}
int FindEvent(int32_t id) {
  for (int i = 0; i < EvtCount; ++i)
    if (EvtRecs[i].id == id) return i;
  return -1;
}

// Records by position; a position past the defined ones reads as an empty record.
const EvtKindRec& KindAt(int32_t i) {
  // EvtBoardBuild stores the record count as the position when an id was not found; that position
  // arrives here and gets the empty record.
  static const EvtKindRec none{};
  return i >= 0 && i < EvtKindCount ? EvtKinds[i] : none;
}
const EvtPlaceRec& PlaceAt(int32_t i) {
  static const EvtPlaceRec none{};
  return i >= 0 && i < EvtPlaceCount ? EvtPlaces[i] : none;
}
const EvtRec& EventAt(int32_t i) {
  static const EvtRec none{};
  // The bound is the table's size, not EvtCount, so a stored member number can be looked up before
  // its event has been defined.
  return i >= 0 && i < kEvtMax ? EvtRecs[i] : none;
}

bool IsMember(const EvtGroup& g, int32_t event) {
  for (int s = 0; s < g.count; ++s)
    if (g.members[s] == event) return true;
  return false;
}

// The slot's timer, the count and the kind counter of a member put at slot s.
void EnterAt(EvtGroup& g, int s, int32_t event) {
  // Callers have already checked for room and, for an insertion, moved the later members up. The
  // count rises here, so callers must not raise it themselves.
  const EvtRec& e = EventAt(event);
  g.members[s] = event;
  g.timers[s] = e.lifetime;
  ++g.count;
  // EvtGroupRemoveAt lowers the same counter under the same range test. The two must stay in step,
  // because EvtTick compares this counter with kindLimit.
  if (e.kindId >= 0 && e.kindId < kEvtKindCounters) ++g.kindCounters[e.kindId];
}

// A draw of RndNext(n), on the seed register's state when it is not negative.
uint32_t Draw(uint32_t n, int32_t seedReg) {
  if (seedReg < 0 || seedReg >= kRegCount) return RndNext(n);
  // The register's state is swapped in for one draw and the shared state put back afterwards.
  // Draws on a seed register therefore repeat for the same seed and do not disturb the shared
  // sequence.
  const uint32_t shared = RndState;
  RndState = static_cast<uint32_t>(Reg[seedReg]);
  const uint32_t r = RndNext(n);
  Reg[seedReg] = static_cast<int32_t>(RndState);
  RndState = shared;
  return r;
}

void PackBytes(int32_t reg, const int32_t byteRegs[4]) {
  if (reg < 0 || reg >= kRegCount) return;
  uint32_t v = static_cast<uint32_t>(Reg[reg]);
  for (int k = 0; k < 4; ++k) {
    // A negative entry leaves its byte as it was. With 0x11223344 in the target and only entry 1
    // given, holding 0x1FF, the result is 0x1122FF44.
    if (byteRegs[k] < 0) continue;
    const uint32_t b = static_cast<uint32_t>(RegRead(byteRegs[k])) & 0xFF;
    v = (v & ~(0xFFu << (8 * k))) | (b << (8 * k));
  }
  Reg[reg] = static_cast<int32_t>(v);
}

void UnpackBytes(int32_t reg, const int32_t byteRegs[4]) {
  const uint32_t v = static_cast<uint32_t>(RegRead(reg));
  // Bytes come out signed: a stored 0xFF is written to its register as -1.
  for (int k = 0; k < 4; ++k) RegStore(byteRegs[k], static_cast<int8_t>(v >> (8 * k)));
}

// Iteration of 0x16 / 0x17: the next matching member after the position in
// the two registers, or -1 in both.
void FindNext(int32_t groupReg, int32_t posReg, bool byId, int32_t key) {
  // A position of -1 starts at the group's first slot. The -1 pair stored after a failed search
  // therefore makes the next call begin again at group 0.
  int32_t g = groupReg < 0 ? 0 : RegRead(groupReg);
  if (g < 0) g = 0;
  const int32_t p = posReg < 0 ? -1 : RegRead(posReg);
  int64_t start = 0;
  if (p >= 0) {
    start = int64_t{p} + 1;
    // Behind the last member the search moves on to the next group: group 1, position 2 with a
    // count of 3 continues at group 2, slot 0.
    if (!GroupValid(g) || start >= EvtGroups[g].count) {
      ++g;
      start = 0;
    }
  }
  for (; g < kEvtGroupCount; ++g, start = 0) {
    const EvtGroup& grp = EvtGroups[g];
    for (int64_t s = start; s < grp.count; ++s) {
      const int32_t m = grp.members[s];
      if (byId ? EventAt(m).id == key : m == key) {
        RegStore(groupReg, g);
        RegStore(posReg, static_cast<int32_t>(s));
        return;
      }
    }
  }
  RegStore(groupReg, -1);
  RegStore(posReg, -1);
}

void RemoveMatching(bool byId, int32_t key) {
  for (EvtGroup& g : EvtGroups) {
    // The slot index does not advance after a removal, because the next member has moved into the
    // same slot.
    for (int s = 0; s < g.count;) {
      const int32_t m = g.members[s];
      if (byId ? EventAt(m).id == key : m == key) EvtGroupRemoveAt(static_cast<int32_t>(&g - EvtGroups), s);
      else ++s;
    }
  }
}

// Writes the indices of the values, largest first, and -1 once none is left. Equal values keep
// their order. The values 5, 9, 9 give 1, 2, 0.
void Rank(int32_t firstResult, int32_t firstValue, int32_t count, uint32_t mask) {
  const int n = count < 0 ? 0 : (count > 8 ? 8 : count);
  int32_t values[8];
  bool excluded[8];
  for (int i = 0; i < n; ++i) {
    values[i] = RegRead(firstValue + i);
    // Bit 1 of each 4-bit group excludes one value. A mask of 0x20 excludes value 1, so 5, 9, 9
    // then ranks as 2, 0, -1.
    excluded[i] = (mask >> (4 * i + 1)) & 1;
  }
  for (int k = 0; k < n; ++k) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
      // A value of -999999 or less is never ranked, so scripts can use it to mark an entry as
      // absent.
      if (excluded[i] || values[i] <= -999999) continue;
      if (best < 0 || values[i] > values[best]) best = i;
    }
    if (best >= 0) excluded[best] = true;
    RegStore(firstResult + k, best);
  }
}

// --- the board display -------------------------------------------------------

void SetShown(ChrRec* c, int32_t shown) {
  // An unchanged state returns early, so the character is not marked as changed for nothing.
  if (c->shown == shown) return;
  c->shown = shown;
  c->changed = 1;
}

// The whole surface as the character's source, origin at its centre.
void WholeSurface(ChrRec* c, int32_t surface) {
  const DXGLSurf* s = DXGLgetSurf(surface);
  // A surface that is not there gives an empty source rectangle.
  const int32_t w = s ? s->width : 0, h = s ? s->height : 0;
  c->srcX = c->srcY = 0;
  c->srcW = w;
  c->srcH = h;
  c->originX = w / 2;
  c->originY = h / 2;
}

EvtBoardItem* FindItem(int32_t kindCode) {
  for (int i = 0; i < EvtBoardItemCount; ++i)
    if (EvtBoardItems[i].kindCode == kindCode) return &EvtBoardItems[i];
  return nullptr;
}

// The low byte is left out of the test because EvtBoardBuild numbers the icons by adding to the
// item code.
bool IsIcon(const EvtBoardItem& item) { return (item.kindCode & 0xff00) == 0x2100; }

// Marker B takes over the place marker A shows, with its close-up picture.
void HandToMarkerB(const EvtBoardItem& a) {
  // Must run before the caller changes marker A's place, since the picture, event and place are
  // all taken from it.
  EvtMapPosName(kEvtMarkerBSurf, PlaceAt(a.place).id);
  EvtBoardItem* b = FindItem(kEvtItemMarkerB);
  if (!b) return;
  b->markerState = kEvtMarkerMovingOut;
  b->event = a.event;
  b->place = a.place;
  // Marker B starts from where marker A stands: at A's current step while A is still moving in,
  // otherwise at the full 8.
  b->step = (a.markerState & 0xff00) == kEvtMarkerMovingIn ? a.step : 8;
}

// Position and scales of a marker on its way between the icon and the marker point.
void MarkerAt(ChrRec* c, const EvtPlaceRec& place, int32_t step) {
  // Linear between the icon at step 0 and the marker point at step 8. With iconX 100, markerX 300
  // and step 2, x is (600 + 600) / 8 = 150 and the scale is 0.25. The 64-bit products keep large
  // coordinates from overflowing.
  c->x = static_cast<int32_t>((int64_t{place.iconX} * (8 - step) + int64_t{place.markerX} * step) / 8);
  c->y = static_cast<int32_t>((int64_t{place.iconY} * (8 - step) + int64_t{place.markerY} * step) / 8);
  c->scaleX = c->scaleY = step * 0.125f;
  c->changed = 1;
}

ChrRec* MakeMarker(int chr, int32_t surface, int32_t z) {
  // May give no character. The board item exists all the same, so the step functions test for null
  // and still advance the marker's state.
  ChrRec* c = ChrAlloc(chr);
  if (!c) return nullptr;
  c->outMask = 0x12;
  c->inMask = 0x10;
  c->srcSurf = surface;
  WholeSurface(c, surface);
  c->x = c->y = 0;
  c->z = z;
  return c;
}

// Bit 0 means the board is visible in this state. Bit 0x4000, set in 0x201 and 0x202 alone, also
// lets markers show while they move.
int32_t StateFlags(int32_t state) {
  switch (state) {
    case 0x100: case 0x101: case 0x102: case 0x104:
    case 0x200: case 0x203: case 0x204: case 0x205:
    case 0x300: case 0x301: case 0x302: case 0x304:
    case 0x400:
      return 1;
    case 0x201: case 0x202:
      return 0x4001;
    default:
      return 0;
  }
}

void StepBackground(ChrRec* c, int32_t flags, int32_t state, int32_t counter) {
  SetShown(c, flags & 1);
  c->scaleX = c->scaleY = 1.0f;
  if (state == 0x100) {
    // State 0x100 fades the background in: 30 steps at level 0, then 45 steps of rising level,
    // then opaque until NextState ends the state at 90.
    const int32_t d = counter - 30;
    c->z = 999999;
    if (d < 0) {
      c->blendMode = 1;
      c->level = 0;
    } else if (d < 45) {
      c->blendMode = 1;
      // Quadratic, so the fade starts slowly: at d = 15 the level is 225 * 255 / 2025 = 28, and at
      // d = 45 it would reach 255.
      c->level = d * d * 255 / 2025;
      // Position and origin are set to the same point, so the top left corner of the 800x600
      // picture still falls at 0, 0.
      c->x = c->originX = 400;
      c->y = c->originY = 300;
    } else {
      c->blendMode = 0;
      c->level = 255;
    }
  } else {
    c->blendMode = 0;
    c->level = 255;
    c->z = 0;
  }
  c->changed = 1;
}

void StepMarkerA(EvtBoardItem& item, ChrRec* c, int32_t flags) {
  const int32_t state = item.markerState & 0xff00;
  if (state == kEvtMarkerMovingIn) {
    if (c) SetShown(c, (flags & 0x4000) ? 1 : 0);
    // HoverAndPick sets the step to 0 when it picks a new place, so the close-up is loaded once,
    // on the first step of the move.
    if (item.step <= 0) {
      item.step = 0;
      EvtMapPosName(kEvtMarkerASurf, PlaceAt(item.place).id);
      if (c) WholeSurface(c, kEvtMarkerASurf);
    }
    item.step += 1;
    const EvtPlaceRec& place = PlaceAt(item.place);
    // One step per call, so the move in takes 8 calls; the eighth puts the marker exactly on its
    // point at full scale.
    if (item.step < 8) {
      if (c) MarkerAt(c, place, item.step);
    } else {
      item.step = 8;
      if (c) {
        c->x = place.markerX;
        c->y = place.markerY;
        c->scaleX = c->scaleY = 1.0f;
        c->changed = 1;
      }
      item.markerState = kEvtMarkerArrived;
    }
  } else if (state == kEvtMarkerArrived) {
    // Once arrived, the marker shows in every state where the board is visible, not only in those
    // that allow moving markers.
    if (c) SetShown(c, flags != 0);
  } else if (c) {
    SetShown(c, 0);
  }
}

void StepMarkerB(EvtBoardItem& item, ChrRec* c, int32_t flags) {
  if ((item.markerState & 0xff00) != kEvtMarkerMovingOut) {
    if (c) SetShown(c, 0);
    return;
  }
  if (c) SetShown(c, (flags & 0x4000) ? 1 : 0);
  // Holds a larger step down to the end of the path, so that the way back starts at the marker
  // point at most.
  if (item.step > 8) item.step = 8;
  // Twice the speed of marker A: from 8 it goes through 6, 4 and 2, and the fourth call hides it
  // and makes it idle.
  item.step -= 2;
  if (item.step <= 0) {
    if (c) SetShown(c, 0);
    item.markerState = kEvtMarkerIdle;
    return;
  }
  if (c) {
    // Measured again on each step, because HandToMarkerB may have loaded a picture of another size
    // into the surface.
    WholeSurface(c, kEvtMarkerBSurf);
    MarkerAt(c, PlaceAt(item.place), item.step);
  }
}

void SelectIconCell(ChrRec* c, int chr, const EvtKindRec& kind, int row, int32_t frame) {
  if (c) DXGLselectCell(chr, kind.animation[row][frame].cell, -1);
}

void StepIcon(int index, EvtBoardItem& item, ChrRec* c, int32_t state, int32_t counter, int32_t selected) {
  // Icons show from the rise on, wherever the map shows.
  if (c) SetShown(c, state >= 0x200 && (StateFlags(state) & 1));
  const EvtKindRec& kind = KindAt(item.kindIndex);
  // Row 1 is the animation under the pointer, row 0 the one at rest. Changing between them
  // restarts at frame 0, since the old frame number means nothing in the other row.
  const int row = item.hover != 0 ? 1 : 0;
  if (item.hover != item.lastRow) {
    item.frame = 0;
    item.tick = 0;
    item.lastRow = item.hover;
  }
  // Frame and tick can come from a snapshot, and DecodeStored does not check them; an index out of
  // range would read past the animation row.
  if (item.frame < 0 || item.frame >= kEvtAnimFrames) item.frame = 0;
  if (item.tick < 0) item.tick = 0;
  item.tick += 1;
  int32_t d = kind.animation[row][item.frame].duration;
  // A negative duration counts by its size. INT32_MIN has no positive counterpart in 32 bits, so
  // the largest value stands in for it.
  d = d < 0 ? (d == INT32_MIN ? INT32_MAX : -d) : d;
  if (d == 0) d = 1;  // a frame of no length would never end
  if (item.tick >= d) {
    // The surplus tick carries over to the next frame, but a surplus of a whole duration or more
    // is dropped, so each call moves on by one frame at most.
    item.tick -= d;
    if (item.tick >= d) item.tick = 0;
    int32_t frame = item.frame + 1;
    if (frame >= kEvtAnimFrames) frame = 0;
    const int32_t entry = kind.animation[row][frame].cell;
    // A negative cell is a jump back, counted from its own position and stopped at frame 0. At
    // frame 3, an entry of -2 continues at frame 1 and an entry of -5 at frame 0.
    if (entry < 0) frame = entry <= -frame ? 0 : frame + entry;
    item.frame = frame;
    SelectIconCell(c, item.chr, kind, row, item.frame);
  }
  // The delay is the item's own: drawn whether or not its character exists.
  if (state == 0x200 && counter == 0) EvtRevealDelay[index] = static_cast<int32_t>(RndNext(6)) * 5;
  if (!c) return;
  // Must come before srcH is read as the full height, because the end of this function overwrites
  // srcH with the visible part.
  SelectIconCell(c, item.chr, kind, row, item.frame);
  const int32_t h = c->srcH;
  int32_t hidden = 0;
  const bool chosen = index == selected;
  if (state == 0x200) {
    // The icon rises over 15 steps once its own delay has passed. With a delay of 10 and counter
    // 15, dd is 5 and 10/15 of the height is still hidden.
    const int32_t dd = counter - EvtRevealDelay[index];
    if (dd < 0) hidden = h;
    else if (dd < 15) hidden = static_cast<int32_t>(int64_t{15 - dd} * h / 15);
  } else if (state == 0x202) {
    // Every icon but the selected one sinks over 8 steps: half is gone at counter 4, all of it
    // from counter 8 on.
    if (!chosen) hidden = counter < 8 ? static_cast<int32_t>(int64_t{counter} * h / 8) : h;
  } else if (state == 0x203 || state == 0x204 || (state >= 0x300 && state <= 0x304) ||
             (state >= 0x400 && state <= 0x404)) {
    if (!chosen) hidden = h;
  }
  // Cutting rows off the bottom while moving y down by the same amount keeps the lower edge in
  // place, so the icon seems to come out of the ground. A height of 60 with 40 hidden draws 20
  // rows, 40 lower.
  c->srcH = h - hidden;
  c->y = PlaceAt(item.place).iconY + hidden;
  c->changed = 1;
}

// Moves the board to its next state after a step. States that have no case here stay as they are
// until the script writes another into the state word.
int32_t NextState(int32_t state, int32_t* counter) {
  auto timed = [&](int32_t end, int32_t next) {
    *counter += 1;
    // With the counter starting at 0, the state lasts `end` calls. EvtSkipAnim cuts it short on
    // any of them.
    if (*counter >= end || EvtSkipAnim()) {
      *counter = 0;
      return next;
    }
    return state;
  };
  auto to = [&](int32_t next) {
    *counter = 0;
    return next;
  };
  switch (state) {
    case 0: return to(1);
    case 2: case 4: return to(3);
    case 0x100: return timed(90, 0x101);
    case 0x102: case 0x104: return to(0x103);
    case 0x200: return timed(30, 0x201);
    case 0x202: return timed(10, 0x203);
    case 0x204: case 0x205: return to(0x203);
    case 0x300: return to(0x301);
    case 0x302: case 0x304: return to(0x303);
    case 0x400: return to(0x401);
    case 0x402: case 0x404: return to(0x403);
    default: return state;
  }
}

// Hover and pick (0xf2).
void HoverAndPick(const int32_t regs[6]) {
  // Without a register K is -1, whose top byte is not 0. Nothing is then pointed at, and the loop
  // over the icons below clears every hover.
  const int32_t K = regs[0] < 0 ? -1 : RegRead(regs[0]);
  int pointed = -1;
  if (((static_cast<uint32_t>(K) >> 24) & 0xff) == 0) {
    uint32_t colour = ChrHitTest(kEvtHitLayerChr);
    if (const ChrRec* layer = ChrSprite(kEvtHitLayerChr)) {
      if (colour != 0 && (layer->drawBits & 2) && layer->colourKey != kNoColourKey) colour += layer->colourKey;
    }
    const float mx = static_cast<float>(CursorPos.x), my = static_cast<float>(CursorPos.y);
    int32_t bestPriority = 0;
    for (int i = 0; i < EvtBoardItemCount; ++i) {
      const EvtBoardItem& item = EvtBoardItems[i];
      if (!IsIcon(item)) continue;
      int64_t priority = 0;
      const ChrRec* c = ChrSprite(item.chr);
      bool inBox = false;
      if (c) {
        // The box follows the character's origin and scale. The right and bottom edges are
        // excluded, so two icons that touch do not both claim the pointer.
        const float left = c->x - c->originX * c->scaleX, right = c->x + (c->srcW - c->originX) * c->scaleX;
        const float top = c->y - c->originY * c->scaleY, bottom = c->y + (c->srcH - c->originY) * c->scaleY;
        inBox = left <= mx && mx < right && top <= my && my < bottom;
      }
      if (inBox) {
        // The 100 lifts a direct hit above the colour matches, which score 3 for red, 2 for green
        // and 1 for blue. An icon at z 10 scores 110, and among overlapping icons the higher z
        // wins.
        priority = int64_t{c->z} + 100;
      } else {
        const EvtPlaceRec& place = PlaceAt(item.place);
        const uint32_t channels[3] = {(colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff};
        for (int t = 0; t < 3; ++t) {
          const EvtColourTest& test = place.tests[t];
          // A negative value or a divisor of 0 switches the test off. With divisor 32 and value 4,
          // the channel must lie from 128 to 159, so one place can own a range of shades.
          if (test.value < 0 || test.divisor == 0) continue;
          // A negative divisor divides as the signed integers would.
          if (static_cast<int64_t>(channels[t]) / test.divisor == test.value) {
            priority = 3 - t;
            break;
          }
        }
      }
      const int32_t p = priority > INT32_MAX ? INT32_MAX : static_cast<int32_t>(priority);
      // Strictly greater, so the earlier item keeps a tie and an item with priority 0 is never
      // chosen.
      if (p > bestPriority) {
        bestPriority = p;
        pointed = i;
      }
    }
  }
  EvtBoardItem* markerA = FindItem(kEvtItemMarkerA);
  for (int i = 0; i < EvtBoardItemCount; ++i) {
    EvtBoardItem& item = EvtBoardItems[i];
    if (!IsIcon(item)) continue;
    if (i == pointed) {
      item.hover = 1;
      if (markerA && markerA->place != item.place) {
        // The old place goes to marker B before marker A is overwritten. A place of -1 means
        // marker A showed nothing, so there is nothing to hand over.
        if (markerA->place != -1) HandToMarkerB(*markerA);
        markerA->markerState = kEvtMarkerMovingIn;
        markerA->step = 0;
        markerA->event = item.event;
        markerA->place = item.place;
        SndPlayLoaded("SEcmove", 31, -1, -1, 100, 100);
      }
    } else {
      item.hover = 0;
      // Either loop order gives one handover. If the newly pointed icon came first, marker A
      // already has another place and this test fails; if the old icon comes first, the place
      // becomes -1 and the pointed icon skips its own handover.
      if (markerA && markerA->place != -1 && markerA->place == item.place) {
        HandToMarkerB(*markerA);
        markerA->markerState = kEvtMarkerIdle;
        markerA->event = item.event;
        markerA->place = -1;
      }
    }
  }
  int32_t out[5] = {-1, -1, -1, -1, -1};  // kind, event, item, x, y
  // A pick needs K to be exactly 0x100, while hovering needs only a top byte of 0. Without a pick
  // all five results are -1.
  if (K == 0x100 && (ActionWords.Pressed & 0x10)) {
    for (int i = 0; i < EvtBoardItemCount; ++i) {
      const EvtBoardItem& item = EvtBoardItems[i];
      if (!IsIcon(item) || item.hover != 1) continue;
      out[0] = item.kindCode;
      out[1] = item.event;
      // Item number and position are given only when the icon has a character; kind and event are
      // reported either way.
      if (const ChrRec* c = ChrSprite(item.chr)) {
        out[2] = i;
        out[3] = c->x;
        out[4] = c->y;
      }
    }
  }
  RegStore(regs[0], K);
  for (int k = 0; k < 5; ++k) RegStore(regs[1 + k], out[k]);
}

// Writes the bytes from low to high by shifts, so the stored form does not depend on the machine's
// byte order. The pointer is a reference and moves on for the next word.
void PutWord(uint8_t*& p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
  p += 4;
}
int32_t GetWord(const uint8_t*& p) {
  const uint32_t u = p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  p += 4;
  return static_cast<int32_t>(u);
}

}  // namespace

int EvtGroupAppend(int32_t group, int32_t event) {
  if (!GroupValid(group) || event < 0 || event >= kEvtMax) return 0;
  EvtGroup& g = EvtGroups[group];
  if (g.count > kEvtGroupMembersMax - 1) return 0;
  EnterAt(g, g.count, event);
  return 1;
}

int EvtGroupInsert(int32_t group, int32_t position, int32_t event) {
  if (!GroupValid(group) || position < 0 || position >= kEvtGroupSlots || event < 0 || event >= kEvtMax) return 0;
  EvtGroup& g = EvtGroups[group];
  if (g.count > kEvtGroupMembersMax - 1) return 0;
  // A position at or behind the end becomes an append, so the members never have a gap between
  // them.
  if (position >= g.count) return EvtGroupAppend(group, event);
  // Runs from the end downwards, so each member is copied before its slot is overwritten. Timers
  // move with their members.
  for (int s = g.count; s > position; --s) {
    g.members[s] = g.members[s - 1];
    g.timers[s] = g.timers[s - 1];
  }
  EnterAt(g, position, event);
  return 1;
}

void EvtGroupRemoveAt(int32_t group, int32_t position) {
  if (!GroupValid(group)) return;
  EvtGroup& g = EvtGroups[group];
  if (position < 0 || position >= g.count) return;
  // The kind must be looked up before the shift below, which puts another member into this slot.
  const int32_t kindId = EventAt(g.members[position]).kindId;
  if (kindId >= 0 && kindId < kEvtKindCounters) --g.kindCounters[kindId];
  for (int s = position; s + 1 < g.count; ++s) {
    g.members[s] = g.members[s + 1];
    g.timers[s] = g.timers[s + 1];
  }
  --g.count;
  // The vacated slot is set to 0; snapshots store and check every slot, including those behind the
  // count.
  g.members[g.count] = 0;
  g.timers[g.count] = 0;
}

// A negative number clears every group, and a number past the last group does nothing.
void EvtGroupClear(int32_t group) {
  if (group < 0) {
    std::memset(EvtGroups, 0, sizeof EvtGroups);
  } else if (GroupValid(group)) {
    EvtGroups[group] = EvtGroup{};
  }
}

// Expiry runs first, so a freed slot can be filled in the same call and an expired event may enter
// again at once. With tick 0 the timers stand still, but events can still enter.
void EvtTick(int32_t seedReg, int32_t tick) {
  if (tick != 0) {
    for (int gi = 0; gi < kEvtGroupCount; ++gi) {
      EvtGroup& g = EvtGroups[gi];
      for (int s = 0; s < g.count;) {
        // A timer of 0 never runs out; a lifetime of 3 ends on the third tick. After a removal the
        // same slot is looked at again, since the next member has moved into it.
        if (g.timers[s] > 0 && --g.timers[s] == 0) {
          EvtGroupRemoveAt(gi, s);
          continue;
        }
        ++s;
      }
    }
  }
  for (int b = 0; b < EvtCount; ++b) {
    const EvtRec& e = EvtRecs[b];
    if (e.flagReg < 0 || e.flagReg >= kRegCount) continue;
    // Only the low byte of the flag register counts, read as signed: 1 to 127 lets the event in,
    // while 0 and 0x80 to 0xFF keep it out.
    if (static_cast<int8_t>(Reg[e.flagReg]) <= 0) continue;
    const int32_t group = e.group & 0xff;
    if (!GroupValid(group)) continue;
    EvtGroup& g = EvtGroups[group];
    if (IsMember(g, b) || g.count >= kEvtGroupMembersMax) continue;
    // A negative limit means no limit, and a limit of 0 keeps the event out entirely.
    if (e.kindId >= 0 && e.kindId < kEvtKindCounters && e.kindLimit >= 0 && g.kindCounters[e.kindId] >= e.kindLimit)
      continue;
    // Drawn only after all other tests have passed. Moving the draw further up would use up extra
    // random numbers and change what a given seed produces.
    const uint32_t r = Draw(100, seedReg);
    if (static_cast<int64_t>(r) < e.chance) EnterAt(g, g.count, b);
  }
}

// A selection sort by falling sortKey. Equal keys are ordered by event position, which makes the
// result independent of the order in which members entered.
void EvtSortGroups() {
  for (EvtGroup& g : EvtGroups) {
    for (int i = 0; i + 1 < g.count; ++i) {
      int best = i;
      for (int j = i + 1; j < g.count; ++j) {
        const int32_t kj = EventAt(g.members[j]).sortKey, kb = EventAt(g.members[best]).sortKey;
        if (kj > kb || (kj == kb && g.members[j] < g.members[best])) best = j;
      }
      if (best != i) {
        std::swap(g.members[i], g.members[best]);
        // Timers run parallel to the members and must be swapped with them, or an event would take
        // over another one's remaining life.
        std::swap(g.timers[i], g.timers[best]);
      }
    }
  }
}

// Subtracts the weights in turn from one draw. Weights 20, 30, 50 and a draw of 35 leave 15, then
// -15, so index 1 is picked.
int32_t EvtWeightedPick(const int32_t weights[3], int32_t seedReg) {
  // A negative weight counts as 0: it can neither be picked nor shift the others.
  int64_t w[3], sum = 0;
  for (int i = 0; i < 3; ++i) sum += w[i] = weights[i] < 0 ? 0 : weights[i];
  // Three weights can add up to more than 32 bits hold, so the sum is capped. With a sum of 0 no
  // subtraction makes r negative, and -1 is returned.
  int64_t r = Draw(static_cast<uint32_t>(sum > 0xFFFFFFFFll ? 0xFFFFFFFFll : sum), seedReg);
  for (int i = 0; i < 3; ++i) {
    r -= w[i];
    if (r < 0) return i;
  }
  return -1;
}

int EvtMapPosName(int32_t surface, int32_t number) {
  char name[32];
  // Pads to three digits, so number 7 loads mppos007.
  std::snprintf(name, sizeof name, "mppos%03d", number);
  DXGLloadSurf(surface, name, 0, 0x100);
  return 1;
}

// Any one of the three conditions is enough; NextState asks this on every call while a timed state
// runs.
int EvtSkipAnim() { return (SkipWord & 0x800) || IGblValRead(25) < 1 || ActionWords.Down != 0; }

// A screen-sized character showing the surface of its own number at the origin.
static void MakeFullScreenLayer(int32_t chr, uint32_t outMask, uint32_t inMask) {
  ChrRec* c = ChrAlloc(chr);
  if (!c) return;
  c->srcSurf = chr;
  c->outMask = outMask;
  c->inMask = inMask;
  c->srcX = c->srcY = 0;
  c->srcW = 800;
  c->srcH = 600;
  c->originX = c->originY = 0;
  c->x = c->y = c->z = 0;
}

// Rebuilds the board from nothing. The old characters must be freed before the items are cleared,
// because their numbers are kept only there.
void EvtBoardBuild() {
  // Only drawable characters: never the main task's record.
  for (int i = 0; i < EvtBoardItemCount; ++i)
    if (EvtBoardItems[i].chr >= 0 && EvtBoardItems[i].chr < kChrMain) ChrFree(EvtBoardItems[i].chr);
  std::memset(EvtBoardItems, 0, sizeof EvtBoardItems);
  std::memset(EvtRevealDelay, 0, sizeof EvtRevealDelay);
  EvtBoardItemCount = 0;

  EvtBoardItems[EvtBoardItemCount++] = {kEvtItemBackground, 0, 0, 0, kEvtBackgroundChr, 0, 0, 0, 0, 0, 0};
  MakeFullScreenLayer(kEvtBackgroundChr, 0x12, 0x10);
  EvtBoardItems[EvtBoardItemCount++] = {kEvtItemHitLayer, 0, 0, 0, kEvtHitLayerChr, 0, 0, 0, 0, 0, 0};
  MakeFullScreenLayer(kEvtHitLayerChr, 0, 0);
  // A place of -1 marks a marker that belongs to no place yet; 0 would be the first place record.
  EvtBoardItems[EvtBoardItemCount++] = {kEvtItemMarkerA, 0, 0, -1, kEvtMarkerAChr, 0, 0, 0, 0, 0, 0};
  EvtMapPosName(kEvtMarkerASurf, 999);
  MakeMarker(kEvtMarkerAChr, kEvtMarkerASurf, 951);
  EvtBoardItems[EvtBoardItemCount++] = {kEvtItemMarkerB, 0, 0, -1, kEvtMarkerBChr, 0, 0, 0, 0, 0, 0};
  EvtMapPosName(kEvtMarkerBSurf, 999);
  MakeMarker(kEvtMarkerBChr, kEvtMarkerBSurf, 950);

  int32_t budget = kEvtIconBudget;
  int32_t icons = 0;
  // Only group 2 reaches the board. Its order decides who gets an icon when places clash or the
  // budget runs out, so sorting the groups beforehand sets the priority.
  const EvtGroup& g = EvtGroups[2];
  for (int s = 0; s < g.count && budget > 0 && EvtBoardItemCount < kEvtBoardItemsMax; ++s) {
    const int32_t member = g.members[s];
    const EvtRec& e = EventAt(member);
    // One icon per place, the first member wins: compared with the id of
    // each icon's place record (an empty record for a place not found).
    bool taken = false;
    for (int i = 0; i < EvtBoardItemCount; ++i)
      if (IsIcon(EvtBoardItems[i]) && PlaceAt(EvtBoardItems[i].place).id == e.placeId) taken = true;
    if (taken) continue;
    const int k = FindKind(e.kindId), p = FindPlace(e.placeId);
    EvtBoardItem& item = EvtBoardItems[EvtBoardItemCount++];
    item = EvtBoardItem{};
    item.kindCode = kEvtItemIcon + icons;
    item.event = member;
    // An id that was not found is stored as the count, one past the last record, which KindAt and
    // PlaceAt answer with an empty record.
    item.kindIndex = k < 0 ? EvtKindCount : k;
    item.place = p < 0 ? EvtPlaceCount : p;
    item.chr = kEvtIconChr + icons;
    ++icons;
    // An event can lower what is left for those after it. With a budget of 10 and a boardLimit of
    // 3, two more icons may follow; a limit of 0 or less ends the loop.
    budget = (budget < e.boardLimit ? budget : e.boardLimit) - 1;
    // Such an item gets no character here but stays in the list, so the colour tests of its place
    // can still find it.
    if (item.kindIndex <= 0) continue;
    ChrRec* c = ChrAlloc(item.chr);
    if (!c) continue;
    c->outMask = 0x12;
    c->inMask = 0x10;
    c->srcSurf = kEvtIconSurf;
    DXGLselectCell(item.chr, KindAt(item.kindIndex).animation[0][0].cell, -1);
    const EvtPlaceRec& place = PlaceAt(item.place);
    c->x = place.iconX;
    c->y = place.iconY;
    c->z = place.iconZ;
    c->prmRec = ExtPrmAlloc(item.chr);
    c->effect = 3;
    // Effect 3 weights the icon by the blue channel of the mask surface.
    const int32_t params[5] = {kEvtIconMaskSurf, 1, 0, 0, 0};
    for (int n = 0; n < 5; ++n) ExtPrmOp(static_cast<uint32_t>(c->prmRec), n, params[n], 0);
  }
}

// The state sits in the upper 16 bits and the counter in the lower 16. In state 0x100, 0x01000005
// returns as 0x01000006 unless the animation is skipped or ends.
int32_t EvtBoardStep(int32_t stateWord, int32_t selected) {
  int32_t state = (stateWord >> 16) & 0xffff;
  int32_t counter = stateWord & 0xffff;
  const int32_t flags = StateFlags(state);
  for (int i = 0; i < EvtBoardItemCount; ++i) {
    EvtBoardItem& item = EvtBoardItems[i];
    ChrRec* c = ChrSprite(item.chr);
    switch (item.kindCode) {
      case kEvtItemBackground:
        if (c) StepBackground(c, flags, state, counter);
        break;
      case kEvtItemMarkerA: StepMarkerA(item, c, flags); break;
      case kEvtItemMarkerB: StepMarkerB(item, c, flags); break;
      default:
        if (IsIcon(item)) StepIcon(i, item, c, state, counter, selected);
        break;
    }
  }
  // On the first call of 0x202 marker A gives its place up and marker B starts its way out. This
  // comes after the item loop, so B takes its first step on the next call.
  if (state == 0x202 && counter == 0) {
    for (int i = 0; i < EvtBoardItemCount; ++i) {
      EvtBoardItem& a = EvtBoardItems[i];
      if (a.kindCode != kEvtItemMarkerA) continue;
      if (a.place != -1) HandToMarkerB(a);
      a.markerState = kEvtMarkerIdle;
      a.step = 0;
      a.place = -1;
    }
  }
  // Advances last, so every item has seen the current counter; the steps that test for counter 0
  // rely on that.
  state = NextState(state, &counter);
  return static_cast<int32_t>((static_cast<uint32_t>(state) << 16) | (static_cast<uint32_t>(counter) & 0xffff));
}

void EvtBoardItemWrite(const EvtBoardItem& item, uint8_t* out) {
  // EvtBoardItemRead takes the fields in this same order. A change to one needs the same change in
  // the other, and the item size of 11 * 4 bytes used by the snapshot code.
  const int32_t words[11] = {item.kindCode, item.event,   item.kindIndex, item.place, item.chr,  item.markerState,
                             item.step,     item.hover,   item.lastRow,   item.frame, item.tick};
  for (int32_t w : words) PutWord(out, w);
}

void EvtBoardItemRead(const uint8_t* in, EvtBoardItem* item) {
  int32_t* fields[11] = {&item->kindCode, &item->event, &item->kindIndex, &item->place, &item->chr, &item->markerState,
                         &item->step,     &item->hover, &item->lastRow,   &item->frame, &item->tick};
  for (int32_t* f : fields) *f = GetWord(in);
}

// Stores one array after another across all groups: members, counts, kind counters, timers, then
// every board item and the item count. DecodeStored reads the same order. Unused slots are written
// too, so the size is fixed.
void EvtSnapshotWrite(uint8_t* out) {
  uint8_t* p = out;
  for (const EvtGroup& g : EvtGroups)
    for (int32_t m : g.members) PutWord(p, m);
  for (const EvtGroup& g : EvtGroups) PutWord(p, g.count);
  for (const EvtGroup& g : EvtGroups)
    for (int32_t k : g.kindCounters) PutWord(p, k);
  for (const EvtGroup& g : EvtGroups)
    for (int32_t t : g.timers) PutWord(p, t);
  for (const EvtBoardItem& item : EvtBoardItems) {
    EvtBoardItemWrite(item, p);
    p += 11 * 4;
  }
  PutWord(p, EvtBoardItemCount);
}

namespace {

// A stored block decoded whole, before anything live changes.
struct StoredBoard {
  EvtGroup groups[kEvtGroupCount];
  EvtBoardItem items[kEvtBoardItemsMax];
  int32_t itemCount;
};

// Decodes the block; false when a count, a member or an item's character is
// outside its table.
bool DecodeStored(const uint8_t* in, StoredBoard& b) {
  const uint8_t* p = in;
  for (EvtGroup& g : b.groups)
    for (int32_t& m : g.members) m = GetWord(p);
  for (EvtGroup& g : b.groups) g.count = GetWord(p);
  for (EvtGroup& g : b.groups)
    for (int32_t& k : g.kindCounters) k = GetWord(p);
  for (EvtGroup& g : b.groups)
    for (int32_t& t : g.timers) t = GetWord(p);
  for (EvtBoardItem& item : b.items) {
    EvtBoardItemRead(p, &item);
    p += 11 * 4;
  }
  b.itemCount = GetWord(p);
  for (const EvtGroup& g : b.groups) {
    if (g.count < 0 || g.count > kEvtGroupMembersMax) return false;
    // Checks every slot, also those behind the count, so no number outside the event table reaches
    // the live groups.
    for (int32_t m : g.members)
      if (m < 0 || m >= kEvtMax) return false;
  }
  if (b.itemCount < 0 || b.itemCount > kEvtBoardItemsMax) return false;
  // EvtBoardBuild frees the characters named here, so a number at or above kChrMain has to be
  // refused. Items behind the count are not used and not checked.
  for (int i = 0; i < b.itemCount; ++i)
    if (b.items[i].chr < 0 || b.items[i].chr >= kChrMain) return false;
  return true;
}

// Every check and every load overwrites it, so nothing in it may be relied on between calls.
StoredBoard Staged;  // what a check or a load decodes into

}  // namespace

int EvtSnapshotRead(const uint8_t* in, uint32_t size) {
  // Decoding goes to Staged, so a refused block leaves the live groups and the board unchanged.
  if (size < kEvtSnapshotBytes || !DecodeStored(in, Staged)) return 0;
  std::memcpy(EvtGroups, Staged.groups, sizeof Staged.groups);
  std::memcpy(EvtBoardItems, Staged.items, sizeof Staged.items);
  EvtBoardItemCount = Staged.itemCount;
  // The delays are not in the block. With 0 everywhere, icons loaded in the middle of their rise
  // continue as if none had a delay.
  std::memset(EvtRevealDelay, 0, sizeof EvtRevealDelay);
  return 1;
}

void EvtSnapStore(uint8_t* out) { EvtSnapshotWrite(out); }
// No size is passed, so the caller must supply at least kEvtSnapshotBytes.
int EvtSnapCheck(const uint8_t* in) { return in && DecodeStored(in, Staged) ? 1 : 0; }
void EvtSnapLoad(const uint8_t* in) { EvtSnapshotRead(in, kEvtSnapshotBytes); }

ArgCursor* EvtCtrl(ArgCursor* cursor) {
  int32_t sub = -1;
  cursor = VMgetArgs(cursor, &sub);
  if (VMSeekGuard()) return cursor;
  // The schedule calendar's sub-commands.
  const int calendarArgs = PlanEvtArgCount(sub);
  // A count of 0 or more means the sub-command belongs to the schedule, so it never reaches the
  // switch below. The count also says how many arguments to read.
  if (calendarArgs >= 0) {
    int32_t args[5] = {-1, 0, 0, 0, 0};
    cursor = VMgetInts(cursor, args, calendarArgs);
    PlanEvtCtrl(sub, args, calendarArgs);
    return cursor;
  }
  static char text[4096];
  switch (sub) {
    case 0:
      // Clears the definitions only. Groups and board items keep their contents and now refer to
      // empty records until the script defines events again.
      std::memset(EvtKinds, 0, sizeof EvtKinds);
      std::memset(EvtPlaces, 0, sizeof EvtPlaces);
      std::memset(EvtRecs, 0, sizeof EvtRecs);
      EvtKindCount = EvtPlaceCount = EvtCount = 0;
      // The schedule's folders and its opening.
      PlanEvtOpen();
      break;
    case 1: {
      int32_t id = 0;
      text[0] = 0;
      cursor = VMgetArgs(cursor, &id, VMStrArg{text, sizeof text});
      int k = FindKind(id);
      // One path serves redefinition and appending: an unknown id gets the first unused position,
      // and the count rises only after the record has been filled.
      if (k < 0) k = EvtKindCount;
      if (k >= kEvtKindMax) {
        ReportFull("kind", id, kEvtKindMax);
        break;
      }
      EvtKinds[k].id = id;
      CopyName(EvtKinds[k].name, text);
      if (k == EvtKindCount) ++EvtKindCount;
      break;
    }
    case 2: {
      int32_t id = 0, row = -1, pairs[2 * kEvtAnimFrames] = {};
      cursor = VMgetArgs(cursor, &id, &row);
      cursor = VMgetInts(cursor, pairs, 2 * kEvtAnimFrames);
      if (row < 0 || row >= kEvtAnimRows) {
        std::fprintf(stderr, "EvtCtrl: animation row %d of kind %d refused (rows are 0 and 1)\n", row, id);
        break;
      }
      int k = FindKind(id);
      if (k < 0) k = EvtKindCount;
      if (k >= kEvtKindMax) {
        ReportFull("kind", id, kEvtKindMax);
        break;
      }
      EvtKinds[k].id = id;
      // This works for an id not seen before as well: it creates the kind without a name, and
      // sub-command 1 can add the name later.
      for (int f = 0; f < kEvtAnimFrames; ++f) EvtKinds[k].animation[row][f] = {pairs[2 * f], pairs[2 * f + 1]};
      if (k == EvtKindCount) ++EvtKindCount;
      break;
    }
    case 3: {
      int32_t id = 0, v[12] = {};
      text[0] = 0;
      cursor = VMgetArgs(cursor, &id, VMStrArg{text, sizeof text});
      cursor = VMgetInts(cursor, v, 12);
      int k = FindPlace(id);
      if (k < 0) k = EvtPlaceCount;
      if (k >= kEvtPlaceMax) {
        ReportFull("place", id, kEvtPlaceMax);
        break;
      }
      EvtPlaceRec& p = EvtPlaces[k];
      p.id = id;
      CopyName(p.name, text);
      p.iconX = v[0];
      p.iconY = v[1];
      p.iconZ = v[2];
      p.markerX = v[3];
      p.markerY = v[4];
      p.spare = v[5];
      for (int t = 0; t < 3; ++t) p.tests[t] = {v[6 + 2 * t], v[7 + 2 * t]};
      if (k == EvtPlaceCount) ++EvtPlaceCount;
      break;
    }
    case 4: {
      int32_t v[14] = {};
      text[0] = 0;
      cursor = VMgetArgs(cursor, VMStrArg{text, sizeof text});
      cursor = VMgetInts(cursor, v, 14);
      // A known id keeps its position, so groups that hold the event pick up the new definition
      // without being changed.
      int k = FindEvent(v[0]);
      if (k < 0) k = EvtCount;
      if (k >= kEvtMax) {
        ReportFull("event", v[0], kEvtMax);
        break;
      }
      EvtRec& e = EvtRecs[k];
      CopyName(e.name, text);
      e.id = v[0];
      e.flagReg = v[1];
      e.group = v[2];
      e.sortKey = v[3];
      e.placeId = v[4];
      e.kindId = v[5];
      e.kindLimit = v[6];
      e.lifetime = v[7];
      e.tag = v[8];
      e.chance = v[9];
      e.boardLimit = v[10];
      for (int w = 0; w < 3; ++w) e.weights[w] = v[11 + w];
      if (k == EvtCount) ++EvtCount;
      break;
    }
    case 0x10: {
      int32_t group = 0;
      cursor = VMgetArgs(cursor, &group);
      EvtGroupClear(group);
      break;
    }
    case 0x11: {
      int32_t group = -1, position = -1;
      cursor = VMgetArgs(cursor, &group, &position);
      EvtGroupRemoveAt(group, position);
      break;
    }
    case 0x12:
    case 0x13: {
      int32_t key = 0;
      cursor = VMgetArgs(cursor, &key);
      // 0x12 matches members by event position and 0x13 by event id. A key below 1 does nothing.
      if (key >= 1) RemoveMatching(sub == 0x13, key);
      break;
    }
    case 0x15: {
      int32_t reg = -1, group = -1, position = -1;
      cursor = VMgetArgs(cursor, &reg, &group, &position);
      if (!GroupValid(group) || position < 0 || position >= kEvtGroupSlots) break;
      // A slot behind the last member reads as 0. A group or position outside the table leaves the
      // register as it was.
      RegStore(reg, position < EvtGroups[group].count ? EvtGroups[group].members[position] : 0);
      break;
    }
    case 0x16:
    case 0x17: {
      int32_t groupReg = -1, posReg = -1, key = 0;
      cursor = VMgetArgs(cursor, &groupReg, &posReg, &key);
      if (key >= 1) FindNext(groupReg, posReg, sub == 0x17, key);
      break;
    }
    case 0x18:
    case 0x19:
    case 0x1c:
    case 0x1d: {
      // 0x18 and 0x19 append, 0x1c and 0x1d insert; the second of each pair takes an id. The
      // insert forms carry the position between group and key, so the arguments must be read in
      // that order.
      const bool insert = sub == 0x1c || sub == 0x1d, byId = sub == 0x19 || sub == 0x1d;
      int32_t group = -1, position = -1, key = -1;
      cursor = VMgetArgs(cursor, &group);
      if (insert) cursor = VMgetArgs(cursor, &position);
      cursor = VMgetArgs(cursor, &key);
      int32_t event = key;
      // Position 0 is refused as a direct key, but the event there can still be named by its id.
      if (byId) event = key >= 0 ? FindEvent(key) : -1;
      else if (key < 1) event = -1;
      if (event < 0) break;
      if (insert) EvtGroupInsert(group, position, event);
      else EvtGroupAppend(group, event);
      break;
    }
    case 0x20: {
      int32_t reg = -1, reseed = 0;
      cursor = VMgetArgs(cursor, &reg, &reseed);
      if (reseed != 0) RndSeedTime();
      // Hands out the shared random state, which the script can then use as the seed register of
      // other sub-commands.
      RegStore(reg, static_cast<int32_t>(RndState));
      break;
    }
    case 0x21: {
      // Register 0 takes the name, 1 to 10 the fields, 11 a weighted pick, 12 holds the event's
      // index and 13 is the pick's seed register. An index past the last event writes -1 to its
      // register and leaves the others alone.
      int32_t r[14];
      for (int32_t& x : r) x = -1;
      cursor = VMgetInts(cursor, r, 14);
      const int32_t indexReg = r[12];
      int32_t index = indexReg < 0 ? 0 : RegRead(indexReg);
      if (index < 0) index = 0;
      if (index >= EvtCount) {
        RegStore(indexReg, -1);
        break;
      }
      const EvtRec& e = EvtRecs[index];
      if (r[0] >= 0 && r[0] < kRegCount) RegStrStore(r[0], kEvtNameSize / 4, e.name, kEvtNameSize);
      const int32_t fields[10] = {e.id,     e.flagReg, e.group,      e.sortKey,    e.placeId,
                                  e.kindId, e.tag,     e.weights[0], e.weights[1], e.weights[2]};
      for (int k = 0; k < 10; ++k) RegStore(r[1 + k], fields[k]);
      if (r[11] >= 0) RegStore(r[11], EvtWeightedPick(e.weights, r[13]));
      // Written back because a negative index was read as 0; the script then sees which event it
      // got.
      RegStore(indexReg, index);
      break;
    }
    case 0x22: {
      int32_t index = -1, r[11];
      for (int32_t& x : r) x = -1;
      cursor = VMgetArgs(cursor, &index);
      cursor = VMgetInts(cursor, r, 11);
      if (index < 0 || index >= EvtCount) break;
      EvtRec& e = EvtRecs[index];
      if (r[0] >= 0 && r[0] < kRegCount) {
        char name[kEvtNameSize * 2];
        RegStrRead(r[0], name, sizeof name);
        CopyName(e.name, name);
      }
      // The same field order as sub-command 0x21, so a script can read an event, change registers
      // and write it back. A field whose register is -1 keeps its value.
      int32_t* fields[10] = {&e.id,     &e.flagReg, &e.group,      &e.sortKey,    &e.placeId,
                             &e.kindId, &e.tag,     &e.weights[0], &e.weights[1], &e.weights[2]};
      for (int k = 0; k < 10; ++k)
        if (r[1 + k] >= 0 && r[1 + k] < kRegCount) *fields[k] = Reg[r[1 + k]];
      break;
    }
    case 0x23:
    case 0x24: {
      int32_t reg = -1, bytes[4] = {-1, -1, -1, -1};
      cursor = VMgetArgs(cursor, &reg);
      cursor = VMgetInts(cursor, bytes, 4);
      if (sub == 0x23) PackBytes(reg, bytes);
      else UnpackBytes(reg, bytes);
      break;
    }
    case 0x25:
    case 0x26: {
      int32_t id = 0, bytes[4] = {-1, -1, -1, -1};
      cursor = VMgetArgs(cursor, &id);
      cursor = VMgetInts(cursor, bytes, 4);
      for (int i = 0; i < EvtCount; ++i) {
        const EvtRec& e = EvtRecs[i];
        // All events with this id are handled, not just the first. EvtTick looks only at the
        // lowest byte of the flag register, which leaves the other three to the script.
        if (e.id != id || e.flagReg < 0) continue;
        if (sub == 0x25) PackBytes(e.flagReg, bytes);
        else UnpackBytes(e.flagReg, bytes);
      }
      break;
    }
    case 0x27: {
      int32_t idReg = -1, indexReg = -1;
      cursor = VMgetArgs(cursor, &idReg, &indexReg);
      int32_t id = idReg < 0 ? -1 : RegRead(idReg), index = indexReg < 0 ? -1 : RegRead(indexReg);
      // Completes whichever half is missing: an index alone yields its id, and an id alone yields
      // its index, or -1 when no event has it. If both are given, both are kept.
      if (id < 0 && index >= 0 && index < EvtCount) id = EvtRecs[index].id;
      if (index < 0) index = FindEvent(id);
      RegStore(idReg, id);
      RegStore(indexReg, index);
      break;
    }
    case 0x30: {
      int32_t seedReg = -1, tick = 0;
      cursor = VMgetArgs(cursor, &seedReg, &tick);
      EvtTick(seedReg, tick);
      break;
    }
    case 0x31:
      EvtSortGroups();
      break;
    case 0x32: {
      int32_t reg = -1, group = -1;
      cursor = VMgetArgs(cursor, &reg, &group);
      if (!GroupValid(group)) break;
      // An empty group gives -1 here, because 0 is a valid event position.
      RegStore(reg, EvtGroups[group].count > 0 ? EvtGroups[group].members[0] : -1);
      break;
    }
    case 0x33: {
      int32_t group = -1;
      cursor = VMgetArgs(cursor, &group);
      if (!GroupValid(group)) break;
      EvtGroup& g = EvtGroups[group];
      if (g.count == 0) break;
      for (int s = 0; s + 1 < g.count; ++s) {
        g.members[s] = g.members[s + 1];
        g.timers[s] = g.timers[s + 1];
      }
      --g.count;
      g.members[g.count] = 0;
      g.timers[g.count] = 0;
      break;
    }
    case 0xf0:
      EvtBoardBuild();
      break;
    case 0xf1: {
      // The three values in the middle are read only to bring the cursor to the selected item's
      // argument.
      int32_t stateReg = -1, unused[3] = {}, selected = -1;
      cursor = VMgetArgs(cursor, &stateReg);
      cursor = VMgetInts(cursor, unused, 3);
      cursor = VMgetArgs(cursor, &selected);
      // Without a state register every call starts from word 0 and the new word is lost, so the
      // board makes no progress.
      const int32_t word = EvtBoardStep(stateReg < 0 ? 0 : RegRead(stateReg), selected);
      RegStore(stateReg, word);
      break;
    }
    case 0xf2: {
      int32_t regs[6] = {-1, -1, -1, -1, -1, -1};
      cursor = VMgetInts(cursor, regs, 6);
      HoverAndPick(regs);
      break;
    }
    case 0xf8: {
      int32_t firstResult = -1, firstValue = -1, count = 0, mask = 0;
      cursor = VMgetArgs(cursor, &firstResult, &firstValue, &count, &mask);
      Rank(firstResult, firstValue, count, static_cast<uint32_t>(mask));
      break;
    }
    default:
      break;
  }
  return cursor;
}

void EvtBindCommands() { CmdBindRun("EvtCtrl", EvtCtrl); }

// Clears definitions, groups and board alike, but frees no characters and does not open the
// schedule as sub-command 0 does.
void EvtReset() {
  std::memset(EvtKinds, 0, sizeof EvtKinds);
  std::memset(EvtPlaces, 0, sizeof EvtPlaces);
  std::memset(EvtRecs, 0, sizeof EvtRecs);
  EvtKindCount = EvtPlaceCount = EvtCount = 0;
  std::memset(EvtGroups, 0, sizeof EvtGroups);
  std::memset(EvtBoardItems, 0, sizeof EvtBoardItems);
  EvtBoardItemCount = 0;
  std::memset(EvtRevealDelay, 0, sizeof EvtRevealDelay);
}
