/*
 * Carries out the scripts' surface commands. Each handler reads its operands from the cursor,
 * hands the work to the surface, loader or cache module, and returns the cursor; most that change
 * something call VMSeekGuard after the operands are consumed, so the cursor has moved on either
 * way. Pictures may also arrive through the loader, so slot changes run inside WithSlotOwned and
 * shared flags or cache fields are read inside DXGLloaderLocked. A cell table spans several
 * commands: CellTSet remembers the slot and enters a script body, each CellI there appends a cell,
 * and the closing CellI installs the table and returns.
 */
#include "graphics/surface_commands.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "files/file.h"
#include "files/file_kind.h"
#include "graphics/loader.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "graphics/surface_cache.h"
#include "platform/file_system.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/path_separator.h"
#include "script/registers.h"
#include "text/gui_text.h"

char SurfNameLog[kSurfNameRows][kSurfNameEntries][kSurfNameEntrySize];

namespace {

constexpr int kNameSize = 260;
constexpr int kInitKeepFrom = 994;  // work and cursor surfaces survive SInit
constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;

// Cell table being built by CellTSet.
int cell_slot = -1;
// Heap array owned by this builder. After each append CellI leaves cell_count below cell_capacity,
// so the closing empty cell fits without another growth.
DXGLCell* cell_pending = nullptr;
int cell_count = 0;
int cell_capacity = 0;

// The text after the last '\' or ':' (a '\' that is the second byte of a
// double-byte character does not count).
const char* NamePart(const char* path) {
  // The result points into path itself. "Graph\bg.png" gives "bg.png", a path without a separator
  // comes back whole, and one ending in a separator gives an empty string.
  const char* part = path;
  for (const char* p = path; *p; ++p) {
    // Both bytes of the pair are skipped. Testing p[1] keeps a lead byte at the very end from
    // carrying the scan past the terminator.
    if (platform::IsSjisLeadByte(static_cast<uint8_t>(*p)) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '\\' || *p == ':') part = p + 1;
  }
  return part;
}

// Runs body with the loader paused and the slot's queued request dropped, so
// the thread cannot install an older picture over what the command does.
template <typename Body>
void WithSlotOwned(int slot, Body body) {
  DXGLpauseLoader(1);
  // A negative slot skips this cancel; SInit and SErase pass -1 and cancel slot by slot inside
  // body, so one pause covers the whole sweep.
  if (slot >= 0) DXGLloadCancel(slot);
  body();
  DXGLpauseLoader(0);
}

// Expects a slot of 0 or more and a paused loader. The request is cancelled before the release, so
// it cannot refill the slot, and the names go with the picture.
void EraseSlot(int slot) {
  DXGLloadCancel(slot);
  DXGLreleaseSurf(slot);
  SurfNameLogClear(slot);
}

// 1 when slot holds a surface that no queued request is still loading.
int LoadDone(int slot) {
  if (slot < 0 || slot >= kSurfSlotCount || DXGLloadPending(slot)) return 0;
  // The callback takes a single void pointer, so the slot goes in and the answer comes out through
  // this local struct.
  struct Probe {
    int slot;
    int result;
  } probe{slot, 0};
  DXGLloaderLocked(
      [](void* arg) {
        auto* p = static_cast<Probe*>(arg);
        const DXGLSurf* s = DXGLgetSurf(p->slot);
        if (!s) return;
        const bool queued = s->flags & kSurfLoadQueued;
        const bool ended = s->flags & (kSurfLoaded | kSurfLoadFailed);
        // A surface that was never queued counts as done, and so does a queued one whose load
        // failed. With no surface the result stays 0.
        p->result = !queued || ended ? 1 : 0;
      },
      &probe);
  return probe.result;
}

// Both names are resolved with the same folder and flags before they are compared without case, so
// two spellings of one file match. A slot without a name, or a name that does not resolve, gives
// false.
bool SamePicture(int slot, const char* file) {
  const DXGLSurf* s = DXGLgetSurf(slot);
  if (!s || !s->name[0]) return false;
  char mine[kNameSize], theirs[kNameSize];
  uint32_t info = 0;
  if (!FileMakePath(mine, sizeof mine, &info, s->name, "Graph", 0x10100)) return false;
  if (!FileMakePath(theirs, sizeof theirs, &info, file, "Graph", 0x10100)) return false;
  return strcasecmp(mine, theirs) == 0;
}

// Zeroing the capacity as well makes the next CellI start over with realloc on null, which
// allocates a new array.
void PendingFree() {
  std::free(cell_pending);
  cell_pending = nullptr;
  cell_count = cell_capacity = 0;
}

}  // namespace

void SurfNameLogWrite(int slot, int entry, const char* path) {
  if (slot < 0 || slot >= kSurfNameRows || entry < 0 || entry >= kSurfNameEntries || !path) return;
  char* at = SurfNameLog[slot][entry];
  // Entry 6 leaves (8 - 6) * 16 = 32 bytes, so 31 characters and the terminator. A name of 16 or
  // more characters overwrites the entries that follow.
  const size_t room = static_cast<size_t>(kSurfNameEntries - entry) * kSurfNameEntrySize;
  const char* part = NamePart(path);
  const size_t n = strnlen(part, room - 1);
  std::memcpy(at, part, n);
  at[n] = 0;
}

void SurfNameLogClear(int slot) {
  if (slot < 0)
    std::memset(SurfNameLog, 0, sizeof SurfNameLog);
  else if (slot < kSurfNameRows)
    std::memset(SurfNameLog[slot], 0, sizeof SurfNameLog[slot]);
}

// There are no operands to consume, so the guard comes first. Slots 0 to 993 are released within
// one pause of the loader.
ArgCursor* SInit(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  WithSlotOwned(-1, [] {
    for (int slot = 0; slot < kInitKeepFrom; ++slot) {
      DXGLloadCancel(slot);
      DXGLreleaseSurf(slot);
    }
  });
  SurfNameLogClear(-1);
  return c;
}

ArgCursor* SChk(ArgCursor* c) {
  int32_t reg = -1, slot = -1;
  char file[kNameSize] = "";
  c = VMgetArgs(c, &reg, &slot);
  // Must be worked out before the file operand is fetched, because that fetch can move the cursor
  // past it.
  const bool withFile = static_cast<int8_t>(c->next) < static_cast<int8_t>(c->count);
  c = VMgetArgs(c, VMStrArg{file, sizeof file});
  int32_t* out = VMResultReg(reg);
  if (!out) return c;
  int32_t result = LoadDone(slot);
  // With a file name, 1 means the load is over and the slot holds that picture; an empty or absent
  // name reports the load state alone.
  if (result && withFile && file[0]) result = SamePicture(slot, file) ? 1 : 0;
  *out = result;
  return c;
}

ArgCursor* SMake(ArgCursor* c) {
  int32_t slot = -1, w = 0, h = 0, flags = 0;
  c = VMgetArgs(c, &slot, &w, &h, &flags);
  if (VMSeekGuard()) return c;
  uint32_t creation = static_cast<uint32_t>(flags);
  // Values 1 and 2 are replaced by kSurfSystemMemory; any other value passes through as the
  // creation bits.
  if (flags == 1 || flags == 2) creation = kSurfSystemMemory;
  WithSlotOwned(slot, [&] { DXGLmakeSurf(slot, w, h, creation); });
  SurfNameLogClear(slot);
  return c;
}

ArgCursor* LoadPic(ArgCursor* c) {
  int32_t slot = -1, flags = 0, priority = 256;
  char file[kNameSize] = "";
  c = VMgetArgs(c, &slot, VMStrArg{file, sizeof file}, &flags, &priority);
  PathFixSep(file);
  if (VMSeekGuard()) return c;
  // The name goes to entry 0 because this call sets the slot's base picture; LoadPicAdd picks its
  // entry from the operation count instead.
  DXGLloadSurf(slot, file, static_cast<uint32_t>(flags), priority);
  SurfNameLogWrite(slot, 0, file);
  return c;
}

// Sub 1 passes its operand to DXGLloaderRelease, and sub 2 writes to a register whether a queued
// load has ended. Other values read no further operands and do nothing.
ArgCursor* SAsyncCtrl(ArgCursor* c) {
  int32_t sub = 0, a = 0, b = -1;
  c = VMgetArgs(c, &sub);
  if (sub == 1) {
    c = VMgetArgs(c, &a);
    if (!VMSeekGuard()) DXGLloaderRelease(a);
  } else if (sub == 2) {
    // Here a is a register number, so its default changes from 0 to -1; otherwise a missing
    // operand would name register 0.
    a = -1;
    c = VMgetArgs(c, &a, &b);
    if (int32_t* out = VMResultReg(a)) {
      int32_t result = 0;
      if (b >= 0 && b < kSurfScriptSlots && !DXGLloadPending(b)) {
        struct Probe {
          int slot;
          int32_t result;
        } probe{b, 0};
        DXGLloaderLocked(
            [](void* arg) {
              auto* p = static_cast<Probe*>(arg);
              const DXGLSurf* s = DXGLgetSurf(p->slot);
              // Stricter than LoadDone: the surface must have been queued, so one made by SMake
              // without a load gives 0 here but 1 in SChk. A failed load counts as ended.
              p->result = s && DXGLisSurf(p->slot) && (s->flags & kSurfLoadQueued) &&
                          (s->flags & (kSurfLoaded | kSurfLoadFailed));
            },
            &probe);
        result = probe.result;
      }
      *out = result;
    }
  }
  return c;
}

// An empty slot reports 0 by 0, and a register number that RegSlot rejects is skipped, so a script
// can ask for one size alone.
ArgCursor* SSize(ArgCursor* c) {
  int32_t slot = -1, regW = -1, regH = -1;
  c = VMgetArgs(c, &slot, &regW, &regH);
  if (VMSeekGuard()) return c;
  const DXGLSurf* s = DXGLgetSurf(slot);
  if (int32_t* out = RegSlot(regW)) *out = s ? s->width : 0;
  if (int32_t* out = RegSlot(regH)) *out = s ? s->height : 0;
  return c;
}

ArgCursor* LoadPicAdd(ArgCursor* c) {
  int32_t slot = -1, x = 0, y = 0, key = 0xFFFFFF, flags = 0, priority = 256;
  char file[kNameSize] = "";
  c = VMgetArgs(c, &slot, &x, &y, VMStrArg{file, sizeof file}, &key, &flags, &priority);
  PathFixSep(file);
  if (VMSeekGuard()) return c;
  DXGLloadSurfAdd(slot, x, y, file, static_cast<uint32_t>(flags), static_cast<uint32_t>(key), priority);
  // Looked up after the add, so the count can include it: with 3 operations recorded the name goes
  // to entry 2. Without an entry or a count it goes to entry 0, and SurfNameLogWrite ignores
  // positions past the row.
  const int entry = SnapSurfIndex(slot);
  SurfNameLogWrite(slot, entry >= 0 && SnapSurfOpCount[entry] > 0 ? SnapSurfOpCount[entry] - 1 : 0, file);
  return c;
}

ArgCursor* LoadPicAddA(ArgCursor* c) {
  int32_t colourSlot = -1, alphaSlot = -1, x = 0, y = 0, flags = 0, priority = 256;
  char colour[kNameSize] = "", alpha[kNameSize] = "";
  c = VMgetArgs(c, &colourSlot, &alphaSlot, &x, &y, VMStrArg{colour, sizeof colour}, VMStrArg{alpha, sizeof alpha}, &flags,
                &priority);
  PathFixSep(colour);
  PathFixSep(alpha);
  if (VMSeekGuard()) return c;
  DXGLloadSurfAddA(colourSlot, alphaSlot, x, y, colour, alpha, static_cast<uint32_t>(flags), priority);
  // The colour and alpha slots have separate operation counts, so each name gets its own entry
  // number.
  for (int k = 0; k < 2; ++k) {
    const int slot = k == 0 ? colourSlot : alphaSlot;
    const int entry = SnapSurfIndex(slot);
    SurfNameLogWrite(slot, entry >= 0 && SnapSurfOpCount[entry] > 0 ? SnapSurfOpCount[entry] - 1 : 0,
                     k == 0 ? colour : alpha);
  }
  return c;
}

// Op 0 clears the bits, 2 toggles them, -1 reads the word, and everything else, including the
// default 1, sets them. With a mode word of 5 and bits 3, the results are 4 for clear, 6 for
// toggle and 7 for set.
ArgCursor* SMode(ArgCursor* c) {
  int32_t slot = -1, bits = 0, op = 1;
  c = VMgetArgs(c, &slot, &bits, &op);
  DXGLSurf* s = DXGLgetSurf(slot);
  if (!s) return c;
  const uint32_t b = static_cast<uint32_t>(bits);
  switch (op) {
    case 0: s->modeBits &= ~b; break;
    case 2: s->modeBits ^= b; break;
    case -1:
      // For this op the bits operand is the number of the register that receives the word.
      if (int32_t* out = RegSlot(bits)) *out = static_cast<int32_t>(s->modeBits);
      break;
    default: s->modeBits |= b; break;
  }
  return c;
}

ArgCursor* SErase(ArgCursor* c) {
  int32_t slot = -1;
  c = VMgetArgs(c, &slot);
  if (VMSeekGuard()) return c;
  // A negative slot erases all script slots, from 0 to kSurfScriptSlots - 1.
  WithSlotOwned(-1, [slot] {
    if (slot >= 0) {
      EraseSlot(slot);
    } else {
      for (int s = 0; s < kSurfScriptSlots; ++s) EraseSlot(s);
    }
  });
  return c;
}

ArgCursor* SFillR(ArgCursor* c) {
  int32_t slot = -1, x = 0, y = 0, w = 0, h = 0, colour = 0;
  c = VMgetArgs(c, &slot, &x, &y, &w, &h, &colour);
  if (VMSeekGuard()) return c;
  // A negative width or height means up to the surface's edge: on a 640 wide surface, x 100 and w
  // -1 give 540. The surface is looked up only in this case.
  if (w < 0 || h < 0) {
    const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(slot));
    if (!s) return c;
    if (w < 0) w = s->width - x;
    if (h < 0) h = s->height - y;
  }
  // The edges are added as unsigned values, so extreme operands wrap instead of overflowing a
  // signed integer.
  const DXGLRect rect{x, y, static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w)),
                      static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h))};
  DXGLfillRect(slot, &rect, static_cast<uint32_t>(colour));
  return c;
}

ArgCursor* SCopy(ArgCursor* c) {
  int32_t dst = -1, src = -1;
  c = VMgetArgs(c, &dst, &src);
  if (VMSeekGuard()) return c;
  const DXGLSurf* d = DXGLgetSurf(DXGLmapPage(dst));
  const DXGLSurf* s = DXGLgetSurf(DXGLmapPage(src));
  if (!d || !s) return c;
  // Copies the area both surfaces share from the top left: 800x600 onto 640x700 copies 640x600.
  // The mapped pages serve only to measure; DXGLcopy gets the script's own numbers.
  const DXGLRect rect{0, 0, s->width < d->width ? s->width : d->width, s->height < d->height ? s->height : d->height};
  DXGLcopy(src, &rect, dst, &rect, kNoColourKey);
  return c;
}

// Both rectangles are built from the same w and h, so the copy asks for no scaling.
ArgCursor* SCopyR(ArgCursor* c) {
  int32_t dst = -1, x = 0, y = 0, src = -1, sx = 0, sy = 0, w = 0, h = 0;
  c = VMgetArgs(c, &dst, &x, &y, &src, &sx, &sy, &w, &h);
  if (VMSeekGuard()) return c;
  const DXGLRect srcRect{sx, sy, sx + w, sy + h};
  const DXGLRect dstRect{x, y, x + w, y + h};
  DXGLcopyRect(src, &srcRect, dst, &dstRect, kNoColourKey);
  return c;
}

ArgCursor* SCopyRL(ArgCursor* c) {
  int32_t dst = -1, dstLane = 0, x = 0, y = 0, src = -1, srcLane = 0, sx = 0, sy = 0, w = 0, h = 0;
  c = VMgetArgs(c, &dst, &dstLane, &x, &y, &src, &srcLane, &sx, &sy, &w, &h);
  if (VMSeekGuard()) return c;
  const int dstSlot = dst, srcSlot = DXGLmapPage(src);
  DXGLSurf* d = DXGLgetSurf(dstSlot);
  DXGLSurf* s = DXGLgetSurf(srcSlot);
  // A lane is the byte offset inside a pixel, 0 to 3, which is why both surfaces must have 4 bytes
  // per pixel.
  if (!d || !s || dstLane < 0 || dstLane > 3 || srcLane < 0 || srcLane > 3) return c;
  if (d->bytesPerPixel != 4 || s->bytesPerPixel != 4) return c;
  DXGLRect srcRect{sx, sy, sx + w, sy + h};
  DXGLRect dstRect{x, y, x + w, y + h};
  // The screen, then both surfaces, bound the copy.
  const DXGLRect screen{0, 0, kScreenWidth, kScreenHeight};
  const DXGLRect dstBound{0, 0, d->width, d->height};
  const DXGLRect srcBound{0, 0, s->width, s->height};
  // The rectangle being bounded goes second, so the last call swaps the pair to bound the source.
  // The loop takes its size from srcRect alone and relies on both rectangles still being equally
  // large.
  if (!DXGLclipRect(&srcRect, &dstRect, &screen) || !DXGLclipRect(&srcRect, &dstRect, &dstBound) ||
      !DXGLclipRect(&dstRect, &srcRect, &srcBound))
    return c;
  uint8_t* dp = DXGLlockSurf(dstSlot, 1);
  uint8_t* sp = DXGLlockSurf(srcSlot, 1);
  if (dp && sp) {
    for (int32_t j = 0; j < srcRect.bottom - srcRect.top; ++j) {
      const uint8_t* srow = sp + static_cast<size_t>(srcRect.top + j) * s->pitch;
      uint8_t* drow = dp + static_cast<size_t>(dstRect.top + j) * d->pitch;
      // Column 10 with lane 2 is byte 10 * 4 + 2 = 42 of the row. The other three bytes of the
      // destination pixel keep their values.
      for (int32_t i = 0; i < srcRect.right - srcRect.left; ++i)
        drow[(dstRect.left + i) * 4 + dstLane] = srow[(srcRect.left + i) * 4 + srcLane];
    }
  }
  // Only locks that were obtained are given back, in reverse order; if either one failed, nothing
  // was copied.
  if (sp) DXGLlockSurf(srcSlot, 0);
  if (dp) DXGLlockSurf(dstSlot, 0);
  return c;
}

ArgCursor* SPrintf(ArgCursor* c) {
  // The 13 integers precede the format string, so they are fetched first and the string
  // separately.
  int32_t v[13] = {};
  c = VMgetInts(c, v);
  char format[kGuiTextMax + 1] = "";
  c = VMgetArgs(c, VMStrArg{format, sizeof format});
  if (VMSeekGuard()) return c;
  // surface, w, h, x, y, then the eight layout operands; the values follow the format.
  const GuiTextLayout layout{v[0], 0, 0, v[3], v[4], v[1], v[2], 1, v[5], v[6], v[7], 1, v[8], v[9], v[10], v[11], v[12]};
  SPrintfLayout(layout, format, c);
  return c;
}

ArgCursor* CellTSet(ArgCursor* c) {
  int32_t slot = -1;
  c = VMgetArgs(c, &slot);
  // Kept until the closing CellI. A table left unfinished by an earlier body is dropped here.
  cell_slot = slot;
  PendingFree();
  // The body is entered as Call enters a label (the label is its next operand).
  return Call(c);
}

ArgCursor* CellTReset(ArgCursor* c) {
  int32_t slot = -1;
  c = VMgetArgs(c, &slot);
  if (VMSeekGuard()) return c;
  DXGLresetCellTable(slot);
  return c;
}

ArgCursor* CellI(ArgCursor* c) {
  DXGLCell cell{0, 0, 0, 0, 0, 0};
  c = VMgetArgs(c, &cell.x, &cell.y, &cell.width, &cell.height, &cell.originX, &cell.originY);
  if (cell.width != 0 && cell.height != 0) {
    // Keeps one cell spare for the terminator: with capacity 16 and 15 cells stored, 15 + 1 >= 16
    // doubles it to 32 before the append.
    if (cell_count + 1 >= cell_capacity) {
      const int capacity = cell_capacity ? cell_capacity * 2 : 16;
      // The result goes to a separate pointer first, because a failed realloc leaves the old array
      // allocated and cell_pending must still own it.
      auto* grown = static_cast<DXGLCell*>(std::realloc(cell_pending, sizeof(DXGLCell) * capacity));
      if (!grown) return c;
      cell_pending = grown;
      cell_capacity = capacity;
    }
    cell_pending[cell_count++] = cell;
    return c;
  }
  // The closing line: the table goes to the slot (ended by an empty cell) and the body returns.
  if (cell_count > 0 && DXGLgetSurf(cell_slot)) {
    cell_pending[cell_count] = DXGLCell{0, 0, 0, 0, 0, 0};
    DXGLsetCellTable(cell_slot, cell_pending, 1);
  }
  // Runs whether or not a table was installed, so cells never carry over into another table.
  PendingFree();
  return Return(c);
}

// Sub 0 sets the cache parameters, 256 queries a value and 65535 empties the cache. Every access
// to DXGLCache goes through DXGLloaderLocked.
ArgCursor* SCashCtrl(ArgCursor* c) {
  int32_t reg = -1, sub = -1;
  c = VMgetArgs(c, &reg, &sub);
  if (sub == 0) {
    int32_t p[5];
    // The current parameters are loaded first, so they serve as the defaults for the operands read
    // next.
    DXGLloaderLocked([](void* arg) { std::memcpy(arg, DXGLCache.param, sizeof DXGLCache.param); }, p);
    c = VMgetInts(c, p);
    struct Call {
      int32_t* p;
      int32_t result;
    } call{p, 0};
    DXGLloaderLocked(
        [](void* arg) {
          auto* k = static_cast<Call*>(arg);
          k->result = DXGLsetCacheLimit(k->p[0], k->p[1], k->p[2], k->p[3], k->p[4]);
        },
        &call);
    if (int32_t* out = RegSlot(reg)) *out = call.result;
  } else if (sub == 256) {
    int32_t n = 0;
    c = VMgetArgs(c, &n);
    if (!RegSlot(reg)) return c;
    struct Query {
      int32_t n, reg, result;
    } q{n, reg, 0};
    DXGLloaderLocked(
        [](void* arg) {
          auto* k = static_cast<Query*>(arg);
          // Query numbers 0 to 4 give the parameters, 256 the limit and 257 the bytes in use. Any
          // other number gives back the register's own number: n 7 with register 12 yields 12.
          if (k->n >= 0 && k->n <= 4)
            k->result = DXGLCache.param[k->n];
          else if (k->n == 256)
            k->result = DXGLCache.limit;
          else if (k->n == 257)
            k->result = static_cast<int32_t>(DXGLCache.total);
          else
            k->result = k->reg;
        },
        &q);
    // Direct indexing is possible because RegSlot accepted this register before the query.
    Reg[reg] = q.result;
  } else if (sub == 65535) {
    int32_t result = 0;
    DXGLloaderLocked([](void* arg) { *static_cast<int32_t*>(arg) = DXGLclearCache(); }, &result);
    if (int32_t* out = RegSlot(reg)) *out = result;
  }
  return c;
}

// A handler added to this group also needs a line here to be tied to its script name.
void SurfBindCommands() {
  CmdBindRun("SInit", SInit);
  CmdBindRun("SChk", SChk);
  CmdBindRun("SMake", SMake);
  CmdBindRun("LoadPic", LoadPic);
  CmdBindRun("SAsyncCtrl", SAsyncCtrl);
  CmdBindRun("SSize", SSize);
  CmdBindRun("LoadPicAdd", LoadPicAdd);
  CmdBindRun("LoadPicAddA", LoadPicAddA);
  CmdBindRun("SMode", SMode);
  CmdBindRun("SErase", SErase);
  CmdBindRun("SFillR", SFillR);
  CmdBindRun("SCopy", SCopy);
  CmdBindRun("SCopyR", SCopyR);
  CmdBindRun("SCopyRL", SCopyRL);
  CmdBindRun("SPrintf", SPrintf);
  CmdBindRun("CellTSet", CellTSet);
  CmdBindRun("CellTReset", CellTReset);
  CmdBindRun("CellI", CellI);
  CmdBindRun("SCashCtrl", SCashCtrl);
}

// Leaves the surfaces and the cache as they are.
void SurfCommandsReset() {
  SurfNameLogClear(-1);
  PendingFree();
  cell_slot = -1;
}
