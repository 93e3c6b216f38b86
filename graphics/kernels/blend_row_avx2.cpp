// The 256-bit row loops; this file alone is built with -mavx2, and its loops
// run only where the processor reports AVX2 (BltSimdBest).
#include "graphics/kernels/blend_row_simd.h"

const BltRowFn kBltRowsAvx2[32] = QEX_BLT_ROWS(V256);
