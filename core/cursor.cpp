/*
 * Finds, decodes and shows the mouse cursor. CurLoad searches for a loose file, has CurReadFile
 * decode it as an animation or else as an icon directory, and hands the picture to the platform's
 * cursor service, keeping the handle in CurHandle. Loading does not show anything: CurOnSetCursor
 * decides that from the mode and hide states and remembers its last decision. An unforced call
 * does not notice a changed handle, so a new cursor appears with a forced call, which CurPointerAt
 * makes when the pointer moves inside the picture.
 */
#include "core/cursor.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/action_map.h"
#include "files/byte_order.h"
#include "files/file.h"
#include "core/window.h"
#include "saves/global_save.h"
#include "text/message_window.h"

CurAnimCell CurAnimTable[kCurAnimGroups][kCurAnimCells];
int32_t CurAnimSel[kCurAnimGroups];
int CurHandle;
char CurName[kCurNameSize];
int32_t CurMode;
int32_t CurForceShow;

namespace {

// last_shown and last_over mean something only while decided is true, and pointer_x and pointer_y
// only while pointer_seen is true.
bool last_shown, last_over;
bool decided;  // a first decision was made
bool pointer_seen;
int32_t pointer_x, pointer_y;

// ---- reading cursor files -------------------------------------------------

constexpr int kMaxSide = 256;

// One device-independent bitmap of an icon directory: colour rows and the
// 1-bit mask below them, both stored bottom row first.
bool ReadDib(const uint8_t* p, size_t size, int hot_x, int hot_y, platform::CursorImage* out) {
  if (size < 40 || LoadLe32(p) < 40) return false;
  uint32_t header = LoadLe32(p);
  int32_t width = static_cast<int32_t>(LoadLe32(p + 4));
  // The stored height counts colour and mask rows together: a 32x32 icon says 64. A negative
  // height, meaning rows stored top first, is rejected below.
  int32_t height2 = static_cast<int32_t>(LoadLe32(p + 8));
  uint32_t bpp = LoadLe16(p + 14), compression = LoadLe32(p + 16), used = LoadLe32(p + 32);
  if (width <= 0 || width > kMaxSide || height2 <= 0 || height2 > 2 * kMaxSide || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  int32_t height = height2 / 2;
  if (height == 0) return false;
  // A used count of 0 stands for the full palette, 2 to the power of bpp; images above 8 bits have
  // none here.
  size_t palette_count = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  if (palette_count > 256 || header > size) return false;
  size_t palette_at = header;
  size_t colour_at = palette_at + 4 * palette_count;
  // Rows are padded to 4 bytes. For 32x32 at 4 bits with a 40-byte header, the 64-byte palette
  // puts the colours at 104; 32 rows of 16 bytes put the mask at 616, and its 32 rows of 4 bytes
  // end at 744.
  size_t colour_stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  size_t mask_at = colour_at + colour_stride * height;
  size_t mask_stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  // A cut-off mask is tolerated and makes the image opaque, but the colour rows must lie wholly
  // inside the data.
  bool has_mask = mask_at + mask_stride * height <= size;
  if (mask_at > size) return false;

  out->width = width;
  out->height = height;
  out->hot_x = hot_x;
  out->hot_y = hot_y;
  out->pixels.assign(static_cast<size_t>(width) * height, 0);
  bool any_alpha = false;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = p + colour_at + colour_stride * (height - 1 - row);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb;
      if (bpp == 32) {
        argb = LoadLe32(src + 4 * x);
        // One non-zero alpha byte is enough to take the alpha channel as it is and ignore the
        // mask. A 32-bit image with no alpha at all would be invisible, so it falls through to the
        // mask.
        if (argb >> 24) any_alpha = true;
      } else if (bpp == 24) {
        const uint8_t* q = src + 3 * x;
        argb = q[0] | (q[1] << 8) | (q[2] << 16);
      } else {
        uint32_t index;
        if (bpp == 8) {
          index = src[x];
        } else if (bpp == 4) {
          // The left pixel is in the high half of the byte; one-bit rows likewise start at the top
          // bit.
          index = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        } else {
          index = (src[x / 8] >> (7 - x % 8)) & 1;
        }
        // An index past the palette becomes black instead of reading beyond it, and the palette's
        // unused fourth byte is cleared.
        argb = index < palette_count ? LoadLe32(p + palette_at + 4 * index) & 0xFFFFFF : 0;
      }
      out->pixels[static_cast<size_t>(row) * width + x] = argb;
    }
  }
  if (any_alpha) return true;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* m = has_mask ? p + mask_at + mask_stride * (height - 1 - row) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t& px = out->pixels[static_cast<size_t>(row) * width + x];
      bool transparent = m && ((m[x / 8] >> (7 - x % 8)) & 1);
      // A masked pixel with colour inverts the screen, which we cannot do: draw it black.
      if (transparent) {
        px = (px & 0xFFFFFF) ? 0xFF000000 : 0;
      } else {
        px |= 0xFF000000;
      }
    }
  }
  return true;
}

// An icon or cursor directory: the largest entry we can read.
bool ReadIconDir(const uint8_t* p, size_t size, platform::CursorImage* out) {
  if (size < 6 || LoadLe16(p) != 0 || (LoadLe16(p + 2) != 1 && LoadLe16(p + 2) != 2)) return false;
  bool is_cursor = LoadLe16(p + 2) == 2;
  uint32_t count = LoadLe16(p + 4);
  if (count == 0 || 6 + 16 * static_cast<size_t>(count) > size) return false;
  bool found = false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    uint32_t length = LoadLe32(e + 8), offset = LoadLe32(e + 12);
    // Compared by subtraction so that offset + length cannot wrap. A bad entry is skipped and the
    // others can still serve.
    if (offset >= size || length > size - offset) continue;
    platform::CursorImage image;
    // Cursors keep the hot spot in these two fields; in icons the same bytes mean something else,
    // so their hot spot is the top left corner.
    int hx = is_cursor ? static_cast<int>(LoadLe16(e + 4)) : 0, hy = is_cursor ? static_cast<int>(LoadLe16(e + 6)) : 0;
    if (!ReadDib(p + offset, length, hx, hy, &image)) continue;
    // Strictly larger, so the first of several equally large entries wins.
    if (!found || image.width * image.height > out->width * out->height) {
      *out = std::move(image);
      found = true;
    }
  }
  if (found) {
    // A hot spot outside the image is pulled to its last column or row.
    if (out->hot_x >= out->width) out->hot_x = out->width - 1;
    if (out->hot_y >= out->height) out->hot_y = out->height - 1;
  }
  return found;
}

// Walks the chunks of an animated cursor, collecting header, rates, sequence and frames in
// whatever order they come, and builds the step lists afterwards. A false result lets CurReadFile
// try the data as an icon directory.
bool ReadAni(const uint8_t* p, size_t size, platform::CursorPicture* out) {
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "ACON", 4) != 0) return false;
  // The stored length leaves out the first 8 bytes. The real size limits it, so a false length
  // cannot lead the walk past the data.
  size_t end = std::min<size_t>(size, 8 + static_cast<size_t>(LoadLe32(p + 4)));
  uint32_t frames = 0, steps = 0, rate = 10, flags = 0;
  bool have_header = false;
  std::vector<int> seq, rates;
  std::vector<platform::CursorImage> images;
  // The format nests one level: the frame list holds the icons. A list met
  // inside it is stepped over, so no file can drive the walk deeper.
  auto walk_frames = [&](size_t at, size_t stop) -> bool {
    while (at + 8 <= stop) {
      const uint8_t* c = p + at;
      size_t length = LoadLe32(c + 4);
      if (length > stop - at - 8) return false;
      if (std::memcmp(c, "icon", 4) == 0) {
        platform::CursorImage image;
        if (!ReadIconDir(c + 8, length, &image)) return false;
        images.push_back(std::move(image));
      }
      // Chunks start at even offsets: one of length 5 takes 8 + 5 + 1 = 14 bytes.
      at += 8 + length + (length & 1);
    }
    return true;
  };
  size_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* c = p + at;
    size_t length = LoadLe32(c + 4);
    if (length > end - at - 8) return false;
    const uint8_t* body = c + 8;
    if (std::memcmp(c, "anih", 4) == 0 && length >= 36) {
      frames = LoadLe32(body + 4);
      steps = LoadLe32(body + 8);
      rate = LoadLe32(body + 28);
      flags = LoadLe32(body + 32);
      have_header = true;
    } else if (std::memcmp(c, "rate", 4) == 0) {
      for (size_t i = 0; i + 4 <= length; i += 4) rates.push_back(static_cast<int>(LoadLe32(body + i)));
    } else if (std::memcmp(c, "seq ", 4) == 0) {
      for (size_t i = 0; i + 4 <= length; i += 4) seq.push_back(static_cast<int>(LoadLe32(body + i)));
    } else if (std::memcmp(c, "LIST", 4) == 0 && length >= 4 && std::memcmp(body, "fram", 4) == 0) {
      // The frames begin after the 8-byte chunk header and the 4-byte list type; the length test
      // above keeps the start from passing the end.
      if (!walk_frames(at + 12, at + 8 + length)) return false;
    }
    at += 8 + length + (length & 1);
  }
  if (!have_header || images.empty()) return false;
  if (!(flags & 1)) return false;  // raw bitmap frames are not used by cursor files we know
  // The header's count holds only up to the number of decoded images, so the resize below can
  // shrink the list but not add empty images.
  if (frames == 0 || frames > images.size()) frames = static_cast<uint32_t>(images.size());
  if (steps == 0 || steps > 4096) steps = frames;
  out->images = std::move(images);
  out->images.resize(frames);
  out->step_image.clear();
  out->step_ticks.clear();
  for (uint32_t s = 0; s < steps; ++s) {
    // Without a sequence, step s shows image s; a number out of range shows image 0. With 3 frames
    // and 5 steps the order is 0, 1, 2, 0, 0.
    int image = s < seq.size() ? seq[s] : static_cast<int>(s);
    if (image < 0 || static_cast<uint32_t>(image) >= frames) image = 0;
    // Steps beyond the rate list use the header's rate, and zero or negative values become 1, so
    // no step has an empty duration.
    int ticks = s < rates.size() ? rates[s] : static_cast<int>(rate);
    out->step_image.push_back(image);
    out->step_ticks.push_back(ticks > 0 ? ticks : 1);
  }
  return true;
}

// ---- finding cursor files -------------------------------------------------

// A loose file under the program folder; cursor files never come from the archives.
bool FindLoose(const std::string& name) { return FileExistsA(name.c_str(), 0, 0) != 0; }

// Fails on files above 16 MB and on short reads; the handle is closed either way.
bool ReadWhole(const std::string& name, std::vector<uint8_t>* bytes) {
  uint32_t size = 0;
  FileHandle h = FileOpenA(name.c_str(), 0, 0, 1, 0, &size);
  if (h == kNoFile) return false;
  bool ok = size <= (16u << 20);
  if (ok) {
    bytes->resize(size);
    ok = FileHandleRead(h, bytes->data(), size) == static_cast<int64_t>(size);
  }
  FileClose(h);
  return ok;
}

// Folds ASCII letters only; other bytes must match exactly.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    uint8_t x = static_cast<uint8_t>(*a), y = static_cast<uint8_t>(*b);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Position of the extension's '.', or npos when the last component has none.
size_t ExtensionDot(const std::string& name) {
  for (size_t i = name.size(); i-- > 0;) {
    char c = name[i];
    if (c == '.') return i;
    if (c == '\\' || c == '/' || c == ':') break;
  }
  return std::string::npos;
}

void CopyName(const std::string& s) {
  // strncpy leaves a full buffer unterminated, so the last byte is set by hand.
  std::strncpy(CurName, s.c_str(), kCurNameSize - 1);
  CurName[kCurNameSize - 1] = 0;
}

void DropLoaded() {
  platform::CursorService& cursors = platform::GetCursorService();
  // The system arrow belongs to the cursor service and is not destroyed here.
  if (CurHandle && CurHandle != cursors.SystemArrow()) cursors.Destroy(CurHandle);
  CurHandle = 0;
}

}  // namespace

bool CurReadFile(const uint8_t* data, size_t size, platform::CursorPicture* out) {
  *out = {};
  if (ReadAni(data, size, out)) return true;
  platform::CursorImage image;
  if (!ReadIconDir(data, size, &image)) return false;
  out->images.push_back(std::move(image));
  out->step_image = {0};
  out->step_ticks = {1};
  return true;
}

void CurLoad(const char* name) {
  if (!name || !*name) {
    DropLoaded();
    CurName[0] = 0;
    return;
  }
  // Cut to 255 characters, so that a dot, three letters and the terminator still fit the 260 bytes
  // of CurName.
  std::string work(name, strnlen(name, kCurNameSize - 5));
  size_t dot = ExtensionDot(work);
  if (dot == std::string::npos) {
    work += '.';
    dot = work.size() - 1;
  }
  // The extension given by the caller is dropped. With flag 11 set, "hand.cur" is looked for as
  // ANI, then CUR, then OVL, each in all folders before the next; without the flag only OVL is
  // tried.
  work = work.substr(0, dot + 1) + (IGblFlgTest(11) ? "ANI" : "OVL");

  std::string candidate;
  bool ok = false;
  for (;;) {
    std::vector<std::string> paths = {work, "Cursor\\" + work};
    if (!FileAltDir.ansi.empty()) {
      paths.push_back(FileAltDir.ansi + "\\" + work);
      paths.push_back(FileAltDir.ansi + "\\Cursor\\" + work);
    }
    for (const std::string& path : paths) {
      candidate = path;
      if (FindLoose(path)) {
        ok = true;
        break;
      }
    }
    if (ok) break;
    std::string ext = work.substr(ExtensionDot(work) + 1);
    if (EqualNoCase(ext.c_str(), "ANI")) {
      work = work.substr(0, work.size() - 3) + "CUR";
    } else if (EqualNoCase(ext.c_str(), "CUR")) {
      work = work.substr(0, work.size() - 3) + "OVL";
    } else {
      break;
    }
  }
  // The file already loaded is kept, so repeated calls do not decode it again.
  if (EqualNoCase(candidate.c_str(), CurName)) return;

  platform::CursorService& cursors = platform::GetCursorService();
  std::vector<uint8_t> bytes;
  platform::CursorPicture picture;
  int handle = 0;
  if (ok && ReadWhole(candidate, &bytes) && CurReadFile(bytes.data(), bytes.size(), &picture)) {
    handle = cursors.Create(picture);
  }
  // Must come before CurHandle is set, since it destroys whatever CurHandle names. The old cursor
  // goes even if the new one failed.
  DropLoaded();
  if (handle) {
    CurHandle = handle;
    CopyName(candidate);
    return;
  }
  if (EqualNoCase(name, "_arrow_")) {
    CurHandle = cursors.SystemArrow();
    CopyName("_arrow_");
    return;
  }
  // Nothing could be loaded: CurHandle stays 0, which keeps the cursor hidden, and CurName holds
  // the last name tried.
  CopyName(work);
}

void CurOnSetCursor(int force) {
  // The window manager draws the window frame and its cursor, so the
  // pointer is never over a frame of ours.
  bool over = false;
  // CurForceShow overrides the mode and both hide states, but not a missing handle.
  bool shown = (CurForceShow || (CurMode && (CurHideValue & 0xFF) == 0 && MsgHideState == 0)) && CurHandle != 0;
  if (!force && decided && shown == last_shown && over == last_over) return;
  decided = true;
  last_shown = shown;
  last_over = over;
  platform::CursorService& cursors = platform::GetCursorService();
  cursors.Show(over ? cursors.SystemArrow() : shown ? CurHandle : 0);
}

int CurWarp(int32_t x, int32_t y) {
  platform::GetInputSource().MouseWarp(x, y);
  return 1;
}

void CurAnimate(uint32_t now_ms) { platform::GetCursorService().Animate(now_ms); }

// The system asks the window for its cursor shape whenever the pointer moves
// over it; nothing here sends that message, so the frame does.
void CurPointerAt(int32_t x, int32_t y) {
  bool inside = x >= 0 && y >= 0 && x < 800 && y < 600;
  // The position is stored outside the picture too, so coming back in counts as a move and sets
  // the shape again.
  bool moved = !pointer_seen || x != pointer_x || y != pointer_y;
  pointer_seen = true;
  pointer_x = x;
  pointer_y = y;
  if (inside && moved) CurOnSetCursor(1);
}

void CurSetNone() {
  platform::GetCursorService().Show(0);
  // Forgets the last decision, so the next unforced CurOnSetCursor acts even if its answer is
  // unchanged.
  decided = false;
}

void CursorReset() {
  std::memset(CurAnimTable, 0, sizeof CurAnimTable);
  std::memset(CurAnimSel, 0, sizeof CurAnimSel);
  DropLoaded();
  CurName[0] = 0;
  CurMode = 0;
  CurForceShow = 0;
  last_shown = last_over = decided = pointer_seen = false;
}
