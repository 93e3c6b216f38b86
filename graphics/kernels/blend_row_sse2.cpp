// The 128-bit row loops (SSE2 is part of every x86-64 processor).
#include "graphics/kernels/blend_row_simd.h"

const BltRowFn kBltRowsSse2[32] = QEX_BLT_ROWS(V128);
