// Each system dialog drawn as the headless loop draws it, over a plain
// page, compared with its picture in golden/ (made with the IPA gothic
// face that deps.sh installs). QEX_UPDATE_GOLDEN=1 writes the pictures anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/byte_order.h"
#include "graphics/picture_decode.h"
#include "platform/dialogs.h"
#include "platform/headless/run_files.h"
#include "platform/text_encoding.h"
#include "saves/dialogs/dialogs.h"
#include "saves/snapshot.h"
#include "tests/saves/save_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Dialog;
using platform::PropertySheet;

// Golden pictures live in the source tree and new ones go to the build tree, so a plain run leaves
// the sources untouched.
const fs::path kGolden = fs::path(QEX_SOURCE_DIR) / "tests" / "saves" / "dialogs" / "golden";
const fs::path kMade = fs::path(QEX_BINARY_DIR) / "dialog-pictures";

// Squares of 40 pixels in two colours: at x 40, y 0 the sum 1 + 0 is odd and gives 0x283850, at 0,
// 0 it stays 0x203048.
std::vector<uint32_t> Backdrop() {
  std::vector<uint32_t> page(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) page[y * 800 + x] = 0x203048 + ((x / 40 + y / 40) % 2) * 0x080808;
  return page;
}

// Gives an empty vector for a file that is missing, not a PNG, not 800 by 600 or not decodable, so
// callers need one check. The alpha byte is dropped and only colour is compared.
std::vector<uint32_t> ReadPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  int32_t bits = 0, w = 0, h = 0;
  if (png.empty() || !PngGetInfo(png.data(), uint32_t(png.size()), &bits, &w, &h) || w != 800 || h != 600) return {};
  std::vector<uint32_t> pixels(800 * 600);
  if (!PngDecode(reinterpret_cast<uint8_t*>(pixels.data()), 4, 800 * 4, png.data(), uint32_t(png.size()))) return {};
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Takes a copy of the page, since it makes the pixels opaque for the PNG. A failed ASSERT returns
// from Compare only; the calling test goes on.
void Compare(const std::string& name, std::vector<uint32_t> page) {
  for (uint32_t& p : page) p |= 0xFF000000u;
  fs::create_directories(kMade);
  const fs::path made = kMade / (name + ".png");
  ASSERT_TRUE(platform::WritePagePng(made.string(), page.data(), 800, 600));
  const fs::path golden = kGolden / (name + ".png");
  // Only the variable's presence counts, so even 0 overwrites the golden picture. The comparison
  // then runs against the copy just made.
  if (std::getenv("QEX_UPDATE_GOLDEN")) fs::copy_file(made, golden, fs::copy_options::overwrite_existing);
  const std::vector<uint32_t> want = ReadPng(golden), got = ReadPng(made);
  ASSERT_FALSE(want.empty()) << "no picture " << golden;
  ASSERT_EQ(got.size(), want.size());
  int differ = 0;
  for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
  EXPECT_EQ(differ, 0) << name << ": compare " << made << " with " << golden;
}

class DialogPictures : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    SaveDlgReset();
    CfgSheetReset();
    platform::SetDialogHost(&host);
  }
  void TearDown() override {
    // The host is a member of the fixture, so the pointer must be gone before the fixture is.
    platform::SetDialogHost(nullptr);
    SaveDlgReset();
    CfgSheetReset();
    SaveTest::TearDown();
  }
  // A save with a fixed time stamp, its day and scene title.
  void PutSave(int32_t slot, int32_t day, const char* title) {
    std::vector<uint8_t> image(kSlotFileSize, 0);
    uint8_t* snap = image.data() + kSlotSnapshotOffset;
    StoreLe32(snap + kSnapRegsOffset + 4 * 1034, uint32_t(day));
    // Register n sits 4 * n bytes into the saved registers. The title's terminator comes from the
    // zeros the image starts with.
    std::memcpy(snap + kSnapRegsOffset + 4 * 1050, title, std::strlen(title));
    for (int i = 0; i < 120 * 90; ++i) {
      snap[kSnapThumbOffset + 3 * i] = uint8_t(i % 120 * 2);
      snap[kSnapThumbOffset + 3 * i + 1] = uint8_t(i / 120 * 2);
      snap[kSnapThumbOffset + 3 * i + 2] = 0x80;
    }
    // Fixed values, as the clock would change the picture with each run. The slot number in the
    // last field tells the saves apart.
    const uint16_t stamp[6] = {2026, 12, 19, 10, 30, uint16_t(slot)};
    for (int i = 0; i < 6; ++i) StoreLe16(image.data() + 4 + 2 * i, stamp[i]);
    ASSERT_EQ(SaveSlotWrite(slot, image.data()), 1);
  }
  platform::ScriptedDialogHost host;
  std::vector<uint32_t> page = Backdrop();
};

TEST_F(DialogPictures, SettingsSheet) {
  IGblValWrite(22, 80);
  IGblValWrite(23, 65);
  IGblValWrite(24, 100);
  IGblFlgOn(71);
  IGblFlgOn(73);
  // The script runs inside CfgSheetOpen, so it is queued first and must draw before Cancel ends
  // the sheet.
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(2);
    s.Page().Focus(4403);
    SheetDraw(s, page.data(), 800, 600);
    s.Cancel();
  });
  CfgSheetOpen(0xFF, 0);
  Compare("settings_sheet", page);
}

TEST_F(DialogPictures, SaveLoadList) {
  PutSave(0, 0, "Opening");
  PutSave(2, 11, "The bell");
  host.OnDialog([&](Dialog& d) {
    // Entry 0 is the quick slot, so entry 1 is slot 0 and slot 2 is entry 3, with an empty entry
    // between them.
    d.Choose(4601, 1);
    DialogDraw(d, page.data(), 800, 600);
    d.Click(platform::DLG_IDOK);
  });
  SaveDlgOpen(0xFF, 1);
  Compare("save_load", page);
}

TEST_F(DialogPictures, CommentNameAndQuestion) {
  SaveCommentSet(1, "A quiet evening");
  host.OnDialog([&](Dialog& d) {
    DialogDraw(d, page.data(), 800, 600);
    d.Click(platform::DLG_IDCANCEL);
  });
  CommentDlgRun(1);
  Compare("comment", page);

  // Without a fresh page the previous dialog would still lie under this one.
  page = Backdrop();
  RegStrStore(1045, 5, "Sato", 5);
  host.OnDialog([&](Dialog& d) {
    DialogDraw(d, page.data(), 800, 600);
    d.Click(platform::DLG_IDCANCEL);
  });
  NameDlgOpen(0, 0);
  Compare("name_entry", page);

  page = Backdrop();
  host.OnDialog([&](Dialog& d) {
    DialogDraw(d, page.data(), 800, 600);
    d.Click(platform::DLG_IDNO);
  });
  EXPECT_EQ(platform::DialogAskYesNo(platform::Utf8ToCp932("データを上書きします。\nよろしいですか？"),
                                     platform::Utf8ToCp932("セーブ")),
            platform::DLG_IDNO);
  Compare("question", page);
}

}  // namespace
