// Whole-engine runs: a game folder whose start script writes globals and
// saves through qex-headless; the files it leaves are read back here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file.h"
#include "files/scrambler.h"
#include "saves/global_save.h"
#include "saves/save_slots.h"
#include "tests/headless_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "scripts";

class SavesRun : public headless::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    if (IsSkipped()) return;
    NewGame("qex_saves_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(game_ / "Script");
    // The engine's own key, so the files read here as the program reads them.
    ScrambleReset();
    ScrambleSetKeyMode(0);
    ScrambleSetKey(ScrambleStartupKey());
    IGblReset();
    SaveSlotsReset();
  }
  void TearDown() override {
    FileSetBaseDir("");
    IGblReset();
    ScrambleReset();
    HeadlessTest::TearDown();
  }
  bool Run(const std::string& script) {
    headless::AddStartScript(game_, kScripts / script);
    return RunGame(4);
  }
  static std::vector<uint8_t> Read(const fs::path& path) { return headless::ReadBytes(path); }
  void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
  }
};

TEST_F(SavesRun, GlobalsAndSlotsWrittenByAScript) {
  ASSERT_TRUE(Run("saves_write.qvs"));
  // Start-up defaults with no global file: message font 0, smoothing 1, Windows cursor on.
  EXPECT_EQ(regs_[100], 0);
  EXPECT_EQ(regs_[101], 1);
  EXPECT_EQ(regs_[102], 1);
  EXPECT_GE(regs_[111], 1);  // the month of the checked slot
  EXPECT_EQ(regs_[120], 77);
  EXPECT_EQ(regs_[131], 9);  // a slot without file is not checked

  std::vector<uint8_t> global = Read(game_ / "ZAVU_gbl.dat");
  ASSERT_EQ(GlobalFileDecode(global.data(), uint32_t(global.size())), 1);
  EXPECT_EQ(IGblFlgTest(40), 1);
  EXPECT_EQ(IGblFlgTest(11), 1);
  EXPECT_EQ(IGblValRead(50), 1234);
  EXPECT_EQ(IGblValRead(32), 1);

  FileSetBaseDir(game_.c_str());
  std::vector<uint8_t> buffer(kSlotFileSize);
  for (int32_t slot : {5, kSlotQuick}) {
    ASSERT_EQ(SaveSlotRead(slot, buffer.data()), 1) << slot;
    const uint8_t* reg300 = buffer.data() + kSlotSnapshotOffset + kSnapRegsOffset + 4 * 300;
    EXPECT_EQ(reg300[0], 77) << slot;
  }
}

TEST_F(SavesRun, StartUpReadsAValidGlobalFileAndNeverRewritesIt) {
  GlobalSave.flags[40 / 32] = 1u << (40 % 32);  // flag 11 clear: the file overrides the default
  GlobalSave.values[31] = 5;
  GlobalSave.values[60] = 99;
  std::vector<uint8_t> image(kGlobalFileSize);
  ASSERT_EQ(GlobalFileEncode(image.data()), 1);
  Write(game_ / "ZAVU_gbl.dat", image);
  ASSERT_TRUE(Run("saves_startup.qvs"));
  EXPECT_EQ(regs_[100], 5);
  EXPECT_EQ(regs_[101], 0);
  EXPECT_EQ(regs_[102], 0);
  EXPECT_EQ(regs_[103], 1);
  EXPECT_EQ(regs_[104], 99);
  EXPECT_EQ(Read(game_ / "ZAVU_gbl.dat"), image);
}

TEST_F(SavesRun, StartUpDefaultsSurviveABrokenGlobalFile) {
  const std::vector<uint8_t> broken(kGlobalFileSize, 0x5A);
  Write(game_ / "ZAVU_gbl.dat", broken);
  ASSERT_TRUE(Run("saves_startup.qvs"));
  EXPECT_EQ(regs_[100], 0);
  EXPECT_EQ(regs_[101], 1);
  EXPECT_EQ(regs_[102], 1);
  EXPECT_EQ(regs_[103], 0);
  EXPECT_EQ(Read(game_ / "ZAVU_gbl.dat"), broken);
  EXPECT_FALSE(fs::exists(game_ / "Save"));
}

}  // namespace
