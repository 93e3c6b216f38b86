// Decoding against pixels known from elsewhere: every PNG colour type and bit
// depth, with and without tRNS, and BMPs of each depth at odd widths, made by
// tests/graphics/data/make_pictures.py beside their expected B, G, R, A bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/picture_decode.h"
#include "graphics/surface.h"

namespace {

// A path that does not open gives an empty vector and no error here, because the iterator of a
// failed stream equals the end at once. The tests notice it later, through the size check on the
// expected bytes or a null from Decode.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path DataDir() { return std::filesystem::path(QEX_SOURCE_DIR) / "tests/graphics/data/pictures"; }

// Decodes a file image into a fresh record; null when it does not read.
DXGLSurf* Decode(const std::vector<uint8_t>& image) {
  // The size must be known before the record is made, so the header is read first and
  // PictureDecode gets the kind found here.
  int32_t w = 0, h = 0;
  const int kind = PictureGetInfo(image.data(), static_cast<uint32_t>(image.size()), &w, &h);
  if (kind == kPictureNone) return nullptr;
  DXGLSurf* surf = DXGLcreateSurfRec(w, h, 0);
  if (!surf) return nullptr;
  // Filled with 0xCD so that a pixel the decoder never writes shows up as wrong, where zeroed
  // memory could pass for transparent black.
  std::memset(surf->pixels, 0xCD, static_cast<size_t>(surf->byteSize));
  // On failure the record is freed here, so null leaves nothing to release; on success the caller
  // owns it and must call DXGLfreeSurfRec.
  if (!PictureDecode(surf, kind, image.data(), static_cast<uint32_t>(image.size()))) {
    DXGLfreeSurfRec(surf);
    return nullptr;
  }
  return surf;
}

TEST(PictureDecode, KnownPixelsOfEveryKind) {
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir())) {
    const auto path = entry.path();
    if (path.extension() != ".png" && path.extension() != ".bmp") continue;
    auto expected = ReadAll(std::filesystem::path(path).replace_extension(".bgra"));
    // The first eight bytes hold width and height as two 32-bit integers, which the copies below
    // read without another check.
    ASSERT_GE(expected.size(), 8u) << path;
    int32_t w = 0, h = 0;
    std::memcpy(&w, expected.data(), 4);
    std::memcpy(&h, expected.data() + 4, 4);
    DXGLSurf* surf = Decode(ReadAll(path));
    ASSERT_NE(surf, nullptr) << path;
    EXPECT_EQ(surf->width, w) << path;
    EXPECT_EQ(surf->height, h) << path;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* got = surf->pixels + y * surf->pitch + x * 4;
        // Expected rows are packed with no padding, while surface rows follow pitch. For a width
        // of 5, pixel (2, 1) lies at 8 + (1 * 5 + 2) * 4 = 36.
        const uint8_t* want = expected.data() + 8 + (static_cast<size_t>(y) * w + x) * 4;
        ASSERT_EQ(std::memcmp(got, want, 4), 0)
            << path.filename() << " at " << x << "," << y << ": " << +got[0] << " " << +got[1] << " " << +got[2]
            << " " << +got[3] << " want " << +want[0] << " " << +want[1] << " " << +want[2] << " " << +want[3];
      }
    }
    DXGLfreeSurfRec(surf);
    ++checked;
  }
  // A nearly empty data directory would let the loop pass with little compared, so a minimum
  // number of pictures is required.
  EXPECT_GE(checked, 30);
}

TEST(PictureDecode, BlackAndWhiteAndOpaque) {
  // 1-bit grey: every pixel black or white, alpha 255; a PNG without alpha is opaque.
  DXGLSurf* surf = Decode(ReadAll(DataDir() / "grey1.png"));
  ASSERT_NE(surf, nullptr);
  // One index runs through all the rows, which works only while pitch equals width * 4.
  for (int32_t i = 0; i < surf->width * surf->height; ++i) {
    const uint8_t* p = surf->pixels + i * 4;
    EXPECT_TRUE((p[0] == 0 || p[0] == 255) && p[0] == p[1] && p[1] == p[2]);
    EXPECT_EQ(p[3], 255);
  }
  DXGLfreeSurfRec(surf);
}

std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t infoSize = 40) {
  // 24-bit rows are rounded up to four bytes: width 5 needs 15 bytes and takes 16. Three such rows
  // after the 54 header bytes make a 102-byte file.
  const uint32_t stride = bits == 24 ? (3 * width + 3) & ~3 : 4 * width;
  // A negative height is stored with its sign but sized by its absolute value, so the top-down
  // case carries all its rows.
  std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * (height < 0 ? -height : height), 0);
  b[0] = 'B';
  b[1] = 'M';
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  put32(10, 54);
  put32(14, infoSize);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<uint8_t>(bits);
  return b;
}

TEST(PictureDecode, MalformedFilesAreRefused) {
  const auto good = ReadAll(DataDir() / "rgba8.png");
  std::vector<uint8_t> badHeader = good;
  badHeader[16] = 0xFF;  // width high byte: CRC fails
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> sigOnly(good.begin(), good.begin() + 8);
  std::vector<uint8_t> shortRows = Bmp(5, 3, 24);
  // The byte removed is the padding of the last row (15 bytes of pixels, one of filling), so even
  // missing padding must be refused.
  shortRows.pop_back();
  std::vector<uint8_t> noMagic = Bmp(5, 3, 24);
  noMagic[0] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  } cases[] = {
      {"png header that does not decode", badHeader},
      {"png cut in the middle", cut},
      {"png signature alone", sigOnly},
      {"bmp one byte short", shortRows},
      {"bmp without BM", noMagic},
      {"bmp with a 108-byte header", Bmp(5, 3, 24, 108)},
      {"bmp top-down", Bmp(5, -3, 24)},
      {"bmp width 0", Bmp(0, 3, 24)},
      {"bmp too wide", Bmp(16385, 1, 32)},
      {"bmp too tall", Bmp(1, 16385, 32)},
      {"empty", {}},
      {"a few bytes", {'B', 'M', 0, 0}},
  };
  // The oversized BMPs carry their full pixel data, so it is their dimensions that must get them
  // refused and not a shortage of bytes.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.image), nullptr) << c.what;
  // The BMP that is not cut reads.
  DXGLSurf* ok = Decode(Bmp(5, 3, 24));
  // Shows that the builder's plain output is readable, so the BMP refusals above come from what
  // each case changed.
  ASSERT_NE(ok, nullptr);
  DXGLfreeSurfRec(ok);
}

TEST(PictureDecode, PngDecodeRefusesBadArguments) {
  const auto png = ReadAll(DataDir() / "rgb8.png");
  // Room for 7 x 5 pixels of four bytes, which makes a row 28 bytes; a pitch of 27 is one too few.
  uint8_t pixels[7 * 5 * 4];
  const uint32_t size = static_cast<uint32_t>(png.size());
  EXPECT_EQ(PngDecode(nullptr, 4, 28, png.data(), size), 0);
  EXPECT_EQ(PngDecode(pixels, 3, 28, png.data(), size), 0);
  EXPECT_EQ(PngDecode(pixels, 4, 0, png.data(), size), 0);
  EXPECT_EQ(PngDecode(pixels, 4, 27, png.data(), size), 0);  // rows narrower than the picture
  EXPECT_EQ(PngDecode(pixels, 4, 28, nullptr, size), 0);
  // The same arguments with nothing spoiled succeed, so each refusal above is due to the one
  // argument it altered.
  EXPECT_EQ(PngDecode(pixels, 4, 28, png.data(), size), 1);
}

}  // namespace
