// The compiler's lexical routines: token and identifier lengths, command
// lookup, blank skipping and the line reader.
#include <gtest/gtest.h>

#include <string>

#include "script/command_table.h"
#include "script/compiler.h"
#include "script/lexer.h"
#include "script/line_reader.h"

namespace {

// An identifier-like token keeps its digits and an opening parenthesis right after it: "Wait10"
// gives 6 and "If2(" gives 4. Splitting Wait from 10 is left to the command lookup. A number, a
// blank, double-byte text or an empty string gives 0.
TEST(CompilerLexer, TokenLength) {
  const struct {
    const char* text;
    int length;
  } cases[] = {
      {"Wait 10", 4}, {"Wait10", 6}, {"If2(", 4}, {"_a1 ", 3}, {"%Random(5)", 8}, {"\\n", 2},
      {"\\Col(1)", 5}, {"\\$5", 3}, {"<= 2", 2}, {"-(", 2}, {"@@3", 2}, {"));", 3},
      {"5", 0}, {" x", 0}, {"\x82\xA0", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ScrTokenLen(c.text), c.length) << c.text;
}

// Lengths count bytes, and a digit may come first: "9lives" gives 6, while the dot ends "main.x"
// at 4.
TEST(CompilerLexer, IdentifierLength) {
  EXPECT_EQ(ScrIdentLen("main.x"), 4);
  EXPECT_EQ(ScrIdentLen("9lives rest"), 6);
  // The literal is in two pieces because b is a hex digit and would be read into the escape before
  // it. 1 + 2 + 1 bytes make 4.
  EXPECT_EQ(ScrIdentLen("a\x82\xA0" "b "), 4);
  EXPECT_EQ(ScrIdentLen("ab\x82"), 2);  // a lead byte before the end stands alone
  EXPECT_EQ(ScrIdentLen("\x83\x5C" "c"), 3);  // a trail byte 0x5C is part of the pair
}

// The mask chooses among records that share a spelling, so the same text can give different
// records.
TEST(CompilerLexer, FindCommandLongestMatchInState) {
  const struct {
    const char* text;
    uint32_t mask;
    int record;  // -1: not found
  } cases[] = {
      {"If2 1", 0x1, kOpIf2},
      {"If 1", 0x1, CmdFind("If")},
      {"Wait10", 0x1, CmdFind("Wait")},
      {"wAIT 1", 0x1, CmdFind("Wait")},
      {"WaitR 1", 0x1, CmdFind("WaitR")},
      {"-(1)", 0x1000, kOpMinusPrefix},  // -( finds - and leaves (
      {"- 1", 0x100, kOpSubInfix},       // after a value: the two-operand minus
      {"+", 0x1000, kOpPlusPrefix},
      {"+", 0x100, kOpAddInfix},
      {";", 0x1, kOpStatementEnd},
      {";", 0x10000000, kOpArgsEnd},
      {"@@@2", 0x1000, kOpLocalRef},
      {"\\ColS(1)", 0x10000, CmdFind("\\ColS(")},
      {"\\Col(1)", 0x100000, CmdFind("\\Col(")},
      {"\\msr1", 0x10000, CmdFind("\\msr")},
      {"\\q", 0x10000, -1},
      {"Wait", 0x1000, -1},  // commands only at a statement start
      {"Frobnicate", 0x1, -1},
  };
  for (const auto& c : cases) {
    // No expected record is -7, so a call that reports success without setting the record fails
    // below.
    int record = -7;
    const int found = ScrFindCommand(&record, c.mask, c.text);
    EXPECT_EQ(found, c.record >= 0 ? 1 : 0) << c.text;
    if (c.record >= 0) {
      EXPECT_EQ(record, c.record) << c.text;
    }
  }
}

TEST(CompilerLexer, SkipBlank) {
  EXPECT_STREQ(ScrSkipBlank(" \t\r\nx", 2 | 4 | 8), "x");
  EXPECT_STREQ(ScrSkipBlank(" \tx", 4), " \tx");
  EXPECT_STREQ(ScrSkipBlank(",,x", 1), "x");
  EXPECT_STREQ(ScrSkipBlank("// c\r\n\r\nx", 16), "x");  // line ends after a comment go too
  EXPECT_STREQ(ScrSkipBlank("//c", 2), "//c");
  // The lead byte stands right before the terminator, which must not be skipped as its second
  // half.
  EXPECT_STREQ(ScrSkipBlank("// \x82", 16), "");
}

TEST(CompilerLexer, LineKinds) {
  const struct {
    const char* text;
    uint32_t kind;
    const char* line;
  } cases[] = {
      {"", kLineEnd, ""},
      {"\r\n  // only a comment\r\n", kLineEnd, ""},
      {"#include a", kLineInclude, "#include a"},
      {"#INCLUDE\ta", kLineInclude, "#INCLUDE\ta"},
      {"#included a", kLineDirective, "#included a"},
      {"#include", kLineDirective, "#include"},
      {"#incdef X 1", kLineIncdef, "#incdef X 1"},
      {"#define X 1", kLineDefine, "#define X 1"},
      {"#pragma", kLineDirective, "#pragma"},
      {"  :Main\r\nnext", kLineLabel, ":Main"},
      {"@1 = 2", kLineAt, "@1 = 2"},
      {"{1\n", kLineBlock, "{1"},
      {"Wait 1\r\n\r\nWait 2", kLineOther, "Wait 1"},
      {"\x82\xA0\n", kLineOther, "\x82\xA0"},
  };
  char buffer[kScrLineSize];
  for (const auto& c : cases) {
    // Preset so that a kind left unwritten cannot pass with the value of the case before.
    uint32_t kind = 12345;
    ScrReadLine(c.text, buffer, kScrLineSize, &kind);
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_STREQ(buffer, c.line) << c.text;
  }
  uint32_t kind = 0;
  // The empty line is consumed too, so the next read starts at b.
  const char* next = ScrReadLine("a\r\n\r\nb", buffer, kScrLineSize, &kind);
  EXPECT_STREQ(next, "b");
}

TEST(CompilerLexer, CommandLookupAgreesWithATableWalk) {
  // The index must give what a walk over the whole table in order gives.
  ScrCompile(-1, "", 0);  // makes sure the table is bound and indexed
  const uint32_t masks[] = {0x1, 0x100, 0x1000, 0x10000, 0x100000, 0x1000000, 0x10000000};
  for (int i = 0; i < kCmdCount; ++i) {
    const std::string name = CmdTable[i].name;
    // For an empty name, size() - 1 wraps round to the largest value and substr returns the empty
    // string.
    for (const std::string& text : {name, name + "x", name + "(", name.substr(0, name.size() - 1)}) {
      for (uint32_t mask : masks) {
        const int n = ScrTokenLen(text.c_str());
        int best = -1;
        size_t bestLen = 0;
        // Keeps the longest name that is a prefix of the token, ignoring case; among equal lengths
        // the first in the table stays, since a later one must be strictly longer. For "WaitR",
        // Wait sets bestLen to 4 and WaitR then replaces it with 5.
        for (int r = 0; r < kCmdCount; ++r) {
          const std::string k = CmdTable[r].name;
          if (!(CmdTable[r].lookupMask & mask) || k.empty() || k.size() > static_cast<size_t>(n) ||
              k.size() <= bestLen)
            continue;
          if (strncasecmp(k.c_str(), text.c_str(), k.size()) != 0) continue;
          best = r;
          bestLen = k.size();
          // Nothing longer than the token can match, so a name that fills it ends the walk.
          if (k.size() == static_cast<size_t>(n)) break;
        }
        int record = -1;
        const int found = ScrFindCommand(&record, mask, text.c_str());
        // A miss counts as -1 on both sides, so found and record are compared at once.
        ASSERT_EQ(found ? record : -1, best) << text << " mask " << mask;
      }
    }
  }
}

}  // namespace
