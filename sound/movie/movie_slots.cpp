// The 8 movie slots: building a slot's player, playing, pausing, stopping,
// the per-frame poll that hands decoded pictures and sound over, the movie
// over the held page, and the list of temporary copies.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "core/app.h"
#include "core/timer.h"
#include "files/file.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/media.h"
#include "script/tasks.h"
#include "sound/mixer.h"
#include "sound/movie/movie.h"
#include "sound/sound_front.h"

MovieSlot MovieSlots[kMovieSlots];
char** TmpFileList = nullptr;
int32_t MovieClosing = 0;

namespace {

constexpr int32_t kRingFrames = platform::kMediaAudioRate;      // one second of sound a stream
constexpr int32_t kSoundAheadFrames = platform::kMediaAudioRate / 2;
constexpr int64_t kSoundAheadMs = 500;

// What a slot's player holds beyond its record: the decoders, the pictures
// they handed over, the media clock and the sound ring of each stream. Kept
// out of the record so that the save stack copies only the record.
struct Playback {
  std::unique_ptr<platform::MediaStream> media[kMovieStreams];
  platform::MediaPicture picture[kMovieStreams];
  bool voiceMade[kMovieStreams] = {};
  uint64_t written[kMovieStreams] = {};  // frames written into the ring
  uint64_t played[kMovieStreams] = {};   // frames the mixer had played at the last poll
  // The window as placed by the play.
  int32_t winX = 0, winY = 0, winW = 0, winH = 0;
  bool winShown = false;
  // The slot's picture at the window's size: every stream at its rectangle.
  std::vector<uint8_t> composed;
  int32_t composedW = 0, composedH = 0;
  bool composedValid = false;
  int64_t clockMs = 0;
  int64_t lastTick = 0;
};

Playback playbacks[kMovieSlots];
std::mutex slotLocks[kMovieSlots];
int32_t settled = 0;
std::vector<uint8_t> overlay;  // the held page with the movies over it

bool ValidSlot(int32_t s) { return s >= 0 && s < kMovieSlots; }
int32_t VoiceOf(int32_t slot, int32_t stream) { return kMixSoundVoices + slot * kMovieStreams + stream; }

int64_t Now() { return settled ? AppLogicFrameCount * 16 : static_cast<int64_t>(static_cast<uint32_t>(ClockMs())); }

void CopyName(char* out, const char* in) {
  std::strncpy(out, in ? in : "", kMoviePathSize - 1);
  out[kMoviePathSize - 1] = 0;
}

// The file-name part of a game path: behind the last separator that is not
// the second byte of a double-byte character.
const char* NamePart(const char* path) {
  const char* part = path;
  for (const auto* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
      if (p[1]) ++p;
      continue;
    }
    if (*p == '\\' || *p == '/') part = reinterpret_cast<const char*>(p + 1);
  }
  return part;
}

void StartClock(int32_t s) { playbacks[s].lastTick = Now(); }
void AdvanceClock(int32_t s) {
  Playback& pb = playbacks[s];
  const int64_t now = Now();
  int64_t step = now - pb.lastTick;
  if (!settled) step = static_cast<int64_t>(static_cast<uint32_t>(now - pb.lastTick));
  pb.clockMs += std::max<int64_t>(step, 0);
  pb.lastTick = now;
}

void VoicesPlay(int32_t s, bool on) {
  std::lock_guard<std::mutex> hold(MixerLock());
  for (int32_t k = 0; k < kMovieStreams; ++k) {
    if (!playbacks[s].voiceMade[k]) continue;
    if (on) MixPlay(VoiceOf(s, k), 1);
    else MixStop(VoiceOf(s, k));
  }
}

// A stream's sound ring: silence, played round and round, filled ahead of
// the mixer's cursor by the poll.
void MakeVoice(int32_t s, int32_t k) {
  Playback& pb = playbacks[s];
  if (!pb.media[k] || !pb.media[k]->HasAudio()) return;
  const MixFormat format{1, 2, static_cast<uint32_t>(platform::kMediaAudioRate), 4, 16};
  std::lock_guard<std::mutex> hold(MixerLock());
  pb.voiceMade[k] = MixCreate(VoiceOf(s, k), format, kRingFrames * 4) != 0;
  pb.written[k] = pb.played[k] = 0;
}

// Drops what the ring holds ahead of the cursor (after a seek).
void RestartSound(int32_t s) {
  Playback& pb = playbacks[s];
  std::lock_guard<std::mutex> hold(MixerLock());
  for (int32_t k = 0; k < kMovieStreams; ++k) {
    if (!pb.voiceMade[k]) continue;
    uint32_t bytes = 0;
    if (uint8_t* ring = MixData(VoiceOf(s, k), &bytes)) std::memset(ring, 0, bytes);
    pb.written[k] = pb.played[k];
  }
}

void FeedSound(int32_t s, int32_t k) {
  Playback& pb = playbacks[s];
  static int16_t chunk[kSoundAheadFrames * 2];
  if (!pb.voiceMade[k]) {
    // Sound with nowhere to go is let go of, so the decoder never waits on it.
    while (pb.media[k]->TakeAudio(chunk, kSoundAheadFrames) > 0) {
    }
    return;
  }
  std::lock_guard<std::mutex> hold(MixerLock());
  const int32_t voice = VoiceOf(s, k);
  MixCounters counters{};
  uint32_t bytes = 0;
  uint8_t* ring = MixData(voice, &bytes);
  if (!ring || !MixGetCounters(voice, &counters)) return;
  // What the cursor passed is silenced, so that a stream that runs dry is
  // heard as silence rather than the ring's old contents.
  for (uint64_t f = pb.played[k]; f < counters.moved && f < pb.played[k] + kRingFrames; ++f)
    std::memset(ring + (f % kRingFrames) * 4, 0, 4);
  pb.played[k] = counters.moved;
  if (pb.written[k] < pb.played[k]) pb.written[k] = pb.played[k];
  const uint64_t target = pb.played[k] + kSoundAheadFrames;
  if (pb.written[k] >= target) return;
  const int32_t got = pb.media[k]->TakeAudio(chunk, static_cast<int32_t>(target - pb.written[k]));
  for (int32_t i = 0; i < got; ++i) {
    std::memcpy(ring + ((pb.written[k] + static_cast<uint64_t>(i)) % kRingFrames) * 4, chunk + i * 2, 4);
  }
  pb.written[k] += static_cast<uint64_t>(got);
}

// Nearest-pixel copy of a picture into a rectangle of a 32-bit buffer, at
// alpha a (0..1) over what lies there.
void DrawScaled(uint8_t* dst, int32_t dstW, int32_t dstH, int32_t pitch, int32_t rx, int32_t ry, int32_t rw,
                int32_t rh, const uint8_t* src, int32_t srcW, int32_t srcH, float alpha) {
  if (rw <= 0 || rh <= 0 || srcW <= 0 || srcH <= 0) return;
  const int32_t w = std::clamp(static_cast<int32_t>(alpha * 256.0f + 0.5f), 0, 256);
  const int32_t x0 = std::max(rx, 0), x1 = std::min(rx + rw, dstW);
  const int32_t y0 = std::max(ry, 0), y1 = std::min(ry + rh, dstH);
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y - ry) * srcH / rh);
    const uint8_t* srow = src + static_cast<size_t>(sy) * srcW * 4;
    uint8_t* drow = dst + static_cast<size_t>(y) * pitch;
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x - rx) * srcW / rw);
      const uint8_t* sp = srow + sx * 4;
      uint8_t* dp = drow + x * 4;
      if (w >= 256) {
        std::memcpy(dp, sp, 4);
      } else {
        for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>((sp[c] * w + dp[c] * (256 - w)) >> 8);
        dp[3] = 0xFF;
      }
    }
  }
}

// The slot's picture at the window's size from each stream's newest picture.
void Compose(int32_t s) {
  Playback& pb = playbacks[s];
  const MovieSlot& m = MovieSlots[s];
  const int32_t W = pb.winW > 0 ? pb.winW : (pb.media[0] ? pb.media[0]->Width() : 0);
  const int32_t H = pb.winH > 0 ? pb.winH : (pb.media[0] ? pb.media[0]->Height() : 0);
  if (W <= 0 || H <= 0) return;
  pb.composed.assign(static_cast<size_t>(W) * H * 4, 0);
  for (size_t i = 3; i < pb.composed.size(); i += 4) pb.composed[i] = 0xFF;
  pb.composedW = W;
  pb.composedH = H;
  for (int32_t k = 0; k < m.streamCount; ++k) {
    const platform::MediaPicture& p = pb.picture[k];
    if (p.pixels.empty()) continue;
    const float* r = m.streamRects[k];
    const int32_t rx = static_cast<int32_t>(r[0] * W), ry = static_cast<int32_t>(r[1] * H);
    const int32_t rw = static_cast<int32_t>(r[2] * W) - rx, rh = static_cast<int32_t>(r[3] * H) - ry;
    DrawScaled(pb.composed.data(), W, H, W * 4, rx, ry, rw, rh, p.pixels.data(), p.width, p.height,
               k == 0 ? 1.0f : m.streamAlphas[k]);
  }
  pb.composedValid = true;
}

// The picture goes into the surface numbered by the slot's id, under the
// slot's lock that the layer drawing holds while it reads that surface.
void InstallIntoSurface(int32_t s) {
  const Playback& pb = playbacks[s];
  const MovieSlot& m = MovieSlots[s];
  if (!pb.composedValid || m.id < 0 || m.id >= 1000 || !DXGLisSurf(m.id)) return;
  DXGLSurf* surf = DXGLgetSurf(m.id);
  MovieLockEnter(s);
  uint8_t* pixels = DXGLlockSurfRec(surf, 1);
  if (pixels && surf->bytesPerPixel == 4)
    DrawScaled(pixels, surf->width, surf->height, surf->pitch, 0, 0, surf->width, surf->height, pb.composed.data(),
               pb.composedW, pb.composedH, 1.0f);
  DXGLlockSurfRec(surf, 0);
  MovieLockLeave(s);
}

// The held page (the primary as last presented) with every shown movie
// window over it, handed to the display.
void PresentOverHeldPage() {
  bool any = false;
  for (int32_t s = 0; s < kMovieSlots; ++s)
    if (MovieSlots[s].graph && MovieSlots[s].playing && playbacks[s].winShown && playbacks[s].composedValid)
      any = true;
  if (!any || !ForceNoDrawFlag || !DXGLisSurf(kSurfPrimary)) return;
  DXGLSurf* primary = DXGLgetSurf(kSurfPrimary);
  const uint8_t* held = DXGLlockSurfRec(primary, 1);
  if (!held) return;
  const int32_t W = primary->width, H = primary->height, pitch = W * 4;
  overlay.resize(static_cast<size_t>(pitch) * H);
  for (int32_t y = 0; y < H; ++y)
    std::memcpy(overlay.data() + static_cast<size_t>(y) * pitch, held + static_cast<size_t>(y) * primary->pitch,
                static_cast<size_t>(pitch));
  DXGLlockSurfRec(primary, 0);
  for (int32_t s = 0; s < kMovieSlots; ++s) {
    const Playback& pb = playbacks[s];
    if (!MovieSlots[s].graph || !MovieSlots[s].playing || !pb.winShown || !pb.composedValid) continue;
    DrawScaled(overlay.data(), W, H, pitch, pb.winX, pb.winY, pb.composedW, pb.composedH, pb.composed.data(),
               pb.composedW, pb.composedH, 1.0f);
  }
  if (!platform::GetDisplay().Present(overlay.data(), W, H, pitch, VsyncFlag != 0)) DXGLDeviceLost = 1;
}

// Opens stream k of the slot from its memory image, its temporary copy or
// its path; an archive entry asked for by its path is read into memory,
// since the decoder cannot reach into the archive itself.
bool OpenStream(int32_t s, int32_t k, const char* name) {
  MovieSlot& m = MovieSlots[s];
  std::string error;
  std::unique_ptr<platform::MediaStream> media;
  std::string native;
  if (!m.memoryImages[k] && !platform::GetFileSystem().NativePath(name, &native)) {
    uint32_t size = 0;
    m.memoryImages[k] = FileReadAlloc(name, 1, 0, 0, &size, 0, 0);
    m.imageSizes[k] = m.memoryImages[k] ? size : 0;
    if (!m.memoryImages[k]) {
      std::fprintf(stderr, "qex: movie %s: cannot be read\n", name);
      return false;
    }
  }
  if (m.memoryImages[k])
    media = platform::MediaStream::OpenMemory(m.memoryImages[k], m.imageSizes[k], &error);
  else
    media = platform::MediaStream::OpenFile(native, &error);
  if (!media) {
    std::fprintf(stderr, "qex: movie %s: %s\n", name, error.c_str());
    return false;
  }
  playbacks[s].media[k] = std::move(media);
  MakeVoice(s, k);
  return true;
}

void SetLevels(int32_t s) {
  // Movies named "ef..." are effects; every other movie plays at the music's levels.
  const char* part = NamePart(MovieSlots[s].resolvedPaths[0]);
  const bool effect = (part[0] == 'e' || part[0] == 'E') && (part[1] == 'f' || part[1] == 'F');
  const int32_t* pair = SndMasterVol[effect ? 1 : 2];
  const int32_t L = (pair[0] - 100) * 100, R = (pair[1] - 100) * 100;
  const int32_t volume = std::clamp(std::max(L, R), kMixVolumeMin, 0);
  const int32_t balance = std::clamp(R - L, kMixPanLeft, kMixPanRight);
  std::lock_guard<std::mutex> hold(MixerLock());
  for (int32_t k = 0; k < kMovieStreams; ++k) {
    if (!playbacks[s].voiceMade[k]) continue;
    MixSetVolume(VoiceOf(s, k), volume);
    MixSetPan(VoiceOf(s, k), balance);
  }
}

void SetPositionNow(int32_t s, int64_t ms) {
  Playback& pb = playbacks[s];
  for (auto& media : pb.media)
    if (media) media->Seek(ms);
  pb.clockMs = ms;
  pb.lastTick = Now();
  for (auto& p : pb.picture) p.timeMs = -1;
  RestartSound(s);
}

}  // namespace

void MovieSetSettled(int32_t on) { settled = on ? 1 : 0; }

int32_t MovieInit() {
  MovieReset();
  TmpFileList = static_cast<char**>(std::calloc(kTmpFileListSize, sizeof(char*)));
  platform::MediaTempRemoveStale();
  return 1;
}

int32_t MovieRefresh() { return 1; }

int32_t MovieIsWMFile(const char* name) {
  std::string lower = name ? name : "";
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find(".asf") != std::string::npos || lower.find(".wma") != std::string::npos ||
                 lower.find(".wmv") != std::string::npos
             ? 1
             : 0;
}

int32_t MovieOpen(int32_t slot, const char* name, int32_t sourceMode) {
  if (!ValidSlot(slot)) return 0;
  MovieClose(slot);
  MovieSlot& m = MovieSlots[slot];
  m.slotNumber = slot;
  const int32_t k = m.streamCount;
  m.graph = 1;
  // A file that does not open leaves no player behind: a slot that played
  // nothing would hold the game's screen still for good.
  if (!OpenStream(slot, k, name)) {
    MovieClose(slot);
    return 0;
  }
  m.streamRects[k][0] = m.streamRects[k][1] = 0.0f;
  m.streamRects[k][2] = m.streamRects[k][3] = 1.0f;
  m.streamAlphas[k] = 1.0f;
  m.streamCount += 1;
  CopyName(m.openedNames[0], name);
  m.sourceModes[0] = sourceMode;
  m.x = m.y = 0;
  m.visible = 1;
  m.loop = m.playing = m.paused = 0;
  m.lockReady = 1;
  playbacks[slot].clockMs = 0;
  return 1;
}

int32_t MovieAddStream(int32_t slot, const char* name, int32_t sourceMode, int32_t x, int32_t y, int32_t w,
                       int32_t h, float alpha) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlot& m = MovieSlots[slot];
  const int32_t k = m.streamCount;
  if (k >= kMovieStreams) return 0;
  CopyName(m.openedNames[k], name);
  m.sourceModes[k] = sourceMode;
  const float W = static_cast<float>(m.width), H = static_cast<float>(m.height);
  m.streamRects[k][0] = W != 0 ? static_cast<float>(x) / W : 0.0f;
  m.streamRects[k][1] = H != 0 ? static_cast<float>(y) / H : 0.0f;
  m.streamRects[k][2] = W != 0 ? static_cast<float>(x + w) / W : 1.0f;
  m.streamRects[k][3] = H != 0 ? static_cast<float>(y + h) / H : 1.0f;
  m.streamAlphas[k] = alpha;
  // A stream that does not open is counted all the same and shows nothing.
  if (OpenStream(slot, k, name)) {
    Playback& pb = playbacks[slot];
    pb.media[k]->Seek(pb.clockMs);
    if (m.playing && !m.paused) VoicesPlay(slot, true);
  }
  m.streamCount += 1;
  return 1;
}

int32_t MovieClose(int32_t slot) {
  if (slot < 0) {
    for (int32_t s = 0; s < kMovieSlots; ++s) MovieClose(s);
    return 1;
  }
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieClosing = 1;
  MovieStop(slot);
  MovieSlot& m = MovieSlots[slot];
  Playback& pb = playbacks[slot];
  {
    // No drawing reads the slot's surface while its player goes.
    std::lock_guard<std::mutex> hold(slotLocks[slot]);
    m.lockReady = 0;
  }
  for (int32_t k = 0; k < kMovieStreams; ++k) {
    pb.media[k].reset();
    if (m.memoryImages[k]) FileFree(m.memoryImages[k]);
    m.memoryImages[k] = nullptr;
    m.imageSizes[k] = 0;
    if ((m.sourceModes[k] & kMovieFromTempCopy) && m.openedNames[k][0]) TmpFileListRemove(m.openedNames[k]);
  }
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    for (int32_t k = 0; k < kMovieStreams; ++k)
      if (pb.voiceMade[k]) MixRelease(VoiceOf(slot, k));
  }
  pb = Playback();
  m = MovieSlot();
  ForceNoDrawFlag = 0;
  MovieClosing = 0;
  return 1;
}

int32_t MovieSetRect(int32_t slot, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t visible) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlot& m = MovieSlots[slot];
  m.id = id;
  m.x = x;
  m.y = y;
  m.width = w;
  m.height = h;
  m.visible = visible;
  return 1;
}

int32_t MovieSetLoop(int32_t slot, int32_t loop) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlots[slot].loop = loop;
  return 1;
}

int32_t MoviePlay(int32_t slot, int32_t charA, int32_t charB) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlot& m = MovieSlots[slot];
  Playback& pb = playbacks[slot];
  const int32_t vw = pb.media[0] ? pb.media[0]->Width() : 0, vh = pb.media[0] ? pb.media[0]->Height() : 0;
  pb.winX = m.x;
  pb.winY = m.y;
  pb.winW = m.width < 0 ? vw : m.width;
  pb.winH = m.height < 0 ? vh : m.height;
  SetLevels(slot);
  pb.winShown = m.visible != 0;
  // The composition stops while the movie covers the screen.
  if (pb.winShown) ForceNoDrawFlag = 1;
  pb.composedValid = false;
  m.playing = 1;
  m.boundChars[0] = charA;
  m.boundChars[1] = charB;
  m.paused = 0;
  StartClock(slot);
  VoicesPlay(slot, true);
  return 1;
}

int32_t MovieStop(int32_t slot) {
  if (slot < 0) {
    for (int32_t s = 0; s < kMovieSlots; ++s) MovieStop(s);
    return 1;
  }
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlot& m = MovieSlots[slot];
  for (int32_t chr : m.boundChars)
    if (ChrRec* c = ChrSprite(chr)) c->shown = 0;
  if (m.playing && !m.paused) AdvanceClock(slot);
  VoicesPlay(slot, false);
  m.playing = 0;
  return 1;
}

int32_t MoviePause(int32_t slot, int32_t pause) {
  if (slot < 0) {
    for (int32_t s = 0; s < kMovieSlots; ++s) MoviePause(s, pause);
    return 1;
  }
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  MovieSlot& m = MovieSlots[slot];
  if (pause == 1 && m.playing && !m.paused) {
    AdvanceClock(slot);
    VoicesPlay(slot, false);
    m.paused = 1;
  } else if (pause == 0 && m.playing && m.paused) {
    StartClock(slot);
    VoicesPlay(slot, true);
    m.paused = 0;
  }
  return 1;
}

int32_t MovieIsPlaying() {
  for (const MovieSlot& m : MovieSlots)
    if (m.playing) return 1;
  return 0;
}

int32_t MoviePollEvents() {
  int32_t result = 0;
  for (int32_t s = 0; s < kMovieSlots; ++s) {
    MovieSlot& m = MovieSlots[s];
    if (!m.graph || !m.playing || m.paused) continue;
    Playback& pb = playbacks[s];
    result = 1;
    AdvanceClock(s);
    bool fresh = false, ended = true;
    for (int32_t k = 0; k < m.streamCount; ++k) {
      platform::MediaStream* media = pb.media[k].get();
      if (!media) continue;
      // The sound asked for reaches past what the ring will take, which
      // runs up to a frame ahead of the clock.
      if (settled) media->Settle(pb.clockMs, pb.clockMs + kSoundAheadMs + 100);
      if (media->TakePicture(pb.clockMs, &pb.picture[k])) fresh = true;
      FeedSound(s, k);
      if (!media->Ended(pb.clockMs)) ended = false;
    }
    if (fresh || !pb.composedValid) {
      Compose(s);
      InstallIntoSurface(s);
    }
    if (ended) {
      if (m.loop) {
        SetPositionNow(s, 0);
      } else {
        MovieStop(s);
        MovieClose(s);
      }
    }
  }
  PresentOverHeldPage();
  return result;
}

int32_t MovieFindById(int32_t id) {
  for (int32_t s = 0; s < kMovieSlots; ++s)
    if (MovieSlots[s].graph && MovieSlots[s].playing && MovieSlots[s].id == id) return s;
  return -1;
}

void MovieLockEnter(int32_t slot) {
  if (ValidSlot(slot)) slotLocks[slot].lock();
}

void MovieLockLeave(int32_t slot) {
  if (ValidSlot(slot)) slotLocks[slot].unlock();
}

int64_t MovieGetPosition(int32_t slot) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return -1;
  return playbacks[slot].clockMs;
}

int32_t MovieSetPosition(int32_t slot, int64_t ms) {
  if (!ValidSlot(slot) || !MovieSlots[slot].graph) return 0;
  SetPositionNow(slot, ms);
  return 1;
}

int32_t TmpFileListAdd(const char* path) {
  if (!TmpFileList) return 0;
  for (int32_t i = 0; i < kTmpFileListSize; ++i) {
    if (TmpFileList[i]) continue;
    TmpFileList[i] = static_cast<char*>(std::calloc(kMoviePathSize, 1));
    if (!TmpFileList[i]) return 0;
    CopyName(TmpFileList[i], path);
    return 1;
  }
  return 0;
}

void TmpFileListRemove(const char* path) {
  if (!TmpFileList) return;
  for (int32_t i = 0; i < kTmpFileListSize; ++i) {
    if (!TmpFileList[i] || std::strcmp(TmpFileList[i], path) != 0) continue;
    platform::MediaTempRemove(TmpFileList[i]);
    std::free(TmpFileList[i]);
    TmpFileList[i] = nullptr;
  }
}

void TmpFileListClear() {
  if (!TmpFileList) return;
  for (int32_t i = 0; i < kTmpFileListSize; ++i) {
    if (!TmpFileList[i]) continue;
    platform::MediaTempRemove(TmpFileList[i]);
    std::free(TmpFileList[i]);
    TmpFileList[i] = nullptr;
  }
}
