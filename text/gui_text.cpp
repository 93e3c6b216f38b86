/*
 * Turns a printf-style format and script operands into text, and lays that text out on a temporary
 * page that is then put on a destination surface. One formatter template serves CP932 bytes and
 * UTF-16 units: it pulls operands from the argument cursor as directives ask for them and writes
 * through a bounded sink. The layout swaps its own page, character and window record into the
 * engine's global tables, calls the ordinary text drawing line by line, and reads the global
 * extent rectangle to learn which area to show. Whatever it replaces there is saved first and put
 * back at the end.
 */
#include "text/gui_text.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "graphics/layer_draw.h"
#include "graphics/loader.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/text_encoding.h"
#include "script/interpreter.h"
#include "script/tasks.h"
#include "text/colour_escapes.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"

namespace {

constexpr uint32_t kPageKey = 0xFF00FF00u;  // pure green: the page's colour key
constexpr int32_t kHalfSizeEffect = 18;
constexpr int32_t kNoWindowChr = 1499;  // borrowed when no message window is bound

// The value operands, read in order as the directives ask.
struct Values {
  ArgCursor* cursor;
  int read = 0;
  bool Next() {
    // A null cursor, a spent one and the seventeenth ask all yield no value. Failed asks count
    // too, so the limit is on directives that want a value, not on values found.
    const bool ok = cursor && read < kGuiTextValues &&
                    static_cast<int8_t>(cursor->next) < static_cast<int8_t>(cursor->count);
    ++read;
    return ok;
  }
  int32_t Int() {
    int32_t v = 0;
    if (Next()) cursor = VMgetInt(cursor, &v);
    return v;
  }
  void Str(char* buf, int size) {
    // Ended before the read, so that a missing value shows as an empty string and not as leftover
    // bytes.
    buf[0] = 0;
    if (Next()) cursor = VMgetStr(cursor, buf, size);
  }
};

// Keeps at most size - 1 units, which leaves room for the terminator Format writes at out[n]. The
// first unit that finds no room sets cut; with size 1 that is the very first one.
template <typename C>
struct Sink {
  C* out;
  int32_t size;
  int32_t n = 0;
  bool cut = false;
  void Put(uint32_t c) {
    if (n < size - 1)
      out[n++] = static_cast<C>(c);
    else
      cut = true;
  }
  void Pad(int32_t count, uint32_t c) {
    // Stopping at the cut keeps a large width from looping on after the buffer is full.
    for (int32_t i = 0; i < count && !cut; ++i) Put(c);
  }
};

// A Shift-JIS string into the sink: bytes as they are, or UTF-16 code units.
template <typename C>
void PutText(Sink<C>& sink, const char* s, int32_t precision) {
  // The precision counts CP932 bytes whatever the output unit, and a character is not split to
  // meet it: with precision 3 and two double-byte characters the second would end at 4, so only
  // one is put.
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  int32_t bytes = 0;
  while (*p && (precision < 0 || bytes < precision)) {
    // A lead byte with nothing after it counts as one byte, since taking two would step past the
    // terminator.
    const int len = platform::Cp932CharLength(p) == 2 && p[1] ? 2 : 1;
    if (precision >= 0 && bytes + len > precision) break;
    if constexpr (sizeof(C) == 1) {
      for (int i = 0; i < len; ++i) sink.Put(p[i]);
    } else {
      sink.Put(platform::Cp932ToUnicode(p, len));
    }
    bytes += len;
    p += len;
  }
}

template <typename C>
int32_t TextLength(const C* s, int32_t precision) {
  int32_t n = 0;
  while (s[n] && (precision < 0 || n < precision)) ++n;
  return n;
}

template <typename C>
uint32_t Unit(C c) {
  return static_cast<std::make_unsigned_t<C>>(c);
}

template <typename C>
int32_t Format(C* out, int32_t size, const C* format, ArgCursor* cursor) {
  // Without room for even a terminator nothing is written at all.
  if (!out || size < 1) return 0;
  Sink<C> sink{out, size};
  Values values{cursor};
  const C* p = format;
  while (*p && !sink.cut) {
    // CP932 trail bytes start at 0x40, so a '%' is not the second half of a character and the
    // format can be scanned unit by unit.
    if (*p != '%') {
      sink.Put(Unit(*p++));
      continue;
    }
    ++p;
    bool left = false, alt = false, zero = false;
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '#') alt = true;
      else if (*p == '0') zero = true;
      else break;
    }
    int32_t width = 0, precision = -1;
    while (*p >= '0' && *p <= '9') {
      // Further digits are consumed but no longer added once the limit is reached, so the width
      // tops out at 40,959 and cannot overflow.
      if (width < kGuiTextMax) width = width * 10 + (*p - '0');
      ++p;
    }
    if (*p == '.') {
      ++p;
      // A point without digits means precision 0; no point at all leaves -1, which stands for no
      // limit.
      precision = 0;
      while (*p >= '0' && *p <= '9') {
        if (precision < kGuiTextMax) precision = precision * 10 + (*p - '0');
        ++p;
      }
    }
    const uint32_t kind = Unit(*p);
    // The format ended inside a directive, which then shows nothing.
    if (!kind) break;
    ++p;
    char digits[16];
    int32_t nd = 0;
    const char* prefix = "";
    switch (kind) {
      case '%': sink.Put('%'); continue;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        const int32_t v = values.Int();
        uint32_t u = static_cast<uint32_t>(v);
        if ((kind == 'd' || kind == 'i') && v < 0) {
          prefix = "-";
          // Negating as unsigned also holds for the lowest value: -2147483648 becomes 2147483648,
          // which int32_t cannot hold.
          u = 0u - u;
        }
        const unsigned base = kind == 'x' || kind == 'X' ? 16 : 10;
        const char* set = kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        if (alt && base == 16 && u != 0) prefix = kind == 'X' ? "0X" : "0x";
        char rev[16];
        do {
          // Digits come out lowest first and are turned round below; the do loop gives 0 its one
          // digit.
          rev[nd++] = set[u % base];
          u /= base;
        } while (u);
        if (precision == 0 && v == 0) nd = 0;
        for (int32_t i = 0; i < nd; ++i) digits[i] = rev[nd - 1 - i];
        const int32_t zeros = precision > nd ? precision - nd : 0;
        const auto np = static_cast<int32_t>(std::strlen(prefix));
        const int32_t body = np + zeros + nd;
        const int32_t pad = width > body ? width - body : 0;
        // Spaces go before the sign and zeros after it. For -42, %5d gives two spaces and -42,
        // %05d gives -0042. A precision switches the 0 flag off, so %05.3d gives one space and
        // -042.
        if (!left && !(zero && precision < 0)) sink.Pad(pad, ' ');
        for (int32_t i = 0; i < np; ++i) sink.Put(static_cast<uint8_t>(prefix[i]));
        if (!left && zero && precision < 0) sink.Pad(pad, '0');
        sink.Pad(zeros, '0');
        for (int32_t i = 0; i < nd; ++i) sink.Put(static_cast<uint8_t>(digits[i]));
        if (left) sink.Pad(pad, ' ');
        continue;
      }
      case 'c': {
        const auto c = static_cast<uint8_t>(values.Int() & 0xFF);
        const int32_t pad = width > 1 ? width - 1 : 0;
        if (!left) sink.Pad(pad, zero ? '0' : ' ');
        // A zero value would end the string early, so it shows only its padding; the width still
        // counts one character for it.
        if (c) {
          const char one[2] = {static_cast<char>(c), 0};
          PutText(sink, one, -1);
        }
        if (left) sink.Pad(pad, ' ');
        continue;
      }
      case 's': {
        char text[kGuiTextMax + 1];
        values.Str(text, sizeof text);
        // Right-aligned text has its padding written first, so the length must be known
        // beforehand: bytes for CP932 output, characters for UTF-16.
        int32_t shown = 0;
        for (const auto* q = reinterpret_cast<const uint8_t*>(text); *q && (precision < 0 || shown < precision);) {
          const int len = platform::Cp932CharLength(q) == 2 && q[1] ? 2 : 1;
          if (precision >= 0 && shown + len > precision) break;
          shown += sizeof(C) == 1 ? len : 1;
          q += len;
        }
        const int32_t pad = width > shown ? width - shown : 0;
        if (!left) sink.Pad(pad, zero ? '0' : ' ');
        PutText(sink, text, precision);
        if (left) sink.Pad(pad, ' ');
        continue;
      }
      default:
        // A conversion we do not know takes no value and shows as its letter.
        sink.Put(kind);
        continue;
    }
  }
  out[sink.n] = 0;
  if constexpr (sizeof(C) == 1) {
    // The sink may have filled between the two bytes of a character. The length is measured
    // afterwards because trimming can shorten the text.
    if (sink.cut) TextCutAtCharacter(reinterpret_cast<char*>(out));
    return static_cast<int32_t>(std::strlen(reinterpret_cast<char*>(out)));
  } else {
    return TextLength(out, -1);
  }
}

// Everything the layout borrows, set aside and put back whole.
struct Borrowed {
  DXGLSurf* slot0;
  int32_t chrId;
  ChrRec* chr;
  MsgWinRec* win;
  int32_t winId;
  int32_t noSuperSample;
  int32_t userFont;
  TextRect extents[4];
};

template <typename C>
void Layout(const GuiTextLayout& l, const C* text, bool clipToDest, void (*draw)(const C*)) {
  // Page pixels per shown pixel. The layout fields and the extent rectangles are in shown pixels,
  // the window's cursor in page pixels.
  const int32_t s = l.smooth == 1 ? 2 : 1;
  Borrowed keep{DXGLSurfTable[0], MsgWinId > 0 && MsgWinId < kChrMain ? MsgWinId : kNoWindowChr, nullptr,
                MsgWinCur, MsgWinId, TextNoSuperSample, UserFont, {}};
  keep.chr = ChrTable[keep.chrId];
  std::memcpy(keep.extents, TextExtentRect, sizeof keep.extents);
  TextNoSuperSample = l.smooth == 0 ? 1 : 0;
  UserFont = UserFontSetting;

  // The page and the character that shows it live only for this call: the
  // snapshot's surface log keeps what slot 0 really holds.
  ++SnapLogSuspend;
  // The real surface is held in keep.slot0 meanwhile; with the entry empty, the make and release
  // on slot 0 act on the temporary page instead.
  DXGLSurfTable[0] = nullptr;
  const int64_t pw = int64_t{s} * l.w, ph = int64_t{s} * l.h;
  // The sides are computed in 64 bits so that doubling cannot wrap before the range check. If no
  // page can be made, drawing is skipped but everything is still put back below.
  const bool page = pw > 0 && ph > 0 && pw <= 0x7FFF && ph <= 0x7FFF &&
                    DXGLmakeSurf(0, static_cast<int32_t>(pw), static_cast<int32_t>(ph), kSurfDib) == 1;
  if (page) {
    DXGLSurfTable[0]->colourKey = kPageKey;
    // Filled with the key colour, so that pixels no text covers drop out when the page is
    // composed.
    DXGLfillRect(0, nullptr, kPageKey);
  }
  ChrRec chr{};
  chr.dstSurf = l.dest;
  chr.outMask = chr.inMask = 0xFFFFFFFFu;
  chr.drawBits = 0x10003;
  chr.zoom = chr.scaleX = chr.scaleY = chr.scaleZ = 1.0f;
  chr.brightness = chr.level = 255;
  chr.x = l.x;
  chr.y = l.y;
  chr.srcSurf = 0;
  chr.srcW = static_cast<int32_t>(pw);
  chr.srcH = static_cast<int32_t>(ph);
  chr.effect = kHalfSizeEffect;
  chr.colourKey = kPageKey;
  chr.shown = 1;
  // This points at a local, as MsgWinCur does below, so both must be put back before returning. It
  // has to be in place before the drawing, which takes its scale from the window's character.
  ChrTable[keep.chrId] = &chr;

  MsgWinRec win{};
  int32_t* f = win.f;
  f[kMsgId] = keep.chrId;
  f[kCurFont] = MsgFontNumber(l.font);
  const FontFaceRec& row = MsgDefaultSize(f[kCurFont]);
  f[kCurWidth] = row.width;
  f[kCurHeight] = row.height;
  f[kCurPitch] = l.pitch < 0 ? row.width : l.pitch;
  f[kCurLine] = l.line < 0 ? row.height : l.line;
  f[kCurColour] = l.colour;
  f[kCurBack] = l.background;
  f[kCurShadow] = l.shadowColour;
  f[kCurRubyFont] = f[kCurFont];
  f[kCurRubyBack] = -1;
  const bool shadow = l.shadowFirst >= 0 && l.shadowLast >= 0 && l.shadowLast >= l.shadowFirst;
  f[kMsgFlags] = shadow ? 1 : 0;
  f[kCurShadowFirst] = l.shadowFirst;
  f[kCurShadowLast] = l.shadowLast;
  const int32_t startX =
      static_cast<int32_t>((int64_t{TextDrawOffset[1][0]} + TextDrawOffset[0][0] + l.tx) * s);
  f[kMsgCursorX] = startX;
  f[kMsgCursorY] = static_cast<int32_t>((int64_t{TextDrawOffset[1][1]} + TextDrawOffset[0][1] + l.ty) * s);
  MsgWinCur = &win;
  MsgWinId = keep.chrId;
  // The extents start as empty boxes at the cursor; after the drawing, entry 0 is read as the area
  // the text took.
  for (int r = 0; r < 2; ++r)
    TextExtentRect[r] = {f[kMsgCursorX] / s, f[kMsgCursorY] / s, f[kMsgCursorX] / s, f[kMsgCursorY] / s};

  if (page) {
    // Lines end at CR, LF, or either pair of them.
    std::vector<C> line;
    // The terminator is drawn as a line end too, so empty text still makes one call to draw.
    for (const C* p = text;;) {
      if (*p && *p != '\r' && *p != '\n') {
        line.push_back(*p++);
        continue;
      }
      line.push_back(0);
      draw(line.data());
      line.clear();
      if (!*p) break;
      const C first = *p++;
      // Only a differing second character joins the break: CR LF is one line end, while LF LF is
      // two and leaves an empty line between.
      if ((*p == '\r' || *p == '\n') && *p != first) ++p;
      f[kMsgCursorX] = static_cast<int32_t>(int64_t{l.tx} * s);
      f[kMsgCursorY] = static_cast<int32_t>(f[kMsgCursorY] + int64_t{f[kCurLine]} * s);
    }
    const TextRect& r = TextExtentRect[0];
    if (l.compose != 0) {
      // Narrows the source from the whole page to the size of the text's box; a box 100 wide at
      // scale 2 takes 200 page pixels.
      chr.srcW = static_cast<int32_t>(int64_t{r.x1 - r.x0} * s);
      chr.srcH = static_cast<int32_t>(int64_t{r.y1 - r.y0} * s);
      const int32_t physical = DXGLmapPage(l.dest);
      const DXGLSurf* dest = DXGLgetSurf(physical);
      if (dest && chr.srcW > 0 && chr.srcH > 0) {
        const DXGLRect clip{0, 0, dest->width, dest->height};
        LayerDraw(physical, keep.chrId, clipToDest ? &clip : nullptr);
      }
    } else {
      const DXGLRect from{r.x0 * s, r.y0 * s, r.x1 * s, r.y1 * s};
      // Both rectangles are scaled by s, so the copy keeps its size, and at scale 2 a layout x of
      // 10 lands at 20.
      const DXGLRect to{l.x * s, l.y * s, l.x * s + (r.x1 - r.x0) * s, l.y * s + (r.y1 - r.y0) * s};
      if (from.right > from.left && from.bottom > from.top) DXGLcopyRect(0, &from, l.dest, &to, kNoColourKey);
    }
  }

  // The page is released before the saved pointer returns to slot 0; the other way round, the real
  // surface would be the one released.
  DXGLreleaseSurf(0);
  DXGLSurfTable[0] = keep.slot0;
  --SnapLogSuspend;
  ChrTable[keep.chrId] = keep.chr;
  MsgWinCur = keep.win;
  MsgWinId = keep.winId;
  TextNoSuperSample = keep.noSuperSample;
  UserFont = keep.userFont;
  std::memcpy(TextExtentRect, keep.extents, sizeof keep.extents);
}

void DrawA(const char* line) { TextDrawStr(line); }
void DrawW(const uint16_t* line) { TextDrawStrW(line); }

}  // namespace

int32_t TextFormat(char* out, int32_t size, const char* format, ArgCursor* values) {
  return Format(out, size, format ? format : "", values);
}

int32_t TextFormatW(uint16_t* out, int32_t size, const uint16_t* format, ArgCursor* values) {
  static const uint16_t kEmpty[1] = {0};
  return Format(out, size, format ? format : kEmpty, values);
}

// Formats into a heap buffer and composes clipped to the destination's bounds. The clip matters
// only when compose is set, as the plain copy does not use it.
void SPrintfLayout(const GuiTextLayout& layout, const char* format, ArgCursor* values) {
  std::vector<char> text(kGuiTextMax + 1);
  TextFormat(text.data(), kGuiTextMax + 1, format, values);
  Layout<char>(layout, text.data(), true, DrawA);
}

void TextPrintfA(const GuiTextLayout& layout, const char* format, ArgCursor* values) {
  std::vector<char> text(kGuiTextMax + 1);
  TextFormat(text.data(), kGuiTextMax + 1, format, values);
  Layout<char>(layout, text.data(), false, DrawA);
}

void TextPrintfW(const GuiTextLayout& layout, const uint16_t* format, ArgCursor* values) {
  std::vector<uint16_t> text(kGuiTextMax + 1);
  TextFormatW(text.data(), kGuiTextMax + 1, format, values);
  Layout<uint16_t>(layout, text.data(), false, DrawW);
}
