/*
 * Builds the sets of services the game uses and holds the one that is installed. A Platform is
 * only a table of raw pointers: LocalPlatform and FakePlatform own the objects, fill such a table
 * from them, and must outlive every copy of it. PumpPlatform() then drives the services that
 * deliver results later.
 */
#include "engine/platform/platform.h"

namespace engine {

namespace {
// A function-local static is built on first use, so code running during static initialization can
// call this too.
Platform& Installed() {
  static Platform platform;
  return platform;
}
}  // namespace

Platform& GetPlatform() { return Installed(); }

void SetPlatform(const Platform& platform) { Installed() = platform; }

// Results reach their callers from here, so queued callbacks wait while nobody pumps. Null
// services are skipped, which lets a partly filled table be pumped.
void PumpPlatform(const Platform& p) {
  if (p.http) p.http->Pump();
  if (p.referrer) p.referrer->Update();
  if (p.ads) p.ads->Update();
  if (p.gameServices) p.gameServices->Update();
  if (p.review) p.review->Update();
}

LocalPlatform::LocalPlatform(LocalPlatformConfig config) {
  // Built first: the stores below take their paths from its root, and several services keep a
  // reference to it. It is also the first member declared, so it is destroyed last.
  dataFolder_ =
      std::make_unique<DiskDataFolder>(config.dataFolder.empty() ? DefaultDataFolderPath() : config.dataFolder);
  const auto root = dataFolder_->Root();
  secure_ = std::make_unique<FileSecureStorage>(root / config.secureFile);
  // Needs secure_ to exist already: deleting all settings also clears the linked secure storage.
  settings_ = std::make_unique<FileSettingsStore>(root / config.settingsFile, secure_.get());
  http_ = std::make_unique<CurlHttpClient>(config.http);
  device_ = std::make_unique<LocalDeviceInfo>(config.app);
  app_ = std::make_unique<ApplicationEvents>();
  ads_ = std::make_unique<LocalRewardedVideoNetwork>(std::move(config.adClock), config.ads);
  gameServices_ = std::make_unique<LocalGameServices>(*dataFolder_, config.gameServices);
  notifications_ = std::make_unique<DataFolderNotifications>(*dataFolder_);
  analytics_ = std::make_unique<JsonLinesAnalyticsSink>(*dataFolder_);
  // Shares the settings store, where the request to stop asking is kept between runs.
  review_ = std::make_unique<LocalReviewPrompt>(settings_.get());
  referrer_ = std::make_unique<LocalInstallReferrer>(config.referrer);
  vibration_ = std::make_unique<RecordingVibration>();
  clipboard_ = std::make_unique<LocalClipboard>();
  url_ = std::make_unique<RecordingUrlOpener>();
  screenshots_ = std::make_unique<RecordingScreenshots>();

  // Filled only once every object exists; the pointers stay valid because none of the owners is
  // replaced later.
  services_.http = http_.get();
  services_.settings = settings_.get();
  services_.secureStorage = secure_.get();
  services_.dataFolder = dataFolder_.get();
  services_.device = device_.get();
  services_.app = app_.get();
  services_.ads = ads_.get();
  services_.gameServices = gameServices_.get();
  services_.notifications = notifications_.get();
  services_.analytics = analytics_.get();
  services_.review = review_.get();
  services_.referrer = referrer_.get();
  services_.vibration = vibration_.get();
  services_.clipboard = clipboard_.get();
  services_.url = url_.get();
  services_.screenshots = screenshots_.get();
}

LocalPlatform::~LocalPlatform() = default;

FakePlatform::FakePlatform() = default;

Platform FakePlatform::services() {
  Platform p;
  p.http = &http;
  p.settings = &settings;
  p.secureStorage = &secureStorage;
  p.dataFolder = &dataFolder;
  p.device = &device;
  p.app = &app;
  p.ads = &ads;
  p.gameServices = &gameServices;
  p.notifications = &notifications;
  p.analytics = &analytics;
  p.review = &review;
  p.referrer = &referrer;
  p.vibration = &vibration;
  p.clipboard = &clipboard;
  p.url = &url;
  p.screenshots = &screenshots;
  return p;
}

}  // namespace engine
