// The pixel arithmetic every drawing kernel shares: the colour step toward a
// tone, the weight of a pixel and the four blend modes.
//
// A pixel is a u32 holding blue, green, red and alpha from the low byte up.
// Every kernel resolves its draw state once per call into a BltPixelState and
// then runs one of 32 row loops specialised for it (colour key, ignore-alpha
// bit, effective blend mode, colour step), in a scalar reference form and in
// SSE2 and AVX2 forms that give the same results bit for bit.
#pragma once

#include <cstdint>

struct ChrRec;

// The draw state of one kernel call, worked out once from the character
// record, the tone vector and the colour key.
struct BltPixelState {
  int mode = 0;              // effective blend mode 0-3
  bool ignoreAlpha = false;  // weight is the level alone
  bool colourStep = false;   // brightness below 255
  bool keyed = false;        // a colour key is in force
  uint32_t key = 0xFFFFFF;   // the raw source value that is not drawn
  int level = 255;           // L, 0..255
  int factor = 128;          // k = (B + 1) >> 1 for blue, green and red
  int16_t tone[4] = {0, 0, 0, 0};  // t, the low 16 bits of each toneVec element
};

constexpr uint32_t kBltNoKey = 0xFFFFFF;
constexpr uint32_t kBltIgnoreAlphaBit = 2;

// Derives the state from the raw draw fields (draw bits, brightness, level,
// blend mode as a character stores them).
BltPixelState BltMakePixelState(uint32_t drawBits, int32_t brightness, int32_t level, int32_t blendMode,
                                const int32_t* toneVec, uint32_t colourKey);

// scale(x, w) = (x * ((w + 1) >> 1)) >> 7 for a channel x and a weight w in 0..255.
constexpr int BltScaleChannel(int x, int w) { return (x * ((w + 1) >> 1)) >> 7; }

constexpr int BltClamp8(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The colour step of one source pixel (identity when the state has none).
inline uint32_t BltColourStep(uint32_t s, const BltPixelState& st) {
  if (!st.colourStep) return s;
  uint32_t c = 0;
  for (int ch = 0; ch < 4; ++ch) {
    int x = static_cast<int>((s >> (8 * ch)) & 0xFF);
    int k = ch == 3 ? 128 : st.factor;
    c |= static_cast<uint32_t>(BltClamp8(((x * k) >> 7) + st.tone[ch])) << (8 * ch);
  }
  return c;
}

// The weight of a pixel after its colour step; meaningless for mode 0 with the
// ignore-alpha bit set, which writes the pixel unchanged.
inline int BltWeight(uint32_t c, const BltPixelState& st) {
  if (st.ignoreAlpha) return st.level;
  int a = static_cast<int>(c >> 24);
  if (st.mode == 0) return a;
  int v = a * (st.level + 1) - 1;
  return (v < 0 ? 0 : v) >> 8;
}

// All four channels at a time: each in its own 16-bit lane of a 64-bit word
// (blue, red, green, alpha from the low lane up), where every product and sum
// below fits.
constexpr uint64_t kBltLanes = 0x00FF00FF00FF00FFull;
constexpr uint64_t kBltLaneOnes = 0x0001000100010001ull;

inline uint64_t BltSpread(uint32_t p) { return (p & 0x00FF00FFu) | (uint64_t{p & 0xFF00FF00u} << 24); }
inline uint32_t BltGather(uint64_t v) {
  return static_cast<uint32_t>(v & 0x00FF00FFu) | static_cast<uint32_t>((v >> 24) & 0xFF00FF00u);
}

// scale(x, w) of the four spread channels of p for the factor f = (w + 1) >> 1.
inline uint64_t BltScaleLanes(uint64_t p, uint32_t f) { return ((p * f) >> 7) & kBltLanes; }

// Blends the stepped pixel c onto d with weight w in the given mode (0-3).
// Modes 0 and 1: the two factors sum to at most 128, so each channel's sum
// stays within 0..255 and nothing needs clamping. Mode 2 saturates at 255,
// mode 3 at 0, each lane keeping its carry or borrow to itself. Weight 0
// leaves d as it is in every mode.
template <int Mode>
inline uint32_t BltBlendIn(uint32_t c, uint32_t d, int w) {
  const auto f = static_cast<uint32_t>((w + 1) >> 1);
  const uint64_t x = BltScaleLanes(BltSpread(c), f);
  if constexpr (Mode == 2) {
    const uint64_t e = BltSpread(d) + x;
    return BltGather(e | (((e >> 8) & kBltLaneOnes) * 0xFFu));
  } else if constexpr (Mode == 3) {
    const uint64_t e = (BltSpread(d) | (kBltLaneOnes << 8)) - x;
    return BltGather(e & (((e >> 8) & kBltLaneOnes) * 0xFFu));
  } else {
    return BltGather(x + BltScaleLanes(BltSpread(d), static_cast<uint32_t>((256 - w) >> 1)));
  }
}

// Blends the stepped pixel c onto d with weight w.
inline uint32_t BltBlend(uint32_t c, uint32_t d, int w, const BltPixelState& st) {
  if (st.mode == 0 && st.ignoreAlpha) return c;
  switch (st.mode) {
    case 2: return BltBlendIn<2>(c, d, w);
    case 3: return BltBlendIn<3>(c, d, w);
    default: return BltBlendIn<0>(c, d, w);
  }
}

// The whole rule for one pixel that passed the key test.
inline uint32_t BltPixel(uint32_t s, uint32_t d, const BltPixelState& st) {
  uint32_t c = BltColourStep(s, st);
  return BltBlend(c, d, BltWeight(c, st), st);
}
