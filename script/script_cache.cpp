/*
 * Keeps compiled scripts in a fixed set of numbered slots and loads them on demand. A load first
 * looks for the name among the listed slots; failing that, it takes a free slot or evicts the
 * least recently used one that no task runs. It then reads the compiled file, or compiles the
 * source when that file is missing, older than the source or rejected. Attaching an image to its
 * slot checks it and builds the label hash and code index from it. Callers know slot n by the id
 * -n, and 0 means none.
 */
#include "script/script_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file.h"
#include "files/file_kind.h"
#include "platform/shift_jis.h"
#include "script/command_table.h"
#include "script/compiler.h"
#include "script/lexer.h"
#include "script/script_report.h"
#include "script/tasks.h"

// Slot numbers, not ids, from most to least recently used, ended by 0. The extra element leaves
// room for that 0 when every slot is listed.
int32_t ScrCacheMru[kScrSlotCount + 1];

namespace {

// A slot counts as free while its fileName is empty, so zeroing a slot releases it.
ScrSlot Slots[kScrSlotCount + 1];  // 1-63; 0 unused

uint8_t FoldAscii(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

// Compares n bytes ignoring ASCII letter case; a Shift-JIS pair must match exactly.
bool SameIdent(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    // The second byte of a pair can have the value of an ASCII letter; folding it would make two
    // different characters equal.
    if (platform::IsSjisLeadByte(x)) {
      if (x != y) return false;
      // A lead byte that is the last of the n bytes is compared alone, so nothing past n is read.
      if (i + 1 < n) {
        if (a[i + 1] != b[i + 1]) return false;
        ++i;
      }
      continue;
    }
    if (FoldAscii(x) != FoldAscii(y)) return false;
  }
  return true;
}

// Whole strings, ASCII case ignored, Shift-JIS pairs exact.
bool SameName(const char* a, const char* b) {
  size_t n = std::strlen(a);
  return n == std::strlen(b) && SameIdent(a, b, static_cast<int>(n));
}

// The file-name part (after the last '\', not the trail byte of a pair).
const char* FilePart(const char* name) {
  const char* part = name;
  for (const char* p = name; *p; ++p) {
    // A trail byte can be 0x5C, the code of '\', and must not count as a separator. Testing p[1]
    // keeps a lone lead byte at the end from stepping over the NUL.
    if (platform::IsSjisLeadByte(*p) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '\\') part = p + 1;
  }
  return part;
}

// The name cut at its last '.'.
void CutLastDot(char* out, const char* name) {
  std::strncpy(out, name, kScrNameMax - 1);
  out[kScrNameMax - 1] = '\0';
  // A plain search is enough here: '.' is 0x2E, and Shift-JIS trail bytes start at 0x40.
  char* dot = std::strrchr(out, '.');
  if (dot) *dot = '\0';
}

// The file-name part cut at its first '.'.
void SlotFileName(char* out, const char* name) {
  // "sub\a.b.txt" gives "a" here, while CutLastDot gives "sub\a.b".
  std::strncpy(out, FilePart(name), kScrNameMax - 1);
  out[kScrNameMax - 1] = '\0';
  char* dot = std::strchr(out, '.');
  if (dot) *dot = '\0';
}

// Id -5 gives slot 5; 0, positive ids and ids below -kScrSlotCount give 0, the unused slot.
int SlotNumber(int id) { return (id <= -1 && id >= -kScrSlotCount) ? -id : 0; }

void MruRemove(int slot) {
  int i = 0;
  while (i < kScrSlotCount && ScrCacheMru[i] != slot) {
    if (ScrCacheMru[i] == 0) return;
    ++i;
  }
  if (i == kScrSlotCount) return;
  // Moving the tail down also moves the ending 0, so the list stays without gaps.
  for (; i < kScrSlotCount; ++i) ScrCacheMru[i] = ScrCacheMru[i + 1];
  ScrCacheMru[kScrSlotCount] = 0;
}

void MruToFront(int slot) {
  if (ScrCacheMru[0] == slot) return;  // the usual case: the script that runs
  MruRemove(slot);
  // With the slot taken out, at most kScrSlotCount - 1 numbers remain, so the shift pushes none
  // off the end. Touching 5 in 3, 7, 5 leaves 3, 7 and then gives 5, 3, 7.
  for (int i = kScrSlotCount - 1; i > 0; --i) ScrCacheMru[i] = ScrCacheMru[i - 1];
  ScrCacheMru[0] = slot;
  ScrCacheMru[kScrSlotCount] = 0;
}

// Tells eviction which scripts to pass over, because freeing a slot releases the image its tasks
// are running from.
bool InUseByTask(int id) {
  if (id == 0) return false;
  // The script whose code is executing now must survive the handler that loads.
  if (id == CurScriptId) return true;
  if (ChrTable[kChrMain] && ChrTable[kChrMain]->scriptId == id) return true;
  for (int i = 0; i < RunListCount; ++i) {
    const ChrRec* c = ChrTable[RunList[i]];
    if (c && c->scriptId == id) return true;
  }
  return false;
}

// The hash keeps pointers into the image's string pool, so it must be dropped whenever the image
// is. A label without a pool string is left out and does not fail the build.
int BuildLabelHash(ScrSlot& s) {
  if (!ScrHashInit(&s.labelHash, s.view.labelCount, kScrLabelBuckets)) return 0;
  for (int32_t i = 0; i < s.view.labelCount; ++i) {
    ScrLabelRec l = ScrImageLabel(s.view, i);
    const char* name = ScrImagePoolString(s.view, l.nameOffset);
    if (name) ScrHashAdd(&s.labelHash, name, VMPosFromOffset(l.codeOffset));
  }
  return 1;
}

// The compiled file copied into a new heap block, or null.
uint8_t* ReadCompiled(const char* name, uint32_t* size) {
  char path[kFileNameMax];
  uint32_t info = 0;
  if (!FileMakePath(path, kFileNameMax, &info, name, "ScrBin", 0x10100)) return nullptr;
  uint8_t* data = FileReadAlloc(path, 1, 0, 0, size, 0, 0);
  if (!data) return nullptr;
  uint64_t time = 0;
  uint8_t* image = nullptr;
  if (FileGetTime(&time, path)) {
    // The slot releases its image with std::free, so the bytes move from the file layer's block
    // into a malloc block. An empty file asks for 1 byte, so that null means only a failed
    // allocation.
    image = static_cast<uint8_t*>(std::malloc(*size ? *size : 1));
    if (image) std::memcpy(image, data, *size);
  }
  FileFree(data);
  return image;
}

// An edited script must not run its old compiled form: when both exist, a
// source newer than its compiled file is compiled again. A source inside an
// archive has the archive file's time.
bool SourceIsNewer(const char* name) {
  char compiled[kFileNameMax], source[kFileNameMax];
  uint32_t info = 0;
  if (!FileMakePath(compiled, kFileNameMax, &info, name, "ScrBin", 0x10100)) return false;
  if (!FileMakePath(source, kFileNameMax, &info, name, "Script", 0x10100)) return false;
  uint64_t compiledTime = 0, sourceTime = 0;
  // With either file missing the answer is false, so a compiled file without its source can still
  // be loaded. Equal times also keep the compiled file.
  if (!FileGetTime(&compiledTime, compiled) || !FileGetTime(&sourceTime, source)) return false;
  return sourceTime > compiledTime;
}

// The source text into the slot, NUL-terminated for the compiler.
int LoadSource(ScrSlot& s, const char* name) {
  // The text stays in the slot after compiling, until the slot is freed.
  if (s.source) return 1;
  char path[kFileNameMax];
  uint32_t info = 0;
  if (!FileMakePath(path, kFileNameMax, &info, name, "Script", 0x10100)) return 0;
  uint32_t size = 0;
  uint8_t* data = FileReadAlloc(path, 1, 0, 0, &size, 0, 0);
  if (!data) return 0;
  s.source = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  if (s.source) {
    std::memcpy(s.source, data, size);
    s.source[size] = '\0';
    s.sourceLength = static_cast<int32_t>(size);
  }
  FileFree(data);
  return s.source != nullptr;
}

// "ScrBin\" + the name with its extension replaced by ".qvx".
void WriteCompiled(const char* name, const uint8_t* image, uint32_t size) {
  char base[kScrNameMax];
  CutLastDot(base, name);
  char path[kFileNameMax + 16];
  std::strcpy(path, "ScrBin\\");
  // The 5 bytes held back are the four of ".qvx" and the NUL.
  std::strncat(path, base, sizeof path - std::strlen(path) - 5);
  std::strcat(path, ".qvx");
  FileMakeDirs(path);
  FileWrite(path, image, size);  // a failed write only costs a recompile next time
}

uint8_t* Compile(ScrSlot& s, int id, const char* name, uint32_t* size) {
  if (!LoadSource(s, name)) return nullptr;
  uint8_t* image = nullptr;
  // The total runs on across scripts, so only its change tells whether this one had errors. An
  // image can come back despite errors; it is then run but not written.
  const int32_t errorsBefore = ScrCompileErrorTotal;
  ScrReportSetFile(name);
  const int compiled = ScrCompileImage(id, s.source, s.sourceLength, &image, size);
  ScrReportSetFile(nullptr);
  if (!compiled) return nullptr;
  // Checked before writing, so an image that fails the check does not reach the disk.
  if (!ScrImageCheck(image, *size, CmdTableHash(), nullptr)) {
    std::fprintf(stderr, "%s: the compiler made an image that does not load; the script is not run\n", name);
    std::free(image);
    return nullptr;
  }
  // A script with compile errors is not kept compiled: the next run compiles
  // it again and shows its errors again.
  if (ScrCompileErrorTotal == errorsBefore) WriteCompiled(name, image, *size);
  return image;
}

}  // namespace

// Folds exactly as SameIdent compares, pairs untouched, so names that compare equal land in the
// same bucket. Only the first kScrNameMax bytes count; longer names that share them collide and
// are told apart by the full comparison.
uint32_t ScrHashFolded(const char* bytes, int length) {
  char folded[kScrNameMax];
  if (length > kScrNameMax) length = kScrNameMax;
  for (int i = 0; i < length; ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    folded[i] = static_cast<char>(FoldAscii(b));
    if (platform::IsSjisLeadByte(b) && i + 1 < length) {
      folded[i + 1] = bytes[i + 1];
      ++i;
    }
  }
  return ScrHash(folded, length);
}

// Frees the old contents first, so the table must be zeroed or already in use. A capacity of 0
// still succeeds: adding is then refused and every search misses.
int ScrHashInit(ScrHashTbl* t, int capacity, int bucketCount) {
  ScrHashFree(t);
  if (capacity >= 1) {
    t->entries = static_cast<ScrHashEntry*>(std::calloc(static_cast<size_t>(capacity), sizeof(ScrHashEntry)));
    if (!t->entries) return 0;
    t->capacity = capacity;
  }
  if (bucketCount >= 1) {
    t->buckets = static_cast<int32_t*>(std::malloc(static_cast<size_t>(bucketCount) * sizeof(int32_t)));
    if (!t->buckets) {
      ScrHashFree(t);
      return 0;
    }
    // Entry 0 is a valid index, so -1 marks the end of a chain.
    for (int i = 0; i < bucketCount; ++i) t->buckets[i] = -1;
    t->bucketCount = bucketCount;
  }
  return 1;
}

int ScrHashAdd(ScrHashTbl* t, const char* name, int32_t value) {
  if (!t || !name || !t->entries || !t->buckets || t->count >= t->capacity) return 0;
  int length = ScrIdentLen(name);
  uint32_t b = ScrHashFolded(name, length) % static_cast<uint32_t>(t->bucketCount);
  ScrHashEntry& e = t->entries[t->count];
  // The new entry goes to the head of its chain: with 5 entries and a bucket holding 2, entry 5
  // gets next 2 and the bucket becomes 5. Of two equal names the later one is therefore found
  // first.
  e.next = t->buckets[b];
  e.length = length;
  // Not copied; the text must outlive the table.
  e.name = name;
  e.value = value;
  t->buckets[b] = t->count++;
  return 1;
}

// The name needs no NUL, as length bounds it. A null value pointer just asks whether the name
// exists.
int ScrHashFind(const ScrHashTbl* t, const char* name, int length, int32_t* value) {
  if (!t || !name || !t->buckets) return 0;
  uint32_t b = ScrHashFolded(name, length) % static_cast<uint32_t>(t->bucketCount);
  for (int32_t i = t->buckets[b]; i >= 0; i = t->entries[i].next) {
    const ScrHashEntry& e = t->entries[i];
    if (e.length == length && SameIdent(e.name, name, length)) {
      if (value) *value = e.value;
      return 1;
    }
  }
  return 0;
}

void ScrHashFree(ScrHashTbl* t) {
  if (!t) return;
  std::free(t->entries);
  std::free(t->buckets);
  *t = ScrHashTbl{};
}

ScrSlot* ScrSlotGet(int id) {
  int n = SlotNumber(id);
  return n ? &Slots[n] : nullptr;
}

// Also null for a slot that is registered but has no image yet, as during a compile.
ScrSlot* ScrSlotLoaded(int id) {
  ScrSlot* s = ScrSlotGet(id);
  return (s && s->image) ? s : nullptr;
}

VMInsn ScrCell(const ScrSlot* slot, VMPos pos) { return ScrImageCell(slot->view, VMPosCell(pos)); }

int ScrSlotFind(const char* name) {
  if (!name) return 0;
  char want[kScrNameMax];
  CutLastDot(want, name);
  // The whole path the script was loaded by: "sub\x" and "x" are two scripts.
  char have[kScrNameMax];
  // Names are compared without their last extension and ignoring ASCII case, so "sub\X.a" finds
  // "sub\x.b".
  for (int i = 0; i < kScrSlotCount && ScrCacheMru[i]; ++i) {
    CutLastDot(have, Slots[ScrCacheMru[i]].loadedName);
    if (SameName(have, want)) return -ScrCacheMru[i];
  }
  return 0;
}

// Id 0 takes the lowest free slot and returns 0 when there is none; another id names the slot to
// use. Either way the slot becomes the most recently used.
int ScrSlotRegister(int id, const char* name) {
  int n = 0;
  if (id == 0) {
    for (int i = 1; i <= kScrSlotCount && !n; ++i) {
      if (!Slots[i].fileName[0]) n = i;
    }
  } else {
    n = SlotNumber(id);
  }
  if (!n) return 0;
  ScrSlot& s = Slots[n];
  char want[kScrNameMax], have[kScrNameMax];
  CutLastDot(want, name);
  CutLastDot(have, s.loadedName);
  // A name differing only in case or extension leaves the stored spelling as it was; ScrSlotTouch
  // compares against that spelling exactly.
  if (!s.fileName[0] || !SameName(have, want)) {
    SlotFileName(s.fileName, name);
    std::strncpy(s.loadedName, name, kScrNameMax - 1);
    s.loadedName[kScrNameMax - 1] = '\0';
  }
  MruToFront(n);
  return -n;
}

int ScrSlotTouch(int id, const char* name) {
  const ScrSlot* s = ScrSlotLoaded(id);
  if (!s || !name || std::strcmp(s->loadedName, name) != 0) return 0;
  MruToFront(SlotNumber(id));
  return id;
}

// Finds a loaded script from the first length bytes of its name. The hinted slot wins if it
// matches, even when others do too; without it the match must be unique.
int ScrSlotFindCut(int hint, const char* cut, int length) {
  auto begins = [&](int n) { return Slots[n].image && std::strncmp(Slots[n].loadedName, cut, length) == 0; };
  int found = SlotNumber(hint);
  if (!found || !begins(found)) {
    found = 0;
    for (int n = 1; n <= kScrSlotCount; ++n) {
      if (!begins(n)) continue;
      if (found) return 0;  // two scripts share the kept bytes: neither is sure
      found = n;
    }
    if (!found) return 0;
  }
  MruToFront(found);
  return -found;
}

// Returns 0 both when a free slot exists and when every slot is in use by a task. ScrLoad passes
// that 0 to ScrSlotRegister, which takes the free slot or fails.
int ScrSlotEvictable() {
  for (int i = 1; i <= kScrSlotCount; ++i) {
    if (!Slots[i].fileName[0]) return 0;
  }
  int last = 0;
  while (last < kScrSlotCount && ScrCacheMru[last]) ++last;
  for (int i = last - 1; i >= 0; --i) {
    if (!InUseByTask(-ScrCacheMru[i])) return -ScrCacheMru[i];
  }
  return 0;
}

// Does not ask whether a task still runs the script; ScrLoad relies on ScrSlotEvictable for that.
int ScrSlotFree(int id) {
  int n = SlotNumber(id);
  if (!n) return 0;
  ScrSlot& s = Slots[n];
  std::free(s.source);
  std::free(s.image);
  ScrHashFree(&s.labelHash);
  ScrCodeIndexFree(&s.index);
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  MruRemove(n);
  return id;
}

int ScrLoad(const char* name) {
  if (!name || std::strlen(name) >= kScrNameMax) return 0;
  char fileName[kScrNameMax];
  SlotFileName(fileName, name);
  if (!fileName[0]) return 0;  // would register as a free slot
  int found = ScrSlotFind(name);
  // A script already in a slot is returned as it is, without looking at the files' times again.
  if (found) return ScrSlotRegister(found, name);

  int evict = ScrSlotEvictable();
  if (evict) ScrSlotFree(evict);
  int id = ScrSlotRegister(evict, name);
  if (!id) return 0;
  ScrSlot& s = *ScrSlotGet(id);
  uint32_t size = 0;
  uint8_t* image = SourceIsNewer(name) ? nullptr : ReadCompiled(name, &size);
  // Another table's file, or one that is not whole, is compiled again instead.
  if (image && ScrSlotAttachImage(id, image, size)) return id;
  image = Compile(s, id, name, &size);
  if (!image || !ScrSlotAttachImage(id, image, size)) {
    // Otherwise the name would stay registered without an image, and the next load would find it
    // and report success.
    ScrSlotFree(id);
    return 0;
  }
  return id;
}

// Takes ownership of image in every case: it is freed on failure, even for a bad id. On failure
// the slot stays registered and keeps its source.
int ScrSlotAttachImage(int id, uint8_t* image, uint32_t size) {
  ScrSlot* s = ScrSlotGet(id);
  if (!s) {
    std::free(image);
    return 0;
  }
  std::free(s->image);
  ScrHashFree(&s->labelHash);
  ScrCodeIndexFree(&s->index);
  static uint32_t stamps = 0;  // never reset, so that no two images share one
  s->imageStamp = ++stamps;
  s->image = image;
  s->imageSize = size;
  // The order matters: the check fills the view that the label hash and the code index are built
  // from.
  if (!ScrImageCheck(image, size, CmdTableHash(), &s->view) || !BuildLabelHash(*s) ||
      !ScrCodeIndexBuild(&s->index, s->view)) {
    ScrHashFree(&s->labelHash);
    std::free(s->image);
    s->image = nullptr;
    s->imageSize = 0;
    s->view = ScrImageView{};
    return 0;
  }
  return 1;
}

// Empties every slot, including those whose scripts tasks are still using.
void ScrCacheReset() {
  for (int i = 1; i <= kScrSlotCount; ++i) ScrSlotFree(-i);
  std::memset(ScrCacheMru, 0, sizeof ScrCacheMru);
}
