// The program's one window and the desktop it lives on.
//
// Positions are those of the outer window (frame included), as the window
// layer of the engine reasons about them; sizes of the client area are in
// pixels. Events of the window (close box, focus, Alt+Enter, exposure, wheel)
// come back as posted messages (platform/messages.h) when PumpEvents runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DesktopInfo {
  int32_t width = 1024;   // desktop resolution
  int32_t height = 768;
  int32_t depth = 32;     // bits per pixel
  Rect work_area{0, 0, 1024, 768};  // desktop less the task bars
};

// Distances from the outer edges of the window to its client area.
struct FrameExtents {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual bool Create(const char* title, int32_t clientWidth, int32_t clientHeight) = 0;  // hidden
  virtual void Destroy() = 0;
  virtual bool Exists() = 0;
  virtual void Show(bool shown) = 0;
  virtual bool Shown() = 0;
  virtual void SetFullScreen(bool on) = 0;    // the desktop's own mode, the page scaled to fit
  virtual bool FullScreen() = 0;
  virtual FrameExtents Frame() = 0;           // of the current style; zero in full screen
  virtual void MoveOuter(int32_t x, int32_t y) = 0;  // no effect in full screen
  virtual void OuterPos(int32_t* x, int32_t* y) = 0;
  virtual void ClientSize(int32_t* width, int32_t* height) = 0;
  virtual void ClientToScreen(int32_t* x, int32_t* y) = 0;
  virtual void Invalidate() = 0;              // a WM_PAINT follows
  virtual void SetCursorPos(int32_t screenX, int32_t screenY) = 0;
  virtual void PumpEvents() = 0;              // turn pending window events into posted messages
  virtual DesktopInfo Desktop() = 0;
  virtual void SetTitle(const char* title) = 0;  // Shift-JIS text of the caption
};

Window& GetWindow();             // the installed window (a headless one until one is installed)
void SetWindow(Window* window);  // install a window; nullptr restores the headless one

// A window without a screen: it records what was asked of it. Tests and
// headless runs use it; its events are whatever the caller posts.
class HeadlessWindow final : public Window {
 public:
  bool Create(const char* title, int32_t clientWidth, int32_t clientHeight) override;
  void Destroy() override;
  bool Exists() override { return exists_; }
  void Show(bool shown) override;
  bool Shown() override { return shown_; }
  void SetFullScreen(bool on) override;
  bool FullScreen() override { return full_screen_; }
  FrameExtents Frame() override;
  void MoveOuter(int32_t x, int32_t y) override;
  void OuterPos(int32_t* x, int32_t* y) override;
  void ClientSize(int32_t* width, int32_t* height) override;
  void ClientToScreen(int32_t* x, int32_t* y) override;
  void Invalidate() override;
  void SetCursorPos(int32_t screenX, int32_t screenY) override;
  void PumpEvents() override {}
  DesktopInfo Desktop() override { return desktop; }
  void SetTitle(const char* text) override { title = text ? text : ""; }

  // Settings and records for tests.
  bool fail_create = false;
  DesktopInfo desktop;
  FrameExtents frame{3, 26, 3, 3};  // a plain caption-and-border frame
  std::string title;
  int32_t x = 0, y = 0;
  int32_t client_width = 0, client_height = 0;
  int32_t cursor_x = 0, cursor_y = 0;
  int32_t paints_requested = 0;
  std::vector<std::string> calls;  // "create", "show", "hide", "full", "windowed", "move", "destroy"

 private:
  bool exists_ = false;
  bool shown_ = false;
  bool full_screen_ = false;
};

}  // namespace platform
