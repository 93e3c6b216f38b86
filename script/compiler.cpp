#include "script/compiler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "script/command_table.h"
#include "script/emitter.h"
#include "script/interpreter.h"
#include "script/lexer.h"
#include "script/line_reader.h"
#include "script/script_report.h"

namespace {

ScrCompilerObject& C = ScrCompiler;
int g_slot = 0;  // the script being compiled, for symbol lookups

uint16_t Struct(int id) { return static_cast<uint16_t>(C.structIndex[id]); }

const char* Call(int record, const char* pos) {
  CmdCompileFn fn = CmdTable[record].compile ? CmdTable[record].compile : CmpEmit;
  return fn(record, pos);
}
void Insert(int structId) { Call(Struct(structId), nullptr); }

void EmitCommand(uint16_t record) {
  const VMInsn cell{kRelocSource, 0, record, ScrLineStartOffset()};
  ScrEmit(&cell);
}
void EmitInt(int32_t value) {
  const VMInsn cell{kRelocPlain, 0, kOperandInt, static_cast<uint32_t>(value)};
  ScrEmit(&cell);
}
// A complete statement: the command, its hidden block index, ")" and ";".
void EmitClosedStatement(uint16_t record, int32_t index) {
  EmitCommand(record);
  EmitInt(index);
  EmitCommand(Struct(6));
  EmitCommand(Struct(3));
}
const char* After(int record, const char* pos) {
  return pos ? pos + std::strlen(CmdTable[record].name) : nullptr;
}

bool IsTextState(uint32_t s) {
  return s == kStateText || s == kStateTextRun || s == kStateEscapeAfterValue || s == kStateEscapeOperand;
}
uint32_t SkipMask(uint32_t s) {
  return s == kStateTextRun ? (kSkipTab | kSkipLineEnd | kSkipComment)
                            : (kSkipSpace | kSkipTab | kSkipLineEnd | kSkipComment);
}

// Numbers read as a 32-bit strtol in base 0 would, falling back to a 32-bit
// strtoul when the value is out of the signed range.
const char* EmitNumber(const char* p) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(p, &end, 0);
  const uint32_t value = (errno == ERANGE || v > 0xFFFFFFFFull) ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
  EmitInt(static_cast<int32_t>(value));
  return end > p ? end : p + 1;
}

const char* EmitString(const char* p) {
  const VMInsn cell{kRelocPool, 0, kOperandString, C.poolUsed};
  ScrEmit(&cell);
  ++p;  // the opening quote
  for (;;) {
    const char c = *p;
    if (c == 0) break;
    if (c == '"') {
      ++p;
      break;
    }
    if (ScrIsPair(p)) {
      ScrPoolPut(p, 2);
      p += 2;
    } else if (c == '\\') {
      if (p[1] == 0) {  // a backslash ending the line escapes nothing
        ++p;
        break;
      }
      if (p[1] == 'n') {
        ScrPoolPut("\n", 1);
        p += 2;
      } else if (ScrIsPair(p + 1)) {
        ScrPoolPut(p + 1, 2);
        p += 3;
      } else {
        ScrPoolPut(p + 1, 1);
        p += 2;
      }
    } else {
      ScrPoolPut(p, 1);
      ++p;
    }
  }
  ScrPoolPut("", 1);
  return p;
}

// One character of message text: a Shift-JIS pair, '#' with the byte after
// it, or a single byte.
const char* CopyTextUnit(const char* p) {
  const uint32_t n = (ScrIsPair(p) || (p[0] == '#' && p[1] != 0)) ? 2 : 1;
  ScrPoolPut(p, n);
  return p + n;
}

// The byte after an unknown '\' in text (a Shift-JIS pair stays whole).
const char* CopyEscapedByte(const char* p) {
  if (p[1] == 0) return p + 1;
  const uint32_t n = ScrIsPair(p + 1) ? 2 : 1;
  ScrPoolPut(p + 1, n);
  return p + 1 + n;
}

void StartRun() {
  Insert(0);  // MsgOut
  const VMInsn cell{kRelocPool, 0, kOperandString, C.poolUsed};
  ScrEmit(&cell);
}
void EndRun() {
  ScrPoolPut("", 1);
  Insert(6);  // ")"
}

uint32_t EscapeState(int record) {
  const CmdRec& r = CmdTable[record];
  if (r.maxRight > 0) return kStateEscapeOperand;
  return (r.flags & kCmdNoArgList) ? kStateText : kStateEscapeAfterValue;
}
uint32_t StatementState(int record) { return CmdTable[record].maxRight > 0 ? kStateOperand : kStateAfterValue; }

// A symbol at p becomes an int operand; 1 on a hit.
bool TrySymbol(const char** p, bool comma) {
  int32_t value = 0;
  if (!ScrFindSymbol(&value, g_slot, *p)) return false;
  if (comma) Insert(9);
  EmitInt(value);
  *p += ScrIdentLen(*p);
  return true;
}

// Goes back to a mark after an error. A label met since then stays, but at
// the point where compiling goes on: the code it stood before is dropped.
void RestoreTo(const ScrCompileMark& mark) {
  ScrMarkRestore(mark);
  const uint32_t end = static_cast<uint32_t>(C.codeCount) * 8u;
  for (int32_t i = 0; i < C.labelCount; ++i)
    if (C.labels[i].codeOffset != kScrNone && C.labels[i].codeOffset > end) C.labels[i].codeOffset = end;
}

// Error recovery. In a statement the whole statement is dropped and the rest
// of its line skipped; in a text block only the escape (or the "{") that
// failed is dropped and the block goes on.
enum class Next { Continue, EndLine };

Next Recover() {
  C.errorRaised = false;
  if (C.headerOpen || IsTextState(C.state)) {
    RestoreTo(C.textMark);
    C.headerOpen = 0;
    C.state = kStateText;
    return Next::Continue;
  }
  RestoreTo(C.statementMark);
  C.operatorCount = 0;
  VMOpStack.count = 0;
  C.flushedCount = 0;
  C.state = kStateStatement;
  return Next::EndLine;
}

// A token the loop cannot use: in a statement the line is given up, in a
// text block only the token is skipped.
Next Fail(const char* format, const char*& p) {
  const int token = ScrTokenLen(p);
  ScrReportSetSubject(p, token > 0 ? token : (ScrIsPair(p) ? 2 : 1));
  ScrCompileMessage(format, C.line);
  const bool text = C.headerOpen || IsTextState(C.state);
  Recover();
  if (!text) return Next::EndLine;
  const int n = ScrTokenLen(p);
  p += n > 0 ? n : (ScrIsPair(p) ? 2 : 1);
  return Next::Continue;
}

// The handler of a statement end inside a text block: when an open escape
// makes it fail, the escape is dropped and the end is tried once more.
void InsertEnd(int structId) {
  Insert(structId);
  if (!C.errorRaised) return;
  C.errorRaised = false;
  RestoreTo(C.textMark);
  Insert(structId);
  if (C.errorRaised) {
    C.errorRaised = false;
    RestoreTo(C.statementMark);
    C.operatorCount = 0;
    VMOpStack.count = 0;
    C.flushedCount = 0;
  }
}

Next StatementStep(const char*& p) {
  const char c = *p;
  const uint32_t s = C.state;
  if (c == 0) {
    if (s != kStateStatement) {
      Insert(3);
      C.state = kStateStatement;
    }
    return Next::EndLine;
  }
  if (s == kStateStatement) {
    if (c == ':') {
      ScrLabelAdd(C.poolUsed);
      ScrPoolPut(p + 1, static_cast<uint32_t>(ScrIdentLen(p + 1)));
      ScrPoolPut("", 1);
      return Next::EndLine;
    }
    if (c == '"' || ScrIsDigit(static_cast<uint8_t>(c))) return Fail("Script Compile Error:Invalid char.\n[%s]\n", p);
    if (c == '{') {
      C.textMark = ScrMarkNow();
      p = Call(Struct(1), p);
      C.headerOpen = 1;
      C.state = kStateOperand;
      return Next::Continue;
    }
    int record = 0;
    if (!ScrFindCommand(&record, kStateStatement, p))
      return Fail("Script Compile Error:Undefined command.\n[%s]\n", p);
    p = Call(record, p);
    C.state = StatementState(record);
    return Next::Continue;
  }
  const bool comma = s == kStateAfterValue;
  if (c == ':' || c == '{') return Fail("Script Compile Error:Invalid char.\n[%s]\n", p);
  if (c == '"') {
    if (comma) Insert(9);
    p = EmitString(p);
    C.state = kStateAfterValue;
    return Next::Continue;
  }
  if (ScrIsDigit(static_cast<uint8_t>(c))) {
    if (comma) Insert(9);
    p = EmitNumber(p);
    C.state = kStateAfterValue;
    return Next::Continue;
  }
  if (TrySymbol(&p, comma)) {
    C.state = kStateAfterValue;
    return Next::Continue;
  }
  int record = 0;
  if (!ScrFindCommand(&record, s, p)) return Fail("Script Compile Error:Undefined command or macro.\n[%s]\n", p);
  p = Call(record, p);
  C.state = StatementState(record);
  return Next::Continue;
}

Next TextStep(const char*& p) {
  const char c = *p;
  const bool inRun = C.state == kStateTextRun;
  if (c == 0) return Next::EndLine;
  if (c == '\\') {
    int record = 0;
    if (ScrFindCommand(&record, C.state, p)) {
      if (inRun) EndRun();
      C.textMark = ScrMarkNow();
      p = Call(record, p);
      C.state = EscapeState(record);
      return Next::Continue;
    }
    if (!inRun) {
      if (p[1] == 0) {
        ++p;
        return Next::Continue;
      }
      StartRun();
      C.state = kStateTextRun;
    }
    p = CopyEscapedByte(p);
    return Next::Continue;
  }
  if (c == '}') {
    ++p;
    if (inRun) {
      EndRun();
      InsertEnd(2);
      Insert(3);
      C.state = kStateOperand;
    } else {
      InsertEnd(2);
      C.state = kStateStatement;
    }
    return Next::Continue;
  }
  if (!inRun) {
    StartRun();
    C.state = kStateTextRun;
  }
  p = CopyTextUnit(p);
  return Next::Continue;
}

Next EscapeStep(const char*& p) {
  const char c = *p;
  const bool afterValue = C.state == kStateEscapeAfterValue;
  if (c == 0) {
    C.state = kStateText;
    return Next::EndLine;
  }
  if (c == ':' || c == '{') return Fail("Script Compile Error:Invalid char.\n[%s]\n", p);
  if (c == ')' || c == ';') {
    if (!afterValue) return Fail("Script Compile Error:Invalid char.\n[%s]\n", p);
    Call(Struct(6), p);
    ++p;
    C.state = kStateText;
    return Next::Continue;
  }
  if (c == '"') {
    if (afterValue) Insert(9);
    p = EmitString(p);
    C.state = kStateEscapeAfterValue;
    return Next::Continue;
  }
  if (ScrIsDigit(static_cast<uint8_t>(c))) {
    if (afterValue) Insert(9);
    p = EmitNumber(p);
    C.state = kStateEscapeAfterValue;
    return Next::Continue;
  }
  if (TrySymbol(&p, afterValue)) {
    C.state = kStateEscapeAfterValue;
    return Next::Continue;
  }
  int record = 0;
  if (!ScrFindCommand(&record, C.state, p)) return Fail("Script Compile Error:Undefined command or macro.\n[%s]\n", p);
  if (record == Struct(2)) {
    // "}" right after an escape's arguments ends the block as it does after
    // text: the lines after it are statements again.
    p = After(record, p);
    InsertEnd(2);
    Insert(3);
    C.state = kStateOperand;
    return Next::Continue;
  }
  p = Call(record, p);
  C.state = CmdTable[record].maxRight > 0 ? kStateEscapeOperand : kStateEscapeAfterValue;
  return Next::Continue;
}

void CompileLine() {
  const char* p = C.line;
  for (;;) {
    C.errorRaised = false;
    if (C.headerOpen && (*p == 0 || *p == '\r' || *p == '\n' || *p == '\t' || *p == ' ')) {
      Insert(6);
      C.state = kStateText;
      C.headerOpen = 0;
      if (C.errorRaised) Recover();
    }
    p = ScrSkipBlank(p, SkipMask(C.state));
    const char* before = p;
    Next next;
    switch (C.state) {
      case kStateText:
      case kStateTextRun: next = TextStep(p); break;
      case kStateEscapeAfterValue:
      case kStateEscapeOperand: next = EscapeStep(p); break;
      default: next = StatementStep(p); break;
    }
    if (C.errorRaised) next = Recover() == Next::EndLine ? Next::EndLine : next;
    if (next == Next::EndLine) return;
    if (p == before) return;  // nothing consumed: never loop in place
  }
}

// The source line of a block statement recorded at a code index: the first
// command cell from there on carries its line's offset.
int32_t BlockLine(uint32_t codeOffset) {
  for (int32_t i = static_cast<int32_t>(codeOffset / 8u); i >= 0 && i < C.codeCount; ++i) {
    if (C.code[i].reloc != kRelocSource) continue;
    if (!C.source || C.code[i].value == kScrNone) return 0;
    return ScrLineOfOffset(C.source, static_cast<int32_t>(C.code[i].value), C.code[i].value);
  }
  return 0;
}

// Blocks left open or closed twice compile without a word from the system:
// they are reported here, each at the line of its statement.
void CheckBlocks() {
  struct Open {
    uint16_t kind;
    uint32_t codeOffset;
  };
  Open open[kScrStackSize];
  int depth = 0;
  for (int32_t i = 0; i < C.blockCount; ++i) {
    const ScrBlockRec& b = C.blocks[i];
    if (b.kind == kBlockIf2 || b.kind == kBlockSwitch) {
      if (depth < kScrStackSize) open[depth++] = {b.kind, b.codeOffset};
      continue;
    }
    const bool endIf = b.kind == kBlockEndIf, endSwitch = b.kind == kBlockEndSwitch;
    if (!endIf && !endSwitch) continue;
    const uint16_t want = endIf ? kBlockIf2 : kBlockSwitch;
    if (depth > 0 && open[depth - 1].kind == want) {
      --depth;
      continue;
    }
    ScrReportSetSubject(nullptr, 0);
    ScrReportCompileErrorAt(BlockLine(b.codeOffset > 8 ? b.codeOffset - 8 : 0),
                            endIf ? "EndIf without If2" : "EndSwitch without Switch");
  }
  for (int i = 0; i < depth; ++i) {
    ScrReportSetSubject(nullptr, 0);
    ScrReportCompileErrorAt(BlockLine(open[i].codeOffset),
                            open[i].kind == kBlockIf2 ? "If2 without EndIf" : "Switch without EndSwitch");
  }
}

}  // namespace

const char* CmpEmit(int record, const char* pos) {
  EmitCommand(static_cast<uint16_t>(record));
  if (CmdTable[record].flags & kCmdNoArgList) EmitCommand(Struct(6));
  return After(record, pos);
}

const char* CmpIf2(int record, const char* pos) {
  const uint32_t at = static_cast<uint32_t>(C.codeCount);
  const int32_t index = C.blockCount;
  EmitCommand(static_cast<uint16_t>(record));
  EmitInt(index);
  ++C.level;
  ScrBlockAdd(kBlockIf2, at);
  return After(record, pos);
}

const char* CmpSwitch(int record, const char* pos) {
  const uint32_t at = static_cast<uint32_t>(C.codeCount);
  const int32_t index = C.blockCount;
  EmitCommand(static_cast<uint16_t>(record));
  EmitInt(index);
  ++C.level;
  ScrBlockAdd(kBlockSwitch, at);
  return After(record, pos);
}

const char* CmpElse(int record, const char* pos) {
  EmitClosedStatement(static_cast<uint16_t>(record), C.blockCount);
  ScrBlockAdd(kBlockElse, static_cast<uint32_t>(C.codeCount));
  C.statementMark = ScrMarkNow();  // the record belongs to the finished statement
  return After(record, pos);
}

const char* CmpEndIf(int record, const char* pos) {
  EmitClosedStatement(static_cast<uint16_t>(record), C.blockCount);
  ScrBlockAdd(kBlockEndIf, static_cast<uint32_t>(C.codeCount));
  --C.level;
  C.statementMark = ScrMarkNow();  // the record belongs to the finished statement
  return After(record, pos);
}

const char* CmpEndSwitch(int record, const char* pos) {
  EmitClosedStatement(static_cast<uint16_t>(record), C.blockCount);
  ScrBlockAdd(kBlockEndSwitch, static_cast<uint32_t>(C.codeCount));
  --C.level;
  C.statementMark = ScrMarkNow();  // the record belongs to the finished statement
  return After(record, pos);
}

const char* CmpCase(int record, const char* pos) {
  const int32_t index = C.blockCount;
  EmitClosedStatement(Struct(19), index);  // no fall-through into a case
  const uint32_t at = static_cast<uint32_t>(C.codeCount);
  EmitCommand(static_cast<uint16_t>(record));
  EmitInt(index);
  ScrBlockAdd(kBlockCase, at);
  return After(record, pos);
}

const char* CmpJumpOut(int record, const char* pos) {
  EmitClosedStatement(static_cast<uint16_t>(record), C.blockCount);
  return After(record, pos);
}

void CmpBindCommands() {
  CmdBindCompileAll(CmpEmit);
  CmdBindCompileAt(kOpIf2, CmpIf2);
  CmdBindCompileAt(kOpElse, CmpElse);
  CmdBindCompileAt(kOpEndIf, CmpEndIf);
  CmdBindCompileAt(kOpSwitch, CmpSwitch);
  CmdBindCompileAt(kOpCase, CmpCase);
  CmdBindCompileAt(kOpEndSwitch, CmpEndSwitch);
  CmdBindCompileAt(kOpContinue, CmpJumpOut);
  CmdBindCompileAt(kOpBreak, CmpJumpOut);
}

int ScrCompile(int slotId, const char* text, int32_t length) {
  ScrCompilerReset();
  if (!CmdTable[kOpMsgOut].compile) CmdBindAll();
  if (!CmdTable[kOpMsgOut].compile) CmpBindCommands();
  g_slot = slotId;
  if (!text) {
    text = "";
    length = 0;
  }
  ScrCompilerAllocate(length);
  C.source = text;
  C.position = text;
  C.state = kStateStatement;
  C.lineKind = kLineOther;
  C.headerOpen = 0;
  C.codeCount = 0;
  C.statementMark = C.textMark = ScrMarkNow();
  for (;;) {
    C.lineStart = C.position;
    C.lineKind = kLineOther;  // an over-long line leaves it so and compiles as an empty line
    C.position = ScrReadLine(C.position, C.line, kScrLineSize, &C.lineKind);
    if (C.lineKind == kLineInclude) ScrCompileMessage("Script Compile Error:Invalid include exist.\n[%s]\n", C.line);
    else if (C.lineKind != kLineIncdef && C.lineKind != kLineDefine) CompileLine();
    C.errorRaised = false;
    if (C.lineKind == kLineEnd) break;
  }
  if (C.state == kStateTextRun) ScrPoolPut("", 1);  // a block left open at the end of the text
  CheckBlocks();
  ScrPoolEnd();
  return 1;
}

int ScrCompileImage(int slotId, const char* text, int32_t length, uint8_t** image, uint32_t* size) {
  ScrCompile(slotId, text, length);
  const int ok = ScrImageBuild(C.hash, C.pool, C.poolUsed, C.labels, C.labelCount, C.blocks, C.blockCount,
                               C.code, C.codeCount, image, size);
  ScrCompilerReset();
  return ok;
}
