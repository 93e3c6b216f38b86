// The blur's recursive filter over two rows at once, each row's four channels
// in four 32-bit lanes: in one 256-bit vector (built with -mavx2 and chosen at
// run time) or in two 128-bit ones. Its arithmetic is the scalar filter's,
// integer for integer.
#pragma once

#include <cstdint>

// Filters rows s0 and s1 of n pixels into out0 and out1 as the scalar filter
// does for each; work holds 8 x n accumulators.
void BlurFilterPairAvx2(const uint32_t* s0, const uint32_t* s1, int n, int32_t p2, int32_t p3, bool opaque,
                        int32_t* work, uint32_t* out0, uint32_t* out1);
void BlurFilterPairSse2(const uint32_t* s0, const uint32_t* s1, int n, int32_t p2, int32_t p3, bool opaque,
                        int32_t* work, uint32_t* out0, uint32_t* out1);
