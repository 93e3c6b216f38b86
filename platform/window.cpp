/*
 * Keeps the one installed window and falls back on a headless one, which changes its own fields
 * where a real window would act on a screen. Most calls are also logged by name in order, so a
 * caller can check what was asked.
 */
#include "platform/window.h"

#include "platform/messages.h"

namespace platform {
namespace {

HeadlessWindow headless_window;
Window* installed = &headless_window;

}  // namespace

Window& GetWindow() { return *installed; }
void SetWindow(Window* window) { installed = window ? window : &headless_window; }

bool HeadlessWindow::Create(const char* t, int32_t clientWidth, int32_t clientHeight) {
  // Logged before the failure test, so a refused attempt is recorded too, while the title, sizes
  // and flags stay as they were.
  calls.push_back("create");
  if (fail_create) return false;
  title = t;
  client_width = clientWidth;
  client_height = clientHeight;
  exists_ = true;
  shown_ = false;
  full_screen_ = false;
  return true;
}

void HeadlessWindow::Destroy() {
  calls.push_back("destroy");
  exists_ = false;
  shown_ = false;
}

void HeadlessWindow::Show(bool shown) {
  calls.push_back(shown ? "show" : "hide");
  shown_ = shown;
}

void HeadlessWindow::SetFullScreen(bool on) {
  calls.push_back(on ? "full" : "windowed");
  full_screen_ = on;
  // Going back to windowed mode leaves the window at 0, 0 until it is moved.
  if (on) {
    x = 0;
    y = 0;
  }
}

FrameExtents HeadlessWindow::Frame() { return full_screen_ ? FrameExtents{} : frame; }

void HeadlessWindow::MoveOuter(int32_t nx, int32_t ny) {
  calls.push_back("move");
  if (full_screen_) return;
  x = nx;
  y = ny;
}

void HeadlessWindow::OuterPos(int32_t* ox, int32_t* oy) {
  if (ox) *ox = x;
  if (oy) *oy = y;
}

void HeadlessWindow::ClientSize(int32_t* width, int32_t* height) {
  // Full screen stretches the page over the desktop.
  if (width) *width = full_screen_ ? desktop.width : client_width;
  if (height) *height = full_screen_ ? desktop.height : client_height;
}

void HeadlessWindow::ClientToScreen(int32_t* px, int32_t* py) {
  // A window at 100, 50 with the default frame maps client 0, 0 to 103, 76.
  FrameExtents f = Frame();
  if (px) *px += x + f.left;
  if (py) *py += y + f.top;
}

void HeadlessWindow::Invalidate() {
  ++paints_requested;
  PostMessage(WM_PAINT, 0, 0);
}

void HeadlessWindow::SetCursorPos(int32_t screenX, int32_t screenY) {
  cursor_x = screenX;
  cursor_y = screenY;
}

}  // namespace platform
