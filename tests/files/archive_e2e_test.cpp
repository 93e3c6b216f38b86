// Archive lookup through the whole engine: archives made by qex-pack hold
// names that differ only in a double-byte character, and a script asks for
// each of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPack = fs::path(QEX_BINARY_DIR) / "tools" / "qex-pack";

// 0x83 0x41 and 0x83 0x61 are two katakana; folding the trail byte as a
// letter would make them one name.
//   100  Graph\(83 61).png exists: 0, only (83 41) is in the archive
//   101  Graph\(83 41).png exists: 1
//   102  the script named (83 61) ran: 2    103  the one named (83 41): 1
TEST(ArchiveEndToEnd, DoubleByteCharactersMatchExactly) {
  if (!fs::exists(headless::kHeadless) || !fs::exists(kPack)) GTEST_SKIP() << "no qex-headless or qex-pack";
  const fs::path game = headless::MakeGame("qex_archive_e2e");
  const fs::path work = game / "work";
  // qex-pack takes the files' own names, UTF-8 here: ア and ヂ.
  headless::WriteFile(work, "\u30A2.png", "picture");
  headless::WriteFile(work, "\u30A2.qvs", ":A\n@103 = 1\nReturn\n");
  headless::WriteFile(work, "\u30C2.qvs", ":A\n@102 = 2\nReturn\n");
  const std::string pack = "cd '" + work.string() + "' && '" + kPack.string() + "' create ";
  ASSERT_EQ(std::system((pack + "../ZAVU_Grp.fpk --prefix 'Graph\\' '\u30A2.png'").c_str()), 0);
  ASSERT_EQ(std::system((pack + "../ZAVU_Sys.fpk --prefix 'Script\\' '\u30A2.qvs' '\u30C2.qvs'").c_str()), 0);
  fs::remove_all(work);
  headless::WriteFile(game, "Script/_system.qvs",
                      ":Main\n"
                      "FileExist 100, 0, \"Graph\", \"\x83\x61.png\"\n"
                      "FileExist 101, 0, \"Graph\", \"\x83\x41.png\"\n"
                      "ExtCall \"\x83\x61\", \"A\"\n"
                      "ExtCall \"\x83\x41\", \"A\"\n"
                      ":Idle\n"
                      "Wait 1\n"
                      "Jump \"Idle\"\n");
  const std::vector<int32_t> reg = headless::RunForRegsWithin(game, 3, 60);
  ASSERT_EQ(reg.size(), 5000u) << headless::ReadText(game / "out.txt");
  EXPECT_EQ(reg[100], 0);
  EXPECT_EQ(reg[101], 1);
  EXPECT_EQ(reg[102], 2);
  EXPECT_EQ(reg[103], 1);
  fs::remove_all(game);
}

}  // namespace
