#include "app/korvel/game_state.h"

#include <functional>

#include "app/korvel/tutorial_state.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "ui/click_closers.h"

namespace korvel::app {

namespace {

constexpr const char* kHintTarget = "@hint";

bool IsSelfOrChild(const engine::GameObject* hit, const engine::GameObject* target) {
  for (const engine::GameObject* go = hit; go != nullptr;) {
    if (go == target) return true;
    const engine::Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return false;
}

// Where a tap on the object lands: a widget's centre, or a world object's screen point.
bool ScreenPointOf(engine::GameObject* target, glm::vec2& point) {
  if (auto* rt = target->GetComponent<engine::RectTransform>()) {
    point = rt->ScreenCenter();
    return true;
  }
  const engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return false;
  const glm::vec3 screen = camera->WorldToScreenPoint(target->transform()->position());
  if (screen.z <= 0) return false;
  point = {screen.x, screen.y};
  return true;
}

std::string LabelOf(engine::GameObject* object) {
  if (auto* text = object->GetComponentInChildren<engine::Text>()) {
    const std::string plain = text->plainText();
    if (!plain.empty()) return plain;
  }
  return object->name();
}

engine::GameObject* FindTarget(const std::string& path) {
  return path.empty() ? nullptr : engine::GameObject::Find(path);
}

glm::vec2 Point(const engine::Json& j, glm::vec2 fallback) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
  return {j[0].get<float>(), j[1].get<float>()};
}

// Why a tap cannot reach the object: off screen, or the object a tap at its point hits instead.
std::string WhatCovers(const engine::EventSystem& events, engine::GameObject* target) {
  if (!target->activeInHierarchy()) return "inactive";
  glm::vec2 point;
  if (!ScreenPointOf(target, point)) return "behind the camera";
  const engine::RaycastResult hit = events.Raycast(point);
  const std::string at = "at " + std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
  return hit.gameObject != nullptr ? at + " covered by " + ScenePath(hit.gameObject) : at + " nothing hit";
}

// The menus' close plane when it is what a tap on the target's screen point reaches, else null.
engine::GameObject* MenusClosePlaneOver(const engine::EventSystem& events, engine::GameObject* target) {
  glm::vec2 point;
  if (!target->activeInHierarchy() || !ScreenPointOf(target, point)) return nullptr;
  engine::GameObject* hit = events.Raycast(point).gameObject;
  return hit != nullptr && hit->GetComponent<CancelClickPlaneController>() != nullptr ? hit : nullptr;
}

}  // namespace

std::string ScenePath(const engine::GameObject* object) {
  std::string path;
  for (const engine::GameObject* go = object; go != nullptr;) {
    path = path.empty() ? go->name() : go->name() + "/" + path;
    const engine::Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  return path;
}

bool IsReachable(const engine::EventSystem& events, engine::GameObject* target) {
  if (target == nullptr || !target->activeInHierarchy()) return false;
  glm::vec2 point;
  if (!ScreenPointOf(target, point)) return false;
  const engine::RaycastResult hit = events.Raycast(point);
  return hit.gameObject != nullptr && IsSelfOrChild(hit.gameObject, target);
}

std::vector<Clickable> FindClickables(const engine::EventSystem& events) {
  std::vector<Clickable> out;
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

bool ParseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error) {
  std::optional<engine::Json> json = engine::ParseJson(text, &error);
  if (!json) return false;
  if (!json->is_array()) {
    error = "a script is a JSON list of actions";
    return false;
  }
  out.clear();
  for (const engine::Json& item : *json) {
    ScriptAction a;
    if (!item.is_object() || !item.contains("at") || !item["at"].is_number() || !item.contains("do") ||
        !item["do"].is_string()) {
      error = "every action needs a number \"at\" and a text \"do\": " + item.dump();
      return false;
    }
    a.at = item["at"].get<double>();
    a.action = item["do"].get<std::string>();
    if (item.contains("target") && item["target"].is_string()) a.target = item["target"].get<std::string>();
    if (a.action != "tap" && a.action != "click" && a.action != "back" && a.action != "drag" && a.action != "pinch") {
      error = "unknown action \"" + a.action + "\"";
      return false;
    }
    a.raw = item;
    out.push_back(std::move(a));
  }
  return true;
}

bool PerformAction(engine::EventSystem& events, const ScriptAction& a, std::string& error) {
  if (a.action == "back") {
    engine::Input::PushKey(engine::Key::Escape, true);
    engine::Input::PushKey(engine::Key::Escape, false);
    return true;
  }
  engine::Canvas::ForceUpdateCanvases();
  engine::GameObject* target = FindTarget(a.target);
  if (a.target == kHintTarget) {
    // A script that follows the hints: with nothing to follow right now the action passes.
    target = HintTapTarget();
    std::string why;
    if (target == nullptr) {
      why = "no hint shows";
    } else if (!IsReachable(events, target)) {
      // A finger on a target behind an open menu lands on the plane beside the menu, which closes
      // it; the next tap then reaches the target.
      if (engine::GameObject* plane = MenusClosePlaneOver(events, target); plane != nullptr && a.action == "tap") {
        engine::Log::Info("Script tap on @hint: " + ScenePath(target) +
                          " lies behind the open menu; the tap closes it");
        target = plane;
      } else {
        why = "the hint's target " + ScenePath(target) + " is not reachable (" + WhatCovers(events, target) + ")";
      }
    }
    if (!why.empty()) {
      engine::Log::Info("Script " + a.action + " on @hint skipped: " + why);
      return true;
    }
    engine::Log::Info("Script " + a.action + " on @hint: " + ScenePath(target));
    if (target->GetComponent<CancelClickPlaneController>() != nullptr) {
      glm::vec2 point{0.0f};
      ScreenPointOf(HintTapTarget(), point);
      engine::Input::PushPointerDown(0, point);
      engine::Input::PushPointerUp(0, point);
      return true;
    }
  }
  glm::vec2 point{0.0f};
  if (!a.target.empty() || a.action == "tap" || a.action == "click") {
    if (target == nullptr) {
      error = "script target does not exist or is inactive: " + a.target;
      return false;
    }
    if (!IsReachable(events, target) || !ScreenPointOf(target, point)) {
      error = "script target is not reachable (covered or off screen): " + a.target;
      return false;
    }
  }
  if (a.action == "click") {
    if (engine::EventSystem::Click(target) == nullptr) {
      error = "script target takes no click: " + a.target;
      return false;
    }
    return true;
  }
  if (a.action == "tap") {
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    return true;
  }
  if (a.action == "drag") {
    const glm::vec2 from = target != nullptr ? point : Point(a.raw.value("from", engine::Json()), point);
    const glm::vec2 to = Point(a.raw.value("to", engine::Json()), from);
    engine::Input::PushPointerDown(0, from);
    for (int i = 1; i <= 4; ++i) engine::Input::PushPointerMove(0, from + (to - from) * (static_cast<float>(i) / 4));
    engine::Input::PushPointerUp(0, to);
    return true;
  }
  // pinch: two fingers about the target (or the given centre) moving apart by "scale".
  const glm::vec2 centre = target != nullptr ? point : Point(a.raw.value("center", engine::Json()), {400, 300});
  const float scale = a.raw.value("scale", 2.0f);
  const glm::vec2 half{50.0f, 0.0f};
  engine::Input::PushPointerDown(0, centre - half);
  engine::Input::PushPointerDown(1, centre + half);
  engine::Input::PushPointerMove(0, centre - half * scale);
  engine::Input::PushPointerMove(1, centre + half * scale);
  engine::Input::PushPointerUp(0, centre - half * scale);
  engine::Input::PushPointerUp(1, centre + half * scale);
  return true;
}

}  // namespace korvel::app
