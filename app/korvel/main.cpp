// The game executable. It boots like the phone build: with no backend address it starts the
// embedded server on a loopback port (its database in the data folder), loads the boot scene
// "Scenes/loading", which takes consent, logs in or registers, downloads the content and loads the
// main scene and the planet. Headless runs fixed 1/60 s frames for the requested game time, plays a
// --script of player actions at their times (counted in its own frames), saves, and can print the game
// state.
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "app/korvel/game_state.h"
#include "app/korvel/script_runner.h"
#include "app/korvel/tutorial_state.h"
#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "boot/loading_scene_system.h"
#include "core/game_state.h"
#include "core/korvel_system.h"
#include "core/pan_zoom_camera.h"
#include "core/registration.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/data/enum_traits.h"
#include "engine/data/clock_offset.h"
#include "engine/data/json.h"
#include "engine/data/random.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/platform.h"
#include "engine/render/desktop_services.h"
#include "engine/render/render.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image_folder.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/audio.h"
#include "engine/world/renderer.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "save/savegame.h"
#include "services/game_services_manager.h"
#include "server/config.h"
#include "server/server.h"
#include "ui/background_music.h"
#include "ui/artifact_tile.h"
#include "ui/billboards.h"
#include "ui/spacecraft_menu.h"
#include "ui/hud_controller.h"
#include "ui/minimap_controller.h"
#include "ui/world_look.h"
#include "ui/offline_production_popup.h"
#include "ui/popup_manager.h"
#include "ui/quest_menu.h"
#include "ui/ui_services.h"

namespace {

using engine::Log;

constexpr const char* kAppVersion = "1.0.0";
constexpr const char* kBootScene = "Scenes/loading";
constexpr double kExitUploadSeconds = 10.0;

struct Options {
  bool headless = false;
  double seconds = 10.0;
  long frames = -1;
  std::string dataDir;
  std::string backend;
  std::string screenshot;
  std::string script;
  bool state = false;
  bool window = false;
  bool showFrameRate = false;      // the window's frame-rate counter, for developers
  int width = 1280, height = 720;  // the window's or the headless picture's size
  bool help = false;
  std::optional<int32_t> seed;
  int64_t clockOffset = 0;
};

void Usage() {
  std::fprintf(stderr,
               "usage: korvel [--headless] [--seconds N] [--data-dir DIR] [--backend URL] [--state]\n"
               "              [--script FILE] [--window] [--fps] [--screenshot FILE] [--frames N] [--seed N]\n"
               "              [--clock-offset SECONDS] [--size WxH] [--help]\n");
}

// One line per flag, for --help.
void Help() {
  std::printf(
      "korvel: the game; with a display it opens its window, without one it runs headless\n"
      "  --headless          run without a window, in fixed 1/60 s frames, as fast as the machine allows\n"
      "  --seconds N         game seconds a headless run lasts (default 10), then save and exit\n"
      "  --frames N          frames to run (headless) or to draw (window) instead of --seconds\n"
      "  --data-dir DIR      folder for settings, credentials, the local savegame, logs and the embedded server\n"
      "  --backend URL       use this backend instead of starting the embedded server\n"
      "  --state             print the game's state as one JSON object at exit\n"
      "  --script FILE       play a JSON list of player actions at their times (tap, click, back, drag, pinch,\n"
      "                      focus)\n"
      "  --window            open the window even when --headless would be the default\n"
      "  --fps               show the frame rate in the window (for developers)\n"
      "  --size WxH          the window's and the screenshot's size in pixels (default 1280x720; 720x1280\n"
      "                      for a phone held upright)\n"
      "  --screenshot FILE   write a PNG of the last frame\n"
      "  --seed N            seed every random generator from N (and its owner's id), so runs repeat\n"
      "  --clock-offset S    shift the clock of the game and of the embedded server by S seconds (come back\n"
      "                      hours later without waiting)\n"
      "  --help              this list\n");
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

// A whole number that fits 32 bits (negative ones too).
bool ParseSeed(const char* text, std::optional<int32_t>& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Whole seconds, negative ones too, within a century either way.
bool ParseClockOffset(const char* text, int64_t& out) {
  constexpr long long kCentury = 100LL * 365 * 24 * 3600;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || v < -kCentury || v > kCentury) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// The background music: the audible track's clip, its pitch and volume.
void AddMusicState(engine::Json& state, const korvel::KorvelSystem* central) {
  if (central == nullptr) return;
  const auto* music = dynamic_cast<const korvel::BackgroundMusicCrossFader*>(central->BackgroundMusic.component());
  const engine::AudioSource* track = music != nullptr ? music->CurrentTrack() : nullptr;
  if (track == nullptr) return;
  state["music"] = {{"track", music->CurrentTrackName()}, {"pitch", track->pitch()}, {"volume", track->volume()}};
}

// Returns false on a malformed command line.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--fps") {
      o.showFrameRate = true;
    } else if (a == "--size") {
      int w = 0, h = 0;
      char tail = 0;
      if (!value(v) || std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return false;
      o.width = w;
      o.height = h;
    } else if (a == "--seconds") {
      if (!value(v) || !ParseNumber(v, o.seconds)) return false;
    } else if (a == "--frames") {
      double n = 0;
      if (!value(v) || !ParseNumber(v, n)) return false;
      o.frames = static_cast<long>(n);
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      o.dataDir = v;
    } else if (a == "--backend") {
      if (!value(v)) return false;
      o.backend = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--script") {
      if (!value(v)) return false;
      o.script = v;
    } else if (a == "--seed") {
      if (!value(v) || !ParseSeed(v, o.seed)) return false;
    } else if (a == "--clock-offset") {
      if (!value(v) || !ParseClockOffset(v, o.clockOffset)) return false;
    } else {
      std::fprintf(stderr, "unknown option: %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// SIGINT / SIGTERM: only counted here (async-signal-safe); the main loop turns each into a quit
// request, so a stopped run still uploads its save before it exits.
volatile std::sig_atomic_t g_stopSignals = 0;

extern "C" void OnStopSignal(int) { g_stopSignals = g_stopSignals + 1; }

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The phone's game services sign the player in by themselves when the game starts; the local ones
// are asked once, as soon as the manager that hears the answer is listening.
engine::Subscription SignInToGameServicesAtStart(engine::Runtime& runtime, engine::IGameServices& services) {
  auto asked = std::make_shared<bool>(false);
  return runtime.AddFrameHook(engine::FramePhase::Update, [&services, asked] {
    const korvel::GameServicesManager* manager = korvel::GameServicesManager::Instance();
    if (*asked || manager == nullptr || !manager->isActiveAndEnabled()) return;
    *asked = true;
    Log::Info("Game services: signing in at start");
    services.SignIn();
  });
}

// The rasterized icons of data/images; builds without the window know their sizes and colours only.
void InstallPackedImages() {
  engine::PngDecoder decode;
  if (engine::render::DrawingAvailable())
    decode = [](const std::string& file) { return engine::render::LoadPng(file); };
  const int paths = engine::InstallImageFolder(engine::DataPath("images"), std::move(decode));
  if (paths > 0) Log::Milestone("Packed images: " + std::to_string(paths) + " paths");
  korvel::ui::InstallWorldLook();
}

}  // namespace

int main(int argc, char** argv) {
  korvel::RegisterAllTypes();
  korvel::ui::BindIconLookup();
  Options o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (o.help) {
    Help();
    return 0;
  }
  // Every generator made from here on draws from the seed (and its owner's id), so runs repeat.
  engine::Random::SetRunSeed(o.seed);
  // Before the embedded server and the save read the clock.
  engine::SetSystemClockOffset(o.clockOffset);
  if (o.dataDir.empty()) o.dataDir = engine::DefaultDataFolderPath().string();
  std::error_code ec;
  std::filesystem::create_directories(o.dataDir, ec);
  if (ec) {
    Log::Error("Cannot create the data folder " + o.dataDir + ": " + ec.message());
    return 1;
  }

  std::vector<korvel::app::ScriptAction> actions;
  if (!o.script.empty()) {
    std::optional<std::string> text = ReadFile(o.script);
    std::string error = text ? std::string() : "cannot read " + o.script;
    if (!text || !korvel::app::ParseScript(*text, actions, error)) {
      std::fprintf(stderr, "#### script %s: %s\n", o.script.c_str(), error.c_str());
      return 1;
    }
  }
  korvel::app::ScriptRunner script(std::move(actions));

  // ---- backend: the given address, or the embedded server ----------------------------------
  korvel::BackendSettings backend;
  std::string error;
  if (!korvel::LoadBackendSettings("", backend, &error)) {
    Log::Error("Backend settings: " + error);
    return 1;
  }
  korvel::server::Server embedded;
  if (!o.backend.empty()) {
    backend.baseUrl = o.backend;
  } else {
    korvel::server::Config config;
    if (!korvel::server::LoadConfig("", config, &error)) {
      Log::Error("Embedded server settings: " + error);
      return 1;
    }
    config.host = "127.0.0.1";
    config.port = 0;
    config.dbPath = (std::filesystem::path(o.dataDir) / "korvel_server.db").string();
    config.dataDir = engine::DataRoot();
    config.digestSalt = backend.digestSalt;
    config.workerThreads = 2;
    const int port = embedded.Start(config, &error);
    if (port == 0) {
      Log::Error("The embedded server did not start: " + error);
      return 1;
    }
    backend.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    Log::Milestone("Embedded server on " + backend.baseUrl);
  }
  korvel::SetBackendSettings(backend);

  // ---- platform, runtime and the savegame's outside services --------------------------------
  InstallPackedImages();
  engine::Runtime runtime;
  engine::LocalPlatformConfig platformConfig;
  platformConfig.dataFolder = o.dataDir;
  platformConfig.app.version = kAppVersion;
  platformConfig.adClock = [] { return engine::Time::realtimeSinceStartup(); };
  engine::LocalPlatform platform(std::move(platformConfig));
  // Screenshots the game asks for (the developer tools) are drawn by the window after its frame,
  // or by the software renderer after each headless step.
  engine::render::WindowScreenshots screenshots;
  engine::Platform services = platform.services();
  services.screenshots = &screenshots;
  engine::ScopedPlatform installed(services);
  engine::UiSystems& ui = engine::UiSystems::Install(runtime);
  // HTTP completions and the simulated services answer on the main thread, once per frame.
  engine::Subscription pump = runtime.AddFrameHook(engine::FramePhase::PreUpdate, [&platform] { platform.Pump(); });

  korvel::Savegame::services.now = [] {
    return korvel::NetworkManager::HasGameStartupTime() ? korvel::NetworkManager::GetNow() : engine::SystemUtcNow();
  };
  korvel::Savegame::services.applicationVersion = kAppVersion;
  korvel::Savegame::services.dataFolder = &platform.dataFolder();
  engine::ISettingsStore* settings = platform.services().settings;
  korvel::Savegame::services.clearPlayerPrefs = [settings] {
    settings->DeleteAll();
    settings->Save();
  };
  korvel::Savegame::services.privacyAcceptedTime = [settings] {
    return settings->GetString(korvel::LoadingSceneSystem::kPrivacyAcceptedKey);
  };
  korvel::NetworkManager::services.isPlanetLoaded = [] {
    const korvel::KorvelSystem* central = korvel::KorvelSystem::Instance();
    return central != nullptr && central->IsPlanetLoaded();
  };
  engine::Subscription gameServicesSignIn = SignInToGameServicesAtStart(runtime, platform.gameServices());

  // Until the central system is a component of the main scene, the program holds its stand-in so
  // the boot can hand the planet over.
  std::optional<korvel::KorvelSystem> centralStandIn;
  if constexpr (!std::is_base_of_v<engine::Component, korvel::KorvelSystem>) centralStandIn.emplace();

  const bool useWindow = o.window || (!o.headless && engine::render::DisplayAvailable());
  engine::Screen::SetSize(o.width, o.height);
  if (!engine::SceneManager::LoadScene(kBootScene).IsValid()) {
    Log::Error(std::string("The boot scene could not be loaded: ") + kBootScene);
    return 1;
  }

  // A headless run is a test harness: it accepts the privacy dialog as a tap on Accept would.
  engine::Subscription autoAccept;
  if (!useWindow) {
    autoAccept = runtime.AddFrameHook(engine::FramePhase::LateUpdate, [] {
      korvel::LoadingSceneSystem* boot = korvel::LoadingSceneSystem::Instance();
      if (boot == nullptr || boot->State() != korvel::LoadingSceneSystem::BootState::Consent) return;
      engine::GameObject* accept = engine::GameObject::Find("Canvas/PrivacyDialog/AcceptButton");
      if (accept == nullptr) return;
      Log::Milestone("Headless run: privacy accepted as a tap on Accept");
      engine::EventSystem::Click(accept);
    });
  }

  // Each stop signal is one quit request, made on the main thread.
  InstallStopSignals();
  std::sig_atomic_t stopsHandled = 0;
  engine::Subscription stopHook = runtime.AddFrameHook(engine::FramePhase::PreUpdate, [&platform, &stopsHandled] {
    const std::sig_atomic_t seen = g_stopSignals;
    if (seen == stopsHandled) return;
    stopsHandled = seen;
    Log::Milestone("Stop signal: asking to quit");
    platform.app().RequestQuit();
  });

  int rc = engine::render::kRunOk;
  engine::RecordingAudioOutput recordedSound;
  if (useWindow) {
    // The window plays the script too, by the runner's own clock; a failed action ends the run
    // like a headless one.
    double windowClock = 0;
    bool scriptFailed = false;
    engine::Subscription windowScript;
    if (!script.Done()) {
      windowScript = runtime.AddFrameHook(engine::FramePhase::PreUpdate, [&] {
        if (scriptFailed) return;
        windowClock += engine::Time::unscaledDeltaTime();
        if (!script.Tick(ui.events(), windowClock, 1.0 / 60.0, error)) {
          std::fprintf(stderr, "#### %s\n", error.c_str());
          scriptFailed = true;
          platform.app().RequestQuit();
        }
      });
    }
    engine::render::WindowOptions w;
    w.sound = true;
    w.frames = o.frames;
    w.screenshotPath = o.screenshot;
    w.showFrameRate = o.showFrameRate;
    w.width = o.width;
    w.height = o.height;
    rc = engine::render::RunWindow(runtime, w);
    if (scriptFailed) return 1;
  } else {
    // What would be heard is recorded, so a run's sound can be checked without a sound device.
    engine::SetAudioOutput(&recordedSound);
    // Nothing draws these frames (a screenshot draws the world whole, without visibility), so only
    // renderers the game listens to are tested each frame.
    engine::Renderer::SetFramesDrawn(false);
    // Fixed frames: the run takes as long as the machine needs, the game sees steady 1/60 s steps.
    const float dt = 1.0f / 60.0f;
    const long frames = o.frames > 0 ? o.frames : static_cast<long>(std::llround(o.seconds * 60.0));
    // The script's clock counts these frames, not game time, so a paused game still plays it.
    for (long i = 0; i < frames && !platform.app().quitting(); ++i) {
      if (!script.Tick(ui.events(), static_cast<double>(i) * dt, dt, error)) {
        std::fprintf(stderr, "#### %s\n", error.c_str());
        return 1;
      }
      // Game time never runs ahead of the backend: while a request is under way a frame takes at
      // least its real time (less when the reply comes sooner), so time-outs mean real seconds.
      if (korvel::BackendClient::PendingCount() > 0) platform.http().WaitForCompletion(dt);
      runtime.Step(dt);
      for (const auto& shot : engine::render::WindowScreenshots::TakePending()) {
        if (!engine::render::RenderScaledToPng(shot.path, o.width, o.height, shot.superSize))
          Log::Error("Screenshot not written: " + shot.path);
      }
    }
    if (const korvel::app::ScriptAction* pending = script.Pending(); pending != nullptr && g_stopSignals == 0) {
      std::fprintf(stderr, "#### script action at %.2f s not reached: %s\n", pending->at, pending->target.c_str());
      return 1;
    }
    if (!o.screenshot.empty() && !engine::render::RenderToPng(o.screenshot, o.width, o.height)) {
      rc = engine::render::kRunScreenshotFailed;
    }
  }

  if (engine::CurrentAudioOutput() == &recordedSound) {
    engine::SetAudioOutput(nullptr);
    Log::Info("Sound: " + std::to_string(recordedSound.shotCount()) + " one-shots, " +
              std::to_string(recordedSound.voices().size()) + " voices sounding at the end");
  }
  char line[160];
  std::snprintf(line, sizeof line, "korvel %s: %ld frames, %.2f s of game time", useWindow ? "window" : "headless",
                static_cast<long>(engine::Time::frameCount()), engine::Time::timeAsDouble());
  Log::Milestone(line);

  // Leave as the app quits: the quit request lets the central system upload the save first (it
  // refuses the first request and asks again once the reply is in); wait a bounded time for it.
  korvel::NetworkManager* network = korvel::NetworkManager::Instance();
  const korvel::KorvelSystem* central = korvel::KorvelSystem::Instance();
  if (!platform.app().quitting()) platform.app().RequestQuit();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kExitUploadSeconds);
  while (!platform.app().quitting() && std::chrono::steady_clock::now() < end) {
    if (korvel::BackendClient::PendingCount() == 0) {
      // Nothing left to answer: the quit can go ahead.
      platform.app().RequestQuit();
      break;
    }
    platform.http().WaitForCompletion(0.05);
    platform.Pump();
  }
  if (!platform.app().quitting()) {
    Log::Error("The leave-time upload had no answer in time");
  }
  central = korvel::KorvelSystem::Instance();

  if (o.state) {
    const auto& save = korvel::Savegame::Data;
    engine::Json state = engine::Json::object();
    state["planet"] = central != nullptr && central->IsPlanetLoaded()
                          ? engine::Json(central->GetCurrentPlanetID())
                          : (save.PlanetScene ? engine::Json(*save.PlanetScene) : engine::Json());
    state["loaded"] = central != nullptr && central->IsPlanetLoaded();
    if (network != nullptr && network->GetLoginResponse() != nullptr) {
      const korvel::LoginDTO& login = *network->GetLoginResponse();
      state["user"] = {{"userid", login.user->userid}, {"loginType", static_cast<int>(login.loginType)}};
    }
    if (central != nullptr && central->LastUploadStatus()) {
      state["lastUpload"] = {{"status", *central->LastUploadStatus()}, {"savedTS", save.Saved.ToIso8601()}};
    }
    // Planet, bases with their buildings and slots, wallet and energy, as the simulation answers them.
    const engine::Json game = korvel::DumpGameState();
    for (const auto& [key, value] : game.items()) {
      if (key != "frames" && key != "gameSeconds") state[key] = value;
    }
    // Where the touch camera stands and whether the player can move it.
    if (const korvel::PanZoomCamera* cam = central != nullptr ? central->touchCam() : nullptr) {
      const glm::vec3 p = cam->transform()->position();
      state["camera"] = {{"position", {p.x, p.y, p.z}},
                         {"zoom", cam->CamZoom()},
                         {"focusing", cam->IsFocusing()},
                         {"following", cam->IsFollowingTarget()},
                         {"inputLocked", cam->IsInputLocked()}};
    }
    // The open popup and menu, as the interface answers them.
    if (central != nullptr) {
      if (const auto* popups = dynamic_cast<const korvel::PopupManager*>(central->Popups.component())) {
        state["popup"] = std::string(engine::EnumName(popups->GetCurrentPopup()));
        // What the offline-production popup offers while it shows.
        const korvel::OfflineProductionPopupController* offline = popups->OfflineProductionPopup.get();
        if (popups->GetCurrentPopup() == korvel::PopupType::OfflineProduction && offline != nullptr) {
          engine::Json amounts = engine::Json::object();
          for (const auto& [type, amount] : offline->gains) amounts[std::string(engine::EnumName(type))] = amount;
          state["offlinePopup"] = {{"seconds", offline->offlineDuration.TotalSeconds()}, {"amounts", amounts}};
        }
      }
      // The last time-away computation and how its amounts were handed out.
      const auto& last = central->LastOfflineResult();
      if (last.computed) {
        engine::Json amounts = engine::Json::object();
        for (const auto& [type, amount] : last.amounts) amounts[std::string(engine::EnumName(type))] = amount;
        state["offline"] = {{"seconds", last.span.TotalSeconds()},
                            {"popupShown", last.popupShown},
                            {"creditedDirectly", last.creditedDirectly},
                            {"amounts", amounts}};
      }
      if (central->Menus) state["menu"] = std::string(engine::EnumName(central->Menus->GetActiveMenu()));
    }
    AddMusicState(state, central);
    korvel::AddArtifactScreenState(state);
    korvel::AddShopState(state);
    korvel::AddPopupGainsState(state);
    korvel::app::AddTutorialState(state);
    // The active quests in screen order, their progress and the claim buttons of reached ones.
    korvel::AddQuestState(state);
    korvel::AddBillboardState(state);
    korvel::AddSpacecraftState(state);
    korvel::AddHudState(state);
    korvel::AddPlanetScreensState(state);
    engine::Json clickable = engine::Json::array();
    for (const auto& c : korvel::app::FindClickables(ui.events())) {
      clickable.push_back({{"path", c.path}, {"label", c.label}});
    }
    state["clickable"] = clickable;
    state["frames"] = engine::Time::frameCount();
    state["gameSeconds"] = engine::Time::timeAsDouble();
    std::printf("%s\n", engine::DumpJson(state).c_str());
  }
  korvel::NetworkManager::services.isPlanetLoaded = nullptr;
  embedded.Stop();
  return rc;
}
