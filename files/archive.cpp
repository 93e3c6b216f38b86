/*
 * Mounts packed archives into a fixed table of slots and looks names up in their indexes. FpkMount
 * opens a loose file, has FpkLoadIndexA check and store its index, then scans the stored entries
 * for inner archives and loads those through the same handle. FpkFindA searches a single slot, so
 * the order in which slots are tried is up to its caller. The table is shared without a lock, so
 * mounting must not overlap a search on another thread. FpkMount closes its file on every path; a
 * slot keeps the path and absolute offsets instead.
 */
#include "files/archive.h"

#include <cstdlib>
#include <cstring>

#include "files/byte_order.h"
#include "platform/file_system.h"

namespace {

FpkSlot slots[kFpkSlotCount];

bool ReadExactly(FileHandle handle, void* buffer, uint32_t length) {
  return FileHandleRead(handle, buffer, length) == static_cast<int64_t>(length);
}

// The name field has no terminator when all 12 bytes are used, so it is copied in front of a 0
// before the extension is searched.
bool IsArchiveName(const char name[12]) {
  char copy[13];
  std::memcpy(copy, name, 12);
  copy[12] = 0;
  const char* ext = PathFindExtA(copy);
  return (ext[0] == 'F' || ext[0] == 'f') && (ext[1] == 'P' || ext[1] == 'p') && (ext[2] == 'K' || ext[2] == 'k') &&
         ext[3] == 0;
}

}  // namespace

int FpkCompareNames(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Trail bytes must not be folded: 83 41 and 83 61 (hex) are different characters, yet
// FpkCompareNames calls them equal because 41 folds to 61.
bool FpkSameName(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x != y) {
      if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
      if (x != y) return false;
    }
    if (x == 0) return true;
    // The trail byte in a is known to be non-zero and must equal the one in b, so neither string
    // is stepped past its end.
    if (((x >= 0x81 && x <= 0x9F) || (x >= 0xE0 && x <= 0xFC)) && a[i + 1] != 0) {
      ++i;
      if (a[i] != b[i]) return false;
    }
  }
}

void FpkUnmount(int slot) {
  if (slot < 0 || slot >= kFpkSlotCount) return;
  // free accepts the null index of an empty slot, and the clearing afterwards lets a slot be
  // unmounted twice.
  std::free(slots[slot].index);
  std::memset(&slots[slot], 0, sizeof(FpkSlot));
}

void FpkUnmountAll() {
  for (int slot = 0; slot < kFpkSlotCount; ++slot) FpkUnmount(slot);
}

const FpkSlot* FpkGetSlot(int slot) {
  return slot >= 0 && slot < kFpkSlotCount ? &slots[slot] : nullptr;
}

// The old index goes first and the slot is filled only after the last check, so a failure leaves
// it empty. For that reason path and folderPrefix must not point into the slot being loaded. The
// handle stays open for the caller to close.
int FpkLoadIndexA(FileHandle handle, int slot, const char* path, const char* folderPrefix, uint32_t base) {
  if (slot < 0 || slot >= kFpkSlotCount) {
    FileLastError = kFpkErrorNoIndex;
    return 0;
  }
  FpkUnmount(slot);
  uint8_t fixed[12];
  if (!ReadExactly(handle, fixed, 12)) {
    FileLastError = kFpkErrorRead;
    return 0;
  }
  if (std::memcmp(fixed, "FPK\0", 4) != 0 || std::memcmp(fixed + 4, "0100", 4) != 0) {
    FileLastError = kFpkErrorFormat;
    return 0;
  }
  uint32_t header_size = LoadLe32(fixed + 8);
  if (header_size < kFpkHeaderMin || header_size > kFpkHeaderMax) {
    FileLastError = kFpkErrorFormat;
    return 0;
  }
  uint8_t rest[kFpkHeaderMax - 12];
  if (!ReadExactly(handle, rest, header_size - 12)) {
    FileLastError = kFpkErrorRead;
    return 0;
  }
  uint32_t count = LoadLe32(rest);
  uint32_t second_word = LoadLe32(rest + 4);
  const char* header_prefix = reinterpret_cast<const char*>(rest + 8);
  // The 12 fixed bytes and two words take 20, so the smallest header of 21 leaves one byte, just
  // the 0 of an empty prefix.
  size_t prefix_room = header_size - 20;
  size_t header_prefix_length = strnlen(header_prefix, prefix_room);
  size_t folder_length = std::strlen(folderPrefix);
  // A prefix that fills its whole room has no terminator, and the joined prefix must leave space
  // for its own 0 in the slot.
  if (header_prefix_length == prefix_room || folder_length + header_prefix_length >= kFileNameMax) {
    FileLastError = kFpkErrorFormat;
    return 0;
  }
  // The index must lie within the file before any memory is given to it.
  uint64_t index_bytes = static_cast<uint64_t>(count) * kFpkEntrySize;
  if (static_cast<uint64_t>(base) + header_size + index_bytes > platform::GetFileSystem().SizeOf(handle)) {
    FileLastError = kFpkErrorRead;
    return 0;
  }
  auto* index = static_cast<FpkEntry*>(std::malloc(index_bytes ? index_bytes : 1));
  if (!index) {
    FileLastError = kFpkErrorNoIndex;
    return 0;
  }
  auto* raw = reinterpret_cast<uint8_t*>(index);
  if (index_bytes && !ReadExactly(handle, raw, static_cast<uint32_t>(index_bytes))) {
    std::free(index);
    FileLastError = kFpkErrorRead;
    return 0;
  }
  // Records are converted in place: each is read into entry before the same 24 bytes are
  // overwritten. Stored offsets count from the start of their own archive, so base turns them into
  // file positions: 100 in an archive at 5000 becomes 5100.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = raw + static_cast<size_t>(i) * kFpkEntrySize;
    FpkEntry entry;
    entry.flags = LoadLe32(record);
    uint64_t offset = static_cast<uint64_t>(LoadLe32(record + 4)) + base;
    entry.size = LoadLe32(record + 8);
    std::memcpy(entry.name, record + 12, 12);
    if (offset > 0xFFFFFFFFull) {
      std::free(index);
      FileLastError = kFpkErrorFormat;
      return 0;
    }
    entry.offset = static_cast<uint32_t>(offset);
    index[i] = entry;
  }
  FpkSlot& s = slots[slot];
  FileCutName(s.path, path);
  s.index = index;
  s.count = count;
  s.secondWord = second_word;
  std::memcpy(s.prefix, folderPrefix, folder_length);
  std::memcpy(s.prefix + folder_length, header_prefix, header_prefix_length);
  s.prefix[folder_length + header_prefix_length] = 0;
  return 1;
}

int FpkMount(const char* name, int searchAlt, int first) {
  if (first < 0 || first >= kFpkSlotCount) {
    FileLastError = kFpkErrorNoIndex;
    return 0;
  }
  uint32_t size = 0;
  FileHandle handle = FileOpenA(name, 0, searchAlt, 1, 0, &size);
  if (handle == kNoFile) {
    FileLastError = kFpkErrorMissing;
    return 0;
  }
  char path[kFileNameMax];
  FileCutName(path, name);
  char folder[kFileNameMax];
  // The folder keeps its trailing separator: "data\a.fpk" gives "data\".
  size_t folder_length = static_cast<size_t>(PathFindFileA(path) - path);
  std::memcpy(folder, path, folder_length);
  folder[folder_length] = 0;
  if (!FpkLoadIndexA(handle, first, path, folder, 0)) {
    FileClose(handle);
    return 0;
  }
  int last = first;
  // last grows while the loop runs, so the slots act as a queue. With first 0 and two inner
  // archives in slot 0, those take slots 1 and 2, one found in slot 1 takes slot 3, and the result
  // is 4.
  for (int s = first; s <= last; ++s) {
    for (uint32_t e = 0; e < slots[s].count; ++e) {
      const FpkEntry& entry = slots[s].index[e];
      if (!IsArchiveName(entry.name)) continue;
      if (last + 1 >= kFpkSlotCount) {
        FileLastError = kFpkErrorNoIndex;
        FileClose(handle);
        return 0;
      }
      ++last;
      if (!FileHandleSeek(handle, entry.offset)) {
        FileLastError = kFpkErrorRead;
        FileClose(handle);
        return 0;
      }
      // last is already greater than s here, so loading does not clear the prefix passed in.
      if (!FpkLoadIndexA(handle, last, path, slots[s].prefix, entry.offset)) {
        FileClose(handle);
        return 0;
      }
    }
  }
  FileClose(handle);
  return last - first + 1;
}

// The search relies on a sorted index, which loading does not check. The prefix is the same for
// each candidate, so full paths sort as the bare names do.
int FpkFindA(const char* path, uint32_t* outEntry, int slot) {
  if (slot < 0 || slot >= kFpkSlotCount) return 0;
  const FpkSlot& s = slots[slot];
  if (!s.index || s.count == 0) return 0;
  char candidate[kFileNameMax + 13];
  size_t prefix_length = std::strlen(s.prefix);
  std::memcpy(candidate, s.prefix, prefix_length);
  auto compare_at = [&](uint32_t i) {
    std::memcpy(candidate + prefix_length, s.index[i].name, 12);
    candidate[prefix_length + 12] = 0;
    return FpkCompareNames(candidate, path);
  };
  // hi is the last entry, not one past it, so mid stays a valid index throughout. A count of 0 had
  // to be refused above, because count - 1 would wrap.
  uint32_t lo = 0, hi = s.count - 1, mid = hi / 2;
  while (lo < hi) {
    int order = compare_at(mid);
    if (order == 0) break;
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
  if (compare_at(mid) != 0) return 0;
  // The order folds trail bytes too, so names that differ only in a
  // double-byte character sit side by side: pick the one that is the path.
  uint32_t first = mid;
  while (first > 0 && compare_at(first - 1) == 0) --first;
  for (uint32_t i = first; i < s.count && compare_at(i) == 0; ++i) {
    // candidate still holds entry i, written by the loop condition.
    if (FpkSameName(candidate, path)) {
      if (outEntry) *outEntry = i;
      return 1;
    }
  }
  return 0;
}

int FpkFindW(const char16_t* path, uint32_t* outEntry, int slot) {
  char sjis[kFileNameMax];
  // A path that cannot be converted counts as not found.
  if (!FileUtf16ToSjis(path, sjis, sizeof(sjis))) return 0;
  return FpkFindA(sjis, outEntry, slot);
}
