// GameContext: what the simulation's lower layers (the factory in bases/, buildings/ and
// logistics/, then events/, shop/, backend/, services/ and boot/) read of the running game,
// instead of asking the central system. The central system (KorvelSystem) makes it on the
// current runtime and binds it when it wakes and again when a planet is bound, and unbinds it
// when it goes; tests' fixtures bind it the same way (KorvelSystem::SetInstanceForTesting) or by
// hand. What a higher layer offers is reached through the small interfaces below, which that
// layer implements.
//
//   if (ResourceWallet* wallet = Game().Wallet()) wallet->ChangeResources(type, amount);
//   if (IPlanetLookup* planet = Game().planet) loaded_ = planet->PlanetLoaded().Subscribe(...);
//
// Game() is one load of a pointer, so per-frame code may call it freely; with no context bound
// it answers an empty one (no planet, no managers, no seams), like a game without its central
// system. The context is destroyed with its runtime, after the runtime's objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/enums.h"
#include "content/game_queries.h"
#include "core/interface_seams.h"
#include "core/planet_scene_system.h"
#include "core/seam_ref.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/template.h"
#include "engine/data/datetime.h"
#include "engine/data/ordered_map.h"

namespace engine {
class Camera;
class Runtime;
}  // namespace engine

namespace korvel {

class BaseController;
class BuildingModel;
class ContentManager;
class DelayedEventHandler;
class PanZoomCamera;
class ResearchEffectManager;
class ResourceWallet;

class IBugSpawner;

// The loaded planet and its bases: the central system's planet binding.
class IPlanetLookup {
 public:
  virtual ~IPlanetLookup() = default;
  // "" while no planet is bound.
  virtual const std::string& GetCurrentPlanetID() const = 0;
  virtual PlanetSceneSystem* GetCurrentPlanet() const = 0;
  // The after-load sequence has finished (OnPlanetLoaded was raised).
  virtual bool IsPlanetLoaded() const = 0;
  // The loaded planet came with the app's start.
  virtual bool IsStartupPlanetLoaded() const = 0;
  virtual const std::vector<BaseController*>& GetAllBases() const = 0;
  // Null for an unknown base.
  virtual BaseController* GetBase(const std::string& baseId) const = 0;
  virtual BaseController* GetActiveBaseController() const = 0;
  // Null is ignored; a change raises OnActiveBaseChanged.
  virtual void SetActiveBaseController(BaseController* base) = 0;
  virtual EnergyUsageType GetActiveEnergySystem() const = 0;
  virtual bool isBuildingBuyable(BuildingId id) const = 0;
  // The planet's bug spawner; null without a planet or a spawner.
  virtual IBugSpawner* BugSpawner() const = 0;
  // Shows the planet's background (the launch of a planet change).
  virtual void ShowBackground() = 0;
  // Raised (at the end of the frame) after a base was enabled.
  virtual void RaiseOnBaseEnabled(BaseController* enabledBase, bool isNewlyUnlocked) = 0;
  // The central system's events OnPlanetLoaded, OnPlanetUnloaded and OnBaseEnabled.
  virtual engine::Event<bool>& PlanetLoaded() = 0;
  virtual engine::Event<>& PlanetUnloaded() = 0;
  virtual engine::Event<BaseController*, bool>& BaseEnabled() = 0;
};

// Totals over the loaded planet's bases, cached and invalidated by the events that change them.
class IBaseTotals {
 public:
  using BuildingModelsById = engine::OrderedMap<BuildingId, std::vector<BuildingModel*>>;
  virtual ~IBaseTotals() = default;
  virtual int32_t GetAvailableEnergy() const = 0;
  // A shared map, refilled by each call.
  virtual const BuildingModelsById& GetAllBuildingModelsFromAllBases() const = 0;
  virtual int32_t GetTotalProductionBuildingCount() const = 0;
  virtual int32_t GetTotalAmountOfBoughtRobotArms() const = 0;
  virtual int GetBaseProductionBuildingCount(const std::string& baseId) const = 0;
  virtual const std::vector<std::string>& UnlockedBaseIDs() const = 0;
  virtual bool IsBaseUnlocked(const std::string& baseId) const = 0;
  virtual int32_t GetBugsInFarmsCount() const = 0;
  virtual int32_t GetBugMaxLevel() const = 0;
  virtual int32_t GetBugMinLevel() const = 0;
  virtual engine::OrderedMap<ResourceType, int32_t> GetOfflineStorageSizes() const = 0;
  // Drops the cached totals; the next query recomputes them.
  virtual void InvalidateTotals() = 0;
};

// What changes production and belts from outside: an anomaly of the random events, the ad boost
// and the belt speed that follows both.
class IProductionFactors {
 public:
  virtual ~IProductionFactors() = default;
  virtual bool AnomalyIsActive() const = 0;
  virtual bool AdBoostIsActive() const = 0;
  // -1 before the first planet load.
  virtual float GlobalConveyorSpeed() const = 0;
  // The central system's OnAdBoostStatusChanged.
  virtual engine::Event<bool>& AdBoostStatusChanged() = 0;
  // Sets the belt speed of every belt (times the ad boost's factor while it runs).
  virtual void ChangeConveyorSpeed(float newSpeed) = 0;
};

// The few operations of the central system that lower layers ask for.
class ICentralSystem {
 public:
  virtual ~ICentralSystem() = default;
  // Loads a planet scene additively and binds it when it has loaded.
  virtual engine::AsyncOperation LoadPlanet(const std::string& scene, bool initSavegame) = 0;
  // A rewarded video, an account restore or a prepared savegame holds the save loop off.
  virtual void PauseSaving() = 0;
  virtual void ResumeSaving() = 0;
  // The quit that follows needs no leave-time upload.
  virtual void SkipSavingOnExit() = 0;
  virtual void RaiseFirstProdBuildingBought(const std::string& baseId) = 0;
  virtual void RaiseOnGemDiscarded() = 0;
};

// The planet's bug spawner (`PlanetSceneSystem::BugSpawner`).
class IBugSpawner {
 public:
  virtual ~IBugSpawner() = default;
  virtual void AddWaypoints(const std::string& baseId, const std::vector<engine::Ref<engine::Transform>>& waypoints,
                            const std::vector<engine::Ref<engine::Transform>>& spawnPoints) = 0;
  // A swarm of wild bugs for that many seconds (the random events' bug frenzy).
  virtual void ActivateBugFrenzy(float seconds) = 0;
};

// Area unlocks on the central object (`AreaProgressManager`).
class IAreaUnlocks {
 public:
  virtual ~IAreaUnlocks() = default;
  // Queued; applied in the next frame.
  virtual void UnlockArea(int index, bool isNewUnlock) = 0;
};

// What the factory reports to analytics (`AnalyticsManager`).
class IAnalyticsHooks {
 public:
  virtual ~IAnalyticsHooks() = default;
  virtual void TrackPremiumSpent(const std::string& onWhat, const std::string& type, int amount) = 0;
  virtual void TrackPremiumReceived(const std::string& source, const std::string& type, int amount) = 0;
};

class GameContext final : public IGameQueries {
 public:
  // Made by the runtime (`runtime.Emplace<GameContext>()`); becomes the bound context and the
  // answer of ContentManager::services.game and Savegame::services.game.
  explicit GameContext(engine::Runtime& runtime);
  ~GameContext() override;
  GameContext(const GameContext&) = delete;
  GameContext& operator=(const GameContext&) = delete;

  // The bound context, or null.
  static GameContext* Bound() { return bound_; }
  // The bound context, or the empty one.
  static const GameContext& Current() { return bound_ != nullptr ? *bound_ : Empty(); }
  // The current runtime's context, made when missing.
  static GameContext& BindOnCurrentRuntime();

  // ---- what the central system binds ----------------------------------------------------
  // The central object (its managers: colour table, building order, item mappers, sound table,
  // device log, tutorial, area unlocks) and the managers read most.
  engine::Ref<engine::GameObject> central;
  engine::Ref<ContentManager> content;
  engine::Ref<ResourceWallet> wallet;
  engine::Ref<ResearchEffectManager> research;
  engine::Ref<DelayedEventHandler> delayedEvents;
  IPlanetLookup* planet = nullptr;
  IBaseTotals* totals = nullptr;
  IProductionFactors* factors = nullptr;
  ICentralSystem* system = nullptr;
  // The game clock (NetworkManager::GetNow); system time while unbound.
  engine::DateTime (*clock)() = nullptr;
  // The analytics manager while there is one.
  IAnalyticsHooks* (*analytics)() = nullptr;
  // The central system's fields, read where they stand (tests and scenes replace them).
  const SeamRef<IHUDController>* hud = nullptr;
  const SeamRef<IPopupManager>* popups = nullptr;
  const SeamRef<IMenuController>* menus = nullptr;
  const SeamRef<IMinimapController>* minimap = nullptr;
  const SeamRef<ITutorialDisplayManager>* tutorialDisplay = nullptr;
  const SeamRef<IBackgroundMusic>* music = nullptr;
  const engine::Ref<engine::Camera>* surfaceCamera = nullptr;
  const engine::Ref<PanZoomCamera>* touchCam = nullptr;
  const engine::Template* globalGemPrefab = nullptr;
  // Where floating reward labels go (an overlay canvas of the main scene).
  const engine::Ref<engine::GameObject>* ufoRewardDisplayParent = nullptr;
  const float* globalResourceMultiplier = nullptr;
  const bool* bootstrapped = nullptr;
  // Flags read every frame by many objects, read where they stand instead of through a call:
  // the planet binding's loaded flag and the belt speed.
  const bool* planetLoaded = nullptr;
  const float* conveyorSpeed = nullptr;

  // Drops every binding (the central system's teardown).
  void Unbind();
  // Points the lower layers' services records (content, save) at this context again.
  void BindQueries();

  // ---- reads; each answers null, empty or zero while its part is unbound ---------------------
  // The central object's content store, else the store's own instance.
  ContentManager* Content() const;
  ResourceWallet* Wallet() const { return wallet.get(); }
  ResearchEffectManager* Research() const { return research.get(); }
  DelayedEventHandler* DelayedEvents() const { return delayedEvents.get(); }
  engine::GameObject* Central() const { return central.get(); }
  // The first component of the central object of type T (a linear look, as GetComponent).
  template <class T>
  T* CentralComponent() const {
    engine::GameObject* c = central.get();
    return c != nullptr ? c->GetComponent<T>() : nullptr;
  }
  // The first component of the central object that implements the seam I.
  template <class I>
  I* CentralSeam() const {
    SeamRef<I> seam;
    seam.SetFromObject(central.get());
    return seam.get();
  }

  IHUDController* HUD() const { return hud != nullptr ? hud->get() : nullptr; }
  IPopupManager* Popups() const { return popups != nullptr ? popups->get() : nullptr; }
  IMenuController* Menus() const { return menus != nullptr ? menus->get() : nullptr; }
  IMinimapController* Minimap() const { return minimap != nullptr ? minimap->get() : nullptr; }
  ITutorialDisplayManager* TutorialDisplay() const {
    return tutorialDisplay != nullptr ? tutorialDisplay->get() : nullptr;
  }
  IBackgroundMusic* BackgroundMusic() const { return music != nullptr ? music->get() : nullptr; }
  ISoundFX* SoundFX() const { return CentralSeam<ISoundFX>(); }
  engine::Camera* SurfaceCamera() const { return surfaceCamera != nullptr ? surfaceCamera->get() : nullptr; }
  PanZoomCamera* TouchCam() const { return touchCam != nullptr ? touchCam->get() : nullptr; }
  // Null while unbound or while the template is empty.
  const engine::Template* GlobalGemPrefab() const {
    return globalGemPrefab != nullptr && globalGemPrefab->valid() ? globalGemPrefab : nullptr;
  }
  engine::GameObject* UfoRewardDisplayParent() const {
    return ufoRewardDisplayParent != nullptr ? ufoRewardDisplayParent->get() : nullptr;
  }
  float GlobalResourceMultiplierForTesting() const {
    return globalResourceMultiplier != nullptr ? *globalResourceMultiplier : 1.0f;
  }

  engine::DateTime Now() const;
  IAnalyticsHooks* Analytics() const { return analytics != nullptr ? analytics() : nullptr; }

  // The planet lookups.
  const std::string& GetCurrentPlanetID() const;
  PlanetSceneSystem* GetCurrentPlanet() const { return planet != nullptr ? planet->GetCurrentPlanet() : nullptr; }
  bool IsPlanetLoaded() const { return planetLoaded != nullptr && *planetLoaded; }
  bool IsStartupPlanetLoaded() const { return planet != nullptr && planet->IsStartupPlanetLoaded(); }
  const std::vector<BaseController*>& GetAllBases() const;
  BaseController* GetBase(const std::string& baseId) const {
    return planet != nullptr ? planet->GetBase(baseId) : nullptr;
  }
  EnergyUsageType GetActiveEnergySystem() const {
    return planet != nullptr ? planet->GetActiveEnergySystem() : EnergyUsageType::None;
  }
  IBugSpawner* BugSpawner() const { return planet != nullptr ? planet->BugSpawner() : nullptr; }

  // The production factors.
  bool AnomalyIsActive() const { return factors != nullptr && factors->AnomalyIsActive(); }
  bool AdBoostIsActive() const { return factors != nullptr && factors->AdBoostIsActive(); }
  // 0 while unbound.
  float GlobalConveyorSpeed() const { return conveyorSpeed != nullptr ? *conveyorSpeed : 0.0f; }

  // The totals.
  int32_t GetAvailableEnergy() const { return totals != nullptr ? totals->GetAvailableEnergy() : 0; }
  int32_t GetTotalAmountOfBoughtRobotArms() const {
    return totals != nullptr ? totals->GetTotalAmountOfBoughtRobotArms() : 0;
  }
  engine::OrderedMap<ResourceType, int32_t> GetOfflineStorageSizes() const {
    return totals != nullptr ? totals->GetOfflineStorageSizes() : engine::OrderedMap<ResourceType, int32_t>{};
  }
  void InvalidateTotals() const {
    if (totals != nullptr) totals->InvalidateTotals();
  }

  // ---- IGameQueries (content/ and save/) ----------------------------------------------------
  std::string CurrentPlanetID() const override { return GetCurrentPlanetID(); }
  bool IsBootstrapped() const override { return bootstrapped != nullptr && *bootstrapped; }
  std::vector<std::string> UnlockedBaseIDs() const override;
  int BaseProductionBuildingCount(const std::string& baseId) const override;
  int TotalProductionBuildingCount() const override;
  int BoughtRobotArms() const override { return GetTotalAmountOfBoughtRobotArms(); }
  int BugsInFarms() const override;
  int BugMaxLevel() const override;
  int BugMinLevel() const override;

 private:
  struct EmptyTag {};
  explicit GameContext(EmptyTag) {}
  static const GameContext& Empty();

  static inline GameContext* bound_ = nullptr;
};

// The bound context, or an empty one while none is bound; never null.
inline const GameContext& Game() { return GameContext::Current(); }

}  // namespace korvel
