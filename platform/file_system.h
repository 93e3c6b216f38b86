// The file system behind the file layer: opening, reading, writing and
// listing the files of a game made on Windows.
//
// Names arrive as the game writes them: Shift-JIS bytes, components separated
// by '\' or '/' (never the second byte of a double-byte character, which may
// be 0x5C), any letter case. A name that begins with a separator is absolute;
// any other is taken from the base folder (the program folder until one is
// set). Each component is matched exactly first, then with ASCII letters
// compared without case, so "graph\BG01.PNG" finds "Graph/bg01.png".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shift_jis.h"

namespace platform {

struct FileInfo {
  bool is_directory = false;
  uint64_t size = 0;
  int64_t write_time_ns = 0;  // last write, nanoseconds since 1970-01-01 UTC
  bool read_only = false;     // no write permission in the mode bits (root ignores them; we do not)
  bool hidden = false;        // the name begins with '.'
};

enum class WriteResult { kOk, kCannotCreate, kWriteFailed };

// Drive kinds, as the engine numbers them.
enum DriveKind { kDriveUnknown = 0, kDriveFixed = 1, kDriveRemote = 2, kDriveCdRom = 3, kDriveRam = 4 };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual void SetBaseDir(const std::string& native_dir) = 0;  // folder that relative names start from
  virtual std::string BaseDir() = 0;                           // native path, ending in '/'

  // Reading: a handle is a small non-negative number, -1 for none.
  virtual int Open(const char* name, uint64_t* size) = 0;             // open a regular file for reading
  virtual int64_t Read(int handle, void* buffer, size_t length) = 0;  // bytes read (fewer only at the end), -1 on error
  virtual bool Seek(int handle, uint64_t position) = 0;               // absolute position
  virtual uint64_t SizeOf(int handle) = 0;                            // size of the open file
  virtual void Close(int handle) = 0;

  virtual bool Stat(const char* name, FileInfo* info) = 0;  // false when nothing has that name

  // Replaces the file whole, atomically: a temporary file beside it is written,
  // flushed and renamed over it, so that a failure leaves the old file as it was.
  // The temporary file's name is unique (".~<name>." and six letters); those a
  // killed write left behind are removed when the file is next written.
  virtual WriteResult WriteReplace(const char* name, const void* data, size_t length) = 0;
  virtual bool MakeDirectory(const char* name) = 0;   // one folder; its parent must exist
  virtual bool Remove(const char* name) = 0;          // a file, not a folder
  virtual bool MakeWritable(const char* name) = 0;    // give the owner write permission
  virtual int DriveKindOf(const char* name) = 0;      // kind of the medium that holds the path, 0 when missing

  // The native path a name resolves to; false when some component does not exist.
  virtual bool NativePath(const char* name, std::string* native) = 0;
};

FileSystem& GetFileSystem();       // the installed file system (POSIX until one is installed)
void SetFileSystem(FileSystem* fs);  // install one; nullptr restores the POSIX file system

}  // namespace platform
