/*
 * Tests the routines that convert rows of pixels between palette, 555, 24-bit and 32-bit layouts.
 * The first test fixes the channel values by hand for small inputs. The second runs every
 * converter over bottom-up rows and compares the result with the same converter applied to one row
 * at a time, so it proves the stepping between rows but not the colours. The two are needed
 * together.
 */
#include "graphics/kernels/row_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The low byte comes first; the shift binds tighter than the OR.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  // Copied because the offset may not be aligned for a 32-bit read.
  std::memcpy(&v, &b[at], 4);
  return v;
}

TEST(RowConvert, ChannelRules) {
  const uint8_t p555[] = {0xFF, 0x7F, 0x21, 0x04, 0x00, 0x00, 0xFF, 0xFF};  // 0x7FFF, 0x0421, 0, 0xFFFF
  std::vector<uint8_t> out(16);
  PixConv555To32(p555, 4, 1, out.data(), 8, 16);
  EXPECT_EQ(U32(out, 0), 0x00FFFFFFu);
  // A channel of 1 expands to 15 and 31 to 255, while 0 stays 0. A plain shift by three would give
  // 8 for the 1. The alpha byte comes out as 0.
  EXPECT_EQ(U32(out, 4), 0x000F0F0Fu);
  EXPECT_EQ(U32(out, 8), 0u);
  EXPECT_EQ(U32(out, 12), 0x00FFFFFFu);  // bit 15 ignored
  std::vector<uint8_t> out24(9);
  // Only three of the four source pixels are converted, which fills the nine bytes exactly.
  PixConv555To24(p555, 3, 1, out24.data(), 8, 9);
  EXPECT_EQ(out24, (std::vector<uint8_t>{255, 255, 255, 15, 15, 15, 0, 0, 0}));

  const uint8_t p24[] = {0x12, 0x34, 0x56};
  std::vector<uint8_t> o16(2);
  PixConv24To555(p24, 1, 1, o16.data(), 3, 2);
  // The bytes are blue, green, red, and each loses its low three bits: 0x56 gives 10, 0x34 gives 6
  // and 0x12 gives 2, so 10 << 10 | 6 << 5 | 2 is 0x28C2.
  EXPECT_EQ(U16(o16, 0), 0x28C2);
  std::vector<uint8_t> o32(4);
  PixConv24To32(p24, 1, 1, o32.data(), 3, 4);
  // A 24-bit source has no alpha, and the new fourth byte is 0, not 255.
  EXPECT_EQ(U32(o32, 0), 0x00563412u);

  const uint8_t p32[] = {0x10, 0x20, 0x30, 0x40};
  std::vector<uint8_t> o24(3);
  PixConv32To24(p32, 1, 1, o24.data(), 4, 3);
  EXPECT_EQ(o24, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  PixConv32To32(p32, 1, 1, o32.data(), 4, 4);
  // Between 32-bit layouts the fourth byte is carried over unchanged.
  EXPECT_EQ(U32(o32, 0), 0x40302010u);
  PixConv32To555(p32, 1, 1, o16.data(), 4, 2);
  EXPECT_EQ(U16(o16, 0), (0x30 >> 3) << 10 | (0x20 >> 3) << 5 | (0x10 >> 3));

  uint32_t palette[256] = {};
  palette[7] = 0x00FF8040;  // bytes 0x40, 0x80, 0xFF, 0
  palette[8] = 0xAA123456;
  const uint8_t p8[] = {7, 8};
  std::vector<uint8_t> q32(8), q24(6), q16(4);
  PixConvPal8To32(p8, 2, 1, q32.data(), 2, 8, palette);
  EXPECT_EQ(U32(q32, 0), 0x00FF8040u);
  EXPECT_EQ(U32(q32, 4), 0xAA123456u);  // the reserved byte becomes alpha
  PixConvPal8To24(p8, 2, 1, q24.data(), 2, 6, palette);
  // The fourth byte of each entry is dropped, including the 0xAA of entry 8.
  EXPECT_EQ(q24, (std::vector<uint8_t>{0x40, 0x80, 0xFF, 0x56, 0x34, 0x12}));
  PixConvPal8To555(p8, 1, 1, q16.data(), 2, 4, palette);
  // By channel this is 31, 16 and 8, which packs to 0x7E08.
  EXPECT_EQ(U16(q16, 0), (0xFF >> 3) << 10 | (0x80 >> 3) << 5 | (0x40 >> 3));
}

// Bottom-up rows with a negative pitch and odd widths, for every converter:
// the first destination row gets the last source row, and nothing past the
// width of a row is written.
TEST(RowConvert, NegativePitchOddWidths) {
  uint32_t palette[256];
  // All four bytes of entry i equal i, so a wrong index shows in whichever channels a converter
  // keeps.
  for (int i = 0; i < 256; ++i) palette[i] = 0x01010101u * static_cast<uint32_t>(i);
  // Each row sets exactly one of the two function pointers, and the calls below choose by whether
  // plain is null. The twelve rows cover four source sizes against three destination sizes.
  struct Conv {
    int srcBytes, dstBytes;
    void (*plain)(const uint8_t*, int, int, uint8_t*, int32_t, int32_t);
    void (*pal)(const uint8_t*, int, int, uint8_t*, int32_t, int32_t, const uint32_t*);
  } convs[] = {
      {1, 2, nullptr, PixConvPal8To555}, {2, 2, PixConv555To555, nullptr}, {3, 2, PixConv24To555, nullptr},
      {4, 2, PixConv32To555, nullptr},   {1, 3, nullptr, PixConvPal8To24}, {2, 3, PixConv555To24, nullptr},
      {3, 3, PixConv24To24, nullptr},    {4, 3, PixConv32To24, nullptr},   {1, 4, nullptr, PixConvPal8To32},
      {2, 4, PixConv555To32, nullptr},   {3, 4, PixConv24To32, nullptr},   {4, 4, PixConv32To32, nullptr},
  };
  for (const Conv& c : convs) {
    for (int width : {1, 3, 5}) {
      const int height = 3;
      // Source rows are padded to four bytes: three 24-bit pixels take 9 bytes and occupy 12.
      const int srcPitch = (width * c.srcBytes + 3) & ~3;
      std::vector<uint8_t> file(static_cast<size_t>(srcPitch) * height);
      // Rows start 40 apart and are at most 20 bytes long, so no value occurs twice and none
      // overflows a byte. The padding is filled too, so reading it as pixels would change the
      // result.
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < srcPitch; ++i) file[static_cast<size_t>(y) * srcPitch + i] = static_cast<uint8_t>(y * 40 + i + 1);
      const int dstPitch = width * c.dstBytes + 4;  // room for a guard after each row
      // Both buffers begin as 0xEE throughout, so the later comparison covers the guard bytes as
      // well.
      std::vector<uint8_t> down(static_cast<size_t>(dstPitch) * height, 0xEE), up(down);
      // Conversion starts at the last row in memory and the negative pitch walks back towards the
      // first.
      const uint8_t* last = file.data() + static_cast<size_t>(srcPitch) * (height - 1);
      // Converting bottom-up must equal converting each row on its own.
      if (c.plain) c.plain(last, width, height, down.data(), -srcPitch, dstPitch);
      else c.pal(last, width, height, down.data(), -srcPitch, dstPitch, palette);
      for (int y = 0; y < height; ++y) {
        const uint8_t* row = file.data() + static_cast<size_t>(srcPitch) * (height - 1 - y);
        uint8_t* out = up.data() + static_cast<size_t>(dstPitch) * y;
        // With a height of 1 there is no next row, so pitches of 0 take the stepping out of the
        // reference result.
        if (c.plain) c.plain(row, width, 1, out, 0, 0);
        else c.pal(row, width, 1, out, 0, 0, palette);
      }
      EXPECT_EQ(down, up) << c.srcBytes << "->" << c.dstBytes << " width " << width;
      // The guards need their own check, because a converter that wrote past the width would spoil
      // both buffers alike and they would still compare equal.
      for (int y = 0; y < height; ++y)
        for (int g = width * c.dstBytes; g < dstPitch; ++g)
          ASSERT_EQ(down[static_cast<size_t>(y) * dstPitch + g], 0xEE) << c.srcBytes << "->" << c.dstBytes;
      // The 555 copy moves the last odd pixel too.
      if (c.srcBytes == 2 && c.dstBytes == 2) {
        EXPECT_EQ(std::memcmp(down.data(), last, static_cast<size_t>(width) * 2), 0);
      }
      // Width or height 0 converts nothing.
      std::vector<uint8_t> none(down.size(), 0xEE);
      if (c.plain) {
        // A zero width is paired with a real height and then the reverse, so each must stop the
        // conversion by itself.
        c.plain(last, 0, height, none.data(), -srcPitch, dstPitch);
        c.plain(last, width, 0, none.data(), -srcPitch, dstPitch);
      } else {
        c.pal(last, 0, height, none.data(), -srcPitch, dstPitch, palette);
        c.pal(last, width, 0, none.data(), -srcPitch, dstPitch, palette);
      }
      // Every byte must still be the fill, rows and guards alike.
      EXPECT_EQ(none, std::vector<uint8_t>(down.size(), 0xEE));
    }
  }
}

}  // namespace
