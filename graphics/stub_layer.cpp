// Stands in for the composition passes until they land: nothing is ever drawn.
#include "graphics/layer.h"

DXGLRect DirtyRects[16];
int32_t DirtyRectCount = 0;
int32_t FullRedraw = 0;
int32_t FrameShownFlag = 0;

void LayerResetDraw() {}
void LayerCollect() {}
void LayerSort() {}
int32_t LayerMainPass() { return 0; }
int32_t LayerOverlayPass(uint32_t) { return 0; }
int32_t CursorPass(uint32_t) { return 0; }
void LayerClearChanged() {}
