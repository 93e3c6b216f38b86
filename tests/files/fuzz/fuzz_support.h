// Shared by the fuzz targets: an in-memory file system that serves one file,
// so that the archive reader runs on the fuzzer's bytes without touching disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/refusing_file_system.h"

class MemoryFileSystem final : public RefusingFileSystem {
 public:
  std::string name;
  std::vector<uint8_t> data;

  MemoryFileSystem() : RefusingFileSystem("/fuzz/") {}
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

 private:
  uint64_t position_ = 0;
};
