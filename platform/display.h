// The display device: what the graphics layer needs to show its composed
// page (a window or full screen, the display modes, a present with an
// optional wait for the vertical blank).
//
// The engine composes every frame in memory; Present receives the finished
// picture of the client area exactly as the player is to see it (shake
// offset and black strips already in it).
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Window;

struct DisplayMode {
  int32_t width, height, refreshRate, bitsPerPixel;
};

class Display {
 public:
  virtual ~Display() = default;
  // Opens the device on the program's window (headless displays accept null).
  virtual bool Open(Window* window) = 0;
  virtual void Close() = 0;
  // The modes the screen offers, at most `max` of them; returns the count.
  virtual int ListModes(DisplayMode* modes, int max) = 0;
  // A window, or full screen, showing a width x height picture; full screen
  // keeps the picture's aspect. `bitsPerPixel` is the mode asked for.
  virtual bool SetMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen) = 0;
  // Shows width x height 32-bit pixels (B, G, R, A in memory), rows `pitch`
  // bytes apart, after the start of the vertical blank when `vsync`.
  // false when the device failed or was reset: the caller rebuilds it.
  virtual bool Present(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool vsync) = 0;
};

Display& GetDisplay();            // the installed display (a headless one until one is installed)
void SetDisplay(Display* display);  // install a display; nullptr restores the headless one

// Presents into memory: keeps the last presented picture for tests and
// headless runs.
class HeadlessDisplay final : public Display {
 public:
  bool Open(Window* window) override;
  void Close() override;
  int ListModes(DisplayMode* modes, int max) override;
  bool SetMode(int32_t width, int32_t height, int32_t bitsPerPixel, bool fullScreen) override;
  bool Present(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, bool vsync) override;

  // The last presented picture, width x height pixels (0xFFRRGGBB words:
  // alpha is not shown, so it is kept opaque; rows packed, top-down), or
  // null before the first present.
  const uint32_t* LastPage() const { return last_.empty() ? nullptr : last_.data(); }
  int32_t LastWidth() const { return lastWidth_; }
  int32_t LastHeight() const { return lastHeight_; }
  uint64_t PresentCount() const { return presents_; }
  uint64_t VsyncCount() const { return vsyncs_; }

  bool IsOpen() const { return open_; }
  bool FullScreen() const { return fullScreen_; }
  const DisplayMode& Mode() const { return mode_; }

  // Test controls: the modes the screen lists (none by default: headless
  // screens scale any size), and a device reset before the next present.
  void SetModes(std::vector<DisplayMode> modes) { modes_ = std::move(modes); }
  void ResetDevice() { reset_ = true; }
  void Clear();  // back to a closed display with no picture and no listed modes

 private:
  std::vector<uint32_t> last_;
  int32_t lastWidth_ = 0, lastHeight_ = 0;
  uint64_t presents_ = 0, vsyncs_ = 0;
  bool open_ = false, fullScreen_ = false, reset_ = false;
  DisplayMode mode_{0, 0, 0, 0};
  std::vector<DisplayMode> modes_;
};

HeadlessDisplay& GetHeadlessDisplay();  // the built-in headless display

}  // namespace platform
