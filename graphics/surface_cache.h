// The surface cache: private copies of loaded pictures, keyed by the name of
// the surface they came from (the resolved path), within a byte limit taken
// from the machine's free memory, evicted by an age that grows by each
// entry's own priority.
#pragma once

#include <cstdint>

#include "graphics/surface.h"

constexpr int kCacheEntries = 256;

struct DXGLCacheState {
  DXGLSurf* entry[kCacheEntries];
  int32_t age[kCacheEntries];
  int32_t priority[kCacheEntries];
  uint32_t total;      // byte sizes of the entries' pixels
  int32_t limit;       // the total stays below it; below 1 the cache is off
  int32_t param[5];    // percent of free physical, percent of free virtual, minimum, (kept), maximum
};

extern DXGLCacheState DXGLCache;

int DXGLsetCacheLimit(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4);  // empties, stores, computes
int DXGLclearCache();                                   // frees every entry; priorities stay
int DXGLfindCache(const char* path);                    // entry named so (no case), or -1
int DXGLaddCache(int slot, int32_t priority);           // copies the slot's surface in; entry or -1
int DXGLcopyFromCache(int slot, int entry, int32_t priority);  // entry's name and pixels into the slot
int DXGLevictCache(int entry);
void DXGLageCache(int entryUsed, int32_t priority);

// The free memory the limit is taken from. On a 64-bit machine the figures
// are clamped to 32-bit values, the most a 32-bit process could use.
struct CacheMemoryStatus {
  uint32_t freePhysical;
  uint32_t freeVirtual;
};
CacheMemoryStatus DXGLcacheMemoryStatus();
// Tests: fixed memory figures in place of the system's (null restores it).
void DXGLsetCacheMemoryStatus(const CacheMemoryStatus* status);

void DXGLcacheReset();  // empty, parameters and limit 0, system figures (tests)
