#include "script/lexer.h"

#include <cstring>

#include "script/command_table.h"
#include "script/script_cache.h"
#include "script/tasks.h"

namespace {

// A symbol byte: printable punctuation of a token.
bool IsSymbolByte(uint8_t c) {
  return c != 0 && !ScrIsSpace(c) && !platform::IsSjisLeadByte(c) && !ScrIsWordByte(c);
}

uint8_t Fold(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// Names are found by exact (case-folded) prefix: a hash of the folded bytes per
// name length, chained in table order, so one lookup costs a few probes per
// possible length instead of a walk over all records.
constexpr int kBuckets = 1024;
constexpr int kMaxName = 32;  // names longer than this are never matched by the index

struct CommandIndex {
  bool built = false;
  int maxLen = 0;
  int16_t head[kBuckets];
  int16_t tail[kBuckets];
  int16_t next[kCmdCount + 1];
  uint8_t length[kCmdCount + 1];
};
CommandIndex g_index;

uint32_t StepHash(uint32_t h, uint8_t c) { return h * 31u + Fold(c); }
uint32_t Bucket(uint32_t h, int len) { return (h + static_cast<uint32_t>(len) * 0x9E3779B1u) % kBuckets; }

bool SameFolded(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i)
    if (Fold(static_cast<uint8_t>(a[i])) != Fold(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

}  // namespace

void ScrCommandIndexBuild() {
  CommandIndex& x = g_index;
  for (int i = 0; i < kBuckets; ++i) x.head[i] = x.tail[i] = -1;
  x.maxLen = 0;
  for (int i = 0; CmdTable[i].name; ++i) {
    x.next[i] = -1;
    size_t len = std::strlen(CmdTable[i].name);
    x.length[i] = 0;
    if (len == 0 || len > kMaxName) continue;
    uint32_t h = 0;
    for (size_t k = 0; k < len; ++k) h = StepHash(h, static_cast<uint8_t>(CmdTable[i].name[k]));
    uint32_t b = Bucket(h, static_cast<int>(len));
    x.length[i] = static_cast<uint8_t>(len);
    if (x.tail[b] < 0) x.head[b] = static_cast<int16_t>(i);
    else x.next[x.tail[b]] = static_cast<int16_t>(i);
    x.tail[b] = static_cast<int16_t>(i);
    if (static_cast<int>(len) > x.maxLen) x.maxLen = static_cast<int>(len);
  }
  x.built = true;
}

namespace {

// ScrTokenLen, but counting no further than `cap` bytes: the lookup needs no
// more than the longest name, and long runs of symbols must not make it
// quadratic.
int TokenLenCapped(const char* p, int cap) {
  const uint8_t c = static_cast<uint8_t>(p[0]);
  if (c == 0 || ScrIsSpace(c) || platform::IsSjisLeadByte(c) || ScrIsDigit(c)) return 0;
  int n = 0;
  if (ScrIsLetter(c) || c == '_') {
    n = 1;
    while (n < cap && ScrIsWordByte(static_cast<uint8_t>(p[n]))) ++n;
  } else if (c == '\\' || c == '%') {
    while (n < cap && p[n] != '(' && IsSymbolByte(static_cast<uint8_t>(p[n]))) ++n;
    while (n < cap && ScrIsWordByte(static_cast<uint8_t>(p[n]))) ++n;
  } else {
    while (n < cap && IsSymbolByte(static_cast<uint8_t>(p[n]))) ++n;
  }
  if (n < cap && p[n] == '(') ++n;
  return n;
}

}  // namespace

int ScrTokenLen(const char* p) { return TokenLenCapped(p, 0x7FFFFFFF); }

int ScrIdentLen(const char* p) {
  int n = 0;
  for (;;) {
    const uint8_t c = static_cast<uint8_t>(p[n]);
    if (ScrIsWordByte(c)) ++n;
    else if (ScrIsPair(p + n)) n += 2;
    else return n;
  }
}

int ScrFindCommand(int* record, uint32_t mask, const char* p) {
  if (!g_index.built) ScrCommandIndexBuild();
  const int n = TokenLenCapped(p, g_index.maxLen + 1);
  const int top = n < g_index.maxLen ? n : g_index.maxLen;
  uint32_t prefixHash[kMaxName + 1];
  prefixHash[0] = 0;
  for (int k = 1; k <= top; ++k) prefixHash[k] = StepHash(prefixHash[k - 1], static_cast<uint8_t>(p[k - 1]));
  // Longest first; within one length the first record in table order.
  for (int k = top; k >= 1; --k) {
    for (int i = g_index.head[Bucket(prefixHash[k], k)]; i >= 0; i = g_index.next[i]) {
      if (g_index.length[i] != k || (CmdTable[i].lookupMask & mask) == 0) continue;
      if (!SameFolded(CmdTable[i].name, p, k)) continue;
      if (record) *record = i;
      return 1;
    }
  }
  return 0;
}

int ScrFindSymbol(int32_t* value, int slotId, const char* p) {
  // Scripts have no symbols of their own: only the global table is searched.
  (void)slotId;
  const int n = ScrIdentLen(p);
  int32_t found = 0;
  if (n == 0 || !ScrHashFind(&ScrSymbolTable, p, n, &found)) return 0;
  if (value) *value = found;
  return 1;
}
