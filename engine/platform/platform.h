#pragma once
// The platform services the game reaches, in one place. The app builds a LocalPlatform
// (real HTTP, files in the data folder, simulated store services) and installs it with
// SetPlatform; tests build a FakePlatform. Services are used from the main thread.

#include "engine/platform/analytics.h"
#include "engine/platform/app_events.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/device_info.h"
#include "engine/platform/game_services.h"
#include "engine/platform/http_client.h"
#include "engine/platform/install_referrer.h"
#include "engine/platform/notifications.h"
#include "engine/platform/review_prompt.h"
#include "engine/platform/rewarded_video.h"
#include "engine/platform/settings_store.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace engine {

// Non-owning; a null member means the service is not available.
struct Platform {
  IHttpClient* http = nullptr;
  ISettingsStore* settings = nullptr;
  ISecureStorage* secureStorage = nullptr;
  IDataFolder* dataFolder = nullptr;
  IDeviceInfo* device = nullptr;
  ApplicationEvents* app = nullptr;
  IRewardedVideoNetwork* ads = nullptr;
  IGameServices* gameServices = nullptr;
  ILocalNotifications* notifications = nullptr;
  IAnalyticsSink* analytics = nullptr;
  IReviewPrompt* review = nullptr;
  IInstallReferrer* referrer = nullptr;
  IVibration* vibration = nullptr;
  IClipboard* clipboard = nullptr;
  IUrlOpener* url = nullptr;
  IScreenshots* screenshots = nullptr;
};

// The installed services (all null until SetPlatform).
Platform& GetPlatform();
void SetPlatform(const Platform& platform);

// Once per frame (and by hand): hands over HTTP completions and lets the simulated
// services raise their events.
void PumpPlatform(const Platform& platform);

// Installs a platform for a scope and puts the previous one back.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const Platform& platform) : previous_(GetPlatform()) { SetPlatform(platform); }
  ~ScopedPlatform() { SetPlatform(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform previous_;
};

struct LocalPlatformConfig {
  std::filesystem::path dataFolder;  // empty: DefaultDataFolderPath()
  AppIdentity app;
  // Time the simulated video plays on (seconds); the game passes its game or real clock.
  std::function<double()> adClock;
  LocalRewardedVideoNetwork::Options ads;
  LocalGameServices::Options gameServices;
  CurlHttpClient::Options http;
  InstallReferrerDetails referrer = LocalInstallReferrer::Organic();
  std::string settingsFile = "stored_settings.json";
  std::string secureFile = "secure_storage.json";
};

// Owns the desktop implementations of every service.
class LocalPlatform {
 public:
  explicit LocalPlatform(LocalPlatformConfig config);
  ~LocalPlatform();
  LocalPlatform(const LocalPlatform&) = delete;
  LocalPlatform& operator=(const LocalPlatform&) = delete;

  const Platform& services() const { return services_; }
  void Pump() { PumpPlatform(services_); }

  CurlHttpClient& http() { return *http_; }
  DiskDataFolder& dataFolder() { return *dataFolder_; }
  LocalRewardedVideoNetwork& ads() { return *ads_; }
  LocalGameServices& gameServices() { return *gameServices_; }
  LocalDeviceInfo& device() { return *device_; }
  ApplicationEvents& app() { return *app_; }

 private:
  std::unique_ptr<DiskDataFolder> dataFolder_;
  std::unique_ptr<FileSecureStorage> secure_;
  std::unique_ptr<FileSettingsStore> settings_;
  std::unique_ptr<CurlHttpClient> http_;
  std::unique_ptr<LocalDeviceInfo> device_;
  std::unique_ptr<ApplicationEvents> app_;
  std::unique_ptr<LocalRewardedVideoNetwork> ads_;
  std::unique_ptr<LocalGameServices> gameServices_;
  std::unique_ptr<DataFolderNotifications> notifications_;
  std::unique_ptr<JsonLinesAnalyticsSink> analytics_;
  std::unique_ptr<LocalReviewPrompt> review_;
  std::unique_ptr<LocalInstallReferrer> referrer_;
  std::unique_ptr<RecordingVibration> vibration_;
  std::unique_ptr<LocalClipboard> clipboard_;
  std::unique_ptr<RecordingUrlOpener> url_;
  std::unique_ptr<RecordingScreenshots> screenshots_;
  Platform services_;
};

// Every service as an in-memory fake, for tests. Members are public so tests can
// script and inspect them.
struct FakePlatform {
  FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  FakeHttpClient http;
  MemorySecureStorage secureStorage;
  MemorySettingsStore settings{&secureStorage};
  MemoryDataFolder dataFolder;
  FakeDeviceInfo device;
  ApplicationEvents app;
  FakeRewardedVideoNetwork ads;
  FakeGameServices gameServices;
  DataFolderNotifications notifications{dataFolder};
  RecordingAnalyticsSink analytics;
  LocalReviewPrompt review{&settings};
  LocalInstallReferrer referrer;
  RecordingVibration vibration;
  LocalClipboard clipboard;
  RecordingUrlOpener url;
  RecordingScreenshots screenshots;

  Platform services();
  void Pump() { PumpPlatform(services()); }
};

}  // namespace engine
