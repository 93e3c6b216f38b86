// The save/load list of the quick slot and 50 slots with a preview, its
// comment dialog, and the name-entry dialog for the player's names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/window.h"
#include "files/byte_order.h"
#include "files/file.h"
#include "platform/dialogs.h"
#include "platform/shift_jis.h"
#include "saves/dialogs/dialog_common.h"
#include "saves/dialogs/dialog_controls.h"
#include "saves/dialogs/dialogs.h"
#include "saves/global_save.h"
#include "saves/ime.h"
#include "saves/save_slots.h"
#include "saves/snapshot.h"
#include "script/registers.h"

using platform::Dialog;
using platform::DlgEvent;

// Runs three modal dialogs: the slot list, the comment editor and the name entry. Each Run
// function builds a Dialog on the stack, passes it to platform::DialogRun and reads the result its
// proc gave to End. The procs reach controls through table indexes bound on DLG_INITDIALOG, so
// binding comes before any other control call, and the entries are released before the Dialog goes
// out of scope. Saving and deleting act on the slot file, then the list and preview are rebuilt
// from disk, with SaveDlgEntry as the shared selection. Edits are held to their limits twice: a
// typed character is tested on DLG_CHAR, and text that grew past the check is rebuilt on
// EN_UPDATE.
int32_t SaveDlgMode = 0;
int32_t SaveDlgModes = 3;
int32_t SaveDlgEntry = 0;

namespace {

constexpr int32_t kThumbWidth = 120, kThumbHeight = 90;
// The blocks are adjacent: given name in registers 1040-1044, surname in 1045-1049, scene title
// from 1050. Five registers of 4 bytes give a name 20 bytes, so a longer string would run into the
// next block.
constexpr int32_t kGivenNameReg = 1040, kSurnameReg = 1045, kNameRegs = 5;
constexpr int32_t kSceneTitleReg = 1050, kDayReg = 1034;
// Twelve bytes are six two-byte characters; with the terminator that is 13 bytes, well inside the
// 20 bytes of a name's registers.
constexpr int32_t kNameMaxBytes = 12;
// FixGrownEdit's local buffer has this size too, so the bufferSize passed to it must not exceed
// it.
constexpr int32_t kEditBufferSize = 1024;  // what the comment edit hands over at most, terminator included

// Indexed by list entry, not by slot number. SaveEntryWrite does not put the comment into the slot
// image.
char Comments[kSaveListEntries][kSaveCommentSize];
// CommentDlgRun fills it, DLG_INITDIALOG shows it and OK reads the edit back into it; Comments
// changes only after that, so Cancel leaves the stored comment as it was.
char CommentWork[kEditBufferSize];  // the comment dialog's buffer

// Per name field (0 surname, 1 given name): the buffer and the edit's state.
struct NameField {
  char buffer[kNameBufferSize];
  // The text at the last EN_CHANGE. Its length is the baseline from which FixGrownEdit measures
  // how much an update added.
  char lastGood[kNameBufferSize];
  // The selection before the pending key or character, lower end first; selStart is where added
  // text is taken to begin.
  int32_t selStart, selEnd;
};
NameField Names[2];
int32_t NameArgs[2];  // recorded, no effect

// The comment edit's state.
char CommentLastGood[kEditBufferSize];
int32_t CommentSelStart = 0, CommentSelEnd = 0;

// The picture the preview shows: 24-bit, top-down.
struct Preview {
  // While false, SaveDlgRefresh asks for no thumbnail and hides the picture.
  bool made = false;
  // 32400 bytes. SaveSlotInfo clears and copies kSlotThumbSize bytes without being told the
  // buffer's size, so that constant must not exceed this.
  uint8_t pixels[kThumbWidth * kThumbHeight * 3];
};
Preview Thumb;


// A slot image on the heap, freed on leaving the scope.
struct SlotImage {
  // The image starts zero-filled, so whatever SaveEntryWrite does not set is zero. The allocation
  // can fail, and users test bytes for null before touching it.
  uint8_t* bytes = static_cast<uint8_t*>(std::calloc(kSlotFileSize, 1));
  ~SlotImage() { std::free(bytes); }
};

// A saved register of the image's snapshot.
int32_t SavedReg(const uint8_t* image, int32_t n) {
  return static_cast<int32_t>(LoadLe32(image + kSlotSnapshotOffset + kSnapRegsOffset + 4 * n));
}

// String register n of the image's snapshot, read no further than the saved registers.
void SavedRegStr(const uint8_t* image, int32_t n, char* out, int32_t size) {
  const uint8_t* regs = image + kSlotSnapshotOffset + kSnapRegsOffset;
  const int32_t end = kSnapRegsCount * 4;
  std::string text;
  for (int32_t at = n * 4; at < end && regs[at]; ++at) text.push_back(static_cast<char>(regs[at]));
  DlgCopyText(out, size, text.c_str());
}

// "１日目" ... "４０日目" for day 0-39, else empty.
std::string DayLabel(int32_t day) {
  if (day < 0 || day >= 40) return "";
  std::string label;
  const int32_t n = day + 1;
  // Full-width digits: 0x82 0x4F is "０".
  if (n >= 10) label += {static_cast<char>(0x82), static_cast<char>(0x4F + n / 10)};
  label += {static_cast<char>(0x82), static_cast<char>(0x4F + n % 10)};
  return label + DlgText("日目");
}

// The out buffer must hold 64 bytes. The number shown is the list entry, one more than the slot it
// stands for.
void SetCaption(char* out, int32_t entry, const char* stamp) {
  if (entry == 0) std::snprintf(out, 64, "[Quick]%s", stamp);
  else std::snprintf(out, 64, "[%02d]%s", entry, stamp);
}

}  // namespace

// The quick slot heads the list, which shifts the numbered slots by one: entry 1 is slot 0 and
// entry 50 is slot 49. The entry is not range-checked here; callers that touch files do that
// first.
int32_t SaveListToSlot(int32_t entry) { return entry == 0 ? kSlotQuick : entry - 1; }

const char* SaveComment(int32_t entry) { return entry >= 0 && entry < kSaveListEntries ? Comments[entry] : ""; }

// An entry outside the list is ignored, and longer text is cut to the 256-byte row.
void SaveCommentSet(int32_t entry, const char* text) {
  if (entry >= 0 && entry < kSaveListEntries) DlgCopyText(Comments[entry], kSaveCommentSize, text);
}

// Outputs are first filled with the empty-slot placeholders, so every failing return leaves them
// complete and callers may show them without testing the result. Each call reads a whole slot
// image from disk.
int32_t SaveSlotInfo(char* caption, uint8_t* thumbnail, char* preview, char* comment, int32_t entry) {
  char own[64];
  // The caption is written in any case, so a caller that passes null gets a local buffer instead.
  if (!caption) caption = own;
  SetCaption(caption, entry, "----/--/-- --:--:--");
  if (thumbnail) std::memset(thumbnail, 0, kSlotThumbSize);
  if (preview) DlgCopyText(preview, kSavePreviewSize, DlgText("データがありません"));
  if (comment) comment[0] = 0;
  if (entry < 0 || entry >= kSaveListEntries) return -1;
  SlotImage image;
  if (!image.bytes || !SaveSlotRead(SaveListToSlot(entry), image.bytes)) return -1;
  // The time stamp is six little-endian 16-bit words from byte 4: year, month, day, hour, minute,
  // second. SaveEntryWrite stores them in the same order, and the two must stay in step.
  const uint8_t* h = image.bytes + 4;
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", LoadLe16(h), LoadLe16(h + 2), LoadLe16(h + 4),
                LoadLe16(h + 6), LoadLe16(h + 8), LoadLe16(h + 10));
  // The real stamp replaces the dashes only now, once the read has succeeded.
  SetCaption(caption, entry, stamp);
  if (thumbnail) std::memcpy(thumbnail, image.bytes + kSlotSnapshotOffset + kSnapThumbOffset, kSlotThumbSize);
  if (preview) {
    char title[256];
    SavedRegStr(image.bytes, kSceneTitleReg, title, sizeof title);
    // The day label may be empty, but the line break stays, so the title is on the second line
    // either way.
    std::string text = DayLabel(SavedReg(image.bytes, kDayReg)) + "\r\n" + title;
    if (comment) {
      text += "\r\n";
      text += Comments[entry];
      DlgCopyText(comment, kSaveCommentSize, Comments[entry]);
    }
    DlgCopyText(preview, kSavePreviewSize, text.c_str());
  }
  return 0;
}

int32_t SaveSlotCaption(char* out, int32_t entry) { return SaveSlotInfo(out, nullptr, nullptr, nullptr, entry); }

// Builds a fresh image from SaveSnapshot and the current time. What is saved is the snapshot as it
// stands at the call; nothing here takes a new one.
int32_t SaveEntryWrite(int32_t entry) {
  if (entry < 0 || entry >= kSaveListEntries) return -1;
  const int32_t slot = SaveListToSlot(entry);
  SlotImage image;
  if (!image.bytes) return -1;
  std::memcpy(image.bytes + kSlotSnapshotOffset, SaveSnapshot, kSaveSnapshotSize);
  SaveTime now{};
  SaveTimeNow(&now);
  const uint16_t fields[6] = {now.year, now.month, now.day, now.hour, now.minute, now.second};
  for (int i = 0; i < 6; ++i) StoreLe16(image.bytes + 4 + 2 * i, fields[i]);
  // A write that fails is a failed save: the list keeps showing what is on disk.
  if (!SaveSlotWrite(slot, image.bytes)) return -1;
  // The table in memory follows the file, so it is updated only after the write succeeded. The
  // mask keeps the index within 0-255, and the quick slot uses 255.
  SaveTimeTable[slot & 0xFF] = now;
  return 0;
}

int32_t SaveSlotDelete(int32_t entry) {
  if (entry < 0 || entry >= kSaveListEntries) return 0;
  char path[kSavePathMax];
  if (!IFilePath(path, nullptr, SaveListToSlot(entry), 0)) return 0;
  return FileDeleteAsk(path, 0);
}

// ---- Text checks ----

int32_t SaveCommentCheck(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  int32_t at = 0;
  while (p[at]) {
    if (at >= 127) return -1;
    if (p[at] < 0x20 || p[at] == 0x7F) return -1;
    // A lead byte directly before the terminator counts as one byte; stepping two would jump over
    // the zero and read on past the text.
    at += platform::IsSjisLeadByte(p[at]) && p[at + 1] ? 2 : 1;
  }
  return 0;
}

// The limit applies to where a character ends, so no pair can straddle it: after 11 bytes a single
// byte still fits, while a pair would end at 13 and fails. An empty name passes; the default is
// filled in elsewhere.
int32_t NameCheck(int32_t, const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text ? text : "");
  int32_t at = 0;
  while (p[at]) {
    if (platform::IsSjisLeadByte(p[at]) && p[at + 1]) {
      if (at + 2 > kNameMaxBytes) return -1;
      at += 2;
      continue;
    }
    if (p[at] < 0x20 || p[at] == 0x7F || at + 1 > kNameMaxBytes) return -1;
    ++at;
  }
  return 0;
}

// Splits the text into the part before start, the grown bytes and the rest, then offers the added
// characters one at a time. A refused character is skipped and later ones are still tried: with 11
// bytes of name present, adding a two-byte character and then "b" drops the first (13 bytes) and
// keeps "b" (12).
void DlgEditRebuild(const char* now, int32_t start, int32_t grown, int32_t (*check)(int32_t, const char*),
                    int32_t field, EditFix* out) {
  const std::string text = now ? now : "";
  const int32_t size = static_cast<int32_t>(text.size());
  // Both values come from separately recorded state, so they are forced into the text before
  // substr uses them.
  start = std::clamp(start, 0, size);
  grown = std::clamp(grown, 0, size - start);
  std::string kept = text.substr(0, start);
  const std::string added = text.substr(start, grown), rest = text.substr(start + grown);
  for (size_t i = 0; i < added.size();) {
    // A pair is kept or dropped as a unit, so half a character is never left behind.
    const size_t n = platform::IsSjisLeadByte(added[i]) && i + 1 < added.size() ? 2 : 1;
    const std::string with = kept + added.substr(i, n);
    if (check(field, (with + rest).c_str()) == 0) kept = with;
    i += n;
  }
  DlgCopyText(out->text, sizeof out->text, (kept + rest).c_str());
  // The copy into out->text may have been cut, so the caret is held to the length that was really
  // stored.
  out->caret = std::min(static_cast<int32_t>(kept.size()), static_cast<int32_t>(std::strlen(out->text)));
}

// ---- Names ----

void NameDefault(int32_t field, char* out) {
  // The game's own default names: "山田" and "太郎".
  DlgCopyText(out, kNameBufferSize, DlgText(field == 0 ? "山田" : "太郎"));
}

// Writes the name twice: into the script registers, and from there register by register into
// global values, 75-79 for the surname and 70-74 for the given name. The copy reads Reg back, so
// it must follow RegStrStore.
void NameStore(int32_t field, const char* text) {
  const int32_t reg = field == 0 ? kSurnameReg : kGivenNameReg;
  const int32_t value = field == 0 ? 75 : 70;
  char name[kNameBufferSize];
  DlgCopyText(name, sizeof name, text);
  // Only the name and its zero: the registers after it are cleared, never
  // filled from what the buffer held beyond the name.
  RegStrStore(reg, kNameRegs, name, static_cast<int>(std::strlen(name)) + 1);
  for (int32_t i = 0; i < kNameRegs; ++i) IGblValWrite(value + i, Reg[reg + i]);
}

// Loads both name buffers from the registers, discarding what they held. NameDlgProc calls this
// before it fills the edits.
void NameShowPreview() {
  RegStrRead(kSurnameReg, Names[0].buffer, kNameRegs * 4);
  RegStrRead(kGivenNameReg, Names[1].buffer, kNameRegs * 4);
}

// Needs entries 73-78 bound, as the control calls have no effect otherwise. The third label and
// edit stay hidden, leaving the surname and given-name pairs.
void NameDlgSetup() {
  DlgCtlSetText(73, DlgText("姓"));
  DlgCtlSetText(75, DlgText("名"));
  DlgCtlSetText(77, DlgText("名前"));
  for (int i = 73; i <= 76; ++i) DlgCtlShow(i, 1);
  DlgCtlShow(77, 0);
  DlgCtlShow(78, 0);
}

namespace {

// What the subclassed edits do: a typed character that would make the text
// fail the check is swallowed.
int32_t CharWouldFail(Dialog& d, const DlgEvent& e, int32_t (*check)(int32_t, const char*), int32_t field) {
  const platform::DlgControl* c = d.Find(e.id);
  if (!c) return 0;
  const uint8_t first = e.ch & 0xFF;
  if (first < 0x20 || first == 0x7F) return 0;  // control keys go to the edit
  std::string ch(1, static_cast<char>(first));
  // A two-byte character arrives in one event, lead byte in the low half and second byte in the
  // high half.
  if (e.ch >> 8) ch.push_back(static_cast<char>(e.ch >> 8));
  const int32_t size = static_cast<int32_t>(c->text.size());
  // The selection ends can come in either order and are clamped to the text before substr uses
  // them.
  const int32_t a = std::clamp(std::min(c->selStart, c->selEnd), 0, size);
  const int32_t b = std::clamp(std::max(c->selStart, c->selEnd), 0, size);
  const std::string would = c->text.substr(0, a) + ch + c->text.substr(b);
  return check(field, would.c_str()) != 0 ? 1 : 0;
}

// EN_UPDATE: an edit that grew past its check is rebuilt from the recorded selection.
void FixGrownEdit(Dialog& d, int32_t index, const char* lastGood, int32_t selStart,
                  int32_t (*check)(int32_t, const char*), int32_t field, int32_t bufferSize) {
  char now[kEditBufferSize];
  DlgCtlGetText(index, now, bufferSize);
  const int32_t grown = static_cast<int32_t>(std::strlen(now)) - static_cast<int32_t>(std::strlen(lastGood));
  // Text that did not grow or still passes is left alone, so the edit's contents and caret are
  // rewritten only when something has to be dropped.
  if (grown <= 0 || check(field, now) == 0) return;
  EditFix fix;
  DlgEditRebuild(now, selStart, grown, check, field, &fix);
  DlgCtlSetText(index, fix.text);
  // The caret is set after the text, at the end of the added characters that were kept.
  if (platform::DlgControl* c = DlgCtlControl(index)) c->selStart = c->selEnd = fix.caret;
}

// Leaves the stored values untouched when the control is not bound.
void RecordSelection(int32_t index, int32_t* start, int32_t* end) {
  if (const platform::DlgControl* c = DlgCtlControl(index)) {
    *start = std::min(c->selStart, c->selEnd);
    *end = std::max(c->selStart, c->selEnd);
  }
}

int32_t CommentCheck(int32_t, const char* text) { return SaveCommentCheck(text); }

}  // namespace

// ---- Comment dialog ----

int32_t CommentDlgProc(Dialog& d, const DlgEvent& e) {
  const int32_t edit = 72;
  switch (e.message) {
    case platform::DLG_INITDIALOG:
      DlgCtlBind(&d, edit);
      DlgCtlSetText(edit, CommentWork);
      // Starts the growth baseline at the text just shown, so the first update is measured against
      // it and not against an earlier dialog's text.
      DlgCopyText(CommentLastGood, sizeof CommentLastGood, CommentWork);
      RecordSelection(edit, &CommentSelStart, &CommentSelEnd);
      d.Focus(4651);
      DlgCenter(&d, nullptr);
      return 1;
    case platform::DLG_KEYDOWN:
      // The key may change the text, as a paste does, so the selection is taken now; EN_UPDATE
      // later uses it as the place where new text began. The 0 returned leaves the key to the
      // edit.
      if (e.id == 4651) RecordSelection(edit, &CommentSelStart, &CommentSelEnd);
      return 0;
    case platform::DLG_CHAR:
      if (e.id != 4651) return 0;
      RecordSelection(edit, &CommentSelStart, &CommentSelEnd);
      return CharWouldFail(d, e, CommentCheck, 0);
    case platform::DLG_COMMAND:
      if (e.id == platform::DLG_IDOK) {
        DlgCtlGetText(edit, CommentWork, sizeof CommentWork);
        d.End(0);
      } else if (e.id == platform::DLG_IDCANCEL) {
        d.End(-1);
      } else if (e.id == 4651 && e.code == platform::EN_CHANGE) {
        // The text now stands as accepted and becomes the baseline for the next update.
        DlgCtlGetText(edit, CommentLastGood, sizeof CommentLastGood);
        RecordSelection(edit, &CommentSelStart, &CommentSelEnd);
      } else if (e.id == 4651 && e.code == platform::EN_UPDATE) {
        FixGrownEdit(d, edit, CommentLastGood, CommentSelStart, CommentCheck, 0, kEditBufferSize);
      }
      return 1;
    case platform::DLG_CLOSE:
      d.End(-1);
      return 1;
    default:
      return 0;
  }
}

namespace {

void BuildComment(Dialog& d) {
  using namespace platform;
  d.title = DlgText("コメント");
  d.width = 380;
  d.height = 80;
  d.Add(4651, kDlgEdit, 10, 12, 360, 22);
  DlgControl& ok = d.Add(DLG_IDOK, kDlgButton, 206, 48, 76, 22, "OK");
  ok.isDefault = true;
  d.Add(DLG_IDCANCEL, kDlgButton, 290, 48, 76, 22, "Cancel");
  d.proc = CommentDlgProc;
}

}  // namespace

// Returns what the proc passed to End: 0 after OK, -1 after Cancel or closing. Only 0 stores the
// comment.
int32_t CommentDlgRun(int32_t entry) {
  DlgCopyText(CommentWork, sizeof CommentWork, SaveComment(entry));
  Dialog d;
  BuildComment(d);
  // The input method is the dialog's while it is open, and as it was afterwards.
  ImeDialogBegin();
  const int32_t result = platform::DialogRun(d);
  ImeDialogEnd();
  // Only this dialog's entry is released. The save/load dialog may still be open underneath with
  // entries 63-71 bound, and it refreshes through them on return; DlgCtlReset would cut it off.
  DlgCtlTable[72].dialog = nullptr;
  if (result == 0) SaveCommentSet(entry, CommentWork);
  return result;
}

namespace {

// ---- Save/load dialog ----

void SaveThumbPlace() {
  DlgCtlMove(65, 33, {0, 0, kThumbWidth, kThumbHeight});
  DlgCtlShow(67, 0);
}

// Rewrites all the captions from disk, which reads every slot, and stores 1 or 0 as each item's
// data for valid or empty. A negative entry keeps the list's current selection, or takes entry 0
// if there is none.
void SaveDlgFillList(int32_t entry) {
  for (int32_t e = 0; e < kSaveListEntries; ++e) {
    char caption[64];
    const int32_t valid = SaveSlotCaption(caption, e) == 0 ? 1 : 0;
    DlgCtlReplaceItem(63, e, caption, valid);
  }
  if (entry < 0) {
    int32_t sel = -1;
    DlgCtlGetItem(63, &sel, nullptr, 0, nullptr);
    entry = sel < 0 ? 0 : sel;
  }
  DlgCtlSelect(63, entry);
}

// Brings the title, preview and buttons in line with the mode and the given entry. An empty slot
// is no error here: its placeholder texts are shown and the picture is hidden.
void SaveDlgRefresh(Dialog& d, int32_t entry) {
  char caption[64], preview[kSavePreviewSize];
  uint8_t* thumb = Thumb.made ? Thumb.pixels : nullptr;
  const bool valid = SaveSlotInfo(caption, thumb, preview, nullptr, entry) == 0;
  const bool save = SaveDlgMode == 0;
  DlgSetText(&d, DlgText(save ? "セーブ" : "ロード"));
  DlgCtlSetText(64, caption);
  DlgCtlSetText(66, preview);
  DlgCtlEnable(67, valid);
  DlgCtlEnable(68, valid);
  DlgCtlSetText(69, DlgText(save ? "セーブ" : "ロード"));
  // Saving into an empty slot is allowed; loading needs a valid one.
  DlgCtlEnable(69, save || valid);
  // A mode missing from SaveDlgModes has its radio disabled and unchecked. That is what keeps the
  // user from switching to it, since the button handler does not test the mask.
  DlgCtlEnable(70, SaveDlgModes & 1);
  DlgCtlSetCheck(70, save && (SaveDlgModes & 1));
  DlgCtlEnable(71, (SaveDlgModes & 2) != 0);
  DlgCtlSetCheck(71, !save && (SaveDlgModes & 2));
  platform::DlgControl* pic = DlgCtlControl(65);
  if (valid && Thumb.made && pic) {
    pic->picWidth = kThumbWidth;
    pic->picHeight = kThumbHeight;
    pic->picture.resize(kThumbWidth * kThumbHeight);
    // The first stored byte of a pixel goes to the low bits and the third to bits 16-23: bytes
    // 0x10 0x20 0x30 become 0x302010.
    for (int32_t i = 0; i < kThumbWidth * kThumbHeight; ++i)
      pic->picture[i] = uint32_t(Thumb.pixels[3 * i + 2]) << 16 | uint32_t(Thumb.pixels[3 * i + 1]) << 8 |
                        Thumb.pixels[3 * i];
    DlgCtlShow(65, 1);
  } else {
    DlgCtlShow(65, 0);
  }
}

bool EntryValid(int32_t entry) {
  char caption[64];
  return SaveSlotCaption(caption, entry) == 0;
}

void SaveDlgFree() { Thumb.made = false; }

}  // namespace

// Saving, deleting and editing a comment leave the dialog open; it ends with 0 when closed, or
// with slot + 1 when a load is confirmed.
int32_t SaveDlgProc(Dialog& d, const DlgEvent& e) {
  if (e.message == platform::DLG_INITDIALOG) {
    // Must come first: the calls below reach the controls through these entries.
    for (int i = 63; i <= 71; ++i) DlgCtlBind(&d, i);
    Thumb.made = kThumbWidth > 0 && kThumbHeight > 0;
    SaveDlgEntry = 0;
    SaveThumbPlace();
    SaveDlgFillList(0);
    SaveDlgRefresh(d, SaveDlgEntry);
    DlgCenter(&d, nullptr);
    return 1;
  }
  if (e.message == platform::DLG_CLOSE) {
    SaveDlgFree();
    d.End(0);
    return 1;
  }
  if (e.message != platform::DLG_COMMAND) return 0;
  switch (e.id) {
    case 4601:
      if (e.code == platform::LBN_SELCHANGE) {
        int32_t sel = -1;
        DlgCtlGetItem(63, &sel, nullptr, 0, nullptr);
        // With no selection reported, the previous entry stays current.
        if (sel >= 0) SaveDlgEntry = sel;
        SaveDlgRefresh(d, SaveDlgEntry);
      }
      return 1;
    case 4608:
    case 4609: {
      const int32_t mode = e.id == 4608 ? 0 : 1;
      if (SaveDlgMode != mode) {
        SaveDlgMode = mode;
        SaveDlgFillList(SaveDlgEntry);
      }
      // Refreshes even if the mode did not change, which puts the radio marks back to match
      // SaveDlgMode.
      SaveDlgRefresh(d, SaveDlgEntry);
      return 1;
    }
    case 4607:
      if (SaveDlgMode == 0) {
        // The question is asked only when the slot holds data; an empty slot is written at once.
        if (EntryValid(SaveDlgEntry) &&
            platform::DialogAskYesNo(DlgText("データを上書きします。\nよろしいですか？"), DlgText("セーブ")) !=
                platform::DLG_IDYES)
          return 1;
        SaveEntryWrite(SaveDlgEntry);
        // Runs whether or not the write succeeded, since the list is read back from disk and so
        // shows what is really there.
        SaveDlgFillList(-1);
        SaveDlgRefresh(d, SaveDlgEntry);
      } else if (EntryValid(SaveDlgEntry) &&
                 platform::DialogAskYesNo(DlgText("データを読み込みます。\nよろしいですか？"), DlgText("ロード")) ==
                     platform::DLG_IDYES) {
        SaveDlgFree();
        // Adding 1 keeps 0 free for "nothing to load": entry 1 is slot 0 and gives 1, and the
        // quick slot 255 gives 256.
        d.End(SaveListToSlot(SaveDlgEntry) + 1);
      }
      return 1;
    case 4606:
      if (EntryValid(SaveDlgEntry) &&
          platform::DialogAskYesNo(DlgText("データを削除します。\nよろしいですか？"), DlgText("セーブ")) ==
              platform::DLG_IDYES) {
        SaveSlotDelete(SaveDlgEntry);
        SaveDlgFillList(-1);
        SaveDlgRefresh(d, SaveDlgEntry);
      }
      return 1;
    case 4605:
      if (EntryValid(SaveDlgEntry) && CommentDlgRun(SaveDlgEntry) == 0) {
        SaveDlgFillList(-1);
        SaveDlgRefresh(d, SaveDlgEntry);
      }
      return 1;
    case platform::DLG_IDOK:
    case platform::DLG_IDCANCEL:
      SaveDlgFree();
      d.End(0);
      return 1;
    default:
      return 0;
  }
}

namespace {

void BuildSaveDialog(Dialog& d) {
  using namespace platform;
  d.title = DlgText("セーブ");
  d.width = 560;
  d.height = 330;
  d.Add(4601, kDlgList, 8, 8, 250, 312);
  d.Add(4602, kDlgGroup, 268, 4, 284, 216);
  d.Add(4603, kDlgPicture, 280, 22, 160, 100);
  d.Add(4604, kDlgLabel, 280, 130, 264, 84);
  d.Add(4605, kDlgButton, 268, 228, 88, 22, DlgText("コメント"));
  d.Add(4606, kDlgButton, 366, 228, 88, 22, DlgText("削除"));
  // This is the default button; its caption is replaced by SaveDlgRefresh to suit the mode.
  DlgControl& act = d.Add(4607, kDlgButton, 464, 228, 88, 22, DlgText("セーブ"));
  act.isDefault = true;
  d.Add(4608, kDlgRadio, 276, 264, 80, 18, "Save");
  d.Add(4609, kDlgRadio, 366, 264, 80, 18, "Load");
  // Carries the OK id but means "back": the proc treats it like Cancel and ends with 0.
  d.Add(DLG_IDOK, kDlgButton, 464, 298, 88, 22, DlgText("戻る"));
  d.proc = SaveDlgProc;
}

}  // namespace

int32_t SaveDlgRun(int32_t modes, int32_t mode) {
  SaveDlgModes = modes;
  SaveDlgMode = mode;
  Dialog d;
  BuildSaveDialog(d);
  const int32_t result = platform::DialogRun(d);
  // The table entries point at the local Dialog, so they are cleared before it is destroyed.
  DlgCtlReset();
  SaveDlgFree();
  return result;
}

int32_t SaveDlgInit() { return 0; }

namespace {

// Leaves full screen around a dialog, as the sheet does; back afterwards.
template <class Run>
int32_t OutOfFullScreen(Run run) {
  DlgTakeBackdrop();
  if (!FullScreenFlag) {
    const int32_t result = run();
    DlgAfterModal();
    return result;
  }
  IGblFlgOff(21);
  WndToWindowed();
  DlgPumpMessages();
  const int32_t result = run();
  IGblFlgOn(21);
  WndToFullScreen();
  DlgPumpMessages();
  DlgAfterModal();
  return result;
}

}  // namespace

int32_t SaveDlgOpen(int32_t modes, int32_t mode) {
  return OutOfFullScreen([&] { return SaveDlgRun(modes, mode); });
}

// ---- Name-entry dialog ----

namespace {
constexpr int32_t kNameEdit[2] = {74, 76};  // table entries of the surname and given-name edits
// Gives the index into Names and kNameEdit, or -1 for other controls, which callers must test
// before indexing.
int32_t FieldOf(int32_t id) { return id == 4702 ? 0 : id == 4704 ? 1 : -1; }
}  // namespace

int32_t NameDlgProc(Dialog& d, const DlgEvent& e) {
  switch (e.message) {
    case platform::DLG_INITDIALOG:
      for (int i = 73; i <= 78; ++i) DlgCtlBind(&d, i);
      NameShowPreview();
      for (int f = 0; f < 2; ++f) {
        DlgCtlSetText(kNameEdit[f], Names[f].buffer);
        DlgCopyText(Names[f].lastGood, kNameBufferSize, Names[f].buffer);
        RecordSelection(kNameEdit[f], &Names[f].selStart, &Names[f].selEnd);
      }
      NameDlgSetup();
      d.Focus(4702);
      DlgCenter(&d, nullptr);
      return 1;
    case platform::DLG_KEYDOWN:
    case platform::DLG_CHAR: {
      const int32_t f = FieldOf(e.id);
      if (f < 0) return 0;
      RecordSelection(kNameEdit[f], &Names[f].selStart, &Names[f].selEnd);
      return e.message == platform::DLG_CHAR ? CharWouldFail(d, e, NameCheck, f) : 0;
    }
    case platform::DLG_COMMAND: {
      if (e.id == platform::DLG_IDOK) {
        // Both edits are read again here, so the buffers are current even if an edit never lost
        // the focus.
        for (int f = 0; f < 2; ++f) DlgCtlGetText(kNameEdit[f], Names[f].buffer, kNameBufferSize);
        d.End(0);
        return 1;
      }
      if (e.id == platform::DLG_IDCANCEL) {
        d.End(-1);
        return 1;
      }
      const int32_t f = FieldOf(e.id);
      if (f < 0) return 0;
      const int32_t index = kNameEdit[f];
      if (e.code == platform::EN_KILLFOCUS) {
        char now[kNameBufferSize];
        DlgCtlGetText(index, now, sizeof now);
        // An edit left empty is given the default name at once; the CharWouldFail and EN_UPDATE
        // checks would not catch this, as NameCheck accepts empty text.
        if (!now[0]) {
          NameDefault(f, now);
          DlgCtlSetText(index, now);
        } else {
          DlgCopyText(Names[f].buffer, kNameBufferSize, now);
        }
      } else if (e.code == platform::EN_CHANGE) {
        DlgCtlGetText(index, Names[f].lastGood, kNameBufferSize);
        RecordSelection(index, &Names[f].selStart, &Names[f].selEnd);
      } else if (e.code == platform::EN_UPDATE) {
        FixGrownEdit(d, index, Names[f].lastGood, Names[f].selStart, NameCheck, f, kNameBufferSize);
      }
      return 1;
    }
    case platform::DLG_CLOSE:
      d.End(-1);
      return 1;
    default:
      return 0;
  }
}

namespace {

void BuildNameDialog(Dialog& d) {
  using namespace platform;
  d.title = DlgText("名前変更");
  d.width = 360;
  d.height = 100;
  d.Add(4701, kDlgLabel, 14, 18, 30, 14);
  // The limit of 31 leaves room for the terminator in the 32-byte name buffers. The tighter
  // 12-byte rule is enforced by NameCheck.
  d.Add(4702, kDlgEdit, 44, 14, 120, 22).limit = kNameBufferSize - 1;
  d.Add(4703, kDlgLabel, 184, 18, 30, 14);
  d.Add(4704, kDlgEdit, 214, 14, 120, 22).limit = kNameBufferSize - 1;
  d.Add(4705, kDlgLabel, 14, 48, 40, 14);
  d.Add(4706, kDlgEdit, 60, 44, 200, 22).limit = kNameBufferSize - 1;
  DlgControl& ok = d.Add(DLG_IDOK, kDlgButton, 190, 70, 76, 22, "OK");
  ok.isDefault = true;
  d.Add(DLG_IDCANCEL, kDlgButton, 274, 70, 76, 22, "Cancel");
  d.proc = NameDlgProc;
}

}  // namespace

// Names reach the registers only when the result is 0; any other result leaves them as they were.
int32_t NameDlgRun(int32_t a, int32_t b) {
  NameArgs[0] = a;
  NameArgs[1] = b;
  Dialog d;
  BuildNameDialog(d);
  ImeDialogBegin();
  const int32_t result = platform::DialogRun(d);
  ImeDialogEnd();
  DlgCtlReset();
  if (result != 0) return -1;
  for (int f = 0; f < 2; ++f) {
    // Covers an edit that was still empty when OK read it, so an empty name is not stored.
    if (!Names[f].buffer[0]) NameDefault(f, Names[f].buffer);
    NameStore(f, Names[f].buffer);
  }
  return 0;
}

int32_t NameDlgOpen(int32_t a, int32_t b) {
  return OutOfFullScreen([&] { return NameDlgRun(a, b); });
}

// The comment edit's last good text and selection are not cleared here; DLG_INITDIALOG sets them
// when that dialog opens.
void SaveDlgReset() {
  SaveDlgMode = 0;
  SaveDlgModes = 3;
  SaveDlgEntry = 0;
  std::memset(Comments, 0, sizeof Comments);
  std::memset(CommentWork, 0, sizeof CommentWork);
  std::memset(Names, 0, sizeof Names);
  Thumb.made = false;
  DlgCtlReset();
}
