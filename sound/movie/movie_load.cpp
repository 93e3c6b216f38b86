// Loading movies into slots, the suspension of every playing movie across
// display-mode switches and system windows, and the MovieS command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file.h"
#include "files/file_kind.h"
#include "platform/media.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "sound/movie/movie.h"

// Turns a movie name into something the player can open, then drives the slot functions in the
// order they need: open, place, set the loop, play. Both loaders resolve a file straight into the
// slot's record before opening it, so the slot must have no player at that moment. A state push
// pauses the playing slots and copies the whole slot table onto a small stack. A pop closes and
// rebuilds those slots from the copy, passing memory images and temporary files on instead of
// releasing them. The script command at the end maps its mode number onto these calls.
MovieSlot MovieSaveStack[kMovieSaveLevels][kMovieSlots];
int32_t MovieSaveDepth = 0;

namespace {

// Goes up with each load and is not reset, so a serial saved by a push cannot match a movie loaded
// into the slot later.
int32_t loadCount = 0;

void CopyPath(char* out, const char* in) {
  std::strncpy(out, in, kMoviePathSize - 1);
  out[kMoviePathSize - 1] = 0;
}

// The text behind the path's last '.', or "".
const char* ExtensionOf(const char* path) {
  // A dot inside a folder name does not count: "a.b\clip" gives "".
  const char* dot = std::strrchr(path, '.');
  const char* sep = std::strrchr(path, '\\');
  if (!dot || (sep && sep > dot)) return "";
  return dot + 1;
}

// Finds the movie for stream k of the slot and decides how it is read:
// its path (a loose file always), a temporary copy or a memory image of an
// archive entry. 0 when it is not found or cannot be read.
int32_t ResolveMovie(int32_t s, int32_t k, const char* name, int32_t flags, char* path) {
  MovieSlot& m = MovieSlots[s];
  uint32_t info = 0;
  if (!FileMakePath(path, kMoviePathSize, &info, name, "Movie", 0x10100)) {
    std::fprintf(stderr, "qex: movie %s: not found in the archives or the Movie folder\n", name);
    return 0;
  }
  // Recorded before a temporary copy can replace `path`: MoviePlay chooses the sound levels by
  // this file name.
  CopyPath(m.resolvedPaths[k], path);
  if (!(info & kFileInfoArchive)) return 1;
  // These bits are the source modes shifted into the high half: 0x20000 >> 16 is
  // kMovieFromTempCopy. It is tested first, so it wins when both bits are set.
  if (flags & 0x20000) {
    uint32_t size = 0;
    uint8_t* image = FileReadAlloc(path, 1, 0, 1, &size, 0, 0);
    if (!image) {
      std::fprintf(stderr, "qex: movie %s: the archive entry cannot be read\n", name);
      return 0;
    }
    std::string copy, error;
    const bool made = platform::MediaTempCopy(ExtensionOf(path), image, size, &copy, &error);
    FileFree(image);
    if (!made) {
      std::fprintf(stderr, "qex: movie %s: %s\n", name, error.c_str());
      return 0;
    }
    if (copy.size() >= static_cast<size_t>(kMoviePathSize) || !TmpFileListAdd(copy.c_str())) {
      // A copy that cannot be listed would outlive the run: the movie plays by its path.
      platform::MediaTempRemove(copy);
      // The mode still says temporary copy, but closing the slot deletes nothing, because
      // TmpFileListRemove acts only on listed paths.
      return 1;
    }
    CopyPath(path, copy.c_str());
  } else if (flags & 0x10000) {
    uint32_t size = 0;
    // The slot owns the image from here on, and MovieClose frees it. The decoder is opened on this
    // memory, so it has to stay until the stream is gone.
    m.memoryImages[k] = FileReadAlloc(path, 1, 0, 1, &size, 0, 0);
    if (!m.memoryImages[k]) {
      std::fprintf(stderr, "qex: movie %s: the archive entry cannot be read\n", name);
      return 0;
    }
    m.imageSizes[k] = size;
  }
  return 1;
}

bool ValidSlot(int32_t s) { return s >= 0 && s < kMovieSlots; }

}  // namespace

int32_t MovieReset() {
  // Must come before the records are wiped, since closing finds the images and temporary files
  // through them.
  MovieClose(-1);
  for (MovieSlot& m : MovieSlots) m = MovieSlot();
  for (auto& level : MovieSaveStack)
    for (MovieSlot& m : level) m = MovieSlot();
  MovieSaveDepth = 0;
  if (TmpFileList) {
    TmpFileListClear();
    std::free(TmpFileList);
    // With no list, TmpFileListAdd refuses entries until MovieInit makes a new one.
    TmpFileList = nullptr;
  }
  return 1;
}

int32_t MovieLoad(int32_t slot, const char* name, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t flags, int32_t loop, int32_t charA, int32_t charB) {
  if (!ValidSlot(slot)) return 0;
  // Closing has to precede ResolveMovie. MovieOpen closes a slot that still has a player, which
  // would free the image just read and clear the resolved path.
  if (MovieSlots[slot].graph) MovieClose(slot);
  char path[kMoviePathSize] = {};
  if (!ResolveMovie(slot, 0, name, flags, path)) return 0;
  // Shifted as unsigned so that a set top bit does not spread. Flags 0x20001 give mode 2 here and
  // visible 1 below.
  const int32_t mode = static_cast<int32_t>(static_cast<uint32_t>(flags) >> 16);
  MovieOpen(slot, path, mode);
  MovieSlots[slot].loadSerial = ++loadCount;
  MovieSetRect(slot, id, x, y, w, h, flags & 0xFFFF);
  MovieSetLoop(slot, loop);
  MoviePlay(slot, charA, charB);
  return 1;
}

int32_t MovieLoadAdd(int32_t slot, const char* name, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                     int32_t flags, int32_t loop, float alpha) {
  if (!ValidSlot(slot)) return 0;
  MovieSlot& m = MovieSlots[slot];
  const int32_t k = m.streamCount;
  if (k >= kMovieStreams) return 0;
  char path[kMoviePathSize] = {};
  if (!ResolveMovie(slot, k, name, flags, path)) return 0;
  const int32_t mode = static_cast<int32_t>(static_cast<uint32_t>(flags) >> 16);
  // The first stream defines the slot and is left stopped until MoviePlay; `alpha` is not used for
  // it. Later streams ignore `id`, `loop` and the visible half of the flags, and their rectangle
  // is measured within the slot's size.
  if (k == 0) {
    MovieOpen(slot, path, mode);
    MovieSlots[slot].loadSerial = ++loadCount;
    MovieSetRect(slot, id, x, y, w, h, flags & 0xFFFF);
    MovieSetLoop(slot, loop);
  } else {
    MovieAddStream(slot, path, mode, x, y, w, h, alpha);
  }
  return 1;
}

int32_t MoviePushState() {
  if (MovieSaveDepth >= kMovieSaveLevels) return 1;
  for (int32_t s = 0; s < kMovieSlots; ++s) {
    MovieSlot& m = MovieSlots[s];
    if (!m.graph || !m.playing) continue;
    // A slot that is already suspended keeps the position of its first push.
    if (!m.suspended) m.savedPosition = MovieGetPosition(s);
    // Read before MoviePause changes it. When a playing movie is pushed twice, the inner level
    // stores 1 and its pop leaves the movie paused; the outer level stores 0 and its pop lets it
    // run again.
    m.pausedBeforeSuspension = m.paused;
    MoviePause(s, 1);
    m.suspended = 1;
  }
  // Image pointers are copied, not the images, so the live slot and the level refer to the same
  // memory.
  std::memcpy(MovieSaveStack[MovieSaveDepth], MovieSlots, sizeof MovieSlots);
  MovieSaveDepth += 1;
  return 1;
}

int32_t MoviePopState() {
  if (MovieSaveDepth <= 0) return 1;
  MovieSaveDepth -= 1;
  MovieSlot* level = MovieSaveStack[MovieSaveDepth];
  for (int32_t s = 0; s < kMovieSlots; ++s) {
    const MovieSlot& copy = level[s];
    MovieSlot& live = MovieSlots[s];
    if (!copy.graph || !copy.playing || !copy.suspended) continue;
    // A slot closed (or loaded anew) since the push released what the copy
    // refers to: there is nothing left to rebuild it from.
    if (!live.graph || live.loadSerial != copy.loadSerial) continue;
    // Emptying these fields first keeps MovieClose from freeing the images and deleting the
    // temporary files that the copy still needs.
    std::memset(live.openedNames, 0, sizeof live.openedNames);
    std::memset(live.memoryImages, 0, sizeof live.memoryImages);
    std::memset(live.imageSizes, 0, sizeof live.imageSizes);
    // The temporary copies stay too: the rebuilt slot opens them again.
    std::memset(live.sourceModes, 0, sizeof live.sourceModes);
    MovieClose(s);
    if (copy.streamCount <= 0) continue;
    // Put back while the slot has no player, so the close inside MovieOpen returns early and
    // OpenStream finds the image.
    std::memcpy(live.openedNames, copy.openedNames, sizeof live.openedNames);
    std::memcpy(live.memoryImages, copy.memoryImages, sizeof live.memoryImages);
    std::memcpy(live.imageSizes, copy.imageSizes, sizeof live.imageSizes);
    // The level's choice follows the movie across the rebuild.
    std::memcpy(live.resolvedPaths, copy.resolvedPaths, sizeof live.resolvedPaths);
    for (int32_t k = 0; k < copy.streamCount; ++k) {
      if (k == 0) {
        char name[kMoviePathSize];
        CopyPath(name, copy.openedNames[0]);
        MovieOpen(s, name, copy.sourceModes[0]);
        MovieSetRect(s, copy.id, copy.x, copy.y, copy.width, copy.height, copy.visible);
        MovieSetLoop(s, copy.loop);
      } else {
        // Turns the stored fractions back into the pixels MovieAddStream expects: at width 640,
        // left 0.25 and right 0.75 give x 160 and width 320. MovieSetRect has already run for
        // stream 0, so the division there uses the same size.
        const float W = static_cast<float>(copy.width), H = static_cast<float>(copy.height);
        const float* r = copy.streamRects[k];
        MovieAddStream(s, copy.openedNames[k], copy.sourceModes[k], static_cast<int32_t>(W * r[0]),
                       static_cast<int32_t>(H * r[1]), static_cast<int32_t>(W * (r[2] - r[0])),
                       static_cast<int32_t>(H * (r[3] - r[1])), copy.streamAlphas[k]);
      }
    }
    for (int32_t k = 0; k < kMovieStreams; ++k) live.sourceModes[k] = copy.sourceModes[k];
    // MoviePlay clears the paused state and MoviePause acts only on a playing slot, so the pause
    // comes last.
    MoviePlay(s, copy.boundChars[0], copy.boundChars[1]);
    MovieSetPosition(s, copy.savedPosition);
    if (copy.pausedBeforeSuspension == 1) MoviePause(s, 1);
    live.suspended = 0;
    // MovieClose cleared the serial; an outer level can rebuild this slot only if it matches
    // again.
    live.loadSerial = copy.loadSerial;
  }
  // Drops the level's pointers without freeing them, as the rebuilt slots own the images now.
  std::memset(level, 0, sizeof MovieSlots);
  return 1;
}

ArgCursor* MovieSRun(ArgCursor* cursor) {
  int32_t mode = -1, slot = -1, value4 = 0, x = 0, y = 0, w = -1, h = -1, flags = 1, value10 = 0;
  char name[kMoviePathSize] = {};
  // `value4` is the id for modes 0, 2 and 16, the loop flag for 3, the pause flag for 4 and a
  // register index for 128 to 130.
  cursor = VMgetArgs(cursor, &mode, &slot, VMStrArg{name, sizeof name}, &value4, &x, &y, &w, &h, &flags, &value10);
  if (VMSeekGuard()) return cursor;
  // A negative slot means all slots for modes 1 and 4; the other modes do nothing with it.
  const bool all = slot < 0;
  if (!all && !ValidSlot(slot)) return cursor;
  switch (mode) {
    case 0: MovieLoad(slot, name, value4, x, y, w, h, flags, value10, -1, -1); break;
    case 1:
      MovieStop(all ? -1 : slot);
      MovieClose(all ? -1 : slot);
      break;
    case 2: MovieSetRect(slot, value4, x, y, w, h, flags); break;
    case 3: MovieSetLoop(slot, value4); break;
    case 4: MoviePause(all ? -1 : slot, value4); break;
    case 16:
      // `value10` serves as both loop flag and alpha divisor: 4 gives an alpha of 0.25, and 0
      // gives 1.
      MovieLoadAdd(slot, name, value4, x, y, w, h, flags, value10,
                   value10 != 0 ? 1.0f / static_cast<float>(value10) : 1.0f);
      break;
    case 32: MoviePlay(slot, -1, -1); break;
    case 128:
    case 129:
    case 130:
      if (!all && value4 >= 0 && value4 < kRegCount) {
        const MovieSlot& m = MovieSlots[slot];
        Reg[value4] = mode == 128 ? m.playing : mode == 129 ? m.loop : m.paused;
      }
      break;
    default: break;
  }
  return cursor;
}

void MovieBindCommands() { CmdBindRun("MovieS", MovieSRun); }
