/*
 * Names, reads, checks and writes the slot files, and gives scripts the commands that work on
 * them. A slot image is a small header followed by the snapshot; SaveSlotWrite stamps and
 * scrambles it, and SaveSlotRead undoes that and accepts it only if size, checksum and magic
 * agree. ISave writes the snapshot held in memory, IChgSaveReg refreshes registers in that
 * snapshot, and ISaveChgReg and ILoadReg move registers to and from a file. IFNameSet changes the
 * names used by later calls, so files written under other names or another magic are no longer
 * found or accepted.
 */
#include "saves/save_slots.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "files/byte_order.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/shift_jis.h"
#include "saves/global_save.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"

namespace {
// Constant-initialised, so the sets hold their defaults before any start-up code runs.
constexpr SaveNameSet kDefaultNameSets[3] = {
    {"", "ZAVU_gbl", "dat", {'Z', 'A', 'V', 'U', 'G', '1', '0', '0'}, 1},
    {"Save", "ZAVU_s", "dat", {'Z', 'A', 'V', 'U', 'S', '1', '0', '0'}, 1},
    {"", "", "", {}, 0},  // usable only once IFNameSet 2 has named it
};
}  // namespace

SaveNameSet SaveNameSets[3] = {kDefaultNameSets[0], kDefaultNameSets[1], kDefaultNameSets[2]};
// Indexed by the low byte of the slot, so slots that differ only above it share an entry. Month 0
// means that no usable file was found.
SaveTime SaveTimeTable[256];
uint8_t SlotThumb[kSlotThumbSize];

namespace {

constexpr int kChecksumAt = 0;
// Six 16-bit fields, year to second, fill bytes 4 to 15, right up to the magic at 16.
constexpr int kTimeAt = 4;
constexpr int kMagicAt = 16;
constexpr int kSnapshotWords = kSaveSnapshotSize / 4;
constexpr int kPatchTriplesMax = 32;
static_assert(kSlotSnapshotOffset + kSaveSnapshotSize == int(kSlotPlainSize));
// The scrambled file is 8 bytes longer than the plain image, so a buffer that is to be encoded in
// place needs the full file size.
static_assert(kSlotPlainSize + 8 == kSlotFileSize);
static_assert(kSnapshotWords == 75289);

// Copies a Shift-JIS string into out of cap bytes, never splitting a double-byte character.
void CutCopy(char* out, int cap, const char* in) {
  int n = 0;
  while (in[n]) {
    int len = platform::IsSjisLeadByte(static_cast<uint8_t>(in[n])) && in[n + 1] ? 2 : 1;
    if (n + len > cap - 1) break;
    n += len;
  }
  std::memcpy(out, in, static_cast<size_t>(n));
  out[n] = 0;
}

// True when the string ends in a backslash of its own (not the trail byte of a character).
bool EndsInBackslash(const char* s) {
  bool last = false;
  for (int i = 0; s[i];) {
    if (platform::IsSjisLeadByte(static_cast<uint8_t>(s[i])) && s[i + 1]) {
      last = false;
      i += 2;
    } else {
      last = s[i] == '\\';
      i += 1;
    }
  }
  return last;
}

void SetNameSet(SaveNameSet* set, const char* folder, const char* prefix, const char* extension,
                const uint8_t* magic, int usable) {
  CutCopy(set->folder, sizeof set->folder, folder);
  CutCopy(set->prefix, sizeof set->prefix, prefix);
  CutCopy(set->extension, sizeof set->extension, extension);
  // Eight raw bytes without a terminator; the source must have at least eight.
  std::memcpy(set->magic, magic, 8);
  set->usable = usable;
}

// A zeroed heap buffer of one slot file, freed on leaving the scope.
struct SlotBuffer {
  // Null when the allocation fails: SaveSlotRead refuses a null buffer, and ISave tests for it
  // before copying.
  uint8_t* bytes = static_cast<uint8_t*>(std::calloc(kSlotFileSize, 1));
  ~SlotBuffer() { std::free(bytes); }
};

// A slot of a slot file after the masking of ILoadReg and ISaveChgReg, or -1 for none.
int32_t PatchSlot(int32_t slot) {
  if (slot < 0) return -1;
  slot &= 0xFFFFFF;
  return (slot & kSlotNoFile) ? -1 : slot;
}

uint8_t* SavedRegs(uint8_t* image) { return image + kSlotSnapshotOffset + kSnapRegsOffset; }

}  // namespace

void SaveSlotsReset() {
  for (int i = 0; i < 3; ++i) SaveNameSets[i] = kDefaultNameSets[i];
  std::memset(SaveTimeTable, 0, sizeof SaveTimeTable);
  std::memset(SlotThumb, 0, sizeof SlotThumb);
}

void SaveTimeNow(SaveTime* out) {
  // The whole seconds go through the local time zone, and the rest gives the milliseconds: 1999 ms
  // is second 1 and 999 ms.
  const int64_t wall = platform::GetClock().WallMs();
  const std::time_t seconds = static_cast<std::time_t>(wall / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  out->year = static_cast<uint16_t>(local.tm_year + 1900);
  out->month = static_cast<uint16_t>(local.tm_mon + 1);
  out->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  out->day = static_cast<uint16_t>(local.tm_mday);
  out->hour = static_cast<uint16_t>(local.tm_hour);
  out->minute = static_cast<uint16_t>(local.tm_min);
  out->second = static_cast<uint16_t>(local.tm_sec);
  out->milliseconds = static_cast<uint16_t>(wall % 1000);
}

int IFilePath(char* out, uint8_t* magic, int32_t slot, int create) {
  out[0] = 0;
  if (slot < kSlotGlobal || (slot >= 0 && (slot & kSlotNoFile))) return 0;
  const SaveNameSet& set = SaveNameSets[slot == kSlotGlobal ? 0 : slot < kSlotSecondSet ? 1 : 2];
  if (!set.usable) return 0;
  std::string path;  // relative to the program folder
  if (set.folder[0]) {
    path += set.folder;
    if (!EndsInBackslash(set.folder)) path += '\\';
  }
  path += set.prefix;
  if (slot != kSlotGlobal) {
    char digits[4];
    // Only the low byte reaches the name, which always has two digits here.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(slot & 0xFF));
    path += digits;
  }
  path += '.';
  path += set.extension;
  // A longer path would be cut by the file layer and name another file.
  if (path.size() >= size_t(kSavePathMax)) return 0;
  std::memcpy(out, path.c_str(), path.size() + 1);
  if (magic) std::memcpy(magic, set.magic, 8);
  if (create) FileMakeDirs(out);  // an existing folder is fine; a failure shows in the write
  return 1;
}

// The sum of the snapshot's words, wrapping at 32 bits. The header is left out, so the time and
// magic can change without affecting it.
uint32_t SaveSlotChecksum(const uint8_t* image) {
  uint32_t sum = 0;
  for (int i = 0; i < kSnapshotWords; ++i) sum += LoadLe32(image + kSlotSnapshotOffset + 4 * i);
  return sum;
}

// The order is fixed: the checksum and magic can be read only after decoding. On 0 the buffer may
// already hold part of a file or a refused image, so callers must not use it.
int SaveSlotRead(int32_t slot, uint8_t* buffer) {
  if (slot < 0 || (slot & kSlotNoFile) || !buffer) return 0;
  char path[kSavePathMax];
  uint8_t magic[8];
  if (!IFilePath(path, magic, slot, 0)) return 0;
  uint32_t size = 0;
  FileReadTo(path, 0, 0, 0, buffer, kSlotFileSize, &size, 0, 0);
  if (size != kSlotFileSize) return 0;
  uint32_t length = kSlotFileSize;
  if (!ScrambleDecode(buffer, &length)) return 0;
  if (LoadLe32(buffer + kChecksumAt) != SaveSlotChecksum(buffer)) return 0;
  // The magic belongs to the name set of the slot, so a file made under another set's magic is
  // refused.
  return std::memcmp(buffer + kMagicAt, magic, 8) == 0 ? 1 : 0;
}

// Encodes in place: the buffer must have room for kSlotFileSize bytes, and afterwards it no longer
// holds a readable image. The checksum is taken here, after the caller's last change to the
// snapshot.
int SaveSlotWrite(int32_t slot, uint8_t* buffer) {
  char path[kSavePathMax];
  uint8_t magic[8];
  if (slot < 0 || (slot & kSlotNoFile) || !IFilePath(path, magic, slot, 1)) return 0;
  StoreLe32(buffer + kChecksumAt, SaveSlotChecksum(buffer));
  std::memcpy(buffer + kMagicAt, magic, 8);
  ScrambleSetTag(0);
  uint32_t length = kSlotPlainSize;
  if (!ScrambleEncode(buffer, kSlotFileSize, &length, 0)) return 0;
  return FileWrite(path, buffer, length);
}

int32_t ISaveNone() { return -1; }

// Run handlers.

ArgCursor* IFNameSet(ArgCursor* c) {
  int32_t kind = -1;
  static char folder[1024], prefix[1024], extension[1024], magic[1024];
  // The buffers are static and keep the strings of the last call, so they are emptied first. A
  // magic shorter than eight characters is thereby filled up with zeros.
  folder[0] = prefix[0] = extension[0] = 0;
  std::memset(magic, 0, sizeof magic);
  c = VMgetArgs(c, &kind, VMStrArg{folder, sizeof folder}, VMStrArg{prefix, sizeof prefix},
                VMStrArg{extension, sizeof extension}, VMStrArg{magic, sizeof magic});
  if (VMSeekGuard()) return c;
  if (kind < 0 || kind > 2) return c;
  SetNameSet(&SaveNameSets[kind], folder, prefix, extension, reinterpret_cast<const uint8_t*>(magic), 1);
  return c;
}

// With reg 100, a good file puts year, month, day, hour, minute and second into registers 100 to
// 105. Without one only register 101, the month, becomes 0 and the others keep their values.
ArgCursor* IFileChk(ArgCursor* c) {
  int32_t slot = 0, reg = 0;
  c = VMgetArgs(c, &slot, &reg);
  if (VMSeekGuard()) return c;
  if (slot < 0 || (slot & kSlotNoFile)) return c;
  SaveTime& entry = SaveTimeTable[slot & 0xFF];
  SlotBuffer buffer;
  if (!SaveSlotRead(slot, buffer.bytes)) {
    // Widened to 64 bits so that a register number near the top of the range does not overflow
    // before the bounds test.
    int64_t month = int64_t(reg) + 1;
    if (month >= 0 && month < kRegCount) Reg[month] = 0;
    entry.month = 0;
    return c;
  }
  const uint8_t* t = buffer.bytes + kTimeAt;
  entry = SaveTime{LoadLe16(t), LoadLe16(t + 2), 0, LoadLe16(t + 4), LoadLe16(t + 6), LoadLe16(t + 8), LoadLe16(t + 10), 0};
  const uint16_t fields[6] = {entry.year, entry.month, entry.day, entry.hour, entry.minute, entry.second};
  for (int i = 0; i < 6; ++i) {
    int64_t n = int64_t(reg) + i;
    if (n >= 0 && n < kRegCount) Reg[n] = fields[i];
  }
  return c;
}

// Saves SaveSnapshot as it stands, not the live registers; a later register change gets in only
// through IChgSaveReg or a new snapshot.
ArgCursor* ISave(ArgCursor* c) {
  int32_t slot = 0;
  c = VMgetArgs(c, &slot);
  if (VMSeekGuard()) return c;
  if (slot & kSlotNoFile) {
    ISaveNone();
    return c;
  }
  if (slot < 0) return c;
  SlotBuffer buffer;
  if (!buffer.bytes) return c;
  std::memcpy(buffer.bytes + kSlotSnapshotOffset, SaveSnapshot, kSaveSnapshotSize);
  SaveTime now{};
  SaveTimeNow(&now);
  const uint16_t fields[6] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  for (int i = 0; i < 6; ++i) StoreLe16(buffer.bytes + kTimeAt + 2 * i, fields[i]);
  // The table tells what is on disk: a failed write leaves the old file and its entry.
  if (SaveSlotWrite(slot, buffer.bytes)) SaveTimeTable[slot & 0xFF] = now;
  return c;
}

// Copies a run of saved registers into the live ones and always fetches the slot's thumbnail, even
// when no register is copied.
ArgCursor* ILoadReg(ArgCursor* c) {
  int32_t reg = 0, slot = 0, index = 0, count = 0;
  c = VMgetArgs(c, &reg, &slot, &index, &count);
  if (VMSeekGuard()) return c;
  slot = PatchSlot(slot);
  if (slot < 0) return c;
  SlotBuffer buffer;
  if (!SaveSlotRead(slot, buffer.bytes)) return c;
  // Only pairs inside both the saved registers and the live file are copied.
  int64_t first = 0, end = count;
  // With reg 10, index -2 and count 5, first becomes 2 and saved registers 0 to 2 go to registers
  // 12 to 14. Trimming moves both ends of a pair together, so the pairing stays the same.
  if (first < -int64_t(index)) first = -int64_t(index);
  if (first < -int64_t(reg)) first = -int64_t(reg);
  if (end > kSnapRegsCount - int64_t(index)) end = kSnapRegsCount - int64_t(index);
  if (end > kRegCount - int64_t(reg)) end = kRegCount - int64_t(reg);
  const uint8_t* saved = SavedRegs(buffer.bytes);
  for (int64_t i = first; i < end; ++i) Reg[reg + i] = static_cast<int32_t>(LoadLe32(saved + 4 * (index + i)));
  std::memcpy(SlotThumb, buffer.bytes + kSlotSnapshotOffset + kSnapThumbOffset, kSlotThumbSize);
  return c;
}

ArgCursor* IChgSaveReg(ArgCursor* c) {
  int32_t first = 0, count = 0;
  c = VMgetArgs(c, &first, &count);
  if (VMSeekGuard()) return c;
  int64_t begin = first < 0 ? 0 : first;
  // With first -3 and count 5 the end is 2, so only registers 0 and 1 are copied. A negative count
  // copies nothing.
  int64_t end = int64_t(first) + count;
  if (end > kSnapRegsCount) end = kSnapRegsCount;
  for (int64_t n = begin; n < end; ++n)
    StoreLe32(SaveSnapshot + kSnapRegsOffset + 4 * n, static_cast<uint32_t>(Reg[n]));
  return c;
}

ArgCursor* ISaveChgReg(ArgCursor* c) {
  int32_t slot = 0, n = 0;
  c = VMgetArgs(c, &slot, &n);
  if (n > kPatchTriplesMax) n = kPatchTriplesMax;
  struct Triple {
    int64_t saved, live, count;
  } triples[kPatchTriplesMax] = {};
  // The triples are read before the seek test so that the cursor has moved past them when the
  // command returns early.
  for (int i = 0; i < n; ++i) {
    int32_t saved = 0, live = 0, count = 0;
    c = VMgetArgs(c, &saved, &live, &count);
    Triple& t = triples[i];
    t = {saved, live, count};
    // A negative start is moved to 0 and the other side follows: saved -2, live 5, count 6 becomes
    // saved 0, live 7, count 4. A count that falls below 0 makes the copy loop do nothing.
    if (t.saved < 0) {
      t.live -= t.saved;
      t.count += t.saved;
      t.saved = 0;
    }
    if (t.live < 0) {
      t.saved -= t.live;
      t.count += t.live;
      t.live = 0;
    }
    if (t.saved >= kSnapRegsCount || t.live >= kSnapRegsCount) t.count = 0;
    // A run that passes the end of the saved registers stops there.
    if (t.count > kSnapRegsCount - t.saved) t.count = kSnapRegsCount - t.saved;
  }
  if (VMSeekGuard()) return c;
  slot = PatchSlot(slot);
  if (slot < 0) return c;
  SlotBuffer buffer;
  if (!SaveSlotRead(slot, buffer.bytes)) return c;
  uint8_t* saved = SavedRegs(buffer.bytes);
  for (int i = 0; i < n; ++i)
    for (int64_t j = 0; j < triples[i].count; ++j)
      StoreLe32(saved + 4 * (triples[i].saved + j), static_cast<uint32_t>(Reg[triples[i].live + j]));
  // The write renews the checksum, but the time in the header is kept, so SaveTimeTable needs no
  // change.
  SaveSlotWrite(slot, buffer.bytes);
  return c;
}

void SaveBindCommands() {
  CmdBindRun("IFNameSet", IFNameSet);
  CmdBindRun("IFileChk", IFileChk);
  CmdBindRun("ISave", ISave);
  CmdBindRun("ILoadReg", ILoadReg);
  CmdBindRun("IChgSaveReg", IChgSaveReg);
  CmdBindRun("ISaveChgReg", ISaveChgReg);
  CmdBindRun("ISaveGbl", ISaveGbl);
  CmdBindRun("ILoadGbl", ILoadGbl);
  CmdBindRun("IGblFlgGet", IGblFlgGet);
  CmdBindRun("IGblFlgSet", IGblFlgSet);
  CmdBindRun("IGblFlgMsk", IGblFlgMsk);
  CmdBindRun("IGblValGet", IGblValGet);
  CmdBindRun("IGblValSet", IGblValSet);
}
