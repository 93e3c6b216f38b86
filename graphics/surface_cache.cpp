/*
 * Keeps copies of surfaces in a fixed number of entries, found again by name. DXGLsetCacheLimit
 * sets the byte limit; while that is below 1, DXGLaddCache refuses to store. DXGLaddCache evicts
 * the entries of greatest age until the copy fits, and DXGLcopyFromCache fills a slot that already
 * has a record. On success both call DXGLageCache, whose ages choose the next victim. The running
 * total must match the byte sizes of the held entries, so it changes together with them.
 */
#include "graphics/surface_cache.h"

#include <strings.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

DXGLCacheState DXGLCache;

namespace {

bool fixed_status = false;
CacheMemoryStatus fixed;

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// Resident size of this process in bytes, 0 when unknown.
uint64_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  // The first field, the total size, is read just to reach the resident page count after it.
  unsigned long long pages = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * 4096ull : 0;
}

bool ValidEntry(int entry) { return entry >= 0 && entry < kCacheEntries; }

}  // namespace

CacheMemoryStatus DXGLcacheMemoryStatus() {
  if (fixed_status) return fixed;
  CacheMemoryStatus status{0, 0};
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    // The counts are in units of mem_unit bytes. If sysinfo fails, the free physical figure stays
    // 0.
    status.freePhysical = Clamp32((static_cast<uint64_t>(info.freeram) + info.bufferram) * unit);
  }
  // A 32-bit process has 2 GiB of address space; what it has not used yet
  // is its free virtual memory.
  const uint64_t space = 0x80000000ull;
  const uint64_t used = std::min<uint64_t>(ResidentBytes(), space);
  status.freeVirtual = static_cast<uint32_t>(space - used);
  return status;
}

void DXGLsetCacheMemoryStatus(const CacheMemoryStatus* status) {
  fixed_status = status != nullptr;
  if (status) fixed = *status;
}

// Takes the largest of p1 percent of free virtual memory, p0 percent of free physical memory and
// p2 bytes, capped at p4 bytes. With shares of 200 and 250 million, p2 at 50 million and p4 at 100
// million, the limit is 100 million. The existing entries are dropped before memory is measured.
int DXGLsetCacheLimit(int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4) {
  DXGLclearCache();
  DXGLCache.param[0] = p0;
  DXGLCache.param[1] = p1;
  DXGLCache.param[2] = p2;
  DXGLCache.param[3] = p3;
  DXGLCache.param[4] = p4;
  const CacheMemoryStatus mem = DXGLcacheMemoryStatus();
  const uint64_t a = static_cast<uint64_t>(int64_t{p1} * mem.freeVirtual) / 100u;
  const uint64_t b = static_cast<uint64_t>(int64_t{p0} * mem.freePhysical) / 100u;
  uint64_t limit = std::max({a, b, static_cast<uint64_t>(int64_t{p2})});
  const uint64_t most = static_cast<uint64_t>(int64_t{p4});
  if (limit > most) limit = most;
  // Held as a signed 32-bit value; a larger figure would read as "off".
  DXGLCache.limit = static_cast<int32_t>(std::min<uint64_t>(limit, 0x7FFFFFFF));
  return 1;
}

int DXGLclearCache() {
  for (int i = 0; i < kCacheEntries; ++i) {
    DXGLfreeSurfRec(DXGLCache.entry[i]);
    DXGLCache.entry[i] = nullptr;
    DXGLCache.age[i] = 0;
  }
  DXGLCache.total = 0;
  return 1;
}

int DXGLfindCache(const char* path) {
  if (!path) return -1;
  for (int i = 0; i < kCacheEntries; ++i) {
    const DXGLSurf* e = DXGLCache.entry[i];
    if (e && strcasecmp(e->name, path) == 0) return i;
  }
  return -1;
}

int DXGLevictCache(int entry) {
  if (!ValidEntry(entry) || !DXGLCache.entry[entry]) return 0;
  // The size has to be taken off before the record holding it is freed.
  DXGLCache.total -= static_cast<uint32_t>(DXGLCache.entry[entry]->byteSize);
  DXGLfreeSurfRec(DXGLCache.entry[entry]);
  DXGLCache.entry[entry] = nullptr;
  DXGLCache.age[entry] = 0;
  return 1;
}

// The entry just used returns to age 0 while the other held entries grow by their own priority.
// After four uses of other entries, priority 3 has reached age 12 and priority 1 age 4, so the
// higher number is evicted sooner; priority 0 does not age. A sum outside the range leaves the age
// as it was.
void DXGLageCache(int entryUsed, int32_t priority) {
  for (int i = 0; i < kCacheEntries; ++i) {
    if (i == entryUsed) {
      DXGLCache.age[i] = 0;
      DXGLCache.priority[i] = priority;
      continue;
    }
    if (!DXGLCache.entry[i]) continue;
    const int64_t aged = int64_t{DXGLCache.age[i]} + DXGLCache.priority[i];
    if (aged >= 0 && aged <= INT32_MAX) DXGLCache.age[i] = static_cast<int32_t>(aged);
  }
}

int DXGLaddCache(int slot, int32_t priority) {
  DXGLSurf* from = DXGLgetSurf(slot);
  if (DXGLCache.limit < 1 || !from || priority < 0) return -1;
  const uint8_t* fromPixels = DXGLlockSurfRec(from, 1);
  if (!fromPixels) return -1;
  const int64_t size = from->byteSize;
  const int64_t limit = DXGLCache.limit;
  int freeEntry = -1;
  for (;;) {
    int victim = -1;
    for (int i = 0; i < kCacheEntries; ++i) {
      if (!DXGLCache.entry[i]) {
        if (freeEntry < 0) freeEntry = i;
      } else if (victim < 0 || DXGLCache.age[i] > DXGLCache.age[victim]) {
        victim = i;
      }
    }
    // The total must stay below the limit, not equal to it. With limit 100, total 70 and size 40,
    // evicting an entry of 30 brings the sum to 80 and the loop ends. A free entry is needed as
    // well, so a full table evicts even when the bytes would fit.
    const bool fits = int64_t{DXGLCache.total} + size < limit;
    if (freeEntry >= 0 && fits) break;
    if (victim < 0) return -1;
    DXGLevictCache(victim);
    if (freeEntry < 0) freeEntry = victim;
  }
  // A DirectDraw-kind source carries neither kind bit, so its copy is created as the default DIB
  // kind.
  DXGLSurf* copy = DXGLcreateSurfRec(from->width, from->height, from->flags);
  if (!copy) return -1;
  uint8_t* pixels = DXGLlockSurfRec(copy, 1);
  const int32_t bytes = std::min(copy->byteSize, from->byteSize);
  if (pixels) std::memcpy(pixels, fromPixels, static_cast<size_t>(bytes));
  DXGLlockSurfRec(copy, 0);
  std::memcpy(copy->name, from->name, sizeof copy->name);
  copy->name[sizeof copy->name - 1] = 0;
  DXGLCache.entry[freeEntry] = copy;
  DXGLCache.total += static_cast<uint32_t>(copy->byteSize);
  // Storing counts as a use: the new entry starts at age 0 and the others grow older.
  DXGLageCache(freeEntry, priority);
  return freeEntry;
}

int DXGLcopyFromCache(int slot, int entry, int32_t priority) {
  DXGLSurf* to = DXGLgetSurf(slot);
  if (!to || !ValidEntry(entry) || !DXGLCache.entry[entry]) return 0;
  DXGLSurf* from = DXGLCache.entry[entry];
  std::memcpy(to->name, from->name, sizeof to->name);
  uint8_t* dst = DXGLlockSurfRec(to, 1);
  const uint8_t* src = DXGLlockSurfRec(from, 1);
  // The slot was made in the entry's size; never copy past the smaller block.
  if (dst && src) std::memcpy(dst, src, static_cast<size_t>(std::min(to->byteSize, from->byteSize)));
  DXGLlockSurfRec(to, 0);
  DXGLlockSurfRec(from, 0);
  DXGLageCache(entry, priority);
  return 1;
}

void DXGLcacheReset() {
  DXGLclearCache();
  // DXGLclearCache resets entries, ages and total but keeps priorities and parameters, so those
  // are cleared here.
  std::memset(DXGLCache.priority, 0, sizeof DXGLCache.priority);
  std::memset(DXGLCache.param, 0, sizeof DXGLCache.param);
  DXGLCache.limit = 0;
  DXGLsetCacheMemoryStatus(nullptr);
}
