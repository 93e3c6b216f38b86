/*
 * Plays a user through the settings sheet without a screen. A test queues a callback on a scripted
 * dialog host and opens the sheet; the callback runs inside that call, working the controls and
 * leaving by Ok or Cancel. The test then reads the result from global state: saved values and
 * flags, script registers, sound, font and window settings. The fixture resets that state around
 * its tests. The last tests skip the sheet and use the control table and centring on hand-built
 * dialogs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/system_commands.h"
#include "core/window.h"
#include "platform/dialogs.h"
#include "platform/text_encoding.h"
#include "saves/dialogs/dialog_controls.h"
#include "saves/dialogs/dialogs.h"
#include "saves/global_save.h"
#include "script/registers.h"
#include "sound/sound_front.h"
#include "text/fonts.h"
#include "text/message_window.h"

namespace {

using platform::Dialog;
using platform::PropertySheet;

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class SettingsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IGblReset();
    RegReset();
    SysCmdReset();
    SndFrontReset();
    FontReset();
    WindowReset();
    CfgSheetReset();
    // Every family has a face of its own at its first size.
    for (int f = 0; f < 3; ++f) {
      // A fallback position of -1 means the family has its own face; writing 0 or more there takes
      // it out of the font list.
      FontChosenFace[f][0] = f;
      FontFallbackPos[f][0] = -1;
    }
    platform::SetDialogHost(&host);
    CfgDlgInit();
  }
  void TearDown() override {
    platform::SetDialogHost(nullptr);
    CfgSheetReset();
    FontReset();
    SndFrontReset();
    IGblReset();
  }
  // The control of the active page with this id.
  static platform::DlgControl& Ctl(PropertySheet& s, int32_t id) {
    // The search covers the active page alone. A failed EXPECT_NE does not stop the test, so a
    // dummy is returned instead of dereferencing null.
    platform::DlgControl* c = s.Page().Find(id);
    EXPECT_NE(c, nullptr) << id;
    static platform::DlgControl none;
    return c ? *c : none;
  }
  platform::ScriptedDialogHost host;
};

TEST_F(SettingsSheetTest, MasterLevelsFollowTheVolumeAndTheMuteBit) {
  // Word 0 of the block holds the on bits, words 1 to 3 the volumes. The level is held within 0 to
  // 100 and is not linear (50 gives 90), while register 1 and value 22 keep the raw number: 150 is
  // stored as 150 but sounds at 100.
  struct Case {
    int32_t volume, onBits, level;
  } cases[] = {{100, 7, 100}, {50, 7, 90}, {1, 7, 33}, {0, 7, 0}, {50, 0, 0}, {150, 7, 100}, {-20, 7, 0}};
  for (const Case& c : cases) {
    int32_t block[kCfgBlockWords] = {c.onBits, c.volume, c.volume, c.volume};
    CfgSndApply(0, block);
    EXPECT_EQ(SndMasterVol[2][0], c.level) << c.volume;  // BGM
    EXPECT_EQ(SndMasterVol[1][1], c.level) << c.volume;  // effects
    EXPECT_EQ(SndMasterVol[0][0], c.level) << c.volume;  // voice
    EXPECT_EQ(Reg[1], c.volume);
    EXPECT_EQ(IGblValRead(22), c.volume);
    EXPECT_EQ(IGblFlgTest(71), c.onBits & 1);
  }
}

TEST_F(SettingsSheetTest, CancelRestoresTheVolumeTheSliderChangedLive) {
  IGblValWrite(22, 100);
  IGblFlgOn(71);
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(2);
    s.Page().SetTrack(4403, 50);
    // The page applies at once so that the player hears it.
    EXPECT_EQ(IGblValRead(22), 50);
    EXPECT_EQ(SndMasterVol[2][0], 90);
    EXPECT_EQ(Ctl(s, 4404).text, " 50");
    EXPECT_TRUE(s.frame.changed);
    s.Cancel();
  });
  EXPECT_EQ(CfgDlgOpen(0xFF, 0), 0);
  EXPECT_EQ(IGblValRead(22), 100);
  EXPECT_EQ(Reg[1], 100);
  EXPECT_EQ(SndMasterVol[2][0], 100);
}

TEST_F(SettingsSheetTest, OkWritesEveryBuiltPage) {
  IGblValWrite(33, 40);  // unread text speed 40 ms: the slider shows 8
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(1);
    EXPECT_EQ(Ctl(s, 4307).pos, 8);
    EXPECT_EQ(Ctl(s, 4308).text, "  40ms");
    // One slider step is 5 ms: 40 ms sits at position 8, and position 20 reads 100 ms.
    s.Page().SetTrack(4307, 20);
    EXPECT_EQ(Ctl(s, 4308).text, " 100ms");
    s.Page().Click(4318);
    // Page 1 is no longer in front at Ok, so its 100 ms arriving below shows that inactive pages
    // are written too.
    s.Activate(0);
    s.Page().Click(4209);
    s.Ok();
  });
  CfgDlgOpen(0xFF, 1);
  EXPECT_EQ(IGblValRead(33), 100);
  EXPECT_EQ(Reg[15], 100);
  EXPECT_EQ(MsgCfg.textSpeed[0], 100);
  EXPECT_EQ(IGblValRead(40), 1);
  EXPECT_EQ(IGblValRead(28), 1);
  EXPECT_EQ(Reg[25], 1);
  EXPECT_EQ(CfgLastPage, 0);
}

TEST_F(SettingsSheetTest, PagesByMaskAndStartPage) {
  // Mask bits 0 to 3 choose the pages, so 0x0C leaves Sound and Other. A start past the pages
  // offered lands on the last one: 5 gives Message when it stands alone, 9 gives Other.
  struct Case {
    int32_t mask, start;
    size_t pages;
    const char* first;
  } cases[] = {{2, 5, 1, "Message"}, {0xFF, 2, 4, "Sound"}, {0x0C, 0, 2, "Sound"}, {0x0C, 9, 2, "Other"}};
  for (const Case& c : cases) {
    host.OnSheet([&](PropertySheet& s) {
      EXPECT_EQ(s.pages.size(), c.pages);
      EXPECT_EQ(s.pages[s.active].title, c.first);
      s.Cancel();
    });
    EXPECT_EQ(CfgSheetOpen(c.mask, c.start), 0);
  }
  EXPECT_EQ(CfgSheetOpen(0, 0), -1);
  EXPECT_EQ(CfgSheetOpen(0x30, 0), -1);  // no page bit of the four
  EXPECT_EQ(host.shown.size(), 4u);
}

TEST_F(SettingsSheetTest, NegativeStartPageReopensThePageLastShown) {
  // Cancel still records the page in front, and queued callbacks are used in order, one for each
  // sheet.
  host.OnSheet([](PropertySheet& s) { s.Activate(3); s.Cancel(); });
  host.OnSheet([](PropertySheet& s) { EXPECT_EQ(s.active, 3); s.Cancel(); });
  CfgSheetOpen(0xFF, 0);
  CfgSheetOpen(0xFF, -1);
}

TEST_F(SettingsSheetTest, FontListOffersTheUsableFamilies) {
  // Dropping family 1 moves family 2 up to item 1. Ok must turn that item back into family 2, or
  // an untouched sheet would change the font.
  FontFallbackPos[1][0] = 2;  // "明朝" is only a fallback face
  IGblValWrite(31, 2);
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(1);
    const platform::DlgControl& combo = Ctl(s, 4302);
    ASSERT_EQ(combo.items.size(), 2u);
    EXPECT_EQ(combo.items[0].text, Sjis("ゴシック"));
    EXPECT_EQ(combo.items[1].text, Sjis("ポップ"));
    EXPECT_EQ(combo.selection, 1);
    s.Ok();
  });
  CfgDlgOpen(0xFF, 0);
  EXPECT_EQ(IGblValRead(31), 2);
  EXPECT_EQ(Reg[8], 2);
  EXPECT_EQ(MsgFontSetting, 2);
  // A family that is not offered shows as the first item.
  FontFallbackPos[2][0] = 0;
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(1);
    EXPECT_EQ(Ctl(s, 4302).selection, 0);
    s.Cancel();
  });
  CfgDlgOpen(0xFF, 0);
}

TEST_F(SettingsSheetTest, DefaultsLeaveTheWindowModeRadiosAlone) {
  for (int i = 0; i < kCfgItems; ++i) CfgPageData[0].defaults[i] = 1;
  IGblFlgOn(11);
  FullScreenFlag = 1;
  host.OnSheet([&](PropertySheet& s) {
    EXPECT_EQ(Ctl(s, 4203).checked, 1);
    s.Page().Click(4202);  // the player picks a window ...
    s.Page().Click(4215);  // ... and then the defaults
    EXPECT_EQ(Ctl(s, 4202).checked, 1);
    EXPECT_EQ(Ctl(s, 4203).checked, 0);
    EXPECT_EQ(Ctl(s, 4206).checked, 1);
    EXPECT_FALSE(Ctl(s, 4211).visible);
    s.Ok();
  });
  CfgDlgOpen(0xFF, 0);
  EXPECT_EQ(FullScreenFlag, 0);         // the sheet left full screen and stays in a window
  EXPECT_EQ(IGblFlgTest(21), 0);        // the next start is in a window
  EXPECT_EQ(IGblValRead(25), 1);
  EXPECT_EQ(IGblFlgTest(11), 1);
}

TEST_F(SettingsSheetTest, Flag21FollowsTheWindowModeChosen) {
  // Flag 21 is not reset between cases, so the second also shows Cancel clearing the 1 left by the
  // first. A cancelled sheet stores the mode in effect, not the radio clicked, which is why the
  // third gets 1 without a click.
  struct Case {
    int32_t fullScreen;
    int32_t click;  // 0 none
    bool ok;
    int32_t flag21;
  } cases[] = {{0, 4203, true, 1}, {0, 4203, false, 0}, {1, 0, false, 1}, {1, 4202, true, 0}, {0, 0, true, 0}};
  for (const Case& c : cases) {
    FullScreenFlag = c.fullScreen;
    host.OnSheet([&](PropertySheet& s) {
      if (c.click) s.Page().Click(c.click);
      if (c.ok) s.Ok();
      else s.Cancel();
    });
    CfgDlgOpen(0xFF, 0);
    EXPECT_EQ(IGblFlgTest(21), c.flag21) << c.fullScreen << " " << c.click << " " << c.ok;
  }
}

TEST_F(SettingsSheetTest, VoiceListsFromTheScriptsTexts) {
  // Voice n, from 0 to 8, uses value 41 + n and flag 51 + n: voice 3 has value 44 and flag 54,
  // voice 5 has 46 and 56. Box 4413 is a mute, the reverse of the flag.
  std::strcpy(CfgPageData[2].strings[0], "A");
  std::strcpy(CfgPageData[2].strings[1], "B");
  CfgPageData[2].numbers[0] = 3;
  CfgPageData[2].numbers[1] = 5;
  std::strcpy(CfgPageData[2].strings[2], "Beyond");
  CfgPageData[2].numbers[2] = 9;  // no such voice: the item changes nothing
  std::strcpy(CfgPageData[2].strings[10], "S");
  CfgPageData[2].numbers[10] = 2;
  IGblValWrite(44, 70);  // character voice 3
  IGblValWrite(46, 20);  // character voice 5
  IGblFlgOn(54);
  IGblValWrite(27, 2);
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(2);
    EXPECT_EQ(Ctl(s, 4412).items.size(), 3u);
    EXPECT_EQ(Ctl(s, 4414).pos, 70);
    EXPECT_EQ(Ctl(s, 4413).checked, 0);  // voice 3 is on
    EXPECT_EQ(Ctl(s, 4417).items.size(), 3u);
    EXPECT_EQ(Ctl(s, 4417).selection, 2);
    s.Page().Choose(4412, 1);
    EXPECT_EQ(Ctl(s, 4414).pos, 20);
    EXPECT_EQ(Ctl(s, 4413).checked, 1);
    s.Page().SetTrack(4414, 40);
    // This item names voice 9, so the 90 set next must be dropped; the loop after the sheet looks
    // for it in values 41 to 49.
    s.Page().Choose(4412, 2);
    s.Page().SetTrack(4414, 90);
    s.Page().Click(4413);
    s.Ok();
  });
  CfgDlgOpen(0xFF, 0);
  EXPECT_EQ(IGblValRead(46), 40);
  EXPECT_EQ(IGblValRead(44), 70);
  for (int k = 0; k < 9; ++k) EXPECT_NE(IGblValRead(41 + k), 90) << k;
  EXPECT_EQ(IGblFlgTest(54), 1);
  EXPECT_EQ(IGblFlgTest(56), 0);
  EXPECT_EQ(IGblValRead(27), 2);
}

TEST_F(SettingsSheetTest, WithoutVoiceTextsTheCharacterWordsKeepTheirValues) {
  // Distinct values expose a word moved to the wrong voice as well as one cleared, both at the
  // live write and at Ok.
  for (int k = 0; k < 9; ++k) IGblValWrite(41 + k, 10 + k);
  IGblFlgOn(52);
  IGblFlgOn(71);
  IGblValWrite(27, 7);
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(2);
    EXPECT_FALSE(Ctl(s, 4411).visible);
    EXPECT_FALSE(Ctl(s, 4414).visible);
    EXPECT_FALSE(Ctl(s, 4417).visible);
    EXPECT_TRUE(Ctl(s, 4418).visible);
    s.Page().Click(4402);  // mute the music: the page applies at once
    EXPECT_EQ(IGblFlgTest(71), 0);
    s.Ok();
  });
  CfgDlgOpen(0xFF, 0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(IGblValRead(41 + k), 10 + k);
  EXPECT_EQ(IGblFlgTest(52), 1);
  EXPECT_EQ(IGblFlgTest(51), 0);
  EXPECT_EQ(IGblValRead(27), 7);
}

TEST_F(SettingsSheetTest, OtherPageKeepsItsOwnWords) {
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(3);
    EXPECT_FALSE(Ctl(s, 4502).visible);
    EXPECT_TRUE(Ctl(s, 4509).enabled);
    s.Page().Click(4508);
    EXPECT_FALSE(Ctl(s, 4509).enabled);  // restoring needs the windowed backlog
    s.Ok();
  });
  CfgDlgOpen(0xFF, 0);
  EXPECT_EQ(CfgEtcWords[0], 1);
  EXPECT_EQ(CfgEtcWords[1], 1);
  // Nothing fills this block beforehand, so word 0 being 0 comes from CfgEtcDefault, although Ok
  // has just stored 1 in CfgEtcWords.
  int32_t block[kCfgBlockWords];
  CfgEtcDefault(block);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[2], 1);
}

TEST_F(SettingsSheetTest, MessageTransparencyLabelIsBoundedByItsFormats) {
  int32_t block[kCfgBlockWords] = {};
  host.OnSheet([&](PropertySheet& s) {
    s.Activate(1);
    // A step takes 25 off 100, so 3 gives 25%. Numbers outside 0 to 4 are held at the ends: 9
    // reads like 4, -1 like 0.
    for (int32_t w : {0, 3, 4, 9, -1}) {
      block[1] = w;
      CfgMsgShow(block);
      const char* expect = w == 0 ? "100%" : w == 3 ? " 25%" : w == -1 ? "100%" : "  0%";
      EXPECT_EQ(Ctl(s, 4305).text, expect) << w;
    }
    s.Cancel();
  });
  CfgSheetOpen(0xFF, 0);
}

TEST(DialogControlTable, RoutinesRefuseBadEntries) {
  DlgCtlReset();
  EXPECT_EQ(DlgCtlTable[0].id, 4201);
  EXPECT_EQ(DlgCtlTable[14].kind, platform::kDlgButton);
  EXPECT_EQ(DlgCtlTable[63].id, 4601);
  EXPECT_EQ(DlgCtlTable[78].id, 4706);
  Dialog d;
  d.Add(4201, platform::kDlgGroup, 0, 0, 10, 10);
  // -1 and 79 lie outside the table; 1 and 63 are inside it but have no control bound yet.
  for (int32_t bad : {-1, 79, 1, 63}) EXPECT_EQ(DlgCtlShow(bad, 0), -1) << bad;
  EXPECT_EQ(DlgCtlBind(&d, 1), -1);  // no such control in the dialog
  EXPECT_EQ(DlgCtlBind(&d, 0), 0);
  int32_t on = 5;
  EXPECT_EQ(DlgCtlGetCheck(0, &on), 0);  // a group box has no check: nothing written
  EXPECT_EQ(on, 5);
  // The global table was bound to this local dialog, so the link is dropped before the dialog goes
  // out of scope.
  DlgCtlReset();
}

TEST(DialogControlTable, MoveModes) {
  DlgCtlReset();
  Dialog d;
  d.width = 200;
  d.height = 100;
  d.Add(4603, platform::kDlgPicture, 10, 20, 40, 30);
  ASSERT_EQ(DlgCtlBind(&d, 65), 0);
  d.Find(4603)->x = 100;  // the control has moved since it was bound
  // The low four bits pick a base: 0 the dialog, 1 the rectangle at binding, 2 the present one; 7
  // acts like 1. Adding 16 makes the size a change to the base's size: mode 16 gives 200 - 10 =
  // 190. Adding 32 centres on the base, with x and y as offsets: mode 33 gives 10 + (40 - 20) / 2
  // + 1 = 21. Mode 48 does both: width 204, x (200 - 204) / 2 + 10 = 8.
  struct Case {
    int32_t mode;
    DlgRect in, out;
  } cases[] = {
      {0, {1, 2, 3, 4}, {1, 2, 3, 4}},          {2, {1, 2, 3, 4}, {101, 22, 3, 4}},
      {16, {1, 2, -10, -20}, {1, 2, 190, 80}},  {17, {1, 2, 3, 4}, {11, 22, 43, 34}},
      {18, {1, 2, 3, 4}, {101, 22, 43, 34}},    {32, {0, 0, 20, 10}, {90, 45, 20, 10}},
      {33, {1, 0, 20, 10}, {21, 30, 20, 10}},   {34, {0, 0, 20, 10}, {110, 30, 20, 10}},
      {48, {10, 10, 4, 6}, {8, 7, 204, 106}},   {49, {0, 0, 4, 6}, {8, 17, 44, 36}},
      {50, {0, 0, 4, 6}, {98, 17, 44, 36}},     {7, {1, 1, 5, 5}, {11, 21, 5, 5}},
  };
  for (const Case& c : cases) {
    // The previous case moved the control, so its present rectangle is put back; the one noted at
    // binding stays as it was.
    d.Find(4603)->x = 100;
    d.Find(4603)->y = 20;
    d.Find(4603)->w = 40;
    d.Find(4603)->h = 30;
    DlgCtlMove(65, c.mode, c.in);
    DlgRect r{};
    DlgCtlRect(65, &r);
    EXPECT_EQ(r.x, c.out.x) << c.mode;
    EXPECT_EQ(r.y, c.out.y) << c.mode;
    EXPECT_EQ(r.width, c.out.width) << c.mode;
    EXPECT_EQ(r.height, c.out.height) << c.mode;
  }
  DlgCtlReset();
}

TEST(DialogControlTable, CentreRoundsDownToEightPixels) {
  Dialog d;
  d.width = 300;
  d.height = 200;
  DlgCenter(&d, nullptr);
  EXPECT_EQ(d.x, 248);  // (800 - 300) / 2 + 4 = 254 -> 248
  EXPECT_EQ(d.y, 200);
}

}  // namespace
