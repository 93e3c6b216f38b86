#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/window.h"
#include "files/byte_order.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/text_encoding.h"
#include "platform/text_input.h"
#include "saves/dialogs/dialog_controls.h"
#include "saves/dialogs/dialogs.h"
#include "saves/ime.h"
#include "saves/snapshot.h"
#include "tests/saves/save_fixture.h"

namespace {

using platform::Dialog;

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class SaveDialogTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    SaveDlgReset();
    WindowReset();
    platform::SetDialogHost(&host);
  }
  void TearDown() override {
    platform::SetDialogHost(nullptr);
    SaveDlgReset();
    SaveTest::TearDown();
  }
  // A valid save in the entry, its snapshot holding day and scene title.
  void MakeSave(int32_t entry, int32_t day, const char* title) {
    StoreLe32(SaveSnapshot + kSnapRegsOffset + 4 * 1034, static_cast<uint32_t>(day));
    std::memset(SaveSnapshot + kSnapRegsOffset + 4 * 1050, 0, 64);
    std::memcpy(SaveSnapshot + kSnapRegsOffset + 4 * 1050, title, std::strlen(title));
    SaveSnapshot[kSnapThumbOffset] = 0x11;  // blue of the first pixel
    ASSERT_EQ(SaveEntryWrite(entry), 0);
  }
  static void Answer(platform::ScriptedDialogHost& h, int32_t id) {
    h.OnDialog([id](Dialog& box) { box.Click(id); });
  }
  platform::ScriptedDialogHost host;
};

TEST_F(SaveDialogTest, CaptionsOfValidDamagedAndMissingSlots) {
  MakeSave(1, 0, "Scene");
  MakeSave(0, 39, "Quick");
  MakeSave(3, 40, "Late");
  MakeSave(4, -1, "Early");
  // Entry 2 (slot 1) is damaged: one byte changed after it was written.
  MakeSave(2, 0, "Bad");
  std::vector<uint8_t> bytes = Get("Save/ZAVU_s01.dat");
  bytes[5000] ^= 0x40;
  Put("Save/ZAVU_s01.dat", bytes);
  Put("Save/ZAVU_s05.dat", std::vector<uint8_t>(100, 0));  // entry 6: wrong size

  struct Case {
    int32_t entry;
    int32_t result;
    const char* captionStart;
    std::string preview;
  } cases[] = {
      {0, 0, "[Quick]2", Sjis("４０日目") + "\r\nQuick"},
      {1, 0, "[01]2", Sjis("１日目") + "\r\nScene"},
      {2, -1, "[02]----/--/-- --:--:--", Sjis("データがありません")},
      {3, 0, "[03]2", "\r\nLate"},
      {4, 0, "[04]2", "\r\nEarly"},
      {6, -1, "[06]----/--/-- --:--:--", Sjis("データがありません")},
      {50, -1, "[50]----/--/-- --:--:--", Sjis("データがありません")},
  };
  for (const Case& c : cases) {
    char caption[64], preview[kSavePreviewSize];
    uint8_t thumb[kSlotThumbSize];
    EXPECT_EQ(SaveSlotInfo(caption, thumb, preview, nullptr, c.entry), c.result) << c.entry;
    EXPECT_EQ(std::string(caption).rfind(c.captionStart, 0), 0u) << caption;
    EXPECT_EQ(preview, c.preview) << c.entry;
    EXPECT_EQ(thumb[0], c.result == 0 ? 0x11 : 0) << c.entry;
    if (c.result == 0) {
      EXPECT_EQ(std::strlen(caption), std::strlen(c.captionStart) + 18) << caption;
    }
  }
}

TEST_F(SaveDialogTest, TitleReadStopsAtTheSavedRegisters) {
  // A scene title with no terminator runs to the end of the saved registers.
  std::memset(SaveSnapshot + kSnapRegsOffset + 4 * 1050, 'A', 4 * (kSnapRegsCount - 1050));
  ASSERT_EQ(SaveEntryWrite(1), 0);
  char preview[kSavePreviewSize];
  ASSERT_EQ(SaveSlotInfo(nullptr, nullptr, preview, nullptr, 1), 0);
  EXPECT_EQ(std::string(preview), Sjis("１日目") + "\r\n" + std::string(255, 'A'));
}

TEST_F(SaveDialogTest, LoadResultsAreTheSlotPlusOne) {
  MakeSave(1, 0, "One");
  MakeSave(0, 0, "Quick");
  struct Case {
    int32_t entry;
    int32_t result;
  } cases[] = {{1, 1}, {0, 256}};
  for (const Case& c : cases) {
    host.OnDialog([&](Dialog& d) {
      EXPECT_EQ(d.title, Sjis("ロード"));
      d.Choose(4601, c.entry);
      EXPECT_TRUE(d.Find(4603)->visible);
      EXPECT_EQ(d.Find(4603)->w, 120);
      EXPECT_FALSE(d.Find(4605)->visible);  // the layout hides the comment button
      d.Click(4607);
    });
    Answer(host, platform::DLG_IDYES);
    EXPECT_EQ(SaveDlgOpen(0xFF, 1), c.result);
  }
  // An empty slot cannot be loaded; "戻る" gives 0.
  host.OnDialog([](Dialog& d) {
    d.Choose(4601, 7);
    EXPECT_FALSE(d.Find(4607)->enabled);
    EXPECT_FALSE(d.Find(4603)->visible);
    d.Click(4607);
    d.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(SaveDlgOpen(0xFF, 1), 0);
}

TEST_F(SaveDialogTest, SavingOverAValidSlotAsksFirst) {
  MakeSave(2, 0, "Old");
  StoreLe32(SaveSnapshot + kSnapRegsOffset + 4 * 1034, 5);
  host.OnDialog([](Dialog& d) {
    d.Choose(4601, 3);
    d.Click(4607);  // empty: saved without a question
    d.Choose(4601, 2);
    d.Click(4607);  // asks: No
  });
  Answer(host, platform::DLG_IDNO);
  host.OnDialog([](Dialog& d) {
    EXPECT_EQ(d.Find(4601)->selection, 2);
    EXPECT_EQ(d.Find(4601)->items[3].data, 1);
    d.Click(4607);  // asks again: Yes
  });
  Answer(host, platform::DLG_IDYES);
  host.OnDialog([](Dialog& d) { d.Click(platform::DLG_IDOK); });
  EXPECT_EQ(SaveDlgOpen(1, 0), 0);
  EXPECT_EQ(host.shown.size(), 3u);  // the list and the two questions
  char preview[kSavePreviewSize];
  SaveSlotInfo(nullptr, nullptr, preview, nullptr, 2);
  EXPECT_EQ(std::string(preview).substr(0, 6), Sjis("６日目"));
  SaveSlotInfo(nullptr, nullptr, preview, nullptr, 3);
  EXPECT_EQ(std::string(preview).substr(0, 6), Sjis("６日目"));
}

TEST_F(SaveDialogTest, AFailedSaveIsReportedAndLeavesTheListAsItWas) {
  Put("Save", std::vector<uint8_t>(4, 0));  // a file where the folder should be
  EXPECT_EQ(SaveEntryWrite(1), -1);
  EXPECT_EQ(SaveTimeTable[0].month, 0);
  host.OnDialog([](Dialog& d) {
    d.Choose(4601, 1);
    d.Click(4607);  // no question, nothing written
    EXPECT_EQ(d.Find(4601)->items[1].data, 0);
    EXPECT_FALSE(d.Find(4606)->enabled);
    d.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(SaveDlgOpen(0xFF, 0), 0);
  EXPECT_EQ(host.shown.size(), 1u);
}

TEST_F(SaveDialogTest, DeleteAsksAndEmptiesTheSlot) {
  MakeSave(5, 0, "Gone");
  host.OnDialog([](Dialog& d) {
    d.Choose(4601, 5);
    d.Click(4606);
    EXPECT_EQ(d.Find(4601)->items[5].data, 0);
    EXPECT_FALSE(d.Find(4606)->enabled);
    d.Click(platform::DLG_IDOK);
  });
  Answer(host, platform::DLG_IDYES);
  SaveDlgOpen(0xFF, 0);
  EXPECT_FALSE(Exists("Save/ZAVU_s04.dat"));
}

TEST_F(SaveDialogTest, ModeRadiosFollowTheMask) {
  host.OnDialog([](Dialog& d) {
    EXPECT_FALSE(d.Find(4608)->enabled);
    EXPECT_EQ(d.Find(4608)->checked, 0);
    EXPECT_EQ(d.Find(4609)->checked, 1);
    d.Click(platform::DLG_IDOK);
  });
  SaveDlgOpen(2, 1);
  host.OnDialog([](Dialog& d) {
    d.Click(4609);
    EXPECT_EQ(d.title, Sjis("ロード"));
    d.Click(4608);
    EXPECT_EQ(d.title, Sjis("セーブ"));
    EXPECT_EQ(d.Find(4607)->text, Sjis("セーブ"));
    d.Click(platform::DLG_IDOK);
  });
  SaveDlgOpen(3, 0);
}

TEST_F(SaveDialogTest, FullScreenIsLeftAroundTheDialogs) {
  platform::HeadlessWindow window;
  MainWnd = &window;
  platform::MessageQueueReset();
  FullScreenFlag = 1;
  IGblFlgOn(21);
  host.OnDialog([](Dialog& d) {
    EXPECT_EQ(FullScreenFlag, 0);
    EXPECT_EQ(IGblFlgTest(21), 0);
    d.Click(platform::DLG_IDOK);
  });
  SaveDlgOpen(0xFF, 0);
  EXPECT_EQ(FullScreenFlag, 1);
  EXPECT_EQ(IGblFlgTest(21), 1);
  host.OnDialog([](Dialog& d) {
    EXPECT_EQ(FullScreenFlag, 0);
    d.Click(platform::DLG_IDCANCEL);
  });
  EXPECT_EQ(NameDlgOpen(0, 0), -1);
  EXPECT_EQ(FullScreenFlag, 1);
  WindowReset();
  platform::MessageQueueReset();
}

TEST(SaveCommentCheckTest, Cases) {
  const std::string kanji = "\x88\x9f";  // one double-byte character
  struct Case {
    std::string text;
    int32_t result;
  } cases[] = {
      {"", 0},
      {std::string(127, 'a'), 0},
      {std::string(128, 'a'), -1},
      {std::string(126, 'a') + kanji, 0},  // 128 bytes: the pair starts at byte 126
      {std::string(127, 'a') + kanji, -1},
      {"ab\tc", -1},
      {"ab\x7f", -1},
      {kanji + "\x81\x40", 0},  // a trail byte below 0x40 is no control here
      {"\x88\x09", 0},          // ... and neither is one inside a pair
  };
  for (const Case& c : cases) EXPECT_EQ(SaveCommentCheck(c.text.c_str()), c.result) << c.text.size();
}

TEST(NameCheckTest, Cases) {
  const std::string k = "\x88\x9f";
  struct Case {
    std::string text;
    int32_t result;
  } cases[] = {
      {"", 0},
      {k + k + k + k + k + k, 0},  // six double-byte characters: 12 bytes
      {k + k + k + k + k + k + k, -1},
      {std::string(12, 'a'), 0},
      {std::string(13, 'a'), -1},
      {std::string(11, 'a') + k, -1},  // the pair would end at byte 13
      {"a\nb", -1},
      {"\x88\x0a", 0},  // a control byte inside a pair
  };
  for (const Case& c : cases) EXPECT_EQ(NameCheck(0, c.text.c_str()), c.result) << c.text.size();
}

TEST_F(SaveDialogTest, CommentEditRefusesAndTrimsPastTheLimit) {
  SaveCommentSet(1, std::string(127, 'x').c_str());
  host.OnDialog([](Dialog& c) {
    c.Type(4651, "y");  // a 128th byte is refused
    EXPECT_EQ(c.Find(4651)->text.size(), 127u);
    c.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(CommentDlgRun(1), 0);
  EXPECT_EQ(std::string(SaveComment(1)), std::string(127, 'x'));

  // Pasting 10 characters into the middle of a 120-byte comment keeps 7.
  SaveCommentSet(1, std::string(120, 'x').c_str());
  host.OnDialog([](Dialog& c) {
    c.SelectText(4651, 60, 60);
    c.Paste(4651, "0123456789");
    EXPECT_EQ(c.Find(4651)->selEnd, 67);
    c.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(CommentDlgRun(1), 0);
  EXPECT_EQ(std::string(SaveComment(1)), std::string(60, 'x') + "0123456" + std::string(60, 'x'));
  // Cancel keeps the comment as it was.
  host.OnDialog([](Dialog& c) {
    c.SelectText(4651, 0, -1);
    c.Backspace(4651);
    c.Click(platform::DLG_IDCANCEL);
  });
  EXPECT_EQ(CommentDlgRun(1), -1);
  EXPECT_EQ(std::strlen(SaveComment(1)), 127u);
}

TEST_F(SaveDialogTest, NamesDefaultAndStore) {
  RegStrStore(1045, 5, "Sato", 5);
  RegStrStore(1040, 5, "Ken", 4);
  char surname[32], given[32];
  NameDefault(0, surname);
  NameDefault(1, given);
  EXPECT_EQ(std::strlen(surname), 4u);
  host.OnDialog([&](Dialog& d) {
    EXPECT_EQ(d.title, Sjis("名前変更"));
    EXPECT_EQ(d.Find(4702)->text, "Sato");
    EXPECT_FALSE(d.Find(4706)->visible);
    EXPECT_EQ(d.Find(4701)->text, Sjis("姓"));
    // Emptied and left: the default surname comes back.
    d.Focus(4702);
    d.Backspace(4702);
    d.Backspace(4702);
    d.Backspace(4702);
    d.Backspace(4702);
    EXPECT_EQ(d.Find(4702)->text, "");
    d.Focus(4704);
    EXPECT_EQ(d.Find(4702)->text, surname);
    // The given name is emptied and OK pressed at once.
    d.SelectText(4704, 0, -1);
    d.Backspace(4704);
    d.Type(4704, "\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f\x88\x9f");  // a seventh is refused
    EXPECT_EQ(d.Find(4704)->text.size(), 12u);
    d.SelectText(4704, 0, -1);
    d.Backspace(4704);
    d.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(NameDlgOpen(1, 2), 0);
  char read[32];
  RegStrRead(1045, read, sizeof read);
  EXPECT_STREQ(read, surname);
  RegStrRead(1040, read, sizeof read);
  EXPECT_STREQ(read, given);
  EXPECT_EQ(IGblValRead(70), Reg[1040]);
  EXPECT_EQ(IGblValRead(75), Reg[1045]);
  // Cancel stores nothing.
  host.OnDialog([](Dialog& d) { d.Paste(4702, "X"); d.Click(platform::DLG_IDCANCEL); });
  EXPECT_EQ(NameDlgOpen(0, 0), -1);
  RegStrRead(1045, read, sizeof read);
  EXPECT_STREQ(read, surname);
}

TEST_F(SaveDialogTest, NamesTypedThroughTheInputMethod) {
  platform::HeadlessTextInput& ime = platform::GetHeadlessTextInput();
  ime.Reset();
  std::memset(RegBytes() + 4 * 1040, 'z', 40);  // an older, longer name in both
  host.OnDialog([&](Dialog& d) {
    ASSERT_TRUE(ime.Active()) << "the surname edit has the focus";
    d.SelectText(4702, 0, -1);
    EXPECT_TRUE(ime.Compose("やまだ", 3));
  });
  host.OnDialog([&](Dialog& d) {
    EXPECT_EQ(d.Find(4702)->composition, Sjis("やまだ"));
    EXPECT_EQ(d.Find(4702)->compositionCaret, 6);
    EXPECT_TRUE(ime.Commit("山田"));
  });
  host.OnDialog([&](Dialog& d) {
    EXPECT_EQ(d.Find(4702)->text, Sjis("山田"));
    EXPECT_TRUE(d.Find(4702)->composition.empty());
    d.Focus(4704);
    d.SelectText(4704, 0, -1);
    EXPECT_TRUE(ime.Commit("一二三四五六七"));  // the name check refuses the seventh
  });
  host.OnDialog([&](Dialog& d) {
    EXPECT_EQ(d.Find(4704)->text, Sjis("一二三四五六"));
    d.Click(platform::DLG_IDOK);
  });
  EXPECT_EQ(NameDlgOpen(0, 0), 0);
  char read[32];
  RegStrRead(1045, read, sizeof read);
  EXPECT_EQ(std::string(read), Sjis("山田"));
  RegStrRead(1040, read, sizeof read);
  EXPECT_EQ(std::string(read), Sjis("一二三四五六"));
  // What follows each name in its registers and global values is zeros.
  for (int32_t r : {1047, 1048, 1049, 1044}) EXPECT_EQ(Reg[r], 0) << r;
  for (int32_t v = 70; v < 80; ++v) EXPECT_EQ(IGblValRead(v), Reg[1040 + v - 70]) << v;
  // The input method is back as the dialog found it.
  EXPECT_FALSE(ime.Open());
  EXPECT_TRUE(ime.Composition().text.empty());
  EXPECT_EQ(ImeDialogHolds(), 0);
  ime.Reset();
}

TEST_F(SaveDialogTest, NameCopiesStayInTheirRegisters) {
  // A stored name with no terminator in its five registers reads as 19 bytes at most.
  std::memset(RegBytes() + 4 * 1045, 'n', 40);
  host.OnDialog([](Dialog& d) {
    EXPECT_EQ(d.Find(4702)->text.size(), 19u);
    d.Click(platform::DLG_IDOK);
  });
  NameDlgOpen(0, 0);
  EXPECT_EQ(Reg[1049] >> 24, 0);  // stored back terminated inside register 1049
  EXPECT_EQ(Reg[1050], 0x6E6E6E6E);  // the register after the name is not written
}

}  // namespace
