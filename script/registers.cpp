/*
 * Implements the script's register file and the commands that work on it. The same memory serves
 * as 32-bit integers, as float bits and as packed text running over consecutive registers; nothing
 * records which, so the command decides how a word is read. The handlers near the end only fetch
 * operands and pass them to the plain routines above, which check register numbers and clip ranges
 * themselves. Text results are mostly built in a separate buffer and then copied in, since source
 * and destination may overlap.
 */
#include "script/registers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/app.h"
#include "files/file.h"
#include "files/file_kind.h"
#include "core/window.h"
#include "platform/shift_jis.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/operators.h"
#include "script/script_image.h"
#include "script/tasks.h"

int32_t Reg[kRegCount];
// One row of locals per task number; LocalVarSlot is the checked way in.
int32_t LocalVar[kLocalVarRows][kLocalVarCount];

namespace {

bool InFile(int n) { return n >= 0 && n < kRegCount; }

// Bytes of a character at p (one, or two for a Shift-JIS pair) within len.
int CharBytes(const uint8_t* p, int len) { return (platform::IsSjisLeadByte(p[0]) && len >= 2) ? 2 : 1; }

// Text in register n begins at byte 4 * n, so a string of ten bytes from register 5 covers
// registers 5 to 7. The caller checks n first.
uint8_t* StrAt(int n) { return RegBytes() + 4 * n; }

// Scratch space for commands that read and write overlapping string registers.
uint8_t scratch[kRegBytes + 1];

// Copies the bits instead of converting the number: 0x40400000 becomes 3.0f. memcpy is the
// well-defined way to do this in C++.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

void RegReset() { std::memset(Reg, 0, sizeof Reg); }
void LocalVarReset() { std::memset(LocalVar, 0, sizeof LocalVar); }

uint8_t* RegBytes() { return reinterpret_cast<uint8_t*>(Reg); }

// Null marks a number outside the file; callers test the pointer instead of the number.
int32_t* RegSlot(int n) { return InFile(n) ? &Reg[n] : nullptr; }

// Combines *w with v in place as op selects; arithmetic goes through unsigned words so that it
// wraps. Dividing by zero, or taking the remainder, leaves *w as it was.
void RegFieldOp(int32_t* w, int32_t v, int32_t op) {
  const uint32_t uw = static_cast<uint32_t>(*w), uv = static_cast<uint32_t>(v);
  switch (op) {
    case 0: *w = v; break;
    case 1: *w = static_cast<int32_t>(uw | uv); break;
    case 2: *w = static_cast<int32_t>(uw & ~uv); break;
    case 3: *w = static_cast<int32_t>(uw & uv); break;
    case 4: *w = static_cast<int32_t>(uw ^ uv); break;
    case 16: *w = static_cast<int32_t>(uw + uv); break;
    case 17: *w = static_cast<int32_t>(uw - uv); break;
    case 18:
    case 34: *w = static_cast<int32_t>(uw * uv); break;
    case 19:  // INT_MIN / -1 wraps to INT_MIN
      if (v != 0) *w = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(*w) / v));
      break;
    case 20:
      if (v != 0) *w = static_cast<int32_t>(static_cast<int64_t>(*w) % v);
      break;
    case 35:
      // Divides as unsigned, unlike case 19: a word of -2 divided by 2 becomes 0x7FFFFFFF, not -1.
      if (uv != 0) *w = static_cast<int32_t>(uw / uv);
      break;
    default:
      // For any other op v is a register number, and the word is copied out to that register while
      // *w stays unchanged.
      if (int32_t* out = RegSlot(v)) *out = *w;
      break;
  }
}

int32_t* LocalVarSlot(int task, int n) {
  if (task < 0 || task >= kLocalVarRows || n < 0 || n >= kLocalVarCount) return nullptr;
  return &LocalVar[task][n];
}

int RegStrLength(int n) {
  if (!InFile(n)) return 0;
  const uint8_t* p = StrAt(n);
  // The search stops at the end of the register file, so text without a NUL there counts up to the
  // last byte; from the last register that is at most 4.
  const void* end = std::memchr(p, 0, kRegBytes - 4 * n);
  return end ? int(static_cast<const uint8_t*>(end) - p) : kRegBytes - 4 * n;
}

void RegStrRead(int n, char* out, int size) {
  if (size <= 0) return;
  int len = std::min(RegStrLength(n), size - 1);
  if (len > 0) std::memcpy(out, StrAt(n), len);
  out[len] = 0;
}

// Stores text into exactly c registers, clipped to the end of the file. With c = 2 there are 8
// bytes: up to 7 from buf, zeros after them and a final 0. bufSize bytes are copied without
// looking for a NUL, so buf must really hold that many, up to the room.
void RegStrStore(int n, int c, const char* buf, int bufSize) {
  if (!InFile(n) || c < 1) return;
  c = std::min(c, kRegCount - n);
  uint8_t* dst = StrAt(n);
  int room = 4 * c - 1;
  int copy = std::clamp(bufSize, 0, room);
  // memmove, because buf may itself point into the register file.
  std::memmove(dst, buf, copy);
  std::memset(dst + copy, 0, room - copy);
  dst[room] = 0;
  // A text that fills its room was cut: walk its characters so that a pair
  // cut in half loses its first byte too. Walking (rather than looking at the
  // last byte alone) keeps a whole pair whose second byte looks like a first.
  if (std::memchr(dst, 0, room)) return;
  // With a room of 7, a lead byte at index 6 has lost its trail byte and is zeroed, while a pair
  // at 5 and 6 stays.
  for (int i = 0; i < room;) {
    if (platform::IsSjisLeadByte(dst[i]) && i + 1 >= room) {
      dst[i] = 0;
      break;
    }
    i += platform::IsSjisLeadByte(dst[i]) ? 2 : 1;
  }
}

void RegSetValues(int first, const int32_t* values, int count) {
  for (int i = 0; i < count; i++) {
    // The sum is made in 64 bits so that a first register near INT_MAX cannot overflow; values
    // that fall outside the file are skipped one by one.
    int64_t n = int64_t(first) + i;
    if (n >= 0 && n < kRegCount) Reg[n] = values[i];
  }
}

// Only the part of a run that lies in the file is walked: counts may be huge.
void RegCopyRange(int dest, int src, int count) {
  // For dest = -2 and count = 5 the loop runs i from 2 to 4 and writes registers 0 to 2. A
  // negative count leaves it empty.
  const int64_t from = std::max<int64_t>(0, -int64_t(dest));
  const int64_t to = std::min<int64_t>(count, int64_t(kRegCount) - dest);
  // Copies upward one register at a time, so overlap shows: from 0 to 1 with count 3 puts register
  // 0 into registers 1, 2 and 3. A source outside the file reads as 0.
  for (int64_t i = from; i < to; i++) {
    int64_t s = src + i;
    Reg[dest + i] = (s >= 0 && s < kRegCount) ? Reg[s] : 0;
  }
}

void RegFillRange(int dest, int count, int32_t value) {
  const int64_t from = std::max<int64_t>(0, -int64_t(dest));
  const int64_t to = std::min<int64_t>(count, int64_t(kRegCount) - dest);
  for (int64_t i = from; i < to; i++) Reg[dest + i] = value;
}

void RegStrLenInto(int result, int src) {
  if (InFile(result) && InFile(src)) Reg[result] = RegStrLength(src);
}

// Copies a piece of one string register run to another. The mode sets the unit of start and
// length: 0 is single bytes, 1 and 2 are bytes but taking only characters that lie wholly inside,
// 0x100 is characters and 0x200 is lines. Any other mode stores an empty text.
void RegStrCutInto(int dest, int c, int src, int mode, int32_t start, int32_t length) {
  if (!InFile(dest) || c < 1) return;
  c = std::min(c, kRegCount - dest);
  const int room = 4 * c - 1;
  const uint8_t* s = InFile(src) ? StrAt(src) : nullptr;
  const int len = RegStrLength(src);
  // Both ends are inclusive, so start 3 with length 2 covers 3 and 4, and length 0 covers nothing.
  // 64 bits keep the sum from overflowing.
  const int64_t first = start, last = int64_t(start) + length - 1;
  int out = 0;
  auto take = [&](const uint8_t* p, int k) {
    // A piece is taken whole or not at all, so the character modes do not split a pair at the end
    // of the room.
    if (out + k <= room) {
      std::memcpy(scratch + out, p, k);
      out += k;
    }
  };
  if (mode == 0) {
    for (int i = 0; i < len; i++) {
      if (i >= first && i <= last) take(s + i, 1);
    }
  } else if (mode == 1 || mode == 2 || mode == 0x100 || mode == 0x200) {
    int64_t index = 0, line = 0;
    for (int i = 0; i < len;) {
      int k = CharBytes(s + i, len - i);
      bool in = false;
      if (mode == 0x200) {
        if (k == 1 && s[i] == '\n') {
          line++;
          i += k;
          continue;
        }
        in = line >= first && line <= last;
      } else if (mode == 0x100) {
        in = index >= first && index <= last;
      } else {
        in = i >= first && i + k - 1 <= last;
      }
      if (in) take(s + i, k);
      index++;
      i += k;
    }
  }
  uint8_t* d = StrAt(dest);
  // The result went to scratch first because the destination may overlap the text still being
  // read. Only the text and its NUL are written; later bytes of the destination keep their old
  // values, unlike in RegStrStore.
  std::memcpy(d, scratch, out);
  d[out] = 0;
}

// Doubles each backslash in place, so the text can grow into the registers after it; there is no
// count to hold it back, only the limit below.
void RegStrEscapeIn(int n) {
  if (!InFile(n)) return;
  // At most 4095 bytes of text, and one byte fewer than the file has left, which keeps a place for
  // the NUL.
  const int limit = std::min(4095, kRegBytes - 4 * n - 1);
  const uint8_t* s = StrAt(n);
  const int len = RegStrLength(n);
  int out = 0;
  for (int i = 0; i < len;) {
    int k = CharBytes(s + i, len - i);
    // Only a backslash standing alone is doubled. The same byte value can be the second half of a
    // Shift-JIS pair, and doubling it there would break the character.
    int add = (k == 1 && s[i] == '\\') ? 2 : k;
    if (out + add > limit) break;
    std::memcpy(scratch + out, s + i, k);
    if (add == 2 && k == 1) scratch[out + 1] = '\\';
    out += add;
    i += k;
  }
  uint8_t* d = StrAt(n);
  std::memcpy(d, scratch, out);
  d[out] = 0;
}

// Writes a number as text, padded or cut to a field. The size of width is the field and its sign
// the fill: 42 gives "   42" for 5 and "00042" for -5, while 0 keeps the natural length. A field
// that is too short keeps the last digits, so 12345 in 3 is "345".
void RegNumFormat(char* out, int fullWidth, int width, int radix, int isSigned, int32_t value) {
  std::memset(out, 0, kRegNumTextSize);
  char digits[40];
  int len = 0;
  // The sign is shown only for radix 10 without zero fill. With width -4 the value -1 is taken as
  // 4294967295 and comes out as "7295".
  if (width >= 0 && isSigned && radix == 10) {
    len = std::snprintf(digits, sizeof digits, "%d", value);
  } else {
    if (radix < 2 || radix > 36) radix = 10;
    char rev[40];
    uint32_t v = static_cast<uint32_t>(value);
    // Digits come out lowest first and are reversed afterwards; testing at the end makes 0 yield
    // one digit.
    do {
      uint32_t d = v % static_cast<uint32_t>(radix);
      rev[len++] = char(d < 10 ? '0' + d : 'a' + d - 10);
      v /= static_cast<uint32_t>(radix);
    } while (v);
    for (int i = 0; i < len; i++) digits[i] = rev[len - 1 - i];
    digits[len] = 0;
  }
  // Fields are capped so that a full-width text with its closing pair fits.
  const int maxField = fullWidth == 1 ? (kRegNumTextSize - 2) / 2 - 1 : kRegNumTextSize - 1;
  int64_t field = width > 0 ? int64_t(width) : -int64_t(width);
  field = std::min<int64_t>(field, maxField);
  const char fill = width < 0 ? '0' : ' ';
  char text[kRegNumTextSize];
  int n = 0;
  if (field == 0) {
    n = std::min(len, maxField);
    std::memcpy(text, digits + len - n, n);
  } else if (len >= field) {
    n = int(field);
    std::memcpy(text, digits + len - n, n);  // only the last characters stay
  } else {
    n = int(field);
    std::memset(text, fill, n - len);
    std::memcpy(text + n - len, digits, len);
  }
  if (fullWidth != 1) {
    std::memcpy(out, text, n);
    return;
  }
  uint8_t* o = reinterpret_cast<uint8_t*>(out);
  // Turns each character into its two-byte Shift-JIS form: '0' (0x30) becomes 82 4F and 'a' (0x61)
  // becomes 82 81. Lower case needs an offset one larger because 0x7F is not a valid trail byte.
  for (int i = 0; i < n; i++) {
    char ch = text[i];
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) {
      o[0] = 0x82, o[1] = uint8_t(ch + 0x1F);
    } else if (ch >= 'a' && ch <= 'z') {
      o[0] = 0x82, o[1] = uint8_t(ch + 0x20);
    } else if (ch == '-') {
      o[0] = 0x81, o[1] = 0x7C;
    } else if (ch == ' ') {
      o[0] = 0x81, o[1] = 0x40;
    } else {
      o[0] = 0, o[1] = 0;
    }
    o += 2;
  }
}

namespace {

// The digits printf gives a number for a conversion without flags, width or
// precision: d and i signed, u unsigned, x and X in hexadecimal.
int PlainNumber(char* out, uint8_t conv, int32_t value) {
  char rev[16];
  int n = 0;
  uint32_t v = static_cast<uint32_t>(value);
  const bool negative = (conv == 'd' || conv == 'i') && value < 0;
  // Negating as unsigned also works for INT_MIN: the magnitude is 2147483648, which no int32_t can
  // hold.
  if (negative) v = 0u - v;
  if (conv == 'x' || conv == 'X') {
    const char* digits = conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    do {
      rev[n++] = digits[v & 15u];
      v >>= 4;
    } while (v);
  } else {
    do {
      rev[n++] = char('0' + v % 10u);
      v /= 10u;
    } while (v);
  }
  int len = 0;
  if (negative) out[len++] = '-';
  while (n) out[len++] = rev[--n];
  return len;
}

}  // namespace

// Formats in segments, each being one conversion plus the literal text up to the next '%'. A
// segment whose argument is missing or of the wrong type is dropped with its literal text:
// "a%db%sc" with 5 and an unusable argument gives "a5b". Output is cut at kRegPrintfSize - 1
// bytes, and the initial clearing supplies the terminator.
void RegPrintfFormat(char* out, const char* format, const RegPrintfArg* args, int count) {
  std::memset(out, 0, kRegPrintfSize);
  const uint8_t* f = reinterpret_cast<const uint8_t*>(format);
  int used = 0, next = 0;
  auto append = [&](const char* text, int n) {
    n = std::min(n, kRegPrintfSize - 1 - used);
    if (n > 0) std::memcpy(out + used, text, n);
    if (n > 0) used += n;
  };
  // Literal text from p up to the next '%' (pairs whole); returns its end.
  auto literal = [&](const uint8_t* p) {
    const uint8_t* q = p;
    while (*q && *q != '%') q += (platform::IsSjisLeadByte(*q) && q[1]) ? 2 : 1;
    return q;
  };
  const uint8_t* end = literal(f);
  append(format, int(end - f));
  const uint8_t* p = end;
  while (*p == '%') {
    const uint8_t* q = p + 1;
    if (*q == 0) break;  // a '%' at the very end is dropped
    if (*q == '%') {
      const uint8_t* e = literal(q + 1);
      append("%", 1);
      append(reinterpret_cast<const char*>(q + 1), int(e - q - 1));
      p = e;
      continue;
    }
    // The conversion is rebuilt piece by piece, so printf sees only what was checked here. Flags
    // are accepted in the order '-', '#', '0'; in "%0-5d" the '-' is therefore taken for the
    // conversion and the segment is dropped.
    char spec[32];
    int sl = 0;
    spec[sl++] = '%';
    if (*q == '-') spec[sl++] = char(*q++);
    if (*q == '#') spec[sl++] = char(*q++);
    if (*q == '0') spec[sl++] = char(*q++);
    bool valid = true;
    auto number = [&]() {  // a digit 1-9 and further digits, capped
      int v = 0;
      while (*q >= '0' && *q <= '9') {
        // Capping at every digit keeps a long run of digits from overflowing v and limits the
        // field printf will produce.
        v = std::min(v * 10 + (*q - '0'), kRegPrintfSize);
        q++;
      }
      sl += std::snprintf(spec + sl, sizeof spec - sl, "%d", v);
    };
    if (*q >= '1' && *q <= '9') number();
    if (*q == '.') {
      spec[sl++] = '.';
      q++;
      if (*q >= '1' && *q <= '9') number();
    }
    const uint8_t conv = *q;
    const bool isInt = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X' ||
                       conv == 'c';
    if (!isInt && conv != 's') valid = false;
    // At the end of the text conv is the NUL itself, and stepping past it would read beyond the
    // format.
    const uint8_t* e = literal(conv ? q + 1 : q);
    if (!valid) {  // the segment is dropped and no argument is used
      p = e;
      continue;
    }
    const RegPrintfArg* arg = next < count ? &args[next] : nullptr;
    // Counted even when the argument does not fit, so later conversions keep their own arguments.
    next++;
    // Numbers also carry a text form, so %s accepts them; a string has no number and fails every
    // other conversion.
    bool fits = arg && arg->usable && (conv == 's' ? arg->text != nullptr : arg->isNumber);
    if (fits && sl == 1 && conv == 's') {
      // A plain %s is its text (cut to the piece's room) and its literal text.
      const int n = int(strnlen(arg->text, kRegPrintfSize - 1));
      append(arg->text, n);
      append(reinterpret_cast<const char*>(q + 1), std::min(int(e - q - 1), kRegPrintfSize - 1 - n));
    } else if (fits && sl == 1 && conv != 'c') {
      // A plain number is what printf writes for it, without the call.
      char digits[16];
      const int n = PlainNumber(digits, conv, arg->number);
      append(digits, n);
      append(reinterpret_cast<const char*>(q + 1), std::min(int(e - q - 1), kRegPrintfSize - 1 - n));
    } else if (fits) {
      spec[sl++] = char(conv);
      spec[sl] = 0;
      char piece[kRegPrintfSize];
      int n;
      if (conv == 's') {
        n = std::snprintf(piece, sizeof piece, spec, arg->text);
      } else if (conv == 'd' || conv == 'i' || conv == 'c') {
        n = std::snprintf(piece, sizeof piece, spec, arg->number);
      } else {
        n = std::snprintf(piece, sizeof piece, spec, static_cast<unsigned>(arg->number));
      }
      // snprintf returns the length the full text would have had, which can exceed the buffer, or
      // a negative value on failure.
      n = std::clamp(n, 0, kRegPrintfSize - 1);
      // The segment is its conversion and its literal text, collected as a
      // string: a NUL from %c ends it.
      int shown = int(strnlen(piece, n));
      append(piece, shown);
      if (shown == n) {
        int lit = std::min(int(e - q - 1), kRegPrintfSize - 1 - n);
        append(reinterpret_cast<const char*>(q + 1), lit);
      }
    }
    p = e;
  }
}

int32_t RegFloatToInt(double v) {
  // The limits allow for truncation: -2147483648.9 still becomes INT_MIN. Writing the test negated
  // sends NaN, for which every comparison is false, to INT_MIN as well.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v);
}

// Takes both sides as raw 32-bit words, with flags saying whether each holds float bits, and
// returns a word in the destination's form. Adding integer 2 to a float 1.5 gives 0x40600000, the
// bits of 3.5. Bit operations and remainders first truncate floats to integers.
uint32_t RegCalcApply(int op, uint32_t a, int destFloat, uint32_t b, int srcFloat) {
  const bool anyFloat = destFloat || srcFloat;
  const double da = destFloat ? double(AsFloat(a)) : double(int32_t(a));
  const double db = srcFloat ? double(AsFloat(b)) : double(int32_t(b));
  const int32_t ia = destFloat ? RegFloatToInt(da) : int32_t(a);
  const int32_t ib = srcFloat ? RegFloatToInt(db) : int32_t(b);
  // Integer results go into a float destination as signed values, except
  // the unsigned ones of 0x22 and 0x23.
  auto fromInt = [&](int32_t r, bool asUnsigned) -> uint32_t {
    if (!destFloat) return uint32_t(r);
    return FloatBits(asUnsigned ? float(uint32_t(r)) : float(r));
  };
  auto fromDouble = [&](double r) -> uint32_t {
    return destFloat ? FloatBits(float(r)) : uint32_t(RegFloatToInt(r));
  };
  switch (op & 0xFF) {
    case 0x00:
      // When both sides have the same form the word is passed on bit for bit, without a
      // conversion.
      if (destFloat) return srcFloat ? b : FloatBits(float(int32_t(b)));
      return srcFloat ? uint32_t(RegFloatToInt(db)) : b;
    case 0x01: return fromInt(ia | ib, false);
    case 0x02: return fromInt(ia & ~ib, false);
    case 0x03: return fromInt(ia & ib, false);
    case 0x04: return fromInt(ia ^ ib, false);
    case 0x10: return anyFloat ? fromDouble(da + db) : uint32_t(IntAdd(ia, ib));
    case 0x11: return anyFloat ? fromDouble(da - db) : uint32_t(IntSub(ia, ib));
    case 0x12: return anyFloat ? fromDouble(da * db) : uint32_t(IntMul(ia, ib));
    // With a float on either side, dividing by zero gives infinity or NaN, which an integer
    // destination receives as INT_MIN; between integers it gives 0.
    case 0x13: return anyFloat ? fromDouble(da / db) : uint32_t(IntDiv(ia, ib));
    case 0x14: return fromInt(IntMod(ia, ib), false);
    case 0x22: return fromInt(IntMul(ia, ib), true);
    case 0x23: return fromInt(ib == 0 ? 0 : int32_t(uint32_t(ia) / uint32_t(ib)), true);
    case 0x80: {
      int32_t sign;
      if (srcFloat) sign = db > 0 ? 1 : (db == 0 ? 0 : -1);  // NaN counts as negative
      else sign = int32_t(b) > 0 ? 1 : (int32_t(b) == 0 ? 0 : -1);
      return fromInt(sign, false);
    }
    // An unknown operation returns the destination's own word, so storing the result changes
    // nothing.
    default: return a;
  }
}

// ---- Run handlers ----

namespace {

// The difference is taken on signed bytes and may be negative; callers test for greater than zero.
int RemainingOperands(const ArgCursor* c) { return int(int8_t(c->count) - int8_t(c->next)); }

bool IsNumberKind(uint16_t kind) {
  return kind == kOperandInt || kind == kOperandFloat || kind == kOperandReg ||
         kind == kOperandRegFloat || kind == kOperandLocal || kind == kOperandLocalFloat;
}

}  // namespace

ArgCursor* RegSet(ArgCursor* c) {
  int32_t first = 0;
  c = VMgetArgs(c, &first);
  // Takes at most 128 values; they are all collected before the first register is written, so
  // operands that read registers see the old contents.
  int32_t values[128];
  int count = 0;
  while (RemainingOperands(c) > 0 && count < 128) c = VMgetArgs(c, &values[count++]);
  RegSetValues(first, values, count);
  return c;
}

ArgCursor* RegSetStr(ArgCursor* c) {
  int32_t r = 0, count = 0;
  char text[1024];
  text[0] = '\0';
  c = VMgetArgs(c, &r, &count, VMStrArg{text, sizeof text});
  // The store copies what follows the text's end too: zeros, as it writes
  // them past a shorter buffer.
  RegStrStore(r, count, text, int(std::strlen(text)) + 1);
  return c;
}

ArgCursor* RegSetNum(ArgCursor* c) {
  int32_t r = 0, count = 0, fullWidth = 0, width = 0, radix = 10, isSigned = 0, value = 0;
  c = VMgetArgs(c, &r, &count, &fullWidth, &width, &radix, &isSigned, &value);
  char text[kRegNumTextSize];
  RegNumFormat(text, fullWidth, width, radix, isSigned, value);
  RegStrStore(r, count, text, sizeof text);
  return c;
}

ArgCursor* RegPrintf(ArgCursor* c) {
  int32_t r = 0, count = 0;
  // Static buffers keep about 17 KB off the stack. Each call reuses them, and the text pointers in
  // args point into them until formatting is done.
  static char format[1024];
  static char texts[16][1024];
  format[0] = '\0';
  c = VMgetArgs(c, &r, &count, VMStrArg{format, sizeof format});
  RegPrintfArg args[16] = {};
  int n = 0;
  while (n < 16 && RemainingOperands(c) > 0) {
    // One operand is needed in up to three forms, so the cursor is copied before the raw read
    // moves it on; the copies then read the same operand as integer and as text.
    ArgCursor asInt = *c, asText = *c;
    VMInsn cell{};
    VMgetRaw(c, &cell);
    RegPrintfArg& a = args[n];
    texts[n][0] = 0;
    if (IsNumberKind(cell.opcode)) {
      a.usable = 1;
      a.isNumber = 1;
      VMgetInt(&asInt, &a.number);
      VMgetStr(&asText, texts[n], sizeof texts[n]);
      a.text = texts[n];
    } else if (cell.opcode == kOperandString) {
      a.usable = 1;
      VMgetStr(&asText, texts[n], sizeof texts[n]);
      a.text = texts[n];
    }
    // An operand of another kind still takes its place, as an unusable entry, so the arguments
    // after it are not shifted.
    n++;
  }
  char out[kRegPrintfSize];
  RegPrintfFormat(out, format, args, n);
  RegStrStore(r, count, out, sizeof out);
  return c;
}

ArgCursor* RegCopy(ArgCursor* c) {
  int32_t d = 0, s = 0, n = 0;
  c = VMgetArgs(c, &d, &s, &n);
  RegCopyRange(d, s, n);
  return c;
}

ArgCursor* RegFill(ArgCursor* c) {
  int32_t d = 0, n = 0, value = 0;
  c = VMgetArgs(c, &d, &n, &value);
  RegFillRange(d, n, value);
  return c;
}

ArgCursor* RegStrLen(ArgCursor* c) {
  // -1 lies outside the file, so an operand that is not filled in makes the command do nothing.
  int32_t r = -1, s = -1;
  c = VMgetArgs(c, &r, &s);
  RegStrLenInto(r, s);
  return c;
}

ArgCursor* RegStrCut(ArgCursor* c) {
  int32_t d = 0, count = 0, s = 0, mode = 0, start = 0, length = 0;
  c = VMgetArgs(c, &d, &count, &s, &mode, &start, &length);
  RegStrCutInto(d, count, s, mode, start, length);
  return c;
}

ArgCursor* RegStrEsc(ArgCursor* c) {
  int32_t r = -1;
  c = VMgetArgs(c, &r);
  RegStrEscapeIn(r);
  return c;
}

// Stores one of the engine's directories as text. The top bit of the code asks for UTF-16 and the
// bits from 8 up choose the directory, so 0x80000100 is ProgramDir in UTF-16. The low byte matters
// only for 0x400.
ArgCursor* RegSetPath(ArgCursor* c) {
  int32_t r = 0, count = 0, code = 0;
  c = VMgetArgs(c, &r, &count, &code);
  const uint32_t word = uint32_t(code);
  const SysPath* path;
  switch (word & 0x7FFFFF00u) {
    case 0x000: path = &ModuleDir; break;
    case 0x100: path = &ProgramDir; break;
    case 0x300: path = &FileBaseDir; break;
    case 0x200: path = &InstallDir; break;
    case 0x400:
      if ((word & 0xFF) != 0) return c;  // only alternate directory 0 exists
      path = &FileAltDir;
      break;
    default: return c;
  }
  char text[1024] = {};
  if (word & 0x80000000u) {
    // UTF-16 as its bytes, low byte first, with a two-byte end.
    size_t bytes = std::min(path->wide.size() * 2, sizeof text - 2);
    std::memcpy(text, path->wide.data(), bytes);
  } else {
    std::memcpy(text, path->ansi.data(), std::min(path->ansi.size(), sizeof text - 1));
  }
  RegStrStore(r, count, text, sizeof text);
  return c;
}

// Copies part of a data file into dest and returns the number of bytes, 0 on failure. A count
// below 1 means up to the file's end. For a 100-byte file, offset 90, count 20 and capacity 64
// copy 10 bytes. No terminator is added, and the rest of dest stays as it was.
int RegDataLoad(uint8_t* dest, int32_t count, const char* name, int32_t offset, int32_t capacity) {
  char path[260] = {};
  uint32_t info = 0;
  if (!FileMakePath(path, sizeof path, &info, name, "Dat", 0x10100)) {
    DebugPrintf(-1, 0x1000, "Data Load Error:[%s]\n", path);
    return 0;
  }
  uint32_t size = 0;
  uint8_t* data = FileReadAlloc(path, 1, 0, 0, &size, 0, 0);
  if (!data) {
    DebugPrintf(-1, 0x1000, "Data Load Error:[%s]\n", path);
    return 0;
  }
  // Only bytes of the file, from a start inside it, into the room given.
  int64_t start = offset, end = int64_t(size);
  int64_t n = 0;
  if (start >= 0 && start <= end) {
    n = end - start;
    if (count >= 1) n = std::min<int64_t>(n, count);
    n = std::min<int64_t>(n, std::max(capacity, 0));
    if (n > 0) std::memcpy(dest, data + start, size_t(n));
  }
  FileFree(data);
  return int(n);
}

ArgCursor* RegLoad(ArgCursor* c) {
  int32_t r = 0, count = 0;
  char name[260] = {};
  c = VMgetArgs(c, &r, &count, VMStrArg{name, sizeof name});
  if (!InFile(r)) return c;
  // A count of 0 or less loads the whole file, as far as the register file goes.
  int64_t bytes = int64_t(count) * 4;
  int32_t room = kRegBytes - 4 * r;
  RegDataLoad(StrAt(r), bytes >= 1 ? int32_t(std::min<int64_t>(bytes, room)) : 0, name, 0, room);
  return c;
}

namespace {

// Where a RegCalc side lives: kind 0 register, 1 work word of the running
// task's character, 2 local of the running task, 3 the operand itself.
// Null for kind 3 and for a number outside its table.
int32_t* CalcSlot(int kind, int32_t n) {
  switch (kind) {
    case 0: return RegSlot(n);
    // Without a current character there is no work word: reading then gives 0 and storing is left
    // out.
    case 1: return (CurChr && n >= 0 && n < 4) ? &CurChr->work[n] : nullptr;
    case 2: return LocalVarSlot(CurTask, n);
    default: return nullptr;
  }
}

}  // namespace

// The mode packs everything: bits 0-7 the operation, 16-19 the source kind, 20 source float, 24-27
// the destination kind, 28 destination float. Mode 0x10030010 adds the operand s itself to a float
// register, so s = 2 turns 1.5 into 3.5.
ArgCursor* RegCalc(ArgCursor* c) {
  int32_t d = 0, s = 0, mode = 0;
  c = VMgetArgs(c, &d, &s, &mode);
  const int op = mode & 0xFF;
  const int srcKind = (mode >> 16) & 0xF, destKind = (mode >> 24) & 0xF;
  const int srcFloat = (mode >> 20) & 1, destFloat = (mode >> 28) & 1;
  if (srcKind > 3 || destKind > 3) return c;  // no such place: the command does nothing
  uint32_t b;
  if (srcKind == 3) {
    // An immediate operand is converted by value, whereas a slot's word below already holds float
    // bits and is taken as it is.
    b = srcFloat ? FloatBits(float(s)) : uint32_t(s);
  } else {
    const int32_t* slot = CalcSlot(srcKind, s);
    b = slot ? uint32_t(*slot) : 0;  // outside its table a side reads 0
  }
  int32_t* dest = CalcSlot(destKind, d);
  uint32_t a;
  if (destKind == 3) a = destFloat ? FloatBits(float(d)) : uint32_t(d);
  else a = dest ? uint32_t(*dest) : 0;
  uint32_t result = RegCalcApply(op, a, destFloat, b, srcFloat);
  // An immediate destination has no slot, so its result is dropped.
  if (dest) *dest = int32_t(result);
  return c;
}

// Attaches the handlers by command name, where OpBindCommands uses opcodes, so each string has to
// match its name in the command table.
void RegBindCommands() {
  CmdBindRun("RegSet", RegSet);
  CmdBindRun("RegSetStr", RegSetStr);
  CmdBindRun("RegSetPath", RegSetPath);
  CmdBindRun("RegSetNum", RegSetNum);
  CmdBindRun("RegLoad", RegLoad);
  CmdBindRun("RegPrintf", RegPrintf);
  CmdBindRun("RegCopy", RegCopy);
  CmdBindRun("RegFill", RegFill);
  CmdBindRun("RegStrLen", RegStrLen);
  CmdBindRun("RegStrCut", RegStrCut);
  CmdBindRun("RegStrEsc", RegStrEsc);
  CmdBindRun("RegCalc", RegCalc);
}
