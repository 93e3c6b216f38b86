#include "graphics/display.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "graphics/camera.h"
#include "graphics/loader.h"
#include "graphics/surface_cache.h"
#include "platform/display.h"

DXGLMode DXGLModeTable[kModeTableSize];
int32_t DXGLModeCount = -1;
DXGLSettings DXGLDisplaySettings;
int32_t DisplayReinit = 0;
uint32_t DXGLDisplayFormat[8];
uint32_t DXGLPrimaryFormat[8];

namespace {

platform::Window* main_window = nullptr;
bool device_open = false;
bool surfaces_saved = false;
// Records of slots 1000-1007 kept across a switch; only the current page's
// is ever filled, with its saved pixels in the bitmap field.
DXGLSurf backup[8];
bool backup_held[8];

bool IsDirectDrawKind(const DXGLSurf* surf) { return (surf->flags & (kSurfHeap | kSurfDib)) == 0; }

// The eight words of an RGB pixel format of the given depth.
void MakePixelFormat(uint32_t* format, int32_t bitsPerPixel) {
  std::memset(format, 0, sizeof(uint32_t) * 8);
  format[0] = 32;    // size of the record
  format[1] = 0x40;  // RGB
  format[3] = static_cast<uint32_t>(bitsPerPixel);
  switch (bitsPerPixel) {
    case 16: format[4] = 0xF800; format[5] = 0x07E0; format[6] = 0x001F; break;
    case 15: format[4] = 0x7C00; format[5] = 0x03E0; format[6] = 0x001F; break;
    default: format[4] = 0xFF0000; format[5] = 0x00FF00; format[6] = 0x0000FF; break;
  }
}

// Gives a record made by DXGLnewSurfSlot the memory of a device surface:
// 32-bit pixels whatever the display's format, unlocked.
bool FillDeviceSurface(int slot, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kSurfMaxSide || height > kSurfMaxSide) return false;
  if (!DXGLnewSurfSlot(slot)) return false;
  DXGLSurf* surf = DXGLSurfTable[slot];
  surf->surface = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4));
  if (!surf->surface) {
    DXGLreleaseSurf(slot);
    return false;
  }
  surf->flags = 0;
  surf->width = width;
  surf->height = height;
  surf->rowLength = width;
  surf->allocHeight = height;
  surf->bitsPerPixel = 32;
  surf->bytesPerPixel = 4;
  surf->pitch = width * 4;
  surf->byteSize = surf->allocHeight * surf->pitch;
  surf->colourKey = kNoColourKey;
  return true;
}

// Copies `height` rows of `rowBytes` bytes between two pitches.
void CopyRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t rowBytes, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstPitch, src + static_cast<ptrdiff_t>(y) * srcPitch,
                static_cast<size_t>(rowBytes));
}

// Saves one record's pixels into a packed heap block (the record's bitmap
// field); the device surface or the DIB block is given up.
int SaveRecordPixels(DXGLSurf* surf) {
  if (surf->flags & kSurfHeap) return 1;
  const int32_t rowBytes = surf->width * surf->bytesPerPixel;
  const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(surf->height);
  if (IsDirectDrawKind(surf)) {
    if (!surf->surface) return 0;
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size ? size : 1));
    if (!block) return 0;
    std::free(surf->bitmap);
    surf->bitmap = block;
    const uint8_t* pixels = DXGLlockSurfRec(surf, 1);
    CopyRows(block, rowBytes, pixels, surf->pitch, rowBytes, surf->height);
    DXGLlockSurfRec(surf, 0);
    std::free(surf->surface);
    surf->surface = nullptr;
    return 1;
  }
  if (!surf->pixels) return 0;  // already saved
  uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size ? size : 1));
  if (!block) return 0;
  CopyRows(block, rowBytes, surf->pixels, surf->pitch, rowBytes, surf->height);
  std::free(surf->bitmap);  // the DIB block
  surf->pixels = nullptr;
  surf->bitmap = block;
  return 1;
}

// Re-makes a surface from a copy of its old record and the block of saved
// pixels, keeping the old size, flags, colour key and cell table; the name
// and mode bits start empty. The block is freed on success.
int RestoreRecord(int slot, const DXGLSurf& old, uint8_t* saved) {
  if (!DXGLmakeSurf(slot, old.width, old.height, old.flags | (IsDirectDrawKind(&old) ? kSurfForceDD : 0))) return 0;
  DXGLSurf* surf = DXGLSurfTable[slot];
  uint8_t* pixels = DXGLlockSurfRec(surf, 1);
  if (!pixels) return 0;
  const int32_t rowBytes = old.width * old.bytesPerPixel;
  CopyRows(pixels, surf->pitch, saved, rowBytes, rowBytes < surf->pitch ? rowBytes : surf->pitch, old.height);
  DXGLlockSurfRec(surf, 0);
  std::free(saved);
  surf->cellFlags = old.cellFlags;
  surf->cells = old.cells;
  surf->colourKey = old.colourKey;
  return 1;
}

}  // namespace

int DXGLinit(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags) {
  DXGLfree();
  if (!DXGLcreateDD(window, flags)) return 0;
  if (!DXGLsetDisplayMode(width, height, bitsPerPixel)) return 0;
  if (!DXGLcreatePrimary(width, height)) return 0;
  return 1;
}

int DXGLfree() {
  DXGLloaderStop();  // the thread must not install into surfaces being released
  return DXGLreleaseAll();
}

int DXGLcreateDD(platform::Window* window, uint32_t flags) {
  DXGLreleaseAll();
  main_window = window;
  DXGLDisplaySettings.flags = flags;
  if (!platform::GetDisplay().Open(window)) return 0;
  device_open = true;
  DXGLenumModes();
  DXGLsetCacheLimit(DXGLCache.param[0], DXGLCache.param[1], DXGLCache.param[2], DXGLCache.param[3],
                    DXGLCache.param[4]);
  return 1;
}

int DXGLenumModes() {
  static platform::DisplayMode modes[kModeTableSize];
  const int n = platform::GetDisplay().ListModes(modes, kModeTableSize);
  DXGLModeCount = -1;
  for (int i = 0; i < n && i < kModeTableSize; ++i) {
    DXGLMode& rec = DXGLModeTable[i];
    rec.width = modes[i].width;
    rec.height = modes[i].height;
    rec.refreshRate = modes[i].refreshRate;
    rec.bitsPerPixel = modes[i].bitsPerPixel;
    MakePixelFormat(rec.pixelFormat, rec.bitsPerPixel);
    DXGLModeCount = i + 1;
  }
  return DXGLModeCount;
}

int DXGLfindMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  for (int i = 0; i < DXGLModeCount; ++i) {
    const DXGLMode& m = DXGLModeTable[i];
    if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel) return i;
  }
  return -2;
}

int DXGLsetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (!device_open) return 0;
  platform::Display& display = platform::GetDisplay();
  const bool fullScreen = (DXGLDisplaySettings.flags & kDisplayFullScreen) != 0;
  const int32_t depths[5] = {bitsPerPixel, 32, 24, 16, 15};
  int chosen = -2;
  int32_t depth = 32;
  bool anyListed = false;
  for (int32_t d : depths) {
    const int i = DXGLfindMode(width, height, d);
    if (i < 0) continue;
    anyListed = true;
    if (!fullScreen || display.SetMode(width, height, d, true)) {
      chosen = i;
      depth = d;
      break;
    }
  }
  if (chosen < 0) {
    // The picture is scaled onto the window or the desktop's own mode, so a
    // size the screen does not list is still shown, at 32 bits. Full screen
    // fails only when the listed modes all refused.
    if (fullScreen && anyListed) {
      display.SetMode(width, height, 32, false);
      return 0;
    }
    if (!display.SetMode(width, height, 32, fullScreen)) return 0;
    MakePixelFormat(DXGLDisplayFormat, 32);
  } else {
    if (!fullScreen && !display.SetMode(width, height, depth, false)) return 0;
    std::memcpy(DXGLDisplayFormat, DXGLModeTable[chosen].pixelFormat, sizeof DXGLDisplayFormat);
  }
  DXGLDisplaySettings.width = width;
  DXGLDisplaySettings.height = height;
  DXGLDisplaySettings.bpp = bitsPerPixel;
  return 1;
}

int DXGLcreatePrimary(int32_t width, int32_t height) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!FillDeviceSurface(kSurfPrimary, width, height)) continue;
    MakePixelFormat(DXGLPrimaryFormat, DXGLSurfTable[kSurfPrimary]->bitsPerPixel);
    if (DXGLcreatePages(width, height)) return 1;
    DXGLreleaseSurf(kSurfPrimary);
  }
  return 0;
}

int DXGLcreatePages(int32_t width, int32_t height) {
  DXGLreleaseSurf(kSurfConversion);
  DXGLreleaseSurf(kSurfPage + 1);
  DXGLreleaseSurf(kSurfPage);
  if (!DXGLmakeSurf(kSurfPage, width, height, kSurfDib)) return 0;
  if (!DXGLmakeSurf(kSurfPage + 1, width, height, kSurfDib)) return 0;
  return FillDeviceSurface(kSurfConversion, width, height) ? 1 : 0;
}

int DXGLreleaseAll() {
  DXGLclearCache();
  for (int slot = 0; slot < kSurfScriptSlots; ++slot) {
    if (!DisplayReinit) {
      DXGLreleaseSurf(slot);
      continue;
    }
    // Re-creating the device: the records stay with their saved pixels.
    DXGLSurf* surf = DXGLSurfTable[slot];
    if (surf && IsDirectDrawKind(surf)) {
      DXGLlockSurfRec(surf, 0);
      std::free(surf->surface);
      surf->surface = nullptr;
    }
  }
  DXGLreleaseSurf(kSurfConversion);
  DXGLreleaseSurf(kSurfPage + 1);
  DXGLreleaseSurf(kSurfPage);
  DXGLreleaseSurf(kSurfPrimary);
  if (device_open) platform::GetDisplay().Close();
  device_open = false;
  return 1;
}

int DXGLsaveSurfPixels(int slot) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return 0;
  return SaveRecordPixels(surf);
}

int DXGLrestoreSurfPixels(int slot) {
  DXGLSurf* surf = DXGLgetSurf(slot);
  if (!surf) return 0;
  if (surf->flags & kSurfHeap) return 1;
  if (!surf->bitmap || surf->pixels == surf->bitmap) return 0;  // nothing saved
  if (!IsDirectDrawKind(surf) || !surf->surface) {
    // Detach the saved block and the cell table, then re-make the surface.
    const DXGLSurf old = *surf;
    uint8_t* saved = surf->bitmap;
    surf->bitmap = nullptr;
    surf->cells = nullptr;
    surf->cellFlags = 0;
    if (RestoreRecord(slot, old, saved)) return 1;
    // Put the old record back whole, still holding its saved block.
    DXGLSurf* fresh = DXGLgetSurf(slot);
    if (fresh) {
      DXGLfreeSurfRec(fresh);
      DXGLSurfTable[slot] = nullptr;
    }
    DXGLSurf* back = DXGLallocSurfRec();
    if (!back) {
      std::free(saved);
      if (old.cellFlags & kCellsOwned) std::free(old.cells);
      return 0;
    }
    *back = old;
    DXGLSurfTable[slot] = back;
    return 0;
  }
  // A device surface that still exists: copy the rows straight in.
  uint8_t* pixels = DXGLlockSurfRec(surf, 1);
  if (!pixels) return 0;
  const int32_t rowBytes = surf->width * surf->bytesPerPixel;
  CopyRows(pixels, surf->pitch, surf->bitmap, rowBytes, rowBytes, surf->height);
  DXGLlockSurfRec(surf, 0);
  std::free(surf->bitmap);
  surf->bitmap = nullptr;
  return 1;
}

int DXGLbackupSurfs() {
  if (surfaces_saved) return 0;
  DXGLpauseLoader(1);
  for (int slot = 0; slot < kSurfScriptSlots; ++slot) DXGLsaveSurfPixels(slot);
  for (int i = 0; i < 8; ++i) {
    const int slot = kSurfPrimary + i;
    backup_held[i] = false;
    std::memset(&backup[i], 0, sizeof backup[i]);
    if (slot == kSurfPrimary || slot == kSurfPage + 1 || slot == kSurfConversion) continue;
    DXGLSurf* surf = DXGLgetSurf(slot);
    if (!surf) continue;
    if (!SaveRecordPixels(surf)) continue;
    backup[i] = *surf;
    backup_held[i] = true;
    surf->bitmap = nullptr;  // the block now belongs to the backup copy
  }
  surfaces_saved = true;
  return 1;
}

int DXGLreinit(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags) {
  if (!surfaces_saved) return 0;
  DisplayReinit = 1;
  DXGLinit(window, width, height, bitsPerPixel, flags);
  const CameraState* camera = DXGLgetCamera();
  DXGLsetFov(camera->fovNumerator);
  DXGLsetCamera(camera->position[0], camera->position[1], camera->position[2], camera->distance, camera->angles[0],
                camera->angles[1], camera->angles[2]);
  DisplayReinit = 0;
  return 1;
}

int DXGLrestoreSurfs() {
  if (!surfaces_saved) return 0;
  for (int slot = 0; slot < kSurfScriptSlots; ++slot) DXGLrestoreSurfPixels(slot);
  for (int i = 0; i < 8; ++i) {
    if (!backup_held[i]) continue;
    const int slot = kSurfPrimary + i;
    DXGLSurf& old = backup[i];
    uint8_t* saved = old.bitmap;
    old.bitmap = nullptr;
    if (saved && DXGLgetSurf(slot)) {
      // The page the new device made gives way to the old one's pixels.
      old.cells = nullptr;
      old.cellFlags = 0;
      if (!RestoreRecord(slot, old, saved)) std::free(saved);
    } else {
      std::free(saved);
    }
    backup_held[i] = false;
  }
  DXGLpauseLoader(0);
  surfaces_saved = false;
  return 1;
}

int DXGLchangeMode(platform::Window* window, int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags) {
  DXGLbackupSurfs();
  DXGLreinit(window, width, height, bitsPerPixel, flags);
  DXGLrestoreSurfs();
  return 1;
}

int DXGLdisplayHook() { return 1; }

int DXGLsurfacesSaved() { return surfaces_saved ? 1 : 0; }

platform::Window* DXGLwindow() { return main_window; }

void DXGLdisplayReset() {
  DisplayReinit = 0;
  DXGLreleaseAll();
  for (int i = 0; i < 8; ++i) {
    if (backup_held[i]) std::free(backup[i].bitmap);
    backup_held[i] = false;
    std::memset(&backup[i], 0, sizeof backup[i]);
  }
  surfaces_saved = false;
  DXGLsurfReset();
  std::memset(DXGLModeTable, 0, sizeof DXGLModeTable);
  DXGLModeCount = -1;
  DXGLDisplaySettings = {0, 0, 0, 0};
  std::memset(DXGLDisplayFormat, 0, sizeof DXGLDisplayFormat);
  std::memset(DXGLPrimaryFormat, 0, sizeof DXGLPrimaryFormat);
  main_window = nullptr;
}
