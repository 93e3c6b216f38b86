// Numbered surfaces: the records, the 1,008-slot table and the operations on
// one record or slot (create by kind, free, make, name, cell tables, lock).
//
// Every kind keeps its pixels as 32-bit words (B, G, R, A in memory order,
// rows top-down) in zero-filled heap memory. The kinds still differ where
// callers can see it: a DirectDraw-kind surface has no pixel address until it
// is locked, a DIB-kind surface keeps its block in the bitmap field, and a
// surface saved across a display-mode switch holds its copy there too.
#pragma once

#include <cstdint>

// Flags word of a surface.
constexpr uint32_t kSurfHeap = 0x80000000u;        // heap kind
constexpr uint32_t kSurfForceDD = 0x40000000u;     // request only: DirectDraw kind
constexpr uint32_t kSurfDib = 0x20000000u;         // DIB kind (the default)
constexpr uint32_t kSurfVideoMemory = 0x4000u;     // request only: DirectDraw kind in video memory
constexpr uint32_t kSurfSystemMemory = 0x800u;     // request only: DirectDraw kind in system memory
constexpr uint32_t kSurfLoadQueued = 0x10000u;     // load state: queued for the loader thread
constexpr uint32_t kSurfLoaded = 0x20000u;         // load state: loaded
constexpr uint32_t kSurfLoadFailed = 0x40000u;     // load state: load failed

constexpr uint32_t kCellsOwned = 0x80000000u;      // cell flags: the table is freed with the record
constexpr uint32_t kNoColourKey = 0xFFFFFFu;

constexpr int kSurfSlotCount = 1008;
constexpr int kSurfScriptSlots = 1000;  // 0-999
constexpr int kSurfWork = 997;
constexpr int kSurfPrimary = 1000;
constexpr int kSurfPage = 1001;         // 1001 and 1002: the two pages
constexpr int kSurfConversion = 1003;
constexpr int kSurfPage1Alias = 1004;   // always physical page 1001
constexpr int kSurfPage2Alias = 1005;   // always physical page 1002

// Sizes that cannot be right are refused.
constexpr int32_t kSurfMaxSide = 16384;
constexpr int64_t kSurfMaxBytes = int64_t{1} << 30;

// {left, top, right, bottom}; right and bottom exclusive; empty when
// right <= left or bottom <= top.
struct DXGLRect {
  int32_t left, top, right, bottom;
};

// One cell of a cell table; a table ends at the first cell whose width or
// height is 0.
struct DXGLCell {
  int32_t x, y, width, height, originX, originY;
};

struct DXGLSurf {
  uint8_t* surface;       // DirectDraw kind: the device surface's memory; null for the memory kinds
  uint32_t flags;         // kind, request and load-state bits
  uint32_t modeBits;      // set and read back by scripts; no meaning here
  char name[32];          // at most 31 characters and a zero
  int32_t width;
  int32_t height;
  int32_t rowLength;      // pixels per row
  int32_t allocHeight;    // rows allocated
  int32_t bitsPerPixel;
  int32_t bytesPerPixel;
  int32_t pitch;          // bytes from one row to the next
  int32_t byteSize;       // pitch x height
  uint32_t colourKey;     // kNoColourKey when none
  uint32_t cellFlags;     // kCellsOwned
  DXGLCell* cells;        // cell table or null
  uint8_t* pixels;        // pixel (0, 0); null while a DirectDraw-kind surface is unlocked
  uint8_t* bitmap;        // DIB kind: its pixel block; during a mode switch: the saved pixels
};

// The surface records by physical slot; null = empty.
extern DXGLSurf* DXGLSurfTable[kSurfSlotCount];

// Which page logical 1001 means (0 or 1); the composition keeps it at 0.
extern int32_t PageSel;

// Logical slot number to physical: 1001 the current page, 1002 the other,
// 1004 and 1005 the pages 1001 and 1002; every other number stands for itself.
int DXGLmapPage(int slot);
// The record of a physical slot, or null (empty or out of the table).
DXGLSurf* DXGLgetSurf(int slot);

DXGLSurf* DXGLallocSurfRec();                                      // zero-filled record, or null
DXGLSurf* DXGLcreateSurfRec(int32_t width, int32_t height, uint32_t flags);  // record with pixels by kind, or null
int DXGLfreeSurfRec(DXGLSurf* surf);                                // frees pixels, owned cells, saved block, record
int DXGLreleaseSurf(int slot);                                      // frees the slot's record; 0 when empty
int DXGLnewSurfSlot(int slot);                                      // fresh record without pixels in the slot
int DXGLmakeSurf(int slot, int32_t width, int32_t height, uint32_t flags);  // release, create by kind, store
int DXGLisSurf(int slot);                                           // the physical slot holds a usable surface
int DXGLsetSurfName(int slot, const char* name);                    // name cut to 31 characters
int DXGLsetCellTable(int slot, const DXGLCell* cells, int copy);    // attach (copy 0) or copy and own
int DXGLresetCellTable(int slot);                                   // detach, freeing an owned table
int DXGLcellCount(const DXGLCell* cells);                           // cells before the first empty one
// Shows cell `cell` of the slot's table (slot < 0: the character's source
// surface) in the character: its source rectangle and origin.
int DXGLselectCell(int character, int cell, int slot);

// Pixel address of the record (lock non-zero) or null (lock 0 unlocks a
// DirectDraw-kind surface). The memory kinds only return their address.
uint8_t* DXGLlockSurfRec(DXGLSurf* surf, int lock);
uint8_t* DXGLlockSurf(int slot, int lock);  // physical slot; null when empty

// A drawing context over a DirectDraw-kind surface's memory, handed out
// between DXGLgetDC and DXGLreleaseDC (the surface is unlocked meanwhile).
struct DXGLDC {
  uint8_t* pixels;
  int32_t width, height, pitch;
};
int DXGLgetDC(int slot, DXGLDC* out);      // logical slot; DirectDraw kind only
int DXGLreleaseDC(int slot, DXGLDC* dc);   // logical slot

// Cuts `clipped` to `bound` (null: physical page 1001's size), moving the same
// edges of `companion` by the same amounts. 1 when `clipped` is not empty.
int DXGLclipRect(DXGLRect* companion, DXGLRect* clipped, const DXGLRect* bound);

void DXGLsurfReset();  // releases every slot and sets PageSel to 0 (tests)
