// Process-wide services of the entry: the single-instance guard, COM start
// and end, and where the program lies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Refuses a second running copy of the program.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // Takes the guard named `name` for the life of the process; false when
  // another process holds it.
  virtual bool Acquire(const char* name) = 0;
};

InstanceGuard& GetInstanceGuard();             // one that always succeeds until one is installed
void SetInstanceGuard(InstanceGuard* guard);   // nullptr restores it

// A lock file named after the guard in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp with the user id in the name), held with flock.
class LockFileInstanceGuard final : public InstanceGuard {
 public:
  ~LockFileInstanceGuard() override;
  bool Acquire(const char* name) override;
  static std::string LockPath(const char* name);

 private:
  int fd_ = -1;
};

// COM start and end: nothing to do here, so both succeed.
class Com {
 public:
  virtual ~Com() = default;
  virtual int32_t Initialize() { return 0; }  // HRESULT; negative = failure
  virtual void Uninitialize() {}
};

Com& GetCom();
void SetCom(Com* com);

// Where the program is, and the working folder.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;
  virtual std::string ProgramPath() = 0;                    // full path of the program file
  virtual bool SetCurrentDirectory(const std::string& dir) = 0;
};

ProcessInfo& GetProcessInfo();           // /proc/self/exe until one is installed
void SetProcessInfo(ProcessInfo* info);

// The program file as given, e.g. a game folder's stand-in for headless runs.
class FixedProcessInfo final : public ProcessInfo {
 public:
  explicit FixedProcessInfo(std::string path) : path_(std::move(path)) {}
  std::string ProgramPath() override { return path_; }
  bool SetCurrentDirectory(const std::string& dir) override;
  std::string current;  // last folder made current

 private:
  std::string path_;
};

}  // namespace platform
