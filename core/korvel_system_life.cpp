// KorvelSystem while a planet is bound: the planet load and the after-load sequence, the savegame
// initialisation and the reset of a planet change, the planet's removal, the camera reset, the
// application notifications, the store-rating request and the achievements.
#include <algorithm>
#include <cmath>
#include <string>

#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "boot/loading_scene_system.h"
#include "buildings/radar_station_controller.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/time.h"
#include "engine/data/enum_traits.h"
#include "engine/platform/app_events.h"
#include "engine/platform/game_services.h"
#include "engine/platform/platform.h"
#include "engine/platform/review_prompt.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"

namespace korvel {

namespace {

// Counted from the moment OnTutorialStepSolved sees its step until the store prompt appears. The
// wait sits in the DelayedEventHandler queue, which RemovePlanet cancels, so leaving the planet
// within these 40 seconds drops the request.
constexpr float kRatingDelaySeconds = 40.0f;

bool Contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Form-style escaping: letters, digits and - _ . ~ pass through, a space becomes '+', and other
// bytes become %XX. A literal plus is itself escaped to %2B, so each '+' in the result stands for
// a space; RatingCallback relies on that when it rewrites them.
std::string UrlEscape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned so that bytes above 127, as in UTF-8 text, stay positive; a negative value
  // would be invalid for isalnum and would index outside kHex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High nibble first: '/' is 0x2F, so c >> 4 gives 2 and c & 15 gives 15, which makes %2F.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Gains a popup still held when the game last quit (a fast-forward pack, offline production):
// collected now, once, before anything new is offered.
void CreditPendingGains(ResourceWallet* wallet) {
  // Without a wallet the gains stay in the save and can still be credited by a later load.
  if (!Savegame::Data.PendingGains || wallet == nullptr) return;
  const ResourceAmounts pending = std::move(*Savegame::Data.PendingGains);
  // Cleared before the wallet changes, so that nothing triggered by ChangeResources can find the
  // same gains still pending and credit or store them twice.
  Savegame::Data.PendingGains.reset();
  engine::Log::Milestone("Crediting gains kept from the last session: " + std::to_string(pending.size()) +
                         " resources");
  wallet->ChangeResources(pending);
}

}  // namespace

// ---- planet load ---------------------------------------------------------------------------------

engine::AsyncOperation KorvelSystem::LoadPlanet(const std::string& scene, bool initSavegame) {
  // An explicit planet load binds through its completion; the development hook must not bind the
  // same scene a second time.
  sceneLoadedHook_.Reset();
  engine::AsyncOperation op = engine::SceneManager::LoadSceneAsync(scene, engine::LoadSceneMode::Additive);
  // The member keeps the completion subscription and replaces the one RemovePlanet may have stored
  // there for the unload. LoadPlanetFromPopup therefore waits for that unload callback before it
  // calls LoadPlanet.
  planetLoadDone_ = op.OnCompleted([this, initSavegame, scene](const engine::AsyncOperation& done) {
    if (done.failed()) {
      engine::Log::Error("Planet scene did not load: " + done.error());
      // A failed load never reaches the after-load routine, which reports the end of the change on
      // the normal path, so it is reported here.
      planetChange_.Finished();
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
  // "PlanetScenes/Planet_02" becomes "Planet_02". Without a slash find_last_of returns npos, npos
  // + 1 wraps to 0, and the whole string is kept.
  detachedPlanet_->PlanetID = scene.substr(scene.find_last_of('/') + 1);
  BindPlanetForTesting(detachedPlanet_.get(), {}, true);
  // Subscribers receive "first startup", the opposite of a planet change, hence the negation.
  OnPlanetLoaded.Raise(!planetChange);
}

// Does the part of the load that needs no login reply: it binds the planet, resets the save on a
// planet change, and hands the scene's settings to camera, minimap and managers. It then starts
// OnPlanetLoadedDelayedCR, which finishes the save and raises OnPlanetLoaded.
void KorvelSystem::AfterPlanetLoaded(bool resetSavegame) {
  SavingEnabled = true;
  // With a planet already bound, a further call only switches saving back on; binding again would
  // repeat the reset and start a second after-load routine.
  if (planet_.IsPlanetLoaded()) return;
  if (RandomEventsManager* events = RandomEvents.get()) events->ResetAppearanceChance();
  PlanetSceneSystem* planet = engine::FindObjectOfType<PlanetSceneSystem>();
  if (planet == nullptr) {
    engine::Log::Error("No loaded planet found!!");
    return;
  }
  planet_.Bind(planet);
  // Must be set before ResetCamera below, which puts the camera at this position.
  InitialCamPosition = planet->CameraStartPosition;
  totals_.InvalidateTotals();
  // Managers added since the object woke are bound too.
  BindContext();
  const std::vector<BaseController*>& bases = planet_.GetAllBases();
  if (AreaProgressManager* areas = GetComponent<AreaProgressManager>()) areas->Init(bases);
  // Runs after Bind because ResetSavegame builds the new save from the bound planet's bases. The
  // pools of the old planet go as well; the null reference makes the after-load routine create new
  // ones.
  if (resetSavegame) {
    if (engine::GameObject* pools = PrefabSpawnPools.get()) engine::Destroy(pools);
    PrefabSpawnPools = nullptr;
    // A planet ID that PlanetChange does not accept is stored as Planet_01.
    const std::string id = PlanetChange::IsAllowedPlanet(planet->PlanetID) ? planet->PlanetID : "Planet_01";
    ResetSavegame(id);
  }
  if (ActiveBaseChecker* checker = activeBaseChecker()) {
    checker->ArmForPlanet();
    checker->SetBases(bases);
  }
  if (BuildingOrderManager* order = GetComponent<BuildingOrderManager>()) {
    // Entries of the previous planet's bases would otherwise remain beside the new ones; the list
    // is rebuilt from the bases that bring an order of their own.
    order->ClearList();
    for (BaseController* b : bases) {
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
  adBoost_.ApplyNormalConveyorSpeed();
  // First startup means that no planet was loaded before and that this is no planet change.
  // EverLoaded() has to be read here, before the routine calls MarkLoaded.
  StartRoutine(OnPlanetLoadedDelayedCR(!planet_.EverLoaded() && !resetSavegame));
}

// Second half of the load, spread over frames: wait for the login reply, create the pools,
// initialise the save, grant resources, then announce the planet. The order matters because
// OnPlanetLoaded subscribers and the offline production work on the finished save.
engine::Routine KorvelSystem::OnPlanetLoadedDelayedCR(bool isFirstStartup) {
  // The instance is fetched again on each pass because the manager may not exist yet when the
  // planet arrives. There is no time limit: nothing below runs until a reply object is there.
  while (NetworkManager::Instance() == nullptr || NetworkManager::Instance()->GetLoginResponse() == nullptr) {
    co_await engine::EndOfFrame{};
  }
  // Empty when no pools were created yet, and after a planet change, where AfterPlanetLoaded
  // cleared the reference.
  if (!PrefabSpawnPools.get()) {
    co_await engine::NextFrame{};
    if (PrefabSpawnPoolPrefab.valid()) PrefabSpawnPools = engine::Instantiate(PrefabSpawnPoolPrefab, transform());
  }
  // Checked again although the loop has just seen a reply, because the pool step above may have
  // let another frame pass. A missing reply or user counts as no debug mode, and the cheat menu is
  // removed.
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
  // The flag lives in the save, so start amounts are given once per planet: a normal restart skips
  // this block, while ResetSavegame clears the flag for the next planet.
  if (!Savegame::Data.HasGotStartResources) {
    PlanetSceneSystem* planet = planet_.GetCurrentPlanet();
    if (!Savegame::Data.Wallet) Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    auto& amounts = Savegame::Data.Wallet->Resources;
    if (planet != nullptr) {
      // The two lists are paired by position and the shorter one sets the limit: with three
      // resources and two amounts, n is 2, the error is logged and the third resource gets
      // nothing.
      const size_t n = std::min(planet->InitResources.size(), planet->InitResourceValues.size());
      if (n < planet->InitResources.size()) engine::Log::Error("Planet has fewer start amounts than start resources");
      // Assigns instead of adding: the 20 iron ore from ResetSavegame is replaced if the planet
      // lists iron ore, while resources it does not list, such as carried-over gems, keep their
      // amount.
      for (size_t i = 0; i < n; ++i) amounts.insert_or_assign(planet->InitResources[i], planet->InitResourceValues[i]);
    }
    Savegame::Data.HasGotStartResources = true;
  }
  adBoost_.ReadFromSave(NetworkManager::GetNow());
  // Comes after the start amounts, which are assigned and could otherwise overwrite gains just
  // credited.
  CreditPendingGains(GetComponent<ResourceWallet>());
  // The loading scene goes only now, so it stays through the wait for the login and the work on
  // the save.
  if (LoadingSceneSystem* boot = LoadingSceneSystem::Instance()) engine::Destroy(boot->gameObject());
  ResetCamera();
  if (PanZoomCamera* cam = touchCam_.get()) cam->UnlockInput();
  if (engine::GameObject* tutorial = TutorialDisplay.gameObject()) tutorial->SetActive(true);
  // Both calls precede OnPlanetLoaded, so that subscribers already find the planet marked as
  // loaded and the change finished.
  planet_.MarkLoaded(isFirstStartup);
  planetChange_.Finished();
  CheckQualityAutoDetection();
  if (OnPlanetLoaded.Count() > 0) {
    engine::Log::Milestone("Raising on planet loaded");
    OnPlanetLoaded.Raise(isFirstStartup);
  }
  CheckForOfflineProduction();
  CheckLateAchievements();
  // The planet is fetched again because the subscribers and checks above have run in between.
  if (PlanetSceneSystem* loaded = planet_.GetCurrentPlanet(); loaded != nullptr && loaded->AdBoostPossible) {
    StartRoutine(MonitorAdBoostStatus());
  }
}

// Makes the save and the bases agree. It returns nothing; success shows in IsInitialized, which
// stays unset when there are no bases and which the after-load routine tests next.
void KorvelSystem::InitSavegame() {
  const std::vector<BaseController*>& bases = planet_.GetAllBases();
  if (bases.empty()) {
    engine::Log::Milestone("Not initing savegame; bases not loaded yet");
    return;
  }
  if (!Savegame::HasData()) {
    engine::Log::Info("Will init savegame with new data because Savegame is not loaded");
    Savegame::Init(bases);
    Savegame::Data.LatestVersion = ApplicationVersion;
  }
  // Runs for stored and new saves alike, so the steps below can count on records that fit the
  // bases of this planet.
  Savegame::Fix(bases);
  // ResetSavegame makes the same two calls after replacing the data: results derived from the
  // earlier records must not be used once those have been replaced or repaired.
  BuildingModel::BumpSaveEpoch();
  if (ResearchEffectManager* r = research()) r->InvalidateCache();
  // Has to precede GetEnabledBaseIDs, which looks for radar stations among the mapped building
  // models.
  for (BaseController* b : bases) b->MapBuildingModels();
  const std::vector<std::string> ids = GetEnabledBaseIDs();
  // Opens the bases known so far. InitAfterSavegame then runs for all bases, locked ones too,
  // before the radar search is repeated for bases that only now become reachable.
  for (BaseController* b : bases) {
    if (Contains(ids, b->BaseID)) b->EnableBase(false);
  }
  for (BaseController* b : bases) b->InitAfterSavegame();
  EnableBasesOpenedByEnabledRadars(bases);
  totals_.InvalidateTotals();
  // Set last, when repair, mapping and unlocking are done.
  IsInitialized = true;
}

void KorvelSystem::EnableBasesOpenedByEnabledRadars(const std::vector<BaseController*>& bases) {
  // A radar station only counts once its own base's buildings are active, so a chain of bases
  // (the third opened by the second's radar) opens one link per pass. Without this the later
  // links opened a frame after start, and what runs on the first frame (the offline production)
  // left their buildings out.
  for (bool added = true; added;) {
    // The loop repeats only if a pass opened a base. It ends because opened bases are skipped,
    // which relies on EnableBase making isUnlocked() true. If A's radar opens B and B's opens C,
    // pass one opens B, pass two C, and pass three finds nothing.
    added = false;
    for (const std::string& id : GetEnabledBaseIDs()) {
      for (BaseController* b : bases) {
        if (b->BaseID != id || b->isUnlocked()) continue;
        b->EnableBase(false);
        added = true;
      }
    }
  }
}

// Collects the start base and the bases opened by bought radar stations. An ID can appear twice,
// for instance when two radars open the same area; both callers tolerate that, one by a membership
// test, the other by skipping unlocked bases.
std::vector<std::string> KorvelSystem::GetEnabledBaseIDs() {
  std::vector<std::string> ids;
  const std::vector<BaseController*>& bases = planet_.GetAllBases();
  PlanetSceneSystem* planet = planet_.GetCurrentPlanet();
  if (planet != nullptr) {
    // The start base is open whatever the save says, so a new save also has a base to play in.
    if (BaseController* start = planet->StartBase.get()) ids.push_back(start->BaseID);
  }
  ContentManager* c = content();
  for (BaseController* b : bases) {
    // Without saved bases or building definitions no radar can be identified, and the result is
    // the start base alone.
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
        // A bought radar whose model yields no controller opens nothing in this call;
        // EnableBasesOpenedByEnabledRadars asks again after more bases are enabled.
        if (radar == nullptr) continue;
        const int u = radar->UnlockIndex;
        for (BaseController* other : bases) {
          // Matches by area number, not by base: a radar with UnlockIndex 3 adds each base whose
          // AreaUnlockId is 3.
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

// Puts the camera back to the planet's start view. It runs when a planet is bound, again at the
// end of the after-load routine because frames have passed since, and when a planet is removed.
void KorvelSystem::ResetCamera() {
  PanZoomCamera* cam = touchCam_.get();
  if (cam == nullptr) return;
  // A focus or follow under way (a planet change empties the queue that would end it) ends here.
  cam->CancelFocus();
  cam->stopZoomLerping();
  cam->DoGroundPlaneRaycast(true);
  cam->transform()->SetRotation(InitialCamRotation);
  // Target and actual position get the same point, so no distance remains for the camera to
  // travel.
  cam->SetTargetPosition(InitialCamPosition);
  cam->transform()->SetPosition(InitialCamPosition);
  cam->ComputeCamBoundaries();
  // The camera was placed by hand: the start zoom is measured from there.
  cam->RefreshZoomCache();
  cam->SetCamZoom(45);
}

engine::Routine KorvelSystem::GetCamValuesDelayed() {
  // Lets one frame pass, so that the zoom limits are read after the camera has had a chance to set
  // itself up.
  co_await engine::NextFrame{};
  if (PanZoomCamera* cam = touchCam_.get()) {
    originalCamZoomMin = cam->CamZoomMin();
    originalCamZoomMax = cam->CamZoomMax();
    InitialCamZoom = cam->CamZoom();
  }
}

// Takes the bound planet down and starts the unload of its scene. With no planet bound it returns
// without calling the callback, so a caller that waits for it has to check first.
void KorvelSystem::RemovePlanet(std::function<void()> callback) {
  PlanetSceneSystem* planet = planet_.GetCurrentPlanet();
  if (planet == nullptr) return;
  if (IPopupManager* popups = Popups.get()) popups->CloseAll(false);
  if (IMenuController* menus = Menus.get()) menus->CloseAll(false);
  // Stays off until AfterPlanetLoaded, so that no save is written while there is no complete
  // planet.
  SavingEnabled = false;
  if (DelayedEventHandler* queue = GetComponent<DelayedEventHandler>()) queue->CancelAll();
  if (RandomEventsManager* events = RandomEvents.get()) events->ResetAppearanceChance();
  ResetCamera();
  // Scene and root are read before the destroy call, since the planet should not be touched after
  // it.
  engine::Scene scene = planet->gameObject()->scene();
  engine::GameObject* root = planet->gameObject();
  engine::Destroy(root);
  planet_.Remove();
  engine::Log::Info("Old Planet is destroyed");
  engine::AsyncOperation unload = engine::SceneManager::UnloadSceneAsync(scene);
  totals_.InvalidateTotals();
  if (callback) {
    // The result of the unload is ignored: the callback also runs when the operation completes
    // with a failure, so the planet change goes on.
    planetLoadDone_ =
        unload.OnCompleted([callback = std::move(callback)](const engine::AsyncOperation&) { callback(); });
  }
  // Raised without waiting for the unload to complete; subscribers must not take it to mean that
  // the scene is gone.
  OnPlanetUnloaded.Raise();
}

// Replaces the save with a new one for the next planet and carries over what belongs to the
// player: tutorial steps, artifacts, settings, shop, play durations and gems. Buildings and other
// resources are left behind.
void KorvelSystem::ResetSavegame(const std::string& planetScene) {
  Savegame::SavegameData old;
  // Writing the save out and parsing it again gives an independent copy, which Init below cannot
  // change.
  Savegame::Parse(Savegame::GetSerializedData(false), old);
  IsInitialized = false;
  Savegame::Init(planet_.GetAllBases());
  // The reset save is the save of this planet now: the after-load sequence must repair it, not
  // replace it with another fresh one (a player whose first planet began without a stored save
  // would lose every carried-over gem and artifact).
  Savegame::HasLoadedData = true;
  // One timestamp closes the old stay and opens the new one: a planet started at 10:00 and left at
  // 12:30 adds 9000 seconds under oldIndex.
  const auto now = NetworkManager::GetNow();
  // Position of the old planet in the allowed list, used as key in PlayDurations: the second entry
  // gives 1. A missing or unlisted scene counts as 0.
  int oldIndex = 0;
  if (old.PlanetScene && !old.PlanetScene->empty()) {
    const auto& scenes = PlanetChange::AllowedPlanetScenes();
    for (size_t i = 0; i < scenes.size(); ++i) {
      if (scenes[i] == *old.PlanetScene) oldIndex = static_cast<int>(i);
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
  // Makes the after-load routine grant the new planet's start resources.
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
  // Artifacts equipped in domes would vanish with the old buildings, so they return to the
  // inventory. This must follow the copy of old.Artifacts above, which would overwrite the
  // additions.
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

// ---- frames and application notifications -------------------------------------------------------

void KorvelSystem::Update() {
  // A duplicate system must not run a save loop beside the real one.
  if (isDuplicate_) return;
  saveLoop_.Tick(engine::Time::deltaTime());
}

void KorvelSystem::SubscribeAppEvents() {
  engine::ApplicationEvents* app = engine::GetPlatform().app;
  if (app == nullptr) return;
  // The handlers capture a raw this, so the subscriptions are kept in members and not left to
  // themselves.
  lifeSubscriptions_ += app->OnPause.Subscribe([this](bool paused) { HandleApplicationPause(paused); });
  lifeSubscriptions_ += app->OnFocusChanged.Subscribe([this](bool focused) { HandleApplicationFocus(focused); });
  lifeSubscriptions_ += app->OnLowMemory.Subscribe([this] { HandleLowMemory(); });
  lifeSubscriptions_ += app->OnQuitting.Subscribe([this] { HandleApplicationQuit(); });
  quitRequest_ = app->AddQuitRequestHandler([this] { return ApplicationWantsToQuit(); });
}

// ---- rating, achievements, debug video -------------------------------------------------------------

void KorvelSystem::OnTutorialStepSolved(TutorialStepId id) {
  if (id != TutorialStepId::P2_T01_HelloAgain) return;
  DelayedEventHandler* queue = GetComponent<DelayedEventHandler>();
  if (queue == nullptr) return;
  // The system may be destroyed during the delay or while the prompt is open, so both callbacks
  // hold a Ref and check it before use.
  engine::Ref<KorvelSystem> self(this);
  queue->EnqueueEntry(kRatingDelaySeconds, [self] {
    engine::IReviewPrompt* prompt = engine::GetPlatform().review;
    if (prompt == nullptr || self.get() == nullptr) return;
    prompt->Show([self](engine::ReviewAnswer answer) {
      if (KorvelSystem* system = self.get()) system->RatingCallback(answer);
    });
  });
}

// Reports the answer to analytics first, whichever it is, then acts on it. Postpone changes
// nothing, while Refuse tells the prompt to stop asking.
void KorvelSystem::RatingCallback(engine::ReviewAnswer answer) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->TrackUserRatingRequest(answer);
  engine::IUrlOpener* url = engine::GetPlatform().url;
  switch (answer) {
    case engine::ReviewAnswer::Refuse:
      if (engine::IReviewPrompt* prompt = engine::GetPlatform().review) prompt->StopAsking();
      break;
    case engine::ReviewAnswer::Feedback: {
      std::string subject = UrlEscape("Feedback");
      // Mail programs show '+' in a mailto subject as a plus sign, so spaces need %20. The search
      // can resume at p because the inserted text contains no '+'.
      for (size_t p = subject.find('+'); p != std::string::npos; p = subject.find('+', p)) {
        subject.replace(p, 1, "%20");
      }
      if (url != nullptr) url->OpenUrl("mailto:" + SupportMailAddress + "?subject=" + subject);
      break;
    }
    case engine::ReviewAnswer::Rate: {
      // Fallback for a platform without device info; otherwise the running app's own identifier is
      // used.
      std::string id = "com.korvel.game";
      if (engine::IDeviceInfo* device = engine::GetPlatform().device) id = device->info().app.identifier;
      if (url != nullptr) url->OpenUrl("market://details?id=" + id);
      break;
    }
    case engine::ReviewAnswer::Postpone:
      break;
  }
}

// Grants achievements again on each load, which covers a player who was not signed in when a
// planet was finished. Being on Planet_02 or having a recorded stay under index 0 both show that
// the first planet was left behind.
void KorvelSystem::CheckLateAchievements() {
  engine::IGameServices* services = engine::GetPlatform().gameServices;
  if (services == nullptr || !services->LocalPlayer()) return;
  const std::string& planet = GetCurrentPlanetID();
  if (planet == "Planet_02") services->UnlockAchievement("finish_p1");
  if (planet == "Planet_03") services->UnlockAchievement("finish_p2");
  if (const auto& durations = Savegame::Data.PlayDurations) {
    // A stay is recorded by ResetSavegame on leaving a planet, so an entry means finished, not
    // merely visited.
    auto has = [&durations](int index) {
      auto it = durations->find(index);
      return it != durations->end() && !it->second.empty();
    };
    if (has(1)) services->UnlockAchievement("finish_p2");
    if (has(0)) services->UnlockAchievement("finish_p1");
    if (has(2)) services->UnlockAchievement("finish_p3");
  }
}

void KorvelSystem::DebugServeVideo() {
  // The outcome of the video is discarded, so no reward follows from here.
  if (AdManager* ads = GetComponent<AdManager>()) ads->ServeVideo([](bool, const std::string&) {});
}

}  // namespace korvel
