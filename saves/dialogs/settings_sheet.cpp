// The settings sheet "環境設定": four pages over the user settings kept in
// the global data, each with its current block, the block it opened with
// (for Cancel) and the controls of its resource.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cursor.h"
#include "core/system_commands.h"
#include "core/window.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "saves/dialogs/dialog_common.h"
#include "saves/dialogs/dialog_controls.h"
#include "saves/dialogs/dialogs.h"
#include "saves/global_save.h"
#include "script/registers.h"
#include "sound/sound_front.h"
#include "text/fonts.h"
#include "text/message_window.h"

using platform::Dialog;
using platform::DlgEvent;

// Holds a page number and not a position in the sheet. When the mask leaves pages out the two
// differ, and CfgSheetOpen turns one into the other.
int32_t CfgLastPage = 0;
// 1 for full screen, 0 for a window. CfgDlgOpen loads it before the sheet runs and copies it to
// global flag 21 afterwards; in between, CfgGenApply may change it.
int32_t CfgWindowMode = 0;
// The Other page's words: history in full screen (1) or in a window (0), then restoring the
// background and restoring the characters. CfgEtcDefault and CfgSheetReset repeat these starting
// values, so the three places change together.
int32_t CfgEtcWords[3] = {0, 1, 1};

namespace {

enum Page { kGeneral, kMessage, kSound, kOther, kCfgPageCount };

// The controls are read into `current`; `saved` is what Cancel applies. ChangeTest compares whole
// blocks, so words a page does not use must keep their value between reads.
struct PageBlocks {
  int32_t current[kCfgBlockWords];
  int32_t saved[kCfgBlockWords];
};
PageBlocks Blocks[kCfgPageCount];
int32_t VoiceSelection = 0;  // the remembered position of the per-character list

// The font families the Message page may offer.
struct FamilyEntry {
  const char* name;  // UTF-8
  int32_t family;
};
// The family number indexes FontChosenFace. A further family also needs the bound in
// CfgFontFamilyUsable and the arrays of three in CfgMsgInit raised.
constexpr FamilyEntry kFamilies[3] = {{"ゴシック", 0}, {"明朝", 1}, {"ポップ", 2}};

int32_t Idx(int32_t id) { return DlgCtlIndexOf(id); }
int32_t Checked(int32_t id) {
  int32_t on = 0;
  DlgCtlGetCheck(Idx(id), &on);
  return on;
}
void Check(int32_t id, int32_t on) { DlgCtlSetCheck(Idx(id), on); }
// `keep` is the answer when the control yields no position, so a block word survives a read that
// finds nothing.
int32_t TrackPos(int32_t id, int32_t keep) {
  int32_t pos = keep;
  DlgCtlGetPos(Idx(id), &pos);
  return pos;
}
// The format passes through snprintf even for fixed text, so a literal percent sign must be
// doubled. Text beyond 31 bytes is cut.
void Label(int32_t id, const char* format, int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  DlgCtlSetText(Idx(id), text);
}
// Takes control table entries, both ends included, where the helpers above take resource ids.
void ShowRange(int first, int last, int32_t show) {
  for (int i = first; i <= last; ++i) DlgCtlShow(i, show);
}
// A dialog without a sheet has nothing to mark.
void Changed(Dialog& page) {
  if (page.sheet) page.sheet->changed = true;  // PSM_CHANGED
}

// Narrows the answer to exactly 0 or 1, because CfgSndGet shifts it into bit masks.
int32_t GblFlag(int n) { return IGblFlgTest(n) ? 1 : 0; }
void GblFlagSet(int n, int32_t on) {
  if (on) IGblFlgOn(n);
  else IGblFlgOff(n);
}

// ---- The page resources ----

void AddGroup(Dialog& d, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const char* utf8) {
  d.Add(id, platform::kDlgGroup, x, y, w, h, DlgText(utf8));
}
void AddItem(Dialog& d, int32_t id, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, const char* utf8 = "") {
  d.Add(id, kind, x, y, w, h, DlgText(utf8));
}
// Keeps a margin of 8 at the right and lower edges (104 = 96 + 8, 30 = 22 + 8). The position comes
// from the page's size, so width and height must be set before a builder runs.
void AddDefaults(Dialog& d, int32_t id) { AddItem(d, id, platform::kDlgButton, d.width - 104, d.height - 30, 96, 22, "初期設定"); }
constexpr int32_t kStatic = -1;  // captions outside the control table

// The 15 ids 4201 to 4215 stand against entries 0 to 14 in kOps. A control added to a page needs a
// table entry too, which moves the ranges of the pages after it and the entry numbers passed to
// ShowRange.
void BuildGeneral(Dialog& d) {
  using namespace platform;
  AddGroup(d, 4201, 8, 4, 200, 44, "画面モード");
  AddItem(d, 4202, kDlgRadio, 20, 22, 80, 18, "Window");
  AddItem(d, 4203, kDlgRadio, 104, 22, 100, 18, "Full Screen");
  AddGroup(d, 4204, 216, 4, 200, 44, "画面効果");
  AddItem(d, 4205, kDlgRadio, 228, 22, 80, 18, "簡易");
  AddItem(d, 4206, kDlgRadio, 312, 22, 80, 18, "通常");
  AddGroup(d, 4207, 8, 56, 408, 44, "右クリック動作");
  AddItem(d, 4208, kDlgRadio, 20, 74, 150, 18, "メニュー表示");
  AddItem(d, 4209, kDlgRadio, 180, 74, 150, 18, "メッセージ消去");
  AddGroup(d, 4210, 8, 108, 408, 44, "履歴動作");
  AddItem(d, 4211, kDlgRadio, 20, 126, 120, 18, "ウィンドウ");
  AddItem(d, 4212, kDlgRadio, 144, 126, 120, 18, "全画面");
  AddItem(d, 4213, kDlgRadio, 268, 126, 120, 18, "なし");
  AddItem(d, 4214, kDlgCheck, 12, 164, 400, 18, "マウスカーソルにWindowsカーソルを使用する");
  AddDefaults(d, 4215);
  d.proc = CfgPageGeneralProc;
}

void AddSlider(Dialog& d, int32_t id, int32_t label, int32_t y, const char* caption) {
  using namespace platform;
  AddItem(d, kStatic, kDlgLabel, 20, y + 6, 110, 14, caption);
  AddItem(d, id, kDlgTrackbar, 130, y, 200, 24);
  AddItem(d, label, kDlgLabel, 340, y + 6, 64, 14);
}

void BuildMessage(Dialog& d) {
  using namespace platform;
  AddGroup(d, 4301, 8, 4, 200, 44, "フォント");
  AddItem(d, 4302, kDlgCombo, 20, 20, 170, 20);
  AddGroup(d, 4303, 216, 4, 200, 44, "ウィンドウ透過率");
  AddItem(d, 4304, kDlgTrackbar, 224, 20, 120, 24);
  AddItem(d, 4305, kDlgLabel, 352, 26, 56, 14);
  AddGroup(d, 4306, 8, 54, 408, 96, "未読文章");
  AddSlider(d, 4307, 4308, 70, "文字表示速度");
  AddSlider(d, 4309, 4310, 96, "オート待ち時間");
  AddItem(d, 4311, kDlgCheck, 20, 124, 300, 18, "ボイスの再生終了を待つ");
  AddGroup(d, 4312, 8, 156, 408, 96, "既読文章");
  AddSlider(d, 4313, 4314, 172, "文字表示速度");
  AddSlider(d, 4315, 4316, 198, "オート待ち時間");
  AddItem(d, 4317, kDlgCheck, 20, 226, 300, 18, "ボイスの再生終了を待つ");
  AddItem(d, 4318, kDlgCheck, 12, 262, 300, 18, "選択肢でスキップを止める");
  AddDefaults(d, 4319);
  d.proc = CfgPageMessageProc;
}

// The ids must be consecutive: mute box, slider, value label. CfgSndRead and CfgSndShow reach the
// other two as mute + 1 and mute + 2, so 4402 leads to 4403 and 4404.
void AddVolume(Dialog& d, int32_t mute, int32_t y, const char* caption) {
  using namespace platform;
  AddItem(d, kStatic, kDlgLabel, 20, y + 6, 70, 14, caption);
  AddItem(d, mute, kDlgCheck, 90, y + 3, 64, 18, "Mute");
  AddItem(d, mute + 1, kDlgTrackbar, 160, y, 200, 24);
  AddItem(d, mute + 2, kDlgLabel, 368, y + 6, 40, 14);
}

void BuildSound(Dialog& d) {
  using namespace platform;
  AddGroup(d, 4401, 8, 4, 408, 108, "音量");
  AddVolume(d, 4402, 20, "BGM");
  AddVolume(d, 4405, 48, "効果音");
  AddVolume(d, 4408, 76, "ボイス");
  AddGroup(d, 4411, 8, 118, 408, 80, "キャラ別ボイス");
  AddItem(d, 4412, kDlgCombo, 20, 136, 200, 20);
  AddItem(d, 4413, kDlgCheck, 230, 137, 64, 18, "Mute");
  AddItem(d, 4414, kDlgTrackbar, 20, 164, 300, 24);
  AddItem(d, 4415, kDlgLabel, 330, 170, 40, 14);
  AddGroup(d, 4416, 8, 204, 408, 48, "システムボイス");
  AddItem(d, 4417, kDlgCombo, 20, 222, 200, 20);
  AddDefaults(d, 4418);
  d.proc = CfgPageSoundProc;
}

void BuildOther(Dialog& d) {
  using namespace platform;
  AddGroup(d, 4501, 8, 4, 408, 60, "オートセーブ");
  AddItem(d, 4502, kDlgCheck, 20, 20, 180, 18, "選択肢");
  AddItem(d, 4503, kDlgCheck, 210, 20, 180, 18, "シーン");
  AddItem(d, 4504, kDlgCheck, 20, 40, 180, 18, "終了時");
  AddItem(d, 4505, kDlgCheck, 210, 40, 180, 18, "タイトル");
  AddGroup(d, 4506, 8, 70, 408, 70, "履歴");
  AddItem(d, 4507, kDlgRadio, 20, 88, 120, 18, "ウィンドウ");
  AddItem(d, 4508, kDlgRadio, 150, 88, 120, 18, "全画面");
  AddItem(d, 4509, kDlgCheck, 40, 112, 150, 18, "背景を復元");
  AddItem(d, 4510, kDlgCheck, 200, 112, 150, 18, "キャラを復元");
  AddDefaults(d, 4511);
  d.proc = CfgPageOtherProc;
}

// ---- The page procedure all four pages share ----

struct PageOps {
  int first, last;  // table entries
  void (*init)();
  int32_t (*get)(int32_t, int32_t*);
  void (*show)(const int32_t*);
  void (*read)(int32_t*);
  int32_t (*apply)(int32_t, const int32_t*);
  void (*defaults)(int32_t*);
};
// Indexed by Page, so the rows keep the order of that enum. The entry ranges follow one another
// without gaps.
constexpr PageOps kOps[kCfgPageCount] = {
    {0, 14, CfgGenInit, CfgGenGet, CfgGenShow, CfgGenRead, CfgGenApply, CfgGenDefault},
    {15, 33, CfgMsgInit, CfgMsgGet, CfgMsgShow, CfgMsgRead, CfgMsgApply, CfgMsgDefault},
    {34, 51, CfgSndInit, CfgSndGet, CfgSndShow, CfgSndRead, CfgSndApply, CfgSndDefault},
    {52, 62, CfgEtcInit, CfgEtcGet, CfgEtcShow, CfgEtcRead, CfgEtcApply, CfgEtcDefault},
};

// The change test: Read the controls into the current block and compare it with a copy.
int32_t ChangeTest(int page) {
  // The copy is taken first because `read` overwrites the block in place, and words it cannot read
  // keep their old value.
  int32_t keep[kCfgBlockWords];
  std::memcpy(keep, Blocks[page].current, sizeof keep);
  kOps[page].read(Blocks[page].current);
  if (std::memcmp(keep, Blocks[page].current, sizeof keep) == 0) return 0;
  // Shown again only after a real change, which brings the value labels and the enabled state of
  // dependent controls into line with what was just read.
  kOps[page].show(Blocks[page].current);
  // The Changed functions get no dialog, so the page is found through the first of its table
  // entries, which CommonMessage bound at DLG_INITDIALOG.
  const DlgCtlEntry& e = DlgCtlTable[kOps[page].first];
  if (e.dialog) Changed(*e.dialog);
  return 1;
}

// Leaves `saved` alone, so Cancel still goes back past the defaults. General's window mode also
// stays, since CfgGenDefault skips word 0.
void LoadDefaults(int page) {
  kOps[page].defaults(Blocks[page].current);
  kOps[page].show(Blocks[page].current);
}

// Steps 1-4 of every page; 1 when the message was one of them.
bool CommonMessage(int page, Dialog& d, const DlgEvent& e) {
  PageBlocks& b = Blocks[page];
  if (e.message == platform::DLG_INITDIALOG) {
    // Binding comes first, because init and show reach their controls through the table. Init then
    // fills lists and sets ranges before show selects items and positions in them.
    for (int i = kOps[page].first; i <= kOps[page].last; ++i) DlgCtlBind(&d, i);
    kOps[page].init();
    kOps[page].get(0, b.current);
    std::memcpy(b.saved, b.current, sizeof b.saved);
    kOps[page].show(b.current);
    DlgCenter(d.sheet, nullptr);
    return true;
  }
  if (e.message != platform::DLG_NOTIFY) return false;
  if (e.code == platform::PSN_SETACTIVE) {
    CfgLastPage = page;
  } else if (e.code == platform::PSN_APPLY) {
    // The controls are read once more here, so the applied block matches the page even if no
    // change test ran after the last edit.
    kOps[page].read(b.current);
    kOps[page].apply(0, b.current);
    // From here on Cancel returns to the applied state and no longer to the one the sheet opened
    // with.
    std::memcpy(b.saved, b.current, sizeof b.saved);
    if (MainWnd) MainWnd->Invalidate();
  } else if (e.code == platform::PSN_RESET) {
    // Also undoes what the Sound page applied while its controls were being moved.
    kOps[page].apply(0, b.saved);
  }
  // Every notification counts as handled, whatever its code, so the page procedures after this
  // call see none.
  return true;
}

bool IsCommand(const DlgEvent& e, int32_t id) { return e.message == platform::DLG_COMMAND && e.id == id; }
bool IsScroll(const DlgEvent& e, int32_t id) { return e.message == platform::DLG_HSCROLL && e.id == id; }

int32_t ClampedVolume(int32_t v) { return std::clamp(v, 0, 100); }

}  // namespace

// ---- General ----

int32_t CfgGenGet(int32_t, int32_t* b) {
  // Clears the whole block, so the words this page does not use compare equal in ChangeTest.
  std::memset(b, 0, sizeof(int32_t) * kCfgBlockWords);
  b[0] = CfgWindowMode;
  b[1] = IGblValRead(25);
  b[2] = IGblValRead(28);
  b[3] = GblFlag(11);
  return 0;
}

// Starts at word 1: the defaults do not touch the window mode, so a page showing full screen still
// shows it afterwards.
void CfgGenDefault(int32_t* b) {
  for (int i = 1; i < kCfgBlockWords; ++i) b[i] = CfgPageData[0].defaults[i];
}

int32_t CfgGenApply(int32_t, const int32_t* b) {
  // Only records the choice; CfgDlgOpen writes it to flag 21 once the sheet has closed.
  CfgWindowMode = b[0];
  IGblValWrite(25, b[1]);
  IGblValWrite(28, b[2]);
  // Register numbers and global value numbers are separate: Reg[25] mirrors value 28, the
  // right-click action, and not value 25.
  Reg[25] = b[2];
  GblFlagSet(11, b[3]);
  Reg[4] = b[3];
  // The cursor is loaded again after flag 11 and Reg[4] hold the new choice. CurLoad gets a local
  // copy of the name, with its last byte forced to zero so that it always ends.
  char name[kCurNameSize];
  std::memcpy(name, CurName, sizeof name);
  name[sizeof name - 1] = 0;
  CurLoad(name);
  return 0;
}

// Reads only the second radio button of each pair: checked gives 1, and anything else gives 0.
void CfgGenRead(int32_t* b) {
  b[0] = Checked(4203);
  b[1] = Checked(4206);
  b[2] = Checked(4209);
  b[3] = Checked(4214);
}

// Sets both buttons of a pair, so no old mark stays behind. A word other than 0 or 1 leaves the
// pair unmarked.
void CfgGenShow(const int32_t* b) {
  Check(4202, b[0] == 0);
  Check(4203, b[0] == 1);
  Check(4205, b[1] == 0);
  Check(4206, b[1] == 1);
  Check(4208, b[2] == 0);
  Check(4209, b[2] == 1);
  Check(4214, b[3] == 1);
}

void CfgGenInit() {
  // Counted in id order from 4201 as entry 0, these are 4210 to 4213, the history group; the
  // choice itself is offered on the Other page.
  ShowRange(9, 12, 0);
  DlgCtlShow(13, 1);
}

int32_t CfgGenChanged() { return ChangeTest(kGeneral); }

int32_t CfgPageGeneralProc(Dialog& d, const DlgEvent& e) {
  if (CommonMessage(kGeneral, d, e)) return 1;
  if (e.message != platform::DLG_COMMAND) return 0;
  if (e.id == 4215) {
    LoadDefaults(kGeneral);
    return 1;
  }
  if (e.id == 4202 || e.id == 4203 || e.id == 4205 || e.id == 4206 || e.id == 4214) CfgGenChanged();
  return 0;
}

// ---- Message ----

namespace {
// Word -> global value, the factor the block divides by, and the mirroring register.
struct MsgWord {
  int value, factor, reg;
};
// The row number is the block word. Word 2 divides value 33 by 5, so a stored 100 becomes slider
// position 20; word 3 divides value 34 by 50, so 1000 becomes 20 as well. The factors in
// CfgMsgShow's labels must match these.
constexpr MsgWord kMsgWords[9] = {{31, 1, 8},  {56, 1, 26}, {33, 5, 15}, {34, 50, 16}, {35, 1, 17},
                                  {37, 5, 19}, {38, 50, 20}, {39, 1, 21}, {40, 1, 22}};
// Slider position 0 means 100% and position 4 means 0%. The percent signs are doubled because the
// strings are used as formats by Label.
const char* const kTransparency[5] = {"100%%", " 75%%", " 50%%", " 25%%", "  0%%"};
}  // namespace

// The first size with a chosen face decides for the whole family: it is usable if that size's
// FontFallbackPos is negative. If size 0 has no face and size 1 has one, only size 1 is looked at.
// A family with no face at all, or a number outside 0 to 2, is refused.
int32_t CfgFontFamilyUsable(int32_t f) {
  if (f < 0 || f >= 3) return 0;
  for (int s = 0; s < kFontSizes; ++s)
    if (FontChosenFace[f][s] >= 0) return FontFallbackPos[f][s] < 0 ? 1 : 0;
  return 0;
}

int32_t CfgMsgGet(int32_t, int32_t* b) {
  std::memset(b, 0, sizeof(int32_t) * kCfgBlockWords);
  for (int i = 0; i < 9; ++i) {
    const int32_t v = IGblValRead(kMsgWords[i].value);
    // The division drops the remainder while the register gets the undivided value. A stored 103
    // with factor 5 becomes 20, and applying the block writes back 100.
    b[i] = v / kMsgWords[i].factor;
    Reg[kMsgWords[i].reg] = v;
  }
  return 0;
}

void CfgMsgDefault(int32_t* b) { std::memcpy(b, CfgPageData[1].defaults, sizeof(int32_t) * kCfgBlockWords); }

int32_t CfgMsgApply(int32_t, const int32_t* b) {
  for (int i = 0; i < 9; ++i) {
    // The factors keep the words within range for any block a script applies.
    const int32_t v = static_cast<int32_t>(static_cast<int64_t>(b[i]) * kMsgWords[i].factor);
    IGblValWrite(kMsgWords[i].value, v);
    Reg[kMsgWords[i].reg] = v;
  }
  MsgFontSetting = b[0];
  // Must follow the loop: the numbers 15 to 22 take in the mirror registers of words 2 to 8, which
  // now hold the new values. 18 belongs to no word of this block.
  MsgCfgIO(1, 15, 16, 17, 18, 19, 20, 21, 22);
  return 0;
}

void CfgMsgRead(int32_t* b) {
  // `family` starts as the present word, and the word is replaced only when an item is selected,
  // so an empty list does not lose the setting.
  int32_t sel = -1, family = b[0];
  DlgCtlGetItem(Idx(4302), &sel, nullptr, 0, &family);
  if (sel >= 0) b[0] = family;
  b[1] = TrackPos(4304, b[1]);
  b[2] = TrackPos(4307, b[2]);
  b[3] = TrackPos(4309, b[3]);
  b[4] = Checked(4311);
  b[5] = TrackPos(4313, b[5]);
  b[6] = TrackPos(4315, b[6]);
  b[7] = Checked(4317);
  b[8] = Checked(4318);
}

void CfgMsgShow(const int32_t* b) {
  // The position is looked up by item data, because CfgMsgInit leaves unusable families out. With
  // only families 0 and 2 listed, family 2 stands at position 1. A family missing from the list
  // shows the first item.
  int32_t pos = 0;
  if (platform::DlgControl* combo = DlgCtlControl(Idx(4302)))
    for (size_t i = 0; i < combo->items.size(); ++i)
      if (combo->items[i].data == b[0]) pos = static_cast<int32_t>(i);
  DlgCtlSelect(Idx(4302), pos);
  DlgCtlSetPos(Idx(4304), b[1]);
  // The clamp keeps the table index valid for a block word outside 0 to 4. The strings have no
  // conversion, so the value passed is ignored.
  Label(4305, kTransparency[std::clamp(b[1], 0, 4)], 0);
  DlgCtlSetPos(Idx(4307), b[2]);
  // Shows milliseconds: position 20 gives 100 here, and 1000 in the waiting-time labels that
  // multiply by 50.
  Label(4308, "%4dms", b[2] * 5);
  DlgCtlSetPos(Idx(4309), b[3]);
  Label(4310, "%4dms", b[3] * 50);
  Check(4311, b[4] != 0);
  DlgCtlSetPos(Idx(4313), b[5]);
  Label(4314, "%4dms", b[5] * 5);
  DlgCtlSetPos(Idx(4315), b[6]);
  Label(4316, "%4dms", b[6] * 50);
  Check(4317, b[7] != 0);
  Check(4318, b[8] != 0);
}

void CfgMsgInit() {
  // Up to three pointers from DlgText are held until DlgCtlFill, so this relies on one call not
  // overwriting the text of an earlier one.
  const char* names[3];
  int32_t data[3];
  int32_t n = 0;
  for (const FamilyEntry& f : kFamilies) {
    if (!CfgFontFamilyUsable(f.family)) continue;
    names[n] = DlgText(f.name);
    data[n++] = f.family;
  }
  DlgCtlFill(Idx(4302), n, names, data);
  DlgCtlSetRange(Idx(4304), 0, 4, 1);
  // Positions 0 to 100 stand for 0 to 500 ms of character speed and 0 to 5000 ms of auto waiting
  // time.
  for (int32_t id : {4307, 4309, 4313, 4315}) DlgCtlSetRange(Idx(id), 0, 100, 10);
}

int32_t CfgMsgChanged() { return ChangeTest(kMessage); }

int32_t CfgPageMessageProc(Dialog& d, const DlgEvent& e) {
  if (CommonMessage(kMessage, d, e)) return 1;
  if (IsCommand(e, 4319)) {
    LoadDefaults(kMessage);
    return 1;
  }
  // The combo box counts only when its selection changes; the check boxes count on any command.
  // Changes stay in the block until PSN_APPLY, unlike those of the Sound page.
  if ((IsCommand(e, 4302) && e.code == platform::CBN_SELCHANGE) || IsCommand(e, 4311) || IsCommand(e, 4317) ||
      IsCommand(e, 4318))
    CfgMsgChanged();
  for (int32_t id : {4304, 4307, 4309, 4313, 4315})
    if (IsScroll(e, id)) CfgMsgChanged();
  return 0;
}

// ---- Sound ----

namespace {
// The selected per-character item's voice number 0-8, or -1.
int32_t SelectedVoice(int32_t* position) {
  // The position in the list and the voice number in the item data are different things. The
  // number is limited to 0 to 8 because callers use it as a bit number in word 4 and as an index
  // from word 5 to word 13.
  int32_t sel = -1, k = -1;
  DlgCtlGetItem(Idx(4412), &sel, nullptr, 0, &k);
  if (position) *position = sel;
  return sel >= 0 && k >= 0 && k <= 8 ? k : -1;
}

void ApplyVolume(int32_t volume, bool on, int reg, int value, int flag, void (*set)(int32_t, int32_t)) {
  // The register and the global value keep the volume even when the sound is muted; only the level
  // handed to `set` drops to 0. Unmuting therefore brings back the old volume.
  Reg[reg] = volume;
  IGblValWrite(value, volume);
  const int32_t level = on ? CfgMasterLevel(ClampedVolume(volume)) : 0;
  GblFlagSet(flag, on);
  set(level, level);
}
}  // namespace

int32_t CfgSndGet(int32_t, int32_t* b) {
  std::memset(b, 0, sizeof(int32_t) * kCfgBlockWords);
  // A set bit means the sound is on, the reverse of the Mute boxes. Flags 71 and 73 set with 72
  // clear give 1 + 4 = 5, so only the sound effects are muted.
  b[0] = GblFlag(71) | GblFlag(72) << 1 | GblFlag(73) << 2;
  for (int i = 0; i < 3; ++i) {
    b[1 + i] = IGblValRead(22 + i);
    Reg[1 + i] = b[1 + i];
  }
  for (int k = 0; k < 9; ++k) {
    // Word 4 holds one such bit for each of the nine voices, and words 5 to 13 hold their volumes.
    b[4] |= GblFlag(51 + k) << k;
    b[5 + k] = IGblValRead(41 + k);
  }
  b[14] = IGblValRead(27);
  return 0;
}

void CfgSndDefault(int32_t* b) { std::memcpy(b, CfgPageData[2].defaults, sizeof(int32_t) * kCfgBlockWords); }

int32_t CfgSndApply(int32_t, const int32_t* b) {
  ApplyVolume(b[1], b[0] & 1, 1, 22, 71, SndBgmMVolSet);
  ApplyVolume(b[2], b[0] & 2, 2, 23, 72, SndSeMVolSet);
  ApplyVolume(b[3], b[0] & 4, 3, 24, 73, SndVoiceMVolSet);
  // The per-character settings are only stored here; just the three main volumes are passed to a
  // sound function.
  for (int k = 0; k < 9; ++k) {
    GblFlagSet(51 + k, (b[4] >> k) & 1);
    IGblValWrite(41 + k, b[5 + k]);
  }
  IGblValWrite(27, b[14]);
  return 0;
}

void CfgSndRead(int32_t* b) {
  const int32_t mutes[3] = {4402, 4405, 4408};
  // Word 0 is rebuilt from zero since all three boxes are on the page. Word 4 is only patched
  // below, because one pair of controls serves all the characters.
  b[0] = 0;
  for (int i = 0; i < 3; ++i) {
    if (!Checked(mutes[i])) b[0] |= 1 << i;
    b[1 + i] = TrackPos(mutes[i] + 1, b[1 + i]);
  }
  int32_t position = -1;
  const int32_t k = SelectedVoice(&position);
  if (position >= 0) VoiceSelection = position;
  // With voice 3 selected and Mute checked, bit 3 (value 8) of word 4 is cleared and the slider
  // goes to word 8. The other voices keep what the block had.
  if (k >= 0) {
    if (Checked(4413)) b[4] &= ~(1 << k);
    else b[4] |= 1 << k;
    b[5 + k] = TrackPos(4414, b[5 + k]);
  }
  int32_t sel = -1, data = b[14];
  DlgCtlGetItem(Idx(4417), &sel, nullptr, 0, &data);
  if (sel >= 0) b[14] = data;
}

void CfgSndShow(const int32_t* b) {
  const int32_t mutes[3] = {4402, 4405, 4408};
  for (int i = 0; i < 3; ++i) {
    Check(mutes[i], !((b[0] >> i) & 1));
    DlgCtlSetPos(Idx(mutes[i] + 1), b[1 + i]);
    Label(mutes[i] + 2, "%3d", b[1 + i]);
  }
  // The selection has to be set first, because SelectedVoice reads it back to decide whose mute
  // state and volume to show.
  DlgCtlSelect(Idx(4412), VoiceSelection);
  const int32_t k = SelectedVoice(nullptr);
  if (k >= 0) {
    Check(4413, !((b[4] >> k) & 1));
    DlgCtlSetPos(Idx(4414), b[5 + k]);
    Label(4415, "%3d", b[5 + k]);
  }
  DlgCtlSelect(Idx(4417), b[14]);
}

void CfgSndInit() {
  for (int32_t id : {4403, 4406, 4409}) DlgCtlSetRange(Idx(id), 0, 100, 10);
  const CfgPageRec& data = CfgPageData[2];
  const char* texts[16];
  int32_t numbers[16];
  // The list ends at the first empty string, after ten at most. If the very first is empty there
  // are no characters to offer, and entries 44 to 48, in id order 4411 to 4415, are hidden.
  if (data.strings[0][0]) {
    int32_t n = 0;
    while (n < 10 && data.strings[n][0]) {
      texts[n] = data.strings[n];
      numbers[n] = data.numbers[n];
      ++n;
    }
    DlgCtlFill(Idx(4412), n, texts, numbers);
    DlgCtlSetRange(Idx(4414), 0, 100, 10);
  } else {
    ShowRange(44, 48, 0);
  }
  // Strings 10 to 15 name the system voices. Without any, the whole group is hidden, including the
  // two fixed choices that would otherwise head the list with numbers 0 and 1.
  if (data.strings[10][0]) {
    int32_t n = 0;
    texts[n] = DlgText("ランダム");
    numbers[n++] = 0;
    texts[n] = DlgText("なし");
    numbers[n++] = 1;
    for (int i = 10; i < 16 && data.strings[i][0]; ++i) {
      texts[n] = data.strings[i];
      numbers[n++] = data.numbers[i];
    }
    DlgCtlFill(Idx(4417), n, texts, numbers);
  } else {
    ShowRange(49, 50, 0);
  }
  // Returns to the first character before CommonMessage calls show, which selects by this
  // position.
  VoiceSelection = 0;
}

int32_t CfgSndChanged() { return ChangeTest(kSound); }

int32_t CfgPageSoundProc(Dialog& d, const DlgEvent& e) {
  if (CommonMessage(kSound, d, e)) return 1;
  int32_t* current = Blocks[kSound].current;
  if (IsCommand(e, 4418)) {
    LoadDefaults(kSound);
    CfgSndChanged();
    // Applied at once, so the default volumes take effect while the sheet is still open.
    CfgSndApply(0, current);
    return 1;
  }
  if (IsCommand(e, 4412) && e.code == platform::CBN_SELCHANGE) {
    // Must not go through the change test: the Mute box and slider still show the previous
    // character, and reading them now would write its settings into the new one. Only the position
    // is noted, then show loads the new character's values.
    int32_t position = -1;
    SelectedVoice(&position);
    if (position >= 0) VoiceSelection = position;
    CfgSndShow(current);
    return 1;
  }
  // These controls take effect immediately and do not wait for PSN_APPLY; Cancel puts the `saved`
  // block back.
  bool live = IsCommand(e, 4402) || IsCommand(e, 4405) || IsCommand(e, 4408) || IsCommand(e, 4413) ||
              (IsCommand(e, 4417) && e.code == platform::CBN_SELCHANGE);
  for (int32_t id : {4403, 4406, 4409, 4414}) live = live || IsScroll(e, id);
  if (live) {
    CfgSndChanged();
    CfgSndApply(0, current);
  }
  return 0;
}

// ---- Other ----

int32_t CfgEtcGet(int32_t, int32_t* b) {
  std::memset(b, 0, sizeof(int32_t) * kCfgBlockWords);
  // This page's words live in CfgEtcWords and not in the global data.
  std::memcpy(b, CfgEtcWords, sizeof CfgEtcWords);
  return 0;
}

void CfgEtcDefault(int32_t* b) {
  b[0] = 0;
  b[1] = 1;
  b[2] = 1;
}

int32_t CfgEtcApply(int32_t, const int32_t* b) {
  std::memcpy(CfgEtcWords, b, sizeof CfgEtcWords);
  return 0;
}

void CfgEtcRead(int32_t* b) {
  b[0] = Checked(4508);
  b[1] = Checked(4509);
  b[2] = Checked(4510);
}

void CfgEtcShow(const int32_t* b) {
  Check(4507, b[0] == 0);
  Check(4508, b[0] == 1);
  Check(4509, b[1] != 0);
  Check(4510, b[2] != 0);
  // The two restore boxes can be used only while full-screen history is not chosen. ChangeTest
  // shows the block again after a click on the radio buttons, which keeps this up to date.
  DlgCtlEnable(Idx(4509), b[0] != 1);
  DlgCtlEnable(Idx(4510), b[0] != 1);
}

// In id order from 4501 as entry 52, these are 4501 to 4505, the auto-save group.
void CfgEtcInit() { ShowRange(52, 56, 0); }

int32_t CfgEtcChanged() { return ChangeTest(kOther); }

int32_t CfgPageOtherProc(Dialog& d, const DlgEvent& e) {
  if (CommonMessage(kOther, d, e)) return 1;
  if (IsCommand(e, 4511)) {
    LoadDefaults(kOther);
    return 1;
  }
  if (e.message == platform::DLG_COMMAND && ((e.id >= 4502 && e.id <= 4505) || (e.id >= 4507 && e.id <= 4510)))
    CfgEtcChanged();
  return 0;
}

// ---- The sheet ----

int32_t CfgDlgInit() {
  CfgLastPage = 0;
  return 0;
}

int32_t CfgSheetOpen(int32_t mask, int32_t start) {
  static const char* const kTitles[kCfgPageCount] = {"General", "Message", "Sound", "Other"};
  static void (*const kBuild[kCfgPageCount])(Dialog&) = {BuildGeneral, BuildMessage, BuildSound, BuildOther};
  platform::PropertySheet sheet;
  sheet.title = DlgText("環境設定");
  sheet.width = 440;
  sheet.height = 400;
  std::vector<int> present;
  for (int p = 0; p < kCfgPageCount; ++p) {
    // Bit p of the mask admits page p, so a mask of 6 gives Message and Sound.
    if (!(mask & (1 << p))) continue;
    present.push_back(p);
    sheet.pages.push_back({kTitles[p], kBuild[p]});
  }
  if (present.empty()) return -1;
  // A negative start page means the page last shown, by its number among the pages present.
  int32_t at = start;
  // With mask 6 and the Sound page (2) last shown, the start is position 1. If the last page is
  // not among those present, the sheet opens at the first.
  if (start < 0) {
    at = 0;
    for (size_t i = 0; i < present.size(); ++i)
      if (present[i] == CfgLastPage) at = static_cast<int32_t>(i);
  }
  // A given `start` is already a position among the present pages; one beyond the end is brought
  // down to the last page.
  sheet.start = std::min(at, static_cast<int32_t>(present.size()) - 1);
  // Drops bindings left from an earlier sheet before the new pages bind theirs.
  DlgCtlReset();
  DlgTakeBackdrop();
  platform::SheetRun(sheet);
  DlgCtlReset();  // the sheet's controls are gone
  return 0;
}

int32_t CfgDlgOpen(int32_t mask, int32_t start) {
  // Taken before the switch to a window below, so the General page shows the mode the user was in
  // and not the temporary one.
  CfgWindowMode = FullScreenFlag ? 1 : 0;
  if (FullScreenFlag) {
    WndToWindowed();
    DlgPumpMessages();
  }
  const int32_t result = CfgSheetOpen(mask, start);
  DlgAfterModal();
  // Runs whatever the sheet returned. If it was cancelled or had no pages, the flag gets the mode
  // noted on entry.
  GblFlagSet(21, CfgWindowMode == 1);
  return result;
}

void CfgSheetReset() {
  CfgLastPage = 0;
  CfgWindowMode = 0;
  CfgEtcWords[0] = 0;
  CfgEtcWords[1] = 1;
  CfgEtcWords[2] = 1;
  VoiceSelection = 0;
  // Also clears the saved blocks; DLG_INITDIALOG fills both again before a page uses them.
  std::memset(Blocks, 0, sizeof Blocks);
  DlgCtlReset();
}
