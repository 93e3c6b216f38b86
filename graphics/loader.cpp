#include "graphics/loader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>

#include "files/file.h"
#include "files/file_kind.h"
#include "graphics/picture_decode.h"
#include "graphics/surface_cache.h"
#include "saves/file_table.h"

int32_t SnapLogSuspend = 0;

DXGLLoadReq DXGLLoadReqTable[kSurfSlotCount];
int32_t DXGLLoadQueued = 0;
int32_t DXGLLoadBudget = 0;

int32_t SnapSurfList[kSnapSurfEntries];
int32_t SnapSurfListCount = 0;
int32_t SnapSurfOpCount[kSnapSurfEntries];
uint32_t SnapSurfFileId[kSnapSurfEntries][kSnapSurfOps];
SnapSurfOp SnapSurfOps[kSnapSurfEntries][kSnapSurfOps];

namespace {

constexpr uint32_t kMakePathFlags = 0x10100;
constexpr int kReadTries = 4;
constexpr auto kFramePeriod = std::chrono::milliseconds(16);

enum : int32_t { kRunning = 0, kPauseAsked = 1, kPaused = 2 };

// Recursive: the surface routines the thread calls under it write the log,
// which takes it again.
std::recursive_mutex loader_lock;
std::atomic<int32_t> pause_state{kRunning};
std::atomic<bool> stop_asked{false};
// Wakes the thread from its frame sleep when a pause or the stop is asked.
std::mutex wake_mutex;
std::condition_variable wake;
std::atomic<uint32_t> wake_seq{0};  // bumped when there may be new work

// The thread, stopped and joined at the latest when the program's statics go
// (an exit that skipped DXGLfree must not meet a joinable std::thread).
struct LoaderThreadHolder {
  std::thread thread;
  ~LoaderThreadHolder() {
    if (!thread.joinable()) return;
    stop_asked = true;
    {
      std::lock_guard<std::mutex> lock(wake_mutex);
      wake.notify_all();
    }
    thread.join();
  }
} holder;
std::thread& loader_thread = holder.thread;
int pause_depth = 0;  // main thread only
// Bumped whenever a slot's request is replaced or dropped, so a request the
// thread is working on is not finished over what came after it.
uint32_t request_generation[kSurfSlotCount];

// What the thread made of a slot's request, left beside the request until the
// frame installs it: the slots, the cache and the log are the main thread's
// alone, so a slot keeps drawing its old picture until then.
struct LoadResult {
  bool finished;
  DXGLSurf* surf;  // null: the file was not found or no surface could be made
  bool decoded;
  char path[kFileNameMax];
};
LoadResult results[kSurfSlotCount];
int finished_count = 0;

// Headless runs: the thread takes a request only while DXGLloaderSettle
// waits for it, so which requests a frame finds served never depends on how
// fast the thread ran.
std::atomic<bool> settle_mode{false};
std::atomic<bool> gate_open{false};

using Guard = std::lock_guard<std::recursive_mutex>;

void Wake() {
  wake_seq.fetch_add(1, std::memory_order_acq_rel);
  std::lock_guard<std::mutex> lock(wake_mutex);
  wake.notify_all();
}

// One frame period, cut short by a pause or stop request or by a wake after
// `seen` was read.
void SleepFrame(uint32_t seen) {
  std::unique_lock<std::mutex> lock(wake_mutex);
  wake.wait_for(lock, kFramePeriod, [seen] {
    return stop_asked.load(std::memory_order_acquire) || pause_state.load(std::memory_order_acquire) == kPauseAsked ||
           wake_seq.load(std::memory_order_acquire) != seen;
  });
}

void Pause() {
  if (pause_depth++ > 0) return;
  if (!loader_thread.joinable()) return;
  int32_t expected = kRunning;
  pause_state.compare_exchange_strong(expected, kPauseAsked);
  Wake();
  while (pause_state.load(std::memory_order_acquire) != kPaused) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Resume() {
  if (pause_depth == 0) return;
  if (--pause_depth == 0) {
    pause_state.store(kRunning, std::memory_order_release);
    Wake();
  }
}

// A finished picture that will not be installed goes (lock held).
void FreeResult(int slot) {
  LoadResult& r = results[slot];
  if (!r.finished) return;
  DXGLfreeSurfRec(r.surf);
  r = LoadResult{};
  --finished_count;
}

// The request of a slot is dropped, with what the thread made of it (lock held).
void DropRequest(int slot) {
  if (!(DXGLLoadReqTable[slot].flags & kSurfLoadQueued)) return;
  // A finished request was counted off when the thread served it.
  if (results[slot].finished)
    FreeResult(slot);
  else if (DXGLLoadQueued > 0)
    --DXGLLoadQueued;
  std::memset(&DXGLLoadReqTable[slot], 0, sizeof DXGLLoadReqTable[slot]);
  ++request_generation[slot];
}

// The first request in slot order the thread has not served yet, or -1 (lock held).
int NextRequest() {
  for (int s = 0; s < kSurfSlotCount; ++s)
    if ((DXGLLoadReqTable[s].flags & kSurfLoadQueued) && !results[s].finished) return s;
  return -1;
}

int ResolveName(char* path, const char* name) {
  uint32_t info = 0;
  return FileMakePath(path, kFileNameMax, &info, name, "Graph", kMakePathFlags);
}

// Resolves and reads the picture, four tries; the block or null.
uint8_t* ReadPicture(const char* name, char* path, uint32_t* size) {
  for (int i = 0; i < kReadTries; ++i) {
    if (!ResolveName(path, name)) continue;
    *size = 0;
    uint8_t* image = FileReadAlloc(path, 1, 0, 0, size, 0, 0);
    if (image) return image;
  }
  return nullptr;  // "DXGLloadSurf:Surface Load Error:[%s]\n" would go to the debug log, which writes nothing
}

void WriteOp(int entry, uint32_t id, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w4, uint32_t w5, bool advance) {
  const int32_t at = SnapSurfOpCount[entry];
  // Four operations fit; later ones are dropped rather than written past the entry.
  if (at < 0 || at >= kSnapSurfOps) return;
  SnapSurfFileId[entry][at] = id;
  SnapSurfOps[entry][at] = SnapSurfOp{{w0, w1, w2, kNoColourKey, w4, w5}};
  if (advance) ++SnapSurfOpCount[entry];
}

void WriteEmptyOp(int entry) { WriteOp(entry, 0, 0, 0, 0, 0, 0, false); }

// Step 3 of a load: the slot's log starts again (lock held). The thread
// passes suspended false: the flag is the main thread's, set around its own
// stamp loads and the mode switches, during which the thread is paused.
int PrepareLog(int slot, bool suspended) {
  if (suspended) return -1;
  const int entry = SnapSurfIndex(slot);
  if (entry >= 0) SnapSurfOpCount[entry] = 0;
  return entry;
}

void LogLoad(int slot, const char* path, uint32_t flags, bool suspended) {
  if (suspended) return;
  const int entry = SnapSurfIndex(slot);
  if (entry < 0) {
    DXGLsetSurfName(slot, path);
    return;
  }
  const DXGLSurf* surf = DXGLgetSurf(slot);
  const uint32_t id = SnapFindFileId(path);
  if (id && surf)
    WriteOp(entry, id, static_cast<uint32_t>(surf->width) & 0xFFFF, static_cast<uint32_t>(surf->height) & 0xFFFF,
            flags, 0, 0, true);
  else
    WriteEmptyOp(entry);
}

// The immediate load; the loader is paused around it. `queued` marks the
// surface loaded as a queued load served from the cache.
int LoadNow(int slot, const char* name, uint32_t flags, int32_t priority, bool queued) {
  char path[kFileNameMax] = "";
  const int resolved = ResolveName(path, name);
  int entry = -1;
  if (queued) {
    // A queued load is served at once only from the cache; look before pausing.
    Guard guard(loader_lock);
    if (!resolved || DXGLfindCache(path) < 0) return 0;
  }
  Pause();
  {
    Guard guard(loader_lock);
    if (resolved) entry = DXGLfindCache(path);
  }
  if (queued && entry < 0) {
    Resume();
    return 0;
  }
  uint8_t* image = nullptr;
  uint32_t size = 0;
  int kind = kPictureNone;
  int32_t width = 0, height = 0;
  if (entry < 0) {
    image = ReadPicture(name, path, &size);
    if (image) kind = PictureGetInfo(image, size, &width, &height);
    if (kind == kPictureNone) {
      FileFree(image);
      Resume();
      return 0;
    }
  } else {
    width = DXGLCache.entry[entry]->width;
    height = DXGLCache.entry[entry]->height;
  }
  Guard guard(loader_lock);
  const int logEntry = PrepareLog(slot, SnapLogSuspend != 0);
  if (!DXGLmakeSurf(slot, width, height, flags)) {
    FileFree(image);
    Resume();
    return 0;
  }
  if (logEntry >= 0) SnapSurfOpCount[logEntry] = 0;
  if (entry >= 0) {
    DXGLcopyFromCache(slot, entry, priority);
    if (queued) DXGLSurfTable[slot]->flags |= kSurfLoaded;
  } else {
    const int ok = PictureDecode(DXGLSurfTable[slot], kind, image, size);
    FileFree(image);
    if (!ok) {
      Resume();
      return 0;
    }
    DXGLsetSurfName(slot, path);
    DXGLaddCache(slot, priority);
  }
  LogLoad(slot, path, flags, SnapLogSuspend != 0);
  Resume();
  return 1;
}

void StartThread() {
  if (loader_thread.joinable()) return;
  stop_asked = false;
  pause_state = pause_depth > 0 ? kPaused : kRunning;
  loader_thread = std::thread(DXGLloaderThread);
}

// A thread stopped with the display (a mode switch releases every surface)
// comes back for the requests it left (lock held).
void RestartForQueued() {
  if (DXGLLoadQueued > 0 && NextRequest() >= 0) StartThread();
}

// One request served by the thread into its own record; false when there was
// none to take.
bool ServeOne() {
  int slot = -1;
  DXGLLoadReq req{};
  uint32_t generation = 0;
  {
    Guard guard(loader_lock);
    if (DXGLLoadQueued <= 0 || DXGLLoadBudget <= 0) return false;
    if (settle_mode.load(std::memory_order_acquire) && !gate_open.load(std::memory_order_acquire)) return false;
    slot = NextRequest();
    if (slot < 0) {
      DXGLLoadQueued = 0;
      return false;
    }
    req = DXGLLoadReqTable[slot];
    generation = request_generation[slot];
  }
  char path[kFileNameMax] = "";
  uint32_t size = 0;
  uint8_t* image = ReadPicture(req.name, path, &size);
  int32_t width = 0, height = 0;
  const int kind = image ? PictureGetInfo(image, size, &width, &height) : kPictureNone;
  DXGLSurf* made = kind != kPictureNone ? DXGLcreateSurfRec(width, height, req.flags) : nullptr;
  const int decoded = made ? PictureDecode(made, kind, image, size) : 0;
  FileFree(image);

  Guard guard(loader_lock);
  if (request_generation[slot] != generation) {
    // Replaced or dropped meanwhile: what came after it stands.
    DXGLfreeSurfRec(made);
    return true;
  }
  LoadResult& r = results[slot];
  r.finished = true;
  r.surf = made;
  r.decoded = decoded != 0;
  std::memcpy(r.path, path, sizeof r.path);
  ++finished_count;
  if (DXGLLoadQueued > 0) --DXGLLoadQueued;
  --DXGLLoadBudget;
  return true;
}

// Puts a finished picture into its slot and ends its request (main thread, lock held).
void Install(int slot) {
  LoadResult& r = results[slot];
  DXGLSurf* made = r.surf;
  if (made) {
    const uint32_t flags = DXGLLoadReqTable[slot].flags;
    const int logEntry = PrepareLog(slot, false);
    DXGLfreeSurfRec(DXGLSurfTable[slot]);  // not DXGLreleaseSurf: the log is this routine's
    DXGLSurfTable[slot] = made;
    if (logEntry >= 0) SnapSurfOpCount[logEntry] = 0;
    if (r.decoded) {
      DXGLsetSurfName(slot, r.path);
      DXGLaddCache(slot, static_cast<int32_t>(DXGLLoadReqTable[slot].cachePriority));
      LogLoad(slot, r.path, flags, false);
      made->flags |= kSurfLoaded;
    } else {
      made->flags |= kSurfLoadFailed;
    }
  }
  r = LoadResult{};
  --finished_count;
  std::memset(&DXGLLoadReqTable[slot], 0, sizeof DXGLLoadReqTable[slot]);
  ++request_generation[slot];
}

// The thread could serve a request now (main thread, lock held).
bool Servable() {
  return loader_thread.joinable() && pause_depth == 0 && DXGLLoadQueued > 0 && DXGLLoadBudget > 0 &&
         NextRequest() >= 0;
}

}  // namespace

int SnapSurfIndex(int slot) {
  for (int i = 0; i < kSnapSurfEntries; ++i)
    if (SnapSurfList[i] == slot + 1) return i;
  return -1;
}

void SnapLogClear(int slot) {
  Guard guard(loader_lock);
  const int entry = SnapSurfIndex(slot);
  if (entry >= 0) SnapSurfOpCount[entry] = 0;
}

void SnapLogAddMake(int slot, int32_t width, int32_t height, uint32_t flags) {
  Guard guard(loader_lock);
  const int entry = SnapSurfIndex(slot);
  if (entry < 0) return;
  WriteOp(entry, 0, static_cast<uint32_t>(width) & 0xFFFF, static_cast<uint32_t>(height) & 0xFFFF, flags, 0, 0, true);
}

uint32_t SnapFindFileId(const char* path) {
  size_t stem = std::strlen(path);
  const char* dot = std::strrchr(path, '.');
  const char* sep = std::strrchr(path, '\\');
  if (dot && (!sep || dot > sep)) stem = static_cast<size_t>(dot - path);
  for (const FileTableEntry& e : FileTable) {
    if (!e.key) continue;
    if (strnlen(e.name, sizeof e.name) >= stem && strncasecmp(e.name, path, stem) == 0) return e.key;
  }
  return 0;
}

int DXGLloadSurf(int slot, const char* name, uint32_t flags, int32_t cachePriority) {
  if (slot < 0 || slot >= kSurfSlotCount || !name) return 0;
  // The primary, the pages and the conversion surface are drawn by the main
  // thread every frame: the thread never installs into them, they load at once.
  if (slot >= kSurfScriptSlots) flags &= ~kSurfLoadQueued;
  if (!(flags & kSurfLoadQueued)) {
    {
      Guard guard(loader_lock);
      DropRequest(slot);
    }
    return LoadNow(slot, name, flags, cachePriority, false);
  }
  char path[kFileNameMax] = "";
  if (!ResolveName(path, name)) return 0;
  if (LoadNow(slot, name, flags, cachePriority, true)) {
    Guard guard(loader_lock);
    DropRequest(slot);
    return 1;
  }
  Guard guard(loader_lock);
  DXGLLoadReq& req = DXGLLoadReqTable[slot];
  // A request the thread already served was counted off; its picture gives way.
  const bool wasPending = (req.flags & kSurfLoadQueued) != 0 && !results[slot].finished;
  FreeResult(slot);
  std::snprintf(req.name, sizeof req.name, "%s", name);
  req.cachePriority = 0;  // queued loads enter the cache with priority 0
  req.flags = flags;      // published with the name, under the lock
  ++request_generation[slot];
  if (!wasPending) ++DXGLLoadQueued;
  StartThread();
  Wake();
  return 1;
}

namespace {

// Lays picture pixel s over target pixel d; alpha bytes sa and da.
inline void Composite(uint8_t* d, const uint8_t* s, int32_t sa, int32_t da, bool alphaInTarget) {
  const int32_t oa = 255 - (255 - da) * (255 - sa) / 255;
  if (alphaInTarget && oa != da) d[3] = static_cast<uint8_t>(oa);
  if (oa == 0) return;
  const int32_t wd = (255 - sa) * da / oa;
  const int32_t ws = 255 * sa / oa;
  for (int c = 0; c < 3; ++c) {
    int32_t v = wd == 0 ? s[c] * ws / 255 : ws == 0 ? d[c] * wd / 255 : (d[c] * wd + s[c] * ws) / 255;
    d[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
}

struct Locked {
  DXGLSurf* surf;
  uint8_t* pixels;
};

Locked Lock(DXGLSurf* surf) { return {surf, surf ? DXGLlockSurfRec(surf, 1) : nullptr}; }
void Unlock(const Locked& l) {
  if (l.pixels) DXGLlockSurfRec(l.surf, 0);
}

}  // namespace

int DXGLloadSurfAdd(int slot, int32_t x, int32_t y, const char* name, uint32_t flags, uint32_t /*key*/,
                    int32_t cachePriority) {
  if (slot < 0 || slot >= kSurfSlotCount || !name) return 0;
  const int entry = SnapLogSuspend ? -1 : SnapSurfIndex(slot);
  if (!DXGLisSurf(slot) || (entry >= 0 && SnapSurfOpCount[entry] == 0))
    return DXGLloadSurf(slot, name, flags, cachePriority);
  char path[kFileNameMax] = "";
  if (!ResolveName(path, name)) return 0;
  Pause();
  {
    Guard guard(loader_lock);
    DropRequest(slot);
  }
  DXGLSurf* kept = DXGLSurfTable[0];
  DXGLSurf* target = slot == 0 ? kept : DXGLSurfTable[slot];
  DXGLSurfTable[0] = nullptr;
  if (!LoadNow(0, path, kSurfSystemMemory, cachePriority, false)) {
    DXGLreleaseSurf(0);
    DXGLSurfTable[0] = kept;
    Resume();
    return 0;
  }
  DXGLSurf* pic = DXGLSurfTable[0];
  const Locked src = Lock(pic), dst = Lock(target);
  if (src.pixels && dst.pixels && pic->bytesPerPixel == 4 && target->bytesPerPixel == 4) {
    for (int32_t j = 0; j < pic->height; ++j) {
      const int64_t ty = int64_t{y} + j;
      if (ty < 0 || ty >= target->height) continue;
      for (int32_t i = 0; i < pic->width; ++i) {
        const int64_t tx = int64_t{x} + i;
        if (tx < 0 || tx >= target->width) continue;
        const uint8_t* s = src.pixels + static_cast<size_t>(j) * pic->pitch + static_cast<size_t>(i) * 4;
        uint8_t* d = dst.pixels + static_cast<size_t>(ty) * target->pitch + static_cast<size_t>(tx) * 4;
        Composite(d, s, s[3], d[3], true);
      }
    }
  }
  Unlock(src);
  Unlock(dst);
  const int32_t picWidth = pic->width, picHeight = pic->height;
  DXGLreleaseSurf(0);
  DXGLSurfTable[0] = kept;
  target->name[0] = 0;
  if (!SnapLogSuspend && entry >= 0) {
    Guard guard(loader_lock);
    const uint32_t id = SnapFindFileId(path);
    if (id)
      WriteOp(entry, id, static_cast<uint32_t>(picWidth) << 16 | (static_cast<uint32_t>(x) & 0xFFFF),
              static_cast<uint32_t>(picHeight) << 16 | (static_cast<uint32_t>(y) & 0xFFFF), flags, 0, 0, true);
    else
      WriteEmptyOp(entry);
  }
  Resume();
  return 1;
}

int DXGLloadSurfAddA(int colourSlot, int alphaSlot, int32_t x, int32_t y, const char* colourName,
                     const char* alphaName, uint32_t flags, int32_t cachePriority) {
  if (!colourName || !alphaName || !DXGLisSurf(colourSlot) || !DXGLisSurf(alphaSlot)) return 0;
  char colourPath[kFileNameMax] = "", alphaPath[kFileNameMax] = "";
  if (!ResolveName(colourPath, colourName) || !ResolveName(alphaPath, alphaName)) return 0;
  Pause();
  DXGLSurf* colour = DXGLSurfTable[colourSlot];
  DXGLSurf* alpha = DXGLSurfTable[alphaSlot];
  DXGLSurf* keptPrimary = DXGLSurfTable[kSurfPrimary];
  DXGLSurf* keptPage = DXGLSurfTable[kSurfPage];
  DXGLSurfTable[kSurfPrimary] = nullptr;
  DXGLSurfTable[kSurfPage] = nullptr;
  auto putBack = [&] {
    DXGLreleaseSurf(kSurfPrimary);
    DXGLreleaseSurf(kSurfPage);
    DXGLSurfTable[kSurfPrimary] = keptPrimary;
    DXGLSurfTable[kSurfPage] = keptPage;
  };
  if (!LoadNow(kSurfPrimary, colourPath, flags, cachePriority, false) ||
      !LoadNow(kSurfPage, alphaPath, flags, cachePriority, false)) {
    putBack();
    Resume();
    return 0;
  }
  DXGLSurf* pic = DXGLSurfTable[kSurfPrimary];
  DXGLSurf* picAlpha = DXGLSurfTable[kSurfPage];
  const int32_t picWidth = pic->width, picHeight = pic->height;
  if (pic->bytesPerPixel == 3 || pic->bytesPerPixel == 4) {
    const Locked ps = Lock(pic), pa = Lock(picAlpha), dc = Lock(colour), da = Lock(alpha);
    const int32_t bpp = pic->bytesPerPixel;
    if (ps.pixels && pa.pixels && dc.pixels && da.pixels && colour->bytesPerPixel == 4 && alpha->bytesPerPixel == 4 &&
        picAlpha->bytesPerPixel == 4) {
      for (int32_t j = 0; j < picHeight; ++j) {
        const int64_t ty = int64_t{y} + j;
        // The alpha picture and the alpha surface bound the copy as well.
        if (ty < 0 || ty >= colour->height || ty >= alpha->height || j >= picAlpha->height) continue;
        for (int32_t i = 0; i < picWidth; ++i) {
          const int64_t tx = int64_t{x} + i;
          if (tx < 0 || tx >= colour->width || tx >= alpha->width || i >= picAlpha->width) continue;
          const uint8_t* s = ps.pixels + static_cast<size_t>(j) * pic->pitch + static_cast<size_t>(i) * bpp;
          const uint8_t* sAlpha = pa.pixels + static_cast<size_t>(j) * picAlpha->pitch + static_cast<size_t>(i) * 4;
          uint8_t* d = dc.pixels + static_cast<size_t>(ty) * colour->pitch + static_cast<size_t>(tx) * 4;
          uint8_t* dAlpha = da.pixels + static_cast<size_t>(ty) * alpha->pitch + static_cast<size_t>(tx) * 4;
          const int32_t sa = sAlpha[0], dalpha = dAlpha[0];
          const int32_t oa = 255 - (255 - dalpha) * (255 - sa) / 255;
          if (oa != dalpha) dAlpha[0] = dAlpha[1] = dAlpha[2] = static_cast<uint8_t>(oa);
          if (oa != 0) Composite(d, s, sa, dalpha, false);
        }
      }
    }
    Unlock(ps);
    Unlock(pa);
    Unlock(dc);
    Unlock(da);
  }
  putBack();
  colour->name[0] = 0;
  if (!SnapLogSuspend) {
    Guard guard(loader_lock);
    const int entry = SnapSurfIndex(colourSlot), alphaEntry = SnapSurfIndex(alphaSlot);
    if (entry >= 0 && alphaEntry >= 0) {
      const uint32_t id = SnapFindFileId(colourPath), alphaId = SnapFindFileId(alphaPath);
      if (id && alphaId)
        WriteOp(entry, id, static_cast<uint32_t>(picWidth) << 16 | (static_cast<uint32_t>(x) & 0xFFFF),
                static_cast<uint32_t>(picHeight) << 16 | (static_cast<uint32_t>(y) & 0xFFFF), flags,
                static_cast<uint32_t>(alphaEntry), alphaId, true);
      else
        WriteEmptyOp(entry);
    }
  }
  Resume();
  return 1;
}

void DXGLpauseLoader(int pause) {
  if (pause) {
    Pause();
    return;
  }
  Resume();
  if (pause_depth == 0) {
    Guard guard(loader_lock);
    RestartForQueued();
  }
}

void DXGLloaderThread() {
  while (!stop_asked.load(std::memory_order_acquire)) {
    int32_t asked = kPauseAsked;
    pause_state.compare_exchange_strong(asked, kPaused, std::memory_order_acq_rel);
    if (pause_state.load(std::memory_order_acquire) == kPaused) {
      std::unique_lock<std::mutex> lock(wake_mutex);
      wake.wait_for(lock, kFramePeriod, [] {
        return stop_asked.load(std::memory_order_acquire) || pause_state.load(std::memory_order_acquire) != kPaused;
      });
      continue;
    }
    // Read before looking for work, so a wake while looking is not missed.
    const uint32_t seen = wake_seq.load(std::memory_order_acquire);
    if (!ServeOne()) SleepFrame(seen);
  }
}

void DXGLloaderStop() {
  if (!loader_thread.joinable()) return;
  stop_asked = true;
  Wake();
  loader_thread.join();
  stop_asked = false;
  pause_state = kRunning;
}

void DXGLloaderRelease(int32_t n) {
  Guard guard(loader_lock);
  if (n < 0)
    DXGLLoadBudget = DXGLLoadQueued;
  else
    DXGLLoadBudget = static_cast<int32_t>(static_cast<uint32_t>(DXGLLoadBudget) + static_cast<uint32_t>(n));
  RestartForQueued();
  Wake();
}

int DXGLloadPending(int slot) {
  if (slot < 0 || slot >= kSurfSlotCount) return 0;
  Guard guard(loader_lock);
  return (DXGLLoadReqTable[slot].flags & kSurfLoadQueued) != 0;
}

void DXGLloadCancel(int slot) {
  if (slot < 0 || slot >= kSurfSlotCount) return;
  Guard guard(loader_lock);
  DropRequest(slot);
}

void DXGLloaderInstall() {
  Guard guard(loader_lock);
  for (int slot = 0; finished_count > 0 && slot < kSurfSlotCount; ++slot)
    if (results[slot].finished) Install(slot);
}

void DXGLloaderSetSettled(int on) { settle_mode.store(on != 0, std::memory_order_release); }

void DXGLloaderSettle() {
  if (!loader_thread.joinable()) return;
  gate_open.store(true, std::memory_order_release);
  Wake();
  for (;;) {
    {
      Guard guard(loader_lock);
      if (!Servable()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  gate_open.store(false, std::memory_order_release);
}

void DXGLloaderLocked(void (*fn)(void*), void* arg) {
  Guard guard(loader_lock);
  fn(arg);
}

void DXGLloaderReset() {
  DXGLloaderStop();
  pause_depth = 0;
  pause_state = kRunning;
  Guard guard(loader_lock);
  for (int slot = 0; slot < kSurfSlotCount; ++slot) FreeResult(slot);
  finished_count = 0;
  settle_mode = false;
  gate_open = false;
  std::memset(DXGLLoadReqTable, 0, sizeof DXGLLoadReqTable);
  std::memset(request_generation, 0, sizeof request_generation);
  DXGLLoadQueued = 0;
  DXGLLoadBudget = 0;
  std::memset(SnapSurfList, 0, sizeof SnapSurfList);
  SnapSurfListCount = 0;
  std::memset(SnapSurfOpCount, 0, sizeof SnapSurfOpCount);
  std::memset(SnapSurfFileId, 0, sizeof SnapSurfFileId);
  std::memset(SnapSurfOps, 0, sizeof SnapSurfOps);
  SnapLogSuspend = 0;
}
