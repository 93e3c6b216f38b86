#include "script/registers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class Registers : public ::testing::Test {
 protected:
  void SetUp() override { RegReset(); }
  static std::string Str(int n) {
    char buf[kRegBytes + 1];
    RegStrRead(n, buf, sizeof buf);
    return buf;
  }
  static void Put(int n, const char* text) { std::strcpy(reinterpret_cast<char*>(RegBytes() + 4 * n), text); }
  static void Store(int n, int c, const char* text) {
    char buf[1024] = {};
    std::strncpy(buf, text, sizeof buf - 1);
    RegStrStore(n, c, buf, sizeof buf);
  }
};

TEST_F(Registers, StringStoreRule) {
  struct {
    int c;
    const char* text;
    const char* stored;
  } cases[] = {
      {1, "abcdef", "abc"},                                  // 4 x 1 - 1 bytes
      {2, "abcdef", "abcdef"},
      {2, "abcdef\x82\xa0", "abcdef"},                       // a lead byte last loses it too
      {2, "abcde\x82\xa0xyz", "abcde\x82\xa0"},
      {2, "abcd\x82\xa0xyz", "abcd\x82\xa0x"},
      {2, "a\x82\x9f\x82\x9f\x82\x9fz", "a\x82\x9f\x82\x9f\x82\x9f"},  // a trail byte that looks like a lead
      {1, "", ""},
  };
  for (auto& c : cases) {
    std::memset(Reg + 100, 0x7F, 16);
    Store(100, c.c, c.text);
    EXPECT_EQ(Str(100), c.stored) << c.text;
    // The bytes up to the end of the registers given are NUL after the text.
    for (int i = int(std::strlen(c.stored)); i < 4 * c.c; i++) EXPECT_EQ(RegBytes()[400 + i], 0) << i;
    EXPECT_EQ(RegBytes()[400 + 4 * c.c], 0x7F);  // the next register is untouched
  }
}

TEST_F(Registers, StringStoreStaysInTheFile) {
  Store(4999, 100, "abcdefgh");  // only register 4999 is left
  EXPECT_EQ(Str(4999), "abc");
  Store(-1, 2, "xyz");
  Store(5000, 2, "xyz");
  Store(10, 0, "xyz");
  EXPECT_EQ(Str(10), "");
  char small[2] = {'q', 0};
  RegStrStore(20, 50, small, sizeof small);  // never reads past the buffer given
  EXPECT_EQ(Str(20), "q");
}

TEST_F(Registers, SetCopyFillOutsideTheFile) {
  const int32_t values[] = {1, 2, 3};
  RegSetValues(4998, values, 3);
  EXPECT_EQ(Reg[4998], 1);
  EXPECT_EQ(Reg[4999], 2);
  RegSetValues(-1, values, 3);
  EXPECT_EQ(Reg[0], 2);
  EXPECT_EQ(Reg[1], 3);

  Reg[10] = 42;
  RegCopyRange(11, 10, 3);  // an overlap above the source repeats its first register
  EXPECT_EQ(Reg[11], 42);
  EXPECT_EQ(Reg[12], 42);
  EXPECT_EQ(Reg[13], 42);
  Reg[20] = 5;
  RegCopyRange(20, 4999, 2);  // register 5000 reads 0
  EXPECT_EQ(Reg[20], 2);
  EXPECT_EQ(Reg[21], 0);
  RegCopyRange(30, 10, 0);
  RegCopyRange(30, 10, -5);
  EXPECT_EQ(Reg[30], 0);
  RegCopyRange(4999, 10, 3);
  EXPECT_EQ(Reg[4999], 42);

  RegFillRange(4997, 10, 9);
  EXPECT_EQ(Reg[4997], 9);
  EXPECT_EQ(Reg[4999], 9);
  RegFillRange(40, 0, 9);
  EXPECT_EQ(Reg[40], 0);
  RegFillRange(-2, 3, 7);
  EXPECT_EQ(Reg[0], 7);
}

TEST_F(Registers, StrLen) {
  Put(50, "hello");
  RegStrLenInto(1, 50);
  EXPECT_EQ(Reg[1], 5);
  Reg[2] = 77;
  RegStrLenInto(2, 5000);
  RegStrLenInto(5000, 50);
  EXPECT_EQ(Reg[2], 77);
  std::memset(RegBytes() + 4 * 4998, 'x', 8);  // no NUL before the end of the file
  RegStrLenInto(3, 4998);
  EXPECT_EQ(Reg[3], 8);
}

TEST_F(Registers, StrCutModes) {
  struct {
    const char* source;
    int c, mode, start, length;
    const char* cut;
  } cases[] = {
      {"ab\ncd\nef", 4, 0x200, 1, 1, "cd"},
      {"ab\ncd\nef", 4, 0x200, 0, 3, "abcdef"},
      {"ab\ncd\nef", 4, 0x200, 5, 3, ""},
      {"a\x82\xa0" "b", 4, 0, 0, 2, "a\x82"},                // bytes: a pair may split
      {"a\x82\xa0" "b", 4, 1, 0, 2, "a"},                    // whole characters only
      {"a\x82\xa0" "b", 4, 2, 1, 3, "\x82\xa0" "b"},
      {"a\x82\xa0" "b", 4, 0x100, 1, 1, "\x82\xa0"},         // character indexes
      {"a\x82\xa0" "bc", 4, 0x100, 1, 100, "\x82\xa0" "bc"},
      {"abcdefgh", 1, 0, 0, 100, "abc"},                     // at most 4c - 1 bytes
      {"ab\x82\xa0" "c", 1, 0x100, 0, 100, "abc"},           // a pair that does not fit is left out
      {"abcdef", 4, 7, 0, 3, ""},                            // unknown mode
      {"abcdef", 4, 0, -2, 4, "ab"},
      {"abcdef", 4, 0, 0x7FFFFFFF, 0x7FFFFFFF, ""},
  };
  for (auto& c : cases) {
    RegReset();
    Put(200, c.source);
    Put(100, "old text here");
    RegStrCutInto(100, c.c, 200, c.mode, c.start, c.length);
    EXPECT_EQ(Str(100), c.cut) << c.source << " mode " << c.mode;
  }
  // In place, and bounded by the end of the file.
  RegReset();
  Put(300, "abcdef");
  RegStrCutInto(300, 2, 300, 0, 2, 3);
  EXPECT_EQ(Str(300), "cde");
  Put(4000, "abcdefghij");
  RegStrCutInto(4999, 50, 4000, 0, 0, 100);
  EXPECT_EQ(Str(4999), "abc");
  RegStrCutInto(4999, 50, 5000, 0, 0, 100);  // a source outside the file reads empty
  EXPECT_EQ(Str(4999), "");
}

TEST_F(Registers, StrEsc) {
  Put(100, "a\\b\x95\\c\\");  // the pair 0x95 0x5C keeps its second byte single
  RegStrEscapeIn(100);
  EXPECT_EQ(Str(100), "a\\\\b\x95\\c\\\\");
  // Growth stops at 4,095 bytes and at the end of the file.
  std::memset(RegBytes() + 4 * 1000, '\\', 3000);
  RegStrEscapeIn(1000);
  EXPECT_EQ(RegStrLength(1000), 4094);
  RegReset();
  std::memset(RegBytes() + 4 * 4990, '\\', 30);
  RegStrEscapeIn(4990);
  EXPECT_EQ(RegStrLength(4990), 38);
  RegStrEscapeIn(5000);
}

TEST_F(Registers, NumFormat) {
  struct {
    int full, width, radix, isSigned;
    int32_t value;
    const char* text;
  } cases[] = {
      {0, -5, 10, 1, 42, "00042"},
      {0, 3, 10, 1, 12345, "345"},
      {0, 6, 10, 1, -42, "   -42"},
      {0, 0, 10, 1, -42, "-42"},
      {0, 0, 10, 0, -1, "4294967295"},
      {0, -5, 10, 1, -5, "67291"},             // a negative width always formats unsigned
      {0, 0, 16, 1, 255, "ff"},
      {0, 0, 2, 0, 5, "101"},
      {0, 0, 36, 0, 35, "z"},
      {0, 0, 99, 0, 12, "12"},                 // a radix outside 2-36 is decimal
      {1, 0, 10, 1, -7, "\x81\x7C\x82\x56"},
      {1, 3, 16, 0, 0xab, "\x81\x40\x82\x81\x82\x82"},
      {0, 1000, 10, 1, 7, nullptr},            // a field capped, not overrun
  };
  for (auto& c : cases) {
    char out[kRegNumTextSize];
    RegNumFormat(out, c.full, c.width, c.radix, c.isSigned, c.value);
    if (c.text) EXPECT_STREQ(out, c.text) << c.value;
    else EXPECT_EQ(std::strlen(out), size_t(kRegNumTextSize - 1));
  }
}

TEST_F(Registers, PrintfFormat) {
  Put(300, "reg300");
  const std::string longText(1100, 'a');
  RegPrintfArg five{1, 1, 5, ""}, neg{1, 1, -2, ""}, str{1, 0, 0, "text"}, regText{1, 1, 300, "reg300"},
      missing{0, 0, 0, nullptr}, longArg{1, 0, 0, longText.c_str()};
  struct {
    const char* format;
    RegPrintfArg args[3];
    int count;
    const char* out;
  } cases[] = {
      {"%d%%", {five}, 1, "5%"},
      {"a%fb%dc", {five}, 1, "a5c"},              // %f is dropped with its text and takes no argument
      {"[%5d][%-3d][%03d]", {five, five, five}, 3, "[    5][5  ][005]"},
      {"%x %X %u", {{1, 1, 255, ""}, {1, 1, 255, ""}, neg}, 3, "ff FF 4294967294"},
      {"%s and %s", {str, regText}, 2, "text and reg300"},
      {"%d|%d|", {str, five}, 2, "5|"},          // a string for %d drops its segment, uses the argument
      {"%d|%d|", {five}, 1, "5|"},               // a missing argument drops its segment
      {"x%", {}, 0, "x"},                         // a final '%' is dropped
      {"%ld%d", {five}, 1, "5"},                  // 'l' is no conversion
      {"%.0d%d", {five}, 1, "5"},                 // a precision beginning with 0 neither
      {"%.2s|", {str}, 1, "te|"},
      {"\x81\x93%d", {five}, 1, "\x81\x93" "5"},  // a pair is copied whole
      {"%c%d", {{1, 1, 'A', ""}, five}, 2, "A5"},
      {"%5000d", {five}, 1, nullptr},
      {"%s", {missing}, 1, ""},
      {"%d,%i,%u", {{1, 1, INT32_MIN, ""}, {1, 1, 0, ""}, {1, 1, INT32_MIN, ""}}, 3, "-2147483648,0,2147483648"},
      {"%x%X%s", {neg, {1, 1, 0, ""}, {1, 0, 0, ""}}, 3, "fffffffe0"},
      {"%sb", {longArg}, 1, nullptr},  // cut to the room: the b is lost
  };
  for (auto& c : cases) {
    char out[kRegPrintfSize];
    RegPrintfFormat(out, c.format, c.args, c.count);
    if (c.out) EXPECT_STREQ(out, c.out) << c.format;
    else EXPECT_EQ(std::strlen(out), size_t(kRegPrintfSize - 1));
  }
}

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(RegCalcApply, Table) {
  const float nan = __builtin_nanf("");
  struct {
    int op;
    uint32_t a;
    int destFloat;
    uint32_t b;
    int srcFloat;
    uint32_t result;
  } cases[] = {
      {0x80, 0, 0, uint32_t(-9), 0, uint32_t(-1)},
      {0x80, 0, 0, 0, 0, 0},
      {0x80, 0, 0, Bits(nan), 1, uint32_t(-1)},
      {0x80, 0, 0, Bits(2.5f), 1, 1},
      {0x13, 7, 0, Bits(2.0f), 1, 3},
      {0x13, 7, 0, 2, 0, 3},
      {0x13, 7, 0, 0, 0, 0},
      {0x13, 0x80000000u, 0, uint32_t(-1), 0, 0x80000000u},
      {0x13, 7, 0, Bits(0.0f), 1, 0x80000000u},  // infinity into an integer
      {0x13, Bits(7.0f), 1, 2, 0, Bits(3.5f)},
      {0x00, 0, 0, Bits(-2.75f), 1, uint32_t(-2)},
      {0x00, 0, 1, uint32_t(-3), 0, Bits(-3.0f)},
      {0x00, 0, 0, Bits(3e9f), 1, 0x80000000u},
      {0x01, 0x10, 0, 0x01, 0, 0x11},
      {0x02, 0xFF, 0, 0x0F, 0, 0xF0},
      {0x03, 0xFF, 0, 0x0F, 0, 0x0F},
      {0x04, 0xFF, 0, 0x0F, 0, 0xF0},
      {0x01, Bits(2.0f), 1, 1, 0, Bits(3.0f)},
      {0x10, 0x7FFFFFFF, 0, 1, 0, 0x80000000u},
      {0x10, 1, 0, Bits(0.5f), 1, 1},
      {0x11, Bits(1.0f), 1, Bits(0.25f), 1, Bits(0.75f)},
      {0x12, 3, 0, uint32_t(-4), 0, uint32_t(-12)},
      {0x14, uint32_t(-7), 0, 2, 0, uint32_t(-1)},
      {0x14, 7, 0, 0, 0, 0},
      {0x22, 0, 1, 0xFFFFFFFFu, 0, 0},
      {0x22, Bits(65536.0f), 1, 0x10000, 0, Bits(0.0f)},
      {0x22, Bits(-1.0f), 1, 1, 0, Bits(4294967295.0f)},  // unsigned into a float
      {0x23, uint32_t(-2), 0, 2, 0, 0x7FFFFFFFu},
      {0x23, 5, 0, 0, 0, 0},
      {0x55, 1234, 0, 5, 0, 1234},
  };
  for (auto& c : cases) {
    EXPECT_EQ(RegCalcApply(c.op, c.a, c.destFloat, c.b, c.srcFloat), c.result)
        << std::hex << "op " << c.op << " a " << c.a << " b " << c.b;
  }
}

}  // namespace

namespace {

// Random formats, texts and numbers: every result stays inside its buffer
// and the register file (checked under the sanitizers) and is NUL-terminated.
TEST(RegisterRobustness, RandomFormatsCutsAndEscapes) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const char pieces[] = "%%%-#0.123456789dsxXucfl\\\n\x82\xa0\x95\x5c ab";
  for (int round = 0; round < 3000; round++) {
    char format[1024] = {};
    int len = int(next() % 1023);
    for (int i = 0; i < len; i++) format[i] = pieces[next() % (sizeof pieces - 1)];
    format[len] = 0;
    RegPrintfArg args[16];
    for (auto& a : args) a = {int(next() % 2), int(next() % 2), int32_t(next()), "text"};
    char out[kRegPrintfSize];
    RegPrintfFormat(out, format, args, int(next() % 17));
    ASSERT_LT(std::strlen(out), size_t(kRegPrintfSize));

    RegReset();
    int n = int(next() % 5200) - 100;
    if (n >= 0 && n < kRegCount) RegStrStore(n, int(next() % 6000), format, sizeof format);
    RegStrCutInto(int(next() % 5200) - 100, int(next() % 6000) - 10, n, int(next() % 3) * 0x100,
                  int32_t(next()) % 2000 - 100, int32_t(next()));
    RegStrEscapeIn(n);
    char num[kRegNumTextSize];
    RegNumFormat(num, int(next() % 2), int32_t(next()), int(next() % 40), int(next() % 2), int32_t(next()));
  }
}

}  // namespace
