/*
 * Wakes, wires up and tears down the central component, and runs the login of a development start.
 * Waking claims the singleton, binds the game context, fills the static service hooks and checks
 * whether a network manager already exists; starting then reads the camera limits, subscribes and
 * launches the save loop. Without a network manager, login attempts, a timeout entry and a retry
 * entry follow one another through the delayed-event queue, sharing two handles and one wait time.
 * Teardown drops the context and the subscriptions, because both point back into this object.
 */
#include "core/korvel_system.h"

#include <algorithm>

#include "backend/network_manager.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/area_progress_manager.h"
#include "core/delayed_event_handler.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/component_registry.h"
#include "engine/core/glm_json.h"
#include "engine/core/log.h"
#include "engine/core/object_refs.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/data/numbers.h"
#include "engine/platform/device_info.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/screen.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"

namespace korvel {

namespace {

// Caps the doubling wait between attempts: after 16 s the next step would be 32 s and becomes 30
// s.
constexpr float kMaxLoginRetrySeconds = 30;
// A reply the network manager cannot read never calls back; an attempt without an answer after
// this long counts as failed.
constexpr float kDevelopmentLoginTimeout = 30;

// The context stores this function's address, so the instance is looked up at each call and not
// frozen at binding time.
IAnalyticsHooks* CurrentAnalytics() { return AnalyticsManager::Instance(); }

// A finger that wobbles a little still taps: the toolkit's drag threshold grows with the screen's
// density (20 pixels at 210 dpi).
void ApplyDragThreshold() {
  if (!engine::Runtime::HasCurrent()) return;
  if (auto* ui = engine::Runtime::Current().Get<engine::UiSystems>()) {
    // At 420 dpi this gives 40 pixels; at 160 dpi it gives about 15.24, which is rounded to 15.
    const float pixels = engine::Screen::dpi() * 20.0f / 210.0f;
    ui->events().SetPixelDragThreshold(static_cast<float>(engine::RoundHalfEvenToInt(pixels)));
  }
}

}  // namespace

// Passing null only removes the current instance. Otherwise the old one gives up its context and
// its claim first, since a claim with KeepsFirst would leave the earlier holder in place.
void KorvelSystem::SetInstanceForTesting(KorvelSystem* system) {
  if (KorvelSystem* current = Instance()) {
    current->UnbindContext();
    current->ReleaseInstance();
  }
  if (system == nullptr) return;
  system->ClaimInstance(engine::SecondCopy::KeepsFirst);
  if (engine::Runtime::HasCurrent()) system->BindContext();
}

void KorvelSystem::BindPlanetForTesting(PlanetSceneSystem* planet, const std::vector<BaseController*>& bases,
                                        bool loaded) {
  planet_.BindForTesting(planet, bases, loaded);
  // Totals cached for the previous set of bases would otherwise be served for the new ones.
  totals_.InvalidateTotals();
}

KorvelSystem::KorvelSystem() = default;

// Covers an object that is deleted without OnDestroy having run; after OnDestroy the bound flag is
// already false and this does nothing.
KorvelSystem::~KorvelSystem() { UnbindContext(); }

void KorvelSystem::describe(engine::Fields& f) {
  // SaveToBackendFrequency is a reference into the save loop, so a value written through this
  // field reaches the loop directly with no copying step.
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
  // The flag is set because other methods may still be called on the losing copy: Start and the
  // application handlers test it and do nothing. Returning here also keeps the copy from touching
  // the context or the shared hooks.
  if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) {
    isDuplicate_ = true;
    return;
  }
  BindContext();
  // What the network manager asks of the central system.
  if (!NetworkManager::services.isPlanetLoaded) {
    // The hook is static and can outlive this object, so it looks the instance up when called and
    // does not capture this. A hook that was set earlier is kept.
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
  // This must be tested before DevelopmentStartUp, which itself creates a network manager;
  // afterwards the two kinds of start could no longer be told apart.
  if (NetworkManager::Instance() == nullptr) {
    IsBootstrapped = false;
    DevelopmentStartUp();
  } else {
    IsBootstrapped = true;
  }
  if (engine::Camera* cam = SurfaceCamera.get()) {
    // The component and the starting rotation are read before the camera object is switched off;
    // Start later takes the zoom values from the same cached component.
    touchCam_ = cam->GetComponent<PanZoomCamera>();
    InitialCamRotation = cam->transform()->rotation();
    cam->gameObject()->SetActive(false);
  }
  ApplyDragThreshold();
  totals_.Subscribe(OnBaseEnabled);
  // A planet opened together with the main scene at a development start is bound here.
  sceneLoadedHook_ = engine::SceneManager::sceneLoaded().Subscribe([this](engine::Scene scene, engine::LoadSceneMode) {
    // The main scene's own load is passed over, as is any load in a bootstrapped run, where the
    // planet is not bound through this hook.
    if (IsBootstrapped || scene.name() == "Planet") return;
    // The hook serves once: it is dropped before binding, so scenes loaded later do not start the
    // after-load sequence from here.
    sceneLoadedHook_.Reset();
    AfterPlanetLoaded(false);
  });
}

void KorvelSystem::BindContext() {
  GameContext& context = GameContext::BindOnCurrentRuntime();
  // Null when the system was made the instance without a scene object; the four managers below are
  // then bound as null and not looked up.
  engine::GameObject* central = gameObject();
  context.central = central;
  context.content = central != nullptr ? GetComponent<ContentManager>() : nullptr;
  context.wallet = central != nullptr ? GetComponent<ResourceWallet>() : nullptr;
  context.research = central != nullptr ? GetComponent<ResearchEffectManager>() : nullptr;
  context.delayedEvents = central != nullptr ? GetComponent<DelayedEventHandler>() : nullptr;
  // From here on the context mostly holds addresses of this object's own members. It owns none of
  // them, so it has to be unbound before this object goes.
  context.planet = &planet_;
  context.totals = &totals_;
  context.factors = &adBoost_;
  context.system = this;
  context.clock = &NetworkManager::GetNow;
  context.analytics = &CurrentAnalytics;
  // The address of the reference field is stored, not its current target, so a HUD assigned later
  // is seen without binding again.
  context.hud = &HUD;
  context.popups = &Popups;
  context.menus = &Menus;
  context.minimap = &Minimap;
  context.tutorialDisplay = &TutorialDisplay;
  context.music = &BackgroundMusic;
  context.surfaceCamera = &SurfaceCamera;
  context.touchCam = &touchCam_;
  context.globalGemPrefab = &GlobalGemPrefab;
  context.ufoRewardDisplayParent = &UfoRewardDisplayParent;
  context.globalResourceMultiplier = &GlobalResourceMultiplierForTesting;
  context.bootstrapped = &IsBootstrapped;
  context.planetLoaded = &planet_.LoadedFlag();
  context.conveyorSpeed = &adBoost_.SpeedValue();
  contextBound_ = true;
}

void KorvelSystem::UnbindContext() {
  if (!contextBound_) return;
  contextBound_ = false;
  GameContext* context = GameContext::Bound();
  // Another system may have bound the context since; only a context that still names this object
  // is cleared.
  if (context != nullptr && context->system == this) context->Unbind();
}

void KorvelSystem::Start() {
  if (isDuplicate_) return;
  if (PanZoomCamera* cam = touchCam_.get()) {
    // The zoom limits and the starting zoom are recorded here, before play can change them.
    originalCamZoomMin = cam->CamZoomMin();
    originalCamZoomMax = cam->CamZoomMax();
    InitialCamZoom = cam->CamZoom();
  }
  if (AdManager* ads = GetComponent<AdManager>()) {
    // The subscription captures this, so it goes into the bag that OnDestroy clears.
    lifeSubscriptions_ += ads->OnRewardedVideoStarted.Subscribe([this] { RewardedVideoStarted(); });
  }
  lifeSubscriptions_ +=
      Savegame::OnTutorialStepSolved.Subscribe([this](TutorialStepId id) { OnTutorialStepSolved(id); });
  StartRoutine(WriteSavegame());
  // Matches the initial Playing state: the pause image shows while the game runs, the play image
  // while it is paused.
  if (engine::GameObject* pause = PauseButtonPauseImage.get()) pause->SetActive(true);
  if (engine::GameObject* play = PauseButtonPlayImage.get()) play->SetActive(false);
  SubscribeAppEvents();
  // Silent until the after-load sequence applies the stored volumes.
  SetHudAndMusicVolume(0, 0);
}

void KorvelSystem::OnDestroy() {
  // For a duplicate this does nothing, because it returned from Awake before binding.
  UnbindContext();
  ReleaseInstance();
  totals_.Unsubscribe();
  lifeSubscriptions_.Clear();
  quitRequest_.Reset();
  sceneLoadedHook_.Reset();
  planetLoadDone_.Reset();
}

void KorvelSystem::SetHudAndMusicVolume(float fx, float music) {
  // The HUD and the music are optional and handled separately, so a missing one does not stop the
  // other from getting its volume.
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
  // Falls back to the store's own instance when this object has no such component, which lets
  // content be read without a full central object.
  return c != nullptr ? c : ContentManager::Instance();
}
ContentManager* KorvelSystem::CurrentContent() { return Game().Content(); }
ResourceWallet* KorvelSystem::CurrentWallet() { return Game().Wallet(); }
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
  // The template may already have brought a network manager with it. Only if none exists is one
  // added, on the template's object or on a newly created one.
  if (NetworkManager::Instance() == nullptr) {
    // Without a template the managers still have to exist for the sequence to get a login reply.
    if (network == nullptr) network = engine::GameObject::Create("NetworkAndGameServices");
    network->AddComponent<NetworkManager>();
  }
  DevelopmentLogin();
}

void KorvelSystem::DevelopmentLogin() {
  NetworkManager* network = NetworkManager::Instance();
  // A login reply already present ends the cycle, so a retry that fires late sends no second
  // request.
  if (network == nullptr || network->GetLoginResponse() != nullptr) return;
  if (DelayedEventHandler* queue = GetComponent<DelayedEventHandler>()) {
    // Only one timeout may be armed; the one left from the previous attempt would otherwise cut
    // this one short.
    if (!loginTimeoutHandle_.empty()) queue->CancelHandler(loginTimeoutHandle_);
    loginTimeoutHandle_ = queue->EnqueueEntry(kDevelopmentLoginTimeout, [this] {
      // The entry has fired, so its handle is emptied first and the retry does not try to cancel
      // it. After a successful login the entry still fires, finds the reply and does nothing.
      loginTimeoutHandle_.clear();
      NetworkManager* nm = NetworkManager::Instance();
      if (nm != nullptr && nm->GetLoginResponse() == nullptr) RetryDevelopmentLogin("LOGIN TIMEOUT");
    });
  }
  engine::ISecureStorage* secure = engine::GetPlatform().secureStorage;
  std::optional<std::string> creds = secure != nullptr ? secure->Get(NetworkManager::kCredentialsKey) : std::nullopt;
  // Splits at the first colon, so a secret may contain colons itself: "u1:a:b" gives user "u1" and
  // secret "a:b". Missing credentials or text without a colon lead to registration below.
  const size_t colon = creds ? creds->find(':') : std::string::npos;
  if (creds && !creds->empty() && colon != std::string::npos) {
    const std::string userid = creds->substr(0, colon);
    network->Login(userid, creds->substr(colon + 1), [this, userid](ResponseObject& r) {
      if (r.StatusCode != 200) {
        RetryDevelopmentLogin("LOGIN ERROR");
        return;
      }
      // Success resets the wait, so a later failure starts again at 1 s.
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
      // Written in the same user-colon-secret form that is split above, so the next development
      // start logs in to this user and does not register another.
      secure->Set(NetworkManager::kCredentialsKey, reply->user->userid + ":" + reply->user->secret);
    }
    Savegame::SetDataFromServerJson(reply->user->Savegame);
  });
}

void KorvelSystem::RetryDevelopmentLogin(const char* what) {
  // A failed attempt is tried again after 1, 2, 4 ... 30 s instead of leaving the sequence waiting.
  engine::Log::Error(std::string(what) + ", trying again in " + std::to_string(loginRetrySeconds_) + " s");
  DelayedEventHandler* queue = GetComponent<DelayedEventHandler>();
  // Without the queue nothing can be scheduled, and the attempt is not repeated.
  if (queue == nullptr) return;
  if (!loginTimeoutHandle_.empty()) queue->CancelHandler(loginTimeoutHandle_);
  loginTimeoutHandle_.clear();
  // An error reply can arrive after the timeout has already scheduled a retry; cancelling the
  // pending one keeps a single attempt queued.
  if (!loginRetryHandle_.empty()) queue->CancelHandler(loginRetryHandle_);
  // The wait is read before it is doubled, so the first retry comes after 1 s and the sequence
  // runs 1, 2, 4, 8, 16, 30, 30.
  const float wait = loginRetrySeconds_;
  loginRetrySeconds_ = std::min(kMaxLoginRetrySeconds, loginRetrySeconds_ * 2);
  loginRetryHandle_ = queue->EnqueueEntry(wait, [this] { DevelopmentLogin(); });
}

void KorvelSystem::HandleLowMemory() {
  engine::MemoryFigures memory;
  // Without device information the figures keep their default values and the message is still
  // logged.
  if (engine::IDeviceInfo* device = engine::GetPlatform().device) memory = device->Memory();
  engine::Log::Milestone("Memory warning! total: " + std::to_string(memory.reservedBytes / MEMORY_DIVIDER) +
                         " MB  alloc: " + std::to_string(memory.allocatedBytes / MEMORY_DIVIDER) + " MB");
}

void KorvelSystem::PauseUnpause() {
  // The new state is derived from the old one once, up front, so the time scale, the state and
  // both images cannot disagree. Resuming sets the scale to 1, whatever it was before the pause.
  const bool pause = gameState == GameState::Playing;
  engine::Time::SetTimeScale(pause ? 0.0f : 1.0f);
  gameState = pause ? GameState::Paused : GameState::Playing;
  if (engine::GameObject* face = PauseButtonPauseImage.get()) face->SetActive(!pause);
  if (engine::GameObject* face = PauseButtonPlayImage.get()) face->SetActive(pause);
}

}  // namespace korvel
