/*
 * Runs the text escapes that place text in a message window: page kind, origin, indent, new line,
 * message start, cursor and moving a sprite together with the window. Handlers bind the window,
 * read their operands and change fields of its record, which the text drawing then follows. Cursor
 * and indent are kept in page pixels, so shown positions are multiplied by the window's drawing
 * scale. Message start and new line can also draw the speaker's name plate, once until the flags
 * are reset, and the plate moves the shared page offset that later positions include.
 */
#include "text/layout_escapes.h"

#include <cstring>

#include "graphics/present.h"
#include "graphics/surface.h"
#include "script/interpreter.h"
#include "script/tasks.h"
#include "sound/sound_commands.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_window.h"
#include "text/name_table.h"

// Picks the FaceModeTbl word outside seek mode; ReplayPageKind picks it while seeking.
int32_t PageKind = 0;
int32_t ReplayPageKind = 0;
uint32_t FaceModeTbl[kPageKinds];
// Bit 0x20 lets a plate be drawn and 0x40 records that the plate step has run. The starting value
// 1 has neither, so no plate comes until 0x20 is set.
uint32_t NamePlateFlags = 1;
// Row 0 serves seek mode, row 1 normal running. Values 0 and 1 offset the plate, 2 selects the
// name entry, 3 is the colour (negative: the person's), 4 and 5 become the page offset once the
// plate step has run.
int32_t FaceConvTbl[2][kFaceConvValues] = {{0, 0, 0, 11, 28, 40}, {0, 0, 0, 11, 28, 40}};

namespace {

constexpr int32_t kFaceConvDefaults[kFaceConvValues] = {0, 0, 0, 11, 28, 40};
constexpr int32_t kPlateNormal = 1002;
constexpr int32_t kPlateReplay = 1003;
constexpr int32_t kHalfSizeEffect = 18;

// Layout arithmetic wraps as the 32-bit fields do.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// These return references, so an assignment such as PageX() = row[4] writes the shared offset
// table itself.
int32_t& BacklogX() { return TextDrawOffset[0][0]; }
int32_t& BacklogY() { return TextDrawOffset[0][1]; }
int32_t& PageX() { return TextDrawOffset[1][0]; }
int32_t& PageY() { return TextDrawOffset[1][1]; }

// A kind outside the table uses entry 0 instead of reading past the end.
uint32_t ModeOfKind(int32_t kind) { return FaceModeTbl[kind >= 0 && kind < kPageKinds ? kind : 0]; }

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Whether the plate step runs now: at message start or at the first new line.
bool PlateWanted(bool atStart, bool seeking) {
  if (!(NamePlateFlags & 0x20) || (NamePlateFlags & 0x40)) return false;
  if (!seeking) {
    // Bit 16 asks for the plate at message start, bit 17 at a new line, and bit 23 forbids both.
    const uint32_t m = ModeOfKind(PageKind);
    return Bit(m, atStart ? 16 : 17) && !Bit(m, 23);
  }
  const uint32_t m = ModeOfKind(ReplayPageKind);
  // While seeking, a clear bit 15 is enough at message start. A mode word of 0 therefore gives a
  // plate at the start and none at a new line, whereas outside seeking it gives none at all.
  if (atStart) return (Bit(m, 24) && !Bit(m, 31)) || !Bit(m, 15);
  return (Bit(m, 25) && !Bit(m, 31)) || (Bit(m, 9) && !Bit(m, 15));
}

// Draws the speaker's name into the window; the row's text offsets move the
// text either way. Returns the row used.
const int32_t* NamePlateDraw(MsgWinRec* win, bool seeking, bool* drawn) {
  int32_t* f = win->f;
  const int32_t* row = FaceConvTbl[seeking ? 0 : 1];
  // The first of the pair is used unless it is 0, then the second.
  const int32_t person = MsgFacePair[0] != 0 ? MsgFacePair[0] : MsgFacePair[1];
  // Names and readings lie in pairs with the name on the even entry, so an odd selector is brought
  // down: 3 looks up entry 2 and the reading comes from the one after it.
  const int32_t entry = NameTblIndex(row[2] - row[2] % 2, person);
  char name[kNameTblEntry + 1], reading[kNameTblEntry + 1];
  NameTblGet(entry, name);
  NameTblGet(entry >= 0 ? entry + 1 : -1, reading);
  *drawn = name[0] != 0;
  // With no name nothing is drawn, but the row still goes back, because the callers apply its x
  // offset either way.
  if (!*drawn) return row;
  const VoiceChrRecord* rec = person >= 0 && person < kVoiceChrCount ? &VoiceChrRec[person] : nullptr;
  // Values 0 and 1 hold the person's colour and shadow for normal running, 2 and 3 those for
  // seeking; a person outside the table gets -1 for both.
  const int32_t personColour = rec ? rec->values[seeking ? 2 : 0] : -1;
  const int32_t personShadow = rec ? rec->values[seeking ? 3 : 1] : -1;
  NamePlate plate;
  plate.mode = seeking ? kPlateReplay : kPlateNormal;
  plate.name = name;
  plate.reading = reading;
  plate.personColour = personColour;
  plate.personShadow = personShadow;
  plate.x = row[0];
  plate.y = row[1];
  plate.font = f[kCurFont];
  // The row's own colour wins, then the person's; if both are negative the row's negative value is
  // passed on.
  plate.colour = row[3] >= 0 ? row[3] : (personColour >= 0 ? personColour : row[3]);
  plate.shadow = personShadow;
  TextDrawName(win, plate);
  return row;
}

// Trims the band to the area first, so callers may pass bands that stick out, are empty or are
// inside out; the last two fill nothing.
void FillBand(int32_t slot, const DXGLRect& area, DXGLRect band, uint32_t key) {
  if (band.left < area.left) band.left = area.left;
  if (band.top < area.top) band.top = area.top;
  if (band.right > area.right) band.right = area.right;
  if (band.bottom > area.bottom) band.bottom = area.bottom;
  if (band.right <= band.left || band.bottom <= band.top) return;
  DXGLfillRect(slot, &band, key);
}

// Clears the page, keeping the face area unless everything goes.
void ClearPage(const MsgWinRec* win, int32_t s, bool all) {
  ChrRec* chr = MsgWinChr(win);
  if (!chr) return;
  const int32_t slot = chr->srcSurf;
  if (!DXGLgetSurf(DXGLmapPage(slot))) return;
  const uint32_t key = chr->colourKey;
  // Seeking clears the whole surface even when the caller asked to keep the face.
  if (all || VMSeekGuard()) {
    DXGLfillRect(slot, nullptr, key);
  } else {
    const int32_t* f = win->f;
    // A page shown through the half-size effect is twice the size of what
    // shows; drawn at scale 1 only its top-left quarter shows. A window
    // without the effect shows its source rectangle as it is.
    const bool halved = chr->effect == kHalfSizeEffect;
    // With the effect and a source 800 wide, scale 1 gives 400 and scale 2 the full 800.
    const int64_t w = halved ? int64_t{chr->srcW} * s / 2 : chr->srcW;
    const int64_t h = halved ? int64_t{chr->srcH} * s / 2 : chr->srcH;
    const DXGLRect area{chr->srcX, chr->srcY, Wrap(chr->srcX + w), Wrap(chr->srcY + h)};
    // Two face areas are kept side by side in the record; the second applies when the first of the
    // face pair is set.
    const int j = MsgFacePair[0] != 0 ? 1 : 0;
    const int32_t fx0 = Wrap(int64_t{f[kFaceAreaX + j]} * s), fy0 = Wrap(int64_t{f[kFaceAreaY + j]} * s);
    const int32_t fx1 = Wrap(fx0 + int64_t{f[kFaceAreaWidth + j]} * s);
    const int32_t fy1 = Wrap(fy0 + int64_t{f[kFaceAreaHeight + j]} * s);
    // Four bands surround the face: above, left, right, below. On an 800 by 200 page with a face
    // at 10,20 sized 100 by 150 at scale 1, they are y 0-20, x 0-10, x 110-800 and y 170-200. A
    // face of no size at 0,0 leaves the last band to clear everything.
    FillBand(slot, area, {area.left, area.top, area.right, fy0}, key);
    FillBand(slot, area, {area.left, fy0, fx0, fy1}, key);
    FillBand(slot, area, {fx1, fy0, area.right, fy1}, key);
    FillBand(slot, area, {area.left, fy1, area.right, area.bottom}, key);
  }
  chr->changed = 1;
}

void MessageStart(bool all) {
  MsgWinRec* win = MsgWinCur;
  int32_t* f = win->f;
  const int32_t s = TextDrawScale(win);
  TextNoSuperSample = TextSmoothSetting;
  ClearPage(win, s, all);
  f[kMsgIndentColumn] = 0;
  f[kMsgIndentX] = Wrap((int64_t{f[kMsgOriginX]} + PageX() + BacklogX()) * s);
  f[kMsgColumn] = 0;
  f[kMsgCursorX] = f[kMsgIndentX];
  f[kMsgLineNo] = 0;
  f[kMsgCursorY] = Wrap((int64_t{f[kMsgOriginY]} + PageY() + BacklogY()) * s);
  // Must come before the plate, which takes its font from the current fields set here.
  MsgBaseToCurrent(win);
  f[kMsgIconShown] = 0;
  const bool seeking = VMSeekGuard() != 0;
  if (PlateWanted(true, seeking)) {
    bool drawn = false;
    const int32_t* row = NamePlateDraw(win, seeking, &drawn);
    if (drawn) {
      // Only a drawn name pushes the text down; the x offset below changes even without one. With
      // the default row, origin 20,10, scale 2 and no backlog offset, the text starts at 96,100.
      PageY() = row[5];
      f[kMsgCursorY] = Wrap((int64_t{f[kMsgOriginY]} + row[5] + BacklogY()) * s);
    }
    PageX() = row[4];
    f[kMsgIndentX] = Wrap((int64_t{f[kMsgOriginX]} + row[4] + BacklogX()) * s);
    f[kMsgCursorX] = f[kMsgIndentX];
    // Keeps later starts and new lines from running the plate step again until the flags are
    // reset.
    NamePlateFlags |= 0x40;
  }
  // Reset after the plate, so that its area does not count as part of the message text.
  const int32_t x = f[kMsgCursorX] / s, y = f[kMsgCursorY] / s;
  for (TextRect& r : TextExtentRect) r = {x, y, x, y};
}

void CursorTo(int32_t fromX, int32_t fromY, int32_t x, int32_t y) {
  int32_t* f = MsgWinCur->f;
  const int32_t s = TextDrawScale(MsgWinCur);
  f[kMsgCursorX] = Wrap((int64_t{fromX} + PageX() + BacklogX() + x) * s);
  f[kMsgCursorY] = Wrap((int64_t{fromY} + PageY() + BacklogY() + y) * s);
  MsgResetEmptyExtents(MsgWinCur);
}

}  // namespace

void NamePlatePageStart() { NamePlateFlags = 1; }

// Restores the running colours, font and sizes from the window's base values, undoing what escapes
// changed during the previous message.
void MsgBaseToCurrent(MsgWinRec* win) {
  int32_t* f = win->f;
  for (int k = 0; k < 7; ++k) {
    f[kCurColour + k] = f[kBaseColour + k];
    f[kCurRubyColour + k] = f[kBaseRubyColour + k];
  }
  UserFont = UserFontSetting;
  // Main (1-5 into 31-35), then ruby (6-10 into 45-49).
  for (int base : {kBaseFont, kBaseRubyFont}) {
    const int cur = base == kBaseFont ? kCurFont : kCurRubyFont;
    f[cur] = MsgFontNumber(f[base]);
    const FontFaceRec& row = MsgDefaultSize(f[cur]);
    // A base size of 0 or less means the font's own: a base pitch of 0 with a font 24 wide gives
    // 24.
    f[cur + 1] = f[base + 1] > 0 ? f[base + 1] : row.width;
    f[cur + 2] = f[base + 2] > 0 ? f[base + 2] : row.height;
    f[cur + 3] = f[base + 3] > 0 ? f[base + 3] : row.width;
    f[cur + 4] = f[base + 4] > 0 ? f[base + 4] : row.height;
  }
}

// Moves only the boxes that are still empty to the cursor, so that text already drawn keeps its
// extent.
void MsgResetEmptyExtents(const MsgWinRec* win) {
  const int32_t s = TextDrawScale(win);
  const int32_t x = win->f[kMsgCursorX] / s, y = win->f[kMsgCursorY] / s;
  for (TextRect& r : TextExtentRect)
    if (r.x0 == r.x1 && r.y0 == r.y1) r = {x, y, x, y};
}

ArgCursor* PageKindRun(ArgCursor* cursor) {
  MsgBindWindow();
  // Starts from the present kind, which therefore stays if the operand read leaves it untouched.
  int32_t kind = PageKind;
  cursor = VMgetArgs(cursor, &kind);
  MsgBindOutsideSeek();
  PageKind = kind;
  return cursor;
}

ArgCursor* OriginRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t x = f[kMsgOriginX], y = f[kMsgOriginY];
  cursor = VMgetArgs(cursor, &x, &y);
  MsgBindOutsideSeek();
  f[kMsgOriginX] = x;
  f[kMsgOriginY] = y;
  return cursor;
}

ArgCursor* IndentSetRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t* f = MsgWinCur->f;
  int32_t column = f[kMsgIndentColumn], x = 0;
  cursor = VMgetArgs(cursor, &column, &x);
  MsgBindOutsideSeek();
  f[kMsgIndentColumn] = column;
  // Here x counts from the page offset without the window's origin: 16 with a page offset of 28
  // and no backlog offset at scale 2 gives 88. The cursor stays put; the next new line uses the
  // indent.
  f[kMsgIndentX] = Wrap((int64_t{x} + PageX() + BacklogX()) * TextDrawScale(MsgWinCur));
  return cursor;
}

ArgCursor* IndentSpaceRun(ArgCursor* cursor) {
  MsgBind();
  int32_t* f = MsgWinCur->f;
  f[kMsgColumn] = Wrap(int64_t{f[kMsgColumn]} + 1);
  // Advances by half the pitch, rounded up: a pitch of 25 moves 13 shown pixels, 26 page pixels at
  // scale 2. The indent then follows the cursor, so later lines align with this spot.
  f[kMsgCursorX] = Wrap(f[kMsgCursorX] + (int64_t{f[kCurPitch]} + 1) / 2 * TextDrawScale(MsgWinCur));
  f[kMsgIndentColumn] = f[kMsgColumn];
  f[kMsgIndentX] = f[kMsgCursorX];
  return cursor;
}

ArgCursor* NewLineRun(ArgCursor* cursor) {
  MsgBind();
  MsgWinRec* win = MsgWinCur;
  int32_t* f = win->f;
  const int32_t s = TextDrawScale(win);
  f[kMsgColumn] = f[kMsgIndentColumn];
  f[kMsgCursorX] = f[kMsgIndentX];
  f[kMsgLineNo] = Wrap(int64_t{f[kMsgLineNo]} + 1);
  f[kMsgCursorY] = Wrap(f[kMsgCursorY] + int64_t{f[kCurLine]} * s);
  const bool seeking = VMSeekGuard() != 0;
  if (PlateWanted(false, seeking)) {
    bool drawn = false;
    const int32_t* row = NamePlateDraw(win, seeking, &drawn);
    if (drawn) {
      PageY() = row[5];
      // Added to a cursor already one line down: from 100 with line pitch 30 at scale 2 it is 160,
      // and a row offset of 40 makes it 240.
      f[kMsgCursorY] = Wrap(f[kMsgCursorY] + int64_t{row[5]} * s);
    }
    PageX() = row[4];
    f[kMsgCursorX] = Wrap((int64_t{f[kMsgOriginX]} + BacklogX() + row[4]) * s);
    NamePlateFlags |= 0x40;
  }
  MsgResetEmptyExtents(win);
  return cursor;
}

ArgCursor* MessageStartRun(ArgCursor* cursor) {
  MsgBind();
  MessageStart(false);
  return cursor;
}

ArgCursor* MessageStartAllRun(ArgCursor* cursor) {
  MsgBind();
  MessageStart(true);
  return cursor;
}

ArgCursor* CursorSetRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t x = 0, y = 0;
  cursor = VMgetArgs(cursor, &x, &y);
  MsgBindOutsideSeek();
  const int32_t* f = MsgWinCur->f;
  CursorTo(f[kMsgOriginX], f[kMsgOriginY], x, y);
  return cursor;
}

ArgCursor* CursorSetBareRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t x = 0, y = 0;
  cursor = VMgetArgs(cursor, &x, &y);
  MsgBindOutsideSeek();
  const int32_t* f = MsgWinCur->f;
  // Takes the face layout's shift back out of the origin: with an origin x of 120 and a shift of
  // 100, positions count from 20.
  CursorTo(Wrap(int64_t{f[kMsgOriginX]} - f[kMsgFaceLayout]), Wrap(int64_t{f[kMsgOriginY]} - f[kMsgFaceLayout + 2]), x,
           y);
  return cursor;
}

ArgCursor* MoveWithWindowRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t n = -1, x = 0, y = 0, priority = 0;
  cursor = VMgetArgs(cursor, &n, &x, &y, &priority);
  MsgBindOutsideSeek();
  ChrRec* c = ChrSprite(n);
  if (!c) return cursor;
  // The differences are taken before the sprite is overwritten, as the window moves by the same
  // amount: a sprite going from 100 to 130 takes a window at 50 to 80.
  const int32_t dx = Wrap(int64_t{x} - c->x), dy = Wrap(int64_t{y} - c->y);
  const int32_t dp = Wrap(int64_t{priority} - c->priority);
  c->x = x;
  c->y = y;
  c->priority = priority;
  ChrRec* w = MsgWinChr(MsgWinCur);
  // When the sprite is the window's own character it already stands at its new place, and adding
  // the difference would move it twice.
  if (w && w != c) {
    w->x = Wrap(int64_t{w->x} + dx);
    w->y = Wrap(int64_t{w->y} + dy);
    w->priority = Wrap(int64_t{w->priority} + dp);
  }
  return cursor;
}

void LayoutEscapesBindCommands() {
  CmdBindRun("\\PageKind(", PageKindRun);
  CmdBindRun("\\xp", OriginRun);
  CmdBindRun("\\xi", IndentSetRun);
  CmdBindRun("\\x", IndentSpaceRun);
  CmdBindRun("\\n", NewLineRun);
  // Both of the first two escapes spare the face area outside seek mode; the third clears the page
  // whole.
  CmdBindRun("\\e", MessageStartRun);
  CmdBindRun("\\eh", MessageStartRun);
  CmdBindRun("\\ea", MessageStartAllRun);
  CmdBindRun("\\v", CursorSetRun);
  CmdBindRun("\\va", CursorSetBareRun);
  CmdBindRun("\\vw", MoveWithWindowRun);
}

void LayoutEscapesReset() {
  PageKind = 0;
  ReplayPageKind = 0;
  std::memset(FaceModeTbl, 0, sizeof FaceModeTbl);
  NamePlateFlags = 1;
  // row is a reference to a whole array, so sizeof covers all its values, and both rows return to
  // the same defaults.
  for (auto& row : FaceConvTbl) std::memcpy(row, kFaceConvDefaults, sizeof row);
}
