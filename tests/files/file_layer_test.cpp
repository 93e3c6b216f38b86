/*
 * Runs the file layer against a scratch folder on the real disk and checks reading, writing,
 * deleting, path splitting and block handling. Names go in as Shift-JIS with backslashes and in
 * whatever letter case, while the fixture creates the files under their exact UTF-8 names.
 * Failures are read from FileLastError straight after the call that set it, and the FileHit values
 * likewise describe the latest lookup of the calling thread. A second fixture adds a recording
 * message box with a preset answer, so prompts can be counted without a user.
 */
#include "files/file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "files/fbx.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "tests/files/file_test_support.h"
#include "tests/support/recording_message_box.h"

namespace {

using FileLayerTest = GameFolderTest;

TEST_F(FileLayerTest, FindsLooseFilesWhateverTheLetterCase) {
  Put("Graph/Sub/bg01.png", "picture");
  // The two names differ only in case, so a lookup that took the first match without regard to
  // case would give the wrong text for one of them.
  Put("exact/A.txt", "upper");
  Put("exact/a.txt", "lower");
  EXPECT_EQ(Read("graph\\SUB\\BG01.PNG"), "picture");
  EXPECT_EQ(Read("Graph/Sub/bg01.png"), "picture");
  EXPECT_EQ(Read("Graph\\\\Sub\\bg01.png"), "picture") << "doubled separators";
  EXPECT_EQ(Read("exact\\A.txt"), "upper") << "an exact match wins";
  EXPECT_EQ(Read("exact\\a.txt"), "lower");
  // Both values describe the read just before, which was served by a loose file.
  EXPECT_EQ(FileHitArchive, 0);
  EXPECT_EQ(FileHitDir, -1);
  // A file made after the folder was listed is found too.
  Put("Graph/Sub/new.png", "new");
  EXPECT_EQ(Read("GRAPH\\sub\\NEW.png"), "new");
}

// In Shift-JIS the second byte of a character can be 0x5C, the code of the backslash. Splitting a
// path byte by byte would cut such a name in two, so the layer has to step by whole characters.
// Each name appears twice here: in UTF-8 for the disk and in Shift-JIS for the read.
TEST_F(FileLayerTest, ShiftJisNamesWithABackslashTrailByte) {
  // 0x95 0x5C is one character (U+8868), not 0x95 and a separator.
  Put("Graph/\xE8\xA1\xA8.png", "hyou");
  EXPECT_EQ(Read("GRAPH\\\x95\x5C.PNG"), "hyou");
  Put("\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/x.txt", "soft");  // 0x83 0x5C 0x83 0x74 0x83 0x67
  EXPECT_EQ(Read("\x83\x5C\x83\x74\x83\x67\\x.txt"), "soft");
}

TEST_F(FileLayerTest, EmptyFileGivesAnEmptyBlock) {
  Put("empty.dat", "");
  // The preset 77 shows that the size is written even when it is 0. The non-null block is what
  // tells an empty file from a failed read, and it must be freed like others.
  uint32_t size = 77;
  uint8_t* block = FileReadAlloc("empty.dat", 0, 0, 0, &size, 0, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0u);
  FileFree(block);
}

// Length 0 means up to the end, so {7, 0} gives "789". {7, 10} asks for more than the 3 bytes left
// and is shortened to them, and an offset behind the end, as in {12, 1}, gives an empty block and
// not a failure. FileReadTo must give the same text.
TEST_F(FileLayerTest, ReadWindows) {
  Put("w.txt", "0123456789");
  const struct {
    uint32_t offset, length;
    const char* expected;
  } cases[] = {{0, 0, "0123456789"}, {2, 3, "234"}, {7, 0, "789"}, {7, 10, "789"}, {0, 4, "0123"}, {12, 1, ""}};
  for (const auto& c : cases) {
    uint32_t size = 0;
    uint8_t* block = FileReadAlloc("w.txt", 0, 0, 0, &size, c.offset, c.length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), size), c.expected) << c.offset << "+" << c.length;
    FileFree(block);
    char buffer[10];
    size = 0;
    FileReadTo("w.txt", 0, 0, 0, buffer, sizeof(buffer), &size, c.offset, c.length);
    EXPECT_EQ(std::string(buffer, size), c.expected);
  }
}

// What has to fit is the part that is read: 64 bytes are refused by a buffer of 63, but from
// offset 1 only 63 remain. For a packed file the whole decoded content counts.
TEST_F(FileLayerTest, ReadToRefusesContentLargerThanItsBuffer) {
  Put("big.dat", std::string(64, 'x'));
  std::vector<uint8_t> buffer(63, 0);
  uint32_t size = 0;
  FileReadTo("big.dat", 0, 0, 0, buffer.data(), 63, &size, 0, 0);
  EXPECT_EQ(size, 0u) << "the out size stays as preset";
  EXPECT_EQ(FileLastError, kFileErrorNoMemory);
  FileReadTo("big.dat", 0, 0, 0, buffer.data(), 63, &size, 1, 0);
  EXPECT_EQ(size, 63u) << "a window that fits is read";
  // FBX: the decoded data must fit.
  std::string text(100, 'y');
  uint8_t* packed = nullptr;
  uint32_t packed_size = FbxEncode(text.data(), 100, "DAT", &packed);
  Put("big.fbx", std::vector<uint8_t>(packed, packed + packed_size));
  FileFree(packed);
  size = 0;
  FileReadTo("big.fbx", 0, 0, 0, buffer.data(), 63, &size, 0, 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(FileLastError, kFileErrorNotFbx);
  // The window is only 10 bytes, 90 to 99, yet the buffer has room for all 100, because the file
  // is decoded before the window is cut out.
  std::vector<uint8_t> room(100);
  FileReadTo("big.FbX", 0, 0, 0, room.data(), 100, &size, 90, 0);
  EXPECT_EQ(size, 10u) << "the window is applied after decoding";
}

TEST_F(FileLayerTest, MissingAndBrokenFiles) {
  uint32_t size = 5;
  char buffer[8];
  FileReadTo("nothing.txt", 1, 0, 0, buffer, sizeof(buffer), &size, 0, 0);
  // A failed read leaves the size alone, so callers must preset it or look at the error code.
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(FileLastError, kFileErrorCannotOpen);
  Put("fake.FbX", "not a container at all");
  EXPECT_EQ(FileReadAlloc("fake.fbx", 1, 0, 0, &size, 0, 0), nullptr);
  EXPECT_EQ(FileLastError, kFileErrorNotFbx);
  // A container that claims far more than its stream can make is refused before any allocation.
  std::vector<uint8_t> greedy = {'F', 'B', 'X', 1, 'P', 'N', 'G', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0xC0};
  // The size field claims 0xFFFFFFFF bytes, almost 4 GiB, while only two stream bytes follow the
  // header.
  Put("greedy.fbx", greedy);
  EXPECT_EQ(FileReadAlloc("greedy.fbx", 1, 0, 0, &size, 0, 0), nullptr);
  EXPECT_EQ(FileLastError, kFileErrorNotFbx);
  // An empty container is a valid empty file.
  Put("none.fbx", std::vector<uint8_t>{'F', 'B', 'X', 1, 'D', 'A', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0});
  uint8_t* block = FileReadAlloc("none.fbx", 1, 0, 0, &size, 0, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 0u);
  FileFree(block);
  EXPECT_EQ(FileExistsA("", 1, 0), 0);
  EXPECT_EQ(FileExistsA("Graph", 1, 0), 0) << "a folder is not a file";
}

class FileLayerBoxTest : public FileLayerTest {
 protected:
  void SetUp() override {
    // The scratch folder is made first and removed last, so the box is in place only while the
    // folder exists.
    FileLayerTest::SetUp();
    box_.answer = platform::IDCANCEL;
    platform::SetMessageBox(&box_);
  }
  void TearDown() override {
    // box_ dies with the fixture, so the layer must let go of its address first.
    platform::SetMessageBox(nullptr);
    FileLayerTest::TearDown();
  }
  RecordingMessageBox box_;
};

// FileLastError depends on the answer and on the caller. Cancel records its own code, Retry leaves
// the value as it was, and FileReadAlloc then writes its cannot-open code over whatever the open
// recorded.
TEST_F(FileLayerBoxTest, MissingFileShowsOneBoxPerRead) {
  uint32_t size = 3;
  EXPECT_EQ(FileOpenA("missing.txt", 1, 0, 0, 1, &size), kNoFile);
  EXPECT_EQ(FileLastError, kFileErrorCancelled);
  EXPECT_EQ(size, 3u);
  ASSERT_EQ(box_.texts.size(), 1u);
  EXPECT_EQ(box_.texts[0], "Cannot open file 'missing.txt'");
  EXPECT_EQ(box_.captions[0], "QEX");
  EXPECT_EQ(box_.types[0], 5u) << "Retry and Cancel, no icon";
  EXPECT_EQ(FileReadAlloc("missing.txt", 1, 0, 1, &size, 0, 0), nullptr);
  EXPECT_EQ(FileLastError, kFileErrorCannotOpen) << "the read records 32 over the 16";
  EXPECT_EQ(box_.texts.size(), 2u);
  box_.answer = 4;  // Retry ends the search too, without the Cancel code
  // Cleared so that the next check can tell "nothing recorded" from the code left by the read
  // above.
  FileLastError = 0;
  EXPECT_EQ(FileOpenA("missing.txt", 1, 0, 3, 1, &size), kNoFile);
  EXPECT_EQ(FileLastError, 0);
  EXPECT_EQ(box_.texts.size(), 3u) << "one box after all passes";
  EXPECT_EQ(FileOpenA("missing.txt", 1, 0, 3, 0, &size), kNoFile);
  char buffer[4];
  FileReadTo("missing.txt", 1, 0, 0, buffer, 4, &size, 0, 0);
  EXPECT_EQ(FileExistsA("missing.txt", 1, 0), 0);
  EXPECT_EQ(box_.texts.size(), 3u) << "no box without showBox";
}

// Linux removes a file whatever the mode of the file itself, because only the folder's permissions
// count. The question and the refusal therefore have to come from the layer.
TEST_F(FileLayerBoxTest, DeleteAsksBeforeDeletingAReadOnlyFile) {
  Put("ro.dat", "x");
  chmod((root_ + "/ro.dat").c_str(), 0444);
  box_.answer = 7;  // No
  EXPECT_EQ(FileDeleteAsk("ro.dat", 0x20000), 0);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/ro.dat"));
  ASSERT_EQ(box_.types.size(), 1u);
  EXPECT_EQ(box_.types[0], 0x134u);
  std::string question;
  // The box receives Shift-JIS, so the text is converted before it is compared with the UTF-8
  // literal.
  platform::SjisToUtf8(box_.texts[0], &question);
  EXPECT_EQ(question, "対象のファイルが読み込み専用です。\n削除してもよろしいですか？");
  box_.answer = 6;  // Yes
  EXPECT_EQ(FileDeleteAsk("ro.dat", 0x20000), 1);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ro.dat"));
  EXPECT_EQ(FileDeleteAsk("ro.dat", 0x20000000), 0);
  EXPECT_EQ(box_.texts.size(), 2u) << "a missing file gives 0 without any message";
}

// At most 259 bytes and the terminator are kept. With 258 letters before it, a two-byte character
// would need bytes 259 and 260, so it is dropped whole and 258 remain. With 257 letters it ends
// exactly at 259 and stays.
TEST_F(FileLayerTest, LongNamesAreCutAtACharacterBoundary) {
  char out[kFileNameMax];
  std::string ascii(300, 'a');
  FileCutName(out, ascii.c_str());
  EXPECT_EQ(std::strlen(out), 259u);
  std::string kanji = std::string(258, 'a') + "\x95\x5C" + "zz";  // the 259th byte begins a character
  FileCutName(out, kanji.c_str());
  EXPECT_EQ(std::strlen(out), 258u);
  std::string whole = std::string(257, 'a') + "\x95\x5C" + "zz";
  FileCutName(out, whole.c_str());
  EXPECT_EQ(std::strlen(out), 259u);
}

// An extension needs a dot inside the last part of the path, with something before it: ".cfg" has
// none, and the dot in "dir.d\file" belongs to the folder. A backslash at the very start does not
// split, so "\x" is its own file name, and after "C:" the file name is empty.
TEST_F(FileLayerTest, PathFunctions) {
  const struct {
    const char* name;
    const char* ext;
    const char* file;
  } cases[] = {
      {"bg01.png", "png", "bg01.png"}, {"a..b", "b", "a..b"},        {"name.", "", "name."},
      {".cfg", "", ".cfg"},            {"dir.d\\file", "", "file"},  {"Graph\\bg01.png", "png", "bg01.png"},
      {"a.b\\c", "", "c"},             {"\\x", "", "\\x"},           {"Graph\\", "", ""},
      {"C:", "", ""},                  {"", "", ""},                 {"\x95\x5C.png", "png", "\x95\x5C.png"},
      {"d\\\x95\x5C", "", "\x95\x5C"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(PathFindExtA(c.name), c.ext) << c.name;
    EXPECT_STREQ(PathFindFileA(c.name), c.file) << c.name;
  }
  const char16_t* wide = u"Graph\\bg01.png";
  EXPECT_EQ(PathFindFileW(wide), wide + 6);
  // The file part starts at 6, after "Graph\". Its dot is at 10, so the extension starts at 11.
  EXPECT_EQ(PathFindExtW(wide), wide + 11);
  const char* s = "ab..cd";
  // From the end, the search walks back over "cd" and stops at the dot at index 3. From index 4
  // the dots at 2 and 3 touch the end, so they are passed over and the start of the string is
  // returned.
  EXPECT_EQ(PathPrevSepA(s + 6, s), s + 3);
  EXPECT_EQ(PathPrevSepA(s + 4, s), s) << "a run that reaches the end does not count";
}

// Only what stands before the last separator becomes folders, so "start.qvx" is not created. A
// plain file in the place of a folder is a failure, while an empty path has nothing to create and
// succeeds.
TEST_F(FileLayerTest, MakeDirsCreatesTheFoldersOfAPath) {
  EXPECT_EQ(FileMakeDirs("ScrBin\\start.qvx"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/ScrBin"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ScrBin/start.qvx"));
  EXPECT_EQ(FileMakeDirs("scrbin\\Deep\\er\\x"), 1) << "an existing folder in another case is used";
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/ScrBin/Deep/er"));
  Put("plain", "a file");
  EXPECT_EQ(FileMakeDirs("plain\\x.dat"), 0);
  EXPECT_EQ(FileMakeDirs(""), 1);
}

TEST_F(FileLayerTest, WriteReplacesAtomically) {
  std::vector<uint8_t> data(1000, 'n');
  ASSERT_EQ(FileWrite("Save\\s.dat", data.data(), 1000), 0) << "folders are not created";
  EXPECT_EQ(FileLastError, kFileErrorCannotCreate);
  // The closing separator matters: without it "Save" would count as the file name and no folder
  // would be made.
  ASSERT_EQ(FileMakeDirs("Save\\"), 1);
  ASSERT_EQ(FileWrite("save\\S.dat", data.data(), 1000), 1);
  // A new file takes its own name from the call, but lands in the folder as it is already spelt on
  // disk.
  EXPECT_EQ(Get("Save/S.dat"), data);
  Put("Save/mixed.DAT", "old");
  const char* fresh = "new contents";
  ASSERT_EQ(FileWrite("SAVE\\Mixed.dat", fresh, 12), 1);
  EXPECT_EQ(Get("Save/mixed.DAT"), Bytes(fresh)) << "the existing file is replaced, whatever its case";
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Save/Mixed.dat"));
  EXPECT_EQ(Read("save\\mixed.dat", 0), fresh) << "the listing was refreshed";
}

// The old content survives only if the new data goes to another file first and takes over the name
// once it is complete. A write straight into g.dat would have destroyed the old text before
// failing.
TEST_F(FileLayerTest, InterruptedWriteKeepsTheOldFile) {
  Put("g.dat", "the old file");
  std::vector<uint8_t> data(200000, 'x');
  // A file-size limit makes the write fail half way, as a full disk would.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  // Only the soft limit is lowered, since a process without privileges may raise that one again up
  // to the hard limit.
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  int ok = FileWrite("g.dat", data.data(), static_cast<uint32_t>(data.size()));
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(FileLastError, kFileErrorWriteFailed);
  EXPECT_EQ(Get("g.dat"), Bytes("the old file"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// Replacing a file under its name would succeed on Linux despite its mode, so the layer must test
// for read-only before it writes. For deletion the flags decide: 0x40000 refuses, and 0 deletes
// without a question.
TEST_F(FileLayerTest, ReadOnlyFiles) {
  Put("ro.dat", "kept");
  chmod((root_ + "/ro.dat").c_str(), 0444);
  EXPECT_EQ(FileWrite("ro.dat", "x", 1), 0);
  EXPECT_EQ(FileLastError, kFileErrorCannotCreate);
  EXPECT_EQ(Get("ro.dat"), Bytes("kept"));
  EXPECT_EQ(FileDeleteAsk("ro.dat", 0x40000), 0) << "refused with 0x40000";
  EXPECT_EQ(FileDeleteAsk("RO.dat", 0), 1);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ro.dat"));
  EXPECT_EQ(FileDeleteAsk("ro.dat", 0x20000000), 0) << "a missing file";
}

TEST_F(FileLayerTest, GetTimeOfLooseFilesAndArchiveEntries) {
  Put("t.txt", "x");
  std::filesystem::last_write_time(root_ + "/t.txt", std::filesystem::file_time_type::clock::now() -
                                                         std::chrono::hours(48));
  PutArchive("ZAVU_Sys.fpk", "", {{"in.txt", Bytes("y"), false}});
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  uint64_t loose = 0, entry = 0, archive = 0;
  ASSERT_EQ(FileGetTime(&loose, "T.TXT"), 1);
  ASSERT_EQ(FileGetTime(&entry, "in.txt"), 1);
  ASSERT_EQ(FileGetTime(&archive, "ZAVU_Sys.fpk"), 1);
  // An entry has no time of its own to report; it takes that of the archive file holding it.
  EXPECT_EQ(entry, archive);
  // 48 hours are 172,800 seconds, so in units of 100 ns the loose file lies about
  // 1,728,000,000,000 below the archive.
  EXPECT_LT(loose, archive);
  // FILETIME counts 100 ns from 1601: 2020 lies between these.
  EXPECT_GT(loose, 132000000000000000ull);
  EXPECT_EQ(FileGetTime(&loose, "missing"), 0);
  EXPECT_EQ(FileLastError, kFileErrorCannotOpen);
}

// The record is tested right after each read. If the threads shared it, a read by the other one in
// between could replace it and the counts would fall short of 200. Each counter is written by one
// thread and read after the join.
TEST_F(FileLayerTest, EachThreadHasItsOwnHitRecord) {
  PutArchive("ZAVU_Sys.fpk", "", {{"s.txt", Bytes("scrambled"), true}});
  Put("loose.txt", "loose");
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  int good_a = 0, good_b = 0;
  std::thread a([&] {
    for (int i = 0; i < 200; ++i) good_a += Read("s.txt") == "scrambled" && FileHitScrambled == 1;
  });
  std::thread b([&] {
    for (int i = 0; i < 200; ++i) good_b += Read("loose.txt") == "loose" && FileHitArchive == 0;
  });
  a.join();
  b.join();
  EXPECT_EQ(good_a, 200);
  EXPECT_EQ(good_b, 200);
}

// The medium is that of the longest existing part of the path: a folder
// mounted below another (a disc under /media, here any mount point whose
// first folder lies on another kind of medium) is seen as what it is.
TEST(FileDriveType, AsksTheFileSystemThePathLiesOn) {
  platform::FileSystem& files = platform::GetFileSystem();
  // No part of this path exists below the root, so the answer must be that of "/".
  EXPECT_EQ(FileDriveTypeA("/no_such_folder_of_qex/x.txt"), files.DriveKindOf("/"));
  EXPECT_EQ(FileDriveTypeA(""), 0);
  std::ifstream mounts("/proc/mounts");
  std::string device, point, rest;
  while (mounts >> device >> point && std::getline(mounts, rest)) {
    // /proc/mounts writes a space in a path as a backslash and octal digits, so such an entry is
    // not a usable path as it stands.
    if (point.size() < 2 || point.find('\\') != std::string::npos) continue;
    // For "/media/disc" this gives "/media/", the folder whose medium must differ for the mount to
    // prove anything.
    const std::string first = point.substr(0, point.find('/', 1) + 1);
    const int kind = files.DriveKindOf(point.c_str());
    if (first == point + "/" || kind == 0 || kind == files.DriveKindOf(first.c_str())) continue;
    EXPECT_EQ(FileDriveTypeA(point.c_str()), kind) << point;
    // The file does not exist, so the layer has to climb to the mount point and no further.
    EXPECT_EQ(FileDriveTypeA((point + "/no_such_file_of_qex").c_str()), kind) << point;
    return;
  }
  GTEST_SKIP() << "no mount point below a folder on another kind of medium";
}

// A null block makes this a plain allocation. Growing from 8 to 16 must keep the first 8 bytes and
// clear the rest, which is why the caller passes the old size too. When growth in place fails, the
// old block stays valid and still has to be freed.
TEST_F(FileLayerTest, MemReAlloc) {
  auto* block = static_cast<uint8_t*>(MemReAlloc(kMemZero, nullptr, 0, 8));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcdefgh", 8);
  block = static_cast<uint8_t*>(MemReAlloc(kMemZero, block, 8, 16));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "abcdefgh\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(MemReAlloc(kMemReAllocInPlaceOnly, block, 16, 1u << 30), nullptr) << "cannot grow where it stands";
  EXPECT_EQ(block[0], 'a');
  FileFree(block);
}

}  // namespace
