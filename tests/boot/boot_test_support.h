// The boot scene on the fake platform against a scripted backend: a scenes folder with the real
// boot scene, a small main scene and the planet scenes, and replies chosen per path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "boot/loading_scene_system.h"
#include "core/korvel_system.h"
#include "core/testing/process_state.h"
#include "engine/core/scene_manager.h"
#include "engine/core/testing.h"
#include "engine/data/json.h"
#include "engine/platform/platform.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/world_systems.h"
#include "save/savegame.h"
#include "services/game_services_manager.h"

namespace korvel::testing {

inline constexpr const char* kBootSalt = "BootSalt-14chr";

// Builds the body shared by a login and a registration reply. Token and secret are derived from
// userid, so "u1" yields "secret-u1" and the stored credentials become "u1:secret-u1", which the
// tests compare against. The tests pass loginType 0 for a login, 1 for a new account and 2 for a
// registration that took over the old savegame. A null savegame stands for an account without
// progress.
inline std::string LoginReply(const std::string& userid, int loginType, const engine::Json& savegame = nullptr,
                              const std::string& gpid = "-") {
  engine::Json user = {{"sessiontoken", "token-" + userid},
                       {"secret", "secret-" + userid},
                       {"userid", userid},
                       {"created", "2026-12-01T10:00:00Z"},
                       {"loggedIn", "2026-12-26T05:18:27Z"},
                       {"Savegame", savegame},
                       {"GPID", gpid},
                       {"debugMode", false}};
  return engine::Json{{"timestamp", "2026-12-26T05:18:27Z"}, {"user", user}, {"loginType", loginType}}.dump();
}

inline std::string ContentReply() {
  engine::Json content = engine::Json::object();
  // The value is a string that itself contains JSON, not a nested object, so it stays quoted when
  // the reply is dumped.
  content["remoteconfig"] = "{}";
  return engine::Json{{"content", content}}.dump();
}

// Owns a temporary scenes tree for one test: the constructor builds it and the destructor deletes
// it. BootFixture points the scene manager at root(), so scene names such as "Scenes/loading"
// resolve below it.
class ScenesFolder {
 public:
  ScenesFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. The unique
    // name keeps test processes that run at the same time out of each other's folders.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-boot-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    std::filesystem::create_directories(root_ / "Scenes");
    std::filesystem::create_directories(root_ / "PlanetScenes");
    // The real scene is copied because the tests find its objects by path, such as
    // "Canvas/CanNotConnect". Renaming one of those objects in loading.json breaks the tests here.
    std::filesystem::copy_file(std::filesystem::path(KORVEL_SOURCE_DIR) / "data/scenes/Scenes/loading.json",
                               root_ / "Scenes/loading.json");
    Write("Scenes/Planet.json", R"({"objects": [{"name": "Central"}]})");
    // Three planets exist. A test that needs an unknown planet must name one outside this list, as
    // "Planet_99" does. The scene of "Planet_01" holds a single object called "Planet_01Root".
    for (const char* planet : {"Planet_01", "Planet_02", "Planet_03"}) {
      Write(std::string("PlanetScenes/") + planet + ".json",
            std::string(R"({"objects": [{"name": ")") + planet + R"(Root"}]})");
    }
  }
  ~ScenesFolder() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the test process.
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // return. The parent folder must exist already, because ofstream does not create it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }
  std::filesystem::path root_;
};

// Replies by path ending; a path without a reply stays unanswered (no network).
class BootFixture : public engine::testing::RuntimeFixture {
 protected:
  // scoped_ takes its services from platform_, so platform_ has to stay declared before it:
  // members are built in declaration order and destroyed in reverse.
  BootFixture() : scoped_(platform_.services()) {}

  // Resets process-wide state before setting any, then points backend settings, time source, save
  // folder and scenes root at this fixture. A derived SetUp must call this first and add its own
  // state afterwards.
  void SetUp() override {
    testing::ResetProcessState();
    engine::UiSystems::Install(runtime());
    platform_.device.values.app.version = "1.2.3";
    BackendSettings settings;
    settings.baseUrl = "https://backend.test";
    settings.digestSalt = kBootSalt;
    SetBackendSettings(settings);
    // The clock is read at every call, so stepping the test clock also moves the network manager's
    // time.
    NetworkManager::SetRealtimeSource([this] { return clock().Now(); });
    Savegame::services.dataFolder = &platform_.dataFolder;
    engine::SceneManager::SetScenesRoot(scenes_.root().string());
    platform_.http.SetResponder([this](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
      // Counted before the lookup, so a request that gets no reply still shows up in Calls(). The
      // time-out tests depend on that.
      ++calls_[PathOf(r.url)];
      auto it = replies_.find(PathOf(r.url));
      if (it == replies_.end()) return std::nullopt;
      return engine::FakeHttpClient::Finished(it->second.first, it->second.second);
    });
  }

  void TearDown() override {
    engine::SceneManager::SetScenesRoot("");
    testing::ResetProcessState();
  }

  static std::string PathOf(const std::string& url) {
    const auto host = url.find("backend.test");
    return host == std::string::npos ? url : url.substr(host + std::string("backend.test").size());
  }

  // A second call for the same path replaces the first reply, which lets a test turn a 503 into a
  // 200 before a retry.
  void Reply(const std::string& path, long status, std::string body) { replies_[path] = {status, std::move(body)}; }
  int Calls(const std::string& path) const {
    auto it = calls_.find(path);
    return it == calls_.end() ? 0 : it->second;
  }

  // The body of the newest request sent to that path ("" when none was).
  std::string LastBodyOf(const std::string& path) const {
    const auto& sent = platform_.http.requests();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (PathOf(it->request.url) == path) return it->request.body;
    }
    return {};
  }

  void Consent() { platform_.settings.SetString(LoadingSceneSystem::kPrivacyAcceptedKey, "2026-12-01T10:00:00Z"); }
  // The stored "1.0.0" differs from the app's "1.2.3" on purpose: its presence marks an existing
  // install, and a test can see the boot overwrite it. Call it before Boot().
  void Install() { platform_.settings.SetString(LoadingSceneSystem::kBuildVersionKey, "1.0.0"); }
  void StoreCredentials(const std::string& c) { platform_.secureStorage.Set(NetworkManager::kCredentialsKey, c); }
  std::optional<std::string> Credentials() { return platform_.secureStorage.Get(NetworkManager::kCredentialsKey); }

  // Takes one step without pumping the fake HTTP client, so a test can look at the state right
  // after the start. Use Frames() to carry on from there.
  LoadingSceneSystem* Boot() {
    engine::SceneManager::LoadScene("Scenes/loading");
    Step();
    return LoadingSceneSystem::Instance();
  }
  // A missing object counts as inactive, so false does not prove that the panel exists.
  bool Active(const char* path) {
    engine::GameObject* go = engine::GameObject::Find(path);
    return go != nullptr && go->activeInHierarchy();
  }
  // Pumping after the step lets a request sent in that step be answered before the next one.
  void Frames(int n = 30) {
    for (int i = 0; i < n; ++i) {
      Step();
      platform_.http.Pump();
    }
  }

  ScenesFolder scenes_;
  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  std::map<std::string, std::pair<long, std::string>> replies_;
  std::map<std::string, int> calls_;
};

}  // namespace korvel::testing
