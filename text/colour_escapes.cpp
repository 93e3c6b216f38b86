/*
 * Runs the escapes that change text colours, shadows and fonts and that draw ruby, emphasis and
 * multi-line strings. A handler binds the message window, fills its locals with the values that
 * stand for operands not given, reads the operands over them, and returns the advanced cursor.
 * Most results go into the window's field array, which holds a base set and a current set for main
 * text and again for ruby. The current set is what the colour and font escapes change, and the
 * base set is what they fall back to. Main and ruby variants share helpers and differ in the field
 * indexes passed.
 */
#include "text/colour_escapes.h"

#include <cstring>

#include "platform/shift_jis.h"
#include "script/interpreter.h"
#include "script/tasks.h"
#include "sound/sound_commands.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"
#include "text/msg_out.h"

uint32_t TextColTbl[kTextColours][kTextColColumns];
int32_t TextColSel = 0;

namespace {

constexpr int kRubyBuffer = 256;
constexpr int kLinesBuffer = 1024;

// Both counters are compared as signed bytes, so a cursor past its count gives a negative number
// and ends a "more than 0" loop.
int Remaining(const ArgCursor* c) { return static_cast<int8_t>(c->count) - static_cast<int8_t>(c->next); }

// The person of the last face: its face number, or its second value for face 0.
const VoiceChrRecord* FacePerson() {
  // The pair 3, 5 gives person 3, and the pair 0, 5 gives person 5. A number outside the table
  // gives null, which the caller treats as having no colours of its own.
  const int32_t p = MsgFacePair[0] != 0 ? MsgFacePair[0] : MsgFacePair[1];
  return p >= 0 && p < kVoiceChrCount ? &VoiceChrRec[p] : nullptr;
}

// A size field: the value when above 0, else the font number's default.
int32_t Width(int32_t v, int32_t font) { return v > 0 ? v : MsgDefaultSize(font).width; }
int32_t Height(int32_t v, int32_t font) { return v > 0 ? v : MsgDefaultSize(font).height; }

// Fields font..line of a set (current 31 or 45) from font, width, height, pitch, line.
void SetFont(int32_t* f, int cur, int32_t font, int32_t width, int32_t height, int32_t pitch, int32_t line) {
  // The font number must be resolved first, because the four sizes below take their defaults from
  // the stored number and not from the operand.
  f[cur] = MsgFontNumber(font);
  f[cur + 1] = Width(width, f[cur]);
  f[cur + 2] = Height(height, f[cur]);
  f[cur + 3] = Width(pitch, f[cur]);
  f[cur + 4] = Height(line, f[cur]);
}

// \m and \mr: colour and font; the glyph size stays, the pitches follow the font.
ArgCursor* FontPick(ArgCursor* cursor, int colourField, int fontField) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t colour = f[colourField], font = f[fontField];
  cursor = VMgetArgs(cursor, &colour, &font);
  MsgBindOutsideSeek();
  // A negative colour operand leaves the current colour alone, while the font is stored in any
  // case.
  if (colour >= 0) f[colourField] = colour;
  f[fontField] = MsgFontNumber(font);
  // The fields run font, width, height, pitch, line, so +3 and +4 are the pitches and the glyph
  // size at +1 and +2 is untouched.
  f[fontField + 3] = MsgDefaultSize(f[fontField]).width;
  f[fontField + 4] = MsgDefaultSize(f[fontField]).height;
  return cursor;
}

// An operand left out keeps the current value, but a size given as 0 or less becomes the font's
// default through SetFont. Unlike FontPick this also changes the glyph size.
ArgCursor* FontSize(ArgCursor* cursor, int colourField, int fontField) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t v[6] = {f[colourField], f[fontField], f[fontField + 1], f[fontField + 2], f[fontField + 3], f[fontField + 4]};
  cursor = VMgetInts(cursor, v);
  MsgBindOutsideSeek();
  if (v[0] >= 0) f[colourField] = v[0];
  SetFont(f, fontField, v[1], v[2], v[3], v[4], v[5]);
  return cursor;
}

// Writes base and current alike, so a later fall back to the base keeps the new shadow. Values are
// stored as they come, negative ones included.
ArgCursor* ShadowSet(ArgCursor* cursor, int base, int current) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t colour = f[current], first = f[current + 3], last = f[current + 4];
  cursor = VMgetArgs(cursor, &colour, &first, &last);
  MsgBindOutsideSeek();
  f[base] = f[current] = colour;
  f[base + 3] = f[current + 3] = first;
  f[base + 4] = f[current + 4] = last;
  return cursor;
}

void MarkChanged() {
  if (ChrRec* chr = MsgWinChr(MsgWinCur)) chr->changed = 1;
}

}  // namespace

// Walks from the start, because a trail byte can have the value of a lead byte or of a plain
// letter and the last byte alone tells nothing. The bytes 41 83 00 become 41 00.
void TextCutAtCharacter(char* text) {
  auto* p = reinterpret_cast<uint8_t*>(text);
  while (*p) {
    if (platform::IsSjisLeadByte(*p)) {
      if (!p[1]) {
        *p = 0;
        return;
      }
      p += 2;
    } else {
      ++p;
    }
  }
}

ArgCursor* FontColRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t i = -1;
  // Columns left out are set to 0; they do not keep their old colour.
  int32_t c[kTextColColumns] = {};
  cursor = VMgetArgs(cursor, &i);
  cursor = VMgetInts(cursor, c);
  MsgBindOutsideSeek();
  // Tested after all operands are read, so the cursor has moved past them even when the colour
  // number is refused.
  if (i < 0 || i >= kTextColours) return cursor;
  for (int k = 0; k < kTextColColumns; ++k) TextColTbl[i][k] = static_cast<uint32_t>(c[k]);
  return cursor;
}

ArgCursor* ColRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  // Without operands the main colour returns to its base, since -1 selects it, while the ruby
  // colour starts from its current value.
  int32_t text = -1, ruby = f[kCurRubyColour];
  cursor = VMgetArgs(cursor, &text, &ruby);
  MsgBindOutsideSeek();
  f[kCurColour] = text >= 0 ? text : f[kBaseColour];
  f[kCurRubyColour] = ruby >= 0 ? ruby : f[kBaseRubyColour];
  return cursor;
}

ArgCursor* ColSRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  // All four start from the current values, so an operand left out changes nothing unless the
  // current value is itself negative; a negative operand selects the base value.
  int32_t text = f[kCurColour], shadow = f[kCurShadow], rtext = f[kCurRubyColour], rshadow = f[kCurRubyShadow];
  cursor = VMgetArgs(cursor, &text, &shadow, &rtext, &rshadow);
  MsgBindOutsideSeek();
  f[kCurColour] = text >= 0 ? text : f[kBaseColour];
  f[kCurShadow] = shadow >= 0 ? shadow : f[kBaseShadow];
  f[kCurRubyColour] = rtext >= 0 ? rtext : f[kBaseRubyColour];
  f[kCurRubyShadow] = rshadow >= 0 ? rshadow : f[kBaseRubyShadow];
  return cursor;
}

// Mask bits 0-4 select main fields and bits 8-12 ruby fields, taken in turn for each k. With mask
// 0x103 and operands 5, 6, 7, main field 0 gets 5, ruby field 0 gets 6 and main field 1 gets 7.
ArgCursor* ColFRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t mask = 0;
  cursor = VMgetArgs(cursor, &mask);
  // Room for five main and five ruby values; only the first n are set, which is why the loop below
  // checks next against n.
  int32_t values[10];
  int n = 0;
  while (n < 10 && Remaining(cursor) > 0) cursor = VMgetArgs(cursor, &values[n++]);
  MsgBindOutsideSeek();
  int32_t* f = MsgWinCur->f;
  const auto m = static_cast<uint32_t>(mask);
  int next = 0;
  // Main k then ruby k for each selected k; fields past the last operand stay.
  for (int k = 0; k < 5; ++k) {
    if ((m >> k) & 1u) {
      if (next >= n) break;
      const int32_t v = values[next++];
      // Here -1 is a value to store, and only numbers below it select the base, unlike in ColRun.
      const int32_t value = v >= -1 ? v : f[kBaseColour + k];
      // Bit 7 keeps the base field as it is and bit 6 the current one; bits 15 and 14 do the same
      // for ruby.
      if (!(m & 0x80u)) f[kBaseColour + k] = value;
      if (!(m & 0x40u)) f[kCurColour + k] = value;
    }
    if ((m >> (8 + k)) & 1u) {
      if (next >= n) break;
      const int32_t v = values[next++];
      const int32_t value = v >= -1 ? v : f[kBaseRubyColour + k];
      if (!(m & 0x8000u)) f[kBaseRubyColour + k] = value;
      if (!(m & 0x4000u)) f[kCurRubyColour + k] = value;
    }
  }
  return cursor;
}

ArgCursor* ShadowRun(ArgCursor* cursor) { return ShadowSet(cursor, kBaseShadow, kCurShadow); }
ArgCursor* ShadowRubyRun(ArgCursor* cursor) { return ShadowSet(cursor, kBaseRubyShadow, kCurRubyShadow); }
ArgCursor* FontMainRun(ArgCursor* cursor) { return FontPick(cursor, kCurColour, kCurFont); }
ArgCursor* FontRubyRun(ArgCursor* cursor) { return FontPick(cursor, kCurRubyColour, kCurRubyFont); }
ArgCursor* FontSizeRun(ArgCursor* cursor) { return FontSize(cursor, kCurColour, kCurFont); }
ArgCursor* FontSizeRubyRun(ArgCursor* cursor) { return FontSize(cursor, kCurRubyColour, kCurRubyFont); }

ArgCursor* FontBaseRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  // The defaults come from the current set, so the escape without operands makes the current font
  // the new base.
  int32_t v[6] = {f[kCurColour], f[kCurFont], f[kCurWidth], f[kCurHeight], f[kCurPitch], f[kCurLine]};
  cursor = VMgetInts(cursor, v);
  MsgBindOutsideSeek();
  const VoiceChrRecord* person = FacePerson();
  const int32_t personText = person ? person->values[0] : -1;
  const int32_t personShadow = person ? person->values[1] : -1;
  // The speaker's colour only replaces a negative one: with speaker colour 12, -1 becomes 12 and 4
  // stays 4.
  f[kBaseColour] = v[0] < 0 && personText >= 0 ? personText : v[0];
  if (personShadow >= 0) f[kBaseShadow] = f[kCurShadow] = personShadow;
  // Relies on the five base fields lying in the same order as the operands. They are stored raw,
  // so a width of 0 stays 0 in the base while SetFont gives the current set the font's default.
  for (int k = 0; k < 5; ++k) f[kBaseFont + k] = v[1 + k];
  f[kCurColour] = f[kBaseColour];
  SetFont(f, kCurFont, f[kBaseFont], f[kBaseWidth], f[kBaseHeight], f[kBasePitch], f[kBaseLine]);
  return cursor;
}

ArgCursor* FontBaseRubyRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t v[6] = {f[kCurRubyColour], f[kCurRubyFont], f[kCurRubyWidth], f[kCurRubyHeight], f[kCurRubyPitch],
                  f[kCurRubyLine]};
  cursor = VMgetInts(cursor, v);
  MsgBindOutsideSeek();
  // A negative colour keeps the old ruby base, and the speaker's colours are not consulted here.
  if (v[0] >= 0) f[kBaseRubyColour] = v[0];
  for (int k = 0; k < 5; ++k) f[kBaseRubyFont + k] = v[1 + k];
  f[kCurRubyColour] = f[kBaseRubyColour];
  SetFont(f, kCurRubyFont, f[kBaseRubyFont], f[kBaseRubyWidth], f[kBaseRubyHeight], f[kBaseRubyPitch],
          f[kBaseRubyLine]);
  return cursor;
}

ArgCursor* RubyRun(ArgCursor* cursor) {
  MsgBindWindow();
  char base[kRubyBuffer] = "", ruby[kRubyBuffer] = "";
  cursor = VMgetArgs(cursor, VMStrArg{base, kRubyBuffer}, VMStrArg{ruby, kRubyBuffer});
  MsgBindOutsideSeek();
  // The buffers have a fixed size, so a long text may end in half a character, which must not
  // reach the drawing.
  TextCutAtCharacter(base);
  TextCutAtCharacter(ruby);
  TextDrawRuby(MsgWinCur, base, ruby);
  return cursor;
}

ArgCursor* EmphasisRun(ArgCursor* cursor) {
  MsgBindWindow();
  char text[4] = "";
  cursor = VMgetArgs(cursor, VMStrArg{text, sizeof text});
  MsgBindOutsideSeek();
  // Starts as zeros, so an empty operand clears the emphasis character.
  uint8_t mark[4] = {};
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  if (p[0]) {
    mark[0] = p[0];
    if (platform::IsSjisLeadByte(p[0]) && p[1]) mark[1] = p[1];
    else if (platform::IsSjisLeadByte(p[0])) mark[0] = 0;  // a lead byte alone is no character
  }
  // The field is an int32_t used as four bytes, so the character is copied bytewise and keeps its
  // byte order.
  std::memcpy(&MsgWinCur->f[kMsgEmphasis], mark, 4);
  return cursor;
}

ArgCursor* LinesRun(ArgCursor* cursor) {
  MsgBindWindow();
  char text[kLinesBuffer] = "";
  cursor = VMgetArgs(cursor, VMStrArg{text, kLinesBuffer});
  MsgBindOutsideSeek();
  TextCutAtCharacter(text);
  int32_t* f = MsgWinCur->f;
  const int32_t s = TextDrawScale(MsgWinCur);
  auto* p = reinterpret_cast<uint8_t*>(text);
  const auto* end = p + std::strlen(text);
  uint8_t* piece = p;
  while (true) {
    // The length passed includes the closing zero. Stepping by whole units means a newline is only
    // looked for where a unit starts.
    const int32_t n = MsgTextUnitLength(p, static_cast<int32_t>(end - p) + 1);
    if (n == 0 || *p == '\n') {
      const bool newline = n != 0;
      *p = 0;
      TextDrawStr(reinterpret_cast<const char*>(piece));
      if (!newline) break;
      f[kMsgColumn] = f[kMsgIndentColumn];
      f[kMsgCursorX] = f[kMsgIndentX];
      f[kMsgLineNo] = static_cast<int32_t>(static_cast<uint32_t>(f[kMsgLineNo]) + 1u);
      // The line height is read after the piece is drawn, the scale once before the loop. A height
      // of 30 at scale 2 moves the cursor down 60.
      f[kMsgCursorY] = static_cast<int32_t>(f[kMsgCursorY] + int64_t{f[kCurLine]} * s);
      piece = ++p;
      continue;
    }
    p += n;
  }
  MarkChanged();
  return cursor;
}

void ColourEscapesBindCommands() {
  CmdBindRun("\\FontCol(", FontColRun);
  CmdBindRun("\\Col(", ColRun);
  CmdBindRun("\\ColS(", ColSRun);
  CmdBindRun("\\ColF(", ColFRun);
  CmdBindRun("\\Shadow(", ShadowRun);
  CmdBindRun("\\ShadowR(", ShadowRubyRun);
  CmdBindRun("\\m", FontMainRun);
  CmdBindRun("\\mr", FontRubyRun);
  CmdBindRun("\\ms", FontSizeRun);
  CmdBindRun("\\msr", FontSizeRubyRun);
  CmdBindRun("\\md", FontBaseRun);
  CmdBindRun("\\mdr", FontBaseRubyRun);
  CmdBindRun("\\R(", RubyRun);
  CmdBindRun("\\RA(", EmphasisRun);
  CmdBindRun("\\$", LinesRun);
}

// Window fields written by the escapes are not touched.
void ColourEscapesReset() {
  std::memset(TextColTbl, 0, sizeof TextColTbl);
  TextColSel = 0;
}
