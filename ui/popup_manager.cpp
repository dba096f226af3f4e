/*
 * Takes popup requests as variant records, puts the open popup away, fills and activates the
 * requested one, and announces it through OnPopupShow. Most handlers follow one path: BeginShow,
 * which refuses during a launch and otherwise closes, then the popup's own data, then ShowPopup
 * for menus, backdrop, sound and event. Close is the shared way out; it resets the state, runs the
 * OnHide hooks and may start the next queued unlock announcement through CheckQueued, which opens
 * its popup by the same ShowPopup. The fields isShowing, currentPopup, showingType_, announced_
 * and generation_ describe one open popup and have to change together. The account-restore popup
 * is tracked separately, in a bit mask.
 */
#include "ui/popup_manager.h"

#include <utility>
#include <variant>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/resource_wallet.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/input.h"
#include "engine/world/tween.h"
#include "save/savegame.h"
#include "ui/camera_link.h"
#include "ui/cheat_popup.h"
#include "ui/clickable_building.h"
#include "ui/hud_controller.h"
#include "ui/menu_controller.h"
#include "ui/popup_table.h"
#include "ui/screens.h"

namespace korvel {

namespace {
// The two focus values belong to the camera move onto a new area's dome, made after the last
// announcement is closed.
constexpr float kDomeFocusSeconds = 2.0f;
constexpr float kDomeFocusZoom = 45.0f;
constexpr float kPlanetSelectionFadeSeconds = 1.0f;
}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

void PopupManager::Awake() {
  BuildPopupLayer(*this);
  Initialize();
}

// Runs from Awake and again from each ShowPopup, so a manager that woke before the system existed
// still gets its subscriptions. The isInitialized guard keeps a second call from subscribing
// twice.
void PopupManager::Initialize() {
  if (isInitialized) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;  // tried again from the next show
  subscriptions_ +=
      system->OnBaseEnabled.Subscribe([this](BaseController* base, bool isNew) { OnBaseEnabled(base, isNew); });
  subscriptions_ += system->OnFirstProductionBuildingBought.Subscribe(
      [this](const std::string& baseId) { OnFirstProductionBuildingBought(baseId); });
  // Closing with skipQueue false also lets announcements that were queued during loading start
  // now.
  subscriptions_ += system->OnPlanetLoaded.Subscribe([this](bool isStartupPlanet) {
    if (isStartupPlanet) Close(false);
  });
  // Set before Close, because Close may open a queued announcement, whose ShowPopup calls
  // Initialize again; the flag ends that inner call at once.
  isInitialized = true;
  Close(false);
}

// With no system or no HUD there is no countdown to respect, so the answer is false and popups may
// open.
bool PopupManager::LaunchInProgress() const {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return false;
  IHUDController* hud = system->HUD.get();
  return hud != nullptr && hud->IsRocketLaunchInProgress();
}

// Null when the system or the HUD is absent; PlayFx then stays silent.
engine::AudioSource* PopupManager::HudAudio() const {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr ? hud->HudAudioSource() : nullptr;
}

void PopupManager::PlayFx(const std::string& clip) const {
  if (clip.empty()) return;
  if (engine::AudioSource* audio = HudAudio()) audio->PlayOneShot(clip);
}

// The modal popup wins over one that stands apart. With the shop open above account restore this
// gives Shop, and GameRestore only once the shop is closed.
PopupType PopupManager::GetCurrentPopup() const {
  if (currentPopup != PopupType::None) return currentPopup;
  for (const PopupRow& row : PopupTable()) {
    if (row.standsApart && ApartShowing(row.type)) return row.type;
  }
  return PopupType::None;
}

// ---- the common steps -------------------------------------------------------------------------

bool PopupManager::BeginShow() {
  // A refusal comes before Close, so a request made during the launch leaves the screen as it was.
  if (LaunchInProgress()) return false;
  // The queue is skipped here; otherwise an announcement could open in the gap and the requested
  // popup would come up on top of it. Close also runs the OnHide hook of the popup about to open,
  // so handlers hand over new data only after BeginShow.
  Close(true);
  return true;
}

void PopupManager::Activate(engine::Component* popup) {
  if (popup != nullptr) popup->gameObject()->SetActive(true);
}

// The common tail of opening. It neither closes the previous popup nor activates the new object;
// the caller has done both.
void PopupManager::ShowPopup(PopupType popupType) {
  Initialize();
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    if (IMenuController* menus = system->Menus.get()) menus->CloseAll(false);
  }
  if (engine::GameObject* plane = DarkPlane.get()) plane->SetActive(true);
  isShowing = true;
  PlayFx(ShowPopupFX);
  // Remembers this opening's number. If it is 8 and a subscriber closes the popup, Close makes it
  // 9, the comparison after the event fails, and currentPopup keeps the None that Close wrote.
  const uint64_t opened = ++generation_;
  showingType_ = popupType;
  // Set before the event is raised, so a close from inside a subscriber still sends the matching
  // OnPopupHide.
  announced_ = true;
  // Subscribers still read None from GetCurrentPopup.
  OnPopupShow.Raise(popupType);
  // A subscriber that closed the popup again leaves it closed.
  if (generation_ == opened) currentPopup = popupType;
}

void PopupManager::DeactivateAll() {
  for (const PopupRow& row : PopupTable()) {
    // Popups standing apart have their own hide request and must survive a general close.
    if (row.standsApart) continue;
    if (PopupController* p = row.popup(*this)) p->gameObject()->SetActive(false);
  }
}

// The enum value is the bit position, so a type that stands apart needs a value from 0 to 63.
bool PopupManager::ApartShowing(PopupType type) const { return ((apartShowing_ >> static_cast<int>(type)) & 1u) != 0; }

void PopupManager::SetApartShowing(PopupType type, bool showing) {
  // For a type with value 5 the bit is 32: showing turns a mask of 0 into 32, and hiding turns 32
  // back into 0 without touching other bits. The 64-bit one matters, as a plain int could not be
  // shifted through the whole mask.
  const uint64_t bit = uint64_t{1} << static_cast<int>(type);
  apartShowing_ = showing ? apartShowing_ | bit : apartShowing_ & ~bit;
}

// Also runs when nothing is open: sound, callback and OnPopupHide are then left out, but the
// objects are still deactivated and the OnHide hooks still run.
void PopupManager::Close(bool skipQueue) {
  // A chosen planet's loading view stays on screen while the old planet goes (its removal closes
  // the interface); it closes every popup itself once the new scene has nearly loaded.
  if (currentPopup == PopupType::PlanetSelection) {
    const PlanetSelectionPopupController* selection = PlanetSelectionPopup.get();
    if (selection != nullptr && selection->IsLoading()) return;
  }
  if (engine::GameObject* plane = DarkPlane.get()) plane->SetActive(false);
  // The old state is copied before the reset, because the sound, the callback and OnPopupHide
  // further down depend on what was open.
  const bool wasShowing = isShowing;
  const PopupType was = showingType_;
  const bool wasAnnounced = announced_;
  currentPopup = PopupType::None;
  showingType_ = PopupType::None;
  announced_ = false;
  // Tells a ShowPopup that is still raising OnPopupShow that its popup is gone.
  ++generation_;
  if (wasShowing) {
    PlayFx(HidePopupFX);
    // Both are needed: the callback is stored when an area unlocks, but becomes ready only with
    // the last queued announcement. It runs whatever skipQueue says.
    if (AfterQueueCallback && QueueCallbackReady) {
      // Moved out and cleared before the call, so a close made from within the callback cannot run
      // it a second time.
      auto callback = std::move(AfterQueueCallback);
      AfterQueueCallback = nullptr;
      QueueCallbackReady = false;
      callback();
    }
  }
  isShowing = false;
  noInternetShowing_ = false;
  DeactivateAll();
  if (wasShowing && wasAnnounced) OnPopupHide.Raise(was);
  // The hooks may open a menu or a popup; everything is put away by now, so what they open stays.
  for (const PopupRow& row : PopupTable()) {
    if (PopupController* p = row.popup(*this)) p->OnHide();
  }
  // Comes last, so a popup opened by a hook goes first: isShowing is true again and CheckQueued
  // leaves the queue for the next close.
  if (!skipQueue) CheckQueued();
}

// ---- requests ----------------------------------------------------------------------------------

void PopupManager::Request(const PopupRequest& request) {
  // The record's type selects the Handle overload. A new request type needs its own overload,
  // since std::visit must compile for every alternative.
  std::visit([this](const auto& r) { Handle(r); }, request);
}

void PopupManager::Handle(const CloseAllRequest& r) { Close(r.skipQueue); }

void PopupManager::Handle(const CheatRequest&) {
  // Only debug users reach the debug popup, whatever asked for it.
  if (!CheatPopupController::IsDebugUser()) return;
  if (!BeginShow()) return;
  Activate(CheatPopup.get());
  ShowPopup(PopupType::Cheat);
}

void PopupManager::Handle(const SettingsRequest&) {
  if (!BeginShow()) return;
  Activate(SettingsPopup.get());
  ShowPopup(PopupType::Settings);
}

void PopupManager::Handle(const OfflineProductionRequest& r) {
  if (!BeginShow()) return;
  // Duration and amounts are in place before the object becomes active and before OnPopupShow is
  // raised.
  if (OfflineProductionPopupController* p = OfflineProductionPopup.get()) {
    p->SetOfflineDuration(r.duration);
    p->SetValues(r.amounts, this);
  }
  Activate(OfflineProductionPopup.get());
  ShowPopup(PopupType::OfflineProduction);
}

void PopupManager::Handle(const DroneRewardsRequest& r) {
  if (!BeginShow()) return;
  Activate(DroneRewardsPopup.get());
  ShowPopup(PopupType::DroneRewards);
  // Filled after ShowPopup, so OnPopupShow subscribers run before the popup has its reward. The
  // hangar goes along for the popup's OnHide.
  if (DroneRewardsPopupController* p = DroneRewardsPopup.get()) p->SetValues(r.reward, this, r.droneHangarModel);
}

void PopupManager::Handle(const AnomalyRequest& r) {
  if (!BeginShow()) return;
  Activate(AnomalyPopup.get());
  if (AnomalyPopupController* p = AnomalyPopup.get()) p->OnShow(r.rtype);
  ShowPopup(PopupType::Anomaly);
}

void PopupManager::Handle(const RecipeRequest& r) {
  if (!BeginShow()) return;
  Activate(RecipePopup.get());
  if (ChooseRecipePopupController* p = RecipePopup.get()) p->Init(r.buildingModel);
  ShowPopup(PopupType::Recipe);
}

void PopupManager::Handle(const ArtifactRequest& r) {
  if (!BeginShow()) return;
  Activate(ArtifactPopup.get());
  if (ArtifactPopupController* p = ArtifactPopup.get()) {
    p->OnShow(r.domeModel, r.artifactId, r.artifactRarity, r.artifactColor, r.isEquipped);
  }
  ShowPopup(PopupType::Artifact);
}

void PopupManager::Handle(const ShopRequest&) {
  if (!BeginShow()) return;
  Activate(ShopPopup.get());
  ShowPopup(PopupType::Shop);
}

void PopupManager::Handle(const ArtifactBoughtRequest& r) {
  if (!BeginShow()) return;
  Activate(ArtifactBoughtPopup.get());
  ShowPopup(PopupType::ArtifactBought);
  if (ArtifactBoughtPopupController* p = ArtifactBoughtPopup.get()) {
    p->OnShow(r.artifact, r.rarity, r.color, r.mission, r.showAgainCounter);
  }
}

void PopupManager::Handle(const NoInternetRequest& r) {
  if (LaunchInProgress()) return;
  // Showing repeats the BeginShow steps by hand, because the launch check above applies to hiding
  // as well.
  if (r.visible) {
    Close(true);
    Activate(NoInternetPopup.get());
    if (NoInternetPopupController* p = NoInternetPopup.get()) p->OnShow(r.tryAgainTime);
    // Has to follow Close, which clears the flag, and precede ShowPopup, so that subscribers read
    // true and a close from one of them leaves it false.
    noInternetShowing_ = true;
    ShowPopup(PopupType::NoInternet);
  } else if (noInternetShowing_) {
    // Reached only while this popup is the open one; a hide request therefore never closes some
    // other popup.
    engine::Log::Info("No-internet popup closed: an upload went through");
    noInternetShowing_ = false;
    Close(false);
  }
}

void PopupManager::Handle(const WatchAdRequest&) {
  if (!BeginShow()) return;
  Activate(WatchAdPopup.get());
  if (WatchAdPopupController* p = WatchAdPopup.get()) p->OnShow();
  ShowPopup(PopupType::WatchAd);
}

void PopupManager::Handle(const FastForwardRequest& r) {
  if (!BeginShow()) return;
  Activate(FastForwardPopup.get());
  if (FastForwardPopupController* p = FastForwardPopup.get()) p->OnShow(r.resources);
  ShowPopup(PopupType::FastForward);
}

void PopupManager::Handle(const BuyBuildingRequest& r) {
  // The pointers are tested before BeginShow, so an incomplete request does not close the popup
  // that is open.
  if (r.homeBase == nullptr || r.definition == nullptr || !BeginShow()) return;
  Activate(BuyBuildingPopup.get());
  if (BuyBuildingPopupController* p = BuyBuildingPopup.get())
    p->Init(*r.definition, r.buildingSpotIndex, r.isUnlocked, r.homeBase);
  ShowPopup(PopupType::BuyBuilding);
}

void PopupManager::Handle(const DomeRequest& r) {
  if (!BeginShow()) return;
  Activate(DomePopup.get());
  if (DomePopupController* p = DomePopup.get()) p->SetBuildingModel(r.model);
  ShowPopup(PopupType::Dome);
}

// Only notes the dome; Update opens it once no popup is in the way. There is a single slot, so a
// later request replaces an earlier one.
void PopupManager::Handle(const DomeNextFrameRequest& r) {
  if (LaunchInProgress()) return;
  showNextFrameModel = r.model;
  shouldOpenNextFrame = true;
}

void PopupManager::Handle(const ServerMessageRequest& r) {
  // As with buying a building, a null message is turned away before anything is closed.
  if (r.message == nullptr || !BeginShow()) return;
  Activate(ServerMessagePopup.get());
  if (ServerMessagePopupController* p = ServerMessagePopup.get()) p->OnShow(*r.message);
  ShowPopup(PopupType::ServerMessage);
}

void PopupManager::Handle(const Planet3Request&) {
  if (!BeginShow()) return;
  Activate(Planet3Popup.get());
  if (Planet3PopupController* p = Planet3Popup.get()) p->OnShow(this);
  ShowPopup(PopupType::Planet3);
}

// Goes around BeginShow because this popup has to open while the launch is still in progress. It
// also goes around ShowPopup, so there is no backdrop, opening sound or closing of menus, and the
// state fields are set here by hand.
void PopupManager::Handle(const PlanetSelectionRequest&) {
  isShowing = true;
  if (KorvelSystem* system = KorvelSystem::Instance()) system->SkipOfflineProduction = true;
  // If this runs inside another popup's OnPopupShow, the changed number keeps that ShowPopup from
  // overwriting currentPopup afterwards.
  ++generation_;
  currentPopup = showingType_ = PopupType::PlanetSelection;
  // Opened without OnPopupShow; its closing still tells that a popup went away.
  announced_ = true;
  PlanetSelectionPopupController* p = PlanetSelectionPopup.get();
  if (p == nullptr) return;
  engine::CanvasGroup* group = p->AlphaCanvasGroup.get();
  // Made transparent before activation, so the view does not flash at full opacity before the fade
  // begins.
  if (group != nullptr) group->SetAlpha(0.0f);
  p->gameObject()->SetActive(true);
  if (group != nullptr) engine::Tween::Alpha(group, 1.0f, kPlanetSelectionFadeSeconds);
  p->OnShow();
}

void PopupManager::Handle(const AccountRestoreRequest& r) {
  if (LaunchInProgress()) return;
  // Uses the queue, so an unlock announcement may open together with the restore popup; the two
  // are tracked independently.
  Close(false);
  GameServicesAccountRestorePopupController* p = AccountRestorePopup.get();
  if (p != nullptr) {
    p->gameObject()->SetActive(true);
    p->OnShow(r.gpId, r.lastSaved, r.lastPlanet, r.credentials);
  }
  PlayFx(ShowPopupFX);
  // Read before the bit is set, otherwise a first showing could not be told from a repeat.
  const bool wasShowing = ApartShowing(PopupType::GameRestore);
  SetApartShowing(PopupType::GameRestore, true);
  if (HUDController* hud = HUDController::Instance()) hud->HideGPConnectSettingsButtonBadge();
  // Shown a second time it is still one open popup: one show, one hide.
  if (!wasShowing) OnPopupShow.Raise(PopupType::GameRestore);
}

void PopupManager::Handle(const HideAccountRestoreRequest&) {
  if (GameServicesAccountRestorePopupController* p = AccountRestorePopup.get()) p->gameObject()->SetActive(false);
  if (!ApartShowing(PopupType::GameRestore)) return;
  // Cleared before the event, so subscribers already see the popup as closed. A hide request with
  // the bit unset ends above and raises nothing.
  SetApartShowing(PopupType::GameRestore, false);
  OnPopupHide.Raise(PopupType::GameRestore);
}

// ---- back key and the next-frame dome ---------------------------------------------------------

void PopupManager::OnBackKey() {
  // Looks at currentPopup rather than GetCurrentPopup, so an account-restore popup open by itself
  // counts as None and the back key leaves it alone.
  switch (currentPopup) {
    case PopupType::None:
    case PopupType::NoInternet:
      return;
    case PopupType::PlanetSelection:
      // The launch waits on screen for a planet to be chosen; back must not strand it.
      if (LaunchInProgress()) return;
      // Does nothing once a chosen planet is loading, as Close returns early then.
      Close(false);
      return;
    case PopupType::OfflineProduction:
      // Popups with gains close through their own method, so that back credits the gains as
      // collecting does; a plain Close would skip that. Without a controller the plain Close below
      // is used.
      if (OfflineProductionPopupController* p = OfflineProductionPopup.get()) {
        p->SaveAndClose();
        return;
      }
      break;
    case PopupType::DroneRewards:
      if (DroneRewardsPopupController* p = DroneRewardsPopup.get()) {
        p->SaveAndClose();
        return;
      }
      break;
    case PopupType::FastForward:
      if (FastForwardPopupController* p = FastForwardPopup.get()) {
        p->OnCloseButton();
        return;
      }
      break;
    default:
      break;
  }
  Close(false);
}

void PopupManager::Update() {
  // Handled first, so a dome asked for by the closing popup's OnHide can open in this same Update,
  // unless an announcement took the place.
  if (engine::Input::backKeyReleased()) OnBackKey();
  // While a popup or the launch is in the way the flag stays set, and the test is repeated on each
  // Update.
  if (shouldOpenNextFrame && !LaunchInProgress() && currentPopup == PopupType::None) {
    // Flag and model are cleared before the popup is shown, so a new request made during the
    // showing is not wiped out.
    shouldOpenNextFrame = false;
    BuildingModel* model = showNextFrameModel.get();
    showNextFrameModel = nullptr;
    if (model == nullptr) return;
    ShowDomePopup(model);
    if (ClickableBuilding* clickable = ClickableOf(model)) clickable->FocusOnThis();
  }
}

// ---- unlock announcements ---------------------------------------------------------------------

void PopupManager::OnBaseEnabled(BaseController* enabledBase, bool isNewlyEnabled) {
  if (!isNewlyEnabled || enabledBase == nullptr) return;
  std::vector<ResourceType> resources;
  std::vector<RecipeId> recipes;
  if (ContentManager* content = ContentManager::Instance()) {
    for (const UnlockDefinition& u : content->GetUnlocks()) {
      if (u.UnlockType != ProgressUnlockType::Base || u.BaseId.value_or("") != enabledBase->BaseID) continue;
      if (u.UnlockedResources)
        resources.insert(resources.end(), u.UnlockedResources->begin(), u.UnlockedResources->end());
      if (u.UnlockedRecipes) {
        recipes.insert(recipes.end(), u.UnlockedRecipes->begin(), u.UnlockedRecipes->end());
        if (!Savegame::IsTutorialStepSolved(TutorialStepId::T12_ChangeRecipe01)) {
          Savegame::AddCustomEvent(TutorialEventId::FirstRecipesUnlocked);
        }
      }
    }
  }
  QueueableAttributes area;
  area.QType = QueueablePopupType::AreaUnlocked;
  area.UnlockedBase = enabledBase;
  queue_.push_back(std::move(area));
  if (!resources.empty()) {
    QueueableAttributes a;
    a.QType = QueueablePopupType::ResourcesUnlocked;
    a.UnlockedResources = std::move(resources);
    queue_.push_back(std::move(a));
  }
  if (!recipes.empty()) {
    QueueableAttributes a;
    a.QType = QueueablePopupType::RecipesUnlocked;
    a.UnlockedRecipes = std::move(recipes);
    queue_.push_back(std::move(a));
  }
  if (BuildingModel* dome = enabledBase->GetDomeModel()) {
    // The callback may run much later, after several popups, so it holds a Ref and checks it again
    // instead of keeping the raw pointer.
    engine::Ref<BuildingModel> domeRef(dome);
    // One slot only: a second base enabled before the callback has run replaces the first dome. It
    // has to be stored before CheckQueued, which looks for it when it takes the last entry.
    AfterQueueCallback = [domeRef] {
      if (BuildingModel* d = domeRef.get()) {
        ui::FocusOnObject(d->transform()->position(), kDomeFocusSeconds, false, kDomeFocusZoom, false, nullptr);
      }
    };
  }
  CheckQueued();
}

// Unlike the area unlocks, nothing is merged: an entry holds one destination, so two matching
// definitions give two popups in turn.
void PopupManager::OnFirstProductionBuildingBought(const std::string& baseId) {
  if (ContentManager* content = ContentManager::Instance()) {
    for (const UnlockDefinition& u : content->GetUnlocks()) {
      if (u.UnlockType != ProgressUnlockType::FirstBuilding || u.BaseId.value_or("") != baseId ||
          !u.UnlockedDroneDestination) {
        continue;
      }
      QueueableAttributes a;
      a.QType = QueueablePopupType::DroneDestinationUnlocked;
      a.UnlockedDroneDestination = u.UnlockedDroneDestination;
      queue_.push_back(std::move(a));
    }
  }
  CheckQueued();
}

void PopupManager::CheckQueued() {
  // Announcements wait out an open popup and the launch countdown; none is dropped.
  if (isShowing || queue_.empty() || LaunchInProgress()) return;
  // Taken before the pop, so 1 means that this entry is the last.
  const size_t length = queue_.size();
  // Moved out of the queue first, so the entry stays valid whatever the hooks and subscribers
  // below do to the queue.
  QueueableAttributes entry = std::move(queue_.front());
  queue_.pop_front();
  // Must skip the queue; Close(false) would come back here and take the next entry before this one
  // is shown.
  Close(true);
  if (entry.QType == QueueablePopupType::AreaUnlocked) {
    if (NewAreaPopupController* p = AreaUnlockPopup.get()) p->OnShow(entry.UnlockedBase.get());
    Activate(AreaUnlockPopup.get());
    ShowPopup(PopupType::AreaUnlock);
  } else {
    // The three other kinds share one popup. OnBaseEnabled and OnFirstProductionBuildingBought
    // fill just one of the three values, and the rest arrive empty.
    if (UnlockPopupController* p = UnlockedPopup.get()) {
      p->OnShow(entry.UnlockedResources, entry.UnlockedRecipes, entry.UnlockedDroneDestination);
    }
    Activate(UnlockedPopup.get());
    ShowPopup(PopupType::Unlocked);
  }
  // With an area and its resources queued, the area is taken at length 2 and nothing is marked.
  // Closing it takes the resources at length 1 and marks the callback ready, so closing that
  // second popup moves the camera to the dome.
  if (length == 1 && AfterQueueCallback) QueueCallbackReady = true;
}

void PopupManager::describe(engine::Fields& f) {
  f("DarkPlane", DarkPlane)("ShowPopupFX", ShowPopupFX)("HidePopupFX", HidePopupFX);
  // Each table row registers its own popup field under the row's name, so a popup added to the
  // table needs no line here.
  for (const PopupRow& row : PopupTable()) row.describe(f, *this, row.name);
}

}  // namespace korvel
