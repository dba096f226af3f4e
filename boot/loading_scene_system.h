// LoadingSceneSystem: the boot scene "Scenes/loading". It takes the player from a cold start to a
// running planet: the settings reset of a fresh install, privacy consent, the rewarded-video
// network, login with the stored credentials or registration (sending the legacy local savegame
// along), the server savegame handed to the savegame store, the content download, and the main
// scene and the planet scene behind the progress bar.
//
// Flow and what moves it:
//   Consent        PrivacyDialog shown; the accept button moves on
//   Connecting     "Connecting to server..."; a 200 reply moves to Loading, a refusal or the
//                  30-second real-time time-out to CannotConnect
//   CannotConnect  its button tries again
//   Loading        bar and percentage; content failure moves to DidNotLoad
//   DidNotLoad     its button quits
//   Done           the planet is loading or loaded; the central system destroys the boot object
//
// What never locks a player out or loses progress:
// - A settings file that cannot be read is no fresh install: the credentials stay.
// - A login refused with 401 (the server no longer knows the account) registers again, sending
//   the device's last uploaded savegame; the refused credentials are kept aside.
// - A registration whose savegame the server refuses (400, 413) keeps that file as a backup and
//   registers without it.
// - After a login, a savegame copy the server never confirmed (an upload that failed before the
//   last exit) is uploaded once; the server's order decides, and the newer save is played.
//
// Each login or registration attempt has its own number: only the newest attempt's reply counts,
// a reply that arrives after its time-out still continues the boot, and the after-login steps run
// once per boot. A registration whose request is still under way is never sent a second time, so a
// slow backend cannot create two accounts. Credentials and secrets are never logged or shown.
//
// The object is kept across the single load of "Scenes/Planet"; a second instance destroys itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/backend_records.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/singleton.h"
#include "engine/data/datetime.h"
#include "save/local_save.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace korvel {

class DelayedEventHandler;

class LoadingSceneSystem : public engine::Component, public engine::Singleton<LoadingSceneSystem> {
 public:
  enum class BootState { Starting, Consent, Connecting, CannotConnect, Loading, DidNotLoad, Done };

  static constexpr const char* kBuildVersionKey = "BuildVersion";
  static constexpr const char* kPrivacyAcceptedKey = "PrivacyAccepted";
  static constexpr float kLoginTimeoutSeconds = 30.0f;
  static constexpr unsigned long long MEMORY_DIVIDER = 1048576;

  // Instance(): the boot controller, or null once destroyed; a second copy destroys its object.

  void ConnectAndLoadScene();
  void OnAcceptButton();
  void OnShowPrivacyButton();
  void OnNotLoadedQuitButton();
  void ShowPrivacyPopup();
  void PrivacyOkay();

  // The text under the bar: the fill in per cent with at most one decimal, then " %".
  static std::string PercentageText(float fill);

  // Scene references.
  engine::Ref<engine::Text> StatusText;
  engine::Ref<engine::Image> LoadingProgressBar;  // the bar's filler image
  engine::Ref<engine::Text> LoadingProgressBarText;
  engine::Ref<engine::GameObject> CanNotConnect;
  engine::Ref<engine::GameObject> DidNotLoadTryAgain;
  engine::Ref<engine::GameObject> PrivacyDialog;
  engine::Ref<engine::Text> BuildVersion;
  engine::Ref<engine::Transform> LogMessageParent;
  bool LogMessagePrefab = false;  // low-memory warnings are also listed under LogMessageParent
  std::string ContentVersion = "1";

  // State set by code.
  std::string ReferrerInfo = "not collected";
  std::vector<std::string> AllowedPlanetScenes{"Planet_01", "Planet_02", "Planet_03"};
  engine::Event<> OnPrivacyOkay;

  BootState State() const { return state_; }
  // The planet the boot loads once logged in ("" before).
  const std::string& PlanetToLoad() const { return planet_; }
  // The load of "Scenes/Planet" (invalid before it starts).
  const engine::AsyncOperation& MainSceneLoad() const { return mainLoad_; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void ArmTimeout(const char* message);
  void CancelTimeout();
  void ShowCanNotConnect();
  void SetFill(float fill);
  void OnLoginReply(uint64_t attempt, ResponseObject& response);
  void OnRegisterReply(uint64_t attempt, ResponseObject& response);
  void SendRegistration();
  // The savegame to send with a registration (the device's copy or the legacy file); sets
  // oldSavegameSource_.
  std::shared_ptr<ServerSavegame> ChooseOldSavegame();
  // False when there is no unconfirmed copy of this account; else AfterLogin follows its reply.
  bool UploadUnconfirmedLocalSave(const std::string& userid);
  void AfterUnconfirmedUpload(int64_t status, engine::DateTime savedTS);
  void AfterLogin();
  void OnLowMemory();
  engine::Routine LoadRoutine(std::string planet);
  void ShowPanel(const engine::Ref<engine::GameObject>& panel, bool visible);

  DelayedEventHandler* eventHandler = nullptr;
  BootState state_ = BootState::Starting;
  std::string planet_;
  engine::AsyncOperation mainLoad_;
  uint64_t attempt_ = 0;
  bool attemptIsRegistration_ = false;
  bool afterLoginDone_ = false;
  // The login runs with credentials chosen on the account-restore popup.
  bool restoring_ = false;
  // The registration follows a login the server refused.
  bool reRegistering_ = false;
  enum class OldSavegameSource { None, Legacy, LocalCopy };
  OldSavegameSource oldSavegameSource_ = OldSavegameSource::None;
  std::optional<LocalSave> unconfirmedCopy_;
  std::string timeoutHandle_;
  engine::Subscription referrer_;
  engine::Subscription lowMemory_;
  bool alive_ = true;
};

}  // namespace korvel
