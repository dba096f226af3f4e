#include "app/korvel/script_runner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/korvel/game_state.h"
#include "app/korvel/tutorial_state.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/screen.h"
#include "ui/click_closers.h"

namespace korvel::app {

namespace {

constexpr const char* kActions[] = {"tap", "click", "back", "drag", "pinch", "focus", "key"};

// A keyboard key by its engine name ("F9", "S"), or Unknown.
engine::Key KeyByName(const std::string& name) {
  for (int k = 1; k < static_cast<int>(engine::Key::Count); ++k) {
    if (engine::Input::KeyName(static_cast<engine::Key>(k)) == name) return static_cast<engine::Key>(k);
  }
  return engine::Key::Unknown;
}
// The target that stands for whatever the showing tutorial hint points at.
constexpr const char* kHintTarget = "@hint";

// A focus is done once the object stands this far inside the screen's edges (a share of the
// smaller side), so a tap on it is not at the very border.
constexpr float kFocusMarginShare = 0.12f;
// Frames a focus drag holds the finger still before lifting it (so the view does not glide on),
// and the frames it lets the view settle before it looks again.
constexpr int kFocusHoldFrames = 6;
constexpr int kFocusSettleFrames = 6;
// Frames a focus waits at most for a moving view to come to rest before it looks again, and the
// step in units a frame below which the view counts as at rest (a spring's last creep is not worth
// the wait).
constexpr int kMaxSettleFrames = 20;
constexpr float kRestStep = 0.05f;

engine::GameObject* FindTarget(const std::string& path) {
  return path.empty() ? nullptr : engine::GameObject::Find(path);
}

glm::vec2 Point(const engine::Json& j, glm::vec2 fallback) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
  return {j[0].get<float>(), j[1].get<float>()};
}

glm::vec2 ScreenCentre() {
  return {static_cast<float>(engine::Screen::width()) * 0.5f, static_cast<float>(engine::Screen::height()) * 0.5f};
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

// Where a tap lands on the menus' close plane when the target lies behind an open menu: at the
// target's own point when the plane is what it reaches there, else at the first point of a coarse
// grid over the screen that reaches the plane (the target lies under the menu itself, and a finger
// closes the menu by a tap beside it). False when no menu is open or none of it shows.
bool MenusClosePlanePoint(const engine::EventSystem& events, engine::GameObject* target, glm::vec2& at) {
  auto onPlane = [&events](glm::vec2 p) {
    engine::GameObject* hit = events.Raycast(p).gameObject;
    return hit != nullptr && hit->GetComponent<CancelClickPlaneController>() != nullptr;
  };
  if (!target->activeInHierarchy()) return false;
  if (ScreenPointOf(target, at) && OnScreen(at) && onPlane(at)) return true;
  const auto* plane = engine::FindObjectOfType<CancelClickPlaneController>();
  if (plane == nullptr || !plane->gameObject()->activeInHierarchy()) return false;
  constexpr int kSteps = 16;
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  for (int y = 1; y < kSteps; ++y) {
    for (int x = kSteps - 1; x >= 1; --x) {
      const glm::vec2 p{w * static_cast<float>(x) / kSteps, h * static_cast<float>(y) / kSteps};
      if (onPlane(p)) {
        at = p;
        return true;
      }
    }
  }
  return false;
}

// A finger waits for the view to settle before it taps a world object: a tap while the camera
// glides lands where the object no longer is.
bool ViewStillGliding(engine::GameObject* target, bool cameraMoving) {
  return cameraMoving && target->GetComponent<engine::RectTransform>() == nullptr;
}

// A script that follows the hints. Returns false when the action passes with nothing to do (no
// hint shows, or its target cannot be reached); otherwise `target` is what the action works on, or,
// for a target behind an open menu, `planePoint` is where a tap lands on the menus' close plane:
// a finger there closes the menu, and the next tap then reaches the target.
bool ResolveHintTarget(const engine::EventSystem& events, const ScriptAction& a, bool cameraMoving,
                       engine::GameObject*& target, std::optional<glm::vec2>& planePoint) {
  target = HintTapTarget();
  std::string why;
  if (target == nullptr) {
    why = "no hint shows";
  } else if (ViewStillGliding(target, cameraMoving)) {
    why = "the view still glides to " + ScenePath(target);
  } else if (!IsReachable(events, target)) {
    if (glm::vec2 at; a.action == "tap" && MenusClosePlanePoint(events, target, at)) {
      engine::Log::Info("Script tap on @hint: " + ScenePath(target) + " lies behind the open menu; the tap closes it");
      planePoint = at;
    } else {
      why = "the hint's target " + ScenePath(target) + " is not reachable (" + WhatCovers(events, target) + ")";
    }
  }
  if (!why.empty()) {
    engine::Log::Info("Script " + a.action + " on @hint skipped: " + why);
    return false;
  }
  engine::Log::Info("Script " + a.action + " on @hint: " + ScenePath(target));
  return true;
}

// An optional action that cannot be performed passes with a log line; any other fails the run.
bool SkipIfOptional(const ScriptAction& a, std::string& error) {
  if (!a.optional) return false;
  engine::Log::Info("Script " + a.action + " skipped (optional): " + error);
  error.clear();
  return true;
}

int FramesOf(const ScriptAction& a, double frameSeconds) {
  double duration = ScriptRunner::kDefaultGestureSeconds;
  if (a.raw.contains("duration") && a.raw["duration"].is_number()) duration = a.raw["duration"].get<double>();
  if (!(duration > 0) || !std::isfinite(duration) || !(frameSeconds > 0)) return 1;
  return std::max(1, static_cast<int>(std::lround(std::min(duration, 3600.0) / frameSeconds)));
}

// A steering point nearer to the camera than this share of the view's middle (along the view)
// projects too far out to steer by.
constexpr float kMinSteerDepthShare = 0.35f;

// The screen point a focus steers by. An object well ahead of the camera gives its own point. One
// behind it or just below the bottom edge of a steep view projects mirrored or far out: the focus
// then steers by the farthest point on the ground line from the view's middle towards the object
// that still lies well ahead of the camera, which shows the way without overshooting.
bool SteerPoint(engine::GameObject* target, glm::vec2& point) {
  const engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr || !target->activeInHierarchy()) return false;
  const glm::vec3 p = target->transform()->position();
  const glm::vec3 eye = camera->transform()->position();
  const glm::vec3 f = camera->transform()->forward();
  if (f.y > -1e-4f) {
    const glm::vec3 s = camera->WorldToScreenPoint(p);
    point = {s.x, s.y};
    return s.z > 0;
  }
  const glm::vec3 middle = eye + f * ((p.y - eye.y) / f.y);  // the view's middle at the object's height
  const float minDepth = glm::dot(middle - eye, f) * kMinSteerDepthShare;
  for (float t = 1.0f; t > 0.01f; t *= 0.9f) {
    const glm::vec3 s = camera->WorldToScreenPoint(middle + (p - middle) * t);
    if (s.z > minDepth) {
      point = {s.x, s.y};
      return true;
    }
  }
  point = {static_cast<float>(engine::Screen::width()) * 0.5f, static_cast<float>(engine::Screen::height()) * 0.5f};
  return true;
}

// Whether the whole object shows: every corner of its colliders' bounds (the plot's footprint and
// its building) projects inside the screen. An object without a collider counts by its point.
bool WhollyOnScreen(engine::GameObject* target, float margin) {
  const engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return false;
  for (const engine::Collider* c : target->GetComponentsInChildren<engine::Collider>()) {
    if (!c->isActiveAndEnabled() || c->isTrigger()) continue;
    const engine::Bounds b = c->bounds();
    for (int k = 0; k < 8; ++k) {
      const glm::vec3 corner{(k & 1) ? b.max().x : b.min().x, (k & 2) ? b.max().y : b.min().y,
                             (k & 4) ? b.max().z : b.min().z};
      const glm::vec3 s = camera->WorldToScreenPoint(corner);
      if (s.z <= 0 || !OnScreen({s.x, s.y}, margin)) return false;
    }
  }
  return true;
}

}  // namespace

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
    if (std::find(std::begin(kActions), std::end(kActions), a.action) == std::end(kActions)) {
      error = "unknown action \"" + a.action + "\"";
      return false;
    }
    if (a.action == "focus" && a.target.empty()) {
      error = "a focus needs a target: " + item.dump();
      return false;
    }
    if (a.action == "key" && KeyByName(a.target) == engine::Key::Unknown) {
      error = "a key action needs a key name as its target: " + item.dump();
      return false;
    }
    if (item.contains("optional")) {
      if (!item["optional"].is_boolean()) {
        error = "\"optional\" is true or false: " + item.dump();
        return false;
      }
      a.optional = item["optional"].get<bool>();
    }
    if (item.contains("duration") && (!item["duration"].is_number() || !(item["duration"].get<double>() >= 0))) {
      error = "a duration is a number of seconds, 0 or more: " + item.dump();
      return false;
    }
    a.raw = item;
    out.push_back(std::move(a));
  }
  return true;
}

bool ScriptRunner::Tick(engine::EventSystem& events, double clock, double frameSeconds, std::string& error) {
  if (const engine::Camera* camera = engine::Camera::main()) {
    const glm::vec3 now = camera->transform()->position();
    cameraStep_ = cameraSeen_ ? glm::length(now - lastCamera_) : 0.0f;
    cameraMoving_ = cameraStep_ > 1e-3f;
    lastCamera_ = now;
    cameraSeen_ = true;
  }
  if (!Busy()) {
    while (next_ < actions_.size() && actions_[next_].at <= clock - heldSeconds_ + 1e-9) {
      const ScriptAction& a = actions_[next_++];
      if (!Perform(events, a, frameSeconds, error)) return false;
      if (Busy()) break;
    }
  }
  if (!Busy()) return true;
  // A gesture under way takes this frame, and the script's clock stands meanwhile: the actions
  // after it wait for its end and keep their spacing.
  heldSeconds_ += frameSeconds;
  if (steps_.empty()) {
    if (settleFrames_ > 0) {
      --settleFrames_;
      return true;
    }
    if (!StepFocus(events, frameSeconds, error)) {
      if (!focusOptional_) return false;
      engine::Log::Info("Script focus skipped (optional): " + error);
      error.clear();
      focus_.clear();
      return true;
    }
    if (steps_.empty()) return true;
  }
  for (const PointerEvent& e : steps_.front()) {
    switch (e.kind) {
      case PointerEvent::Down:
        engine::Input::PushPointerDown(e.pointer, e.point);
        break;
      case PointerEvent::Move:
        engine::Input::PushPointerMove(e.pointer, e.point);
        break;
      case PointerEvent::Up:
        engine::Input::PushPointerUp(e.pointer, e.point);
        break;
    }
  }
  steps_.pop_front();
  return true;
}

void ScriptRunner::QueueDrag(glm::vec2 from, glm::vec2 to, int frames, int holdFrames) {
  steps_.push_back({{PointerEvent::Down, 0, from}});
  for (int i = 1; i <= frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    steps_.push_back({{PointerEvent::Move, 0, from + (to - from) * t}});
  }
  for (int i = 0; i < holdFrames; ++i) steps_.push_back({{PointerEvent::Move, 0, to}});
  steps_.push_back({{PointerEvent::Up, 0, to}});
}

void ScriptRunner::QueuePinch(glm::vec2 centre, float scale, int frames) {
  const glm::vec2 half{50.0f, 0.0f};
  steps_.push_back({{PointerEvent::Down, 0, centre - half}, {PointerEvent::Down, 1, centre + half}});
  for (int i = 1; i <= frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    const glm::vec2 spread = half * (1.0f + (scale - 1.0f) * t);
    steps_.push_back({{PointerEvent::Move, 0, centre - spread}, {PointerEvent::Move, 1, centre + spread}});
  }
  steps_.push_back({{PointerEvent::Up, 0, centre - half * scale}, {PointerEvent::Up, 1, centre + half * scale}});
}

bool ScriptRunner::StepFocus(engine::EventSystem& events, double frameSeconds, std::string& error) {
  engine::GameObject* target = FindTarget(focus_);
  glm::vec2 point;
  if (target == nullptr || !SteerPoint(target, point)) {
    error = "script focus target does not exist or is inactive: " + focus_;
    return false;
  }
  const glm::vec2 size{static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  const float margin = std::min(size.x, size.y) * kFocusMarginShare;
  // Done once the whole object shows and a tap at its point reaches it (not a bar of the HUD).
  const bool tappable = target->GetComponentsInChildren<engine::Collider>().empty() || IsReachable(events, target);
  if (OnScreen(point, margin) && WhollyOnScreen(target, margin * 0.25f) && tappable) {
    // The view may still glide or spring back from its limit: the object counts where it comes
    // to rest.
    if (cameraStep_ > kRestStep && stillFrames_ < kMaxSettleFrames) {
      ++stillFrames_;
      return true;
    }
    stillFrames_ = 0;
    focus_.clear();
    return true;
  }
  stillFrames_ = 0;
  if (focusDrags_ >= kMaxFocusDrags) {
    error = "script focus could not bring its target on screen: " + focus_;
    return false;
  }
  if (focusDrags_ > 0 && glm::length(point - lastFocusPoint_) < 1.0f) {
    error = "script focus: the view does not move (a popup or menu is open, or the view is at its limit): " + focus_ +
            " " + WhatCovers(events, target);
    return false;
  }
  lastFocusPoint_ = point;
  // A drag through the screen's middle, as long as the middle part of the screen allows, moves
  // the view towards the object; the next look measures again.
  const glm::vec2 centre = ScreenCentre();
  // Within the middle of the screen, clear of the HUD's bars along the top and the bottom.
  const glm::vec2 reach = size * glm::vec2(0.4f, 0.3f);
  // Each axis is held to its own reach: a view at its limit along one axis still moves along the
  // other by the full share instead of a sliver of a shared scale.
  glm::vec2 half = (point - centre) * 0.5f;
  half = glm::clamp(half, -reach, reach);
  ++focusDrags_;
  engine::Log::Info("Script focus on " + focus_ + ": drag " + std::to_string(focusDrags_) + ", its screen point at " +
                    std::to_string(point.x) + ", " + std::to_string(point.y));
  QueueDrag(centre + half, centre - half,
            std::max(1, static_cast<int>(std::lround(kDefaultGestureSeconds / std::max(1e-6, frameSeconds)))),
            kFocusHoldFrames);
  settleFrames_ = kFocusSettleFrames;
  return true;
}

bool ScriptRunner::Perform(engine::EventSystem& events, const ScriptAction& a, double frameSeconds,
                           std::string& error) {
  if (a.action == "back") {
    engine::Input::PushKey(engine::Key::Escape, true);
    engine::Input::PushKey(engine::Key::Escape, false);
    return true;
  }
  if (a.action == "key") {
    const engine::Key key = KeyByName(a.target);
    engine::Input::PushKey(key, true);
    engine::Input::PushKey(key, false);
    return true;
  }
  engine::Canvas::ForceUpdateCanvases();
  if (a.action == "focus") {
    if (FindTarget(a.target) == nullptr) {
      error = "script target does not exist or is inactive: " + a.target;
      return SkipIfOptional(a, error);
    }
    focus_ = a.target;
    focusOptional_ = a.optional;
    focusDrags_ = 0;
    settleFrames_ = 0;
    return true;
  }
  engine::GameObject* target = FindTarget(a.target);
  glm::vec2 point{0.0f};
  if (a.target == kHintTarget) {
    std::optional<glm::vec2> planePoint;
    if (!ResolveHintTarget(events, a, cameraMoving_, target, planePoint)) return true;
    if (planePoint) {
      engine::Input::PushPointerDown(0, *planePoint);
      engine::Input::PushPointerUp(0, *planePoint);
      return true;
    }
  }
  if (!a.target.empty() || a.action == "tap" || a.action == "click") {
    if (target == nullptr) {
      error = "script target does not exist or is inactive: " + a.target;
      return SkipIfOptional(a, error);
    }
    if (!IsReachable(events, target) || !ScreenPointOf(target, point)) {
      error = "script target is not reachable (covered or off screen): " + a.target;
      if (ScreenPointOf(target, point)) {
        error += " at " + std::to_string(static_cast<int>(point.x)) + "," + std::to_string(static_cast<int>(point.y));
      }
      return SkipIfOptional(a, error);
    }
  }
  if (a.action == "click") {
    if (engine::EventSystem::Click(target) == nullptr) {
      error = "script target takes no click: " + a.target;
      return SkipIfOptional(a, error);
    }
    return true;
  }
  if (a.action == "tap") {
    engine::Input::PushPointerDown(0, point);
    engine::Input::PushPointerUp(0, point);
    return true;
  }
  const int frames = FramesOf(a, frameSeconds);
  if (a.action == "drag") {
    const glm::vec2 from = target != nullptr ? point : Point(a.raw.value("from", engine::Json()), ScreenCentre());
    glm::vec2 to = Point(a.raw.value("to", engine::Json()), from);
    if (a.raw.contains("by")) to = from + Point(a.raw["by"], {0.0f, 0.0f});
    QueueDrag(from, to, frames, 0);
    return true;
  }
  // pinch: two fingers about the target (or the given centre) moving apart by "scale".
  const glm::vec2 centre = target != nullptr ? point : Point(a.raw.value("center", engine::Json()), ScreenCentre());
  QueuePinch(centre, a.raw.value("scale", 2.0f), frames);
  return true;
}

}  // namespace korvel::app
