/*
 * Builds FBX containers in memory and checks that the decoder either returns the exact bytes or
 * refuses them. Container puts a 16-byte header before a raw stream, and Decode sizes the output
 * from that header before decoding. The streams for the good and the broken cases are written out
 * by hand, while the round-trip and thread tests take theirs from FbxEncode, so encoder and
 * decoder are held against each other. A block returned by FbxEncode belongs to the caller, who
 * copies it and frees it.
 */
#include "files/fbx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Container(uint32_t decodedSize, const std::vector<uint8_t>& stream, uint8_t version = 1) {
  // The decoded size follows at offset 12, low byte first: 300 is stored as 0x2C 0x01 0x00 0x00.
  // The stream begins at offset 16.
  std::vector<uint8_t> c = {'F', 'B', 'X', version, 'P', 'N', 'G', 0, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(decodedSize >> (8 * i)));
  c.insert(c.end(), stream.begin(), stream.end());
  return c;
}

// Decodes into a buffer of exactly the decoded size, so that any stray write shows under ASan.
bool Decode(const std::vector<uint8_t>& container, std::string* out) {
  // A header that FbxGetSize refuses gives 0, so the decoder then gets an output of length 0 and
  // has to refuse the container itself.
  uint32_t size = FbxGetSize(container.data(), static_cast<uint32_t>(container.size()));
  std::vector<uint8_t> exact(size);
  // A heap copy of exactly the container's length: reads past it show under ASan.
  std::vector<uint8_t> input(container);
  int ok = FbxDecode(exact.data(), size, input.data(), static_cast<uint32_t>(input.size()));
  // The buffer is handed over on failure too, so out means something only when the result is true.
  out->assign(exact.begin(), exact.end());
  return ok == 1;
}

struct DecodeCase {
  const char* what;
  uint32_t decodedSize;
  std::vector<uint8_t> stream;
  std::string expected;
};

// Each stream has to give both success and the exact bytes. In the first, the literals 0x61 0x62
// 0x63 give "abc" and the copy from distance 3 adds the other 6 of the 9 bytes. In the second, the
// source of the copy overlaps its target: one 'z' and a copy of 4 give 5 bytes, so copying must go
// byte by byte, forwards.
TEST(FbxDecode, DecodesTheFormatsCases) {
  const DecodeCase cases[] = {
      {"literal run, copy from distance 3, end marks", 9,
       {0x39, 0x01, 0x61, 0x62, 0x63, 0x00, 0x42, 0xC0, 0x03, 0xC0}, "abcabcabc"},
      {"copy of 4 from distance 1 repeats one byte", 5, {0x38, 'z', 0x00, 0x00, 0xC0, 0x03, 0xC0}, "zzzzz"},
      // 0xC2 skips two bytes that would break the stream if read as ops.
      {"end mark 0xC2 skips two bytes", 3, {0x0D, 0x00, 'a', 'b', 0xC2, 0xEE, 0xEE, 0x0C, 'c', 0xC0, 0x03, 0xC0},
       "abc"},
      {"the nothing op keeps the end count", 2, {0x0D, 0x00, 'a', 'b', 0xC0, 0x0F, 0x80, 0xC0}, "ab"},
      {"decoded size 0", 0, {}, ""},
      {"two blocks, the second copies from the first", 6,
       {0x0D, 0x00, 'x', 'y', 0xC0, 0x03, 0xC0, 0x0E, 0x00, 0x20, 0xC0, 0x03, 0xC0}, "xyxyxy"},
  };
  for (const DecodeCase& c : cases) {
    std::string out;
    EXPECT_TRUE(Decode(Container(c.decodedSize, c.stream), &out)) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(FbxDecode, KeepsTheTypeCharacters) {
  std::string out;
  ASSERT_TRUE(Decode(Container(0, {}), &out));
  // The type is read from the decoder's state after the call; an empty container is enough to set
  // it.
  EXPECT_STREQ(FbxState.type, "PNG");
}

TEST(FbxDecode, RefusesWrongMagicOrVersion) {
  std::vector<uint8_t> wrong_version = Container(9, {0x39, 0x01, 0x61, 0x62, 0x63, 0x00, 0x42, 0xC0, 0x03, 0xC0}, 2);
  std::vector<uint8_t> wrong_magic = wrong_version;
  // Setting the version back to 1 leaves the changed letter as the only fault, so each container
  // is refused for one reason.
  wrong_magic[3] = 1;
  wrong_magic[1] = 'C';
  for (const auto& c : {wrong_version, wrong_magic}) {
    EXPECT_EQ(FbxGetSize(c.data(), static_cast<uint32_t>(c.size())), 0u);
    // 16 bytes are more than the 9 declared, so lack of room cannot be the cause of the refusal.
    uint8_t out[16] = {0x55};
    EXPECT_EQ(FbxDecode(out, sizeof(out), c.data(), static_cast<uint32_t>(c.size())), 0);
    EXPECT_EQ(out[0], 0x55) << "nothing is written";
  }
  // Seven bytes end before the size field at offset 12, so the length must be checked before that
  // field is read.
  std::vector<uint8_t> short_header = {'F', 'B', 'X', 1, 'P', 'N', 'G'};
  EXPECT_EQ(FbxGetSize(short_header.data(), 7), 0u);
}

TEST(FbxDecode, RefusesBrokenStreamsWithoutStrayAccess) {
  const std::vector<uint8_t> good = {0x39, 0x01, 0x61, 0x62, 0x63, 0x00, 0x42, 0xC0, 0x03, 0xC0};
  std::string out;
  // Every truncation of the stream before the output is complete.
  for (size_t n = 0; n < 7; ++n) {
    // The first 7 bytes hold the literals and the copy that complete the 9 bytes. The longest cut
    // tried, 6 bytes, therefore still lacks the end of the copy.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(Decode(Container(9, cut), &out)) << "cut at " << n;
  }
  struct Broken {
    const char* what;
    uint32_t decodedSize;
    std::vector<uint8_t> stream;
  };
  // The declared size and the stream disagree in most of these rows. One literal and a copy of 4
  // need 5 bytes where 4 are declared; the last stream is the good one, which gives 9 bytes where
  // 100 are declared.
  const Broken broken[] = {
      {"copy before the start", 8, {0x0E, 0x00, 'a', 0x00, 0x20, 0xC0, 0x03, 0xC0}},  // distance 2 after 1 byte
      {"copy past the decoded size", 4, {0x38, 'z', 0x00, 0x00, 0xC0, 0x03, 0xC0}},
      {"literal run past the decoded size", 2, {0x01, 0x01, 'a', 'b', 'c'}},
      {"long literal run past the stream", 300, {0x03, 0x00, 0x10, 'a', 'b'}},
      {"end mark skipping past the stream", 1, {0x0C, 'a', 0xFF, 1, 2}},
      {"blocks that make nothing", 1, {0x03, 0xC0, 0x03, 0xC0, 0x03, 0xC0}},
      {"decoded size larger than the stream gives", 100, {0x39, 0x01, 0x61, 0x62, 0x63, 0x00, 0x42, 0xC0, 0x03, 0xC0}},
  };
  for (const Broken& b : broken) EXPECT_FALSE(Decode(Container(b.decodedSize, b.stream), &out)) << b.what;
}

TEST(FbxDecode, RefusesOutputLargerThanTheBuffer) {
  std::vector<uint8_t> c = Container(9, {0x39, 0x01, 0x61, 0x62, 0x63, 0x00, 0x42, 0xC0, 0x03, 0xC0});
  std::vector<uint8_t> small(8);
  EXPECT_EQ(FbxDecode(small.data(), 8, c.data(), static_cast<uint32_t>(c.size())), 0);
}

TEST(FbxEncode, RoundTripsThroughTheDecoder) {
  // A fixed seed gives the same noise and words on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({'q'});
  inputs.push_back(std::vector<uint8_t>(5000, 0xAB));  // long copies
  std::vector<uint8_t> noise(40000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  inputs.push_back(noise);  // literal runs above 16641
  std::vector<uint8_t> text;
  for (int i = 0; i < 3000; ++i) {
    std::string word = "word" + std::to_string(random() % 50) + (i % 7 ? " " : "\n");
    text.insert(text.end(), word.begin(), word.end());
  }
  inputs.push_back(text);
  for (const auto& input : inputs) {
    uint8_t* container = nullptr;
    uint32_t size = FbxEncode(input.data(), static_cast<uint32_t>(input.size()), "DAT", &container);
    // The empty input must give a container as well, since its header still has to be stored.
    ASSERT_NE(container, nullptr);
    std::vector<uint8_t> bytes(container, container + size);
    std::free(container);
    std::string out;
    ASSERT_TRUE(Decode(bytes, &out)) << input.size();
    EXPECT_EQ(out, std::string(input.begin(), input.end()));
    // Only the run of 0xAB has this length: the word text is at least 3000 times 6 bytes long.
    if (input.size() == 5000) {
      EXPECT_LT(size, 100u) << "repeats are stored as copies";
    }
  }
}

TEST(FbxDecode, EachThreadKeepsItsOwnState) {
  std::vector<uint8_t> text(200000);
  // The seven-letter pattern shifts by one every 5000 bytes, up to 39 at the end. The highest
  // value is 'g' + 39 = 142, which still fits a byte.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("abcdefg"[i % 7] + (i / 5000));
  uint8_t* container = nullptr;
  uint32_t size = FbxEncode(text.data(), static_cast<uint32_t>(text.size()), "TXT", &container);
  std::vector<uint8_t> bytes(container, container + size);
  std::free(container);
  // The threads share only data they read. Each counts in its own variable, which is read after
  // the join.
  auto work = [&](int* good) {
    for (int i = 0; i < 20; ++i) {
      std::string out;
      if (Decode(bytes, &out) && out == std::string(text.begin(), text.end())) ++*good;
    }
  };
  int a = 0, b = 0;
  std::thread t1(work, &a), t2(work, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a, 20);
  EXPECT_EQ(b, 20);
}

}  // namespace
