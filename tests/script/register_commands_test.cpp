// The register commands run as the interpreter runs them, over operand cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/window.h"
#include "operand_cells.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"

namespace {

// String operands point into this pool.
const char kPool[] =
    "abcdef\0"                 // 0
    "abcdef\x82\xa0\0"         // 7
    "%d%%\0"                   // 16
    "a%fb%dc\0"                // 21
    "%s/%s/%s/%d/%x|%d\0"      // 29
    "abcdefgh\0";              // 47

class RegisterCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    VMInterpreterReset();
    VMSetStringPool(kPool, sizeof kPool);
    RegReset();
    LocalVarReset();
    CurTask = 1500;
    std::memset(&chr_, 0, sizeof chr_);
    CurChr = &chr_;
  }
  void TearDown() override {
    VMSetStringPool(nullptr, 0);
    CurChr = nullptr;
  }
  static std::string Str(int n) {
    char buf[kRegBytes + 1];
    RegStrRead(n, buf, sizeof buf);
    return buf;
  }
  static void Put(int n, const char* text) { std::strcpy(reinterpret_cast<char*>(RegBytes() + 4 * n), text); }
  ChrRec chr_;
};

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST_F(RegisterCommands, RegSet) {
  Reg[0] = 77;
  CallHandler(RegSet, {IntCell(10), IntCell(1), FloatCell(2.9f), RegCell(0)});
  EXPECT_EQ(Reg[10], 1);
  EXPECT_EQ(Reg[11], 2);
  EXPECT_EQ(Reg[12], 77);
  CallHandler(RegSet, {IntCell(4999), IntCell(5), IntCell(6)});
  EXPECT_EQ(Reg[4999], 5);
  CallHandler(RegSet, {IntCell(-1), IntCell(5), IntCell(6)});
  EXPECT_EQ(Reg[0], 6);
  EXPECT_EQ(VMOpStack.count, 0);  // commands yield nothing
}

TEST_F(RegisterCommands, RegSetStr) {
  struct {
    int r, c;
    VMInsn text;
    const char* stored;
  } cases[] = {
      {100, 1, StrCell(0), "abc"},
      {100, 2, StrCell(7), "abcdef"},  // byte 6 is a lead byte: six bytes stay
      {100, 3, StrCell(7), "abcdef\x82\xa0"},
      {4999, 3, StrCell(47), "abc"},   // only one register is left
      {100, 4, IntCell(300), "from 300"},  // a number names a string register
  };
  for (auto& c : cases) {
    RegReset();
    Put(300, "from 300");
    CallHandler(RegSetStr, {IntCell(c.r), IntCell(c.c), c.text});
    EXPECT_EQ(Str(c.r), c.stored);
  }
  RegReset();
  CallHandler(RegSetStr, {IntCell(5000), IntCell(2), StrCell(0)});
  CallHandler(RegSetStr, {IntCell(-1), IntCell(2), StrCell(0)});
  CallHandler(RegSetStr, {IntCell(100), IntCell(0), StrCell(0)});
  for (int i = 0; i < kRegCount; i++) ASSERT_EQ(Reg[i], 0);
}

TEST_F(RegisterCommands, RegSetNum) {
  struct {
    int full, width, radix, isSigned, value;
    const char* text;
  } cases[] = {
      {0, -5, 10, 1, 42, "00042"},
      {0, 3, 10, 1, 12345, "345"},
      {1, 0, 10, 1, -7, "\x81\x7C\x82\x56"},
      {0, -5, 10, 1, -5, "67291"},
      {0, 4, 16, 0, 0xBEEF, "beef"},
  };
  for (auto& c : cases) {
    CallHandler(RegSetNum, {IntCell(100), IntCell(4), IntCell(c.full), IntCell(c.width),
                            IntCell(c.radix), IntCell(c.isSigned), IntCell(c.value)});
    EXPECT_EQ(Str(100), c.text) << c.value;
  }
  // Full-width text cut by its registers never ends in half a character.
  CallHandler(RegSetNum, {IntCell(100), IntCell(1), IntCell(1), IntCell(0), IntCell(10),
                          IntCell(1), IntCell(123)});
  EXPECT_EQ(Str(100), "\x82\x50");
}

TEST_F(RegisterCommands, RegPrintf) {
  Put(300, "r300");
  Put(400, "r400");
  Reg[1] = 400;
  CallHandler(RegPrintf, {IntCell(100), IntCell(4), StrCell(16), IntCell(5)});
  EXPECT_EQ(Str(100), "5%");
  CallHandler(RegPrintf, {IntCell(100), IntCell(4), StrCell(21), IntCell(5)});
  EXPECT_EQ(Str(100), "a5c");  // %f is dropped and uses no argument
  // Strings, string registers by number, by register and by float; numbers
  // from a float and a register; a string for %d drops its segment.
  CallHandler(RegPrintf, {IntCell(100), IntCell(10), StrCell(29), StrCell(0), IntCell(300),
                          RegCell(1), FloatCell(2.9f), RegCell(1), StrCell(0)});
  EXPECT_EQ(Str(100), "abcdef/r300/r400/2/190|");
  // Arguments missing at the end drop their segments; the result is cut by its registers.
  CallHandler(RegPrintf, {IntCell(100), IntCell(2), StrCell(29), StrCell(0)});
  EXPECT_EQ(Str(100), "abcdef/");
}

TEST_F(RegisterCommands, RegSetPath) {
  ModuleDir = {"/game", "C:\\game", u"C:\\game"};
  ProgramDir = FileBaseDir = ModuleDir;
  InstallDir = SysPath{};
  FileAltDir = {"/alt", "D:\\alt", u"D:\\alt"};
  struct {
    uint32_t code;
    int c;
    std::string text;  // "-" = the register keeps its old text
  } cases[] = {
      {0x000, 4, "C:\\game"},
      {0x1FF, 4, "C:\\game"},  // the low byte does not count
      {0x300, 1, "C:\\"},
      {0x200, 4, ""},
      {0x400, 4, "D:\\alt"},
      {0x401, 4, "-"},          // no alternate directory 1
      {0x500, 4, "-"},
      {0x80000000u, 4, std::string("C\0:\0\\\0g\0a\0m\0e\0", 14)},
      {0x80000400u, 2, std::string("D\0:\0\\\0a", 7)},
  };
  for (auto& c : cases) {
    RegReset();
    Put(100, "old");
    CallHandler(RegSetPath, {IntCell(100), IntCell(c.c), IntCell(int32_t(c.code))});
    std::string got(reinterpret_cast<const char*>(RegBytes() + 400), c.text.size());
    if (c.text == "-") {
      EXPECT_EQ(Str(100), "old") << std::hex << c.code;
    } else {
      EXPECT_EQ(got, c.text) << std::hex << c.code;
      EXPECT_EQ(RegBytes()[400 + c.text.size()], 0);
    }
  }
  ModuleDir = ProgramDir = FileBaseDir = InstallDir = FileAltDir = SysPath{};
}

TEST_F(RegisterCommands, CopyFillStrLen) {
  Reg[10] = 42;
  CallHandler(RegCopy, {IntCell(11), IntCell(10), IntCell(3)});
  EXPECT_EQ(Reg[11], 42);
  EXPECT_EQ(Reg[12], 42);
  EXPECT_EQ(Reg[13], 42);
  CallHandler(RegCopy, {IntCell(4998), IntCell(10), IntCell(1000)});
  EXPECT_EQ(Reg[4999], 42);
  CallHandler(RegFill, {IntCell(20), IntCell(3), IntCell(-1)});
  EXPECT_EQ(Reg[22], -1);
  EXPECT_EQ(Reg[23], 0);
  CallHandler(RegFill, {IntCell(4990), IntCell(0x7FFFFFFF), IntCell(8)});
  EXPECT_EQ(Reg[4999], 8);
  Put(50, "hello");
  CallHandler(RegStrLen, {IntCell(1), IntCell(50)});
  EXPECT_EQ(Reg[1], 5);
  CallHandler(RegStrLen, {IntCell(1), IntCell(-3)});
  EXPECT_EQ(Reg[1], 5);
}

TEST_F(RegisterCommands, RegStrCutAndEsc) {
  Put(200, "ab\ncd\nef");
  CallHandler(RegStrCut, {IntCell(100), IntCell(4), IntCell(200), IntCell(0x200), IntCell(1), IntCell(1)});
  EXPECT_EQ(Str(100), "cd");
  CallHandler(RegStrCut, {IntCell(4999), IntCell(9), IntCell(200), IntCell(0), IntCell(0), IntCell(99)});
  EXPECT_EQ(Str(4999), "ab\n");
  Put(300, "a\\b");
  CallHandler(RegStrEsc, {IntCell(300)});
  EXPECT_EQ(Str(300), "a\\\\b");
}

TEST_F(RegisterCommands, RegCalc) {
  constexpr int kSrcReg = 0, kSrcWork = 1 << 16, kSrcLocal = 2 << 16, kSrcImm = 3 << 16;
  constexpr int kSrcFloat = 1 << 20;
  constexpr int kDstWork = 1 << 24, kDstLocal = 2 << 24, kDstImm = 3 << 24;
  constexpr int kDstFloat = 1 << 28;
  // Sign of an immediate -9 into register 5.
  CallHandler(RegCalc, {IntCell(5), IntCell(-9), IntCell(0x80 | kSrcImm)});
  EXPECT_EQ(Reg[5], -1);
  // An integer 7 divided by a float register holding 2.0.
  Reg[6] = 7;
  Reg[7] = int32_t(Bits(2.0f));
  CallHandler(RegCalc, {IntCell(6), IntCell(7), IntCell(0x13 | kSrcReg | kSrcFloat)});
  EXPECT_EQ(Reg[6], 3);
  // Work words and locals of the running task.
  chr_.work[2] = 10;
  CallHandler(RegCalc, {IntCell(2), IntCell(5), IntCell(0x10 | kSrcImm | kDstWork)});
  EXPECT_EQ(chr_.work[2], 15);
  CallHandler(RegCalc, {IntCell(63), IntCell(2), IntCell(0x00 | kSrcWork | kDstLocal)});
  EXPECT_EQ(LocalVar[1500][63], 15);
  // An immediate float source and a float local destination.
  CallHandler(RegCalc, {IntCell(1), IntCell(3), IntCell(0x00 | kSrcImm | kSrcFloat | kDstLocal | kDstFloat)});
  EXPECT_EQ(uint32_t(LocalVar[1500][1]), Bits(3.0f));
  CallHandler(RegCalc, {IntCell(1), IntCell(2), IntCell(0x12 | kSrcImm | kDstLocal | kDstFloat)});
  EXPECT_EQ(uint32_t(LocalVar[1500][1]), Bits(6.0f));
  // Places outside their tables read 0 and store nothing; unknown kinds do nothing.
  RegReset();
  LocalVarReset();
  std::memset(&chr_, 0, sizeof chr_);
  CallHandler(RegCalc, {IntCell(5000), IntCell(1), IntCell(0x00 | kSrcImm)});
  CallHandler(RegCalc, {IntCell(4), IntCell(1), IntCell(0x00 | kSrcImm | kDstWork)});
  CallHandler(RegCalc, {IntCell(64), IntCell(1), IntCell(0x00 | kSrcImm | kDstLocal)});
  CallHandler(RegCalc, {IntCell(0), IntCell(1), IntCell(0x00 | kSrcImm | kDstImm)});
  CallHandler(RegCalc, {IntCell(0), IntCell(1), IntCell(0x00 | kSrcImm | (4 << 24))});
  CallHandler(RegCalc, {IntCell(0), IntCell(1), IntCell(0x00 | (5 << 16))});
  for (int i = 0; i < kRegCount; i++) ASSERT_EQ(Reg[i], 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(chr_.work[i], 0);
  Reg[9] = 5;
  CallHandler(RegCalc, {IntCell(9), IntCell(-4), IntCell(0x00 | kSrcLocal)});  // local -4 reads 0
  EXPECT_EQ(Reg[9], 0);
  // With no running character, work words read 0 and store nothing.
  CurChr = nullptr;
  Reg[9] = 5;
  CallHandler(RegCalc, {IntCell(9), IntCell(0), IntCell(0x10 | kSrcWork)});
  EXPECT_EQ(Reg[9], 5);
  CallHandler(RegCalc, {IntCell(0), IntCell(1), IntCell(0x00 | kSrcImm | kDstWork)});
}

}  // namespace

#include "tests/files/file_test_support.h"

namespace {

class RegLoadTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    VMInterpreterReset();
    VMSetStringPool(kNames, sizeof kNames);
    RegReset();
  }
  void TearDown() override {
    VMSetStringPool(nullptr, 0);
    GameFolderTest::TearDown();
  }
  static constexpr char kNames[] = "table.txt\0missing.txt";
};

TEST_F(RegLoadTest, CopiesAsMuchAsTheRegistersHold) {
  Put("Dat/table.txt", std::string("ABCDEFGHIJ"));
  Reg[102] = 7;
  CallHandler(RegLoad, {IntCell(100), IntCell(2), StrCell(0)});
  EXPECT_EQ(std::memcmp(RegBytes() + 400, "ABCDEFGH", 8), 0);
  EXPECT_EQ(Reg[102], 7);
  // A count of 0 or less: the whole file, but never past the register file.
  CallHandler(RegLoad, {IntCell(200), IntCell(0), StrCell(0)});
  EXPECT_EQ(std::memcmp(RegBytes() + 800, "ABCDEFGHIJ", 10), 0);
  CallHandler(RegLoad, {IntCell(4999), IntCell(-1), StrCell(0)});
  EXPECT_EQ(std::memcmp(RegBytes() + 4 * 4999, "ABCD", 4), 0);
  CallHandler(RegLoad, {IntCell(4998), IntCell(1000), StrCell(0)});
  EXPECT_EQ(std::memcmp(RegBytes() + 4 * 4998, "ABCDEFGH", 8), 0);
  // A file that is not there leaves the registers as they are.
  Reg[300] = 5;
  CallHandler(RegLoad, {IntCell(300), IntCell(4), StrCell(10)});
  EXPECT_EQ(Reg[300], 5);
  CallHandler(RegLoad, {IntCell(5000), IntCell(4), StrCell(0)});
}

TEST_F(RegLoadTest, DataLoadFromAnOffset) {
  Put("Dat/table.txt", std::string("ABCDEFGHIJ"));
  uint8_t out[16] = {};
  EXPECT_EQ(RegDataLoad(out, 4, "table.txt", 8, 16), 2);  // cut at the end of the file
  EXPECT_EQ(std::memcmp(out, "IJ", 2), 0);
  EXPECT_EQ(RegDataLoad(out, 0, "table.txt", 3, 16), 7);
  EXPECT_EQ(RegDataLoad(out, 4, "table.txt", 11, 16), 0);
  EXPECT_EQ(RegDataLoad(out, 4, "table.txt", -1, 16), 0);
  EXPECT_EQ(RegDataLoad(out, 0, "table.txt", 0, 5), 5);
  EXPECT_EQ(RegDataLoad(out, 4, "missing.txt", 0, 16), 0);
}

}  // namespace
