/*
 * Ties message text to its speaker by showing a face picture, drawing or copying names and
 * starting voices and sound effects. The window's field array holds two face layouts as
 * neighbouring pairs, where index j is 0 for the layout without a face and 1 for the one with a
 * face. \FaceInit( fills a layout, and \Face( uses it to choose a picture cell and then to set the
 * text origin, base colours and fonts. The sound cues turn numbers into a file name and a volume
 * for the sound front end, and play nothing while the script seeks.
 */
#include "text/face_escapes.h"

#include <cstdio>
#include <cstring>

#include "files/byte_order.h"
#include "graphics/loader.h"
#include "graphics/present.h"
#include "graphics/surface.h"
#include "platform/shift_jis.h"
#include "saves/global_save.h"
#include "saves/skip.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/sound_commands.h"
#include "sound/sound_front.h"
#include "text/glyph_draw.h"
#include "text/layout_escapes.h"
#include "text/message_window.h"
#include "text/name_table.h"

namespace {

constexpr int32_t kFacePlateMode = 1001;
constexpr uint32_t kFaceLoadFlags = 16;
constexpr int kGlobalFlagSe = 72;
constexpr int kGlobalFlagVoice = 73;

// Face layout pairs not named in the window record.
constexpr int kFaceCellWidth = 74, kFaceCellHeight = 76, kFaceCellsPerRow = 78;
// Each index is the first field of a pair, to which j is added. The two size constants start four
// pairs in a row, read as start + 2 * k + j.
constexpr int kFaceOriginX = 80, kFaceOriginY = 82;
constexpr int kFaceColour = 84, kFaceFont = 86, kFaceSizes = 88;
constexpr int kFaceRubyColour = 96, kFaceRubyFont = 98, kFaceRubySizes = 100;
constexpr int kFacePlateFlags = 108;
constexpr int kFaceSlot = 132, kFaceChr = 134, kFaceLoaded = 136, kFaceShown = 138;

// \FaceInit( operands 2-34 in order: the pair each one sets.
constexpr int kFaceInitPairs[33] = {132, 134, 74, 76, 78, 80, 82, 70, 72, 84, 86, 88, 90, 92, 94, 96, 98,
                                    100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126, 128, 130};

// Keeps the low 32 bits, so 2147483648 becomes -2147483648. Callers compute in 64 bits first,
// because signed 32-bit overflow is undefined.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

const VoiceChrRecord* Person(int32_t p) { return p >= 0 && p < kVoiceChrCount ? &VoiceChrRec[p] : nullptr; }

void ClearFaceArea(MsgWinRec* win, int j, int32_t s) {
  ChrRec* chr = MsgWinChr(win);
  if (!chr || !DXGLgetSurf(DXGLmapPage(chr->srcSurf))) return;
  const int32_t* f = win->f;
  // Layout fields are unscaled: x 10 and width 96 at scale 2 clear from 20 up to 212.
  const int32_t x = Wrap(int64_t{f[kFaceAreaX + j]} * s), y = Wrap(int64_t{f[kFaceAreaY + j]} * s);
  const DXGLRect r{x, y, Wrap(x + int64_t{f[kFaceAreaWidth + j]} * s), Wrap(y + int64_t{f[kFaceAreaHeight + j]} * s)};
  // An empty area is not filled, yet the character is still marked as changed.
  if (r.right > r.left && r.bottom > r.top) DXGLfillRect(chr->srcSurf, &r, chr->colourKey);
  chr->changed = 1;
}

// The speaker's name drawn in the face area when the layout and the person ask for it.
void FacePlate(MsgWinRec* win, int j, int32_t p) {
  const int32_t flags = win->f[kFacePlateFlags + j];
  const VoiceChrRecord* person = Person(p);
  // Both the layout and the person must have bit 0x80 set.
  if (!(flags & 0x80) || !person || !(person->faceWord & 0x80)) return;
  const int32_t part = static_cast<int32_t>(person->faceWord & 15);
  // The part is rounded down to an even number, because a name's reading is taken from the entry
  // after it: part 5 uses part 4 as the name and the next entry as the reading.
  const int32_t entry = NameTblIndex(part - part % 2, p);
  char name[kNameTblEntry + 1], reading[kNameTblEntry + 1];
  NameTblGet(entry, name);
  NameTblGet(entry >= 0 ? entry + 1 : -1, reading);
  NamePlate plate;
  plate.mode = kFacePlateMode;
  plate.name = name;
  plate.reading = reading;
  plate.personColour = person->values[0];
  plate.personShadow = person->values[1];
  // Layout bit 0x40 wins over 0x20. With j 1 and layout flags 0xC0 the result is 0x1000011.
  plate.flags = j + 16 + ((flags & 0x40) ? 0x1000000 : (flags & 0x20) ? 0x2000000 : 0);
  TextDrawName(win, plate);
}

// Shows expression e of face f in the face character, falling back to the
// layout without a face when the cell lies outside the picture.
void FaceShow(MsgWinRec* win, int32_t* face, int32_t* expression) {
  int32_t* w = win->f;
  const int32_t s = TextDrawScale(win);
  // The second round is the fallback. Face 5 with a cell outside its picture becomes face 0,
  // expression 5, and the changed pair goes back to the caller through the pointers.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int32_t f = *face, e = *expression;
    const int j = f != 0 ? 1 : 0;
    // Comes before the tests below, so an old face is cleared even when no new one can be shown.
    if (NamePlateFlags != 0) ClearFaceArea(win, j, s);
    const int32_t slot = w[kFaceSlot + j], n = w[kFaceChr + j], cells = w[kFaceCellsPerRow + j];
    ChrRec* chr = ChrSprite(n);
    const uint32_t mode = FaceModeTbl[PageKind >= 0 && PageKind < kPageKinds ? PageKind : 0];
    // A cell count below 1 must not get past here, as it divides the expression number below. Bit
    // 0x80 of the page kind's mode turns the picture off.
    if (slot < 0 || n < 0 || !chr || cells < 1 || (mode & 0x80)) return;
    // The picture is loaded only when the face differs from the one last noted for this layout;
    // face 5 loads face05.FBX.
    if (w[kFaceLoaded + j] != f) {
      char name[32];
      std::snprintf(name, sizeof name, "face%02d.FBX", f);
      DXGLloadSurf(slot, name, kFaceLoadFlags, 0);
      w[kFaceLoaded + j] = f;
    }
    const int32_t cw = w[kFaceCellWidth + j], ch = w[kFaceCellHeight + j];
    // Expression 7 with 4 cells a row of 96 by 96 lies in column 3, row 1, so at 288, 96.
    const int64_t x = int64_t{e % cells} * cw, y = int64_t{e / cells} * ch;
    chr->srcX = Wrap(x);
    chr->srcY = Wrap(y);
    chr->srcW = cw;
    chr->srcH = ch;
    chr->originX = w[kFaceOriginX + j];
    chr->originY = w[kFaceOriginY + j];
    chr->changed = 1;
    w[kFaceShown + j] = e;
    const DXGLSurf* pic = slot < kSurfScriptSlots ? DXGLSurfTable[slot] : nullptr;
    // The whole cell must fit: at x 288 a width of 96 is accepted in a picture 384 wide and
    // refused in a narrower one. A negative expression fails here too.
    const bool inside = pic && x >= 0 && x < pic->width && x + cw > 0 && x + cw <= pic->width && y >= 0 &&
                        y < pic->height && y + ch > 0 && y + ch <= pic->height;
    if (inside) {
      FacePlate(win, j, f != 0 ? f : e);
      return;
    }
    if (f == 0) {
      // Face 0 has no further fallback, so the mark set above is taken back.
      chr->changed = 0;
      return;
    }
    *expression = f;
    *face = 0;
  }
}

// Voices and effects stay silent while skipping, and in auto mode with
// instant text that does not wait for voices.
bool CuesSilenced() {
  if (SkipWord & 0x800u) return true;
  if (!(SkipWord & 0x8000000u)) return false;
  // The settings are kept per read state, and only a PageReadState of exactly 1 selects the second
  // entry.
  const int rs = PageReadState == 1 ? 1 : 0;
  return MsgCfg.textSpeed[rs] < 1 && MsgCfg.autoDelay[rs] < 1 && !((MsgCfg.voiceWait >> rs) & 1u);
}

bool OnRunList(int32_t n) {
  for (int i = 0; i < RunListCount && i < kRunListMax; ++i)
    if (RunList[i] == n) return true;
  return false;
}

void KeepLastVoice(int32_t slot, int32_t person, int32_t number, int32_t vol) {
  // The first voice stays: later ones are ignored until valid is cleared elsewhere.
  if (LastVoice.valid) return;
  LastVoice.v[0] = slot;
  LastVoice.v[1] = person;
  LastVoice.v[2] = number;
  LastVoice.v[3] = vol;
  LastVoice.valid = 1;
}

// Text of a name entry escaped for drawing.
void EscapedName(int32_t entry, char (&out)[2 * kNameTblEntry + 1]) {
  // The output is twice the entry size, which leaves room for an escape before every byte.
  char name[kNameTblEntry + 1];
  NameTblGet(entry, name);
  TextEscape(out, sizeof out, name);
}

}  // namespace

int32_t MsgVoiceWaitApplies() { return (MsgCfg.voiceWait >> (PageReadState == 1 ? 1 : 0)) & 1u; }

void VoiceFileName(char (&out)[32], int32_t person, int32_t number) {
  // Person 3, number 42 gives 03_00042. Longer numbers are printed in full.
  std::snprintf(out, sizeof out, "%02d_%05d", person, number);
}

void SeFileName(char (&out)[32], int32_t number) { std::snprintf(out, sizeof out, "SE%03d", number); }

ArgCursor* FaceInitRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t set = 0;
  int32_t v[33];
  for (int i = 0; i < 33; ++i) v[i] = i >= 2 && i <= 8 ? 0 : -1;  // operands 4-10 default 0
  cursor = VMgetArgs(cursor, &set);
  cursor = VMgetInts(cursor, v);
  MsgBindOutsideSeek();
  int32_t* f = MsgWinCur->f;
  const int j = set != 0 ? 1 : 0;
  // The first operand chose the set, so v[2] is operand 4: its pair is 74, and set 1 writes field
  // 75.
  for (int i = 0; i < 33; ++i) f[kFaceInitPairs[i] + j] = v[i];
  // No face from 0 up equals -1, so the next \Face( loads its picture again even if the number is
  // the same.
  f[kFaceLoaded + j] = -1;
  f[kFaceShown + j] = -1;
  return cursor;
}

ArgCursor* FaceConvRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t k = -1;
  int32_t a[kFaceConvValues] = {};
  cursor = VMgetArgs(cursor, &k);
  cursor = VMgetInts(cursor, a);
  MsgBindOutsideSeek();
  // Values left out are stored as 0. Any other row number has its operands read and dropped.
  if (k == 0 || k == 1) std::memcpy(FaceConvTbl[k], a, sizeof a);
  return cursor;
}

ArgCursor* FaceRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t face = 0, expression = 0;
  cursor = VMgetArgs(cursor, &face, &expression);
  MsgBindOutsideSeek();
  MsgWinRec* win = MsgWinCur;
  int32_t* f = win->f;
  // Must run before j and the person are worked out, since it may change both numbers. While
  // seeking only the picture is skipped and the layout still applies.
  if (!VMSeekGuard()) FaceShow(win, &face, &expression);
  const int j = face != 0 ? 1 : 0;
  const VoiceChrRecord* person = Person(face != 0 ? face : expression);
  const int32_t personText = person ? person->values[0] : -1;
  const int32_t personShadow = person ? person->values[1] : -1;
  f[kMsgOriginX] = f[kMsgFaceLayout + j];
  f[kMsgOriginY] = f[kMsgFaceLayout + 2 + j];
  // The layout's colour goes first: layout 2 and person 9 give 2, layout -1 and person 9 give 9.
  // With neither, the negative layout value is stored.
  f[kBaseColour] = f[kFaceColour + j] >= 0 || personText < 0 ? f[kFaceColour + j] : personText;
  if (personShadow >= 0) f[kBaseShadow] = f[kCurShadow] = personShadow;
  // Negative font numbers down to -99 are stored too, whereas the sizes below count as unset when
  // under 0.
  if (f[kFaceFont + j] > -100) f[kBaseFont] = f[kFaceFont + j];
  for (int k = 0; k < 4; ++k)
    if (f[kFaceSizes + 2 * k + j] >= 0) f[kBaseWidth + k] = f[kFaceSizes + 2 * k + j];
  f[kBaseRubyColour] = f[kFaceRubyColour + j] >= 0 || personText < 0 ? f[kFaceRubyColour + j] : personText;
  if (personShadow >= 0) f[kBaseRubyShadow] = f[kCurRubyShadow] = personShadow;
  if (f[kFaceRubyFont + j] > -100) f[kBaseRubyFont] = f[kFaceRubyFont + j];
  for (int k = 0; k < 4; ++k)
    if (f[kFaceRubySizes + 2 * k + j] >= 0) f[kBaseRubyWidth + k] = f[kFaceRubySizes + 2 * k + j];
  if (NamePlateFlags != 0) {
    // FontBaseRun in text/colour_escapes.cpp finds the speaker through this pair, which is stored
    // after any fallback.
    MsgFacePair[0] = face;
    MsgFacePair[1] = expression;
    NamePlateFlags |= 0x22;
  }
  return cursor;
}

ArgCursor* FaceModeRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t kind = -1, flags = 0;
  cursor = VMgetArgs(cursor, &kind, &flags);
  // Bit 0x80 of these flags is what FaceShow tests before showing a picture. A kind out of range
  // changes nothing.
  if (kind >= 0 && kind < kPageKinds) FaceModeTbl[kind] = static_cast<uint32_t>(flags);
  return cursor;
}

ArgCursor* NameRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t part = 0, person = 0;
  cursor = VMgetArgs(cursor, &part, &person);
  MsgBindOutsideSeek();
  MsgWinRec* win = MsgWinCur;
  int32_t* f = win->f;
  const int32_t s = TextDrawScale(win);
  char name[kNameTblEntry + 1];
  NameTblGet(NameTblIndex(part, person), name);
  int64_t width = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(name); *p;) {
    const bool pair = platform::IsSjisLeadByte(p[0]) && p[1];
    // A two-byte character takes the full pitch and a single byte half of it, rounded up: pitch 25
    // at scale 1 gives 25 and 13.
    width += (pair ? int64_t{f[kCurPitch]} : (int64_t{f[kCurPitch]} + 1) / 2) * s;
    p += pair ? 2 : 1;
  }
  char escaped[2 * kNameTblEntry + 1];
  TextEscape(escaped, sizeof escaped, name);
  // Saved before drawing, because the cursor and the pitch are set from these afterwards, whatever
  // the drawing did to them.
  const int32_t x = f[kMsgCursorX], pitch = f[kCurPitch];
  TextDrawStr(escaped);
  f[kMsgCursorX] = Wrap(x + width);
  f[kCurPitch] = pitch;
  if (ChrRec* chr = MsgWinChr(win)) chr->changed = 1;
  return cursor;
}

ArgCursor* NameRubyRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t part = 0, person = 0;
  cursor = VMgetArgs(cursor, &part, &person);
  MsgBindOutsideSeek();
  const int32_t entry = NameTblIndex(part, person);
  char base[2 * kNameTblEntry + 1], ruby[2 * kNameTblEntry + 1];
  EscapedName(entry, base);
  // The reading is the entry after the name; without a name entry, -1 is passed on for both.
  EscapedName(entry >= 0 ? entry + 1 : -1, ruby);
  TextDrawRuby(MsgWinCur, base, ruby);
  return cursor;
}

ArgCursor* NameGetRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t reg = -1, part = 0, person = 0, len = 0;
  cursor = VMgetArgs(cursor, &reg, &part, &person, &len);
  MsgBindOutsideSeek();
  // The register number becomes a byte offset of 4 * reg below, so it is checked before anything
  // is written.
  if (reg < 0 || reg >= kRegCount) {
    std::fprintf(stderr, "\\NameGet(: string register %d is outside 0-%d\n", reg, kRegCount - 1);
    return cursor;
  }
  char name[kNameTblEntry + 1];
  NameTblGet(NameTblIndex(part, person), name);
  // Room for the name and its zero: 4 x len bytes, and no further than the register file.
  int64_t room = 4 * int64_t{len};
  const int64_t rest = int64_t{kRegBytes} - 4 * int64_t{reg};
  if (room > rest) room = rest;
  // A length of 0 or less writes nothing, not even the closing zero.
  if (room < 1) return cursor;
  // Whole characters only: a two-byte character that does not fit is left out.
  int64_t n = 0;
  for (const auto* p = reinterpret_cast<const uint8_t*>(name); *p;) {
    const int64_t unit = platform::IsSjisLeadByte(p[0]) && p[1] ? 2 : 1;
    // One byte is kept for the zero. A length of 2 gives 8 bytes, so three two-byte characters fit
    // and a fourth is dropped.
    if (n + unit > room - 1) break;
    n += unit;
    p += unit;
  }
  uint8_t* out = RegBytes() + 4 * reg;
  std::memcpy(out, name, static_cast<size_t>(n));
  out[n] = 0;
  return cursor;
}

ArgCursor* VoiceRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t slot = 0, person = 0, number = 0, vol = 100;
  cursor = VMgetArgs(cursor, &slot, &person, &number, &vol);
  MsgBindOutsideSeek();
  // While seeking the voice is noted but nothing is stopped or played.
  if (VMSeekGuard()) {
    KeepLastVoice(slot, person, number, vol);
    return cursor;
  }
  // Must come before the two slot tables are indexed. A refused voice is not noted either.
  if (slot < 0 || slot >= kSndVoiceSlots) {
    std::fprintf(stderr, "\\Voice(: voice slot %d is outside 0-%d: the voice is not played\n", slot,
                 kSndVoiceSlots - 1);
    return cursor;
  }
  const int32_t channel = VoiceSlotChan[slot];
  const int32_t lipSync = VoiceSlotTask[slot];
  // A lip-sync character still running for this slot is stopped together with its channel, even
  // when the new voice will be silenced.
  if (ChrSprite(lipSync) && OnRunList(lipSync)) {
    ChrStopScript(lipSync);
    SndStop(channel);
  }
  if (!CuesSilenced()) {
    const VoiceChrRecord* rec = Person(person);
    int32_t volume = 0;
    // An unknown person, the person's own flag or the general voice flag being off mutes the
    // voice. It is still started, at volume 0.
    if (!rec || !IGblFlgTest(rec->voiceFlag) || !IGblFlgTest(kGlobalFlagVoice)) {
      SndStop(channel);
    } else {
      // The operand is a percentage of the person's volume setting: 800 at 50 gives 400. The
      // product is 64 bits wide so it cannot overflow.
      volume = Wrap(int64_t{IGblValRead(rec->voiceVolume)} * vol / 100);
    }
    char name[32];
    VoiceFileName(name, person, number);
    SndLoadPlay(name, channel, -1, -1, volume, volume);
  }
  KeepLastVoice(slot, person, number, vol);
  return cursor;
}

ArgCursor* SeRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t channel = 0, number = 0, vol = 100;
  cursor = VMgetArgs(cursor, &channel, &number, &vol);
  MsgBindOutsideSeek();
  if (VMSeekGuard() || CuesSilenced()) return cursor;
  int32_t volume = vol;
  // With effects switched off the channel is stopped and the effect is started at volume 0.
  // Otherwise the operand is the volume itself, with no setting applied.
  if (!IGblFlgTest(kGlobalFlagSe)) {
    SndStop(channel);
    volume = 0;
  }
  char name[32];
  SeFileName(name, number);
  SndLoadPlay(name, channel, -1, -1, volume, volume);
  return cursor;
}

// Takes every operand and discards it, so that the cursor ends behind them as it would after a
// working escape. The loop ends because each read advances the cursor.
ArgCursor* OperandsOnlyRun(ArgCursor* cursor) {
  MsgBindWindow();
  int32_t ignored = 0;
  while (static_cast<int8_t>(cursor->next) < static_cast<int8_t>(cursor->count)) cursor = VMgetArgs(cursor, &ignored);
  MsgBindOutsideSeek();
  return cursor;
}

// Writes 48 bytes in the order FaceConvSnapLoad reads them, so the two loops must change together.
void FaceConvSnapStore(uint8_t* out) {
  for (const auto& row : FaceConvTbl)
    for (int32_t v : row) {
      StoreLe32(out, static_cast<uint32_t>(v));
      out += 4;
    }
}
// Any values are rows \FaceConv( could have set.
int FaceConvSnapCheck(const uint8_t* in) { return in ? 1 : 0; }
// Does not test the pointer itself; FaceConvSnapCheck is what refuses null.
void FaceConvSnapLoad(const uint8_t* in) {
  for (auto& row : FaceConvTbl)
    for (int32_t& v : row) {
      v = static_cast<int32_t>(LoadLe32(in));
      in += 4;
    }
}

void FaceEscapesBindCommands() {
  CmdBindRun("\\FaceInit(", FaceInitRun);
  CmdBindRun("\\FaceConv(", FaceConvRun);
  CmdBindRun("\\Face(", FaceRun);
  CmdBindRun("\\FaceMode(", FaceModeRun);
  CmdBindRun("\\Name(", NameRun);
  CmdBindRun("\\NameR(", NameRubyRun);
  CmdBindRun("\\NameGet(", NameGetRun);
  CmdBindRun("\\Voice(", VoiceRun);
  CmdBindRun("\\SE(", SeRun);
  CmdBindRun("\\Efc(", OperandsOnlyRun);
  CmdBindRun("\\EfcR(", OperandsOnlyRun);
  CmdBindRun("\\DifTbl(", OperandsOnlyRun);
  CmdBindRun("\\DifCur(", OperandsOnlyRun);
  SndVoiceWaitApplies = MsgVoiceWaitApplies;
}
