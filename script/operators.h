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
