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

#include "content/enums.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/core/singleton.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/audio.h"
#include "ui/korvel_standard_button.h"
#include "ui/resource_displays.h"

namespace korvel {

class BaseController;
class OilTankMonitorController;

// The named interface and effect sounds, played as one-shots on the HUD's audio source. Each is a
// clip name; an empty name is silent.
class SoundFX : public engine::Component, public ISoundFX {
 public:
  std::string GemCollectFX, GemSpawnedFX, UfoCrashFX, UFOAppearsFX,
      FillBuildingStorageFXName = "FillBuildingStorage", LevelupBuildingName = "LevelupBuilding", EquipArtifact,
      UnequipArtifact, FuseArtifact, NotificationName = "Notification", RobotArmUnpaused, TutorialHintShown,
      TutorialHintOK, QuestSolved, ClaimQuest, BuildingBoughtName = "BuildingBought", DroneLeaveName = "DroneLeave",
      BugSplatter, StandardButtonGood, RobotArmPaused;

  std::shared_ptr<engine::AudioClip> Notification() const override { return Clip(NotificationName); }
  std::shared_ptr<engine::AudioClip> FillBuildingStorageFX() const override { return Clip(FillBuildingStorageFXName); }
  std::shared_ptr<engine::AudioClip> DroneLeave() const override { return Clip(DroneLeaveName); }
  std::shared_ptr<engine::AudioClip> LevelupBuilding() const override { return Clip(LevelupBuildingName); }
  std::shared_ptr<engine::AudioClip> BuildingBought() const override { return Clip(BuildingBoughtName); }

  void describe(engine::Fields& f) override;

 private:
  static std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
    return name.empty() ? nullptr : engine::AudioClips::Get(name);
  }
};

// The device log: least behaviour until the debug popup's log lands: it records nothing.
class DeviceLogController : public engine::Component, public IDeviceLog {
 public:
  bool HasExceptions() const override { return false; }
  std::vector<std::string> GetErrors() const override { return {}; }
};

// The minimap: least behaviour until its own screen lands: it keeps the scaling and the cleared
// fog rectangles it was given.
class MinimapController : public engine::Component, public IMinimapController {
 public:
  glm::vec2 terrainSize{0.0f};
  glm::vec3 terrainOffset{0.0f};
  float camToMapOffset = 0;
  std::vector<glm::vec4> clearedFog;  // minX, minZ, maxX, maxZ
  void InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) override {
    terrainSize = size;
    terrainOffset = offset;
    camToMapOffset = camOffset;
  }
  void Reset() override { clearedFog.clear(); }
  void UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) override {
    clearedFog.emplace_back(minX, minZ, maxX, maxZ);
  }
};

class HUDController : public engine::Component, public engine::Singleton<HUDController>, public IHUDController {
 public:
  // ---- scene fields (the screen builder fills what the scene leaves empty) --------------------
  engine::Ref<engine::AudioSource> HudAudioSourceRef;
  engine::Ref<engine::Text> FPSText;
  engine::Ref<engine::Text> Energy;
  engine::Ref<engine::GameObject> EnergyGO;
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

  void ShowWatchVideoForGemsButton();
  bool IsWatchVideoButtonShowing() const;
  void CheckServerMessageButton();
  void CheckPlanetButton();
  void HideGPConnectSettingsButtonBadge();
  void UpdateQuestBadge();
  void UpdateDomeBadge();
  void UpdateEnergy();
  void UpdateActiveBaseButton(BaseController* base);
  void UpdateAdBoostIndicator();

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
  // Opens the remembered tank's menu through its building's tap; bound where the oil tank
  // monitor is known.
  static inline std::function<void(OilTankMonitorController*)> OilTankClickable;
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
  ColorManager* Colors();

  float countdownTimer_ = 0;
  bool liftoffStarted_ = false;
  bool BadgesInitialized = false;
  bool allowCheating_ = false;
  bool adBoostLoopRunning_ = false;
  // The full tank the oil button opens; only compared and handed on, never read here.
  OilTankMonitorController* oilTank_ = nullptr;
  bool oilTankRemembered_ = false;
  engine::Ref<ColorManager> colors_;
  engine::SubscriptionBag subscriptions_;
  engine::SubscriptionBag screenBindings_;
};

}  // namespace korvel
