// A scratch game folder for the file-layer tests: the file layer's base
// folder points at it, archives are unmounted and the scrambler has a key.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "tools/pack/fpk_writer.h"

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qex-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    FileSetBaseDir(root_.c_str());
    FpkUnmountAll();
    FileReset();
    ScrambleReset();
    ScrambleSetKeyMode(0);
    ScrambleSetKey(0x12345678u);
  }
  void TearDown() override {
    FpkUnmountAll();
    FileSetBaseDir("");
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  // Writes a file under the folder; path uses '/' and is spelt as on disk (UTF-8).
  void Put(const std::string& path, const std::vector<uint8_t>& data) {
    std::filesystem::path full = std::filesystem::path(root_) / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  void Put(const std::string& path, const std::string& text) { Put(path, Bytes(text)); }
  std::vector<uint8_t> Get(const std::string& path) {
    std::ifstream in(std::filesystem::path(root_) / path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void PutArchive(const std::string& path, const std::string& prefix, const std::vector<FpkWriterEntry>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(FpkBuildImage(prefix, entries, &image, &error)) << error;
    Put(path, image);
  }
  static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
  static std::vector<uint8_t> Archive(const std::string& prefix, const std::vector<FpkWriterEntry>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(FpkBuildImage(prefix, entries, &image, &error)) << error;
    return image;
  }

  // Reads a name through the file layer as text; "<none>" when the read fails.
  static std::string Read(const char* name, int searchArchives = 1) {
    uint32_t size = 0;
    uint8_t* block = FileReadAlloc(name, searchArchives, 0, 0, &size, 0, 0);
    if (!block) return "<none>";
    std::string text(reinterpret_cast<char*>(block), size);
    FileFree(block);
    return text;
  }

  std::string root_;
};
