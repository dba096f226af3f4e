// StorageResourceEntryController: the intake volume at a base's storage. Every physics step in
// which an item's collider stays inside it, the item is credited to the wallet (a gem is not:
// it is discarded, and `OnGemDiscarded` is raised when anyone listens), taken off its main belt
// and returned to the pool "Resources". An item already marked removed is left alone, so an item
// is credited once however many steps it stays inside.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/world/physics.h"

namespace korvel {

class ResourceItem;
class ResourceWallet;

class StorageResourceEntryController : public engine::Component, public engine::ITriggerHandler {
 public:
  using GemDiscardedDelegate = engine::Event<>;
  static inline GemDiscardedDelegate OnGemDiscarded;

  void OnTriggerStay(engine::Collider& other) override;
  // The intake of one item (the trigger's per-step work, callable without physics).
  void TakeIn(ResourceItem* item);

 protected:
  void Start() override;

 private:
  engine::Ref<ResourceWallet> wallet;
};

}  // namespace korvel
