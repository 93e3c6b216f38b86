// The horizontal blur effect: each row of a layer smeared by a first-order
// recursive filter running left to right, right to left, or both.
#pragma once

#include <cstdint>

struct DXGLRect;

constexpr int kBlurLeadEntries = 2048;
constexpr int32_t kBlurLeadBuilt = 999999;

// Lead-in of a two-sided smear by decay (1/2048 units): how far each pass
// reads ahead of the pixel it writes. Built on the first call that blurs.
extern int32_t BlurLeadTable[kBlurLeadEntries];
extern int32_t BlurLeadReady;  // 0 until the table is built, then kBlurLeadBuilt

void BlurLeadBuild();  // fills BlurLeadTable and sets BlurLeadReady

// Effect 24: p2 the decay of the left-to-right pass, p3 of the right-to-left
// pass (each kept k/2048 per pixel; used when above 0, 2048 and up act as
// 2047). Neither used: the plain kernel draws the call without a colour key.
int32_t BltFxBlur(int32_t dst, DXGLRect* dstRect, const DXGLRect* dstClip, const int32_t* dstVec, int32_t src,
                  const DXGLRect* srcRect, const DXGLRect* srcClip, const int32_t* srcVec, int32_t prm0, int32_t zero1,
                  int32_t zero2, const int32_t* prm, const int32_t* toneVec, int32_t zero3, uint32_t colourKey);

void BlurReset();  // releases the row buffers and forgets the lead table (tests)
