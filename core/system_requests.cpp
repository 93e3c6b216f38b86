/*
 * Runs script-defined button windows on top of the game and a short queue of requests that open,
 * close or leave them. Scripts fill SysHookTable and SysReqQueue through SysHookCtrl, and
 * SysReqRun first works the queue, then takes pointer and key input for the open groups. An answer
 * goes back into the same queue, so it takes effect at the next SysReqRun. Opening a group saves
 * cursor, overlay and movie state in its header and on the movie stack, and closing restores it,
 * so nested groups must close in the reverse order of opening.
 */
#include "core/system_requests.h"

#include <cstring>

#include "core/action_map.h"
#include "core/app.h"
#include "core/cursor.h"
#include "core/timer.h"
#include "core/window.h"
#include "graphics/effect_params.h"
#include "graphics/layer.h"
#include "platform/message_box.h"
#include "saves/global_save.h"
#include "saves/save_slots.h"
#include "script/interpreter.h"
#include "script/registers.h"
#include "script/tasks.h"
#include "sound/movie/movie.h"
#include "sound/sound.h"
#include "text/message_window.h"

// Within a group, item 0 is the header, item 1 the window, and button j owns items 2 + 2j (normal
// look) and 3 + 2j (hover look). Button 2, for example, uses items 6 and 7.
int32_t SysHookTable[kSysHookGroups][kSysHookItems][kSysHookWords];
// Words 0 to count - 1 are waiting requests with the front at 0. The kind sits in bits 0 to 7 and
// the group in bits 8 to 15, so 0x0305 is kind 5 for group 3.
SysReqQueueRec SysReqQueue;

namespace {

constexpr int32_t kVoiceChannel = 7;
constexpr int32_t kMoveChannel = 31;
constexpr int32_t kOkChannel = 30;
constexpr int32_t kCancelChannel = 29;
constexpr uint32_t kDecideBit = 1u << 4;
constexpr uint32_t kCancelBit = 1u << 5;
constexpr uint32_t kPrevKeys = (1u << 0) | (1u << 2) | (1u << 30);
constexpr uint32_t kNextKeys = (1u << 1) | (1u << 3) | (1u << 31);
constexpr uint32_t kHookHideBits = 0x808000;  // the key-wait icon and the skip and auto key rules

// Stands in for a button index out of range. ItemEmpty holds for it, so no character is made,
// found or freed through it.
const int32_t kZeroItem[kSysHookWords] = {};

// A negative group matches every request, which lets the queue operations work on the whole queue
// as well as on one group.
bool Matches(int32_t word, int32_t group) { return group < 0 || ((word >> 8) & 0xFF) == group; }

int32_t MatchCount(int32_t group) {
  int32_t n = 0;
  for (int i = 0; i < SysReqQueue.count; ++i) n += Matches(SysReqQueue.words[i], group);
  return n;
}

// Queue position of the n-th request of the group (n < 0: the first); -1 when there is none.
int MatchPos(int32_t group, int32_t n) {
  if (n < 0) n = 0;
  for (int i = 0; i < SysReqQueue.count; ++i)
    if (Matches(SysReqQueue.words[i], group) && n-- == 0) return i;
  return -1;
}

int LastMatchPos(int32_t group) {
  for (int i = SysReqQueue.count - 1; i >= 0; --i)
    if (Matches(SysReqQueue.words[i], group)) return i;
  return -1;
}

// Gives the number of the group's requests standing in front of pos, which Post returns as the new
// word's place among them.
int32_t MatchesBefore(int32_t group, int pos) {
  int32_t n = 0;
  for (int i = 0; i < pos && i < SysReqQueue.count; ++i) n += Matches(SysReqQueue.words[i], group);
  return n;
}

// Inserts the word in front of the group's n-th request. Without such a request it goes to the
// queue's end, or right behind the group's last one when n is at least the queue length. With
// groups 2, 5 queued, Post(2, 1, w) gives 2, 5, w, while Post(2, 9, w) gives 2, w, 5. The group
// only picks the place; the word carries its own group.
int32_t Post(int32_t group, int32_t n, int32_t word) {
  int pos = MatchPos(group, n);
  if (pos < 0) {
    int last = LastMatchPos(group);
    pos = (n >= SysReqQueue.count && last >= 0) ? last + 1 : SysReqQueue.count;
  }
  int32_t ahead = MatchesBefore(group, pos);
  if (pos >= kSysReqMax) return ahead;  // it would stand seventeenth: dropped
  int end = SysReqQueue.count < kSysReqMax ? SysReqQueue.count : kSysReqMax - 1;  // a full queue loses its last word
  std::memmove(&SysReqQueue.words[pos + 1], &SysReqQueue.words[pos], sizeof(int32_t) * (end - pos));
  SysReqQueue.words[pos] = word;
  SysReqQueue.count = end + 1;
  return ahead;
}

bool GroupValid(int32_t g) { return g >= 0 && g < kSysHookGroups; }
bool ItemValid(int32_t n) { return n >= 0 && n < kSysHookItems; }

int32_t* Header(int32_t g) { return SysHookTable[g][0]; }
uint32_t& Flags(int32_t g) { return reinterpret_cast<uint32_t&>(SysHookTable[g][0][kHookFlags]); }

// Scripts can write any count into the header, so it is clamped here. Loops over buttons rely on
// this to stay inside the group's items and the hover bits.
int32_t ButtonCount(int32_t g) {
  int32_t n = Header(g)[kHookButtonCount];
  return n < 0 ? 0 : (n > kSysHookButtonsMax ? kSysHookButtonsMax : n);
}
const int32_t* NormalItem(int32_t g, int32_t j) {
  return (j >= 0 && j < kSysHookButtonsMax) ? SysHookTable[g][2 + 2 * j] : kZeroItem;
}
const int32_t* HoverItem(int32_t g, int32_t j) {
  return (j >= 0 && j < kSysHookButtonsMax) ? SysHookTable[g][3 + 2 * j] : kZeroItem;
}

bool ItemEmpty(const int32_t* item);

// Looks the character up afresh from the table's number, so callers must expect null for an empty
// item, a number out of range or a slot with no character.
ChrRec* ChrOf(const int32_t* item) {
  if (ItemEmpty(item)) return nullptr;
  int32_t n = item[kSpriteChr];
  return (n >= 0 && n < kChrMain) ? ChrTable[n] : nullptr;
}

void PlaySound(const char* name, int32_t channel) { SndPlayLoaded(name, channel, -1, -1, 100, 100); }

bool ItemEmpty(const int32_t* item) {
  for (int w = 0; w < kSysHookWords; ++w)
    if (item[w] != 0) return false;
  return true;
}

// Steps 1 and 2 of placing a window or button character. An item the scripts
// never set names character 0 only by its zeros: taking that character would
// throw away whatever the game shows there, so such an item gets none.
ChrRec* MakeSprite(const int32_t* item) {
  if (ItemEmpty(item)) return nullptr;
  int32_t n = item[kSpriteChr];
  if (n < 0 || n >= kChrMain) return nullptr;
  ChrRec* c = ChrAlloc(n);
  if (!c) return nullptr;
  c->drawBits = 0x07030301;
  c->outMask = c->inMask = 0xFFFFFFFFu;
  c->srcSurf = item[kSpriteSurface];
  c->srcX = item[kSpriteSrcX];
  c->srcY = item[kSpriteSrcX + 1];
  c->srcW = item[kSpriteSrcX + 2];
  c->srcH = item[kSpriteSrcX + 3];
  c->originX = item[kSpriteOriginX];
  c->originY = item[kSpriteOriginY];
  // The sign of the effect word picks the drawing path: negative draws with a colour key,
  // otherwise the value becomes parameter 0 of a record allocated for this character. ApplyItem
  // later updates that parameter only for characters made on the second path.
  if (item[kSpriteEffect] < 0) {
    c->effect = 0;
    c->colourKey = 0xFF00FF00;
  } else {
    c->effect = 3;
    c->prmRec = ExtPrmAlloc(n);
    const int32_t values[5] = {item[kSpriteEffect], 1, 0, 0, 0};
    for (int k = 0; k < 5; ++k) ExtPrmOp(static_cast<uint32_t>(c->prmRec), k, values[k], 0);
  }
  return c;
}

// Places the group's characters and switches the game into its window state, saving what
// CloseGroup needs. A group already open is left alone, since a second pass would save the
// window's own state over the game's.
void OpenGroup(int32_t g) {
  uint32_t& flags = Flags(g);
  if (flags & kHookOpen) return;
  const int32_t* w = SysHookTable[g][1];
  const int32_t* d = NormalItem(g, Header(g)[kHookDefaultButton]);
  int32_t x = w[kSpriteX], y = w[kSpriteY];
  if (flags & kHookAtPointer) {
    x = d[kSpriteOriginX] - d[kSpriteSrcX + 2] / 2 - w[kSpriteOriginX] + CursorPos.x;
    y = d[kSpriteOriginY] - d[kSpriteSrcX + 3] / 2 - w[kSpriteOriginY] + CursorPos.y;
  }
  const int32_t ox = w[kSpriteOriginX], oy = w[kSpriteOriginY];
  const int32_t width = w[kSpriteSrcX + 2], height = w[kSpriteSrcX + 3];
  // Keeps the window on the 800 by 600 screen. With width 200, origin 100 and x 750 the right edge
  // would be 850, so x becomes 700. The right and bottom tests come last, so a window larger than
  // the screen sticks out at the left or top.
  if (x - ox < 0) x = ox;
  if (y - oy < 0) y = oy;
  if (width - ox + x >= 800) x = ox - width + 800;
  if (height - oy + y >= 600) y = oy - height + 600;
  if (ChrRec* c = MakeSprite(w)) {
    c->x = x;
    c->y = y;
    c->z = w[kSpriteZ];
    c->priority = w[kSpritePriority];
    c->shown = 1;
    c->changed = 1;
  }
  // Buttons take the window's x and y; their own origins set them apart inside it. The key
  // handling in RunWindow depends on this shared position.
  for (int32_t j = 0; j < ButtonCount(g); ++j) {
    const int32_t* b = NormalItem(g, j);
    if (ChrRec* c = MakeSprite(b)) {
      c->x = x;
      c->y = y;
      c->z = b[kSpriteZ];
      c->priority = b[kSpritePriority];
      c->shown = 1;
      c->changed = 1;
    }
  }
  MoviePushState();
  flags = CurForceShow ? (flags | kHookSavedForceShow) : (flags & ~kHookSavedForceShow);
  CurForceShow = 1;
  CurOnSetCursor(1);
  Header(g)[kHookSavedHide] = static_cast<int32_t>(CurHideValue);
  CurHideValue |= kHookHideBits;
  if (flags & kHookWarpToDefault)
    CurWarp(d[kSpriteSrcX + 2] / 2 - d[kSpriteOriginX] + x, d[kSpriteSrcX + 3] / 2 - d[kSpriteOriginY] + y);
  flags = OverlayMode ? (flags | kHookSavedOverlay) : (flags & ~kHookSavedOverlay);
  OverlayMode = 1;
  FullRedraw = 1;
  SysVoiceCodePlay(Header(g)[kHookOpenVoice]);
  // The queue is worked just before the windows in the same SysReqRun, so without this clearing
  // the click or key that led here could answer the new window at once.
  ActionWords.Pressed = ActionWords.Released = ActionWords.Down = 0;
  ActionWords.Repeat = ActionWords.RepeatSlow = 0;
  flags |= kHookOpen;
}

// Finds the characters again through the table, so the window item, the normal button items and
// the button count must stay unchanged while the group is open. A group that is not open is
// skipped, which keeps the movie push and pop paired.
void CloseGroup(int32_t g) {
  uint32_t& flags = Flags(g);
  if (!(flags & kHookOpen)) return;
  if (!ItemEmpty(SysHookTable[g][1])) ChrFree(SysHookTable[g][1][kSpriteChr]);
  for (int32_t j = 0; j < ButtonCount(g); ++j)
    if (!ItemEmpty(NormalItem(g, j))) ChrFree(NormalItem(g, j)[kSpriteChr]);
  MoviePopState();
  CurForceShow = (flags & kHookSavedForceShow) ? 1 : 0;
  CurOnSetCursor(1);
  CurHideValue = static_cast<uint32_t>(Header(g)[kHookSavedHide]);
  OverlayMode = (flags & kHookSavedOverlay) ? 1 : 0;
  FullRedraw = 1;
  flags &= ~kHookOpen;
}

// Posts close requests for the open groups from 15 down to g, behind the worked request of group g.
void CloseFrom(int32_t g) {
  if (g < 0) g = 0;
  for (int32_t i = kSysHookGroups - 1; i >= g; --i) {
    if (!(Flags(i) & kHookOpen)) continue;
    int32_t word = i * 256;
    // Position 1 counts the request being worked as the group's first, so the closes land behind
    // it. Going downwards, open groups 2, 3 and 5 are queued as 5, 3, 2, and each one restores the
    // state saved before it opened.
    SysHookCtrl(19, g, 1, &word);
  }
}

// Phase 1: works the queue from its front; false when a group asked to stop after its request.
void WorkQueue() {
  while (SysReqQueue.count > 0) {
    const int32_t word = SysReqQueue.words[0];
    const int32_t kind = word & 0xFF, g = (word >> 8) & 0xFF;
    // A group byte beyond the table skips opening, closing and the stop flag, but the request is
    // still removed below, so the loop moves on.
    const bool window = GroupValid(g);
    switch (kind) {
      case kSysReqClose:
        if (window) CloseGroup(g);
        break;
      case kSysReqOpen:
        if (window) OpenGroup(g);
        break;
      case kSysReqExitVoice:
        // The scripts must have stored this value in word 0 of group 15's item 15 before the
        // request is worked.
        ExitVoiceGroup = SysHookTable[15][15][0];
        Reg[10] = 1;
        CloseFrom(g);
        break;
      case kSysReqThumbJump:
        ISaveThumb();
        VMPendingWord |= kPendingSysRequest;
        CloseFrom(g);
        break;
      case kSysReqQuit:
        Reg[10] = 1;
        CloseFrom(g);
        break;
      case kSysReqCloseFrom:
        CloseFrom(g);
        break;
      default:
        break;
    }
    // The flag is read after the request has run and before it is removed. Stopping leaves the
    // remaining requests for the next SysReqRun.
    const bool stop = window && (Flags(g) & kHookStopQueue);
    // The worked word stays at the front until here because CloseFrom places its requests relative
    // to it. Being the front word, it is also its group's first, so position 0 removes exactly
    // this one.
    SysHookCtrl(21, g, 0, nullptr);
    if (stop) return;
  }
}

// Shows the hover or the normal look of a button.
void ApplyItem(ChrRec* c, const int32_t* item) {
  // The look is compared first so that a character is marked changed only when it really differs,
  // not on every run while the pointer rests.
  if (c->srcSurf != item[kSpriteSurface] || c->srcX != item[kSpriteSrcX] || c->srcY != item[kSpriteSrcX + 1] ||
      c->srcW != item[kSpriteSrcX + 2] || c->srcH != item[kSpriteSrcX + 3] || c->originX != item[kSpriteOriginX] ||
      c->originY != item[kSpriteOriginY]) {
    c->srcSurf = item[kSpriteSurface];
    c->srcX = item[kSpriteSrcX];
    c->srcY = item[kSpriteSrcX + 1];
    c->srcW = item[kSpriteSrcX + 2];
    c->srcH = item[kSpriteSrcX + 3];
    c->originX = item[kSpriteOriginX];
    c->originY = item[kSpriteOriginY];
    c->changed = 1;
  }
  if (c->effect == 3) ExtPrmOp(static_cast<uint32_t>(c->prmRec), 0, item[kSpriteEffect], 0);
}

void SetShown(ChrRec* c, bool shown) {
  if (!c || (c->shown != 0) == shown) return;
  c->shown = shown ? 1 : 0;
  c->changed = 1;
}

// Left and top edges count as inside, right and bottom do not: x 100, origin 10 and width 50 cover
// 90 to 139. The 64-bit sums keep extreme positions from overflowing.
bool PointerOver(const ChrRec* c) {
  const int64_t left = int64_t{c->x} - c->originX, top = int64_t{c->y} - c->originY;
  return left <= CursorPos.x && CursorPos.x < left + c->srcW && top <= CursorPos.y && CursorPos.y < top + c->srcH;
}

// Where buttons overlap several hover bits can be set, and the lowest-numbered button wins.
int32_t LowestHover(uint32_t hover, int32_t count) {
  for (int32_t j = 0; j < count; ++j)
    if (hover & (1u << j)) return j;
  return -1;
}

// The answer goes in front of the group's waiting requests, or to the queue's end when it has
// none. The copy in the header stays after the queue has dropped the word, and scripts can read it
// with operation 2.
void PostAnswer(int32_t g, int32_t word) {
  SysHookCtrl(19, g, 0, &word);
  Header(g)[kHookLastRequest] = word;
}

// Phase 2 for one open, active group.
void RunWindow(int32_t g, bool noHover, bool hidden) {
  uint32_t& flags = Flags(g);
  int32_t* h = Header(g);
  const int32_t count = ButtonCount(g);
  SetShown(ChrOf(SysHookTable[g][1]), !hidden);
  for (int32_t j = 0; j < count; ++j) SetShown(ChrOf(NormalItem(g, j)), !hidden);

  // The previous hover set is kept for the move sound at the end, then the bits are rebuilt from
  // the pointer, bit j for button j.
  const uint32_t old = flags & kHookHoverBits;
  flags &= ~kHookHoverBits;
  for (int32_t j = 0; j < count; ++j) {
    ChrRec* c = ChrOf(NormalItem(g, j));
    if (!c) continue;
    if (!noHover && PointerOver(c)) {
      ApplyItem(c, HoverItem(g, j));
      flags |= 1u << j;
    } else {
      ApplyItem(c, NormalItem(g, j));
    }
  }
  const uint32_t hover = flags & kHookHoverBits;

  const uint32_t p = (flags & kHookOnPressed) ? ActionWords.Pressed : ActionWords.Released;
  const int32_t hovered = LowestHover(hover, count);
  // Decide comes before cancel, and cancel before the direction keys. A decide outside all buttons
  // does nothing, and the other inputs are not looked at in that run.
  if (p & kDecideBit) {
    if (hovered >= 0) {
      if (flags & kHookSoundOk) PlaySound("SEok", kOkChannel);
      SysVoiceCodePlay(h[kHookButtonRequest + 2 * hovered + 1]);
      PostAnswer(g, h[kHookButtonRequest + 2 * hovered]);
    }
  } else if (p & kCancelBit) {
    if (flags & kHookSoundCancel) PlaySound("SEcancel", kCancelChannel);
    SysVoiceCodePlay(h[kHookCancelVoice]);
    PostAnswer(g, h[kHookCancelRequest]);
  } else if (count > 0 && (ActionWords.Repeat & (kPrevKeys | kNextKeys))) {
    // Without a hovered button the default one is chosen; otherwise the choice wraps around. With
    // 5 buttons, previous from 0 gives (5 + 0 - 1) % 5 = 4 and next from 4 gives 0. Adding count
    // first keeps the remainder from going negative.
    int32_t target;
    if (hovered < 0)
      target = h[kHookDefaultButton];
    else if (ActionWords.Repeat & kPrevKeys)
      target = (count + hovered - 1) % count;
    else
      target = (hovered + 1) % count;
    // The window's position serves for its buttons too; the target button's own character is used
    // when the window has none. Only the pointer is moved here, and the hover look follows when
    // the bits are next rebuilt.
    const ChrRec* at = ChrOf(SysHookTable[g][1]);
    if (!at && target >= 0 && target < count) at = ChrOf(NormalItem(g, target));
    if (at && target >= 0 && target < count) {
      const int32_t* t = NormalItem(g, target);
      CurWarp(t[kSpriteSrcX + 2] / 2 - t[kSpriteOriginX] + at->x, t[kSpriteSrcX + 3] / 2 - t[kSpriteOriginY] + at->y);
    }
  }
  // Sounds when the set of hovered buttons changes to another non-empty one, so leaving all
  // buttons is silent.
  if ((flags & kHookSoundMove) && hover && hover != old) PlaySound("SEcmove", kMoveChannel);
}

}  // namespace

// Operations 0 to 2 clear, write and read the table, 16 to 21 work on the queue. The table
// operations check group and item, while the queue ones accept a negative group for all. Bad
// arguments and unknown operations return 0, which a caller cannot tell from a stored 0.
int32_t SysHookCtrl(int32_t op, int32_t g, int32_t n, int32_t* data) {
  switch (op) {
    case 0:
      std::memset(SysHookTable, 0, sizeof SysHookTable);
      SysReqQueue = {};
      return 0;
    case 1:
      if (!data || !GroupValid(g) || !ItemValid(n)) return 0;
      std::memcpy(SysHookTable[g][n], data, sizeof SysHookTable[g][n]);
      return 0;
    case 2:
      // data[0] is the index of the word to read here, not a value to store.
      if (!data || !GroupValid(g) || !ItemValid(n) || data[0] < 0 || data[0] >= kSysHookWords) return 0;
      return SysHookTable[g][n][data[0]];
    case 16: {
      int kept = 0;
      // Packs the remaining requests towards the front in place, keeping their order; kept never
      // passes i, so no unread word is overwritten.
      for (int i = 0; i < SysReqQueue.count; ++i)
        if (!Matches(SysReqQueue.words[i], g)) SysReqQueue.words[kept++] = SysReqQueue.words[i];
      SysReqQueue.count = kept;
      return 0;
    }
    case 17:
      return MatchCount(g);
    case 18: {
      int pos = MatchPos(g, n);
      // An n at or past the queue length means the group's last request. A smaller n without a
      // match returns the group's request count instead of a word.
      if (pos < 0 && n >= SysReqQueue.count) pos = LastMatchPos(g);
      return pos >= 0 ? SysReqQueue.words[pos] : MatchCount(g);
    }
    case 19:
      return data ? Post(g, n, data[0]) : 0;
    case 20:
    case 21: {
      // Only a request of the group is ever replaced or removed: past the
      // last one nothing is touched.
      int pos = MatchPos(g, n);
      if (pos < 0) return MatchCount(g);
      if (op == 20) {
        if (!data) return 0;
        SysReqQueue.words[pos] = data[0];
      } else {
        std::memmove(&SysReqQueue.words[pos], &SysReqQueue.words[pos + 1],
                     sizeof(int32_t) * (SysReqQueue.count - pos - 1));
        --SysReqQueue.count;
      }
      return n < 0 ? 0 : n;
    }
    default:
      return 0;
  }
}

// Tells whether the cancel or any button has an answer set; a request word of 0 counts as none.
int32_t SysHookHasRequest(int32_t g) {
  if (!GroupValid(g)) return 0;
  const int32_t* h = Header(g);
  if (h[kHookCancelRequest] != 0) return 1;
  for (int32_t j = 0; j < ButtonCount(g); ++j)
    if (h[kHookButtonRequest + 2 * j] != 0) return 1;
  return 0;
}

// Groups run in ascending order, so the no-hover and hide flags of one group affect the
// higher-numbered ones after it. Group 0 can be opened through the queue but takes no input here.
// Bit 0 of the result is set when any running group holds the scripts.
int32_t SysReqRun() {
  WorkQueue();
  bool noHover = false, hidden = false;
  int32_t result = 0;
  for (int32_t g = 1; g < kSysHookGroups; ++g) {
    // Copied before RunWindow, which changes only the hover bits, so the tests below still see the
    // right flags.
    const uint32_t flags = Flags(g);
    if ((flags & (kHookOpen | kHookActive)) != (kHookOpen | kHookActive)) continue;
    RunWindow(g, noHover, hidden);
    if (flags & kHookNoHoverAbove) noHover = true;
    if (flags & kHookHideAbove) hidden = true;
    if (flags & kHookHoldScripts) result |= 1;
  }
  return result;
}

// Splits a voice code into group and entry. From 100 up, 305 gives group 5, entry 3, whatever the
// setting. Below that, setting 1 turns 7 into group 7, entry -1 and -7 into group 7, entry -3;
// other settings pass the code as group and the setting as entry. Code 0 returns 0 and leaves both
// outputs untouched.
int32_t SysVoiceCodeTarget(int32_t code, int32_t setting, int32_t* group, int32_t* entry) {
  if (code == 0) return 0;
  if (code >= 100) {
    *group = code % 100;
    *entry = code / 100;
  } else if (setting == 1) {
    // -code of the most negative code would overflow; no group is that large anyway.
    *group = code > 0 ? code : (code < -255 ? 0 : -code);
    *entry = code > 0 ? -1 : -3;
  } else {
    *group = code;
    *entry = setting;
  }
  return 1;
}

void SysVoiceCodePlay(int32_t code) {
  int32_t group = 0, entry = 0;
  if (SysVoiceCodeTarget(code, IGblValRead(27), &group, &entry)) SysVoicePlay(kVoiceChannel, group, entry);
}

// The operation decides how many arguments follow, so each case must read exactly its own for the
// cursor to end behind the command.
ArgCursor* ExCmdCtrlRun(ArgCursor* cursor) {
  int32_t r = -1, op = 0, g = 0, n = 0;
  int32_t data[kSysHookWords] = {};
  cursor = VMgetArgs(cursor, &r, &op);
  switch (op) {
    case 1:
      cursor = VMgetArgs(cursor, &g, &n);
      cursor = VMgetInts(cursor, data);
      break;
    case 2:
    case 19:
    case 20:
      cursor = VMgetArgs(cursor, &g, &n, &data[0]);
      break;
    case 16:
    case 17:
      cursor = VMgetArgs(cursor, &g);
      break;
    case 18:
    case 21:
      cursor = VMgetArgs(cursor, &g, &n);
      break;
    default:
      break;
  }
  // Tested after all arguments are read, so the returned cursor is already past them, and before
  // anything touches the table, the queue or the result register.
  if (VMSeekGuard()) return cursor;
  int32_t result = 0;
  if (op == 0 || op == 1 || op == 2 || (op >= 16 && op <= 21)) result = SysHookCtrl(op, g, n, data);
  if (int32_t* out = RegSlot(r)) *out = result;
  return cursor;
}

// Sets register 10 to end the game, after a question if asked for. When the register is already
// set, the script just waits and no second box appears.
ArgCursor* GameEndRun(ArgCursor* cursor) {
  int32_t ask = 0;
  cursor = VMgetArgs(cursor, &ask);
  if (Reg[10] != 0) {
    VMStatus |= kVMWait;
    return cursor;
  }
  if (ask != 0) {
    // "ゲームを終了します\nよろしいですか？\n" in Shift-JIS.
    static const char kText[] =
        "\x83\x51\x81\x5b\x83\x80\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\n"
        "\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48\n";
    if (SysMessageBox(MainWnd, kText, "QEX", platform::MB_OKCANCEL | platform::MB_ICONWARNING) ==
        platform::IDCANCEL) {
      // The box holds up the program while it is open; restarting the frame clock keeps that time
      // from counting as one long frame.
      FrameLastMs = static_cast<int32_t>(ClockMs());
      return cursor;
    }
  }
  Reg[10] = 1;
  VMStatus |= kVMWait;
  return cursor;
}

void SysReqBindCommands() {
  CmdBindRun("ExCmdCtrl", ExCmdCtrlRun);
  CmdBindRun("GameEnd", GameEndRun);
}

void SysReqReset() {
  std::memset(SysHookTable, 0, sizeof SysHookTable);
  SysReqQueue = {};
}
