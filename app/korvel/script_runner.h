// The --script player: a list of player actions performed at their times through the same input
// routing as a touch. Times count the runner's own frames (unscaled seconds since the run began),
// so a paused game (time scale 0) does not stop the script and a later action can unpause it.
//
// Taps, clicks and the back key happen within one frame. Drags and pinches move their fingers over
// the frames of their `duration` (default 0.3 s), as a finger would, so the touch camera follows
// them. A focus brings a world object on screen with drags through the screen's middle towards
// it (steering by a point ahead of the camera when the object lies behind the view), one after
// another until the whole object shows, its point lies well inside the screen, a tap there
// reaches it and the view has come to rest. While a
// gesture runs the script's clock stands, so the actions after it wait for its end and keep their
// spacing.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/json.h"

namespace engine {
class EventSystem;
class GameObject;
}  // namespace engine

namespace korvel::app {

struct ScriptAction {
  double at = 0;
  std::string action;  // "tap", "click", "back", "drag", "pinch", "focus", "key" (target: a key name)
  std::string target;
  // "optional": true: a target that is missing or out of reach skips the action with a log line
  // instead of failing the run (a bot acts on what it saw a moment ago).
  bool optional = false;
  engine::Json raw;
};

// False with a reason for a text that is not a list of actions.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error);

class ScriptRunner {
 public:
  static constexpr double kDefaultGestureSeconds = 0.3;
  // Drags a focus may take before it gives up on an object it cannot bring on screen.
  static constexpr int kMaxFocusDrags = 40;

  explicit ScriptRunner(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

  // One runner frame, before the game steps it: `clock` is the runner's seconds since the run
  // began, `frameSeconds` the length of a frame. Performs what falls due; false with a line naming
  // the target when an action cannot be performed.
  bool Tick(engine::EventSystem& events, double clock, double frameSeconds, std::string& error);

  // Every action performed and no gesture under way.
  bool Done() const { return next_ >= actions_.size() && !Busy(); }
  // The first action not performed yet (nullptr when all were).
  const ScriptAction* Pending() const { return next_ < actions_.size() ? &actions_[next_] : nullptr; }

 private:
  struct PointerEvent {
    enum Kind { Down, Move, Up } kind;
    int pointer;
    glm::vec2 point;
  };
  using FrameStep = std::vector<PointerEvent>;

  bool Busy() const { return !steps_.empty() || !focus_.empty(); }
  bool Perform(engine::EventSystem& events, const ScriptAction& action, double frameSeconds, std::string& error);
  // Queues a one-finger drag from `from` to `to` over `frames` frames, then `holdFrames` frames at
  // rest before the finger lifts.
  void QueueDrag(glm::vec2 from, glm::vec2 to, int frames, int holdFrames);
  void QueuePinch(glm::vec2 centre, float scale, int frames);
  // The next drag of a running focus, or its end; false when the object cannot be brought on screen.
  bool StepFocus(engine::EventSystem& events, double frameSeconds, std::string& error);

  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::deque<FrameStep> steps_;
  // The object a running focus brings on screen (empty when none runs) and its drags so far.
  std::string focus_;
  bool focusOptional_ = false;
  int focusDrags_ = 0;
  glm::vec2 lastFocusPoint_{0.0f};
  int settleFrames_ = 0;
  int stillFrames_ = 0;  // frames waited so far for the view to come to rest
  // The main camera's place at the last frame, and whether it moved since the frame before.
  glm::vec3 lastCamera_{0.0f};
  bool cameraSeen_ = false;
  bool cameraMoving_ = false;
  float cameraStep_ = 0;  // how far it moved in the last frame
  // Runner seconds spent in gestures: the script's clock does not count them.
  double heldSeconds_ = 0;
};

}  // namespace korvel::app
