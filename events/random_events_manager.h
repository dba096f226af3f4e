// RandomEventsManager: the random events of a loaded planet (reached as KorvelSystem::RandomEvents).
//
// A check every RandomEventCheckInterval seconds builds up an appearance chance and rolls it; a
// won roll picks the event from the planet's table. An anomaly or a bug frenzy is offered on the
// HUD's event button, which counts down and disappears unless tapped; the tap opens the anomaly
// popup, whose start buttons call StartEventFromPopup. A started event runs for its duration with
// the event bar: an anomaly sets every belt to the boosted speed and makes production faster and
// richer (the factory polls AnomalyIsActive), a frenzy hands a swarm to the planet's bug spawner.
// A UFO is spawned at once and flies over the unlocked bases until tapped or gone.
//
// Every path that ends an event returns the manager to no event, so later events can come: the
// button's countdown, a start, an offer popup closed without a start or refused, a UFO tapped, gone
// or without any place to fly, and the removal of the planet (which also ends a running event: its
// belts and bugs are gone). One check loop runs per manager however often planets load.
//
// OnAnomalyStart and OnAnomalyEnd are raised for an anomaly and a frenzy alike, after the state
// changed; OnAnomalyStatusChanged follows the anomaly flag itself. Nothing of this is saved.
#pragma once

#include <string>
#include <vector>

#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/data/ordered_map.h"
#include "engine/data/random.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace korvel {

class ColorManager;
class UfoController;

class RandomEventsManager : public engine::Component {
 public:
  enum class RandomEventType : int { None = 0, Anomaly = 1, UFO = 2, BugFrenzy = 3 };
  using AppearanceTable = engine::OrderedMap<RandomEventType, float>;
  using PointList = std::vector<engine::Ref<engine::Transform>>;

  // Seconds an offered event button stays.
  static constexpr float ANOMALY_BUTTON_DURATION = 20;

  // ---- scene fields ---------------------------------------------------------------------------
  SeamRef<IProgressBar> progressBar;  // the event bar
  engine::Ref<engine::Button> EventButton;
  engine::Ref<engine::Image> AnomalyButtonImage;
  engine::Ref<engine::Text> AnomalyButtonText;
  engine::Ref<engine::Image> AnomalyButtonBackground;
  std::string AnomalyIcon, BugFrenzyIcon;  // sprite paths
  SeamRef<IProgressBar> AnomalyDisappearanceProgressbar;
  engine::Ref<engine::GameObject> QuestList;
  float normalConveyorSpeed = 6;
  float boostedConveyorSpeed = 12;
  PointList UFOSpawnPoints;
  engine::Template UfoPrefab;

  // ---- state ----------------------------------------------------------------------------------
  float RandomEventCheckInterval = 3;
  float RandomEventAppearanceChance = 0;  // percent points
  RandomEventType activeEvent = RandomEventType::None;
  bool EventButtonIsShowing = false;
  float eventCountdown = 0;
  float CooldownTimer = 0;
  float activeEventDuration = 0;
  bool anomalyDurationIsBoosted = false;
  engine::OrderedMap<std::string, PointList> UFOHoverPointsPerBase;
  engine::Random rnd{0};  // replaced by the component's own generator when it wakes

  AppearanceTable AppearanceChanceNormal{{RandomEventType::Anomaly, 0.5f}, {RandomEventType::UFO, 0.5f}};
  AppearanceTable AppearanceChanceTutorial{{RandomEventType::Anomaly, 1.0f}, {RandomEventType::UFO, 0.0f}};
  AppearanceTable AppearanceChanceP3{
      {RandomEventType::Anomaly, 0.333f}, {RandomEventType::UFO, 0.333f}, {RandomEventType::BugFrenzy, 0.333f}};

  // ---- reads ----------------------------------------------------------------------------------
  bool AnomalyIsActive() const { return anomalyActive_; }
  bool BugSwarmIsActive() const { return bugSwarmActive_; }
  // The event of the event button, None while it does not show.
  RandomEventType OfferedEvent() const { return EventButtonIsShowing ? activeEvent : RandomEventType::None; }
  // The event that runs or flies: a started anomaly or frenzy, a UFO in the air; else None.
  RandomEventType RunningEvent() const;
  // Seconds left of a started anomaly or frenzy; 0 when none runs.
  float RemainingSeconds() const { return activeEventDuration > 0 ? activeEventDuration : 0.0f; }
  bool CheckLoopRunning() const { return checkLoop_.running(); }

  // ---- notifications --------------------------------------------------------------------------
  engine::Event<> OnAnomalyStart;
  engine::Event<> OnAnomalyEnd;
  // The anomaly flag changed (true at the effect's first frame, false at its end).
  engine::Event<bool> OnAnomalyStatusChanged;

  // ---- operations -----------------------------------------------------------------------------
  // Starts the offered anomaly or frenzy for the normal or the long duration. Ignored while none
  // is offered or one already runs, so a start counts once.
  void StartEventFromPopup(bool boostedFromAd);
  void ResetAppearanceChance() { RandomEventAppearanceChance = 0; }
  // Compatibility read of the chance.
  float AppearanceChance() const { return RandomEventAppearanceChance; }
  // The event button's click: opens the anomaly popup for the offered event.
  void OnAnomalyButton();
  // The anomaly popup closed: an offer that is not started by the next frame is over.
  void OnOfferPopupClosed();
  void OnUfoTap();
  // The UFO reached its exit; it is destroyed on the next frame.
  void OnUfoDisappear(UfoController* ufo);
  // Forces the anomaly flag without an event (tests and benchmarks of the factory).
  void SetAnomalyActive(bool active);

  // The table walk of a pick: c from 0 to 999; None only for a table that covers no c.
  static RandomEventType Pick(const AppearanceTable& table, int c);
  // The table that fits the loaded planet and its progress.
  const AppearanceTable& CurrentTable() const;
  bool EventsPossible() const;
  bool HighEventChance() const;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine CheckRandomEventAppearance();
  // One check: false when it blocked or lost the roll, true when a roll was won.
  bool RollOnce();
  void GrowChance();
  void ShowAnomalyButton();
  void HideAnomalyButton();
  void SpawnUfo();
  void FindPlanetUfoSpawnPoints();
  void OnPlanetLoaded();
  void OnPlanetUnloaded();
  void BeginEffect();
  void EndEvent();
  void SetQuestListVisible(bool visible);
  void SetBarVisible(bool visible);
  void SetAnomalyFlag(bool active);

  bool anomalyActive_ = false;
  bool bugSwarmActive_ = false;
  float startedDuration_ = 0;
  bool offerPopupOpen_ = false;
  bool offerClosed_ = false;
  engine::Ref<UfoController> ufo_;
  PointList planetUfoSpawnPoints_;
  engine::Ref<UfoController> ufoToDestroy;
  engine::Ref<ColorManager> colors_;
  engine::RoutineHandle checkLoop_;
  engine::Subscription planetLoaded_, planetUnloaded_;
};

ENGINE_ENUM(RandomEventsManager::RandomEventType, Name, None, Anomaly, UFO, BugFrenzy)

}  // namespace korvel
