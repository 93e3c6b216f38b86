/*
 * Finds, reads, writes and deletes the engine's files and handles the Shift-JIS and UTF-16 paths
 * that name them. Opening goes through OpenInternal, which can try the mounted archives before the
 * loose file. Plain reads clip the requested window, check it against the real file, read it and
 * unscramble it; names ending in .fbx are read whole by ReadStored and then decoded. The hit flags
 * and FileLastError belong to the calling thread and are overwritten by later calls, so they must
 * be read straight away. The path helpers share templates for both character types.
 */
#include "files/file.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fbx.h"
#include "files/prompt.h"
#include "files/scrambler.h"
#include "platform/file_system.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"

namespace {
// Message box types and answers, with their Windows values.
constexpr uint32_t MB_RETRYCANCEL = 0x05;
constexpr uint32_t kBoxDeleteQuestion = 0x134;  // Yes/No, exclamation icon, No the default button
constexpr uint32_t kBoxDeleteFailed = 0x30;     // OK, exclamation icon
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
}  // namespace

thread_local int32_t FileHitArchive = 0;
thread_local int32_t FileHitScrambled = 0;
thread_local int32_t FileHitDir = -1;
thread_local int32_t FileLastError = 0;

namespace {

constexpr uint64_t kFileTimeEpochOffset = 116444736000000000ull;  // 1601-01-01 to 1970-01-01 in 100 ns

// An open file: the handle is positioned at the data, which starts at start and has size bytes.
struct OpenedFile {
  FileHandle handle = kNoFile;
  uint64_t start = 0;
  uint32_t size = 0;
  const char* path = nullptr;  // the file that was opened: the name, or the archive's path
};

// On success the handle belongs to out and must be closed by the caller, who also fills in path.
bool OpenLoose(const char* name, OpenedFile* out) {
  uint64_t size = 0;
  int handle = platform::GetFileSystem().Open(name, &size);
  if (handle < 0) return false;
  if (size > 0xFFFFFFFFull) {  // sizes are 32-bit words throughout the engine
    platform::GetFileSystem().Close(handle);
    return false;
  }
  out->handle = handle;
  out->start = 0;
  out->size = static_cast<uint32_t>(size);
  return true;
}

// A slot whose archive file cannot be reopened or positioned is passed over, so a later slot or a
// loose file can still supply the name. out->path points into the slot and holds only until that
// slot is unmounted.
bool OpenFromArchives(const char* name, OpenedFile* out) {
  for (int slot = 0; slot < kFpkSlotCount; ++slot) {
    uint32_t entry_number = 0;
    if (!FpkFindA(name, &entry_number, slot)) continue;
    const FpkSlot* s = FpkGetSlot(slot);
    const FpkEntry& entry = s->index[entry_number];
    OpenedFile archive;
    if (!OpenLoose(s->path, &archive)) continue;
    if (!platform::GetFileSystem().Seek(archive.handle, entry.offset)) {
      platform::GetFileSystem().Close(archive.handle);
      continue;
    }
    out->handle = archive.handle;
    out->start = entry.offset;
    out->size = entry.size;
    out->path = s->path;
    FileHitDir = -1;
    FileHitArchive = 1;
    FileHitScrambled = (entry.flags & kFpkFlagScrambled) ? 1 : 0;
    return true;
  }
  return false;
}

void ShowOpenFailure(const char* name) {
  // The 32 extra bytes cover the 19 fixed characters and the 0, so a cut name fits whole.
  char text[kFileNameMax + 32];
  std::snprintf(text, sizeof(text), "Cannot open file '%s'", name);
  // Retry and Cancel both end the search: no caller repeats a read.
  if (FilePromptAsk(text, nullptr, MB_RETRYCANCEL) == IDCANCEL) FileLastError = kFileErrorCancelled;
}

// The hit flags are cleared first so that a failed open does not leave those of the previous file.
// Within a pass an archived copy wins over a loose one. The box comes once, after the last pass.
bool OpenInternal(const char* name, int searchArchives, int passes, int showBox, OpenedFile* out) {
  FileHitArchive = 0;
  FileHitScrambled = 0;
  if (!name) return false;
  char cut[kFileNameMax];
  FileCutName(cut, name);
  if (passes < 1) passes = 1;
  for (int pass = 0; pass < passes; ++pass) {
    if (searchArchives == 1 && OpenFromArchives(cut, out)) return true;
    if (cut[0] && OpenLoose(cut, out)) {
      // This is the caller's own uncut pointer, so whoever opens it again has to cut it first, as
      // FileGetTime does.
      out->path = name;
      FileHitDir = -1;
      return true;
    }
    // The alternate directory stays empty in this system, so searchAlt adds no step.
  }
  if (showBox == 1) ShowOpenFailure(cut);
  return false;
}

void CloseOpened(const OpenedFile& f) { platform::GetFileSystem().Close(f.handle); }

bool HasFbxExtension(const char* name) {
  // Without an extension this points at the terminator, so the first test fails and nothing behind
  // it is read.
  const char* ext = PathFindExtA(name);
  return (ext[0] == 'F' || ext[0] == 'f') && (ext[1] == 'B' || ext[1] == 'b') && (ext[2] == 'X' || ext[2] == 'x') &&
         ext[3] == 0;
}

// The window [offset, offset + length) clipped to size, as start and count.
void Window(uint32_t size, uint32_t offset, uint32_t length, uint32_t* start, uint32_t* count) {
  // Zero for both means the whole file, while a length of 0 with an offset means everything from
  // that offset on.
  if (offset == 0 && length == 0) {
    *start = 0;
    *count = size;
    return;
  }
  uint64_t from = offset < size ? offset : size;
  // The sum is tested in 64 bits and used in 32 only when it is no larger than size, so it cannot
  // wrap. Size 100, offset 90 and length 20 give start 90 and count 10; offset 150 gives count 0.
  uint64_t to = (length == 0 || static_cast<uint64_t>(offset) + length > size) ? size : offset + length;
  *start = static_cast<uint32_t>(from);
  *count = static_cast<uint32_t>(to - from);
}

// An archive entry may claim more bytes than its archive holds: such a read fails before
// any memory is given to it.
bool WithinFile(const OpenedFile& f, uint32_t start, uint32_t count) {
  return f.start + start + count <= platform::GetFileSystem().SizeOf(f.handle);
}

bool ReadExactly(const OpenedFile& f, void* buffer, uint32_t length) {
  // A short read counts as a failure just as an error result does.
  return platform::GetFileSystem().Read(f.handle, buffer, length) == static_cast<int64_t>(length);
}

// Unscrambles a flagged entry in place; the size becomes the plain length when the check passes.
void Unscramble(uint8_t* bytes, uint32_t* size) {
  // The flag comes from the latest open on this thread, so no other file may be opened between
  // opening this one and this call.
  if (FileHitScrambled != 1) return;
  // The decoder gets a copy of the length, so a failed check leaves the caller's size as it was.
  uint32_t length = *size;
  if (ScrambleDecode(bytes, &length)) {
    *size = length;
  } else {
    FileLastError = kFileErrorScrambleCheck;  // only noted: the bytes are delivered as read
  }
}

// Reads the whole stored file into a new block and unscrambles it; nullptr with FileLastError set.
uint8_t* ReadStored(const char* name, int searchArchives, int showBox, uint32_t* size) {
  OpenedFile f;
  if (!OpenInternal(name, searchArchives, 1, showBox, &f)) {
    FileLastError = kFileErrorCannotOpen;
    return nullptr;
  }
  if (!WithinFile(f, 0, f.size)) {
    FileLastError = kFileErrorReadFailed;
    CloseOpened(f);
    return nullptr;
  }
  // An empty file still gets one byte, so a null result is left to mean failure.
  auto* stored = static_cast<uint8_t*>(std::calloc(f.size ? f.size : 1, 1));
  if (!stored) {
    FileLastError = kFileErrorNoMemory;
    CloseOpened(f);
    return nullptr;
  }
  // No seek is needed, because opening left the handle at the first byte of the data.
  if (!ReadExactly(f, stored, f.size)) {
    FileLastError = kFileErrorReadFailed;
    std::free(stored);
    CloseOpened(f);
    return nullptr;
  }
  CloseOpened(f);
  *size = f.size;
  Unscramble(stored, size);
  return stored;
}

// The decoded size of a container, or -1 when it is none or its stream cannot make that many bytes.
int64_t CheckedFbxSize(const uint8_t* stored, uint32_t size) {
  if (!FbxIsContainer(stored, size)) return -1;
  uint64_t decoded = FbxGetSize(stored, size);
  // FbxIsContainer has ensured at least 16 bytes, so the subtraction cannot wrap. A container of
  // 26 bytes has 10 stream bytes and may claim at most 7000; a larger claim is refused before
  // memory is allocated for it.
  if (decoded > static_cast<uint64_t>(size - kFbxHeaderSize) * kFbxMaxExpansion) return -1;
  return static_cast<int64_t>(decoded);
}

void ApplyWindowInPlace(uint8_t* data, uint32_t size, uint32_t offset, uint32_t length, uint32_t* count) {
  uint32_t start = 0;
  Window(size, offset, length, &start, count);
  // Source and destination overlap when start is smaller than the count, which rules out memcpy.
  if (start > 0 && *count > 0) std::memmove(data, data + start, *count);
}

}  // namespace

void FileSetBaseDir(const char* nativeDir) { platform::GetFileSystem().SetBaseDir(nativeDir ? nativeDir : ""); }

void FileReset() {
  FileHitArchive = 0;
  FileHitScrambled = 0;
  FileHitDir = -1;
  FileLastError = 0;
}

// out must have room for kFileNameMax bytes, including the 0. Double-byte characters are kept or
// dropped whole, since a lone lead byte would pair with whatever is appended later.
void FileCutName(char* out, const char* name) {
  size_t i = 0;
  while (name[i] && i < kFileNameMax - 1) {
    if (platform::IsSjisLeadByte(name[i])) {
      // A lead byte at the very end of the name has no partner and is dropped.
      if (!name[i + 1]) break;
      if (i + 2 > kFileNameMax - 1) break;  // the double-byte character would not fit whole
      out[i] = name[i];
      out[i + 1] = name[i + 1];
      i += 2;
    } else {
      out[i] = name[i];
      ++i;
    }
  }
  out[i] = 0;
}

// out is emptied before the conversion, so a failed one leaves an empty string. Text that is too
// long is cut and still counts as success.
bool FileSjisToUtf16(const char* sjis, char16_t* out, size_t outUnits) {
  if (outUnits == 0) return false;
  out[0] = 0;
  std::u16string wide;
  if (!platform::SjisToUtf16(sjis, &wide)) return false;
  size_t n = wide.size() < outUnits - 1 ? wide.size() : outUnits - 1;
  if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;  // never split a pair
  std::memcpy(out, wide.data(), n * sizeof(char16_t));
  out[n] = 0;
  return true;
}

bool FileUtf16ToSjis(const char16_t* wide, char* out, size_t outBytes) {
  if (outBytes == 0) return false;
  out[0] = 0;
  std::string sjis;
  if (!platform::Utf16ToSjis(wide, &sjis)) return false;
  // FileCutName can write up to kFileNameMax bytes, so a smaller buffer takes the loop below,
  // which cuts between whole characters against its own limit.
  if (outBytes >= kFileNameMax) {
    FileCutName(out, sjis.c_str());
    return true;
  }
  size_t n = 0;
  while (n < sjis.size() && n < outBytes - 1) {
    size_t step = platform::IsSjisLeadByte(sjis[n]) ? 2 : 1;
    if (n + step > outBytes - 1) break;
    n += step;
  }
  std::memcpy(out, sjis.data(), n);
  out[n] = 0;
  return true;
}

// The handle stands at the first byte of the data. For an archived file it is a handle on the
// whole archive and nothing stops a read at the end of the entry, so the caller must count against
// outSize. The bytes come as stored, neither unscrambled nor decoded, and the caller closes the
// handle with FileClose.
FileHandle FileOpenA(const char* name, int searchArchives, int searchAlt, int passes, int showBox,
                     uint32_t* outSize) {
  OpenedFile f;
  if (!OpenInternal(name, searchArchives, passes, showBox, &f)) return kNoFile;
  if (outSize) *outSize = f.size;
  return f.handle;
}

FileHandle FileOpenW(const char16_t* name, int searchArchives, int searchAlt, int passes, int showBox,
                     uint32_t* outSize) {
  char sjis[kFileNameMax];
  // A name that cannot be converted fails in the same way as a missing file, without a box.
  if (!FileUtf16ToSjis(name, sjis, sizeof(sjis))) return kNoFile;
  return FileOpenA(sjis, searchArchives, searchAlt, passes, showBox, outSize);
}

// The test is a real open, so it also replaces the hit flags of the previous file.
int FileExistsA(const char* name, int searchArchives, int searchAlt) {
  FileHandle handle = FileOpenA(name, searchArchives, searchAlt, 1, 0, nullptr);
  if (handle == kNoFile) return 0;
  FileClose(handle);
  return 1;
}

int FileExistsW(const char16_t* name, int searchArchives, int searchAlt) {
  char sjis[kFileNameMax];
  if (!FileUtf16ToSjis(name, sjis, sizeof(sjis))) return 0;
  return FileExistsA(sjis, searchArchives, searchAlt);
}

int64_t FileHandleRead(FileHandle handle, void* buffer, uint32_t length) {
  if (handle == kNoFile) return -1;
  return platform::GetFileSystem().Read(handle, buffer, length);
}

// position counts from the start of the underlying file, which for an archived file is the archive
// and not the entry.
int FileHandleSeek(FileHandle handle, uint64_t position) {
  return handle != kNoFile && platform::GetFileSystem().Seek(handle, position) ? 1 : 0;
}

void FileClose(FileHandle handle) {
  if (handle != kNoFile) platform::GetFileSystem().Close(handle);
}

// An archived file has no time of its own here: the path left by the open is the archive's, so its
// write time is returned.
int FileGetTime(uint64_t* outTime, const char* name) {
  FileLastError = 0;
  OpenedFile f;
  if (!OpenInternal(name, 1, 1, 0, &f)) {
    FileLastError = kFileErrorCannotOpen;
    return 0;
  }
  CloseOpened(f);
  char cut[kFileNameMax];
  FileCutName(cut, f.path);
  platform::FileInfo info;
  if (!platform::GetFileSystem().Stat(cut, &info)) {
    FileLastError = kFileErrorReadFailed;
    return 0;
  }
  // Nanoseconds become steps of 100 ns and the origin moves to 1601. One second after the start of
  // 1970 is 10000000 + 116444736000000000 = 116444736010000000.
  if (outTime) *outTime = static_cast<uint64_t>(info.write_time_ns / 100) + kFileTimeEpochOffset;
  return 1;
}

// outSize is written only on success, so a caller that ignores FileLastError has to preset it.
void FileReadTo(const char* name, int searchArchives, int searchAlt, int showBox, void* buffer, uint32_t capacity,
                uint32_t* outSize, uint32_t offset, uint32_t length) {
  FileLastError = 0;
  if (name && HasFbxExtension(name)) {
    FileReadFbxToA(name, searchArchives, searchAlt, showBox, buffer, capacity, outSize, offset, length);
    return;
  }
  OpenedFile f;
  if (!OpenInternal(name, searchArchives, 1, showBox, &f)) {
    FileLastError = kFileErrorCannotOpen;
    return;
  }
  uint32_t start = 0, count = 0;
  Window(f.size, offset, length, &start, &count);
  if (!WithinFile(f, start, count)) {
    FileLastError = kFileErrorReadFailed;
    CloseOpened(f);
    return;
  }
  // A window larger than the buffer is refused before anything is written, not cut to fit. A null
  // buffer passes only when there is nothing to read.
  if (count > capacity || (count > 0 && !buffer)) {
    FileLastError = kFileErrorNoMemory;
    CloseOpened(f);
    return;
  }
  // start counts within the file's own data, so f.start is added to get past whatever precedes it
  // in an archive.
  if (!platform::GetFileSystem().Seek(f.handle, f.start + start) || !ReadExactly(f, buffer, count)) {
    FileLastError = kFileErrorReadFailed;
    CloseOpened(f);
    return;
  }
  CloseOpened(f);
  // Unscrambling can change count, so the size is reported only afterwards.
  Unscramble(static_cast<uint8_t*>(buffer), &count);
  if (outSize) *outSize = count;
}

uint8_t* FileReadAlloc(const char* name, int searchArchives, int searchAlt, int showBox, uint32_t* outSize,
                       uint32_t offset, uint32_t length) {
  FileLastError = 0;
  if (name && HasFbxExtension(name))
    return FileReadFbxAllocA(name, searchArchives, searchAlt, showBox, outSize, offset, length);
  OpenedFile f;
  if (!OpenInternal(name, searchArchives, 1, showBox, &f)) {
    FileLastError = kFileErrorCannotOpen;
    return nullptr;
  }
  uint32_t start = 0, count = 0;
  Window(f.size, offset, length, &start, &count);
  if (!WithinFile(f, start, count)) {
    FileLastError = kFileErrorReadFailed;
    CloseOpened(f);
    return nullptr;
  }
  auto* block = static_cast<uint8_t*>(std::calloc(count ? count : 1, 1));
  if (!block) {
    FileLastError = kFileErrorNoMemory;
    CloseOpened(f);
    return nullptr;
  }
  if (!platform::GetFileSystem().Seek(f.handle, f.start + start) || !ReadExactly(f, block, count)) {
    FileLastError = kFileErrorReadFailed;
    std::free(block);
    CloseOpened(f);
    return nullptr;
  }
  CloseOpened(f);
  Unscramble(block, &count);
  if (outSize) *outSize = count;
  return block;
}

// Back references need the earlier output, so the container is decoded in full into buffer and the
// window is then moved to the front. capacity must therefore hold the whole decoded size, even
// when length asks for less.
void FileReadFbxToA(const char* name, int searchArchives, int searchAlt, int showBox, void* buffer,
                    uint32_t capacity, uint32_t* outSize, uint32_t offset, uint32_t length) {
  uint32_t stored_size = 0;
  uint8_t* stored = ReadStored(name, searchArchives, showBox, &stored_size);
  if (!stored) return;
  int64_t decoded = CheckedFbxSize(stored, stored_size);
  // One error value covers a wrong container, a buffer that is too small and a broken stream. A
  // decoded size of 0 is accepted with a null buffer.
  if (decoded < 0 || decoded > capacity || (decoded > 0 && !buffer) ||
      !FbxDecode(buffer, capacity, stored, stored_size)) {
    FileLastError = kFileErrorNotFbx;
    std::free(stored);
    return;
  }
  std::free(stored);
  uint32_t count = 0;
  ApplyWindowInPlace(static_cast<uint8_t*>(buffer), static_cast<uint32_t>(decoded), offset, length, &count);
  if (outSize) *outSize = count;
}

// The block keeps its full decoded size even when a window is asked for; outSize tells how many
// bytes at its front belong to the window.
uint8_t* FileReadFbxAllocA(const char* name, int searchArchives, int searchAlt, int showBox, uint32_t* outSize,
                           uint32_t offset, uint32_t length) {
  uint32_t stored_size = 0;
  uint8_t* stored = ReadStored(name, searchArchives, showBox, &stored_size);
  if (!stored) return nullptr;
  int64_t decoded = CheckedFbxSize(stored, stored_size);
  uint8_t* block = decoded < 0 ? nullptr : static_cast<uint8_t*>(std::calloc(decoded ? decoded : 1, 1));
  if (!block || !FbxDecode(block, static_cast<uint32_t>(decoded), stored, stored_size)) {
    FileLastError = kFileErrorNotFbx;
    // block can be null here, which free accepts.
    std::free(block);
    std::free(stored);
    return nullptr;
  }
  std::free(stored);
  uint32_t count = 0;
  ApplyWindowInPlace(block, static_cast<uint32_t>(decoded), offset, length, &count);
  if (outSize) *outSize = count;
  return block;
}

void FileFree(void* block) { std::free(block); }

int FileWrite(const char* name, const void* data, uint32_t length) {
  FileLastError = 0;
  char cut[kFileNameMax];
  // A null name becomes an empty one and is refused by the next test. Writing no bytes from null
  // data is allowed.
  FileCutName(cut, name ? name : "");
  if (!cut[0] || (length > 0 && !data)) {
    FileLastError = kFileErrorCannotCreate;
    return 0;
  }
  switch (platform::GetFileSystem().WriteReplace(cut, data, length)) {
    case platform::WriteResult::kOk:
      return 1;
    case platform::WriteResult::kCannotCreate:
      FileLastError = kFileErrorCannotCreate;
      return 0;
    default:
      FileLastError = kFileErrorWriteFailed;
      return 0;
  }
}

// Creates the folder in front of each separator, so the part behind the last one is taken as a
// file name: "save\data\a.dat" makes "save" and "save\data". Folders made before a failure stay.
int FileMakeDirs(const char* path) {
  if (!path) return 0;
  std::string work(path);
  for (size_t i = 0; i < work.size(); ++i) {
    // The second byte of a Shift-JIS character can have the value of a backslash, so such
    // characters are stepped over whole.
    if (platform::IsSjisLeadByte(work[i]) && i + 1 < work.size()) {
      ++i;
      continue;
    }
    // A leading separator or one after a drive colon marks a root, which has no folder in front of
    // it to create.
    if ((work[i] != '\\' && work[i] != '/') || i == 0 || work[i - 1] == ':') continue;
    std::string folder = work.substr(0, i);
    platform::FileInfo info;
    if (platform::GetFileSystem().Stat(folder.c_str(), &info) && info.is_directory) continue;
    if (!platform::GetFileSystem().MakeDirectory(folder.c_str())) return 0;
  }
  return 1;
}

int FileDriveTypeA(const char* path) {
  if (!path || !path[0]) return 0;
  // A medium is mounted on any folder, not only at a root: ask about the
  // longest part of the path that exists, the path itself first.
  const std::string whole(path);
  std::vector<size_t> cuts = {whole.size()};
  for (size_t i = 0; i < whole.size(); ++i) {
    if (platform::IsSjisLeadByte(whole[i]) && i + 1 < whole.size()) {
      ++i;
      continue;
    }
    // A root keeps its separator, as "C:" alone would not name it. For "C:\a\b" the lengths are 6,
    // 4 and 3, giving "C:\a\b", "C:\a" and "C:\".
    if (whole[i] == '\\' || whole[i] == '/') cuts.push_back(i == 0 || whole[i - 1] == ':' ? i + 1 : i);
  }
  // The whole path in front is already the longest, so only the cuts behind it, collected from
  // short to long, are reversed.
  std::reverse(cuts.begin() + 1, cuts.end());  // longest first
  for (size_t cut : cuts) {
    if (cut == 0) continue;
    const int kind = platform::GetFileSystem().DriveKindOf(whole.substr(0, cut).c_str());
    if (kind) return kind;
  }
  return 0;
}

int FileDriveTypeW(const char16_t* path) {
  char sjis[kFileNameMax];
  // The kinds start above 0, so a path that cannot be converted gives the same 0 as one with no
  // part the file system knows.
  if (!FileUtf16ToSjis(path, sjis, sizeof(sjis))) return 0;
  return FileDriveTypeA(sjis);
}

namespace {

// The questions and the failure message are the system's own Japanese texts.
bool AskDelete(const char* utf8Question) {
  // The literals are UTF-8 while the prompt is given Shift-JIS text, so they are converted first.
  std::string text;
  platform::Utf8ToSjis(utf8Question, &text);
  return FilePromptAsk(text.c_str(), "QEX", kBoxDeleteQuestion) == IDYES;
}

}  // namespace

// A missing file or a folder gives 0 without a question. For a hidden file 0x4000 refuses outright
// and takes precedence over 0x2000, which asks; with neither flag the file is deleted unasked. A
// read-only file follows the same pattern with 0x40000 and 0x20000, so a file that is both can
// raise two questions.
int FileDeleteAsk(const char* path, uint32_t flags) {
  if (!path) return 0;
  char cut[kFileNameMax];
  FileCutName(cut, path);
  platform::FileSystem& fs = platform::GetFileSystem();
  platform::FileInfo info;
  if (!fs.Stat(cut, &info) || info.is_directory) return 0;
  if (info.hidden) {
    if (flags & 0x4000) return 0;
    if ((flags & 0x2000) && !AskDelete("対象のファイルが隠しフォルダです。\n削除してもよろしいですか？")) return 0;
  }
  if (info.read_only) {
    if (flags & 0x40000) return 0;
    if ((flags & 0x20000) && !AskDelete("対象のファイルが読み込み専用です。\n削除してもよろしいですか？")) return 0;
  }
  // Linux files carry no system attribute, so the flags 0x200000 and 0x400000 never apply.
  bool ok = (!info.read_only || fs.MakeWritable(cut)) && fs.Remove(cut);
  // Refusals have returned earlier, so this box reports only a removal that was attempted,
  // including one where the file could not be made writable.
  if (!ok && (flags & 0x20000000)) {
    std::string text;
    platform::Utf8ToSjis("削除に失敗しました", &text);
    FilePromptAsk(text.c_str(), "QEX", kBoxDeleteFailed);
  }
  return ok ? 1 : 0;
}

namespace {

// The dot counts as a separator so that one search serves both extensions and file names. A
// forward slash does not count here, unlike in FileMakeDirs and FileDriveTypeA.
template <typename Char>
bool IsPathSeparator(Char c) {
  return c == ':' || c == '\\' || c == '.';
}

// Length of the character at p: 2 for a Shift-JIS double-byte character or a UTF-16 surrogate pair.
size_t CharLength(const char* p) { return platform::IsSjisLeadByte(p[0]) && p[1] ? 2 : 1; }
// A high surrogate without a low one behind it counts as a single unit, so the step cannot jump
// over the terminator.
size_t CharLength(const char16_t* p) { return p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF ? 2 : 1; }

// Finds the last separator before end that has other text behind it; of several in a row it takes
// the last. Separators touching end are ignored, so "file." yields start, which is also the result
// when there is none. For "a.b\c.txt" the result is the dot at index 5. The scan runs forward
// because a trail byte cannot be recognised from behind.
template <typename Char>
const Char* PrevSep(const Char* end, const Char* start) {
  const Char* result = start;
  const Char* run_last = nullptr;
  for (const Char* p = start; p < end && *p; p += CharLength(p)) {
    if (IsPathSeparator(*p)) {
      run_last = p;
    } else if (run_last) {
      result = run_last;
      run_last = nullptr;
    }
  }
  return result;
}

template <typename Char>
const Char* StringEnd(const Char* s) {
  while (*s) ++s;
  return s;
}

// The last separator must be a dot and must not be the first character, so "dir.x\file" and ".cfg"
// have no extension. The result is then the terminator rather than nullptr, and callers can read
// it as an empty string.
template <typename Char>
const Char* FindExt(const Char* name) {
  const Char* end = StringEnd(name);
  const Char* p = PrevSep(end, name);
  return p > name && *p == '.' ? p + 1 : end;
}

// Steps back over dots until another separator or the start is reached: "data\a.b.c" passes two
// dots, stops at the backslash and gives "a.b.c".
template <typename Char>
const Char* FindFile(const Char* name) {
  const Char* end = StringEnd(name);
  if (end == name) return end;
  const Char* last = name;
  // Walking by whole characters finds the true last one, so a trail byte with the value of a
  // backslash does not make the name look like a folder.
  for (const Char* p = name; *p; p += CharLength(p)) last = p;
  if (*last == ':' || *last == '\\') return end;
  const Char* p = PrevSep(end, name);
  while (p > name && *p == '.') p = PrevSep(p, name);
  return p == name ? name : p + 1;
}

}  // namespace

const char* PathPrevSepA(const char* end, const char* start) { return PrevSep(end, start); }
const char* PathFindExtA(const char* name) { return FindExt(name); }
const char* PathFindFileA(const char* name) { return FindFile(name); }
const char16_t* PathPrevSepW(const char16_t* end, const char16_t* start) { return PrevSep(end, start); }
const char16_t* PathFindExtW(const char16_t* name) { return FindExt(name); }
const char16_t* PathFindFileW(const char16_t* name) { return FindFile(name); }

// oldSize must be the block's real content size, since both the copy and the zeroing start from
// it. Without the in-place flag the data always moves to a new block, so old pointers into it
// become invalid.
void* MemReAlloc(uint32_t flags, void* block, uint32_t oldSize, uint32_t newSize) {
  if (flags & kMemReAllocInPlaceOnly) {
    // The heap can only grow a block where it stands within the room it already has.
    if (!block || malloc_usable_size(block) < newSize) return nullptr;
    // Only the part beyond oldSize is cleared; the existing contents stay. When growing in place
    // was refused above, the old block remains valid and still belongs to the caller.
    if ((flags & kMemZero) && newSize > oldSize) std::memset(static_cast<uint8_t*>(block) + oldSize, 0, newSize - oldSize);
    return block;
  }
  // A size of 0 still asks for one byte, so a null result means that memory ran out. calloc also
  // leaves the part behind the copied bytes zeroed.
  void* fresh = (flags & kMemZero) ? std::calloc(newSize ? newSize : 1, 1) : std::malloc(newSize ? newSize : 1);
  if (fresh && block) std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
  // The old block is released even when no new one was obtained, so after a null result from this
  // path the caller must not use or free it.
  std::free(block);
  return fresh;
}
