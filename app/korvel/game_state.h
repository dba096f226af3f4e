// What the korvel executable reads of a running game for --state and --script: the scene path of
// an object, where a tap on it lands and whether a tap there would reach it now.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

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

// Whether a tap at the object's screen point would reach it (itself or one of its children): the
// point lies on the screen and nothing covers the object there.
bool IsReachable(const engine::EventSystem& events, engine::GameObject* target);

// Where a tap on the object lands: a widget's centre, or a world object's screen point (false for
// a world object behind the camera). The point may lie off the screen.
bool ScreenPointOf(engine::GameObject* target, glm::vec2& point);

// Whether a screen point lies on the screen, at least `margin` pixels inside its edges.
bool OnScreen(glm::vec2 point, float margin = 0);

}  // namespace korvel::app
