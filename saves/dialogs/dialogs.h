// The settings sheet, the save/load list and the name-entry dialog.
#pragma once

#include <cstdint>

namespace platform { class Dialog; struct DlgEvent; }

int32_t CfgDlgInit();                          // prepares the settings sheet; 0
int32_t SaveDlgInit();                         // prepares the save/load and name dialogs; 0
int32_t CfgDlgOpen(int32_t pageMask, int32_t startPage);  // the sheet's result
int32_t CfgSheetOpen(int32_t pageMask, int32_t startPage); // 0, or -1 with no page
int32_t SaveDlgOpen(int32_t flags, int32_t mode);         // slot + 1 to load, else 0
int32_t NameDlgOpen(int32_t a, int32_t b);                // 0 after OK, -1 after Cancel

// ---- Settings sheet ----
constexpr int kCfgBlockWords = 16;

// One page's settings as a 16-word block: Get from the global data, Default
// from the scripts' defaults, Apply back (live), Read from the page's
// controls, Show into them, Init the controls, Changed the change test.
int32_t CfgGenGet(int32_t unused, int32_t* block);
int32_t CfgMsgGet(int32_t unused, int32_t* block);
int32_t CfgSndGet(int32_t unused, int32_t* block);
int32_t CfgEtcGet(int32_t unused, int32_t* block);
int32_t CfgGenApply(int32_t unused, const int32_t* block);
int32_t CfgMsgApply(int32_t unused, const int32_t* block);
int32_t CfgSndApply(int32_t unused, const int32_t* block);
int32_t CfgEtcApply(int32_t unused, const int32_t* block);
void CfgGenDefault(int32_t* block);
void CfgMsgDefault(int32_t* block);
void CfgSndDefault(int32_t* block);
void CfgEtcDefault(int32_t* block);
void CfgGenRead(int32_t* block);
void CfgMsgRead(int32_t* block);
void CfgSndRead(int32_t* block);
void CfgEtcRead(int32_t* block);
void CfgGenShow(const int32_t* block);
void CfgMsgShow(const int32_t* block);
void CfgSndShow(const int32_t* block);
void CfgEtcShow(const int32_t* block);
void CfgGenInit();
void CfgMsgInit();
void CfgSndInit();
void CfgEtcInit();
int32_t CfgGenChanged();  // 1 when the controls changed the page's block
int32_t CfgMsgChanged();
int32_t CfgSndChanged();
int32_t CfgEtcChanged();
int32_t CfgPageGeneralProc(platform::Dialog& page, const platform::DlgEvent& event);
int32_t CfgPageMessageProc(platform::Dialog& page, const platform::DlgEvent& event);
int32_t CfgPageSoundProc(platform::Dialog& page, const platform::DlgEvent& event);
int32_t CfgPageOtherProc(platform::Dialog& page, const platform::DlgEvent& event);

extern int32_t CfgLastPage;      // the page last shown, 0-3
extern int32_t CfgWindowMode;    // the window-mode copy the General page edits (1 = full screen)
extern int32_t CfgEtcWords[3];   // the Other page's own options

// The families the Message page offers: 1 when family f (0-2) can be used.
int32_t CfgFontFamilyUsable(int32_t family);

void CfgSheetReset();  // page state, Other words, window-mode copy (tests)

// ---- Save/load list, comments, names ----
constexpr int kSaveListEntries = 51;
constexpr int kSaveCommentSize = 256;
constexpr int kNameBufferSize = 32;
constexpr int kSavePreviewSize = 1024;

int32_t SaveListToSlot(int32_t entry);                 // 0 -> quick slot 255, n -> n - 1
int32_t SaveSlotCaption(char* out, int32_t entry);     // 0 valid, -1 otherwise; out holds 64 bytes
// Caption (64 bytes), thumbnail (120 x 90 x 3) or null, preview text (kSavePreviewSize bytes),
// comment (256 bytes) or null; 0 valid, -1 otherwise.
int32_t SaveSlotInfo(char* caption, uint8_t* thumbnail, char* preview, char* comment, int32_t entry);
int32_t SaveEntryWrite(int32_t entry);                 // the current page into the entry's slot; 0 or -1
int32_t SaveSlotDelete(int32_t entry);                 // 1 when deleted
int32_t SaveCommentCheck(const char* text);            // 0 valid, -1 otherwise
void SaveCommentSet(int32_t entry, const char* text);
const char* SaveComment(int32_t entry);
int32_t NameCheck(int32_t field, const char* text);    // 0 valid, -1 otherwise
void NameStore(int32_t field, const char* text);       // 0 surname, 1 and 2 given name
void NameDefault(int32_t field, char* out);            // out holds 32 bytes
void NameShowPreview();
void NameDlgSetup();
int32_t SaveDlgRun(int32_t modes, int32_t mode);
int32_t CommentDlgRun(int32_t entry);  // the comment dialog over the entry's comment, kept on OK; 0 or -1
int32_t NameDlgRun(int32_t a, int32_t b);
int32_t SaveDlgProc(platform::Dialog& dialog, const platform::DlgEvent& event);
int32_t CommentDlgProc(platform::Dialog& dialog, const platform::DlgEvent& event);
int32_t NameDlgProc(platform::Dialog& dialog, const platform::DlgEvent& event);

// The text an edit holds after an update that grew it by some bytes: the
// new bytes at `start` are kept character by character while the whole
// still passes the check; the caret goes after what was kept.
struct EditFix {
  char text[1024];
  int32_t caret;
};
void DlgEditRebuild(const char* now, int32_t start, int32_t grown, int32_t (*check)(int32_t, const char*),
                    int32_t field, EditFix* out);

extern int32_t SaveDlgMode;      // 0 save, 1 load
extern int32_t SaveDlgModes;     // bit 0 save allowed, bit 1 load allowed
extern int32_t SaveDlgEntry;     // the selected list entry
void SaveDlgReset();  // modes, comments and name buffers (tests)
