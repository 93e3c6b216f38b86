/*
 * Turns a loose resource name plus a kind into the path of a file that exists. FileMakePath splits
 * the name, then hands candidate after candidate to a Prober, which asks FileExistsA and keeps the
 * path and info bits of the hit. The first hit wins, so the order of the probes and of the table
 * rows decides which file is found. Rows of one kind must stay adjacent, because the walk starts
 * at the first matching row and stops at the first that differs.
 */
#include "files/file_kind.h"

#include <cstring>
#include <string>

#include "files/file.h"
#include "platform/file_system.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"

const FileKindRow FileKindTable[kFileKindRows + 1] = {
    {"Script", "", nullptr},          {"Script", "Script\\", nullptr},  {"Script", "Script\\", ".FBX"},
    {"Script", "Script\\", ".QVS"},   {"Script", "Script\\", ".QVH"},   {"Script", "Script\\", ".QVI"},
    {"ScrBin", "ScrBin\\", ".FBX"},   {"ScrBin", "ScrBin\\", ".QVX"},   {"ScrBin", "ScrBin\\", ".IPT"},
    {"Graph", "", nullptr},           {"Graph", "Graph\\", nullptr},    {"Graph", "Graph\\", ".FBX"},
    {"Graph", "Graph\\", ".BMP"},     {"Graph", "Graph\\", ".PNG"},     {"Graph", "Graph\\", ".DDS"},
    {"Sound", "", nullptr},           {"Sound", "Sound\\", nullptr},    {"Sound", "Sound\\", ".WAV"},
    {"Sound", "Sound\\", ".OGG"},     {"BGM", "", nullptr},             {"BGM", "Sound\\", nullptr},
    {"BGM", "Sound\\", ".WAV"},       {"BGM", "Sound\\", ".OGG"},       {"SE", "", nullptr},
    {"SE", "Sound\\", nullptr},       {"SE", "Sound\\", ".WAV"},        {"SE", "Sound\\", ".OGG"},
    {"Voice", "", nullptr},           {"Voice", "Sound\\", nullptr},    {"Voice", "Sound\\", ".WAV"},
    {"Voice", "Sound\\", ".OGG"},     {"Movie", "", nullptr},           {"Movie", "Movie\\", nullptr},
    {"Movie", "Movie\\", ".MPG"},     {"Movie", "Movie\\", ".MPE"},     {"Movie", "Movie\\", ".MPA"},
    {"Movie", "Movie\\", ".MPEG"},    {"Movie", "Movie\\", ".AVI"},     {"Movie", "Movie\\", ".WMV"},
    {"Dat", "", nullptr},             {"Dat", "Dat\\", nullptr},        {"Dat", "Dat\\", ".FBX"},
    {"Dat", "Dat\\", ".DAT"},         {"Dat", "Dat\\", ".TXT"},         {"Dat", "Dat\\", ".CPD"},
    {"", "", nullptr},                {nullptr, nullptr, nullptr},
};

namespace {

// Kind names compare without case over ASCII letters, double-byte characters exactly.
bool SameKind(const char* a, const char* b) {
  // b's second byte is read only after its first equals a nonzero lead byte, so neither string is
  // read past its terminating 0.
  size_t i = 0;
  for (;;) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (platform::IsSjisLeadByte(a[i]) && a[i + 1]) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      i += 2;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
    ++i;
  }
}

// Joining the four parts in order gives the name back: the folder keeps its last separator and the
// extension its dot.
struct NameParts {
  std::string drive, folder, file, extension;
};

// "Graph\title.png" gives folder "Graph\", file "title" and extension ".png"; a name without a dot
// has an empty extension.
NameParts Split(const char* name) {
  NameParts parts;
  std::string rest(name);
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    parts.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  size_t folder_end = 0, dot = std::string::npos;
  for (size_t i = 0; i < rest.size(); ++i) {
    // The second byte of a double-byte character can equal '\', so it is skipped and never taken
    // for a separator.
    if (platform::IsSjisLeadByte(rest[i]) && i + 1 < rest.size()) {
      ++i;
      continue;
    }
    if (rest[i] == '\\' || rest[i] == '/') {
      folder_end = i + 1;
      // Forgets a dot seen in a folder name, so "a.b\c" has no extension.
      dot = std::string::npos;
    } else if (rest[i] == '.') {
      dot = i;
    }
  }
  parts.folder = rest.substr(0, folder_end);
  if (dot == std::string::npos) {
    parts.file = rest.substr(folder_end);
  } else {
    parts.file = rest.substr(folder_end, dot - folder_end);
    parts.extension = rest.substr(dot);
  }
  return parts;
}

// The program folder as a Shift-JIS name ending in '/', or "" when it has no Shift-JIS form.
std::string ProgramFolder() {
  std::string sjis;
  if (!platform::Utf8ToSjis(platform::GetFileSystem().BaseDir(), &sjis)) return "";
  return sjis;
}

// Cuts the path to fit, always terminated. With outLength 4, two single bytes followed by a
// double-byte character yield just the two, since the pair would need bytes 3 and 4 and the 0
// needs one.
void CopyOut(char* out, uint32_t outLength, const std::string& path) {
  if (!out || outLength == 0) return;
  size_t n = 0;
  while (n < path.size() && n < outLength - 1) {
    size_t step = platform::IsSjisLeadByte(path[n]) && n + 1 < path.size() ? 2 : 1;
    if (n + step > outLength - 1) break;
    n += step;
  }
  std::memcpy(out, path.data(), n);
  out[n] = 0;
}

// Holds the state of one search: the last hit for success, the last candidate tried for failure.
class Prober {
 public:
  Prober(uint32_t flags, std::string program_folder) : flags_(flags), program_folder_(std::move(program_folder)) {}

  // Probes one candidate; true on a hit, with path and info kept.
  bool Probe(const std::string& relative, uint32_t step_bits) {
    bool archives = (flags_ & kFileMakePathArchives) != 0;
    std::string absolute = program_folder_.empty() ? relative : program_folder_ + relative;
    // Stored before the test, so that a search without any hit can still report where it looked
    // last.
    last_absolute_ = absolute;
    // Archive searches get the relative name; without them the program folder is put in front,
    // when it is known.
    const std::string& candidate = archives || program_folder_.empty() ? relative : absolute;
    if (!FileExistsA(candidate.c_str(), archives ? 1 : 0, 0)) return false;
    // Unless kFileMakePathAnywhere is set, a hit outside the program folder counts as a miss and
    // the search goes on.
    if (!(flags_ & kFileMakePathAnywhere) && FileHitDir != -1) return false;
    path_ = candidate;
    // The hit record belongs to this thread's last open, so it must be read before another probe
    // overwrites it.
    info_ = (FileHitArchive ? kFileInfoArchive : 0) | (FileHitScrambled ? kFileInfoScrambled : 0) | step_bits;
    return true;
  }

  // Probes a name that already says where it lies (a drive or a leading separator).
  bool ProbeAsIs(const std::string& name) {
    last_absolute_ = name;
    if (!FileExistsA(name.c_str(), (flags_ & kFileMakePathArchives) ? 1 : 0, 0)) return false;
    path_ = name;
    info_ = (FileHitArchive ? kFileInfoArchive : 0) | (FileHitScrambled ? kFileInfoScrambled : 0);
    return true;
  }

  const std::string& path() const { return path_; }
  const std::string& last_absolute() const { return last_absolute_; }
  uint32_t info() const { return info_; }

 private:
  uint32_t flags_;
  std::string program_folder_;
  std::string path_, last_absolute_;
  uint32_t info_ = 0;
};

}  // namespace

int FileMakePath(char* out, uint32_t outLength, uint32_t* outInfo, const char* name, const char* kind,
                 uint32_t flags) {
  // Outputs are cleared first, so a null name returns 0 with an empty path and info 0.
  if (outInfo) *outInfo = 0;
  if (out && outLength) out[0] = 0;
  if (!name) return 0;
  // A null kind selects the table's "" row, which adds neither folder nor extension.
  if (!kind) kind = "";
  NameParts parts = Split(name);
  Prober prober(flags, ProgramFolder());
  auto hit = [&]() {
    CopyOut(out, outLength, prober.path());
    if (outInfo) *outInfo = prober.info();
    return 1;
  };
  auto miss = [&]() {
    CopyOut(out, outLength, prober.last_absolute());
    return 0;
  };

  // Names that say where they lie are probed once, unchanged. The program's drive is
  // empty here, so a rooted name needs nothing in front.
  bool rooted = !parts.folder.empty() && (parts.folder[0] == '\\' || parts.folder[0] == '/');
  if (!parts.drive.empty() || rooted) return prober.ProbeAsIs(name) ? hit() : miss();

  // Stays -1 for a kind the table lacks; then only the name as passed is probed.
  int first_row = -1;
  for (int r = 0; r < kFileKindRows; ++r) {
    if (SameKind(FileKindTable[r].kind, kind)) {
      first_row = r;
      break;
    }
  }
  auto rows = [&](auto&& visit) {
    if (first_row < 0) return false;
    // The row limit is tested before SameKind, which would otherwise read the null kind of the end
    // row.
    for (int r = first_row; r < kFileKindRows && SameKind(FileKindTable[r].kind, kind); ++r)
      if (visit(FileKindTable[r])) return true;
    return false;
  };
  // A row's extension replaces the name's own: "title.png" with the ".BMP" row becomes
  // "title.BMP".
  auto extension_of = [&](const FileKindRow& row) { return row.extension ? std::string(row.extension) : parts.extension; };

  if (prober.Probe(parts.folder + parts.file + parts.extension, 0)) return hit();
  if (rows([&](const FileKindRow& row) {
        return prober.Probe(parts.folder + parts.file + extension_of(row), kFileInfoRowProbe);
      }))
    return hit();
  // The row's folder goes before the name's own. For "title" of kind "Graph" this tries "title",
  // "Graph\title", "Graph\title.FBX" and so on; if all fail, out gets "Graph\title.DDS" behind the
  // program folder.
  if (rows([&](const FileKindRow& row) {
        return prober.Probe(std::string(row.folder) + parts.folder + parts.file + extension_of(row),
                            kFileInfoRowProbe);
      }))
    return hit();
  // The alternate directory stays empty in this system, so its probes are never made.
  return miss();
}
