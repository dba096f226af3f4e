/*
 * Drives the boot from Awake to the planet load as a chain of callbacks, each step starting the
 * next. Start leads through consent to PrivacyOkay, which connects; the login, registration or
 * upload reply ends in AfterLogin, which fills the savegame store and starts the LoadRoutine
 * coroutine. attempt_ and afterLoginDone_ are the shared guards: delayed callbacks compare the
 * number they captured and check the flag before touching anything. Those callbacks also hold an
 * engine Ref instead of a bare pointer, because the boot object may be gone when they run. The
 * login reply kept by the NetworkManager carries the savegame between steps, so changes to it must
 * be made before AfterLogin.
 */
#include "boot/loading_scene_system.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "backend/network_manager.h"
#include "backend/stored_credentials.h"
#include "boot/boot_settings.h"
#include "boot/planet_loader.h"
#include "core/delayed_event_handler.h"
#include "core/game_context.h"
#include "engine/core/object_refs.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/data/enum_traits.h"
#include "engine/data/fields.h"
#include "engine/data/numbers.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "save/local_save.h"
#include "save/savegame.h"
#include "services/analytics_manager.h"
#include "services/game_services_manager.h"

namespace korvel {

// One instance, created at the first call and shared by reference. The values are read at the
// moment of use, the ad key in PrivacyOkay and the address when the policy button is pressed, so
// the app has to set them before that.
BootSettings& CurrentBootSettings() {
  static BootSettings settings;
  return settings;
}

namespace {

using engine::Log;

constexpr const char* kMainScene = "Scenes/Planet";
constexpr const char* kDefaultPlanet = "Planet_01";

engine::ISettingsStore* Settings() { return engine::GetPlatform().settings; }

// Without device information the version is "0.0.0", which Start then also stores under
// kBuildVersionKey.
std::string AppVersion() {
  const engine::IDeviceInfo* device = engine::GetPlatform().device;
  return device != nullptr ? device->info().app.version : std::string("0.0.0");
}

// A reference that is unset or whose object is gone is skipped, so a scene without some of these
// texts still boots.
void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (engine::Text* t = text.get()) t->SetText(std::move(value));
}

// Whether a savegame's (planet start, saved) pair is not below another's: the server's order.
bool NotOlderThan(const Savegame::SavegameData& a, const Savegame::SavegameData& b) {
  // The planet start decides first and the save time only breaks a tie: (5, 1) is not older than
  // (4, 9). Equal pairs return true, which lets the device's copy win a draw in
  // AfterUnconfirmedUpload.
  if (a.PlanetStarted != b.PlanetStarted) return a.PlanetStarted > b.PlanetStarted;
  return a.Saved >= b.Saved;
}

}  // namespace

// Pairs each scene reference and setting with its name for the engine. ReferrerInfo and
// AllowedPlanetScenes are not listed, so they keep the values that code gives them.
void LoadingSceneSystem::describe(engine::Fields& f) {
  f("StatusText", StatusText)("LoadingProgressBar", LoadingProgressBar)(
      "LoadingProgressBarText", LoadingProgressBarText)("CanNotConnect", CanNotConnect)(
      "DidNotLoadTryAgain", DidNotLoadTryAgain)("PrivacyDialog", PrivacyDialog)("BuildVersion", BuildVersion)(
      "LogMessageParent", LogMessageParent)("LogMessagePrefab", LogMessagePrefab)("ContentVersion", ContentVersion);
}

// Rounds to a tenth of a per cent: 0.4567 becomes 456.7, rounds to 457 and prints as "45.7 %".
// Whole results drop the decimal, so 0.5 prints as "50 %", and a fill above 1 prints as "100 %".
std::string LoadingSceneSystem::PercentageText(float fill) {
  const double limited = std::min(static_cast<double>(fill), 1.0);
  const double p = engine::RoundHalfEven(limited * 1000.0) / 10.0;
  char buf[32];
  // The cast to an integer and back only matches when there is no fraction, which selects the
  // format without a decimal.
  if (p == static_cast<double>(static_cast<int64_t>(p))) {
    std::snprintf(buf, sizeof buf, "%lld %%", static_cast<long long>(p));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f %%", p);
  }
  return buf;
}

void LoadingSceneSystem::ShowPanel(const engine::Ref<engine::GameObject>& panel, bool visible) {
  if (engine::GameObject* go = panel.get()) go->SetActive(visible);
}

// Bar and text are set from the same value so that they cannot disagree; only the text limits it
// to 1.
void LoadingSceneSystem::SetFill(float fill) {
  if (engine::Image* bar = LoadingProgressBar.get()) bar->SetFillAmount(fill);
  SetText(LoadingProgressBarText, PercentageText(fill));
}

// ---- life cycle ------------------------------------------------------------------------------

void LoadingSceneSystem::Awake() {
  // A second copy stops here, and alive_ tells Start to do nothing, since Start could still run
  // and would begin a second login.
  if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) {
    alive_ = false;
    return;
  }
  // Clears whatever the scene was saved with, so no panel or old text shows before the first step
  // decides what to display.
  SetText(StatusText, "");
  if (engine::Image* bar = LoadingProgressBar.get()) bar->SetFillAmount(0);
  SetText(LoadingProgressBarText, "");
  ShowPanel(CanNotConnect, false);
  ShowPanel(DidNotLoadTryAgain, false);
  ShowPanel(PrivacyDialog, false);
  // LoadRoutine loads the main scene in Single mode and keeps running across that change, so this
  // object has to outlive its own scene.
  engine::DontDestroyOnLoad(gameObject());

  if (engine::IInstallReferrer* referrer = engine::GetPlatform().referrer) {
    engine::Ref<LoadingSceneSystem> self(this);
    // The answer may come at any time, even after the boot object is destroyed, hence the Ref.
    // Registration does not wait for it: it sends whatever ReferrerInfo holds then, "not
    // collected" if no answer has come.
    referrer->Query([self](const engine::InstallReferrerDetails& details) {
      LoadingSceneSystem* boot = self.get();
      if (boot == nullptr) return;
      if (details.error.empty()) {
        boot->ReferrerInfo = details.referrer;
      } else {
        Log::Error("Deferred Deep Link Error!\n" + details.error +
                   " Is Exception: " + (details.isException ? "True" : "False"));
      }
    });
  }
  // Needed before Start, because the time-outs are queued on this handler; ArmTimeout does nothing
  // without it.
  eventHandler = GetComponent<DelayedEventHandler>();
  if (eventHandler == nullptr) eventHandler = gameObject()->AddComponent<DelayedEventHandler>();
}

void LoadingSceneSystem::Start() {
  if (!alive_) return;
  // The missing version key is what marks a first start. It is written below in both branches, so
  // the next start skips this block and keeps its settings.
  if (engine::ISettingsStore* settings = Settings(); settings != nullptr && !settings->HasKey(kBuildVersionKey)) {
    if (settings->UnreadableFileKeptAside()) {
      // A damaged settings file is no fresh install: the account's credentials stay.
      Log::Error("The stored settings could not be read; starting with empty settings and keeping the account");
    } else {
      // A fresh install (or settings wiped from the debug panel): no credentials, so it registers.
      settings->DeleteAll();
    }
    settings->SetString(kBuildVersionKey, AppVersion());
    settings->Save();
  }
  SetText(BuildVersion, AppVersion());
  engine::ISettingsStore* settings = Settings();
  // Any non-empty value counts as consent; the stored time itself is not examined here.
  if (settings != nullptr && !settings->GetString(kPrivacyAcceptedKey).empty()) {
    PrivacyOkay();
  } else {
    ShowPrivacyPopup();
  }
  if (engine::ApplicationEvents* app = engine::GetPlatform().app) {
    // The lambda holds a bare this, so the subscription must end before the object does; OnDisable
    // and OnDestroy both release it.
    lowMemory_ = app->OnLowMemory.Subscribe([this] { OnLowMemory(); });
  }
}

void LoadingSceneSystem::OnDisable() { lowMemory_ = {}; }

void LoadingSceneSystem::OnDestroy() {
  lowMemory_ = {};
  ReleaseInstance();
}

void LoadingSceneSystem::OnApplicationPause(bool paused) {
  if (engine::IRewardedVideoNetwork* ads = engine::GetPlatform().ads) ads->OnApplicationPause(paused);
}

void LoadingSceneSystem::OnLowMemory() {
  // Without device information the default figures are logged.
  engine::MemoryFigures memory;
  if (const engine::IDeviceInfo* device = engine::GetPlatform().device) memory = device->Memory();
  // Bytes are divided by 1048576, so 157286400 bytes show as 150 MB.
  const std::string text = "Memory warning! total: " + std::to_string(memory.reservedBytes / MEMORY_DIVIDER) +
                           " MB  alloc: " + std::to_string(memory.allocatedBytes / MEMORY_DIVIDER) + " MB";
  Log::Error(text);
  engine::Transform* parent = LogMessageParent.get();
  // The log line above is written in any case; the on-screen entry needs both the flag and a
  // parent to hang it under.
  if (!LogMessagePrefab || parent == nullptr) return;
  engine::GameObject* entry = engine::GameObject::Create("LogMessage");
  entry->AddComponent<engine::RectTransform>();
  entry->transform()->SetParent(parent, false);
  entry->AddComponent<engine::Text>()->SetText(text);
}

// ---- consent -----------------------------------------------------------------------------------

void LoadingSceneSystem::ShowPrivacyPopup() {
  state_ = BootState::Consent;
  ShowPanel(PrivacyDialog, true);
}

void LoadingSceneSystem::OnAcceptButton() {
  // Consent is saved before the boot goes on, so a later failure does not bring the dialog back at
  // the next start. Without a settings store the boot still continues, but the question returns
  // next time.
  if (engine::ISettingsStore* settings = Settings()) {
    settings->SetString(kPrivacyAcceptedKey, engine::SystemUtcNow().ToIso8601());
    settings->Save();
  }
  PrivacyOkay();
}

void LoadingSceneSystem::OnShowPrivacyButton() {
  if (engine::IUrlOpener* url = engine::GetPlatform().url) url->OpenUrl(CurrentBootSettings().privacyPolicyUrl);
}

// Reached from the accept button or directly from Start when consent is already stored. Ads, game
// services and the first server request start from here, so none of them runs before consent.
void LoadingSceneSystem::PrivacyOkay() {
  Log::Milestone("PRIVACY OKAY");
  ShowPanel(PrivacyDialog, false);
  const engine::Platform& platform = engine::GetPlatform();
  // The check keeps a repeated call from initializing the services twice.
  if (platform.gameServices != nullptr && !platform.gameServices->initialized()) platform.gameServices->Initialize();
  if (engine::IRewardedVideoNetwork* ads = platform.ads) {
    ads->ValidateIntegration();
    // Consent is passed on before Init so that the ad network starts with it already set.
    ads->SetConsent(true);
    ads->Init(CurrentBootSettings().adAppKey);
    ads->ValidateIntegration();
  }
  // Listeners are told before the first connection attempt begins.
  OnPrivacyOkay.Raise();
  ConnectAndLoadScene();
}

void LoadingSceneSystem::OnNotLoadedQuitButton() {
  // Set before the quit request, so that the flag is already in place when the exit begins.
  if (ICentralSystem* central = Game().system) central->SkipSavingOnExit();
  if (engine::ApplicationEvents* app = engine::GetPlatform().app) app->RequestQuit();
}

// ---- login and registration ------------------------------------------------------------------

void LoadingSceneSystem::ArmTimeout(const char* message) {
  CancelTimeout();
  if (eventHandler == nullptr) return;
  const uint64_t attempt = attempt_;
  engine::Ref<LoadingSceneSystem> self(this);
  timeoutHandle_ = eventHandler->EnqueueEntry(kLoginTimeoutSeconds, [self, attempt, message] {
    LoadingSceneSystem* boot = self.get();
    // The time-out is void if the object is gone, a newer attempt has begun or the boot has moved
    // on to loading. Otherwise attempt_ stays unchanged, which is why a late reply still passes
    // the check in the reply handlers.
    if (boot == nullptr || attempt != boot->attempt_ || boot->afterLoginDone_) return;
    Log::Info(message);
    // Dropping the pending credentials makes the next try fall back to the stored account.
    if (boot->restoring_) {
      Log::Error("Account restore failed; the stored account stays");
      boot->restoring_ = false;
      GameServicesManager::PendingRestoreCredentials().reset();
    }
    boot->ShowCanNotConnect();
  });
}

// May be called with nothing armed. The handle is always emptied, so an old entry is not cancelled
// a second time.
void LoadingSceneSystem::CancelTimeout() {
  if (eventHandler != nullptr && !timeoutHandle_.empty()) eventHandler->CancelHandler(timeoutHandle_);
  timeoutHandle_.clear();
}

void LoadingSceneSystem::ShowCanNotConnect() {
  state_ = BootState::CannotConnect;
  ShowPanel(CanNotConnect, true);
}

// Used for the first connection and for each retry, hence the hiding of both failure panels. Once
// AfterLogin has run it does nothing, so a late button press cannot restart the login.
void LoadingSceneSystem::ConnectAndLoadScene() {
  if (afterLoginDone_) return;
  ShowPanel(CanNotConnect, false);
  ShowPanel(DidNotLoadTryAgain, false);
  SetText(StatusText, "Connecting to server...");
  state_ = BootState::Connecting;
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) {
    Log::Error("No network manager in the boot scene");
    ShowCanNotConnect();
    return;
  }

  // Credentials chosen for a restore take precedence over the stored ones. This is a copy: the
  // pending value stays in place until the reply or the time-out settles the restore.
  std::optional<std::string> credentials = GameServicesManager::PendingRestoreCredentials();
  restoring_ = credentials.has_value();
  if (!credentials) credentials = StoredCredentials::Get();

  if (credentials) {
    // Splits at the first colon only: "u1:ab:cd" gives user "u1" and secret "ab:cd". Without a
    // colon the whole text is the user id and the secret is empty.
    const size_t colon = credentials->find(':');
    const std::string userid = credentials->substr(0, colon);
    const std::string secret = colon == std::string::npos ? std::string() : credentials->substr(colon + 1);
    // Raised before ArmTimeout and Login, since both callbacks must carry the new number; replies
    // to older attempts stop matching from here on.
    const uint64_t attempt = ++attempt_;
    attemptIsRegistration_ = false;
    ArmTimeout("Login request timed out");
    engine::Ref<LoadingSceneSystem> self(this);
    network->Login(userid, secret, [self, attempt](ResponseObject& response) {
      if (LoadingSceneSystem* boot = self.get()) boot->OnLoginReply(attempt, response);
    });
    return;
  }

  reRegistering_ = false;
  SendRegistration();
}

void LoadingSceneSystem::SendRegistration() {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) return;
  // A registration still under way may have created the account already: wait for its reply
  // instead of creating a second one.
  if (attemptIsRegistration_ && network->IsLoginInFlight()) {
    Log::Info("Register request still waiting for its reply; not sent again");
    // attempt_ is left alone, so the reply to the request already sent still matches; only the
    // waiting time starts anew.
    ArmTimeout("Register request timed out");
    return;
  }
  // Chosen afresh for each registration, so a file moved aside after a refusal is no longer a
  // candidate.
  std::shared_ptr<ServerSavegame> oldSavegame = ChooseOldSavegame();
  Log::Info("Sending register request. ReferrerInfo: " + ReferrerInfo);
  const uint64_t attempt = ++attempt_;
  attemptIsRegistration_ = true;
  ArmTimeout("Register request timed out");
  engine::Ref<LoadingSceneSystem> self(this);
  network->Register(oldSavegame, ReferrerInfo, [self, attempt](ResponseObject& response) {
    if (LoadingSceneSystem* boot = self.get()) boot->OnRegisterReply(attempt, response);
  });
}

// Order of choice: after a refused login the device's copy, then the legacy file, then the copy
// again. The source is recorded because OnRegisterReply needs it to know which file to move or
// update. A null result with source None registers without a savegame.
std::shared_ptr<ServerSavegame> LoadingSceneSystem::ChooseOldSavegame() {
  oldSavegameSource_ = OldSavegameSource::None;
  std::optional<LocalSave> copy = LocalSave::Read();
  std::shared_ptr<ServerSavegame> fromCopy = copy ? copy->Parsed() : nullptr;
  // After a refused login the device's last upload is the account's progress, newer than any
  // legacy file.
  if (fromCopy && reRegistering_) {
    oldSavegameSource_ = OldSavegameSource::LocalCopy;
    return fromCopy;
  }
  if (std::shared_ptr<ServerSavegame> legacy = Savegame::ReadLegacySave()) {
    oldSavegameSource_ = OldSavegameSource::Legacy;
    return legacy;
  }
  if (fromCopy) {
    // The credentials were lost, not the progress.
    Log::Info("Sending the device's last savegame with the registration");
    oldSavegameSource_ = OldSavegameSource::LocalCopy;
  }
  return fromCopy;
}

void LoadingSceneSystem::OnLoginReply(uint64_t attempt, ResponseObject& response) {
  if (attempt != attempt_ || afterLoginDone_) {
    Log::Warn("Ignoring the reply of an earlier login attempt");
    return;
  }
  CancelTimeout();
  // A 401 during a restore is excluded: it concerns the other account, so it goes to the general
  // failure below instead of creating a new account.
  if (response.StatusCode == 401 && !restoring_) {
    // The server no longer knows the account (its database was made afresh or lost): waiting
    // would never help. A new account starts from the device's last savegame; the refused
    // credentials are kept aside once the new ones are stored.
    Log::Error("The server refused the stored account; registering again with the device's last savegame");
    // Set before SendRegistration, because it decides which savegame is chosen and later how the
    // new credentials are stored.
    reRegistering_ = true;
    SendRegistration();
    return;
  }
  if (response.StatusCode != 200) {
    if (restoring_) {
      Log::Error("Account restore failed; the stored account stays");
      restoring_ = false;
      GameServicesManager::PendingRestoreCredentials().reset();
    }
    ShowCanNotConnect();
    return;
  }
  if (restoring_) {
    // Only now that the other account answered do its credentials replace the stored ones.
    if (std::optional<std::string> pending = GameServicesManager::PendingRestoreCredentials()) {
      StoredCredentials::Store(*pending);
    }
    GameServicesManager::PendingRestoreCredentials().reset();
    restoring_ = false;
  }
  // After a time-out the panel may already be showing when this late reply arrives.
  ShowPanel(CanNotConnect, false);
  ShowPanel(DidNotLoadTryAgain, false);
  const LoginDTO* reply = NetworkManager::Instance() ? NetworkManager::Instance()->GetLoginResponse() : nullptr;
  if (reply != nullptr && reply->user) {
    Log::Info("Logged in! " + reply->user->userid + " GPID: " + reply->user->GPID);
    // When true, the boot pauses here and AfterUnconfirmedUpload calls AfterLogin; calling it here
    // as well would load before the savegame is settled.
    if (UploadUnconfirmedLocalSave(reply->user->userid)) return;
  }
  AfterLogin();
}

bool LoadingSceneSystem::UploadUnconfirmedLocalSave(const std::string& userid) {
  NetworkManager* network = NetworkManager::Instance();
  std::optional<LocalSave> copy = LocalSave::Read();
  // The user id must match, so a copy left by another account is not uploaded into this one. A
  // copy already acknowledged needs no upload.
  if (network == nullptr || !copy || copy->acknowledged || copy->userid != userid) return false;
  Log::Milestone("This device holds a savegame the server never confirmed: uploading it");
  // Kept in a member because the reply comes later and still needs the copy's contents and its
  // written time.
  unconfirmedCopy_ = std::move(copy);
  // The upload runs under the login's number instead of a new one, so a newer attempt voids its
  // reply and time-out too.
  const uint64_t attempt = attempt_;
  engine::Ref<LoadingSceneSystem> self(this);
  if (eventHandler != nullptr) {
    // Queued directly instead of through ArmTimeout, because running out of time here continues
    // the boot instead of showing the connection panel.
    timeoutHandle_ = eventHandler->EnqueueEntry(kLoginTimeoutSeconds, [self, attempt] {
      LoadingSceneSystem* boot = self.get();
      if (boot == nullptr || attempt != boot->attempt_ || boot->afterLoginDone_) return;
      Log::Info("Upload of the device's savegame timed out");
      boot->timeoutHandle_.clear();
      // Status 0 matches none of the server's decisions, so the two savegames are compared
      // locally. AfterLogin then sets afterLoginDone_, and an upload reply arriving later is
      // ignored.
      boot->AfterUnconfirmedUpload(0, engine::DateTime());
    });
  }
  network->UploadLocalSave(unconfirmedCopy_->text, [self, attempt](ResponseObject& response) {
    LoadingSceneSystem* boot = self.get();
    if (boot == nullptr || attempt != boot->attempt_ || boot->afterLoginDone_) return;
    boot->CancelTimeout();
    // Gives null for a missing body or one of another type; a default time is passed on then.
    const auto* saved = dynamic_cast<const GameSavedDTO*>(response.ParsedBody.get());
    boot->AfterUnconfirmedUpload(response.StatusCode, saved != nullptr ? saved->savedTS : engine::DateTime());
  });
  return true;
}

void LoadingSceneSystem::AfterUnconfirmedUpload(int64_t status, engine::DateTime savedTS) {
  NetworkManager* network = NetworkManager::Instance();
  LoginDTO* reply = network != nullptr ? network->GetLoginResponse() : nullptr;
  std::shared_ptr<ServerSavegame> copy = unconfirmedCopy_ ? unconfirmedCopy_->Parsed() : nullptr;
  bool adopt = false;
  // On 200 the copy is played. On 409, 400 or 413 the server's savegame is played and the copy
  // leaves its place. Any other status, a time-out included, leaves the choice to the comparison
  // below.
  if (status == 200) {
    Log::Milestone("The server took the device's savegame");
    adopt = true;
  } else if (status == 409) {
    Log::Milestone("The server holds a newer savegame; the device's copy is dropped");
    LocalSave::Drop();
  } else if (status == 400 || status == 413) {
    Log::Error("The server refused the device's savegame; it is kept as a backup");
    LocalSave::MoveAside("refused");
  } else if (copy != nullptr && reply != nullptr && reply->user) {
    // Not decided by the server: play on from the newer of the two by the server's own order;
    // the copy stays unconfirmed, so the next upload or start sends it again.
    Savegame::SavegameData server;
    // A server savegame that is missing or cannot be parsed loses to the device's copy without a
    // comparison.
    const bool serverReadable =
        reply->user->Savegame.is_object() && Savegame::ParseJson(reply->user->Savegame, server, "server savegame");
    adopt = !serverReadable || NotOlderThan(*copy, server);
    Log::Error(std::string("The device's savegame could not be uploaded; playing on from the ") +
               (adopt ? "device's copy" : "server's savegame"));
  }
  if (adopt && copy != nullptr && reply != nullptr && reply->user) {
    // Time away counts from when the copy was kept, the player's last moment in the game; the
    // server's time of this upload would drop it, the last confirmed upload would count play
    // time twice.
    const engine::DateTime kept = unconfirmedCopy_->written;
    // The kept time is used only if it is later than the copy's own save time and plausible.
    // Otherwise a successful upload may supply the server's time, and failing that Saved stays as
    // it was.
    if (kept > copy->Saved && NetworkManager::IsPlausibleSavedTime(kept)) {
      copy->Saved = kept;
    } else if (status == 200 && NetworkManager::IsPlausibleSavedTime(savedTS)) {
      copy->Saved = savedTS;
    }
    // Written into the login reply because AfterLogin reads the savegame from there. If the text
    // does not parse back, the server's savegame stays in the reply.
    std::optional<engine::Json> json = engine::ParseJson(Savegame::Serialize(*copy));
    if (json) reply->user->Savegame = std::move(*json);
  }
  unconfirmedCopy_.reset();
  AfterLogin();
}

void LoadingSceneSystem::OnRegisterReply(uint64_t attempt, ResponseObject& response) {
  if (attempt != attempt_ || afterLoginDone_) {
    Log::Warn("Ignoring the reply of an earlier register attempt");
    return;
  }
  CancelTimeout();
  if (response.StatusCode != 200) {
    // Only a refusal that can be blamed on a savegame sent along leads to another try; with source
    // None the same status ends at the connection panel.
    if ((response.StatusCode == 400 || response.StatusCode == 413) && oldSavegameSource_ != OldSavegameSource::None) {
      // The server cannot use the savegame sent along (another version, times ahead, too big):
      // it is kept as a backup and the registration goes again without it, never a lock-out.
      Log::Error("The server refused the savegame sent with the registration (" +
                 engine::ReplyExcerpt(response.ResponseBody) + "); registering without it");
      // The file is moved before registering again, since a file still in place would be chosen
      // and refused once more. If the legacy file is refused, the device's copy can be the next
      // candidate.
      if (oldSavegameSource_ == OldSavegameSource::Legacy) {
        Savegame::MoveLegacySaveAside("refused");
      } else {
        LocalSave::MoveAside("refused");
      }
      SendRegistration();
      return;
    }
    Log::Info("Register request not successful");
    ShowCanNotConnect();
    return;
  }
  ShowPanel(CanNotConnect, false);
  const LoginDTO* reply = NetworkManager::Instance() ? NetworkManager::Instance()->GetLoginResponse() : nullptr;
  // Without a user in the reply there are no credentials to store, so a 200 alone does not let the
  // boot go on.
  if (reply == nullptr || !reply->user) {
    ShowCanNotConnect();
    return;
  }
  // The credentials first: the account exists on the server from now on.
  const std::string credentials = reply->user->userid + ":" + reply->user->secret;
  if (reRegistering_) {
    StoredCredentials::StoreReplacingRefused(credentials);
  } else {
    StoredCredentials::Store(credentials);
  }
  // Cleared only after the choice of store call above, which depends on it.
  reRegistering_ = false;
  Log::Info("Registered! " + reply->user->userid + " type: " + std::string(engine::EnumName(reply->loginType)));
  // Only a Migrated reply touches the savegame files; with any other type they stay where they
  // are.
  if (reply->loginType == LoginType::Migrated) {
    if (oldSavegameSource_ == OldSavegameSource::Legacy) {
      Savegame::MoveLegacySaveToBackup();
    } else if (std::optional<LocalSave> copy = LocalSave::Read();
               copy && oldSavegameSource_ == OldSavegameSource::LocalCopy) {
      // The new account's first savegame is that copy.
      copy->userid = reply->user->userid;
      // With the new user id and this mark, UploadUnconfirmedLocalSave finds nothing to send at
      // the next login.
      copy->acknowledged = true;
      LocalSave::Write(*copy);
    }
  }
  AfterLogin();
}

void LoadingSceneSystem::AfterLogin() {
  if (afterLoginDone_) return;
  // Set before anything else, so late replies, time-outs and retries are turned away and only one
  // LoadRoutine starts.
  afterLoginDone_ = true;
  state_ = BootState::Loading;
  SetText(StatusText, "Connecting to server... done! ");
  NetworkManager* network = NetworkManager::Instance();
  const LoginDTO* reply = network != nullptr ? network->GetLoginResponse() : nullptr;
  planet_ = kDefaultPlanet;
  if (reply != nullptr && reply->user && reply->user->Savegame.is_object()) {
    // A copy, so correcting the scene name below leaves the login reply untouched.
    engine::Json save = reply->user->Savegame;
    const auto it = save.find("PlanetScene");
    const std::string named = it != save.end() && it->is_string() ? it->get<std::string>() : std::string();
    Log::Info("Savegame planet scene said: " + named);
    const bool allowed =
        std::find(AllowedPlanetScenes.begin(), AllowedPlanetScenes.end(), named) != AllowedPlanetScenes.end();
    // An unlisted name such as "Planet_07", or a missing one, is replaced by "Planet_01" before
    // the store sees the savegame. planet_ takes the savegame's planet only if the store accepts
    // the data; otherwise the default set above remains.
    if (!allowed) save["PlanetScene"] = kDefaultPlanet;
    // A save this build cannot read is backed up and the game starts fresh; the login stands.
    if (Savegame::SetDataFromServerJson(save)) planet_ = allowed ? named : kDefaultPlanet;
  }
  Log::Info("Requesting content now");
  if (network != nullptr) {
    // The callback only logs. LoadRoutine learns the outcome by asking the NetworkManager, so the
    // request is made before the routine starts.
    network->LoadContent(ContentVersion, [](ResponseObject& response) {
      Log::Info("Content request done, result: " + std::to_string(response.StatusCode));
    });
  }
  StartRoutine(LoadRoutine(planet_));
}

// ---- loading ------------------------------------------------------------------------------------

engine::Routine LoadingSceneSystem::LoadRoutine(std::string planet) {
  mainLoad_ = engine::SceneManager::LoadSceneAsync(kMainScene, engine::LoadSceneMode::Single);
  // Activation is held back until the content is known to be good; otherwise the main scene could
  // start without it.
  mainLoad_.SetAllowSceneActivation(false);
  co_await engine::NextFrame{};
  // With activation held the load need not report done, so passing 0.89 is enough to leave the
  // loop. This phase fills the first half of the bar: progress 0.6 shows as "30 %".
  while (mainLoad_.progress() <= 0.89f && !mainLoad_.isDone()) {
    SetFill(mainLoad_.progress() * 0.5f);
    co_await engine::NextFrame{};
  }
  // The instance is fetched again on every pass, because it may disappear while the routine is
  // suspended.
  while (NetworkManager::Instance() != nullptr && NetworkManager::Instance()->IsLoadingContent()) {
    co_await engine::NextFrame{};
  }
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr || !network->ContentHasLoadedOkay()) {
    if (AnalyticsManager* analytics = AnalyticsManager::Instance(); analytics != nullptr && network != nullptr) {
      analytics->TrackSceneLoadError(network->GetContentErrorLoadingMessage());
    }
    state_ = BootState::DidNotLoad;
    ShowPanel(DidNotLoadTryAgain, true);
    // Ends with activation still held, so the main scene does not replace the failure panel.
    co_return;
  }
  mainLoad_.SetAllowSceneActivation(true);
  while (!mainLoad_.isDone()) co_await engine::NextFrame{};
  if (mainLoad_.failed()) {
    Log::Error("The main scene could not be loaded: " + mainLoad_.error());
    state_ = BootState::DidNotLoad;
    ShowPanel(DidNotLoadTryAgain, true);
    co_return;
  }
  if (!CentralSystemExists()) co_return;
  state_ = BootState::Done;
  engine::AsyncOperation planetLoad = LoadPlanetFromBoot(planet);
  while (planetLoad.valid() && !planetLoad.isDone()) {
    // The planet fills the second half of the bar: progress 0.4 gives 0.7, shown as "70 %".
    SetFill(0.5f + planetLoad.progress() * 0.5f);
    co_await engine::NextFrame{};
  }
  // The last pass may have ended below full, so the bar is completed here, but only for a load
  // that succeeded.
  if (planetLoad.valid() && !planetLoad.failed()) SetFill(1.0f);
}

}  // namespace korvel
