/*
 * Gives the dialogs' controls fixed table indexes and reads, moves and fills the controls through
 * them. The table starts out with ids and kinds alone; DlgCtlBind ties an entry to a dialog, and
 * until then the calls that work on a control give -1. The control is looked up by id on each call
 * rather than kept. A call that does not suit the control's kind changes nothing and still gives
 * 0.
 */
#include "saves/dialogs/dialog_controls.h"

#include <algorithm>
#include <cstring>

#include "platform/dialogs.h"

using platform::DlgControl;

// Entries point to dialogs without owning them, so a dialog must outlive its use here, or its
// entries be bound again or reset.
DlgCtlEntry DlgCtlTable[kDlgCtlCount];

namespace {

// Ids run in blocks; the kinds of each block in table order.
struct Block {
  int32_t firstId;
  int count;
  // Sized for the longest block; a longer one needs a larger array.
  int32_t kinds[19];
};
// The order fixes the indexes: the first block fills 0 to 14, so id 4301 is index 15 and id 4401
// index 34. The counts add up to 79, and FillTable does not check them against the table size.
constexpr Block kBlocks[] = {
    {4201, 15, {2, 4, 4, 2, 4, 4, 2, 4, 4, 2, 4, 4, 4, 5, 3}},
    {4301, 19, {2, 12, 2, 8, 0, 2, 8, 0, 8, 0, 5, 2, 8, 0, 8, 0, 5, 5, 3}},
    {4401, 18, {2, 5, 8, 0, 5, 8, 0, 5, 8, 0, 2, 12, 5, 8, 0, 2, 12, 3}},
    {4501, 11, {2, 5, 5, 5, 5, 2, 4, 4, 5, 5, 3}},
    {4601, 9, {11, 2, 1, 0, 3, 3, 3, 4, 4}},
    {4651, 1, {13}},
    {4701, 6, {13, 0, 13, 0, 13, 0}},
};

void FillTable() {
  int e = 0;
  for (const Block& b : kBlocks)
    for (int i = 0; i < b.count; ++i) DlgCtlTable[e++] = {b.firstId + i, b.kinds[i], nullptr, 0, 0, 0, 0};
}

// Fills the table at program start, so that binding works without a reset first.
struct Filler {
  Filler() { FillTable(); }
} filler;

// Null for a bad index, an entry not bound, or a dialog that does not have the control.
DlgControl* Bound(int32_t index) {
  if (index < 0 || index >= kDlgCtlCount) return nullptr;
  DlgCtlEntry& e = DlgCtlTable[index];
  if (e.id < 1 || !e.dialog) return nullptr;
  return e.dialog->Find(e.id);
}

bool IsList(const DlgControl& c) { return c.kind == platform::kDlgList || c.kind == platform::kDlgCombo; }
bool IsCheckable(const DlgControl& c) { return c.kind == platform::kDlgRadio || c.kind == platform::kDlgCheck; }

}  // namespace

// Also unbinds the entries and clears their stored rectangles.
void DlgCtlReset() { FillTable(); }

int32_t DlgCtlIndexOf(int32_t id) {
  for (int i = 0; i < kDlgCtlCount; ++i)
    if (DlgCtlTable[i].id == id) return i;
  return -1;
}

DlgControl* DlgCtlControl(int32_t index) { return Bound(index); }

void DlgCenter(platform::Dialog* dialog, const platform::Dialog* reference) {
  if (!dialog) return;
  // The reference is the main window or the screen: both are the 800 x 600 page here.
  const int32_t refLeft = reference && reference->x >= 0 ? reference->x : 0;
  const int32_t refTop = reference && reference->y >= 0 ? reference->y : 0;
  const int32_t refWidth = reference && reference->width > 0 ? reference->width : 800;
  const int32_t refHeight = reference && reference->height > 0 ? reference->height : 600;
  const int32_t x = (refWidth - dialog->width) / 2 + refLeft + 4;
  // Adding 4 and rounding down gives the nearest multiple of 8: a dialog 300 wide on the 800 page
  // has x = 254 and ends at 248. The double remainder keeps the rounding downward for a negative
  // x.
  dialog->x = std::max(0, x - ((x % 8) + 8) % 8);
  dialog->y = std::max(22, (refHeight - dialog->height) / 2 + refTop);
}

void DlgSetText(platform::Dialog* dialog, const char* text) {
  if (dialog) dialog->title = text ? text : "";
}

int32_t DlgCtlBind(platform::Dialog* dialog, int32_t index) {
  if (index < 0 || index >= kDlgCtlCount || DlgCtlTable[index].id < 1 || !dialog) return -1;
  DlgCtlEntry& e = DlgCtlTable[index];
  DlgControl* c = dialog->Find(e.id);
  // A dialog without the control unbinds the entry, while the bad arguments refused above leave an
  // earlier binding in place.
  if (!c) {
    e.dialog = nullptr;
    return -1;
  }
  e.dialog = dialog;
  // The rectangle at binding time stays the base for DlgCtlMove, which does not update it.
  e.x = c->x;
  e.y = c->y;
  e.width = c->w;
  e.height = c->h;
  return 0;
}

int32_t DlgCtlInvalidate(int32_t index) { return Bound(index) ? 0 : -1; }  // every step redraws whole

int32_t DlgCtlRect(int32_t index, DlgRect* out) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (out) *out = {c->x, c->y, c->w, c->h};
  return 0;
}

// From 16 on, the modes pair a base with an action. The base is the whole dialog (16, 32, 48), the
// stored rectangle (17, 33, 49) or the current one (18, 34, 50). The first group adds r to it, the
// second centres a rectangle of r's size in it, the third grows it about its middle.
int32_t DlgCtlMove(int32_t index, int32_t mode, const DlgRect& r) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  const DlgCtlEntry& e = DlgCtlTable[index];
  const platform::Dialog& parent = *e.dialog;
  const DlgRect stored{e.x, e.y, e.width, e.height}, current{c->x, c->y, c->w, c->h};
  const DlgRect whole{0, 0, parent.width, parent.height};
  // In a dialog of 400 x 300, an r of 10, 0, 100, 50 lands at 160, 125: the centre, shifted by r's
  // position.
  auto centred = [&](const DlgRect& in) { return DlgRect{in.x + (in.width - r.width) / 2 + r.x,
                                                         in.y + (in.height - r.height) / 2 + r.y, r.width, r.height}; };
  DlgRect to;
  switch (mode) {
    case 0: to = r; break;
    case 2: to = {current.x + r.x, current.y + r.y, r.width, r.height}; break;
    case 16: to = {r.x, r.y, whole.width + r.width, whole.height + r.height}; break;
    case 17: to = {stored.x + r.x, stored.y + r.y, stored.width + r.width, stored.height + r.height}; break;
    case 18: to = {current.x + r.x, current.y + r.y, current.width + r.width, current.height + r.height}; break;
    case 32: to = centred(whole); break;
    case 33: to = centred(stored); break;
    case 34: to = centred(current); break;
    case 48: to = {r.x - r.width / 2, r.y - r.height / 2, whole.width + r.width, whole.height + r.height}; break;
    case 49:
      // Half the growth comes off the position: a stored x of 50 and width of 100 with r.width 20
      // give 40 and 120.
      to = {stored.x + r.x - r.width / 2, stored.y + r.y - r.height / 2, stored.width + r.width,
            stored.height + r.height};
      break;
    case 50:
      to = {current.x + r.x - r.width / 2, current.y + r.y - r.height / 2, current.width + r.width,
            current.height + r.height};
      break;
    // Starts from the stored rectangle, so repeating a call gives the same place, whereas offsets
    // in modes 2 and 18 add up.
    default: to = {stored.x + r.x, stored.y + r.y, r.width, r.height}; break;
  }
  c->x = to.x;
  c->y = to.y;
  c->w = to.width;
  c->h = to.height;
  return 0;
}

int32_t DlgCtlShow(int32_t index, int32_t show) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  c->visible = show != 0;
  return 0;
}

int32_t DlgCtlEnable(int32_t index, int32_t enable) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  c->enabled = enable != 0;
  return 0;
}

int32_t DlgCtlSetText(int32_t index, const char* text) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  c->text = text ? text : "";
  // The old selection could lie past the new text, so an edit field gets an empty one at its end,
  // counted in bytes.
  if (c->kind == platform::kDlgEdit) c->selStart = c->selEnd = static_cast<int32_t>(c->text.size());
  return 0;
}

int32_t DlgCtlGetText(int32_t index, char* out, int32_t size) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (out && size > 0) {
    const size_t n = std::min(c->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, c->text.data(), n);
    out[n] = 0;
  }
  return 0;
}

int32_t DlgCtlGetCheck(int32_t index, int32_t* out) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  // A checked value other than 1 reads as 0. For other kinds out is not written, so the caller
  // should set it beforehand.
  if (IsCheckable(*c) && out) *out = c->checked == 1 ? 1 : 0;
  return 0;
}

int32_t DlgCtlSetCheck(int32_t index, int32_t on) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (IsCheckable(*c)) c->checked = on ? 1 : 0;
  return 0;
}

int32_t DlgCtlSetRange(int32_t index, int32_t min, int32_t max, int32_t tick) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (c->kind != platform::kDlgTrackbar) return 0;
  c->rangeMin = min;
  c->rangeMax = max;
  c->tick = std::max(1, tick);
  // std::clamp needs its bounds in order, so a max below min counts as min: 10 to 5 puts the
  // position at 10.
  c->pos = std::clamp(c->pos, min, std::max(min, max));
  return 0;
}

int32_t DlgCtlGetPos(int32_t index, int32_t* out) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (c->kind == platform::kDlgTrackbar && out) *out = c->pos;
  return 0;
}

int32_t DlgCtlSetPos(int32_t index, int32_t pos) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  // The range is stored as given and may be reversed, so the same guard is needed here.
  if (c->kind == platform::kDlgTrackbar) c->pos = std::clamp(pos, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
  return 0;
}

int32_t DlgCtlFill(int32_t index, int32_t count, const char* const* texts, const int32_t* data) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (!IsList(*c)) return 0;
  c->items.clear();
  // The old selection means nothing in the new list.
  c->selection = -1;
  // An item without data gets its own position as its number; a count of 0 leaves the list empty.
  for (int32_t i = 0; i < count; ++i)
    c->items.push_back({texts && texts[i] ? texts[i] : "", data ? data[i] : i});
  return 0;
}

int32_t DlgCtlReplaceItem(int32_t index, int32_t position, const char* text, int32_t data) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (!IsList(*c) || position < 0) return 0;
  const size_t at = static_cast<size_t>(position);
  // In a list of three, position 1 is replaced in place, while 3 or 7 adds a fourth item at the
  // end. The selection is left as it is.
  if (at < c->items.size()) c->items.erase(c->items.begin() + position);
  platform::DlgItem item{text ? text : "", data};
  if (at <= c->items.size()) c->items.insert(c->items.begin() + std::min(at, c->items.size()), item);
  else c->items.push_back(item);
  return 0;
}

int32_t DlgCtlGetItem(int32_t index, int32_t* selection, char* text, int32_t textSize, int32_t* data) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  if (!IsList(*c)) return 0;
  // A selection outside the list reads as -1, and then text and data keep what the caller put
  // there.
  const int32_t sel = c->selection >= 0 && c->selection < static_cast<int32_t>(c->items.size()) ? c->selection : -1;
  if (selection) *selection = sel;
  if (sel >= 0) {
    if (text && textSize > 0) {
      const std::string& t = c->items[sel].text;
      const size_t n = std::min(t.size(), static_cast<size_t>(textSize - 1));
      std::memcpy(text, t.data(), n);
      text[n] = 0;
    }
    if (data) *data = c->items[sel].data;
  }
  return 0;
}

int32_t DlgCtlSelect(int32_t index, int32_t position) {
  DlgControl* c = Bound(index);
  if (!c) return -1;
  // A position outside the list clears the selection.
  if (IsList(*c)) c->selection = position >= 0 && position < static_cast<int32_t>(c->items.size()) ? position : -1;
  return 0;
}
