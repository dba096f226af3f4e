#include "engine/ui/ui_systems.h"

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"

namespace engine {

namespace {
UiSystems* g_current = nullptr;
}

UiSystems::UiSystems(Runtime& runtime) : previous_(g_current) {
  g_current = this;
  Input::Reset();
  hooks_ += runtime.AddFrameHook(FramePhase::Input, [this] { ProcessInput(); });
  hooks_ += runtime.AddFrameHook(FramePhase::Render, [] { Canvas::ForceUpdateCanvases(); });
}

UiSystems::~UiSystems() {
  hooks_.Clear();
  if (g_current == this) g_current = previous_;
}

UiSystems* UiSystems::current() { return g_current; }

void UiSystems::ProcessInput() {
  frameRate_.Tick(Time::unscaledDeltaTime());
  std::vector<InputEvent> queued = Input::BeginFrame();
  const double now = Time::realtimeSinceStartup();
  bool laidOut = false;
  for (const InputEvent& e : queued) {
    Input::Apply(e);
    bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                   e.type == InputEvent::Type::PointerUp || e.type == InputEvent::Type::Scroll;
    if (pointer && !laidOut) {
      // Hit tests need this frame's rectangles (last frame's changes are laid out by now).
      Canvas::ForceUpdateCanvases();
      laidOut = true;
    }
    switch (e.type) {
      case InputEvent::Type::PointerDown:
        events_.PointerDown(e.id, e.position);
        gestures_.FingerDown(e.id, e.position, now);
        break;
      case InputEvent::Type::PointerMove:
        events_.PointerMove(e.id, e.position);
        gestures_.FingerMove(e.id, e.position, now);
        break;
      case InputEvent::Type::PointerUp:
        events_.PointerUp(e.id, e.position);
        gestures_.FingerUp(e.id, e.position, now);
        break;
      case InputEvent::Type::PointerCancel:
        events_.PointerCancel(e.id);
        gestures_.FingerCancel(e.id, now);
        break;
      case InputEvent::Type::Scroll:
        if (!events_.Scroll(e.position, e.scroll)) gestures_.Wheel(e.position, e.scroll, now);
        break;
      default:
        break;
    }
  }
  gestures_.Tick(now);
}

}  // namespace engine
