/*
 * Drives the random events of a planet from a growing chance to the end of the event. A routine
 * waits, rolls and lets activeEvent carry the result; an anomaly or frenzy then passes through the
 * button, the popup and StartEventFromPopup, while a UFO is spawned at once. StartEventFromPopup
 * sets activeEventDuration, and Update turns it into an effect, counts it down and calls EndEvent.
 * A set activeEvent blocks further checks, so each way out must put it back to None, and a way out
 * of an offer must also show the quest list again.
 */
#include "events/random_events_manager.h"

#include <cmath>
#include <string>

#include "bases/base_controller.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "content/mappers.h"
#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/own_random.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "events/ufo_controller.h"
#include "save/savegame.h"

namespace korvel {

namespace {

constexpr float kChanceStep = 0.4f;
constexpr float kHighChanceStep = 50.0f;
constexpr const char* kAnomalyLabel = "Anomaly detected!";
constexpr const char* kFrenzyLabel = "Bug swarm detected!";

bool IsOfferable(RandomEventsManager::RandomEventType t) {
  return t == RandomEventsManager::RandomEventType::Anomaly || t == RandomEventsManager::RandomEventType::BugFrenzy;
}

// The first planet's tutorial before its anomaly step: the chance rises fast and the offer waits.
bool EarlyTutorial() {
  return Game().GetCurrentPlanetID() == "Planet_01" && !Savegame::IsTutorialStepSolved(TutorialStepId::T09_Anomaly01);
}

void SetObjectActive(engine::GameObject* go, bool active) {
  if (go != nullptr) go->SetActive(active);
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------------------

void RandomEventsManager::Awake() { rnd = engine::OwnRandom(*this); }

void RandomEventsManager::Start() {
  colors_ = Game().CentralComponent<ColorManager>();
  SetBarVisible(false);
  HideAnomalyButton();
  if (IPlanetLookup* planet = Game().planet) {
    planetLoaded_ = planet->PlanetLoaded().Subscribe([this](bool) { OnPlanetLoaded(); });
    planetUnloaded_ = planet->PlanetUnloaded().Subscribe([this] { OnPlanetUnloaded(); });
    // A planet bound before this manager started has already raised its load.
    if (Game().IsPlanetLoaded()) OnPlanetLoaded();
  }
}

void RandomEventsManager::OnDestroy() {
  planetLoaded_ = {};
  planetUnloaded_ = {};
}

void RandomEventsManager::OnPlanetLoaded() {
  // Hover points are gathered for locked bases too; SpawnUfo picks out the unlocked ones when it
  // runs, so a base unlocked later needs no new load.
  UFOHoverPointsPerBase.clear();
  for (BaseController* base : Game().GetAllBases()) {
    if (base != nullptr) UFOHoverPointsPerBase[base->BaseID] = base->UFOHoverPoints;
  }
  FindPlanetUfoSpawnPoints();
  // One loop per manager: a later load keeps the loop that runs.
  if (!checkLoop_.running()) checkLoop_ = StartRoutine(CheckRandomEventAppearance());
}

void RandomEventsManager::OnPlanetUnloaded() {
  // The planet's belts, bugs and hover points go with it: whatever was offered, flying or running
  // ends here, so the next planet starts with no event.
  if (anomalyActive_ || bugSwarmActive_ || activeEventDuration > 0) {
    // Zeroed before EndEvent, which leaves the duration alone, so its listeners read no time left.
    // The test above also covers an event that was started but not yet given its effect by Update.
    activeEventDuration = 0;
    EndEvent();
  }
  if (EventButtonIsShowing) {
    HideAnomalyButton();
    SetQuestListVisible(true);
  }
  if (UfoController* ufo = ufo_.get()) engine::Destroy(ufo->gameObject());
  ufo_ = nullptr;
  offerPopupOpen_ = false;
  offerClosed_ = false;
  activeEvent = RandomEventType::None;
  UFOHoverPointsPerBase.clear();
  planetUfoSpawnPoints_.clear();
}

// ---- the check loop ---------------------------------------------------------------------------

engine::Routine RandomEventsManager::CheckRandomEventAppearance() {
  while (true) {
    co_await engine::Seconds{RandomEventCheckInterval};
    // While an event is offered, running or flying there is neither a roll nor growth. Otherwise
    // the roll comes before the growth, so the first check after a reset rolls at 0 and fails.
    const bool blocked = activeEventDuration > 0 || EventButtonIsShowing || activeEvent != RandomEventType::None;
    if (blocked) continue;
    if (RollOnce()) co_await engine::Seconds{RandomEventCheckInterval};
    GrowChance();
  }
}

bool RandomEventsManager::RollOnce() {
  if (RandomEventAppearanceChance <= 0) return false;
  // r runs from 0 to 99 and the chance must exceed it, so fractions round up: a chance of 0.4 wins
  // with r = 0 alone, 1 in 100, and 1.2 wins with 0 and 1. With a chance above 99 the roll is sure
  // to win.
  const int r = rnd.Next(100);
  if (!(RandomEventAppearanceChance > static_cast<float>(r))) return false;
  const RandomEventType picked = Pick(CurrentTable(), rnd.Next(1000));
  // A pick of None keeps the chance that was built up; for a real event it falls to 0.
  if (picked == RandomEventType::None) return true;
  activeEvent = picked;
  RandomEventAppearanceChance = 0;
  engine::Log::Milestone("Random event: " + std::string(engine::EnumName(picked)) + " at " +
                         std::to_string(static_cast<int>(engine::Time::timeAsDouble())) + " s");
  if (IsOfferable(picked)) {
    ShowAnomalyButton();
  } else if (picked == RandomEventType::UFO) {
    SpawnUfo();
  }
  return true;
}

void RandomEventsManager::GrowChance() {
  if (!EventsPossible()) return;
  // In the early tutorial the cooldown is ignored and two steps lead from 0 to 100, so the third
  // check is sure to win. Elsewhere the chance stands still until the cooldown has run out, then
  // gains 0.4 a check: about 1.2 after three.
  if (HighEventChance()) {
    engine::Log::Info("High chance of anomaly");
    RandomEventAppearanceChance += kHighChanceStep;
  } else if (CooldownTimer <= 0) {
    RandomEventAppearanceChance += kChanceStep;
  }
}

RandomEventsManager::RandomEventType RandomEventsManager::Pick(const AppearanceTable& table, int c) {
  // Walks the shares in table order, with c in thousandths. With 0.5 for Anomaly and 0.5 for UFO,
  // c = 500 gives Anomaly; c = 501 exceeds 0.5, drops by 500 to 1, and 0.001 fits the UFO share.
  // With three shares of 0.333, c = 999 falls to 666, then to 333, which the last share just
  // covers. Rounding keeps a product slightly under 333 from losing a step.
  for (const auto& [type, value] : table) {
    if (value >= static_cast<float>(c) / 1000.0f) return type;
    c -= engine::RoundHalfEvenToInt(value * 1000.0f);
  }
  return RandomEventType::None;
}

// Of the default tables just the one for the other planets holds BugFrenzy, so Planet_01 and
// Planet_02 get none. A missing totals object or second base counts as no progress and gives the
// tutorial table.
const RandomEventsManager::AppearanceTable& RandomEventsManager::CurrentTable() const {
  const std::string& planet = Game().GetCurrentPlanetID();
  if (planet == "Planet_01") {
    const bool normal = Savegame::IsTutorialStepSolved(TutorialStepId::T09_Anomaly01) && Game().totals != nullptr &&
                        Game().totals->GetTotalProductionBuildingCount() > 0;
    return normal ? AppearanceChanceNormal : AppearanceChanceTutorial;
  }
  if (planet == "Planet_02") {
    BaseController* second = Game().GetBase("BASE_02_02");
    return second != nullptr && second->isUnlocked() ? AppearanceChanceNormal : AppearanceChanceTutorial;
  }
  return AppearanceChanceP3;
}

// Gates the growth of the chance, not the roll. At least one production building on the start base
// is needed, and on Planet_01 the solved T08 step as well.
bool RandomEventsManager::EventsPossible() const {
  if (!Game().IsPlanetLoaded()) return false;
  if (Game().GetCurrentPlanetID() == "Planet_01" &&
      !Savegame::IsTutorialStepSolved(TutorialStepId::T08_FillTheMelter01)) {
    return false;
  }
  if (activeEvent != RandomEventType::None) return false;
  PlanetSceneSystem* planet = Game().GetCurrentPlanet();
  BaseController* start = planet != nullptr ? planet->StartBase.get() : nullptr;
  return start != nullptr && start->GetProductionBuildingCount() > 0;
}

bool RandomEventsManager::HighEventChance() const { return EarlyTutorial(); }

// ---- the offer ----------------------------------------------------------------------------------

void RandomEventsManager::ShowAnomalyButton() {
  // The cooldown starts with the offer, not with the end of the event, so it also runs through the
  // countdown and the popup.
  if (ContentManager* content = Game().Content()) CooldownTimer = content->ServerConfig().AnomalyCooldown;
  if (engine::Button* button = EventButton.get()) button->gameObject()->SetActive(true);
  if (EarlyTutorial()) {
    SetObjectActive(AnomalyDisappearanceProgressbar.gameObject(), false);
    // Update counts down just while this is above 0, so a 0 makes the offer wait without limit.
    eventCountdown = 0;
  } else {
    SetObjectActive(AnomalyDisappearanceProgressbar.gameObject(), true);
    if (IProgressBar* bar = AnomalyDisappearanceProgressbar.get()) {
      bar->SetMaxValue(static_cast<int>(ANOMALY_BUTTON_DURATION));
      bar->SetFillAmount(1);
    }
    eventCountdown = ANOMALY_BUTTON_DURATION;
  }
  const bool frenzy = activeEvent == RandomEventType::BugFrenzy;
  if (engine::Image* background = AnomalyButtonBackground.get()) {
    if (ColorManager* colors = colors_.get()) background->SetColor(frenzy ? colors->KorvelBlueDark : colors->Action);
  }
  if (engine::Text* label = AnomalyButtonText.get()) label->SetText(frenzy ? kFrenzyLabel : kAnomalyLabel);
  if (engine::Image* icon = AnomalyButtonImage.get())
    icon->SetSprite(std::string_view(frenzy ? BugFrenzyIcon : AnomalyIcon));
  EventButtonIsShowing = true;
  SetQuestListVisible(false);
  if (IHUDController* hud = Game().HUD()) {
    engine::AudioSource* audio = hud->HudAudioSource();
    ISoundFX* sounds = Game().SoundFX();
    if (audio != nullptr && sounds != nullptr) audio->PlayOneShot(sounds->Notification());
  }
}

void RandomEventsManager::HideAnomalyButton() {
  EventButtonIsShowing = false;
  if (engine::Button* button = EventButton.get()) button->gameObject()->SetActive(false);
}

void RandomEventsManager::OnAnomalyButton() {
  if (!EventButtonIsShowing || !IsOfferable(activeEvent)) return;
  Savegame::AddCustomEvent(TutorialEventId::FirstAnomalyStarted);
  // Hiding clears EventButtonIsShowing, which stops the countdown, while activeEvent stays set and
  // keeps the check loop blocked as long as the popup is open.
  HideAnomalyButton();
  IPopupManager* popups = Game().Popups();
  offerPopupOpen_ = false;
  if (popups != nullptr) {
    popups->ShowAnomalyPopup(static_cast<int>(activeEvent));
    offerPopupOpen_ = popups->IsPopupShowing();
  }
  // A popup that could not open (no popup layer, the launch countdown) ends the offer.
  if (!offerPopupOpen_) {
    activeEvent = RandomEventType::None;
    SetQuestListVisible(true);
  }
}

void RandomEventsManager::OnOfferPopupClosed() {
  if (!offerPopupOpen_) return;
  offerPopupOpen_ = false;
  // Decided on the next frame: a rewarded video closes the popups just before it hands out the
  // long start, which must still find its offer.
  offerClosed_ = true;
}

void RandomEventsManager::StartEventFromPopup(bool boostedFromAd) {
  // Needs an offer that is still in activeEvent; the other tests make a second press of a start
  // button do nothing.
  if (!IsOfferable(activeEvent) || activeEventDuration > 0 || anomalyActive_ || bugSwarmActive_) return;
  offerPopupOpen_ = false;
  offerClosed_ = false;
  anomalyDurationIsBoosted = boostedFromAd;
  ResearchEffectManager* research = Game().Research();
  activeEventDuration =
      static_cast<float>(research != nullptr ? research->GetAnomalyDuration(boostedFromAd) : (boostedFromAd ? 40 : 20));
  startedDuration_ = activeEventDuration;
  if (IProgressBar* bar = progressBar.get()) bar->SetMaxValue(engine::RoundHalfEvenToInt(activeEventDuration));
  RandomEventAppearanceChance = 0;
  if (auto& progress = Savegame::Data.Progress) {
    if (activeEvent == RandomEventType::BugFrenzy) {
      ++progress->BugSwarms;
    } else {
      ++progress->Anomalies;
    }
  }
  HideAnomalyButton();
  engine::Log::Milestone(std::string(boostedFromAd ? "Long " : "") + std::string(engine::EnumName(activeEvent)) +
                         " started for " + std::to_string(static_cast<int>(activeEventDuration)) + " s");
  // Raised before the effect exists: RunningEvent already names the event, but AnomalyIsActive and
  // BugSwarmIsActive stay false until Update calls BeginEffect.
  OnAnomalyStart.Raise();
}

// ---- each frame ---------------------------------------------------------------------------------

void RandomEventsManager::Update() {
  const float dt = engine::Time::deltaTime();
  if (offerClosed_) {
    offerClosed_ = false;
    const bool started = activeEventDuration > 0 || anomalyActive_ || bugSwarmActive_;
    if (!started && !EventButtonIsShowing && IsOfferable(activeEvent)) {
      activeEvent = RandomEventType::None;
      SetQuestListVisible(true);
    }
  }
  if (UfoController* gone = ufoToDestroy.get()) engine::Destroy(gone->gameObject());
  ufoToDestroy = nullptr;
  // Stops a little below 0: 0.01 less a frame of 0.02 gives -0.01, which GrowChance takes as run
  // out.
  if (CooldownTimer >= 0) CooldownTimer -= dt;

  if (eventCountdown > 0 && EventButtonIsShowing) {
    eventCountdown -= dt;
    if (IProgressBar* bar = AnomalyDisappearanceProgressbar.get())
      bar->SetFillAmount(eventCountdown / ANOMALY_BUTTON_DURATION);
    if (eventCountdown <= 0) {
      // A missed offer; its cooldown already runs.
      HideAnomalyButton();
      SetQuestListVisible(true);
      activeEvent = RandomEventType::None;
    }
  }

  if (activeEventDuration > 0) {
    // startedDuration_ is 0 when the duration was set without StartEventFromPopup; the fallback
    // keeps the division valid.
    const float full = startedDuration_ > 0 ? startedDuration_ : (anomalyDurationIsBoosted ? 40.0f : 20.0f);
    if (IProgressBar* bar = progressBar.get()) bar->SetFillAmount(activeEventDuration / full);
    activeEventDuration -= dt;
    // Both flags are still false on the first frame, and BeginEffect sets one of them, so it runs
    // once per event. The frenzy gets the time left after this frame: 20 s less 0.02 s is 19.98 s.
    if (!anomalyActive_ && !bugSwarmActive_) BeginEffect();
  }

  if (activeEventDuration <= 0 && (anomalyActive_ || bugSwarmActive_)) {
    activeEventDuration = 0;
    // Only a started event ends here; a flag forced from outside (SetAnomalyActive) stays.
    if (IsOfferable(activeEvent)) EndEvent();
  }
}

void RandomEventsManager::BeginEffect() {
  if (activeEvent == RandomEventType::BugFrenzy) {
    if (IBugSpawner* bugs = Game().BugSpawner()) bugs->ActivateBugFrenzy(activeEventDuration);
    // Set even without a bug spawner, or Update would call BeginEffect each frame and the event
    // would not end.
    bugSwarmActive_ = true;
  } else {
    if (IProductionFactors* factors = Game().factors) factors->ChangeConveyorSpeed(boostedConveyorSpeed);
    SetAnomalyFlag(true);
  }
  SetBarVisible(true);
  SetQuestListVisible(false);
}

void RandomEventsManager::EndEvent() {
  // The normal belt speed after a frenzy as well: it cannot hurt, and an ad boost keeps its factor.
  if (IProductionFactors* factors = Game().factors) factors->ChangeConveyorSpeed(normalConveyorSpeed);
  bugSwarmActive_ = false;
  SetAnomalyFlag(false);
  SetBarVisible(false);
  SetQuestListVisible(true);
  startedDuration_ = 0;
  // The state is back to no event before the notification below, so a listener of OnAnomalyEnd
  // sees none running and can rely on the reads.
  activeEvent = RandomEventType::None;
  OnAnomalyEnd.Raise();
}

// ---- the UFO --------------------------------------------------------------------------------------

void RandomEventsManager::FindPlanetUfoSpawnPoints() {
  // A planet that carries its own entry and exit points (children of "UFOSpawnPoints" under its
  // root) sends the UFO in from its own edges; the manager's points serve the others.
  planetUfoSpawnPoints_.clear();
  PlanetSceneSystem* planet = Game().GetCurrentPlanet();
  engine::Transform* root = planet != nullptr ? planet->transform()->Find("UFOSpawnPoints") : nullptr;
  if (root == nullptr) return;
  for (int i = 0; i < root->childCount(); ++i) planetUfoSpawnPoints_.emplace_back(root->GetChild(i));
}

void RandomEventsManager::SpawnUfo() {
  PointList targets;
  for (const std::string& baseId :
       Game().totals != nullptr ? Game().totals->UnlockedBaseIDs() : std::vector<std::string>{}) {
    auto it = UFOHoverPointsPerBase.find(baseId);
    if (it == UFOHoverPointsPerBase.end()) continue;
    for (const auto& p : it->second) {
      if (p) targets.push_back(p);
    }
  }
  PointList spawns;
  for (const auto& p : planetUfoSpawnPoints_.empty() ? UFOSpawnPoints : planetUfoSpawnPoints_) {
    if (p) spawns.push_back(p);
  }
  if (targets.empty()) {
    engine::Log::Info("No UFO targets set up");
    activeEvent = RandomEventType::None;  // nothing flies, so nothing would end it
    return;
  }
  // Placed after the target check: a planet without targets starts no cooldown, whereas a missing
  // template or spawn point still costs one.
  if (ContentManager* content = Game().Content()) CooldownTimer = content->ServerConfig().UFOCooldown;
  if (spawns.empty() || !UfoPrefab.valid()) {
    engine::Log::Error("The UFO has no template or no spawn point");
    activeEvent = RandomEventType::None;
    return;
  }
  engine::Transform* entry = spawns[static_cast<size_t>(rnd.Next(static_cast<int>(spawns.size())))].get();
  engine::GameObject* go = engine::Instantiate(UfoPrefab, entry->position(), entry->rotation());
  UfoController* ufo = go != nullptr ? go->GetComponent<UfoController>() : nullptr;
  if (ufo == nullptr) {
    if (go != nullptr) engine::Destroy(go);
    engine::Log::Error("The UFO template carries no UfoController");
    activeEvent = RandomEventType::None;
    return;
  }
  PointList path;
  // Three hover points and then an exit, each drawn independently: the same hover point may come
  // twice, and the exit may be the entry.
  for (int i = 0; i < 3; ++i) path.push_back(targets[static_cast<size_t>(rnd.Next(static_cast<int>(targets.size())))]);
  path.push_back(spawns[static_cast<size_t>(rnd.Next(static_cast<int>(spawns.size())))]);
  ufo_ = ufo;
  ufo->Init(path, this);
}

void RandomEventsManager::OnUfoTap() {
  // Frees the manager for new checks while ufo_ is kept, so that OnPlanetUnloaded can still
  // destroy a tapped UFO.
  if (activeEvent == RandomEventType::UFO) activeEvent = RandomEventType::None;
}

void RandomEventsManager::OnUfoDisappear(UfoController* ufo) {
  if (ufo != nullptr) {
    ufo->StopAllTweens();
    ufoToDestroy = ufo;
  }
  // A later UFO may have taken the field already, as a tap lets the checks resume; its reference
  // is then kept.
  if (ufo_.get() == ufo) ufo_ = nullptr;
  if (activeEvent == RandomEventType::UFO) activeEvent = RandomEventType::None;
}

// ---- helpers ------------------------------------------------------------------------------------

RandomEventsManager::RandomEventType RandomEventsManager::RunningEvent() const {
  if (activeEventDuration > 0 || anomalyActive_ || bugSwarmActive_) {
    return activeEvent == RandomEventType::BugFrenzy || bugSwarmActive_ ? RandomEventType::BugFrenzy
                                                                        : RandomEventType::Anomaly;
  }
  return activeEvent == RandomEventType::UFO ? RandomEventType::UFO : RandomEventType::None;
}

// Changes the flag and tells its listeners; belt speed, bar and duration stay as they are.
void RandomEventsManager::SetAnomalyActive(bool active) { SetAnomalyFlag(active); }

void RandomEventsManager::SetAnomalyFlag(bool active) {
  // Without a change nothing is raised, so the end of a frenzy, whose anomaly flag was not set,
  // sends no false.
  if (anomalyActive_ == active) return;
  anomalyActive_ = active;
  OnAnomalyStatusChanged.Raise(active);
}

void RandomEventsManager::SetQuestListVisible(bool visible) { SetObjectActive(QuestList.get(), visible); }

void RandomEventsManager::SetBarVisible(bool visible) { SetObjectActive(progressBar.gameObject(), visible); }

void RandomEventsManager::describe(engine::Fields& f) {
  // Binds the scene set-up and the check interval; the chance, the countdowns and the active event
  // are not listed.
  f("progressBar", progressBar)("EventButton", EventButton)("AnomalyButtonImage", AnomalyButtonImage)(
      "AnomalyButtonText", AnomalyButtonText)("AnomalyButtonBackground", AnomalyButtonBackground)(
      "AnomalyIcon", AnomalyIcon)("BugFrenzyIcon", BugFrenzyIcon)(
      "AnomalyDisappearanceProgressbar", AnomalyDisappearanceProgressbar)("QuestList", QuestList)(
      "normalConveyorSpeed", normalConveyorSpeed)("boostedConveyorSpeed", boostedConveyorSpeed)(
      "UFOSpawnPoints", UFOSpawnPoints)("UfoPrefab", UfoPrefab)("RandomEventCheckInterval", RandomEventCheckInterval);
}

}  // namespace korvel
