// PremiumCollectableController: the gem item on a main belt. A tap on it pays its value into the
// wallet, tells the listeners (the tutorial) and takes the item off its belt a moment later.
// Only the collection itself is here; the floating catch button, the effects and sounds come with
// the gem items' own work.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/pool.h"

namespace korvel {

class PremiumCollectableController : public engine::Component,
                                     public engine::IPointerClickHandler,
                                     public engine::IPoolable {
 public:
  static constexpr float kRemoveDelaySeconds = 1.5f;

  // Raised with the gem's object by every collection.
  static inline engine::Event<engine::GameObject*> OnGemCollected;

  engine::Ref<engine::GameObject> Model;
  bool IsCollected = false;

  // Collects the gem once; nothing when it was collected or its item left the game.
  void Collect();
  void OnPointerClick(engine::PointerEventData& e) override;
  // A gem handed out again shows and can be collected again.
  void OnSpawned() override;

  void describe(engine::Fields& f) override;
};

}  // namespace korvel
