/*
 * Runs the loaded planet's tutorial as a state machine over one current step. A planet load reads
 * the step tree, picks the first open step and starts the poll. The poll moves a step from waiting
 * for its trigger to waiting for its delay, and `Update` counts that delay and shows the hint.
 * Game events that fit the step's requirement end in `HintSolved`, which writes the save, asks
 * `GetCurrentStep` for the next step and waits for a trigger again. `Deactivate` ends the run and
 * drops the game events, but the planet-load subscription stays, so another load can start over.
 */
#include "progress/tutorial_manager.h"

#include <algorithm>
#include <vector>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/building_slot.h"
#include "buildings/production_building_tier1_controller.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "core/planet_scene_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "events/premium_collectable_controller.h"
#include "events/random_events_manager.h"
#include "progress/tutorial_step_checks.h"
#include "save/savegame.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/sound_fx.h"
#include "ui/tutorial_display.h"
#include "ui/ui_services.h"

namespace korvel {

// A new action needs its name here and a branch in `RunOnSolvedMethod`. A step that names anything
// else is still solved, but its action is logged as an error and not run.
const std::vector<std::string> TutorialManager::AllowedOnSolvedMethods = {"UnlockArea_T00a_Hello2a",
                                                                          "FadeIn_T00a_Hello1"};

namespace {

constexpr float kFocusSeconds = 3;
constexpr float kFocusZoom = 45;
constexpr float kSecondAreaDelay = 2.4f;
// The intro's outline of the start base: half a plot's width, and a building's half width and
// height (the storage, the tallest, stands 6 high).
constexpr float kPlotHalf = 5.0f;
constexpr float kBuildingHalf = 6.0f;
constexpr float kBuildingHeight = 6.0f;

// What the intro shows of the first planet: the corners of every plot and building of the start
// base, their tops, and the wreck.
std::vector<glm::vec3> FirstBaseOutline() {
  // Stays empty without a system or a start base, and the caller hands that empty list to the
  // display as it is.
  std::vector<glm::vec3> points;
  KorvelSystem* system = KorvelSystem::Instance();
  PlanetSceneSystem* planet = engine::FindObjectOfType<PlanetSceneSystem>();
  BaseController* base = planet != nullptr ? planet->StartBase.get() : nullptr;
  if (system == nullptr || base == nullptr) return points;
  // Each call adds eight points. For a position of (10, 0, 20) with half 5, x is 5 or 15 and z is
  // 15 or 25; a height of 0 gives each of the four corners twice.
  auto add = [&](glm::vec3 at, float half, float height) {
    for (float dx : {-half, half})
      for (float dz : {-half, half})
        for (float dy : {0.0f, height}) points.push_back(at + glm::vec3(dx, dy, dz));
  };
  for (const BuildingSlotController* slot : base->gameObject()->GetComponentsInChildren<BuildingSlotController>(true)) {
    add(slot->transform()->position(), kPlotHalf, 0.0f);
  }
  for (const BuildingModel* model : base->gameObject()->GetComponentsInChildren<BuildingModel>(true)) {
    add(model->transform()->position(), kBuildingHalf, kBuildingHeight);
  }
  if (engine::GameObject* wreck = system->Wreck.get()) add(wreck->transform()->position(), kPlotHalf, 0.0f);
  return points;
}

// A step shown because a building is affordable: the player's spending elsewhere takes that back
// while the hint still asks for the purchase.
bool TriggerCanLapse(const TutorialStepDefinition& step) {
  // One `CanAffordBuilding` among the triggers is enough. The poll then asks `CheckTrigger` about
  // the step as a whole.
  if (!step.TriggerType) return false;
  const auto& types = *step.TriggerType;
  return std::find(types.begin(), types.end(), TutorialTriggerType::CanAffordBuilding) != types.end();
}

bool HasCustomEvent(TutorialEventId id) {
  const auto& events = Savegame::Data.CustomEvents;
  return events && std::find(events->begin(), events->end(), id) != events->end();
}

bool IsSolved(TutorialStepId id) {
  const auto& solved = Savegame::Data.SolvedTutorialSteps;
  return solved && std::find(solved->begin(), solved->end(), id) != solved->end();
}

std::string Name(TutorialStepId id) { return std::string(engine::EnumName(id)); }

// Null without a system, or when the component in that slot is no `MenuController`, so callers
// test the result before use.
MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.component()) : nullptr;
}

PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.component()) : nullptr;
}

void HideWreck() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (engine::GameObject* wreck = system != nullptr ? system->Wreck.get() : nullptr) wreck->SetActive(false);
}

void UnlockAreaNow(int index) {
  KorvelSystem* system = KorvelSystem::Instance();
  if (AreaProgressManager* areas = system != nullptr ? system->GetComponent<AreaProgressManager>() : nullptr) {
    areas->UnlockArea(index, false);
  }
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------------------

ContentManager* TutorialManager::Content() const {
  // Without a system instance the content manager on this object is used, the same fallback
  // `Awake` has for the planet-load event.
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<ContentManager>() : GetComponent<ContentManager>();
}

TutorialDisplayManager* TutorialManager::Display() const {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component()) : nullptr;
}

// `None` is answered before the content is asked, so callers can pass `currentStep` unchecked and
// only need to test the result for null.
const TutorialStepDefinition* TutorialManager::Find(TutorialStepId id) const {
  if (id == TutorialStepId::None) return nullptr;
  ContentManager* content = Content();
  return content != nullptr ? content->GetTutorialStep(id) : nullptr;
}

const TutorialStepDefinition* TutorialManager::ParentOf(TutorialStepId id) const {
  auto it = parents_.find(id);
  return it != parents_.end() ? Find(it->second) : nullptr;
}

const TutorialStepDefinition* TutorialManager::CurrentStep() const { return Find(currentStep); }

// Cleared first, so a load without content keeps no parents of the previous planet. Only direct
// children of top-level steps get an entry, and a child listed under two of them belongs to the
// later one. Problems found in the tree are logged and do not stop the tutorial.
void TutorialManager::ReadTree() {
  parents_.clear();
  ContentManager* content = Content();
  if (content == nullptr) return;
  const auto& steps = content->GetAllTutorialSteps();
  for (const TutorialStepDefinition& top : steps) {
    for (const TutorialStepDefinition& child : top.Children) parents_[child.ID] = top.ID;
  }
  for (const TutorialTreeProblem& p : CheckTutorialTree(steps)) {
    engine::Log::Error("Tutorial step " + Name(p.step) + ": " + p.reason);
  }
}

// Gives `None` while the step waits or is hidden, unlike `CurrentStep`, which still returns it
// then.
TutorialStepId TutorialManager::GetActiveStepID() const {
  return state == TutorialState::IsShowing ? currentStep : TutorialStepId::None;
}

// ---- life -----------------------------------------------------------------------------------------

void TutorialManager::Awake() {
  // This subscription has a member of its own because `Deactivate` empties `events_`; in there it
  // would be lost with the first finished tutorial, and no later planet would start one.
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    planetLoaded_ = system->OnPlanetLoaded.Subscribe([this](bool startup) { OnPlanetLoaded(startup); });
  } else if (auto* own = GetComponent<KorvelSystem>()) {
    planetLoaded_ = own->OnPlanetLoaded.Subscribe([this](bool startup) { OnPlanetLoaded(startup); });
  }
  Subscribe();
  // The plane is up before any planet is loaded; `OnPlanetLoaded` then decides whether it fades or
  // stays for the intro.
  if (TutorialDisplayManager* display = Display()) display->ShowIntroPlane();
}

// The handlers capture `this`, so none of them may outlive the component.
void TutorialManager::OnDestroy() {
  events_ = {};
  planetLoaded_.Reset();
  isSubscribed = false;
}

// Called from `Awake` and again from a planet load, as `Deactivate` may have dropped the events in
// between. The guard keeps a second call from adding the handlers twice: one purchase would then
// run `OnBuildingBought` twice and could solve two steps in a row.
void TutorialManager::Subscribe() {
  if (TutorialDisplayManager* display = Display()) display->Subscribe();
  if (isSubscribed) return;
  events_ += Savegame::OnBuildingBought.Subscribe(
      [this](const std::string&, BuildingId id, int, int count) { OnBuildingBought(id, count); });
  events_ += Savegame::OnUpgradeBought.Subscribe([this](BuildingId id, int level) { OnUpgradeBought(id, level); });
  events_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId id) { OnQuestClaimed(id); });
  events_ += Savegame::OnCustomEvent.Subscribe([this](TutorialEventId id, bool) { OnCustomEvent(id); });
  events_ +=
      BaseController::onRobotArmBought.Subscribe([this](const std::string&, BuildingId, int) { OnRobotArmBought(); });
  events_ += ProductionBuildingTier1Controller::OnGemProduced.Subscribe(
      [this](engine::Transform* gem) { OnGemProduced(gem); });
  events_ += PremiumCollectableController::OnGemCollected.Subscribe([this](engine::GameObject*) { OnGemCollected(); });
  // A standard button with an event id reports its presses: a ButtonPress step names that id.
  events_ += KorvelStandardButton::OnButton().Subscribe([this](const std::string& id) { OnButton(id); });
  // The system, menus, popups and random events are looked up once. They must exist by the first
  // call, because the flag set at the end keeps later calls from adding them until `Deactivate`
  // clears it.
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr) {
    events_ += system->OnGemDiscarded.Subscribe([this] { OnGemDiscarded(); });
    if (RandomEventsManager* randomEvents = system->RandomEvents.get()) {
      events_ += randomEvents->OnAnomalyStart.Subscribe([this] { OnAnomalyStart(); });
    }
  }
  if (MenuController* menus = Menus()) {
    events_ += menus->OnMenuShow.Subscribe([this](MenuType t) { OnMenuShow(t); });
    events_ += menus->OnMenuHide.Subscribe([this](MenuType t) { OnMenuHide(t); });
  }
  if (PopupManager* popups = Popups()) {
    events_ += popups->OnPopupShow.Subscribe([this](PopupType t) { OnPopupShow(t); });
    events_ += popups->OnPopupHide.Subscribe([this](PopupType t) { OnPopupHide(t); });
  }
  isSubscribed = true;
}

// Can run in the middle of `HintSolved`, through `GetCurrentStep`. With `currentStep` at `None`
// the handlers and `Update` find no step and do nothing, and the cleared `active` tells
// `HintSolved` not to write its own next step over this end.
void TutorialManager::Deactivate() {
  Savegame::FinishTutorial();
  currentStep = TutorialStepId::None;
  active = false;
  state = TutorialState::Finished;
  events_ = {};
  isSubscribed = false;
  StopRoutine(poll_);
  if (TutorialDisplayManager* display = Display()) {
    if (engine::Image* plane = display->FadeInPlane.get()) plane->gameObject()->SetActive(false);
    display->Deactivate();
  }
}

void TutorialManager::Skip() {
  // Nothing answers the panel once the tutorial has ended, so it leaves with it.
  if (TutorialDisplayManager* display = Display()) display->RemoveHint();
  Deactivate();
}

// Setting `active` again revives a manager that `Deactivate` stopped on an earlier planet.
void TutorialManager::OnPlanetLoaded(bool isStartup) {
  active = true;
  state = TutorialState::WaitingForTrigger;
  stepDelayTimer = 0;
  currentMenu = MenuType::None;
  currentPopup = PopupType::None;
  // Has to come before `GetCurrentStep`, which asks `ParentOf` when it passes over a skipped step.
  ReadTree();
  KorvelSystem* system = KorvelSystem::Instance();
  const std::string planet = system != nullptr ? system->GetCurrentPlanetID() : std::string();
  ContentManager* content = Content();
  const bool noSteps = content == nullptr || content->GetAllTutorialSteps().empty();
  TutorialDisplayManager* display = Display();
  // Past the first intro step, or on a planet without steps, the action that opens areas 1 and 2
  // and hides the wreck may not run any more, so its results are set here directly.
  if (Savegame::IsTutorialStepSolved(TutorialStepId::T00a_Hello1) || noSteps) {
    if (planet == "Planet_01") {
      UnlockAreaNow(1);
      UnlockAreaNow(2);
    }
    HideWreck();
    if (isStartup && display != nullptr) display->FadeOutPlane(0.5f);
  } else if (planet == "Planet_01" ||
             (planet == "Planet_02" && !Savegame::IsTutorialStepSolved(TutorialStepId::P2_T01_HelloAgain))) {
    if (display != nullptr) display->ShowIntroPlane();
    // Only the first planet gets its base framed; the second shows the plane alone.
    if (display != nullptr && planet == "Planet_01") display->FrameIntroView(FirstBaseOutline());
  }
  // Tested after the block above, so a finished tutorial still gets its areas opened and its wreck
  // hidden before this early return.
  if (Savegame::IsTutorialFinished()) {
    if (display != nullptr) display->FadeOutPlane(0);
    Deactivate();
    return;
  }
  // `None` matches no step and no child, so the walk can only return a top-level step. A group
  // left halfway therefore starts again at its top step.
  currentStep = GetCurrentStep(TutorialStepId::None);
  if (const TutorialStepDefinition* step = CurrentStep()) {
    Subscribe();
    // A step with `FadeInIntro` keeps the plane up; `HintSolved` fades it out once that step is
    // done.
    if (!step->FadeInIntro && display != nullptr) display->FadeOutPlane(0);
    // A second load would otherwise leave two polls working on the same state.
    StopRoutine(poll_);
    poll_ = StartRoutine(CheckUpdateStatus());
    engine::Log::Milestone("Tutorial of " + planet + " at step " + Name(currentStep));
  } else {
    Deactivate();
    if (display != nullptr) display->FadeOutPlane(0);
  }
}

// ---- the walk ---------------------------------------------------------------------------------------

TutorialStepId TutorialManager::GetCurrentStep(TutorialStepId lastSolved) {
  // Each round passes at least one more step, so the tree bounds the rounds.
  for (int guard = 0; guard < 256; ++guard) {
    // Checked in each round. `Deactivate` also clears `active`, which is how `HintSolved` learns
    // that the tutorial ended during the walk.
    if (Savegame::IsTutorialFinished()) {
      if (TutorialDisplayManager* display = Display()) display->FadeOutPlane(0);
      Deactivate();
      return TutorialStepId::None;
    }
    ContentManager* content = Content();
    if (content == nullptr) return TutorialStepId::None;
    const TutorialStepDefinition* result = nullptr;
    // A local copy, because the walk may move it on to a first child that is already solved, while
    // `lastSolved` only changes between rounds.
    TutorialStepId last = lastSolved;
    for (const TutorialStepDefinition& s : content->GetAllTutorialSteps()) {
      // The list order decides: an open step that stands before the last solved one is offered
      // first.
      if (IsSolved(s.ID)) continue;
      // The last solved step is the head of a group, so its children come next. With a group A of
      // a1 and a2, solving A leads to a1.
      if (s.ID == last && !s.Children.empty()) {
        const TutorialStepDefinition& first = s.Children.front();
        if (!CheckSolved(first)) {
          result = &first;
          break;
        }
        // The only child is solved already, so the whole group is done and is saved as such.
        if (s.Children.size() == 1) {
          Savegame::SolveTutorialStep(s.ID);
          continue;
        }
        // With a1 solved already, the search below looks for a1 among the children of A and
        // returns a2. That second child is taken without a `CheckSolved` of its own.
        last = first.ID;
      }
      // Keeps a step that was just solved from being offered again when the save does not list it.
      if (s.ID == last) continue;
      bool found = false;
      // Stops one short of the end, as the last child has no successor. After that child the
      // parent is normally in the save and was passed over above.
      for (size_t i = 0; i + 1 < s.Children.size(); ++i) {
        if (s.Children[i].ID == last) {
          result = &s.Children[i + 1];
          found = true;
          break;
        }
      }
      if (found) break;
      if (!CheckSolved(s)) {
        result = &s;
        break;
      }
    }
    // Every top-level step is solved; the callers end the tutorial on `None`.
    if (result == nullptr) return TutorialStepId::None;
    // The event that makes this step pointless has already happened. A last child closes its
    // parent in the save, and a middle child only moves the walk on: with a2 of a1, a2, a3
    // skipped, the next round returns a3. A skipped top-level step is saved itself, which passes
    // over its children too.
    if (result->SkipOnCustomEvent != TutorialEventId::None && HasCustomEvent(result->SkipOnCustomEvent)) {
      if (const TutorialStepDefinition* parent = ParentOf(result->ID)) {
        if (!parent->Children.empty() && parent->Children.back().ID == result->ID) {
          Savegame::SolveTutorialStep(parent->ID);
        }
      } else {
        Savegame::SolveTutorialStep(result->ID);
      }
      stepDelayTimer = 0;
      state = TutorialState::WaitingForTrigger;
      lastSolved = result->ID;
      continue;
    }
    return result->ID;
  }
  engine::Log::Error("Tutorial walk did not settle; the tutorial stops here");
  return TutorialStepId::None;
}

// ---- poll and frame -----------------------------------------------------------------------------------

engine::Routine TutorialManager::CheckUpdateStatus() {
  while (true) {
    // Waits first, so a new step's trigger is tested after up to 0.2 seconds. The step is read
    // after the wait because an event may have changed it meanwhile.
    co_await engine::Seconds{TUTORIAL_CHECK_FREQUENCY};
    const TutorialStepDefinition* step = CurrentStep();
    if (step != nullptr && state == TutorialState::WaitingForTrigger) {
      PopupManager* popups = Popups();
      const bool popupShowing = popups != nullptr && popups->IsPopupShowing();
      // An open popup holds back the trigger, unless it is the very popup the step is meant to
      // appear on.
      const bool ownPopup =
          popups != nullptr && step->OnlyOnPopup != PopupType::None && popups->GetCurrentPopup() == step->OnlyOnPopup;
      if ((!popupShowing || ownPopup) && CheckTrigger(*step)) state = TutorialState::WaitingForShow;
    } else if (step != nullptr && TriggerCanLapse(*step) && !CheckTrigger(*step) &&
               (state == TutorialState::WaitingForShow || state == TutorialState::IsShowing ||
                state == TutorialState::IsHidden)) {
      // The money for the building went elsewhere: the hint would ask for what cannot be done,
      // so it waits again until the building is affordable.
      if (TutorialDisplayManager* display = Display()) display->RemoveHint();
      // Once the building is affordable again, the step's full `Delay` counts from zero.
      stepDelayTimer = 0;
      state = TutorialState::WaitingForTrigger;
    }
    if (!active) co_return;
  }
}

// The one way into `IsShowing`. The timer is shared: it counts `Delay` before the first show and
// `ShowAgainDelay` after a hide, so it is zeroed here between the two uses.
void TutorialManager::SpawnCurrentHint() {
  const TutorialStepDefinition* step = CurrentStep();
  if (step == nullptr) return;
  // Only a collect step points at the gem; for the others the display gets null.
  engine::GameObject* gem = step->Requires == TutorialRequirementType::GemCollect ? hintTargetGem.get() : nullptr;
  if (TutorialDisplayManager* display = Display()) display->SpawnHint(*step, gem);
  stepDelayTimer = 0;
  state = TutorialState::IsShowing;
}

void TutorialManager::Update() {
  const TutorialStepDefinition* step = CurrentStep();
  if (step == nullptr) return;
  const float dt = engine::Time::deltaTime();
  switch (state) {
    case TutorialState::WaitingForShow:
      // With a `Delay` of 1.5 and frames of 0.5 seconds, the timer reads 0.5, 1.0 and 1.5, and the
      // hint appears on the third frame.
      stepDelayTimer += dt;
      if (stepDelayTimer >= step->Delay) SpawnCurrentHint();
      break;
    case TutorialState::IsHidden:
      // A delay of zero or less means the hint does not come back by itself; the step then stays
      // hidden until an event solves it or `GoBackToParent` leaves it.
      if (step->ShowAgainDelay > 0) {
        stepDelayTimer += dt;
        if (stepDelayTimer >= step->ShowAgainDelay) SpawnCurrentHint();
      }
      break;
    case TutorialState::IsShowing:
      // No event reports a held button, so the time is summed here while the open building
      // overcharges. Letting go does not reset the sum: from a timer at 0 and a `RequiredDuration`
      // of 3, holds of 2 and 1 seconds solve the step.
      if (step->Requires == TutorialRequirementType::HoldDownSpeedButton &&
          (currentMenu == MenuType::BuildingT1Menu || currentMenu == MenuType::BuildingT2Menu ||
           currentMenu == MenuType::HarvesterStationMenu)) {
        MenuController* menus = Menus();
        const BuildingModel* building = menus != nullptr ? menus->GetActiveBuilding() : nullptr;
        if (building != nullptr && building->HighOverchargingLevel()) {
          speedButtonTimer += dt;
          if (speedButtonTimer >= step->RequiredDuration) HintSolved(false);
        }
      }
      break;
    default:
      break;
  }
}

// ---- solving --------------------------------------------------------------------------------------------

void TutorialManager::HintSolved(bool silent) {
  // Works in any state that has a current step, so a player who does the right thing before the
  // hint appears also moves on. `silent` only leaves out the sound.
  const TutorialStepDefinition* step = CurrentStep();
  if (step == nullptr) return;
  const TutorialStepId solvedId = step->ID;
  const std::string method = step->OnSolvedMethod;
  const bool fadeIntro = step->FadeInIntro;
  engine::Log::Info("Tutorial step solved: " + Name(solvedId));
  if (!method.empty()) {
    if (std::find(AllowedOnSolvedMethods.begin(), AllowedOnSolvedMethods.end(), method) !=
        AllowedOnSolvedMethods.end()) {
      // The action runs a frame later, when this method has already moved to the next step. The
      // reference lets the routine notice a manager destroyed in between. Both values are
      // parameters and not captures, because the lambda object is gone once this statement ends,
      // while the routine keeps its parameters.
      engine::Ref<TutorialManager> self = this;
      StartRoutine([](engine::Ref<TutorialManager> me, std::string name) -> engine::Routine {
        co_await engine::NextFrame{};
        if (TutorialManager* m = me.get()) m->RunOnSolvedMethod(name);
      }(self, method));
    } else {
      engine::Log::Error("Tutorial step " + Name(solvedId) + " names an action that is not allowed: " + method);
    }
  }
  if (fadeIntro) {
    if (TutorialDisplayManager* display = Display()) display->FadeOutPlane(0);
  }
  // `OnGemProduced` relies on this order: it stores its gem after the call, or the reference would
  // be lost here.
  hintTargetGem = nullptr;
  if (!silent) {
    KorvelSystem* system = KorvelSystem::Instance();
    SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
    if (engine::AudioSource* audio = ui::FindHudAudio(); audio != nullptr && sounds != nullptr) {
      audio->PlayOneShot(sounds->QuestSolved);
    }
  }
  // Must come before the walk, which reads the save. Only top-level steps are written: one without
  // children saves itself, and a last child saves its parent. With a parent of c1 and c2, solving
  // c1 writes nothing and solving c2 writes the parent.
  const TutorialStepDefinition* parent = ParentOf(solvedId);
  if (parent == nullptr) {
    if (step->Children.empty()) Savegame::SolveTutorialStep(solvedId);
  } else if (!parent->Children.empty() && parent->Children.back().ID == solvedId) {
    Savegame::SolveTutorialStep(parent->ID);
  }
  // Needs `currentStep` still on the solved step. Passing true could lead straight back into this
  // method.
  HideHint(false);
  const TutorialStepId next = active ? GetCurrentStep(solvedId) : TutorialStepId::None;
  speedButtonTimer = 0;
  stepDelayTimer = 0;
  // `Deactivate` has already set the step and the state; writing them below would bring an ended
  // tutorial back to waiting.
  if (!active) return;
  currentStep = next;
  state = TutorialState::WaitingForTrigger;
  if (next == TutorialStepId::None) {
    if (TutorialDisplayManager* display = Display()) display->RemoveHint();
    Deactivate();
  } else {
    engine::Log::Info("Tutorial step now: " + Name(next));
  }
}

// Does nothing unless the hint is on screen, so a waiting step keeps its state. With `markSolved`,
// a step that waits for OK or that no event can solve counts as done; others are merely hidden,
// since the player still has to act.
void TutorialManager::HideHint(bool markSolved) {
  if (state != TutorialState::IsShowing) return;
  const TutorialStepDefinition* step = CurrentStep();
  if (markSolved && step != nullptr &&
      (step->Requires == TutorialRequirementType::OKButton || RequirementHasNoSolver(*step))) {
    HintSolved(true);
    return;
  }
  if (TutorialDisplayManager* display = Display()) display->RemoveHint();
  state = TutorialState::IsHidden;
}

// A top-level step has no parent and stays current. Otherwise the parent's own requirement must be
// met again, after which the walk leads back to its first open child.
void TutorialManager::GoBackToParent() {
  const TutorialStepDefinition* parent = ParentOf(currentStep);
  if (parent == nullptr) return;
  currentStep = parent->ID;
  // A hidden parent that never shows again would wait for good: let the poll show it again.
  if (state == TutorialState::IsHidden && parent->ShowAgainDelay <= 0) state = TutorialState::WaitingForTrigger;
}

void TutorialManager::RunOnSolvedMethod(const std::string& name) {
  if (name == "UnlockArea_T00a_Hello2a") {
    UnlockArea_T00a_Hello2a();
  } else if (name == "FadeIn_T00a_Hello1") {
    FadeIn_T00a_Hello1();
  }
}

void TutorialManager::UnlockArea_T00a_Hello2a() {
  // The intro's whole view of the base ends here: the camera takes the player to the dome.
  if (TutorialDisplayManager* display = Display()) display->ReleaseIntroView();
  UnlockAreaNow(1);
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;
  BaseController* first = system->GetBase("FIRST_BASE");
  BuildingModel* dome = first != nullptr ? first->GetDomeModel() : nullptr;
  engine::Camera* camera = system->SurfaceCamera.get();
  PanZoomCamera* cam = camera != nullptr ? camera->GetComponent<PanZoomCamera>() : nullptr;
  // Without a dome or a camera only the move is left out; the areas below still open.
  if (dome != nullptr && cam != nullptr) {
    cam->FocusOnObject(dome->transform()->position(), kFocusSeconds, false, kFocusZoom, false, nullptr);
  }
  // Captures nothing, so it can run from the queue even when this manager no longer exists.
  auto later = [] {
    UnlockAreaNow(2);
    HideWreck();
  };
  if (DelayedEventHandler* queue = system->GetComponent<DelayedEventHandler>()) {
    queue->EnqueueEntry(kSecondAreaDelay, later);
  } else {
    // Without a queue the second area opens at once, so the player is not left shut out of it.
    later();
  }
}

// Does two things: the display can point its arrow at the button, and the button reports its
// presses under `id`, which `OnButton` compares with the step's `RequiredButtonId`. An event id
// the button had before is replaced.
void TutorialManager::RegisterDynamicButtonTarget(const std::string& id, KorvelStandardButton* button) {
  if (button == nullptr) return;
  if (TutorialDisplayManager* display = Display()) display->RegisterDynamicTarget(id, button->gameObject());
  button->EventID = id;
}

void TutorialManager::RegisterDynamicObjectTarget(const std::string& id, engine::GameObject* target) {
  if (TutorialDisplayManager* display = Display()) display->RegisterDynamicTarget(id, target);
}

// ---- event solvers --------------------------------------------------------------------------------------

void TutorialManager::OnBuildingBought(BuildingId id, int count) {
  // `RequiredLevel` changes its meaning with the requirement: a building count here, an upgrade
  // level in `OnUpgradeBought`, and a total of robot arms in `OnRobotArmBought`.
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::Building && id == s->RequiredBuilding &&
      count >= s->RequiredLevel) {
    HintSolved(false);
  }
}

void TutorialManager::OnUpgradeBought(BuildingId id, int level) {
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::BuildingUpgrade && id == s->RequiredBuilding &&
      level >= s->RequiredLevel) {
    HintSolved(false);
  }
}

void TutorialManager::OnQuestClaimed(QuestId id) {
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::QuestClaimed && id == s->RequiredQuest) HintSolved(false);
}

void TutorialManager::OnCustomEvent(TutorialEventId id) {
  const TutorialStepDefinition* s = CurrentStep();
  // A showing step that the event passes over (the wreck's OK step) ends with it as well.
  if (s != nullptr &&
      ((s->Requires == TutorialRequirementType::CustomEvent && id == s->RequiredCustomEvent) ||
       (id != TutorialEventId::None && id == s->SkipOnCustomEvent && state == TutorialState::IsShowing))) {
    HintSolved(false);
  }
}

void TutorialManager::OnRobotArmBought() {
  const TutorialStepDefinition* s = CurrentStep();
  KorvelSystem* system = KorvelSystem::Instance();
  // Compares the total, not the purchases made since the step began. With a `RequiredLevel` of 2
  // and one arm already bought, the next purchase solves the step.
  if (s != nullptr && s->Requires == TutorialRequirementType::BuyRobot && system != nullptr &&
      system->GetTotalAmountOfBoughtRobotArms() >= s->RequiredLevel) {
    HintSolved(false);
  }
}

void TutorialManager::OnButton(const std::string& buttonID) {
  // A step without a `RequiredButtonId` is not solved by any press.
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::ButtonPress && s->RequiredButtonId &&
      *s->RequiredButtonId == buttonID) {
    HintSolved(false);
  }
}

void TutorialManager::OnGemProduced(engine::Transform* gem) {
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::GemProduced) HintSolved(false);
  // Set after the solve, which clears the reference, so a collect step that follows can point at
  // this new gem.
  hintTargetGem = gem != nullptr ? gem->gameObject() : nullptr;
}

void TutorialManager::OnGemCollected() {
  const TutorialStepDefinition* s = CurrentStep();
  hintTargetGem = nullptr;
  if (s != nullptr && s->Requires == TutorialRequirementType::GemCollect) HintSolved(false);
}

// A collect step cannot be met without its gem, so it falls back to its parent. The hint is hidden
// first because `GoBackToParent` looks at the hidden state, and the zeroed timer makes the
// parent's `ShowAgainDelay` count from now.
void TutorialManager::OnGemDiscarded() {
  hintTargetGem = nullptr;
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::GemCollect) {
    HideHint(false);
    stepDelayTimer = 0;
    GoBackToParent();
  }
}

void TutorialManager::OnAnomalyStart() {
  const TutorialStepDefinition* s = CurrentStep();
  if (s != nullptr && s->Requires == TutorialRequirementType::AnomalyStart) HintSolved(false);
}

void TutorialManager::OnMenuShow(MenuType type) {
  // Recorded even when there is no step, since the overcharge check in `Update` and `OnMenuHide`
  // read it later.
  currentMenu = type;
  const TutorialStepDefinition* s = CurrentStep();
  if (s == nullptr) return;
  // With `TriggerRequired`, opening the menu too early does not count; the player has to open it
  // again once the trigger holds.
  if (s->TriggerRequired && !CheckTrigger(*s)) return;
  using R = TutorialRequirementType;
  bool solves = false;
  switch (type) {
    case MenuType::BuildingT1Menu:
      solves = s->Requires == R::OpenBuildingMenuT1;
      break;
    case MenuType::BuildingT2Menu: {
      MenuController* menus = Menus();
      const BuildingModel* b = menus != nullptr ? menus->GetActiveBuilding() : nullptr;
      // The general requirement accepts any building of this menu, the factory one only an active
      // building that is a factory. No active building leaves the factory step open.
      solves = s->Requires == R::OpenBuildingMenuT2 ||
               (s->Requires == R::OpenBuildingMenuFactory && b != nullptr && b->ID == BuildingId::Factory);
      break;
    }
    case MenuType::ConnectorRobot:
      solves = s->Requires == R::OpenConveyorBeltMenu;
      break;
    case MenuType::Dome:
      solves = s->Requires == R::OpenDomeMenu;
      break;
    case MenuType::BaseBuildingMenu:
      solves = s->Requires == R::OpenBaseBuildingMenu;
      break;
    default:
      break;
  }
  if (solves) HintSolved(false);
}

void TutorialManager::OnPopupShow(PopupType type) {
  currentPopup = type;
  const TutorialStepDefinition* s = CurrentStep();
  if (s == nullptr) return;
  using R = TutorialRequirementType;
  // Each popup solves just its own requirement, and `TriggerRequired` is not asked here as it is
  // for menus.
  if ((type == PopupType::BuyBuilding && s->Requires == R::OpenBuyBuildingPopup) ||
      (type == PopupType::Recipe && s->Requires == R::OpenChooseRecipePopup) ||
      (type == PopupType::Dome && s->Requires == R::OpenDomePopup)) {
    HintSolved(false);
  }
}

// The closed menu is the one the event names: a menu whose close ends after the next one opened
// must not count as the close of that next one.
void TutorialManager::OnMenuHide(MenuType type) {
  const TutorialStepDefinition* s = CurrentStep();
  if (type != MenuType::None && s != nullptr && s->OnlyOnMenu == type) {
    if (s->SolveOnMenuClose) {
      HintSolved(true);
      return;
    }
    // For a step still waiting to be shown this changes nothing, but the zeroed timer restarts its
    // delay.
    HideHint(false);
    stepDelayTimer = 0;
    // Comes after the hide: `GoBackToParent` sends a parent that would not show again back to its
    // trigger only from `IsHidden`.
    if (s->FailOnMenuClose) GoBackToParent();
  }
  if (type == currentMenu) currentMenu = MenuType::None;
}

void TutorialManager::OnPopupHide(PopupType type) {
  const TutorialStepDefinition* s = CurrentStep();
  if (type != PopupType::None && s != nullptr && s->OnlyOnPopup == currentPopup) {
    if (s->SolveOnMenuClose) {
      HintSolved(true);
      return;
    }
    HideHint(false);
    stepDelayTimer = 0;
    if (s->FailOnMenuClose) GoBackToParent();
  }
  // Cleared last, because the comparison above still needs the popup that was open.
  currentPopup = PopupType::None;
}

// ---- targets ----------------------------------------------------------------------------------------------

void TutorialTarget::Start() {
  KorvelSystem* system = KorvelSystem::Instance();
  auto* display =
      system != nullptr ? dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component()) : nullptr;
  // The display must be there when this object starts; a target that finds none is not put into
  // its slot later.
  if (display == nullptr) return;
  engine::GameObject* target = Target.get();
  display->AddTutorialTarget(TargetID, target != nullptr ? target : gameObject());
}

void TutorialTarget::describe(engine::Fields& f) { f("TargetID", TargetID)("Target", Target); }

}  // namespace korvel
