#include "ui/popup_manager.h"

#include <utility>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/resource_wallet.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/input.h"
#include "engine/world/tween.h"
#include "save/savegame.h"
#include "ui/camera_link.h"
#include "ui/hud_controller.h"
#include "ui/menu_controller.h"
#include "ui/screens.h"

namespace korvel {

namespace {
constexpr float kDomeFocusSeconds = 2.0f;
constexpr float kDomeFocusZoom = 45.0f;
constexpr float kPlanetSelectionFadeSeconds = 1.0f;
}  // namespace

// ---- set-up -----------------------------------------------------------------------------------

void PopupManager::Awake() {
  BuildPopupLayer(*this);
  Initialize();
}

void PopupManager::Initialize() {
  if (isInitialized) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return;  // tried again from the next show
  subscriptions_ +=
      system->OnBaseEnabled.Subscribe([this](BaseController* base, bool isNew) { OnBaseEnabled(base, isNew); });
  subscriptions_ += system->OnFirstProductionBuildingBought.Subscribe(
      [this](const std::string& baseId) { OnFirstProductionBuildingBought(baseId); });
  subscriptions_ += system->OnPlanetLoaded.Subscribe([this](bool isStartupPlanet) {
    if (isStartupPlanet) CloseAll(false);
  });
  isInitialized = true;
  CloseAll(false);
}

bool PopupManager::LaunchInProgress() const {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr) return false;
  IHUDController* hud = system->HUD.get();
  return hud != nullptr && hud->IsRocketLaunchInProgress();
}

engine::AudioSource* PopupManager::HudAudio() const {
  KorvelSystem* system = KorvelSystem::Instance();
  IHUDController* hud = system != nullptr ? system->HUD.get() : nullptr;
  return hud != nullptr ? hud->HudAudioSource() : nullptr;
}

void PopupManager::PlayFx(const std::string& clip) const {
  if (clip.empty()) return;
  if (engine::AudioSource* audio = HudAudio()) audio->PlayOneShot(clip);
}

PopupType PopupManager::GetCurrentPopup() const {
  if (currentPopup == PopupType::None && accountRestoreShowing_) return PopupType::GameRestore;
  return currentPopup;
}

// ---- the common steps -------------------------------------------------------------------------

bool PopupManager::BeginShow() {
  if (LaunchInProgress()) return false;
  CloseAll(true);
  return true;
}

void PopupManager::Activate(engine::Component* popup) {
  if (popup != nullptr) popup->gameObject()->SetActive(true);
}

void PopupManager::ShowPopup(PopupType popupType) {
  Initialize();
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    if (IMenuController* menus = system->Menus.get()) menus->CloseAll(false);
  }
  if (engine::GameObject* plane = DarkPlane.get()) plane->SetActive(true);
  isShowing = true;
  PlayFx(ShowPopupFX);
  const uint64_t opened = ++generation_;
  showingType_ = popupType;
  announced_ = true;
  // Subscribers still read None from GetCurrentPopup.
  OnPopupShow.Raise(popupType);
  // A subscriber that closed the popup again leaves it closed.
  if (generation_ == opened) currentPopup = popupType;
}

void PopupManager::DeactivateAll() {
  engine::Component* popups[] = {
      SettingsPopup.get(),     CheatPopup.get(),          AnomalyPopup.get(),     OfflineProductionPopup.get(),
      DroneRewardsPopup.get(), RecipePopup.get(),         AreaUnlockPopup.get(),  ArtifactPopup.get(),
      ShopPopup.get(),         ArtifactBoughtPopup.get(), UnlockedPopup.get(),    NoInternetPopup.get(),
      WatchAdPopup.get(),      FastForwardPopup.get(),    BuyBuildingPopup.get(), PlanetSelectionPopup.get(),
      DomePopup.get(),         ServerMessagePopup.get(),  Planet3Popup.get()};
  for (engine::Component* p : popups) {
    if (p != nullptr) p->gameObject()->SetActive(false);
  }
}

void PopupManager::CloseAll(bool skipQueue) {
  if (engine::GameObject* plane = DarkPlane.get()) plane->SetActive(false);
  const bool wasShowing = isShowing;
  const PopupType was = showingType_;
  const bool wasAnnounced = announced_;
  currentPopup = PopupType::None;
  showingType_ = PopupType::None;
  announced_ = false;
  ++generation_;
  if (wasShowing) {
    PlayFx(HidePopupFX);
    if (AfterQueueCallback && QueueCallbackReady) {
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
  if (DroneRewardsPopupController* drone = DroneRewardsPopup.get()) drone->OnHide();
  if (ArtifactPopupController* artifact = ArtifactPopup.get()) artifact->OnHide();
  if (!skipQueue) CheckQueued();
}

// ---- show operations --------------------------------------------------------------------------

void PopupManager::ShowCheatPopup() {
  if (!BeginShow()) return;
  Activate(CheatPopup.get());
  ShowPopup(PopupType::Cheat);
}

void PopupManager::ShowSettingsPopup() {
  if (!BeginShow()) return;
  Activate(SettingsPopup.get());
  ShowPopup(PopupType::Settings);
}

void PopupManager::ShowOfflineProdPopup(const ResourceAmounts& amounts, engine::TimeSpan duration) {
  if (!BeginShow()) return;
  if (OfflineProductionPopupController* p = OfflineProductionPopup.get()) {
    p->SetOfflineDuration(duration);
    p->SetValues(amounts, this);
  }
  Activate(OfflineProductionPopup.get());
  ShowPopup(PopupType::OfflineProduction);
}

void PopupManager::ShowDroneRewards(const Savegame::DroneReward& reward, BuildingModel* droneHangarModel) {
  if (!BeginShow()) return;
  Activate(DroneRewardsPopup.get());
  ShowPopup(PopupType::DroneRewards);
  if (DroneRewardsPopupController* p = DroneRewardsPopup.get()) p->SetValues(reward, this, droneHangarModel);
}

void PopupManager::ShowAnomalyPopup(int rtype) {
  if (!BeginShow()) return;
  Activate(AnomalyPopup.get());
  if (AnomalyPopupController* p = AnomalyPopup.get()) p->OnShow(rtype);
  ShowPopup(PopupType::Anomaly);
}

void PopupManager::ShowRecipePopup(BuildingModel* buildingModel) {
  if (!BeginShow()) return;
  Activate(RecipePopup.get());
  if (ChooseRecipePopupController* p = RecipePopup.get()) p->Init(buildingModel);
  ShowPopup(PopupType::Recipe);
}

void PopupManager::ShowArtifactPopup(BuildingModel* domeModel, ArtifactId artifactId, ArtifactRarity artifactRarity,
                                     engine::Color artifactColor, bool isEquipped) {
  if (!BeginShow()) return;
  Activate(ArtifactPopup.get());
  if (ArtifactPopupController* p = ArtifactPopup.get()) {
    p->OnShow(domeModel, artifactId, artifactRarity, artifactColor, isEquipped);
  }
  ShowPopup(PopupType::Artifact);
}

void PopupManager::ShowShopPopup() {
  if (!BeginShow()) return;
  Activate(ShopPopup.get());
  ShowPopup(PopupType::Shop);
}

void PopupManager::ShowArtifactBoughtPopup(ArtifactId artifact, ArtifactRarity rarity, engine::Color color,
                                           ArtifactMissionType mission, int showAgainCounter) {
  if (!BeginShow()) return;
  Activate(ArtifactBoughtPopup.get());
  ShowPopup(PopupType::ArtifactBought);
  if (ArtifactBoughtPopupController* p = ArtifactBoughtPopup.get()) {
    p->OnShow(artifact, rarity, color, mission, showAgainCounter);
  }
}

void PopupManager::HandleNoInternetPopup(bool visible, float tryAgainTime) {
  if (LaunchInProgress()) return;
  if (visible) {
    CloseAll(true);
    Activate(NoInternetPopup.get());
    if (NoInternetPopupController* p = NoInternetPopup.get()) p->OnShow(tryAgainTime);
    noInternetShowing_ = true;
    ShowPopup(PopupType::NoInternet);
  } else if (noInternetShowing_) {
    noInternetShowing_ = false;
    CloseAll(false);
  }
}

void PopupManager::ShowWatchAdPopup() {
  if (!BeginShow()) return;
  Activate(WatchAdPopup.get());
  if (WatchAdPopupController* p = WatchAdPopup.get()) p->OnShow();
  ShowPopup(PopupType::WatchAd);
}

void PopupManager::ShowFastForwardPopup(const ResourceAmounts& resources) {
  if (!BeginShow()) return;
  Activate(FastForwardPopup.get());
  if (FastForwardPopupController* p = FastForwardPopup.get()) p->OnShow(resources);
  ShowPopup(PopupType::FastForward);
}

void PopupManager::ShowBuyBuildingController(const BuildingDefinition& def, int buildingSpotIndex, bool isUnlocked,
                                             BaseController* homeBase) {
  if (homeBase == nullptr || !BeginShow()) return;
  Activate(BuyBuildingPopup.get());
  if (BuyBuildingPopupController* p = BuyBuildingPopup.get()) p->Init(def, buildingSpotIndex, isUnlocked, homeBase);
  ShowPopup(PopupType::BuyBuilding);
}

void PopupManager::ShowDomePopup(BuildingModel* model) {
  if (!BeginShow()) return;
  Activate(DomePopup.get());
  if (DomePopupController* p = DomePopup.get()) p->SetBuildingModel(model);
  ShowPopup(PopupType::Dome);
}

void PopupManager::ShowDomePopupNextFrame(BuildingModel* model) {
  if (LaunchInProgress()) return;
  showNextFrameModel = model;
  shouldOpenNextFrame = true;
}

void PopupManager::ShowServerMessagePopup(const ServerMessage& message) {
  if (!BeginShow()) return;
  Activate(ServerMessagePopup.get());
  if (ServerMessagePopupController* p = ServerMessagePopup.get()) p->OnShow(message);
  ShowPopup(PopupType::ServerMessage);
}

void PopupManager::ShowPlanet3Popup() {
  if (!BeginShow()) return;
  Activate(Planet3Popup.get());
  if (Planet3PopupController* p = Planet3Popup.get()) p->OnShow(this);
  ShowPopup(PopupType::Planet3);
}

void PopupManager::FadeInPlanetSelection(bool) {
  isShowing = true;
  if (KorvelSystem* system = KorvelSystem::Instance()) system->SkipOfflineProduction = true;
  ++generation_;
  currentPopup = showingType_ = PopupType::PlanetSelection;
  // Opened without OnPopupShow, so its closing raises no OnPopupHide either.
  announced_ = false;
  PlanetSelectionPopupController* p = PlanetSelectionPopup.get();
  if (p == nullptr) return;
  engine::CanvasGroup* group = p->AlphaCanvasGroup.get();
  if (group != nullptr) group->SetAlpha(0.0f);
  p->gameObject()->SetActive(true);
  if (group != nullptr) engine::Tween::Alpha(group, 1.0f, kPlanetSelectionFadeSeconds);
  p->OnShow();
}

void PopupManager::ShowAccountRestorePopup(const std::string& gpId, engine::DateTime lastSaved,
                                           const std::string& lastPlanet, const std::string& credentials) {
  if (LaunchInProgress()) return;
  CloseAll(false);
  GameServicesAccountRestorePopupController* p = AccountRestorePopup.get();
  if (p != nullptr) {
    p->gameObject()->SetActive(true);
    p->OnShow(gpId, lastSaved, lastPlanet, credentials);
  }
  PlayFx(ShowPopupFX);
  const bool wasShowing = accountRestoreShowing_;
  accountRestoreShowing_ = true;
  if (HUDController* hud = HUDController::Instance()) hud->HideGPConnectSettingsButtonBadge();
  // Shown a second time it is still one open popup: one show, one hide.
  if (!wasShowing) OnPopupShow.Raise(PopupType::GameRestore);
}

void PopupManager::HideAccountRestorePopup() {
  if (GameServicesAccountRestorePopupController* p = AccountRestorePopup.get()) p->gameObject()->SetActive(false);
  if (!accountRestoreShowing_) return;
  accountRestoreShowing_ = false;
  OnPopupHide.Raise(PopupType::GameRestore);
}

// ---- back key and the next-frame dome ---------------------------------------------------------

void PopupManager::OnBackKey() {
  switch (currentPopup) {
    case PopupType::None:
    case PopupType::NoInternet:
      return;
    case PopupType::PlanetSelection:
      // The launch waits on screen for a planet to be chosen; back must not strand it.
      if (LaunchInProgress()) return;
      CloseAll(false);
      return;
    case PopupType::OfflineProduction:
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
  CloseAll(false);
}

void PopupManager::Update() {
  if (engine::Input::backKeyReleased()) OnBackKey();
  if (shouldOpenNextFrame && !LaunchInProgress() && currentPopup == PopupType::None) {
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
    engine::Ref<BuildingModel> domeRef(dome);
    AfterQueueCallback = [domeRef] {
      if (BuildingModel* d = domeRef.get()) {
        ui::FocusOnObject(d->transform()->position(), kDomeFocusSeconds, false, kDomeFocusZoom, false, nullptr);
      }
    };
  }
  CheckQueued();
}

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
  const size_t length = queue_.size();
  QueueableAttributes entry = std::move(queue_.front());
  queue_.pop_front();
  CloseAll(true);
  if (entry.QType == QueueablePopupType::AreaUnlocked) {
    if (NewAreaPopupController* p = AreaUnlockPopup.get()) p->OnShow(entry.UnlockedBase.get());
    Activate(AreaUnlockPopup.get());
    ShowPopup(PopupType::AreaUnlock);
  } else {
    if (UnlockPopupController* p = UnlockedPopup.get()) {
      p->OnShow(entry.UnlockedResources, entry.UnlockedRecipes, entry.UnlockedDroneDestination);
    }
    Activate(UnlockedPopup.get());
    ShowPopup(PopupType::Unlocked);
  }
  if (length == 1 && AfterQueueCallback) QueueCallbackReady = true;
}

void PopupManager::describe(engine::Fields& f) {
  f("DarkPlane", DarkPlane)("ShowPopupFX", ShowPopupFX)("HidePopupFX", HidePopupFX)("CheatPopup", CheatPopup)(
      "SettingsPopup", SettingsPopup)("OfflineProductionPopup", OfflineProductionPopup)(
      "DroneRewardsPopup", DroneRewardsPopup)("AnomalyPopup", AnomalyPopup)("RecipePopup", RecipePopup)(
      "AreaUnlockPopup", AreaUnlockPopup)("ArtifactPopup", ArtifactPopup)("ShopPopup", ShopPopup)(
      "ArtifactBoughtPopup", ArtifactBoughtPopup)("UnlockedPopup", UnlockedPopup)("NoInternetPopup", NoInternetPopup)(
      "WatchAdPopup", WatchAdPopup)("FastForwardPopup", FastForwardPopup)("BuyBuildingPopup", BuyBuildingPopup)(
      "PlanetSelectionPopup", PlanetSelectionPopup)("DomePopup", DomePopup)("AccountRestorePopup", AccountRestorePopup)(
      "ServerMessagePopup", ServerMessagePopup)("Planet3Popup", Planet3Popup);
}

// ---- the popups' own controllers --------------------------------------------------------------

void GainsPopupController::Collect() {
  if (collected_) return;
  collected_ = true;
  KorvelSystem* system = KorvelSystem::Instance();
  ResourceWallet* wallet = system != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
  if (wallet != nullptr) wallet->ChangeResources(gains);
  gains.clear();
}

void GainsPopupController::SaveAndClose() {
  Collect();
  if (PopupManager* m = manager_.get()) m->CloseAll(false);
}

void PlanetSelectionPopupController::OnPlayButton(std::string planetId) {
  if (KorvelSystem* system = KorvelSystem::Instance()) system->LoadFromPopup(planetId);
}

void OfflineProductionPopupController::SetValues(const ResourceAmounts& values, PopupManager* manager) {
  gains = values;
  manager_ = manager;
  collected_ = false;
  ++shows;
}

void DroneRewardsPopupController::SetValues(const Savegame::DroneReward& reward, PopupManager* manager,
                                            BuildingModel* droneHangarModel) {
  gains = reward.res;
  manager_ = manager;
  hangar_ = droneHangarModel;
  collected_ = false;
  ++shows;
}

void DroneRewardsPopupController::OnHide() {
  BuildingModel* hangar = hangar_.get();
  hangar_ = nullptr;
  if (hangar == nullptr) return;
  if (ClickableBuilding* clickable = ClickableOf(hangar)) clickable->Tap();
}

void FastForwardPopupController::OnShow(const ResourceAmounts& resources) {
  gains = resources;
  collected_ = false;
  manager_ = GetComponentInParent<PopupManager>(true);
  if (!manager_) {
    if (KorvelSystem* system = KorvelSystem::Instance()) {
      manager_ = dynamic_cast<PopupManager*>(system->Popups.get());
    }
  }
  ++shows;
}

void ArtifactPopupController::OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color,
                                     bool equipped) {
  dome = domeModel;
  artifact = id;
  rarity = r;
  isEquipped = equipped;
  ++shows;
}

void ArtifactPopupController::OnHide() {
  BuildingModel* d = dome.get();
  dome = nullptr;
  if (d == nullptr) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
    popups->ShowDomePopupNextFrame(d);
  }
}

void ArtifactBoughtPopupController::OnShow(ArtifactId id, ArtifactRarity r, engine::Color, ArtifactMissionType,
                                           int counter) {
  artifact = id;
  rarity = r;
  showAgainCounter = counter;
  ++shows;
}

void DomePopupController::SetBuildingModel(BuildingModel* model) {
  dome = model;
  ++shows;
}

void NewAreaPopupController::OnShow(BaseController* unlockedBase) {
  base = unlockedBase;
  ++shows;
}

void UnlockPopupController::OnShow(const std::vector<ResourceType>& res, const std::vector<RecipeId>& rec,
                                   const std::optional<DroneDestinationDefinition>& dest) {
  resources = res;
  recipes = rec;
  destination = dest;
  ++shows;
}

}  // namespace korvel
