/*
 * Serves the dialogs around their own work: texts in code page 932, the page as backdrop, cutting
 * text between characters, passing on waiting messages and restarting the frame clock.
 */
#include "saves/dialogs/dialog_common.h"

#include <map>

#include "core/app.h"
#include "core/window.h"
#include "graphics/surface.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/shift_jis.h"
#include "platform/text_encoding.h"

const char* DlgText(const char* utf8) {
  static std::map<std::string, std::string> made;
  auto it = made.find(utf8);
  // Map entries do not move when others are added, so pointers given out earlier stay valid.
  if (it == made.end()) it = made.emplace(utf8, platform::Utf8ToCp932(utf8)).first;
  return it->second.c_str();
}

void DlgTakeBackdrop() {
  if (!DXGLisSurf(kSurfPrimary)) return;
  DXGLSurf* page = DXGLSurfTable[kSurfPrimary];
  const uint8_t* pixels = DXGLlockSurfRec(page, 1);
  // The host takes 32-bit pixels and a pitch in pixels, hence the division; other depths leave the
  // backdrop unchanged.
  if (pixels && page->bytesPerPixel == 4)
    platform::DialogSetBackdrop(reinterpret_cast<const uint32_t*>(pixels), page->width, page->height, page->pitch / 4);
  DXGLlockSurfRec(page, 0);
}

void DlgCopyText(char* out, int32_t size, const char* text) {
  if (!out || size <= 0) return;
  int32_t n = 0;
  if (text) {
    while (text[n] && n < size - 1) {
      const bool lead = platform::IsSjisLeadByte(text[n]) && text[n + 1];
      // With size 4, "AB" and a double-byte character would need 4 bytes where 3 fit, so only "AB"
      // is copied.
      if (lead && n + 2 > size - 1) break;
      n += lead ? 2 : 1;
    }
  }
  for (int32_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
}

void DlgPumpMessages() {
  platform::Msg msg;
  while (platform::PeekMessage(&msg) && msg.message != platform::WM_QUIT) {
    if (!platform::GetMessage(&msg)) break;
    WndDispatch(msg);
  }
}

void DlgAfterModal() { FrameClockResync(); }
