/*
 * Runs a collectable gem that rides a belt and the screen button that tracks it. The pool's
 * OnSpawned starts a round: it raises the hand-out counter, fetches a button from that button's
 * own pool and makes the gem collectable. A tap on either object ends in Collect, which pays once,
 * shows the burst and queues RemoveFromGame with the current counter value. The button knows its
 * gem through FollowObject and the gem knows its button through FloatingButton; ReleaseButton cuts
 * both links before the button goes back.
 */
#include "events/premium_collectable_controller.h"

#include <string>

#include "bases/resource_wallet.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/world/audio.h"
#include "engine/world/camera.h"
#include "engine/world/renderer.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"

namespace korvel {

namespace {

constexpr float kSpawnVolume = 0.6f;
constexpr glm::vec2 kButtonSize{140, 140};
// Invisible but still taking taps.
constexpr engine::Color kButtonColor{0, 0, 0, 0.0001f};
uint64_t buttonCount = 0;

engine::AudioSource* HudAudio() {
  IHUDController* hud = Game().HUD();
  return hud != nullptr ? hud->HudAudioSource() : nullptr;
}

void SetActive(const engine::Ref<engine::ParticleSystem>& effect, bool active) {
  if (engine::ParticleSystem* p = effect.get()) p->gameObject()->SetActive(active);
}

// The delayed end of a collected gem: off its belt, then back to the pool, unless the pool has
// handed the item out again meanwhile (its generation moved on) or it is already gone.
void RemoveFromGame(engine::Ref<PremiumCollectableController> gemRef, engine::Ref<ResourceItem> ref,
                    uint64_t generation) {
  // Both references are looked up again here, as the objects may have gone during the delay. If
  // hand-out 4 was collected and the item is now on hand-out 5, the stored 4 no longer matches and
  // nothing is touched.
  ResourceItem* item = ref.get();
  PremiumCollectableController* gem = gemRef.get();
  if (item == nullptr || gem == nullptr || gem->SpawnGeneration() != generation) return;
  if (NonPhysicsConveyorSpline* belt = item->CurrentConveyor()) belt->RemoveItemFromBelt(item);
  // Comes after the belt step, so an item already marked removed still leaves its belt but is not
  // given to the pool twice.
  if (item->IsRemoved || !item->IsSpawned() || !item->gameObject()->activeInHierarchy()) return;
  if (engine::ParticleSystem* burst = gem->CollectionEffect.get()) burst->Stop();
  SetActive(gem->CollectionEffect, false);
  SetActive(gem->SparkeEffect, false);
  item->IsRemoved = true;
  engine::Pools::Despawn(ResourceItem::kPoolName, item->gameObject());
}

}  // namespace

// ---- the gem --------------------------------------------------------------------------------------

void PremiumCollectableController::Start() { SetActive(CollectionEffect, false); }

void PremiumCollectableController::Collect() {
  ResourceItem* item = GetComponent<ResourceItem>();
  if (IsCollected || item == nullptr || item->IsRemoved) return;
  // Set before the event is raised: a listener or a second tap that comes back into Collect
  // returns at the check above, and the wallet is paid once.
  IsCollected = true;
  OnGemCollected.Raise(gameObject());
  if (engine::AudioSource* audio = HudAudio()) audio->PlayOneShot("GemCollectFX");
  if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(item->ItemType, item->Value());
  SetActive(CollectionEffect, true);
  if (engine::ParticleSystem* burst = CollectionEffect.get()) burst->Play();
  if (engine::ParticleSystem* sparkle = SparkeEffect.get()) sparkle->Stop();
  // A gem without a Model hides its own renderer instead. The object itself stays active, which
  // RemoveFromGame requires before it despawns the item.
  if (engine::GameObject* model = Model.get()) {
    model->SetActive(false);
  } else if (auto* renderer = GetComponent<engine::Renderer>()) {
    renderer->SetEnabled(false);
  }
  if (IAnalyticsHooks* analytics = Game().Analytics())
    analytics->TrackPremiumReceived("GemCollect", "Belt", item->Value());
  engine::Ref<PremiumCollectableController> self = this;
  engine::Ref<ResourceItem> ref = item;
  const uint64_t generation = spawnGeneration_;
  if (DelayedEventHandler* queue = Game().DelayedEvents()) {
    queue->EnqueueEntry(kRemoveDelaySeconds, [self, ref, generation] { RemoveFromGame(self, ref, generation); });
  } else {
    RemoveFromGame(self, ref, generation);
  }
  ReleaseButton();
}

void PremiumCollectableController::OnPointerClick(engine::PointerEventData&) { Collect(); }

void PremiumCollectableController::OnSpawned() {
  // Raised first, which makes a removal still queued for the previous hand-out void.
  ++spawnGeneration_;
  if (engine::AudioSource* audio = HudAudio()) audio->PlayOneShot("GemSpawnedFX", kSpawnVolume);
  SetActive(SparkeEffect, true);
  ReleaseButton();
  const engine::Template& prefab =
      FloatingButtonPrefab.valid() ? FloatingButtonPrefab : GemCatcherUIButtonController::DefaultTemplate();
  IHUDController* hud = Game().HUD();
  engine::GameObject* parent = hud != nullptr ? hud->FloatingButtonParentObject() : nullptr;
  engine::GameObject* go = engine::Pools::Get(GemCatcherUIButtonController::kPoolName)
                               ->Spawn(prefab, transform()->position(), glm::quat(1, 0, 0, 0),
                                       parent != nullptr ? parent->transform() : nullptr);
  if (auto* button = go != nullptr ? go->GetComponent<GemCatcherUIButtonController>() : nullptr) {
    // A name of its own, so a tap can name the button of one gem among several.
    go->SetName("GemCatcher_" + std::to_string(++buttonCount));
    // The link is made after Spawn, so the button first lands on the gem when its Follow next runs
    // with a target.
    button->FollowObject = gameObject();
    button->SetScaleFactor(kButtonScale);
    FloatingButton = button;
  } else if (go != nullptr) {
    // A spawned object without the controller could not be released through FloatingButton later,
    // so it goes back now.
    engine::Pools::Despawn(GemCatcherUIButtonController::kPoolName, go);
  }
  if (engine::GameObject* model = Model.get()) model->SetActive(true);
  if (auto* renderer = GetComponent<engine::Renderer>()) renderer->SetEnabled(true);
  SetActive(CollectionEffect, true);
  SetActive(SparkeEffect, true);
  IsCollected = false;
}

void PremiumCollectableController::OnDespawned() { ReleaseButton(); }

void PremiumCollectableController::ReleaseButton() {
  // The field is emptied before the despawn, so a repeated call finds no button and the pool gets
  // it back once. FollowObject is cleared too: a button waiting in the pool must not collect its
  // former gem.
  GemCatcherUIButtonController* button = FloatingButton.get();
  FloatingButton = nullptr;
  if (button == nullptr) return;
  button->FollowObject = nullptr;
  engine::Pools::Despawn(GemCatcherUIButtonController::kPoolName, button->gameObject());
}

void PremiumCollectableController::describe(engine::Fields& f) {
  f("Model", Model)("CollectionEffect", CollectionEffect)("SparkeEffect", SparkeEffect)(
      "FloatingButtonPrefab", FloatingButtonPrefab)("IsCollected", IsCollected);
}

// ---- the floating button --------------------------------------------------------------------------

const engine::Template& GemCatcherUIButtonController::DefaultTemplate() {
  // Parsed on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const engine::Template kTemplate = engine::Template::FromJson(
      engine::Json::parse(R"({"name": "GemCatcher", "components": [{"type": "GemCatcherUIButtonController"}]})"));
  return kTemplate;
}

void GemCatcherUIButtonController::Awake() {
  engine::GameObject* go = gameObject();
  engine::RectTransform* rt = engine::GetRectTransform(go);
  // Adds what the template lacks, so one that carries just this component becomes a working
  // button; a rect that is already there keeps its size.
  if (rt == nullptr) {
    rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta(kButtonSize);
  }
  if (!ButtonGraphic) ButtonGraphic = GetComponent<engine::Image>();
  if (!ButtonGraphic) ButtonGraphic = go->AddComponent<engine::Image>();
  auto* button = GetComponent<engine::Button>();
  if (button == nullptr) button = go->AddComponent<engine::Button>();
  click_ = button->onClick().Subscribe([this] { OnButtonClick(); });
  // Remembered once, so scaling starts from it each time a pooled button is reused: with a base of
  // 1, two calls with 1.3 give 1.3, not 1.69.
  if (!baseKnown_) {
    baseScale_ = transform()->localScale();
    baseKnown_ = true;
  }
}

void GemCatcherUIButtonController::Start() {
  if (engine::Text* hint = HintText.get()) hint->gameObject()->SetActive(false);
  if (engine::Image* graphic = ButtonGraphic.get()) {
    graphic->SetColor(kButtonColor);
    graphic->SetRaycastTarget(true);
  }
}

void GemCatcherUIButtonController::SetScaleFactor(float factor) { transform()->SetLocalScale(baseScale_ * factor); }

void GemCatcherUIButtonController::OnSpawned() { Follow(); }

void GemCatcherUIButtonController::OnButtonClick() {
  engine::GameObject* gem = FollowObject.get();
  if (auto* collectable = gem != nullptr ? gem->GetComponent<PremiumCollectableController>() : nullptr) {
    collectable->Collect();
  }
}

void GemCatcherUIButtonController::LateUpdate() { Follow(); }

void GemCatcherUIButtonController::Follow() {
  engine::GameObject* target = FollowObject.get();
  const engine::Camera* cam = engine::Camera::main();
  if (cam == nullptr) cam = Game().SurfaceCamera();
  engine::RectTransform* rt = engine::GetRectTransform(gameObject());
  if (target == nullptr || cam == nullptr || rt == nullptr) return;
  const glm::vec3 s = cam->WorldToScreenPoint(target->transform()->position());
  // A point at or behind the camera plane has no usable screen position, so the button stays where
  // it was last put.
  if (s.z <= 0) return;
  glm::vec2 local{s.x, s.y};
  // Without a parent rect the raw screen position is used; with one, a failed conversion leaves
  // the button in place.
  if (engine::RectTransform* parent = rt->parentRect()) {
    if (!parent->ScreenPointToLocal({s.x, s.y}, local)) return;
  }
  rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rt->SetAnchoredPosition(local);
}

void GemCatcherUIButtonController::describe(engine::Fields& f) {
  f("HintText", HintText)("ButtonGraphic", ButtonGraphic);
}

}  // namespace korvel
