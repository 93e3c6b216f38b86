// File kinds: where a name without folder or extension is looked for.
//
// FileMakePath probes candidates built from the kind's rows of FileKindTable
// (the name as passed, then the name with each row's extension, then under
// each row's folder) and returns the first that exists.
#pragma once

#include <cstdint>

struct FileKindRow {
  const char* kind;       // nullptr ends the table
  const char* folder;     // "" or a relative folder ending in '\'
  const char* extension;  // nullptr: the name keeps its own
};

constexpr int kFileKindRows = 46;
extern const FileKindRow FileKindTable[kFileKindRows + 1];

// Info word bits.
constexpr uint32_t kFileInfoArchive = 0x100;     // found in a mounted archive
constexpr uint32_t kFileInfoScrambled = 0x200;   // that entry is scrambled
constexpr uint32_t kFileInfoRowProbe = 0x10000;  // found by a row of the kind, not as passed
constexpr uint32_t kFileInfoAltDir = 0x1000000;  // found under the alternate directory

// Flags.
constexpr uint32_t kFileMakePathArchives = 0x100;   // probe relative names through the archives
constexpr uint32_t kFileMakePathAnywhere = 0x1000000;

// 1 with the path in out (outLength bytes, cut at a character boundary) and the info word,
// or 0 with the last candidate's absolute form in out and info 0.
int FileMakePath(char* out, uint32_t outLength, uint32_t* outInfo, const char* name, const char* kind,
                 uint32_t flags);
