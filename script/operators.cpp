#include "script/operators.h"

#include <climits>
#include <cmath>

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
  // Operand counts by opcode: prefix operators 10-13, infix 16-33,
  // functions 44-51 (the ones that may be evaluated ahead of time).
  int need;
  if (opcode >= 10 && opcode <= 13) need = 1;
  else if (opcode >= 16 && opcode <= 33) need = 2;
  else if (opcode >= 44 && opcode <= 51) need = opcode == 49 ? 1 : 2;
  else return 0;
  if (count != need) return 0;
  int32_t a = v[0], b = need == 2 ? v[1] : 0;
  int32_t r;
  switch (opcode) {
    case 10: r = a; break;                                  // + prefix
    case 11: r = ~a; break;                                 // ~
    case 12: r = a == 0; break;                             // !
    case 13: r = IntNeg(a); break;                          // - prefix
    case 16: r = IntMul(a, b); break;                       // *
    case 17: r = IntDiv(a, b); break;                       // /
    case 18: r = IntMod(a, b); break;                       // %
    case 19: r = IntAdd(a, b); break;                       // +
    case 20: r = IntSub(a, b); break;                       // -
    case 21: r = IntShl(a, b); break;                       // <<
    case 22: r = IntShr(a, b); break;                       // >>
    case 23: r = a <= b; break;
    case 24: r = a < b; break;
    case 25: r = a >= b; break;
    case 26: r = a > b; break;
    case 27: r = a == b; break;
    case 28: r = a != b; break;
    case 29: r = a & b; break;
    case 30: r = a ^ b; break;
    case 31: r = a | b; break;
    case 32: r = a != 0 && b != 0; break;                   // &&
    case 33: r = a != 0 || b != 0; break;                   // logical or
    case 44: r = S(U(a) & ~U(b)); break;                    // %BitMask(
    case 45: r = FnSinMulValue(a, b); break;                // %SinMul(
    case 46: r = FnCosMulValue(a, b); break;                // %CosMul(
    case 47: r = FnAngValue(a, b); break;                   // %Ang(
    case 48: r = FnDistValue(a, b); break;                  // %Dist(
    case 49: r = FnSqrtValue(a); break;                     // %Sqrt(
    case 50: r = IntShl(a, b); break;                       // %BitSHL(
    case 51: r = IntShrU(a, b); break;                      // %BitSHR(
    default: return 0;
  }
  *result = r;
  return 1;
}
