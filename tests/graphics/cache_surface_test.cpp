/*
 * Checks the picture cache: how its byte limit is worked out, which entry is evicted, how entries
 * age, and how names and pixels come back. Pictures are made in numbered slots of DXGLSurfTable,
 * offered to the global DXGLCache by slot, then found by name and copied into another slot. Fixed
 * free-memory figures make the limits exact on any machine. The last tests put a small file loader
 * in front of the cache to check that hits avoid file reads and that the limit holds under
 * constant eviction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "graphics/surface.h"
#include "graphics/surface_cache.h"

namespace {

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DXGLsurfReset();
    DXGLcacheReset();
  }
  void TearDown() override {
    DXGLcacheReset();
    DXGLsurfReset();
  }
  // Replaces the system's free-memory figures; call it before DXGLsetCacheLimit, which works the
  // limit out from them.
  static void Fixed(uint32_t physical, uint32_t virt) {
    const CacheMemoryStatus status{physical, virt};
    DXGLsetCacheMemoryStatus(&status);
  }
  // A w x h surface in `slot` named `name`, every pixel `value`.
  static void Picture(int slot, const char* name, int32_t w, int32_t h, uint32_t value) {
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_EQ(DXGLmakeSurf(slot, w, h, 0), 1);
    DXGLsetSurfName(slot, name);
    uint32_t* p = reinterpret_cast<uint32_t*>(DXGLSurfTable[slot]->pixels);
    for (int i = 0; i < w * h; ++i) p[i] = value;
  }
};

// p0 and p1 are percentages of free physical and virtual memory, p2 the minimum and p4 the
// maximum. In the third case 10% of each figure is 1,000,000, so the minimum of 8,000,000 decides.
// The fourth argument, 77, is only stored.
TEST_F(CacheTest, LimitFromFreeMemory) {
  struct Case {
    uint32_t physical, virt;
    int32_t p0, p1, p2, p4;
    int32_t limit;
  } cases[] = {
      {1000000000, 0, 10, 0, 0, 50000000, 50000000},             // 10% clamped to the maximum
      {1000000000, 0, 10, 0, 0, 200000000, 100000000},           // 10% below the maximum
      {10000000, 10000000, 10, 10, 8000000, 100000000, 8000000},  // the minimum wins
      {10000000, 10000000, 10, 10, 8000000, 5000000, 5000000},    // unless the maximum is lower
      {0, 400000000, 0, 50, 0, 0x7FFFFFFF, 200000000},            // percent of free virtual memory
      {0xFFFFFFFF, 0, 100, 0, 0, -1, 0x7FFFFFFF},                 // never beyond a positive 32-bit value
      {1000000000, 0, 0, 0, 0, 0, 0},                             // all zero: off
  };
  for (const Case& c : cases) {
    Fixed(c.physical, c.virt);
    EXPECT_EQ(DXGLsetCacheLimit(c.p0, c.p1, c.p2, 77, c.p4), 1);
    EXPECT_EQ(DXGLCache.limit, c.limit) << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p4;
    EXPECT_EQ(DXGLCache.param[3], 77);
  }
  // The system's own figures keep the bound within a 32-bit process's reach.
  DXGLsetCacheMemoryStatus(nullptr);
  const CacheMemoryStatus system = DXGLcacheMemoryStatus();
  EXPECT_GT(system.freePhysical, 0u);
  EXPECT_LE(system.freeVirtual, 0x80000000u);
  DXGLsetCacheLimit(100, 100, 0, 0, -1);
  EXPECT_GT(DXGLCache.limit, 0);
}

TEST_F(CacheTest, RefusalsLeaveNothingCached) {
  Picture(1, "a", 10, 10, 1);
  EXPECT_EQ(DXGLaddCache(1, 0), -1) << "the cache is off until given a limit";
  Fixed(0, 0);
  // With no free memory, an equal minimum and maximum pin the limit at exactly 1,000 bytes.
  DXGLsetCacheLimit(0, 0, 1000, 0, 1000);
  EXPECT_EQ(DXGLaddCache(1, -1), -1) << "negative priority";
  EXPECT_EQ(DXGLaddCache(2, 0), -1) << "empty slot";
  Picture(3, "big", 16, 16, 1);  // 1,024 bytes: not below the limit even when empty
  EXPECT_EQ(DXGLaddCache(3, 0), -1);
  EXPECT_EQ(DXGLCache.total, 0u);
  // 10 x 10 pixels of 4 bytes are 400, which is below the limit.
  EXPECT_EQ(DXGLaddCache(1, 0), 0);
  EXPECT_EQ(DXGLCache.total, 400u);
}

TEST_F(CacheTest, EvictsTheOldestFirstAndAgesByPriority) {
  Fixed(0, 0);
  DXGLsetCacheLimit(0, 0, 1000, 0, 1000);
  Picture(1, "one", 10, 5, 1);    // 200 bytes each
  Picture(2, "two", 10, 5, 2);
  Picture(3, "three", 10, 5, 3);
  ASSERT_EQ(DXGLaddCache(1, 0), 0);
  ASSERT_EQ(DXGLaddCache(2, 0), 1);
  ASSERT_EQ(DXGLaddCache(3, 0), 2);
  // Ages are set by hand so that entries 1 and 2 tie as the oldest, which shows that the lower
  // index goes first.
  DXGLCache.age[0] = 5;
  DXGLCache.age[1] = 9;
  DXGLCache.age[2] = 9;
  // Two more of 200 bytes: the second brings the total to 1,000, not below
  // the limit, so the first of the oldest (entry 1) goes; the free entry
  // found first (4) takes the picture.
  Picture(4, "four", 10, 5, 4);
  Picture(5, "five", 10, 5, 5);
  ASSERT_EQ(DXGLaddCache(4, 0), 3);
  EXPECT_EQ(DXGLaddCache(5, 0), 4);
  EXPECT_EQ(DXGLfindCache("two"), -1);
  EXPECT_EQ(DXGLfindCache("ONE"), 0) << "names compare without case";
  EXPECT_EQ(DXGLCache.total, 800u);

  // Ageing: A priority 1, B priority 2; two uses of A leave B at age 4.
  DXGLcacheReset();
  Fixed(0, 0);
  // The reset also switched the cache off, so it needs a limit again.
  DXGLsetCacheLimit(0, 0, 100000, 0, 100000);
  Picture(1, "A", 2, 2, 1);
  Picture(2, "B", 2, 2, 2);
  const int a = DXGLaddCache(1, 1);
  const int b = DXGLaddCache(2, 2);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Adding or copying one entry ages the others, each by its own priority: adding B took A from 0
  // to 1. Each copy of A then sets A back to 0 and adds 2 to B.
  EXPECT_EQ(DXGLCache.age[a], 1);
  EXPECT_EQ(DXGLcopyFromCache(1, a, 1), 1);
  EXPECT_EQ(DXGLcopyFromCache(1, a, 1), 1);
  EXPECT_EQ(DXGLCache.age[a], 0);
  EXPECT_EQ(DXGLCache.age[b], 4);
  // Priority 0 never ages.
  Picture(3, "C", 2, 2, 3);
  const int c = DXGLaddCache(3, 0);
  DXGLcopyFromCache(1, a, 1);
  DXGLcopyFromCache(1, a, 1);
  EXPECT_EQ(DXGLCache.age[c], 0);
}

// Only the first 31 characters of a name are kept, but a lookup compares the whole name it is
// given. The 40-character path therefore misses, while its first 31 characters hit.
TEST_F(CacheTest, LongPathsAreStoredCutAndNeverFoundAgain) {
  Fixed(0, 0);
  DXGLsetCacheLimit(0, 0, 100000, 0, 100000);
  const std::string path(40, 'p');
  Picture(1, path.c_str(), 2, 2, 1);
  ASSERT_EQ(DXGLaddCache(1, 0), 0);
  EXPECT_EQ(DXGLfindCache(path.c_str()), -1);
  EXPECT_EQ(DXGLfindCache(path.substr(0, 31).c_str()), 0);
  EXPECT_EQ(DXGLfindCache(nullptr), -1);
}

TEST_F(CacheTest, CopyFromCacheGivesNameAndPixels) {
  Fixed(0, 0);
  DXGLsetCacheLimit(0, 0, 100000, 0, 100000);
  Picture(1, "Graph\\ev01.png", 6, 4, 0xCAFEBABE);
  const int e = DXGLaddCache(1, 3);
  ASSERT_GE(e, 0);
  // The slot is released first to show that the entry holds pixels of its own.
  DXGLreleaseSurf(1);
  ASSERT_EQ(DXGLmakeSurf(9, 6, 4, 0), 1);
  ASSERT_EQ(DXGLcopyFromCache(9, e, 3), 1);
  EXPECT_STREQ(DXGLSurfTable[9]->name, "Graph\\ev01.png");
  const uint32_t* p = reinterpret_cast<const uint32_t*>(DXGLSurfTable[9]->pixels);
  EXPECT_EQ(p[0], 0xCAFEBABEu);
  // The last of the 6 x 4 = 24 pixels.
  EXPECT_EQ(p[23], 0xCAFEBABEu);
  // A smaller slot is never written past its end.
  ASSERT_EQ(DXGLmakeSurf(10, 2, 2, kSurfHeap), 1);
  // The entry has 96 bytes and the slot room for 16, yet the copy still reports success. An empty
  // slot, an unfilled entry or a negative index gives 0.
  EXPECT_EQ(DXGLcopyFromCache(10, e, 3), 1);
  EXPECT_EQ(DXGLcopyFromCache(11, e, 3), 0);
  EXPECT_EQ(DXGLcopyFromCache(10, 200, 3), 0);
  EXPECT_EQ(DXGLcopyFromCache(10, -1, 3), 0);
}

// What the picture loader does around the cache: look the resolved path up,
// copy a hit, read and decode only on a miss. Reads are counted per file.
class CachedLoader {
 public:
  explicit CachedLoader(std::string dir) : dir_(std::move(dir)) {}
  int Load(int slot, const std::string& name, int32_t priority) {
    const std::string path = dir_ + "/" + name;
    const int hit = DXGLfindCache(path.c_str());
    if (hit >= 0) {
      const DXGLSurf* e = DXGLCache.entry[hit];
      // The slot takes the entry's size before the copy, since a copy into a smaller slot would
      // not bring the whole picture.
      if (!DXGLmakeSurf(slot, e->width, e->height, 0)) return 0;
      return DXGLcopyFromCache(slot, hit, priority);
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // Counted only once the file is open, so hits and missing files leave the count alone.
    ++reads[name];
    uint32_t header[3] = {0, 0, 0};  // width, height, fill value
    const size_t got = std::fread(header, 4, 3, f);
    std::fclose(f);
    if (got != 3) return 0;
    if (!DXGLmakeSurf(slot, static_cast<int32_t>(header[0]), static_cast<int32_t>(header[1]), 0)) return 0;
    uint32_t* p = reinterpret_cast<uint32_t*>(DXGLSurfTable[slot]->pixels);
    for (uint32_t i = 0; i < header[0] * header[1]; ++i) p[i] = header[2];
    // The name must be set before the picture is added, because later lookups go by it. A refusal
    // by the cache is ignored: the picture is in its slot either way.
    DXGLsetSurfName(slot, path.c_str());
    DXGLaddCache(slot, priority);
    return 1;
  }
  std::map<std::string, int> reads;

 private:
  std::string dir_;
};

std::string WritePictures(int count) {
  // The directory has 21 characters and "/p299" adds 5. The 26 in all stay within the 31 the cache
  // keeps; longer paths would never be hits.
  char tmpl[] = "/tmp/qex-cache-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (int i = 0; i < count; ++i) {
    const std::string path = dir + "/p" + std::to_string(i);
    FILE* f = std::fopen(path.c_str(), "wb");
    // Sizes run from 10 x 10 to 16 x 14, so a picture takes 400 to 896 bytes, and the fill value
    // tells the files apart.
    const uint32_t header[3] = {static_cast<uint32_t>(10 + i % 7), static_cast<uint32_t>(10 + i % 5),
                                0xFF000000u + static_cast<uint32_t>(i)};
    std::fwrite(header, 4, 3, f);
    std::fclose(f);
  }
  return dir;
}

void RemovePictures(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) std::remove((dir + "/p" + std::to_string(i)).c_str());
  // The directory goes last, as it can be removed only when empty.
  std::remove(dir.c_str());
}

// The three pictures take 400 + 484 + 576 = 1,460 bytes, far below the limit, so nothing is
// evicted and 12 of the 15 loads must be hits.
TEST_F(CacheTest, HitsReadAFileOnce) {
  const std::string dir = WritePictures(3);
  Fixed(0, 0);
  DXGLsetCacheLimit(0, 0, 1000000, 0, 1000000);
  CachedLoader loader(dir);
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = "p" + std::to_string(i);
      ASSERT_EQ(loader.Load(20 + i, name, 1), 1);
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(DXGLSurfTable[20 + i]->pixels)[0], 0xFF000000u + i);
      EXPECT_EQ(DXGLSurfTable[20 + i]->width, 10 + i % 7);
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loader.reads["p" + std::to_string(i)], 1);
  RemovePictures(dir, 3);
}

TEST_F(CacheTest, BoundHoldsAfterManyLoads) {
  constexpr int kFiles = 300;
  const std::string dir = WritePictures(kFiles);
  Fixed(0, 0);
  DXGLsetCacheLimit(0, 0, 20000, 0, 20000);
  CachedLoader loader(dir);
  for (int n = 0; n < 3000; ++n) {
    // 7919 shares no factor with 300, so the index visits each file once before repeating, ten
    // times over. The files need at least 300 x 400 = 120,000 bytes against a limit of 20,000,
    // which keeps evictions going.
    const int i = (n * 7919) % kFiles;
    ASSERT_EQ(loader.Load(30, "p" + std::to_string(i), 1 + n % 3), 1);
    ASSERT_LT(static_cast<int64_t>(DXGLCache.total), DXGLCache.limit);
    uint32_t sum = 0;
    // Adding up the entries shows that the running total has not drifted through additions and
    // evictions.
    for (DXGLSurf* e : DXGLCache.entry)
      if (e) sum += static_cast<uint32_t>(e->byteSize);
    ASSERT_EQ(sum, DXGLCache.total);
  }
  RemovePictures(dir, kFiles);
}

}  // namespace
