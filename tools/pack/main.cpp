// qex-pack: makes what the engine only reads (packed archives, FBX containers,
// scrambled files) and reads them back exactly as the engine does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fbx.h"
#include "files/file.h"
#include "files/scrambler.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "tools/pack/fpk_writer.h"

namespace {

// Builds and reads back packed archives, FBX containers and scrambled files from the command line.
// Each command is a function that takes the remaining arguments and returns the exit status. Input
// and output files named by the user go through plain streams, while archives are mounted and read
// by the engine's own file code. That code expects Shift-JIS names, so arguments are converted on
// the way in and names converted back for messages. The base folder and the scrambler's key and
// tag are global state that must be set before an archive is mounted.
const char kUsage[] =
    "usage:\n"
    "  qex-pack create OUT.fpk [--prefix PREFIX] [--scramble NAME]... FILE...\n"
    "  qex-pack fbx IN OUT.fbx [--type TYPE]\n"
    "  qex-pack list ARCHIVE\n"
    "  qex-pack extract ARCHIVE NAME OUT\n"
    "  qex-pack scramble IN OUT\n"
    "  qex-pack unscramble IN OUT\n"
    "create packs the files under their own names (at most 12 bytes each); the\n"
    "engine finds them as PREFIX + name (\"Graph\\\" + \"title.png\"), '/' in PREFIX\n"
    "becoming '\\'. A FILE named *.fpk is packed as an inner archive, its own\n"
    "prefix following this one. list shows every archive with its prefix and\n"
    "entries; extract takes an entry's whole name or the short name list shows.\n";

// Returns the failure status, so a command can print its message and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "qex-pack: %s\n", message.c_str());
  return 1;
}

// An empty file is a success with no data; false means it could not be opened or read.
bool ReadNative(const std::string& path, std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool WriteNative(const std::string& path, const void* data, size_t length) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
  // Closing flushes the last buffered bytes, so the state is tested afterwards; a full disk may
  // show only here.
  out.close();
  return !out.fail();
}

// An empty result means the text cannot be converted, or that it was empty to begin with; callers
// for which that matters must check the input too.
std::string ToSjis(const std::string& utf8) {
  std::string sjis;
  return platform::Utf8ToSjis(utf8, &sjis) ? sjis : std::string();
}

// Bytes that do not convert are returned as they are, so a message can still show something.
std::string ToUtf8(const std::string& sjis) {
  std::string utf8;
  return platform::SjisToUtf8(sjis, &utf8) ? utf8 : sjis;
}

// The engine's scrambler set up as start-up sets it.
void StartupScrambler() {
  // Packing, mounting and the scramble commands all come through here, so data written by one can
  // be read by another.
  ScrambleSetKeyMode(0);
  ScrambleSetKey(ScrambleStartupKey());
  ScrambleSetTagMode(2);
  ScrambleSetTag(0);
}

// Relative names start from the working folder, as the user typed them.
void UseWorkingFolder() {
  // The error_code form reports a failure without throwing; the base folder then falls back to
  // "./".
  std::error_code error;
  std::string cwd = std::filesystem::current_path(error).string();
  FileSetBaseDir(error ? "./" : cwd.c_str());
}

// Gathers the options and files, loads and checks every entry, then builds the whole image in
// memory. The output is opened last, so a rejected entry leaves an existing archive untouched.
int Create(const std::vector<std::string>& args) {
  if (args.empty()) return Fail("create: no output archive given");
  std::string out = args[0];
  std::string prefix;
  std::vector<std::string> scramble, files;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--prefix" || args[i] == "--scramble") {
      if (i + 1 >= args.size()) return Fail(args[i] + " needs a value");
      std::string value = ToSjis(args[i + 1]);
      // An empty value is allowed, as in --prefix ""; only text that became empty in conversion is
      // an error.
      if (value.empty() && !args[i + 1].empty()) return Fail("not expressible in Shift-JIS: " + args[i + 1]);
      (args[i] == "--prefix" ? prefix : (scramble.emplace_back(), scramble.back())) = value;
      ++i;
    } else {
      // Options and files may be mixed in any order after the archive name.
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return Fail("create: no files to pack into " + out);
  // The engine separates folders with '\' only ('/' is no trail byte of a
  // Shift-JIS pair, so every one is a separator).
  for (char& c : prefix)
    if (c == '/') c = '\\';
  StartupScrambler();
  std::vector<FpkWriterEntry> entries;
  for (const std::string& file : files) {
    FpkWriterEntry entry;
    // Only the last part of the path is stored: art/title.png becomes the entry title.png.
    std::string base = std::filesystem::path(file).filename().string();
    entry.name = ToSjis(base);
    if (entry.name.empty()) return Fail("not expressible in Shift-JIS: " + base);
    std::error_code ignored;
    // A folder can open as a stream on some systems, so the file type is checked before reading.
    if (!std::filesystem::is_regular_file(file, ignored) || !ReadNative(file, &entry.data))
      return Fail("cannot read " + file);
    // The engine mounts every entry named *.fpk as an archive; anything else there would fail the whole mount.
    const char* ext = PathFindExtA(entry.name.c_str());
    // The size test comes first so that the comparison never reads past a file shorter than the
    // 8-byte signature.
    if (FpkCompareNames(ext, "fpk") == 0 && (entry.data.size() < 8 || std::memcmp(entry.data.data(), "FPK\0" "0100", 8)))
      return Fail(file + " is named *.fpk but is not an archive (such entries are mounted as inner archives)");
    // Entry sizes and offsets are 32-bit in the archive.
    if (entry.data.size() > 0xFFFFFFF0u) return Fail("too large: " + file);
    // Names are matched by the archive's own rule, not byte for byte. One --scramble marks its
    // entry wherever it stands on the command line.
    for (const std::string& s : scramble)
      if (FpkSameName(s.c_str(), entry.name.c_str())) entry.scramble = true;
    entries.push_back(std::move(entry));
  }
  // A mistyped name would otherwise leave its file stored unscrambled without a word.
  for (const std::string& s : scramble) {
    bool known = false;
    for (const FpkWriterEntry& e : entries) known |= FpkSameName(s.c_str(), e.name.c_str());
    if (!known) return Fail("--scramble names no entry: " + ToUtf8(s));
  }
  std::vector<uint8_t> image;
  std::string error;
  // FpkBuildImage also rejects names over 12 bytes and names that clash. Its message quotes
  // Shift-JIS names, hence the conversion.
  if (!FpkBuildImage(prefix, entries, &image, &error)) return Fail(ToUtf8(error));
  if (!WriteNative(out, image.data(), image.size())) return Fail("cannot write " + out);
  return 0;
}

// Wraps one file in a container with a type of at most three characters. Without --type it comes
// from the extension in capitals: title.png gives PNG, photo.jpeg gives JPE, and a name with no
// extension gives DAT. A type given by the user is cut to length but keeps its letter case.
int Fbx(const std::vector<std::string>& args) {
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--type")) return Fail("fbx: IN OUT.fbx [--type TYPE]");
  std::vector<uint8_t> data;
  if (!ReadNative(args[0], &data)) return Fail("cannot read " + args[0]);
  if (data.size() > 0xFFFFFFFFull) return Fail("too large: " + args[0]);
  std::string type;
  if (args.size() == 4) {
    type = args[3];
  } else {
    type = std::filesystem::path(args[0]).extension().string();
    // The extension comes with its dot, which is not part of the type.
    if (!type.empty()) type.erase(0, 1);
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (type.empty()) type = "DAT";
  }
  if (type.size() > 3) type.resize(3);
  // The encoder allocates the container; it is released with FileFree whether or not the write
  // succeeds.
  uint8_t* container = nullptr;
  uint32_t size = FbxEncode(data.data(), static_cast<uint32_t>(data.size()), type.c_str(), &container);
  if (!container) return Fail("cannot encode " + args[0]);
  bool ok = WriteNative(args[1], container, size);
  FileFree(container);
  return ok ? 0 : Fail("cannot write " + args[1]);
}

// Mounts the archive into slot 0 and those after it, as start-up mounts its first archive.
int Mount(const std::string& archive, int* slots) {
  // Names are resolved against the base folder, so it is set before mounting. Returns 0 with the
  // number of slots filled, or a failure status after printing the reason.
  UseWorkingFolder();
  StartupScrambler();
  std::string name = ToSjis(archive);
  if (name.empty()) return Fail("not expressible in Shift-JIS: " + archive);
  *slots = FpkMount(name.c_str(), 0, 0);
  if (*slots == 0) {
    const char* why = FileLastError == kFpkErrorMissing ? "not found"
                      : FileLastError == kFpkErrorFormat ? "not an archive of this format"
                      : FileLastError == kFpkErrorNoIndex ? "too many inner archives, or no memory"
                                                          : "truncated or damaged: its index cannot be read";
    return Fail(archive + ": " + why);
  }
  // Every entry must lie inside the file: a cut archive mounts, but its last
  // entries cannot be read.
  for (int s = 0; s < *slots; ++s) {
    // Inner archives have slots of their own, and each is checked against the size of the file its
    // slot names.
    const FpkSlot* slot = FpkGetSlot(s);
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(ToUtf8(slot->path), error);
    if (error) return Fail(archive + ": cannot read " + ToUtf8(slot->path));
    for (uint32_t e = 0; e < slot->count; ++e) {
      const FpkEntry& entry = slot->index[e];
      // The sum is made in 64 bits: in 32, offset 4294967295 plus size 2 would wrap to 1 and pass.
      if (uint64_t{entry.offset} + entry.size <= size) continue;
      // A 12-byte name such as abcdefgh.png fills its field and leaves no room for a terminator,
      // so the length is bounded.
      std::string entry_name(entry.name, strnlen(entry.name, 12));
      return Fail(archive + ": truncated or damaged: entry " + ToUtf8(std::string(slot->prefix) + entry_name) +
                  " (" + std::to_string(entry.size) + " bytes at " + std::to_string(entry.offset) +
                  ") ends past the end of the file (" + std::to_string(size) + " bytes)");
    }
  }
  return 0;
}

// The whole name of an entry given by its short name, as list shows it: the
// first archive that holds it, as the engine finds names. Empty when none does.
std::string WholeName(const std::string& short_name, int slots) {
  // Slots are searched in mounting order and the first match wins, so a short name present in
  // several archives means the earliest one.
  for (int s = 0; s < slots; ++s) {
    const FpkSlot* slot = FpkGetSlot(s);
    for (uint32_t e = 0; e < slot->count; ++e) {
      std::string entry(slot->index[e].name, strnlen(slot->index[e].name, 12));
      if (FpkCompareNames(entry.c_str(), short_name.c_str()) == 0) return std::string(slot->prefix) + entry;
    }
  }
  return std::string();
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) return Fail("list: ARCHIVE");
  int slots = 0;
  // A non-zero result has already been reported by Mount and is passed on as the exit status.
  if (int rc = Mount(args[0], &slots)) return rc;
  for (int s = 0; s < slots; ++s) {
    const FpkSlot* slot = FpkGetSlot(s);
    std::printf("slot %d prefix '%s' entries %u\n", s, ToUtf8(slot->prefix).c_str(), slot->count);
    for (uint32_t e = 0; e < slot->count; ++e) {
      const FpkEntry& entry = slot->index[e];
      std::string name(entry.name, strnlen(entry.name, 12));
      std::printf("  %-12s flags %u offset %u size %u\n", ToUtf8(name).c_str(), entry.flags, entry.offset,
                  entry.size);
    }
  }
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  if (args.size() != 3) return Fail("extract: ARCHIVE NAME OUT");
  int slots = 0;
  if (int rc = Mount(args[0], &slots)) return rc;
  std::string name = ToSjis(args[1]);
  if (name.empty()) return Fail("not expressible in Shift-JIS: " + args[1]);
  uint32_t size = 0;
  uint8_t* data = FileReadAlloc(name.c_str(), 1, 0, 0, &size, 0, 0);
  // Only data that came from an archive counts. Anything else is released before the second try,
  // so that no buffer is lost when the pointer is replaced.
  if (!data || !FileHitArchive) {
    FileFree(data);
    data = nullptr;
    const std::string whole = WholeName(name, slots);
    if (!whole.empty()) data = FileReadAlloc(whole.c_str(), 1, 0, 0, &size, 0, 0);
  }
  if (!data || !FileHitArchive) {
    FileFree(data);
    // An entry that was found but whose container is invalid gets its own message, not "not
    // found".
    if (FileLastError == kFileErrorNotFbx) return Fail(args[1] + ": not a valid FBX container");
    return Fail(args[1] + ": not found in " + args[0]);
  }
  // The read can hand back data and still record a failed check; such data is released, not
  // written.
  if (FileLastError == kFileErrorScrambleCheck) {
    FileFree(data);
    return Fail(args[1] + ": scrambled entry fails its length check (wrong key?)");
  }
  bool ok = WriteNative(args[2], data, size);
  FileFree(data);
  return ok ? 0 : Fail("cannot write " + args[2]);
}

// Both directions work in place on the file's bytes, and `length` is passed by pointer; its value
// after the call is how many bytes are written out.
int Scramble(const std::vector<std::string>& args, bool encode) {
  if (args.size() != 2) return Fail(std::string(encode ? "scramble" : "unscramble") + ": IN OUT");
  std::vector<uint8_t> data;
  if (!ReadNative(args[0], &data)) return Fail("cannot read " + args[0]);
  if (data.size() > 0xFFFFFFF0u) return Fail("too large: " + args[0]);
  StartupScrambler();
  uint32_t length = static_cast<uint32_t>(data.size());
  if (encode) {
    // The scrambled image has its own size, so the buffer is resized before encoding while
    // `length` still holds the plain size.
    data.resize(static_cast<size_t>(ScrambleImageSize(length)));
    if (!ScrambleEncode(data.data(), static_cast<uint32_t>(data.size()), &length, 0)) return Fail("cannot scramble");
  } else if (!ScrambleDecode(data.data(), &length)) {
    return Fail(args[0] + ": not a scrambled image of this key (length check failed)");
  }
  return WriteNative(args[1], data.data(), length) ? 0 : Fail("cannot write " + args[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Program and command names are dropped, so each command counts its own arguments from 0.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return Create(args);
  if (command == "fbx") return Fbx(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  if (command == "scramble") return Scramble(args, true);
  if (command == "unscramble") return Scramble(args, false);
  // An unknown command ends with 2, like a missing one; a command that fails returns 1.
  std::fputs(kUsage, stderr);
  return 2;
}
