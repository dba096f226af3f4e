/*
 * Reads the tutorial's progress and the showing hint from the running game, for the state output
 * and for scripts. Both entry points start at the KorvelSystem singleton and go through the
 * display or the manager. A missing system, display, manager or hint gives a null result or member
 * instead of a failure. The only thing written is the JSON object passed in.
 */
#include "app/korvel/tutorial_state.h"

#include "app/korvel/game_state.h"
#include "core/korvel_system.h"
#include "events/premium_collectable_controller.h"
#include "progress/tutorial_manager.h"
#include "save/savegame.h"
#include "ui/tutorial_display.h"

namespace korvel::app {

namespace {

// Also null when the component in that slot is of another type, because the pointer form of
// dynamic_cast gives null then.
TutorialDisplayManager* Display() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component()) : nullptr;
}

}  // namespace

engine::GameObject* HintTapTarget() {
  TutorialDisplayManager* display = Display();
  engine::GameObject* target = display != nullptr ? display->HintTapTarget() : nullptr;
  // A gem's catch button lies over the gem and takes the tap there, as it does a finger's.
  auto* gem = target != nullptr ? target->GetComponent<PremiumCollectableController>() : nullptr;
  // A gem without a floating button falls through, and the gem itself is the target.
  if (GemCatcherUIButtonController* button = gem != nullptr ? gem->FloatingButton.get() : nullptr) {
    return button->gameObject();
  }
  return target;
}

void AddTutorialState(engine::Json& state) {
  KorvelSystem* system = KorvelSystem::Instance();
  TutorialManager* manager = system != nullptr ? system->GetComponent<TutorialManager>() : nullptr;
  const TutorialStepId showing = manager != nullptr ? manager->GetActiveStepID() : TutorialStepId::None;
  state["tutorialStep"] = showing == TutorialStepId::None ? engine::Json() : engine::Json(engine::EnumName(showing));
  engine::Json t = engine::Json::object();
  t["planet"] =
      system != nullptr && system->IsPlanetLoaded() ? engine::Json(system->GetCurrentPlanetID()) : engine::Json();
  // Read through CurrentStep(), apart from the active id behind `tutorialStep`, so keep the two
  // members as separate readings.
  const TutorialStepDefinition* step = manager != nullptr ? manager->CurrentStep() : nullptr;
  t["step"] = step != nullptr ? engine::Json(engine::EnumName(step->ID)) : engine::Json();
  t["state"] = manager != nullptr ? engine::Json(engine::EnumName(manager->GetState())) : engine::Json();
  TutorialDisplayManager* display = Display();
  TutorialHintController* hint = display != nullptr ? display->VisibleHint() : nullptr;
  engine::GameObject* target = hint != nullptr ? hint->Target.get() : nullptr;
  t["hintTarget"] = target != nullptr ? engine::Json(ScenePath(target)) : engine::Json();
  // The savegame is asked only once a planet is loaded. Before that the member is false, which
  // then says nothing about the player's progress.
  t["finished"] = system != nullptr && system->IsPlanetLoaded() && Savegame::IsTutorialFinished();
  state["tutorial"] = std::move(t);
}

}  // namespace korvel::app
