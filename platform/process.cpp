/*
 * Three replaceable services sit behind pointers that start at built-in defaults and go back to
 * them when a setter gets null, so the getters can return references without a check. The pointers
 * do not own what they point to: an installed object must stay alive while it is installed. The
 * lock-file guard holds its lock by keeping the descriptor open, and its destructor lets go by
 * closing it.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

class AlwaysInstanceGuard final : public InstanceGuard {
 public:
  bool Acquire(const char*) override { return true; }
};

class SystemProcessInfo final : public ProcessInfo {
 public:
  std::string ProgramPath() override {
    char buf[PATH_MAX + 1];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
  }
  bool SetCurrentDirectory(const std::string& dir) override { return chdir(dir.c_str()) == 0; }
};

AlwaysInstanceGuard always_guard;
InstanceGuard* installed_guard = &always_guard;
Com no_com;
Com* installed_com = &no_com;
SystemProcessInfo system_info;
ProcessInfo* installed_info = &system_info;

}  // namespace

InstanceGuard& GetInstanceGuard() { return *installed_guard; }
void SetInstanceGuard(InstanceGuard* guard) { installed_guard = guard ? guard : &always_guard; }
Com& GetCom() { return *installed_com; }
void SetCom(Com* com) { installed_com = com ? com : &no_com; }
ProcessInfo& GetProcessInfo() { return *installed_info; }
void SetProcessInfo(ProcessInfo* info) { installed_info = info ? info : &system_info; }

bool FixedProcessInfo::SetCurrentDirectory(const std::string& dir) {
  current = dir;
  return chdir(dir.c_str()) == 0;
}

LockFileInstanceGuard::~LockFileInstanceGuard() {
  if (fd_ >= 0) close(fd_);
}

std::string LockFileInstanceGuard::LockPath(const char* name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/" + name + ".lock";
  return "/tmp/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
}

bool LockFileInstanceGuard::Acquire(const char* name) {
  if (fd_ >= 0) return true;
  // O_CLOEXEC keeps the descriptor out of programs started through exec, which would otherwise
  // share the lock and could hold it longer than this process.
  int fd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder we cannot write to must not keep the game from starting.
  if (fd < 0) return true;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace platform
