// The global file and the global arrays: round trip, refusals that leave
// memory alone, bounds, writes only when enabled, only on change and at most
// once for all the changes before a flush.
#include "saves/global_save.h"

#include "files/scrambler.h"
#include "tests/saves/counting_file_system.h"
#include "tests/saves/save_fixture.h"

namespace {

class GlobalSaveTest : public SaveTest {
 protected:
  void FillArrays() {
    for (int i = 0; i < kReadBitWords; ++i) GlobalSave.readBits[i] = 0x01010101u * uint32_t(i);
    for (int i = 0; i < kGblFlagWords; ++i) GlobalSave.flags[i] = 0xA5000000u + uint32_t(i);
    for (int i = 0; i < kGblValueCount; ++i) GlobalSave.values[i] = -1000 * i;
    for (int i = 0; i < kChoiceRecCount; ++i) GlobalSave.choices[i] = {uint32_t(i + 7), 0x10001u << (i % 16)};
  }
  // A valid file of the filled arrays, then memory wiped.
  std::vector<uint8_t> WriteFilled() {
    FillArrays();
    GblWriteEnable = 1;
    EXPECT_EQ(IGblWrite(), 1);
    filled_ = GlobalSave;
    std::memset(&GlobalSave, 0, sizeof GlobalSave);
    return Get("ZAVU_gbl.dat");
  }
  bool SameAsFilled() { return std::memcmp(&GlobalSave, &filled_, sizeof filled_) == 0; }
  GlobalSaveData filled_{};
};

TEST_F(GlobalSaveTest, RoundTripAndStoredLayout) {
  std::vector<uint8_t> file = WriteFilled();
  ASSERT_EQ(file.size(), 9628u);
  // The arrays are stored plain, little-endian, behind the 28 scrambled bytes.
  EXPECT_EQ(Word(file, 28 + 4 * 3), 0x03030303u);
  EXPECT_EQ(Word(file, 6028 + 4 * 2), 0xA5000002u);
  EXPECT_EQ(int32_t(Word(file, 6428 + 4 * 399)), -399000);
  EXPECT_EQ(Word(file, 8028 + 8 * 199), 206u);
  // The header decodes to the time and the magic with a plain length of 20.
  uint32_t length = 28;
  ASSERT_EQ(ScrambleDecode(file.data(), &length), 1);
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(std::memcmp(file.data() + 12, "ZAVUG100", 8), 0);
  uint16_t month = uint16_t(file[2] | file[3] << 8);
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);

  EXPECT_EQ(IGblRead(), 1);
  EXPECT_TRUE(SameAsFilled());
}

TEST_F(GlobalSaveTest, BadFilesAreRefusedAndMemoryKept) {
  const std::vector<uint8_t> good = WriteFilled();
  // Plain length 17 passes the scrambler's own rounding check but is not 20.
  std::vector<uint8_t> short_header = good;
  {
    uint32_t length = 28;
    ASSERT_EQ(ScrambleDecode(short_header.data(), &length), 1);
    length = 17;
    ASSERT_EQ(ScrambleEncode(short_header.data(), 28, &length, 0), 1);
  }
  std::vector<uint8_t> foreign = good;
  {
    uint32_t length = 28;
    ASSERT_EQ(ScrambleDecode(foreign.data(), &length), 1);
    foreign[19] = '9';
    ASSERT_EQ(ScrambleEncode(foreign.data(), 28, &length, 0), 1);
  }
  std::vector<uint8_t> bad_trailer = good;
  bad_trailer[21] ^= 0x40;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"one byte long", [&] { auto b = good; b.push_back(0); return b; }()},
      {"empty", {}},
      {"plain length 17", short_header},
      {"other magic", foreign},
      {"broken trailer", bad_trailer},
  };
  for (const auto& c : cases) {
    Put("ZAVU_gbl.dat", c.bytes);
    GlobalSave = filled_;
    GlobalSave.values[7] = 12345;  // what memory holds must stay, not be half replaced
    GlobalSaveData before = GlobalSave;
    EXPECT_EQ(IGblRead(), 0) << c.name;
    EXPECT_EQ(std::memcmp(&GlobalSave, &before, sizeof before), 0) << c.name;
  }
  std::filesystem::remove(std::filesystem::path(root_) / "ZAVU_gbl.dat");
  GlobalSave = filled_;
  EXPECT_EQ(IGblRead(), 0);
  EXPECT_TRUE(SameAsFilled());
}

TEST_F(GlobalSaveTest, NumbersOutsideTheTablesReadZeroAndStoreNothing) {
  GblWriteEnable = 1;
  for (int flag : {-1, 3200, INT32_MIN, INT32_MAX}) {
    IGblFlgOn(flag);
    EXPECT_EQ(IGblFlgTest(flag), 0) << flag;
  }
  for (int n : {-1, 400, INT32_MIN}) {
    IGblValWrite(n, 9);
    EXPECT_EQ(IGblValRead(n), 0) << n;
  }
  for (int page : {-1, 48000}) {
    IReadBitSet(page);
    EXPECT_EQ(IReadBitTest(page), 0) << page;
  }
  const GlobalSaveData zero{};
  EXPECT_EQ(std::memcmp(&GlobalSave, &zero, sizeof zero), 0);
  EXPECT_FALSE(Exists("ZAVU_gbl.dat"));
  // The last entries of each table are inside.
  IGblFlgOn(3199);
  IGblValWrite(399, -5);
  IReadBitSet(47999);
  EXPECT_EQ(GlobalSave.flags[99], 0x80000000u);
  EXPECT_EQ(GlobalSave.values[399], -5);
  EXPECT_EQ(GlobalSave.readBits[1499], 0x80000000u);
}

TEST_F(GlobalSaveTest, FileWrittenOnlyWhenEnabledAndOnlyOnChange) {
  // Start-up: defaults go into memory, the broken file on disk is left as it is.
  const std::vector<uint8_t> broken(9628, 0x5A);
  Put("ZAVU_gbl.dat", broken);
  IGblFlgOn(11);
  IGblValWrite(31, 0);
  IGblValWrite(32, 1);
  EXPECT_EQ(IGblRead(), 0);
  EXPECT_EQ(IGblFlgTest(11), 1);
  EXPECT_EQ(IGblValRead(32), 1);
  EXPECT_EQ(IGblWrite(), 0);
  EXPECT_EQ(Get("ZAVU_gbl.dat"), broken);

  GblWriteEnable = 1;
  const struct {
    const char* name;
    void (*change)();
    bool writes;
  } cases[] = {
      {"flag set", [] { IGblFlgOn(5); }, true},
      {"same flag again", [] { IGblFlgOn(5); }, false},
      {"flag cleared", [] { IGblFlgOff(5); }, true},
      {"clear flag cleared", [] { IGblFlgOff(5); }, false},
      {"value changed", [] { IGblValWrite(3, 8); }, true},
      {"same value", [] { IGblValWrite(3, 8); }, false},
      {"read bit set", [] { IReadBitSet(100); }, true},
      {"read bit already set", [] { IReadBitSet(100); }, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(std::filesystem::path(root_) / "ZAVU_gbl.dat");
    c.change();
    EXPECT_EQ(IGblPending(), c.writes) << c.name;
    EXPECT_EQ(IGblFlush(), c.writes) << c.name;
    EXPECT_EQ(Exists("ZAVU_gbl.dat"), c.writes) << c.name;
  }
  EXPECT_EQ(IReadBitTest(100), 1);
  EXPECT_EQ(IReadBitTest(101), 0);
}

TEST_F(GlobalSaveTest, CommandsEnableWritingAndMoveRegisters) {
  // Changes made before ISaveGbl reach the disk when it runs.
  IGblValWrite(10, 77);
  EXPECT_EQ(IGblPending(), 0);
  CallHandler(ISaveGbl, {});
  EXPECT_EQ(GblWriteEnable, 1);
  EXPECT_FALSE(Exists("ZAVU_gbl.dat"));  // written at the frame's end
  EXPECT_EQ(IGblFlush(), 1);
  ASSERT_TRUE(Exists("ZAVU_gbl.dat"));

  // ILoadGbl throws away what memory holds when the file is valid.
  GblWriteEnable = 0;
  IGblValWrite(10, 1);
  CallHandler(ILoadGbl, {});
  EXPECT_EQ(IGblValRead(10), 77);
  EXPECT_EQ(GblWriteEnable, 1);

  CallHandler(IGblFlgSet, {IntCell(40)});  // the default is on
  EXPECT_EQ(IGblFlgTest(40), 1);
  CallHandler(IGblFlgGet, {IntCell(100), IntCell(40)});
  EXPECT_EQ(Reg[100], 1);
  CallHandler(IGblFlgSet, {IntCell(40), IntCell(0)});
  EXPECT_EQ(IGblFlgTest(40), 0);
  CallHandler(IGblFlgSet, {IntCell(41), IntCell(1)});
  CallHandler(IGblFlgMsk, {IntCell(41)});
  EXPECT_EQ(IGblFlgTest(41), 0);

  Reg[200] = 5;
  Reg[201] = 6;
  Reg[202] = 7;
  CallHandler(IGblValSet, {IntCell(398), IntCell(200), IntCell(3)});  // the third lies outside
  EXPECT_EQ(IGblValRead(398), 5);
  EXPECT_EQ(IGblValRead(399), 6);
  IGblFlush();
  IGblReset();
  ASSERT_EQ(IGblRead(), 1);
  EXPECT_EQ(IGblValRead(399), 6);  // one write carried the whole run

  // A count of -1 is unsigned: the copy stops at the end of the register file.
  Reg[4998] = 11;
  CallHandler(IGblValGet, {IntCell(4997), IntCell(397), IntCell(-1)});
  EXPECT_EQ(Reg[4997], 0);
  EXPECT_EQ(Reg[4998], 5);
  EXPECT_EQ(Reg[4999], 6);
  CallHandler(IGblValGet, {IntCell(-2), IntCell(396), IntCell(4)});
  EXPECT_EQ(Reg[0], 5);
  EXPECT_EQ(Reg[1], 6);
}

TEST_F(GlobalSaveTest, ChangesWaitForOneFlush) {
  CountingFileSystem counting("ZAVU_gbl.dat");
  // Made while writing is disabled: nothing waits, nothing is written.
  IGblFlgOn(1);
  EXPECT_EQ(IGblPending(), 0);
  EXPECT_EQ(IGblFlush(), 0);

  // Ten flags and a value as one frame of a script makes them: one write for all.
  GblWriteEnable = 1;
  for (int flag = 100; flag < 110; ++flag) IGblFlgOn(flag);
  IGblValWrite(20, -3);
  IReadBitSet(7);
  EXPECT_EQ(counting.writes, 0);
  EXPECT_FALSE(Exists("ZAVU_gbl.dat"));
  EXPECT_EQ(IGblFlush(), 1);
  EXPECT_EQ(IGblFlush(), 0);
  EXPECT_EQ(counting.writes, 1);
  const GlobalSaveData written = GlobalSave;
  std::memset(&GlobalSave, 0, sizeof GlobalSave);
  ASSERT_EQ(IGblRead(), 1);
  EXPECT_EQ(std::memcmp(&GlobalSave, &written, sizeof written), 0);
  EXPECT_EQ(IGblFlgTest(1), 1);  // the disabled-time change went with the first write

  IGblFlgOn(111);
  EXPECT_EQ(IGblFlush(), 1);
  EXPECT_EQ(counting.writes, 2);

  // ILoadGbl puts what waits into the file before reading it back.
  IGblValWrite(21, 9);
  CallHandler(ILoadGbl, {});
  EXPECT_EQ(IGblValRead(21), 9);
  EXPECT_EQ(IGblFlgTest(111), 1);
  EXPECT_EQ(IGblPending(), 0);
}

TEST_F(GlobalSaveTest, CommandsDoNothingForTheSeekingTask) {
  ChrRec record{};
  CurChr = &record;
  SeekChr = &record;
  SkipWord = 0x2;
  CallHandler(IGblFlgSet, {IntCell(40)});
  CallHandler(ISaveGbl, {});
  SkipWord = 0;
  SeekChr = nullptr;
  CurChr = nullptr;
  EXPECT_EQ(IGblFlgTest(40), 0);
  EXPECT_EQ(GblWriteEnable, 0);
}

}  // namespace
