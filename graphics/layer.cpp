/*
 * Chooses which ChrTable records are drawn in a frame, orders them and draws them in passes,
 * ending with the animated cursor pictures. LayerCollect fills DrawList, LayerSort orders it, and
 * the main and overlay passes walk it through LayerDraw. LayerClearChanged has to run after those
 * passes, because they still read the changed flags. The overlay and cursor passes add the page
 * areas they touch to DirtyRects, and each puts back what it covered earlier before saving and
 * drawing anew.
 */
#include "graphics/layer.h"

#include <cstring>

#include "core/action_map.h"
#include "core/app.h"
#include "core/cursor.h"
#include "graphics/layer_draw.h"
#include "graphics/present.h"
#include "script/tasks.h"
#include "text/message_window.h"

DXGLRect DirtyRects[kDirtyRectMax];
int32_t DirtyRectCount = 0;
int32_t FullRedraw = 0;
int32_t FrameShownFlag = 0;
int32_t OverlayMode = 0;

// Holds ChrTable indexes, not pointers. The drawing passes test each record for null again, but
// LayerSort does not, so no listed record may vanish between collecting and sorting.
int32_t DrawList[kDrawListMax];
int32_t DrawListCount = 0;
int32_t DrawOverlayCount = 0;

namespace {

constexpr uint32_t kCursorKey = 0xFF00FF00u;  // opaque pure green: not drawn

// Union of the outMask bits of the normal layers being redrawn for their own sake; an unchanged
// layer whose inMask shares a bit is redrawn too.
uint32_t CollectMask = 0;

// A save-under copy of the cursor pass, by animation id.
struct CursorSave {
  int32_t saveSurf;  // 0 = free
  DXGLRect saveRect;
  int32_t pageSurf;
  DXGLRect pageRect;
  int32_t picSurf;
  DXGLRect picRect;
};
CursorSave CursorSaves[kCursorSaveEntries];

// Per animation id: the frame shown and the logic frames spent on it.
int32_t AnimFrame[kCurAnimGroups];
int32_t AnimTime[kCurAnimGroups];

bool IsNormalLayer(const ChrRec* c) { return c->kind == 0 || (c->kind == 2 && OverlayMode); }

// Advances an animation by the frames this pass ran. A frame that lasts 0 or
// less ends the stepping for this pass; frame numbers wrap inside the table.
void StepAnimation(int32_t id) {
  // Leftover time carries over: with 3 frames already spent, 4 more and a cell lasting 5, the
  // animation moves on once and keeps 2.
  AnimTime[id] += PassLogicFrames;
  for (;;) {
    const CurAnimCell& cell = CurAnimTable[id][AnimFrame[id]];
    if (cell.frames <= 0 || AnimTime[id] < cell.frames) break;
    AnimTime[id] -= cell.frames;
    // The step is relative to the following cell, so 0 means the next one and -1 repeats this one.
    // The remainder keeps its sign in C++: from cell 0 a step of -2 gives -1, which is then lifted
    // to the last cell.
    int32_t next = static_cast<int32_t>((int64_t{AnimFrame[id]} + cell.step + 1) % kCurAnimCells);
    AnimFrame[id] = next < 0 ? next + kCurAnimCells : next;
  }
}

struct CursorItem {
  int32_t id;
  DXGLRect pic;
  DXGLRect page;
};

// Steps the animation as a side effect, so each call uses up the pass's frames again. The page
// rectangle puts the hot spot on (x, y): x 100, hot_x 4 and width 32 give columns 96 to 128.
CursorItem MakeItem(int32_t id, int32_t x, int32_t y) {
  StepAnimation(id);
  const CurAnimCell& cell = CurAnimTable[id][AnimFrame[id]];
  CursorItem item;
  item.id = id;
  item.pic = {cell.x, cell.y, cell.x + cell.width, cell.y + cell.height};
  const int32_t left = x - cell.hot_x, top = y - cell.hot_y;
  item.page = {left, top, left + cell.width, top + cell.height};
  return item;
}

}  // namespace

void DirtyRectAdd(const DXGLRect& r) {
  if (DirtyRectCount < kDirtyRectMax) DirtyRects[DirtyRectCount++] = r;
}

void LayerCollect() {
  CollectMask = 0;
  DrawListCount = 0;
  DrawOverlayCount = 0;
  if (ForceNoDrawFlag) return;
  // The mask must be complete before the second loop tests it, since a layer may depend on one
  // with a higher index. Layers pulled in by the mask do not add their own outMask.
  for (int n = 0; n < kDrawListMax; ++n) {
    const ChrRec* c = ChrTable[n];
    if (c && IsNormalLayer(c) && (FullRedraw || c->changed)) CollectMask |= c->outMask;
  }
  for (int n = 0; n < kDrawListMax; ++n) {
    const ChrRec* c = ChrTable[n];
    if (!c) continue;
    if (!OverlayMode && (c->kind == 2 || c->kind == 3)) {
      // Overlays are listed even when unchanged, because LayerOverlayPass decides for itself what
      // to redraw.
      DrawList[DrawListCount++] = n;
      ++DrawOverlayCount;
    } else if (IsNormalLayer(c) && (FullRedraw || c->changed || (c->inMask & CollectMask))) {
      DrawList[DrawListCount++] = n;
    }
  }
}

// Shell sort into ascending priority, equal priorities by ascending index, so later entries are
// drawn over earlier ones. Indexes are unique, so the order is fully determined.
void LayerSort() {
  const int32_t count = DrawListCount;
  auto before = [](int32_t a, int32_t b) {  // a must come after b
    const int32_t pa = ChrTable[a]->priority, pb = ChrTable[b]->priority;
    return pb > pa || (pb == pa && b > a);
  };
  // For 30 entries the gap grows 1, 4, 13 and then shrinks 13, 4, 1; below 6 entries it stays 1, a
  // plain insertion sort.
  int32_t gap = 1;
  if (count / 3 > 1)
    while (gap < count / 3) gap = gap * 3 + 1;
  for (; gap > 0; gap /= 3) {
    for (int32_t i = gap; i < count; ++i) {
      const int32_t v = DrawList[i];
      int32_t j = i;
      while (j >= gap && before(v, DrawList[j - gap])) {
        DrawList[j] = DrawList[j - gap];
        j -= gap;
      }
      DrawList[j] = v;
    }
  }
}

void LayerDrawByKind(uint32_t kindMask) {
  for (int32_t i = 0; i < DrawListCount; ++i) {
    const int32_t n = DrawList[i];
    const ChrRec* c = ChrTable[n];
    // A kind outside 0 to 31 would make the shift below undefined.
    if (!c || c->kind < 0 || c->kind > 31) continue;
    if ((kindMask & (1u << c->kind)) || (OverlayMode && c->kind == 2)) LayerDraw(c->dstSurf, n, nullptr);
  }
}

int32_t LayerMainPass() {
  if (ForceNoDrawFlag) return 0;
  LayerDrawByKind(1u << 0);
  return DrawListCount - DrawOverlayCount > 0 ? 1 : 0;
}

int32_t LayerOverlayPass(uint32_t forced) {
  if (ForceNoDrawFlag || OverlayMode) return 0;
  if (FullRedraw) forced = 1;
  int32_t drew = 0;
  if (!forced) {
    for (int32_t i = 0; i < DrawListCount; ++i) {
      const ChrRec* c = ChrTable[DrawList[i]];
      if (c && c->kind == 2 && c->changed) drew = 1;
    }
    // Put back what the overlays covered, where the previous frame saved it.
    for (int32_t i = 0; i < DrawListCount; ++i) {
      const int32_t n = DrawList[i];
      const ChrRec* c = ChrTable[n];
      if (!c || c->kind != 3) continue;
      // True when shown and changed are both set or both clear. Once one area is put back, drew
      // forces every later one as well.
      if (drew || (c->shown != 0) != (c->changed == 0)) {
        LayerDraw(c->dstSurf, n, nullptr);
        DirtyRectAdd(LastDrawRect);
        drew = 1;
      }
    }
  } else {
    drew = 1;
  }
  // Save the page under where each followed overlay is going to be drawn.
  for (int32_t i = 0; i < DrawListCount; ++i) {
    const int32_t n = DrawList[i];
    ChrRec* c = ChrTable[n];
    if (!c || c->kind != 3 || c->followChr < 0 || c->followChr >= kDrawListMax) continue;
    const ChrRec* f = ChrTable[c->followChr];
    if (!f || f == c) continue;
    c->x = f->x;
    c->y = f->y;
    // Reads the old shown value, so it must come before the next line overwrites it.
    c->changed = !c->shown ? 1 : (f->changed != 0 ? 1 : 0);
    c->shown = f->shown;
    if (!c->shown || !(c->changed || FullRedraw || forced)) continue;
    // The record is borrowed for a reverse copy, from the page into its own source surface, with
    // neutral scale, blend and tone. With x 300 and originX 20 the copy starts at page column 280.
    // The saved record is put back afterwards.
    const ChrRec keep = *c;
    c->srcSurf = kSurfPage;
    c->srcX = static_cast<int32_t>(static_cast<uint32_t>(keep.x) - static_cast<uint32_t>(keep.originX));
    c->srcY = static_cast<int32_t>(static_cast<uint32_t>(keep.y) - static_cast<uint32_t>(keep.originY));
    c->originX = c->originY = 0;
    c->x = keep.srcX;
    c->y = keep.srcY;
    c->scaleX = c->scaleY = c->scaleZ = 1.0f;
    c->level = 255;
    c->blendMode = 0;
    c->brightness = 255;
    c->toneColour = 0;
    c->colourKey = kNoColourKey;
    c->shown = 1;
    c->changed = 1;
    LayerDraw(keep.srcSurf, n, nullptr);
    *c = keep;
  }
  for (int32_t i = 0; i < DrawListCount; ++i) {
    const int32_t n = DrawList[i];
    const ChrRec* c = ChrTable[n];
    if (!c || c->kind != 2 || !c->shown || !(c->changed || drew)) continue;
    LayerDraw(c->dstSurf, n, nullptr);
    DirtyRectAdd(LastDrawRect);
    drew = 1;
  }
  return drew;
}

int32_t CursorPass(uint32_t skipRestore) {
  if (ForceNoDrawFlag) {
    if (CurHandle != 0) CurOnSetCursor(0);
    return 0;
  }
  // Old pictures are removed before any new save, or the saves would contain them. With
  // skipRestore the entries are just freed.
  for (CursorSave& e : CursorSaves) {
    if (!e.saveSurf) continue;
    if (!skipRestore) {
      DXGLcopyRect(e.saveSurf, &e.saveRect, e.pageSurf, &e.pageRect, kNoColourKey);
      DirtyRectAdd(e.pageRect);
    }
    e.saveSurf = 0;
  }
  const bool pictures = DXGLisSurf(998) && DXGLisSurf(999);
  CursorItem items[2];
  int count = 0;
  int32_t kind = 0, ix = 0, iy = 0;
  if (pictures && ((CurHideValue >> 8) & 0xFF) == 0 && MsgHideState == 0 && MsgKeyIconFind(&kind, &ix, &iy)) {
    if (kind >= 0 && kind < kCurAnimGroups - 1) {
      // Entry 0 belongs to the pointer, so icon kind 2 reads entry 3.
      const int32_t id = CurAnimSel[1 + kind];
      if (id >= 0 && id < kCurAnimGroups) {
        items[count++] = MakeItem(id, ix, iy);
        MsgKeyIconDrawn = 1;
      }
    }
  }
  if (CurHandle != 0) {
    CurOnSetCursor(0);
  } else if (pictures &&
             (CurForceShow || (CurMode && (CurHideValue & 0xFF) == 0 && (MsgHideState & 0xFF) == 0))) {
    const int32_t id = CurAnimSel[0];
    if (id >= 0 && id < kCurAnimGroups) {
      items[count++] = MakeItem(id, CursorPos.x, CursorPos.y);
      MsgKeyIconDrawn = 1;
    }
  }
  if (count == 0) {
    MsgKeyIconDrawn = 0;
    return 0;
  }
  const int32_t page = kSurfPage1Alias + PageSel;
  // Both saves come before either draw, so overlapping pictures never end up in each other's save.
  for (int i = 0; i < count; ++i) {
    CursorSave& e = CursorSaves[items[i].id];
    e = {999, items[i].pic, page, items[i].page, 998, items[i].pic};
    DXGLcopyRect(page, &e.pageRect, 999, &e.saveRect, kNoColourKey);
  }
  for (int i = 0; i < count; ++i) {
    DXGLcopyRect(998, &items[i].pic, page, &items[i].page, kCursorKey);
    DirtyRectAdd(items[i].page);
  }
  return 1;
}

void LayerClearChanged() {
  if (ForceNoDrawFlag) return;
  for (int32_t i = 0; i < DrawListCount; ++i) {
    ChrRec* c = ChrTable[DrawList[i]];
    // Kind 3 keeps its flag because the next overlay pass reads it when restoring, before working
    // it out again.
    if (c && c->kind != 3) c->changed = 0;
  }
}

void LayerResetDraw() {
  DrawListCount = DrawOverlayCount = 0;
  DirtyRectCount = 0;
  CollectMask = 0;
  // Zeroing saveSurf frees the entries without copying anything back to the page.
  std::memset(CursorSaves, 0, sizeof CursorSaves);
  std::memset(AnimFrame, 0, sizeof AnimFrame);
  std::memset(AnimTime, 0, sizeof AnimTime);
}

void LayerReset() {
  LayerResetDraw();
  FullRedraw = 0;
  FrameShownFlag = 0;
  OverlayMode = 0;
  LayerDrawReset();
}
