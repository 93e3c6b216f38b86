/*
 * Owns the slot table of surface records and creates, locks, clips and frees them. DXGLmakeSurf
 * empties a slot, has DXGLcreateSurfRec build a record with zeroed pixels and reports it to the
 * snapshot log unless SnapLogSuspend is set. Two flag bits give the kind, which decides the field
 * that owns the pixel block; locking and freeing branch on it. Functions that call DXGLmapPage
 * accept logical page numbers, while the others index the table directly. Releasing a slot frees
 * its record, so a pointer from DXGLgetSurf must not be kept across a release or a remake.
 */
#include "graphics/surface.h"

#include <cstdlib>
#include <cstring>

#include "graphics/loader.h"
#include "script/tasks.h"

DXGLSurf* DXGLSurfTable[kSurfSlotCount];
int32_t PageSel = 0;

namespace {

bool InTable(int slot) { return slot >= 0 && slot < kSurfSlotCount; }

// Slots 1004-1007 are aliases or unused and never hold records.
bool MayHoldRecord(int slot) { return slot >= 0 && slot < kSurfPage1Alias; }

// This kind is marked by the absence of both other bits. A record fresh from DXGLallocSurfRec
// therefore counts as DirectDraw kind too, with a null surface.
bool IsDirectDrawKind(const DXGLSurf* surf) { return (surf->flags & (kSurfHeap | kSurfDib)) == 0; }

}  // namespace

int DXGLmapPage(int slot) {
  // Masking PageSel to its low bit keeps both results on 1001 or 1002.
  const int current = kSurfPage + (PageSel & 1);
  const int other = kSurfPage + 1 - (PageSel & 1);
  switch (slot) {
    case kSurfPage: return current;
    case kSurfPage + 1: return other;
    case kSurfPage1Alias: return kSurfPage;
    case kSurfPage2Alias: return kSurfPage + 1;
    default: return slot;
  }
}

DXGLSurf* DXGLgetSurf(int slot) { return InTable(slot) ? DXGLSurfTable[slot] : nullptr; }

DXGLSurf* DXGLallocSurfRec() { return static_cast<DXGLSurf*>(std::calloc(1, sizeof(DXGLSurf))); }

DXGLSurf* DXGLcreateSurfRec(int32_t width, int32_t height, uint32_t flags) {
  if (width < 1 || height < 1 || width > kSurfMaxSide || height > kSurfMaxSide) return nullptr;
  // Computed in 64 bits because the largest sides allowed, 16384 by 16384, give 2^30 bytes; that
  // still fits the signed byteSize.
  const int64_t bytes = int64_t{width} * height * 4;
  if (bytes > kSurfMaxBytes) return nullptr;

  if (flags & kSurfForceDD) {
    flags &= ~kSurfForceDD;
    // A forced DirectDraw request without the heap bit must not keep a stray DIB bit.
    if (!(flags & kSurfHeap)) flags &= ~kSurfDib;
  } else if (!(flags & (kSurfHeap | kSurfDib))) {
    flags |= kSurfDib;
  }

  DXGLSurf* surf = DXGLallocSurfRec();
  if (!surf) return nullptr;
  surf->flags = flags;
  surf->width = width;
  surf->height = height;
  surf->pitch = width * 4;
  surf->rowLength = width;
  surf->byteSize = static_cast<int32_t>(bytes);
  surf->allocHeight = height;
  surf->bitsPerPixel = 32;
  surf->bytesPerPixel = 4;
  surf->colourKey = kNoColourKey;

  // Rows start on a cache line where the pitch allows, so the drawing
  // kernels' vector stores stay whole.
  constexpr size_t kAlign = 64;
  // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: a 10 by
  // 10 surface needs 400 bytes and gets 448. byteSize keeps the unrounded figure.
  const size_t size = (static_cast<size_t>(bytes) + kAlign - 1) / kAlign * kAlign;
  uint8_t* block = static_cast<uint8_t*>(std::aligned_alloc(kAlign, size));
  if (block) std::memset(block, 0, size);
  if (!block) {
    std::free(surf);
    return nullptr;
  }
  // The heap bit is tested first, so a record with both bits is treated as heap kind, as it is in
  // DXGLfreeSurfRec and DXGLisSurf.
  if (flags & kSurfHeap) {
    surf->pixels = block;
  } else if (flags & kSurfDib) {
    surf->pixels = block;
    surf->bitmap = block;
  } else {
    surf->surface = block;  // unlocked: no pixel address until locked
  }
  return surf;
}

// Each block must be freed through one field. For the DIB kind, pixels and bitmap are the same
// address, so pixels is merely cleared and the block goes with bitmap; for the heap kind they are
// separate. A cell table attached without copying belongs to the caller and is left alone.
int DXGLfreeSurfRec(DXGLSurf* surf) {
  if (!surf) return 0;
  if (IsDirectDrawKind(surf)) {
    DXGLlockSurfRec(surf, 0);
    std::free(surf->surface);
    surf->surface = nullptr;
  } else if (surf->flags & kSurfHeap) {
    std::free(surf->pixels);
  }
  surf->pixels = nullptr;
  if (surf->cellFlags & kCellsOwned) std::free(surf->cells);
  std::free(surf->bitmap);  // the DIB block, or pixels saved across a mode switch
  std::free(surf);
  return 1;
}

int DXGLreleaseSurf(int slot) {
  if (!InTable(slot) || !DXGLSurfTable[slot]) return 0;
  DXGLfreeSurfRec(DXGLSurfTable[slot]);
  DXGLSurfTable[slot] = nullptr;
  if (!SnapLogSuspend) SnapLogClear(slot);
  return 1;
}

int DXGLnewSurfSlot(int slot) {
  if (!MayHoldRecord(slot)) return 0;
  DXGLreleaseSurf(slot);
  DXGLSurfTable[slot] = DXGLallocSurfRec();
  return DXGLSurfTable[slot] != nullptr;
}

int DXGLmakeSurf(int slot, int32_t width, int32_t height, uint32_t flags) {
  if (!MayHoldRecord(slot)) return 0;
  // The old record goes before the new one is tried, so a refused size or failed allocation leaves
  // the slot empty.
  DXGLreleaseSurf(slot);
  DXGLSurf* surf = DXGLcreateSurfRec(width, height, flags);
  DXGLSurfTable[slot] = surf;
  if (!surf) return 0;
  if (!SnapLogSuspend) SnapLogAddMake(slot, width & 0xFFFF, height & 0xFFFF, surf->flags);
  return 1;
}

int DXGLisSurf(int slot) {
  const DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return 0;
  if (surf->flags & kSurfHeap) return surf->pixels != nullptr;
  if (surf->flags & kSurfDib) return surf->pixels != nullptr && surf->bitmap != nullptr;
  return surf->surface != nullptr;
}

int DXGLsetSurfName(int slot, const char* name) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return 0;
  std::memset(surf->name, 0, sizeof surf->name);
  // strncpy adds no terminator when the name is too long; the cleared last byte supplies it.
  if (name) std::strncpy(surf->name, name, sizeof surf->name - 1);
  return 1;
}

int DXGLcellCount(const DXGLCell* cells) {
  if (!cells) return 0;
  int n = 0;
  while (cells[n].width != 0 && cells[n].height != 0) ++n;
  return n;
}

int DXGLsetCellTable(int slot, const DXGLCell* cells, int copy) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf || !cells) return 0;
  if (!copy) {
    // The reset also clears kCellsOwned, without which the caller's table would later be freed
    // with the record.
    DXGLresetCellTable(slot);
    surf->cells = const_cast<DXGLCell*>(cells);  // the caller keeps it alive
    return 1;
  }
  if (cells[0].width == 0) return 0;
  const int n = DXGLcellCount(cells);
  if (n == 0) return 0;
  // One cell more than counted: the zeroed cell ends the copy as it ended the original.
  DXGLCell* own = static_cast<DXGLCell*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(DXGLCell)));
  if (!own) return 0;
  std::memcpy(own, cells, sizeof(DXGLCell) * static_cast<size_t>(n));
  // The old table is dropped after the copy is complete, so the cells may come from this slot's
  // own table, and a refusal above leaves the old one attached.
  DXGLresetCellTable(slot);
  surf->cells = own;
  surf->cellFlags |= kCellsOwned;
  return 1;
}

int DXGLresetCellTable(int slot) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return 0;
  if (surf->cellFlags & kCellsOwned) std::free(surf->cells);
  surf->cellFlags &= ~kCellsOwned;
  surf->cells = nullptr;
  return 1;
}

int DXGLselectCell(int character, int cell, int slot) {
  if (character < 0 || character >= kChrCount || !ChrTable[character]) return 0;
  ChrRec* chr = ChrTable[character];
  const DXGLSurf* surf = DXGLgetSurf(DXGLmapPage(slot < 0 ? chr->srcSurf : slot));
  if (!surf || !surf->cells) return 0;
  // The table's length is not stored: a number past its end cell is refused
  // rather than read from beyond the table.
  if (cell < 0 || cell >= DXGLcellCount(surf->cells)) return 0;
  const DXGLCell& c = surf->cells[cell];
  // Selecting the cell already shown succeeds without setting changed, so it asks for no redraw.
  if (chr->srcX == c.x && chr->srcY == c.y && chr->srcW == c.width && chr->srcH == c.height &&
      chr->originX == c.originX && chr->originY == c.originY)
    return 1;
  chr->srcX = c.x;
  chr->srcY = c.y;
  chr->srcW = c.width;
  chr->srcH = c.height;
  chr->originX = c.originX;
  chr->originY = c.originY;
  if (chr->shown) chr->changed = 1;
  return 1;
}

// Locks are not counted: locking twice returns the same address, and one unlock undoes both.
uint8_t* DXGLlockSurfRec(DXGLSurf* surf, int lock) {
  if (!surf) return nullptr;
  if (!IsDirectDrawKind(surf)) return surf->pixels;
  if (lock) {
    if (!surf->pixels) surf->pixels = surf->surface;  // null when the surface is gone: a failed lock
    return surf->pixels;
  }
  surf->pixels = nullptr;
  return nullptr;
}

uint8_t* DXGLlockSurf(int slot, int lock) { return DXGLlockSurfRec(DXGLgetSurf(slot), lock); }

int DXGLgetDC(int slot, DXGLDC* out) {
  DXGLSurf* surf = DXGLgetSurf(DXGLmapPage(slot));
  if (!surf || !out || !IsDirectDrawKind(surf) || !surf->surface) return 0;
  DXGLlockSurfRec(surf, 0);
  out->pixels = surf->surface;
  out->width = surf->width;
  out->height = surf->height;
  out->pitch = surf->pitch;
  return 1;
}

int DXGLreleaseDC(int slot, DXGLDC* dc) {
  DXGLSurf* surf = DXGLgetSurf(DXGLmapPage(slot));
  // The context must still point at this surface's memory, so one taken from another slot or
  // already released is refused.
  if (!surf || !dc || !IsDirectDrawKind(surf) || dc->pixels != surf->surface) return 0;
  dc->pixels = nullptr;
  return 1;
}

int DXGLclipRect(DXGLRect* companion, DXGLRect* clipped, const DXGLRect* bound) {
  DXGLRect page{0, 0, 0, 0};
  if (!bound) {
    // Without a page the bound stays empty, so the result is 0 for any rectangle.
    if (const DXGLSurf* surf = DXGLSurfTable[kSurfPage]) page = {0, 0, surf->width, surf->height};
    bound = &page;
  }
  // The companion moves by the same amount; wrap rather than overflow on
  // rectangles far outside any surface.
  auto shift = [](int32_t& edge, int32_t from, int32_t to) {
    edge = static_cast<int32_t>(static_cast<uint32_t>(edge) + (static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
  };
  // Edges move by equal amounts with no scaling, so this suits pairs of equal size. With bound
  // left 0, a clipped left of -10 becomes 0 and a companion left of 50 becomes 60.
  if (clipped->left < bound->left) {
    shift(companion->left, clipped->left, bound->left);
    clipped->left = bound->left;
  }
  if (clipped->top < bound->top) {
    shift(companion->top, clipped->top, bound->top);
    clipped->top = bound->top;
  }
  if (clipped->right > bound->right) {
    shift(companion->right, clipped->right, bound->right);
    clipped->right = bound->right;
  }
  if (clipped->bottom > bound->bottom) {
    shift(companion->bottom, clipped->bottom, bound->bottom);
    clipped->bottom = bound->bottom;
  }
  return clipped->right > clipped->left && clipped->bottom > clipped->top;
}

void DXGLsurfReset() {
  // The log is suspended so that the releases do not clear its entries, and the previous setting
  // is put back afterwards.
  const int32_t suspend = SnapLogSuspend;
  SnapLogSuspend = 1;
  for (int slot = 0; slot < kSurfSlotCount; ++slot) DXGLreleaseSurf(slot);
  SnapLogSuspend = suspend;
  PageSel = 0;
}
