#include "script/operators.h"

#include <climits>
#include <cmath>

#include "script/command_table.h"
#include "script/trig.h"

namespace {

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

int32_t IntDiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT_MIN && b == -1) return INT_MIN;  // the wrapped quotient
  return a / b;
}

int32_t IntMod(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

int32_t IntShl(int32_t a, int32_t b) { return S(U(a) << (U(b) & 31)); }
int32_t IntShr(int32_t a, int32_t b) { return a >> (U(b) & 31); }
int32_t IntShrU(int32_t a, int32_t b) { return S(U(a) >> (U(b) & 31)); }

int32_t FnSinMulValue(int32_t angle, int32_t m) { return MulFx(SinFx(angle), m); }
int32_t FnCosMulValue(int32_t angle, int32_t m) { return MulFx(CosFx(angle), m); }

int32_t FnAngValue(int32_t x, int32_t y) {
  // The factor is 1 / pi with pi in single precision, slightly below 1 / pi,
  // so exact directions land one unit short; scripts depend on these values.
  return static_cast<int32_t>(std::atan2(double(y), double(x)) * 32768.0 * 0.31830987732601135);
}

int32_t FnDistValue(int32_t x, int32_t y) {
  double length = std::sqrt(double(x) * x + double(y) * y);
  return S(static_cast<uint32_t>(static_cast<int64_t>(length)));
}

int32_t FnSqrtValue(int32_t n) {
  if (n < 0) return 0;
  return static_cast<int32_t>(std::sqrt(double(n)));
}

int OperatorValue(int opcode, const int32_t* v, int count, int32_t* result) {
  int need;
  if (opcode >= kOpPlusPrefix && opcode <= kOpMinusPrefix) need = 1;
  else if (opcode >= kOpMul && opcode <= kOpLogicalOr) need = 2;
  else if (opcode >= kFnBitMask && opcode <= kFnBitSHR) need = opcode == kFnSqrt ? 1 : 2;
  else return 0;
  if (count != need) return 0;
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
    case kFnBitMask: r = S(U(a) & ~U(b)); break;
    case kFnSinMul: r = FnSinMulValue(a, b); break;
    case kFnCosMul: r = FnCosMulValue(a, b); break;
    case kFnAng: r = FnAngValue(a, b); break;
    case kFnDist: r = FnDistValue(a, b); break;
    case kFnSqrt: r = FnSqrtValue(a); break;
    case kFnBitSHL: r = IntShl(a, b); break;
    case kFnBitSHR: r = IntShrU(a, b); break;
    default: return 0;
  }
  *result = r;
  return 1;
}
