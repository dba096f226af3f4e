/*
 * Runs the engine's frame loop, either in an SDL window or without one, and writes pictures of the
 * current state. A window frame goes through PumpEvents, which turns SDL events into engine input,
 * then Runtime::Step, then Draw, which paints, saves any screenshots and presents. Pictures
 * without a window use the same Painter over a software renderer, with the engine's screen size
 * switched for the drawing. Quitting is shared state that both loops poll, held by the platform's
 * application events or, without them, by a flag. Builds without SDL keep the headless loop and
 * get stubs for the rest.
 */
#include "engine/render/render.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/desktop_services.h"
#include "engine/platform/app_events.h"
#include "engine/platform/platform.h"
#include "engine/ui/frame_rate.h"
#include "engine/ui/input.h"
#include "engine/world/screen.h"
#include "engine/world/texture.h"

#ifdef KORVEL_HAVE_SDL
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/render/detail/painter.h"
#include "engine/render/detail/sound_device.h"
#endif

namespace engine::render {

namespace {

// Without platform application events a closed window ends the run by itself.
bool g_quitWithoutApp = false;

// The loops poll this instead of acting on the close event, because application handlers may
// refuse a quit.
bool QuitRequested() {
  ApplicationEvents* app = GetPlatform().app;
  return app ? app->quitting() : g_quitWithoutApp;
}

#ifdef KORVEL_HAVE_SDL
void RequestQuit(Runtime& runtime) {
  if (ApplicationEvents* app = GetPlatform().app) {
    app->RequestQuit();  // handlers may refuse; the app forwards the quit to the runtime
  } else {
    g_quitWithoutApp = true;
    runtime.SendApplicationQuit();
  }
}

// The app forwards platform application events to the runtime; without them the window does.
void NotifyFocus(Runtime& runtime, bool focused) {
  if (ApplicationEvents* app = GetPlatform().app) {
    app->NotifyFocus(focused);
  } else {
    runtime.SendApplicationFocus(focused);
  }
}

void NotifyPause(Runtime& runtime, bool paused) {
  if (ApplicationEvents* app = GetPlatform().app) {
    app->NotifyPause(paused);
  } else {
    runtime.SendApplicationPause(paused);
  }
}
#endif

}  // namespace

int RunHeadless(Runtime& runtime, const HeadlessOptions& o) {
  Screen::SetSize(o.width, o.height);
  // A zero or negative step would never advance the game, so it falls back to 1/60 s.
  const float dt = o.frameDelta > 0.0f ? o.frameDelta : 1.0f / 60.0f;
  long frames = o.frames;
  // An explicit frame count wins over seconds. The quotient is rounded up, so 1 s at 1/60 gives 60
  // frames; the small subtraction keeps a rounding error just above a whole number from adding a
  // frame. With neither given, no frame runs and only the screenshot is drawn.
  if (frames <= 0 && o.seconds >= 0.0) frames = static_cast<long>(std::ceil(o.seconds / dt - 1e-9));
  for (long i = 0; i < frames && !QuitRequested(); ++i) runtime.Step(dt);
  if (!o.screenshotPath.empty() && !RenderToPng(o.screenshotPath, o.width, o.height, o.showFrameRate)) {
    return kRunScreenshotFailed;
  }
  return kRunOk;
}

#ifdef KORVEL_HAVE_SDL

}  // namespace engine::render

// libdbus, which SDL's video brings in, keeps a list it frees only in its own shutdown; the leak
// checker of sanitizer builds would report it for every program that opened a window.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libasound.so\nleak:libpulse\n"; }

namespace engine::render {
namespace {

// SDL's video stays up once started: shutting it down unloads the display libraries, which leave
// allocations behind (the leak checker reports them), and starting it again per window is slow.
bool g_videoStarted = false;

bool StartVideo() {
  // The flag makes later calls succeed without starting SDL again. A failed start leaves it unset,
  // so the next call tries once more.
  if (!g_videoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  g_videoStarted = true;
  return true;
}

// Letters, digits and function keys are mapped by their offset from the first of the run, so
// SDLK_c becomes Key::A + 2. This relies on Key listing them consecutively in the same order. Keys
// without an engine counterpart give Key::Unknown, which PumpEvents skips.
Key MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_AC_BACK:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    // The = key counts as plus because on many layouts + is its shifted form, and this way zooming
    // needs no Shift.
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_LCTRL:
      return Key::LeftControl;
    case SDLK_RCTRL:
      return Key::RightControl;
    case SDLK_LALT:
      return Key::LeftAlt;
    case SDLK_RALT:
      return Key::RightAlt;
    default:
      return Key::Unknown;
  }
}

// The reverse of MapKey for injected keys. Where several SDL keys share one engine key, one of
// them is picked, and MapKey turns it back into the same engine key: Key::Plus gives SDLK_PLUS,
// not the keypad's plus.
SDL_Keycode UnmapKey(Key k) {
  int i = static_cast<int>(k);
  if (k >= Key::A && k <= Key::Z) return SDLK_a + (i - static_cast<int>(Key::A));
  if (k >= Key::Alpha0 && k <= Key::Alpha9) return SDLK_0 + (i - static_cast<int>(Key::Alpha0));
  if (k >= Key::F1 && k <= Key::F12) return SDLK_F1 + (i - static_cast<int>(Key::F1));
  switch (k) {
    case Key::Escape:
      return SDLK_ESCAPE;
    case Key::Return:
      return SDLK_RETURN;
    case Key::Space:
      return SDLK_SPACE;
    case Key::Backspace:
      return SDLK_BACKSPACE;
    case Key::Tab:
      return SDLK_TAB;
    case Key::Delete:
      return SDLK_DELETE;
    case Key::Left:
      return SDLK_LEFT;
    case Key::Right:
      return SDLK_RIGHT;
    case Key::Up:
      return SDLK_UP;
    case Key::Down:
      return SDLK_DOWN;
    case Key::PageUp:
      return SDLK_PAGEUP;
    case Key::PageDown:
      return SDLK_PAGEDOWN;
    case Key::Home:
      return SDLK_HOME;
    case Key::End:
      return SDLK_END;
    case Key::Plus:
      return SDLK_PLUS;
    case Key::Minus:
      return SDLK_MINUS;
    case Key::LeftShift:
      return SDLK_LSHIFT;
    case Key::RightShift:
      return SDLK_RSHIFT;
    case Key::LeftControl:
      return SDLK_LCTRL;
    case Key::RightControl:
      return SDLK_RCTRL;
    case Key::LeftAlt:
      return SDLK_LALT;
    case Key::RightAlt:
      return SDLK_RALT;
    default:
      return SDLK_UNKNOWN;
  }
}

// Declared ahead because Window::Draw calls it for enlarged screenshots, while the definition
// follows further down.
bool RenderPicture(const std::string& path, int width, int height, int scale, bool showFrameRate);

// Reads the renderer's pixels into a PNG file.
bool SaveRendererPng(SDL_Renderer* r, int w, int h, const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return false;
  // The file is written only if the read succeeded. SDL leaves the back buffer undefined after a
  // present, so callers must read before SDL_RenderPresent.
  bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) Log::Error("screenshot not written to " + path + ": " + SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

// Everything that lives with one open window. A non-null window is what isOpen tests; outW and
// outH are refreshed by UpdateSize and are the basis of all coordinate conversions.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<detail::Painter> painter;
  WindowOptions options;
  FrameRateCounter fps;
  uint64_t lastFrameTicks = 0;
  int outW = 0, outH = 0;  // renderer pixels

  void UpdateSize() {
    if (renderer == nullptr) return;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    // The engine's screen follows the renderer's pixels, not the window's logical size, so layout
    // and input share one coordinate system.
    Screen::SetSize(outW, outH);
  }
  // Window coordinates (top-left origin, logical) to engine screen pixels (bottom-left origin).
  glm::vec2 ToScreen(int x, int y) const {
    // The sizes start at 1 and are clamped below, so a window of zero size causes no division by
    // zero.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    float sx = static_cast<float>(outW) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(outH) / static_cast<float>(std::max(wh, 1));
    // In a 1280x720 window with 2560x1440 output, the mouse at (100, 200) becomes (200, 1440 -
    // 400) = (200, 1040).
    return {static_cast<float>(x) * sx, static_cast<float>(outH) - static_cast<float>(y) * sy};
  }
  // The inverse of ToScreen, rounded to whole window units: with the same sizes, (200, 1040) gives
  // (100, 200) again. A position between two window units does not survive the round trip exactly.
  SDL_Point FromScreen(glm::vec2 p) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    float sx = static_cast<float>(std::max(ww, 1)) / static_cast<float>(std::max(outW, 1));
    float sy = static_cast<float>(std::max(wh, 1)) / static_cast<float>(std::max(outH, 1));
    return {static_cast<int>(std::lround(p.x * sx)),
            static_cast<int>(std::lround((static_cast<float>(outH) - p.y) * sy))};
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { Close(); }

bool DrawingAvailable() { return true; }

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset. Checking first avoids starting SDL's video
  // where there is no display.
  if ((x == nullptr || *x == '\0') && (wl == nullptr || *wl == '\0')) return false;
  return StartVideo();
}

bool Window::Open(const WindowOptions& options) {
  // Opening again replaces the previous window, and a quit recorded in an earlier run must not end
  // this one at once.
  Close();
  g_quitWithoutApp = false;
  Impl& m = *impl_;
  m.options = options;
  if (!StartVideo()) {
    Log::Error(std::string("window: video start failed: ") + SDL_GetError());
    return false;
  }
  m.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, options.width), std::max(1, options.height),
                              SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (m.window == nullptr) {
    Log::Error(std::string("window: not created: ") + SDL_GetError());
    Close();
    return false;
  }
  m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED);
  // Machines without a usable graphics driver still get a window, drawn by the CPU.
  if (m.renderer == nullptr) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
  if (m.renderer == nullptr) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    Close();
    return false;
  }
  m.painter = std::make_unique<detail::Painter>(m.renderer);
  m.UpdateSize();
  // The first Draw measures its frame time from here; from zero it would count the whole age of
  // the performance counter.
  m.lastFrameTicks = SDL_GetPerformanceCounter();
  Log::Milestone("window open " + std::to_string(m.outW) + "x" + std::to_string(m.outH));
  return true;
}

// The order matters: the painter holds textures made by the renderer, and the renderer draws into
// the window, so they go in that order. The pointers are cleared afterwards, so a second call,
// such as the destructor's, does nothing. The last output size stays readable through width and
// height.
void Window::Close() {
  Impl& m = *impl_;
  m.painter.reset();
  if (m.renderer) SDL_DestroyRenderer(m.renderer);
  if (m.window) SDL_DestroyWindow(m.window);
  m.renderer = nullptr;
  m.window = nullptr;
}

bool Window::isOpen() const { return impl_->window != nullptr; }
int Window::width() const { return impl_->outW; }
int Window::height() const { return impl_->outH; }
double Window::frameRate() const { return impl_->fps.value(); }

bool Window::PumpEvents(Runtime& runtime) {
  Impl& m = *impl_;
  if (!isOpen()) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        RequestQuit(runtime);
        break;
      case SDL_WINDOWEVENT:
        // Input that follows a resize in the same queue is then already converted with the new
        // size.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) m.UpdateSize();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          bool focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          NotifyFocus(runtime, focused);
        }
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
          // Minimising is reported as a pause and restoring as its end; focus is reported
          // separately.
          bool paused = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
          NotifyPause(runtime, paused);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry these
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        glm::vec2 p = m.ToScreen(e.button.x, e.button.y);
        // Engine buttons are 0 for left, 1 for right and 2 for everything else, side buttons
        // included.
        int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        Input::PushMouseButton(button, down, p);
        // The left button is reported twice, as a mouse button and as pointer 0, so code written
        // for touch works with a mouse.
        if (button == 0) {
          if (down) {
            Input::PushPointerDown(0, p);
          } else {
            Input::PushPointerUp(0, p);
          }
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        glm::vec2 p = m.ToScreen(e.motion.x, e.motion.y);
        Input::PushMouseMove(p);
        // Pointer 0 moves only while the left button is held, as a finger exists only while it
        // touches.
        if (e.motion.state & SDL_BUTTON_LMASK) Input::PushPointerMove(0, p);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        // The scroll position is taken from the mouse state, not from the event; InjectWheel
        // depends on this.
        SDL_GetMouseState(&x, &y);
        // The precise value keeps fractions of a notch from smooth wheels and touchpads; the whole
        // number is used when it is zero. A flipped wheel is turned back, so the sign means the
        // same on each system.
        float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        Input::PushScroll(m.ToScreen(x, y), notches);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Real touch screens: fingers after the mouse's pointer 0.
        int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
        // Finger positions are fractions of the window from its top-left, so they need no
        // ToScreen: y = 0.25 on a 720 pixel high output becomes 540.
        glm::vec2 p(e.tfinger.x * static_cast<float>(m.outW), (1.0f - e.tfinger.y) * static_cast<float>(m.outH));
        if (e.type == SDL_FINGERDOWN) Input::PushPointerDown(id, p);
        if (e.type == SDL_FINGERMOTION) Input::PushPointerMove(id, p);
        if (e.type == SDL_FINGERUP) Input::PushPointerUp(id, p);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        Key k = MapKey(e.key.keysym.sym);
        if (k == Key::Unknown) break;
        // Auto-repeat must not look like new presses, so repeats are not pushed as keys. The zoom
        // below ignores this flag, so holding + or - keeps zooming.
        const bool repeat = down && e.key.repeat;
        if (!repeat) Input::PushKey(k, down);
        // Backspace doubles as the back key; + and - zoom like the wheel.
        if (k == Key::Backspace && !repeat) Input::PushKey(Key::Escape, down);
        if (down && (k == Key::Plus || k == Key::Minus)) {
          int x = 0, y = 0;
          SDL_GetMouseState(&x, &y);
          Input::PushScroll(m.ToScreen(x, y), k == Key::Plus ? 1.0f : -1.0f);
        }
        break;
      }
      default:
        break;
    }
  }
  // If a handler refused the quit, this stays true and the window goes on.
  return !QuitRequested();
}

bool Window::Draw(const std::string& screenshotPath) {
  Impl& m = *impl_;
  if (!isOpen()) return false;
  uint64_t now = SDL_GetPerformanceCounter();
  // The rate is taken from the time between two Draw calls, so it includes the game step and the
  // pacing delay.
  m.fps.Tick(static_cast<double>(now - m.lastFrameTicks) / static_cast<double>(SDL_GetPerformanceFrequency()));
  m.lastFrameTicks = now;
  m.UpdateSize();
  // The size is read again just before painting, and -1 tells the painter to leave the frame rate
  // out.
  m.painter->Paint(m.outW, m.outH, m.options.showFrameRate ? m.fps.value() : -1.0);
  bool ok = true;
  if (!screenshotPath.empty()) ok = SaveRendererPng(m.renderer, m.outW, m.outH, screenshotPath);
  // Screenshots the game asked for through the platform.
  for (const WindowScreenshots::Request& q : WindowScreenshots::TakePending()) {
    // At normal size the pixels just painted are copied, with the frame rate if it is shown. A
    // larger one is painted anew without it: superSize 2 on 1280x720 gives a 2560x1440 picture.
    // Their outcome does not affect the return value, which stands for screenshotPath alone.
    if (q.superSize <= 1) {
      SaveRendererPng(m.renderer, m.outW, m.outH, q.path);
    } else {
      RenderPicture(q.path, m.outW, m.outH, q.superSize, false);
    }
  }
  SDL_RenderPresent(m.renderer);
  return ok;
}

// The injected events go through SDL's own queue, so they take effect at the next PumpEvents and
// pass the same conversions as real ones. On a closed window they are dropped.
void Window::InjectMouseButton(glm::vec2 screen, bool down, int button) {
  if (!isOpen()) return;
  SDL_Point p = impl_->FromScreen(screen);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(impl_->window);
  // Must differ from SDL_TOUCH_MOUSEID, or PumpEvents would skip the event as a finger's double.
  e.button.which = 0;
  e.button.button = static_cast<Uint8>(button == 0   ? SDL_BUTTON_LEFT
                                       : button == 1 ? SDL_BUTTON_RIGHT
                                                     : SDL_BUTTON_MIDDLE);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = p.x;
  e.button.y = p.y;
  SDL_PushEvent(&e);
}

void Window::InjectMouseMove(glm::vec2 screen) {
  if (!isOpen()) return;
  SDL_Point p = impl_->FromScreen(screen);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(impl_->window);
  e.motion.x = p.x;
  e.motion.y = p.y;
  e.motion.state = SDL_GetMouseState(nullptr, nullptr);
  SDL_PushEvent(&e);
}

void Window::InjectWheel(glm::vec2 screen, float notches) {
  if (!isOpen()) return;
  InjectMouseMove(screen);
  // PumpEvents asks SDL where the mouse is when a wheel event arrives, so the cursor itself has to
  // be moved; a motion event alone does not change that state.
  SDL_WarpMouseInWindow(impl_->window, impl_->FromScreen(screen).x, impl_->FromScreen(screen).y);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(impl_->window);
  // 0.4 notches round to 0 here, but PumpEvents prefers preciseY and still scrolls by 0.4.
  e.wheel.y = static_cast<Sint32>(std::lround(notches));
  e.wheel.preciseY = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
}

void Window::InjectKey(Key key, bool down) {
  if (!isOpen()) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(impl_->window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  // A key without an SDL counterpart becomes SDLK_UNKNOWN, which PumpEvents ignores. The repeat
  // field stays 0 from the initialisation, so each call counts as a fresh press or release.
  e.key.keysym.sym = UnmapKey(key);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}

int RunWindow(Runtime& runtime, const WindowOptions& o) {
  Window w;
  if (!w.Open(o)) return kRunNoWindow;
  // The sources sound through the device while the window runs (a run without one stays silent).
  detail::SoundDevice sound;
  IAudioOutput* previousOutput = CurrentAudioOutput();
  if (o.sound && sound.Open()) SetAudioOutput(&sound);
  // Declared after the device, so it is destroyed first: the previous output is back before the
  // device closes, on every way out. If something else has replaced the output meanwhile, that one
  // is left in place.
  struct RestoreOutput {
    IAudioOutput* previous;
    detail::SoundDevice* mine;
    ~RestoreOutput() {
      if (CurrentAudioOutput() == mine) SetAudioOutput(previous);
    }
  } restore{previousOutput, &sound};
  runtime.SetMaximumDeltaTime(o.maxDelta);
  const uint64_t freq = SDL_GetPerformanceFrequency();
  uint64_t last = SDL_GetPerformanceCounter();
  int code = kRunOk;
  for (long frame = 1;; ++frame) {
    if (!w.PumpEvents(runtime)) break;
    uint64_t now = SDL_GetPerformanceCounter();
    float real = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(freq));
    last = now;
    // Real time is capped, so a stall of 2 s advances the game by only 0.1 s with the default
    // maxDelta. A maxDelta of zero or less turns this cap off.
    runtime.Step(o.fixedDelta > 0.0f ? o.fixedDelta : std::min(real, o.maxDelta > 0.0f ? o.maxDelta : real));
    // Frames count from 1, so frames = 120 makes the 120th frame the last, and only that one
    // receives the screenshot path.
    bool lastFrame = o.frames > 0 && frame >= o.frames;
    if (!w.Draw(lastFrame ? o.screenshotPath : std::string())) code = kRunScreenshotFailed;
    // A quit raised during the step ends the run here, without another round of events.
    if (lastFrame || QuitRequested()) break;
    if (o.fixedDelta <= 0.0f && o.targetFrameRate > 0) {
      // Pace real-time frames; a fixed step runs as fast as it can (screenshots, tests).
      double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(freq);
      double budget = 1.0 / static_cast<double>(o.targetFrameRate);
      // At 60 frames per second the budget is 16.67 ms; after 10 ms of work this waits 6 ms, as
      // the fraction is cut off. A frame over budget is not made up for later.
      if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }
  }
  return code;
}

namespace {
// Draws the current state at width x height canvas pixels, `scale` image pixels per pixel.
bool RenderPicture(const std::string& path, int width, int height, int scale, bool showFrameRate) {
  width = std::max(1, width);
  height = std::max(1, height);
  scale = std::max(1, scale);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width * scale, height * scale, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return false;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (r == nullptr) {
    SDL_FreeSurface(surface);
    Log::Error(std::string("screenshot: no software renderer: ") + SDL_GetError());
    return false;
  }
  // The painter keeps working in width x height units while the renderer enlarges the output, so
  // the layout matches the unscaled screen.
  if (scale > 1) SDL_RenderSetScale(r, static_cast<float>(scale), static_cast<float>(scale));
  const int oldW = Screen::width(), oldH = Screen::height();
  // Widgets and camera must see the picture's size while it is drawn; the old size is put back
  // below whether or not the file was written.
  Screen::SetSize(width, height);
  bool ok;
  {
    detail::Painter painter(r);
    // No rate is measured for a single picture, so a requested frame rate is drawn from a fixed 0.
    painter.Paint(width, height, showFrameRate ? 0.0 : -1.0);
    // SDL queues drawing commands; presenting carries them out, so the surface is complete before
    // it is saved.
    SDL_RenderPresent(r);
    ok = IMG_SavePNG(surface, path.c_str()) == 0;
  }
  Screen::SetSize(oldW, oldH);
  if (!ok) Log::Error("screenshot not written to " + path + ": " + SDL_GetError());
  // The block above has already destroyed the painter, whose textures belong to this renderer. The
  // surface goes last, since the renderer draws into it.
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
  return ok;
}
}  // namespace

bool RenderToPng(const std::string& path, int width, int height, bool showFrameRate) {
  return RenderPicture(path, width, height, 1, showFrameRate);
}

bool RenderScaledToPng(const std::string& path, int width, int height, int scale) {
  return RenderPicture(path, width, height, scale, false);
}

bool PaintOffscreen(int width, int height) {
  // One surface and painter for the whole run, so only the drawing is measured.
  struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<detail::Painter> painter;
    int w = 0, h = 0;
  };
  static Target t;
  // Another size needs a new surface, and with it a new renderer and painter, whose cached
  // textures are lost. Repeated calls at one size reuse all three.
  if (t.surface == nullptr || t.w != width || t.h != height) {
    t.painter.reset();
    if (t.renderer) SDL_DestroyRenderer(t.renderer);
    if (t.surface) SDL_FreeSurface(t.surface);
    t.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    t.renderer = t.surface ? SDL_CreateSoftwareRenderer(t.surface) : nullptr;
    if (t.renderer == nullptr) return false;
    t.painter = std::make_unique<detail::Painter>(t.renderer);
    t.w = width;
    t.h = height;
  }
  const int oldW = Screen::width(), oldH = Screen::height();
  Screen::SetSize(width, height);
  t.painter->Paint(width, height, -1.0);
  // Presenting carries out the queued drawing, so its cost falls within this call.
  SDL_RenderPresent(t.renderer);
  Screen::SetSize(oldW, oldH);
  return true;
}

std::shared_ptr<Texture2D> LoadPng(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return nullptr;
  // Whatever pixel layout the file had, the copy below can then read four bytes per pixel in the
  // order red, green, blue, alpha.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (s == nullptr) return nullptr;
  auto t = std::make_shared<Texture2D>(s->w, s->h);
  std::vector<Color32> px(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by pitch, which may be larger than four times the width.
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      const Uint8* p = row + x * 4;
      // SDL's rows start at the top and the engine's at the bottom, so in an image 4 high, row 0
      // goes to row 3.
      px[static_cast<size_t>(s->h - 1 - y) * static_cast<size_t>(s->w) + static_cast<size_t>(x)] =
          Color32(p[0], p[1], p[2], p[3]);
    }
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  t->SetPixels32(px);
  return t;
}

#else  // built without the window

// The stubs below let callers link without SDL. RunHeadless is compiled in both builds, so it
// still steps the game here but returns kRunScreenshotFailed if a picture was asked for.
struct Window::Impl {};
Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() = default;
bool DrawingAvailable() { return false; }
bool DisplayAvailable() { return false; }
bool Window::Open(const WindowOptions&) {
  Log::Error("window: this build has no window");
  return false;
}
void Window::Close() {}
bool Window::isOpen() const { return false; }
int Window::width() const { return 0; }
int Window::height() const { return 0; }
double Window::frameRate() const { return 0.0; }
bool Window::PumpEvents(Runtime&) { return false; }
bool Window::Draw(const std::string&) { return false; }
void Window::InjectMouseButton(glm::vec2, bool, int) {}
void Window::InjectMouseMove(glm::vec2) {}
void Window::InjectWheel(glm::vec2, float) {}
void Window::InjectKey(Key, bool) {}
// Returns before the runtime is stepped, with the same code as when a window cannot be opened.
int RunWindow(Runtime&, const WindowOptions&) { return kRunNoWindow; }
bool RenderToPng(const std::string&, int, int, bool) {
  Log::Error("screenshot: this build has no renderer");
  return false;
}
bool RenderScaledToPng(const std::string&, int, int, int) {
  Log::Error("screenshot: this build has no renderer");
  return false;
}
std::shared_ptr<Texture2D> LoadPng(const std::string&) { return nullptr; }
bool PaintOffscreen(int, int) { return false; }

#endif

}  // namespace engine::render
