/*
 * Works out what a player's finger could hit at this moment. A scene object is reduced to one
 * screen point, a ray is cast through that point, and the object counts as reachable when the hit
 * belongs to its own subtree. The listing runs this test over buttons first and colliders second.
 * Nothing is cached, so answers hold only for the current layout and camera.
 */
#include "app/korvel/game_state.h"

#include <functional>

#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/screen.h"

namespace korvel::app {

namespace {

// Climbs from the hit towards the root, so a hit on a button's text child counts for the button,
// while a hit on the target's parent does not.
bool IsSelfOrChild(const engine::GameObject* hit, const engine::GameObject* target) {
  for (const engine::GameObject* go = hit; go != nullptr;) {
    if (go == target) return true;
    const engine::Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return false;
}

std::string LabelOf(engine::GameObject* object) {
  if (auto* text = object->GetComponentInChildren<engine::Text>()) {
    const std::string plain = text->plainText();
    if (!plain.empty()) return plain;
  }
  return object->name();
}

}  // namespace

std::string ScenePath(const engine::GameObject* object) {
  std::string path;
  for (const engine::GameObject* go = object; go != nullptr;) {
    // Prepends while climbing: "Leaf", "Child/Leaf", "Root/Child/Leaf". A null object gives an
    // empty path.
    path = path.empty() ? go->name() : go->name() + "/" + path;
    const engine::Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return path;
}

bool ScreenPointOf(engine::GameObject* target, glm::vec2& point) {
  if (auto* rt = target->GetComponent<engine::RectTransform>()) {
    point = rt->ScreenCenter();
    return true;
  }
  const engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return false;
  const glm::vec3 screen = camera->WorldToScreenPoint(target->transform()->position());
  // At zero or negative depth the projected x and y are meaningless, so `point` stays unwritten.
  if (screen.z <= 0) return false;
  point = {screen.x, screen.y};
  return true;
}

bool OnScreen(glm::vec2 point, float margin) {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // Edges are inclusive: at 1280x720 with margin 10, x runs from 10 to 1270.
  return point.x >= margin && point.y >= margin && point.x <= w - margin && point.y <= h - margin;
}

bool IsReachable(const engine::EventSystem& events, engine::GameObject* target) {
  if (target == nullptr || !target->activeInHierarchy()) return false;
  glm::vec2 point;
  // The order matters: `point` has no value until ScreenPointOf succeeds.
  if (!ScreenPointOf(target, point) || !OnScreen(point)) return false;
  const engine::RaycastResult hit = events.Raycast(point);
  return hit.gameObject != nullptr && IsSelfOrChild(hit.gameObject, target);
}

std::vector<Clickable> FindClickables(const engine::EventSystem& events) {
  std::vector<Clickable> out;
  // Brings the layout up to date before widget centres are read.
  engine::Canvas::ForceUpdateCanvases();
  for (engine::Button* button : engine::FindObjectsOfType<engine::Button>()) {
    if (!button->isActiveAndEnabled() || !button->interactable()) continue;
    if (IsReachable(events, button->gameObject())) {
      out.push_back({ScenePath(button->gameObject()), LabelOf(button->gameObject())});
    }
  }
  for (engine::Collider* collider : engine::FindObjectsOfType<engine::Collider>()) {
    if (!collider->isActiveAndEnabled()) continue;
    if (IsReachable(events, collider->gameObject())) {
      out.push_back({ScenePath(collider->gameObject()), collider->gameObject()->name()});
    }
  }
  return out;
}

}  // namespace korvel::app
