// Temporary movie copies: mkstemps in the temporary folder.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/media.h"

namespace platform {
namespace {

constexpr char kPrefix[] = "ZAVU";

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the string has a last character to look at.
  std::string folder = dir && *dir ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool MediaTempCopy(const char* extension, const void* data, size_t size, std::string* path, std::string* error) {
  std::string suffix;
  if (extension && *extension) suffix = std::string(".") + extension;
  // MediaTempRemoveStale reads the process id back from between the prefix and the "_", so the two
  // must change together.
  std::string name = TempFolder() + kPrefix + std::to_string(getpid()) + "_XXXXXX" + suffix;
  // Fills in the six X's in place; it needs the suffix length to find them, 4 for ".avi".
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    if (error) *error = "cannot make a temporary copy in " + TempFolder() + ": " + std::strerror(errno);
    return false;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  // A failed close counts as a failed write, since some errors show up only then. It is tried here
  // only when nothing is left, so the descriptor is closed once on either path.
  const bool whole = left == 0 && close(fd) == 0;
  if (!whole) {
    if (left != 0) close(fd);
    unlink(name.c_str());
    if (error) *error = "cannot write the temporary copy " + name + ": " + std::strerror(errno);
    return false;
  }
  *path = name;
  return true;
}

void MediaTempRemove(const std::string& path) { unlink(path.c_str()); }

void MediaTempRemoveStale() {
  const std::string folder = TempFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (std::strncmp(n, kPrefix, 4) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(n + 4, &end, 10);
    // "ZAVU123_ab.avi" gives 123; names without digits and "_" after the prefix are passed over.
    if (end == n + 4 || *end != '_' || pid <= 0) continue;
    // Signal 0 only tests whether the process exists. Just ESRCH means it is gone; a refusal for
    // lack of permission means it is running, so its copy stays.
    if (pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    unlink((folder + n).c_str());
  }
  closedir(dir);
}

}  // namespace platform
