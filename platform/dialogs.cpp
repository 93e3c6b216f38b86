/*
 * Runs modal dialogs and property sheets drawn in software. A Dialog holds a flat vector of
 * controls; its operations change one control, then tell the dialog's procedure through Send, and
 * the drawing code paints the same fields into a pixel buffer. DialogRun and SheetRun prepare the
 * input method and the model, then pass it to the installed host. The loop host turns keys and
 * mouse presses into those operations until End is called, while the scripted host runs prepared
 * steps. A procedure may change the controls during Send, so operations that go on afterwards look
 * their control up again by id.
 */
#include "platform/dialogs.h"

#include <algorithm>
#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/input.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"
#include "platform/text_input.h"
#include "platform/window.h"

namespace platform {

// ---- The model ----

DlgControl* Dialog::Find(int32_t id) {
  // The first match in control order wins. The pointer goes into the vector, so it must not be
  // kept across an Add or a Send.
  for (DlgControl& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// The reference returned is good only until the next Add, which may move the whole vector. Set
// extra fields such as isDefault through it at once.
DlgControl& Dialog::Add(int32_t id, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& text) {
  DlgControl c;
  c.id = id;
  c.kind = kind;
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.text = text;
  controls.push_back(std::move(c));
  return controls.back();
}

// Without a procedure the answer is 0, which Type reads as "not swallowed", so a dialog with no
// procedure still accepts text.
int32_t Dialog::Send(const DlgEvent& event) { return proc ? proc(*this, event) : 0; }

// Only records the result; nothing is torn down here. The procedure runs on after calling it, the
// host notices at its next check of Ended, and a second call replaces the result.
void Dialog::End(int32_t result) {
  ended_ = true;
  result_ = result;
}

namespace {

bool Usable(const DlgControl& c) { return c.visible && c.enabled; }

// The focus is an index into controls, not an id, and -1 when nothing has it. The upper bound
// check covers a vector that has become shorter since the index was set.
DlgControl* Focused(Dialog& d) {
  return d.focus >= 0 && d.focus < static_cast<int32_t>(d.controls.size()) ? &d.controls[d.focus] : nullptr;
}

// The edit that takes text: the focused one, when it can be used.
DlgControl* TextEdit(Dialog& d) {
  DlgControl* c = Focused(d);
  return c && c->kind == kDlgEdit && Usable(*c) ? c : nullptr;
}

// While the input method is on for the dialog, it delivers the text.
bool InputMethodTypes(Dialog& d) { return d.inputMethod && TextEdit(d) && GetTextInput().Active(); }

// The radios of c's group: the run of radios around it in control order.
void ClearGroup(Dialog& d, const DlgControl& c) {
  // c must be an element of d.controls, as it is found by address. A control of another kind ends
  // the group: with radio, radio, label, radio, a click on the second clears the first and stops
  // at the label, leaving the fourth alone. c itself is not cleared; Click checks it afterwards.
  auto it = std::find_if(d.controls.begin(), d.controls.end(), [&](const DlgControl& o) { return &o == &c; });
  for (auto b = it; b != d.controls.begin() && (b - 1)->kind == kDlgRadio;) (--b)->checked = 0;
  for (auto f = it + 1; f != d.controls.end() && f->kind == kDlgRadio; ++f) f->checked = 0;
}

}  // namespace

// Keys and mouse both come through here. The new checked state is stored before the message goes
// out, so the procedure already reads the new value. Hidden or disabled controls, and kinds that
// do not click, are ignored without a message.
void Dialog::Click(int32_t id) {
  DlgControl* c = Find(id);
  if (!c || !Usable(*c)) return;
  if (c->kind == kDlgRadio) {
    ClearGroup(*this, *c);
    c->checked = 1;
  } else if (c->kind == kDlgCheck) {
    c->checked = c->checked ? 0 : 1;
  } else if (c->kind != kDlgButton) {
    return;
  }
  Send({DLG_COMMAND, id, BN_CLICKED, 0});
}

void Dialog::SetTrack(int32_t id, int32_t pos) {
  DlgControl* c = Find(id);
  if (!c || !Usable(*c) || c->kind != kDlgTrackbar) return;
  // std::clamp needs an upper bound no lower than the lower one, which the inner max ensures: with
  // rangeMin 5 and rangeMax 0 each position becomes 5. The message follows even if the position
  // did not change.
  c->pos = std::clamp(pos, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
  Send({DLG_HSCROLL, id, 0, 0});
}

void Dialog::Choose(int32_t id, int32_t index) {
  DlgControl* c = Find(id);
  if (!c || !Usable(*c) || (c->kind != kDlgList && c->kind != kDlgCombo)) return;
  // An index outside the list is refused, not clamped, so a click below the last item changes
  // nothing and sends nothing. Choosing the item already selected still sends the message.
  if (index < 0 || index >= static_cast<int32_t>(c->items.size())) return;
  c->selection = index;
  Send({DLG_COMMAND, id, c->kind == kDlgList ? LBN_SELCHANGE : CBN_SELCHANGE, 0});
}

// Replaces the selection, or inserts at the caret when it is empty. The two ends are byte offsets
// in either order: in "abcd" with selStart 3 and selEnd 1, inserting "X" gives a = 1, b = 3, the
// text "aXd" and the caret at 2.
void Dialog::Insert(DlgControl& c, const std::string& sjis) {
  const int32_t size = static_cast<int32_t>(c.text.size());
  const int32_t a = std::clamp(std::min(c.selStart, c.selEnd), 0, size);
  const int32_t b = std::clamp(std::max(c.selStart, c.selEnd), 0, size);
  std::string text = c.text.substr(0, a) + sjis + c.text.substr(b);
  // The limit counts bytes of the finished text, and 0 means no limit. Text that does not fit is
  // refused whole, so a double-byte character is never cut in half, and no message is sent.
  if (c.limit > 0 && static_cast<int32_t>(text.size()) > c.limit) return;  // the control refuses it
  c.text = std::move(text);
  c.selStart = c.selEnd = a + static_cast<int32_t>(sjis.size());
  const int32_t id = c.id;  // the procedure may rebuild the controls' text
  Send({DLG_COMMAND, id, EN_UPDATE, 0});
  Send({DLG_COMMAND, id, EN_CHANGE, 0});
}

// Sends each character through key-down, DLG_CHAR and Insert in turn. The procedure may remove or
// disable the edit at each message, hence the repeated Find; once the edit is gone or unusable the
// rest of the string is dropped.
void Dialog::Type(int32_t id, const std::string& sjis) {
  for (size_t i = 0; i < sjis.size();) {
    DlgControl* c = Find(id);
    if (!c || !Usable(*c) || c->kind != kDlgEdit) return;
    Send({DLG_KEYDOWN, id, 0, 0});
    c = Find(id);
    if (!c) return;
    // At least one byte is taken, so the loop advances even if the length comes back as 0. substr
    // may return fewer than n bytes at the end of the string, which is why i moves by ch.size().
    const int n = std::max(1, Cp932CharLength(reinterpret_cast<const uint8_t*>(sjis.data() + i)));
    const std::string ch = sjis.substr(i, n);
    i += ch.size();
    // The first byte goes in the low half and the second in the high half: 0x82 0xA0 arrives at
    // the procedure as 0xA082.
    uint32_t code = static_cast<uint8_t>(ch[0]);
    if (ch.size() > 1) code |= static_cast<uint32_t>(static_cast<uint8_t>(ch[1])) << 8;
    if (Send({DLG_CHAR, id, 0, code}) != 0) continue;  // swallowed
    c = Find(id);
    if (c) Insert(*c, ch);
  }
}

// The string goes in as one piece with no DLG_CHAR, so the procedure cannot filter single
// characters, and the limit accepts or refuses all of it.
void Dialog::Paste(int32_t id, const std::string& sjis) {
  DlgControl* c = Find(id);
  if (!c || !Usable(*c) || c->kind != kDlgEdit) return;
  Send({DLG_KEYDOWN, id, 0, 0});
  if ((c = Find(id))) Insert(*c, sjis);
}

void Dialog::Backspace(int32_t id) {
  DlgControl* c = Find(id);
  if (!c || !Usable(*c) || c->kind != kDlgEdit) return;
  Send({DLG_KEYDOWN, id, 0, 0});
  if (!(c = Find(id))) return;
  const int32_t size = static_cast<int32_t>(c->text.size());
  int32_t a = std::clamp(std::min(c->selStart, c->selEnd), 0, size);
  int32_t b = std::clamp(std::max(c->selStart, c->selEnd), 0, size);
  if (a == b) {
    // At the start of the text there is nothing to erase. The procedure has had its key-down by
    // now, but gets no update or change message.
    if (a == 0) return;
    // The character before the caret, found by walking from the start.
    int32_t p = 0, prev = 0;
    // A trail byte can have the same value as a lead byte, so stepping back from the caret would
    // be ambiguous. For 0x82 0xA0 0x41 and a caret at 3, p goes 0, 2, 3 and prev ends at 2, so one
    // byte is erased; with the caret at 2, prev stays 0 and both bytes go.
    while (p < a) {
      prev = p;
      p += std::max(1, Cp932CharLength(reinterpret_cast<const uint8_t*>(c->text.data() + p)));
    }
    a = prev;
  }
  c->text.erase(a, b - a);
  c->selStart = c->selEnd = a;
  Send({DLG_COMMAND, id, EN_UPDATE, 0});
  Send({DLG_COMMAND, id, EN_CHANGE, 0});
}

// Offsets are bytes; a negative end means the end of the text, and equal ends just place the
// caret, which is drawn at selEnd. It does not need the edit to be visible or enabled.
void Dialog::SelectText(int32_t id, int32_t start, int32_t end) {
  DlgControl* c = Find(id);
  if (!c || c->kind != kDlgEdit) return;
  const int32_t size = static_cast<int32_t>(c->text.size());
  c->selStart = std::clamp(start, 0, size);
  c->selEnd = std::clamp(end < 0 ? size : end, 0, size);
  Send({DLG_KEYDOWN, id, 0, 0});  // the click that made the selection
}

void Dialog::Focus(int32_t id) {
  int32_t to = -1;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].id == id) to = static_cast<int32_t>(i);
  // Focusing the same control again must not resend EN_KILLFOCUS or move the caret. An id that is
  // not found gives -1 and takes the focus away.
  if (to == focus) return;
  const int32_t from = focus;
  // Set before EN_KILLFOCUS goes out, so the procedure sees the new focus. It may also change the
  // controls, so the index is checked again below.
  focus = to;
  if (from >= 0 && from < static_cast<int32_t>(controls.size()) && controls[from].kind == kDlgEdit) {
    // A word still being composed goes with the focus; the next edit starts afresh.
    controls[from].composition.clear();
    if (inputMethod && !GetTextInput().Composition().text.empty()) GetTextInput().CancelComposition();
    Send({DLG_COMMAND, controls[from].id, EN_KILLFOCUS, 0});
  }
  if (to >= 0 && to < static_cast<int32_t>(controls.size()) && controls[to].kind == kDlgEdit) {
    DlgControl& c = controls[to];
    // An edit that gains the focus has its caret at the end and nothing selected.
    c.selStart = c.selEnd = static_cast<int32_t>(c.text.size());
  }
  // Last, so that the input method follows the focus as the procedure left it.
  DialogSyncTextInput(*this);
}

// ---- The input method ----

void DialogSyncTextInput(Dialog& dialog) {
  // Brings the input method into line with the focus: on and open over a usable edit, closed
  // elsewhere. Each setter is called only when the state differs, so this can run on every step of
  // the loop.
  if (!dialog.inputMethod) return;
  TextInput& input = GetTextInput();
  if (TextEdit(dialog)) {
    if (!input.Enabled()) input.SetEnabled(true);
    if (!input.Open()) input.SetOpen(true);
    return;
  }
  if (input.Open()) input.SetOpen(false);
  for (DlgControl& c : dialog.controls) c.composition.clear();
}

void DialogTakeText(Dialog& dialog) {
  DialogSyncTextInput(dialog);
  if (!InputMethodTypes(dialog)) return;
  TextInput& input = GetTextInput();
  // Kept as an id because typing below runs the procedure, which may move the focus. The committed
  // text still goes to the edit it was meant for.
  const int32_t id = TextEdit(dialog)->id;
  const std::string committed = input.TakeCommitted();
  if (!committed.empty()) TextEdit(dialog)->composition.clear();
  for (int32_t i = 0, n = Utf8Length(committed); i < n; ++i) {
    const size_t from = Utf8Offset(committed, i);
    std::string sjis;
    // Characters are converted one at a time, so one without a Shift-JIS form is left out and its
    // neighbours still go in.
    if (!Utf8ToSjis(committed.substr(from, Utf8Offset(committed, i + 1) - from), &sjis) || sjis.empty()) continue;
    dialog.Type(id, sjis);
  }
  // The procedure may have moved the focus or ended the dialog.
  DlgControl* c = TextEdit(dialog);
  if (!c || c->id != id || dialog.Ended()) return;
  const TextComposition& word = input.Composition();
  std::string shown;
  int32_t caret = 0, targetStart = 0, targetEnd = 0;
  const int32_t chars = Utf8Length(word.text);
  // Turns the character positions of the UTF-8 word into byte offsets of its Shift-JIS form. The
  // loop includes i == chars so that a position at the very end is caught. For three double-byte
  // characters with cursor 2, target start 1 and target length 2, the caret is 4, the target
  // starts at 2 and ends at 6, and its length is 4.
  for (int32_t i = 0; i <= chars; ++i) {
    const int32_t at = static_cast<int32_t>(shown.size());
    if (i == word.cursor) caret = at;
    if (i == word.target_start) targetStart = at;
    if (i == word.target_start + word.target_length) targetEnd = at;
    if (i == chars) break;
    const size_t from = Utf8Offset(word.text, i);
    std::string sjis;
    if (Utf8ToSjis(word.text.substr(from, Utf8Offset(word.text, i + 1) - from), &sjis)) shown += sjis;
  }
  c->composition = shown;
  c->compositionCaret = std::min(caret, static_cast<int32_t>(shown.size()));
  c->targetStart = word.target_length > 0 ? targetStart : 0;
  c->targetLength = word.target_length > 0 ? std::max(0, targetEnd - targetStart) : 0;
}

// ---- The sheet ----

namespace {
// Tab i of the frame has the id kTabId + i, and SheetMouse gets the page back by subtracting.
// Other ids in the frame must stay out of that range.
constexpr int32_t kTabId = 0x3020;
constexpr int32_t kPageLeft = 8, kPageTop = 30;
}  // namespace

// Starts afresh: the frame is rebuilt and each page becomes an empty Dialog until it is first
// shown. Pages keep a pointer to frame, so the sheet must not move while it runs.
void PropertySheet::Begin() {
  frame = Dialog{};
  frame.title = title;
  frame.width = width;
  frame.height = height;
  built.assign(pages.size(), Dialog{});
  created.assign(pages.size(), false);
  active = -1;
  int32_t x = 6;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Seven pixels a byte plus 12, but at least 48: a 4-byte title gives 40 and so gets 48, an
    // 8-byte title gets 68.
    const int32_t w = std::max<int32_t>(48, static_cast<int32_t>(pages[i].title.size()) * 7 + 12);
    frame.Add(kTabId + static_cast<int32_t>(i), kDlgButton, x, 6, w, 20, pages[i].title);
    x += w + 2;
  }
  DlgControl& ok = frame.Add(DLG_IDOK, kDlgButton, width - 170, height - 30, 76, 22, "OK");
  ok.isDefault = true;
  frame.Add(DLG_IDCANCEL, kDlgButton, width - 86, height - 30, 76, 22, "Cancel");
  Activate(start);
}

void PropertySheet::Activate(int32_t page) {
  if (pages.empty()) return;
  page = std::clamp(page, 0, static_cast<int32_t>(pages.size()) - 1);
  if (!created[page]) {
    // Marked before the build and the first message, so an Activate of this same page from its
    // procedure would not build it twice.
    created[page] = true;
    Dialog& d = built[page];
    d.sheet = &frame;
    d.width = width - 2 * kPageLeft;
    // Leaves kPageTop above for the tabs and 40 below for the buttons: a 300 x 240 sheet has pages
    // of 284 x 170.
    d.height = height - kPageTop - 40;
    if (pages[page].build) pages[page].build(d);
    d.Send({DLG_INITDIALOG, 0, 0, 0});
  }
  active = page;
  for (size_t i = 0; i < pages.size(); ++i)
    if (DlgControl* tab = frame.Find(kTabId + static_cast<int32_t>(i))) tab->checked = static_cast<int32_t>(i) == page;
  // Sent each time a page is shown; on the first showing it comes after DLG_INITDIALOG, so the
  // procedure can count on being set up.
  built[page].Send({DLG_NOTIFY, 0, PSN_SETACTIVE, 0});
}

// Only pages that were shown are told, since the others were never built and have nothing to
// apply. The answers are not looked at, so a page cannot keep the sheet open this way. The result
// is 1 here and 0 from Cancel.
void PropertySheet::Ok() {
  for (size_t i = 0; i < built.size(); ++i)
    if (created[i]) built[i].Send({DLG_NOTIFY, 0, PSN_APPLY, 0});
  frame.End(1);
}

void PropertySheet::Cancel() {
  for (size_t i = 0; i < built.size(); ++i)
    if (created[i]) built[i].Send({DLG_NOTIFY, 0, PSN_RESET, 0});
  frame.End(0);
}

// ---- Drawing ----

namespace {

// Borrows the caller's pixels: rows of exactly w words, top row first. Fill and Blend clip to the
// canvas, so drawing code may pass positions off the screen and sizes that come out negative.
struct Canvas {
  uint32_t* px;
  int32_t w, h;
  void Fill(int32_t x, int32_t y, int32_t cw, int32_t ch, uint32_t colour) {
    const int32_t x0 = std::max(0, x), y0 = std::max(0, y);
    const int32_t x1 = std::min(w, x + cw), y1 = std::min(h, y + ch);
    for (int32_t yy = y0; yy < y1; ++yy)
      for (int32_t xx = x0; xx < x1; ++xx) px[static_cast<size_t>(yy) * w + xx] = colour;
  }
  void Frame(int32_t x, int32_t y, int32_t cw, int32_t ch, uint32_t colour) {
    Fill(x, y, cw, 1, colour);
    Fill(x, y + ch - 1, cw, 1, colour);
    Fill(x, y, 1, ch, colour);
    Fill(x + cw - 1, y, 1, ch, colour);
  }
  void Blend(int32_t x, int32_t y, uint32_t colour, uint32_t alpha) {
    if (x < 0 || y < 0 || x >= w || y >= h || alpha == 0) return;
    uint32_t& d = px[static_cast<size_t>(y) * w + x];
    uint32_t out = 0;
    // Mixes each 8-bit channel on its own and leaves the top byte 0. Black at alpha 128 over 0xE8
    // gives 232 x 127 / 255 = 115.
    for (int s = 0; s < 24; s += 8) {
      const uint32_t a = (colour >> s) & 0xFF, b = (d >> s) & 0xFF;
      out |= ((a * alpha + b * (255 - alpha)) / 255) << s;
    }
    d = out;
  }
};

constexpr uint32_t kFace = 0xE8E8E8, kShadow = 0x808080, kText = 0x000000, kGrey = 0x909090, kWhite = 0xFFFFFF,
                   kTitle = 0x2050A0, kFocus = 0x3070D0;
constexpr int32_t kFontHeight = 12;

// One font for all dialog text, made from the first face the font service offers.
Font* DialogFont() {
  static FontService* made_by = nullptr;
  static std::unique_ptr<Font> font;
  FontService& service = GetFontService();
  // The font belongs to the service that made it, so another service means a new font. made_by is
  // set even when no font results, so a failure is not tried again for each text.
  if (made_by != &service) {
    made_by = &service;
    font.reset();
    std::vector<FontFaceInfo> faces = service.EnumFaces();
    FontParams p;
    p.height = kFontHeight;
    p.width = kFontHeight / 2;
    // A fixed-pitch gothic face when there is one: the layouts count in half-width columns.
    auto pick = std::find_if(faces.begin(), faces.end(),
                             [](const FontFaceInfo& f) { return (f.pitchAndFamily & 1) && (f.pitchAndFamily & 0xF0) == 0x30; });
    // With no such face the first one offered serves; with no faces at all the font stays null and
    // DrawText draws nothing.
    if (pick == faces.end()) pick = faces.begin();
    if (pick != faces.end()) font = service.Create(pick->name, p);
  }
  return font.get();
}

// Draws Shift-JIS text from (x, y) (top of the line) up to maxWidth; "\r\n" and "\n" break lines.
void DrawText(Canvas& cv, int32_t x, int32_t y, const std::string& sjis, uint32_t colour, int32_t maxWidth = 10000) {
  Font* font = DialogFont();
  const int32_t ascent = font ? font->Metrics().ascent : kFontHeight;
  int32_t pen = x;
  for (size_t i = 0; i < sjis.size();) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(sjis.data() + i);
    const int n = std::max(1, Cp932CharLength(p));
    i += n;
    if (*p == '\r') continue;
    if (*p == '\n') {
      pen = x;
      y += kFontHeight + 3;
      continue;
    }
    const uint32_t cp = Cp932ToUnicode(p, n);
    GlyphBitmap g;
    if (!font || !font->Glyph(cp, 0, &g)) {
      // A missing glyph still takes half a font height per byte, so the text after it keeps its
      // column.
      pen += n * (kFontHeight / 2);
      continue;
    }
    // A glyph is drawn whole or not at all. With x 10, maxWidth 20 and advances of 6, the glyphs
    // at 10, 16 and 22 appear; the one at 28 would end at 34, past 30.
    if (pen + g.advance > x + maxWidth) break;
    // y + ascent is the baseline; top counts upward from it and left sideways from the pen.
    for (int32_t gy = 0; gy < g.height; ++gy)
      for (int32_t gx = 0; gx < g.width; ++gx)
        cv.Blend(pen + g.left + gx, y + ascent - g.top + gy, colour, g.coverage[static_cast<size_t>(gy) * g.width + gx]);
    pen += g.advance;
  }
}

// The frame lays one colour on all four edges, then the right and bottom edges are painted over
// with the other, so the order matters. Pressed swaps the two colours and the face looks sunken.
void Raised(Canvas& cv, int32_t x, int32_t y, int32_t w, int32_t h, bool pressed) {
  cv.Fill(x, y, w, h, kFace);
  cv.Frame(x, y, w, h, pressed ? kShadow : kWhite);
  cv.Fill(x + w - 1, y, 1, h, pressed ? kWhite : kShadow);
  cv.Fill(x, y + h - 1, w, 1, pressed ? kWhite : kShadow);
}

void DrawControl(Canvas& cv, int32_t ox, int32_t oy, const DlgControl& c, bool focused) {
  if (!c.visible) return;
  const int32_t x = ox + c.x, y = oy + c.y;
  const uint32_t ink = c.enabled ? kText : kGrey;
  // Centres a line of text in the control: a height of 22 puts it 5 pixels down.
  const int32_t textY = y + (c.h - kFontHeight) / 2;
  switch (c.kind) {
    case kDlgLabel:
      DrawText(cv, x, y + 1, c.text, ink, c.w);
      break;
    case kDlgPicture:
      if (!c.picture.empty()) {
        // Crops to the smaller of control and picture, while rows are still stepped by the
        // picture's full width.
        for (int32_t py = 0; py < std::min(c.h, c.picHeight); ++py)
          for (int32_t pxx = 0; pxx < std::min(c.w, c.picWidth); ++pxx)
            cv.Fill(x + pxx, y + py, 1, 1, c.picture[static_cast<size_t>(py) * c.picWidth + pxx]);
      }
      cv.Frame(x - 1, y - 1, c.w + 2, c.h + 2, kShadow);
      break;
    case kDlgGroup:
      // The frame starts 6 pixels down, so the caption sits across its top line. The fill after it
      // wipes the line behind the caption and has to come before the text.
      cv.Frame(x, y + 6, c.w, c.h - 6, kShadow);
      cv.Fill(x + 6, y, std::min(c.w - 12, static_cast<int32_t>(c.text.size()) * (kFontHeight / 2) + 4), kFontHeight,
              kFace);
      DrawText(cv, x + 8, y, c.text, ink, c.w - 12);
      break;
    case kDlgButton:
      // A checked button is a sheet's tab of the page shown.
      Raised(cv, x, y, c.w, c.h, c.checked != 0);
      // Covers the tab's bottom edge, so that it looks joined to its page.
      if (c.checked) cv.Fill(x + 1, y + c.h - 1, c.w - 2, 2, kFace);
      if (c.isDefault) cv.Frame(x - 1, y - 1, c.w + 2, c.h + 2, kText);
      DrawText(cv, x + std::max(4, (c.w - static_cast<int32_t>(c.text.size()) * (kFontHeight / 2)) / 2), textY, c.text,
               ink, c.w - 4);
      break;
    case kDlgRadio:
    case kDlgCheck: {
      const int32_t by = y + (c.h - 11) / 2;
      cv.Fill(x, by, 11, 11, kWhite);
      cv.Frame(x, by, 11, 11, kShadow);
      if (c.checked) cv.Fill(x + 3, by + 3, 5, 5, ink);
      DrawText(cv, x + 16, textY, c.text, ink, c.w - 16);
      break;
    }
    case kDlgTrackbar: {
      const int32_t mid = y + c.h / 2;
      cv.Fill(x + 4, mid - 2, c.w - 8, 4, kShadow);
      // Both values are kept at 1 or more: span is a divisor, and a step of 0 would never end the
      // tick loop. For a width of 111, a range of 0 to 10 and position 5, the thumb is centred at
      // x + 5 + 100 x 5 / 10 = x + 55.
      const int32_t span = std::max(1, c.rangeMax - c.rangeMin);
      const int32_t step = std::max(1, c.tick);
      for (int32_t v = c.rangeMin; v <= c.rangeMax; v += step)
        cv.Fill(x + 5 + (c.w - 11) * (v - c.rangeMin) / span, y + c.h - 3, 1, 3, ink);
      const int32_t tx = x + 5 + (c.w - 11) * (std::clamp(c.pos, c.rangeMin, c.rangeMax) - c.rangeMin) / span;
      Raised(cv, tx - 4, y + 2, 9, c.h - 6, false);
      break;
    }
    case kDlgList: {
      cv.Fill(x, y, c.w, c.h, kWhite);
      cv.Frame(x, y, c.w, c.h, kShadow);
      const int32_t row = kFontHeight + 4;
      const int32_t rows = std::max(1, (c.h - 4) / row);
      // No scroll position is stored; the first row follows from the selection, which is kept in
      // view. A height of 68 holds 4 rows, so selection 5 shows items 2 to 5. ClickAt repeats this
      // sum, and the two must agree.
      const int32_t first = std::max(0, c.selection - rows + 1);
      for (int32_t i = first; i < static_cast<int32_t>(c.items.size()) && i < first + rows; ++i) {
        const int32_t ry = y + 2 + (i - first) * row;
        const bool sel = i == c.selection;
        if (sel) cv.Fill(x + 2, ry, c.w - 4, row, kTitle);
        DrawText(cv, x + 4, ry + 2, c.items[i].text, sel ? kWhite : ink, c.w - 8);
      }
      break;
    }
    case kDlgCombo:
      cv.Fill(x, y, c.w, c.h, kWhite);
      cv.Frame(x, y, c.w, c.h, kShadow);
      Raised(cv, x + c.w - 16, y + 1, 15, c.h - 2, false);
      cv.Fill(x + c.w - 11, y + c.h / 2 - 1, 5, 2, ink);
      if (c.selection >= 0 && c.selection < static_cast<int32_t>(c.items.size()))
        DrawText(cv, x + 4, textY, c.items[c.selection].text, ink, c.w - 22);
      break;
    case kDlgEdit: {
      cv.Fill(x, y, c.w, c.h, kWhite);
      cv.Frame(x, y, c.w, c.h, kShadow);
      const int32_t half = kFontHeight / 2;  // a byte's column
      // Both this and compositionCaret are byte offsets, turned into pixels below at one
      // half-width column a byte.
      int32_t caret = c.selEnd;
      if (c.composition.empty()) {
        DrawText(cv, x + 3, textY, c.text, ink, c.w - 6);
      } else {
        // The word being composed stands in place of the selection, underlined,
        // the clause being converted with a heavier line.
        const int32_t size = static_cast<int32_t>(c.text.size());
        const int32_t a = std::clamp(std::min(c.selStart, c.selEnd), 0, size);
        const int32_t b = std::clamp(std::max(c.selStart, c.selEnd), 0, size);
        DrawText(cv, x + 3, textY, c.text.substr(0, a) + c.composition + c.text.substr(b), ink, c.w - 6);
        const int32_t left = x + 3 + a * half, right = x + c.w - 3;
        const int32_t under = textY + kFontHeight;
        // Cut off at the edit's right edge. With a = 2 and 4 bytes being composed, the line starts
        // 12 pixels into the text and is 24 long.
        cv.Fill(left, under, std::min(right - left, static_cast<int32_t>(c.composition.size()) * half), 1, ink);
        if (c.targetLength > 0) {
          const int32_t t = left + c.targetStart * half;
          cv.Fill(t, under - 1, std::max(0, std::min(right - t, c.targetLength * half)), 2, ink);
        }
        caret = a + c.compositionCaret;
      }
      if (focused) cv.Fill(x + 3 + std::min(c.w - 8, caret * half), textY, 1, kFontHeight, kText);
      break;
    }
    default:
      break;
  }
  // An edit shows its focus by the caret, so only the other kinds get the frame, drawn 2 pixels
  // outside the control.
  if (focused && c.kind != kDlgEdit) {
    const uint32_t dots = kFocus;
    cv.Frame(x - 2, y - 2, c.w + 4, c.h + 4, dots);
  }
}

// The window around a dialog: title bar and face.
void DrawWindow(Canvas& cv, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& title) {
  // Painted from back to front: the border, then the title bar, then the face. The position given
  // is that of the client area; the title bar lies above it, outside w and h.
  cv.Fill(x - 3, y - 22, w + 6, h + 25, kShadow);
  cv.Fill(x - 2, y - 21, w + 4, 19, kTitle);
  DrawText(cv, x + 4, y - 18, title, kWhite, w - 8);
  cv.Fill(x, y, w, h, kFace);
}

// A negative coordinate means centred, moved down 10 to allow for the title bar above. A 300 x 200
// dialog on 800 x 600 lands at (250, 210). Drawing and mouse handling share this, so clicks match
// what is shown.
void Place(Dialog& d, int32_t screenWidth, int32_t screenHeight, int32_t* x, int32_t* y) {
  *x = d.x >= 0 ? d.x : (screenWidth - d.width) / 2;
  *y = d.y >= 0 ? d.y : (screenHeight - d.height) / 2 + 10;
}

}  // namespace

void DialogDraw(Dialog& dialog, uint32_t* pixels, int32_t width, int32_t height) {
  Canvas cv{pixels, width, height};
  int32_t x, y;
  Place(dialog, width, height, &x, &y);
  DrawWindow(cv, x, y, dialog.width, dialog.height, dialog.title);
  for (size_t i = 0; i < dialog.controls.size(); ++i)
    DrawControl(cv, x, y, dialog.controls[i], static_cast<int32_t>(i) == dialog.focus);
}

void SheetDraw(PropertySheet& sheet, uint32_t* pixels, int32_t width, int32_t height) {
  DialogDraw(sheet.frame, pixels, width, height);
  if (sheet.active < 0) return;
  Canvas cv{pixels, width, height};
  int32_t x, y;
  Place(sheet.frame, width, height, &x, &y);
  Dialog& page = sheet.Page();
  cv.Frame(x + kPageLeft - 2, y + kPageTop - 4, page.width + 4, page.height + 6, kShadow);
  for (size_t i = 0; i < page.controls.size(); ++i)
    DrawControl(cv, x + kPageLeft, y + kPageTop, page.controls[i], static_cast<int32_t>(i) == page.focus);
}

// ---- Keys and mouse ----

namespace {

constexpr uint8_t kScanEsc = 0x01, kScanBack = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C, kScanSpace = 0x39,
                  kScanPadEnter = 0x9C, kScanUp = 0xC8, kScanDown = 0xD0, kScanLeft = 0xCB, kScanRight = 0xCD,
                  kScanPageUp = 0xC9, kScanPageDown = 0xD1;

bool Focusable(const DlgControl& c) {
  return Usable(c) && c.kind != kDlgLabel && c.kind != kDlgPicture && c.kind != kDlgGroup;
}

// The character a key gives on a US layout, or 0.
char KeyChar(uint8_t scan, bool shift) {
  // Indexed by scan code, with \0 where a key gives no character: 0x02 is '1' and 0x1E is 'a'. The
  // literals are split because \0 followed directly by a digit would be read as a longer octal
  // escape. Both tables must keep the same length, as one bound check serves them.
  static const char lower[] = "\0\0" "1234567890-=\0\0" "qwertyuiop[]\0\0" "asdfghjkl;'`\0\\" "zxcvbnm,./";
  static const char upper[] = "\0\0" "!@#$%^&*()_+\0\0" "QWERTYUIOP{}\0\0" "ASDFGHJKL:\"~\0|" "ZXCVBNM<>?";
  if (scan == kScanSpace) return ' ';
  if (scan >= sizeof lower - 1) return 0;
  return shift ? upper[scan] : lower[scan];
}

void MoveFocus(Dialog& d, int32_t dir) {
  const int32_t n = static_cast<int32_t>(d.controls.size());
  if (n == 0) return;
  int32_t i = d.focus;
  // At most one full round, so it ends even when no control can take the focus.
  for (int32_t k = 0; k < n; ++k) {
    // Adding n keeps the remainder from going negative: of 4 controls, going back from 0 gives 3.
    // With no focus, going forward starts at the first control and going back at the last.
    i = ((i < 0 ? (dir > 0 ? -1 : 0) : i) + dir + n) % n;
    if (Focusable(d.controls[i])) {
      d.Focus(d.controls[i].id);
      return;
    }
  }
}

DlgControl* DefaultButton(Dialog& d) {
  for (DlgControl& c : d.controls)
    if (c.kind == kDlgButton && c.isDefault && Usable(c)) return &c;
  return nullptr;
}

// Keys a focused control takes for itself; true when taken.
bool ControlKey(Dialog& d, uint8_t scan, bool shift) {
  DlgControl* c = Focused(d);
  if (!c) return false;
  const int32_t id = c->id;
  const bool back = scan == kScanUp || scan == kScanLeft, forth = scan == kScanDown || scan == kScanRight;
  switch (c->kind) {
    case kDlgButton:
    case kDlgCheck:
    case kDlgRadio:
      if (scan == kScanSpace) {
        d.Click(id);
        return true;
      }
      if (c->kind == kDlgRadio && (back || forth)) {
        // Arrows move along the radio group and check the next radio.
        int32_t i = d.focus + (back ? -1 : 1);
        if (i >= 0 && i < static_cast<int32_t>(d.controls.size()) && d.controls[i].kind == kDlgRadio &&
            Usable(d.controls[i])) {
          d.Focus(d.controls[i].id);
          d.Click(d.controls[i].id);
        }
        // Taken even at the end of the group; otherwise DialogKey would use the same arrow to move
        // the focus out of it.
        return true;
      }
      return false;
    case kDlgTrackbar:
      if (back || forth) {
        d.SetTrack(id, c->pos + (back ? -1 : 1));
        return true;
      }
      if (scan == kScanPageUp || scan == kScanPageDown) {
        // A page step is one tick spacing, at least 1; SetTrack keeps the result in range.
        d.SetTrack(id, c->pos + (scan == kScanPageUp ? -1 : 1) * std::max(1, c->tick));
        return true;
      }
      return false;
    case kDlgList:
    case kDlgCombo:
      if (back || forth) {
        d.Choose(id, std::clamp(c->selection + (back ? -1 : 1), 0, static_cast<int32_t>(c->items.size()) - 1));
        return true;
      }
      return false;
    case kDlgEdit: {
      if (scan == kScanBack) {
        d.Backspace(id);
        return true;
      }
      if (scan == kScanLeft || scan == kScanRight) {
        const int32_t at = std::clamp(c->selEnd + (scan == kScanLeft ? -1 : 1), 0, static_cast<int32_t>(c->text.size()));
        d.SelectText(id, at, at);
        return true;
      }
      // While the input method types, its text arrives through DialogTakeText; taking the key here
      // as well would enter the character twice. Backspace and the arrows above still work.
      const char ch = InputMethodTypes(d) ? 0 : KeyChar(scan, shift);
      if (ch) {
        d.Type(id, std::string(1, ch));
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Enter clicks the focused button, or else the default one. Escape sends the cancel command
// itself, so it works in a dialog with no Cancel button, and the procedure decides whether to end.
void EscapeOrEnter(Dialog& d, bool enter) {
  if (enter) {
    DlgControl* c = Focused(d);
    if (c && c->kind == kDlgButton) {
      d.Click(c->id);
      return;
    }
    if (DlgControl* def = DefaultButton(d)) d.Click(def->id);
    return;
  }
  d.Send({DLG_COMMAND, DLG_IDCANCEL, BN_CLICKED, 0});
}

bool Inside(const DlgControl& c, int32_t x, int32_t y) {
  return c.visible && x >= c.x && y >= c.y && x < c.x + c.w && y < c.y + c.h;
}

// A click at (x, y) of the dialog's client area.
void ClickAt(Dialog& d, int32_t x, int32_t y) {
  for (DlgControl& c : d.controls) {
    if (!Inside(c, x, y) || !Focusable(c)) continue;
    // Copied first, because Focus can send EN_KILLFOCUS and the procedure may then change the
    // controls, leaving c dangling.
    const int32_t id = c.id;
    const int32_t kind = c.kind;
    d.Focus(id);
    DlgControl* now = d.Find(id);
    if (!now) return;
    if (kind == kDlgTrackbar) {
      const int32_t span = now->rangeMax - now->rangeMin;
      const int32_t rel = std::clamp(x - now->x - 5, 0, std::max(1, now->w - 11));
      // Undoes the thumb formula of DrawControl, with half the width added to round to the nearest
      // position. For a width of 111 and a range of 0 to 10, a click 53 pixels in has rel 48, and
      // (480 + 50) / 100 gives 5.
      d.SetTrack(id, now->rangeMin + (span * rel + (now->w - 11) / 2) / std::max(1, now->w - 11));
    } else if (kind == kDlgList) {
      const int32_t row = kFontHeight + 4;
      const int32_t rows = std::max(1, (now->h - 4) / row);
      const int32_t first = std::max(0, now->selection - rows + 1);
      d.Choose(id, first + (y - now->y - 2) / row);
    } else if (kind == kDlgCombo) {
      // Each click steps to the next item; the list wraps around.
      const int32_t n = static_cast<int32_t>(now->items.size());
      // With nothing selected, -1 + 1 picks the first item.
      if (n > 0) d.Choose(id, (now->selection + 1) % n);
    } else if (kind != kDlgEdit) {
      d.Click(id);
    }
    return;
  }
}

}  // namespace

void DialogKey(Dialog& dialog, uint8_t scan, bool shift) {
  if (const DlgControl* edit = TextEdit(dialog); edit && !edit->composition.empty()) return;  // the input method's
  if (scan == kScanTab) return MoveFocus(dialog, shift ? -1 : 1);
  if (scan == kScanEsc) return EscapeOrEnter(dialog, false);
  if (scan == kScanEnter || scan == kScanPadEnter) return EscapeOrEnter(dialog, true);
  // The control comes before the focus moves below, so arrows adjust a trackbar or list and only
  // unused ones change the focus.
  if (ControlKey(dialog, scan, shift)) return;
  if (scan == kScanDown || scan == kScanRight) MoveFocus(dialog, 1);
  if (scan == kScanUp || scan == kScanLeft) MoveFocus(dialog, -1);
}

void SheetKey(PropertySheet& sheet, uint8_t scan, bool shift) {
  if (sheet.active < 0) return;
  Dialog& page = sheet.Page();
  if (scan == kScanEsc) return sheet.Cancel();
  if (scan == kScanEnter || scan == kScanPadEnter) {
    DlgControl* c = Focused(page);
    // Enter on a button of the page presses that button; anywhere else it accepts the whole sheet.
    if (c && c->kind == kDlgButton) return page.Click(c->id);
    return sheet.Ok();
  }
  if (scan == kScanTab) return MoveFocus(page, shift ? -1 : 1);
  if (ControlKey(page, scan, shift)) return;
  if (scan == kScanPageUp || scan == kScanPageDown) {
    const int32_t n = static_cast<int32_t>(sheet.pages.size());
    // Reached only when the focused control did not take the key, as a trackbar does. Adding n - 1
    // steps back without going negative: of 3 pages, Page Up on page 0 gives 2.
    sheet.Activate((sheet.active + (scan == kScanPageUp ? n - 1 : 1)) % n);
    return;
  }
  if (scan == kScanDown || scan == kScanRight) MoveFocus(page, 1);
  if (scan == kScanUp || scan == kScanLeft) MoveFocus(page, -1);
}

void DialogMouse(Dialog& dialog, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) {
  int32_t ox, oy;
  Place(dialog, screenWidth, screenHeight, &ox, &oy);
  ClickAt(dialog, x - ox, y - oy);
}

void SheetMouse(PropertySheet& sheet, int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) {
  int32_t ox, oy;
  Place(sheet.frame, screenWidth, screenHeight, &ox, &oy);
  const int32_t fx = x - ox, fy = y - oy;
  // The frame's tabs and buttons come first; other clicks go to the page, shifted by the same
  // offset SheetDraw uses.
  for (const DlgControl& c : sheet.frame.controls) {
    if (!Inside(c, fx, fy)) continue;
    if (c.id == DLG_IDOK) return sheet.Ok();
    if (c.id == DLG_IDCANCEL) return sheet.Cancel();
    if (c.id >= kTabId && c.id < kTabId + static_cast<int32_t>(sheet.pages.size())) return sheet.Activate(c.id - kTabId);
  }
  if (sheet.active >= 0) ClickAt(sheet.Page(), fx - kPageLeft, fy - kPageTop);
}

// ---- Hosts ----

namespace {

// The picture behind a modal, black until one is set. Its size also serves as the screen size for
// placing dialogs and for the mouse.
std::vector<uint32_t> backdrop(800 * 600, 0);
int32_t backdrop_width = 800, backdrop_height = 600;
DialogStepHook step_hook;

// Pumps the window and the input source every 16 ms, hands keys and clicks
// to the modal and shows it over the backdrop, until the modal ends.
class LoopDialogHost final : public DialogHost {
 public:
  int32_t RunDialog(Dialog& dialog) override {
    // The last callback runs when the step hook stops the loop: the procedure gets DLG_CLOSE
    // first, and if it does not end the dialog, the dialog ends as cancelled.
    Loop([&] { DialogTakeText(dialog); }, [&](uint8_t scan, bool shift) { DialogKey(dialog, scan, shift); },
         [&](int32_t x, int32_t y) { DialogMouse(dialog, x, y, backdrop_width, backdrop_height); },
         [&](uint32_t* px) { DialogDraw(dialog, px, backdrop_width, backdrop_height); },
         [&] { return dialog.Ended(); },
         [&] { dialog.Send({DLG_CLOSE, 0, 0, 0}); if (!dialog.Ended()) dialog.End(DLG_IDCANCEL); });
    return dialog.Result();
  }
  int32_t RunSheet(PropertySheet& sheet) override {
    Loop([] {}, [&](uint8_t scan, bool shift) { SheetKey(sheet, scan, shift); },
         [&](int32_t x, int32_t y) { SheetMouse(sheet, x, y, backdrop_width, backdrop_height); },
         [&](uint32_t* px) { SheetDraw(sheet, px, backdrop_width, backdrop_height); },
         [&] { return sheet.Ended(); }, [&] { sheet.Cancel(); });
    return sheet.frame.Result();
  }

 private:
  template <class OnText, class OnKey, class OnClick, class OnDraw, class IsEnded, class OnQuit>
  void Loop(OnText onText, OnKey onKey, OnClick onClick, OnDraw onDraw, IsEnded ended, OnQuit quit) {
    InputSource& input = GetInputSource();
    std::vector<KeyEvent> keys;
    std::vector<uint32_t> page;
    bool shift = false;
    // Read before the loop, so a button already held when the modal opens does not count as a
    // click; only a change from up to down does.
    uint32_t buttons = input.MouseButtons();
    while (!ended()) {
      if (step_hook && !step_hook()) {
        quit();
        break;
      }
      GetWindow().PumpEvents();
      // What the input method delivered goes in before this step's keys.
      onText();
      input.BeginFrame();
      keys.clear();
      input.KeyboardReadEvents(keys, 64);
      for (const KeyEvent& k : keys) {
        if (k.scan == 0x2A || k.scan == 0x36) shift = k.down;
        // Asked again for each key, because an earlier key of the same batch may have ended the
        // modal.
        if (k.down && !ended()) onKey(k.scan, shift);
      }
      const uint32_t now = input.MouseButtons();
      if ((now & kMouseLeft) && !(buttons & kMouseLeft) && !ended()) {
        int32_t x = 0, y = 0;
        input.MousePosition(&x, &y);
        onClick(x, y);
      }
      buttons = now;
      // A fresh copy on each step, so nothing drawn in the last one remains.
      page = backdrop;
      onDraw(page.data());
      // The display shows B, G, R, A bytes in memory: the words' own order here.
      for (uint32_t& p : page) p |= 0xFF000000u;
      GetDisplay().Present(reinterpret_cast<const uint8_t*>(page.data()), backdrop_width, backdrop_height,
                           backdrop_width * 4, false);
      if (!ended()) GetClock().SleepMs(16);
    }
  }
};

LoopDialogHost loop_host;
DialogHost* installed = &loop_host;

}  // namespace

DialogHost& GetDialogHost() { return *installed; }
void SetDialogHost(DialogHost* host) { installed = host ? host : &loop_host; }
void SetDialogStepHook(DialogStepHook hook) { step_hook = std::move(hook); }

// Copies the pixels, so the caller may reuse its buffer, and clears the top byte. The pitch is in
// pixels, not bytes. Unusable input leaves the previous backdrop in place.
void DialogSetBackdrop(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchWords) {
  if (!pixels || width <= 0 || height <= 0) return;
  backdrop_width = width;
  backdrop_height = height;
  backdrop.assign(static_cast<size_t>(width) * height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      backdrop[static_cast<size_t>(y) * width + x] = pixels[static_cast<size_t>(y) * pitchWords + x] & 0xFFFFFF;
}

namespace {

// The input method while a modal runs: the main window's is closed first
// (the word it was composing dropped, as the window hears), changes are no
// longer posted, and at the end the state found comes back, without the
// dialog's word being composed.
class TextInputSession {
 public:
  explicit TextInputSession(Dialog* dialog) : dialog_(dialog) {
    TextInput& input = GetTextInput();
    enabled_ = input.Enabled();
    open_ = input.Open();
    if (open_) input.SetOpen(false);
    messages_ = SetCompositionMessages(false);
    if (dialog_) dialog_->inputMethod = true;
  }
  ~TextInputSession() {
    TextInput& input = GetTextInput();
    if (dialog_) {
      dialog_->inputMethod = false;
      for (DlgControl& c : dialog_->controls) c.composition.clear();
    }
    if (!input.Composition().text.empty()) input.CancelComposition();
    if (input.Enabled() != enabled_) input.SetEnabled(enabled_);
    if (input.Open() != open_) input.SetOpen(open_);
    // Last, so that the cancel and the restoring calls above happen while messages are still off.
    SetCompositionMessages(messages_);
  }
  // A copy would restore the saved state a second time when destroyed.
  TextInputSession(const TextInputSession&) = delete;
  TextInputSession& operator=(const TextInputSession&) = delete;

 private:
  Dialog* dialog_;
  bool enabled_ = true, open_ = false, messages_ = true;
};

}  // namespace

int32_t DialogRun(Dialog& dialog) {
  dialog.Restart();
  // Opened before the first message, so a focus set by the procedure already reaches the input
  // method. Its destructor restores the state on both return paths.
  TextInputSession session(&dialog);
  dialog.Send({DLG_INITDIALOG, 0, 0, 0});
  // Covers a focus that was set before the run, for which Focus was never called.
  DialogSyncTextInput(dialog);
  // The procedure may end the dialog while setting it up; then it is never shown.
  if (dialog.Ended()) return dialog.Result();
  return GetDialogHost().RunDialog(dialog);
}

int32_t SheetRun(PropertySheet& sheet) {
  TextInputSession session(nullptr);  // the pages hold no edits
  sheet.Begin();
  return GetDialogHost().RunSheet(sheet);
}

int32_t DialogAskYesNo(const std::string& text, const std::string& caption) {
  Dialog box;
  box.title = caption;
  int32_t lines = 1, longest = 0, run = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      // Counts bytes, each one half-width column. "Quit?" needs 5 x 6 + 40 = 70, so the box gets
      // the minimum of 200, and its one line makes it 75 high.
      longest = std::max(longest, ++run);
    }
  }
  box.width = std::max(200, longest * (kFontHeight / 2) + 40);
  box.height = lines * (kFontHeight + 3) + 60;
  box.Add(0xFFFF, kDlgLabel, 20, 14, box.width - 40, lines * (kFontHeight + 3), text);
  DlgControl& yes = box.Add(DLG_IDYES, kDlgButton, box.width / 2 - 84, box.height - 34, 76, 22, "Yes");
  yes.isDefault = true;
  box.Add(DLG_IDNO, kDlgButton, box.width / 2 + 8, box.height - 34, 76, 22, "No");
  box.proc = [](Dialog& d, const DlgEvent& e) -> int32_t {
    if (e.message == DLG_COMMAND && (e.id == DLG_IDYES || e.id == DLG_IDNO)) d.End(e.id);
    // Escape and closing both count as No.
    if ((e.message == DLG_COMMAND && e.id == DLG_IDCANCEL) || e.message == DLG_CLOSE) d.End(DLG_IDNO);
    return 0;
  };
  // An index: the label is 0, so this is the Yes button, and Enter answers Yes at once.
  box.focus = 1;
  const int32_t answer = DialogRun(box);
  return answer == DLG_IDYES ? DLG_IDYES : DLG_IDNO;
}

int32_t ScriptedDialogHost::RunDialog(Dialog& dialog) {
  shown.push_back(dialog.title);
  while (!dialog.Ended()) {
    // Steps are shared by all modals in the order they run. When none is left, or the next is for
    // a sheet, the dialog is closed so that the run cannot hang; that step is not used up and
    // waits for the next modal.
    if (next >= steps.size() || !steps[next].dialog) {
      dialog.Send({DLG_CLOSE, 0, 0, 0});
      if (!dialog.Ended()) dialog.End(DLG_IDCANCEL);
      break;
    }
    steps[next++].dialog(dialog);
    // Takes the input method's text after each step, as the loop host does on each pass.
    if (!dialog.Ended()) DialogTakeText(dialog);
  }
  return dialog.Result();
}

int32_t ScriptedDialogHost::RunSheet(PropertySheet& sheet) {
  shown.push_back(sheet.title);
  while (!sheet.Ended()) {
    // The same rule for sheets: a missing step, or one meant for a dialog, cancels the sheet.
    if (next >= steps.size() || !steps[next].sheet) {
      sheet.Cancel();
      break;
    }
    steps[next++].sheet(sheet);
  }
  return sheet.frame.Result();
}

}  // namespace platform
