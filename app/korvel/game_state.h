// What the korvel executable reads of a running game for --state and --script: the scene path of
// an object, what a tap would reach now, and the player actions of a script.
#pragma once

#include <string>
#include <vector>

#include "engine/data/json.h"

namespace engine {
class EventSystem;
class GameObject;
}  // namespace engine

namespace korvel::app {

// "Root/Child/Leaf": the names from the scene root down.
std::string ScenePath(const engine::GameObject* object);

struct Clickable {
  std::string path;
  std::string label;
};

// Every active, interactable button whose centre a tap would reach (nothing covers it), and every
// active world object with a collider that a tap at its screen point would hit.
std::vector<Clickable> FindClickables(const engine::EventSystem& events);

// Whether a tap at the object's screen point would reach it (itself or one of its children).
bool IsReachable(const engine::EventSystem& events, engine::GameObject* target);

struct ScriptAction {
  double at = 0;
  std::string action;  // "tap", "click", "back", "drag", "pinch"
  std::string target;
  engine::Json raw;
};

// False with a reason for a text that is not a list of actions.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error);

// Performs the action through the input routing; false with a line naming the target when it does
// not exist or cannot be reached.
bool PerformAction(engine::EventSystem& events, const ScriptAction& action, std::string& error);

}  // namespace korvel::app
