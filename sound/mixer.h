// The software mixer in place of a sound card's hardware buffers: 64 voices
// (32 for the sound layer's channels, 32 for movies), each one buffer of 8-
// or 16-bit PCM (mono or stereo, any rate), with volume, pan, frequency, a
// looping flag, a loop region, a play cursor and position notifications,
// mixed into 16-bit stereo at the device rate.
//
// One lock guards every voice: the device's thread holds it while it mixes,
// and the main thread (or a decoding thread) holds it around every call
// below except MixerMix, which takes it itself.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// The sound layer's 32 channels, then one voice for each movie slot's stream.
constexpr int32_t kMixSoundVoices = 32;
constexpr int32_t kMixMovieVoices = 32;
constexpr int32_t kMixVoices = kMixSoundVoices + kMixMovieVoices;
constexpr int32_t kMixVolumeMin = -10000;  // hundredths of a decibel: silence
constexpr int32_t kMixPanLeft = -10000;
constexpr int32_t kMixPanRight = 10000;
constexpr uint32_t kMixFrequencyMin = 100;
constexpr uint32_t kMixFrequencyMax = 200000;
constexpr uint32_t kMixBytesMax = 0x0FFFFFFF;
constexpr int32_t kMixNotifyMax = 16;

struct MixFormat {
  uint16_t formatTag;   // 1 PCM
  uint16_t channels;    // 1 or 2
  uint32_t rate;        // Hz, kMixFrequencyMin..kMixFrequencyMax
  uint16_t blockAlign;  // channels x bits / 8
  uint16_t bits;        // 8 (unsigned) or 16 (signed)
};

// Called on the mixing thread, with the lock held, when the cursor reaches a
// notification position; it may only signal (no mixer calls).
using MixNotifyFn = void (*)(void* user, int32_t voice, int32_t index);
// Called at the end of every mix, with the lock held.
using MixAfterFn = void (*)(void* user);

std::mutex& MixerLock();

// 1 when the format is one the mixer plays.
int32_t MixFormatValid(const MixFormat& format);

// A zero-filled buffer of `bytes` bytes in the voice, replacing what it held;
// 0 (and the voice left empty) for a format it cannot play or a size below one
// frame or above kMixBytesMax. Volume 0 dB, centre, the format's own rate.
int32_t MixCreate(int32_t voice, const MixFormat& format, uint32_t bytes);
// As MixCreate, taking over `pcm` (whose size is the buffer's), so that a
// large sound is not copied while the mixing thread waits for the lock.
int32_t MixAdopt(int32_t voice, const MixFormat& format, std::vector<uint8_t>* pcm);
void MixRelease(int32_t voice);
int32_t MixHasBuffer(int32_t voice);
uint8_t* MixData(int32_t voice, uint32_t* bytes);  // the buffer's memory, or nullptr
int32_t MixFrames(int32_t voice);                  // whole frames in the buffer

// Play from the cursor (looping: wrap at the end; otherwise stop there and
// rewind to 0); stop leaves the cursor where it is.
int32_t MixPlay(int32_t voice, int32_t looping);
int32_t MixStop(int32_t voice);
int32_t MixIsPlaying(int32_t voice);
// Cursor in bytes (whole frames); a position at or past the end is refused.
int32_t MixGetPosition(int32_t voice, uint32_t* bytes);
int32_t MixSetPosition(int32_t voice, uint32_t bytes);

// Volume kMixVolumeMin..0, pan kMixPanLeft..kMixPanRight (each side loses what
// the other is given), frequency 0 (the format's own) or min..max; values
// outside are refused.
int32_t MixSetVolume(int32_t voice, int32_t hundredthsDb);
int32_t MixGetVolume(int32_t voice, int32_t* hundredthsDb);
int32_t MixSetPan(int32_t voice, int32_t pan);
int32_t MixGetPan(int32_t voice, int32_t* pan);
int32_t MixSetFrequency(int32_t voice, uint32_t hz);
int32_t MixGetFrequency(int32_t voice, uint32_t* hz);

// When the cursor reaches frame `end` (> 0) it goes to frame `start` (a
// negative start counts as 0) in the same step, so frames start..end-1 repeat
// without a gap. end <= 0 removes the region. The region ends with the buffer.
int32_t MixSetLoopRegion(int32_t voice, int32_t start, int32_t end);

// Up to kMixNotifyMax byte offsets inside the buffer; `fn` is called with the
// offset's index each time the cursor reaches the frame holding it. count 0
// removes them. An offset at or past the end is refused.
int32_t MixSetNotify(int32_t voice, const uint32_t* offsets, int32_t count, MixNotifyFn fn, void* user);

// Bookkeeping for a played-frame counter: frames the cursor has moved
// forward since the buffer was made (wraps included, loop-region jumps not),
// and the last loop-region jump (how many so far, the frame it landed on and
// the moved count at that moment).
struct MixCounters {
  int32_t cursor;  // frame
  uint64_t moved;
  uint32_t jumps;
  int32_t jumpTarget;
  uint64_t movedAtJump;
};
int32_t MixGetCounters(int32_t voice, MixCounters* out);

void MixSetAfter(MixAfterFn fn, void* user);

// Mixes every playing voice into `frames` interleaved stereo frames at
// `rate`. Takes the lock.
void MixerMix(int16_t* out, int32_t frames, int32_t rate);

// Every voice empty, no hook (with the lock held by the caller or not in use).
void MixerReset();
