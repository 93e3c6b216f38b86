/*
 * Checks the scrambler's in-place encoding and decoding, the plain length and tag kept in the last
 * two words of an image, and where the key comes from. The fixture sets the module's global key
 * and tag before each test, so none depends on what an earlier one left. Round trips go through
 * the encoder, while images with a false trailer are built by ScrambleRawWords, since the encoder
 * writes a trailer of its own.
 */
#include "files/scrambler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/scrambler_keys.h"

namespace {

// Copies the bytes out because a cast pointer into a byte buffer could be misaligned. The caller
// keeps at + 4 within the vector.
uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

// Scrambles raw words with no trailer of its own, so that images with any
// trailer can be made; it follows the encoder's steps word for word.
void ScrambleRawWords(std::vector<uint8_t>* b) {
  uint32_t l = static_cast<uint32_t>(b->size());
  uint32_t s = ScrambleKey, c = (l - 4) + ScrambleKey;
  // Goes from the last word to the first, so the trailer feeds the state that scrambles everything
  // before it: 16 bytes are visited at 12, 8, 4, 0. The size must be a non-zero multiple of 4, as
  // l - 4 is unsigned and wraps for an empty vector.
  for (int64_t at = l - 4; at >= 0; at -= 4) {
    uint32_t w = WordAt(*b, static_cast<size_t>(at));
    uint32_t scrambled = (s ^ w) + c;
    std::memcpy(b->data() + at, &scrambled, 4);
    // Needs the plain word and the value of c that scrambled it, so it comes before c is stepped.
    s = ((s - w) >> kScrambleShift) ^ ((s + c) << kScrambleShift);
    c -= kScrambleStep;
  }
}

class ScramblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScrambleReset();
    ScrambleSetKeyMode(0);
    ScrambleSetKey(0xCAFEF00Du);
    ScrambleSetTagMode(0);
    ScrambleSetTag(0x01020304u);
  }
};

// An image is the plain length rounded up to a multiple of 4, plus 8 bytes of trailer: 5 gives 8 +
// 8 = 16, and 1001 gives 1004 + 8 = 1012.
TEST_F(ScramblerTest, RoundTripsEveryLength) {
  const struct {
    uint32_t plain, image;
  } cases[] = {{0, 8}, {1, 12}, {3, 12}, {4, 12}, {5, 16}, {8, 16}, {1001, 1012}};
  for (const auto& c : cases) {
    std::vector<uint8_t> buffer(c.image, 0);
    for (uint32_t i = 0; i < c.plain; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 1);
    std::vector<uint8_t> plain(buffer.begin(), buffer.begin() + c.plain);
    uint32_t length = c.plain;
    ASSERT_EQ(ScrambleEncode(buffer.data(), c.image, &length, 0), 1);
    EXPECT_EQ(length, c.image);
    // A shorter plain vector does not hold the 4 bytes compared here.
    if (c.plain >= 4) {
      EXPECT_NE(std::memcmp(buffer.data(), plain.data(), 4), 0) << "the data is scrambled";
    }
    ASSERT_EQ(ScrambleDecode(buffer.data(), &length), 1) << c.plain;
    EXPECT_EQ(length, c.plain);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.plain), plain);
    EXPECT_EQ(WordAt(buffer, c.image - 8), c.plain) << "trailer: plain length";
    EXPECT_EQ(WordAt(buffer, c.image - 4), 0x01020304u) << "trailer: tag";
  }
}

TEST_F(ScramblerTest, RefusesABufferTooSmallForTheImage) {
  std::vector<uint8_t> buffer = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 15 < 16
  std::vector<uint8_t> before = buffer;
  uint32_t length = 5;
  EXPECT_EQ(ScrambleEncode(buffer.data(), 15, &length, 0), 0);
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(buffer, before);
}

// A claim of 0xFFFFFFFD rounded up to a multiple of 4 wraps to 0, and 0 + 8 would match the 8-byte
// image. A claim of 16 needs 24 bytes, not 16.
TEST_F(ScramblerTest, LengthCheckRefusesTrailersThatDoNotFit) {
  const struct {
    uint32_t image;
    uint32_t claimed;
  } cases[] = {
      {12, 5},            // 12 is not 8 + 8
      {8, 0xFFFFFFFDu},   // would pass if the rounding wrapped at 32 bits
      {16, 16},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> image(c.image, 0x41);
    std::memcpy(image.data() + c.image - 8, &c.claimed, 4);
    ScrambleRawWords(&image);
    uint32_t length = c.image;
    EXPECT_EQ(ScrambleDecode(image.data(), &length), 0) << c.image << " claims " << c.claimed;
    EXPECT_EQ(length, c.image);
    EXPECT_EQ(WordAt(image, c.image - 8), c.claimed) << "the words are unscrambled all the same";
  }
  // Lengths below 8 or not a multiple of 4 never pass.
  for (uint32_t l : {0u, 3u, 7u, 13u}) {
    std::vector<uint8_t> image(l, 0);
    uint32_t length = l;
    EXPECT_EQ(ScrambleDecode(image.data(), &length), 0) << l;
  }
}

TEST_F(ScramblerTest, DifferentTagsChangeEveryWord) {
  std::vector<uint8_t> a(24, 0x33), b(24, 0x33);
  uint32_t la = 16, lb = 16;
  // Tags as the clock draws them; the state's right shift drops differences below bit R.
  ScrambleSetTag(0x3C6EF372u);
  ScrambleEncode(a.data(), 24, &la, 0);
  ScrambleSetTag(0xA54FF53Au);
  ScrambleEncode(b.data(), 24, &lb, 0);
  for (size_t at = 0; at < 24; at += 4) EXPECT_NE(WordAt(a, at), WordAt(b, at)) << "word at " << at;
}

// Mode 1 takes the key from the hash of the string, mode 0 from the number as given.
TEST_F(ScramblerTest, KeyModes) {
  ScrambleSetKeyMode(1);
  ScrambleSetKey(0, "QEXKEY");
  EXPECT_EQ(ScrambleKey, ScrambleHashString("QEXKEY"));
  EXPECT_EQ(ScrambleHashString("abcdefghijklXYZ"), ScrambleHashString("abcdefghijkl")) << "at most 12 bytes";
  EXPECT_NE(ScrambleHashString("\x83\x41"), ScrambleHashString("\x83\x61"));
  ScrambleSetKeyMode(-1);  // keeps the mode
  EXPECT_EQ(ScrambleKeyMode, 1u);
  ScrambleSetKeyMode(0);
  ScrambleSetKey(77);
  EXPECT_EQ(ScrambleKey, 77u);
}

TEST_F(ScramblerTest, StartupKeyComesFromTheSettingOrTheDefault) {
  unsetenv("QEX_SCRAMBLE_KEY");
  EXPECT_EQ(ScrambleStartupKey(), kScrambleDefaultKey);
  setenv("QEX_SCRAMBLE_KEY", "0x1234abcd", 1);
  EXPECT_EQ(ScrambleStartupKey(), 0x1234ABCDu);
  setenv("QEX_SCRAMBLE_KEY", "not a number", 1);
  EXPECT_EQ(ScrambleStartupKey(), kScrambleDefaultKey);
  // The environment belongs to the whole process, so the setting is removed before other tests
  // run.
  unsetenv("QEX_SCRAMBLE_KEY");
}

// With the last argument 1 the encoder may grow the block from 5 to 16 bytes, but the pointer is
// passed by value, so the block must stay where it is. Either result is accepted, and the same
// pointer is freed in both.
TEST_F(ScramblerTest, GrowingInPlaceKeepsTheBlockOrFailsCleanly) {
  auto* block = static_cast<uint8_t*>(std::malloc(5));
  std::memcpy(block, "hello", 5);
  uint32_t length = 5;
  if (ScrambleEncode(block, 0, &length, 1)) {
    EXPECT_EQ(length, 16u);
    ASSERT_EQ(ScrambleDecode(block, &length), 1);
    EXPECT_EQ(std::memcmp(block, "hello", 5), 0);
  } else {
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(std::memcmp(block, "hello", 5), 0) << "nothing changed";
  }
  std::free(block);
}

}  // namespace
