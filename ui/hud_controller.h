// HUDController: the heads-up display of the main scene (reached as KorvelSystem::HUD).
//
// It shows the top resource line, the free energy, the minimap, the tutorial layer, the quest list
// and the buttons and badges that point at something waiting: returned drones' rewards, a full
// oil tank, a free video for gems, server messages, the third planet, reached quests, new and
// fusable artifacts, free shop items and the game-services link. It also shows the launch
// countdown, the ad boost's remaining time, the saving indicator and offline-storage toasts, and
// owns the audio source every interface sound plays on.
//
// Hidden from waking until the first planet load; the groups hide again while the launch
// countdown runs and return with the next planet load. Badges recount from the save on every
// trigger and hold no counters of their own. Every subscription is an RAII token dropped with the
// HUD, so nothing of the save, the game services or the central system reaches a destroyed HUD,
// and a second planet load adds no second handler.
//
// Time texts keep their larger units: the ad boost's remaining time shows hours once it reaches
// an hour ("01:30:00", never "30:00").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/enums.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/singleton.h"
#include "engine/core/template.h"
#include "engine/data/json.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/world/audio.h"
#include "ui/korvel_standard_button.h"
#include "ui/resource_displays.h"

namespace korvel {

class BaseController;
class OilTankMonitorController;

class HUDController : public engine::Component, public engine::Singleton<HUDController>, public IHUDController {
 public:
  // ---- scene fields (the screen builder fills what the scene leaves empty) --------------------
  engine::Ref<engine::AudioSource> HudAudioSourceRef;
  engine::Ref<engine::Text> FPSText;
  engine::Ref<engine::Text> Energy;
  engine::Ref<engine::GameObject> EnergyGO;
  // Dims the world with a "Paused" word while the game is paused.
  engine::Ref<engine::GameObject> PausedOverlay;
  engine::Ref<ResourceDisplay> TopHUDResouceLineRef;
  engine::Ref<engine::GameObject> MainButtons, NotificationButtons;
  engine::Ref<engine::GameObject> Minimap, TutorialDisplay, BoostControl, QuestList, SettingsButton;
  engine::Ref<KorvelStandardButton> DomeMenuButton;
  engine::Ref<engine::Text> BaseBuildingButtonLabel;
  engine::Ref<engine::GameObject> DroneRewardButton;
  engine::Ref<engine::Text> DroneRewardCounter;
  engine::Ref<engine::GameObject> OilTankFullButton;
  engine::Ref<engine::Image> OilTankFullIcon;
  engine::Ref<engine::GameObject> WatchVideoForGemsButton, ServerMessageButton, PlanetButton;
  engine::Ref<KorvelStandardButton> ShopButton;
  engine::Ref<engine::GameObject> QuestButton;
  engine::Ref<engine::GameObject> BaseBuildingBadge, DomeBadge, QuestBadge, UpgradeBadge, ShopBadge, DomeFuseBadge,
      ServerMessageBadge, GPConnectSettingsButtonBadge;
  engine::Ref<engine::Text> BaseBuildingBadgeAmountText, DomeBadgeAmountText, QuestBadgeAmountText,
      UpgradeBadgeAmountText, ShopBadgeAmountText, DomeFuseBadgeText, ServerMessageBadgeText;
  engine::Ref<engine::Text> SpacecraftCountdown;
  engine::Ref<engine::GameObject> FloatingButtonParent;
  engine::Template OfflineStorageNotificationPrefab;
  engine::Ref<ShinyButton> ShinyQuestButton;
  engine::Ref<engine::Text> SavingIndicator;
  engine::Ref<engine::Text> AdBoostIndicator;

  // Instance(): the one live HUD, or null; a second HUD lives on without becoming it.

  // ---- seam of the simulation -----------------------------------------------------------------
  engine::AudioSource* HudAudioSource() override { return HudAudioSourceRef.get(); }
  IResourceDisplay* TopHUDResouceLine() override { return TopHUDResouceLineRef.get(); }
  void CheckOnDroneRewardBadge() override;
  void ShowLaunchCountdown(float time) override;
  void HideLaunchCountdown() override;
  bool IsRocketLaunchInProgress() const override;
  void ShowOfflineStorageNotification(const engine::OrderedMap<ResourceType, int>& values) override;
  void ShowOilTankButton(OilTankMonitorController* mainTank) override;
  void HideOilTankButton() override;
  void HideWatchVideoForGemsButton() override;
  void ShowWatchVideoForGemsButton() override;
  bool IsWatchVideoButtonShowing() const override;
  engine::GameObject* FloatingButtonParentObject() const override { return FloatingButtonParent.get(); }

  void CheckServerMessageButton();
  void CheckPlanetButton();
  void HideGPConnectSettingsButtonBadge();
  void UpdateQuestBadge();
  void UpdateDomeBadge();
  void UpdateEnergy();
  void UpdateActiveBaseButton(BaseController* base);
  void UpdateAdBoostIndicator();
  // Keeps what hangs below the top bar (the quest list, the pause button, the centre texts, the
  // tutorial's top hints) that much lower as the bar grows for a wrapped resource line.
  void FollowTopBar();

  // ---- button handlers bound in the screen ----------------------------------------------------
  void OnDomeMenuButton();
  void OnPlanetButton();
  void OnShopButton();
  void OnQuestMenuButton();
  void OnDroneRewardsButton();
  void OnServerMessageButton();
  void OnOilTankFullButton();
  void OnWatchVideoButton();

  void OnPlanetLoaded(bool isStartupPlanet);
  float SpacecraftCountdownTimer() const { return countdownTimer_; }
  bool allowCheating() const { return allowCheating_; }
  // Click bindings the screen builder made for buttons that reach other controllers.
  engine::SubscriptionBag& screenBindings() { return screenBindings_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetGroupsActive(bool active);
  void PlayNotification();
  engine::Routine LiftoffFlash();
  engine::Routine EnergyNextFrame();
  engine::Routine AdBoostLoop();
  engine::Routine ToastSequence(engine::OrderedMap<ResourceType, int> values);
  // The shop badge: the free shop items while the shop is unlocked, hidden at none; a loop
  // rewrites it every second from the startup planet load on.
  void UpdateShopBadge();
  engine::Routine ShopBadgeLoop();
  // Shows the settings button's game-services badge once the login reply tells the account is not
  // linked, until a game-services sign-in succeeds.
  engine::Routine GameServicesBadgeWait();
  bool shopBadgeLoopRunning_ = false;
  ColorManager* Colors();

  float countdownTimer_ = 0;
  bool liftoffStarted_ = false;
  bool BadgesInitialized = false;
  bool allowCheating_ = false;
  bool adBoostLoopRunning_ = false;
  // The full tank the oil button opens; only compared and handed on, never read here.
  // The full tank whose button shows; its menu opens through its building's tap.
  engine::Ref<engine::Component> oilTank_;
  bool oilTankRemembered_ = false;
  engine::Ref<ColorManager> colors_;
  engine::SubscriptionBag subscriptions_;
  engine::Subscription gameServicesStatus_;
  bool gameServicesBadgeWaitStarted_ = false;
  engine::SubscriptionBag screenBindings_;
  struct BelowTopBar {
    engine::Ref<engine::RectTransform> rect;
    glm::vec2 rest{0.0f};
  };
  std::vector<BelowTopBar> belowTopBar_;
  float topBarShift_ = 0;
};

// `--state`'s "hud": the amount texts of the resource line by resource, whether the free-gems
// button shows, and the ad boost's time text while it shows (else null).
void AddHudState(engine::Json& state);

}  // namespace korvel
