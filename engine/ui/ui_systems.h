#pragma once
// Installs the interface into a runtime's frame, next to WorldSystems:
//   Input   queued input is applied (Input), canvases are laid out, each pointer event is routed
//           through the event system and the gesture detector, then long taps and wheel pinches
//           are timed; the frame-rate counter counts the frame
//   Render  every canvas is laid out, so the window draws (and tests read) current positions
// The runtime owns it: UiSystems::Install(runtime) installs WorldSystems first when missing (once
// per runtime; a second call returns the first), runtime.Get<UiSystems>() reaches the event system,
// the gestures and the frame-rate counter. Creating one clears Input.

#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/frame_rate.h"
#include "engine/ui/gestures.h"

namespace engine {

class Runtime;

class UiSystems {
 public:
  static UiSystems& Install(Runtime& runtime);

  explicit UiSystems(Runtime& runtime);
  ~UiSystems();
  UiSystems(const UiSystems&) = delete;
  UiSystems& operator=(const UiSystems&) = delete;

  EventSystem& events() { return events_; }
  GestureDetector& gestures() { return gestures_; }
  FrameRateCounter& frameRate() { return frameRate_; }

  // What the Input phase does; callable by hand.
  void ProcessInput();

 private:
  EventSystem events_;
  GestureDetector gestures_;
  FrameRateCounter frameRate_;
  SubscriptionBag hooks_;
};

}  // namespace engine
