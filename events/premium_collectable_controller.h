// PremiumCollectableController: the gem item on a main belt. A tap on it, or on its floating catch
// button, pays its value into the wallet once, tells the listeners (the tutorial), plays its burst
// and takes the item off its belt 1.5 s later. Each hand-out of the item by the pool counts as a
// new gem: the delayed removal of an earlier collection never touches the gem riding now.
//
// GemCatcherUIButtonController: the almost invisible screen button that follows a gem and widens
// the area a tap can hit. It comes from the pool "UI" with each gem and goes back with it.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/text.h"
#include "engine/world/particles.h"
#include "engine/world/pool.h"

namespace korvel {

class GemCatcherUIButtonController;

class PremiumCollectableController : public engine::Component,
                                     public engine::IPointerClickHandler,
                                     public engine::IPoolable {
 public:
  static constexpr float kRemoveDelaySeconds = 1.5f;
  static constexpr float kButtonScale = 1.3f;

  // Raised with the gem's object by every collection.
  static inline engine::Event<engine::GameObject*> OnGemCollected;

  engine::Ref<engine::GameObject> Model;
  engine::Ref<engine::ParticleSystem> CollectionEffect;
  engine::Ref<engine::ParticleSystem> SparkeEffect;
  engine::Template FloatingButtonPrefab;
  engine::Ref<GemCatcherUIButtonController> FloatingButton;
  bool IsCollected = false;

  // Collects the gem once; nothing when it was collected or its item left the game.
  void Collect();
  void OnPointerClick(engine::PointerEventData& e) override;
  // A gem handed out again shows and can be collected again, with a floating button of its own.
  void OnSpawned() override;
  // A gem leaving play (collected and removed, or discarded at the storage) gives its button back.
  void OnDespawned() override;

  // Counts the hand-outs of this item; a delayed action of an earlier one compares it.
  uint64_t SpawnGeneration() const { return spawnGeneration_; }

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  void ReleaseButton();

  uint64_t spawnGeneration_ = 0;
};

class GemCatcherUIButtonController : public engine::Component, public engine::IPoolable {
 public:
  static constexpr const char* kPoolName = "UI";

  engine::Ref<engine::Text> HintText;
  engine::Ref<engine::Image> ButtonGraphic;
  engine::Ref<engine::GameObject> FollowObject;

  // The button's click: collects the followed gem.
  void OnButtonClick();
  // Sets the button's size from the scale it first came with, never from its current one.
  void SetScaleFactor(float factor);

  // A template with nothing but this component, for gems without a scene template.
  static const engine::Template& DefaultTemplate();

  void OnSpawned() override;
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

 private:
  void Follow();

  glm::vec3 baseScale_{1.0f};
  bool baseKnown_ = false;
  engine::Subscription click_;
};

}  // namespace korvel
