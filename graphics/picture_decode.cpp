/*
 * Turns a PNG or BMP file held in memory into surface pixels. PictureGetInfo picks the format by
 * signature and reads the size, from which a caller can make a surface; PictureDecode then reads
 * the header again, insists that kind and size still agree with the surface, locks it and hands
 * its pixels to the PNG or BMP decoder. The PNG path feeds libpng through a bounded memory reader
 * and returns from its errors by longjmp, while the BMP path checks that the stored rows fit in
 * the file and passes them to a row converter chosen by the two bit depths.
 */
#include "graphics/picture_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "graphics/kernels/row_convert.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kBmpHeaderBytes = 54;  // file header 14 + info header 40
constexpr uint32_t kBmpInfoHeaderBytes = 40;

// The read position of one PNG image. pos stays at or below size, so size - pos cannot wrap.
struct PngSource {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;
};

// Reads bytewise because BMP header fields sit at offsets such as 10, 18 and 22, which are not
// multiples of four.
uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// libpng's errors come back here and leave through the read's setjmp; no
// object with a destructor is alive across it.
void PngErrorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarningFn(png_structp, png_const_charp) {}

png_structp PngCreate() {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorFn, PngWarningFn);
  // Makes libpng raise an error on an oversized header itself, before any row is read.
  if (png) png_set_user_limits(png, kSurfMaxSide, kSurfMaxSide);
  return png;
}

// Bytes of one stored BMP row, or 0 for bit counts that are not decoded.
uint64_t BmpStride(int32_t bits, int32_t width) {
  const uint64_t w = static_cast<uint64_t>(width);
  switch (bits) {
    case 8: return (w + 3) & ~uint64_t{3};
    case 16: return (2 * w + 3) & ~uint64_t{3};
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // stores them as 16.
    case 24: return (3 * w + 3) & ~uint64_t{3};
    case 32: return 4 * w;
    default: return 0;
  }
}

}  // namespace

// The read callback given to libpng: copies from the image and advances,
// never past its end.
void PngMemRead(png_structp png, png_bytep out, size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Compares with what is left rather than adding length to pos, which could overflow. png_error
  // does not return, so the copy is not reached on a short image.
  if (!src || length > src->size - src->pos) png_error(png, "read past the end of the image");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += static_cast<uint32_t>(length);
}

int PngHasSignature(const uint8_t* image, uint32_t size) {
  return image && size >= sizeof kPngSignature && std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0;
}

int PngGetInfo(const uint8_t* image, uint32_t size, int32_t* outBits, int32_t* outWidth, int32_t* outHeight) {
  if (!PngHasSignature(image, size)) return 0;
  PngSource src{image, size, 0};
  png_structp png = PngCreate();
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  // An error raised by the reads below returns here with a non-zero value, so a damaged header
  // still frees both structures.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &src, PngMemRead);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // The outputs are written only past this check; a failed call leaves them untouched.
  if (width < 1 || height < 1 || width > kSurfMaxSide || height > kSurfMaxSide) return 0;
  if (outBits) *outBits = 32;
  if (outWidth) *outWidth = static_cast<int32_t>(width);
  if (outHeight) *outHeight = static_cast<int32_t>(height);
  return 1;
}

int PngDecode(uint8_t* pixels, int32_t bytesPerPixel, int32_t pitch, const uint8_t* image, uint32_t size) {
  if (!pixels || bytesPerPixel != 4 || pitch <= 0 || !image) return 0;
  PngSource src{image, size, 0};
  png_structp png = PngCreate();
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  // endInfo is null when either creation failed, so this one test covers both.
  if (!endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return 0;
  }
  // The pointer itself is volatile because a plain local changed between setjmp and longjmp has an
  // indeterminate value after the jump.
  png_bytep* volatile rows = nullptr;  // set after the setjmp, freed on both exits
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, &endInfo);
    std::free(rows);
    return 0;
  }
  png_set_read_fn(png, &src, PngMemRead);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
  // The transformations from here on bring each colour type to four 8-bit channels in B, G, R, A
  // order. They must all be set before png_read_update_info, which recomputes the row size checked
  // below.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (hasTrns) png_set_tRNS_to_alpha(png);
  if (grey && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (grey) png_set_gray_to_rgb(png);
  if (depth == 16) png_set_strip_16(png);
  png_set_bgr(png);
  // Adds an opaque fourth byte only where the file supplies no alpha, neither as a channel nor
  // through tRNS; without it such rows would have three bytes per pixel and fail the size check.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // A row longer than the pitch would run into the next one. The height is not compared here: the
  // caller must provide room for every row, as PictureDecode checks beforehand.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4 ||
      static_cast<size_t>(width) * 4 > static_cast<size_t>(pitch))
    png_error(png, "unexpected row size");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!rows) png_error(png, "no memory for the row pointers");
  for (png_uint_32 r = 0; r < height; ++r) rows[r] = pixels + static_cast<size_t>(r) * static_cast<size_t>(pitch);
  png_read_image(png, rows);
  // Reads on to the end chunk, so an image cut off after its last row still fails, although its
  // pixels are already written.
  png_read_end(png, endInfo);
  png_destroy_read_struct(&png, &info, &endInfo);
  std::free(rows);
  return 1;
}

int BmpGetInfo(const uint8_t* image, uint32_t size, int32_t* outBits, int32_t* outWidth, int32_t* outHeight) {
  if (!image || size < kBmpHeaderBytes || image[0] != 'B' || image[1] != 'M') return 0;
  if (LoadU32(image + 14) != kBmpInfoHeaderBytes) return 0;
  const int32_t width = static_cast<int32_t>(LoadU32(image + 18));
  const int32_t height = static_cast<int32_t>(LoadU32(image + 22));
  // Top-down files (negative height) are refused with every other odd size.
  if (width < 1 || height < 1 || width > kSurfMaxSide || height > kSurfMaxSide) return 0;
  const int32_t bits = LoadU16(image + 28);
  const uint64_t stride = BmpStride(bits, width);
  // The sum is 64-bit, as a large offset plus the rows can pass 32 bits. A 100 x 100 image at 24
  // bits with offset 54 needs 54 + 300 * 100 = 30054 bytes. Stride 0 skips the test, since
  // BmpDecode reads no rows then.
  if (stride && LoadU32(image + 10) + stride * static_cast<uint64_t>(height) > size) return 0;
  if (outBits) *outBits = bits;
  if (outWidth) *outWidth = width;
  if (outHeight) *outHeight = height;
  return 1;
}

int BmpDecode(uint8_t* pixels, int32_t bitsPerPixel, int32_t pitch, const uint8_t* image, uint32_t size) {
  int32_t bits = 0, width = 0, height = 0;
  if (!pixels || !BmpGetInfo(image, size, &bits, &width, &height)) return 0;
  const uint64_t stride = BmpStride(bits, width);
  if (!stride) return 1;  // a bit count that is not decoded: the pixels stay as made
  if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
  // Rows are stored bottom-up: start at the last one and step back.
  const uint8_t* first = image + LoadU32(image + 10) + stride * static_cast<uint64_t>(height - 1);
  // With offset 54, stride 16 and 3 rows, reading starts at byte 86 and steps to 70 and 54. The
  // stride is at most 65,536, so the negation fits.
  const int32_t step = -static_cast<int32_t>(stride);
  uint32_t palette[256] = {};
  if (bits == 8) {
    // The palette follows the headers directly. Its length is limited by the bytes left in the
    // file, and entries beyond them stay 0.
    const uint32_t entries = (size - kBmpHeaderBytes) / 4 < 256 ? (size - kBmpHeaderBytes) / 4 : 256;
    for (uint32_t i = 0; i < entries; ++i) palette[i] = LoadU32(image + kBmpHeaderBytes + 4 * i);
  }
  // The key is surface depth times 100 plus file depth: a 24-bit file into a 32-bit surface gives
  // 3224.
  switch (bitsPerPixel * 100 + bits) {
    case 3208: PixConvPal8To32(first, width, height, pixels, step, pitch, palette); break;
    case 3216: PixConv555To32(first, width, height, pixels, step, pitch); break;
    case 3224: PixConv24To32(first, width, height, pixels, step, pitch); break;
    case 3232: PixConv32To32(first, width, height, pixels, step, pitch); break;
    case 2408: PixConvPal8To24(first, width, height, pixels, step, pitch, palette); break;
    case 2416: PixConv555To24(first, width, height, pixels, step, pitch); break;
    case 2424: PixConv24To24(first, width, height, pixels, step, pitch); break;
    case 2432: PixConv32To24(first, width, height, pixels, step, pitch); break;
    case 1608: PixConvPal8To555(first, width, height, pixels, step, pitch, palette); break;
    case 1616: PixConv555To555(first, width, height, pixels, step, pitch); break;
    case 1624: PixConv24To555(first, width, height, pixels, step, pitch); break;
    case 1632: PixConv32To555(first, width, height, pixels, step, pitch); break;
    default: return 0;
  }
  return 1;
}

int PictureGetInfo(const uint8_t* image, uint32_t size, int32_t* outWidth, int32_t* outHeight) {
  int32_t bits = 0;
  // A PNG signature with a header that does not decode is a damaged PNG, not a BMP.
  if (PngHasSignature(image, size)) return PngGetInfo(image, size, &bits, outWidth, outHeight) ? kPicturePng : kPictureNone;
  return BmpGetInfo(image, size, &bits, outWidth, outHeight) ? kPictureBmp : kPictureNone;
}

int PictureDecode(DXGLSurf* surf, int kind, const uint8_t* image, uint32_t size) {
  int32_t width = 0, height = 0;
  if (!surf || PictureGetInfo(image, size, &width, &height) != kind || kind == kPictureNone) return 0;
  // The decoders write as many rows as the file's header says, so the size must equal the
  // surface's and the rows must fit its allocated height.
  if (width != surf->width || height > surf->allocHeight || height != surf->height) return 0;
  uint8_t* pixels = DXGLlockSurfRec(surf, 1);
  if (!pixels) return 0;
  // A PNG needs a surface of 4 bytes per pixel, while a BMP can also go into 16 or 24 bits. The
  // unlock below runs whether or not decoding succeeded.
  const int ok = kind == kPicturePng ? PngDecode(pixels, surf->bytesPerPixel, surf->pitch, image, size)
                                     : BmpDecode(pixels, surf->bitsPerPixel, surf->pitch, image, size);
  DXGLlockSurfRec(surf, 0);
  return ok;
}
