// The movie player on fixtures made here with FFmpeg's own encoders (MPEG-1
// system stream with MP2, MPEG-4 in AVI, WMV2 with WMA2 in ASF), 64x48, each
// frame grey at a level that tells its index. Runs are settled: the movie
// clock follows the logic frames, 16 ms each, and every poll waits for the
// decoders, so each check below is exact.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "files/archive.h"
#include "files/file.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/display.h"
#include "script/tasks.h"
#include "sound/mixer.h"
#include "sound/sound_front.h"
#include "sound/movie/movie.h"
#include "tools/moviegen/movie_writer.h"
#include "tools/pack/fpk_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 20;  // 800 ms at 25 frames a second
constexpr int32_t kSurface = 10;

struct Fixture {
  const char* file;
  const char* container;
  const char* video;
  const char* audio;
};
const Fixture kFixtures[] = {
    {"idx.mpg", "mpeg", "mpeg1video", "mp2"},
    {"idx.avi", "avi", "mpeg4", nullptr},
    {"idx.wmv", "asf", "wmv2", "wmav2"},
};

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class MovieTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    store_ = fs::temp_directory_path() / ("qex-movie-fixtures_" + std::to_string(getpid()));
    fs::create_directories(store_);
    for (const Fixture& f : kFixtures) {
      const MovieRecipe recipe{f.container, f.video, f.audio, 64, 48, kFrames, 25, IndexPicture, ToneSound, nullptr};
      std::string error;
      ASSERT_EQ(WriteMovie((store_ / f.file).string(), recipe, &error), 1) << f.file << ": " << error;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(store_); }

  void SetUp() override {
    game_ = fs::temp_directory_path() /
            ("qex-movie_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(game_);
    fs::create_directories(game_ / "Movie");
    for (const Fixture& f : kFixtures) fs::copy_file(store_ / f.file, game_ / "Movie" / f.file);
    FileSetBaseDir(game_.c_str());
    FpkUnmountAll();
    FileReset();
    DXGLsurfReset();
    DXGLpresentReset();
    MixerReset();
    AppLogicFrameCount = 0;
    MovieSetSettled(1);
    MovieInit();
    ASSERT_EQ(DXGLmakeSurf(kSurface, 64, 48, 0), 1);
  }
  void TearDown() override {
    MovieReset();
    MovieSetSettled(0);
    FpkUnmountAll();
    DXGLsurfReset();
    DXGLpresentReset();
    MixerReset();
    FileSetBaseDir("");
    fs::remove_all(game_);
  }

  // One drawn frame after one logic frame: the mixer plays its 16 ms, then
  // the poll hands the movie over.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ++AppLogicFrameCount;
      int16_t mix[706 * 2];
      MixerMix(mix, 705, 44100);
      for (int j = 0; j < 705 * 2; ++j) loudest_ = std::max(loudest_, std::abs(static_cast<int32_t>(mix[j])));
      MoviePollEvents();
    }
  }
  // The frame index the surface shows (its centre pixel's level).
  static int32_t Shown() {
    const DXGLSurf* s = DXGLgetSurf(kSurface);
    const uint8_t* p = s->pixels + 24 * s->pitch + 32 * 4;
    return LevelIndex(p[1]);
  }
  // Puts the fixtures into ZAVU_AD1.fpk under Movie\ and mounts it.
  void PackFixtures() {
    std::vector<FpkWriterEntry> entries;
    for (const Fixture& f : kFixtures) entries.push_back({std::string("a") + f.file, ReadAll(store_ / f.file), false});
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(FpkBuildImage("Movie\\", entries, &image, &error)) << error;
    WriteAll(game_ / "ZAVU_AD1.fpk", image);
    ASSERT_NE(FpkMount("ZAVU_AD1.fpk", 0, 0), 0);
  }
  static int32_t TempCopies() {
    int32_t n = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().rfind("ZAVU" + std::to_string(getpid()) + "_", 0) == 0) ++n;
    return n;
  }

  static fs::path store_;
  fs::path game_;
  int32_t loudest_ = 0;
};
fs::path MovieTest::store_;

// Each kind of file shows the frame due at the movie clock: frame i from
// 40 i ms on; and the sound of the files that have some reaches the mixer.
TEST_F(MovieTest, ShowsTheFrameDueAtTheClock) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    loudest_ = 0;
    ASSERT_EQ(MovieLoad(0, f.file, kSurface, 0, 0, -1, -1, 1, 0, -1, -1), 1);
    ASSERT_EQ(MovieSlots[0].playing, 1);
    EXPECT_EQ(ForceNoDrawFlag, 1);
    EXPECT_EQ(MovieFindById(kSurface), 0);
    const struct {
      int32_t frames;  // logic frames run so far
      int32_t index;   // the movie frame shown
    } table[] = {{1, 0}, {2, 0}, {3, 1}, {5, 2}, {10, 4}, {25, 10}, {40, 16}, {47, 18}};
    int32_t run = 0;
    for (const auto& row : table) {
      Frame(row.frames - run);
      run = row.frames;
      EXPECT_EQ(Shown(), row.index) << "after " << row.frames << " frames";
    }
    if (f.audio) {
      EXPECT_GT(loudest_, 3000);
    }
    MovieClose(0);
  }
}

// A visible movie is shown over the held page (the picture last presented)
// at the slot's place, in the movie's own size when the slot's is negative;
// the page itself is neither composed nor presented meanwhile.
TEST_F(MovieTest, ShownOverTheHeldPageInItsOwnSize) {
  platform::HeadlessDisplay& display = platform::GetHeadlessDisplay();
  display.Clear();
  ASSERT_TRUE(display.Open(nullptr));
  ASSERT_EQ(DXGLmakeSurf(kSurfPrimary, 800, 600, 0), 1);
  const DXGLRect all{0, 0, 800, 600};
  DXGLfillRect(kSurfPrimary, &all, 0xFF102030);
  ASSERT_EQ(MovieLoad(0, "idx.avi", kSurface, 10, 20, -1, -1, 1, 0, -1, -1), 1);
  Frame(10);
  ASSERT_NE(display.LastPage(), nullptr);
  const uint32_t* page = display.LastPage();
  const struct {
    int32_t x, y;
    bool movie;
  } table[] = {{9, 40, false}, {10, 20, true}, {73, 67, true}, {74, 40, false}, {40, 68, false}, {40, 19, false}};
  for (const auto& row : table) {
    const uint32_t px = page[row.y * 800 + row.x];
    if (row.movie)
      EXPECT_NEAR(static_cast<int32_t>(px & 0xFF), IndexLevel(4), 4) << row.x << "," << row.y;
    else
      EXPECT_EQ(px & 0xFFFFFF, 0x102030u) << row.x << "," << row.y;
  }
  EXPECT_EQ(DXGLpresent(0, nullptr, 1), 0);
  display.Clear();
}

// The end of a movie: a looping one starts again at its first frame and
// plays on; another stops, hides its bound characters, closes its slot and
// lets the composition run again.
TEST_F(MovieTest, EndLoopsOrClosesTheSlot) {
  ASSERT_EQ(MovieLoad(1, "idx.mpg", kSurface, 0, 0, 64, 48, 1, 1, -1, -1), 1);
  int32_t highest = 0;
  bool wrapped = false;
  for (int i = 0; i < 70; ++i) {
    Frame();
    highest = std::max(highest, Shown());
    if (highest == kFrames - 1 && Shown() == 0) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(MovieSlots[1].playing, 1);
  MovieClose(1);

  ChrTable[7] = new ChrRec{};
  ChrTable[7]->shown = 1;
  MovieSlots[2] = MovieSlot();
  ASSERT_EQ(MovieLoad(2, "idx.avi", kSurface, 0, 0, 64, 48, 1, 0, 7, -1), 1);
  Frame(45);
  EXPECT_EQ(MovieSlots[2].graph, 1);
  Frame(10);
  EXPECT_EQ(MovieSlots[2].graph, 0);
  EXPECT_EQ(MovieIsPlaying(), 0);
  EXPECT_EQ(ChrTable[7]->shown, 0);
  EXPECT_EQ(ForceNoDrawFlag, 0);
  delete ChrTable[7];
  ChrTable[7] = nullptr;
}

// Pause holds the clock; the push pauses every playing movie and the pop
// rebuilds it at the saved position, paused again when it was paused
// before; nested pushes stop at 4 levels.
TEST_F(MovieTest, PushAndPopCarryAMovieAcrossAModeSwitch) {
  ASSERT_EQ(MovieLoad(0, "idx.wmv", kSurface, 0, 0, 64, 48, 1, 0, -1, -1), 1);
  Frame(20);  // 320 ms: frame 8
  EXPECT_EQ(Shown(), 8);
  MoviePause(0, 1);
  Frame(10);
  EXPECT_EQ(Shown(), 8);
  EXPECT_EQ(MovieGetPosition(0), 320);
  MoviePause(0, 0);
  ASSERT_EQ(MoviePushState(), 1);
  EXPECT_EQ(MovieSlots[0].suspended, 1);
  EXPECT_EQ(MovieSlots[0].paused, 1);
  EXPECT_EQ(MovieSaveDepth, 1);
  Frame(10);  // the switch takes a while; the movie does not run on
  ASSERT_EQ(MoviePopState(), 1);
  EXPECT_EQ(MovieSaveDepth, 0);
  EXPECT_EQ(MovieSlots[0].playing, 1);
  EXPECT_EQ(MovieSlots[0].paused, 0);
  EXPECT_EQ(MovieSlots[0].suspended, 0);
  EXPECT_EQ(MovieGetPosition(0), 320);
  Frame(5);  // 400 ms
  EXPECT_EQ(Shown(), 10);

  MoviePause(0, 1);
  for (int i = 0; i < 5; ++i) MoviePushState();  // the fifth is refused
  EXPECT_EQ(MovieSaveDepth, 4);
  for (int i = 0; i < 4; ++i) MoviePopState();
  EXPECT_EQ(MovieSaveDepth, 0);
  MoviePopState();  // at depth 0: nothing
  EXPECT_EQ(MovieSlots[0].graph, 1);
  EXPECT_EQ(MovieSlots[0].paused, 1);
  EXPECT_EQ(MovieGetPosition(0), 400);

  // Nested pushes: the inner pop brings the movie back paused (it was paused
  // by the outer push), the outer pop as it was before the first push.
  MoviePause(0, 0);
  MoviePushState();
  MoviePushState();
  MoviePopState();
  EXPECT_EQ(MovieSlots[0].paused, 1);
  MoviePopState();
  EXPECT_EQ(MovieSlots[0].playing, 1);
  EXPECT_EQ(MovieSlots[0].paused, 0);
  EXPECT_EQ(MovieGetPosition(0), 400);

  // A slot closed while suspended is not rebuilt from what its close
  // released, nor a movie loaded anew in its place.
  MoviePause(0, 0);
  MoviePushState();
  MovieClose(0);
  MoviePopState();
  EXPECT_EQ(MovieSlots[0].graph, 0);
  MoviePushState();
  ASSERT_EQ(MovieLoad(0, "idx.mpg", kSurface, 0, 0, 64, 48, 1, 0, -1, -1), 1);
  Frame(5);
  MoviePushState();
  MovieLoad(0, "idx.avi", kSurface, 0, 0, 64, 48, 1, 0, -1, -1);
  Frame(5);
  MoviePopState();
  EXPECT_EQ(std::string(MovieSlots[0].openedNames[0]), "Movie\\idx.avi");
  EXPECT_EQ(MovieGetPosition(0), 80);
  EXPECT_EQ(MovieSlots[0].paused, 0);
  MoviePopState();
}

// Archive entries play from memory or from a temporary copy as the flags
// ask; the copy keeps the movie's extension, survives a push and pop, and
// goes when the slot closes. Loose files ignore the flags.
TEST_F(MovieTest, ArchiveEntriesPlayFromMemoryOrATemporaryCopy) {
  PackFixtures();
  const int32_t before = TempCopies();
  ASSERT_EQ(MovieLoad(0, "aidx.mpg", kSurface, 0, 0, 64, 48, 0x20001, 0, -1, -1), 1);
  ASSERT_EQ(MovieSlots[0].graph, 1);
  EXPECT_EQ(TempCopies(), before + 1);
  const std::string copy = MovieSlots[0].openedNames[0];
  EXPECT_EQ(copy.substr(copy.size() - 4), ".mpg");
  EXPECT_EQ(MovieSlots[0].sourceModes[0], kMovieFromTempCopy);
  Frame(10);
  EXPECT_EQ(Shown(), 4);
  MoviePushState();
  MoviePopState();
  EXPECT_EQ(std::string(MovieSlots[0].openedNames[0]), copy);
  EXPECT_TRUE(fs::exists(copy));
  Frame(5);
  EXPECT_EQ(Shown(), 6);
  MovieClose(0);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(TempCopies(), before);

  ASSERT_EQ(MovieLoad(3, "aidx.wmv", kSurface, 0, 0, 64, 48, 0x10001, 0, -1, -1), 1);
  EXPECT_NE(MovieSlots[3].memoryImages[0], nullptr);
  Frame(10);
  EXPECT_EQ(Shown(), 4);
  MovieClose(3);

  ASSERT_EQ(MovieLoad(4, "idx.avi", kSurface, 0, 0, 64, 48, 0x30001, 0, -1, -1), 1);
  EXPECT_EQ(MovieSlots[4].memoryImages[0], nullptr);
  EXPECT_EQ(TempCopies(), before);
  MovieClose(4);
}

// A damaged file, a cut one and a missing one fail the load cleanly: no
// player is left and the composition goes on.
TEST_F(MovieTest, DamagedAndMissingFilesAreRefused) {
  const std::vector<uint8_t> whole = ReadAll(store_ / "idx.mpg");
  WriteAll(game_ / "Movie" / "cut.mpg", std::vector<uint8_t>(whole.begin(), whole.begin() + 200));
  WriteAll(game_ / "Movie" / "junk.avi", std::vector<uint8_t>(4096, 0x5A));
  WriteAll(game_ / "Movie" / "empty.wmv", {});
  for (const char* name : {"cut.mpg", "junk.avi", "empty.wmv", "none.mpg"}) {
    SCOPED_TRACE(name);
    MovieLoad(0, name, kSurface, 0, 0, 64, 48, 1, 0, -1, -1);
    EXPECT_EQ(MovieSlots[0].graph, 0);
    EXPECT_EQ(MovieSlots[0].playing, 0);
    EXPECT_EQ(ForceNoDrawFlag, 0);
    Frame();
  }
}

// Load-add opens a slot stopped; a second stream mixes in at its rectangle;
// the play starts them together. A slot takes 4 streams.
TEST_F(MovieTest, AddedStreamsMixIntoOnePicture) {
  ASSERT_EQ(MovieLoadAdd(5, "idx.mpg", kSurface, 0, 0, 64, 48, 1, 0, 1.0f), 1);
  EXPECT_EQ(MovieSlots[5].graph, 1);
  EXPECT_EQ(MovieSlots[5].playing, 0);
  EXPECT_EQ(MovieFindById(kSurface), -1);  // open but not playing
  ASSERT_EQ(MovieLoadAdd(5, "idx.avi", 0, 32, 0, 32, 48, 0, 0, 0.5f), 1);
  EXPECT_EQ(MovieSlots[5].streamCount, 2);
  EXPECT_FLOAT_EQ(MovieSlots[5].streamRects[1][0], 0.5f);
  EXPECT_FLOAT_EQ(MovieSlots[5].streamAlphas[1], 0.5f);
  ASSERT_EQ(MoviePlay(5, -1, -1), 1);
  Frame(10);
  // The left half is stream 0 alone, the right half stream 1 at half alpha
  // over it: both at frame 4.
  const DXGLSurf* s = DXGLgetSurf(kSurface);
  EXPECT_NEAR(s->pixels[24 * s->pitch + 8 * 4 + 1], IndexLevel(4), 4);
  EXPECT_NEAR(s->pixels[24 * s->pitch + 48 * 4 + 1], IndexLevel(4), 4);
  MovieLoadAdd(5, "idx.wmv", 0, 0, 0, 8, 8, 0, 0, 1.0f);
  MovieLoadAdd(5, "idx.wmv", 0, 0, 0, 8, 8, 0, 0, 1.0f);
  EXPECT_EQ(MovieLoadAdd(5, "idx.wmv", 0, 0, 0, 8, 8, 0, 0, 1.0f), 0);
  EXPECT_EQ(MovieSlots[5].streamCount, 4);
}

// The master levels: "ef..." movies at the effects' pair, others at the
// music's; 100/100 is full volume in the centre, 50/100 full volume to the right.
TEST_F(MovieTest, LevelsFollowTheMasterPairByName) {
  fs::copy_file(store_ / "idx.mpg", game_ / "Movie" / "EFidx.mpg");
  SndMasterVol[1][0] = 50;
  SndMasterVol[1][1] = 100;
  const struct {
    const char* name;
    int32_t pan;
  } table[] = {{"idx.mpg", 0}, {"EFidx.mpg", 5000}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(MovieLoad(0, row.name, kSurface, 0, 0, 64, 48, 1, 0, -1, -1), 1);
    int32_t volume = 1, pan = 1;
    {
      std::lock_guard<std::mutex> hold(MixerLock());
      MixGetVolume(kMixSoundVoices, &volume);
      MixGetPan(kMixSoundVoices, &pan);
    }
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(pan, row.pan);
  }
  SndMasterVol[1][0] = 100;
}

// The decoder thread makes pictures while the main thread draws the movie's
// surface under the slot's lock, as the layer drawing does.
TEST_F(MovieTest, DrawingWhileTheDecoderRuns) {
  ASSERT_EQ(MovieLoad(0, "idx.mpg", kSurface, 0, 0, 64, 48, 1, 1, -1, -1), 1);
  MovieSetSettled(0);
  std::vector<uint8_t> page(64 * 48 * 4);
  uint32_t sum = 0;
  for (int i = 0; i < 200; ++i) {
    MoviePollEvents();
    const int32_t slot = MovieFindById(kSurface);
    ASSERT_EQ(slot, 0);
    MovieLockEnter(slot);
    const DXGLSurf* s = DXGLgetSurf(kSurface);
    for (int32_t y = 0; y < 48; ++y) std::memcpy(page.data() + y * 256, s->pixels + y * s->pitch, 256);
    MovieLockLeave(slot);
    for (uint8_t b : page) sum += b;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(sum, 0u);
}

}  // namespace

namespace {

// Copies left by a run that died go at the next start; those of a program
// still running stay.
TEST(MovieTempCopies, StartUpRemovesOnlyTheCopiesOfDeadRuns) {
  const fs::path tmp = fs::temp_directory_path();
  pid_t dead = 0;
  for (pid_t p = 4000000; p > 3000000; --p)
    if (kill(p, 0) != 0 && errno == ESRCH) {
      dead = p;
      break;
    }
  ASSERT_NE(dead, 0);
  const fs::path left = tmp / ("ZAVU" + std::to_string(dead) + "_a1b2c3.mpg");
  const fs::path mine = tmp / ("ZAVU" + std::to_string(getpid()) + "_a1b2c3.mpg");
  const fs::path parent = tmp / ("ZAVU" + std::to_string(getppid()) + "_a1b2c3.mpg");
  for (const fs::path& p : {left, mine, parent}) WriteAll(p, {1, 2, 3});
  MovieInit();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(mine));
  EXPECT_TRUE(fs::exists(parent));
  MovieReset();
  fs::remove(mine);
  fs::remove(parent);
}

}  // namespace
