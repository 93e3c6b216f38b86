// Whole-file replacement on the POSIX file system: temporary files whose names
// never collide, and those that killed writes left behind removed by the next
// write of the same file, while other files and a write in progress are kept.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The writer that a test kills: this test program started again with
// QEX_REPLACE_WRITER naming the file writes it over and over.
void WriteForEverWhenAsked() {
  const char* target = std::getenv("QEX_REPLACE_WRITER");
  if (!target) return;
  const std::string big(4 << 20, 'k');
  for (;;) platform::GetFileSystem().WriteReplace(target, big.data(), big.size());
}

class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteForEverWhenAsked();
    char pattern[] = "/tmp/qex-replace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The file system takes names that begin with a separator as absolute.
  std::string Name(const std::string& leaf) const { return dir_ + "/" + leaf; }
  void Put(const std::string& leaf, const std::string& text) const { std::ofstream(Name(leaf)) << text; }
  std::string Get(const std::string& leaf) const {
    std::ifstream in(Name(leaf), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  platform::WriteResult Write(const std::string& leaf, const std::string& text) const {
    return platform::GetFileSystem().WriteReplace(Name(leaf).c_str(), text.data(), text.size());
  }
  std::string dir_;
};

TEST_F(FileReplaceTest, LeftoversAreRemovedAndNoNameCollides) {
  // What killed writes leave: temporary files of this process's id and every
  // counter it would use next (as a game run as process 1 in a container
  // meets them), and one of today's names.
  const std::string pid = std::to_string(getpid());
  for (int counter = 0; counter < 256; ++counter) Put(".~g.dat." + pid + "." + std::to_string(counter), "half");
  Put(".~g.dat.Ab3dE9", "half");
  // Files of other targets and other shapes are not the target's temporary files.
  const std::set<std::string> kept = {".~g.dat.bak", ".~g.dat.12345", ".~g.dat.Ab3dE9x", ".~other.dat.1.2",
                                      "g.dat.1.2", ".~g.da.Ab3dE9", "other.dat"};
  for (const std::string& leaf : kept) Put(leaf, "keep");
  // A write in progress holds its temporary file locked.
  Put(".~g.dat.Lock01", "being written");
  const int writing = open(Name(".~g.dat.Lock01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(flock(writing, LOCK_EX), 0);

  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(Write("g.dat", "contents " + std::to_string(i)), platform::WriteResult::kOk) << i;
    EXPECT_EQ(Get("g.dat"), "contents " + std::to_string(i));
  }
  std::set<std::string> expected = kept;
  expected.insert("g.dat");
  expected.insert(".~g.dat.Lock01");
  EXPECT_EQ(Entries(), expected);
  close(writing);

  // Once its writer is gone, the next write removes it too.
  ASSERT_EQ(Write("g.dat", "last"), platform::WriteResult::kOk);
  expected.erase(".~g.dat.Lock01");
  EXPECT_EQ(Entries(), expected);
}

TEST_F(FileReplaceTest, WritesKilledHalfWayLeaveNothingAfterTheNextWrite) {
  auto temps = [&] {
    int n = 0;
    for (const std::string& e : Entries()) n += e.rfind(".~s.dat.", 0) == 0;
    return n;
  };
  const std::string env = "QEX_REPLACE_WRITER=" + Name("s.dat");
  const std::string filter = "--gtest_filter=FileReplaceTest.WritesKilledHalfWayLeaveNothingAfterTheNextWrite";
  char* child_argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
  char* child_env[] = {const_cast<char*>(env.c_str()), nullptr};
  int rounds_with_a_leftover = 0;
  for (int round = 0; round < 8; ++round) {
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, child_argv, child_env), 0);
    // Killed while it writes: once its temporary file is there, some time into the write.
    for (int wait = 0; wait < 5000 && temps() == 0; ++wait) usleep(1000);
    usleep(static_cast<useconds_t>(500 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    rounds_with_a_leftover += temps() > 0;
  }
  EXPECT_GT(rounds_with_a_leftover, 0);
  ASSERT_EQ(Write("s.dat", "whole"), platform::WriteResult::kOk);
  EXPECT_EQ(Get("s.dat"), "whole");
  EXPECT_EQ(Entries(), std::set<std::string>{"s.dat"});
}

}  // namespace
