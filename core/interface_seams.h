// What the simulation asks of the interface and the tutorial: one small abstract interface per
// object it reaches. The interface library implements them on its components; simulation tests
// use the recording fakes of core/testing/recording_seams.h. Calls downward (the interface reading
// the wallet, the save or a base) need no seam.
//
// Every caller holds a SeamRef and checks it: a missing HUD, popup manager or minimap (a headless
// run before the interface is built, a test) turns each call into nothing.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "core/seam_ref.h"
#include "engine/data/datetime.h"
#include "engine/data/ordered_map.h"
#include "engine/world/audio.h"
#include "engine/world/color.h"
#include "save/savegame.h"

namespace korvel {

class BaseController;
class BuildingModel;
struct BuildingDefinition;
class OilTankMonitorController;
class ProductionBuildingTier2Controller;
struct ServerMessage;

// The HUD's resource line (`HUDController::TopHUDResouceLine`).
class IResourceDisplay {
 public:
  virtual ~IResourceDisplay() = default;
  // Rewrites every resource text from the wallet; hides resources the planet has not unlocked.
  virtual void UpdateAllDisplays() = 0;
};

class IHUDController {
 public:
  virtual ~IHUDController() = default;
  // The one audio source for interface and effect sounds; may be null.
  virtual engine::AudioSource* HudAudioSource() = 0;
  virtual IResourceDisplay* TopHUDResouceLine() = 0;
  virtual void CheckOnDroneRewardBadge() = 0;
  virtual void ShowLaunchCountdown(float seconds) = 0;
  virtual void HideLaunchCountdown() = 0;
  virtual bool IsRocketLaunchInProgress() const = 0;
  virtual void ShowOfflineStorageNotification(const engine::OrderedMap<ResourceType, int>& amounts) = 0;
  virtual void ShowOilTankButton(OilTankMonitorController* mainTank) = 0;
  virtual void HideOilTankButton() = 0;
  virtual void HideWatchVideoForGemsButton() = 0;
  // The free-gems offer's button, which the shop's video timer brings up.
  virtual void ShowWatchVideoForGemsButton() = 0;
  virtual bool IsWatchVideoButtonShowing() const = 0;
  // Where the gems' floating catch buttons go; null without one.
  virtual engine::GameObject* FloatingButtonParentObject() const { return nullptr; }
};

// ---- popup requests ---------------------------------------------------------------------------
// One record per operation of the popup manager, named after the popup it opens (or what it
// does); `kOperation` is the operation's name. Pointers in a record are only read while the
// request is carried out.

struct CloseAllRequest {
  static constexpr const char* kOperation = "CloseAll";
  bool skipQueue = false;  // true: no queued announcement follows
};
struct CheatRequest {
  static constexpr const char* kOperation = "ShowCheatPopup";
};
struct SettingsRequest {
  static constexpr const char* kOperation = "ShowSettingsPopup";
};
// The popup credits the amounts itself when it is collected.
struct OfflineProductionRequest {
  static constexpr const char* kOperation = "ShowOfflineProdPopup";
  ResourceAmounts amounts;
  engine::TimeSpan duration;
};
struct DroneRewardsRequest {
  static constexpr const char* kOperation = "ShowDroneRewards";
  Savegame::DroneReward reward;
  BuildingModel* droneHangarModel = nullptr;  // the hangar whose menu opened it, or null
};
struct AnomalyRequest {
  static constexpr const char* kOperation = "ShowAnomalyPopup";
  int rtype = 0;
};
struct RecipeRequest {
  static constexpr const char* kOperation = "ShowRecipePopup";
  BuildingModel* buildingModel = nullptr;
};
struct ArtifactRequest {
  static constexpr const char* kOperation = "ShowArtifactPopup";
  BuildingModel* domeModel = nullptr;
  ArtifactId artifactId = ArtifactId{};
  ArtifactRarity artifactRarity = ArtifactRarity{};
  engine::Color artifactColor;
  bool isEquipped = false;
};
struct ShopRequest {
  static constexpr const char* kOperation = "ShowShopPopup";
};
struct ArtifactBoughtRequest {
  static constexpr const char* kOperation = "ShowArtifactBoughtPopup";
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  engine::Color color;
  ArtifactMissionType mission = ArtifactMissionType{};
  int showAgainCounter = 0;
};
// Shown (visible) or, when it is the open one, hidden again.
struct NoInternetRequest {
  static constexpr const char* kOperation = "HandleNoInternetPopup";
  bool visible = false;
  float tryAgainTime = 0;  // seconds
};
struct WatchAdRequest {
  static constexpr const char* kOperation = "ShowWatchAdPopup";
};
struct FastForwardRequest {
  static constexpr const char* kOperation = "ShowFastForwardPopup";
  ResourceAmounts resources;
};
// Refused without a base.
struct BuyBuildingRequest {
  static constexpr const char* kOperation = "ShowBuyBuildingController";
  const BuildingDefinition* definition = nullptr;
  int buildingSpotIndex = 0;
  bool isUnlocked = false;
  BaseController* homeBase = nullptr;
};
struct DomeRequest {
  static constexpr const char* kOperation = "ShowDomePopup";
  BuildingModel* model = nullptr;
};
// The dome popup on the first frame with no popup open.
struct DomeNextFrameRequest {
  static constexpr const char* kOperation = "ShowDomePopupNextFrame";
  BuildingModel* model = nullptr;
};
struct ServerMessageRequest {
  static constexpr const char* kOperation = "ShowServerMessagePopup";
  const ServerMessage* message = nullptr;
};
struct Planet3Request {
  static constexpr const char* kOperation = "ShowPlanet3Popup";
};
// The fade-in at the end of a launch: the one popup that opens during the countdown.
struct PlanetSelectionRequest {
  static constexpr const char* kOperation = "FadeInPlanetSelection";
};
// The credentials are a secret: never logged, shown or written out.
struct AccountRestoreRequest {
  static constexpr const char* kOperation = "ShowAccountRestorePopup";
  std::string gpId;
  engine::DateTime lastSaved;
  std::string lastPlanet;
  std::string credentials;
};
struct HideAccountRestoreRequest {
  static constexpr const char* kOperation = "HideAccountRestorePopup";
};

using PopupRequest =
    std::variant<CloseAllRequest, CheatRequest, SettingsRequest, OfflineProductionRequest, DroneRewardsRequest,
                 AnomalyRequest, RecipeRequest, ArtifactRequest, ShopRequest, ArtifactBoughtRequest, NoInternetRequest,
                 WatchAdRequest, FastForwardRequest, BuyBuildingRequest, DomeRequest, DomeNextFrameRequest,
                 ServerMessageRequest, Planet3Request, PlanetSelectionRequest, AccountRestoreRequest,
                 HideAccountRestoreRequest>;

// The popup manager. Every open and close is one request; the named operations below only build
// the record, so a new popup adds a record, and an implementation or a fake sees every request in
// one place.
class IPopupManager {
 public:
  virtual ~IPopupManager() = default;
  // Carried out at once, or refused as the request's operation says (during the launch countdown
  // nothing but the planet selection opens).
  virtual void Request(const PopupRequest& request) = 0;
  virtual bool IsPopupShowing() const = 0;

  void CloseAll(bool skipQueue) { Request(CloseAllRequest{skipQueue}); }
  void ShowCheatPopup() { Request(CheatRequest{}); }
  void ShowSettingsPopup() { Request(SettingsRequest{}); }
  void ShowOfflineProdPopup(const ResourceAmounts& amounts, engine::TimeSpan duration) {
    Request(OfflineProductionRequest{amounts, duration});
  }
  void ShowDroneRewards(const Savegame::DroneReward& reward, BuildingModel* droneHangarModel) {
    Request(DroneRewardsRequest{reward, droneHangarModel});
  }
  void ShowAnomalyPopup(int rtype) { Request(AnomalyRequest{rtype}); }
  void ShowRecipePopup(BuildingModel* buildingModel) { Request(RecipeRequest{buildingModel}); }
  void ShowArtifactPopup(BuildingModel* domeModel, ArtifactId artifactId, ArtifactRarity artifactRarity,
                         engine::Color artifactColor, bool isEquipped) {
    Request(ArtifactRequest{domeModel, artifactId, artifactRarity, artifactColor, isEquipped});
  }
  void ShowShopPopup() { Request(ShopRequest{}); }
  void ShowArtifactBoughtPopup(ArtifactId artifact, ArtifactRarity rarity, engine::Color color,
                               ArtifactMissionType mission, int showAgainCounter) {
    Request(ArtifactBoughtRequest{artifact, rarity, color, mission, showAgainCounter});
  }
  void HandleNoInternetPopup(bool visible, float tryAgainTime) { Request(NoInternetRequest{visible, tryAgainTime}); }
  void ShowWatchAdPopup() { Request(WatchAdRequest{}); }
  void ShowFastForwardPopup(const ResourceAmounts& resources) { Request(FastForwardRequest{resources}); }
  void ShowBuyBuildingController(const BuildingDefinition& definition, int slotIndex, bool isUnlocked,
                                 BaseController* base) {
    Request(BuyBuildingRequest{&definition, slotIndex, isUnlocked, base});
  }
  void ShowDomePopup(BuildingModel* model) { Request(DomeRequest{model}); }
  void ShowDomePopupNextFrame(BuildingModel* model) { Request(DomeNextFrameRequest{model}); }
  void ShowServerMessagePopup(const ServerMessage& message) { Request(ServerMessageRequest{&message}); }
  void ShowPlanet3Popup() { Request(Planet3Request{}); }
  void FadeInPlanetSelection(bool unused = false) {
    (void)unused;
    Request(PlanetSelectionRequest{});
  }
  void ShowAccountRestorePopup(const std::string& gpId, engine::DateTime lastSaved, const std::string& lastPlanet,
                               const std::string& credentials) {
    Request(AccountRestoreRequest{gpId, lastSaved, lastPlanet, credentials});
  }
  void HideAccountRestorePopup() { Request(HideAccountRestoreRequest{}); }
};

class IMenuController {
 public:
  virtual ~IMenuController() = default;
  virtual void CloseAll(bool force) = 0;
  virtual MenuType GetActiveMenu() const = 0;
  virtual void OpenBuildingHudMenu(BuildingModel* model) = 0;
  // `SpeedButton`'s `SpeedUpButtonController::ButtonAudio`; may be null.
  virtual engine::AudioSource* SpeedButtonAudio() = 0;
};

class IMinimapController {
 public:
  virtual ~IMinimapController() = default;
  virtual void InitScaling(glm::vec2 terrainSize, glm::vec3 terrainOffset, float camToMapOffset) = 0;
  virtual void Reset() = 0;
  // Clears the fog over that ground rectangle (world units).
  virtual void UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) = 0;
};

class IMinimapItem {
 public:
  virtual ~IMinimapItem() = default;
  virtual void StartFlashing() = 0;
  virtual void StopFlashing() = 0;
};

// The billboard over a tier-2 building.
class IProductionBuildingBillboard {
 public:
  virtual ~IProductionBuildingBillboard() = default;
  virtual void SetProductionBuilding(ProductionBuildingTier2Controller* building) = 0;
  virtual void UpdateStorageDisplay() = 0;
};

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetFillAmount(float fill) = 0;  // held between 0 and 1
  virtual float FillAmount() const = 0;
  virtual void SetMaxValue(int value) = 0;
  virtual void SetFillerColor(engine::Color color) = 0;
};

class IStandardButton {
 public:
  virtual ~IStandardButton() = default;
  virtual void SetActive(bool active) = 0;
};

// A crystal field's health bar: its count of crystals left and the world point it stands over.
class IHealthBar {
 public:
  virtual ~IHealthBar() = default;
  virtual void SetHealth(int health, int maxHealth) = 0;
  virtual void StandOver(engine::Transform* point) = 0;
};

class ILoadBarSlot {
 public:
  virtual ~ILoadBarSlot() = default;
  virtual void SetActiveStatus(bool active, bool isGem) = 0;
};

// The sound table on the central object (`SoundFX`); a clip may be null.
class ISoundFX {
 public:
  virtual ~ISoundFX() = default;
  virtual std::shared_ptr<engine::AudioClip> Notification() const = 0;
  virtual std::shared_ptr<engine::AudioClip> FillBuildingStorageFX() const = 0;
  virtual std::shared_ptr<engine::AudioClip> DroneLeave() const = 0;
  virtual std::shared_ptr<engine::AudioClip> LevelupBuilding() const = 0;
  virtual std::shared_ptr<engine::AudioClip> BuildingBought() const = 0;
  // The burst of a tapped wild bug; silent where the table has none.
  virtual std::shared_ptr<engine::AudioClip> BugSplatterFX() const { return nullptr; }
};

class IBackgroundMusic {
 public:
  virtual ~IBackgroundMusic() = default;
  virtual void SetGlobalSoundVolume(float value) = 0;
};

// The device log on the central object.
class IDeviceLog {
 public:
  virtual ~IDeviceLog() = default;
  virtual bool HasExceptions() const = 0;
  virtual std::vector<std::string> GetErrors() const = 0;
};

// The tutorial layer (`KorvelSystem::TutorialDisplay`). The central system switches its object on
// at the end of every after-load sequence.
class ITutorialDisplayManager {
 public:
  virtual ~ITutorialDisplayManager() = default;
  // A later registration under the same id replaces the earlier one.
  virtual void RegisterDynamicTarget(const std::string& id, engine::GameObject* target) = 0;
};

class ITutorialManager {
 public:
  virtual ~ITutorialManager() = default;
  // The current step while its hint shows, else None.
  virtual TutorialStepId GetActiveStepID() const = 0;
};

}  // namespace korvel
