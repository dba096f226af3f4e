/*
 * Turns a tap on the wreck into a tutorial event and a one-time payment. OnPointerDown first
 * checks that the active tutorial step waits for WreckTapped, then shows the label, pays if the
 * save has no such event yet, and records it. isCollected blocks further taps on this object,
 * while the saved event blocks a second payment across sessions.
 */
#include "events/wreck_collider.h"

#include <algorithm>

#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "events/ufo_crash_reward_display.h"
#include "save/savegame.h"

namespace korvel {

namespace {

bool WaitsForWreck(const TutorialStepDefinition& step) {
  const bool required =
      step.Requires == TutorialRequirementType::CustomEvent && step.RequiredCustomEvent == TutorialEventId::WreckTapped;
  return required || step.SkipOnCustomEvent == TutorialEventId::WreckTapped;
}

// A save without an event list counts as not recorded.
bool WreckRecorded() {
  const auto& events = Savegame::Data.CustomEvents;
  return events && std::find(events->begin(), events->end(), TutorialEventId::WreckTapped) != events->end();
}

}  // namespace

void WreckCollider::OnPointerDown(engine::PointerEventData&) {
  if (isCollected) return;
  ITutorialManager* tutorial = Game().CentralSeam<ITutorialManager>();
  const TutorialStepId active = tutorial != nullptr ? tutorial->GetActiveStepID() : TutorialStepId::None;
  if (active == TutorialStepId::None) return;
  ContentManager* content = Game().Content();
  const TutorialStepDefinition* step = content != nullptr ? content->GetTutorialStep(active) : nullptr;
  if (step == nullptr || !WaitsForWreck(*step)) return;
  UfoCrashRewardDisplayController::Show(RewardDisplayPrefab, transform()->position(), kReward, ResourceType::IronOre);
  // Once per save: a wreck tapped again after a restart shows the label but pays nothing.
  if (!WreckRecorded()) {
    if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(ResourceType::IronOre, kReward);
  }
  // Recorded only after the payment check: done earlier, WreckRecorded would already be true and
  // the ore would never be paid.
  Savegame::AddCustomEvent(TutorialEventId::WreckTapped);
  isCollected = true;
}

void WreckCollider::describe(engine::Fields& f) { f("RewardDisplayPrefab", RewardDisplayPrefab); }

}  // namespace korvel
