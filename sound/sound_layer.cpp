#include "sound/sound_layer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <vector>

#include "core/app.h"
#include "files/file.h"
#include "platform/debug_output.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "sound/spectrum.h"

int32_t DSLReady = 0;
DSLWaveFormat DSLPrimaryFormat;
DSLChannel DSLChannels[kDSLChannels];
int32_t DSLAnalysisFlags[kDSLChannels];
float DSLSineWindow[32768];
int32_t DSLBandEdges[257];

struct DSLBuffer {
  int32_t voice;
};

namespace {

platform::Window* dsl_window = nullptr;
platform::Audio* dsl_audio = nullptr;  // the device opened by DSLcreate
DSLBuffer buffers[kDSLChannels];

// What the played-frame bookkeeping last took from the mixer, per channel.
struct Seen {
  uint64_t moved;
  uint32_t jumps;
};
Seen seen[kDSLChannels];

bool ChannelOk(int32_t c) { return c >= 0 && c < kDSLChannels; }

// The twenty capability flags, each one rate, channel count and depth.
struct FlagFormat {
  uint32_t flag, rate;
  uint16_t channels, bits;
};
constexpr FlagFormat kFlagFormats[] = {
    {0x1, 11025, 1, 8},      {0x2, 11025, 2, 8},      {0x4, 11025, 1, 16},     {0x8, 11025, 2, 16},
    {0x10, 22050, 1, 8},     {0x20, 22050, 2, 8},     {0x40, 22050, 1, 16},    {0x80, 22050, 2, 16},
    {0x100, 44100, 1, 8},    {0x200, 44100, 2, 8},    {0x400, 44100, 1, 16},   {0x800, 44100, 2, 16},
    {0x1000, 48000, 1, 8},   {0x2000, 48000, 2, 8},   {0x4000, 48000, 1, 16},  {0x8000, 48000, 2, 16},
    {0x10000, 96000, 1, 8},  {0x20000, 96000, 2, 8},  {0x40000, 96000, 1, 16}, {0x80000, 96000, 2, 16},
};

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The format the mixer is to play; false for one it cannot (the buffer is
// then refused as a sound card refuses it). The extensible form counts when
// it says plain PCM in at most two channels.
bool ToMixFormat(const DSLWaveFormat& f, MixFormat* out) {
  out->formatTag = f.wFormatTag;
  if (f.wFormatTag == 0xFFFE) {
    static const uint8_t kPcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    uint16_t valid = static_cast<uint16_t>(f.extension[0] | (f.extension[1] << 8));
    if (f.cbSize < 22 || std::memcmp(f.extension + 6, kPcm, 16) != 0 || valid != f.wBitsPerSample) return false;
    out->formatTag = 1;
  }
  out->channels = f.nChannels;
  out->rate = f.nSamplesPerSec;
  out->blockAlign = f.nBlockAlign;
  out->bits = f.wBitsPerSample;
  return MixFormatValid(*out) != 0;
}

void ClearChannel(DSLChannel& ch) {
  std::memset(ch.name, 0, sizeof ch.name);
  ch.buffer = nullptr;
  ch.image = nullptr;
  ch.dataBytes = 0;
  ch.flags = 0;
  ch.dataOffset = 0;
  std::memset(&ch.format, 0, sizeof ch.format);
  ch.lengthFrames = 0;
  ch.playedFrames = 0;
  ch.counterLoopStart = 0;
  ch.counterLoopEnd = 0;
  ch.lastCursor = 0;
  ch.loopStart = 0;
  ch.loopEnd = 0;
  DSLAnalysisFree(static_cast<int32_t>(&ch - DSLChannels));
}

// The played-frame counter of every started channel, after every mix: what
// the cursor moved since the last mix, back to the landing frame after a
// loop jump, reduced modulo the length and sent back at the counter loop end.
void PositionUpdate(void*) {
  for (int32_t c = 0; c < kDSLChannels; ++c) {
    DSLChannel& ch = DSLChannels[c];
    MixCounters k;
    if (!(ch.flags & kDSLStarted) || !ch.buffer || !MixGetCounters(c, &k)) continue;
    uint32_t played;
    if (k.jumps != seen[c].jumps)
      played = static_cast<uint32_t>(k.jumpTarget) + static_cast<uint32_t>(k.moved - k.movedAtJump);
    else
      played = static_cast<uint32_t>(ch.playedFrames.load()) + static_cast<uint32_t>(k.moved - seen[c].moved);
    seen[c] = {k.moved, k.jumps};
    int32_t p = static_cast<int32_t>(played);
    if (MixIsPlaying(c)) ch.lastCursor = k.cursor;
    int32_t length = ch.lengthFrames;
    if (length > 0) p %= length;
    int32_t loopEnd = ch.counterLoopEnd, loopStart = ch.counterLoopStart;
    if (loopEnd >= 0 && p >= loopEnd) p = static_cast<int32_t>(static_cast<uint32_t>(p) + static_cast<uint32_t>(loopStart) - static_cast<uint32_t>(loopEnd));
    ch.playedFrames = p;
  }
}

void Pull(void*, int16_t* out, int32_t frames) {
  MixerMix(out, frames, static_cast<int32_t>(DSLPrimaryFormat.nSamplesPerSec));
}

// The loop region goes with every stop (the lock is held).
void LoopStop(int32_t c) { MixSetLoopRegion(c, 0, 0); }

// Stops one started channel as the stop-all does: no rewind (the lock is held).
void StopOne(int32_t c) {
  DSLChannel& ch = DSLChannels[c];
  if (!(ch.flags & kDSLStarted)) return;
  LoopStop(c);
  MixStop(c);
  ch.flags &= ~kDSLStarted;
}

void ReleaseBuffer(int32_t c) {
  MixRelease(c);
  DSLChannels[c].buffer = nullptr;
}

// Creates the channel's buffer from its dataBytes and format, silent or
// holding `pcm` (the lock is held).
bool CreateBuffer(int32_t c, std::vector<uint8_t>* pcm = nullptr) {
  DSLChannel& ch = DSLChannels[c];
  MixFormat f;
  if (!ToMixFormat(ch.format, &f)) return false;
  if (pcm ? !MixAdopt(c, f, pcm) : !MixCreate(c, f, ch.dataBytes)) return false;
  buffers[c].voice = c;
  ch.buffer = &buffers[c];
  MixCounters k{};
  MixGetCounters(c, &k);
  seen[c] = {k.moved, k.jumps};
  return true;
}

void FreeImage(DSLChannel& ch) {
  FileFree(ch.image);
  ch.image = nullptr;
}

bool TagIs(const uint8_t* p, const char* tag) { return DSLmemcmp(p, tag, 4) == 1; }

// Reads the file named by the channel into its image and finds the PCM in it.
// Every chunk must lie inside the file.
int32_t DSLloadWave(int32_t c) {
  DSLChannel& ch = DSLChannels[c];
  if (ch.name[0] == 0) return 0;
  uint32_t size = 0;
  ch.image = FileReadAlloc(ch.name, 1, 0, 1, &size, 0, 0);
  if (!ch.image) {
    DebugPrintf(0, 0, "Sound Load Error:[%s]\n", ch.name);
    return 0;
  }
  const char* dot = std::strrchr(ch.name, '.');
  if (!dot || strcasecmp(dot + 1, "wav") != 0) {
    FreeImage(ch);
    return 0;
  }
  const uint8_t* img = ch.image;
  if (size < 12 || !TagIs(img, "RIFF") || !TagIs(img + 8, "WAVE")) {
    FreeImage(ch);
    return 0;
  }
  uint64_t pos = 12;
  bool haveFmt = false, haveData = false;
  uint64_t fmtAt = 0, fmtSize = 0, dataAt = 0, dataSize = 0;
  while (pos + 8 <= size) {
    uint32_t chunk = Le32(img + pos + 4);
    if (!haveFmt) {
      if (TagIs(img + pos, "fmt ")) {
        haveFmt = true;
        fmtAt = pos + 8;
        fmtSize = chunk;
      }
    } else if (TagIs(img + pos, "data")) {
      haveData = true;
      dataAt = pos + 8;
      dataSize = chunk;
      break;
    }
    pos += 8 + static_cast<uint64_t>(chunk);
  }
  // A format too short to hold its fields, or a chunk running past the end
  // of the file, is a broken file.
  if (!haveFmt || !haveData || fmtSize < 16 || fmtAt + fmtSize > size || dataAt + dataSize > size) {
    FreeImage(ch);
    return 0;
  }
  ch.dataOffset = static_cast<uint32_t>(dataAt);
  ch.dataBytes = static_cast<uint32_t>(dataSize);
  std::memset(&ch.format, 0, sizeof ch.format);
  std::memcpy(&ch.format, img + fmtAt, fmtSize < 18 ? static_cast<size_t>(fmtSize) : 18);
  if (fmtSize < 18) ch.format.cbSize = 0;
  uint64_t extra = ch.format.cbSize;
  if (extra > 22) extra = 22;
  if (extra > fmtSize - (fmtSize < 18 ? fmtSize : 18)) extra = fmtSize < 18 ? 0 : fmtSize - 18;
  std::memcpy(ch.format.extension, img + fmtAt + 18, static_cast<size_t>(extra));
  return 1;
}

}  // namespace

// Internal lines: the player sees the engine's own one-line messages instead.
void DSLdebugOut(const char* text) {
  if (platform::DebugOutput()) std::fputs(text, stderr);
}

int32_t DSLmemcmp(const void* a, const void* b, uint32_t count) {
  return count == 0 || std::memcmp(a, b, count) == 0 ? 1 : 0;
}

int32_t DSLcreate(platform::Window* window, uint32_t formatFlags) {
  if (!window) {
    DSLdebugOut("DSLcreate : Windows Handle error\n");
    return 0;
  }
  dsl_window = window;
  if (DSLReady) DSLrelease();
  std::memset(&DSLPrimaryFormat, 0, sizeof DSLPrimaryFormat);
  for (const FlagFormat& f : kFlagFormats) {
    if (f.flag != formatFlags) continue;
    DSLPrimaryFormat.nSamplesPerSec = f.rate;
    DSLPrimaryFormat.nChannels = f.channels;
    DSLPrimaryFormat.wBitsPerSample = f.bits;
  }
  // The mixer always hands the device 16-bit stereo at the primary rate.
  if (DSLPrimaryFormat.nSamplesPerSec == 0) {
    DSLdebugOut("DSLcreate : SetFormat play format error\n");
    return 0;
  }
  DSLPrimaryFormat.nBlockAlign =
      static_cast<uint16_t>((DSLPrimaryFormat.nChannels * DSLPrimaryFormat.wBitsPerSample + 7) / 8);
  DSLPrimaryFormat.nAvgBytesPerSec = DSLPrimaryFormat.nBlockAlign * DSLPrimaryFormat.nSamplesPerSec;
  DSLPrimaryFormat.wFormatTag = 1;
  DSLPrimaryFormat.cbSize = 0;

  {
    std::lock_guard<std::mutex> hold(MixerLock());
    MixerReset();
    for (DSLChannel& ch : DSLChannels) ClearChannel(ch);
    for (Seen& s : seen) s = Seen{};
    MixSetAfter(PositionUpdate, nullptr);
  }
  dsl_audio = &platform::GetAudio();
  if (!dsl_audio->Open(static_cast<int32_t>(DSLPrimaryFormat.nSamplesPerSec), Pull, nullptr)) {
    dsl_audio = nullptr;
    DSLdebugOut("DSLcreate : DirectSoundCreate error\n");
    std::lock_guard<std::mutex> hold(MixerLock());
    MixSetAfter(nullptr, nullptr);
    return 0;
  }

  const float mult = static_cast<float>(2.0 * 3.14159265358979323846 / 65536.0);
  for (int32_t i = 0; i < 32768; ++i)
    DSLSineWindow[i] = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(i) * mult)));
  const float s = static_cast<float>(std::log2(1034.7822078898366) / 256.0);
  const float b = static_cast<float>(std::log2(28.721542358398438));
  for (int32_t i = 0; i <= 256; ++i) {
    float e = static_cast<float>(i) * s + b;
    double v = std::floor(std::pow(2.0, static_cast<double>(e))) + 1.0;
    DSLBandEdges[i] = v >= 32768.0 ? 32767 : static_cast<int32_t>(v);
  }
  DSLdctResetTables();
  DSLReady = 1;
  return 1;
}

void DSLrelease() {
  if (DSLReady) {
    // Once the device is closed nothing mixes, and no bookkeeping runs
    // while the channels go or before a new device opens.
    if (dsl_audio) dsl_audio->Close();
    dsl_audio = nullptr;
    DSLstopAll();
    DSLfreeAll();
    std::lock_guard<std::mutex> hold(MixerLock());
    MixSetAfter(nullptr, nullptr);
  }
  DSLReady = 0;
}

int32_t DSLloadTable(int32_t channel, const char* name) {
  if (!DSLReady || !ChannelOk(channel) || !name) return 0;
  DSLChannel& ch = DSLChannels[channel];
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    StopOne(channel);
    ReleaseBuffer(channel);
  }
  if (name != ch.name) std::snprintf(ch.name, sizeof ch.name, "%s", name);
  if (!DSLloadWave(channel)) return 0;
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    DSLAnalysisRenew(channel);
  }
  // A static load writes no stream, so the analyser is handed its PCM here.
  DSLdctPush(channel, 0, ch.image + ch.dataOffset, ch.dataBytes);
  // The PCM is taken out of the image before the lock, and lives only in the buffer.
  std::vector<uint8_t> pcm(ch.image + ch.dataOffset, ch.image + ch.dataOffset + ch.dataBytes);
  FreeImage(ch);
  std::lock_guard<std::mutex> hold(MixerLock());
  if (!CreateBuffer(channel, &pcm)) {
    DSLdebugOut("DSLloadTable : CreateSoundBuffer  error\n");
    return 0;
  }
  return 1;
}

int32_t DSLcreateStreamBuf(int32_t channel) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  DSLChannel& ch = DSLChannels[channel];
  std::lock_guard<std::mutex> hold(MixerLock());
  StopOne(channel);
  ReleaseBuffer(channel);
  ch.name[0] = 0;
  if (!CreateBuffer(channel)) {
    DSLdebugOut("DSLloadTable : CreateSoundBuffer  error\n");
    return 0;
  }
  DSLAnalysisRenew(channel);
  return 1;
}

int32_t DSLwriteStream(int32_t channel, uint32_t position, const void* source, uint32_t count) {
  if (!DSLReady || !ChannelOk(channel) || !source) return 0;
  uint32_t written = 0;
  {
    std::lock_guard<std::mutex> hold(MixerLock());
    uint32_t bytes = 0;
    uint8_t* data = MixData(channel, &bytes);
    // As a sound card's lock: inside the buffer, at most the whole of it.
    if (!data || count == 0 || position >= bytes || count > bytes) return 0;
    uint32_t first = bytes - position < count ? bytes - position : count;
    std::memcpy(data + position, source, first);
    std::memcpy(data, static_cast<const uint8_t*>(source) + first, count - first);
    written = count;
  }
  DSLdctPush(channel, position, source, written);
  return static_cast<int32_t>(written);
}

int32_t DSLreadBack(int32_t channel, uint32_t position, void* destination, uint32_t count) {
  if (!DSLReady || !ChannelOk(channel) || !destination) return 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  uint32_t bytes = 0;
  const uint8_t* data = MixData(channel, &bytes);
  if (!data || count == 0 || position >= bytes || count > bytes) return 0;
  uint32_t first = bytes - position < count ? bytes - position : count;
  std::memcpy(destination, data + position, first);
  std::memcpy(static_cast<uint8_t*>(destination) + first, data, count - first);
  return static_cast<int32_t>(count);
}

int32_t DSLplay(int32_t channel, int32_t loopFlag) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  DSLChannel& ch = DSLChannels[channel];
  std::unique_lock<std::mutex> hold(MixerLock());
  if (!ch.buffer) return 0;
  int32_t loopEnd = ch.loopEnd;
  if (loopEnd > 0) {
    // The jump point must lie inside the buffer, as a notification position must.
    uint64_t at = static_cast<uint64_t>(ch.format.nBlockAlign) * static_cast<uint64_t>(loopEnd - 1);
    if (at >= ch.dataBytes || !MixSetLoopRegion(channel, ch.loopStart, loopEnd)) {
      hold.unlock();
      DSLstop(channel);
      return 0;
    }
  } else {
    MixSetLoopRegion(channel, 0, 0);
  }
  // The counter starts from frame 0, wherever the cursor is.
  uint32_t cursor = 0;
  MixGetPosition(channel, &cursor);
  MixCounters k{};
  MixGetCounters(channel, &k);
  seen[channel] = {k.moved - cursor / ch.format.nBlockAlign, k.jumps};
  ch.lastCursor = 0;
  ch.playedFrames = 0;
  if (!MixPlay(channel, loopFlag & 1)) {
    DSLdebugOut("DSLloadTable : play  error\n");
    return 0;
  }
  ch.flags |= kDSLStarted;
  return 1;
}

int32_t DSLstop(int32_t channel) {
  if (!DSLReady) return 0;
  if (!ChannelOk(channel)) return 1;
  std::lock_guard<std::mutex> hold(MixerLock());
  DSLChannel& ch = DSLChannels[channel];
  if (ch.flags & kDSLStarted) {
    LoopStop(channel);
    MixStop(channel);
    MixSetPosition(channel, 0);
    ch.flags &= ~kDSLStarted;
  }
  return 1;
}

int32_t DSLstopAll() {
  if (!DSLReady) return 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  for (int32_t c = 0; c < kDSLChannels; ++c) StopOne(c);
  return 1;
}

int32_t DSLfreeAll() {
  if (!DSLReady) return 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  for (int32_t c = 0; c < kDSLChannels; ++c) StopOne(c);
  for (int32_t c = 0; c < kDSLChannels; ++c) {
    ReleaseBuffer(c);
    DSLAnalysisFree(c);
  }
  return 1;
}

int32_t DSLgetStatus(int32_t channel, uint32_t* flags) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  if (flags) *flags = 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  DSLChannel& ch = DSLChannels[channel];
  if (!ch.buffer) return 0;
  if (MixIsPlaying(channel)) {
    ch.flags |= kDSLStarted;
    if (flags) *flags = kDSLStarted;
  } else {
    LoopStop(channel);
    ch.flags &= ~kDSLStarted;
  }
  return 1;
}

int32_t DSLsetVolume(int32_t channel, int32_t level) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  std::lock_guard<std::mutex> hold(MixerLock());
  if (!MixSetVolume(channel, 100 * level - 10000)) {
    DSLdebugOut("DSLsetVolume : SetVolume  error\n");
    return 0;
  }
  return 1;
}

int32_t DSLgetVolume(int32_t channel, int32_t* level) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  int32_t v = 0;
  if (!MixGetVolume(channel, &v)) {
    DSLdebugOut("DSLgetVolume : GetVolume  error\n");
    return 0;
  }
  if (level) *level = (v + 10000) / 100;
  return 1;
}

int32_t DSLsetPan(int32_t channel, int32_t pan) {
  if (!DSLReady || !ChannelOk(channel)) return 0;
  if (pan < -100) pan = -100;
  if (pan > 100) pan = 100;
  std::lock_guard<std::mutex> hold(MixerLock());
  if (!MixSetPan(channel, 100 * pan)) {
    DSLdebugOut("DSLsetPan : SetPan  error\n");
    return 0;
  }
  return 1;
}

int32_t DSLgetPos(int32_t channel) {
  if (!DSLReady || !ChannelOk(channel)) return -1;
  std::lock_guard<std::mutex> hold(MixerLock());
  DSLChannel& ch = DSLChannels[channel];
  uint32_t cursor = 0;
  if (!ch.buffer || !MixIsPlaying(channel) || !MixGetPosition(channel, &cursor)) return -1;
  return static_cast<int32_t>(cursor / ch.format.nBlockAlign);
}

void DSLlayerReset() {
  DSLrelease();
  std::lock_guard<std::mutex> hold(MixerLock());
  MixerReset();
  for (DSLChannel& ch : DSLChannels) ClearChannel(ch);
  for (int32_t& f : DSLAnalysisFlags) f = 0;
  std::memset(&DSLPrimaryFormat, 0, sizeof DSLPrimaryFormat);
  dsl_window = nullptr;
}
