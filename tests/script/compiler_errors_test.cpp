// Compile errors: each message path, and the code of the line after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "compiler_helpers.h"
#include "script/script_image.h"

namespace {

using compiler_test::Compile;
using compiler_test::List;

const List kWait7 = {"int 7", "Wait(1)", ";(0)"};

List Then(List first, const List& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// A command with `count` operands 0, 1, 2, ...
std::string Operands(const char* command, int count) {
  std::string s = command;
  for (int i = 0; i < count; ++i) s += " " + std::to_string(i);
  return s;
}

struct ErrorCase {
  std::string source;  // the faulty line(s); "Wait 7" follows on the next line
  std::string message;
  List cells;          // the whole code, "Wait 7" included
  int blocks = 0;      // block records left
};

TEST(CompilerErrors, EveryMessageThenTheNextLine) {
  const std::string rightParam = "Script Compile Error:Invalid right param num.\n";
  const std::string leftParam = "Script Compile Error:Invalid left param num.\n";
  const ErrorCase cases[] = {
      {"Foo 1", "Script Compile Error:Undefined command.\n[Foo 1]\n", kWait7},
      {"\x82\xA0", "Script Compile Error:Undefined command.\n[\x82\xA0]\n", kWait7},
      {"}", "Script Compile Error:Undefined command.\n[}]\n", kWait7},
      {"Wait 1 Foo", "Script Compile Error:Undefined command or macro.\n[Wait 1 Foo]\n", kWait7},
      // A ";" inside a line ends that statement; the next command is not found.
      {"Wait 1; Wait 2", "Script Compile Error:Undefined command or macro.\n[Wait 1; Wait 2]\n",
       Then({"int 1", "Wait(1)", ";(0)"}, kWait7)},
      {"Wait 1 :", "Script Compile Error:Invalid char.\n[Wait 1 :]\n", kWait7},
      {"\"text\"", "Script Compile Error:Invalid char.\n[\"text\"]\n", kWait7},
      {"5", "Script Compile Error:Invalid char.\n[5]\n", kWait7},
      {"Wait {", "Script Compile Error:Invalid char.\n[Wait {]\n", kWait7},
      // Else and friends stand alone on their lines.
      {"If2 1\nElse Wait 1", "Script Compile Error:Undefined command or macro.\n[Else Wait 1]\n",
       Then({"int 0", "int 1", "If2(2)", ";(0)", "int 1", "Else(1)", ";(0)"}, kWait7), 2},
      {"#include \"x.qvs\"", "Script Compile Error:Invalid include exist.\n[#include \"x.qvs\"]\n", kWait7},
      {"SCopy 1 -2", rightParam, kWait7},
      {"Wait %Random()", rightParam, kWait7},
      {"Wait 1 + %Random() + 2", rightParam, kWait7},
      {"Wait", rightParam, kWait7},
      // A group holds exactly one operand.
      {"Wait ()", rightParam, kWait7},
      {"Wait (1, 2)", rightParam, kWait7},
      {"Wait (@1, %MouseX)", rightParam, kWait7},
      // A command takes at most 127 operands.
      {Operands("RegSet", 128), rightParam, kWait7},
      {"Wait 1;*2", leftParam, Then({"int 1", "Wait(1)", ";(0)"}, kWait7)},
      {"Wait 1;[2]", leftParam, Then({"int 1", "Wait(1)", ";(0)"}, kWait7)},
      // A block statement whose condition fails leaves no record behind.
      {"If2 @1 ==", rightParam, kWait7},
      // In a text block only the faulty escape (or "{") is dropped.
      {"{1\n\\Col(1,2,3)x}", rightParam, Then({"int 1", "{(1)", "str \"x\"", "MsgOut(1)", "}(0)", ";(0)"}, kWait7)},
      {"{1\n\\Col()x}", "Script Compile Error:Invalid char.\n[\\Col()x}]\n",
       Then({"int 1", "{(1)", "str \"x\"", "MsgOut(1)", "}(0)", ";(0)"}, kWait7)},
      {"{1\n\\Col(Foo)x}", "Script Compile Error:Undefined command or macro.\n[\\Col(Foo)x}]\n",
       Then({"int 1", "{(1)", "str \")x\"", "MsgOut(1)", "}(0)", ";(0)"}, kWait7)},
      {"{1\n\\Col(1:x}", "Script Compile Error:Invalid char.\n[\\Col(1:x}]\n",
       Then({"int 1", "{(1)", "str \"x\"", "MsgOut(1)", "}(0)", ";(0)"}, kWait7)},
      {"{1\n\\Col(\nx}", rightParam, Then({"int 1", "{(1)", "}(0)", ";(0)"}, kWait7)},
      {"{ \nabc}", rightParam, Then({"str \"abc\"", "MsgOut(1)", "}(0)", ";(0)"}, kWait7)},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Compile(c.source + "\nWait 7\n"), c.cells) << c.source;
    EXPECT_EQ(ScrCompiler.errorCount, 1) << c.source;
    EXPECT_EQ(ScrCompiler.lastError, c.message) << c.source;
    EXPECT_EQ(ScrCompiler.blockCount, c.blocks) << c.source;
  }
}

TEST(CompilerErrors, OperandLimit) {
  Compile(Operands("RegSet", 127));
  EXPECT_EQ(ScrCompiler.errorCount, 0);
  ASSERT_EQ(ScrCompiler.codeCount, 129);
  EXPECT_EQ(ScrCompiler.code[127].argCount, 127);
}

TEST(CompilerErrors, OverlongLineIsDroppedWhole) {
  const std::string fits(8190, 'a');  // with the ':' 8191 bytes
  Compile(":" + fits + "\nWait 7");
  EXPECT_EQ(ScrCompiler.errorCount, 0);
  ASSERT_EQ(ScrCompiler.labelCount, 1);
  EXPECT_EQ(std::string(ScrCompiler.pool + ScrCompiler.labels[0].nameOffset), fits);

  EXPECT_EQ(Compile("Wait 1 " + std::string(8185, '+') + "\nWait 7"), kWait7);
  EXPECT_EQ(ScrCompiler.errorCount, 1);
  EXPECT_STREQ(ScrCompiler.lastError, "Line Buffer Overflow.\n");
  // A Shift-JIS pair is never split at the buffer's end.
  EXPECT_EQ(Compile(":" + std::string(8189, 'a') + "\x82\xA0\nWait 7"), kWait7);
  EXPECT_EQ(ScrCompiler.errorCount, 1);
}

TEST(CompilerErrors, TruncatedCharactersStayInsideTheLine) {
  // A lead byte or a backslash ending a line, in every place that reads on.
  const char* sources[] = {"DebugS \"a\\", "DebugS \"a\x82", ":ab\x82", "{1\nab\x82\nc}", "{1\nab\\\nc}",
                           "{1\n\\\nc}", "{1\n#\n}", "Wait 1 // \x82", "DebugS \"\\\x82"};
  for (const char* s : sources) {
    Compile(std::string(s) + "\nWait 7");
    ASSERT_GE(ScrCompiler.codeCount, 3) << s;
    const List cells = compiler_test::Cells();
    EXPECT_EQ(List(cells.end() - 3, cells.end()), kWait7) << s;
  }
}

// Random lines of tokens and bytes: the compiler must neither crash, hang nor
// touch memory outside its buffers (the sanitizer build checks the latter).
TEST(CompilerErrors, RandomLines) {
  const char* pieces[] = {"Wait", "If2", "Else", "EndIf", "Switch", "Case", "EndSwitch", "Break", "Continue",
                          "{", "}", "{1", "(", ")", "[", "]", ";", ",", "@", "@@", "+", "-", "*", "/", "%",
                          "<<", "=", "==", "!", "~", "%Random(", "%MouseX", "\\Col(", "\\n", "\\p", "\\m",
                          "\\", "\"", "\"str\"", "#", "#include ", "//", ":", ":L", "0x", "010", "7",
                          "4294967296", "\x82\xA0", "\x82", "\r", "\n", " ", "\t", "SCopy", "RegSet", "IPageStart"};
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> len(0, 40);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) {
      if (rng() % 8 == 0) text += static_cast<char>(byte(rng));
      else text += pieces[pick(rng)];
      if (rng() % 3 == 0) text += ' ';
    }
    // Whatever the text, the image it makes is one the loader accepts.
    uint8_t* image = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ScrCompileImage(-1, text.c_str(), static_cast<int32_t>(text.size()), &image, &size), 1);
    ASSERT_EQ(ScrImageCheck(image, size, CmdTableHash(), nullptr), 1) << text;
    std::free(image);
    Compile(text);
    for (int i = 0; i < ScrCompiler.codeCount; ++i) {
      const VMInsn& c = ScrCompiler.code[i];
      ASSERT_NE(c.opcode, kOperandResult) << text;
      if (c.reloc == kRelocPool) {
        ASSERT_LT(c.value, ScrCompiler.poolUsed) << text;
      }
      if (c.reloc == kRelocSource) {
        ASSERT_LE(c.value, text.size()) << text;
      }
      if (!VMIsOperand(c.opcode)) {
        ASSERT_LT(c.opcode, kCmdCount) << text;
      }
    }
    ASSERT_EQ(ScrCompiler.poolUsed % 8, 0u);
  }
}

}  // namespace
