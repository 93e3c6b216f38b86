// A file system that counts the whole-file writes of one name and hands every
// call on to the file system installed before it (the POSIX one in tests).
#pragma once

#include <cstring>
#include <string>

#include "platform/file_system.h"

class CountingFileSystem final : public platform::FileSystem {
 public:
  explicit CountingFileSystem(const char* counted) : counted_(counted), next_(platform::GetFileSystem()) {
    platform::SetFileSystem(this);
  }
  ~CountingFileSystem() override { platform::SetFileSystem(&next_); }
  int writes = 0;  // WriteReplace calls whose name ends in the counted name

  void SetBaseDir(const std::string& dir) override { next_.SetBaseDir(dir); }
  std::string BaseDir() override { return next_.BaseDir(); }
  int Open(const char* name, uint64_t* size) override { return next_.Open(name, size); }
  int64_t Read(int handle, void* buffer, size_t length) override { return next_.Read(handle, buffer, length); }
  bool Seek(int handle, uint64_t position) override { return next_.Seek(handle, position); }
  uint64_t SizeOf(int handle) override { return next_.SizeOf(handle); }
  void Close(int handle) override { next_.Close(handle); }
  bool Stat(const char* name, platform::FileInfo* info) override { return next_.Stat(name, info); }
  platform::WriteResult WriteReplace(const char* name, const void* data, size_t length) override {
    const size_t n = std::strlen(name), m = counted_.size();
    if (n >= m && counted_.compare(0, m, name + n - m) == 0) ++writes;
    return next_.WriteReplace(name, data, length);
  }
  bool MakeDirectory(const char* name) override { return next_.MakeDirectory(name); }
  bool Remove(const char* name) override { return next_.Remove(name); }
  bool MakeWritable(const char* name) override { return next_.MakeWritable(name); }
  int DriveKindOf(const char* name) override { return next_.DriveKindOf(name); }
  bool NativePath(const char* name, std::string* native) override { return next_.NativePath(name, native); }

 private:
  std::string counted_;
  platform::FileSystem& next_;
};
