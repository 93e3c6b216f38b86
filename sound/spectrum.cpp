/*
 * Turns the PCM written into a channel into 256 band levels per speaker and draws them as quads or
 * marker lines into a table. DSLdctPush copies written blocks into a ring that mirrors the
 * channel's buffer. DSLdctCalc takes 32768 frames around the play cursor from it, windows and
 * transforms them, and folds the bins into bands with a short history and peak hold. The script
 * command SndDCTCtrlRun sets the switch, runs the analysis, reads a level or draws. The switch
 * must be on before the channel's buffer is created, because DSLAnalysisRenew reads it then. The
 * transform's work tables are shared by all channels.
 */
#include "sound/spectrum.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/effect_params.h"
#include "graphics/tables.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/mixer.h"
#include "sound/sound_layer.h"

namespace {

constexpr int32_t kN = kDctFrames;
// Six four-byte words; PutRecord writes exactly this many bytes and uses the same figure for its
// bounds check.
constexpr int32_t kRecordBytes = 24;

// The transform's work tables: bit reversal and twiddles of the complex
// transform, and the quarter-wave rotation of the cosine step.
struct WorkTables {
  // Cleared by DSLdctResetTables; the next FftSineTransform then fills every table again.
  bool built = false;
  std::vector<int32_t> reversal;
  std::vector<double> twiddleCos, twiddleSin;  // e^(-2 pi i k / n), k < n / 2
  std::vector<double> shiftCos, shiftSin;      // e^(-i pi m / 2n), m < n
};
WorkTables work;

void BuildTables() {
  const double pi = 3.14159265358979323846;
  work.reversal.assign(kN, 0);
  int32_t bits = 0;
  while ((1 << bits) < kN) ++bits;
  // Each index gets its 15 bits mirrored, as kN is 2^15: i = 1 becomes 16384 and i = 3 becomes
  // 24576.
  for (int32_t i = 0; i < kN; ++i) {
    int32_t r = 0;
    for (int32_t b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    work.reversal[i] = r;
  }
  work.twiddleCos.resize(kN / 2);
  work.twiddleSin.resize(kN / 2);
  // Half a turn is enough: a butterfly needs factors for j < len / 2 only and gets the other half
  // of its outputs by subtracting.
  for (int32_t k = 0; k < kN / 2; ++k) {
    work.twiddleCos[k] = std::cos(2 * pi * k / kN);
    work.twiddleSin[k] = -std::sin(2 * pi * k / kN);
  }
  work.shiftCos.resize(kN);
  work.shiftSin.resize(kN);
  // The sine is stored negated, so FftSineTransform can take the real part of the product as re *
  // cos - im * sin.
  for (int32_t m = 0; m < kN; ++m) {
    work.shiftCos[m] = std::cos(pi * m / (2.0 * kN));
    work.shiftSin[m] = -std::sin(pi * m / (2.0 * kN));
  }
  work.built = true;
}

// In-place radix-2 complex transform, e^(-2 pi i j k / n).
void Fft(std::vector<double>& re, std::vector<double>& im) {
  // Mirroring an index twice gives it back, so entries form pairs. Swapping only when r > i moves
  // each pair once; a second swap would undo the first.
  for (int32_t i = 0; i < kN; ++i) {
    int32_t r = work.reversal[i];
    if (r > i) {
      std::swap(re[i], re[r]);
      std::swap(im[i], im[r]);
    }
  }
  // The block length doubles from 2 up to kN. One twiddle table serves all stages through step: at
  // len = 8 it is 4096, so j = 1 reads entry 4096, an eighth of a turn.
  for (int32_t len = 2; len <= kN; len <<= 1) {
    const int32_t half = len / 2, step = kN / len;
    for (int32_t start = 0; start < kN; start += len) {
      for (int32_t j = 0; j < half; ++j) {
        const double wr = work.twiddleCos[j * step], wi = work.twiddleSin[j * step];
        const int32_t a = start + j, b = a + half;
        const double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
        // The differences must be stored first, since they need re[a] and im[a] before the
        // products are added to them.
        re[b] = re[a] - xr;
        im[b] = im[a] - xi;
        re[a] += xr;
        im[a] += xi;
      }
    }
  }
}

// Gives the channel's untyped analysis field as a typed reference, so an assignment changes the
// channel itself. The index is not checked here; callers test ChannelOk first.
DSLAnalysisBuf*& Slot(int32_t channel) { return reinterpret_cast<DSLAnalysisBuf*&>(DSLChannels[channel].analysis); }

bool ChannelOk(int32_t c) { return c >= 0 && c < kDSLChannels; }

// The level scale of the displays: 0.2 log10((1000 v)^2), clamped to 0..1.
float Unclamped(float v) {
  // Equal to 0.4 log10(1000 v): 0.001 gives 0, 0.01 gives 0.4 and about 0.316 reaches 1. Zero is
  // passed through, because its logarithm would be minus infinity. The result is not limited here,
  // which lets Peaks subtract its fall from the full value.
  float x = 1000.0f * v;
  return x > 0.0f ? 0.2f * std::log10(x * x) : x;
}
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The speaker channels and bands a display reads, kept inside the buffer.
struct Range {
  int32_t first, count;
};
// Entries before 0 are taken off the count as well, so first = -1, count = 3, limit = 2 gives {0,
// 2}. A span wholly outside comes back with count 0, and loops over it do not run.
Range Clip(int32_t first, int32_t count, int32_t limit) {
  if (first < 0) {
    count += first;
    first = 0;
  }
  if (first > limit) first = limit;
  if (count > limit - first) count = limit - first;
  if (count < 0) count = 0;
  return {first, count};
}

// depth must be at least 1, as it is the divisor; callers pass 4 or a value held to 1..4.
float Mean(const float* values, int32_t depth) {
  float sum = 0.0f;
  for (int32_t i = 0; i < depth; ++i) sum += values[i];
  return sum / static_cast<float>(depth);
}

// The bar value of a band group: the mean history of the bands that rise above it.
float GroupValue(const DSLAnalysisBuf& a, Range speakers, int32_t bandFirst, int32_t bandEnd) {
  // A band's newest value is compared with the mean kept so far, not with another newest value. A
  // band with history 0.8, 0, 0, 0 sets v to 0.2, and a following band steady at 0.3 then replaces
  // it. The mean spreads a sudden rise over four analyses.
  float v = 0.0f;
  for (int32_t c = speakers.first; c < speakers.first + speakers.count; ++c)
    for (int32_t b = bandFirst; b < bandEnd; ++b)
      if (v < a.bands[c][b][0]) v = Mean(a.bands[c][b], 4);
  return v;
}

// A record that does not fit into the table whole is dropped without a report, so asking for more
// bars than the table holds just leaves out the rest. The index is 64 bits wide so that the offset
// cannot overflow for the sums the callers pass.
void PutRecord(TblSlot* table, int64_t index, int32_t flag, float x, float y, uint32_t colour) {
  const int64_t at = index * kRecordBytes;
  if (!table || !table->block || index < 0 || at + kRecordBytes > table->byteSize) return;
  uint8_t* p = table->block + at;
  uint32_t words[6];
  words[0] = static_cast<uint32_t>(flag);
  // The floats are stored as their bit patterns, and the loop below writes all words low byte
  // first.
  std::memcpy(&words[1], &x, 4);
  std::memcpy(&words[2], &y, 4);
  words[3] = words[4] = 0;
  words[5] = colour;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) p[i * 4 + k] = static_cast<uint8_t>(words[i] >> (8 * k));
}

// The table a character's effect parameter 1 names, or null.
TblSlot* TargetTable(int32_t chr) {
  ChrRec* c = ChrSprite(chr);
  if (!c || c->prmRec == 0) return nullptr;
  return TblSlotGet(ExtPrmParamsOf(static_cast<uint32_t>(c->prmRec))[1]);
}

// Blends each of the four bytes on its own, so nothing carries into a neighbour. Fractions are cut
// off: from 0 to 255 at level 0.5 gives 127. The level has to lie in 0..1 for each result to fit
// its byte.
uint32_t MixColour(uint32_t from, uint32_t to, float level) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    float a = static_cast<float>((from >> (8 * k)) & 0xFF), b = static_cast<float>((to >> (8 * k)) & 0xFF);
    out |= (static_cast<uint32_t>(a * (1.0f - level) + b * level) & 0xFF) << (8 * k);
  }
  return out;
}

// Writes four records per bar from record v[15] on: with v[15] = 0, bar 2 fills records 8 to 11.
// The level sets both the length of the bar and how far its two colours have moved from start to
// end value.
void Bars(const DSLAnalysisBuf& a, const int32_t* v) {
  // v: speaker, count, chr, bars, x0, y0, width, height, xStep, yStep, c1s, c1e, c2s, c2e, orientation, first
  Range speakers = Clip(v[0], v[1], kDctSpeakers);
  TblSlot* table = TargetTable(v[2]);
  const int32_t bars = v[3];
  if (!table || bars <= 0) return;
  for (int32_t i = 0; i < bars; ++i) {
    // Multiplying before dividing makes the groups join without gaps: 3 bars cover bands 0-84,
    // 85-169 and 170-255. With more than 256 bars some groups are empty and show level 0.
    const int32_t b0 = static_cast<int32_t>(static_cast<int64_t>(i) * kDctBands / bars);
    const int32_t b1 = static_cast<int32_t>(static_cast<int64_t>(i + 1) * kDctBands / bars);
    const float level = Clamp01(Unclamped(GroupValue(a, speakers, b0, b1)));
    const int32_t w = static_cast<int32_t>(static_cast<float>(v[6]) * level);
    const int32_t h = static_cast<int32_t>(static_cast<float>(v[7]) * level);
    float x = 0, y = 0, bw = 0, bh = 0;
    bool second[4] = {};  // corners with colour 2: top-left, top-right, bottom-left, bottom-right
    // The bar grows down for 1, left from x0 for 2, up from y0 for 3 and right for other values.
    // Colour 2 goes to the two corners at the moving end, such as the bottom ones for 1.
    switch (v[14]) {
      case 1: x = static_cast<float>(v[8]) * i; bw = static_cast<float>(v[6]); bh = static_cast<float>(h); second[2] = second[3] = true; break;
      case 2: x = static_cast<float>(v[4] - w); y = static_cast<float>(v[9]) * i; bw = static_cast<float>(w); bh = static_cast<float>(v[7]); second[0] = second[2] = true; break;
      case 3: x = static_cast<float>(v[8]) * i; y = static_cast<float>(v[5] - h); bw = static_cast<float>(v[6]); bh = static_cast<float>(h); second[0] = second[1] = true; break;
      default: y = static_cast<float>(v[9]) * i; bw = static_cast<float>(w); bh = static_cast<float>(v[7]); second[1] = second[3] = true; break;
    }
    const uint32_t c1 = MixColour(static_cast<uint32_t>(v[10]), static_cast<uint32_t>(v[11]), level);
    const uint32_t c2 = MixColour(static_cast<uint32_t>(v[12]), static_cast<uint32_t>(v[13]), level);
    const float xs[4] = {x, x + bw, x, x + bw}, ys[4] = {y, y, y + bh, y + bh};
    // Flag 1 marks the last record of a shape: the fourth of a quad here, the second of a line in
    // Peaks.
    for (int k = 0; k < 4; ++k)
      PutRecord(table, static_cast<int64_t>(v[15]) + 4 * static_cast<int64_t>(i) + k, k == 3 ? 1 : 0, xs[k], ys[k],
                second[k] ? c2 : c1);
  }
}

// Besides drawing, this restarts the hold of a group whose marker has come down to its bar, so it
// changes the analysis buffer. The hold time v[11] is counted in analyses, because holdCount rises
// at most once per DSLdctCalc.
void Peaks(DSLAnalysisBuf& a, const int32_t* v) {
  // v: speaker, count, chr, bars, x0, y0, width, height, xStep, yStep, orientation, holdTime,
  //    linearFall, linearDivisor, squareFall, squareDivisor, first, colour
  Range speakers = Clip(v[0], v[1], kDctSpeakers);
  TblSlot* table = TargetTable(v[2]);
  const int32_t bars = v[3];
  if (!table || bars <= 0) return;
  for (int32_t i = 0; i < bars; ++i) {
    const int32_t b0 = static_cast<int32_t>(static_cast<int64_t>(i) * kDctBands / bars);
    const int32_t b1 = static_cast<int32_t>(static_cast<int64_t>(i + 1) * kDctBands / bars);
    float peak = 0.0f;
    uint32_t held = 0;
    bool any = false;
    // Finds the highest held peak and the count belonging to it; on a tie the first band wins. The
    // any flag admits the first band even when its peak is 0, so held comes from a real band.
    for (int32_t c = speakers.first; c < speakers.first + speakers.count; ++c)
      for (int32_t b = b0; b < b1; ++b)
        if (!any || a.hold[c][b].peak > peak) {
          peak = a.hold[c][b].peak;
          held = a.holdCount[c][b];
          any = true;
        }
    const float level = Clamp01(Unclamped(GroupValue(a, speakers, b0, b1)));
    float marker = Unclamped(peak);
    // Widened to 64 bits before subtracting, so a count below the hold time gives a negative
    // number instead of wrapping.
    const int64_t over = static_cast<int64_t>(held) - v[11];
    // With fall 1, divisor 100 and 5 analyses past the hold time, the linear part takes off 0.05
    // and the square part 0.25. Both are taken from the stored peak each time, so drawing twice
    // does not double the fall.
    if (over > 0) {
      // A divisor of 0 adds no fall.
      if (v[13] != 0) marker -= static_cast<float>(static_cast<double>(v[12]) * over / v[13]);
      if (v[15] != 0) marker -= static_cast<float>(static_cast<double>(v[14]) * over * over / v[15]);
    }
    // The bar has caught up with the marker, so every band of the group starts a new hold at its
    // current value. Without this the old peak would stay stored, and later peaks below it would
    // never get a marker.
    if (marker <= level) {
      marker = level;
      for (int32_t c = speakers.first; c < speakers.first + speakers.count; ++c)
        for (int32_t b = b0; b < b1; ++b) {
          a.hold[c][b].peak = a.bands[c][b][0];
          a.holdCount[c][b] = 0;
        }
    }
    // Limited only after the fall: a peak of 1.0 scales to 1.2, so its marker stays at the top
    // until the fall exceeds 0.2.
    marker = Clamp01(marker);
    const uint32_t colour = static_cast<uint32_t>(v[17]);
    const int64_t record = static_cast<int64_t>(v[16]) + 2 * static_cast<int64_t>(i);
    const int32_t orientation = v[10] >= 0 && v[10] <= 3 ? v[10] : 0;
    const float sign = orientation >= 2 ? -1.0f : 1.0f;
    // Orientations 0 and 2 draw a vertical line that moves along x, 1 and 3 a horizontal one that
    // moves along y. Each line is one step long, so the markers of neighbouring bars join.
    if (orientation == 0 || orientation == 2) {
      const float x = static_cast<float>(v[4]) + sign * static_cast<float>(static_cast<int32_t>(static_cast<float>(v[6]) * marker));
      const float y = static_cast<float>(v[9]) * i;
      PutRecord(table, record, 0, x, y, colour);
      PutRecord(table, record + 1, 1, x, y + static_cast<float>(v[9]), colour);
    } else {
      const float x = static_cast<float>(v[8]) * i;
      const float y = static_cast<float>(v[5]) + sign * static_cast<float>(static_cast<int32_t>(static_cast<float>(v[7]) * marker));
      PutRecord(table, record, 0, x, y, colour);
      PutRecord(table, record + 1, 1, x + static_cast<float>(v[8]), y, colour);
    }
  }
}

}  // namespace

// The slot becomes null after the ring and the buffer are freed, so a repeated call does nothing.
void DSLAnalysisFree(int32_t channel) {
  if (!ChannelOk(channel)) return;
  DSLAnalysisBuf*& a = Slot(channel);
  if (!a) return;
  std::free(a->ring);
  std::free(a);
  a = nullptr;
}

// The old buffer goes in any case, even when the switch is now off. If an allocation fails, the
// slot stays null and the channel has no analysis.
void DSLAnalysisRenew(int32_t channel) {
  if (!ChannelOk(channel)) return;
  DSLAnalysisFree(channel);
  const DSLChannel& ch = DSLChannels[channel];
  if (!DSLAnalysisFlags[channel] || ch.dataBytes == 0) return;
  DSLAnalysisBuf* a = static_cast<DSLAnalysisBuf*>(std::calloc(1, sizeof(DSLAnalysisBuf)));
  if (!a) return;
  a->ring = static_cast<uint8_t*>(std::calloc(ch.dataBytes, 1));
  if (!a->ring) {
    std::free(a);
    return;
  }
  // 16-bit stereo gives 0x1002 and 8-bit mono 0x801. DSLdctCalc compares against these codes.
  a->formatCode = (ch.format.wBitsPerSample << 8) + ch.format.nChannels;
  a->sampleRate = static_cast<int32_t>(ch.format.nSamplesPerSec);
  a->blockAlign = ch.format.nBlockAlign;
  a->ringBytes = ch.dataBytes;
  Slot(channel) = a;
}

DSLAnalysisBuf* DSLAnalysisOf(int32_t channel) { return ChannelOk(channel) ? Slot(channel) : nullptr; }

int32_t DSLdctPush(int32_t channel, uint32_t position, const void* source, uint32_t count) {
  if (!ChannelOk(channel) || !source) return 0;
  std::lock_guard<std::mutex> hold(MixerLock());
  DSLAnalysisBuf* a = Slot(channel);
  if (!a || a->ringBytes == 0) return 0;
  const uint32_t k = a->ringBytes;
  // The block lands where it lies in the channel's buffer, so the reader
  // finds the frames around the cursor at the cursor's own offset.
  uint32_t w = position % k;
  const uint8_t* s = static_cast<const uint8_t*>(source);
  // Each pass stops at the ring's end. With k = 1000, w = 900 and count = 300 it copies 100 bytes,
  // wraps and copies 200 to the start, leaving ringWrite at 200. Since w returns to 0 on reaching
  // k, n is never 0 and the loop ends.
  while (count > 0) {
    uint32_t n = k - w < count ? k - w : count;
    std::memcpy(a->ring + w, s, n);
    s += n;
    count -= n;
    w += n;
    if (w == k) {
      a->ringTotal += k;
      w = 0;
    }
  }
  a->ringWrite = w;
  return 1;
}

void DSLdctResetTables() { work.built = false; }

int32_t FftSineTransform(int32_t length, int32_t sign, float* data) {
  if (length != kN || sign != -1 || !data) return 0;
  if (!work.built) BuildTables();
  // The sine transform of x is the cosine transform of (-1)^j x read
  // backwards; the cosine transform comes from one complex transform of the
  // even samples followed by the odd ones reversed.
  std::vector<double> re(kN), im(kN, 0.0);
  // Even samples fill re from the front and odd ones from the back: n = 0 sets re[0] and
  // re[32767]. All input is copied out before a result overwrites data.
  for (int32_t n = 0; n < kN / 2; ++n) {
    re[n] = data[2 * n];                // (-1)^even = +1
    re[kN - 1 - n] = -data[2 * n + 1];  // (-1)^odd = -1
  }
  Fft(re, im);
  // C[m] = Re(V[m] e^(-i pi m / 2n)); X[k] = C[n - k], X[n] = C[0].
  data[0] = static_cast<float>(re[0]);
  // Results are read from the top down, so X[1] comes from m = 32767. Index 0 needed no rotation,
  // as its angle is 0.
  for (int32_t k = 1; k < kN; ++k) {
    const int32_t m = kN - k;
    data[k] = static_cast<float>(re[m] * work.shiftCos[m] - im[m] * work.shiftSin[m]);
  }
  return 1;
}

float DctLevelScale(float v) { return Clamp01(Unclamped(v)); }

int32_t DSLdctCalc(int32_t channel, float gain) {
  if (!ChannelOk(channel)) return 0;
  const int32_t cursor = DSLgetPos(channel);
  DSLAnalysisBuf* a;
  {
    // The lock covers the copy into planes, so DSLdctPush cannot change the ring halfway through.
    // The long transform below runs without it and does not hold up the mixer.
    std::lock_guard<std::mutex> hold(MixerLock());
    a = Slot(channel);
    if (!a) return 0;
    const int32_t code = a->formatCode;
    if (code != 0x801 && code != 0x802 && code != 0x1001 && code != 0x1002) return 0;
    // A channel that does not play has no cursor to analyse around.
    if (cursor < 0 || a->blockAlign <= 0) return 0;
    // Shifting right by 11 undoes the shift by 8 and divides by 8: 0x802 gives 1 byte, 0x1002
    // gives 2.
    const int32_t speakers = code & 0xFF, sampleBytes = code >> 11;  // 1 or 2
    const int64_t k = a->ringBytes, frame = a->blockAlign;
    // The cursor sits in the middle of the window, 16384 frames after its start. Near the buffer's
    // start the offset is negative, and % keeps the sign: cursor 0, 4-byte frames and a ring of
    // 100000 give -65536, which adding k turns into 34464.
    int64_t i = (static_cast<int64_t>(cursor) - kN / 2) * frame;
    i %= k;
    if (i < 0) i += k;
    for (int32_t s = 0; s < kN; ++s) {
      for (int32_t c = 0; c < speakers; ++c) {
        float value;
        if (sampleBytes == 1) {
          value = static_cast<float>(a->ring[i]) / 128.0f - 1.0f;
        } else {
          // The high byte is at the ring's start when the low byte is the ring's last.
          const int64_t j = i + 1 == k ? 0 : i + 1;
          value = static_cast<float>(static_cast<int16_t>(a->ring[i] | (a->ring[j] << 8))) / 32768.0f;
        }
        a->planes[c][s] = value * DSLSineWindow[s];
        i += sampleBytes;
        if (i >= k) i -= k;
      }
    }
  }
  const int32_t speakers = a->formatCode & 0xFF;
  // A full-scale sine lying on one bin sums to n / 2 = 16384 without a window, so this scale would
  // bring it out at gain.
  const float scale = gain / 16384.0f;
  for (int32_t c = 0; c < speakers; ++c) {
    float* x = a->planes[c];
    FftSineTransform(kN, -1, x);
    for (int32_t b = 0; b < kDctBands; ++b) {
      float* rec = a->bands[c][b];
      rec[3] = rec[2];
      rec[2] = rec[1];
      rec[1] = rec[0];
      float v = 0.0f;
      // A band takes its loudest bin, not a sum, so wide bands do not gain from having more bins.
      // Two equal edges leave the band at 0.
      for (int32_t bin = DSLBandEdges[b]; bin < DSLBandEdges[b + 1] && bin < kN; ++bin) {
        const float m = std::fabs(x[bin]) * scale;
        if (m > v) v = m;
      }
      rec[0] = v;
      DSLBandHold& h = a->hold[c][b];
      // An equal value counts as a new peak, so a steady level keeps the count at 0. Below it the
      // peak stays as it is and the count rises; Peaks works out the visible fall from that count.
      if (v >= h.peak) {
        h.peak = h.falling = v;
        a->holdCount[c][b] = 0;
      } else {
        h.falling -= 0.1f;
        if (h.falling < 0.0f) h.falling = 0.0f;
        ++a->holdCount[c][b];
      }
    }
  }
  return 1;
}

// Each mode reads its arguments before asking VMSeekGuard, so the returned cursor is past them
// even when the command is skipped. A skipped command neither acts nor writes its register. Modes
// that yield no value write 0.
ArgCursor* SndDCTCtrlRun(ArgCursor* cursor) {
  int32_t reg = -1, mode = 0;
  cursor = VMgetArgs(cursor, &reg, &mode);
  int32_t v[20] = {};
  int32_t result = 0;
  bool seek = false;
  switch (mode) {
    case 0x100: {
      int32_t channel = -1, value = -1;
      cursor = VMgetArgs(cursor, &channel, &value);
      if ((seek = VMSeekGuard()) || !ChannelOk(channel)) break;
      // A negative value only queries the switch. A change takes hold at the channel's next
      // DSLAnalysisRenew.
      if (value >= 0) DSLAnalysisFlags[channel] = value;
      result = DSLAnalysisFlags[channel];
      break;
    }
    case 0x200: {
      int32_t channel = -1, gain = 100;
      cursor = VMgetArgs(cursor, &channel, &gain);
      if ((seek = VMSeekGuard())) break;
      DSLdctCalc(channel, static_cast<float>(gain) / 100.0f);
      break;
    }
    case 0x201: {
      int32_t channel = -1, speaker = 0, speakerCount = 0, band = 0, bandCount = 0, depth = 1;
      cursor = VMgetArgs(cursor, &channel, &speaker, &speakerCount, &band, &bandCount, &depth);
      if ((seek = VMSeekGuard())) break;
      const DSLAnalysisBuf* a = DSLAnalysisOf(channel);
      if (!a) break;
      // The history holds four values.
      depth = depth < 1 ? 1 : depth > 4 ? 4 : depth;
      Range speakers = Clip(speaker, speakerCount, kDctSpeakers), bands = Clip(band, bandCount, kDctBands);
      float level = 0.0f;
      for (int32_t c = speakers.first; c < speakers.first + speakers.count; ++c)
        for (int32_t b = bands.first; b < bands.first + bands.count; ++b)
          if (level < a->bands[c][b][0]) level = Mean(a->bands[c][b], depth);
      // The display level 0..1 becomes 0..65535 with the fraction cut off: 0.5 returns 32767.
      result = static_cast<int32_t>(DctLevelScale(level) * 65535.0f);
      break;
    }
    case 0x301:
    case 0x302: {
      int32_t channel = -1;
      cursor = VMgetArgs(cursor, &channel);
      cursor = VMgetInts(cursor, v, mode == 0x301 ? 16 : 18);
      if ((seek = VMSeekGuard())) break;
      DSLAnalysisBuf* a = DSLAnalysisOf(channel);
      if (!a) break;
      if (mode == 0x301)
        Bars(*a, v);
      else
        Peaks(*a, v);
      break;
    }
    default: seek = VMSeekGuard() != 0; break;
  }
  if (!seek && reg >= 0 && reg < kRegCount) Reg[reg] = result;
  return cursor;
}
