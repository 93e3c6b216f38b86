// Shared by the fuzz targets: an in-memory file system that serves one file,
// so that the archive reader runs on the fuzzer's bytes without touching disk.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.h"

class MemoryFileSystem final : public platform::FileSystem {
 public:
  std::string name;
  std::vector<uint8_t> data;

  void SetBaseDir(const std::string&) override {}
  std::string BaseDir() override { return "/fuzz/"; }
  int Open(const char* n, uint64_t* size) override {
    if (name != n) return -1;
    position_ = 0;
    if (size) *size = data.size();
    return 3;
  }
  int64_t Read(int, void* buffer, size_t length) override {
    size_t n = position_ < data.size() ? std::min(length, data.size() - position_) : 0;
    if (n) std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    return static_cast<int64_t>(n);
  }
  bool Seek(int, uint64_t position) override {
    position_ = position;
    return true;
  }
  uint64_t SizeOf(int) override { return data.size(); }
  void Close(int) override {}
  bool Stat(const char*, platform::FileInfo*) override { return false; }
  platform::WriteResult WriteReplace(const char*, const void*, size_t) override {
    return platform::WriteResult::kCannotCreate;
  }
  bool MakeDirectory(const char*) override { return false; }
  bool Remove(const char*) override { return false; }
  bool MakeWritable(const char*) override { return false; }
  int DriveKindOf(const char*) override { return 0; }
  bool NativePath(const char*, std::string*) override { return false; }

 private:
  uint64_t position_ = 0;
};
