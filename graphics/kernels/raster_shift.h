// The raster-shift effect: a layer drawn row by row, each destination row
// moved sideways and taken from another source row as the lines of a raster
// table say.
#pragma once

#include <cstdint>

struct DXGLRect;

// Effect 23: row k of the layer is served by line p2 + k {dx, dy, key} of
// raster table p1. A key outside [p3, p4] leaves the row undrawn; a key
// inside [p5, p6] shifts it by dx and takes it from the source row dy above.
// Rows with no line in the table (no table, or p2 + k outside it) are not drawn.
int32_t BltFxRaster(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                    const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0,
                    int32_t zero1, int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3,
                    uint32_t colourKey);

void RasterShiftReset();  // forgets which missing tables were reported (tests)
