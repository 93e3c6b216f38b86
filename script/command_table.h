// The command table: every statement, operator, function, text escape and
// command of the script language, one record each. A record's position is the
// opcode that compiled code stores, so the order never changes.
//
// Binding handlers. The table starts with every run handler at CmdEmptyRun
// (null for the four records that never run: ")", "]", the second ";" and ",")
// and every compile handler null. The module that owns a command fills its
// slot once at start-up:
//
//   CmdBindRun("KeyJump", KeyJumpRun);          // by name (must be unique)
//   CmdBindRunAt(kOpAddInfix, OpAdd);           // by opcode, for "+", "-", ";"
//   CmdBindCompileAll(CmpEmit);                 // the generic compile handler...
//   CmdBindCompile("If2", CmpIf2);              // ...then the special ones
//
// Put the calls in one routine of your module (e.g. OpBindCommands) and add a
// call to it in CmdBindAll (script/command_bindings.cpp); VMInit and the
// compiler call CmdBindAll before anything runs. Binding twice is harmless.
#pragma once

#include <cstdint>

// What a run handler receives: the operands of its command on VMOpStack.
struct ArgCursor {
  uint8_t next;     // next operand to read (compared as signed 8-bit)
  uint8_t count;    // operands: the cell's argument count + the record's left operands
  uint16_t opcode;  // the command's table position
  uint32_t value;   // the command cell's value
};
static_assert(sizeof(ArgCursor) == 8);

using CmdRunFn = ArgCursor* (*)(ArgCursor* cursor);
// Compile handler: record index and the source position of its name (or null);
// returns the position after the name, or null when given null.
using CmdCompileFn = const char* (*)(int record, const char* pos);

// Flags.
constexpr uint32_t kCmdStructural = 0x1;
constexpr uint32_t kCmdOperator = 0x100;       // goes onto the operator stack, emitted when reduced
constexpr uint32_t kCmdNoFold = 0x10000;       // never evaluated at compile time
constexpr uint32_t kCmdNotEmitted = 0x20000;   // the grouping parenthesis
constexpr uint32_t kCmdRightAssoc = 0x1000000;
constexpr uint32_t kCmdNoArgList = 0x2000000;

// Precedence sentinels.
constexpr int32_t kPrecSeparator = -996;
constexpr int32_t kPrecOpener = -997;
constexpr int32_t kPrecCloser = -998;
constexpr int32_t kPrecStatementEnd = -999;

constexpr int32_t kCmdAnyCount = 999;  // maximum right operands: any number

struct CmdRec {
  const char* name;       // null ends the table
  CmdCompileFn compile;   // null until the compiler binds it
  CmdRunFn run;           // null for records that never run
  uint32_t flags;
  int32_t structId;       // 0-20 for structural tokens, else -1
  uint32_t lookupMask;    // compiler states in which the name is recognised
  int32_t precedence;     // 1-15, or a sentinel
  int32_t leftOperands;   // 0 or 1
  int32_t minRight;
  int32_t maxRight;       // kCmdAnyCount = any
  int32_t yields;         // values left on the operand stack (0 or 1)
};

constexpr int kCmdCount = 423;
// 423 records and the end record (null name) at position 423.
extern CmdRec CmdTable[kCmdCount + 1];

// Opcodes that code outside the compiler refers to.
constexpr uint16_t kOpMsgOut = 0;
constexpr uint16_t kOpBlockOpen = 1;     // {
constexpr uint16_t kOpBlockClose = 2;    // }
constexpr uint16_t kOpStatementEnd = 3;  // ;
constexpr uint16_t kOpGroup = 4;         // (
constexpr uint16_t kOpIndex = 5;         // [
constexpr uint16_t kOpCloseParen = 6;    // )
constexpr uint16_t kOpCloseBracket = 7;  // ]
constexpr uint16_t kOpArgsEnd = 8;       // the second ;
constexpr uint16_t kOpComma = 9;         // ,
constexpr uint16_t kOpPlusPrefix = 10;
constexpr uint16_t kOpNot = 11;          // ~
constexpr uint16_t kOpLogicalNot = 12;   // !
constexpr uint16_t kOpMinusPrefix = 13;
constexpr uint16_t kOpLocalRef = 14;     // @@
constexpr uint16_t kOpRegRef = 15;       // @
constexpr uint16_t kOpMul = 16;
constexpr uint16_t kOpDiv = 17;
constexpr uint16_t kOpMod = 18;
constexpr uint16_t kOpAddInfix = 19;
constexpr uint16_t kOpSubInfix = 20;
constexpr uint16_t kOpShl = 21;
constexpr uint16_t kOpShr = 22;
constexpr uint16_t kOpLe = 23;
constexpr uint16_t kOpLt = 24;
constexpr uint16_t kOpGe = 25;
constexpr uint16_t kOpGt = 26;
constexpr uint16_t kOpEq = 27;
constexpr uint16_t kOpNe = 28;
constexpr uint16_t kOpAnd = 29;
constexpr uint16_t kOpXor = 30;
constexpr uint16_t kOpOr = 31;
constexpr uint16_t kOpLogicalAnd = 32;
constexpr uint16_t kOpLogicalOr = 33;
constexpr uint16_t kOpAssign = 34;
constexpr uint16_t kOpFirstFunction = 35;  // %MouseX .. %BitSHR( are 35-51
constexpr uint16_t kOpFirstEscape = 52;    // \Shadow( .. \t are 52-101
constexpr uint16_t kOpFirstCommand = 102;  // DebugS .. SLGPrmCtrl are 102-422
constexpr uint16_t kOpIf2 = 126;
constexpr uint16_t kOpElse = 127;
constexpr uint16_t kOpEndIf = 128;
constexpr uint16_t kOpSwitch = 129;
constexpr uint16_t kOpCase = 130;
constexpr uint16_t kOpEndSwitch = 131;
constexpr uint16_t kOpContinue = 132;
constexpr uint16_t kOpBreak = 133;
constexpr uint16_t kOpIPageStart = 372;

// The run handler of disabled commands and block markers: does nothing.
ArgCursor* CmdEmptyRun(ArgCursor* cursor);

// The tally of what a game ran that the system does not carry out: the
// interpreter counts every run of a record whose handler is CmdEmptyRun.
// The block markers EndIf and EndSwitch do nothing by design and are not
// counted; the disabled commands (DebugS, MdlInit, ...) are.
void CmdCountUnhandled(int opcode);    // one more run of the record (opcodes outside 0-422 ignored)
uint32_t CmdUnhandledRuns(int opcode); // runs since the last reset (saturates at 0xFFFFFFFF)
void CmdUnhandledReset();              // every count to 0

// Opcode of the one record whose name is exactly `name` (case-sensitive);
// -1 when there is none or the name is shared ("+", "-", ";").
int CmdFind(const char* name);
int CmdBindRun(const char* name, CmdRunFn run);              // 1, or 0 when CmdFind fails
int CmdBindRunAt(int opcode, CmdRunFn run);                  // 1, or 0 for an opcode outside 0-422
// Counts every change of the run handlers (binds and resets): what was
// worked out from the handlers bound is known stale when it differs. Run
// handlers are changed through the routines here, never by writing the table.
uint32_t CmdRunBindings();
int CmdBindCompile(const char* name, CmdCompileFn compile);  // 1 or 0, like CmdBindRun
int CmdBindCompileAt(int opcode, CmdCompileFn compile);      // 0-423 (the end record too)
void CmdBindCompileAll(CmdCompileFn compile);                // every record and the end record
void CmdBindAll();      // binds the handlers of every module (script/command_bindings.cpp)
void CmdTableReset();   // back to the unbound table and an empty tally (tests)

// h := h * 137 + byte (signed 8-bit) over `length` bytes, 32-bit wrap; h mod 4014.
uint32_t ScrHash(const char* bytes, int length);
// The table hash over `count` records (names, then fields flags..yields as
// little-endian words), mod 4014.
uint32_t ScrCmdTableHash(const CmdRec* table, int count);
// (ScrCmdTableHash << 16) + record count; 0x04AE01A7 for this table. Every
// compiled file carries it.
uint32_t CmdTableHash();
