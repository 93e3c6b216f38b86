#include "saves/global_save.h"

#include <cstring>

#include "files/byte_order.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "saves/save_slots.h"
#include "script/interpreter.h"
#include "script/registers.h"

GlobalSaveData GlobalSave;
int32_t GblWriteEnable = 0;

namespace {

int32_t GblDirty = 0;  // a change made while writing was enabled is not on disk yet

// The global file: a scrambled 20-byte header (time, magic) that becomes 28
// bytes with the scrambler's trailer, then the four arrays stored plain.
constexpr uint32_t kHeaderPlain = 20;
constexpr uint32_t kHeaderImage = 28;
constexpr uint32_t kMagicAt = 12;
constexpr uint32_t kReadBitsAt = 28;
constexpr uint32_t kFlagsAt = kReadBitsAt + kReadBitWords * 4;
constexpr uint32_t kValuesAt = kFlagsAt + kGblFlagWords * 4;
constexpr uint32_t kChoicesAt = kValuesAt + kGblValueCount * 4;
static_assert(kFlagsAt == 6028 && kValuesAt == 6428 && kChoicesAt == 8028);
static_assert(kChoicesAt + kChoiceRecCount * 8 == kGlobalFileSize);

bool FlagInRange(int flag) { return flag >= 0 && flag < kGblFlagCount; }
bool ValueInRange(int n) { return n >= 0 && n < kGblValueCount; }

// Sets or clears one bit of a word table; true when it changed.
bool ChangeBit(uint32_t* words, int n, bool on) {
  uint32_t bit = 1u << (n % 32);
  uint32_t& w = words[n / 32];
  uint32_t was = w;
  w = on ? (w | bit) : (w & ~bit);
  return w != was;
}

}  // namespace

int GlobalFileEncode(uint8_t* image) {
  std::memset(image, 0, kGlobalFileSize);
  SaveTime now{};
  SaveTimeNow(&now);
  const uint16_t stamp[6] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  for (int i = 0; i < 6; ++i) StoreLe16(image + 2 * i, stamp[i]);
  std::memcpy(image + kMagicAt, SaveNameSets[0].magic, 8);
  // The header keeps the scrambler's current tag: only slot files draw a new one.
  uint32_t length = kHeaderPlain;
  if (!ScrambleEncode(image, kHeaderImage, &length, 0)) return 0;
  for (int i = 0; i < kReadBitWords; ++i) StoreLe32(image + kReadBitsAt + 4 * i, GlobalSave.readBits[i]);
  for (int i = 0; i < kGblFlagWords; ++i) StoreLe32(image + kFlagsAt + 4 * i, GlobalSave.flags[i]);
  for (int i = 0; i < kGblValueCount; ++i)
    StoreLe32(image + kValuesAt + 4 * i, static_cast<uint32_t>(GlobalSave.values[i]));
  for (int i = 0; i < kChoiceRecCount; ++i) {
    StoreLe32(image + kChoicesAt + 8 * i, GlobalSave.choices[i].page);
    StoreLe32(image + kChoicesAt + 8 * i + 4, GlobalSave.choices[i].mask);
  }
  return 1;
}

int GlobalFileDecode(uint8_t* image, uint32_t size) {
  if (size != kGlobalFileSize) return 0;
  uint32_t length = kHeaderImage;
  if (!ScrambleDecode(image, &length) || length != kHeaderPlain) return 0;
  if (std::memcmp(image + kMagicAt, SaveNameSets[0].magic, 8) != 0) return 0;
  for (int i = 0; i < kReadBitWords; ++i) GlobalSave.readBits[i] = LoadLe32(image + kReadBitsAt + 4 * i);
  for (int i = 0; i < kGblFlagWords; ++i) GlobalSave.flags[i] = LoadLe32(image + kFlagsAt + 4 * i);
  for (int i = 0; i < kGblValueCount; ++i)
    GlobalSave.values[i] = static_cast<int32_t>(LoadLe32(image + kValuesAt + 4 * i));
  for (int i = 0; i < kChoiceRecCount; ++i) {
    GlobalSave.choices[i].page = LoadLe32(image + kChoicesAt + 8 * i);
    GlobalSave.choices[i].mask = LoadLe32(image + kChoicesAt + 8 * i + 4);
  }
  return 1;
}

int IGblRead() {
  char path[kSavePathMax];
  if (!IFilePath(path, nullptr, kSlotGlobal, 0)) return 0;
  // One byte more than the file holds, so a longer file shows as the wrong size.
  static uint8_t image[kGlobalFileSize + 1];
  uint32_t size = 0;
  FileReadTo(path, 1, 0, 0, image, sizeof image, &size, 0, 0);
  return GlobalFileDecode(image, size);
}

int IGblWrite() {
  if (!GblWriteEnable) return 0;
  char path[kSavePathMax];
  if (!IFilePath(path, nullptr, kSlotGlobal, 1)) return 0;
  static uint8_t image[kGlobalFileSize];
  if (!GlobalFileEncode(image)) return 0;
  return FileWrite(path, image, kGlobalFileSize);
}

void IGblChanged() {
  if (GblWriteEnable) GblDirty = 1;
}

int IGblFlush() {
  if (!GblDirty) return 0;
  // One attempt per batch of changes: a failed write is retried with the next change.
  GblDirty = 0;
  return IGblWrite();
}

int IGblPending() { return GblDirty; }

int IReadBitTest(int page) {
  if (page < 0 || page >= kPageCount) return 0;
  return (GlobalSave.readBits[page / 32] >> (page % 32)) & 1;
}

void IReadBitSet(int page) {
  if (page < 0 || page >= kPageCount) return;
  if (ChangeBit(GlobalSave.readBits, page, true)) IGblChanged();
}

int IGblFlgTest(int flag) {
  if (!FlagInRange(flag)) return 0;
  return (GlobalSave.flags[flag / 32] >> (flag % 32)) & 1;
}

void IGblFlgOn(int flag) {
  if (FlagInRange(flag) && ChangeBit(GlobalSave.flags, flag, true)) IGblChanged();
}

void IGblFlgOff(int flag) {
  if (FlagInRange(flag) && ChangeBit(GlobalSave.flags, flag, false)) IGblChanged();
}

int IGblValRead(int n) { return ValueInRange(n) ? GlobalSave.values[n] : 0; }

void IGblValWrite(int n, int value) {
  if (!ValueInRange(n) || GlobalSave.values[n] == value) return;
  GlobalSave.values[n] = value;
  IGblChanged();
}

void IGblReset() {
  std::memset(&GlobalSave, 0, sizeof GlobalSave);
  GblWriteEnable = 0;
  GblDirty = 0;
}

// Run handlers.

ArgCursor* ISaveGbl(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  // Writing is enabled first, so what memory holds reaches the file at the frame's end.
  GblWriteEnable = 1;
  IGblChanged();
  return c;
}

ArgCursor* ILoadGbl(ArgCursor* c) {
  if (VMSeekGuard()) return c;
  // Changes still waiting belong in the file before it is read back.
  IGblFlush();
  IGblRead();
  GblWriteEnable = 1;
  return c;
}

ArgCursor* IGblFlgGet(ArgCursor* c) {
  int32_t reg = 0, flag = 0;
  c = VMgetArgs(c, &reg, &flag);
  if (VMSeekGuard()) return c;
  if (int32_t* r = RegSlot(reg)) *r = IGblFlgTest(flag);
  return c;
}

ArgCursor* IGblFlgSet(ArgCursor* c) {
  int32_t flag = 0, on = 1;
  c = VMgetArgs(c, &flag, &on);
  if (VMSeekGuard()) return c;
  if (on) {
    IGblFlgOn(flag);
  } else {
    IGblFlgOff(flag);
  }
  return c;
}

ArgCursor* IGblFlgMsk(ArgCursor* c) {
  int32_t flag = 0;
  c = VMgetArgs(c, &flag);
  if (VMSeekGuard()) return c;
  IGblFlgOff(flag);
  return c;
}

ArgCursor* IGblValGet(ArgCursor* c) {
  int32_t reg = 0, index = 0, count = 0;
  c = VMgetArgs(c, &reg, &index, &count);
  if (VMSeekGuard()) return c;
  // The count is unsigned; only registers inside the file are stored.
  int64_t first = reg < 0 ? -int64_t(reg) : 0;
  int64_t end = int64_t(kRegCount) - reg;
  if (end > int64_t(uint32_t(count))) end = uint32_t(count);
  for (int64_t i = first; i < end; ++i) {
    int64_t v = int64_t(index) + i;
    Reg[reg + i] = v >= 0 && v < kGblValueCount ? GlobalSave.values[v] : 0;
  }
  return c;
}

ArgCursor* IGblValSet(ArgCursor* c) {
  int32_t index = 0, reg = 0, count = 0;
  c = VMgetArgs(c, &index, &reg, &count);
  if (VMSeekGuard()) return c;
  // Values outside the table store nothing.
  int64_t first = index < 0 ? -int64_t(index) : 0;
  int64_t end = int64_t(kGblValueCount) - index;
  if (end > int64_t(uint32_t(count))) end = uint32_t(count);
  bool changed = false;
  for (int64_t i = first; i < end; ++i) {
    int64_t r = int64_t(reg) + i;
    int32_t value = r >= 0 && r < kRegCount ? Reg[r] : 0;
    int32_t& slot = GlobalSave.values[index + i];
    if (slot != value) {
      slot = value;
      changed = true;
    }
  }
  if (changed) IGblChanged();
  return c;
}
