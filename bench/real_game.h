// The game as the korvel executable runs it headless, for benchmarks of whole frames: the embedded
// server on a loopback port with its database in a fresh data folder (a prepared legacy savegame
// "korvel_save01.json" placed there first, or none for a new game), the local platform, the
// interface systems, the boot scene with its privacy dialog accepted, then fixed 1/60 s frames
// stepped as the headless loop steps them. The setup follows app/korvel/main.cpp step by step;
// a change to the executable's start belongs in both.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "boot/loading_scene_system.h"
#include "core/korvel_system.h"
#include "core/interface_seams.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/renderer.h"
#include "engine/world/screen.h"
#include "save/savegame.h"
#include "server/config.h"
#include "server/server.h"

namespace korvel::bench {

inline std::string PreparedSave(const std::string& name) {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/" + name + ".json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A temporary data folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class RealGame {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // savegameText: the legacy local savegame the first start migrates; empty for a new player.
  explicit RealGame(const std::string& savegameText)
      : dataPath_(folder_.path()), platform_(MakeConfig(dataPath_, savegameText)) {}

  // A game in a data folder that outlives it: a second game there is a returning player (the
  // credentials and the embedded server's database of the first), whose start logs in.
  RealGame(const TempFolder& folder, const std::string& savegameText)
      : dataPath_(folder.path()), platform_(MakeConfig(dataPath_, savegameText)) {}

  ~RealGame() {
    engine::Renderer::SetFramesDrawn(true);
    NetworkManager::services.isPlanetLoaded = nullptr;
    embedded_.Stop();
  }

  RealGame(const RealGame&) = delete;
  RealGame& operator=(const RealGame&) = delete;

  // Starts the server and the boot scene and steps frames until the planet is loaded (at most
  // maxFrames). Returns the wall time it took, or a negative value when the planet did not load.
  double Boot(long maxFrames = 3000) {
    const auto start = std::chrono::steady_clock::now();
    if (!Start()) return -1.0;
    for (long i = 0; i < maxFrames && !PlanetLoaded(); ++i) Frame();
    if (!PlanetLoaded()) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  bool PlanetLoaded() const {
    const KorvelSystem* central = KorvelSystem::Instance();
    return central != nullptr && central->IsPlanetLoaded();
  }

  // One frame of the headless loop: game time never runs ahead of a backend request under way.
  void Frame() {
    if (BackendClient::PendingCount() > 0) platform_.http().WaitForCompletion(kFrame);
    runtime_.Step(kFrame);
  }

  // The wait of the headless loop alone, so a timed frame can leave it out.
  void WaitForBackend() {
    if (BackendClient::PendingCount() > 0) platform_.http().WaitForCompletion(kFrame);
  }
  void Step() { runtime_.Step(kFrame); }

  // A player closing whatever popup shows: a click on its close button, as a script does.
  // True when a popup was showing.
  bool CloseShowingPopup() {
    const KorvelSystem* central = KorvelSystem::Instance();
    const IPopupManager* popups = central != nullptr ? central->Popups.get() : nullptr;
    if (popups == nullptr || !popups->IsPopupShowing()) return false;
    engine::Canvas::ForceUpdateCanvases();
    engine::GameObject* root = engine::GameObject::Find("Interface/Popups");
    if (root == nullptr) return true;
    for (engine::Transform* popup : root->transform()->children()) {
      if (!popup->gameObject()->activeInHierarchy()) continue;
      for (const char* name : {"CloseButton", "CollectButton", "OkButton", "OKButton"}) {
        engine::Transform* button = popup->Find(name);
        if (button != nullptr && button->gameObject()->activeInHierarchy() &&
            engine::EventSystem::Click(button->gameObject()) != nullptr)
          return true;
      }
    }
    return true;
  }

  // Steps seconds of game time, closing popups as they come.
  void Settle(double seconds) {
    const long frames = static_cast<long>(seconds * 60.0);
    for (long i = 0; i < frames; ++i) {
      CloseShowingPopup();
      Frame();
    }
  }

  engine::Runtime& runtime() { return runtime_; }

 private:
  static engine::LocalPlatformConfig MakeConfig(const std::string& folder, const std::string& savegameText) {
    if (!savegameText.empty()) std::ofstream(folder + "/korvel_save01.json") << savegameText;
    engine::LocalPlatformConfig config;
    config.dataFolder = folder;
    config.app.version = "1.0.0";
    config.adClock = [] { return engine::Time::realtimeSinceStartup(); };
    return config;
  }

  bool Start() {
    NetworkManager::ResetProcessState();
    Savegame::Data = Savegame::SavegameData{};
    Savegame::HasLoadedData = false;
    BackendSettings backend;
    std::string error;
    if (!LoadBackendSettings("", backend, &error)) return false;
    server::Config config;
    if (!server::LoadConfig("", config, &error)) return false;
    config.host = "127.0.0.1";
    config.port = 0;
    config.dbPath = (std::filesystem::path(dataPath_) / "korvel_server.db").string();
    config.dataDir = engine::DataRoot();
    config.digestSalt = backend.digestSalt;
    config.workerThreads = 2;
    const int port = embedded_.Start(config, &error);
    if (port == 0) return false;
    backend.baseUrl = "http://127.0.0.1:" + std::to_string(port);
    SetBackendSettings(backend);

    ui_ = &engine::UiSystems::Install(runtime_);
    pump_ = runtime_.AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.Pump(); });
    Savegame::services.now = [] {
      return NetworkManager::HasGameStartupTime() ? NetworkManager::GetNow() : engine::SystemUtcNow();
    };
    Savegame::services.applicationVersion = "1.0.0";
    Savegame::services.dataFolder = &platform_.dataFolder();
    engine::ISettingsStore* settings = platform_.services().settings;
    Savegame::services.clearPlayerPrefs = [settings] {
      settings->DeleteAll();
      settings->Save();
    };
    Savegame::services.privacyAcceptedTime = [settings] {
      return settings->GetString(LoadingSceneSystem::kPrivacyAcceptedKey);
    };
    NetworkManager::services.isPlanetLoaded = [] {
      const KorvelSystem* central = KorvelSystem::Instance();
      return central != nullptr && central->IsPlanetLoaded();
    };
    if constexpr (!std::is_base_of_v<engine::Component, KorvelSystem>) centralStandIn_.emplace();
    engine::Screen::SetSize(1280, 720);
    engine::Renderer::SetFramesDrawn(false);  // the headless loop draws nothing
    if (!engine::SceneManager::LoadScene("Scenes/loading").IsValid()) return false;
    autoAccept_ = runtime_.AddFrameHook(engine::FramePhase::LateUpdate, [] {
      LoadingSceneSystem* boot = LoadingSceneSystem::Instance();
      if (boot == nullptr || boot->State() != LoadingSceneSystem::BootState::Consent) return;
      engine::GameObject* accept = engine::GameObject::Find("Canvas/PrivacyDialog/AcceptButton");
      if (accept != nullptr) engine::EventSystem::Click(accept);
    });
    return true;
  }

  TempFolder folder_;
  std::string dataPath_;
  server::Server embedded_;
  engine::Runtime runtime_;
  engine::LocalPlatform platform_;
  engine::ScopedPlatform installed_{platform_.services()};
  engine::UiSystems* ui_ = nullptr;
  engine::Subscription pump_;
  std::optional<KorvelSystem> centralStandIn_;
  engine::Subscription autoAccept_;
};

}  // namespace korvel::bench
