/*
 * Writes small archives into a game folder, mounts them and checks which entry a path finds, what
 * a read delivers and which error a failure leaves in FileLastError. FpkMount fills slots from the
 * number it is given and returns how many it took, with 0 for a failure. A lookup prefers the
 * lower slot, so the order of mounting decides which archive wins. Several tests patch the
 * archive's bytes at fixed offsets and depend on its layout: with an empty prefix the header takes
 * 21 bytes, and index entries of 24 bytes follow.
 */
#include "files/archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files/fbx.h"
#include "tests/files/file_test_support.h"

namespace {

using ArchiveTest = GameFolderTest;

// Highest number first: a file in ZAVU_AD3 hides the same name in ZAVU_AD1, and both hide the one
// in ZAVU_Sys.
const char* const kStartupOrder[] = {"ZAVU_AD9.fpk", "ZAVU_AD8.fpk", "ZAVU_AD7.fpk", "ZAVU_AD6.fpk", "ZAVU_AD5.fpk",
                                     "ZAVU_AD4.fpk", "ZAVU_AD3.fpk", "ZAVU_AD2.fpk", "ZAVU_AD1.fpk", "ZAVU_Sys.fpk",
                                     "ZAVU_Grp.fpk", "ZAVU_Snd.fpk", "ZAVU_Vo1.fpk", "ZAVU_Bgm.fpk"};

// Each mount starts at the first free slot, and a missing archive adds 0, so no gaps arise. With
// only AD3, AD1 and Sys present they land in slots 0, 1 and 2.
int MountAll() {
  int next = 0;
  for (const char* name : kStartupOrder) next += FpkMount(name, 0, next);
  return next;
}

TEST_F(ArchiveTest, AdditionalArchivesOverrideTheBaseOnes) {
  PutArchive("ZAVU_Sys.fpk", "", {{"a.txt", Bytes("base"), false}, {"b.txt", Bytes("base b"), false}});
  PutArchive("ZAVU_AD1.fpk", "", {{"a.txt", Bytes("ad1"), false}});
  PutArchive("ZAVU_AD3.fpk", "", {{"a.txt", Bytes("ad3"), false}});
  Put("a.txt", "loose");
  EXPECT_EQ(MountAll(), 3) << "missing archives are skipped and fill no slot";
  EXPECT_STREQ(FpkGetSlot(0)->path, "ZAVU_AD3.fpk");
  EXPECT_STREQ(FpkGetSlot(2)->path, "ZAVU_Sys.fpk");
  EXPECT_EQ(Read("a.txt"), "ad3");
  EXPECT_EQ(Read("b.txt"), "base b");
  EXPECT_EQ(Read("a.txt", 0), "loose") << "without the archive search the loose file is read";
}

TEST_F(ArchiveTest, MissingArchiveFailsWith240) {
  EXPECT_EQ(FpkMount("ZAVU_AD9.fpk", 0, 0), 0);
  EXPECT_EQ(FileLastError, kFpkErrorMissing);
  // A null index marks the slot as empty.
  EXPECT_EQ(FpkGetSlot(0)->index, nullptr);
}

TEST_F(ArchiveTest, InnerArchiveTakesTheNextSlotWithItsPrefix) {
  std::vector<uint8_t> inner = Archive("Sub\\", {{"x.png", Bytes("inner x"), false}});
  PutArchive("Data/ZAVU_Grp.fpk", "Graph\\", {{"sub.FPK", inner, false}, {"y.png", Bytes("outer y"), false}});
  EXPECT_EQ(FpkMount("Data\\ZAVU_Grp.fpk", 0, 0), 2);
  // The lookup prefix is the archive's folder followed by the prefix in its header. An inner
  // archive adds its own to that of the outer one, and its file name, sub.FPK, plays no part.
  EXPECT_STREQ(FpkGetSlot(0)->prefix, "Data\\Graph\\");
  EXPECT_STREQ(FpkGetSlot(1)->prefix, "Data\\Graph\\Sub\\");
  EXPECT_STREQ(FpkGetSlot(1)->path, "Data\\ZAVU_Grp.fpk") << "inner entries are read from the outer file";
  EXPECT_EQ(Read("Data\\Graph\\Sub\\x.png"), "inner x");
  EXPECT_EQ(Read("data\\graph\\y.PNG"), "outer y");
  EXPECT_EQ(Read("Data\\Graph\\x.png"), "<none>");
}

TEST_F(ArchiveTest, ArchiveWithNoEntriesNeverMatches) {
  PutArchive("ZAVU_Sys.fpk", "", {});
  EXPECT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  uint32_t entry = 99;
  // The empty name would equal a blank entry, so it must not match when the index holds none.
  EXPECT_EQ(FpkFindA("", &entry, 0), 0);
  EXPECT_EQ(FpkFindA("a", &entry, 0), 0);
}

TEST_F(ArchiveTest, LookupFoldsAsciiLettersButNotDoubleByteCharacters) {
  // 0x83 0x40 and 0x83 0x42 are two different katakana.
  PutArchive("ZAVU_Sys.fpk", "Graph\\", {{"\x83\x40.png", Bytes("a"), false}, {"Bg01.PNG", Bytes("bg"), false},
                                        {"c.txt", Bytes("c"), false}, {"zz", Bytes("z"), false}});
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  uint32_t entry = 0;
  // Letter case is ignored in the prefix as well as in the name, but the whole path has to agree:
  // "z" is only the start of "zz", "c.txt2" goes on past "c.txt", and "bg01.png" lacks the prefix.
  const struct {
    const char* path;
    int found;
  } cases[] = {{"Graph\\bg01.png", 1}, {"GRAPH\\BG01.PNG", 1}, {"Graph\\\x83\x40.PNG", 1},
               {"Graph\\\x83\x42.png", 0}, {"Graph\\c.txt", 1},   {"Graph\\zz", 1},
               {"Graph\\z", 0},            {"bg01.png", 0},       {"Graph\\c.txt2", 0}};
  for (const auto& c : cases) EXPECT_EQ(FpkFindA(c.path, &entry, 0), c.found) << c.path;
}

// Trail bytes 0x41-0x5A sort as letters: names that differ there lie side by
// side in the index, and each path finds its own entry.
TEST_F(ArchiveTest, TrailBytesThatSortAsLettersStayApart) {
  PutArchive("ZAVU_Sys.fpk", "Graph\\", {{"\x83\x41.png", Bytes("a"), false}, {"\x83\x61.png", Bytes("di"), false},
                                        {"\x83\x61.pnh", Bytes("x"), false}, {"A\x83\x5A", Bytes("y"), false}});
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  // 0x61 and 0x7A differ from 0x41 and 0x5A by 0x20, just as small letters differ from capitals.
  // Folding them as trail bytes would give the first two paths one entry and let the path ending
  // in 0x7A find the one ending in 0x5A.
  const struct {
    const char* path;
    const char* name;  // the entry found, or nullptr
  } cases[] = {{"Graph\\\x83\x41.png", "\x83\x41.png"}, {"Graph\\\x83\x61.PNG", "\x83\x61.png"},
               {"Graph\\\x83\x61.pnh", "\x83\x61.pnh"}, {"Graph\\a\x83\x5A", "A\x83\x5A"},
               {"Graph\\a\x83\x7A", nullptr},          {"Graph\\\x83\x42.png", nullptr}};
  for (const auto& c : cases) {
    uint32_t entry = 99;
    ASSERT_EQ(FpkFindA(c.path, &entry, 0), c.name ? 1 : 0) << c.path;
    // The length is capped at 12 so that a name without a closing 0 is not read past its end.
    if (c.name) EXPECT_EQ(std::string(FpkGetSlot(0)->index[entry].name, strnlen(FpkGetSlot(0)->index[entry].name, 12)), c.name);
  }
  EXPECT_TRUE(FpkSameName("Graph\\Bg\x83\x41", "graph\\bG\x83\x41"));
  EXPECT_FALSE(FpkSameName("Graph\\\x83\x41", "Graph\\\x83\x61"));
}

TEST_F(ArchiveTest, ScrambledAndFbxEntriesAreDeliveredPlain) {
  std::string text = "a picture's bytes, a picture's bytes, a picture's bytes";
  uint8_t* packed = nullptr;
  // FbxEncode allocates the result and the caller has to release it with FileFree, hence the copy
  // into a vector first.
  uint32_t packed_size = FbxEncode(text.data(), static_cast<uint32_t>(text.size()), "PNG", &packed);
  std::vector<uint8_t> fbx(packed, packed + packed_size);
  FileFree(packed);
  PutArchive("ZAVU_Sys.fpk", "",
             {{"plain.txt", Bytes(text), false}, {"secret.txt", Bytes(text), true}, {"pic.fbx", fbx, true}});
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  for (const char* name : {"plain.txt", "secret.txt", "PIC.FBX"}) {
    EXPECT_EQ(Read(name), text) << name;
    EXPECT_EQ(FileLastError, 0) << name;
  }
  // Both values describe the last read, PIC.FBX, which was scrambled on top of being packed.
  EXPECT_EQ(FileHitArchive, 1);
  EXPECT_EQ(FileHitScrambled, 1);
  // With another key the entry fails its check and is delivered as read.
  ScrambleSetKey(0x0BADu);
  EXPECT_NE(Read("secret.txt"), text);
  EXPECT_EQ(FileLastError, kFileErrorScrambleCheck);
}

struct BadHeader {
  const char* what;
  std::vector<uint8_t> bytes;
  int32_t error;
};

// Builds a header whose stated size need not match its real length, which is 20 + prefix + extra
// bytes. The extra bytes are 0 and can serve as the prefix's terminator.
std::vector<uint8_t> Header(uint32_t headerSize, uint32_t count, const std::string& prefix, size_t extra = 0) {
  std::vector<uint8_t> h(20 + prefix.size() + extra, 0);
  // The literal is split because "\0" directly followed by digits would be read as one longer
  // octal escape.
  std::memcpy(h.data(), "FPK\0" "0100", 8);
  FpkPutWord(&h, 8, headerSize);
  FpkPutWord(&h, 12, count);
  if (!prefix.empty()) std::memcpy(h.data() + 20, prefix.data(), prefix.size());
  return h;
}

TEST_F(ArchiveTest, RefusesBadHeadersAndIndexes) {
  std::vector<uint8_t> good = Archive("", {{"a", Bytes("1"), false}, {"b", Bytes("2"), false}});
  std::vector<uint8_t> bad_magic = good, bad_version = good;
  bad_magic[0] = 'X';
  bad_version[7] = '1';
  // Keeps the header, the first entry and 6 bytes of the second.
  std::vector<uint8_t> truncated_index(good.begin(), good.begin() + 21 + 30);
  std::vector<uint8_t> huge_count = good;
  // At 24 bytes an entry this count needs far more than 32 bits can hold; a wrapped product would
  // be 0xFFFFFFE8.
  FpkPutWord(&huge_count, 12, 0xFFFFFFFFu);
  // 20 + 259 + 1 = 280 is the largest header accepted. The next one is also 280 bytes and valid by
  // itself, but "Folder\" brings its prefix of 255 to 262, above 259.
  std::vector<uint8_t> long_prefix = Header(280, 0, std::string(259, 'p'), 1);
  std::vector<uint8_t> folder_plus_prefix = Header(280, 0, std::string(255, 'p'), 5);
  // Size 20 leaves no room for the prefix's 0. The header of size 281 has 320 real bytes, so it is
  // the stated size that gets refused and not a short read.
  const BadHeader cases[] = {
      {"empty file", {}, kFpkErrorRead},
      {"short fixed part", std::vector<uint8_t>(good.begin(), good.begin() + 11), kFpkErrorRead},
      {"wrong magic", bad_magic, kFpkErrorFormat},
      {"wrong version", bad_version, kFpkErrorFormat},
      {"header size 20", Header(20, 0, ""), kFpkErrorFormat},
      {"header size 281", Header(281, 0, "", 300), kFpkErrorFormat},
      {"header shorter than it says", Header(100, 0, "ab"), kFpkErrorRead},
      {"prefix without its 0", Header(24, 0, "abcd"), kFpkErrorFormat},
      {"index cut short", truncated_index, kFpkErrorRead},
      {"entry count beyond the file", huge_count, kFpkErrorRead},
  };
  for (const BadHeader& c : cases) {
    Put("bad.fpk", c.bytes);
    // Reset so that an error left by the case before cannot satisfy the check.
    FileLastError = 0;
    EXPECT_EQ(FpkMount("bad.fpk", 0, 0), 0) << c.what;
    EXPECT_EQ(FileLastError, c.error) << c.what;
    EXPECT_EQ(FpkGetSlot(0)->index, nullptr) << c.what;
  }
  // A prefix of 259 bytes fits; with a folder in front of it the lookup prefix would not.
  Put("ok.fpk", long_prefix);
  EXPECT_EQ(FpkMount("ok.fpk", 0, 0), 1);
  Put("Folder/x.fpk", folder_plus_prefix);
  EXPECT_EQ(FpkMount("Folder\\x.fpk", 0, 0), 0);
  EXPECT_EQ(FileLastError, kFpkErrorFormat);
}

TEST_F(ArchiveTest, EntryLargerThanItsArchiveFailsTheRead) {
  std::vector<uint8_t> image = Archive("", {{"a.txt", Bytes("abc"), false}, {"b.fbx", Bytes("FBX"), false}});
  // An entry's size stands 8 bytes into it, and the second entry starts 24 bytes after the first.
  FpkPutWord(&image, 21 + 8, 0xFFFFFFF0u);       // a.txt claims almost 4 GiB
  FpkPutWord(&image, 21 + 24 + 8, 0xFFFFFFF0u);  // so does b.fbx
  Put("ZAVU_Sys.fpk", image);
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  uint32_t size = 0;
  EXPECT_EQ(FileReadAlloc("a.txt", 1, 0, 0, &size, 0, 0), nullptr);
  EXPECT_EQ(FileLastError, kFileErrorReadFailed);
  EXPECT_EQ(FileReadAlloc("b.fbx", 1, 0, 0, &size, 0, 0), nullptr);
  EXPECT_EQ(FileLastError, kFileErrorReadFailed);
  char buffer[4];
  FileReadTo("a.txt", 1, 0, 0, buffer, sizeof(buffer), &size, 1, 2);
  EXPECT_EQ(size, 2u) << "a window inside the archive is still read";
}

TEST_F(ArchiveTest, InnerArchivesBeyondTheLastSlotStopTheMount) {
  // An inner entry that points back at the archive's own header mounts itself again and again.
  std::vector<uint8_t> image = Archive("", {{"self.fpk", Bytes("x"), false}});
  // The entry's offset stands 4 bytes into it; 0 leads back to the start of the file.
  FpkPutWord(&image, 21 + 4, 0);
  Put("loop.fpk", image);
  // The mounts fill slots 60 to 63 and then find no slot 64. The result is 0 although four slots
  // are now in use, so 0 does not mean that nothing was mounted.
  EXPECT_EQ(FpkMount("loop.fpk", 0, 60), 0);
  EXPECT_EQ(FileLastError, kFpkErrorNoIndex);
  EXPECT_NE(FpkGetSlot(63)->index, nullptr) << "the slots filled before stay mounted";
  EXPECT_EQ(FpkMount("loop.fpk", 0, 64), 0);
}

TEST_F(ArchiveTest, UnmountEmptiesTheSlot) {
  PutArchive("ZAVU_Sys.fpk", "", {{"a.txt", Bytes("x"), false}});
  ASSERT_EQ(FpkMount("ZAVU_Sys.fpk", 0, 0), 1);
  FpkUnmount(0);
  // With a count of 0 the slot can match nothing, and as there is no loose a.txt either, the read
  // finds no file.
  EXPECT_EQ(FpkGetSlot(0)->count, 0u);
  EXPECT_EQ(Read("a.txt"), "<none>");
}

}  // namespace
