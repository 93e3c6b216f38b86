// The system's dialogs and common controls, as this program draws them
// itself: a retained model of each dialog's controls, the property sheet
// with its pages, the Yes/No box, and the modal loop that runs them.
//
// A dialog's procedure sees the messages of the system's own dialogs in the
// same order (WM_INITDIALOG, WM_COMMAND with the control's id and its
// notification code, WM_HSCROLL of a trackbar, WM_NOTIFY of a sheet's page,
// WM_CHAR of a subclassed edit before the character goes in, WM_CLOSE).
//
// Who runs a modal dialog is the installed DialogHost: the loop host pumps
// the window and the input source every 16 ms and draws the dialog over the
// page it was given; tests install a ScriptedDialogHost that plays a list
// of steps on the same model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Control kinds (the numbers of the engine's control table).
enum DlgKind : int32_t {
  kDlgLabel = 0,
  kDlgPicture = 1,
  kDlgGroup = 2,
  kDlgButton = 3,
  kDlgRadio = 4,
  kDlgCheck = 5,
  kDlgTrackbar = 8,
  kDlgList = 11,
  kDlgCombo = 12,
  kDlgEdit = 13,
};

// Messages a procedure receives.
constexpr uint32_t DLG_CLOSE = 0x0010;       // the close box / Alt+F4
constexpr uint32_t DLG_NOTIFY = 0x004E;      // a sheet notification to a page: code is PSN_*
constexpr uint32_t DLG_KEYDOWN = 0x0100;    // a key or click reaches a subclassed edit: id (before it acts)
constexpr uint32_t DLG_CHAR = 0x0102;        // a character typed into a subclassed edit: ch; 1 swallows it
constexpr uint32_t DLG_INITDIALOG = 0x0110;
constexpr uint32_t DLG_COMMAND = 0x0111;     // id and code
constexpr uint32_t DLG_HSCROLL = 0x0114;     // a trackbar moved: id

// Notification codes of DLG_COMMAND.
constexpr int32_t BN_CLICKED = 0;
constexpr int32_t LBN_SELCHANGE = 1;
constexpr int32_t CBN_SELCHANGE = 1;
constexpr int32_t EN_KILLFOCUS = 0x0200;
constexpr int32_t EN_CHANGE = 0x0300;
constexpr int32_t EN_UPDATE = 0x0400;
// Sheet notifications.
constexpr int32_t PSN_SETACTIVE = -200;
constexpr int32_t PSN_APPLY = -202;
constexpr int32_t PSN_RESET = -203;

// The standard button ids.
constexpr int32_t DLG_IDOK = 1;
constexpr int32_t DLG_IDCANCEL = 2;
constexpr int32_t DLG_IDYES = 6;
constexpr int32_t DLG_IDNO = 7;

struct DlgItem {
  std::string text;  // Shift-JIS
  int32_t data = 0;
};

struct DlgControl {
  int32_t id = 0;
  int32_t kind = kDlgLabel;
  int32_t x = 0, y = 0, w = 0, h = 0;  // in the dialog's client area
  std::string text;                     // Shift-JIS
  bool visible = true;
  bool enabled = true;
  bool isDefault = false;  // the button Enter presses
  int32_t checked = 0;     // radios and check boxes
  int32_t rangeMin = 0, rangeMax = 100, tick = 1, pos = 0;  // trackbars
  std::vector<DlgItem> items;  // lists and combo boxes
  int32_t selection = -1;
  int32_t selStart = 0, selEnd = 0;  // edits: the selection in bytes
  int32_t limit = 0;                 // edits: most bytes the control holds (0 = no limit)
  // Pictures: 32-bit pixels 0x00RRGGBB, picWidth x picHeight, top-down.
  std::vector<uint32_t> picture;
  int32_t picWidth = 0, picHeight = 0;
  // Edits: the word being composed through the input method, shown in place
  // of the selection (Shift-JIS; its caret and the clause being converted in
  // bytes from its start). Empty while nothing is composed.
  std::string composition;
  int32_t compositionCaret = 0, targetStart = 0, targetLength = 0;
};

struct DlgEvent {
  uint32_t message = 0;
  int32_t id = 0;
  int32_t code = 0;
  uint32_t ch = 0;  // DLG_CHAR: one character, its Shift-JIS bytes (first byte in the low bits)
};

class Dialog;
using DlgProc = std::function<int32_t(Dialog& dialog, const DlgEvent& event)>;

class Dialog {
 public:
  std::string title;     // Shift-JIS
  int32_t width = 0, height = 0;
  int32_t x = -1, y = -1;  // on the screen; -1 centres
  std::vector<DlgControl> controls;
  DlgProc proc;
  Dialog* sheet = nullptr;  // a page's sheet frame

  DlgControl* Find(int32_t id);
  DlgControl& Add(int32_t id, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& text = {});
  int32_t Send(const DlgEvent& event);  // to the procedure; 0 when there is none
  void End(int32_t result);             // EndDialog
  bool Ended() const { return ended_; }
  int32_t Result() const { return result_; }
  void Restart() { ended_ = false; result_ = 0; }

  // What a player does, as the system's controls report it.
  void Click(int32_t id);                     // buttons, radios (the group's others cleared), check boxes
  void SetTrack(int32_t id, int32_t pos);     // trackbar moved to pos (clamped), DLG_HSCROLL
  void Choose(int32_t id, int32_t index);     // list or combo selection, *_SELCHANGE
  void Type(int32_t id, const std::string& sjis);   // characters one by one, each through DLG_CHAR
  void Paste(int32_t id, const std::string& sjis);  // inserted at once at the selection
  void Backspace(int32_t id);
  void SelectText(int32_t id, int32_t start, int32_t end);
  void Focus(int32_t id);  // moves the focus; an edit that loses it reports EN_KILLFOCUS

  int32_t focus = -1;  // index into controls
  bool changed = false;  // a page told its sheet it changed
  bool inputMethod = false;  // while it runs modally: the input method follows its focus

 private:
  void Insert(DlgControl& c, const std::string& sjis);
  bool ended_ = false;
  int32_t result_ = 0;
};

// A property sheet: pages built on first show, OK and Cancel.
struct SheetPage {
  std::string title;
  std::function<void(Dialog& page)> build;  // adds the page's controls and its procedure
};

class PropertySheet {
 public:
  std::string title;
  std::vector<SheetPage> pages;
  int32_t start = 0;
  int32_t width = 420, height = 360;

  // The frame the host shows: tabs, the active page's controls, OK and Cancel.
  Dialog frame;
  std::vector<Dialog> built;       // one per page; a page is built when first shown
  std::vector<bool> created;
  int32_t active = -1;

  void Begin();               // builds and activates the start page
  void Activate(int32_t page);
  void Ok();                  // PSN_APPLY to every built page, the sheet ends with 1
  void Cancel();              // PSN_RESET to every built page, the sheet ends with 0
  Dialog& Page() { return built[active]; }
  bool Ended() const { return frame.Ended(); }
};

// Runs a dialog or sheet until it ends.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // The dialog has been sent DLG_INITDIALOG; returns its result.
  virtual int32_t RunDialog(Dialog& dialog) = 0;
  // The sheet has begun (its start page is built and active); returns its result.
  virtual int32_t RunSheet(PropertySheet& sheet) = 0;
};

DialogHost& GetDialogHost();
void SetDialogHost(DialogHost* host);  // nullptr restores the loop host

// The page the loop host draws dialogs over: 800 x 600 words 0x00RRGGBB.
void DialogSetBackdrop(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords);

// A modal dialog: sends DLG_INITDIALOG, then runs it with the installed host.
int32_t DialogRun(Dialog& dialog);
// A modal sheet with the installed host.
int32_t SheetRun(PropertySheet& sheet);
// A Yes/No box drawn like the dialogs; DLG_IDYES or DLG_IDNO.
int32_t DialogAskYesNo(const std::string& text, const std::string& caption);

// The system's input method (platform/text_input.h) in a running dialog: it
// is switched on (enabled and open) only while a usable edit has the focus,
// and off when the focus leaves (a word still being composed is dropped) and
// when the dialog ends, which gives back the state it found. Changes are not
// posted to the main window meanwhile: the dialog reads the context itself.
// DialogTakeText shows the word being composed in the focused edit and
// types what was committed into it, character by character through DLG_CHAR
// like typed keys, in Shift-JIS; a character with no CP932 form is refused.
// While the input method is on, keys type nothing themselves (it delivers
// the text), and while a word is being composed every key is its.
void DialogSyncTextInput(Dialog& dialog);
void DialogTakeText(Dialog& dialog);

// Each step of the loop host asks this first; false ends the dialog as Cancel
// (headless runs end a dialog that outlasts the run's frames).
using DialogStepHook = std::function<bool()>;
void SetDialogStepHook(DialogStepHook hook);

// Drives the dialogs of a test: every modal dialog, sheet and Yes/No box
// runs the next steps of the list until it ends; a modal that has no steps
// left is cancelled. After each step of a dialog its focused edit takes what
// the input method has for it (DialogTakeText).
class ScriptedDialogHost final : public DialogHost {
 public:
  using DialogStep = std::function<void(Dialog&)>;
  using SheetStep = std::function<void(PropertySheet&)>;
  struct Step {
    DialogStep dialog;
    SheetStep sheet;
  };
  std::vector<Step> steps;
  size_t next = 0;
  std::vector<std::string> shown;  // titles of the modals run, in order

  void OnDialog(DialogStep step) { steps.push_back({std::move(step), nullptr}); }
  void OnSheet(SheetStep step) { steps.push_back({nullptr, std::move(step)}); }
  int32_t RunDialog(Dialog& dialog) override;
  int32_t RunSheet(PropertySheet& sheet) override;
};

// The loop host's pieces, for tests of the drawing and the keys.
// Draws the dialog (or the sheet's frame with its page) over the backdrop.
void DialogDraw(Dialog& dialog, uint32_t* pixels, int32_t width, int32_t height);
void SheetDraw(PropertySheet& sheet, uint32_t* pixels, int32_t width, int32_t height);
// One key (the engine's scan codes) to a dialog: Tab, Shift+Tab, arrows,
// Space, Enter (the default button), Escape (Cancel), typing into edits.
void DialogKey(Dialog& dialog, uint8_t scan, bool shift);
void SheetKey(PropertySheet& sheet, uint8_t scan, bool shift);
// A left click at a screen position.
void DialogMouse(Dialog& dialog, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);
void SheetMouse(PropertySheet& sheet, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);

}  // namespace platform
