// Shared by the fuzz targets: in-memory file systems, so that the readers run
// on the fuzzer's bytes without touching disk, and the writing of seeds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/refusing_file_system.h"

// One file, for the archive reader.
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

// A game folder in memory for the targets that read through the file layer:
// files by name (any letter case, '\' or '/' between components), folders
// being the leading parts of the names, writes replacing a file's bytes.
class MemoryFiles final : public platform::FileSystem {
 public:
  void Put(const std::string& name, std::vector<uint8_t> bytes) { files_[Key(name.c_str())] = std::move(bytes); }
  void Put(const std::string& name, const uint8_t* data, size_t size) { Put(name, std::vector<uint8_t>(data, data + size)); }
  const std::vector<uint8_t>* Find(const char* name) const {
    auto it = files_.find(Key(name));
    return it == files_.end() ? nullptr : &it->second;
  }
  void Clear() { files_.clear(); }

  void SetBaseDir(const std::string&) override {}
  std::string BaseDir() override { return "/fuzz/"; }
  int Open(const char* name, uint64_t* size) override {
    const std::vector<uint8_t>* file = Find(name);
    if (!file) return -1;
    const int handle = next_++;
    open_[handle] = {*file, 0};
    if (size) *size = file->size();
    return handle;
  }
  int64_t Read(int handle, void* buffer, size_t length) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return -1;
    OpenFile& f = it->second;
    const size_t n = f.position < f.bytes.size() ? std::min<size_t>(length, f.bytes.size() - f.position) : 0;
    if (n) std::memcpy(buffer, f.bytes.data() + f.position, n);
    f.position += n;
    return static_cast<int64_t>(n);
  }
  bool Seek(int handle, uint64_t position) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return false;
    it->second.position = position;
    return true;
  }
  uint64_t SizeOf(int handle) override {
    auto it = open_.find(handle);
    return it == open_.end() ? 0 : it->second.bytes.size();
  }
  void Close(int handle) override { open_.erase(handle); }
  bool Stat(const char* name, platform::FileInfo* info) override {
    const std::string key = Key(name);
    platform::FileInfo found;
    if (auto it = files_.find(key); it != files_.end()) {
      found.size = it->second.size();
    } else if (IsFolder(key)) {
      found.is_directory = true;
    } else {
      return false;
    }
    if (info) *info = found;
    return true;
  }
  platform::WriteResult WriteReplace(const char* name, const void* data, size_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    files_[Key(name)].assign(bytes, bytes + length);
    return platform::WriteResult::kOk;
  }
  bool MakeDirectory(const char*) override { return true; }
  bool Remove(const char* name) override { return files_.erase(Key(name)) > 0; }
  bool MakeWritable(const char*) override { return true; }
  int DriveKindOf(const char*) override { return platform::kDriveFixed; }
  bool NativePath(const char* name, std::string* native) override {
    if (!Find(name) && !IsFolder(Key(name))) return false;
    *native = "/fuzz/" + Key(name);
    return true;
  }

 private:
  struct OpenFile {
    std::vector<uint8_t> bytes;  // a copy, so that a write while open changes nothing read
    uint64_t position;
  };
  // Lower-case ASCII letters, '/' separators, without the base folder or a leading "./".
  static std::string Key(const char* name) {
    std::string k;
    for (const char* p = name; *p; ++p) {
      char c = *p == '\\' ? '/' : *p;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c == '/' && (k.empty() || k.back() == '/')) continue;
      k += c;
    }
    if (k.rfind("fuzz/", 0) == 0 && name[0] == '/') k.erase(0, 5);
    while (k.rfind("./", 0) == 0) k.erase(0, 2);
    if (!k.empty() && k.back() == '/') k.pop_back();
    return k;
  }
  bool IsFolder(const std::string& key) const {
    if (key.empty() || key == ".") return true;
    auto it = files_.lower_bound(key + "/");
    return it != files_.end() && it->first.compare(0, key.size() + 1, key + "/") == 0;
  }
  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<int, OpenFile> open_;
  int next_ = 3;
};

// `--write-seeds DIR` as the first argument: the target writes its generated
// seeds into DIR (and a dictionary beside it) and ends.
inline bool FuzzSeedsAsked(int* argc, char*** argv, std::string* dir) {
  if (*argc < 3 || std::strcmp((*argv)[1], "--write-seeds") != 0) return false;
  *dir = (*argv)[2];
  return true;
}
inline void FuzzWriteSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write the seed %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
inline void FuzzWriteSeed(const std::string& dir, const std::string& name, const std::string& text) {
  FuzzWriteSeed(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}
// A dictionary entry line: the bytes quoted, with \xNN for anything but plain printable ASCII.
inline std::string FuzzDictEntry(const std::string& bytes) {
  std::string line = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      line += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    }
  }
  return line + "\"\n";
}
