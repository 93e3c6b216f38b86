/*
 * Runs the program's window, message box and desktop queries on SDL and brings all the SDL
 * services up and down. PumpEvents drains SDL's queue: each event goes first to the handlers in
 * event_handlers, then to Translate, which posts window messages for the few it knows.
 * InstallSdlPlatform creates the objects and registers them as platform services;
 * ShutdownSdlPlatform takes them out of service before destroying them and quits SDL last. The two
 * mapping functions near the end convert between page and window positions.
 */
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/display.h"
#include "platform/sdl/display_sdl.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/text_input_sdl.h"
#include "platform/window.h"

namespace platform {
namespace {

// Called in the order added. A handler must not add another while an event is being dispatched,
// since growing the vector would invalidate the loop in PumpEvents.
std::vector<std::function<void(const SDL_Event&)>> event_handlers;

// A null window_ means no window exists; the methods check for it, so they may be called before
// Create and after Destroy. window_ is public because SdlMainWindow hands it to the other SDL
// services.
class SdlWindow final : public Window {
 public:
  ~SdlWindow() override { Destroy(); }

  bool Create(const char* title, int32_t clientWidth, int32_t clientHeight) override {
    Destroy();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // The window stays hidden until Show, and high DPI means its drawable may have more pixels
    // than the size given here.
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      std::fprintf(stderr, "qex: cannot create the window: %s\n", SDL_GetError());
      return false;
    }
    logical_w_ = clientWidth;
    logical_h_ = clientHeight;
    return true;
  }

  void Destroy() override {
    // The display device has released its renderer on this window by now.
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
  }

  bool Exists() override { return window_ != nullptr; }

  void SetTitle(const char* title) override {
    if (window_) SDL_SetWindowTitle(window_, Cp932ToUtf8(title ? title : "").c_str());
  }

  void Show(bool shown) override {
    if (!window_) return;
    if (shown) {
      SDL_ShowWindow(window_);
      // A window shown again after a display switch takes the focus back,
      // and the focus it lost by being hidden is no loss of the foreground.
      SDL_RaiseWindow(window_);
      // Taken after the raise, so that Translate can tell a focus loss queued before this moment
      // from a later, real one.
      shown_at_ = SDL_GetTicks();
      hidden_ = false;
    } else {
      hidden_ = true;
      SDL_HideWindow(window_);
    }
  }

  bool Shown() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN); }

  void SetFullScreen(bool on) override {
    if (!window_) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Windowed mode returns to the client size that Create was given.
    if (!on) SDL_SetWindowSize(window_, logical_w_, logical_h_);
  }

  bool FullScreen() override {
    // SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit and shares one with plain full screen,
    // so the masked value must equal all of it.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  FrameExtents Frame() override {
    FrameExtents f;
    if (!window_ || FullScreen()) return f;
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL reports top, left, bottom, right, while FrameExtents takes left, top, right, bottom.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) f = {left, top, right, bottom};
    return f;
  }

  // Callers place the outer corner of the frame, but SDL places the client area. With borders of 8
  // left and 31 top, a move to (100, 50) puts the client area at (108, 81); OuterPos subtracts the
  // same borders again.
  void MoveOuter(int32_t x, int32_t y) override {
    if (!window_ || FullScreen()) return;
    FrameExtents f = Frame();
    SDL_SetWindowPosition(window_, x + f.left, y + f.top);
  }

  void OuterPos(int32_t* x, int32_t* y) override {
    int cx = 0, cy = 0;
    if (window_) SDL_GetWindowPosition(window_, &cx, &cy);
    FrameExtents f = Frame();
    if (x) *x = cx - f.left;
    if (y) *y = cy - f.top;
  }

  void ClientSize(int32_t* width, int32_t* height) override {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
  }

  void ClientToScreen(int32_t* x, int32_t* y) override {
    // In full screen the screen the engine sees is the logical page itself.
    if (!window_ || FullScreen()) return;
    int cx = 0, cy = 0;
    SDL_GetWindowPosition(window_, &cx, &cy);
    if (x) *x += cx;
    if (y) *y += cy;
  }

  void Invalidate() override { PostMessage(WM_PAINT, 0, 0); }

  // Takes what ClientToScreen gives: desktop positions in a window, unchanged logical ones in full
  // screen.
  void SetCursorPos(int32_t screenX, int32_t screenY) override {
    if (!window_) return;
    if (FullScreen()) {
      // A logical position: through the renderer's scale and letterbox.
      int wx = 0, wy = 0;
      SdlLogicalToWindow(window_, screenX, screenY, &wx, &wy);
      SDL_WarpMouseInWindow(window_, wx, wy);
    } else {
      SDL_WarpMouseGlobal(screenX, screenY);
    }
  }

  void PumpEvents() override {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      for (auto& handler : event_handlers) handler(ev);
      // A handler may already have freed what the event points to, as the text input does with the
      // long editing text, so Translate must not read such pointers.
      Translate(ev);
    }
  }

  DesktopInfo Desktop() override {
    DesktopInfo d;
    SDL_DisplayMode mode;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
      d.width = mode.w;
      d.height = mode.h;
      int bits = SDL_BITSPERPIXEL(mode.format);
      // SDL counts 24 bits for formats that leave a fourth byte unused, so 24 is reported as a
      // depth of 32.
      d.depth = bits == 24 ? 32 : bits;
    }
    // work_area holds edges, not a size: usable bounds at y 40 with height 1040 give a bottom of
    // 1080. If SDL cannot tell, the whole desktop counts as usable.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) == 0)
      d.work_area = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    else
      d.work_area = {0, 0, d.width, d.height};
    return d;
  }

  SDL_Window* window_ = nullptr;

 private:
  void Translate(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_WINDOWEVENT:
        // Drops events of other windows and those still queued for a window already destroyed.
        if (!window_ || ev.window.windowID != SDL_GetWindowID(window_)) break;
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
          // The application message comes first on gaining focus and last on losing it.
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostMessage(WM_ACTIVATEAPP, 1, 0);
            PostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Hiding the window queues a focus loss that may be read only after it is shown again.
            // Shown at tick 5040, a loss stamped 5000 gives -40 and is dropped, while one stamped
            // 6000 gives 960 and is posted. The signed difference stays right when the 32-bit tick
            // count wraps.
            if (hidden_ || static_cast<Sint32>(ev.window.timestamp - shown_at_) <= 0) break;
            PostMessage(WM_ACTIVATE, WA_INACTIVE, 0);
            PostMessage(WM_ACTIVATEAPP, 0, 0);
            break;
          case SDL_WINDOWEVENT_EXPOSED: PostMessage(WM_PAINT, 0, 0); break;
          case SDL_WINDOWEVENT_MOVED: PostMessage(WM_MOVE, 0, 0); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN: {
        // A held key posts its message once, so holding Alt+Enter does not send it over and over.
        if (ev.key.repeat) break;
        SDL_Keycode key = ev.key.keysym.sym;
        bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
        if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) PostMessage(WM_SYSKEYDOWN, VK_RETURN, 0);
        else if (alt && key == SDLK_F4) PostMessage(WM_SYSKEYDOWN, VK_F4, 0);
        else if (key == SDLK_F10) PostMessage(WM_SYSKEYDOWN, VK_F10, 0);
        break;
      }
      default: break;
    }
  }

  int32_t logical_w_ = 800, logical_h_ = 600;
  Uint32 shown_at_ = 0;
  // Starts true, so a focus loss before the first Show is ignored.
  bool hidden_ = true;
};

class SdlMessageBox final : public MessageBox {
 public:
  int32_t Show(const char* text, const char* caption, uint32_t type) override {
    // The list must not be empty: its last entry is the answer when the box cannot be shown.
    std::vector<int32_t> answers = MessageBoxButtons(type);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < answers.size(); ++i) {
      SDL_MessageBoxButtonData b{};
      // The answer code doubles as the button id, so Show can return pressed unchanged.
      b.buttonid = answers[i];
      b.text = MessageBoxButtonLabel(answers[i]);
      if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      // Escape picks IDCANCEL where offered, otherwise the last button; a lone button therefore
      // gets both Return and Escape.
      bool has_cancel = std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end();
      if (answers[i] == IDCANCEL || (!has_cancel && i + 1 == answers.size()))
        b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      buttons.push_back(b);
    }
    // Kept in locals because data holds only pointers into them until the box closes.
    std::string utf8_text = Cp932ToUtf8(text ? text : "");
    std::string utf8_caption = Cp932ToUtf8(caption ? caption : "");
    SDL_MessageBoxData data{};
    uint32_t icon = type & 0x70;
    data.flags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.window = SdlMainWindow();
    data.title = utf8_caption.c_str();
    data.message = utf8_text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
      // No way to ask (or the box was closed): the safe last button.
      std::fprintf(stderr, "[message box] %s\n%s\n", utf8_caption.c_str(), utf8_text.c_str());
      return answers.back();
    }
    return pressed;
  }
};

// These own the services; the setters receive plain pointers, so each object must outlive its
// registration.
std::unique_ptr<SdlWindow> sdl_window;
std::unique_ptr<SdlMessageBox> sdl_box;
std::unique_ptr<LockFileInstanceGuard> lock_guard;

}  // namespace

bool InstallSdlPlatform() {
  // Hints must precede SDL_Init. Without this one SDL would turn an interrupt signal into a quit
  // event, for which Translate has no case.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  lock_guard = std::make_unique<LockFileInstanceGuard>();
  SetInstanceGuard(lock_guard.get());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "qex: SDL start-up failed: %s\n", SDL_GetError());
    return false;
  }
  // The game does not keep the screen saver away.
  SDL_EnableScreenSaver();
  sdl_window = std::make_unique<SdlWindow>();
  sdl_box = std::make_unique<SdlMessageBox>();
  SetWindow(sdl_window.get());
  SetMessageBox(sdl_box.get());
  SetDisplay(SdlDisplay());
  SetAudio(SdlAudioDevice());
  InstallSdlInput();
  InstallSdlTextInput();
  return true;
}

// The order matters. Text input and input stop while SDL still runs, and audio is closed before
// SetAudio replaces the device that GetAudio returns. The window object goes before SDL_Quit
// because its destructor calls SDL.
void ShutdownSdlPlatform() {
  ShutdownSdlTextInput();
  ShutdownSdlInput();
  GetAudio().Close();
  SetAudio(nullptr);
  SetDisplay(nullptr);
  SetWindow(nullptr);
  SetMessageBox(nullptr);
  SetInstanceGuard(nullptr);
  sdl_window.reset();
  sdl_box.reset();
  lock_guard.reset();
  event_handlers.clear();
  SDL_Quit();
}

SDL_Window* SdlMainWindow() { return sdl_window ? sdl_window->window_ : nullptr; }

void SdlLogicalToWindow(SDL_Window* window, int32_t x, int32_t y, int* windowX, int* windowY) {
  *windowX = x;
  *windowY = y;
  if (SDL_Renderer* r = window ? SDL_GetRenderer(window) : nullptr)
    SDL_RenderLogicalToWindow(r, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, windowX, windowY);
}

// A cast alone truncates towards zero and would put -0.25 on the page at 0; taking 1 off first
// gives -1.
void SdlWindowToLogical(SDL_Window* window, int windowX, int windowY, int32_t* x, int32_t* y) {
  float lx = static_cast<float>(windowX), ly = static_cast<float>(windowY);
  if (SDL_Renderer* r = window ? SDL_GetRenderer(window) : nullptr) SDL_RenderWindowToLogical(r, windowX, windowY, &lx, &ly);
  *x = static_cast<int32_t>(lx < 0 ? lx - 1 : lx);
  *y = static_cast<int32_t>(ly < 0 ? ly - 1 : ly);
}
void AddSdlEventHandler(std::function<void(const SDL_Event&)> handler) {
  event_handlers.push_back(std::move(handler));
}

}  // namespace platform
