// The one table through which every system dialog reaches its controls: a
// control is addressed by its table index, and the routines below act on the
// control the entry was bound to.
#pragma once

#include <cstdint>

namespace platform { class Dialog; struct DlgControl; }

constexpr int kDlgCtlCount = 79;

struct DlgCtlEntry {
  int32_t id;
  int32_t kind;                // platform::DlgKind
  platform::Dialog* dialog;    // the dialog the entry is bound to, or null
  int32_t x, y, width, height; // at binding: position in the dialog, client size
};
extern DlgCtlEntry DlgCtlTable[kDlgCtlCount];

struct DlgRect {
  int32_t x, y, width, height;
};

// Each routine gives -1 for an index outside the table, an entry with no id
// or an entry whose control is not bound, else 0; the typed ones do nothing
// for a control of another kind.
void DlgCenter(platform::Dialog* dialog, const platform::Dialog* reference);  // centred on the reference or screen
void DlgSetText(platform::Dialog* dialog, const char* text);                 // the dialog's title
int32_t DlgCtlBind(platform::Dialog* dialog, int32_t index);
int32_t DlgCtlInvalidate(int32_t index);
int32_t DlgCtlRect(int32_t index, DlgRect* out);
int32_t DlgCtlMove(int32_t index, int32_t mode, const DlgRect& r);
int32_t DlgCtlShow(int32_t index, int32_t show);
int32_t DlgCtlEnable(int32_t index, int32_t enable);
int32_t DlgCtlSetText(int32_t index, const char* text);
int32_t DlgCtlGetText(int32_t index, char* out, int32_t size);  // at most size - 1 bytes, terminated
int32_t DlgCtlGetCheck(int32_t index, int32_t* out);
int32_t DlgCtlSetCheck(int32_t index, int32_t on);
int32_t DlgCtlSetRange(int32_t index, int32_t min, int32_t max, int32_t tick);
int32_t DlgCtlGetPos(int32_t index, int32_t* out);
int32_t DlgCtlSetPos(int32_t index, int32_t pos);
int32_t DlgCtlFill(int32_t index, int32_t count, const char* const* texts, const int32_t* data);
int32_t DlgCtlReplaceItem(int32_t index, int32_t position, const char* text, int32_t data);
int32_t DlgCtlGetItem(int32_t index, int32_t* selection, char* text, int32_t textSize, int32_t* data);
int32_t DlgCtlSelect(int32_t index, int32_t position);
platform::DlgControl* DlgCtlControl(int32_t index);  // the bound control, or null

// The entry of a control id in the table, or -1.
int32_t DlgCtlIndexOf(int32_t id);

void DlgCtlReset();  // every entry unbound (tests)
