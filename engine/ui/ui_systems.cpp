/*
 * Hooks the interface into a runtime's frame: one hook handles queued input, the other lays out
 * the canvases for drawing. Each queued event is applied to Input first, then routed to the event
 * system and the gesture detector in the same step, so both see events in queue order. All events
 * of one call share a single timestamp.
 */
#include "engine/ui/ui_systems.h"

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input.h"
#include "engine/world/world_systems.h"

namespace engine {

UiSystems& UiSystems::Install(Runtime& runtime) {
  WorldSystems::Install(runtime);
  return runtime.Emplace<UiSystems>();
}

UiSystems::UiSystems(Runtime& runtime) {
  Input::Reset();
  hooks_ += runtime.AddFrameHook(FramePhase::Input, [this] { ProcessInput(); });
  hooks_ += runtime.AddFrameHook(FramePhase::Render, [] { Canvas::ForceUpdateCanvases(); });
}

// The input hook captures this, so the hooks must be gone before the members they use.
UiSystems::~UiSystems() { hooks_.Clear(); }

void UiSystems::ProcessInput() {
  frameRate_.Tick(Time::unscaledDeltaTime());
  std::vector<InputEvent> queued = Input::BeginFrame();
  const double now = Time::realtimeSinceStartup();
  bool laidOut = false;
  for (const InputEvent& e : queued) {
    Input::Apply(e);
    bool pointer = e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerMove ||
                   e.type == InputEvent::Type::PointerUp || e.type == InputEvent::Type::Scroll;
    // One layout serves the whole queue; a queue without these pointer events skips it.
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
        // The wheel reaches the gestures only when the event system reports the scroll as not
        // handled.
        if (!events_.Scroll(e.position, e.scroll)) gestures_.Wheel(e.position, e.scroll, now);
        break;
      default:
        break;
    }
  }
  // Runs on frames without events too, since timed gestures depend on the clock alone.
  gestures_.Tick(now);
}

}  // namespace engine
