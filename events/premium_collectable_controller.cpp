#include "events/premium_collectable_controller.h"

#include "bases/resource_wallet.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "engine/world/renderer.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {

void RemoveFromGame(engine::Ref<ResourceItem> ref) {
  ResourceItem* item = ref.get();
  if (item == nullptr || item->IsRemoved || !item->IsSpawned()) return;
  // Off its belt first, so no spot keeps the item listed once the pool has it back.
  if (NonPhysicsConveyorSpline* belt = item->CurrentConveyor()) belt->RemoveItemFromBelt(item);
  item->IsRemoved = true;
  engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
}

}  // namespace

void PremiumCollectableController::Collect() {
  ResourceItem* item = GetComponent<ResourceItem>();
  if (IsCollected || item == nullptr || item->IsRemoved) return;
  IsCollected = true;
  OnGemCollected.Raise(gameObject());
  if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(item->ItemType, item->Value());
  if (engine::GameObject* model = Model.get()) {
    model->SetActive(false);
  } else if (auto* renderer = GetComponent<engine::Renderer>()) {
    renderer->SetEnabled(false);
  }
  engine::Ref<ResourceItem> ref = item;
  if (DelayedEventHandler* queue = Game().delayedEvents.get()) {
    queue->EnqueueEntry(kRemoveDelaySeconds, [ref] { RemoveFromGame(ref); });
  } else {
    RemoveFromGame(ref);
  }
}

void PremiumCollectableController::OnPointerClick(engine::PointerEventData&) { Collect(); }

void PremiumCollectableController::OnSpawned() {
  IsCollected = false;
  if (engine::GameObject* model = Model.get()) model->SetActive(true);
  if (auto* renderer = GetComponent<engine::Renderer>()) renderer->SetEnabled(true);
}

void PremiumCollectableController::describe(engine::Fields& f) { f("Model", Model)("IsCollected", IsCollected); }

}  // namespace korvel
