// Save thumbnails (120 x 90 pixels of B, G, R, rows from the top, no gaps),
// the stamps laid over them, and two whole-surface filters: tone curves
// (greyscale and sepia among them) and a box blur over a summed-area table.
#pragma once

#include <cstdint>

constexpr int kThumbWidth = 120;
constexpr int kThumbHeight = 90;
constexpr int kThumbBytes = kThumbWidth * kThumbHeight * 3;  // 32,400
constexpr int kThumbStampCount = 4;
constexpr int kThumbStampNameSize = 260;

struct ThumbStamp {
  int32_t mode;                    // 0 off, 1 copy, 2 add
  char name[kThumbStampNameSize];  // picture laid over the thumbnail
};

extern uint8_t ThumbWork[kThumbBytes];  // made by ScrSnap 16 and by the page snapshot
extern int32_t ThumbSrc;                // surface the page snapshot's thumbnail is made from
extern ThumbStamp ThumbStamps[kThumbStampCount];

// Reduces the 800 x 600 area at the slot's top-left corner to w x h pixels,
// each the mean of sx x sy samples, then lays the stamps over it; 1 done, 0 nothing done.
int ThumbReduce(uint8_t* thumb, int slot, int32_t w, int32_t h, int32_t sx, int32_t sy,
                const ThumbStamp* stamps);
// Writes the thumbnail's B, G, R into the slot at (x, y) (the fourth byte stays); 0 without a thumbnail.
int ThumbBlit(int slot, int32_t x, int32_t y, const uint8_t* thumb, int32_t w, int32_t h);
int ThumbBlitScaled(int slot, int32_t x, int32_t y, const uint8_t* thumb, int32_t tw, int32_t th, int32_t w,
                    int32_t h);

// Tone curves from source onto destination at strength s (0-255); mode 0 per
// channel, 1 from the grey value. values: 12 = three groups {knee, y0, yk, y255}.
// 0 when either slot is empty.
int ColFilterCore(int dst, int src, int32_t strength, int32_t mode, const int32_t* values);

// The summed-area table of the picture into the table surface; 1 done.
int BlurTableBuild(int table, int picture);
// Box blur of the picture in place, radii rx, ry, from its table; 1 done.
int BlurBox(int picture, int table, int32_t rx, int32_t ry);
// Depth blur: the radius of each pixel follows byte 0 of the map pixel at (mx + x, my + y).
struct BlurDepth {
  int32_t map, mx, my, c, r0, r1, dn, ln, df, lf;
};
int BlurDepthRun(int picture, int table, const BlurDepth& d);

struct ArgCursor;
ArgCursor* ScrSnap(ArgCursor* cursor);
ArgCursor* ColFilter(ArgCursor* cursor);
ArgCursor* BlurFilter(ArgCursor* cursor);
void ThumbBindCommands();

void ThumbReset();  // thumbnails, stamps and the source back to the start state (tests)
