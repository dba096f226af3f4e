// TutorialManager runs the tutorial of the loaded planet: which step of the planet's step tree is
// current, its trigger poll and delays, the game events that solve it, the progress kept in the
// save, and the end of a planet's tutorial. TutorialTarget puts a scene object into one of the
// display's fixed arrow-target slots.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "content/definitions.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/data/enum_traits.h"

namespace korvel {

class ContentManager;
class KorvelStandardButton;
class TutorialDisplayManager;

class TutorialManager : public engine::Component, public ITutorialManager {
 public:
  enum class TutorialState : int {
    WaitingForShow = 0,
    WaitingForTrigger = 1,
    IsShowing = 2,
    IsHidden = 3,
    Finished = 4,
  };
  ENGINE_ENUM_MEMBER(TutorialState, Name, WaitingForShow, WaitingForTrigger, IsShowing, IsHidden, Finished)

  static constexpr float TUTORIAL_CHECK_FREQUENCY = 0.2f;
  // The only actions a step may name to run when it is solved; anything else is ignored.
  static const std::vector<std::string> AllowedOnSolvedMethods;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  TutorialStepId GetActiveStepID() const override;
  TutorialState GetState() const { return state; }
  // The current step (also while it waits or is hidden); null without one.
  const TutorialStepDefinition* CurrentStep() const;
  bool IsActive() const { return active; }

  // Ends the planet's tutorial now (debug button, planet change); the panel on screen goes too.
  void Skip();
  void HideHint(bool markSolved);
  void RegisterDynamicButtonTarget(const std::string& id, KorvelStandardButton* button);
  void RegisterDynamicObjectTarget(const std::string& id, engine::GameObject* target);
  void OnButton(const std::string& buttonID);

  // The handler of the planet load (public for tests that bind a planet by hand).
  void OnPlanetLoaded(bool isStartup);

  // The on-solved actions of the allowlist.
  void UnlockArea_T00a_Hello2a();
  void FadeIn_T00a_Hello1() {}

 private:
  const TutorialStepDefinition* Find(TutorialStepId id) const;
  // The step that holds this one in its Children, taken from the tree itself; null for a
  // top-level step.
  const TutorialStepDefinition* ParentOf(TutorialStepId id) const;
  void ReadTree();
  TutorialDisplayManager* Display() const;
  ContentManager* Content() const;
  void Subscribe();
  void Deactivate();
  TutorialStepId GetCurrentStep(TutorialStepId lastSolved);
  void HintSolved(bool silent);
  void GoBackToParent();
  void RunOnSolvedMethod(const std::string& name);
  engine::Routine CheckUpdateStatus();
  void SpawnCurrentHint();

  void OnBuildingBought(BuildingId id, int count);
  void OnUpgradeBought(BuildingId id, int level);
  void OnQuestClaimed(QuestId id);
  void OnCustomEvent(TutorialEventId id);
  void OnRobotArmBought();
  void OnGemProduced(engine::Transform* gem);
  void OnGemCollected();
  void OnGemDiscarded();
  void OnAnomalyStart();
  void OnMenuShow(MenuType type);
  void OnMenuHide(MenuType type);
  void OnPopupShow(PopupType type);
  void OnPopupHide(PopupType type);

  TutorialStepId currentStep = TutorialStepId::None;
  float stepDelayTimer = 0;
  TutorialState state = TutorialState::WaitingForTrigger;
  float speedButtonTimer = -1;
  MenuType currentMenu = MenuType::None;
  PopupType currentPopup = PopupType::None;
  engine::Ref<engine::GameObject> hintTargetGem;
  bool active = true;
  bool isSubscribed = false;

  // Child id -> parent id of the loaded planet's tree, built from the tree, not from ParentStep.
  std::map<TutorialStepId, TutorialStepId> parents_;
  std::string treePlanet_;
  engine::Subscription planetLoaded_;
  engine::SubscriptionBag events_;
  engine::RoutineHandle poll_;
};

// Puts `Target` (or its own object) into the display's fixed slot `TargetID` on its first frame.
class TutorialTarget : public engine::Component {
 public:
  int TargetID = -1;
  engine::Ref<engine::GameObject> Target;

  void Start() override;
  void describe(engine::Fields& f) override;
};

}  // namespace korvel
