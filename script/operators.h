// The expression operators and % functions of the script language.
//
// The value routines below are the arithmetic itself, shared by the run
// handlers and by anything that evaluates constant operands ahead of time.
// All arithmetic is 32-bit two's complement and wraps.
#pragma once

#include <cstdint>

int32_t IntNeg(int32_t a);              // -a, wrapping
int32_t IntAdd(int32_t a, int32_t b);   // a + b, wrapping
int32_t IntSub(int32_t a, int32_t b);   // a - b, wrapping
int32_t IntMul(int32_t a, int32_t b);   // a x b, wrapping
int32_t IntDiv(int32_t a, int32_t b);   // truncated toward zero; x / 0 = 0, INT_MIN / -1 = INT_MIN
int32_t IntMod(int32_t a, int32_t b);   // sign of a; x % 0 = 0, INT_MIN % -1 = 0
int32_t IntShl(int32_t a, int32_t b);   // a << (b mod 32)
int32_t IntShr(int32_t a, int32_t b);   // a >> (b mod 32), sign copied in
int32_t IntShrU(int32_t a, int32_t b);  // a >> (b mod 32), zeros shifted in

int32_t FnSinMulValue(int32_t angle, int32_t m);  // SinFx(angle) x m / 65536
int32_t FnCosMulValue(int32_t angle, int32_t m);  // CosFx(angle) x m / 65536
int32_t FnAngValue(int32_t x, int32_t y);         // angle of (x, y), -32767..32767
int32_t FnDistValue(int32_t x, int32_t y);        // length of (x, y), truncated
int32_t FnSqrtValue(int32_t n);                   // square root, truncated; 0 for n < 0

// Opcodes of the % functions (command-table positions 35-51).
constexpr int kFnMouseX = 35, kFnMouseY = 36, kFnMouseBL = 37, kFnMouseBR = 38, kFnRandom = 39,
              kFnRandom2 = 40, kFnAINBOX = 41, kFnFileFlag = 42, kFnPADALL = 43, kFnBitMask = 44,
              kFnSinMul = 45, kFnCosMul = 46, kFnAng = 47, kFnDist = 48, kFnSqrt = 49,
              kFnBitSHL = 50, kFnBitSHR = 51;

// The value of a foldable operator or function given by its opcode (its
// command-table position) over count integer operands. Returns 1 and sets
// result when the opcode is one of them and count matches, else 0.
int OperatorValue(int opcode, const int32_t* operands, int count, int32_t* result);

struct ArgCursor;

// Run handlers: each reads its operands in order and pushes one result.
ArgCursor* OpPos(ArgCursor* cursor);       // prefix + and the group (: its first operand
ArgCursor* OpBitNot(ArgCursor* cursor);
ArgCursor* OpNot(ArgCursor* cursor);
ArgCursor* OpNeg(ArgCursor* cursor);
ArgCursor* OpLocalRef(ArgCursor* cursor);  // @@: a reference to a local of the running task
ArgCursor* OpRegRef(ArgCursor* cursor);    // @: a reference to a register
ArgCursor* OpMul(ArgCursor* cursor);
ArgCursor* OpDiv(ArgCursor* cursor);
ArgCursor* OpMod(ArgCursor* cursor);
ArgCursor* OpAdd(ArgCursor* cursor);       // infix + and the index [
ArgCursor* OpSub(ArgCursor* cursor);
ArgCursor* OpShr(ArgCursor* cursor);
ArgCursor* OpLe(ArgCursor* cursor);
ArgCursor* OpLt(ArgCursor* cursor);
ArgCursor* OpGe(ArgCursor* cursor);
ArgCursor* OpGt(ArgCursor* cursor);
ArgCursor* OpEq(ArgCursor* cursor);
ArgCursor* OpNe(ArgCursor* cursor);
ArgCursor* OpAnd(ArgCursor* cursor);
ArgCursor* OpXor(ArgCursor* cursor);
ArgCursor* OpOr(ArgCursor* cursor);
ArgCursor* OpLAnd(ArgCursor* cursor);
ArgCursor* OpLOr(ArgCursor* cursor);
ArgCursor* OpAssign(ArgCursor* cursor);    // stores through a reference, yields the value
ArgCursor* FnMouseX(ArgCursor* cursor);
ArgCursor* FnMouseY(ArgCursor* cursor);
ArgCursor* FnMouseBL(ArgCursor* cursor);
ArgCursor* FnMouseBR(ArgCursor* cursor);
ArgCursor* FnRandom(ArgCursor* cursor);
ArgCursor* FnRandom2(ArgCursor* cursor);
ArgCursor* FnAINBOX(ArgCursor* cursor);
ArgCursor* FnFileFlag(ArgCursor* cursor);
ArgCursor* FnPADALL(ArgCursor* cursor);
ArgCursor* FnBitMask(ArgCursor* cursor);
ArgCursor* FnSinMul(ArgCursor* cursor);
ArgCursor* FnCosMul(ArgCursor* cursor);
ArgCursor* FnAng(ArgCursor* cursor);
ArgCursor* FnDist(ArgCursor* cursor);
ArgCursor* FnSqrt(ArgCursor* cursor);
ArgCursor* FnBitSHL(ArgCursor* cursor);    // also <<
ArgCursor* FnBitSHR(ArgCursor* cursor);

void OpBindCommands();  // puts the handlers above into the command table
