// Writes .fpk archive images: the header, the index sorted as the reader
// searches it, then the entries' data (scrambled where asked).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/scrambler.h"

struct FpkWriterEntry {
  std::string name;           // at most 12 bytes; *.fpk holds an archive image
  std::vector<uint8_t> data;  // the file as it will be read
  bool scramble = false;      // stored scrambled with the current key and tag
};

inline void FpkPutWord(std::vector<uint8_t>* out, size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(w >> (8 * i));
}

// Builds the image of an archive; false with a message when an entry cannot be stored.
inline bool FpkBuildImage(const std::string& prefix, std::vector<FpkWriterEntry> entries, std::vector<uint8_t>* out,
                          std::string* error) {
  if (prefix.size() + 1 > kFpkHeaderMax - 20) {
    *error = "prefix too long: " + prefix;
    return false;
  }
  for (const FpkWriterEntry& e : entries) {
    if (e.name.empty() || e.name.size() > 12 || e.name.find('\0') != std::string::npos) {
      *error = "entry names must be 1 to 12 bytes: '" + e.name + "'";
      return false;
    }
  }
  std::sort(entries.begin(), entries.end(), [](const FpkWriterEntry& a, const FpkWriterEntry& b) {
    return FpkCompareNames(a.name.c_str(), b.name.c_str()) < 0;
  });
  for (size_t i = 1; i < entries.size(); ++i) {
    // Names that sort alike but differ in a double-byte character are two
    // files; the lookup tells them apart.
    bool shared = false;
    for (size_t j = i; j-- > 0 && FpkCompareNames(entries[j].name.c_str(), entries[i].name.c_str()) == 0;)
      shared |= FpkSameName(entries[j].name.c_str(), entries[i].name.c_str());
    if (shared) {
      *error = "two entries share the name '" + entries[i].name + "' (letter case does not count)";
      return false;
    }
  }
  uint32_t header_size = static_cast<uint32_t>(20 + prefix.size() + 1);
  uint64_t position = header_size + static_cast<uint64_t>(entries.size()) * kFpkEntrySize;
  std::vector<uint8_t> image(static_cast<size_t>(position), 0);
  std::memcpy(image.data(), "FPK\0" "0100", 8);
  FpkPutWord(&image, 8, header_size);
  FpkPutWord(&image, 12, static_cast<uint32_t>(entries.size()));
  FpkPutWord(&image, 16, 0);
  std::memcpy(image.data() + 20, prefix.data(), prefix.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::vector<uint8_t> data = entries[i].data;
    uint32_t flags = 0;
    if (entries[i].scramble) {
      uint32_t length = static_cast<uint32_t>(data.size());
      data.resize(static_cast<size_t>(ScrambleImageSize(length)));
      if (!ScrambleEncode(data.data(), static_cast<uint32_t>(data.size()), &length, 0)) {
        *error = "cannot scramble " + entries[i].name;
        return false;
      }
      flags = kFpkFlagScrambled;
    }
    if (image.size() + data.size() > 0xFFFFFFFFull) {
      *error = "the archive would exceed 4 GiB";
      return false;
    }
    size_t record = header_size + i * kFpkEntrySize;
    FpkPutWord(&image, record, flags);
    FpkPutWord(&image, record + 4, static_cast<uint32_t>(image.size()));
    FpkPutWord(&image, record + 8, static_cast<uint32_t>(data.size()));
    std::memcpy(image.data() + record + 12, entries[i].name.data(), entries[i].name.size());
    image.insert(image.end(), data.begin(), data.end());
  }
  *out = std::move(image);
  return true;
}
