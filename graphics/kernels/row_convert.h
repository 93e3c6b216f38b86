// Row converters of the BMP decoder: the file's pixel rows (8-bit with a
// palette, 16-bit 5-5-5, 24-bit, 32-bit) into a surface of 16, 24 or 32 bits.
//
// Each takes the first source row, width, height, the first destination row,
// the source pitch and the destination pitch in bytes (signed: the loader
// passes the last stored row with the negated pitch to turn bottom-up files
// upright), and for 8-bit rows the 256-entry palette of B, G, R, reserved.
#pragma once

#include <cstdint>

void PixConvPal8To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      const uint32_t* palette);
void PixConv555To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv24To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv32To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);

void PixConvPal8To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                     const uint32_t* palette);
void PixConv555To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv24To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv32To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);

void PixConvPal8To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                     const uint32_t* palette);
void PixConv555To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv24To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
void PixConv32To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch);
