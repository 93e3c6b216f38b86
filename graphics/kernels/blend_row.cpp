/*
 * Turns a draw's settings into a pixel state and picks the function that draws a row with it.
 * BltMakePixelState reduces the settings to a few cases, BltRowIndex packs these into five bits,
 * and BltRowFor uses them to index a table of 32 loops, each compiled for one case so that the
 * choice stays out of the pixel loop. The scalar loops are built here. Which table serves depends
 * on the shared level behind InUse, detected at first use and changed by BltSetSimd.
 */
#include "graphics/kernels/blend_row.h"

#include <cstring>
#include <utility>

namespace {

// Full: level 255 with a weighing mode other than 0, where the weight is the
// stepped alpha less one (0 for a clear pixel).
template <bool Key, bool Ign, int Mode, bool Step, bool Full>
void RowLoop(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st) {
  for (int i = 0; i < n; ++i) {
    uint32_t s = src[i];
    if (Key && s == st.key) continue;
    uint32_t c = Step ? BltColourStep(s, st) : s;
    if constexpr (Ign && Mode == 0) {
      dst[i] = c;
    } else {
      int w;
      if constexpr (Ign) {
        w = st.level;
      } else if constexpr (Mode == 0) {
        w = static_cast<int>(c >> 24);
        // A clear pixel leaves d as it is, an opaque one replaces it.
        if (w == 255) {
          dst[i] = c;
          continue;
        }
      } else if constexpr (Full) {
        const int a = static_cast<int>(c >> 24);
        w = a - (a != 0);
      } else {
        // Alpha 128 at level 127 gives (128 * 128 - 1) >> 8 = 63; alpha 0 gives -1, hence the
        // clamp. At level 255 this equals the shortcut above: alpha 200 gives 199.
        int v = static_cast<int>(c >> 24) * (st.level + 1) - 1;
        w = (v < 0 ? 0 : v) >> 8;
      }
      if (w == 0) continue;  // weight 0 leaves d as it is in every mode
      dst[i] = BltBlendIn<Mode>(c, dst[i], w);
    }
  }
}

template <bool Key, bool Ign, int Mode, bool Step>
void RowScalar(uint32_t* dst, const uint32_t* src, int n, const BltPixelState& st) {
  if constexpr (!Key && Ign && Mode == 0 && !Step) {
    // The plain copy: a straight copy of words, unless an earlier write must
    // reach a later read.
    if (n <= 0) return;
    // With dst = src + 1 and n = 2, pixels A B C must become A A A; memmove would give A A B.
    if (src < dst && src + n > dst) {
      for (int i = 0; i < n; ++i) dst[i] = src[i];
    } else {
      std::memmove(dst, src, static_cast<size_t>(n) * 4);
    }
  } else if constexpr (!Ign && Mode != 0) {
    if (st.level == 255) {
      RowLoop<Key, Ign, Mode, Step, true>(dst, src, n, st);
    } else {
      RowLoop<Key, Ign, Mode, Step, false>(dst, src, n, st);
    }
  } else {
    RowLoop<Key, Ign, Mode, Step, false>(dst, src, n, st);
  }
}

template <int I>
constexpr BltRowFn Pick() {
  return &RowScalar<(I & 1) != 0, (I & 2) != 0, (I >> 2) & 3, (I & 16) != 0>;
}

BltSimd DetectBest() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return BltSimd::kAvx2;
  if (__builtin_cpu_supports("sse2")) return BltSimd::kSse2;
  return BltSimd::kScalar;
}

BltSimd& InUse() {
  static BltSimd level = DetectBest();
  return level;
}

}  // namespace

const BltRowFn kBltRowsScalar[32] = {
#define R(i) Pick<i>()
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10),
    R(11), R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21),
    R(22), R(23), R(24), R(25), R(26), R(27), R(28), R(29), R(30), R(31),
#undef R
};

BltPixelState BltMakePixelState(uint32_t drawBits, int32_t brightness, int32_t level, int32_t blendMode,
                                const int32_t* toneVec, uint32_t colourKey) {
  BltPixelState st;
  int l = level < 0 ? 0 : (level > 255 ? 255 : level);
  int b = brightness < 0 ? 0 : (brightness > 255 ? 255 : brightness);
  int m = blendMode;
  // Mode 1 at full level takes the mode 0 loops, where alpha 255 replaces the pixel outright.
  if (m == 1 && l == 255) m = 0;
  if (m != 1 && m != 2 && m != 3) {
    m = 0;
    l = 255;
  }
  st.mode = m;
  st.level = l;
  st.ignoreAlpha = (drawBits & kBltIgnoreAlphaBit) != 0;
  st.colourStep = b < 255;
  // Brightness 127 gives 64, and 255 gives 128, the most the 16-bit lanes of the SIMD loops allow
  // for. At 255 the step is off, so the tone is not applied either.
  st.factor = (b + 1) >> 1;
  for (int i = 0; i < 4; ++i) {
    st.tone[i] = toneVec ? static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(toneVec[i]) & 0xFFFF)) : 0;
  }
  st.keyed = colourKey != kBltNoKey;
  st.key = colourKey;
  return st;
}

BltSimd BltSimdBest() {
  static const BltSimd best = DetectBest();
  return best;
}

BltSimd BltSimdInUse() { return InUse(); }

void BltSetSimd(BltSimd level) {
  // Relies on the enum rising with vector width. The limit is held apart from InUse, so choosing a
  // lower form can be undone later.
  if (static_cast<int>(level) > static_cast<int>(BltSimdBest())) level = BltSimdBest();
  InUse() = level;
}

int BltRowIndex(const BltPixelState& st) {
  return (st.keyed ? 1 : 0) | (st.ignoreAlpha ? 2 : 0) | ((st.mode & 3) << 2) | (st.colourStep ? 16 : 0);
}

BltRowFn BltRowForLevel(const BltPixelState& st, BltSimd level) {
  int i = BltRowIndex(st);
  switch (level) {
    case BltSimd::kAvx2: return kBltRowsAvx2[i];
    case BltSimd::kSse2: return kBltRowsSse2[i];
    default: return kBltRowsScalar[i];
  }
}

BltRowFn BltRowFor(const BltPixelState& st) { return BltRowForLevel(st, InUse()); }
