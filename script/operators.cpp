/*
 * Evaluates the script language's operators and % functions. The arithmetic sits in plain value
 * routines, reached two ways: OperatorValue picks one by opcode for operands already known, and
 * the run handlers read operands from the argument cursor, call the routine and push one result.
 * Both ways have to give the same number for the same operands, so a change to a formula belongs
 * in both. OpBindCommands ties the handlers to their opcodes. Assignment differs from the rest: it
 * needs the raw operand cell to learn where to store.
 */
#include "script/operators.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/action_map.h"
#include "core/input_devices.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/registers.h"
#include "script/script_image.h"
#include "script/tasks.h"
#include "script/trig.h"

namespace {

// Signed overflow is undefined in C++, unsigned arithmetic wraps; the routines below therefore
// compute through U and convert back with S.
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

// The cosine of the angle times m, then a signed division that truncates
// toward zero (-1 / 65536 is 0, not -1).
int32_t MulFx(int32_t fx, int32_t m) { return S(U(fx) * U(m)) / 65536; }

}  // namespace

int32_t IntNeg(int32_t a) { return S(0u - U(a)); }
int32_t IntAdd(int32_t a, int32_t b) { return S(U(a) + U(b)); }
int32_t IntSub(int32_t a, int32_t b) { return S(U(a) - U(b)); }
int32_t IntMul(int32_t a, int32_t b) { return S(U(a) * U(b)); }

// Both special cases must be caught before the division: dividing by zero and INT_MIN / -1, whose
// quotient 2^31 does not fit, are undefined in C++ and trap on some processors.
int32_t IntDiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT_MIN && b == -1) return INT_MIN;  // the wrapped quotient
  return a / b;
}

int32_t IntMod(int32_t a, int32_t b) {
  // Any number divided by -1 leaves 0, so returning early loses nothing and avoids the undefined
  // INT_MIN % -1.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// Masking keeps the count in 0..31, since a shift by 32 or more is undefined: a count of 33 shifts
// by 1, and -1 shifts by 31.
int32_t IntShl(int32_t a, int32_t b) { return S(U(a) << (U(b) & 31)); }
int32_t IntShr(int32_t a, int32_t b) { return a >> (U(b) & 31); }
int32_t IntShrU(int32_t a, int32_t b) { return S(U(a) >> (U(b) & 31)); }

// The product wraps at 32 bits before it is divided: a factor of 65536 with m = 32768 makes 2^31,
// which becomes INT_MIN and ends as -32768 instead of 32768.
int32_t FnSinMulValue(int32_t angle, int32_t m) { return MulFx(SinFx(angle), m); }
int32_t FnCosMulValue(int32_t angle, int32_t m) { return MulFx(CosFx(angle), m); }

// A half turn is 32768 units, measured from the positive x axis toward positive y. For (0, 1)
// atan2 gives pi / 2, which scales to just under 16384 and truncates to 16383; (0, 0) gives 0.
int32_t FnAngValue(int32_t x, int32_t y) {
  // The factor is 1 / pi with pi in single precision, slightly below 1 / pi,
  // so exact directions land one unit short; scripts depend on these values.
  return static_cast<int32_t>(std::atan2(double(y), double(x)) * 32768.0 * 0.31830987732601135);
}

int32_t FnDistValue(int32_t x, int32_t y) {
  // Squaring in double avoids integer overflow. The longest result, about 3037000499 for two
  // INT_MIN sides, exceeds int32_t but fits uint32_t, so it goes through int64_t and comes out as
  // the negative number with the same bits.
  double length = std::sqrt(double(x) * x + double(y) * y);
  return S(static_cast<uint32_t>(static_cast<int64_t>(length)));
}

int32_t FnSqrtValue(int32_t n) {
  if (n < 0) return 0;
  return static_cast<int32_t>(std::sqrt(double(n)));
}

// Decides the operand count from the opcode's range first, so it relies on the order of the opcode
// constants. An opcode outside the ranges, a wrong count or a gap inside a range returns 0 and
// leaves *result untouched.
int OperatorValue(int opcode, const int32_t* v, int count, int32_t* result) {
  int need;
  if (opcode >= kOpPlusPrefix && opcode <= kOpMinusPrefix) need = 1;
  else if (opcode >= kOpMul && opcode <= kOpLogicalOr) need = 2;
  else if (opcode >= kFnBitMask && opcode <= kFnBitSHR) need = opcode == kFnSqrt ? 1 : 2;
  else return 0;
  if (count != need) return 0;
  // With one operand v[1] may not exist, so it is not read.
  int32_t a = v[0], b = need == 2 ? v[1] : 0;
  int32_t r;
  switch (opcode) {
    case kOpPlusPrefix: r = a; break;
    case kOpNot: r = ~a; break;
    case kOpLogicalNot: r = a == 0; break;
    case kOpMinusPrefix: r = IntNeg(a); break;
    case kOpMul: r = IntMul(a, b); break;
    case kOpDiv: r = IntDiv(a, b); break;
    case kOpMod: r = IntMod(a, b); break;
    case kOpAddInfix: r = IntAdd(a, b); break;
    case kOpSubInfix: r = IntSub(a, b); break;
    case kOpShl: r = IntShl(a, b); break;
    case kOpShr: r = IntShr(a, b); break;
    case kOpLe: r = a <= b; break;
    case kOpLt: r = a < b; break;
    case kOpGe: r = a >= b; break;
    case kOpGt: r = a > b; break;
    case kOpEq: r = a == b; break;
    case kOpNe: r = a != b; break;
    case kOpAnd: r = a & b; break;
    case kOpXor: r = a ^ b; break;
    case kOpOr: r = a | b; break;
    case kOpLogicalAnd: r = a != 0 && b != 0; break;
    case kOpLogicalOr: r = a != 0 || b != 0; break;
    // Clears in a the bits that are set in b: 0xFF with 0x0F gives 0xF0.
    case kFnBitMask: r = S(U(a) & ~U(b)); break;
    case kFnSinMul: r = FnSinMulValue(a, b); break;
    case kFnCosMul: r = FnCosMulValue(a, b); break;
    case kFnAng: r = FnAngValue(a, b); break;
    case kFnDist: r = FnDistValue(a, b); break;
    case kFnSqrt: r = FnSqrtValue(a); break;
    case kFnBitSHL: r = IntShl(a, b); break;
    // Unlike kOpShr this shifts zeros in: -8 shifted right by 1 is 0x7FFFFFFC here and -4 there.
    case kFnBitSHR: r = IntShrU(a, b); break;
    default: return 0;
  }
  *result = r;
  return 1;
}

namespace {

// Reads one operand as an integer, applies f and pushes the result on the cursor that the read
// returned.
ArgCursor* Unary(ArgCursor* c, int32_t (*f)(int32_t)) {
  int32_t a = 0;
  c = VMgetArgs(c, &a);
  return VMpushInt(c, f(a));
}

ArgCursor* Binary(ArgCursor* c, int32_t (*f)(int32_t, int32_t)) {
  int32_t a = 0, b = 0;
  // Operands arrive in source order, left one first, which matters for subtraction, division,
  // shifts and comparisons.
  c = VMgetArgs(c, &a, &b);
  return VMpushInt(c, f(a, b));
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

ArgCursor* OpPos(ArgCursor* c) { return Unary(c, [](int32_t a) { return a; }); }
ArgCursor* OpBitNot(ArgCursor* c) { return Unary(c, [](int32_t a) { return ~a; }); }
ArgCursor* OpNot(ArgCursor* c) { return Unary(c, [](int32_t a) { return int32_t(a == 0); }); }
ArgCursor* OpNeg(ArgCursor* c) { return Unary(c, IntNeg); }

// Pushes a reference instead of the variable's value, so that OpAssign can still tell which slot
// is meant; OpRegRef does the same for registers.
ArgCursor* OpLocalRef(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  return VMpushLocalRef(c, n);
}

ArgCursor* OpRegRef(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  return VMpushRegRef(c, n);
}

ArgCursor* OpMul(ArgCursor* c) { return Binary(c, IntMul); }
ArgCursor* OpDiv(ArgCursor* c) { return Binary(c, IntDiv); }
ArgCursor* OpMod(ArgCursor* c) { return Binary(c, IntMod); }
ArgCursor* OpAdd(ArgCursor* c) { return Binary(c, IntAdd); }
ArgCursor* OpSub(ArgCursor* c) { return Binary(c, IntSub); }
ArgCursor* OpShr(ArgCursor* c) { return Binary(c, IntShr); }
ArgCursor* OpLe(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a <= b); }); }
ArgCursor* OpLt(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a < b); }); }
ArgCursor* OpGe(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a >= b); }); }
ArgCursor* OpGt(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a > b); }); }
ArgCursor* OpEq(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a == b); }); }
ArgCursor* OpNe(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return int32_t(a != b); }); }
ArgCursor* OpAnd(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return a & b; }); }
ArgCursor* OpXor(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return a ^ b; }); }
ArgCursor* OpOr(ArgCursor* c) { return Binary(c, [](int32_t a, int32_t b) { return a | b; }); }
// Both operands were computed before the operator runs: no short circuit.
ArgCursor* OpLAnd(ArgCursor* c) {
  return Binary(c, [](int32_t a, int32_t b) { return int32_t(a != 0 && b != 0); });
}
ArgCursor* OpLOr(ArgCursor* c) {
  return Binary(c, [](int32_t a, int32_t b) { return int32_t(a != 0 || b != 0); });
}

ArgCursor* OpAssign(ArgCursor* c) {
  VMInsn target{};
  int32_t b = 0;
  // The target is read raw because an integer read would give its value and lose its place. The
  // returned cursor is ignored, so this relies on VMgetRaw moving c itself; the next read then
  // takes the right-hand side.
  VMgetRaw(c, &target);
  c = VMgetArgs(c, &b);
  int32_t* slot = nullptr;
  switch (target.opcode) {
    case kOperandReg:
    case kOperandRegFloat: slot = RegSlot(int32_t(target.value)); break;
    case kOperandLocal:
    case kOperandLocalFloat: slot = LocalVarSlot(CurTask, int32_t(target.value)); break;
    default: break;  // a plain value is no place to store
  }
  if (slot) {
    // A float slot holds the bits of a float in its 32-bit word, so the integer is converted
    // first: 3 is stored as 0x40400000.
    bool isFloat = target.opcode == kOperandRegFloat || target.opcode == kOperandLocalFloat;
    *slot = isFloat ? int32_t(FloatBits(float(b))) : b;
  }
  // The integer itself is the result, even for a float target or when no slot was found, so a = (b
  // = 3) hands 3 on.
  return VMpushInt(c, b);
}

ArgCursor* FnMouseX(ArgCursor* c) { return VMpushInt(c, CursorPos.x); }
ArgCursor* FnMouseY(ArgCursor* c) { return VMpushInt(c, CursorPos.y); }
ArgCursor* FnMouseBL(ArgCursor* c) { return VMpushInt(c, InputHeld[kInputCodeMouse]); }
ArgCursor* FnMouseBR(ArgCursor* c) { return VMpushInt(c, InputHeld[kInputCodeMouse + 1]); }

ArgCursor* FnRandom(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  // A negative n turns into a large unsigned limit, -1 into 4294967295, so the number drawn may
  // read as negative once it is converted back.
  return VMpushInt(c, int32_t(RndNext(uint32_t(n))));
}

ArgCursor* FnRandom2(ArgCursor* c) {
  int32_t n = 0;
  c = VMgetArgs(c, &n);
  return VMpushInt(c, int32_t(MtRand(uint32_t(n))));
}

ArgCursor* FnAINBOX(ArgCursor* c) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  c = VMgetArgs(c, &x, &y, &w, &h);
  // x + w in 64 bits: a box reaching past 2^31 holds everything to its right.
  int64_t cx = CursorPos.x, cy = CursorPos.y;
  // The left and top edges belong to the box, the right and bottom ones do not: x = 10 with w = 5
  // covers 10 to 14, and a width or height of 0 or less covers nothing.
  bool in = x <= cx && cx < int64_t(x) + w && y <= cy && cy < int64_t(y) + h;
  return VMpushInt(c, in ? 1 : 0);
}

ArgCursor* FnFileFlag(ArgCursor* c) { return VMpushInt(c, 0); }
ArgCursor* FnPADALL(ArgCursor* c) { return VMpushInt(c, int32_t(ActionWords.Down)); }
ArgCursor* FnBitMask(ArgCursor* c) {
  return Binary(c, [](int32_t a, int32_t b) { return S(U(a) & ~U(b)); });
}
ArgCursor* FnSinMul(ArgCursor* c) { return Binary(c, FnSinMulValue); }
ArgCursor* FnCosMul(ArgCursor* c) { return Binary(c, FnCosMulValue); }
ArgCursor* FnAng(ArgCursor* c) { return Binary(c, FnAngValue); }
ArgCursor* FnDist(ArgCursor* c) { return Binary(c, FnDistValue); }
ArgCursor* FnSqrt(ArgCursor* c) { return Unary(c, FnSqrtValue); }
ArgCursor* FnBitSHL(ArgCursor* c) { return Binary(c, IntShl); }
ArgCursor* FnBitSHR(ArgCursor* c) { return Binary(c, IntShrU); }

// Some opcodes share a handler: a group passes its operand on like prefix plus, an index adds its
// two operands, and << runs FnBitSHL. The right shifts stay apart because OpShr copies the sign
// and FnBitSHR does not.
void OpBindCommands() {
  const struct {
    int opcode;
    CmdRunFn run;
  } bindings[] = {
      {kOpGroup, OpPos},           {kOpIndex, OpAdd},           {kOpPlusPrefix, OpPos},
      {kOpNot, OpBitNot},          {kOpLogicalNot, OpNot},      {kOpMinusPrefix, OpNeg},
      {kOpLocalRef, OpLocalRef},   {kOpRegRef, OpRegRef},       {kOpMul, OpMul},
      {kOpDiv, OpDiv},             {kOpMod, OpMod},             {kOpAddInfix, OpAdd},
      {kOpSubInfix, OpSub},        {kOpShl, FnBitSHL},          {kOpShr, OpShr},
      {kOpLe, OpLe},               {kOpLt, OpLt},               {kOpGe, OpGe},
      {kOpGt, OpGt},               {kOpEq, OpEq},               {kOpNe, OpNe},
      {kOpAnd, OpAnd},             {kOpXor, OpXor},             {kOpOr, OpOr},
      {kOpLogicalAnd, OpLAnd},     {kOpLogicalOr, OpLOr},       {kOpAssign, OpAssign},
      {kFnMouseX, FnMouseX},       {kFnMouseY, FnMouseY},       {kFnMouseBL, FnMouseBL},
      {kFnMouseBR, FnMouseBR},     {kFnRandom, FnRandom},       {kFnRandom2, FnRandom2},
      {kFnAINBOX, FnAINBOX},       {kFnFileFlag, FnFileFlag},   {kFnPADALL, FnPADALL},
      {kFnBitMask, FnBitMask},     {kFnSinMul, FnSinMul},       {kFnCosMul, FnCosMul},
      {kFnAng, FnAng},             {kFnDist, FnDist},           {kFnSqrt, FnSqrt},
      {kFnBitSHL, FnBitSHL},       {kFnBitSHR, FnBitSHR},
  };
  for (const auto& b : bindings) CmdBindRunAt(b.opcode, b.run);
}
