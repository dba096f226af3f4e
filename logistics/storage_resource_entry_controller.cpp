/*
 * Turns items that touch the storage's trigger into wallet resources. OnTriggerStay hands the
 * collider's item to TakeIn, which settles its worth, marks it removed, detaches it from its belt
 * and despawns it, in that order.
 */
#include "logistics/storage_resource_entry_controller.h"

#include "bases/resource_wallet.h"
#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/world/pool.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {

void StorageResourceEntryController::Start() {
  if (Game().system != nullptr) wallet = Game().Wallet();
}

void StorageResourceEntryController::OnTriggerStay(engine::Collider& other) {
  engine::GameObject* go = other.gameObject();
  if (go == nullptr) return;
  TakeIn(go->GetComponent<ResourceItem>());
}

void StorageResourceEntryController::TakeIn(ResourceItem* item) {
  if (item == nullptr || item->IsRemoved) return;
  if (item->ItemType == ResourceType::Premium) {
    if (OnGemDiscarded.Count() > 0) {
      engine::Log::Info(">>>>> Gem discarded by storage");
      OnGemDiscarded.Raise();
    }
  } else {
    ResourceWallet* w = wallet.get();
    if (w == nullptr) {
      // The system may not have existed when Start ran, so the lookup is tried again here and its
      // result kept for later items.
      if (Game().system != nullptr) wallet = w = Game().Wallet();
    }
    if (w != nullptr) w->ChangeResources(item->ItemType, item->Value());
  }
  // Marked before the despawn, so another trigger step for the same item stops at the check at the
  // top.
  item->IsRemoved = true;
  // Off its belt first: a spot still holding the item would keep it listed after the pool has
  // taken it back.
  if (NonPhysicsConveyorSpline* belt = item->CurrentConveyor()) belt->RemoveItemFromBelt(item);
  engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
}

}  // namespace korvel
