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
};

class IPopupManager {
 public:
  virtual ~IPopupManager() = default;
  virtual void CloseAll(bool skipQueue) = 0;
  virtual bool IsPopupShowing() const = 0;
  virtual void HandleNoInternetPopup(bool visible, float tryAgainTime) = 0;
  // The popup credits the amounts itself when it is closed.
  virtual void ShowOfflineProdPopup(const ResourceAmounts& amounts, engine::TimeSpan duration) = 0;
  virtual void ShowBuyBuildingController(const BuildingDefinition& definition, int slotIndex, bool isUnlocked,
                                         BaseController* base) = 0;
  virtual void ShowWatchAdPopup() = 0;
  virtual void ShowAccountRestorePopup(const std::string& gpId, engine::DateTime lastSaved,
                                       const std::string& lastPlanet, const std::string& creds) = 0;
  virtual void HideAccountRestorePopup() = 0;
  virtual void FadeInPlanetSelection(bool unused) = 0;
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
