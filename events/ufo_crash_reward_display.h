// UfoCrashRewardDisplayController: the floating "+ amount" label with a resource icon that rises
// above a world point and fades out (UFO rewards, the wreck, the oil tanks). Labels come from the
// object pool "UI" and go back to it when their fade ends; the pool's hand-out resets them.
//
// The label stands at the screen point of its world position (through the surface camera),
// raised by what it has risen so far, so it follows the view while it floats. A template that
// carries only this component gets its text, icon and alpha group made when it wakes.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/pool.h"
#include "engine/world/tween.h"

namespace engine {
class Camera;
}

namespace korvel {

class UfoCrashRewardDisplayController : public engine::Component, public engine::IPoolable {
 public:
  static constexpr const char* kPoolName = "UI";
  static constexpr float kScale = 1.6f;

  engine::Ref<engine::Text> Label;
  engine::Ref<engine::Image> Icon;
  glm::vec3 Position{0.0f};
  float speed = 20;        // screen units per second
  float fadeDuration = 2;  // seconds
  float offset = 0;        // how far it has risen
  bool animStarted = false;

  // Fills and places the label; the caller took it from the pool "UI".
  void Init(glm::vec3 pos, int64_t amount, ResourceType resource);

  // Takes a label of `prefab` (the built-in one when empty) from the pool "UI", puts it under the
  // reward parent of the main scene and starts it at `pos`. Null when no label could be made.
  static UfoCrashRewardDisplayController* Show(const engine::Template& prefab, glm::vec3 pos, int64_t amount,
                                               ResourceType resource);
  // A template with nothing but this component, for callers without a scene template.
  static const engine::Template& DefaultTemplate();

  void OnSpawned() override;
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Place();

  engine::Ref<engine::CanvasGroup> group_;
  engine::Ref<engine::Camera> camera_;
  engine::TweenHandle fade_;
};

}  // namespace korvel
