// The band-spectrum analyser: a channel can keep a copy of the PCM written
// into it and turn the 32768 frames around its play cursor into 256
// logarithmically spaced bands with peak hold, for a bar display drawn
// through a table of quads.
#pragma once

#include <cstdint>

#include "script/command_table.h"

constexpr int32_t kDctFrames = 32768;
constexpr int32_t kDctBands = 256;
constexpr int32_t kDctSpeakers = 2;

struct DSLBandHold {
  float peak, falling;
};

// One per analysed channel. The ring holds what was written into the
// channel's buffer at the same byte offsets, so it is as large as the buffer.
struct DSLAnalysisBuf {
  int32_t formatCode;  // (bits << 8) + channels
  int32_t sampleRate;
  int32_t blockAlign;
  uint8_t* ring;
  uint32_t ringTotal;  // bytes appended before the last wrap, summed
  uint32_t ringWrite;
  uint32_t ringBytes;  // the capacity
  float planes[kDctSpeakers][kDctFrames];
  float bands[kDctSpeakers][kDctBands][4];  // current, then older values
  DSLBandHold hold[kDctSpeakers][kDctBands];
  uint32_t holdCount[kDctSpeakers][kDctBands];
};

// The channel's analysis buffer made anew when its switch is on (its buffer
// is being created: format and size are set), else freed. Under the mixer lock.
void DSLAnalysisRenew(int32_t channel);
void DSLAnalysisFree(int32_t channel);  // under the mixer lock
// The analysis buffer of a channel, or null.
DSLAnalysisBuf* DSLAnalysisOf(int32_t channel);

// Appends written PCM to the channel's analysis ring; 1, or 0 without one.
int32_t DSLdctPush(int32_t channel, uint32_t position, const void* source, uint32_t count);
// Analyses the channel around its cursor; 1 when a spectrum was computed.
int32_t DSLdctCalc(int32_t channel, float gain);
// Marks the transform's work tables for a rebuild at their next use.
void DSLdctResetTables();
// The type-II sine transform of n = 32768 values in place: X[k] at index k
// for k = 1..n-1, X[n] at index 0. Only length 32768 and sign -1 are taken.
int32_t FftSineTransform(int32_t length, int32_t sign, float* data);
// A band value on the display's scale 0..1.
float DctLevelScale(float v);

ArgCursor* SndDCTCtrlRun(ArgCursor* cursor);
