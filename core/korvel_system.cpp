#include "core/korvel_system.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "boot/loading_scene_system.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "buildings/building_model.h"
#include "buildings/radar_station_controller.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/time.h"
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/glm_json.h"
#include "engine/platform/platform.h"
#include "events/bug_farm_controller.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "services/ad_manager.h"

namespace korvel {

namespace {

const std::string kNoPlanet;
constexpr float kMaxLoginRetrySeconds = 30;
// A reply the network manager cannot read never calls back; an attempt without an answer after
// this long counts as failed.
constexpr float kDevelopmentLoginTimeout = 30;

constexpr BuildingId kBuyable[] = {
    BuildingId::IronDriller,       BuildingId::IronMelter,     BuildingId::HarvesterStation,
    BuildingId::SulfurMiner,       BuildingId::OilJack,        BuildingId::DroneHangar,
    BuildingId::MachinePartsPress, BuildingId::Factory,        BuildingId::SolarPanels,
    BuildingId::RadarStation1,     BuildingId::RadarStation2,  BuildingId::RadarStation3,
    BuildingId::RadarStation4,     BuildingId::ConnectorBelt,  BuildingId::OilTankExtension,
    BuildingId::ConnectorPipe,     BuildingId::BugFarm,        BuildingId::FermentationTank,
    BuildingId::MercuryMine,       BuildingId::SpaceCraft,     BuildingId::NuclearPowerPlant,
    BuildingId::NuclearSubPlant,   BuildingId::ConnectorBeltSD};

bool Contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

void KorvelSystem::SetInstanceForTesting(KorvelSystem* system) {
  if (KorvelSystem* current = Instance()) current->ReleaseInstance();
  if (system != nullptr) system->ClaimInstance(engine::SecondCopy::KeepsFirst);
}

void KorvelSystem::BindPlanetForTesting(PlanetSceneSystem* planet, const std::vector<BaseController*>& bases,
                                        bool loaded) {
  _loadedPlanet = planet;
  allBases_ = bases;
  activeBaseController_ = planet != nullptr ? planet->StartBase.get() : nullptr;
  _planetIsLoaded = loaded;
  totalsDirty_ = true;
}

KorvelSystem::KorvelSystem() {
  for (BuildingId id : kBuyable) _buyableBuildings.insert(static_cast<int>(id));
}

KorvelSystem::~KorvelSystem() = default;

void KorvelSystem::describe(engine::Fields& f) {
  f("SurfaceCamera", SurfaceCamera)("RandomEvents", RandomEvents)(
      "NetworkAndGameServicesPrefab", NetworkAndGameServicesPrefab)("Popups", Popups)("Menus", Menus)("HUD", HUD)(
      "TutorialDisplay", TutorialDisplay)("UfoRewardDisplayParent", UfoRewardDisplayParent)("Minimap", Minimap)(
      "CheatMenu", CheatMenu)("GlobalResourceMultiplierForTesting", GlobalResourceMultiplierForTesting)(
      "GlobalGemPrefab", GlobalGemPrefab)("BackgroundMusic", BackgroundMusic)(
      "PrefabSpawnPoolPrefab", PrefabSpawnPoolPrefab)("SaveToBackendFrequency", SaveToBackendFrequency)(
      "PauseButtonPauseImage", PauseButtonPauseImage)("PauseButtonPlayImage", PauseButtonPlayImage);
}

// ---- waking and starting --------------------------------------------------------------------------

void KorvelSystem::Awake() {
  if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) {
    isDuplicate_ = true;
    return;
  }
  // What the network manager asks of the central system.
  if (!NetworkManager::services.isPlanetLoaded) {
    NetworkManager::services.isPlanetLoaded = [] {
      KorvelSystem* system = Instance();
      return system != nullptr && system->IsPlanetLoaded();
    };
  }
  if (!NetworkManager::services.pauseSaving) {
    NetworkManager::services.pauseSaving = [] {
      if (KorvelSystem* system = Instance()) system->PauseSaving();
    };
  }
  // The save's dates come from the game clock, the same clock the ad-boost end is compared with.
  if (!Savegame::services.now) Savegame::services.now = [] { return NetworkManager::GetNow(); };
  if (Savegame::services.dataFolder == nullptr) Savegame::services.dataFolder = engine::GetPlatform().dataFolder;
  if (Savegame::services.applicationVersion.empty()) Savegame::services.applicationVersion = ApplicationVersion;
  if (NetworkManager::Instance() == nullptr) {
    IsBootstrapped = false;
    DevelopmentStartUp();
  } else {
    IsBootstrapped = true;
  }
  if (engine::Camera* cam = SurfaceCamera.get()) {
    touchCam_ = cam->GetComponent<PanZoomCamera>();
    InitialCamRotation = cam->transform()->rotation();
    cam->gameObject()->SetActive(false);
  }
  BindInvalidation();
  // A planet opened together with the main scene at a development start is bound here.
  sceneLoadedHook_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene scene, engine::LoadSceneMode) {
    if (IsBootstrapped || scene.name() == "Planet") return;
    sceneLoadedHook_.Reset();
    AfterPlanetLoaded(false);
  });
}

void KorvelSystem::Start() {
  if (isDuplicate_) return;
  if (PanZoomCamera* cam = touchCam_.get()) {
    originalCamZoomMin = cam->CamZoomMin();
    originalCamZoomMax = cam->CamZoomMax();
    InitialCamZoom = cam->CamZoom();
  }
  if (AdManager* ads = GetComponent<AdManager>()) {
    lifeSubscriptions_ += ads->OnRewardedVideoStarted.Subscribe([this] { RewardedVideoStarted(); });
  }
  lifeSubscriptions_ +=
      Savegame::OnTutorialStepSolved.Subscribe([this](TutorialStepId id) { OnTutorialStepSolved(id); });
  StartRoutine(WriteSavegame());
  if (engine::GameObject* pause = PauseButtonPauseImage.get()) pause->SetActive(true);
  if (engine::GameObject* play = PauseButtonPlayImage.get()) play->SetActive(false);
  SubscribeAppEvents();
  // Silent until the after-load sequence applies the stored volumes.
  SetHudAndMusicVolume(0, 0);
}

void KorvelSystem::OnDestroy() {
  ReleaseInstance();
  invalidation_.Clear();
  lifeSubscriptions_.Clear();
  quitRequest_.Reset();
  sceneLoadedHook_.Reset();
  planetLoadDone_.Reset();
}

void KorvelSystem::BindInvalidation() {
  auto dirty = [this] { totalsDirty_ = true; };
  invalidation_ += Savegame::OnBuildingBought.Subscribe([dirty](const std::string&, BuildingId, int, int) { dirty(); });
  invalidation_ += Savegame::OnRobotArmBought.Subscribe([dirty](const std::string&, BuildingId, int) { dirty(); });
  invalidation_ +=
      Savegame::OnBuildingModelEnabled.Subscribe([dirty](const std::string&, BuildingId, BuildingModel*) { dirty(); });
  invalidation_ += Savegame::OnEnergyUpgradeBought.Subscribe([dirty](BuildingModel*, int) { dirty(); });
  invalidation_ += OnBaseEnabled.Subscribe([dirty](BaseController*, bool) { dirty(); });
}

void KorvelSystem::SetHudAndMusicVolume(float fx, float music) {
  if (IHUDController* hud = HUD.get()) {
    if (engine::AudioSource* audio = hud->HudAudioSource()) audio->SetVolume(fx);
  }
  if (IBackgroundMusic* bgm = BackgroundMusic.get()) bgm->SetGlobalSoundVolume(music);
}

ResearchEffectManager* KorvelSystem::research() const {
  return gameObject() != nullptr ? GetComponent<ResearchEffectManager>() : nullptr;
}
ContentManager* KorvelSystem::content() const {
  ContentManager* c = gameObject() != nullptr ? GetComponent<ContentManager>() : nullptr;
  return c != nullptr ? c : ContentManager::Instance();
}
ContentManager* KorvelSystem::CurrentContent() {
  KorvelSystem* system = Instance();
  return system != nullptr ? system->content() : ContentManager::Instance();
}
ResourceWallet* KorvelSystem::CurrentWallet() {
  KorvelSystem* system = Instance();
  return system != nullptr && system->gameObject() != nullptr ? system->GetComponent<ResourceWallet>() : nullptr;
}
ActiveBaseChecker* KorvelSystem::activeBaseChecker() const {
  engine::Camera* cam = SurfaceCamera.get();
  return cam != nullptr ? cam->GetComponent<ActiveBaseChecker>() : nullptr;
}

// ---- development start ---------------------------------------------------------------------------

void KorvelSystem::DevelopmentStartUp() {
  if (engine::GetPlatform().http == nullptr) {
    // A scene check or a tool without platform services: nothing to log in with.
    engine::Log::Info("No HTTP client: the development start does not log in");
    return;
  }
  engine::GameObject* network = nullptr;
  if (NetworkAndGameServicesPrefab.valid()) network = engine::Instantiate(NetworkAndGameServicesPrefab);
  if (NetworkManager::Instance() == nullptr) {
    // Without a template the managers still have to exist for the sequence to get a login reply.
    if (network == nullptr) network = engine::GameObject::Create("NetworkAndGameServices");
    network->AddComponent<NetworkManager>();
  }
  DevelopmentLogin();
}

void KorvelSystem::DevelopmentLogin() {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr || network->GetLoginResponse() != nullptr) return;
  if (DelayedEventHandler* queue = GetComponent<DelayedEventHandler>()) {
    if (!loginTimeoutHandle_.empty()) queue->CancelHandler(loginTimeoutHandle_);
    loginTimeoutHandle_ = queue->EnqueueEntry(kDevelopmentLoginTimeout, [this] {
      loginTimeoutHandle_.clear();
      NetworkManager* nm = NetworkManager::Instance();
      if (nm != nullptr && nm->GetLoginResponse() == nullptr) RetryDevelopmentLogin("LOGIN TIMEOUT");
    });
  }
  engine::ISecureStorage* secure = engine::GetPlatform().secureStorage;
  std::optional<std::string> creds = secure != nullptr ? secure->Get(NetworkManager::kCredentialsKey) : std::nullopt;
  const size_t colon = creds ? creds->find(':') : std::string::npos;
  if (creds && !creds->empty() && colon != std::string::npos) {
    const std::string userid = creds->substr(0, colon);
    network->Login(userid, creds->substr(colon + 1), [this, userid](ResponseObject& r) {
      if (r.StatusCode != 200) {
        RetryDevelopmentLogin("LOGIN ERROR");
        return;
      }
      loginRetrySeconds_ = 1;
      engine::Log::Info("Login done!" + std::to_string(r.StatusCode) + " " + userid);
      if (NetworkManager* nm = NetworkManager::Instance()) {
        if (LoginDTO* reply = nm->GetLoginResponse(); reply != nullptr && reply->user) {
          Savegame::SetDataFromServerJson(reply->user->Savegame);
        }
      }
    });
    return;
  }
  engine::Log::Info("Registering now");
  network->Register(nullptr, "not_bootstrapped", [this](ResponseObject& r) {
    if (r.StatusCode != 200) {
      RetryDevelopmentLogin("REGISTER ERROR");
      return;
    }
    loginRetrySeconds_ = 1;
    NetworkManager* nm = NetworkManager::Instance();
    LoginDTO* reply = nm != nullptr ? nm->GetLoginResponse() : nullptr;
    if (reply == nullptr || !reply->user) return;
    engine::Log::Info("Registered! " + reply->user->userid +
                      " type: " + std::string(engine::EnumName(reply->loginType)));
    if (engine::ISecureStorage* secure = engine::GetPlatform().secureStorage) {
      secure->Set(NetworkManager::kCredentialsKey, reply->user->userid + ":" + reply->user->secret);
    }
    Savegame::SetDataFromServerJson(reply->user->Savegame);
  });
}

void KorvelSystem::RetryDevelopmentLogin(const char* what) {
  // A failed attempt is tried again after 1, 2, 4 ... 30 s instead of leaving the sequence waiting.
  engine::Log::Error(std::string(what) + ", trying again in " + std::to_string(loginRetrySeconds_) + " s");
  DelayedEventHandler* queue = GetComponent<DelayedEventHandler>();
  if (queue == nullptr) return;
  if (!loginTimeoutHandle_.empty()) queue->CancelHandler(loginTimeoutHandle_);
  loginTimeoutHandle_.clear();
  if (!loginRetryHandle_.empty()) queue->CancelHandler(loginRetryHandle_);
  const float wait = loginRetrySeconds_;
  loginRetrySeconds_ = std::min(kMaxLoginRetrySeconds, loginRetrySeconds_ * 2);
  loginRetryHandle_ = queue->EnqueueEntry(wait, [this] { DevelopmentLogin(); });
}

// ---- planet load ---------------------------------------------------------------------------------

engine::AsyncOperation KorvelSystem::LoadPlanet(const std::string& scene, bool initSavegame) {
  // An explicit planet load binds through its completion; the development hook must not bind the
  // same scene a second time.
  sceneLoadedHook_.Reset();
  engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Additive);
  planetLoadDone_ = op.OnCompleted([this, initSavegame, scene](const engine::AsyncOperation& done) {
    if (done.failed()) {
      engine::Log::Error("Planet scene did not load: " + done.error());
      changingPlanet_ = false;
      return;
    }
    if (gameObject() == nullptr) {
      BindDetached(scene, initSavegame);
      return;
    }
    AfterPlanetLoaded(initSavegame);
  });
  return op;
}

void KorvelSystem::BindDetached(const std::string& scene, bool planetChange) {
  // A central system on no object (tests of the boot and the services) has no managers and runs
  // no routines: the loaded scene only counts as the planet, named by its file.
  if (!detachedPlanet_) detachedPlanet_ = std::make_unique<PlanetSceneSystem>();
  detachedPlanet_->PlanetID = scene.substr(scene.find_last_of('/') + 1);
  BindPlanetForTesting(detachedPlanet_.get(), {}, true);
  OnPlanetLoaded.Raise(!planetChange);
}

void KorvelSystem::AfterPlanetLoaded(bool resetSavegame) {
  SavingEnabled = true;
  if (_planetIsLoaded) return;
  if (RandomEventsManager* events = RandomEvents.get()) events->ResetAppearanceChance();
  PlanetSceneSystem* planet = engine::FindObjectOfType<PlanetSceneSystem>();
  if (planet == nullptr) {
    engine::Log::Error("No loaded planet found!!");
    return;
  }
  _loadedPlanet = planet;
  InitialCamPosition = planet->CameraStartPosition;
  allBaseRefs_ = planet->Bases;
  allBases_.clear();
  for (const auto& ref : allBaseRefs_) {
    if (BaseController* b = ref.get()) allBases_.push_back(b);
  }
  totalsDirty_ = true;
  if (AreaProgressManager* areas = GetComponent<AreaProgressManager>()) areas->Init(allBases_);
  activeBaseController_ = planet->StartBase.get();
  if (resetSavegame) {
    if (engine::GameObject* pools = PrefabSpawnPools.get()) engine::Destroy(pools);
    PrefabSpawnPools = nullptr;
    const std::string id = Contains(_allowedPlanetScenes, planet->PlanetID) ? planet->PlanetID : "Planet_01";
    ResetSavegame(id);
  }
  if (ActiveBaseChecker* checker = activeBaseChecker()) {
    checker->ArmForPlanet();
    checker->SetBases(allBases_);
  }
  if (BuildingOrderManager* order = GetComponent<BuildingOrderManager>()) {
    order->ClearList();
    for (BaseController* b : allBases_) {
      if (!b->OrderedBuildingList.empty()) order->AddBase(b->BaseID, b->OrderedBuildingList);
    }
  }
  ShadowCastingLight = planet->ShadowCastingLight.get();
  Wreck = planet->Wreck.get();
  if (engine::Camera* cam = SurfaceCamera.get()) cam->gameObject()->SetActive(true);
  if (PanZoomCamera* cam = touchCam_.get()) {
    cam->SetCamZoomMax(planet->CamZoomMax);
    ResetCamera();
    cam->UnlockInput();
  }
  if (IMinimapController* minimap = Minimap.get()) {
    minimap->InitScaling(planet->MininmapTerrainSize, planet->MinimapTerrainOffset, planet->CamTransformMapOffsetY);
    minimap->Reset();
  }
  if (IHUDController* hud = HUD.get()) hud->HideOilTankButton();
  SkipOfflineProduction = false;
  if (RandomEventsManager* events = RandomEvents.get()) ChangeConveyorSpeed(events->normalConveyorSpeed);
  StartRoutine(OnPlanetLoadedDelayedCR(!everLoadedPlanet_ && !resetSavegame));
}

engine::Routine KorvelSystem::OnPlanetLoadedDelayedCR(bool isFirstStartup) {
  while (NetworkManager::Instance() == nullptr || NetworkManager::Instance()->GetLoginResponse() == nullptr) {
    co_await engine::EndOfFrame{};
  }
  if (!PrefabSpawnPools.get()) {
    co_await engine::NextFrame{};
    if (PrefabSpawnPoolPrefab.valid()) PrefabSpawnPools = engine::Instantiate(PrefabSpawnPoolPrefab, transform());
  }
  LoginDTO* reply = NetworkManager::Instance() != nullptr ? NetworkManager::Instance()->GetLoginResponse() : nullptr;
  _allowCheating = reply != nullptr && reply->user && reply->user->debugMode;
  if (!_allowCheating) {
    if (engine::GameObject* cheat = CheatMenu.get()) engine::Destroy(cheat);
  }
  InitSavegame();
  if (!IsInitialized) {
    // Without bases the save was never bound: raising OnPlanetLoaded now would let every
    // subscriber work on an unbound save.
    engine::Log::Error("Planet has no bases; the after-load sequence stops before OnPlanetLoaded");
    co_return;
  }
  if (const auto& quality = Savegame::Data.Quality) {
    SetHudAndMusicVolume(quality->FXVolume, quality->SoundVolume);
    if (IMenuController* menus = Menus.get()) {
      if (engine::AudioSource* audio = menus->SpeedButtonAudio()) audio->SetVolume(quality->FXVolume);
    }
  }
  engine::Log::Info("Unlock startup areas");
  if (AreaProgressManager* areas = GetComponent<AreaProgressManager>()) areas->ApplyStartupCameraBounds();
  if (!Savegame::Data.HasGotStartResources) {
    PlanetSceneSystem* planet = _loadedPlanet.get();
    if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    auto& amounts = Savegame::Data.Wallet->Resources;
    if (planet != nullptr) {
      const size_t n = std::min(planet->InitResources.size(), planet->InitResourceValues.size());
      if (n < planet->InitResources.size()) engine::Log::Error("Planet has fewer start amounts than start resources");
      for (size_t i = 0; i < n; ++i) amounts.insert_or_assign(planet->InitResources[i], planet->InitResourceValues[i]);
    }
    Savegame::Data.HasGotStartResources = true;
  }
  _adBoostActive = Savegame::Data.AdBoostActive > NetworkManager::GetNow();
  if (LoadingSceneSystem* boot = LoadingSceneSystem::Instance()) engine::Destroy(boot->gameObject());
  ResetCamera();
  if (PanZoomCamera* cam = touchCam_.get()) cam->UnlockInput();
  if (engine::GameObject* tutorial = TutorialDisplay.gameObject()) tutorial->SetActive(true);
  _planetIsLoaded = true;
  changingPlanet_ = false;
  everLoadedPlanet_ = true;
  startupPlanet_ = isFirstStartup;
  CheckQualityAutoDetection();
  if (OnPlanetLoaded.Count() > 0) {
    engine::Log::Milestone("Raising on planet loaded");
    OnPlanetLoaded.Raise(isFirstStartup);
  }
  CheckForOfflineProduction();
  CheckLateAchievements();
  if (PlanetSceneSystem* loaded = _loadedPlanet.get(); loaded != nullptr && loaded->AdBoostPossible) {
    StartRoutine(MonitorAdBoostStatus());
  }
}

void KorvelSystem::InitSavegame() {
  if (allBases_.empty()) {
    engine::Log::Milestone("Not initing savegame; bases not loaded yet");
    return;
  }
  if (!Savegame::HasData()) {
    engine::Log::Info("Will init savegame with new data because Savegame is not loaded");
    Savegame::Init(allBases_);
    Savegame::Data.LatestVersion = ApplicationVersion;
  }
  Savegame::Fix(allBases_);
  BuildingModel::BumpSaveEpoch();
  if (ResearchEffectManager* r = research()) r->InvalidateCache();
  for (BaseController* b : allBases_) b->MapBuildingModels();
  const std::vector<std::string> ids = GetEnabledBaseIDs();
  for (BaseController* b : allBases_) {
    if (Contains(ids, b->BaseID)) b->EnableBase(false);
  }
  for (BaseController* b : allBases_) b->InitAfterSavegame();
  totalsDirty_ = true;
  IsInitialized = true;
}

std::vector<std::string> KorvelSystem::GetEnabledBaseIDs() {
  std::vector<std::string> ids;
  PlanetSceneSystem* planet = _loadedPlanet.get();
  if (planet != nullptr) {
    if (BaseController* start = planet->StartBase.get()) ids.push_back(start->BaseID);
  }
  ContentManager* c = content();
  for (BaseController* b : allBases_) {
    if (!Savegame::Data.Bases || c == nullptr) break;
    auto town = Savegame::Data.Bases->find(b->BaseID);
    if (town == Savegame::Data.Bases->end() || !town->second) continue;
    const auto& models = b->GetAllBuildingModels();
    for (const auto& [id, records] : town->second->BoughtBuildings) {
      (void)records;
      const BuildingDefinition* def = c->GetBuilding(id);
      if (def == nullptr || def->Type != BuildingType::RadarStation) continue;
      auto found = models.find(id);
      if (found == models.end()) continue;
      for (BuildingModel* model : found->second) {
        RadarStationController* radar = model->GetComponent<RadarStationController>();
        if (radar == nullptr) continue;
        const int u = radar->UnlockIndex;
        for (BaseController* other : allBases_) {
          if (other->AreaUnlockId == u) ids.push_back(other->BaseID);
        }
      }
    }
  }
  std::string line = "Enabled bases: ";
  for (const auto& id : ids) line += id + ", ";
  engine::Log::Info(line);
  return ids;
}

void KorvelSystem::ResetCamera() {
  PanZoomCamera* cam = touchCam_.get();
  if (cam == nullptr) return;
  // A focus or follow under way (a planet change empties the queue that would end it) ends here.
  cam->CancelFocus();
  cam->stopZoomLerping();
  cam->DoGroundPlaneRaycast(true);
  cam->transform()->SetRotation(InitialCamRotation);
  cam->SetTargetPosition(InitialCamPosition);
  cam->transform()->SetPosition(InitialCamPosition);
  cam->ComputeCamBoundaries();
  // The camera was placed by hand: the start zoom is measured from there.
  cam->RefreshZoomCache();
  cam->SetCamZoom(45);
}

engine::Routine KorvelSystem::GetCamValuesDelayed() {
  co_await engine::NextFrame{};
  if (PanZoomCamera* cam = touchCam_.get()) {
    originalCamZoomMin = cam->CamZoomMin();
    originalCamZoomMax = cam->CamZoomMax();
    InitialCamZoom = cam->CamZoom();
  }
}

void KorvelSystem::RemovePlanet(std::function<void()> callback) {
  PlanetSceneSystem* planet = _loadedPlanet.get();
  if (planet == nullptr) return;
  if (IPopupManager* popups = Popups.get()) popups->CloseAll(false);
  if (IMenuController* menus = Menus.get()) menus->CloseAll(false);
  SavingEnabled = false;
  if (DelayedEventHandler* queue = GetComponent<DelayedEventHandler>()) queue->CancelAll();
  if (RandomEventsManager* events = RandomEvents.get()) events->ResetAppearanceChance();
  ResetCamera();
  engine::Scene scene = planet->gameObject()->scene();
  engine::GameObject* root = planet->gameObject();
  engine::Destroy(root);
  _loadedPlanet = nullptr;
  _planetIsLoaded = false;
  startupPlanet_ = false;
  engine::Log::Info("Old Planet is destroyed");
  engine::AsyncOperation unload = engine::SceneManager::UnloadSceneAsync(scene);
  activeBaseController_ = nullptr;
  totalsDirty_ = true;
  if (callback) {
    planetLoadDone_ =
        unload.OnCompleted([callback = std::move(callback)](const engine::AsyncOperation&) { callback(); });
  }
  OnPlanetUnloaded.Raise();
}

void KorvelSystem::ResetSavegame(const std::string& planetScene) {
  Savegame::SavegameData old;
  Savegame::Parse(Savegame::GetSerializedData(false), old);
  IsInitialized = false;
  Savegame::Init(allBases_);
  // The reset save is the save of this planet now: the after-load sequence must repair it, not
  // replace it with another fresh one (a player whose first planet began without a stored save
  // would lose every carried-over gem and artifact).
  Savegame::HasLoadedData = true;
  const auto now = NetworkManager::GetNow();
  int oldIndex = 0;
  if (old.PlanetScene && !old.PlanetScene->empty()) {
    for (size_t i = 0; i < _allowedPlanetScenes.size(); ++i) {
      if (_allowedPlanetScenes[i] == *old.PlanetScene) oldIndex = static_cast<int>(i);
    }
  }
  auto& data = Savegame::Data;
  data.FirstInstallVersion = old.FirstInstallVersion;
  data.SolvedTutorialSteps = old.SolvedTutorialSteps;
  data.Artifacts = old.Artifacts;
  data.Quality = old.Quality;
  data.Created = old.Created;
  data.PlayDurations = old.PlayDurations;
  data.Shop = old.Shop;
  data.HasGotStartResources = false;
  data.PlanetStarted = now;
  data.PlanetScene = planetScene;
  if (!data.PlayDurations) data.PlayDurations.emplace();
  (*data.PlayDurations)[oldIndex].push_back((now - old.PlanetStarted).TotalSeconds());
  if (!data.Wallet) data.Wallet = std::make_shared<Savegame::Wallet>();
  int64_t gems = 0;
  if (old.Wallet) {
    auto it = old.Wallet->Resources.find(ResourceType::Premium);
    if (it != old.Wallet->Resources.end()) gems = it->second;
  }
  data.Wallet->Resources.insert_or_assign(ResourceType::Premium, gems);
  data.Wallet->Resources.insert_or_assign(ResourceType::IronOre, 20);
  if (old.Bases) {
    for (const auto& [baseId, town] : *old.Bases) {
      if (!town) continue;
      auto domes = town->BoughtBuildings.find(BuildingId::Dome);
      if (domes == town->BoughtBuildings.end()) continue;
      for (const auto& [index, record] : domes->second) {
        if (!record || !record->Dome) continue;
        for (const auto& [artifact, rarity] : record->Dome->Equipped) {
          Savegame::AddArtifactToInventory(artifact, rarity, true, true);
        }
      }
    }
  }
  BuildingModel::BumpSaveEpoch();
  if (ResearchEffectManager* r = research()) r->InvalidateCache();
  if (IHUDController* hud = HUD.get()) {
    hud->CheckOnDroneRewardBadge();
    hud->HideOilTankButton();
    hud->HideWatchVideoForGemsButton();
    if (IResourceDisplay* line = hud->TopHUDResouceLine()) line->UpdateAllDisplays();
  }
}

// ---- lookups -------------------------------------------------------------------------------------

const std::string& KorvelSystem::GetCurrentPlanetID() const {
  PlanetSceneSystem* planet = _loadedPlanet.get();
  return planet != nullptr ? planet->PlanetID : kNoPlanet;
}

BaseController* KorvelSystem::GetBase(const std::string& baseId) const {
  for (BaseController* b : allBases_) {
    if (b->BaseID == baseId) return b;
  }
  return nullptr;
}

const std::vector<std::string>& KorvelSystem::UnlockedBaseIDs() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->unlockedBaseIds;
  if (totalsDirty_) RecomputeTotals();
  return unlockedBaseIds_;
}

std::vector<std::string> KorvelSystem::GetUnlockedBaseIDs() const { return UnlockedBaseIDs(); }

bool KorvelSystem::IsBaseUnlocked(const std::string& baseId) const { return Contains(UnlockedBaseIDs(), baseId); }

void KorvelSystem::SetActiveBaseController(BaseController* thebase) {
  if (thebase == nullptr) return;
  activeBaseController_ = thebase;
  OnActiveBaseChanged.Raise(thebase);
}

EnergyUsageType KorvelSystem::GetActiveEnergySystem() const {
  PlanetSceneSystem* planet = _loadedPlanet.get();
  return planet != nullptr ? planet->EnergyUsage : EnergyUsageType::None;
}

bool KorvelSystem::isBuildingBuyable(BuildingId id) const { return _buyableBuildings.count(static_cast<int>(id)) > 0; }

bool KorvelSystem::HasAnyBuildings() const {
  PlanetSceneSystem* planet = _loadedPlanet.get();
  BaseController* start = planet != nullptr ? planet->StartBase.get() : nullptr;
  return start != nullptr && start->GetProductionBuildingCount() > 0;
}

void KorvelSystem::ShowBackground() {
  PlanetSceneSystem* planet = _loadedPlanet.get();
  if (planet == nullptr) return;
  if (engine::GameObject* bg = planet->Background.get()) bg->SetActive(true);
}

void KorvelSystem::SetAdBoostActive(bool active) {
  if (_adBoostActive == active) return;
  _adBoostActive = active;
  OnAdBoostStatusChanged.Raise(active);
}

void KorvelSystem::RaiseOnBaseEnabled(BaseController* enabledBase, bool isNewlyUnlocked) {
  OnBaseEnabled.Raise(enabledBase, isNewlyUnlocked);
}

int KorvelSystem::GetBaseProductionBuildingCount(const std::string& baseId) const {
  if (fixedTotalsForTesting) {
    for (const auto& [id, count] : fixedTotalsForTesting->productionBuildingsPerBase) {
      if (id == baseId) return count;
    }
    return 0;
  }
  BaseController* b = GetBase(baseId);
  return b != nullptr ? b->GetProductionBuildingCount() : 0;
}

// ---- totals --------------------------------------------------------------------------------------

void KorvelSystem::RecomputeTotals() const {
  totalsDirty_ = false;
  unlockedBaseIds_.clear();
  cachedRobotArms_ = 0;
  cachedProductionBuildings_ = 0;
  for (BaseController* b : allBases_) {
    if (b->isUnlocked()) {
      unlockedBaseIds_.push_back(b->BaseID);
      cachedRobotArms_ += b->GetAmountOfAllEnabledRobotArms();
    }
    cachedProductionBuildings_ += b->GetProductionBuildingCount();
  }
  cachedEnergy_ = 0;
  PlanetSceneSystem* planet = _loadedPlanet.get();
  ContentManager* c = content();
  if (planet == nullptr || c == nullptr) return;
  auto provision = [c](BuildingId id) {
    const BuildingDefinition* def = c->GetBuilding(id);
    return def != nullptr ? def->EnergyProvision : 0;
  };
  int64_t p = 0;
  if (planet->EnergyUsage == EnergyUsageType::SolarPanels) {
    p = static_cast<int64_t>(Savegame::GetBuildingCount(BuildingId::SolarPanels)) * provision(BuildingId::SolarPanels);
  } else {
    ResearchEffectManager* r = research();
    const auto& models = GetAllBuildingModelsFromAllBases();
    for (BuildingId plant : {BuildingId::NuclearPowerPlant, BuildingId::NuclearSubPlant}) {
      auto it = models.find(plant);
      if (it == models.end()) continue;
      p += static_cast<int64_t>(it->second.size()) * provision(plant);
      for (BuildingModel* m : it->second) p += r != nullptr ? r->GetEnergyProvisionFromLevel(m, false) : 0;
    }
  }
  for (BaseController* b : allBases_) {
    if (!b->isUnlocked()) continue;
    p += static_cast<int64_t>(provision(BuildingId::Dome)) *
         static_cast<int64_t>(b->GetEnabledBuildings(BuildingId::Dome).size());
    p -= b->GetEnergyUsage();
  }
  cachedEnergy_ = static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int32_t KorvelSystem::GetAvailableEnergy() const {
  if (totalsDirty_) RecomputeTotals();
  return cachedEnergy_;
}

int32_t KorvelSystem::GetTotalProductionBuildingCount() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->totalProductionBuildings;
  if (totalsDirty_) RecomputeTotals();
  return cachedProductionBuildings_;
}

int32_t KorvelSystem::GetTotalAmountOfBoughtRobotArms() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->boughtRobotArms;
  if (totalsDirty_) RecomputeTotals();
  return cachedRobotArms_;
}

const KorvelSystem::BuildingModelsById& KorvelSystem::GetAllBuildingModelsFromAllBases() const {
  for (auto& [id, list] : allBuildingModels) list.clear();
  for (BaseController* b : allBases_) {
    for (const auto& [id, models] : b->GetAllBuildingModels()) {
      auto& list = allBuildingModels[id];
      list.insert(list.end(), models.begin(), models.end());
    }
  }
  std::vector<BuildingId> empty;
  for (const auto& [id, list] : allBuildingModels) {
    if (list.empty()) empty.push_back(id);
  }
  for (BuildingId id : empty) allBuildingModels.erase(id);
  return allBuildingModels;
}

BugFarmController* KorvelSystem::GetBugFarmWithFreeSlot() const {
  auto firstFree = [](BaseController* b) -> BugFarmController* {
    const auto* farms = b->GetAllBuildingsOfType(BuildingId::BugFarm);
    if (farms == nullptr) return nullptr;
    for (const auto& ref : *farms) {
      engine::GameObject* go = ref.get();
      BugFarmController* farm = go != nullptr ? go->GetComponent<BugFarmController>() : nullptr;
      if (farm != nullptr && farm->HasFreeSlot()) return farm;
    }
    return nullptr;
  };
  if (BaseController* active = GetActiveBaseController()) {
    if (BugFarmController* farm = firstFree(active)) return farm;
  }
  for (BaseController* b : allBases_) {
    if (BugFarmController* farm = firstFree(b)) return farm;
  }
  return nullptr;
}

namespace {
template <class F>
void ForEachFarmedBug(const std::vector<BaseController*>& bases, F&& visit) {
  for (BaseController* b : bases) {
    const auto& models = b->GetAllBuildingModels();
    auto it = models.find(BuildingId::BugFarm);
    if (it == models.end()) continue;
    for (BuildingModel* m : it->second) {
      BuildingModelData* record = m->Data();
      if (record == nullptr || !record->BugFarm) continue;
      for (const auto& [slot, bug] : record->BugFarm->Bugs) {
        if (bug) visit(*bug);
      }
    }
  }
}
}  // namespace

int32_t KorvelSystem::GetBugsInFarmsCount() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->bugsInFarms;
  if (!_planetIsLoaded) return 0;
  int32_t count = 0;
  ForEachFarmedBug(allBases_, [&count](const BugStats&) { ++count; });
  return count;
}

int32_t KorvelSystem::GetBugMaxLevel() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->bugMaxLevel;
  int32_t level = 0;
  ForEachFarmedBug(allBases_, [&level](const BugStats& bug) { level = std::max(level, bug.Level); });
  return level;
}

int32_t KorvelSystem::GetBugMinLevel() const {
  if (fixedTotalsForTesting) return fixedTotalsForTesting->bugMinLevel;
  int32_t level = 999;
  ForEachFarmedBug(allBases_, [&level](const BugStats& bug) { level = std::min(level, bug.Level); });
  return level == 999 ? 0 : level;
}

engine::OrderedMap<ResourceType, int32_t> KorvelSystem::GetOfflineStorageSizes() const {
  engine::OrderedMap<ResourceType, int32_t> result;
  ContentManager* c = content();
  if (c != nullptr) {
    for (BaseController* b : allBases_) {
      if (!b->isUnlocked()) continue;
      for (const auto& [id, level] : b->getAllBuildingLevels()) {
        const BuildingDefinition* def = c->GetBuilding(id);
        if (def == nullptr || !def->OfflineStorageIncrease) continue;
        for (const auto& [r, increase] : *def->OfflineStorageIncrease) result[r] += increase * level;
      }
    }
  }
  if (Savegame::Data.BoughtOfflineStorage) {
    const int perLevel = c != nullptr ? c->ServerConfig().OfflineStorageIncreasePerLevelBought : 0;
    for (const auto& [r, levels] : *Savegame::Data.BoughtOfflineStorage) result[r] += perLevel * levels;
  } else {
    engine::Log::Milestone("Savegame does not have bought offline storage..??");
  }
  for (auto& [r, v] : result) v *= kOfflineStorageFactor;
  return result;
}

bool KorvelSystem::IsStorageFull(const engine::OrderedMap<ResourceType, int32_t>& storage,
                                 const ResourceAmounts& production) {
  const bool producesSomething = std::any_of(production.begin(), production.end(), [](const auto& e) {
    return e.second >= 1 && e.first != ResourceType::Ammonia && e.first != ResourceType::Oil;
  });
  if (!producesSomething) return false;
  for (const auto& [r, amount] : production) {
    if (amount <= 0) continue;
    auto s = storage.find(r);
    if (s != storage.end() && amount < s->second) return false;
  }
  return true;
}

void KorvelSystem::PauseUnpause() {
  const bool pause = gameState == GameState::Playing;
  engine::Time::SetTimeScale(pause ? 0.0f : 1.0f);
  gameState = pause ? GameState::Paused : GameState::Playing;
  if (engine::GameObject* face = PauseButtonPauseImage.get()) face->SetActive(!pause);
  if (engine::GameObject* face = PauseButtonPlayImage.get()) face->SetActive(pause);
}

}  // namespace korvel
