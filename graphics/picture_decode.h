// Picture decoding: PNG through libpng and Windows BMP through the row
// converters, from a file image held in memory into 32-bit rows of B, G, R, A.
//
// Every entry is given the image's byte size and reads nothing beyond it; a
// damaged file fails the call and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/surface.h"

// 1 when the image's header is a PNG header that decodes, with its width and
// height (bits reported as 32).
int PngGetInfo(const uint8_t* image, uint32_t size, int32_t* outBits, int32_t* outWidth, int32_t* outHeight);
// Decodes a PNG into rows of `pitch` bytes, 4 bytes per pixel; 1/0.
int PngDecode(uint8_t* pixels, int32_t bytesPerPixel, int32_t pitch, const uint8_t* image, uint32_t size);
// 1 when the first 8 bytes are the PNG signature.
int PngHasSignature(const uint8_t* image, uint32_t size);

// 1 when the image is a BMP this decoder reads: "BM", a 40-byte info header,
// width and height 1-16,384 (rows bottom-up), and all the bytes its rows need.
int BmpGetInfo(const uint8_t* image, uint32_t size, int32_t* outBits, int32_t* outWidth, int32_t* outHeight);
// Decodes the BMP into a locked surface's pixels of the given depth (16, 24
// or 32 bits); bit counts other than 8, 16, 24 and 32 leave the pixels as they
// are. 1/0.
int BmpDecode(uint8_t* pixels, int32_t bitsPerPixel, int32_t pitch, const uint8_t* image, uint32_t size);

enum PictureKind { kPictureNone = 0, kPicturePng = 1, kPictureBmp = 2 };
// The picture's kind and size: PNG when the signature matches (then the header
// must decode), else BMP; kPictureNone when neither reads.
int PictureGetInfo(const uint8_t* image, uint32_t size, int32_t* outWidth, int32_t* outHeight);
// Decodes into the record's pixels (locked and unlocked here); 1/0.
int PictureDecode(DXGLSurf* surf, int kind, const uint8_t* image, uint32_t size);
