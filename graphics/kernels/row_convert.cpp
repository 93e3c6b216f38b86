/*
 * Rewrites a block of pixels from one depth to another, colour bytes in the order blue, green,
 * red. Most converters hand ConvertRows their two pixel sizes and a rule for one pixel, and the
 * template does the stepping over columns and rows; the 5-5-5 and 24-bit copies that keep their
 * depth move whole rows instead. No state is kept between calls, so the caller must supply
 * buffers, pitches and, for 8-bit input, a palette that cover every pixel asked for.
 */
#include "graphics/kernels/row_convert.h"

#include <cstddef>
#include <cstring>

namespace {

// Little-endian loads and stores at any alignment.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// memcpy makes the load legal at odd addresses, but it takes the host's byte order, so it agrees
// with Get16 on a little-endian host.
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Bits above the low sixteen are dropped.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// 8 bits to 5, and a 5-5-5 value from blue, green and red bytes.
uint32_t To555(uint32_t b, uint32_t g, uint32_t r) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }
// 5 bits back to 8: 0 stays 0, anything else gets its low three bits set.
uint8_t From5(uint32_t c5) { return static_cast<uint8_t>(c5 == 0 ? 0 : (c5 << 3) + 7); }

// Runs the per-pixel rule over every row, stepping both rows by their pitches.
// Row addresses move in pointer-sized arithmetic so a negative pitch is fine.
template <int SrcBytes, int DstBytes, class Pixel>
void ConvertRows(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                 Pixel pixel) {
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // Each row address is computed from row 0, so with a pitch of -12 row 2 starts 24 bytes before
    // src.
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcPitch;
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch;
    // Columns step by pixel size, not pitch, so padding at the end of a row is neither read nor
    // written.
    for (int x = 0; x < width; ++x) pixel(s + x * SrcBytes, d + x * DstBytes);
  }
}

}  // namespace

// The index byte needs no range check, since a palette of 256 entries covers all its values.
void PixConvPal8To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                      const uint32_t* palette) {
  ConvertRows<1, 2>(src, width, height, dst, srcPitch, dstPitch, [palette](const uint8_t* s, uint8_t* d) {
    uint32_t e = palette[*s];
    // Each shift drops the low three bits of a channel: entry 0x00FF8040 gives red 31, green 16,
    // blue 8, stored as 0x7E08. Bit 15 stays clear.
    Put16(d, ((e >> 19) & 31) << 10 | ((e >> 11) & 31) << 5 | ((e >> 3) & 31));
  });
}

void PixConv555To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  // Moved whole, bit 15 included (an odd last pixel too).
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // The length comes from the width, so destination padding keeps its bytes. memmove allows a
    // row to overlap its own destination.
    std::memmove(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch,
                 static_cast<size_t>(width) * 2);
  }
}

void PixConv24To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<3, 2>(src, width, height, dst, srcPitch, dstPitch,
                    [](const uint8_t* s, uint8_t* d) { Put16(d, To555(s[0], s[1], s[2])); });
}

// The fourth source byte is ignored.
void PixConv32To555(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<4, 2>(src, width, height, dst, srcPitch, dstPitch,
                    [](const uint8_t* s, uint8_t* d) { Put16(d, To555(s[0], s[1], s[2])); });
}

void PixConvPal8To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                     const uint32_t* palette) {
  ConvertRows<1, 3>(src, width, height, dst, srcPitch, dstPitch, [palette](const uint8_t* s, uint8_t* d) {
    uint32_t e = palette[*s];
    // The reserved top byte of the entry has no place in 24 bits and is dropped.
    d[0] = static_cast<uint8_t>(e);
    d[1] = static_cast<uint8_t>(e >> 8);
    d[2] = static_cast<uint8_t>(e >> 16);
  });
}

void PixConv555To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<2, 3>(src, width, height, dst, srcPitch, dstPitch, [](const uint8_t* s, uint8_t* d) {
    // Bit 15 is masked away. The value 0x7E08 comes back as blue 71, green 135, red 255, so the
    // bits lost in 5-5-5 are not restored.
    uint32_t v = Get16(s);
    d[0] = From5(v & 31);
    d[1] = From5((v >> 5) & 31);
    d[2] = From5((v >> 10) & 31);
  });
}

void PixConv24To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // Three bytes per pixel, without the row's padding.
    std::memmove(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch,
                 static_cast<size_t>(width) * 3);
  }
}

void PixConv32To24(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<4, 3>(src, width, height, dst, srcPitch, dstPitch, [](const uint8_t* s, uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  });
}

void PixConvPal8To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch,
                     const uint32_t* palette) {
  // The entry is stored whole, so its reserved byte becomes the pixel's top byte.
  ConvertRows<1, 4>(src, width, height, dst, srcPitch, dstPitch,
                    [palette](const uint8_t* s, uint8_t* d) { Put32(d, palette[*s]); });
}

void PixConv555To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<2, 4>(src, width, height, dst, srcPitch, dstPitch, [](const uint8_t* s, uint8_t* d) {
    uint32_t v = Get16(s);
    // The top byte is written as zero.
    Put32(d, static_cast<uint32_t>(From5(v & 31)) | static_cast<uint32_t>(From5((v >> 5) & 31)) << 8 |
                 static_cast<uint32_t>(From5((v >> 10) & 31)) << 16);
  });
}

void PixConv24To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  ConvertRows<3, 4>(src, width, height, dst, srcPitch, dstPitch, [](const uint8_t* s, uint8_t* d) {
    // Here too the top byte becomes zero, as the source has no fourth channel.
    Put32(d, static_cast<uint32_t>(s[0]) | static_cast<uint32_t>(s[1]) << 8 | static_cast<uint32_t>(s[2]) << 16);
  });
}

void PixConv32To32(const uint8_t* src, int width, int height, uint8_t* dst, int32_t srcPitch, int32_t dstPitch) {
  // All four bytes are carried over, the top one included.
  ConvertRows<4, 4>(src, width, height, dst, srcPitch, dstPitch,
                    [](const uint8_t* s, uint8_t* d) { Put32(d, Get32(s)); });
}
