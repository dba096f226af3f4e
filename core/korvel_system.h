// KorvelSystem: the central singleton of the main scene "Scenes/Planet".
//
// A component on the main scene's root object; every manager of the game is a further component
// of that object (content store, wallet, production numbers, area progress, building order,
// delayed-event queue, ...). It loads a planet scene additively and binds it (LoadPlanet,
// AfterPlanetLoaded), runs the after-load sequence that initialises the savegame and the bases and
// raises OnPlanetLoaded, and answers the planet and base lookups and the totals over the bases.
//
// Life cycle: woken (no planet, surface camera off, sounds muted) -> binding (AfterPlanetLoaded)
// -> loaded (IsPlanetLoaded true, OnPlanetLoaded raised) -> removed (RemovePlanet, a planet
// change). A second KorvelSystem destroys its own object when it wakes.
//
// Totals over the bases (energy, robot arms, production buildings, unlocked base ids) are cached
// and invalidated by the events that change them (a building enabled or bought, a robot arm or an
// energy upgrade bought, a base enabled, a planet bound or removed), so per-frame callers cost a
// flag test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "content/enums.h"
#include "core/interface_seams.h"
#include "core/planet_scene_system.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/singleton.h"
#include "engine/core/template.h"
#include "engine/data/datetime.h"
#include "engine/data/ordered_map.h"
#include "engine/platform/review_prompt.h"
#include "engine/world/camera.h"
#include "engine/world/renderer.h"

namespace korvel {

class ActiveBaseChecker;
class AreaProgressManager;
class BaseController;
class BugFarmController;
class BuildingModel;
class ContentManager;
class DelayedEventHandler;
class PanZoomCamera;
class RandomEventsManager;
class ResearchEffectManager;
class ResourceWallet;
struct ResponseObject;

class KorvelSystem : public engine::Component, public engine::Singleton<KorvelSystem> {
 public:
  enum class GameState : int { Paused = 0, Playing = 1 };
  using BuildingModelsById = engine::OrderedMap<BuildingId, std::vector<BuildingModel*>>;

  static constexpr int64_t MEMORY_DIVIDER = 1048576;

  // Instance(): the one instance; null until it has woken. A second copy destroys its object.

  // The app's version text, written as a fresh save's LatestVersion.
  static inline std::string ApplicationVersion;

  KorvelSystem();
  ~KorvelSystem() override;

  // ---- scene fields -------------------------------------------------------------------------
  engine::Ref<engine::Camera> SurfaceCamera;
  engine::Ref<RandomEventsManager> RandomEvents;
  engine::Template NetworkAndGameServicesPrefab;
  SeamRef<IPopupManager> Popups;
  SeamRef<IMenuController> Menus;
  SeamRef<IHUDController> HUD;
  SeamRef<ITutorialDisplayManager> TutorialDisplay;
  engine::Ref<engine::GameObject> UfoRewardDisplayParent;
  SeamRef<IMinimapController> Minimap;
  engine::Ref<engine::GameObject> CheatMenu;
  float GlobalResourceMultiplierForTesting = 1;
  engine::Template GlobalGemPrefab;
  SeamRef<IBackgroundMusic> BackgroundMusic;
  engine::Ref<engine::GameObject> ShadowCastingLight;
  engine::Ref<engine::GameObject> Wreck;
  engine::Ref<engine::GameObject> PrefabSpawnPools;
  engine::Template PrefabSpawnPoolPrefab;
  engine::TimeSpan OfflineTime;
  bool rewardedVideoShowing = false;
  bool IsInitialized = false;
  // True when the main scene was reached through the boot scene (a NetworkManager existed when
  // the object woke).
  bool IsBootstrapped = true;
  float SaveToBackendFrequency = 30;
  float saveAgainTimer = -1;
  glm::vec3 InitialCamPosition{0.0f};
  float InitialCamZoom = 45;
  glm::quat InitialCamRotation{1.0f, 0.0f, 0.0f, 0.0f};
  int32_t SaveErrorCount = 0;
  bool SavingEnabled = true;
  bool SkipOfflineProduction = false;
  bool SkipSaveOnExit = false;
  bool SavingFromLeaveInProgress = false;
  engine::Ref<engine::GameObject> PauseButtonPauseImage;
  engine::Ref<engine::GameObject> PauseButtonPlayImage;
  GameState gameState = GameState::Playing;

  // ---- events -------------------------------------------------------------------------------
  engine::Event<BaseController*> OnActiveBaseChanged;
  engine::Event<BaseController*, bool> OnBaseEnabled;
  engine::Event<const std::string&> OnFirstProductionBuildingBought;
  engine::Event<> OnGemDiscarded;
  engine::Event<bool> OnPlanetLoaded;
  engine::Event<> OnPlanetUnloaded;
  engine::Event<bool> OnAdBoostStatusChanged;

  // ---- planet load and binding ----------------------------------------------------------------
  // Loads `scene` additively; AfterPlanetLoaded(initSavegame) runs when it has loaded.
  engine::AsyncOperation LoadPlanet(const std::string& scene, bool initSavegame);
  void LoadingFinishedFromLoadingScene() { AfterPlanetLoaded(false); }
  void AfterPlanetLoaded(bool resetSavegame);
  void InitSavegame();
  std::vector<std::string> GetEnabledBaseIDs();
  void ResetCamera();
  // The HUD's pause button: time scale 0 (game-time waits stand still, the real-time queue runs on) or 1.
  void PauseUnpause();
  engine::Routine GetCamValuesDelayed();
  // Removes the loaded planet; callback runs when its scene has unloaded. Nothing without a planet.
  void RemovePlanet(std::function<void()> callback);
  // Turns the current save into a fresh save of planetScene (the savegame reset of a planet
  // change); carries over gems, artifacts (equipped ones too), tutorial steps, quality, shop,
  // creation and install data and play durations.
  void ResetSavegame(const std::string& planetScene);

  // ---- lookups --------------------------------------------------------------------------------
  // The loaded planet's id; "" while no planet is bound.
  const std::string& GetCurrentPlanetID() const;
  PlanetSceneSystem* GetCurrentPlanet() const { return _loadedPlanet.get(); }
  bool IsPlanetLoaded() const { return _planetIsLoaded; }
  // The loaded planet came with the app's start (OnPlanetLoaded was raised with true for it).
  bool IsStartupPlanetLoaded() const { return _planetIsLoaded && startupPlanet_; }
  const std::vector<BaseController*>& GetAllBases() const { return allBases_; }
  BaseController* GetBase(const std::string& baseId) const;
  std::vector<std::string> GetUnlockedBaseIDs() const;
  // The cached form of GetUnlockedBaseIDs, for per-frame callers.
  const std::vector<std::string>& UnlockedBaseIDs() const;
  bool IsBaseUnlocked(const std::string& baseId) const;
  BaseController* GetActiveBaseController() const { return activeBaseController_.get(); }
  void SetActiveBaseController(BaseController* thebase);
  EnergyUsageType GetActiveEnergySystem() const;
  bool isBuildingBuyable(BuildingId id) const;
  bool HasAnyBuildings() const;
  void ShowBackground();
  float GlobalConveyorSpeed() const { return _GlobalConveyorSpeed; }
  void ChangeConveyorSpeed(float speed);
  bool AdBoostIsActive() const { return _adBoostActive; }
  // A rewarded video or a prepared savegame holds the save loop off, and lets it go again.
  void PauseSaving() { SavingEnabled = false; }
  void ResumeSaving() { SavingEnabled = true; }
  void SetAdBoostActive(bool active);
  PanZoomCamera* touchCam() const { return touchCam_.get(); }
  ResearchEffectManager* research() const;
  ContentManager* content() const;
  // The running game's content store (the central object's, else the store's own instance) and its
  // wallet (null without a central system): one lookup for every caller outside the central object.
  static ContentManager* CurrentContent();
  static ResourceWallet* CurrentWallet();
  ActiveBaseChecker* activeBaseChecker() const;

  void RaiseOnBaseEnabled(BaseController* enabledBase, bool isNewlyUnlocked);
  void RaiseOnGemDiscarded() { OnGemDiscarded.Raise(); }
  void RaiseFirstProdBuildingBought(const std::string& baseId) { OnFirstProductionBuildingBought.Raise(baseId); }

  // ---- totals over the bases ------------------------------------------------------------------
  int32_t GetAvailableEnergy() const;
  // The shared map, refilled by each call.
  const BuildingModelsById& GetAllBuildingModelsFromAllBases() const;
  int32_t GetTotalProductionBuildingCount() const;
  int32_t GetTotalAmountOfBoughtRobotArms() const;
  BugFarmController* GetBugFarmWithFreeSlot() const;
  int32_t GetBugsInFarmsCount() const;
  int32_t GetBugMaxLevel() const;
  int32_t GetBugMinLevel() const;
  // Every offline storage sum is this many times what its buildings and bought steps add; a
  // screen selling a step shows the step times this, the amount it really adds.
  static constexpr int32_t kOfflineStorageFactor = 3;
  engine::OrderedMap<ResourceType, int32_t> GetOfflineStorageSizes() const;
  static bool IsStorageFull(const engine::OrderedMap<ResourceType, int32_t>& storage,
                            const ResourceAmounts& production);
  // GetBase(baseId)->GetProductionBuildingCount(), 0 for an unknown base.
  int GetBaseProductionBuildingCount(const std::string& baseId) const;
  // Drops the cached totals; the next query recomputes them.
  void InvalidateTotals() { totalsDirty_ = true; }

  // ---- saving, pause, focus and quit ---------------------------------------------------------
  // The save loop: every SaveToBackendFrequency seconds of game time, one upload while saving is
  // enabled. Started once when the object starts.
  engine::Routine WriteSavegame();
  // One upload attempt now, with its own time-out (also the no-internet popup's try-again button).
  void DoSendSavegame();
  // Reply of the upload attempt `attempt`; a reply of an older attempt only resets the count on 200.
  void SaveCallback(ResponseObject& response);
  void OnSavingFailed();
  float GetSaveTryAgainTimer() const { return saveAgainTimer; }
  // Leave-time upload: the HTTP client is pumped by hand before returning.
  void SaveOnQuit(bool quitOnCallback);
  // The app's quit request: true allows it; false while the leave-time upload is sent first.
  bool ApplicationWantsToQuit();
  void RewardedVideoStarted() { rewardedVideoShowing = true; }
  // The platform's notifications (the window, the headless runner's signals, or tests).
  void HandleApplicationPause(bool pause);
  void HandleApplicationFocus(bool focus);
  void HandleApplicationQuit();
  void HandleLowMemory();
  // Seconds until an armed save time-out fires; attempts that have not been answered yet.
  int32_t SaveTimeoutSeconds() const { return _saveTimeout; }
  bool SaveTimeoutArmed() const { return !_saveTimeoutHandle.empty(); }
  bool HasSuspendedTimestamp() const { return _hasSuspendedTS; }
  // Status of the last upload reply (periodic or leave-time); empty before the first.
  std::optional<int64_t> LastUploadStatus() const { return lastUploadStatus_; }
  bool LeaveUploadAnswered() const { return leaveUploadAnswered_; }

  // ---- offline production ---------------------------------------------------------------------
  // Computes the time away (from the last upload or pause, else the save's creation; capped by
  // the content's MaxOfflineTime) and starts the offline routine.
  void CheckForOfflineProduction();
  void SetSkipOfflineProduction(bool newValue) { SkipOfflineProduction = newValue; }
  // What the last offline routine computed and how it was handed out (for --state and tests).
  struct OfflineResult {
    bool computed = false;
    bool popupShown = false;
    bool creditedDirectly = false;
    engine::TimeSpan span;
    ResourceAmounts amounts;
  };
  const OfflineResult& LastOfflineResult() const { return lastOffline_; }
  // Test seam: answers in place of OfflineProduction::CalculateOfflineProd (given the span it
  // would be called with), so the trigger's own rules are tested without a producing planet.
  std::function<ResourceAmounts(engine::TimeSpan)> offlineProductionForTesting;

  // ---- quality, ad boost, rating, achievements -------------------------------------------------
  void CheckQualityAutoDetection();
  void DoPerformanceTest(std::function<void(float)> callback, float delay);
  void ApplyQualitySettings();
  // What ApplyQualitySettings last set; the engine has no post-processing or shadow switches, so
  // the window and tests read them here.
  struct AppliedQuality {
    int targetFrameRate = 60;
    bool bloomEffectEnabled = false;
    bool bloom = false;
    bool shadows = true;
    float renderScale = 1.0f;
    int applyCount = 0;
  };
  const AppliedQuality& appliedQuality() const { return appliedQuality_; }
  engine::Routine MonitorAdBoostStatus();
  // The belt materials whose "_Speed" follows the belt speed.
  std::vector<std::shared_ptr<engine::Material>> ConveyorMaterials;
  void OnTutorialStepSolved(TutorialStepId id);
  void RatingCallback(engine::ReviewAnswer answer);
  void CheckLateAchievements();
  void DebugServeVideo();
  void ScheduleNotifications() {}
  // Where the feedback mail goes and which store page the rating opens (configuration).
  std::string SupportMailAddress = "support@korvel.game";

  // ---- planet change --------------------------------------------------------------------------
  // Starts the change to planet sceneName ("Planet_01" .. "Planet_03"); ignored while a change is
  // under way or for an unknown id.
  void LoadFromPopup(const std::string& sceneName);
  const engine::AsyncOperation& PlanetLoadingOperation() const { return planetLoadingOperation; }
  bool IsChangingPlanet() const { return changingPlanet_; }

  void describe(engine::Fields& f) override;

  // Test seams: make this object the instance without waking it, and bind a planet record and
  // bases without a scene load (the after-load sequence is not run).
  static void SetInstanceForTesting(KorvelSystem* system);
  // Fixed answers of the totals for tests of their callers (content store, savegame); when set,
  // the totals below answer from it instead of the bases.
  struct FixedTotals {
    std::vector<std::string> unlockedBaseIds;
    std::vector<std::pair<std::string, int>> productionBuildingsPerBase;
    int boughtRobotArms = 0;
    int totalProductionBuildings = 0;
    int bugsInFarms = 0;
    int bugMaxLevel = 0;
    int bugMinLevel = 0;
  };
  std::optional<FixedTotals> fixedTotalsForTesting;
  void BindPlanetForTesting(PlanetSceneSystem* planet, const std::vector<BaseController*>& bases, bool loaded);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override { HandleApplicationPause(paused); }
  void OnApplicationFocus(bool focused) override { HandleApplicationFocus(focused); }
  void OnApplicationQuit() override { HandleApplicationQuit(); }

 private:
  void BindDetached(const std::string& scene, bool planetChange);
  std::unique_ptr<PlanetSceneSystem> detachedPlanet_;
  engine::Routine OnPlanetLoadedDelayedCR(bool isFirstStartup);
  void DevelopmentStartUp();
  void DevelopmentLogin();
  void RetryDevelopmentLogin(const char* what);
  void SetHudAndMusicVolume(float fx, float music);
  void RecomputeTotals() const;
  void BindInvalidation();

  engine::Routine ShowOfflineProductionPopup();
  engine::Routine PerformanceTestRoutine(std::function<void(float)> callback, float delay);
  engine::Routine ApplyResolutionDelayed(float resolution);
  engine::Routine LoadPlanetFromPopup(std::string sceneName);
  void OnQualityDetected(float mean);
  void CreditDirectly(const ResourceAmounts& amounts);
  void SubscribeAppEvents();

  float _GlobalConveyorSpeed = -1;
  int32_t _saveTimeout = 20;
  std::string _saveTimeoutHandle;
  // Each upload attempt has a number; its time-out and its reply carry it, so a stale time-out
  // never counts against a later attempt and a later attempt never orphans an earlier time-out.
  uint64_t saveAttempt_ = 0;
  bool _hasSuspendedTS = false;
  engine::DateTime _suspendedTS;
  // The time away before the MaxOfflineTime cap: the computation measures the ad-boost share on it.
  engine::TimeSpan offlineSpanUncapped_;
  bool changingPlanet_ = false;
  std::optional<int64_t> lastUploadStatus_;
  bool leaveUploadAnswered_ = false;
  OfflineResult lastOffline_;
  AppliedQuality appliedQuality_;
  engine::SubscriptionBag lifeSubscriptions_;
  engine::Subscription quitRequest_;
  engine::Ref<PanZoomCamera> touchCam_;
  engine::Ref<PlanetSceneSystem> _loadedPlanet;
  std::vector<engine::Ref<BaseController>> allBaseRefs_;
  std::vector<BaseController*> allBases_;
  engine::Ref<BaseController> activeBaseController_;
  float originalCamZoomMin = 0;
  float originalCamZoomMax = 0;
  bool _planetIsLoaded = false;
  bool _adBoostActive = false;
  bool _allowCheating = false;
  bool isDuplicate_ = false;
  bool everLoadedPlanet_ = false;
  bool startupPlanet_ = false;
  const std::vector<std::string> _allowedPlanetScenes{"Planet_01", "Planet_02", "Planet_03"};
  std::unordered_set<int> _buyableBuildings;
  engine::AsyncOperation planetLoadingOperation;
  engine::Subscription planetLoadDone_;
  engine::Subscription sceneLoadedHook_;
  engine::SubscriptionBag invalidation_;
  mutable BuildingModelsById allBuildingModels;

  // Development start: the login or registration retried with a growing pause.
  float loginRetrySeconds_ = 1;
  std::string loginRetryHandle_;
  std::string loginTimeoutHandle_;

  // Cached totals.
  mutable bool totalsDirty_ = true;
  mutable std::vector<std::string> unlockedBaseIds_;
  mutable int32_t cachedEnergy_ = 0;
  mutable int32_t cachedRobotArms_ = 0;
  mutable int32_t cachedProductionBuildings_ = 0;
};

}  // namespace korvel
