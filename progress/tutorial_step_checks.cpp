/*
 * Tests a tutorial step against the live savegame, the active menu, the popups and the running
 * system, and checks the shape of a tree of step definitions. CheckTrigger combines the step's
 * trigger conditions, and CheckSolved consults it first when the step demands that. Small helpers
 * fetch the menu and popup managers and give null or None when these are absent, which the checks
 * count as not met. No result is cached, so an answer holds just for the moment of the call.
 * CheckTutorialTree reads definitions alone and needs no running game.
 */
#include "progress/tutorial_step_checks.h"

#include <algorithm>
#include <set>

#include "bases/base_controller.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"

namespace korvel {

namespace {

// CustomEvents may be absent, which counts as an empty list: no event has happened.
bool HasCustomEvent(TutorialEventId id) {
  const auto& events = Savegame::Data.CustomEvents;
  return events && std::find(events->begin(), events->end(), id) != events->end();
}

// Null both when there is no system and when the component is absent or of another type, so
// callers test the result before use.
MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.component()) : nullptr;
}

PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.component()) : nullptr;
}

MenuType ActiveMenu() {
  MenuController* menus = Menus();
  return menus != nullptr ? menus->GetActiveMenu() : MenuType::None;
}

template <class T>
bool IsShown(const engine::Ref<T>& popup) {
  // A popup object that exists but is inactive or disabled counts as not shown.
  const T* p = popup.get();
  return p != nullptr && p->isActiveAndEnabled();
}

bool TriggerHolds(const TutorialStepDefinition& step, TutorialTriggerType type) {
  switch (type) {
    case TutorialTriggerType::Immediate:
      return true;
    case TutorialTriggerType::BuildingLevel:
      // With TriggerValue 3, a count of 2 fails while 3 and 4 hold.
      return Savegame::GetBuildingCount(step.TriggerBuilding) >= step.TriggerValue;
    case TutorialTriggerType::QuestSolved:
      return Savegame::IsQuestClaimed(step.TriggerQuestId);
    // Holds from the first artifact in the inventory until ArtifactEquipped is recorded; after
    // that a full inventory no longer triggers the step.
    case TutorialTriggerType::FoundFirstArtifact:
      return Savegame::Data.Artifacts && !Savegame::Data.Artifacts->empty() &&
             !HasCustomEvent(TutorialEventId::ArtifactEquipped);
    case TutorialTriggerType::FirstAnomaly: {
      if (HasCustomEvent(TutorialEventId::FirstAnomalyStarted)) return false;
      KorvelSystem* system = KorvelSystem::Instance();
      RandomEventsManager* events = system != nullptr ? system->RandomEvents.get() : nullptr;
      const engine::Button* button = events != nullptr ? events->EventButton.get() : nullptr;
      // activeInHierarchy also takes the parents into account, so a button below a hidden parent
      // does not trigger.
      return button != nullptr && button->gameObject()->activeInHierarchy();
    }
    case TutorialTriggerType::CanAffordBuilding: {
      KorvelSystem* system = KorvelSystem::Instance();
      if (system == nullptr) return false;
      // An absent and an empty TriggerBase mean the same: use the base that is active now.
      const std::string baseId = step.TriggerBase.value_or("");
      BaseController* base = baseId.empty() ? system->GetActiveBaseController() : system->GetBase(baseId);
      // The building tested is the one the step requires, not TriggerBuilding.
      return base != nullptr && base->BuildingIsBuyable(step.RequiredBuilding);
    }
    case TutorialTriggerType::CanChangeRecpe:
      return HasCustomEvent(TutorialEventId::FirstRecipesUnlocked);
  }
  return false;
}

}  // namespace

bool CheckTrigger(const TutorialStepDefinition& step) {
  if (!step.TriggerType) return true;
  bool all = true;
  // TriggerHolds stands left of && so that it runs for each entry even after one has failed;
  // swapping the operands would skip the rest. Results true, false, true leave all at true, false,
  // false.
  for (TutorialTriggerType t : *step.TriggerType) all = TriggerHolds(step, t) && all;
  return all;
}

bool CheckSolved(const TutorialStepDefinition& step) {
  // An unmet trigger outranks the requirement: a step asking for two buildings stays unsolved with
  // three built while its trigger fails.
  if (step.TriggerRequired && !CheckTrigger(step)) return false;
  using R = TutorialRequirementType;
  switch (step.Requires) {
    case R::Building:
      return Savegame::GetBuildingCount(step.RequiredBuilding) >= step.RequiredLevel;
    case R::Research:
      return Savegame::GetResearchLevel(step.RequiredResearch) >= step.RequiredLevel;
    case R::BuildingUpgrade:
      return Savegame::GetUpgradeLevel(step.RequiredBuilding) >= step.RequiredLevel;
    case R::QuestClaimed:
      return Savegame::IsQuestClaimed(step.RequiredQuest);
    case R::OpenBuildingMenuT1:
      return ActiveMenu() == MenuType::BuildingT1Menu;
    case R::OpenBuildingMenuT2:
      return ActiveMenu() == MenuType::BuildingT2Menu;
    case R::OpenBuildingMenuFactory: {
      MenuController* menus = Menus();
      const BuildingModel* building = menus != nullptr ? menus->GetActiveBuilding() : nullptr;
      // The menu type alone does not single out the factory, so the building shown in the menu
      // must match as well.
      return ActiveMenu() == MenuType::BuildingT2Menu && building != nullptr && building->ID == BuildingId::Factory;
    }
    case R::OpenBaseBuildingMenu:
      return ActiveMenu() == MenuType::BaseBuildingMenu;
    case R::OpenBuyBuildingPopup: {
      PopupManager* popups = Popups();
      return popups != nullptr && IsShown(popups->BuyBuildingPopup);
    }
    case R::OpenConveyorBeltMenu:
      return ActiveMenu() == MenuType::ConnectorRobot;
    // RequiredLevel serves as a number of robot arms here, counted by the system as a total.
    case R::BuyRobot: {
      KorvelSystem* system = KorvelSystem::Instance();
      return system != nullptr && system->GetTotalAmountOfBoughtRobotArms() >= step.RequiredLevel;
    }
    case R::CustomEvent:
      return HasCustomEvent(step.RequiredCustomEvent);
    case R::OpenChooseRecipePopup: {
      PopupManager* popups = Popups();
      return popups != nullptr && IsShown(popups->RecipePopup);
    }
    // These have no state test here, so false says that this function cannot confirm them,
    // whatever the player has done.
    case R::OKButton:
    case R::ButtonPress:
    case R::HoldDownSpeedButton:
    case R::GemProduced:
    case R::GemCollect:
    case R::OpenDomeMenu:
    case R::OpenDomePopup:
    case R::AnomalyStart:
      return false;
  }
  return false;
}

bool RequirementHasNoSolver(const TutorialStepDefinition& step) {
  switch (step.Requires) {
    case TutorialRequirementType::ButtonPress:
      // Nothing binds a button id to the tutorial, so an id that is absent can never be pressed.
      return !step.RequiredButtonId || step.RequiredButtonId->empty();
    // CheckSolved compares with >=, so a research still at level 0 meets a required level of 0;
    // from 1 upwards the step is reported.
    case TutorialRequirementType::Research:
      // Research levels never rise during play.
      return step.RequiredLevel > 0;
    default:
      return false;
  }
}

// Collects problems in tree order, each top-level step before its children. One step can add
// several entries, and an empty result means that no check found anything.
std::vector<TutorialTreeProblem> CheckTutorialTree(const std::vector<TutorialStepDefinition>& steps) {
  std::vector<TutorialTreeProblem> out;
  std::set<TutorialStepId> seen;
  auto note = [&](const TutorialStepDefinition& s) {
    // Steps with the id None are exempt, since they may repeat. insert reports false for an id
    // already present, so the first use passes and each later one is noted: three uses give two
    // entries. The set spans top-level steps and children alike.
    if (s.ID != TutorialStepId::None && !seen.insert(s.ID).second) {
      out.push_back({s.ID, "step id used twice"});
    }
    if (RequirementHasNoSolver(s)) out.push_back({s.ID, "requirement can never be met; its hint offers OK instead"});
  };
  for (const TutorialStepDefinition& top : steps) {
    note(top);
    if (top.ParentStep != TutorialStepId::None) {
      out.push_back({top.ID, "top-level step names a parent step"});
    }
    for (const TutorialStepDefinition& child : top.Children) {
      note(child);
      if (child.ParentStep != top.ID) {
        out.push_back({child.ID, std::string("child names parent ") + std::string(engine::EnumName(child.ParentStep)) +
                                     " but sits under " + std::string(engine::EnumName(top.ID))});
      }
      // Steps at this depth are reported but not passed to note, so their ids and requirements go
      // unchecked, and anything below them is not visited.
      for (const TutorialStepDefinition& deeper : child.Children) {
        out.push_back({deeper.ID, "step below a child is never reached"});
      }
    }
  }
  return out;
}

}  // namespace korvel
