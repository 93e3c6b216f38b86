/*
 * Lets the player type text, composed through the platform's input method, into fields the game
 * draws itself. Window messages go through ImeWndProc to OnComposition, which copies the
 * composition out of the platform context, splits it into segments by attribute and queues
 * committed text. ImeTextEntryPass, run by the scripts through IMMCtrl, then puts the queued text
 * at the caret, acts on the editing keys and redraws. ImeSync holds the context to the modes the
 * scripts set, except while a system dialog has it. ImeUnicode picks the text form, Shift-JIS or
 * UTF-16, and positions and lengths in converted text are byte offsets in either one.
 */
#include "saves/ime.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "core/window.h"
#include "graphics/present.h"
#include "platform/messages.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"
#include "platform/text_input.h"
#include "platform/window.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "text/gui_text.h"
#include "text/message_window.h"

using platform::GCS_COMPATTR;
using platform::GCS_COMPCLAUSE;
using platform::GCS_COMPREADATTR;
using platform::GCS_COMPREADCLAUSE;
using platform::GCS_COMPREADSTR;
using platform::GCS_COMPSTR;
using platform::GCS_CURSORPOS;
using platform::GCS_RESULTSTR;

// Set by anything that touches the composition or the field. The first entry pass without a
// composition clears it and handles no keys, so the key that ended a composition does not also act
// on the field.
int32_t ImeTextEntry = 0;
// Bits that ImeSync turns into conversion and sentence values; a word of 0 leaves the context's
// own value alone.
int32_t ImeRequestWords[2] = {0, 0};
// Longest composition in bytes of the current form, so 32 allows 32 Shift-JIS bytes or 16 UTF-16
// units.
int32_t ImeTextLimit = 32;
// As used here, words holds 0 the sprite drawn on, 1 the greatest text length in bytes, 2 the wrap
// width in half-width columns, 3 the font, 4 and 5 the glyph size, 6 the pitch of two columns, 7
// the line height, and 8-9 and 10-11 the two shadow ranges. Each style holds text colour,
// background and two shadow colours, where a negative shadow colour means none.
ImeField ImeFields[kImeFields];
int32_t ImeCurrentField = 0;
// Holds only what the last composition message brought. Bit s of presence marks segment s, and
// 0x80 marks a committed string.
ImeSegmentStore ImeSegments;

// Character classes by byte: 0 control and unused, 1 Shift-JIS lead byte, 2
// '%' and backslash, 3 other punctuation, 4 space and '_', 5 half-width
// katakana, 6 letters, 7 digits.
const uint8_t TextCharClass[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    4, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 3, 3, 3, 3, 3, 3,  // 0x20
    3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 2, 3, 3, 4,  // 0x40
    3, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 0,  // 0x60
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x80
    0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // 0xA0
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // 0xC0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,  // 0xE0
};

namespace {

constexpr uint32_t kFieldBackground = 0xFF00FF00;  // the text printer's colour key
// Leaves room for one zero byte; FieldMax takes off one more in the UTF-16 form, whose zero is two
// bytes wide.
constexpr int32_t kFieldTextMax = kImeBufferSize - 1;

// The input method of the main window, as last read or set.
struct ImeStateRec {
  platform::Window* window;
  platform::TextInput* context;
  // Copies of the context's state, refreshed by the getters. The context has no counterpart of
  // active: it says whether the game wants the input, and ImeWndProc goes by it.
  int32_t enabled, open, active;
  int32_t redraw;
  // syncGuard keeps a message that arrives during ImeSync from starting a second sync;
  // compositionGuard makes OnComposition ignore messages that arrive while it cancels a word.
  int32_t syncGuard, compositionGuard;
  int32_t dialogDepth;                 // system dialogs holding the input method
  int32_t dialogEnabled, dialogOpen;  // the context's state before the first of them
};
ImeStateRec ImeState;

// What the scripts ask of it (-1 leave alone, 0 hold off, 1 hold on).
struct ImeSettingsRec {
  // A held mode also makes the matching setter refuse the opposite request: with enableMode 0,
  // ImeEnable(1) returns 0 and changes nothing.
  int32_t enableMode, openMode, entryMode;
};
ImeSettingsRec ImeSettings{-1, -1, -1};

// The composition as read from the context: string, attributes, clauses,
// reading string, attributes, clauses; the committed string; the cursor.
enum { kCompStr, kCompAttr, kCompClause, kReadStr, kReadAttr, kReadClause, kCompParts };
struct ImeCompositionStore {
  char parts[kCompParts][kImeBufferSize];
  int32_t length[kCompParts];
  char result[kImeBufferSize];
  int32_t resultLength;
  // Byte offset into the composition in the current form, not a count of characters.
  int32_t cursor;
};
ImeCompositionStore ImeComposition;
// What the context reported when the store was last filled: put back when a
// longer word is refused.
platform::TextComposition ImeAccepted;
// Committed text taken from the context and not yet read out.
std::string ImeContextResult;

// Must stay in the order of the enum above, because ReadPartsIntoStore uses one index for both.
const uint32_t kPartIndex[kCompParts] = {GCS_COMPSTR,     GCS_COMPATTR,     GCS_COMPCLAUSE,
                                         GCS_COMPREADSTR, GCS_COMPREADATTR, GCS_COMPREADCLAUSE};

int32_t UnitWidth() { return ImeUnicode ? 2 : 1; }

// Products of script-set words wrap as 32-bit words rather than overflow.
int32_t Times(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(int64_t{a} * b)); }

// The unit is copied rather than read through a pointer because text need not be aligned for 16
// bits. The byte form goes through uint8_t so that bytes from 0x80 up do not turn negative.
uint32_t UnitAt(const char* text, int32_t pos) {
  if (ImeUnicode) {
    uint16_t u = 0;
    std::memcpy(&u, text + pos, 2);
    return u;
  }
  return static_cast<uint8_t>(text[pos]);
}

// Length in bytes of a text in the current form, at most max bytes looked at.
int32_t TextLength(const char* text, int32_t max) {
  // An odd max is rounded down in the UTF-16 form: with max 7 the units at 0, 2 and 4 are looked
  // at and the result is at most 6.
  const int32_t w = UnitWidth();
  int32_t n = 0;
  while (n + w <= max && UnitAt(text, n) != 0) n += w;
  return n;
}

// The longest prefix of text (length bytes) of whole characters within max bytes.
int32_t CutAtCharacter(const char* text, int32_t length, int32_t max) {
  int32_t p = 0;
  while (p < length) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(text, p, &ch);
    // The test on bytes ends the loop at a zero, where next equals p and the loop would otherwise
    // never advance. With two double-byte characters and max 3, the second would end at 4, so the
    // result is 2.
    if (ch.bytes == 0 || next > max || next > length) break;
    p = next;
  }
  return p;
}

// The caller keeps UnitWidth() bytes free at this position.
void PutZero(char* buffer, int32_t at) {
  buffer[at] = 0;
  if (ImeUnicode) buffer[at + 1] = 0;
}

// One composition or committed text converted from the context's UTF-8 into
// the current form. Characters without a Shift-JIS form are refused: they
// are left out, and positions that fall on them move to the next one kept.
struct ContextText {
  std::string text;
  std::string attrs;              // one attribute per byte (Shift-JIS) or per unit (UTF-16)
  std::vector<uint32_t> clauses;  // byte offsets of the clause starts, then the end
  int32_t cursor = 0;
};

// Converts by way of Shift-JIS even for UTF-16, so both forms refuse the same characters.
bool ConvertCharacter(std::string_view utf8, std::string* out) {
  std::string sjis;
  if (!platform::Utf8ToSjis(utf8, &sjis) || sjis.empty()) return false;
  if (!ImeUnicode) {
    *out = sjis;
    return true;
  }
  std::u16string wide;
  if (!platform::SjisToUtf16(sjis, &wide)) return false;
  out->assign(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  return true;
}

// The cursor and the target range count characters of the UTF-8 text; starts turns them into byte
// offsets of the converted text.
ContextText Convert(const std::string& utf8, int32_t cursor, int32_t targetStart, int32_t targetLength) {
  ContextText out;
  std::vector<uint32_t> starts;
  const int32_t chars = platform::Utf8Length(utf8);
  size_t off = 0;
  for (int32_t i = 0; i < chars; ++i) {
    const size_t next = platform::Utf8Offset(utf8, i + 1);
    // Recorded before the conversion, so a refused character shares the offset of the next kept
    // one. For "aXb" with X refused, in Shift-JIS, starts is 0, 1, 1, 2, and a cursor before X or
    // before b gives 1.
    starts.push_back(static_cast<uint32_t>(out.text.size()));
    std::string bytes;
    if (ConvertCharacter(std::string_view(utf8).substr(off, next - off), &bytes)) {
      uint8_t attr = ATTR_INPUT;
      // Without a target everything counts as plain input. With four characters, target start 1
      // and length 2, the first and last become ATTR_CONVERTED and the middle two
      // ATTR_TARGET_CONVERTED.
      if (targetLength > 0) attr = i >= targetStart && i < targetStart + targetLength ? ATTR_TARGET_CONVERTED : ATTR_CONVERTED;
      out.text += bytes;
      // One attribute for each byte or unit, because ImeSplitSegments finds the attribute of byte
      // p at index p / w.
      out.attrs.append(ImeUnicode ? bytes.size() / 2 : bytes.size(), static_cast<char>(attr));
    }
    off = next;
  }
  starts.push_back(static_cast<uint32_t>(out.text.size()));
  auto at = [&](int32_t i) { return starts[static_cast<size_t>(std::clamp(i, 0, chars))]; };
  out.cursor = static_cast<int32_t>(at(cursor));
  out.clauses.push_back(0);
  if (targetLength > 0) {
    // Boundaries equal to the last one or to the end are skipped, so no clause is empty. Four
    // double-byte characters with the middle two as target give 0, 2, 6, 8.
    for (uint32_t b : {at(targetStart), at(targetStart + targetLength)})
      if (b != out.clauses.back() && b < out.text.size()) out.clauses.push_back(b);
  }
  if (!out.text.empty()) out.clauses.push_back(static_cast<uint32_t>(out.text.size()));
  return out;
}

ContextText ConvertComposition(const platform::TextComposition& c) {
  return Convert(c.text, c.cursor, c.target_start, c.target_length);
}

// Copies bytes into buffer (size bytes, a zero of the form's width included),
// cut at a character boundary for text; the length copied.
int32_t CopyOut(const std::string& bytes, bool isText, void* buffer, int32_t size) {
  const int32_t w = isText ? UnitWidth() : 1;
  int32_t n = static_cast<int32_t>(bytes.size());
  // A null buffer asks for the length alone, without the closing zero.
  if (!buffer) return n;
  if (size < w) return 0;
  n = std::min(n, size - w);
  n -= n % w;
  if (isText) {
    // The character walk looks one byte or unit ahead, so it runs on a copy closed by a zero of
    // either form. Two double-byte characters for a 4-byte Shift-JIS buffer have 3 bytes of room,
    // and the cut gives 2.
    std::vector<char> tmp(bytes.begin(), bytes.end());
    tmp.push_back(0);
    tmp.push_back(0);
    n = CutAtCharacter(tmp.data(), static_cast<int32_t>(bytes.size()), n);
  }
  auto* out = static_cast<char*>(buffer);
  std::memcpy(out, bytes.data(), static_cast<size_t>(n));
  std::memset(out + n, 0, static_cast<size_t>(w));
  return n;
}

void ReadPartsIntoStore() {
  for (int part = 0; part < kCompParts; ++part) {
    const int32_t n = ImeGetComposition(kPartIndex[part], ImeComposition.parts[part], kImeBufferSize);
    // Without a context the read gives -1, which is stored as an empty part.
    ImeComposition.length[part] = n < 0 ? 0 : n;
  }
  ImeComposition.cursor = std::max(0, ImeGetComposition(GCS_CURSORPOS, nullptr, 0));
  // Reached only after the length check in OnComposition, so this is the word to go back to when
  // the next one is too long.
  if (ImeState.context) ImeAccepted = ImeState.context->Composition();
}

// A composition cut to its longest run of whole characters within max bytes.
platform::TextComposition CutComposition(platform::TextComposition c, int32_t max) {
  // The limit counts bytes of the converted form while the text is UTF-8, so the text is converted
  // again after each character dropped from its end.
  while (!c.text.empty() && static_cast<int32_t>(ConvertComposition(c).text.size()) > max) {
    const int32_t chars = platform::Utf8Length(c.text);
    c.text.resize(platform::Utf8Offset(c.text, chars - 1));
  }
  const int32_t chars = platform::Utf8Length(c.text);
  // The cursor and target must lie within the shortened text. The start is clamped first because
  // the length depends on it: with 5 characters left, start 4 and length 3 become 4 and 1.
  c.cursor = std::min(c.cursor, chars);
  c.target_start = std::min(c.target_start, chars);
  c.target_length = std::min(c.target_length, chars - c.target_start);
  return c;
}

constexpr uint32_t kNotifyCompositionString = 0x15;  // NI_COMPOSITIONSTR
constexpr uint32_t kCompositionCancel = 0x4;         // CPS_CANCEL

// The composition handler (flags: the change flags of the message).
void OnComposition(uint32_t flags) {
  if (ImeState.compositionGuard) return;
  // The null buffer only asks for the length, so a word over the limit never enters the store.
  if ((flags & (GCS_COMPSTR | GCS_COMPATTR)) && ImeGetComposition(GCS_COMPSTR, nullptr, 0) > ImeTextLimit) {
    // Too long a word: dropped, and the one before put back (cut to the
    // limit when the limit has shrunk under it).
    ImeState.compositionGuard = 1;
    ImeNotify(kNotifyCompositionString, kCompositionCancel);
    ImeState.compositionGuard = 0;
    ImeState.context->SetComposition(CutComposition(ImeAccepted, ImeTextLimit));
  }
  // Clearing on each message means a message that carries only a committed string also ends the
  // shown composition, since the segments stay empty.
  std::memset(&ImeSegments, 0, sizeof ImeSegments);
  if (flags & (GCS_COMPSTR | GCS_COMPATTR)) {
    ReadPartsIntoStore();
    ImeSplitSegments(ImeComposition.parts[kCompStr], ImeComposition.length[kCompStr],
                     reinterpret_cast<const uint8_t*>(ImeComposition.parts[kCompAttr]),
                     ImeComposition.length[kCompAttr]);
  }
  if (flags & GCS_RESULTSTR) {
    // A string committed while an earlier one still waits goes after it.
    const int32_t at = ImeComposition.resultLength;
    // Reading with a buffer also empties ImeContextResult, so the same text is not appended again
    // by the next message.
    const int32_t n = ImeGetComposition(GCS_RESULTSTR, ImeComposition.result + at, kImeBufferSize - at);
    if (n > 0) ImeComposition.resultLength += n;
    PutZero(ImeComposition.result, ImeComposition.resultLength);
    ImeSegments.presence |= 0x80;
  }
  ImeComposition.cursor = std::max(0, ImeGetComposition(GCS_CURSORPOS, nullptr, 0));
  // A message with no flags marks no segment, yet it must still redraw so that a composition that
  // is gone leaves the screen.
  if (ImeSegments.presence != 0 || flags == 0) {
    ImeState.redraw = 1;
    ImeTextEntry = 1;
  }
}

// The field's limits: the maximum length inside the buffer, the wrap width.
int32_t FieldMax(const ImeField& f) { return std::clamp(f.words[1], 0, kFieldTextMax - (UnitWidth() - 1)); }

// The caret is kept as column and line, and its byte position is worked out anew from the present
// text and wrap width. If the text has become shorter, the position is its end.
int32_t CaretPos(const ImeField& f) {
  int32_t atEnd = 0;
  return TextLineCol(FieldMax(f), f.words[2], f.text, f.caret.column, f.caret.line, &atEnd);
}

bool SameCaret(const ImeCaret& a, const ImeCaret& b) {
  return a.column == b.column && a.line == b.line && a.atEnd == b.atEnd;
}

// Removes bytes [from, to) of the field text.
void RemoveRange(ImeField& f, int32_t from, int32_t to) {
  // Needs from <= to <= the text length, both at character boundaries.
  const int32_t length = TextLength(f.text, kFieldTextMax);
  std::memmove(f.text + from, f.text + to, static_cast<size_t>(length - to));
  // Zeroes the freed bytes and the closing zero. Removing [2, 4) from 6 bytes moves bytes 4-5 to 2
  // and clears from 4 on, so no old text stays behind the end.
  std::memset(f.text + length - (to - from), 0, static_cast<size_t>(to - from + UnitWidth()));
}

// Draws text (bytes) in style s of field f from (column, line) on, in runs
// that end where a character would pass the wrap width.
void DrawRuns(const ImeField& f, int32_t surface, int s, const char* text, int32_t length, int32_t* column,
              int32_t* line) {
  // column and line are both input and output: each call goes on where the last one stopped, which
  // lets RedrawFields draw the segments one after another.
  const int32_t width = f.words[2];
  const int32_t* style = f.styles[s];
  int32_t first = 0, runColumn = *column, p = 0;
  auto flush = [&](int32_t end) {
    if (end > first) {
      GuiTextLayout layout{};
      layout.dest = surface;
      // Columns count half-width cells and the pitch covers two of them, so column 3 at pitch 24
      // starts at x 36.
      layout.x = Times(f.words[6], runColumn) / 2;
      layout.y = Times(f.words[7], *line);
      layout.w = Times(f.words[4], width);
      layout.h = f.words[5];
      layout.compose = 0;
      layout.font = f.words[3];
      layout.pitch = f.words[6];
      layout.line = f.words[7];
      layout.smooth = TextNoSuperSample == 0 ? 1 : 0;
      layout.colour = style[0];
      // The shadow colour in style[3] goes before the one in style[2], and each comes with its own
      // range from the field's words.
      if (style[3] >= 0) {
        layout.shadowFirst = f.words[10], layout.shadowLast = f.words[11], layout.shadowColour = style[3];
      } else if (style[2] >= 0) {
        layout.shadowFirst = f.words[8], layout.shadowLast = f.words[9], layout.shadowColour = style[2];
      } else {
        layout.shadowFirst = layout.shadowLast = layout.shadowColour = -1;
      }
      layout.background = style[1];
      // The run is escaped for the glyph drawing and its '%' doubled, so that
      // the formatter gives it back as the "%s" of the run would.
      const int32_t w = UnitWidth();
      std::vector<char> run(static_cast<size_t>(end - first + w), 0);
      std::memcpy(run.data(), text + first, static_cast<size_t>(end - first));
      // Room for the worst case, where each character gets an escape: "##" needs 4 bytes and its
      // zero.
      std::vector<char> escaped(static_cast<size_t>(2 * (end - first) + 2), 0);
      const int32_t n = TextInsertChar(escaped.data(), static_cast<int32_t>(escaped.size()), run.data());
      if (ImeUnicode) {
        std::vector<uint16_t> format;
        for (int32_t i = 0; i < n; i += 2) {
          uint16_t u = 0;
          std::memcpy(&u, escaped.data() + i, 2);
          format.push_back(u);
          if (u == '%') format.push_back(u);
        }
        format.push_back(0);
        TextPrintfW(layout, format.data(), nullptr);
      } else {
        std::string format;
        // Going byte by byte cannot hit half of a character: Shift-JIS trail bytes start at 0x40,
        // above '%' at 0x25.
        for (int32_t i = 0; i < n; ++i) {
          format.push_back(escaped[static_cast<size_t>(i)]);
          if (escaped[static_cast<size_t>(i)] == '%') format.push_back('%');
        }
        TextPrintfA(layout, format.c_str(), nullptr);
      }
    }
    first = end;
  };
  while (p < length) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(text, p, &ch);
    if (ch.bytes == 0 || next > length) break;
    // With width 5, two full-width characters reach column 4 and the third wraps. A character
    // wider than the line stays on an empty line, as a wrap would gain nothing. TextWrapPos and
    // TextLineCol break by the same test up to their limit, so a change here has to go there too
    // or the caret leaves the text.
    if (width > 0 && *column > 0 && *column + ch.columns > width) {
      // The run is drawn before line and runColumn change, because flush takes its place from
      // them.
      flush(p);
      ++*line;
      *column = 0;
      runColumn = 0;
    }
    *column += ch.columns;
    p = next;
  }
  flush(p);
}

void RedrawFields() {
  for (int i = 0; i < kImeFields; ++i) {
    const ImeField& f = ImeFields[i];
    // Field words cleared by sub-command 0xFF end up here, so such a field is no longer drawn.
    if (f.words[0] <= 0) continue;
    const ChrRec* chr = ChrSprite(f.words[0]);
    if (!chr) continue;
    const int32_t surface = chr->srcSurf;
    DXGLfillRect(surface, nullptr, kFieldBackground);
    int32_t column = 0, line = 0;
    // Style 7 is for the field's own text, styles 0 to 4 for the segments with the same number.
    DrawRuns(f, surface, 7, f.text, TextLength(f.text, kFieldTextMax), &column, &line);
    if (i != ImeCurrentField) continue;
    // The composition is drawn over the field text from the insertion caret on, not from f.shown,
    // which already lies inside the composition.
    column = f.caret.column;
    line = f.caret.line;
    // Segments 5 and 6 take the characters that do not fit the usual order and are not drawn.
    for (int s = 0; s < 5; ++s) DrawRuns(f, surface, s, ImeSegments.text[s], ImeSegments.length[s], &column, &line);
  }
  ImeState.redraw = 0;
}

// Inserts the committed string at the caret of field f.
void InsertCommitted(ImeField& f) {
  // Joins three parts: the text before the caret, the filtered committed text, and the old text
  // after the caret. Example in Shift-JIS with max 6: "abcd" with the caret at 2 and "XYZ"
  // committed gives "abXYZc" with the caret at 5, and the "d" no longer fits.
  const int32_t max = FieldMax(f);
  std::vector<char> committed(kImeBufferSize + 2, 0);
  int32_t length = std::min(ImeComposition.resultLength, kFieldTextMax - 1);
  if (ImeUnicode) length = CutAtCharacter(ImeComposition.result, length, 2047 * 2);
  std::memcpy(committed.data(), ImeComposition.result, static_cast<size_t>(length));
  std::vector<char> filtered(kImeBufferSize + 2, 0);
  const int32_t n = TextDeleteChar(filtered.data(), kImeBufferSize, committed.data());
  // The committed text is written over the field from the caret on, so the old tail has to be read
  // from a copy.
  std::vector<char> old(f.text, f.text + kImeBufferSize);
  old.push_back(0);
  old.push_back(0);
  const int32_t oldPos = CaretPos(f);
  int32_t p = oldPos;
  for (int32_t q = 0; q < n;) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(filtered.data(), q, &ch);
    // Stops at the first character that would pass the maximum, so none is stored in part.
    if (ch.bytes == 0 || p + ch.bytes > max) break;
    std::memcpy(f.text + p, filtered.data() + q, static_cast<size_t>(ch.bytes));
    p += ch.bytes;
    q = next;
  }
  // The caret goes behind the inserted text, before the old tail is added again.
  const int32_t after = p;
  const int32_t oldLength = TextLength(old.data(), kFieldTextMax);
  for (int32_t q = oldPos; q < oldLength;) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(old.data(), q, &ch);
    if (ch.bytes == 0 || p + ch.bytes > max) break;
    std::memcpy(f.text + p, old.data() + q, static_cast<size_t>(ch.bytes));
    p += ch.bytes;
    q = next;
  }
  std::memset(f.text + p, 0, static_cast<size_t>(kImeBufferSize - p));
  f.caret = TextWrapPos(max, f.words[2], f.text, after);
  // Marks the string as used; otherwise the next pass would insert it a second time.
  ImeComposition.resultLength = 0;
  std::memset(ImeComposition.result, 0, 2);
  ImeState.redraw = 1;
  ImeTextEntry = 1;
}

// Moves and edits by the repeat bits: 0x1 back, 0x2 forward, 0x4 up, 0x8 down, 0x1000000 delete
// after the caret, 0x2000000 delete before it. Several may act in one pass, in this order, each
// starting from the position the one before left.
int32_t HandleKeys(ImeField& f, uint32_t finish) {
  const int32_t max = FieldMax(f), width = f.words[2];
  const uint32_t repeat = ActionWords.Repeat;
  int32_t p = CaretPos(f);
  const int32_t length = TextLength(f.text, kFieldTextMax);
  auto at = [&](int32_t pos) { return TextWrapPos(max, width, f.text, pos); };
  if (repeat & 0x1) {
    if (p > 0) p = TextPrevChar(f.text, p, nullptr);
  }
  if (repeat & 0x2) {
    if (p < length) p = TextCharWidth(f.text, p, nullptr);
  }
  if (repeat & 0x4) {
    const ImeCaret from = at(p);
    while (p > 0) {
      p = TextPrevChar(f.text, p, nullptr);
      const ImeCaret c = at(p);
      // Steps back until another line is reached at the old column or left of it. On the first
      // line no position matches, so the caret runs to the start of the text.
      if (c.line != from.line && c.column <= from.column) break;
    }
  }
  if (repeat & 0x8) {
    const ImeCaret from = at(p);
    while (p < length) {
      p = TextCharWidth(f.text, p, nullptr);
      const ImeCaret c = at(p);
      // Steps forward until another line is reached at the old column or right of it. When the
      // rest of the text is too short for that, the caret ends at its end.
      if (c.line != from.line && c.column >= from.column) break;
    }
  }
  if ((repeat & 0x1000000) && p < TextLength(f.text, kFieldTextMax)) {
    RemoveRange(f, p, TextCharWidth(f.text, p, nullptr));
    // The field shows the text as it now is.
    ImeState.redraw = 1;
  }
  if ((repeat & 0x2000000) && p > 0) {
    const int32_t q = TextPrevChar(f.text, p, nullptr);
    RemoveRange(f, q, p);
    p = q;
    ImeState.redraw = 1;
  }
  f.caret = at(p);
  int32_t key = 0;
  const uint32_t held = ActionWords.Down;
  // A finishing key counts only when its bit is in finish. If several are held the last match
  // wins, so 0x10000000 goes before 0x10 and 0x10 before 0x1.
  if ((held & 0x4000000) && (finish & 0x1)) key = 1, ImeState.redraw = 1;
  if ((held & 0x8000000) && (finish & 0x10)) key = 0x10, ImeState.redraw = 1;
  if ((held & 0x10000000) && (finish & 0x10000000)) key = 0x10000000, ImeState.redraw = 1;
  return key;
}

// Sets field f's text from Shift-JIS text; the caret goes to the end.
void SetFieldText(ImeField& f, const char* sjis) {
  std::memset(f.text, 0, sizeof f.text);
  if (ImeUnicode) {
    std::u16string wide;
    std::string in(sjis);
    if (!platform::SjisToUtf16(in, &wide)) wide.clear();
    // Leaves one unit for the closing zero.
    size_t units = std::min<size_t>(wide.size(), kImeBufferSize / 2 - 1);
    // If the cut falls between the halves of a surrogate pair, the lone first half is dropped too.
    if (units > 0 && units < wide.size() && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF) --units;
    std::memcpy(f.text, wide.data(), units * 2);
  } else {
    // The buffer was zeroed above and its last byte is not written, so the text is closed even
    // where strncpy adds no zero.
    std::strncpy(f.text, sjis, kFieldTextMax);
  }
  const int32_t length = TextLength(f.text, kFieldTextMax);
  // Takes the field's limits as they stand now, so the field words (0x80) should be set before the
  // text (0x90).
  f.caret = TextWrapPos(f.words[1], f.words[2], f.text, length);
  f.shown = f.caret;
  ImeState.redraw = 1;
}

// Copies text into string register r: the bytes from register r on, cut at a
// character boundary before the register file ends.
void StoreStringRegister(int32_t r, const char* sjis, int32_t length) {
  if (r < 0 || r >= kRegCount) return;
  // A string takes as many four-byte registers as it needs from r on; one byte of the rest of the
  // file is kept for the zero.
  const int32_t room = kRegBytes - 4 * r - 1;
  uint8_t* dst = RegBytes() + 4 * r;
  int32_t n = 0;
  while (n < length) {
    const int step = platform::Cp932CharLength(reinterpret_cast<const uint8_t*>(sjis) + n);
    if (step == 0 || n + step > room || n + step > length) break;
    n += step;
  }
  std::memmove(dst, sjis, static_cast<size_t>(n));
  dst[n] = 0;
}

void CopyToRegister(int32_t r, int32_t kind) {
  const char* text = nullptr;
  int32_t length = 0;
  // Kinds 1 to 5 name segments 0 to 4; any other kind gives the whole text of the current field.
  if (kind >= 1 && kind <= 5) {
    text = ImeSegments.text[kind - 1];
    length = ImeSegments.length[kind - 1];
  } else if (ImeCurrentField >= 0 && ImeCurrentField < kImeFields) {
    text = ImeFields[ImeCurrentField].text;
    length = TextLength(text, kFieldTextMax);
  }
  if (!text) return;
  if (!ImeUnicode) {
    StoreStringRegister(r, text, length);
    return;
  }
  std::u16string wide(static_cast<size_t>(length / 2), u'\0');
  std::memcpy(wide.data(), text, wide.size() * 2);
  std::string sjis;
  if (!platform::Utf16ToSjis(wide, &sjis)) sjis.clear();
  // The cap may fall inside a double-byte character; StoreStringRegister then stops before that
  // character.
  StoreStringRegister(r, sjis.c_str(), std::min<int32_t>(static_cast<int32_t>(sjis.size()), 1023));
}

void ClearField(int32_t f) {
  // The text stays in its buffer until the next 0x90.
  std::memset(ImeFields[f].words, 0, sizeof ImeFields[f].words);
  std::memset(ImeFields[f].styles, 0, sizeof ImeFields[f].styles);
}

bool FieldInRange(int32_t f) { return f >= 0 && f < kImeFields; }

void WriteReg(int32_t r, int32_t value) {
  if (int32_t* slot = RegSlot(r)) *slot = value;
}

}  // namespace

// ---- Text routines ----

int32_t TextCharWidth(const char* text, int32_t pos, TextCharInfo* info) {
  // Returns the position after the character. At a closing zero it returns pos itself with bytes
  // 0, so loops must test bytes or they never end.
  TextCharInfo ch{0, 0};
  if (ImeUnicode) {
    const uint32_t u = UnitAt(text, pos);
    if (u == 0) {
      ch = {0, 0};
    } else if (u >= 0xD800 && u <= 0xDBFF && UnitAt(text, pos + 2) != 0) {
      // A first surrogate half takes the next unit with it whatever that is, unless it is the
      // closing zero, so the walk never passes the end.
      ch = {4, 2};
    } else if ((u >= 0xFF61 && u <= 0xFF9F) || u < 0x100) {
      // Half-width katakana and units below 0x100 take one column, other single units two.
      ch = {2, 1};
    } else {
      ch = {2, 2};
    }
  } else {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b == 0) {
      ch = {0, 0};
    } else if (platform::IsSjisLeadByte(b) && text[pos + 1] != 0) {
      ch = {2, 2};
    } else {
      // A lead byte cut off by the end of the text counts as one byte.
      ch = {1, 1};
    }
  }
  if (info) *info = ch;
  return pos + ch.bytes;
}

int32_t TextPrevChar(const char* text, int32_t pos, TextCharInfo* info) {
  TextCharInfo ch{0, 0};
  int32_t start = 0;
  if (pos > 0) {
    if (ImeUnicode) {
      // UTF-16 can be read backwards, since the two halves of a pair lie in separate ranges. Here
      // pos has to be at least 2 and even.
      const uint32_t u = UnitAt(text, pos - 2);
      start = pos - 2;
      if (u >= 0xDC00 && u <= 0xDFFF && pos >= 4) {
        const uint32_t hi = UnitAt(text, pos - 4);
        if (hi >= 0xD800 && hi <= 0xDBFF) start = pos - 4;
      }
      TextCharWidth(text, start, &ch);
    } else {
      // Shift-JIS can only be read forwards.
      int32_t p = 0;
      while (p < pos) {
        const int32_t next = TextCharWidth(text, p, &ch);
        // For the bytes 83 5C and pos 2, byte 5C alone would look like a backslash; the walk from
        // the start finds one character at 0. The cost grows with the distance from the start of
        // the text.
        if (ch.bytes == 0 || next >= pos) break;
        p = next;
      }
      start = p;
      TextCharWidth(text, start, &ch);
    }
  }
  if (info) *info = ch;
  return start;
}

ImeCaret TextWrapPos(int32_t limit, int32_t width, const char* text, int32_t pos) {
  ImeCaret c{0, 0, 0};
  int32_t p = 0;
  while (p < pos) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(text, p, &ch);
    if (ch.bytes == 0) break;
    if (width > 0 && p < limit && c.column > 0 && c.column + ch.columns > width) {
      ++c.line;
      c.column = 0;
    }
    c.column += ch.columns;
    p = next;
  }
  // A caret at the end of an exactly full line stands at the start of the next.
  if (width > 0 && p < limit && c.column >= width) {
    ++c.line;
    c.column = 0;
  }
  c.atEnd = UnitAt(text, p) == 0 ? 1 : 0;
  return c;
}

int32_t TextLineCol(int32_t limit, int32_t width, const char* text, int32_t column, int32_t line, int32_t* atEnd) {
  ImeCaret c{0, 0, 0};
  int32_t p = 0;
  for (;;) {
    TextCharInfo ch;
    const int32_t next = TextCharWidth(text, p, &ch);
    if (ch.bytes == 0) break;
    if (width > 0 && p < limit && c.column > 0 && c.column + ch.columns > width) {
      ++c.line;
      c.column = 0;
    }
    if (c.line > line || (c.line == line && c.column >= column)) break;
    c.column += ch.columns;
    p = next;
  }
  if (atEnd) *atEnd = UnitAt(text, p) == 0 ? 1 : 0;
  return p;
}

// Filters committed text before it enters a field and returns the bytes written. Characters that
// no longer fit are left out whole.
int32_t TextDeleteChar(char* dst, int32_t size, const char* src) {
  if (!dst || size < 2) return 0;
  int32_t n = 0;
  if (ImeUnicode) {
    for (int32_t p = 0; UnitAt(src, p) != 0;) {
      TextCharInfo ch;
      const uint32_t u = UnitAt(src, p);
      const int32_t next = TextCharWidth(src, p, &ch);
      // Units below 0x100 are judged by the byte classes, so control codes and the values that are
      // lead bytes or katakana in Shift-JIS are dropped. Half-width katakana in UTF-16 lie from
      // 0xFF61 on and pass.
      const bool drop = u < 0x100 && (TextCharClass[u] == 0 || TextCharClass[u] == 1 || TextCharClass[u] == 5);
      if (!drop) {
        if (n + ch.bytes > size - 2) break;
        std::memcpy(dst + n, src + p, static_cast<size_t>(ch.bytes));
        n += ch.bytes;
      }
      p = next;
    }
    dst[n] = dst[n + 1] = 0;
    return n;
  }
  for (int32_t p = 0; src[p] != 0;) {
    const auto b = static_cast<uint8_t>(src[p]);
    const uint8_t cls = TextCharClass[b];
    if (cls == 0) {
      ++p;
      continue;
    }
    // Lead and trail byte are copied together, so a trail byte is never looked up in the class
    // table by itself.
    if (cls == 1) {
      // A lead byte with nothing after it is dropped, never read past.
      if (src[p + 1] == 0) break;
      if (n + 2 > size - 1) break;
      dst[n++] = src[p];
      dst[n++] = src[p + 1];
      p += 2;
      continue;
    }
    if (n + 1 > size - 1) break;
    dst[n++] = src[p++];
  }
  dst[n] = 0;
  return n;
}

// Puts a backslash before '#' and backslash so the glyph drawing shows them as they are: "a#b"
// becomes "a\#b".
int32_t TextInsertChar(char* dst, int32_t size, const char* src) {
  const int32_t w = UnitWidth();
  if (!dst || size < w) return 0;
  int32_t n = 0;
  for (int32_t p = 0; UnitAt(src, p) != 0;) {
    TextCharInfo ch;
    const uint32_t u = UnitAt(src, p);
    const int32_t next = TextCharWidth(src, p, &ch);
    // u is the first unit of a whole character, so a Shift-JIS trail byte of 0x5C is not taken for
    // a backslash.
    const bool escape = ch.bytes == w && (u == '#' || u == '\\');
    const int32_t need = ch.bytes + (escape ? w : 0);
    // Escape and character are counted together, so the output never ends with an escape that has
    // lost its character.
    if (n + need > size - w) break;
    if (escape) {
      dst[n] = '\\';
      if (w == 2) dst[n + 1] = 0;
      n += w;
    }
    std::memcpy(dst + n, src + p, static_cast<size_t>(ch.bytes));
    n += ch.bytes;
    p = next;
  }
  PutZero(dst, n);
  return n;
}

// ---- The segment state machine ----

void ImeSplitSegments(const char* comp, int32_t length, const uint8_t* attrs, int32_t attrLength) {
  // {next state (-1 stays), segment} by state and attribute.
  struct Step {
    int8_t next, segment;
  };
  // States only lead on to later segments, so segments 0 to 4 joined in order keep the order of
  // the composition. Attributes 2, 1, 1, 2 go from state 0 to 1, 3, 3, 5 and give segments 0, 2,
  // 2, 4. Plain input (attribute 0) goes to segment 3. What comes out of order goes to segment 5,
  // and attribute 5 to segment 6.
  static const Step kSteps[6][6] = {
      {{4, 3}, {3, 2}, {1, 0}, {2, 1}, {-1, 5}, {-1, 6}},
      {{4, 3}, {3, 2}, {-1, 0}, {2, 1}, {-1, 5}, {-1, 6}},
      {{4, 3}, {-1, 5}, {5, 4}, {-1, 1}, {-1, 5}, {-1, 6}},
      {{4, 3}, {-1, 2}, {5, 4}, {-1, 5}, {-1, 5}, {-1, 6}},
      {{-1, 3}, {-1, 5}, {-1, 5}, {-1, 5}, {-1, 5}, {-1, 6}},
      {{-1, 5}, {-1, 5}, {-1, 4}, {-1, 5}, {-1, 5}, {-1, 6}},
  };
  const int32_t w = UnitWidth();
  int state = 0;
  for (int32_t p = 0; p + w <= length;) {
    int32_t bytes = w;
    if (!ImeUnicode && platform::IsSjisLeadByte(static_cast<uint8_t>(comp[p])) && p + 1 < length) bytes = 2;
    const int32_t attrAt = p / w;
    // Characters without an attribute, and unknown attributes, are out of order.
    const uint8_t attr = attrAt < attrLength && attrs[attrAt] <= 5 ? attrs[attrAt] : static_cast<uint8_t>(ATTR_INPUT_ERROR);
    const Step step = kSteps[state][attr];
    if (step.next >= 0) state = step.next;
    const int s = step.segment;
    const int32_t used = ImeSegments.length[s];
    // A full segment drops further characters, but its presence bit is still set.
    if (used >= 0 && used + bytes <= kImeBufferSize - w) {
      std::memcpy(ImeSegments.text[s] + used, comp + p, static_cast<size_t>(bytes));
      ImeSegments.length[s] += bytes;
      PutZero(ImeSegments.text[s], ImeSegments.length[s]);
    }
    ImeSegments.presence |= 1u << s;
    p += bytes;
  }
}

// ---- The input context ----

int32_t ImeAttach(platform::Window* window) {
  // Clears the old pair first, so attaching a null window leaves nothing attached and returns 0.
  ImeDetach();
  ImeState.window = window;
  ImeState.context = window ? &platform::GetTextInput() : nullptr;
  if (ImeState.context) {
    ImeState.enabled = ImeState.context->Enabled() ? 1 : 0;
    ImeState.open = ImeState.context->Open() ? 1 : 0;
  }
  return ImeState.context ? 1 : 0;
}

int32_t ImeDetach() {
  // Only forgets the pointers; the script settings and the fields stay for the next attach.
  ImeState.context = nullptr;
  ImeState.window = nullptr;
  return 1;
}

int32_t ImeEnable(int32_t on) {
  if (!ImeState.window || !ImeState.context) return 0;
  if (on ? ImeSettings.enableMode == 0 : ImeSettings.enableMode == 1) return 0;
  ImeState.context->SetEnabled(on != 0);
  ImeState.enabled = on ? 1 : 0;
  return 1;
}

int32_t ImeGetEnable() {
  if (!ImeState.context) return 0;
  ImeState.enabled = ImeState.context->Enabled() ? 1 : 0;
  // A disabled context can be neither open nor in use, so the copies follow.
  if (!ImeState.enabled) ImeState.open = ImeState.active = 0;
  return ImeState.enabled;
}

int32_t ImeSetOpen(int32_t on) {
  if (!ImeState.context) return 0;
  if (on ? ImeSettings.openMode == 0 : ImeSettings.openMode == 1) return 0;
  ImeState.context->SetOpen(on != 0);
  ImeState.open = on ? 1 : 0;
  return 1;
}

int32_t ImeGetOpenA() {
  if (!ImeState.context) return 0;
  ImeState.open = ImeState.context->Open() ? 1 : 0;
  if (!ImeState.open) ImeState.active = 0;
  return ImeState.open;
}

int32_t ImeSetWanted(int32_t on) {
  if (!ImeState.window) return 0;
  if (on ? ImeSettings.entryMode == 0 : ImeSettings.entryMode == 1) return 0;
  // Changes only the flag; opening the context is left to ImeSync.
  ImeState.active = on ? 1 : 0;
  return 1;
}

int32_t ImeGetWanted() { return ImeState.window ? ImeState.active : 0; }

int32_t ImeSetConversion(int32_t conversion, int32_t sentence) {
  if (!ImeState.context) return 0;
  int32_t c = 0, s = 0;
  // Read first because the context takes both values at once, and -1 has to keep the present one.
  ImeState.context->Conversion(&c, &s);
  ImeState.context->SetConversion(conversion == -1 ? c : conversion, sentence == -1 ? s : sentence);
  return 1;
}

int32_t ImeGetConversion(int32_t* conversion, int32_t* sentence) {
  if (!ImeState.context) {
    if (conversion) *conversion = 0;
    if (sentence) *sentence = 0;
    return 0;
  }
  ImeState.context->Conversion(conversion, sentence);
  return 1;
}

int32_t ImeNotify(uint32_t action, uint32_t index) {
  if (!ImeState.context) return 0;
  // Of the notifications only the cancel of a composition has a counterpart here.
  if (action != kNotifyCompositionString || index != kCompositionCancel) return 0;
  ImeState.context->CancelComposition();
  return 1;
}

int32_t ImeGetComposition(uint32_t index, void* buffer, int32_t size) {
  if (!ImeState.context) return -1;
  if (index == GCS_RESULTSTR) {
    // Committed text is collected here before it is converted, so asking for the length with a
    // null buffer does not lose it: it waits for the read that brings a buffer.
    ImeContextResult += ImeState.context->TakeCommitted();
    ContextText result = Convert(ImeContextResult, 0, 0, 0);
    const int32_t n = CopyOut(result.text, true, buffer, size);
    if (buffer) ImeContextResult.clear();
    return n;
  }
  const ContextText c = ConvertComposition(ImeState.context->Composition());
  switch (index) {
    case GCS_COMPSTR:
    case GCS_COMPREADSTR:
      // The reading is not reported: the composed text stands for it.
      return CopyOut(c.text, true, buffer, size);
    case GCS_COMPATTR:
    case GCS_COMPREADATTR:
      return CopyOut(c.attrs, false, buffer, size);
    case GCS_COMPCLAUSE:
    case GCS_COMPREADCLAUSE: {
      // Clause offsets are handed out as raw 4-byte words, so the length returned is four times
      // their number.
      std::string bytes(reinterpret_cast<const char*>(c.clauses.data()), c.clauses.size() * 4);
      return CopyOut(bytes, false, buffer, size);
    }
    case GCS_CURSORPOS: return c.cursor;
    default: return 0;
  }
}

// ---- Per-frame sync and the message filter ----

int32_t ImeSync() {
  if (ImeState.dialogDepth > 0) return 1;  // the dialog's edits have it
  ImeState.syncGuard = 1;
  // The getters read the real state from the context, so a setter is called only when the state
  // differs from the held mode.
  if (ImeSettings.enableMode == 1 && !ImeGetEnable()) ImeEnable(1);
  else if (ImeSettings.enableMode == 0 && ImeGetEnable()) ImeEnable(0);
  if (ImeSettings.openMode == 1 && !ImeGetOpenA()) ImeSetOpen(1);
  else if (ImeSettings.openMode == 0 && ImeGetOpenA()) ImeSetOpen(0);
  if (ImeSettings.entryMode == 1 && !ImeGetWanted()) {
    ImeSetWanted(1);
    // Wanting text entry needs an open context. If openMode is 0, ImeSetOpen refuses and the
    // context stays closed.
    if (!ImeGetOpenA()) ImeSetOpen(1);
  } else if (ImeSettings.entryMode == 0 && ImeGetWanted()) {
    ImeSetWanted(0);
  }
  int32_t conversion = 0, sentence = 0;
  ImeGetConversion(&conversion, &sentence);
  int32_t wantConversion = conversion, wantSentence = sentence;
  // Each row is a request bit and the conversion value it stands for. Later rows win, so the
  // lowest bit set decides: 0x401 first picks 9 and then 0.
  static const int32_t kConversionBits[8][2] = {{0x4000, 25}, {0x2000, 27}, {0x400, 9}, {0x200, 11},
                                                {0x100, 8},   {0x20, 19},   {0x2, 3},   {0x1, 0}};
  static const int32_t kSentenceBits[5][2] = {{0x10, 8}, {0x8, 1}, {0x4, 16}, {0x2, 4}, {0x1, 0}};
  for (const auto& b : kConversionBits)
    if (ImeRequestWords[0] & b[0]) wantConversion = b[1];
  for (const auto& b : kSentenceBits)
    if (ImeRequestWords[1] & b[0]) wantSentence = b[1];
  if (wantConversion != conversion || wantSentence != sentence) ImeSetConversion(wantConversion, wantSentence);
  if (ImeState.redraw && ImeGetWanted()) {
    if (ImeState.window) ImeState.window->Invalidate();
    ImeState.redraw = 0;
  }
  ImeState.syncGuard = 0;
  return 1;
}

int32_t ImeWndProc(platform::Window** /*window*/, uint32_t* message, uint64_t* wParam, int64_t* lParam,
                   int64_t* result) {
  if (!ImeState.window || !ImeState.context) return 0;
  // The modes are brought up to date before the message is judged, since the sync may change
  // whether input is wanted.
  if (!ImeState.syncGuard) ImeSync();
  if (result) *result = 0;
  // While the game wants no text, the composition messages are answered with 1, otherwise with 0.
  const int32_t swallowed = ImeGetWanted() ? 0 : 1;
  switch (*message) {
    case platform::WM_IME_STARTCOMPOSITION:
    case platform::WM_IME_ENDCOMPOSITION:
    case platform::WM_IME_CONTROL:
    case platform::WM_IME_SELECT:
    case platform::WM_IME_CHAR:
    case platform::WM_IME_KEYDOWN:
    case platform::WM_IME_KEYUP:
      return swallowed;
    case platform::WM_IME_COMPOSITION:
    case platform::WM_IME_COMPOSITIONFULL:
      OnComposition(static_cast<uint32_t>(*lParam));
      return ImeGetWanted() ? 0 : 1;
    case platform::WM_IME_SETCONTEXT:
      // The game draws the composition itself: no system windows for it.
      if (swallowed) *lParam &= 0x3FFFFFF0;
      return 0;
    case platform::WM_IME_NOTIFY:
      // Status window closed or opened, candidates changed, closed or opened, guideline.
      if ((*wParam >= 1 && *wParam <= 5) || *wParam == 13) {
        ImeState.redraw = 1;
        ImeTextEntry = 1;
        return 1;
      }
      return swallowed;
    default:
      return 0;
  }
}

// ---- System dialogs ----

int32_t ImeDialogBegin() {
  // Only the outermost dialog saves and changes the state. The depth is counted even without a
  // context, so each begin still needs its end.
  if (ImeState.dialogDepth++ > 0) return 1;
  platform::TextInput* context = ImeState.context;
  if (!context) return 0;
  // The field's committed string waits here for its message; the dialog sees none of it.
  ImeContextResult += context->TakeCommitted();
  if (!context->Composition().text.empty()) context->CancelComposition();
  // Worked out before the segments are cleared, as it decides whether a shown composition has to
  // be taken off the screen.
  bool composing = false;
  for (int s = 0; s < 5; ++s) composing = composing || ImeSegments.length[s] > 0;
  for (int s = 0; s < kImeSegments; ++s) ImeSegments.length[s] = 0, ImeSegments.text[s][0] = ImeSegments.text[s][1] = 0;
  // Keeps the mark of a committed string, which the dialog must not cost the field.
  ImeSegments.presence &= 0x80;
  // Otherwise a too long word after the dialog would bring back the composition cancelled here.
  ImeAccepted = platform::TextComposition{};
  if (composing) ImeState.redraw = 1;
  ImeState.dialogEnabled = context->Enabled() ? 1 : 0;
  ImeState.dialogOpen = context->Open() ? 1 : 0;
  // Goes straight to the context because ImeEnable would refuse while the scripts hold the input
  // method off. ImeSync returns early while the depth is above 0, so it does not undo this.
  context->SetEnabled(true);
  return 1;
}

int32_t ImeDialogEnd() {
  if (ImeState.dialogDepth <= 0) return 0;
  if (--ImeState.dialogDepth > 0) return 1;
  platform::TextInput* context = ImeState.context;
  if (!context) return 0;
  // Whatever was typed into the dialog stays there.
  if (!context->Composition().text.empty()) context->CancelComposition();
  // The result is thrown away on purpose; text committed before the dialog is already kept in
  // ImeContextResult.
  context->TakeCommitted();
  context->SetEnabled(ImeState.dialogEnabled != 0);
  context->SetOpen(ImeState.dialogOpen != 0);
  ImeState.redraw = 1;
  return 1;
}

int32_t ImeDialogHolds() { return ImeState.dialogDepth > 0 ? 1 : 0; }

// ---- The text-entry pass ----

int32_t ImeTextEntryPass(uint32_t finish, int32_t* caretX, int32_t* caretY) {
  // One step of text entry for the current field: insert committed text, then either place the
  // caret inside a running composition or handle the keys, then redraw. Returns the finishing key,
  // or 0.
  int32_t key = 0;
  if (!FieldInRange(ImeCurrentField)) return 0;
  ImeField& f = ImeFields[ImeCurrentField];
  const int32_t max = FieldMax(f), width = f.words[2];
  // Comes first, so the caret and lengths below belong to the new text.
  if (ImeComposition.resultLength > 0) InsertCommitted(f);
  bool composing = false;
  for (int s = 0; s < 5; ++s) composing = composing || ImeSegments.length[s] > 0;
  if (composing) {
    const int32_t p = CaretPos(f);
    // The caret on screen depends on the text before it and the composition, so both are joined
    // and wrapped as one text; the field itself is not changed.
    std::vector<char> shown(f.text, f.text + p);
    for (int s = 0; s < 5; ++s) shown.insert(shown.end(), ImeSegments.text[s], ImeSegments.text[s] + ImeSegments.length[s]);
    shown.push_back(0);
    shown.push_back(0);
    const int32_t length = TextLength(f.text, kFieldTextMax);
    // The wrap limit is widened by the composition limit, since the joined text may be longer than
    // the field. The sum is made in 64 bits because the scripts set ImeTextLimit freely.
    const int32_t limit = static_cast<int32_t>(std::clamp<int64_t>(int64_t{length} + ImeTextLimit, 0, INT32_MAX));
    const ImeCaret c = TextWrapPos(limit, width, shown.data(), p + ImeComposition.cursor);
    if (!SameCaret(c, f.shown)) ImeState.redraw = 1;
    f.shown = c;
    ImeTextEntry = 1;
  } else {
    // Keys are left alone for one pass after a composition or insertion, while the context is
    // closed, and when finish carries the top bit that 0x93 passes.
    if (ImeTextEntry || !ImeGetOpenA() || (finish & 0x80000000u)) {
      if (ImeTextEntry) InputResetTriggers(1, 1, 0, 0);
      ImeTextEntry = 0;
    } else {
      key = HandleKeys(f, finish);
    }
    const ImeCaret c = TextWrapPos(max, width, f.text, CaretPos(f));
    if (!SameCaret(c, f.shown)) ImeState.redraw = 1;
    f.shown = c;
  }
  if (ImeState.redraw) RedrawFields();
  // The same half-pitch reckoning as in DrawRuns, so the caret lines up with the glyphs.
  if (caretX) *caretX = Times(f.words[6], f.shown.column) / 2;
  if (caretY) *caretY = Times(f.words[7], f.shown.line);
  return key;
}

// ---- IMMCtrl ----

ArgCursor* IMMCtrl(ArgCursor* c) {
  int32_t reg = -1, sub = 0;
  c = VMgetArgs(c, &reg, &sub);
  if (VMSeekGuard()) return c;
  int32_t result = 0;
  // Sub-commands 0x10, 0x20 and 0x30 read these modes and 0x11, 0x21 and 0x31 set them; 0x40 and
  // 0x50 belong to the request words and 0x60 to the text limit.
  int32_t* modes[3] = {&ImeSettings.enableMode, &ImeSettings.openMode, &ImeSettings.entryMode};
  switch (sub) {
    case 0:
      // Holds everything off, unlike the start values of -1, which leave the input method alone.
      ImeSettings = {0, 0, 0};
      ImeRequestWords[0] = ImeRequestWords[1] = 0;
      ImeTextLimit = 200;
      break;
    case 0x10: case 0x20: case 0x30: case 0x40: case 0x50: case 0x60: {
      int32_t r = -1;
      c = VMgetArgs(c, &r);
      int32_t* word = sub <= 0x30 ? modes[sub / 0x10 - 1] : sub == 0x60 ? &ImeTextLimit : &ImeRequestWords[sub / 0x10 - 4];
      WriteReg(r, *word);
      break;
    }
    case 0x11: case 0x21: case 0x31: case 0x41: case 0x51: case 0x61: {
      int32_t value = 0;
      c = VMgetArgs(c, &value);
      const int32_t k = sub / 0x10;
      // The division drops the low digit: 0x51 gives 5 and so ImeRequestWords[1].
      int32_t* word = k <= 3 ? modes[k - 1] : k == 6 ? &ImeTextLimit : &ImeRequestWords[k - 4];
      *word = value;
      break;
    }
    case 0x80: {
      int32_t f = -1, v[13] = {};
      c = VMgetArgs(c, &f);
      c = VMgetInts(c, v);
      // The arguments have been read by now, so a field number out of range still leaves the
      // cursor behind them.
      if (FieldInRange(f)) std::memcpy(ImeFields[f].words, v, sizeof v);
      break;
    }
    case 0x81: {
      int32_t f = -1, s = -1, v[5] = {};
      c = VMgetArgs(c, &f, &s);
      c = VMgetInts(c, v);
      if (FieldInRange(f) && s >= 0 && s < kImeStyles) std::memcpy(ImeFields[f].styles[s], v, sizeof v);
      break;
    }
    case 0x90: {
      int32_t f = -1;
      char text[1024] = {};
      c = VMgetArgs(c, &f, VMStrArg{text, sizeof text});
      if (FieldInRange(f)) SetFieldText(ImeFields[f], text);
      break;
    }
    case 0x91: {
      int32_t f = -1;
      c = VMgetArgs(c, &f);
      if (FieldInRange(f)) ImeCurrentField = f;
      // ImeSync opens the context from this mode. ImeTextEntry, set below, makes the next pass
      // skip the keys, so the press that chose the field does not also edit it.
      ImeSettings.openMode = 1;
      ImeState.redraw = 1;
      ImeTextEntry = 1;
      break;
    }
    case 0x92: {
      int32_t finish = 0, xr = -1, yr = -1, x = 0, y = 0;
      c = VMgetArgs(c, &finish, &xr, &yr);
      result = ImeTextEntryPass(static_cast<uint32_t>(finish), &x, &y);
      if (xr >= 0) WriteReg(xr, x);
      if (yr >= 0) WriteReg(yr, y);
      break;
    }
    case 0x93:
      // A last pass puts committed text that still waits into the field before entry closes; the
      // top bit keeps it from handling keys.
      ImeTextEntryPass(0x80000000u, nullptr, nullptr);
      ImeSettings.openMode = 0;
      ImeState.redraw = 1;
      ImeTextEntry = 1;
      break;
    case 0x94: {
      int32_t r = -1, kind = 0;
      c = VMgetArgs(c, &r, &kind);
      CopyToRegister(r, kind);
      break;
    }
    case 0xFF: {
      int32_t f = -1;
      c = VMgetArgs(c, &f);
      // A negative number clears every field, a number past the last one clears none.
      if (f < 0) {
        for (int i = 0; i < kImeFields; ++i) ClearField(i);
      } else if (FieldInRange(f)) {
        ClearField(f);
      }
      break;
    }
    default: break;
  }
  // The first argument may be negative when the script does not want the result; only 0x92 gives
  // one other than 0.
  if (reg >= 0) WriteReg(reg, result);
  return c;
}

void ImeBindCommands() { CmdBindRun("IMMCtrl", IMMCtrl); }

void ImeReset() {
  // Drops the context and window too, so ImeAttach has to be called again before composition
  // works.
  ImeState = ImeStateRec{};
  ImeSettings = {-1, -1, -1};
  ImeTextEntry = 0;
  ImeRequestWords[0] = ImeRequestWords[1] = 0;
  ImeTextLimit = 32;
  std::memset(ImeFields, 0, sizeof ImeFields);
  ImeCurrentField = 0;
  std::memset(&ImeSegments, 0, sizeof ImeSegments);
  std::memset(&ImeComposition, 0, sizeof ImeComposition);
  ImeAccepted = platform::TextComposition{};
  ImeContextResult.clear();
}
