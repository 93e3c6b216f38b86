/*
 * Checks which names FileMakePath tries for a file of a given kind, in what order, and what it
 * reports about a hit. The first tests install a file system that refuses each open and records
 * the name, so the whole search can be read back afterwards. The others run in a scratch game
 * folder with real files and archives, where the first candidate that exists ends the search.
 */
#include "files/file_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/files/file_test_support.h"
#include "tests/support/refusing_file_system.h"

namespace {

TEST(FileMakePathOrder, ProbesTheRowsOfTheKindInOrder) {
  RefusingFileSystem fs;
  platform::SetFileSystem(&fs);
  // A mounted archive could answer a probe and end the search before the list is complete.
  FpkUnmountAll();
  char out[260];
  // The preset 99 shows that a miss writes 0 rather than leaving info alone.
  uint32_t info = 99;
  EXPECT_EQ(FileMakePath(out, 260, &info, "bg01", "Graph", 0x10100), 0);
  // The fake lives on this stack frame, so it must be taken out before the test returns.
  platform::SetFileSystem(nullptr);
  const std::vector<std::string> expected = {
      "bg01",        "bg01",           "bg01",           "bg01.FBX",       "bg01.BMP",       "bg01.PNG",
      "bg01.DDS",    "bg01",           "Graph\\bg01",    "Graph\\bg01.FBX", "Graph\\bg01.BMP", "Graph\\bg01.PNG",
      "Graph\\bg01.DDS"};
  // The lists are compared whole, so the repeated probes of the bare name count as well.
  EXPECT_EQ(fs.opened, expected);
  EXPECT_EQ(info, 0u);
  EXPECT_STREQ(out, "/game/Graph\\bg01.DDS") << "a miss leaves the last candidate's absolute form";
}

// The name is tried as passed, then its extension gives way to that of each row: face01.png leads
// to face01.FBX, not face01.png.FBX. Passing null for info is allowed.
TEST(FileMakePathOrder, OwnExtensionIsReplacedByTheRows) {
  RefusingFileSystem fs;
  platform::SetFileSystem(&fs);
  char out[260];
  FileMakePath(out, 260, nullptr, "face01.png", "graph", 0x10100);
  FileMakePath(out, 260, nullptr, "x", "NoSuchKind", 0x10100);
  FileMakePath(out, 260, nullptr, "y", "", 0x10100);
  platform::SetFileSystem(nullptr);
  auto has = [&](const char* name) {
    for (const auto& n : fs.opened)
      if (n == name) return true;
    return false;
  };
  EXPECT_TRUE(has("face01.png"));
  EXPECT_TRUE(has("face01.FBX"));
  EXPECT_TRUE(has("Graph\\face01.BMP")) << "the kind matches without case";
  EXPECT_FALSE(has("face01.png.FBX"));
  EXPECT_EQ(std::count(fs.opened.begin(), fs.opened.end(), "x"), 1) << "an unknown kind probes the name only";
}

using FileMakePathTest = GameFolderTest;

TEST_F(FileMakePathTest, FindsTheFirstCandidateThatExists) {
  Put("ScrBin/_system.QVX", "code");
  char out[260];
  uint32_t info = 0;
  ASSERT_EQ(FileMakePath(out, 260, &info, "_system", "ScrBin", 0x10100), 1);
  // The result is spelt with backslashes and is relative to the game folder, unlike the absolute
  // form left by a miss.
  EXPECT_STREQ(out, "ScrBin\\_system.QVX");
  EXPECT_EQ(info, kFileInfoRowProbe);
  Put("_system.IPT", "earlier step");
  ASSERT_EQ(FileMakePath(out, 260, &info, "_system", "ScrBin", 0x10100), 1);
  EXPECT_STREQ(out, "_system.IPT") << "step 2 comes before step 3";
  // Within a step the earlier row wins: .FBX before .PNG.
  Put("Graph/bg01.png", "png");
  Put("Graph/bg01.fbx", "fbx");
  ASSERT_EQ(FileMakePath(out, 260, &info, "bg01", "GRAPH", 0x10100), 1);
  // Folder and extension come back as the table spells them, not as the caller ("GRAPH") or the
  // disk (".fbx") does.
  EXPECT_STREQ(out, "Graph\\bg01.FBX");
  // A name that exists as passed is returned unchanged with info 0.
  Put("plain.txt", "x");
  ASSERT_EQ(FileMakePath(out, 260, &info, "plain.txt", "Dat", 0x10100), 1);
  EXPECT_STREQ(out, "plain.txt");
  EXPECT_EQ(info, 0u);
}

// The bits add up: a row that hits an archive entry gives 0x10100, a scrambled entry adds 0x200
// for 0x10300, and a name found as passed lacks 0x10000, which leaves 0x100.
TEST_F(FileMakePathTest, ArchiveHitsCarryTheirBits) {
  PutArchive("ZAVU_Grp.fpk", "Graph\\", {{"bg01.PNG", Bytes("p"), false}, {"ev01.png", Bytes("e"), true}});
  ASSERT_EQ(FpkMount("ZAVU_Grp.fpk", 0, 0), 1);
  char out[260];
  uint32_t info = 0;
  ASSERT_EQ(FileMakePath(out, 260, &info, "bg01", "Graph", 0x10100), 1);
  EXPECT_STREQ(out, "Graph\\bg01.PNG");
  EXPECT_EQ(info, 0x10100u);
  ASSERT_EQ(FileMakePath(out, 260, &info, "ev01", "Graph", 0x10100), 1);
  EXPECT_EQ(info, 0x10300u);
  ASSERT_EQ(FileMakePath(out, 260, &info, "Graph\\bg01.png", "Graph", 0x10100), 1);
  EXPECT_EQ(info, 0x100u) << "found as passed, in an archive";
}

TEST_F(FileMakePathTest, NamesWithADriveOrARootAreProbedOnce) {
  Put("C:/x.txt", "a folder named C: exists on Linux");
  char out[260];
  uint32_t info = 5;
  EXPECT_EQ(FileMakePath(out, 260, &info, "C:\\x.txt", "Dat", 0x10100), 1);
  EXPECT_STREQ(out, "C:\\x.txt");
  EXPECT_EQ(FileMakePath(out, 260, &info, "D:\\x", "Dat", 0x10100), 0);
  // With a single probe, the miss leaves the name as it was passed.
  EXPECT_STREQ(out, "D:\\x");
  EXPECT_EQ(info, 0u);
  std::string rooted = root_ + "/C:/x.txt";
  EXPECT_EQ(FileMakePath(out, 260, &info, rooted.c_str(), "Dat", 0x10100), 1);
  EXPECT_EQ(rooted, out);
}

// Seven characters of "Dat\longname.txt" and the terminator fill the 8 bytes. The call still
// returns 1, so the search works on the full name and only the result is cut.
TEST_F(FileMakePathTest, OutIsCutToItsLength) {
  Put("Dat/longname.txt", "x");
  char out[8];
  EXPECT_EQ(FileMakePath(out, sizeof(out), nullptr, "longname", "Dat", 0x10100), 1);
  EXPECT_STREQ(out, "Dat\\lon");
}

}  // namespace
