// Small pieces the effect kernels share: parameters and vectors that may be
// missing, 32-bit arithmetic that wraps as the fixed-point steps expect, a
// stepper's position after many steps in closed form, and the destination
// clip cut to the surface.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/kernels/kernel_common.h"
#include "graphics/surface.h"

namespace fx {

// Effect parameters 1-18 as the kernels index them (p[k - 1] is pk); a call
// without a parameter block reads eighteen zeros, like a layer without a record.
inline const int32_t* Params(const int32_t* prm) {
  static const int32_t kZeros[18] = {};
  return prm ? prm : kZeros;
}
// Element i of a factor vector; a missing vector reads as zeros.
inline int32_t VecAt(const int32_t* vec, int i) { return vec ? vec[i] : 0; }

// 32-bit arithmetic that wraps instead of overflowing.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t Neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Quotient truncated toward zero; the one quotient that does not fit
// (INT32_MIN / -1) wraps to INT32_MIN. The divisor must not be 0.
inline int32_t Div(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(a / b))); }
// A 64-bit value cut to its low 32 bits, as a 32-bit register would hold it.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A stepper from BltDdaStep: sign, integer step and fraction in 1/65536.
struct Dda {
  int32_t sign = 0, step = 0, frac = 0;
  Dda() = default;
  Dda(int32_t delta, int32_t n) {
    int32_t out[4];
    BltDdaStep(out, delta, n);
    sign = out[0];
    step = out[1];
    frac = out[2];
  }
  bool Zero() const { return sign == 0 && step == 0 && frac == 0; }
  // The value after k steps from start, the accumulator starting at 0: the
  // fraction carries once per 65536 it adds up to (it is below 65536), and
  // the value wraps like the 32-bit register it models.
  int32_t At(int32_t start, int64_t k) const {
    const uint64_t uk = static_cast<uint64_t>(k);
    const uint64_t carries = (uk * static_cast<uint32_t>(frac)) >> 16;
    return static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(uk) * static_cast<uint32_t>(step) +
                                static_cast<uint32_t>(carries) * static_cast<uint32_t>(sign));
  }
  // The accumulator after k steps.
  int32_t AccAt(int64_t k) const {
    return static_cast<int32_t>((static_cast<uint64_t>(k) * static_cast<uint32_t>(frac)) & 0xFFFF);
  }
};

// A stepper walked one step at a time.
struct DdaWalk {
  Dda d;
  int32_t value = 0, acc = 0;
  DdaWalk(const Dda& dda, int32_t start, int64_t k) : d(dda), value(dda.At(start, k)), acc(dda.AccAt(k)) {}
  void Step() {
    // The accumulator stays below 2 * 65536, so bit 16 is the carry.
    acc += d.frac;
    const int32_t carry = acc >> 16;
    value = Add(value, Add(d.step, d.sign * carry));
    acc &= 0xFFFF;
  }
};

// The area a kernel may write: the clip (the whole surface when there is
// none) cut to the surface, as 64-bit bounds so that no edge arithmetic wraps.
struct Bounds {
  int64_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};
inline Bounds WriteBounds(const DXGLRect* clip, const BltPixels& p) {
  Bounds b{0, 0, p.width, p.height};
  if (clip) {
    b.left = std::max<int64_t>(b.left, clip->left);
    b.top = std::max<int64_t>(b.top, clip->top);
    b.right = std::min<int64_t>(b.right, clip->right);
    b.bottom = std::min<int64_t>(b.bottom, clip->bottom);
  }
  return b;
}

}  // namespace fx
