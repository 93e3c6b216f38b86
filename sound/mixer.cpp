/*
 * Mixes a fixed set of PCM voices into interleaved 16-bit stereo. Callers fill a voice with
 * MixCreate or MixAdopt, set it up and start it with MixPlay; MixerMix then resamples the playing
 * voices into a shared accumulator, clamps the sums and runs the after callback. Only MixerMix
 * takes the lock itself, so other callers hold MixerLock() around their calls while mixing may
 * run. Notify and after callbacks run inside MixerMix with that non-recursive mutex held, so they
 * must not lock it again.
 */
#include "sound/mixer.h"

#include <cmath>
#include <vector>

namespace {

struct Voice {
  bool exists = false;
  MixFormat format{};
  std::vector<uint8_t> data;
  int32_t frames = 0;
  bool playing = false;
  bool looping = false;
  int32_t cursor = 0;   // frame
  uint32_t frac = 0;    // position between cursor and the next frame, 1/2^32 steps
  int32_t volume = 0;
  int32_t pan = 0;
  uint32_t frequency = 0;  // 0: the format's rate
  int32_t gainLeft = 65536, gainRight = 65536;  // 1/65536 steps
  int32_t regionStart = 0, regionEnd = 0;
  int32_t notifyCount = 0;
  int32_t notifyFrame[kMixNotifyMax] = {};
  MixNotifyFn notifyFn = nullptr;
  void* notifyUser = nullptr;
  MixCounters counters{};
};

std::mutex lock;
Voice voices[kMixVoices];
MixAfterFn after_fn = nullptr;
void* after_user = nullptr;
// Interleaved left and right sums, kept in 32 bits so that voices can add up beyond the 16-bit
// range before the final clamp.
std::vector<int32_t> accum;

Voice* Get(int32_t v) {
  if (v < 0 || v >= kMixVoices || !voices[v].exists) return nullptr;
  return &voices[v];
}

// Hundredths of a decibel to a linear factor in 1/65536 steps: 0 gives 65536, -600 gives 32846,
// and the minimum volume is full silence.
int32_t Gain(int32_t hundredthsDb) {
  if (hundredthsDb <= kMixVolumeMin) return 0;
  if (hundredthsDb >= 0) return 65536;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

// Pan only attenuates the opposite side: volume -600 with pan 600 leaves the right at -600 and
// takes the left to -1200.
void UpdateGains(Voice& v) {
  v.gainLeft = Gain(v.volume - (v.pan > 0 ? v.pan : 0));
  v.gainRight = Gain(v.volume - (v.pan < 0 ? -v.pan : 0));
}

void Sample(const Voice& v, int32_t frame, int32_t* left, int32_t* right) {
  const uint8_t* p = v.data.data() + static_cast<size_t>(frame) * v.format.blockAlign;
  // Both widths come out on the 16-bit scale. 8-bit samples are unsigned around 128, so 0 becomes
  // -32768 and 255 becomes 32512; mono is copied to both sides.
  if (v.format.bits == 16) {
    *left = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    *right = v.format.channels == 2 ? static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8))) : *left;
  } else {
    *left = (static_cast<int32_t>(p[0]) - 128) * 256;
    *right = v.format.channels == 2 ? (static_cast<int32_t>(p[1]) - 128) * 256 : *left;
  }
}

// The end is exclusive, and an end past the buffer disables the region.
bool RegionOn(const Voice& v) { return v.regionEnd > 0 && v.regionEnd <= v.frames; }

int32_t RegionTarget(const Voice& v) { return v.regionStart < v.frames ? v.regionStart : v.frames - 1; }

// Looks ahead for interpolation without moving, so its choices must match those of Step. At the
// end of a buffer that does not loop it repeats the last frame.
int32_t NextFrame(const Voice& v, int32_t frame) {
  int32_t n = frame + 1;
  if (RegionOn(v) && n == v.regionEnd) return RegionTarget(v);
  if (n >= v.frames) return v.looping ? 0 : frame;
  return n;
}

// One frame forward; false when a buffer that does not loop has ended.
bool Step(Voice& v, int32_t index) {
  ++v.counters.moved;
  int32_t n = v.cursor + 1;
  // Tested before the buffer's end, so the region repeats even when looping is off. Only reaching
  // the end frame exactly triggers the jump; a cursor set beyond it plays on to the buffer's end.
  if (RegionOn(v) && n == v.regionEnd) {
    n = RegionTarget(v);
    ++v.counters.jumps;
    v.counters.jumpTarget = n;
    v.counters.movedAtJump = v.counters.moved;
  } else if (n >= v.frames) {
    if (!v.looping) {
      v.playing = false;
      // Running out rewinds, so the next MixPlay starts from the top, whereas MixStop keeps the
      // position.
      v.cursor = 0;
      v.frac = 0;
      return false;
    }
    n = 0;
  }
  v.cursor = n;
  // Fires for the frame landed on, after any jump or wrap. A mark at frame 0 therefore fires on
  // wrapping, not when playback starts there.
  for (int32_t i = 0; i < v.notifyCount; ++i)
    if (v.notifyFrame[i] == n && v.notifyFn) v.notifyFn(v.notifyUser, index, i);
  return true;
}

void MixVoice(Voice& v, int32_t index, int32_t frames, int32_t rate) {
  uint32_t hz = v.frequency ? v.frequency : v.format.rate;
  // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 gives 2^31, half a
  // frame.
  uint64_t step = (static_cast<uint64_t>(hz) << 32) / static_cast<uint64_t>(rate);
  for (int32_t i = 0; i < frames && v.playing; ++i) {
    int32_t l0, r0, l1, r1;
    Sample(v, v.cursor, &l0, &r0);
    Sample(v, NextFrame(v, v.cursor), &l1, &r1);
    // Widened to signed 64 bits so that a falling slope multiplies as a negative number.
    int64_t f = v.frac;
    int32_t l = l0 + static_cast<int32_t>(((l1 - l0) * f) >> 32);
    int32_t r = r0 + static_cast<int32_t>(((r1 - r0) * f) >> 32);
    accum[static_cast<size_t>(i) * 2] += static_cast<int32_t>((static_cast<int64_t>(l) * v.gainLeft) >> 16);
    accum[static_cast<size_t>(i) * 2 + 1] += static_cast<int32_t>((static_cast<int64_t>(r) * v.gainRight) >> 16);
    uint64_t total = static_cast<uint64_t>(v.frac) + step;
    v.frac = static_cast<uint32_t>(total);
    // Whole frames are walked singly, since at a step of 2.0 a direct jump could skip a region end
    // or a notify mark.
    for (uint64_t crossed = total >> 32; crossed > 0; --crossed)
      if (!Step(v, index)) break;
  }
}

}  // namespace

std::mutex& MixerLock() { return lock; }

void MixRelease(int32_t voice);

int32_t MixFormatValid(const MixFormat& f) {
  if (f.formatTag != 1) return 0;
  if (f.channels != 1 && f.channels != 2) return 0;
  if (f.bits != 8 && f.bits != 16) return 0;
  // Sample reads by this stride, and the byte-to-frame divisions rely on it not being zero.
  if (f.blockAlign != f.channels * f.bits / 8) return 0;
  if (f.rate < kMixFrequencyMin || f.rate > kMixFrequencyMax) return 0;
  return 1;
}

namespace {

// The voice takes `pcm` as its buffer (the lock is held).
int32_t Fill(int32_t voice, const MixFormat& format, std::vector<uint8_t>* pcm) {
  if (voice < 0 || voice >= kMixVoices) return 0;
  // Released before the checks, so a refused buffer still leaves the voice empty, with its volume,
  // pan and notifies back at defaults.
  MixRelease(voice);
  if (!MixFormatValid(format) || pcm->size() < format.blockAlign || pcm->size() > kMixBytesMax) return 0;
  Voice& v = voices[voice];
  v.format = format;
  // The caller's vector is left empty on success and untouched on refusal.
  v.data.swap(*pcm);
  // A trailing partial frame is ignored: 10 bytes at 4 per frame make 2 frames.
  v.frames = static_cast<int32_t>(v.data.size() / format.blockAlign);
  v.exists = true;
  return 1;
}

}  // namespace

int32_t MixCreate(int32_t voice, const MixFormat& format, uint32_t bytes) {
  // Checked before allocating; the release matches what Fill does on refusal.
  if (bytes > kMixBytesMax || !MixFormatValid(format)) {
    MixRelease(voice);
    return 0;
  }
  std::vector<uint8_t> silent(bytes, format.bits == 8 ? 0x80 : 0);
  return Fill(voice, format, &silent);
}

// A null pcm leaves the voice as it was, unlike a buffer that Fill refuses.
int32_t MixAdopt(int32_t voice, const MixFormat& format, std::vector<uint8_t>* pcm) {
  return pcm ? Fill(voice, format, pcm) : 0;
}

void MixRelease(int32_t voice) {
  if (voice < 0 || voice >= kMixVoices) return;
  voices[voice] = Voice();
}

int32_t MixHasBuffer(int32_t voice) { return Get(voice) ? 1 : 0; }

// The pointer goes into the voice's own storage and is valid until the voice is released or
// refilled.
uint8_t* MixData(int32_t voice, uint32_t* bytes) {
  Voice* v = Get(voice);
  if (!v) return nullptr;
  if (bytes) *bytes = static_cast<uint32_t>(v->data.size());
  return v->data.data();
}

int32_t MixFrames(int32_t voice) {
  Voice* v = Get(voice);
  return v ? v->frames : 0;
}

// Resumes from the current cursor; on a voice already playing it only changes looping.
int32_t MixPlay(int32_t voice, int32_t looping) {
  Voice* v = Get(voice);
  if (!v) return 0;
  v->playing = true;
  v->looping = looping != 0;
  return 1;
}

int32_t MixStop(int32_t voice) {
  Voice* v = Get(voice);
  if (!v) return 0;
  v->playing = false;
  return 1;
}

int32_t MixIsPlaying(int32_t voice) {
  Voice* v = Get(voice);
  return v && v->playing ? 1 : 0;
}

int32_t MixGetPosition(int32_t voice, uint32_t* bytes) {
  Voice* v = Get(voice);
  if (!v) return 0;
  if (bytes) *bytes = static_cast<uint32_t>(v->cursor) * v->format.blockAlign;
  return 1;
}

// Rounds down to a whole frame and fires no notify.
int32_t MixSetPosition(int32_t voice, uint32_t bytes) {
  Voice* v = Get(voice);
  if (!v || bytes / v->format.blockAlign >= static_cast<uint32_t>(v->frames)) return 0;
  v->cursor = static_cast<int32_t>(bytes / v->format.blockAlign);
  v->frac = 0;
  return 1;
}

int32_t MixSetVolume(int32_t voice, int32_t hundredthsDb) {
  Voice* v = Get(voice);
  if (!v || hundredthsDb < kMixVolumeMin || hundredthsDb > 0) return 0;
  v->volume = hundredthsDb;
  UpdateGains(*v);
  return 1;
}

int32_t MixGetVolume(int32_t voice, int32_t* hundredthsDb) {
  Voice* v = Get(voice);
  if (!v) return 0;
  if (hundredthsDb) *hundredthsDb = v->volume;
  return 1;
}

int32_t MixSetPan(int32_t voice, int32_t pan) {
  Voice* v = Get(voice);
  if (!v || pan < kMixPanLeft || pan > kMixPanRight) return 0;
  v->pan = pan;
  UpdateGains(*v);
  return 1;
}

int32_t MixGetPan(int32_t voice, int32_t* pan) {
  Voice* v = Get(voice);
  if (!v) return 0;
  if (pan) *pan = v->pan;
  return 1;
}

int32_t MixSetFrequency(int32_t voice, uint32_t hz) {
  Voice* v = Get(voice);
  if (!v || (hz != 0 && (hz < kMixFrequencyMin || hz > kMixFrequencyMax))) return 0;
  v->frequency = hz;
  return 1;
}

int32_t MixGetFrequency(int32_t voice, uint32_t* hz) {
  Voice* v = Get(voice);
  if (!v) return 0;
  if (hz) *hz = v->frequency ? v->frequency : v->format.rate;
  return 1;
}

int32_t MixSetLoopRegion(int32_t voice, int32_t start, int32_t end) {
  Voice* v = Get(voice);
  if (!v) return 0;
  v->regionStart = start > 0 ? start : 0;
  // With start 100 and end 300, frame 299 is followed by frame 100. Zero or less turns the region
  // off.
  v->regionEnd = end > 0 ? end : 0;
  return 1;
}

int32_t MixSetNotify(int32_t voice, const uint32_t* offsets, int32_t count, MixNotifyFn fn, void* user) {
  Voice* v = Get(voice);
  if (!v || count < 0 || count > kMixNotifyMax || (count > 0 && (!offsets || !fn))) return 0;
  // All offsets are checked before anything is stored, so a refusal keeps the previous marks.
  for (int32_t i = 0; i < count; ++i)
    if (offsets[i] >= v->data.size() || offsets[i] / v->format.blockAlign >= static_cast<uint32_t>(v->frames))
      return 0;
  v->notifyCount = count;
  for (int32_t i = 0; i < count; ++i) v->notifyFrame[i] = static_cast<int32_t>(offsets[i] / v->format.blockAlign);
  v->notifyFn = count > 0 ? fn : nullptr;
  v->notifyUser = count > 0 ? user : nullptr;
  return 1;
}

int32_t MixGetCounters(int32_t voice, MixCounters* out) {
  Voice* v = Get(voice);
  if (!v || !out) return 0;
  *out = v->counters;
  out->cursor = v->cursor;
  return 1;
}

void MixSetAfter(MixAfterFn fn, void* user) {
  after_fn = fn;
  after_user = user;
}

void MixerMix(int16_t* out, int32_t frames, int32_t rate) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> hold(lock);
  accum.assign(static_cast<size_t>(frames) * 2, 0);
  // Without a usable rate the output is silence, but the after callback still runs.
  if (rate > 0) {
    for (int32_t i = 0; i < kMixVoices; ++i)
      if (voices[i].exists && voices[i].playing) MixVoice(voices[i], i, frames, rate);
  }
  for (size_t i = 0; i < accum.size(); ++i) {
    int32_t s = accum[i];
    // Clamped rather than wrapped: 30000 + 10000 gives 32767.
    out[i] = static_cast<int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
  }
  if (after_fn) after_fn(after_user);
}

void MixerReset() {
  for (Voice& v : voices) v = Voice();
  after_fn = nullptr;
  after_user = nullptr;
}
