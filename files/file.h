// The file layer: every game file is opened and read here, from a mounted
// packed archive or loose in the program folder, with FBX containers decoded
// and scrambled archive entries unscrambled on the way.
//
// Names are Shift-JIS strings; they are cut to 259 bytes at a character
// boundary before use. Results: 1 success, 0 failure; a handle of -1 is none.
// The hit record and FileLastError belong to the calling thread, so the image
// loader thread and the main thread never see each other's results.
#pragma once

#include <cstddef>
#include <cstdint>

using FileHandle = int32_t;
constexpr FileHandle kNoFile = -1;
constexpr int kFileNameMax = 260;  // bytes of a name buffer, the terminating 0 included

// The hit record of this thread's last FileOpen.
extern thread_local int32_t FileHitArchive;    // 1 = found in a mounted archive
extern thread_local int32_t FileHitScrambled;  // 1 = that archive entry is scrambled
extern thread_local int32_t FileHitDir;        // -1 = program folder (or an archive opened from it)
extern thread_local int32_t FileLastError;     // diagnostic code of this thread's last failure

// FileLastError values.
enum : int32_t {
  kFileErrorNotFbx = 1,          // not an FBX container, or no room for the decoded data
  kFileErrorCancelled = 16,      // the player answered Cancel in the missing-file box
  kFileErrorCannotOpen = 32,
  kFileErrorReadFailed = 33,
  kFileErrorNoMemory = 34,       // no read buffer, or the caller's buffer cannot hold the data
  kFileErrorScrambleCheck = 35,  // a scrambled entry failed its length check; delivered as read
  kFileErrorCannotCreate = 48,
  kFileErrorWriteFailed = 49,
};

void FileSetBaseDir(const char* nativeDir);  // the program folder that relative names start from
void FileReset();                            // clears this thread's hit record and last error (tests)

// Searches the archives (when searchArchives is 1), then the program folder.
// passes > 1 repeats a failed search; showBox 1 shows "Cannot open file '%s'" on failure.
FileHandle FileOpenA(const char* name, int searchArchives, int searchAlt, int passes, int showBox, uint32_t* outSize);
FileHandle FileOpenW(const char16_t* name, int searchArchives, int searchAlt, int passes, int showBox,
                     uint32_t* outSize);
int FileExistsA(const char* name, int searchArchives, int searchAlt);   // 1 when FileOpen finds it
int FileExistsW(const char16_t* name, int searchArchives, int searchAlt);
inline FileHandle FileOpen(const char* name, int searchArchives, int searchAlt, int passes, int showBox,
                           uint32_t* outSize) {
  return FileOpenA(name, searchArchives, searchAlt, passes, showBox, outSize);
}
inline int FileExists(const char* name, int searchArchives, int searchAlt) {
  return FileExistsA(name, searchArchives, searchAlt);
}

// Reading through a handle of FileOpen.
int64_t FileHandleRead(FileHandle handle, void* buffer, uint32_t length);  // bytes read, -1 on error
int FileHandleSeek(FileHandle handle, uint64_t position);                 // absolute position in the file
void FileClose(FileHandle handle);

// Last-write time as a Windows FILETIME (100 ns units since 1601); searches the archives.
int FileGetTime(uint64_t* outTime, const char* name);

// Reads the window [offset, offset + length) of the file (offset 0 and length 0: all of it;
// length 0 or a window past the end stops at the end) into buffer, which holds capacity bytes.
// On success writes the size to outSize (when given); on failure leaves it untouched.
// Content that does not fit in capacity is refused.
void FileReadTo(const char* name, int searchArchives, int searchAlt, int showBox, void* buffer, uint32_t capacity,
                uint32_t* outSize, uint32_t offset, uint32_t length);
// As FileReadTo into a new zero-filled heap block (free it with FileFree), or nullptr.
uint8_t* FileReadAlloc(const char* name, int searchArchives, int searchAlt, int showBox, uint32_t* outSize,
                       uint32_t offset, uint32_t length);
// The FBX branches of the two reads.
void FileReadFbxToA(const char* name, int searchArchives, int searchAlt, int showBox, void* buffer,
                    uint32_t capacity, uint32_t* outSize, uint32_t offset, uint32_t length);
uint8_t* FileReadFbxAllocA(const char* name, int searchArchives, int searchAlt, int showBox, uint32_t* outSize,
                           uint32_t offset, uint32_t length);
void FileFree(void* block);

// Replaces the file whole and atomically; returns 1, or 0 with FileLastError 48 or 49.
// The old file stays as it was on any failure. Folders are not created here.
int FileWrite(const char* name, const void* data, uint32_t length);
int FileMakeDirs(const char* path);           // 1 when every folder on the path exists or was made
int FileDriveTypeA(const char* path);         // 1 fixed, 2 network, 3 CD-ROM, 4 RAM disk, 5 removable, 0 other
int FileDriveTypeW(const char16_t* path);
inline int FileDriveType(const char* path) { return FileDriveTypeA(path); }
int FileDeleteAsk(const char* path, uint32_t flags);  // 1 when the file was deleted

// Path functions over Shift-JIS (A) and UTF-16 (W) strings; separators are ':', '\' and '.'.
const char* PathPrevSepA(const char* end, const char* start);  // last separator of the last run before end
const char* PathFindExtA(const char* name);    // behind the extension's dot, or the terminating 0
const char* PathFindFileA(const char* name);   // behind the last ':' or '\'
const char16_t* PathPrevSepW(const char16_t* end, const char16_t* start);
const char16_t* PathFindExtW(const char16_t* name);
const char16_t* PathFindFileW(const char16_t* name);
inline const char* PathFindExt(const char* name) { return PathFindExtA(name); }
inline const char* PathFindFile(const char* name) { return PathFindFileA(name); }
inline const char* PathPrevSep(const char* end, const char* start) { return PathPrevSepA(end, start); }

// Heap re-allocation. With kMemReAllocInPlaceOnly the block only grows or shrinks
// where it stands (else nullptr, the block unchanged); otherwise a new block gets
// the old contents and the old block is freed, even when no new block could be had.
constexpr uint32_t kMemZero = 0x08;
constexpr uint32_t kMemReAllocInPlaceOnly = 0x10;
void* MemReAlloc(uint32_t flags, void* block, uint32_t oldSize, uint32_t newSize);

// Copies a Shift-JIS name into a buffer of kFileNameMax bytes, cut at 259 bytes
// (258 when the 259th byte would begin a double-byte character).
void FileCutName(char* out, const char* name);
// Shift-JIS <-> UTF-16 for the W forms, written into out of outUnits units, always terminated.
bool FileSjisToUtf16(const char* sjis, char16_t* out, size_t outUnits);
bool FileUtf16ToSjis(const char16_t* wide, char* out, size_t outBytes);
