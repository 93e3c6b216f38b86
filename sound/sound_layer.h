// The sound layer: 32 numbered channels, each holding at most one buffer of
// PCM that the mixer plays. Everything above it addresses a sound by its
// channel number 0-31.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace platform { class Window; }

static_assert(std::endian::native == std::endian::little, "wave formats are read as stored");

// A wave format as stored in a "fmt " chunk, with room for the 22 bytes of
// the extensible form.
struct DSLWaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
  uint8_t extension[22];
};
static_assert(sizeof(DSLWaveFormat) == 40);
static_assert(offsetof(DSLWaveFormat, extension) == 18);

struct DSLBuffer;  // a channel's buffer in the mixer; only its presence matters above the layer

constexpr int32_t kDSLChannels = 32;
constexpr uint32_t kDSLStarted = 0x1000000;  // flags: started and not yet seen to end

struct DSLChannel {
  char name[260];
  DSLBuffer* buffer;   // null when the channel holds no sound
  uint8_t* image;      // the whole file, only during a load
  uint32_t dataBytes;  // PCM bytes; the buffer's size
  uint32_t flags;      // kDSLStarted
  uint32_t dataOffset;
  DSLWaveFormat format;
  // Read or written by the mixing thread: single words, safe from any thread.
  std::atomic<int32_t> lengthFrames;      // > 0: playedFrames is reduced modulo it
  std::atomic<int32_t> playedFrames;
  std::atomic<int32_t> counterLoopStart;  // -1 none
  std::atomic<int32_t> counterLoopEnd;    // -1 none
  std::atomic<int32_t> lastCursor;
  std::atomic<int32_t> loopStart;
  std::atomic<int32_t> loopEnd;           // > 0: the cursor goes back to loopStart here
  void* analysis;                         // the analyser's buffer, or null
};

extern int32_t DSLReady;  // 1 after DSLcreate succeeded
extern DSLWaveFormat DSLPrimaryFormat;
extern DSLChannel DSLChannels[kDSLChannels];
extern int32_t DSLAnalysisFlags[kDSLChannels];
extern float DSLSineWindow[32768];
extern int32_t DSLBandEdges[257];

int32_t DSLcreate(platform::Window* window, uint32_t formatFlags);  // 1 or 0
void DSLrelease();
int32_t DSLloadTable(int32_t channel, const char* name);
int32_t DSLcreateStreamBuf(int32_t channel);
int32_t DSLwriteStream(int32_t channel, uint32_t position, const void* source, uint32_t count);
int32_t DSLreadBack(int32_t channel, uint32_t position, void* destination, uint32_t count);
int32_t DSLplay(int32_t channel, int32_t loopFlag);
int32_t DSLstop(int32_t channel);
int32_t DSLstopAll();
int32_t DSLfreeAll();
int32_t DSLgetStatus(int32_t channel, uint32_t* flags);
int32_t DSLsetVolume(int32_t channel, int32_t level);
int32_t DSLgetVolume(int32_t channel, int32_t* level);
int32_t DSLsetPan(int32_t channel, int32_t pan);
int32_t DSLgetPos(int32_t channel);
int32_t DSLmemcmp(const void* a, const void* b, uint32_t count);

// The debugger output the layer reports its failures to (standard error).
void DSLdebugOut(const char* text);
// Back to the state before the first DSLcreate (tests).
void DSLlayerReset();
