// The one stand-in file system of the tests: finds nothing, writes nothing,
// and records every name the file layer tries to open. Fakes that serve
// files of their own derive from it and override what they serve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

class RefusingFileSystem : public platform::FileSystem {
 public:
  explicit RefusingFileSystem(std::string baseDir = "/game/") : base_dir_(std::move(baseDir)) {}
  void SetBaseDir(const std::string&) override {}
  std::string BaseDir() override { return base_dir_; }
  int Open(const char* name, uint64_t*) override {
    opened.emplace_back(name);
    return -1;
  }
  int64_t Read(int, void*, size_t) override { return -1; }
  bool Seek(int, uint64_t) override { return false; }
  uint64_t SizeOf(int) override { return 0; }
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

  std::vector<std::string> opened;  // every name Open was given, in order

 private:
  std::string base_dir_;
};
