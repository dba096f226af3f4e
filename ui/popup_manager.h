// PopupManager: the one place that opens and closes the modal popups of the main scene.
//
// One popup at a time: every show operation first closes the open popup, and opening a popup
// closes every building menu. Announcements of unlocked areas, resources, recipes and drone
// destinations wait in a first-in first-out queue and follow each other as the player closes
// them. While the spacecraft launch countdown is on screen nothing opens (the planet selection at
// the end of the launch excepted).
//
// Order of CloseAll: backdrop off; the closed popup is forgotten (sound, ready after-queue
// callback); every popup object goes inactive; OnPopupHide; then every popup's OnHide hook (a
// drone-reward popup opened from a hangar taps it again, an artifact popup asks for its dome's
// popup; the others do nothing); then, unless skipQueue, the next announcement. The hooks run after the popups are put away, so a
// popup or menu they open stays open and counted. OnPopupHide only follows an OnPopupShow: a popup
// that was opened without one (the planet selection's fade-in) closes silently.
//
// The account-restore popup stands apart: no backdrop, not counted in IsPopupShowing, left open by
// CloseAll until HideAccountRestorePopup.
//
// The popups themselves are the rows of the popup table (ui/popup_table.h): each row's field
// below, its object and its builder. Closing, the current popup, the hide hooks, the scene fields
// and the popup layer's builder walk the table.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/content_manager.h"
#include "content/definitions.h"
#include "content/enums.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "ui/account_restore_popup.h"
#include "ui/anomaly_popup.h"
#include "ui/area_unlock_popup.h"
#include "ui/artifact_bought_popup.h"
#include "ui/artifact_popup.h"
#include "ui/buy_building_popup.h"
#include "ui/cheat_popup.h"
#include "ui/dome_popup.h"
#include "ui/drone_rewards_popup.h"
#include "ui/fast_forward_popup.h"
#include "ui/no_internet_popup.h"
#include "ui/offline_production_popup.h"
#include "ui/planet3_popup.h"
#include "ui/planet_selection_popup.h"
#include "ui/recipe_popup.h"
#include "ui/server_message_popup.h"
#include "ui/settings_popup.h"
#include "ui/shop_popup.h"
#include "ui/unlocked_popup.h"
#include "ui/watch_ad_popup.h"

namespace korvel {

class PopupManager : public engine::Component, public IPopupManager {
 public:
  enum class QueueablePopupType : int {
    AreaUnlocked = 0,
    ResourcesUnlocked = 1,
    RecipesUnlocked = 2,
    DroneDestinationUnlocked = 3
  };
  struct QueueableAttributes {
    QueueablePopupType QType = QueueablePopupType::AreaUnlocked;
    std::vector<RecipeId> UnlockedRecipes;
    std::vector<ResourceType> UnlockedResources;
    std::optional<DroneDestinationDefinition> UnlockedDroneDestination;
    engine::Ref<BaseController> UnlockedBase;
  };
  using OnPopupShowDelegate = engine::Event<PopupType>;
  using OnPopupHideDelegate = engine::Event<PopupType>;

  // ---- scene fields (the popup fields are the popup table's rows, in its order) -----------
  engine::Ref<engine::GameObject> DarkPlane;
  std::string ShowPopupFX;
  std::string HidePopupFX;
  engine::Ref<CheatPopupController> CheatPopup;
  engine::Ref<SettingsPopupControllerNew> SettingsPopup;
  engine::Ref<OfflineProductionPopupController> OfflineProductionPopup;
  engine::Ref<DroneRewardsPopupController> DroneRewardsPopup;
  engine::Ref<AnomalyPopupController> AnomalyPopup;
  engine::Ref<ChooseRecipePopupController> RecipePopup;
  engine::Ref<NewAreaPopupController> AreaUnlockPopup;
  engine::Ref<ArtifactPopupController> ArtifactPopup;
  engine::Ref<ShopPopupController> ShopPopup;
  engine::Ref<ArtifactBoughtPopupController> ArtifactBoughtPopup;
  engine::Ref<UnlockPopupController> UnlockedPopup;
  engine::Ref<NoInternetPopupController> NoInternetPopup;
  engine::Ref<WatchAdPopupController> WatchAdPopup;
  engine::Ref<FastForwardPopupController> FastForwardPopup;
  engine::Ref<BuyBuildingPopupController> BuyBuildingPopup;
  engine::Ref<PlanetSelectionPopupController> PlanetSelectionPopup;
  engine::Ref<DomePopupController> DomePopup;
  engine::Ref<GameServicesAccountRestorePopupController> AccountRestorePopup;
  engine::Ref<ServerMessagePopupController> ServerMessagePopup;
  engine::Ref<Planet3PopupController> Planet3Popup;

  OnPopupShowDelegate OnPopupShow;
  OnPopupHideDelegate OnPopupHide;

  // ---- queries --------------------------------------------------------------------------------
  bool IsPopupShowing() const override { return isShowing; }
  // GameRestore while only the account-restore popup is open.
  PopupType GetCurrentPopup() const;
  bool NoInternetPopupIsShowing() const { return noInternetShowing_; }
  bool AccountRestorePopupIsShowing() const { return ApartShowing(PopupType::GameRestore); }
  const std::deque<QueueableAttributes>& PopupQueue() const { return queue_; }

  // ---- show and close: every named operation of IPopupManager arrives here ------------------
  void Request(const PopupRequest& request) override;
  // The operations buttons bind by name (the handlers registered for this type): the seam's
  // wrappers again, declared here so that a binding calls a member of the manager itself.
  void CloseAll(bool skipQueue) { IPopupManager::CloseAll(skipQueue); }
  void ShowSettingsPopup() { IPopupManager::ShowSettingsPopup(); }
  void ShowCheatPopup() { IPopupManager::ShowCheatPopup(); }

  // The back key's action, run on its release.
  void OnBackKey();

  // ---- unlock announcements -------------------------------------------------------------------
  void OnBaseEnabled(BaseController* enabledBase, bool isNewlyEnabled);
  void OnFirstProductionBuildingBought(const std::string& baseId);
  void CheckQueued();

  void Initialize();
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool LaunchInProgress() const;
  engine::AudioSource* HudAudio() const;
  void PlayFx(const std::string& clip) const;
  // The common head of the show operations: false (nothing happens) during the launch countdown.
  bool BeginShow();
  void ShowPopup(PopupType popupType);
  static void Activate(engine::Component* popup);
  void DeactivateAll();
  void Close(bool skipQueue);
  bool ApartShowing(PopupType type) const;
  void SetApartShowing(PopupType type, bool showing);

  // One per request record.
  void Handle(const CloseAllRequest& r);
  void Handle(const CheatRequest& r);
  void Handle(const SettingsRequest& r);
  void Handle(const OfflineProductionRequest& r);
  void Handle(const DroneRewardsRequest& r);
  void Handle(const AnomalyRequest& r);
  void Handle(const RecipeRequest& r);
  void Handle(const ArtifactRequest& r);
  void Handle(const ShopRequest& r);
  void Handle(const ArtifactBoughtRequest& r);
  void Handle(const NoInternetRequest& r);
  void Handle(const WatchAdRequest& r);
  void Handle(const FastForwardRequest& r);
  void Handle(const BuyBuildingRequest& r);
  void Handle(const DomeRequest& r);
  void Handle(const DomeNextFrameRequest& r);
  void Handle(const ServerMessageRequest& r);
  void Handle(const Planet3Request& r);
  void Handle(const PlanetSelectionRequest& r);
  void Handle(const AccountRestoreRequest& r);
  void Handle(const HideAccountRestoreRequest& r);

  bool isShowing = false;
  PopupType currentPopup = PopupType::None;
  // The popup being shown, already set while OnPopupShow runs.
  PopupType showingType_ = PopupType::None;
  // OnPopupShow was raised for the open popup, so its closing raises OnPopupHide.
  bool announced_ = false;
  // Counts every open and close, so a close inside OnPopupShow is noticed.
  uint64_t generation_ = 0;
  bool noInternetShowing_ = false;
  // The popups standing apart that are open, one bit per PopupType.
  uint64_t apartShowing_ = 0;
  std::deque<QueueableAttributes> queue_;
  std::function<void()> AfterQueueCallback;
  bool QueueCallbackReady = false;
  engine::Ref<BuildingModel> showNextFrameModel;
  bool shouldOpenNextFrame = false;
  bool isInitialized = false;
  engine::SubscriptionBag subscriptions_;
};

}  // namespace korvel
