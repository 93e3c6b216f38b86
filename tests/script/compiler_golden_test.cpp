// Whole compilations checked cell by cell: expressions and folding, message
// blocks, block statements, and the compiled file of a small script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "compiler_helpers.h"
#include "script/script_image.h"

namespace {

using compiler_test::Compile;
using compiler_test::List;

TEST(CompilerGolden, ExpressionWithFolding) {
  EXPECT_EQ(Compile("@5 = @6 + 2 * 3"), (List{"reg 5", "reg 6", "int 6", "+(1)", "=(1)", ";(0)"}));
  EXPECT_EQ(ScrCompiler.errorCount, 0);
  // Every command cell carries its line start; operand cells are plain.
  const VMInsn& plus = ScrCompiler.code[3];
  EXPECT_EQ(plus.reloc, kRelocSource);
  EXPECT_EQ(plus.value, 0u);
  EXPECT_EQ(ScrCompiler.code[0].reloc, kRelocPlain);
}

struct ExpressionCase {
  const char* source;
  List cells;
};

TEST(CompilerGolden, Expressions) {
  const ExpressionCase cases[] = {
      // Left-associative subtraction, right-associative comparisons.
      {"@1 = 10 - 2 - 3", {"reg 1", "int 5", "=(1)", ";(0)"}},
      {"@1 = 1 < 2 < 3", {"reg 1", "int 0", "=(1)", ";(0)"}},
      {"@1 = @2 = 5", {"reg 1", "reg 2", "int 5", "=(1)", "=(1)", ";(0)"}},
      // Precedence: * before +, shifts below +, comparisons below shifts.
      {"@1 = 1 + 2 * 3 << 1", {"reg 1", "int 14", "=(1)", ";(0)"}},
      {"@1 = (1 + 2) * 3", {"reg 1", "int 9", "=(1)", ";(0)"}},
      {"@1 = -(2 + 3)", {"reg 1", "int -5", "=(1)", ";(0)"}},
      {"@1 = 7 / -2 + -7 % 2", {"reg 1", "int -4", "=(1)", ";(0)"}},
      {"@1 = %BitSHR(-8, 1)", {"reg 1", "int 2147483644", "=(1)", ";(0)"}},
      // References: constant ones fold, others run at run time.
      {"@@3 = 1", {"local 3", "int 1", "=(1)", ";(0)"}},
      {"@1 = @@@2", {"reg 1", "reg 2", "@@(1)", "=(1)", ";(0)"}},
      {"@100[@5] = 1", {"int 100", "reg 5", "[(1)", "@(1)", "int 1", "=(1)", ";(0)"}},
      {"@1 = @2 + 1", {"reg 1", "reg 2", "int 1", "+(1)", "=(1)", ";(0)"}},
      {"@170[@4 * 2][@4] = 44",
       {"int 170", "reg 4", "int 2", "*(1)", "[(1)", "reg 4", "[(1)", "@(1)", "int 44", "=(1)", ";(0)"}},
      // Functions that never fold, and a group around a run-time value.
      {"@1 = (%MouseX) * 2", {"reg 1", "%MouseX(0)", "int 2", "*(1)", "=(1)", ";(0)"}},
      {"Wait %Random(10) + 1", {"int 10", "%Random((1)", "int 1", "+(1)", "Wait(1)", ";(0)"}},
      // A statement whose operators all fold leaves only its ";" after code.
      {"Wait 1\n@5", {"int 1", "Wait(1)", ";(0)"}},
      // Names: any letter case, the longest name wins, a number may follow.
      {"wait 10", {"int 10", "Wait(1)", ";(0)"}},
      {"Wait10", {"int 10", "Wait(1)", ";(0)"}},
      {"SCopy 1, -2", {"int 1", "int -2", "SCopy(2)", ";(0)"}},
      {"SCopy 1 2", {"int 1", "int 2", "SCopy(2)", ";(0)"}},
      // Numbers: decimal, octal, hexadecimal, and beyond the signed range.
      {"Wait 010", {"int 8", "Wait(1)", ";(0)"}},
      {"Wait 0x10", {"int 16", "Wait(1)", ";(0)"}},
      {"Wait 4294967295", {"int -1", "Wait(1)", ";(0)"}},
      {"Wait 2147483648", {"int -2147483648", "Wait(1)", ";(0)"}},
      {"Wait 99999999999999999999999", {"int -1", "Wait(1)", ";(0)"}},
      // Strings and their escapes; a missing closing quote ends at the line end.
      {"DebugS \"a\\\"b\"", {"str \"a\"b\"", "DebugS(1)", ";(0)"}},
      {"DebugS \"x\\ny\"", {"str \"x\ny\"", "DebugS(1)", ";(0)"}},
      {"DebugS \"open", {"str \"open\"", "DebugS(1)", ";(0)"}},
      {"DebugS \"\x83\x5C\"", {"str \"\x83\x5C\"", "DebugS(1)", ";(0)"}},
      // Comments and blank lines are passed over; ";" at a line end is harmless.
      {"// note\n\n  Wait 1 // why\nWait 2;", {"int 1", "Wait(1)", ";(0)", "int 2", "Wait(1)", ";(0)"}},
      // Commands that take no argument list are closed at once.
      {"Return", {"Return(0)", ";(0)"}},
  };
  for (const ExpressionCase& c : cases) {
    EXPECT_EQ(Compile(c.source), c.cells) << c.source;
    EXPECT_EQ(ScrCompiler.errorCount, 0) << c.source << ": " << ScrCompiler.lastError;
  }
}

TEST(CompilerGolden, MessageBlockWithEscape) {
  // {1, a line of text, the escape \n, a second line of text ending in }.
  const char* text = "{1\r\n\x82\xA0\x82\xA2\r\n\\n\r\n\x82\xA9\x82\xAB}\r\n";
  EXPECT_EQ(Compile(text), (List{"int 1", "{(1)", "str \"\x82\xA0\x82\xA2\"", "MsgOut(1)", "\\n(0)",
                                 "str \"\x82\xA9\x82\xAB\"", "MsgOut(1)", "}(0)", ";(0)"}));
  EXPECT_EQ(ScrCompiler.errorCount, 0);
  // Pool: both runs, NUL-terminated, rounded up to 8 bytes.
  EXPECT_EQ(ScrCompiler.poolUsed, 16u);
  EXPECT_EQ(std::memcmp(ScrCompiler.pool, "\x82\xA0\x82\xA2\0\x82\xA9\x82\xAB\0\0\0\0\0\0\0", 16), 0);
}

TEST(CompilerGolden, MessageText) {
  const ExpressionCase cases[] = {
      // A comment ends the run; the space before it is text.
      {"{1\nA // B\n}", {"int 1", "{(1)", "str \"A \"", "MsgOut(1)", "}(0)", ";(0)"}},
      // '#' takes the next byte along, so #} is text.
      {"{1\n#}x}", {"int 1", "{(1)", "str \"#}x\"", "MsgOut(1)", "}(0)", ";(0)"}},
      // A run goes on over the line end; leading spaces dropped, inner kept.
      {"{1\n   a b\nc}", {"int 1", "{(1)", "str \"a bc\"", "MsgOut(1)", "}(0)", ";(0)"}},
      // Two backslashes give one; an unknown escape gives its letter.
      {"{1\na\\\\b\\q}", {"int 1", "{(1)", "str \"a\\b" "q\"", "MsgOut(1)", "}(0)", ";(0)"}},
      // Escapes with operands and a run after them; after an escape the
      // block ends with "}" alone.
      {"{2\n\\Col(3)x\\p}", {"int 2", "{(1)", "int 3", "\\Col((1)", "str \"x\"", "MsgOut(1)", "\\p(0)", "}(0)"}},
      {"{2\n\\ColS(1, 2+3)}", {"int 2", "{(1)", "int 1", "int 5", "\\ColS((2)", "}(0)"}},
      // A comment line between two text lines is skipped like a blank one.
      {"{1\nab\n// c\nd}", {"int 1", "{(1)", "str \"abd\"", "MsgOut(1)", "}(0)", ";(0)"}},
      // An escape without parentheses closes its list at ';' or ')', and a
      // block may end right after one.
      {"{1\n\\m1;x\\m}\nWait 1", {"int 1", "{(1)", "int 1", "\\m(1)", "str \"x\"", "MsgOut(1)", "\\m(0)", "}(0)", ";(0)", "int 1", "Wait(1)", ";(0)"}},
  };
  for (const ExpressionCase& c : cases) {
    EXPECT_EQ(Compile(c.source), c.cells) << c.source;
    EXPECT_EQ(ScrCompiler.errorCount, 0) << c.source << ": " << ScrCompiler.lastError;
  }
}

struct BlockExpect {
  uint16_t level;
  uint16_t kind;
  uint32_t cell;
};

void ExpectBlocks(const std::vector<BlockExpect>& want) {
  ASSERT_EQ(ScrCompiler.blockCount, static_cast<int32_t>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ScrCompiler.blocks[i].level, want[i].level) << i;
    EXPECT_EQ(ScrCompiler.blocks[i].kind, want[i].kind) << i;
    EXPECT_EQ(ScrCompiler.blocks[i].codeOffset, want[i].cell * 8) << i;
  }
}

TEST(CompilerGolden, IfElseBlock) {
  EXPECT_EQ(Compile("If2 @1 == 2\n  Wait 1\nElse\n  Wait 2\nEndIf\n"),
            (List{"int 0", "reg 1", "int 2", "==(1)", "If2(2)", ";(0)",  // 0-5
                  "int 1", "Wait(1)", ";(0)",                            // 6-8
                  "int 1", "Else(1)", ";(0)",                            // 9-11
                  "int 2", "Wait(1)", ";(0)",                            // 12-14
                  "int 2", "EndIf(1)", ";(0)"}));                        // 15-17
  ExpectBlocks({{1, kBlockIf2, 0}, {1, kBlockElse, 12}, {1, kBlockEndIf, 18}});
  EXPECT_EQ(ScrCompiler.level, 0);
}

TEST(CompilerGolden, SwitchWithCasesAndNesting) {
  EXPECT_EQ(Compile("Switch @1\nCase 1\nIf2 1\nBreak\nEndIf\nCase 2\nContinue\nEndSwitch"),
            (List{"int 0", "reg 1", "Switch(2)", ";(0)",              // 0-3
                  "int 1", "Break(1)", ";(0)",                        // 4-6
                  "int 1", "int 1", "Case(2)", ";(0)",                // 7-10
                  "int 2", "int 1", "If2(2)", ";(0)",                 // 11-14
                  "int 3", "Break(1)", ";(0)",                        // 15-17
                  "int 3", "EndIf(1)", ";(0)",                        // 18-20
                  "int 4", "Break(1)", ";(0)",                        // 21-23
                  "int 4", "int 2", "Case(2)", ";(0)",                // 24-27
                  "int 5", "Continue(1)", ";(0)",                     // 28-30
                  "int 5", "EndSwitch(1)", ";(0)"}));                 // 31-33
  ExpectBlocks({{1, kBlockSwitch, 0}, {1, kBlockCase, 7}, {2, kBlockIf2, 11}, {2, kBlockEndIf, 21},
                {1, kBlockCase, 24}, {1, kBlockEndSwitch, 34}});
}

TEST(CompilerGolden, Labels) {
  Compile(":Main\nWait 1\n:9lives extra words\n:\x82\xA0x\nReturn");
  ASSERT_EQ(ScrCompiler.labelCount, 3);
  EXPECT_STREQ(ScrCompiler.pool + ScrCompiler.labels[0].nameOffset, "Main");
  EXPECT_EQ(ScrCompiler.labels[0].codeOffset, 0u);
  EXPECT_STREQ(ScrCompiler.pool + ScrCompiler.labels[1].nameOffset, "9lives");
  EXPECT_EQ(ScrCompiler.labels[1].codeOffset, 3u * 8);
  EXPECT_STREQ(ScrCompiler.pool + ScrCompiler.labels[2].nameOffset, "\x82\xA0x");
  EXPECT_EQ(ScrCompiler.labels[2].codeOffset, 3u * 8);
}

TEST(CompilerGolden, CompiledFileOfASmallScript) {
  const char source[] = ":Main\r\nWait 10\r\nDebugS \"ok\"\r\n";
  uint8_t* image = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(ScrCompileImage(-1, source, static_cast<int32_t>(sizeof source - 1), &image, &size), 1);
  // Header, pool "Main\0ok\0" (8 bytes), one label, no blocks, six cells.
  const uint8_t expected[] = {
      'G', 'S', 'X', '1', 0xA7, 0x01, 0xAE, 0x04,  // magic, hash word
      40, 0, 0, 0, 8, 0, 0, 0,                    // pool
      48, 0, 0, 0, 16, 0, 0, 0,                   // labels
      64, 0, 0, 0, 0, 0, 0, 0,                    // blocks
      64, 0, 0, 0, 48, 0, 0, 0,                   // code
      'M', 'a', 'i', 'n', 0, 'o', 'k', 0,         // pool
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // label: name at 0, first cell
      0, 0, 0x00, 0x80, 10, 0, 0, 0,              // int 10
      8, 1, 122, 0, 7, 0, 0, 0,                   // Wait (1), line at 7
      8, 0, 3, 0, 7, 0, 0, 0,                     // ;
      1, 0, 0x02, 0x80, 5, 0, 0, 0,               // string at pool 5
      8, 1, 102, 0, 16, 0, 0, 0,                  // DebugS (1), line at 16
      8, 0, 3, 0, 16, 0, 0, 0,                    // ;
  };
  ASSERT_EQ(size, sizeof expected);
  EXPECT_EQ(std::memcmp(image, expected, size), 0);
  EXPECT_EQ(ScrImageCheck(image, size, CmdTableHash(), nullptr), 1);
  std::free(image);
  // The compiler's arrays are released once the image is built.
  EXPECT_EQ(ScrCompiler.code, nullptr);
}

}  // namespace
