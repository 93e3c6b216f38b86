// Slot files: paths of the name sets, writing and checking, each refusal,
// the quick slot, register copies and the patch of a stored file.
#include "saves/save_slots.h"

#include "files/scrambler.h"
#include "tests/saves/save_fixture.h"

namespace {

// Tests here go through real files: a command writes a slot, Plain decodes the file from disk, and
// the image is compared with known memory. PutPlain goes the other way and plants altered images
// for the commands to judge.
class SaveSlotsTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    // The step of 7 makes neighbouring bytes differ, so a copy that is off by one shows. No four
    // bytes in a row are all zero, so every saved register starts non-zero, which the register
    // count in the load test depends on.
    for (int i = 0; i < kSaveSnapshotSize; ++i) SaveSnapshot[i] = uint8_t(i * 7 + 3);
  }
  // The plain image of a slot file on disk, or empty when it does not decode.
  std::vector<uint8_t> Plain(const std::string& path) {
    std::vector<uint8_t> bytes = Get(path);
    uint32_t length = uint32_t(bytes.size());
    // The size is tested first, so the decoder never sees a file of another length. On success
    // length becomes that of the plain image, and the resize below drops what the encoding added.
    if (bytes.size() != kSlotFileSize || !ScrambleDecode(bytes.data(), &length)) return {};
    bytes.resize(length);
    return bytes;
  }
  // Takes the image by value because it is grown to file size and encoded in place. The checksum
  // inside is not redone, so a test can store a wrong one. A failed encode ends only this helper,
  // before the file is written.
  void PutPlain(const std::string& path, std::vector<uint8_t> plain) {
    plain.resize(kSlotFileSize);
    uint32_t length = kSlotPlainSize;
    ASSERT_EQ(ScrambleEncode(plain.data(), kSlotFileSize, &length, 0), 1);
    Put(path, plain);
  }
  // The word is read unsigned and cast, so negative registers such as -105 compare directly. n is
  // not range-checked; callers stay within 0 to 1,999.
  int SavedReg(const std::vector<uint8_t>& plain, int n) {
    return int32_t(Word(plain, kSlotSnapshotOffset + kSnapRegsOffset + 4 * n));
  }
};

TEST_F(SaveSlotsTest, PathsOfTheNameSets) {
  // The low byte picks the file and the bits from 16 up pick the set, while bits 8 to 15 drop out:
  // 0xABCD gives file CD. Of the negative slots here, -1 is the global file and -2 is refused.
  const struct {
    int32_t slot;
    int ok;
    const char* path;
  } cases[] = {
      {-1, 1, "ZAVU_gbl.dat"},          {0, 1, "Save\\ZAVU_s00.dat"},
      {0xFF, 1, "Save\\ZAVU_sFF.dat"},  {0x100, 1, "Save\\ZAVU_s00.dat"},
      {0xABCD, 1, "Save\\ZAVU_sCD.dat"}, {0x800005, 0, ""},
      {-2, 0, ""},                       {0x10000, 0, ""},  // set 2 before IFNameSet 2
  };
  for (const auto& c : cases) {
    char path[kSavePathMax];
    EXPECT_EQ(IFilePath(path, nullptr, c.slot, 0), c.ok) << c.slot;
    // Compared after a refusal too: path starts uninitialised, so IFilePath must itself leave an
    // empty string there.
    EXPECT_STREQ(path, c.path) << c.slot;
  }
  // The commands replace a set whole; magic strings are cut to 8 bytes.
  CallHandler(IFNameSet, {IntCell(2), Text(100, "Extra\\"), Text(200, "ex"), Text(300, "sav"),
                          Text(400, "EXTRA-MAGIC")});
  CallHandler(IFNameSet, {IntCell(0), Text(100, "Sys"), Text(200, "glob"), Text(300, "bin"), Text(400, "G")});
  CallHandler(IFNameSet, {IntCell(1), Text(100, ""), Text(200, "s"), Text(300, "longer"), Text(400, "S")});
  // Index 3 must leave the other sets alone; the paths checked next read sets 2, 0 and 1 in turn.
  CallHandler(IFNameSet, {IntCell(3), Text(100, "x"), Text(200, "x"), Text(300, "x"), Text(400, "x")});
  char path[kSavePathMax];
  uint8_t magic[8];
  ASSERT_EQ(IFilePath(path, magic, 0x10001, 0), 1);
  EXPECT_STREQ(path, "Extra\\ex01.sav");
  EXPECT_EQ(std::memcmp(magic, "EXTRA-MA", 8), 0);
  ASSERT_EQ(IFilePath(path, magic, -1, 0), 1);
  EXPECT_STREQ(path, "Sys\\glob.bin");
  // The same buffer just held EXTRA-MA, so this also proves that a short magic is padded with
  // zeros over all 8 bytes.
  EXPECT_EQ(std::memcmp(magic, "G\0\0\0\0\0\0\0", 8), 0);
  ASSERT_EQ(IFilePath(path, nullptr, 7, 0), 1);
  EXPECT_STREQ(path, "s07.lon");  // no folder: the program folder; the extension holds 3 bytes
  // A folder whose last character ends in the byte 0x5C still gets its backslash.
  CallHandler(IFNameSet, {IntCell(1), Text(100, "\x95\x5C"), Text(200, "s"), Text(300, "dat"), Text(400, "S")});
  // In Shift-JIS 0x95 opens a two-byte character and 0x5C is its second half. Looking at the last
  // byte alone would take it for a separator and leave the real one out.
  ASSERT_EQ(IFilePath(path, nullptr, 1, 0), 1);
  EXPECT_STREQ(path, "\x95\x5C\\s01.dat");
  // A path that would not fit is refused rather than cut to another name.
  std::string long_folder(250, 'f');
  CallHandler(IFNameSet, {IntCell(1), Text(100, long_folder.c_str()), Text(200, "ZAVU_s"), Text(300, "dat"),
                          Text(400, "S")});
  EXPECT_EQ(IFilePath(path, nullptr, 1, 0), 0);
}

TEST_F(SaveSlotsTest, SaveAndCheckRoundTrip) {
  CallHandler(ISave, {IntCell(3)});
  std::vector<uint8_t> plain = Plain("Save/ZAVU_s03.dat");
  ASSERT_EQ(plain.size(), kSlotPlainSize);
  // The image begins with the checksum word, then 12 bytes of time stamp from byte 4, the magic at
  // 16 and the snapshot at 24.
  EXPECT_EQ(std::memcmp(plain.data() + 24, SaveSnapshot, kSaveSnapshotSize), 0);
  EXPECT_EQ(std::memcmp(plain.data() + 16, "ZAVUS100", 8), 0);
  EXPECT_EQ(Word(plain, 0), SaveSlotChecksum(plain.data()));
  const SaveTime saved = SaveTimeTable[3];
  // Month 0 is the mark of an empty slot, so a saved slot needs at least 1.
  EXPECT_GE(saved.month, 1);
  // Two 16-bit fields share the word, year low and month high: January 2000 would read 0x000107D0.
  EXPECT_EQ(Word(plain, 4), uint32_t(saved.year) | uint32_t(saved.month) << 16);

  std::vector<uint8_t> buffer(kSlotFileSize);
  EXPECT_EQ(SaveSlotRead(3, buffer.data()), 1);
  // The entry is wiped so that the values below can only come from the file; saved is a copy and
  // keeps the old ones.
  SaveTimeTable[3] = {};
  CallHandler(IFileChk, {IntCell(3), IntCell(100)});
  const int want[6] = {saved.year, saved.month, saved.day, saved.hour, saved.minute, saved.second};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Reg[100 + i], want[i]) << i;
  EXPECT_EQ(SaveTimeTable[3].month, saved.month);
  EXPECT_EQ(SaveTimeTable[3].second, saved.second);
}

TEST_F(SaveSlotsTest, FolderOfAnotherCaseIsUsed) {
  std::filesystem::create_directories(std::filesystem::path(root_) / "save");
  CallHandler(ISave, {IntCell(1)});
  EXPECT_EQ(Plain("save/ZAVU_s01.dat").size(), kSlotPlainSize);
  EXPECT_FALSE(Exists("Save"));
  std::vector<uint8_t> buffer(kSlotFileSize);
  EXPECT_EQ(SaveSlotRead(1, buffer.data()), 1);
}

TEST_F(SaveSlotsTest, QuickSlotAliasesAndSlotsWithoutFile) {
  CallHandler(ISave, {IntCell(0xFF)});
  EXPECT_EQ(Plain("Save/ZAVU_sFF.dat").size(), kSlotPlainSize);
  CallHandler(ISave, {IntCell(0x100)});  // the file of slot 0
  EXPECT_EQ(Plain("Save/ZAVU_s00.dat").size(), kSlotPlainSize);
  // With the folder gone, a write by one of the slots below would show as a new Save folder.
  std::filesystem::remove_all(std::filesystem::path(root_) / "Save");
  for (int32_t slot : {0x800000, 0x8000FF, -1, -5, INT32_MIN}) {
    CallHandler(ISave, {IntCell(slot)});
    // A slot found empty gets 0 in the second register, the month, so a 9 left there tells "not
    // checked" from "empty".
    Reg[100] = Reg[101] = 9;
    CallHandler(IFileChk, {IntCell(slot), IntCell(100)});
    EXPECT_EQ(Reg[100], 9) << slot;
    EXPECT_EQ(Reg[101], 9) << slot;  // never checked, so not marked empty either
  }
  EXPECT_FALSE(Exists("Save"));
  EXPECT_EQ(ISaveNone(), -1);
}

TEST_F(SaveSlotsTest, BadSlotFilesCountAsEmpty) {
  CallHandler(ISave, {IntCell(4)});
  const std::vector<uint8_t> good = Get("Save/ZAVU_s04.dat");
  const std::vector<uint8_t> plain = Plain("Save/ZAVU_s04.dat");
  ASSERT_EQ(plain.size(), kSlotPlainSize);
  std::vector<uint8_t> summed = plain;
  summed[24 + 1000] ^= 1;
  std::vector<uint8_t> foreign = plain;
  std::memcpy(foreign.data() + 16, "ZAVUS101", 8);
  std::vector<uint8_t> trailer = good;
  // The file has 301,188 bytes, so this flips one bit in its last eight.
  trailer[301180] ^= 0x10;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool scramble;
  } cases[] = {
      {"301,187 bytes", shorter, false}, {"301,189 bytes", longer, false}, {"broken trailer", trailer, false},
      {"checksum differs", summed, true}, {"other magic", foreign, true}, {"empty", {}, false},
  };
  for (const auto& c : cases) {
    // Images with changed plain bytes are encoded again, so they decode and are refused for their
    // content. The other cases are stored raw and fail on size or decoding.
    if (c.scramble) {
      PutPlain("Save/ZAVU_s04.dat", c.bytes);
    } else {
      Put("Save/ZAVU_s04.dat", c.bytes);
    }
    // Set anew for each case, so a result left by the previous one cannot pass. Only the month may
    // change, in the table and in Reg[101]; the registers around it keep 50 and 55.
    SaveTimeTable[4].month = 5;
    for (int i = 0; i < 6; ++i) Reg[100 + i] = 50 + i;
    CallHandler(IFileChk, {IntCell(4), IntCell(100)});
    EXPECT_EQ(Reg[101], 0) << c.name;
    EXPECT_EQ(Reg[100], 50) << c.name;
    EXPECT_EQ(Reg[105], 55) << c.name;
    EXPECT_EQ(SaveTimeTable[4].month, 0) << c.name;
    // A refused file must leave the thumbnail alone as well as the registers.
    std::memset(SlotThumb, 0xEE, sizeof SlotThumb);
    CallHandler(ILoadReg, {IntCell(200), IntCell(4), IntCell(0), IntCell(10)});
    EXPECT_EQ(Reg[200], 0) << c.name;
    EXPECT_EQ(SlotThumb[0], 0xEE) << c.name;
  }
  // A file written under one magic is foreign once the set's magic changes.
  Put("Save/ZAVU_s04.dat", good);
  CallHandler(IFNameSet, {IntCell(1), Text(100, "Save"), Text(200, "ZAVU_s"), Text(300, "dat"), Text(400, "OTHER")});
  CallHandler(IFileChk, {IntCell(4), IntCell(100)});
  EXPECT_EQ(Reg[101], 0);
  std::filesystem::remove(std::filesystem::path(root_) / "Save/ZAVU_s04.dat");
  Reg[101] = 3;
  CallHandler(IFileChk, {IntCell(4), IntCell(100)});
  EXPECT_EQ(Reg[101], 0);  // missing
}

TEST_F(SaveSlotsTest, RegistersIntoSnapshotSavedAndLoadedBack) {
  // Each value names its register, so a saved word shows where it was copied from.
  for (int n = 0; n < kRegCount; ++n) Reg[n] = 100000 + n;
  CallHandler(IChgSaveReg, {IntCell(1990), IntCell(20)});  // stops at 1,999
  CallHandler(IChgSaveReg, {IntCell(-3), IntCell(5)});     // registers 0 and 1
  CallHandler(ISave, {IntCell(9)});
  std::vector<uint8_t> plain = Plain("Save/ZAVU_s09.dat");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(SavedReg(plain, 1999), 101999);
  EXPECT_EQ(SavedReg(plain, 1), 100001);
  // Registers 2 and 1,989 lie just outside the two runs and must keep the snapshot's own values.
  EXPECT_NE(SavedReg(plain, 2), 100002);
  EXPECT_NE(SavedReg(plain, 1989), 101989);

  RegReset();
  // Live and saved numbers advance together, and a pair is skipped when either is out of range.
  // For {300, -2, 4}, 300 and 301 pair with -2 and -1 and drop out, leaving 302 from 0 and 303
  // from 1.
  const struct {
    int32_t reg, index, count;
    int first_live, first_saved, copied;
  } cases[] = {
      {300, 1995, 10, 300, 1995, 5},  // saved registers end at 1,999
      {4998, 1995, 5, 4998, 1995, 2},  // live registers end at 4,999
      {300, -2, 4, 302, 0, 2},
      {-1, 0, 3, 0, 1, 2},
      {300, 0, 0, 0, 0, 0},
      {300, 0, -5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    RegReset();
    std::memset(SlotThumb, 0, sizeof SlotThumb);
    CallHandler(ILoadReg, {IntCell(c.reg), IntCell(9), IntCell(c.index), IntCell(c.count)});
    int copied = 0;
    // Counting non-zero registers works because they were just reset and no saved word used here
    // is zero.
    for (int n = 0; n < kRegCount; ++n) copied += Reg[n] != 0;
    EXPECT_EQ(copied, c.copied) << c.reg << "," << c.index;
    if (c.copied) {
      EXPECT_EQ(Reg[c.first_live], SavedReg(plain, c.first_saved)) << c.reg << "," << c.index;
    }
    // The thumbnail comes along even when no register does.
    EXPECT_EQ(std::memcmp(SlotThumb, plain.data() + 24 + kSnapThumbOffset, kSlotThumbSize), 0);
  }
  // The slot number keeps its low 24 bits.
  RegReset();
  // 0x1000009 loses bit 24 and becomes slot 9.
  CallHandler(ILoadReg, {IntCell(10), IntCell(0x1000009), IntCell(1999), IntCell(1)});
  EXPECT_EQ(Reg[10], 101999);
}

TEST_F(SaveSlotsTest, PatchOfAStoredFile) {
  CallHandler(ISave, {IntCell(6)});
  const std::vector<uint8_t> before = Plain("Save/ZAVU_s06.dat");
  for (int n = 0; n < kRegCount; ++n) Reg[n] = -n;
  // After the slot and the number of runs come triples of first saved register, first live
  // register and count. The run (-5, 100, 10) loses its first five pairs, so saved 0 to 4 take
  // live 105 to 109, here -105 to -109.
  CallHandler(ISaveChgReg, {IntCell(6), IntCell(4), IntCell(-5), IntCell(100), IntCell(10), IntCell(50),
                            IntCell(-2), IntCell(3), IntCell(1), IntCell(2000), IntCell(4), IntCell(2000),
                            IntCell(1), IntCell(4)});
  const std::vector<uint8_t> after = Plain("Save/ZAVU_s06.dat");
  ASSERT_EQ(after.size(), kSlotPlainSize);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(SavedReg(after, n), -(105 + n)) << n;
  EXPECT_EQ(SavedReg(after, 5), SavedReg(before, 5));
  EXPECT_EQ(SavedReg(after, 52), 0);  // (50, -2, 3): live 0 into saved 52
  EXPECT_EQ(SavedReg(after, 50), SavedReg(before, 50));
  // Live numbers also end at 1,999 in this command, unlike ILoadReg, which reaches 4,999.
  // Otherwise this register would hold -2000.
  EXPECT_EQ(SavedReg(after, 1), -106);  // (1, 2000, 4) copied nothing over it
  EXPECT_EQ(std::memcmp(after.data() + 4, before.data() + 4, 12), 0);  // time stamp kept
  std::vector<uint8_t> buffer(kSlotFileSize);
  EXPECT_EQ(SaveSlotRead(6, buffer.data()), 1);  // checksum redone

  // A run past the saved registers stops at 1,999.
  CallHandler(ISaveChgReg, {IntCell(6), IntCell(1), IntCell(1998), IntCell(10), IntCell(5)});
  const std::vector<uint8_t> clipped = Plain("Save/ZAVU_s06.dat");
  // Saved 1,998 and 1,999 take live 10 and 11; the other three pairs are dropped.
  EXPECT_EQ(SavedReg(clipped, 1999), -11);

  // Nothing is written for a bad file, a negative slot or one without file.
  Put("Save/ZAVU_s07.dat", std::vector<uint8_t>(kSlotFileSize, 1));
  CallHandler(ISaveChgReg, {IntCell(7), IntCell(1), IntCell(0), IntCell(0), IntCell(1)});
  EXPECT_EQ(Get("Save/ZAVU_s07.dat"), std::vector<uint8_t>(kSlotFileSize, 1));
  // 0x800006 has the low byte of slot 6 and -6 its magnitude, so a misread number would most
  // likely alter this file.
  const std::vector<uint8_t> now = Get("Save/ZAVU_s06.dat");
  CallHandler(ISaveChgReg, {IntCell(0x800006), IntCell(1), IntCell(0), IntCell(0), IntCell(1)});
  CallHandler(ISaveChgReg, {IntCell(-6), IntCell(1), IntCell(0), IntCell(0), IntCell(1)});
  EXPECT_EQ(Get("Save/ZAVU_s06.dat"), now);
}

TEST_F(SaveSlotsTest, FailedWriteKeepsTheSlotTime) {
  // A folder in the file's place makes the write fail.
  std::filesystem::create_directories(std::filesystem::path(root_) / "Save" / "ZAVU_s02.dat" / "inside");
  // A known old time: had ISave stamped the table despite the failed write, the year would no
  // longer be 2000.
  SaveTimeTable[2] = {2000, 1, 6, 1, 0, 0, 0, 0};
  CallHandler(ISave, {IntCell(2)});
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(root_) / "Save" / "ZAVU_s02.dat"));
  EXPECT_EQ(SaveTimeTable[2].year, 2000);
  EXPECT_EQ(SaveTimeTable[2].month, 1);
}

}  // namespace
