// The "Dat" text reader of the data tables: field lists and records. It
// only reads its text and writes its own block, so the fuzz target takes it alone.
#include <cstdlib>
#include <cstring>

#include "graphics/tables.h"
#include "files/text_numbers.h"
#include "platform/shift_jis.h"
#include "sim/data_tables.h"

namespace {

void Put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
void PutFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// One character forward, a Shift-JIS pair taken whole.
const char* NextChar(const char* p, const char* end) {
  return (platform::IsSjisLeadByte(*p) && p + 1 < end) ? p + 2 : p + 1;
}

// A decimal floating-point number; false when none starts at p.
bool ReadFloat(const char*& p, const char* end, float* out) {
  const char* q = p;
  if (q < end && (*q == '+' || *q == '-')) ++q;
  const char* digits = q;
  while (q < end && *q >= '0' && *q <= '9') ++q;
  bool any = q > digits;
  if (q < end && *q == '.') {
    const char* frac = ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    any = any || q > frac;
  }
  if (!any) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    if (e < end && *e >= '0' && *e <= '9') {
      while (e < end && *e >= '0' && *e <= '9') ++e;
      q = e;
    }
  }
  char buf[64];
  const size_t n = static_cast<size_t>(q - p) < sizeof buf - 1 ? static_cast<size_t>(q - p) : sizeof buf - 1;
  std::memcpy(buf, p, n);
  buf[n] = 0;
  *out = std::strtof(buf, nullptr);
  p = q;
  return true;
}

// The record store of the loader: grows by kTblGrowRecords records, zero-filled.
struct RecordStore {
  uint8_t* data = nullptr;
  int64_t capacity = 0;  // records
  int64_t recordBytes = 0;
  bool failed = false;
  // Room for record r; false (and failed) when the store may not grow.
  bool Reserve(int64_t r, int64_t headerBytes) {
    if (r < capacity) return true;
    if (failed) return false;
    // Steps of 4096 records, but no step of more than 16 MiB for very wide records.
    int64_t step = kTblGrowRecords;
    if (step * recordBytes > (int64_t{1} << 24)) step = recordBytes > 0 ? ((int64_t{1} << 24) + recordBytes - 1) / recordBytes : 1;
    int64_t grown = capacity + step;
    const int64_t limit = (int64_t{kTblMaxBytes} - headerBytes) / (recordBytes > 0 ? recordBytes : 1);
    if (grown > limit) grown = limit;
    if (r >= grown) {
      failed = true;
      return false;
    }
    auto* bigger = static_cast<uint8_t*>(std::realloc(data, static_cast<size_t>(grown * recordBytes + 1)));
    if (!bigger) {
      failed = true;
      return false;
    }
    data = bigger;
    std::memset(data + capacity * recordBytes, 0, static_cast<size_t>((grown - capacity) * recordBytes));
    capacity = grown;
    return true;
  }
  uint8_t* Record(int64_t r) { return data + r * recordBytes; }
};

}  // namespace

int TblParseFields(const char* list, TblField* fields, int max) {
  const char* p = list;
  const char* end = list + std::strlen(list);
  int count = 0;
  int32_t offset = 0;
  auto add = [&](int32_t kind, int32_t words, int32_t bytes) {
    if (count >= max) return false;
    fields[count++] = {kind, words, offset, bytes};
    offset += words;
    return true;
  };
  while (p < end) {
    if (*p != '%') {
      p = NextChar(p, end);
      continue;
    }
    ++p;
    if (p >= end) break;
    if (*p == 'd' || *p == 'D' || *p == 'f' || *p == 'F') {
      if (!add((*p == 'd' || *p == 'D') ? kTblFieldInt : kTblFieldFloat, 1, 4)) return -1;
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      int32_t n = 0;
      TextReadNumber(p, end, &n);
      if (p < end && (*p == 's' || *p == 'S')) {
        if (n < 0 || n > kTblMaxStringBytes) return -1;
        if (!add(kTblFieldString, (n + 3) / 4, n)) return -1;
        ++p;
      }
    }
    // Anything else after '%' defines no field; scanning goes on from it.
  }
  return count;
}

uint8_t* TblParseText(const char* text, uint32_t size, int32_t kind, const TblField* fields, int fieldCount,
                      int32_t d, int32_t* dims, uint32_t* byteSize) {
  if (fieldCount <= 0 || d < 0 || d > kTblMaxDims) return nullptr;
  int64_t recordWords = 0;
  for (int i = 0; i < fieldCount; ++i) recordWords += fields[i].words;
  const int64_t headerBytes = kTblHeaderWords * 4 + int64_t{d} * 4;
  if (recordWords <= 0 || recordWords * 4 > int64_t{kTblMaxBytes} - headerBytes) return nullptr;
  // Padding makes whole runs of P records; P counts the first d-1 sizes.
  int64_t runRecords = 1;
  for (int32_t k = 0; k + 1 < d; ++k) {
    if (dims[k] <= 0) return nullptr;
    runRecords *= dims[k];
    if (runRecords > int64_t{kTblMaxBytes}) return nullptr;
  }
  const char* p = text;
  const char* end = text + size;
  if (const void* nul = std::memchr(text, 0, size)) end = static_cast<const char*>(nul);

  RecordStore store;
  store.recordBytes = recordWords * 4;
  int64_t rec = 0;  // the record being read
  int f = 0;        // its next field
  // Fields f .. last of the record from the previous one (zero in the first).
  auto completeFromPrevious = [&] {
    if (!store.Reserve(rec, headerBytes)) return false;
    if (rec > 0 && f < fieldCount) {
      const int64_t from = int64_t{fields[f].offset} * 4;
      std::memcpy(store.Record(rec) + from, store.Record(rec - 1) + from, static_cast<size_t>(store.recordBytes - from));
    }
    ++rec;
    f = 0;
    return true;
  };
  while (!store.failed) {
    while (p < end && IsBlank(*p)) ++p;
    if (p >= end) {
      if (f > 0 && rec > 0) completeFromPrevious();
      break;
    }
    if (p[0] == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && !IsLineEnd(*p)) p = NextChar(p, end);
      continue;
    }
    const TblField& field = fields[f];
    if (IsLineEnd(*p)) {
      if (f == 0) {
        ++p;  // line ends between records add nothing
        continue;
      }
      if (rec > 0) {
        completeFromPrevious();
        ++p;
        continue;
      }
      // In the first record a line end does not end it: numbers are looked
      // for on the next line, a string at the line end is empty.
      if (field.kind != kTblFieldString) {
        ++p;
        continue;
      }
    }
    if (!store.Reserve(rec, headerBytes)) break;
    uint8_t* cell = store.Record(rec) + int64_t{field.offset} * 4;
    if (*p == '*') {
      // The first record has nothing to repeat: its field stays zero.
      if (rec > 0) std::memcpy(cell, store.Record(rec - 1) + int64_t{field.offset} * 4, field.words * 4u);
      ++p;
    } else if (field.kind == kTblFieldInt) {
      int32_t v = 0;
      if (!TextReadNumber(p, end, &v)) {
        // No number: the value is 0, and whatever stands there up to the
        // next separator is passed over so that reading moves on.
        while (p < end && *p != ',' && !IsBlank(*p) && !IsLineEnd(*p)) p = NextChar(p, end);
      }
      Put32(cell, v);
    } else if (field.kind == kTblFieldFloat) {
      float v = 0.0f;
      if (!ReadFloat(p, end, &v)) {
        while (p < end && *p != ',' && !IsBlank(*p) && !IsLineEnd(*p)) p = NextChar(p, end);
      }
      PutFloat(cell, v);
    } else {
      // A string token, kept as a char[bytes] keeps it: at most bytes - 1
      // bytes and a 0, never half a double-byte character.
      const bool quoted = *p == '"';
      if (quoted) ++p;
      const int64_t room = field.bytes > 0 ? field.bytes - 1 : 0;
      int64_t n = 0;
      bool full = false;
      std::memset(cell, 0, field.words * 4u);
      while (p < end && !IsLineEnd(*p)) {
        if (quoted ? *p == '"' : *p == ',') break;
        if (*p == '\\' && p + 1 < end && !IsLineEnd(p[1])) ++p;
        const char* next = NextChar(p, end);
        const int64_t len = next - p;
        if (!full && n + len <= room) {
          std::memcpy(cell + n, p, static_cast<size_t>(len));
          n += len;
        } else {
          full = true;
        }
        p = next;
      }
      if (quoted && p < end && *p == '"') ++p;
    }
    if (++f == fieldCount) {
      ++rec;
      f = 0;
    }
    while (p < end && IsBlank(*p)) ++p;
    if (p < end && *p == ',') ++p;
  }
  if (store.failed || rec == 0) {
    std::free(store.data);
    return nullptr;
  }
  // Pad with copies of the last record up to whole runs.
  const int64_t padded = (rec + runRecords - 1) / runRecords * runRecords;
  if (padded > (int64_t{kTblMaxBytes} - headerBytes) / store.recordBytes) {
    std::free(store.data);
    return nullptr;
  }
  const int64_t bytes = headerBytes + padded * store.recordBytes;
  auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
  if (!block) {
    std::free(store.data);
    return nullptr;
  }
  uint8_t* records = block + headerBytes;
  std::memcpy(records, store.data, static_cast<size_t>(rec * store.recordBytes));
  for (int64_t r = rec; r < padded; ++r)
    std::memcpy(records + r * store.recordBytes, store.Record(rec - 1), static_cast<size_t>(store.recordBytes));
  std::free(store.data);
  if (d > 0) dims[d - 1] = static_cast<int32_t>(padded / runRecords);
  Put32(block, kind);
  Put32(block + 4, static_cast<int32_t>(store.recordBytes));
  Put32(block + 8, d);
  for (int32_t k = 0; k < d; ++k) Put32(block + 12 + 4 * k, dims[k]);
  *byteSize = static_cast<uint32_t>(bytes);
  return block;
}

