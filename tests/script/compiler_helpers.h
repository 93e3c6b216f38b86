// Shared helpers of the compiler tests: compile a text and read the cells back
// in a form that reads like the listings of compiled code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "script/compiler.h"
#include "script/emitter.h"

namespace compiler_test {

// One cell as text: "int 6", "reg 5", "local 3", "str \"abc\"", "+(1)".
inline std::string Describe(const VMInsn& c) {
  const ScrCompilerObject& k = ScrCompiler;
  switch (c.opcode) {
    case kOperandInt: return "int " + std::to_string(static_cast<int32_t>(c.value));
    case kOperandReg: return "reg " + std::to_string(c.value);
    case kOperandLocal: return "local " + std::to_string(c.value);
    case kOperandString: {
      std::string text = c.value < k.poolUsed ? std::string(k.pool + c.value) : "?";
      return "str \"" + text + "\"";
    }
    default: break;
  }
  if (c.opcode >= kCmdCount) return "?" + std::to_string(c.opcode);
  return std::string(CmdTable[c.opcode].name) + "(" + std::to_string(c.argCount) + ")";
}

inline std::vector<std::string> Cells() {
  std::vector<std::string> out;
  for (int i = 0; i < ScrCompiler.codeCount; ++i) out.push_back(Describe(ScrCompiler.code[i]));
  return out;
}

// Compiles `text` and returns its cells; the compiler keeps the output (and
// the error count and last message) until the next compilation.
inline std::vector<std::string> Compile(const std::string& text) {
  static std::string source;  // command cells point into it while the test looks
  source = text;
  ScrCompile(-1, source.c_str(), static_cast<int32_t>(source.size()));
  return Cells();
}

using List = std::vector<std::string>;

}  // namespace compiler_test
