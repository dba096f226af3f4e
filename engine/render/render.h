#pragma once
// The desktop window (SDL2) and the headless runner.
//
// The window draws, each frame after Runtime::Step: the world seen through the game camera
// (world_view.h), then the widget trees (BuildUiDrawList), then the frame rate. Input maps to the
// engine's Input: the left mouse button is touch 0, the wheel (and the + / - keys) a pinch about
// the pointer, Escape and Backspace the back key, closing the window a quit request. Screen
// coordinates follow the engine's convention: pixels, (0, 0) at the bottom-left.
//
//   korvel --window --screenshot shot.png --frames 120
//     -> RunWindow(runtime, {.frames = 120, .screenshotPath = "shot.png"})
//
// Headless, the same frames run without a window; a screenshot is then drawn by a software
// renderer into an image of the requested size. Both need UiSystems (and WorldSystems) installed
// in the runtime by the caller; they only drive frames and draw.

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/input.h"

namespace engine {
class Runtime;
class Texture2D;
}  // namespace engine

namespace engine::render {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  long frames = -1;            // > 0: stop after this many frames
  std::string screenshotPath;  // written with the last frame (needs frames > 0)
  std::string title = "Korvel";
  bool showFrameRate = true;
  float fixedDelta = 0.0f;   // > 0: every frame advances exactly this (reproducible pictures)
  int targetFrameRate = 60;  // pacing of real-time frames; 0 = as fast as possible
  bool sound = false;        // the sources sound through the sound device when there is one (the game)
  float maxDelta = 0.1f;     // longest real frame time passed on (stalls, debugger)
};

struct HeadlessOptions {
  int width = 1280;
  int height = 720;
  long frames = -1;       // > 0: run this many frames
  double seconds = -1.0;  // >= 0 and no frames: run this much game time
  float frameDelta = 1.0f / 60.0f;
  std::string screenshotPath;  // drawn after the last frame
  bool showFrameRate = false;
};

// Exit codes of the runners.
inline constexpr int kRunOk = 0;
inline constexpr int kRunNoWindow = 1;
inline constexpr int kRunScreenshotFailed = 2;

// Whether this build draws at all (built with the window libraries); without it the screenshot
// functions fail and no window opens.
bool DrawingAvailable();
// A display to open windows on: DISPLAY or WAYLAND_DISPLAY is set and SDL's video starts.
bool DisplayAvailable();

int RunWindow(Runtime& runtime, const WindowOptions& options);
int RunHeadless(Runtime& runtime, const HeadlessOptions& options);

// Draws the current world and widgets into a PNG without a window (the screen size is set to the
// picture's for the drawing and put back after).
bool RenderToPng(const std::string& path, int width, int height, bool showFrameRate = false);
// The same drawing at `scale` times the size (a high-resolution picture of a width x height screen).
bool RenderScaledToPng(const std::string& path, int width, int height, int scale);
// Draws the current world and widgets once into an offscreen picture with the software renderer
// and throws it away (drawing-cost benchmarks); false without the window libraries.
bool PaintOffscreen(int width, int height);
// Reads a PNG (row 0 of the result is the bottom row, as for every engine texture); null on failure.
std::shared_ptr<Texture2D> LoadPng(const std::string& path);

// Step-by-step control of a window, for the runner and for tests.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and sets the engine's screen size; false (one "####" log line) on failure.
  bool Open(const WindowOptions& options);
  void Close();
  bool isOpen() const;
  int width() const;
  int height() const;

  // Turns pending SDL events into engine input; false once a quit went through.
  bool PumpEvents(Runtime& runtime);
  // Draws the current state and shows it. With a path, the frame is also written as a PNG.
  bool Draw(const std::string& screenshotPath = {});
  double frameRate() const;

  // Real SDL events for tests, in engine screen coordinates; PumpEvents reads them back.
  void InjectMouseButton(glm::vec2 screen, bool down, int button = 0);
  void InjectMouseMove(glm::vec2 screen);
  void InjectWheel(glm::vec2 screen, float notches);
  void InjectKey(Key key, bool down);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
