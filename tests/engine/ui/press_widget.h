// PressWidget: a finger's press and release at a widget's screen point, as a player taps it. The
// widget (or one of its children) must be what a tap there reaches, so a covered button fails the
// test instead of being pressed through whatever lies on top of it. TapWorldObject: the same for
// an object of the world, at the point where `camera` shows it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_systems.h"
#include "engine/ui/input.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"

namespace engine::testing {

inline void PressWidget(Runtime& runtime, GameObject* widget) {
  ASSERT_NE(widget, nullptr);
  Canvas::ForceUpdateCanvases();
  const glm::vec2 point = GetRectTransform(widget)->ScreenCenter();
  const RaycastResult hit = runtime.Get<UiSystems>()->events().Raycast(point);
  bool onTop = false;
  for (const GameObject* go = hit.gameObject; go != nullptr && !onTop;) {
    onTop = go == widget;
    const Transform* parent = go->transform()->parent();
    go = parent != nullptr ? parent->gameObject() : nullptr;
  }
  ASSERT_TRUE(onTop) << widget->name() << " is covered at its screen point (a tap there reaches "
                     << (hit.gameObject != nullptr ? hit.gameObject->name() : std::string("nothing")) << ")";
  Input::PushPointerDown(0, point);
  Input::PushPointerUp(0, point);
}

inline void TapWorldObject(Runtime& runtime, const Camera& camera, GameObject* target) {
  ASSERT_NE(target, nullptr);
  const glm::vec3 s = camera.WorldToScreenPoint(target->transform()->position());
  ASSERT_GT(s.z, 0.0f) << target->name() << " is behind the camera";
  const glm::vec2 point{s.x, s.y};
  const RaycastResult hit = runtime.Get<UiSystems>()->events().Raycast(point);
  ASSERT_EQ(hit.gameObject, target) << "a tap at " << point.x << "," << point.y << " misses " << target->name();
  Input::PushPointerDown(0, point);
  Input::PushPointerUp(0, point);
}

}  // namespace engine::testing
