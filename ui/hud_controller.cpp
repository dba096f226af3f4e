/*
 * Turns events from the save, the central system and the network layer into what the heads-up
 * display shows, and forwards button taps to the popups, the menus or a building's own tap. Awake
 * builds the screen and hides it, Start sets the first visibility and subscribes the handlers, and
 * OnPlanetLoaded shows the groups, refreshes them and starts the polling routines. From then on
 * Update does the per-frame work: pause overlay, first badge count, frame rate, top bar and
 * countdown. Badge methods recount from their source on each call, so extra calls do no harm
 * beyond the work. The two endless loops are guarded by flags, since planets load repeatedly.
 */
#include "ui/hud_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "buildings/oil_tank.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/data/json.h"
#include "events/artifact_rules.h"
#include "events/premium_collectable_controller.h"
#include "progress/quest_tracker.h"
#include "save/savegame.h"
#include "services/free_gems.h"
#include "services/game_services_manager.h"
#include "shop/shop_manager.h"
#include "ui/cheat_popup.h"
#include "ui/clickable_building.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/quest_list.h"
#include "ui/quest_menu.h"
#include "ui/screens.h"
#include "ui/small_widgets.h"
#include "ui/sound_fx.h"
#include "ui/tutorial_display.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

// The central system holds the popups by interface, so the cast recovers the concrete manager.
// Null when the system is absent or holds another type; callers check and then do nothing.
PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
}

MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr;
}

// This helper and the two below accept an empty ref, so a scene that lacks a widget loses only
// that widget and callers need no checks of their own.
void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
  if (engine::GameObject* g = o.get()) g->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& t, const std::string& text) {
  if (engine::Text* x = t.get()) x->SetText(text);
}

// Reads the object's own flag, not its visibility in the hierarchy: a button left on under a
// hidden group still counts as active. The notification sounds depend on this to tell a new button
// from one already on.
bool IsActive(const engine::Ref<engine::GameObject>& o) {
  engine::GameObject* g = o.get();
  return g != nullptr && g->activeSelf();
}

// The three floats are waits in seconds; the two indexes below are keys into the save's
// PlayDurations.
constexpr float kLiftoffStep = 0.1f;
constexpr float kAdBoostPoll = 0.5f;
constexpr float kToastGap = 0.5f;
constexpr int kPlanet2Index = 1;
constexpr int kPlanet3Index = 2;

}  // namespace

// Looks the colours up on first use and again whenever the ref is empty. Can still return null, so
// each caller checks before colouring.
ColorManager* HUDController::Colors() {
  if (!colors_) colors_ = ui::FindColors();
  return colors_.get();
}

// The part of the HUD that hides during a launch and returns with a planet load. EnergyGO is not
// in it, because its visibility also depends on the planet's energy system; callers set it
// separately.
void HUDController::SetGroupsActive(bool active) {
  SetActive(MainButtons, active);
  SetActive(NotificationButtons, active);
  if (ResourceDisplay* line = TopHUDResouceLineRef.get()) line->gameObject()->SetActive(active);
  SetActive(Minimap, active);
  SetActive(TutorialDisplay, active);
  SetActive(BoostControl, active);
  SetActive(QuestList, active);
  SetActive(SettingsButton, active);
}

// The screen must be built before the groups are hidden, since the builder fills the refs that
// SetGroupsActive switches. The planet-load handler registered here is what brings the groups
// back.
void HUDController::Awake() {
  ClaimInstance(engine::SecondCopy::KeepsFirst);
  BuildHudScreen(*this);
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    subscriptions_ += system->OnPlanetLoaded.Subscribe([this](bool s) { OnPlanetLoaded(s); });
  }
  SetGroupsActive(false);
}

void HUDController::Start() {
  // The tutorial's claim step points at the quest button until the quest menu opens.
  if (engine::GameObject* quest = QuestButton.get()) QuestMenuController::RegisterClaimTarget(quest);
  // Badges and optional buttons start hidden; the checks and events that own them turn them on
  // when there is something to show.
  SetActive(BaseBuildingBadge, false);
  SetActive(DomeBadge, false);
  SetActive(DomeFuseBadge, false);
  SetActive(QuestBadge, false);
  SetActive(ShopBadge, false);
  SetActive(UpgradeBadge, false);
  SetActive(OilTankFullButton, false);
  if (engine::Text* t = SpacecraftCountdown.get()) t->gameObject()->SetActive(false);
  SetActive(ServerMessageButton, false);
  SetActive(PlanetButton, false);
  if (engine::Text* t = SavingIndicator.get()) t->gameObject()->SetActive(false);
  if (engine::Text* t = FPSText.get()) t->gameObject()->SetActive(false);
  if (engine::Text* t = AdBoostIndicator.get()) t->gameObject()->SetActive(false);
  if (!DroneRewardButton || !IsActive(DroneRewardButton)) SetActive(DroneRewardButton, false);

  subscriptions_ += PremiumCollectableController::OnGemCollected.Subscribe(
      [this](engine::GameObject* gem) { ShowGemFeedback(FloatingButtonParent.get(), gem); });
  // The energy text is read one frame later, so that it includes what the purchase still changes
  // during this frame. The quest badge is recounted at once.
  subscriptions_ += Savegame::OnBuildingBought.Subscribe([this](const std::string&, BuildingId, int, int) {
    UpdateQuestBadge();
    StartRoutine(EnergyNextFrame());
  });
  subscriptions_ +=
      Savegame::OnRobotArmBought.Subscribe([this](const std::string&, BuildingId, int) { UpdateQuestBadge(); });
  subscriptions_ += Savegame::OnUpgradeBought.Subscribe([this](BuildingId, int) { UpdateQuestBadge(); });
  subscriptions_ += Savegame::OnQuestClaimed.Subscribe([this](QuestId) { UpdateQuestBadge(); });
  subscriptions_ += Savegame::OnDroneMissionStarted.Subscribe([this] { UpdateQuestBadge(); });
  subscriptions_ += Savegame::OnUFOCaught.Subscribe([this] { UpdateQuestBadge(); });
  subscriptions_ += Savegame::OnBugCaught.Subscribe([this](auto) { UpdateQuestBadge(); });
  // Unlike a building purchase, an energy upgrade rewrites the energy text immediately.
  subscriptions_ += Savegame::OnEnergyUpgradeBought.Subscribe([this](BuildingModel*, int) {
    UpdateEnergy();
    UpdateQuestBadge();
  });
  subscriptions_ += Savegame::OnArtifactInventoryChanged.Subscribe([this] { UpdateDomeBadge(); });
  // The tracker is looked up only here; if none exists when Start runs, the quest badge relies on
  // the other triggers.
  if (QuestTracker* tracker = QuestTracker::Find()) {
    subscriptions_ += tracker->OnTrackedQuestsChanged.Subscribe([this] { UpdateQuestBadge(); });
  }
  // The handler checks the save again instead of trusting the event, and only ever turns the
  // button on. Hiding it for a locked shop is done in OnPlanetLoaded.
  subscriptions_ += Savegame::OnShopEnabled.Subscribe([this] {
    if (Savegame::Data.Shop && Savegame::Data.Shop->IsUnlocked) {
      if (KorvelStandardButton* b = ShopButton.get()) b->SetActive(true);
    }
    UpdateShopBadge();
  });
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    subscriptions_ += system->OnActiveBaseChanged.Subscribe([this](BaseController* b) { UpdateActiveBaseButton(b); });
    // The base that was enabled need not be the active one, so the label is refreshed from the
    // active base and the event's argument is ignored.
    subscriptions_ += system->OnBaseEnabled.Subscribe([this](BaseController*, bool) {
      if (KorvelSystem* s = KorvelSystem::Instance()) UpdateActiveBaseButton(s->GetActiveBaseController());
      UpdateEnergy();
    });
    // Writing the time at once avoids showing an old text until the next poll of AdBoostLoop.
    subscriptions_ += system->OnAdBoostStatusChanged.Subscribe([this](bool on) {
      if (engine::Text* t = AdBoostIndicator.get()) t->gameObject()->SetActive(on);
      if (on) UpdateAdBoostIndicator();
    });
  }
  subscriptions_ += NetworkManager::OnSavingIndicator.Subscribe([this](const SavingIndicatorState& s) {
    engine::Text* t = SavingIndicator.get();
    if (t == nullptr) return;
    t->gameObject()->SetActive(s.visible);
    t->SetText(s.text);
    // Two colours only: any state other than SemiWarningOrange gets the OverchargeFuelBar colour.
    // Without a colour manager the text keeps its last colour.
    if (ColorManager* c = Colors()) {
      t->SetColor(s.color == SavingIndicatorColor::SemiWarningOrange ? c->SemiWarningOrange : c->OverchargeFuelBar);
    }
  });
}

void HUDController::OnDestroy() {
  // Dropping the tokens first means no event handler held in the bag can run on a HUD that has
  // given up its instance.
  subscriptions_ = {};
  ReleaseInstance();
}

// Runs on every planet load, so each step must stand being repeated: the widgets are simply set
// again, and each long-running routine is started behind a flag. The startup flag limits the shop
// loop and the game-services wait to the first planet of a session start.
void HUDController::OnPlanetLoaded(bool isStartupPlanet) {
  NetworkManager* net = NetworkManager::Instance();
  const LoginDTO* login = net != nullptr ? net->GetLoginResponse() : nullptr;
  // Without a login reply or a user, cheating is off and the frame rate stays hidden.
  allowCheating_ = login != nullptr && login->user && login->user->debugMode;
  if (engine::Text* fps = FPSText.get()) fps->gameObject()->SetActive(allowCheating_);
  {
    KorvelSystem* central = KorvelSystem::Instance();
    auto* popups = central != nullptr ? dynamic_cast<PopupManager*>(central->Popups.component()) : nullptr;
    CheatPopupController::UpdateDebugOverlay(transform(), popups);
  }

  // Groups come back before the refreshes below, so the single buttons and badges get their final
  // state after their groups are shown.
  SetGroupsActive(true);
  if (ResourceDisplay* line = TopHUDResouceLineRef.get()) line->RequestDisplayUpdate();
  KorvelSystem* system = KorvelSystem::Instance();
  // A planet whose energy system is None hides the energy display; its text is still updated.
  const bool hasEnergy = system != nullptr && system->GetActiveEnergySystem() != EnergyUsageType::None;
  SetActive(EnergyGO, hasEnergy);
  UpdateEnergy();
  if (OnScreenQuestController* list = QuestList ? QuestList->GetComponent<OnScreenQuestController>() : nullptr) {
    list->StartCheckRoutine();
  }
  UpdateQuestBadge();
  CheckOnDroneRewardBadge();
  CheckServerMessageButton();
  CheckPlanetButton();
  if (engine::Text* t = AdBoostIndicator.get()) t->gameObject()->SetActive(false);
  const std::string planet = system != nullptr ? system->GetCurrentPlanetID() : "";
  // The tank icon follows the planet: oil on Planet_01, ammonia on Planet_02. Any other planet
  // leaves the sprite as it was.
  if (engine::Image* icon = OilTankFullIcon.get()) {
    if (planet == "Planet_01") icon->SetSprite(std::string_view(ui::ResourceIconPath(ResourceType::Oil)));
    if (planet == "Planet_02") icon->SetSprite(std::string_view(ui::ResourceIconPath(ResourceType::Ammonia)));
  }
  // The ad boost is polled only on planets other than the first two, and only where the planet
  // allows it. The flag keeps a later load from adding a second loop, as the first never ends.
  if (planet != "Planet_01" && planet != "Planet_02" && !adBoostLoopRunning_) {
    PlanetSceneSystem* p = system != nullptr ? system->GetCurrentPlanet() : nullptr;
    if (p != nullptr && p->AdBoostPossible) StartRoutine(AdBoostLoop());
  }
  if (KorvelStandardButton* shop = ShopButton.get()) {
    if (!Savegame::Data.Shop || !Savegame::Data.Shop->IsUnlocked) shop->SetActive(false);
  }
  if (system != nullptr) UpdateActiveBaseButton(system->GetActiveBaseController());
  if (isStartupPlanet && !shopBadgeLoopRunning_) StartRoutine(ShopBadgeLoop());
  // The flag is set before the routine starts, so the wait is begun at most once per HUD.
  if (isStartupPlanet && !gameServicesBadgeWaitStarted_) {
    gameServicesBadgeWaitStarted_ = true;
    StartRoutine(GameServicesBadgeWait());
  }
  UpdateShopBadge();
}

// Waits for the login reply, then decides whether the badge shows. An empty GPID or "-" counts as
// not linked, and so does a reply without a user. A linked account, or a local player already
// signed in, hides the badge and ends the routine with no subscription.
engine::Routine HUDController::GameServicesBadgeWait() {
  co_await engine::NextFrame{};
  const LoginDTO* login = nullptr;
  for (;;) {
    // The manager and the reply are fetched again after each wait, as either may appear or change
    // meanwhile. The loop has no time limit: it tries every 0.1 seconds until a reply exists.
    NetworkManager* net = NetworkManager::Instance();
    login = net != nullptr ? net->GetLoginResponse() : nullptr;
    if (login != nullptr) break;
    co_await engine::Seconds{0.1f};
  }
  const std::string gpid = login->user ? login->user->GPID : std::string();
  if (!gpid.empty() && gpid != "-") {
    HideGPConnectSettingsButtonBadge();
    co_return;
  }
  GameServicesManager* services = GameServicesManager::Instance();
  // A sign-in that finished before the reply came has nothing left to announce.
  if (services != nullptr && services->GetLocalPlayer()) {
    HideGPConnectSettingsButtonBadge();
    co_return;
  }
  SetActive(GPConnectSettingsButtonBadge, true);
  if (services != nullptr) {
    // The token is kept in a member so the subscription outlives this routine. Status changes
    // without a user leave the badge showing.
    gameServicesStatus_ = services->OnGSStatusChanged.Subscribe([this](const GameServicesManager::LocalUser& user) {
      if (user) HideGPConnectSettingsButtonBadge();
    });
  }
}

// The number is written only when the badge shows; at 0 the old text stays behind the hidden
// badge.
void HUDController::UpdateShopBadge() {
  const int free = ShopManager::GetFreeStuffBadgeCounter();
  SetActive(ShopBadge, free > 0);
  if (free > 0) SetText(ShopBadgeAmountText, std::to_string(free));
}

// Polls once a second, so a free item that becomes available with time appears without an event.
// The loop never ends, and so the flag is never cleared.
engine::Routine HUDController::ShopBadgeLoop() {
  shopBadgeLoopRunning_ = true;
  for (;;) {
    co_await engine::Seconds{1.0f};
    UpdateShopBadge();
  }
}

// Nothing here runs before a planet is loaded, which also holds the countdown still while no
// planet is there.
void HUDController::Update() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr || !system->IsPlanetLoaded()) return;
  if (engine::GameObject* overlay = PausedOverlay.get()) {
    const bool paused = system->gameState == KorvelSystem::GameState::Paused;
    // Switches the overlay only when the state differs, not every frame.
    if (overlay->activeSelf() != paused) overlay->SetActive(paused);
  }
  // The first count waits until the main buttons are really visible, parents included. It happens
  // once; afterwards events and planet loads keep the badges current.
  if (!BadgesInitialized && MainButtons && MainButtons->activeInHierarchy()) {
    UpdateDomeBadge();
    UpdateQuestBadge();
    BadgesInitialized = true;
  }
  if (allowCheating_) {
    if (engine::Text* fps = FPSText.get()) {
      const float dt = engine::Time::unscaledDeltaTime();
      // Frames per second from one frame's time: 0.02 s gives 50, and 0.03 s gives 33 after
      // rounding. A zero frame time shows 0 instead of dividing by it.
      fps->SetText("FPS: " + std::to_string(dt > 0 ? static_cast<int>(std::lround(1.0f / dt)) : 0));
    }
  }
  FollowTopBar();
  // The text is written before the timer is reduced, so a frame shows the time it began with,
  // rounded to the nearest second: 2.6 shows as 3 and 2.4 as 2. Once the timer reaches 0 this
  // block stops running, and the liftoff text is not overwritten.
  if (countdownTimer_ > 0) {
    if (engine::Text* t = SpacecraftCountdown.get()) {
      t->SetText("T + " + KorvelUtility::FormatSecondsToTimeString(std::round(countdownTimer_), false, false));
    }
    countdownTimer_ = std::max(0.0f, countdownTimer_ - engine::Time::deltaTime());
    if (countdownTimer_ <= 0 && !liftoffStarted_) {
      liftoffStarted_ = true;
      StartRoutine(LiftoffFlash());
    }
  }
}

// Moves each item to its remembered rest place minus the bar's added height. Working from the rest
// place rather than the current one keeps repeated changes from adding up: with a rest y of -100,
// a shift of 40 gives -140, and a shift back to 0 gives exactly -100.
void HUDController::FollowTopBar() {
  const ResourceDisplay* line = TopHUDResouceLineRef.get();
  const float shift = line != nullptr ? line->AddedHeight() : 0.0f;
  // The shift starts at 0, so nothing is collected or moved until the bar first grows.
  if (shift == topBarShift_) return;
  if (belowTopBar_.empty()) {
    // Taken while the bar still has one row, so each rest place is the layout's own.
    std::vector<engine::GameObject*> below = {QuestList.get()};
    for (engine::Text* text : {SavingIndicator.get(), AdBoostIndicator.get(), SpacecraftCountdown.get()}) {
      below.push_back(text != nullptr ? text->gameObject() : nullptr);
    }
    if (engine::Transform* pause = transform()->Find("PauseButton")) below.push_back(pause->gameObject());
    auto* display = TutorialDisplay ? TutorialDisplay->GetComponent<TutorialDisplayManager>() : nullptr;
    // The tutorial display may not sit on the HUD's own object; then the one the central system
    // knows is used.
    if (KorvelSystem* system = KorvelSystem::Instance(); display == nullptr && system != nullptr) {
      display = dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component());
    }
    if (display != nullptr) below.push_back(display->HintParent.get());
    for (engine::GameObject* go : below) {
      // Only objects with a rect transform are kept. The rest place is read before the loop below
      // moves anything, and is not read again once the list is filled.
      if (engine::RectTransform* rt = engine::GetRectTransform(go))
        belowTopBar_.push_back({rt, rt->anchoredPosition()});
    }
  }
  topBarShift_ = shift;
  for (const BelowTopBar& b : belowTopBar_) {
    if (engine::RectTransform* rt = b.rect.get()) rt->SetAnchoredPosition(b.rest - glm::vec2(0, shift));
  }
}

// ---- launch countdown -------------------------------------------------------------------------

void HUDController::ShowLaunchCountdown(float time) {
  // Arms the timer that Update counts down; a negative time becomes 0. Clearing liftoffStarted_
  // lets the flash play again for a second launch. The groups hidden here are not restored by
  // HideLaunchCountdown but by the next OnPlanetLoaded.
  if (engine::Text* t = SpacecraftCountdown.get()) t->gameObject()->SetActive(true);
  countdownTimer_ = std::max(0.0f, time);
  liftoffStarted_ = false;
  SetGroupsActive(false);
  SetActive(EnergyGO, false);
}

void HUDController::HideLaunchCountdown() {
  if (engine::Text* t = SpacecraftCountdown.get()) t->gameObject()->SetActive(false);
}

// The countdown text itself is the state: a launch counts as in progress from ShowLaunchCountdown
// until HideLaunchCountdown, including the time after liftoff. A hidden parent also makes this
// false.
bool HUDController::IsRocketLaunchInProgress() const {
  const engine::Text* t = SpacecraftCountdown.get();
  return t != nullptr && t->gameObject()->activeInHierarchy();
}

// Starts pink, then changes colour six times at 0.1 s steps, gold first: gold at 0.1 s, pink at
// 0.2 s, and so on, ending pink after 0.6 s.
engine::Routine HUDController::LiftoffFlash() {
  engine::Text* t = SpacecraftCountdown.get();
  ColorManager* c = Colors();
  if (t == nullptr || c == nullptr) co_return;
  t->SetText("LIFTOFF!");
  t->SetColor(c->GemPink);
  for (int i = 0; i < 6; ++i) {
    co_await engine::Seconds{kLiftoffStep};
    // Both are fetched again after the wait, because the text or the colours may have been
    // destroyed while the routine slept.
    if ((t = SpacecraftCountdown.get()) == nullptr || (c = Colors()) == nullptr) co_return;
    t->SetColor(i % 2 == 0 ? c->UIGold : c->GemPink);
  }
}

// ---- energy and the active base ---------------------------------------------------------------

void HUDController::UpdateEnergy() {
  // Without a central system the last number stays on screen.
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr) SetText(Energy, std::to_string(system->GetAvailableEnergy()));
}

engine::Routine HUDController::EnergyNextFrame() {
  co_await engine::NextFrame{};
  UpdateEnergy();
}

// A null base leaves the button as it was. A locked base keeps its name with " (locked)" added and
// takes the disabled colour.
void HUDController::UpdateActiveBaseButton(BaseController* base) {
  if (base == nullptr) return;
  ColorManager* c = Colors();
  if (engine::Text* label = BaseBuildingButtonLabel.get()) {
    label->SetText(base->isUnlocked() ? base->BaseName : base->BaseName + " (locked)");
    if (c != nullptr) label->SetColor(base->isUnlocked() ? c->UIGold : c->DisabledButtonLabel);
  }
  // The dome button is off for the launch pad and on for every other base, locked ones included.
  if (KorvelStandardButton* dome = DomeMenuButton.get()) dome->SetActive(base->BaseID != "LAUNCH_PAD");
}

// Goes through the building's own Tap, so the button and a tap on the dome in the world lead to
// the same handling.
void HUDController::OnDomeMenuButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  BaseController* base = system != nullptr ? system->GetActiveBaseController() : nullptr;
  BuildingModel* dome = base != nullptr ? base->GetDomeModel() : nullptr;
  if (ClickableBuilding* clickable = ClickableOf(dome)) clickable->Tap();
}

// ---- badges -----------------------------------------------------------------------------------

void HUDController::UpdateQuestBadge() {
  int reached = 0;
  if (ContentManager* content = ContentManager::Instance()) {
    for (const auto& [id, quest] : content->GetActiveQuests()) {
      if (quest != nullptr && quest->CheckReached()) ++reached;
    }
  }
  SetActive(QuestBadge, reached > 0);
  if (reached > 0) SetText(QuestBadgeAmountText, std::to_string(reached));
  if (ShinyButton* shiny = ShinyQuestButton.get()) {
    if (reached > 0) {
      shiny->Shine();
    } else {
      shiny->StopShine();
    }
  }
}

// Sets two badges from one inventory: the number of artifacts not yet seen, and whether at least
// one can be fused. Empty inventory entries are skipped in both passes.
void HUDController::UpdateDomeBadge() {
  const auto& inventory = Savegame::GetArtifactInventory();
  int unseen = 0;
  for (const auto& a : inventory) {
    if (a && !a->Seen) ++unseen;
  }
  SetActive(DomeBadge, unseen > 0);
  if (unseen > 0) SetText(DomeBadgeAmountText, std::to_string(unseen));

  ContentManager* content = ContentManager::Instance();
  bool fuse = false;
  for (const auto& a : inventory) {
    // Legendary artifacts never raise the fuse badge, and neither do those the content does not
    // define.
    if (!a || a->Rarity == ArtifactRarity::Legendary) continue;
    const ArtifactDefinition* def = content != nullptr ? content->GetArtifact(a->ID) : nullptr;
    if (def == nullptr) continue;
    // An artifact is left out if any of its effects names a building the current content lacks. An
    // effect on BuildingId::None is tied to no building and passes, as does an artifact without
    // effects.
    bool fits = true;
    for (const ArtifactEffect& e : def->Effects.value_or(std::vector<ArtifactEffect>{})) {
      if (e.AffectedBuilding != BuildingId::None && content->GetBuilding(e.AffectedBuilding) == nullptr) fits = false;
    }
    if (!fits) continue;
    // The same count the dome screens show their fuse badges by.
    if (artifacts::CanFuse(a->ID, a->Rarity, false)) {
      // One fusable artifact is enough, since the badge shows a word and no count.
      fuse = true;
      break;
    }
  }
  SetActive(DomeFuseBadge, fuse);
  if (fuse) SetText(DomeFuseBadgeText, "FUSE!");
}

// Silent when either the audio source or the sound set is absent.
void HUDController::PlayNotification() {
  engine::AudioSource* audio = HudAudioSourceRef.get();
  KorvelSystem* system = KorvelSystem::Instance();
  SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
  if (audio != nullptr && sounds != nullptr) audio->PlayOneShot(sounds->Notification());
}

void HUDController::CheckOnDroneRewardBadge() {
  const auto& queue = Savegame::Data.DroneRewardQueue;
  const size_t n = queue ? queue->size() : 0;
  if (n == 0) {
    SetActive(DroneRewardButton, false);
    return;
  }
  // The sound must be decided before the button is switched on: it plays when the button goes from
  // hidden to shown, not when a second reward joins a queue that already shows.
  if (!IsActive(DroneRewardButton)) PlayNotification();
  SetActive(DroneRewardButton, true);
  SetText(DroneRewardCounter, std::to_string(n));
}

void HUDController::OnDroneRewardsButton() {
  const auto& queue = Savegame::Data.DroneRewardQueue;
  if (queue && !queue->empty()) {
    // The first reward is shown but not removed from the queue here, so the recount below still
    // includes it unless the popup call itself changed the queue.
    if (PopupManager* popups = Popups()) popups->ShowDroneRewards(queue->front(), nullptr);
  }
  CheckOnDroneRewardBadge();
}

// Remembers the tank for the tap and plays the sound only if the button was hidden. A null tank
// still shows the button, but a tap then does nothing.
void HUDController::ShowOilTankButton(OilTankMonitorController* mainTank) {
  oilTankRemembered_ = mainTank != nullptr;
  oilTank_ = static_cast<engine::Component*>(mainTank);
  if (!IsActive(OilTankFullButton)) PlayNotification();
  SetActive(OilTankFullButton, true);
}

void HUDController::HideOilTankButton() {
  oilTankRemembered_ = false;
  oilTank_ = nullptr;
  SetActive(OilTankFullButton, false);
}

void HUDController::OnOilTankFullButton() {
  if (!oilTankRemembered_) return;
  // The ref is read at tap time, so a tank destroyed since then gives null and the tap is ignored.
  engine::Component* tank = oilTank_.get();
  if (ClickableBuilding* clickable = tank != nullptr ? tank->GetComponent<ClickableBuilding>() : nullptr)
    clickable->Tap();
}

// Plays the sound on every call, even if the button already shows, unlike the drone and oil tank
// buttons.
void HUDController::ShowWatchVideoForGemsButton() {
  SetActive(WatchVideoForGemsButton, true);
  PlayNotification();
}

void HUDController::HideWatchVideoForGemsButton() { SetActive(WatchVideoForGemsButton, false); }

bool HUDController::IsWatchVideoButtonShowing() const { return IsActive(WatchVideoForGemsButton); }

void HUDController::OnWatchVideoButton() {
  // The day's allowance is checked at the tap, because it may have been used up since the button
  // appeared.
  if (AvailableGemVideosToday() <= 0) return;
  if (PopupManager* popups = Popups()) popups->ShowWatchAdPopup();
}

void HUDController::CheckServerMessageButton() {
  // Hidden first, so each early return below leaves the button off. One message shows the button
  // without a number; three show it with "3" on the badge.
  SetActive(ServerMessageButton, false);
  NetworkManager* net = NetworkManager::Instance();
  const LoginDTO* login = net != nullptr ? net->GetLoginResponse() : nullptr;
  if (login == nullptr || !login->user || !login->user->serverMessages) return;
  const size_t n = login->user->serverMessages->size();
  if (n == 0) return;
  SetActive(ServerMessageButton, true);
  SetActive(ServerMessageBadge, n > 1);
  if (n > 1) SetText(ServerMessageBadgeText, std::to_string(n));
}

void HUDController::OnServerMessageButton() {
  NetworkManager* net = NetworkManager::Instance();
  const LoginDTO* login = net != nullptr ? net->GetLoginResponse() : nullptr;
  // Repeats the checks of CheckServerMessageButton, as the login reply may have changed since the
  // button was shown. Only the first entry's message is handed on.
  if (login == nullptr || !login->user || !login->user->serverMessages || login->user->serverMessages->empty()) return;
  if (PopupManager* popups = Popups()) popups->ShowServerMessagePopup(login->user->serverMessages->begin()->second);
}

// Shows the button when PlayDurations has a non-empty entry for index 1 and none for index 2.
// Being on Planet_03, or having no durations in the save, keeps it hidden.
void HUDController::CheckPlanetButton() {
  SetActive(PlanetButton, false);
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr || system->GetCurrentPlanetID() == "Planet_03") return;
  const auto& durations = Savegame::Data.PlayDurations;
  if (!durations) return;
  auto left = [&](int index) {
    auto it = durations->find(index);
    return it != durations->end() && !it->second.empty();
  };
  if (left(kPlanet3Index)) return;
  SetActive(PlanetButton, left(kPlanet2Index));
}

void HUDController::OnPlanetButton() {
  if (PopupManager* popups = Popups()) popups->ShowPlanet3Popup();
}
void HUDController::OnShopButton() {
  if (PopupManager* popups = Popups()) popups->ShowShopPopup();
}
void HUDController::OnQuestMenuButton() {
  if (MenuController* menus = Menus()) menus->OpenQuestMenu();
}

void HUDController::HideGPConnectSettingsButtonBadge() { SetActive(GPConnectSettingsButtonBadge, false); }

// ---- ad boost and toasts ----------------------------------------------------------------------

void HUDController::UpdateAdBoostIndicator() {
  engine::Text* t = AdBoostIndicator.get();
  if (t == nullptr) return;
  // The end time comes from the save and the present from the network manager's clock, so both the
  // poll and the status event compute the remaining time afresh.
  const engine::DateTime end = Savegame::Data.AdBoostActive;
  const engine::DateTime now = NetworkManager::GetNow();
  if (!(end > now)) {
    t->gameObject()->SetActive(false);
    return;
  }
  // Rounded up, so the text does not reach zero while the boost still runs: 0.4 s left counts as 1
  // second.
  const double left = std::ceil((end - now).TotalSeconds());
  t->gameObject()->SetActive(true);
  t->SetText(KorvelUtility::FormatSecondsToTimeString(left, true, false));
}

// Keeps polling after a boost ends. UpdateAdBoostIndicator hides the text at the end and shows it
// again when a new boost is set, so the loop needs no restart.
engine::Routine HUDController::AdBoostLoop() {
  adBoostLoopRunning_ = true;
  while (true) {
    UpdateAdBoostIndicator();
    co_await engine::Seconds{kAdBoostPoll};
  }
}

void HUDController::ShowOfflineStorageNotification(const engine::OrderedMap<ResourceType, int>& values) {
  StartRoutine(ToastSequence(values));
}

engine::Routine HUDController::ToastSequence(engine::OrderedMap<ResourceType, int> values) {
  for (const auto& [type, amount] : values) {
    if (OfflineStorageNotificationPrefab.valid()) {
      engine::GameObject* toast = engine::Instantiate(OfflineStorageNotificationPrefab, transform());
      if (auto* rising =
              toast != nullptr ? toast->GetComponent<OfflineStorageToastNotificationController>() : nullptr) {
        rising->Animate(type, static_cast<double>(amount));
      } else if (toast != nullptr) {
        // A template without the toast controller still shows a plain text, such as "+ 25 "
        // followed by the resource's enum name.
        if (engine::Text* text = toast->GetComponentInChildren<engine::Text>(true)) {
          text->SetText("+ " + std::to_string(amount) + " " + std::string(engine::EnumName(type)));
        }
      }
    } else if (OfflineStorageToastNotificationController* toast = BuildStorageToast(transform())) {
      // Without a template in the scene the toast is built here; it puts itself away when done.
      toast->Animate(type, static_cast<double>(amount));
    }
    co_await engine::Seconds{kToastGap};
  }
}

// The strings are the field names and do not always match the members: "HudAudioSource" fills
// HudAudioSourceRef and "TopHUDResouceLine" fills TopHUDResouceLineRef. Their spelling must stay
// in step with the data that uses them.
void HUDController::describe(engine::Fields& f) {
  f("HudAudioSource", HudAudioSourceRef)("FPSText", FPSText)("Energy", Energy)("EnergyGO", EnergyGO)(
      "TopHUDResouceLine", TopHUDResouceLineRef)("MainButtons", MainButtons)(
      "NotificationButtons", NotificationButtons)("Minimap", Minimap)("TutorialDisplay", TutorialDisplay)(
      "BoostControl", BoostControl)("QuestList", QuestList)("SettingsButton", SettingsButton)(
      "DomeMenuButton", DomeMenuButton)("BaseBuildingButtonLabel", BaseBuildingButtonLabel)(
      "DroneRewardButton", DroneRewardButton)("DroneRewardCounter", DroneRewardCounter)(
      "OilTankFullButton", OilTankFullButton)("OilTankFullIcon", OilTankFullIcon)(
      "WatchVideoForGemsButton", WatchVideoForGemsButton)("ServerMessageButton", ServerMessageButton)(
      "PlanetButton", PlanetButton)("ShopButton", ShopButton)("QuestButton", QuestButton)(
      "BaseBuildingBadge", BaseBuildingBadge)("DomeBadge", DomeBadge)("QuestBadge", QuestBadge)(
      "UpgradeBadge", UpgradeBadge)("ShopBadge", ShopBadge)("DomeFuseBadge", DomeFuseBadge)(
      "ServerMessageBadge", ServerMessageBadge)("GPConnectSettingsButtonBadge", GPConnectSettingsButtonBadge)(
      "SpacecraftCountdown", SpacecraftCountdown)("FloatingButtonParent", FloatingButtonParent)(
      "OfflineStorageNotificationPrefab", OfflineStorageNotificationPrefab)("ShinyQuestButton", ShinyQuestButton)(
      "SavingIndicator", SavingIndicator)("AdBoostIndicator", AdBoostIndicator)("PausedOverlay", PausedOverlay);
}

// Reports what is on screen rather than what the save holds. Resources whose text is inactive are
// left out, and without a HUD no "hud" entry is added at all.
void AddHudState(engine::Json& state) {
  const HUDController* hud = HUDController::Instance();
  if (hud == nullptr) return;
  engine::Json resources = engine::Json::object();
  if (const ResourceDisplay* line = hud->TopHUDResouceLineRef.get()) {
    for (const ResourceType type : engine::EnumValues<ResourceType>()) {
      const engine::Text* text = line->TextOf(type);
      if (text != nullptr && text->isActiveAndEnabled()) resources[std::string(engine::EnumName(type))] = text->text();
    }
  }
  engine::Json h = engine::Json::object();
  h["resources"] = std::move(resources);
  h["watchVideoButton"] = hud->IsWatchVideoButtonShowing();
  const engine::Text* boost = hud->AdBoostIndicator.get();
  h["adBoost"] = boost != nullptr && boost->isActiveAndEnabled() ? engine::Json(boost->text()) : engine::Json();
  state["hud"] = std::move(h);
}

}  // namespace korvel
