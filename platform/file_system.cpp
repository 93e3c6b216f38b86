/*
 * Maps the game's Shift-JIS names, with either slash and any ASCII case, onto a case-sensitive
 * POSIX disk, and reads, replaces and queries the files there. Methods that take a name go through
 * Resolve, which decodes it, tries it as spelt, and then walks it folder by folder against cached
 * listings. Handles are plain file descriptors, so Read, Seek, SizeOf and Close need no lookup. A
 * write fills a locked temporary file beside the target and renames it over the target. One mutex
 * covers the base folder and the listings, and methods that add or remove entries drop the
 * folder's listing through Forget.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

bool IsSeparator(uint8_t b) { return b == '\\' || b == '/'; }

// Folds only A to Z, so "DATA.BIN" equals "data.bin". Bytes of multi-byte UTF-8 characters lie
// above that range and must match exactly, which keeps full-width letters case-sensitive.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Follows symbolic links, so a dangling link counts as missing. *st is filled only when the result
// is true.
bool Exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return ::stat(path.c_str(), st ? st : &local) == 0;
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "./";
    // readlink neither terminates the text nor reports truncation, so a completely full buffer may
    // hold a cut path and is retried at twice the size. "/opt/game/run" yields "/opt/game/", with
    // the trailing slash that callers append names to.
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<size_t>(n));
      size_t slash = exe.rfind('/');
      return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A rename lives in the folder, not in the file, so the folder itself must be flushed for the new
// name to survive a power loss. Failure is ignored because the file has already been replaced by
// then.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Temporary files of a target are ".~<name>." and a unique ending, beside it.
std::string TempPrefixFor(const std::string& name) { return ".~" + name + "."; }

// An entry of the folder made as a temporary file of the target: the prefix,
// then mkstemp's six letters and digits, or "<process id>.<counter>" as
// earlier builds named them.
bool IsTempOf(const char* entry, const std::string& prefix) {
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return false;
  const char* rest = entry + prefix.size();
  const size_t n = std::strlen(rest);
  // For the target "save.dat", ".~save.dat.a1B2c3" matches here and ".~save.dat.412.7" matches
  // below, while ".~save.dat.bak" is left alone. The strict ending also keeps a clean-up for
  // "save" away from the temporary files of "save.dat".
  if (n == 6 && std::all_of(rest, rest + 6, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return true;
  const char* dot = std::strchr(rest, '.');
  auto digits = [](const char* a, const char* b) {
    return a < b && std::all_of(a, b, [](char c) { return c >= '0' && c <= '9'; });
  };
  return dot && digits(rest, dot) && digits(dot + 1, rest + n);
}

// A writer holds an exclusive lock on its temporary file until the rename, so
// a file that can be locked was left by a write that was killed.
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
  const std::string prefix = TempPrefixFor(name);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dir_fd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    if (!IsTempOf(entry->d_name, prefix)) continue;
    // O_NOFOLLOW refuses a link placed under such a name, and O_NONBLOCK keeps a pipe from
    // blocking the open.
    int fd = ::openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // LOCK_NB makes a file with a live writer fail here and be skipped. The unlink happens while
    // the lock is held, so a writer waiting for it in CreateTemp finds its name gone once it gets
    // the lock.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dir_fd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Creates a temporary file beside the target under a name no other file has,
// locked against RemoveStaleTemps; -1 when the folder takes no new file.
int CreateTemp(const std::string& folder, const std::string& name, std::string* temp) {
  // Only a file lost to another writer's clean-up leads to another attempt; a failed creation ends
  // the loop at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = folder + TempPrefixFor(name) + "XXXXXX";
    // mkostemp writes the six characters into the string itself, so the path is rebuilt with fresh
    // X's on each attempt.
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Between the creation and the lock another writer's clean-up may have
    // taken the file; its name then no longer leads to it.
    struct stat mine, named;
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
        mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
      *temp = std::move(path);
      // The open descriptor carries the lock. The caller owns it and must keep it open until the
      // rename is done.
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

class PosixFileSystem final : public FileSystem {
 public:
  void SetBaseDir(const std::string& native_dir) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty folder means the current one. The stored path must end in a slash because Resolve
    // appends components directly: "/srv/game" becomes "/srv/game/".
    base_dir_ = native_dir.empty() ? std::string("./") : native_dir;
    if (base_dir_.back() != '/') base_dir_ += '/';
    have_base_dir_ = true;
  }

  std::string BaseDir() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return BaseDirLocked();
  }

  int Open(const char* name, uint64_t* size) override {
    std::string path;
    if (!Resolve(name, &path, nullptr)) return -1;
    // Non-blocking, so that a name that turns out to be a pipe cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    // The check is made on the open descriptor, not on the path, so it describes the very file
    // that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
  }

  // Loops until the buffer is full or the file ends, so a short count means end of file: asking
  // for 100 bytes with 30 left returns 30. An error returns -1 even if some bytes were already
  // read, and the file position has then moved.
  int64_t Read(int handle, void* buffer, size_t length) override {
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < length) {
      ssize_t n = ::read(handle, bytes + done, length - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }

  bool Seek(int handle, uint64_t position) override {
    // A larger value would turn negative as off_t. Positions past the end are accepted, and a read
    // there returns 0.
    if (position > static_cast<uint64_t>(INT64_MAX)) return false;
    return ::lseek(handle, static_cast<off_t>(position), SEEK_SET) >= 0;
  }

  // Returns 0 for a failed query as well as for an empty file.
  uint64_t SizeOf(int handle) override {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }

  void Close(int handle) override {
    if (handle >= 0) ::close(handle);
  }

  bool Stat(const char* name, FileInfo* info) override {
    std::string path;
    if (!Resolve(name, &path, nullptr)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (info) {
      info->is_directory = S_ISDIR(st.st_mode);
      info->size = static_cast<uint64_t>(st.st_size);
      info->write_time_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      info->read_only = (st.st_mode & S_IWUSR) == 0;
      size_t slash = path.find_last_of('/');
      // Hidden follows the Unix convention of a leading dot. A path that ends in a slash has no
      // last name and is never hidden.
      info->hidden = slash + 1 < path.size() && path[slash + 1] == '.';
    }
    return true;
  }

  // The order is write, flush, rename, flush the folder. Until the rename the old file stays
  // untouched, so a failure or a crash before it leaves the previous content whole.
  WriteResult WriteReplace(const char* name, const void* data, size_t length) override {
    std::string folder, target;
    if (!ResolveForCreate(name, &folder, &target)) return WriteResult::kCannotCreate;
    mode_t mode = 0644;
    struct stat st;
    if (Exists(target, &st)) {
      // Replacing a read-only file or a folder is refused, as on the game's home system.
      if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return WriteResult::kCannotCreate;
      // The old file's permissions are carried over, because the rename puts a new file in its
      // place.
      mode = st.st_mode & 07777;
    }
    // folder ends in a slash and begins target, so the rest is the bare name, in its spelling on
    // disk: writing "SAVE.DAT" replaces an existing "save.dat".
    const std::string leaf = target.substr(folder.size());
    RemoveStaleTemps(folder, leaf);
    std::string temp;
    int fd = CreateTemp(folder, leaf, &temp);
    if (fd < 0) {
      Forget(folder);
      return WriteResult::kCannotCreate;
    }
    // mkostemp creates the file for its owner only, so the mode is set explicitly; fchmod is not
    // narrowed by the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (ok && done < length) {
      ssize_t n = ::write(fd, bytes + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes counts as failure too, since retrying it could loop forever.
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    // Without this flush before the rename, a power loss could leave the new name on incomplete
    // data.
    if (ok && ::fsync(fd) != 0) ok = false;
    // The lock goes with the descriptor, so it is closed only after the rename.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) {
      Forget(folder);
      return WriteResult::kWriteFailed;
    }
    SyncFolder(folder);
    Forget(folder);
    return WriteResult::kOk;
  }

  bool MakeDirectory(const char* name) override {
    std::string folder, target;
    if (!ResolveForCreate(name, &folder, &target)) return false;
    // The parent must already exist. An entry that differs only in ASCII case resolves to its own
    // spelling, so mkdir fails on it instead of making a twin.
    bool ok = ::mkdir(target.c_str(), 0755) == 0;
    Forget(folder);
    return ok;
  }

  bool Remove(const char* name) override {
    std::string path;
    if (!Resolve(name, &path, nullptr)) return false;
    bool ok = ::unlink(path.c_str()) == 0;
    // The listing key is the folder path with its trailing slash, as FindFolded stores it.
    Forget(path.substr(0, path.find_last_of('/') + 1));
    return ok;
  }

  bool MakeWritable(const char* name) override {
    std::string path;
    struct stat st;
    if (!Resolve(name, &path, nullptr) || ::stat(path.c_str(), &st) != 0) return false;
    // Adds the owner's write bit and keeps the others: 0444 becomes 0644.
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
  }

  int DriveKindOf(const char* name) override {
    std::string path;
    if (!Resolve(name, &path, nullptr)) return kDriveUnknown;
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return kDriveUnknown;
    // The cast keeps the low 32 bits, so the values with the top bit set compare equal whether or
    // not the field's type is signed.
    switch (static_cast<uint32_t>(fs.f_type)) {
      case 0x6969u:      // NFS
      case 0xFF534D42u:  // CIFS
      case 0xFE534D42u:  // SMB2
      case 0x517Bu:      // SMB
        return kDriveRemote;
      case 0x9660u:      // ISO 9660
      case 0x15013346u:  // UDF
        return kDriveCdRom;
      case 0x01021994u:  // tmpfs
      case 0x858458F6u:  // ramfs
        return kDriveRam;
      default:
        return kDriveFixed;
    }
  }

  bool NativePath(const char* name, std::string* native) override { return Resolve(name, native, nullptr); }

 private:
  struct Listing {
    int64_t stamp = 0;  // the folder's change time when it was listed
    std::vector<std::string> names;
  };

  // The caller must hold mutex_, which is not recursive. The program's folder is looked up on
  // first use unless SetBaseDir came earlier.
  std::string BaseDirLocked() {
    if (!have_base_dir_) {
      base_dir_ = ProgramFolder();
      have_base_dir_ = true;
    }
    return base_dir_;
  }

  // Splits a game name into decoded components; false when a component is not valid Shift-JIS.
  static bool Split(const char* name, std::vector<std::string>* parts, bool* absolute) {
    parts->clear();
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    *absolute = IsSeparator(p[0]);
    std::string raw;
    auto flush = [&]() {
      // Empty runs are skipped, so leading, doubled and trailing separators add no component.
      if (raw.empty()) return true;
      std::string decoded;
      // A slash that appears only after decoding would act as a separator on this system, so such
      // a name is refused.
      if (!SjisToUtf8(raw, &decoded) || decoded.find('/') != std::string::npos) return false;
      parts->push_back(decoded);
      raw.clear();
      return true;
    };
    for (size_t i = 0; p[i]; ++i) {
      // The second byte of a Shift-JIS character can be 0x5C, the code of the backslash. Taking
      // both bytes together keeps a character such as 0x83 0x5C from splitting the name.
      if (IsSjisLeadByte(p[i]) && p[i + 1]) {
        raw += static_cast<char>(p[i]);
        raw += static_cast<char>(p[++i]);
      } else if (IsSeparator(p[i])) {
        if (!flush()) return false;
      } else {
        raw += static_cast<char>(p[i]);
      }
    }
    return flush();
  }

  // Finds the entry of folder that matches part without regard to ASCII case.
  bool FindFolded(const std::string& folder, const std::string& part, std::string* found) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    int64_t stamp = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listings_.find(folder);
    // Adding, removing or renaming an entry changes the folder's modification time, which makes
    // the cached listing stale. The stamp was taken before the folder is read, so a change made
    // during the reading shows up as a mismatch on the next call.
    if (it == listings_.end() || it->second.stamp != stamp) {
      Listing listing;
      listing.stamp = stamp;
      DIR* dir = ::opendir(folder.c_str());
      if (!dir) return false;
      while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          listing.names.emplace_back(entry->d_name);
      }
      ::closedir(dir);
      // readdir has no fixed order. Sorting makes the choice repeatable when names differ only in
      // case: for "A.DAT", "A.dat" is found before "a.dat".
      std::sort(listing.names.begin(), listing.names.end());
      it = listings_.insert_or_assign(folder, std::move(listing)).first;
    }
    for (const std::string& candidate : it->second.names) {
      if (EqualIgnoringAsciiCase(candidate, part)) {
        *found = candidate;
        return true;
      }
    }
    return false;
  }

  // Resolves every component. With missing_last given, a last component that
  // does not exist is allowed and returned decoded there (path then holds the folder).
  bool Resolve(const char* name, std::string* path, std::string* missing_last) {
    if (!name || !name[0]) return false;
    std::vector<std::string> parts;
    bool absolute = false;
    if (!Split(name, &parts, &absolute)) return false;
    std::string folder = absolute ? std::string("/") : BaseDir();
    if (parts.empty()) {
      *path = folder;
      // A name of separators alone stands for the folder itself, which leaves nothing to create.
      return !missing_last && Exists(folder);
    }
    // The usual case: the name is spelt as on disk.
    std::string exact = folder;
    for (size_t i = 0; i < parts.size(); ++i) exact += (i ? "/" : "") + parts[i];
    if (Exists(exact)) {
      if (missing_last) {
        *path = exact.substr(0, exact.size() - parts.back().size());
        *missing_last = parts.back();
      } else {
        *path = exact;
      }
      return true;
    }
    // Walks down one component at a time, with folder always ending in a slash: "DATA\BG01.BIN"
    // goes through "data/" to "data/bg01.bin". An exact spelling wins over a folded one, and the
    // choice made for a component is final; other folders that differ in case are not tried.
    for (size_t i = 0; i < parts.size(); ++i) {
      bool last = i + 1 == parts.size();
      std::string candidate = folder + parts[i];
      std::string found;
      if (Exists(candidate)) {
        found = parts[i];
      } else if (!FindFolded(folder, parts[i], &found)) {
        // Only the last component may be missing, and only in a folder that exists; a missing
        // folder in the middle fails the whole name.
        if (last && missing_last && Exists(folder)) {
          *path = folder;
          *missing_last = parts[i];
          return true;
        }
        return false;
      }
      if (last) {
        if (missing_last) {
          *path = folder;
          *missing_last = found;
        } else {
          *path = folder + found;
        }
        return true;
      }
      folder += found + "/";
    }
    return false;
  }

  // On success *folder ends in a slash and *target is that folder plus the last name, spelt as on
  // disk if the entry exists.
  bool ResolveForCreate(const char* name, std::string* folder, std::string* target) {
    std::string last;
    if (!Resolve(name, folder, &last)) return false;
    struct stat st;
    if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *target = *folder + last;
    return true;
  }

  // Takes mutex_ itself, so it must not be called with the lock held. It is needed beside the
  // stamp check because two changes close together can leave the same modification time.
  void Forget(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    listings_.erase(folder);
  }

  // Guards the three members below.
  std::mutex mutex_;
  std::string base_dir_;
  bool have_base_dir_ = false;
  std::unordered_map<std::string, Listing> listings_;
};

PosixFileSystem posix_file_system;
// Not owned: an object passed to SetFileSystem must outlive its use here.
FileSystem* installed = &posix_file_system;

}  // namespace

FileSystem& GetFileSystem() { return *installed; }
void SetFileSystem(FileSystem* fs) { installed = fs ? fs : &posix_file_system; }

}  // namespace platform
