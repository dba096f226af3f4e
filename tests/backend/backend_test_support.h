// A network manager on a fresh runtime over fake platform services, with the backend settings
// of the tests and a real-time clock the test moves by hand; the save reads the game clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "core/testing/process_state.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/testing.h"
#include "engine/data/json.h"
#include "engine/platform/platform.h"
#include "save/savegame.h"

namespace korvel::testing {

inline constexpr const char* kTestSalt = "TestSalt-14chr";
inline constexpr const char* kBaseUrl = "https://backend.test";

// A login or registration reply as the backend sends it.
inline std::string LoginReplyBody(const std::string& timestamp, const std::string& userid = "user-1",
                                  const std::string& token = "token-1", int loginType = 0,
                                  const engine::Json& serverMessages = engine::Json::object()) {
  engine::Json user = engine::Json::object();
  user["sessiontoken"] = token;
  user["secret"] = "secret-1";
  user["userid"] = userid;
  user["created"] = "2026-12-01T10:00:00Z";
  user["loggedIn"] = timestamp;
  user["Savegame"] = nullptr;
  user["GPID"] = "-";
  user["debugMode"] = false;
  user["serverMessages"] = serverMessages;
  engine::Json reply = engine::Json::object();
  reply["timestamp"] = timestamp;
  reply["user"] = user;
  reply["loginType"] = loginType;
  return reply.dump();
}

class BackendFixture : public engine::testing::RuntimeFixture {
 protected:
  BackendFixture() : scoped_(platform_.services()) {}

  void SetUp() override {
    ResetProcessState();
    platform_.device.values.deviceModel = "Test Phone";
    platform_.device.values.systemLanguage = "English";
    platform_.device.values.app.debugBuild = true;
    BackendSettings settings;
    settings.baseUrl = kBaseUrl;
    settings.digestSalt = kTestSalt;
    SetBackendSettings(settings);
    NetworkManager::SetRealtimeSource([this] { return realtime_.Now(); });
    NetworkManager::services.isPlanetLoaded = [this] { return planetLoaded_; };
    // The save dates its records by the game clock, as the running game binds it: the same
    // server-anchored clock the network manager answers, never the device's.
    Savegame::services.now = [] { return NetworkManager::GetNow(); };
    object_ = engine::GameObject::Create("NetworkAndGameServices");
    manager_ = object_->AddComponent<NetworkManager>();
  }

  void TearDown() override { ResetProcessState(); }

  // Delivers the replies that are ready.
  void Pump() { platform_.http.Pump(); }

  const engine::HttpRequest& LastRequest() const { return *platform_.http.LastRequest(); }
  size_t RequestCount() const { return platform_.http.requests().size(); }

  // Logs in with a scripted 200 reply and forgets the login request.
  void LogIn(const std::string& timestamp = "2026-12-26T05:18:27Z") {
    platform_.http.QueueReply(200, LoginReplyBody(timestamp));
    manager_->Login("user-1", "secret-1", [](ResponseObject&) {});
    Pump();
    ASSERT_NE(manager_->GetLoginResponse(), nullptr);
    platform_.http.ClearRecords();
  }

  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  engine::ManualClock realtime_{0.0};
  bool planetLoaded_ = true;
  engine::GameObject* object_ = nullptr;
  NetworkManager* manager_ = nullptr;
};

}  // namespace korvel::testing
