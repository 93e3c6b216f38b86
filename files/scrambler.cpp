/*
 * Scrambles a buffer in place, one 32-bit little-endian word at a time, and undoes it again. The
 * key and tag words are shared globals: a set call makes its word by the mode in force at that
 * moment, so the mode must be chosen first, and a later mode change leaves the word alone.
 * Encoding writes the trailer, then walks from the last word down to the first, and decoding takes
 * the same walk. Both feed the plain word into the running state, so decoding must start from the
 * same key and image length.
 */
#include "files/scrambler.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/byte_order.h"
#include "files/file.h"
#include "files/scrambler_keys.h"
#include "platform/clock.h"

static_assert(kScrambleShift >= 1 && kScrambleShift <= 31, "the shift count must be 1-31");

uint32_t ScrambleKeyMode = 0;
uint32_t ScrambleKey = 0;
uint32_t ScrambleTagMode = 1;
uint32_t ScrambleTag = 0;

namespace {

// The state step shared by both directions, fed with the plain word.
inline void Advance(uint32_t* s, uint32_t* c, uint32_t plain) {
  *s = ((*s - plain) >> kScrambleShift) ^ ((*s + *c) << kScrambleShift);
  *c -= kScrambleStep;
}

uint32_t ClockWord() {
  const int64_t wall = platform::GetClock().WallMs();
  const std::time_t seconds = static_cast<std::time_t>(wall / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const uint32_t ms = static_cast<uint32_t>(wall % 1000);
  const uint32_t fields[] = {static_cast<uint32_t>(utc.tm_year + 1900), static_cast<uint32_t>(utc.tm_mon + 1),
                             static_cast<uint32_t>(utc.tm_wday), static_cast<uint32_t>(utc.tm_mday),
                             static_cast<uint32_t>(utc.tm_hour), static_cast<uint32_t>(utc.tm_min),
                             static_cast<uint32_t>(utc.tm_sec), ms};
  uint32_t h = platform::GetClock().NowMs();
  for (uint32_t f : fields) h = h * kScrambleMultiplier + kScrambleAddend + f;
  return h;
}

uint32_t WordByMode(uint32_t mode, uint32_t value, const char* text) {
  switch (mode) {
    case 0:
      return value;
    case 1:
      return ScrambleHashString(text ? text : "");
    default:
      return ClockWord();
  }
}

}  // namespace

void ScrambleReset() {
  ScrambleKeyMode = 0;
  ScrambleKey = 0;
  ScrambleTagMode = 1;
  ScrambleTag = 0;
}

void ScrambleSetKeyMode(int32_t mode) {
  if (mode >= 0 && mode <= 2) ScrambleKeyMode = static_cast<uint32_t>(mode);
}

void ScrambleSetTagMode(int32_t mode) {
  if (mode >= 0 && mode <= 2) ScrambleTagMode = static_cast<uint32_t>(mode);
}

void ScrambleSetKey(uint32_t value, const char* text) { ScrambleKey = WordByMode(ScrambleKeyMode, value, text); }
void ScrambleSetTag(uint32_t value, const char* text) { ScrambleTag = WordByMode(ScrambleTagMode, value, text); }

uint32_t ScrambleHashString(const char* s) {
  uint32_t h = kScrambleSeed;
  for (int i = 0; i < 12 && s[i]; ++i) {
    // Going through int8_t sign-extends the byte the same way whether char is signed or not: 0x80
    // becomes 0xFFFFFF80.
    uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(s[i])));
    h = x - (x + kScrambleMultiplier) * h + kScrambleAddend;
  }
  return h;
}

uint32_t ScrambleStartupKey() {
  const char* setting = std::getenv("QEX_SCRAMBLE_KEY");
  if (setting && *setting) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(setting, &end, 0);
    // Rejects trailing text, values over 32 bits and a leading minus, which strtoull would accept
    // and negate.
    if (end && *end == 0 && value <= 0xFFFFFFFFull && setting[0] != '-') return static_cast<uint32_t>(value);
  }
  return kScrambleDefaultKey;
}

uint64_t ScrambleImageSize(uint64_t length) { return ((length + 3) & ~uint64_t{3}) + 8; }

int ScrambleEncode(void* buffer, uint32_t capacity, uint32_t* length, int grow) {
  uint32_t plain = *length;
  uint64_t image = ScrambleImageSize(plain);
  if (image > 0xFFFFFFFFull || !buffer) return 0;
  uint32_t p = static_cast<uint32_t>(image);
  if (grow == 1) {
    // buffer is passed by value, so a block that moved would leave the caller with a stale
    // pointer.
    if (!MemReAlloc(kMemReAllocInPlaceOnly | kMemZero, buffer, plain, p)) return 0;
  } else if (capacity < p) {
    return 0;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  // The trailer goes in before the loop because it is scrambled too: for 5 plain bytes its words
  // stand at 8 and 12, and the loop visits 12, 8, 4 and 0.
  StoreLe32(bytes + p - 8, plain);
  StoreLe32(bytes + p - 4, ScrambleTag);
  uint32_t s = ScrambleKey;
  uint32_t c = (p - 4) + ScrambleKey;
  // at is signed and 64 bits wide so that it can step to -4 and end the loop.
  for (int64_t at = static_cast<int64_t>(p) - 4; at >= 0; at -= 4) {
    uint32_t w = LoadLe32(bytes + at);
    StoreLe32(bytes + at, (s ^ w) + c);
    Advance(&s, &c, w);
  }
  *length = p;
  return 1;
}

int ScrambleDecode(void* buffer, uint32_t* length, uint32_t) {
  uint32_t l = *length;
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t s = ScrambleKey;
  uint32_t c = (l - 4) + ScrambleKey;
  for (int64_t at = static_cast<int64_t>(l) - 4; at >= 0; at -= 4) {
    // Undoes (s ^ w) + c in reverse order: subtract c, then xor with s.
    uint32_t w = (LoadLe32(bytes + at) - c) ^ s;
    StoreLe32(bytes + at, w);
    Advance(&s, &c, w);
  }
  if (l < 8) return 0;
  uint32_t plain = LoadLe32(bytes + l - 8);
  // The 64-bit size keeps a wrong length from wrapping: 0xFFFFFFFF gives 0x100000008, where 32
  // bits would give 8.
  if (ScrambleImageSize(plain) != l) return 0;
  *length = plain;
  return 1;
}
