// The picture loader over a scratch game folder: immediate loads, the cache,
// the loader thread's budget and slot order, races with immediate loads,
// mode switches and the drawing of the slot being reloaded, the compositing
// loads and the snapshot surface log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "graphics/display.h"
#include "graphics/loader.h"
#include "graphics/surface.h"
#include "graphics/surface_cache.h"
#include "platform/display.h"
#include "saves/file_table.h"
#include "tests/graphics/bmp_files.h"
#include "tests/graphics/layer_fixture.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Pixel(int slot, int x, int y) {
  const DXGLSurf* s = DXGLSurfTable[slot];
  uint32_t v;
  std::memcpy(&v, s->pixels + y * s->pitch + x * 4, 4);
  return v;
}

// A scratch game folder with the loader, the surfaces and the cache emptied.
class PictureFolder {
 public:
  void Open() {
    char pattern[] = "/tmp/qex-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    FileSetBaseDir(root_.c_str());
    FpkUnmountAll();
    FileReset();
    DXGLloaderReset();
    DXGLsurfReset();
    DXGLcacheReset();
    std::memset(FileTable, 0, sizeof FileTable);
    const auto data = std::filesystem::path(QEX_SOURCE_DIR) / "tests/graphics/data/pictures";
    Put("Graph/rgba.png", ReadAll(data / "rgba8.png"));
    Put("Graph/pic24.bmp", ReadAll(data / "bmp24_w7.bmp"));
  }
  void Close() {
    DXGLloaderReset();
    DXGLdisplayReset();
    DXGLsurfReset();
    DXGLcacheReset();
    std::memset(FileTable, 0, sizeof FileTable);
    FileSetBaseDir("");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  void Put(const std::string& path, const std::vector<uint8_t>& data) {
    const auto full = std::filesystem::path(root_) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  std::string root_;
};

// What the loader thread may serve now is served, and the frame installs it.
void ServeAndInstall() {
  DXGLloaderSettle();
  DXGLloaderInstall();
}

void CacheOn() {
  const CacheMemoryStatus status{1000000000, 1000000000};
  DXGLsetCacheMemoryStatus(&status);
  DXGLsetCacheLimit(10, 0, 0, 0, 50000000);
}

class LoaderTest : public ::testing::Test, public PictureFolder {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { Close(); }
  static void ListSlot(int index, int slot) { SnapSurfList[index] = slot + 1; }
  static void Register(int index, uint32_t key, const char* name) {
    FileTable[index].key = key;
    std::snprintf(FileTable[index].name, sizeof FileTable[index].name, "%s", name);
  }
};

TEST_F(LoaderTest, ImmediateLoadsOfPngAndBmp) {
  ASSERT_EQ(DXGLloadSurf(3, "rgba", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurf(4, "pic24", 0, 256), 1);
  EXPECT_EQ(DXGLSurfTable[3]->width, 7);
  EXPECT_EQ(DXGLSurfTable[3]->height, 5);
  EXPECT_EQ(DXGLSurfTable[4]->width, 7);
  EXPECT_EQ(DXGLSurfTable[4]->height, 3);
  EXPECT_STREQ(DXGLSurfTable[3]->name, "Graph\\rgba.PNG");
  // A missing picture fails and leaves the slot as it was.
  EXPECT_EQ(DXGLloadSurf(4, "nothing", 0, 256), 0);
  ASSERT_NE(DXGLSurfTable[4], nullptr);
  EXPECT_EQ(DXGLSurfTable[4]->height, 3);
  // A damaged file fails without making the slot's surface.
  Put("Graph/bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  EXPECT_EQ(DXGLloadSurf(4, "bad", 0, 256), 0);
  EXPECT_EQ(DXGLSurfTable[4]->height, 3);
}

TEST_F(LoaderTest, SecondLoadOfAPictureComesFromTheCache) {
  CacheOn();
  Put("Graph/same.bmp", Bmp32(4, 4, 0x11223344));
  ASSERT_EQ(DXGLloadSurf(5, "same", 0, 256), 1);
  // The file changes on disk; a load served from the cache does not read it again.
  Put("Graph/same.bmp", Bmp32(4, 4, 0x55667788));
  ASSERT_EQ(DXGLloadSurf(6, "same", 0, 256), 1);
  EXPECT_EQ(Pixel(6, 2, 2), 0x11223344u);
  EXPECT_STREQ(DXGLSurfTable[6]->name, "Graph\\same.BMP");
  // Without the cache the file is read.
  DXGLclearCache();
  ASSERT_EQ(DXGLloadSurf(7, "same", 0, 256), 1);
  EXPECT_EQ(Pixel(7, 2, 2), 0x55667788u);
}

TEST_F(LoaderTest, QueuedLoadsWaitForTheBudgetAndGoInSlotOrder) {
  Put("Graph/a.bmp", Bmp32(2, 2, 0xFF0000AA));
  for (int slot : {30, 10, 20}) ASSERT_EQ(DXGLloadSurf(slot, "a", kSurfLoadQueued, 256), 1);
  EXPECT_EQ(DXGLLoadQueued, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  for (int slot : {10, 20, 30}) {
    EXPECT_TRUE(DXGLloadPending(slot));
    EXPECT_EQ(DXGLSurfTable[slot], nullptr);
  }
  DXGLloaderRelease(2);
  DXGLloaderSettle();
  // Served, but only the frame puts them into their slots.
  for (int slot : {10, 20}) {
    EXPECT_TRUE(DXGLloadPending(slot));
    EXPECT_EQ(DXGLSurfTable[slot], nullptr);
  }
  DXGLloaderInstall();
  for (int slot : {10, 20}) {
    ASSERT_NE(DXGLSurfTable[slot], nullptr) << slot;
    EXPECT_EQ(DXGLSurfTable[slot]->flags & (kSurfLoadQueued | kSurfLoaded), kSurfLoadQueued | kSurfLoaded);
    EXPECT_FALSE(DXGLloadPending(slot));
  }
  EXPECT_TRUE(DXGLloadPending(30));
  EXPECT_EQ(DXGLSurfTable[30], nullptr);
  EXPECT_EQ(DXGLLoadBudget, 0);
  EXPECT_EQ(DXGLLoadQueued, 1);
  // Slots past 999 are drawn every frame by the main thread: they load at once.
  ASSERT_EQ(DXGLloadSurf(kSurfConversion, "a", kSurfLoadQueued, 256), 1);
  EXPECT_FALSE(DXGLloadPending(kSurfConversion));
  ASSERT_NE(DXGLSurfTable[kSurfConversion], nullptr);
  EXPECT_EQ(DXGLloadSurf(kSurfPage1Alias, "a", kSurfLoadQueued, 256), 0);  // an alias holds no record
  EXPECT_EQ(DXGLLoadQueued, 1);
  // A negative release lets every queued request go.
  DXGLloaderRelease(-1);
  ServeAndInstall();
  DXGLloaderStop();
  ASSERT_NE(DXGLSurfTable[30], nullptr);
  EXPECT_EQ(Pixel(30, 1, 1), 0xFF0000AAu);
}

TEST_F(LoaderTest, QueuedFailuresEndMarkedOrEmpty) {
  const auto good = ReadAll(std::filesystem::path(QEX_SOURCE_DIR) / "tests/graphics/data/pictures/rgba8.png");
  Put("Graph/cut.png", std::vector<uint8_t>(good.begin(), good.end() - 30));  // header reads, data does not
  ASSERT_EQ(DXGLloadSurf(1, "cut", kSurfLoadQueued, 256), 1);
  ASSERT_EQ(DXGLloadSurf(2, "missing", kSurfLoadQueued, 256), 0);  // does not resolve
  DXGLloaderRelease(-1);
  ServeAndInstall();
  DXGLloaderStop();
  ASSERT_NE(DXGLSurfTable[1], nullptr);
  EXPECT_TRUE(DXGLSurfTable[1]->flags & kSurfLoadFailed);
  EXPECT_FALSE(DXGLSurfTable[1]->flags & kSurfLoaded);
  EXPECT_EQ(DXGLSurfTable[2], nullptr);
  EXPECT_EQ(DXGLLoadQueued, 0);
}

// A queued load of a slot racing immediate loads of the same slot and mode
// switches: once an immediate load has returned, the slot keeps its picture.
TEST_F(LoaderTest, QueuedLoadRacingImmediateLoadAndModeSwitch) {
  ASSERT_EQ(DXGLinit(nullptr, 800, 600, 32, 0x300), 1);
  Put("Graph/queued.bmp", Bmp32(3, 3, 0x000000FF));
  Put("Graph/now.bmp", Bmp32(3, 3, 0x0000FF00));
  DXGLloaderRelease(1000000);
  for (int round = 0; round < 40; ++round) {
    const int slot = 8 + round % 3;
    ASSERT_EQ(DXGLloadSurf(slot, "queued", kSurfLoadQueued, 256), 1);
    if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(round % 8));
    if (round % 5 == 0) {
      ASSERT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, round % 10 ? 0x304 : 0x300), 1);
    }
    ASSERT_EQ(DXGLloadSurf(slot, "now", 0, 256), 1);
    EXPECT_FALSE(DXGLloadPending(slot));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    DXGLloaderInstall();
    EXPECT_EQ(Pixel(slot, 1, 1), 0x0000FF00u) << round;
  }
  // Make and erase cancel a pending request in the same way.
  DXGLloadSurf(12, "queued", kSurfLoadQueued, 256);
  DXGLloadCancel(12);
  DXGLmakeSurf(12, 2, 2, 0);
  ServeAndInstall();
  EXPECT_EQ(DXGLSurfTable[12]->width, 2);
  // A request left waiting across a mode switch, which stops the thread with
  // the display, is still served afterwards.
  DXGLloaderRelease(-1);
  ServeAndInstall();
  ASSERT_EQ(DXGLloadSurf(14, "queued", kSurfLoadQueued, 256), 1);
  ASSERT_EQ(DXGLchangeMode(nullptr, 800, 600, 32, 0x300), 1);
  DXGLloaderRelease(1);
  ServeAndInstall();
  ASSERT_NE(DXGLSurfTable[14], nullptr);
  EXPECT_TRUE(DXGLSurfTable[14]->flags & kSurfLoaded);
  DXGLfree();  // stops and joins the thread
  EXPECT_EQ(DXGLSurfTable[8], nullptr);
}

// A served picture waits beside its request: the slot keeps its old picture
// until the frame installs it, and a later load of the slot replaces it.
TEST_F(LoaderTest, AServedPictureWaitsForTheFrame) {
  Put("Graph/old.bmp", Bmp32(2, 2, 0xFF111111));
  Put("Graph/new.bmp", Bmp32(3, 3, 0xFF222222));
  Put("Graph/other.bmp", Bmp32(4, 4, 0xFF333333));
  ASSERT_EQ(DXGLloadSurf(5, "old", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurf(5, "new", kSurfLoadQueued, 256), 1);
  DXGLloaderRelease(1);
  DXGLloaderSettle();
  EXPECT_EQ(Pixel(5, 1, 1), 0xFF111111u);
  EXPECT_TRUE(DXGLloadPending(5));
  EXPECT_EQ(DXGLLoadQueued, 0);
  EXPECT_EQ(DXGLLoadBudget, 0);
  // Queued again before the frame: the served picture gives way to the new request.
  ASSERT_EQ(DXGLloadSurf(5, "other", kSurfLoadQueued, 256), 1);
  EXPECT_EQ(DXGLLoadQueued, 1);
  DXGLloaderInstall();
  EXPECT_EQ(Pixel(5, 1, 1), 0xFF111111u);
  DXGLloaderRelease(1);
  ServeAndInstall();
  EXPECT_EQ(DXGLSurfTable[5]->width, 4);
  EXPECT_FALSE(DXGLloadPending(5));
  // An immediate load over a served picture: the immediate one stands.
  ASSERT_EQ(DXGLloadSurf(6, "new", kSurfLoadQueued, 256), 1);
  DXGLloaderRelease(1);
  DXGLloaderSettle();
  ASSERT_EQ(DXGLloadSurf(6, "old", 0, 256), 1);
  DXGLloaderInstall();
  EXPECT_EQ(DXGLSurfTable[6]->width, 2);
  EXPECT_FALSE(DXGLloadPending(6));
}

// A settled loader takes requests only while the frame waits for it: queued
// and released between settles, nothing is served however long it waits.
TEST_F(LoaderTest, SettledLoaderServesOnlyInsideTheSettle) {
  Put("Graph/a.bmp", Bmp32(2, 2, 0xFF0000AA));
  DXGLloaderSetSettled(1);
  ASSERT_EQ(DXGLloadSurf(20, "a", kSurfLoadQueued, 256), 1);
  ASSERT_EQ(DXGLloadSurf(10, "a", kSurfLoadQueued, 256), 1);
  DXGLloaderRelease(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(DXGLLoadBudget, 1);
  ServeAndInstall();
  // Lowest slot first, whichever was queued first.
  EXPECT_NE(DXGLSurfTable[10], nullptr);
  EXPECT_EQ(DXGLSurfTable[20], nullptr);
  EXPECT_TRUE(DXGLloadPending(20));
}

TEST_F(LoaderTest, CompositeLoadsMixByAlpha) {
  Put("Graph/half.bmp", Bmp32(2, 2, 0x80FF0000));     // blue, alpha 128
  Put("Graph/target.bmp", Bmp32(4, 4, 0xFF0000FF));   // red, opaque
  Put("Graph/clear.bmp", Bmp32(4, 4, 0x000000FF));    // red, alpha 0
  ASSERT_EQ(DXGLloadSurf(2, "target", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurfAdd(2, 3, -1, "half", 0, 0xFFFFFF, 256), 1);
  // Only (3, 0) lies inside: opaque stays opaque and the colours mix about half and half.
  const uint32_t mixed = Pixel(2, 3, 0);
  EXPECT_EQ(mixed >> 24, 255u);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 2);
  EXPECT_EQ(Pixel(2, 2, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(2, 3, 1), 0xFF0000FFu);
  EXPECT_EQ(DXGLSurfTable[2]->name[0], 0);
  // Onto a transparent target: the picture's own colour and alpha.
  ASSERT_EQ(DXGLloadSurf(3, "clear", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurfAdd(3, 0, 0, "half", 0, 0xFFFFFF, 256), 1);
  EXPECT_EQ(Pixel(3, 1, 1), 0x80FF0000u);
  // Slot 0, the temporary's place, keeps what it held.
  ASSERT_EQ(DXGLmakeSurf(0, 5, 5, 0), 1);
  ASSERT_EQ(DXGLloadSurfAdd(3, 0, 0, "half", 0, 0xFFFFFF, 256), 1);
  ASSERT_NE(DXGLSurfTable[0], nullptr);
  EXPECT_EQ(DXGLSurfTable[0]->width, 5);
  // With an alpha picture: byte 0 of the alpha picture weights the colour.
  Put("Graph/alpha.bmp", Bmp32(2, 2, 0x00000080));
  ASSERT_EQ(DXGLloadSurf(4, "target", 0, 256), 1);
  ASSERT_EQ(DXGLmakeSurf(5, 4, 4, 0), 1);
  std::memset(DXGLSurfTable[5]->pixels, 0xFF, static_cast<size_t>(DXGLSurfTable[5]->byteSize));
  ASSERT_EQ(DXGLloadSurfAddA(4, 5, 1, 1, "half", "alpha", 0, 256), 1);
  EXPECT_NEAR(static_cast<int>(Pixel(4, 1, 1) & 0xFF), 128, 2);
  EXPECT_EQ(Pixel(4, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(DXGLSurfTable[kSurfPrimary], nullptr);  // the temporaries' places are given back
  EXPECT_EQ(DXGLloadSurfAddA(4, 5, 1, 1, "half", "missing", 0, 256), 0);
}

TEST_F(LoaderTest, SnapshotLogOfListedSlots) {
  ListSlot(0, 7);
  ListSlot(1, 8);
  Register(3, 42, "Graph\\rgba.PNG");
  ASSERT_EQ(DXGLloadSurf(7, "rgba", 0, 256), 1);
  EXPECT_EQ(SnapSurfOpCount[0], 1);
  EXPECT_EQ(SnapSurfFileId[0][0], 42u);
  EXPECT_EQ(SnapSurfOps[0][0].word[0], 7u);
  EXPECT_EQ(SnapSurfOps[0][0].word[1], 5u);
  EXPECT_EQ(SnapSurfOps[0][0].word[3], 0xFFFFFFu);
  // A picture the FileTable does not know: an empty operation, the count stays.
  ASSERT_EQ(DXGLloadSurf(8, "pic24", 0, 256), 1);
  EXPECT_EQ(SnapSurfOpCount[1], 0);
  EXPECT_EQ(SnapSurfOps[1][0].word[3], 0xFFFFFFu);
  // An add at (2, 3).
  ASSERT_EQ(DXGLloadSurfAdd(7, 2, 3, "rgba", 0, 0xFFFFFF, 256), 1);
  EXPECT_EQ(SnapSurfOpCount[0], 2);
  EXPECT_EQ(SnapSurfOps[0][1].word[0], 7u << 16 | 2u);
  EXPECT_EQ(SnapSurfOps[0][1].word[1], 5u << 16 | 3u);
  // Room for four: further operations are dropped.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(DXGLloadSurfAdd(7, i, 0, "rgba", 0, 0xFFFFFF, 256), 1);
  EXPECT_EQ(SnapSurfOpCount[0], 4);
  EXPECT_EQ(SnapSurfOps[0][3].word[0], 7u << 16 | 1u);
  // A listed slot whose count is 0 loads instead of adding.
  SnapSurfOpCount[1] = 0;
  ASSERT_EQ(DXGLloadSurfAdd(8, 1, 1, "rgba", 0, 0xFFFFFF, 256), 1);
  EXPECT_EQ(DXGLSurfTable[8]->width, 7);
  EXPECT_EQ(DXGLSurfTable[8]->height, 5);
  // Suspended: nothing is written.
  SnapLogSuspend = 1;
  ASSERT_EQ(DXGLmakeSurf(7, 2, 2, 0), 1);
  SnapLogSuspend = 0;
  EXPECT_EQ(SnapSurfOpCount[0], 4);
  ASSERT_EQ(DXGLmakeSurf(7, 2, 2, 0), 1);
  EXPECT_EQ(SnapSurfOpCount[0], 1);
  EXPECT_EQ(SnapSurfFileId[0][0], 0u);
}

}  // namespace

// The composition over a scratch folder: a character drawn from a slot that
// the loader thread reloads meanwhile.
class LoaderDrawTest : public LayerTest, public PictureFolder {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Open();
    Make(1001, 800, 600, 0xFF000000u);  // the page, made again after the folder's reset
  }
  void TearDown() override {
    Close();
    LayerTest::TearDown();
  }
};

// A character drawn from slot 10 every frame while the slot is reloaded
// again and again: at least 10 frames apart, once the last request has
// landed, the cache is emptied and the slot queued for the other picture and
// released. Each frame draws whole what the slot held when the frame began,
// queuing leaves the slot as it was, and the last picture asked for ends in
// the slot.
TEST_F(LoaderDrawTest, ACharacterDrawsItsSlotWhileTheThreadReloadsIt) {
  CacheOn();
  Put("Graph/pa.bmp", Bmp32(400, 300, 0xFFFF0000));
  Put("Graph/pb.bmp", Bmp32(400, 300, 0xFF0000FF));
  const char* const names[2] = {"pa", "pb"};
  const uint32_t colours[2] = {0xFFFF0000u, 0xFF0000FFu};
  ASSERT_EQ(DXGLloadSurf(10, "pa", 0, 256), 1);
  ChrRec* chr = Sprite(1, 10, 400, 300, 0, 0);
  int last = 0, reloads = 0, queuedAt = -10;
  for (int frame = 0; reloads < 8 && frame < 20000; ++frame) {
    DXGLloaderInstall();
    const uint32_t held = Pixel(10, 200, 150);
    ASSERT_TRUE(held == colours[0] || held == colours[1]) << frame;
    if (frame - queuedAt >= 10 && !DXGLloadPending(10)) {
      last = 1 - last;
      ++reloads;
      queuedAt = frame;
      DXGLclearCache();
      ASSERT_EQ(DXGLloadSurf(10, names[last], kSurfLoadQueued, 256), 1);
      DXGLloaderRelease(1);
      EXPECT_EQ(Pixel(10, 200, 150), held) << "queuing leaves the slot as it was";
    }
    chr->changed = 1;  // as a script that moves it every frame
    ASSERT_EQ(DrawStep(), 1);
    for (int y : {0, 150, 299}) EXPECT_EQ(Px(1001, 399 - y, y), held) << frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rest of the frame, for the thread
  }
  ServeAndInstall();
  EXPECT_EQ(reloads, 8);
  EXPECT_EQ(Pixel(10, 200, 150), colours[last]);
  EXPECT_FALSE(DXGLloadPending(10));
}
