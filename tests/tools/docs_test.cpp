// docs/commands.md is made from the command table: it must be what qex-docs
// makes of the table and docs/command_notes.txt now, and every command that
// is built must say what it does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(QEX_BINARY_DIR) / "tools" / "qex-docs";
const fs::path kNotes = fs::path(QEX_SOURCE_DIR) / "docs" / "command_notes.txt";
const fs::path kPage = fs::path(QEX_SOURCE_DIR) / "docs" / "commands.md";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Make(const fs::path& notes, const fs::path& out) {
  const int status = std::system((kDocs.string() + " '" + notes.string() + "' > '" + out.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandsPage, IsMadeFromTheTableAsItStands) {
  const fs::path out = fs::temp_directory_path() / ("qex_commands_" + std::to_string(getpid()) + ".md");
  ASSERT_EQ(Make(kNotes, out), 0) << ReadText(out);
  const std::string made = ReadText(out);
  fs::remove(out);
  EXPECT_TRUE(made == ReadText(kPage)) << "docs/commands.md is out of date: run\n  " << kDocs.string() << " "
                                       << kNotes.string() << " > " << kPage.string();
  // Every row has its description; a built command without a note would not.
  std::istringstream lines(made);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("| `", 0) != 0) continue;
    ++rows;
    EXPECT_NE(line.substr(line.size() - 4), "|  |") << "no description: " << line;
  }
  EXPECT_EQ(rows, 423) << "one row a record of the table";
}

TEST(CommandsPage, ANoteForNoCommandIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("qex_notes_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "opening\n%%\nFrobnicate\tx\tdoes nothing\n";
  EXPECT_EQ(Make(dir / "notes.txt", dir / "out.md"), 1);
  EXPECT_NE(ReadText(dir / "out.md").find("notes.txt:3: no command Frobnicate"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
