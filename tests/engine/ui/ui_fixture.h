// A runtime with the world and interface systems, an 800 x 600 screen and one overlay canvas.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/testing.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"

namespace engine::testing {

class UiFixture : public RuntimeFixture {
 public:
  UiFixture() {
    Screen::SetSize(800, 600);
    Sprites::Clear();
    ui_ = &UiSystems::Install(runtime());
    canvasObject_ = CreateUiObject("Canvas");
    canvas_ = canvasObject_->AddComponent<Canvas>();
  }

  Canvas* canvas() { return canvas_; }
  Transform* root() { return canvasObject_->transform(); }
  EventSystem& events() { return ui_->events(); }
  GestureDetector& gestures() { return ui_->gestures(); }

  // A centred rectangle of the given size under `parent` (the canvas by default).
  RectTransform* Box(const std::string& name, glm::vec2 size, Transform* parent = nullptr) {
    GameObject* go = CreateUiObject(name, parent ? parent : root());
    RectTransform* rt = go->GetComponent<RectTransform>();
    rt->SetSizeDelta(size);
    return rt;
  }
  // A solid image that takes hits.
  Image* Panel(const std::string& name, glm::vec2 size, Transform* parent = nullptr, Color color = Color::White()) {
    Image* img = Box(name, size, parent)->gameObject()->AddComponent<Image>();
    img->SetColor(color);
    return img;
  }
  // An image stretched over its whole parent.
  Image* Plane(const std::string& name, Transform* parent) {
    Image* img = Panel(name, {0, 0}, parent);
    img->rectTransform()->StretchToParent();
    return img;
  }
  void Layout() { Canvas::ForceUpdateCanvases(); }

 private:
  UiSystems* ui_ = nullptr;
  GameObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
};

}  // namespace engine::testing
