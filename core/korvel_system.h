// KorvelSystem: the central singleton of the main scene "Scenes/Planet".
//
// A component on the main scene's root object; every manager of the game is a further component
// of that object (content store, wallet, production numbers, area progress, building order,
// delayed-event queue, ...). It loads a planet scene additively and binds it (LoadPlanet,
// AfterPlanetLoaded) and runs the after-load sequence that initialises the savegame and the bases
// and raises OnPlanetLoaded.
//
// A facade: its fields, events and operations keep the names the scenes, tests and the interface
// use, and forward to plain classes it owns, one role each: PlanetBinding (the planet, its bases
// and the lookups), BaseTotals (cached totals over the bases), SaveLoop (uploads, pause, focus,
// quit), OfflineTrigger (production while away), AdBoost (ad boost, belt speed, anomaly),
// QualityLevels and PlanetChange. Lower layers never ask it: it binds the game context
// (core/game_context.h) of the current runtime when it wakes and for every bound planet, and
// unbinds it when it goes.
//
// Life cycle: woken (no planet, surface camera off, sounds muted) -> binding (AfterPlanetLoaded)
// -> loaded (IsPlanetLoaded true, OnPlanetLoaded raised) -> removed (RemovePlanet, a planet
// change). A second KorvelSystem destroys its own object when it wakes.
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
#include "core/ad_boost.h"
#include "core/base_totals.h"
#include "core/game_context.h"
#include "core/interface_seams.h"
#include "core/offline_trigger.h"
#include "core/planet_binding.h"
#include "core/planet_change.h"
#include "core/planet_scene_system.h"
#include "core/quality_levels.h"
#include "core/save_loop.h"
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

class KorvelSystem : public engine::Component, public engine::Singleton<KorvelSystem>, public ICentralSystem {
 private:
  // The roles, made first so the names below can refer into them.
  PlanetBinding planet_;
  BaseTotals totals_{planet_, *this};
  SaveLoop saveLoop_{*this};
  OfflineTrigger offline_{*this};
  AdBoost adBoost_{*this};
  QualityLevels quality_{*this};
  PlanetChange planetChange_{*this};

 public:
  enum class GameState : int { Paused = 0, Playing = 1 };
  using BuildingModelsById = IBaseTotals::BuildingModelsById;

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
  engine::TimeSpan& OfflineTime = offline_.OfflineTime;
  bool& rewardedVideoShowing = offline_.rewardedVideoShowing;
  bool IsInitialized = false;
  // True when the main scene was reached through the boot scene (a NetworkManager existed when
  // the object woke).
  bool IsBootstrapped = true;
  float& SaveToBackendFrequency = saveLoop_.SaveToBackendFrequency;
  float& saveAgainTimer = saveLoop_.saveAgainTimer;
  glm::vec3 InitialCamPosition{0.0f};
  float InitialCamZoom = 45;
  glm::quat InitialCamRotation{1.0f, 0.0f, 0.0f, 0.0f};
  int32_t& SaveErrorCount = saveLoop_.SaveErrorCount;
  bool& SavingEnabled = saveLoop_.SavingEnabled;
  bool& SkipOfflineProduction = offline_.SkipOfflineProduction;
  bool& SkipSaveOnExit = saveLoop_.SkipSaveOnExit;
  bool& SavingFromLeaveInProgress = saveLoop_.SavingFromLeaveInProgress;
  engine::Ref<engine::GameObject> PauseButtonPauseImage;
  engine::Ref<engine::GameObject> PauseButtonPlayImage;
  GameState gameState = GameState::Playing;

  // ---- events -------------------------------------------------------------------------------
  engine::Event<BaseController*>& OnActiveBaseChanged = planet_.OnActiveBaseChanged;
  engine::Event<BaseController*, bool>& OnBaseEnabled = planet_.OnBaseEnabled;
  engine::Event<const std::string&> OnFirstProductionBuildingBought;
  engine::Event<> OnGemDiscarded;
  engine::Event<bool>& OnPlanetLoaded = planet_.OnPlanetLoaded;
  engine::Event<>& OnPlanetUnloaded = planet_.OnPlanetUnloaded;
  engine::Event<bool>& OnAdBoostStatusChanged = adBoost_.OnAdBoostStatusChanged;

  // ---- planet load and binding ----------------------------------------------------------------
  // Loads `scene` additively; AfterPlanetLoaded(initSavegame) runs when it has loaded.
  engine::AsyncOperation LoadPlanet(const std::string& scene, bool initSavegame) override;
  void LoadingFinishedFromLoadingScene() { AfterPlanetLoaded(false); }
  void AfterPlanetLoaded(bool resetSavegame);
  void InitSavegame();
  std::vector<std::string> GetEnabledBaseIDs();
  void EnableBasesOpenedByEnabledRadars(const std::vector<BaseController*>& bases);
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

  // ---- lookups (PlanetBinding) ------------------------------------------------------------------
  // The loaded planet's id; "" while no planet is bound.
  const std::string& GetCurrentPlanetID() const { return planet_.GetCurrentPlanetID(); }
  PlanetSceneSystem* GetCurrentPlanet() const { return planet_.GetCurrentPlanet(); }
  bool IsPlanetLoaded() const { return planet_.IsPlanetLoaded(); }
  // The loaded planet came with the app's start (OnPlanetLoaded was raised with true for it).
  bool IsStartupPlanetLoaded() const { return planet_.IsStartupPlanetLoaded(); }
  const std::vector<BaseController*>& GetAllBases() const { return planet_.GetAllBases(); }
  BaseController* GetBase(const std::string& baseId) const { return planet_.GetBase(baseId); }
  std::vector<std::string> GetUnlockedBaseIDs() const { return totals_.UnlockedBaseIDs(); }
  // The cached form of GetUnlockedBaseIDs, for per-frame callers.
  const std::vector<std::string>& UnlockedBaseIDs() const { return totals_.UnlockedBaseIDs(); }
  bool IsBaseUnlocked(const std::string& baseId) const { return totals_.IsBaseUnlocked(baseId); }
  BaseController* GetActiveBaseController() const { return planet_.GetActiveBaseController(); }
  void SetActiveBaseController(BaseController* thebase) { planet_.SetActiveBaseController(thebase); }
  EnergyUsageType GetActiveEnergySystem() const { return planet_.GetActiveEnergySystem(); }
  bool isBuildingBuyable(BuildingId id) const { return planet_.isBuildingBuyable(id); }
  bool HasAnyBuildings() const { return planet_.HasAnyBuildings(); }
  void ShowBackground() { planet_.ShowBackground(); }
  float GlobalConveyorSpeed() const { return adBoost_.GlobalConveyorSpeed(); }
  void ChangeConveyorSpeed(float speed) { adBoost_.ChangeConveyorSpeed(speed); }
  bool AdBoostIsActive() const { return adBoost_.AdBoostIsActive(); }
  // A rewarded video or a prepared savegame holds the save loop off, and lets it go again.
  void PauseSaving() override { SavingEnabled = false; }
  void ResumeSaving() override { SavingEnabled = true; }
  void SkipSavingOnExit() override { SkipSaveOnExit = true; }
  void SetAdBoostActive(bool active) { adBoost_.SetAdBoostActive(active); }
  PanZoomCamera* touchCam() const { return touchCam_.get(); }
  ResearchEffectManager* research() const;
  ContentManager* content() const;
  // The running game's content store (the central object's, else the store's own instance) and its
  // wallet (null without a central system): one lookup for every caller outside the central object.
  static ContentManager* CurrentContent();
  static ResourceWallet* CurrentWallet();
  ActiveBaseChecker* activeBaseChecker() const;

  void RaiseOnBaseEnabled(BaseController* enabledBase, bool isNewlyUnlocked) {
    planet_.RaiseOnBaseEnabled(enabledBase, isNewlyUnlocked);
  }
  void RaiseOnGemDiscarded() override { OnGemDiscarded.Raise(); }
  void RaiseFirstProdBuildingBought(const std::string& baseId) override {
    OnFirstProductionBuildingBought.Raise(baseId);
  }

  // ---- totals over the bases (BaseTotals) ----------------------------------------------------------
  int32_t GetAvailableEnergy() const { return totals_.GetAvailableEnergy(); }
  // The shared map, refilled by each call.
  const BuildingModelsById& GetAllBuildingModelsFromAllBases() const {
    return totals_.GetAllBuildingModelsFromAllBases();
  }
  int32_t GetTotalProductionBuildingCount() const { return totals_.GetTotalProductionBuildingCount(); }
  int32_t GetTotalAmountOfBoughtRobotArms() const { return totals_.GetTotalAmountOfBoughtRobotArms(); }
  BugFarmController* GetBugFarmWithFreeSlot() const { return totals_.GetBugFarmWithFreeSlot(); }
  int32_t GetBugsInFarmsCount() const { return totals_.GetBugsInFarmsCount(); }
  int32_t GetBugMaxLevel() const { return totals_.GetBugMaxLevel(); }
  int32_t GetBugMinLevel() const { return totals_.GetBugMinLevel(); }
  engine::OrderedMap<ResourceType, int32_t> GetOfflineStorageSizes() const { return totals_.GetOfflineStorageSizes(); }
  static bool IsStorageFull(const engine::OrderedMap<ResourceType, int32_t>& storage,
                            const ResourceAmounts& production) {
    return BaseTotals::IsStorageFull(storage, production);
  }
  // GetBase(baseId)->GetProductionBuildingCount(), 0 for an unknown base.
  int GetBaseProductionBuildingCount(const std::string& baseId) const {
    return totals_.GetBaseProductionBuildingCount(baseId);
  }
  // Drops the cached totals; the next query recomputes them.
  void InvalidateTotals() { totals_.InvalidateTotals(); }

  // ---- saving, pause, focus and quit (SaveLoop) ----------------------------------------------------
  // The save loop: every SaveToBackendFrequency seconds of game time, one upload while saving is
  // enabled. Started once when the object starts.
  engine::Routine WriteSavegame() { return saveLoop_.WriteSavegame(); }
  // One upload attempt now, with its own time-out (also the no-internet popup's try-again button).
  void DoSendSavegame() { saveLoop_.DoSendSavegame(); }
  // Reply of the upload attempt `attempt`; a reply of an older attempt only resets the count on 200.
  void SaveCallback(ResponseObject& response) { saveLoop_.SaveCallback(response); }
  void OnSavingFailed() { saveLoop_.OnSavingFailed(); }
  float GetSaveTryAgainTimer() const { return saveAgainTimer; }
  // Leave-time upload: the HTTP client is pumped by hand before returning.
  void SaveOnQuit(bool quitOnCallback) { saveLoop_.SaveOnQuit(quitOnCallback); }
  // The app's quit request: true allows it; false while the leave-time upload is sent first.
  bool ApplicationWantsToQuit() { return isDuplicate_ || saveLoop_.ApplicationWantsToQuit(); }
  void RewardedVideoStarted() { rewardedVideoShowing = true; }
  // The platform's notifications (the window, the headless runner's signals, or tests).
  void HandleApplicationPause(bool pause) {
    if (!isDuplicate_) saveLoop_.HandleApplicationPause(pause);
  }
  void HandleApplicationFocus(bool focus) {
    if (!isDuplicate_) saveLoop_.HandleApplicationFocus(focus);
  }
  void HandleApplicationQuit() {
    if (!isDuplicate_) saveLoop_.HandleApplicationQuit();
  }
  void HandleLowMemory();
  // Seconds until an armed save time-out fires; attempts that have not been answered yet.
  int32_t SaveTimeoutSeconds() const { return saveLoop_.SaveTimeoutSeconds(); }
  bool SaveTimeoutArmed() const { return saveLoop_.SaveTimeoutArmed(); }
  bool HasSuspendedTimestamp() const { return offline_.HasSuspendedTimestamp(); }
  // Status of the last upload reply (periodic or leave-time); empty before the first.
  std::optional<int64_t> LastUploadStatus() const { return saveLoop_.LastUploadStatus(); }
  bool LeaveUploadAnswered() const { return saveLoop_.LeaveUploadAnswered(); }

  // ---- offline production (OfflineTrigger) --------------------------------------------------------
  // Computes the time away (from the last upload or pause, else the save's creation; capped by
  // the content's MaxOfflineTime) and starts the offline routine.
  void CheckForOfflineProduction() { offline_.CheckForOfflineProduction(); }
  void SetSkipOfflineProduction(bool newValue) { SkipOfflineProduction = newValue; }
  // What the last offline routine computed and how it was handed out (for --state and tests).
  using OfflineResult = OfflineTrigger::Result;
  const OfflineResult& LastOfflineResult() const { return offline_.LastResult(); }
  // Test seam: answers in place of OfflineProduction::CalculateOfflineProd (given the span it
  // would be called with), so the trigger's own rules are tested without a producing planet.
  std::function<ResourceAmounts(engine::TimeSpan)>& offlineProductionForTesting = offline_.offlineProductionForTesting;

  // ---- quality (QualityLevels), ad boost (AdBoost), rating, achievements ----------------------------
  void CheckQualityAutoDetection() { quality_.CheckQualityAutoDetection(); }
  void DoPerformanceTest(std::function<void(float)> callback, float delay) {
    quality_.DoPerformanceTest(std::move(callback), delay);
  }
  void ApplyQualitySettings() { quality_.ApplyQualitySettings(); }
  void PlayerChoseQualityLevel() { quality_.PlayerChoseLevel(); }
  using AppliedQuality = QualityLevels::Applied;
  const AppliedQuality& appliedQuality() const { return quality_.applied(); }
  engine::Routine MonitorAdBoostStatus() { return adBoost_.MonitorAdBoostStatus(); }
  // The belt materials whose "_Speed" follows the belt speed.
  std::vector<std::shared_ptr<engine::Material>>& ConveyorMaterials = adBoost_.ConveyorMaterials;
  void OnTutorialStepSolved(TutorialStepId id);
  void RatingCallback(engine::ReviewAnswer answer);
  void CheckLateAchievements();
  void DebugServeVideo();
  void ScheduleNotifications() {}
  // Where the feedback mail goes and which store page the rating opens (configuration).
  std::string SupportMailAddress = "support@korvel.game";

  // ---- planet change (PlanetChange) -----------------------------------------------------------------
  // Starts the change to planet sceneName ("Planet_01" .. "Planet_03"); ignored while a change is
  // under way or for an unknown id.
  void LoadFromPopup(const std::string& sceneName) { planetChange_.LoadFromPopup(sceneName); }
  const engine::AsyncOperation& PlanetLoadingOperation() const { return planetChange_.PlanetLoadingOperation(); }
  bool IsChangingPlanet() const { return planetChange_.IsChangingPlanet(); }

  void describe(engine::Fields& f) override;

  // Test seams: make this object the instance without waking it (the game context is bound to it
  // on the current runtime), and bind a planet record and bases without a scene load (the
  // after-load sequence is not run).
  static void SetInstanceForTesting(KorvelSystem* system);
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
  friend class SaveLoop;
  friend class OfflineTrigger;

  // Binds the game context of the current runtime to this object, its managers and its roles
  // (once awake, again for each bound planet); UnbindContext drops what this object bound.
  void BindContext();
  void UnbindContext();
  void BindDetached(const std::string& scene, bool planetChange);
  std::unique_ptr<PlanetSceneSystem> detachedPlanet_;
  engine::Routine OnPlanetLoadedDelayedCR(bool isFirstStartup);
  void DevelopmentStartUp();
  void DevelopmentLogin();
  void RetryDevelopmentLogin(const char* what);
  void SetHudAndMusicVolume(float fx, float music);
  void SubscribeAppEvents();

 public:
  // The login reply marked the user as a debug user at the last planet load.
  bool AllowCheating() const { return _allowCheating; }

 private:
  engine::SubscriptionBag lifeSubscriptions_;
  engine::Subscription quitRequest_;
  engine::Ref<PanZoomCamera> touchCam_;
  float originalCamZoomMin = 0;
  float originalCamZoomMax = 0;
  bool _allowCheating = false;
  bool isDuplicate_ = false;
  bool contextBound_ = false;
  engine::Subscription planetLoadDone_;
  engine::Subscription sceneLoadedHook_;

  // Development start: the login or registration retried with a growing pause.
  float loginRetrySeconds_ = 1;
  std::string loginRetryHandle_;
  std::string loginTimeoutHandle_;
};

}  // namespace korvel
