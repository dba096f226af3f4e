/*
 * Carries the game's backend operations over BackendClient and turns the replies into session,
 * clock, content and savegame state. A login or registration reply installs LoginResponse, whose
 * user id and session token later requests send; the first one also anchors the clock behind
 * GetNow. Saves go out one at a time, written to the device first, and those requested meanwhile
 * merge into one follow-up upload. A save refused with 401 goes through RenewSession and is then
 * sent once more. Reply handlers that touch the manager hold a Ref and check it, since the object
 * may be gone by then.
 */
#include "backend/network_manager.h"

#include <cmath>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>

#include "backend/backend_api.h"
#include "backend/stored_credentials.h"
#include "content/content_manager.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform.h"
#include "save/local_save.h"

namespace korvel {

namespace {

using engine::Log;

// Seconds on a clock that keeps running while the device sleeps.
double BootClockSeconds() {
  timespec ts{};
#ifdef CLOCK_BOOTTIME
  // On Linux CLOCK_MONOTONIC stops while the device is suspended, so it serves only as the
  // fallback when CLOCK_BOOTTIME is undefined or cannot be read.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Taken during static initialization; it is the zero point of RealtimeSinceStartup unless a
// replacement source is set.
const double g_processStart = BootClockSeconds();

// State of the process rather than of one manager object: the clock anchor and the count of failed
// content tries outlive a manager that is destroyed and created again.
struct ProcessState {
  bool hasGameStartupTime = false;
  // The server time at which the realtime count stood at zero, not the moment of the login; GetNow
  // adds the running seconds to it.
  engine::DateTime serverLoginTime;
  int loadContentTries = 0;
  std::function<double()> realtime;
};

ProcessState& Process() {
  static ProcessState state;
  return state;
}

// UserId and SessionToken return references; this gives them something that stays alive to refer
// to when there is no user.
const std::string kEmpty;

void RaiseIndicator(bool visible, const char* text, SavingIndicatorColor color) {
  SavingIndicatorState state;
  state.visible = visible;
  state.text = text;
  state.color = color;
  NetworkManager::OnSavingIndicator.Raise(state);
}

// Runs a caller's callback; a failure inside it stays in this layer.
template <class F, class... Args>
void Invoke(F& callback, Args&... args) {
  if (!callback) return;
  // An exception that escaped would unwind through the completion handler and skip what it still
  // has to do, such as the remaining callbacks of a merged save.
  try {
    callback(args...);
  } catch (const std::exception& e) {
    Log::Error(std::string("backend callback failed: ") + e.what());
  } catch (...) {
    Log::Error("backend callback failed");
  }
}

// Building a JSON object leaves the escaping to the writer, so a quote or backslash in the value
// cannot break the body.
std::string OneMemberBody(const char* name, const std::string& value) {
  engine::Json body = engine::Json::object();
  body[name] = value;
  return engine::DumpJson(body);
}

std::string DeviceLanguage() {
  const engine::Platform& platform = engine::GetPlatform();
  return platform.device != nullptr ? platform.device->info().systemLanguage : std::string();
}

std::string DeviceModel() {
  const engine::Platform& platform = engine::GetPlatform();
  return platform.device != nullptr ? platform.device->info().deviceModel : std::string();
}

// GPID, the identity token and the key it verifies with: the body of "/connectgp" and "/resetgp".
std::string GameServicesBody(const std::string& gpId) {
  // May be null; the token and key are then sent as empty texts rather than left out.
  engine::IGameServices* gameServices = engine::GetPlatform().gameServices;
  engine::Json body = engine::Json::object();
  body["GPID"] = gpId;
  // The backend links an id only for the player the game-services layer signed it for.
  body[NetworkManager::kIdentityTokenMember] = gameServices != nullptr ? gameServices->IdentityToken() : std::string();
  body[NetworkManager::kIdentityKeyMember] = gameServices != nullptr ? gameServices->IdentityKey() : std::string();
  return engine::DumpJson(body);
}

}  // namespace

NetworkManager::Services NetworkManager::services;

// ---- clock --------------------------------------------------------------------------------

void NetworkManager::SetRealtimeSource(std::function<double()> secondsSinceStart) {
  // An empty function brings back the boot clock. The anchor is not recomputed, so changing the
  // source after a login shifts GetNow by the difference between the two counts.
  Process().realtime = std::move(secondsSinceStart);
}

double NetworkManager::RealtimeSinceStartup() {
  const ProcessState& p = Process();
  return p.realtime ? p.realtime() : BootClockSeconds() - g_processStart;
}

engine::DateTime NetworkManager::GetNow() {
  const ProcessState& p = Process();
  // Until a login has anchored the clock, the device's own UTC time stands in, with an error
  // logged on each such call.
  if (!p.hasGameStartupTime) {
    Log::Write(engine::LogLevel::Error, "Fake Game Startup Time!");
    return engine::SystemUtcNow();
  }
  // Whole milliseconds of a double-precision count, so the clock neither drifts nor loses
  // resolution after days of running.
  const double ms = std::round(RealtimeSinceStartup() * 1000.0);
  return (p.serverLoginTime + engine::TimeSpan::FromMilliseconds(ms)).WithKind(engine::DateTimeKind::Utc);
}

bool NetworkManager::HasGameStartupTime() { return Process().hasGameStartupTime; }

engine::DateTime NetworkManager::ServerLoginTime() { return Process().serverLoginTime; }

int NetworkManager::LoadContentTries() { return Process().loadContentTries; }

// Leaves an injected realtime source in place. The next successful login anchors the clock anew.
void NetworkManager::ResetProcessState() {
  ProcessState& p = Process();
  p.hasGameStartupTime = false;
  p.serverLoginTime = engine::DateTime();
  p.loadContentTries = 0;
}

// ---- life cycle ---------------------------------------------------------------------------

void NetworkManager::Awake() {
  LoadedContentVersion = "local";
  // A copy that fails to claim the instance stops here, before it is kept across scenes or
  // installs the content hook.
  if (!ClaimInstance(engine::SecondCopy::DestroysItsObject)) return;
  engine::DontDestroyOnLoad(gameObject());
  // The content store parses the downloaded set when the main scene wakes.
  ContentManager::services.loadedContent = []() -> const ContentManager::ContentTexts* {
    const NetworkManager* manager = Instance();
    return manager != nullptr ? manager->GetLoadedContent() : nullptr;
  };
}

void NetworkManager::OnDestroy() { ReleaseInstance(); }

// ---- helpers ------------------------------------------------------------------------------

bool NetworkManager::CanSend(const char* operation) const {
  // AfterLogin installs only replies that hold a user, which is why operations that pass this
  // check use LoginResponse->user without testing it.
  if (LoginResponse) return true;
  Log::Warn(std::string(operation) + " needs a login reply; nothing sent");
  return false;
}

const std::string& NetworkManager::UserId() const {
  return LoginResponse && LoginResponse->user ? LoginResponse->user->userid : kEmpty;
}

const std::string& NetworkManager::SessionToken() const {
  return LoginResponse && LoginResponse->user ? LoginResponse->user->sessiontoken : kEmpty;
}

// Credentials are kept as "userid:secret", and the part before the first colon is the handle:
// "u17:abc" gives "u17".
std::string NetworkManager::GetUserHandle() {
  engine::ISecureStorage* storage = engine::GetPlatform().secureStorage;
  if (storage == nullptr) return {};
  std::optional<std::string> credentials = storage->Get(kCredentialsKey);
  if (!credentials || credentials->empty()) return {};
  // A credential without the separator may be the secret alone: never hand it out as a handle.
  const size_t colon = credentials->find(':');
  return colon == std::string::npos ? std::string() : credentials->substr(0, colon);
}

// ---- login and registration -----------------------------------------------------------------

bool NetworkManager::AfterLogin(ResponseObject& response) {
  auto parsed = std::make_shared<LoginDTO>();
  std::string error;
  if (response.ResponseBody.empty() || !engine::ReadJsonText(response.ResponseBody, *parsed, &error)) {
    // A reader's error quotes the text it stopped at, which can be most of the body.
    Log::Write(engine::LogLevel::Error, "Error while registering or logging in!" +
                                            (error.empty() ? std::string() : " " + engine::ReplyExcerpt(error)));
    return false;
  }
  // A refusal carries no account: it is no login reply, and the previous one (if any) stays.
  if (response.StatusCode != 200) return true;
  if (!parsed->user) {
    Log::Write(engine::LogLevel::Error, "Error while registering or logging in! The reply holds no user");
    return false;
  }
  LoginResponse = parsed;

  ProcessState& p = Process();
  // Only the first login of the process sets the anchor; a later one, such as a renewed session,
  // must not make GetNow jump.
  if (!p.hasGameStartupTime) {
    const double running = RealtimeSinceStartup();
    // A reply stamped 12:00:00 that arrives 30 seconds into the run gives 11:59:30; GetNow at
    // second 45 then returns 12:00:15.
    p.serverLoginTime =
        (parsed->timestamp - engine::TimeSpan::FromSeconds(running)).WithKind(engine::DateTimeKind::Utc);
    // Set before the log line, whose GetNow call would otherwise fall back to the device clock and
    // log an error.
    p.hasGameStartupTime = true;
    Log::Info("Set real Game Startup time to: " + p.serverLoginTime.ToIso8601() + " local now is " +
              engine::SystemUtcNow().ToIso8601() + " game has been running for " + std::to_string(running) +
              " this now is " + GetNow().ToIso8601());
  }
  return true;
}

// The common path of login and registration. Each call takes a new attempt number, and only the
// reply of the newest attempt may change the session. While the manager exists, a reply leads to
// one of the two functions: callback when it was understood, dropped when it is stale or unusable.
// Once the manager is gone, neither runs.
void NetworkManager::SendLoginRequest(const std::string& uri, const std::string& userhandle, const std::string& body,
                                      bool setParsedBody, Callback callback, std::function<void()> dropped) {
  const uint64_t attempt = ++loginAttempt_;
  loginInFlight_ = true;
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      uri, userhandle, std::string(), body,
      [self, attempt, setParsedBody, callback = std::move(callback),
       dropped = std::move(dropped)](ResponseObject& response) mutable {
        NetworkManager* manager = self.get();
        if (manager == nullptr) return;
        // A stale reply leaves loginInFlight_ alone, because the flag now stands for the newer
        // attempt.
        if (attempt != manager->loginAttempt_) {
          Log::Warn("Ignoring the reply of an earlier login attempt");
          Invoke(dropped);
          return;
        }
        manager->loginInFlight_ = false;
        if (!manager->AfterLogin(response)) {
          Invoke(dropped);
          return;
        }
        // Limited to 200, since after a refusal LoginResponse may still be the record of the
        // previous session.
        if (setParsedBody && response.StatusCode == 200) response.ParsedBody = manager->LoginResponse;
        Invoke(callback, response);
      },
      0);
}

void NetworkManager::Register(std::shared_ptr<ServerSavegame> oldSavegameData, const std::string& referrer,
                              Callback callback) {
  RegisterPayload payload;
  payload.OldSavegame = std::move(oldSavegameData);
  payload.Referrer = referrer;
  payload.Device = DeviceModel();
  payload.Language = DeviceLanguage();
  engine::JsonWriteOptions options;
  options.indent = -1;
  // A null OldSavegame is left out of the body instead of being written as null.
  options.omitNull = true;
  // No user handle is sent, as the account's id only comes with the reply. ParsedBody is not set
  // for a registration; the new record is read through LoginResponse.
  SendLoginRequest(BackendAPI::Register(), std::string(), engine::WriteJsonText(payload, options), false,
                   std::move(callback));
}

// The user id travels as the request's handle and only the secret in the body. On success the
// callback finds the login record in ParsedBody.
void NetworkManager::Login(const std::string& userid, const std::string& secret, Callback callback) {
  SendLoginRequest(BackendAPI::Login(), userid, OneMemberBody("secret", secret), true, std::move(callback));
}

// ---- savegame upload -------------------------------------------------------------------------

void NetworkManager::Save(Callback callback, int32_t debugSaveErrorCount) {
  // Without a login or a loaded planet there is nothing to upload, and the callback is not run.
  if (!LoginResponse || !services.isPlanetLoaded || !services.isPlanetLoaded()) return;
  // One upload runs at a time. Only the callback is queued, not the savegame text, so three
  // requests during one upload become a single upload of the state at the time it is sent. The
  // error count of the last request wins.
  if (saveInFlight_) {
    waitingSaveCallbacks_.push_back(std::move(callback));
    waitingSaveErrorCount_ = debugSaveErrorCount;
    return;
  }
  std::vector<Callback> callbacks;
  callbacks.push_back(std::move(callback));
  SendSave(std::move(callbacks), debugSaveErrorCount);
}

// Sends the current savegame on behalf of all the given callbacks. sessionRenewed marks the repeat
// after a new login, so that a second 401 ends in FinishSave instead of starting another renewal.
void NetworkManager::SendSave(std::vector<Callback> callbacks, int32_t debugSaveErrorCount, bool sessionRenewed) {
  RaiseIndicator(true, "Saving...", SavingIndicatorColor::OverchargeFuelBar);
  // Stays set through a session renewal until FinishSave clears it, so Save calls made in between
  // are queued.
  saveInFlight_ = true;
  SaveUpload upload;
  upload.callbacks = std::move(callbacks);
  upload.errorCount = debugSaveErrorCount;
  upload.sessionRenewed = sessionRenewed;
  upload.text = Savegame::GetSerializedData(true);
  // On the device before it leaves: a failed upload, a kill or an outage loses nothing.
  upload.copy = WriteLocalCopy(upload.text);
  // A copy of its own, because the lambda moves upload away and C++ does not fix the order in
  // which the arguments of the call are evaluated.
  const std::string body = upload.text;
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      BackendAPI::Save(), UserId(), SessionToken(), body,
      [self, upload = std::move(upload)](ResponseObject& response) mutable {
        if (NetworkManager* manager = self.get()) manager->OnSaveReply(response, upload);
      },
      debugSaveErrorCount);
}

void NetworkManager::OnSaveReply(ResponseObject& response, SaveUpload& upload) {
  if (response.StatusCode == 401 && !upload.sessionRenewed) {
    Log::Error("The server refused this session's upload; logging in again");
    engine::Ref<NetworkManager> self(this);
    RenewSession([self, upload = std::move(upload)](bool renewed) mutable {
      NetworkManager* manager = self.get();
      if (manager == nullptr) return;
      // The planet may have been unloaded while the login ran; the save then ends as refused.
      if (renewed && manager->LoginResponse && services.isPlanetLoaded && services.isPlanetLoaded()) {
        // SendSave serializes the savegame again and reads the new session's token, so the repeat
        // carries progress made during the renewal.
        manager->SendSave(std::move(upload.callbacks), upload.errorCount, true);
        return;
      }
      // A fresh object with the original status, because the shared response now holds the outcome
      // of the login or registration.
      ResponseObject refused;
      refused.StatusCode = 401;
      manager->FinishSave(refused, upload);
    });
    return;
  }
  FinishSave(response, upload);
}

void NetworkManager::FinishSave(ResponseObject& response, SaveUpload& upload) {
  // Cleared before the waiting saves go out: SendSave sets the flag again, and clearing it
  // afterwards would mark the new upload as finished.
  saveInFlight_ = false;
  bool callBack = true;
  if (response.StatusCode == 200) {
    auto saved = std::make_shared<GameSavedDTO>();
    std::string error;
    if (engine::ReadJsonText(response.ResponseBody, *saved, &error)) {
      response.ParsedBody = saved;
      // Offline time counts from the server's moment of the stored save.
      AcceptSavedTime(saved->savedTS);
      // Runs even when the saved time was rejected, since the server has answered that it stored
      // this text.
      AcknowledgeLocalCopy(upload.copy, upload.text);
      RaiseIndicator(false, "", SavingIndicatorColor::OverchargeFuelBar);
    } else {
      Log::Error("Save reply could not be read: " + engine::ReplyExcerpt(error));
      callBack = false;
    }
  } else {
    RaiseIndicator(true, "failed", SavingIndicatorColor::SemiWarningOrange);
  }

  // The saves that waited go out now as one upload of the newest savegame, which already
  // carries the stored time of the reply above. Sent before the callbacks run, so a quit
  // triggered by one of them still finds an upload in flight.
  if (!waitingSaveCallbacks_.empty()) {
    std::vector<Callback> waiting = std::move(waitingSaveCallbacks_);
    // The standard leaves a moved-from vector in an unspecified state, so it is emptied explicitly
    // before new requests can join it.
    waitingSaveCallbacks_.clear();
    if (LoginResponse && services.isPlanetLoaded && services.isPlanetLoaded())
      SendSave(std::move(waiting), waitingSaveErrorCount_);
  }

  if (!callBack) return;
  // The response still belongs to this upload although another may just have been sent, because
  // completions do not run from inside POST.
  for (Callback& callback : upload.callbacks) Invoke(callback, response);
}

bool NetworkManager::IsPlausibleSavedTime(const engine::DateTime& savedTS) {
  // Only times ahead of the game clock are limited. Any earlier time passes, and so does one
  // exactly at the limit.
  return savedTS <= GetNow() + engine::TimeSpan::FromSeconds(kMaxSavedAheadSeconds);
}

// A rejected time leaves the savegame's earlier saved time in place, so one wrong reply cannot
// move the start of offline time far ahead.
bool NetworkManager::AcceptSavedTime(const engine::DateTime& savedTS) {
  if (!IsPlausibleSavedTime(savedTS)) {
    Log::Error("Save reply time " + savedTS.ToIso8601() + " lies more than a day ahead of the game clock; ignored");
    return false;
  }
  Savegame::SetSavedTime(savedTS);
  return true;
}

// Returns the number of the copy just written. The upload keeps it, and AcknowledgeLocalCopy
// compares it with the newest number to learn whether the file still holds that upload's text.
uint64_t NetworkManager::WriteLocalCopy(const std::string& text) {
  LocalSave copy;
  copy.userid = UserId();
  copy.text = text;
  copy.written = GetNow();
  LocalSave::Write(copy);
  return ++localCopy_;
}

// Writes the same text again, now marked as acknowledged. If copy 4 was uploaded and copy 5 has
// been written since, the call for 4 changes nothing, so the newer progress is not overwritten.
void NetworkManager::AcknowledgeLocalCopy(uint64_t copy, const std::string& text) {
  // Only the newest copy: a newer upload may already have replaced the file.
  if (copy != localCopy_) return;
  LocalSave acknowledged;
  acknowledged.userid = UserId();
  acknowledged.acknowledged = true;
  acknowledged.text = text;
  acknowledged.written = GetNow();
  LocalSave::Write(acknowledged);
}

// Uploads the given text instead of the live savegame, outside the queue that Save uses: no
// indicator is raised, the saved time is not adopted and a 401 starts no renewal. The callback
// learns the outcome and handles those matters itself.
void NetworkManager::UploadLocalSave(const std::string& text, Callback callback) {
  if (!CanSend("UploadLocalSave")) return;
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      BackendAPI::Save(), UserId(), SessionToken(), text,
      [self, text, callback = std::move(callback)](ResponseObject& response) mutable {
        NetworkManager* manager = self.get();
        if (response.StatusCode == 200) {
          auto saved = std::make_shared<GameSavedDTO>();
          std::string error;
          if (!engine::ReadJsonText(response.ResponseBody, *saved, &error)) {
            Log::Error("Save reply could not be read: " + engine::ReplyExcerpt(error));
            // An unreadable success is reported as status 0, so a caller that tests for 200 does
            // not take the save as stored.
            response.StatusCode = 0;
          } else {
            response.ParsedBody = saved;
            // Taking a new number makes this text the newest copy: the check in
            // AcknowledgeLocalCopy passes, and a late reply to an earlier upload can no longer
            // replace it.
            if (manager != nullptr) manager->AcknowledgeLocalCopy(++manager->localCopy_, text);
          }
        }
        Invoke(callback, response);
      },
      0);
}

// ---- a new session after a refused one ---------------------------------------------------------

void NetworkManager::RenewSession(std::function<void(bool)> done) {
  std::optional<std::string> credentials = StoredCredentials::Get();
  if (!credentials) {
    RegisterWithLiveSave(std::move(done));
    return;
  }
  const size_t colon = credentials->find(':');
  const std::string userid = credentials->substr(0, colon);
  const std::string secret = colon == std::string::npos ? std::string() : credentials->substr(colon + 1);
  engine::Ref<NetworkManager> self(this);
  // Both the reply handler and the dropped handler need done, which can be moved into only one of
  // them, so they share it.
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
  SendLoginRequest(
      BackendAPI::Login(), userid, OneMemberBody("secret", secret), true,
      [self, shared](ResponseObject& response) {
        NetworkManager* manager = self.get();
        if (response.StatusCode == 200) {
          Log::Milestone("Logged in again after a refused session");
          (*shared)(true);
        } else if (response.StatusCode == 401 && manager != nullptr) {
          manager->RegisterWithLiveSave(*shared);
        } else {
          (*shared)(false);
        }
      },
      [shared] { (*shared)(false); });
}

void NetworkManager::RegisterWithLiveSave(std::function<void(bool)> done) {
  // The server has no account for these credentials (its database was made afresh): a new account
  // that starts from this session's progress.
  auto save = std::make_shared<ServerSavegame>();
  // The payload takes a record, not text, so the live savegame is parsed back into one. If that
  // fails, the account is registered without a savegame.
  if (!Savegame::Parse(Savegame::GetSerializedData(true), *save, "live savegame")) save.reset();
  Log::Milestone("The server does not know this account: registering again with this session's savegame");
  engine::Ref<NetworkManager> self(this);
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
  RegisterPayload payload;
  payload.OldSavegame = std::move(save);
  payload.Referrer = "not collected";
  payload.Device = DeviceModel();
  payload.Language = DeviceLanguage();
  engine::JsonWriteOptions options;
  options.indent = -1;
  options.omitNull = true;
  SendLoginRequest(
      BackendAPI::Register(), std::string(), engine::WriteJsonText(payload, options), false,
      [self, shared](ResponseObject& response) {
        NetworkManager* manager = self.get();
        const LoginDTO* reply = manager != nullptr ? manager->GetLoginResponse() : nullptr;
        // The status has to be tested along with the record: after a refusal GetLoginResponse can
        // still return the previous account.
        if (response.StatusCode != 200 || reply == nullptr || !reply->user) {
          Log::Error("Registering again failed: " + std::to_string(response.StatusCode));
          (*shared)(false);
          return;
        }
        // Stored before done runs. The secret comes only with a registration reply, and without it
        // this account could not be logged into again.
        StoredCredentials::StoreReplacingRefused(reply->user->userid + ":" + reply->user->secret);
        Log::Milestone("Registered again as " + reply->user->userid + " with this session's savegame");
        (*shared)(true);
      },
      [shared] { (*shared)(false); });
}

// ---- content ---------------------------------------------------------------------------------

void NetworkManager::LoadContent(const std::string& version, Callback callback) {
  if (!CanSend("LoadContent")) return;
  _isLoadingContent = true;
  // A retry keeps its series number and a new LoadContent call raises it, so replies that belong
  // to an overtaken call are recognized and ignored.
  SendContentRequest(version, std::move(callback), ++contentSeries_);
}

void NetworkManager::SendContentRequest(const std::string& version, Callback callback, uint64_t series) {
  engine::Ref<NetworkManager> self(this);
  BackendClient::GET(BackendAPI::Content() + "/" + version, UserId(), SessionToken(), DeviceLanguage(),
                     [self, version, series, callback = std::move(callback)](ResponseObject& response) mutable {
                       if (NetworkManager* manager = self.get())
                         manager->OnContentReply(response, version, callback, series);
                     });
}

void NetworkManager::OnContentReply(ResponseObject& response, const std::string& version, Callback& callback,
                                    uint64_t series) {
  if (series != contentSeries_) {
    Log::Warn("Ignoring the reply of an earlier content request");
    return;
  }
  ProcessState& p = Process();
  if (response.StatusCode != 200) {
    // Failures are counted for the whole process, across LoadContent calls. Below kMaxContentTries
    // the request is repeated at once, without a delay; the failure that reaches the limit is
    // handed to the callback.
    p.loadContentTries += 1;
    if (p.loadContentTries < kMaxContentTries) {
      SendContentRequest(version, std::move(callback), series);
      return;
    }
    _isLoadingContent = false;
    Invoke(callback, response);
    return;
  }

  // The set is hundreds of kilobytes: its size says enough.
  Log::Info("Got Loaded Content! (" + std::to_string(response.ResponseBody.size()) + " bytes)");
  // The reply is an object of named text sets, of which only "content" is used.
  std::map<std::string, ContentTexts> reply;
  std::string error;
  // An unreadable reply and a missing member both fall through to the error handling below the
  // chain; only the success branch returns from within it.
  if (!engine::ReadJsonText(response.ResponseBody, reply, &error)) {
    // keeps the reader's reason
  } else if (auto it = reply.find("content"); it == reply.end()) {
    error = "the reply has no member \"content\"";
  } else {
    // The set, its version and the flags are all updated before the callback runs, so it already
    // sees the new content.
    LoadedContent = std::make_shared<ContentTexts>(std::move(it->second));
    LoadedContentVersion = version;
    _isLoadingContent = false;
    _contentHasLoadedOkay = true;
    Invoke(callback, response);
    return;
  }
  // The message also goes to analytics; a reader's error can quote most of the body.
  error = engine::ReplyExcerpt(error);
  Log::Error("Load Content Error: " + error);
  // A 200 reply that cannot be used is neither retried nor passed to the callback; it shows in
  // this message and the flags. A set loaded earlier stays in LoadedContent.
  _contentErrorLoadingMessage = error;
  _contentHasLoadedOkay = false;
  _isLoadingContent = false;
}

// ---- other operations ----------------------------------------------------------------------

void NetworkManager::CheatSavegame(const std::string& file, Callback callback) {
  if (!CanSend("CheatSavegame")) return;
  // Saving is paused before the request goes out and is not resumed here, whatever the reply.
  if (services.pauseSaving) services.pauseSaving();
  BackendClient::GET(BackendAPI::CheatSave() + "/" + file, UserId(), SessionToken(),
                     [callback = std::move(callback)](ResponseObject& response) mutable {
                       // The prepared save is the account's now: no older copy may follow it.
                       if (response.StatusCode == 200) LocalSave::Drop();
                       Invoke(callback, response);
                     });
}

void NetworkManager::ClaimMessage(const std::string& id, Callback callback) {
  if (!CanSend("ClaimMessage")) {
    // Answered at once as a claim that reached no backend, so a waiting screen is not left hanging.
    ResponseObject none;
    Invoke(callback, none);
    return;
  }
  // Off the list while the claim runs, so it cannot be claimed twice. A claim that never reached
  // the backend or that it failed to store (no reply, 5xx) puts it back, so its gift is offered
  // again instead of being lost; a definite refusal (already claimed, unknown) does not.
  std::optional<ServerMessage> claimed;
  if (auto& messages = LoginResponse->user->serverMessages) {
    auto it = messages->find(id);
    // Copied before the erase, which destroys the stored message. An id that is not on the list
    // leaves claimed empty, so a lost claim has nothing to put back.
    if (it != messages->end()) claimed = it->second;
    messages->erase(id);
  }
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      BackendAPI::ClaimMessage(), UserId(), SessionToken(), OneMemberBody("mid", id),
      [self, id, claimed = std::move(claimed), callback = std::move(callback)](ResponseObject& response) mutable {
        NetworkManager* manager = self.get();
        // Status 0 or 503 counts as lost and restores the message; 409 is a definite answer and
        // leaves it off the list.
        const bool lost = response.StatusCode == 0 || response.StatusCode >= 500;
        if (lost && claimed && manager != nullptr && manager->LoginResponse && manager->LoginResponse->user) {
          // Looked up anew, because a login during the claim may have replaced the whole record.
          // The new one may have no list yet, or may already offer this message, which is then
          // kept as the server sent it.
          auto& messages = manager->LoginResponse->user->serverMessages;
          if (!messages) messages.emplace();
          if (!messages->contains(id)) (*messages)[id] = *claimed;
        }
        Invoke(callback, response);
      },
      0);
}

void NetworkManager::ConnectGP(const std::string& gpId, ConnectGPCallback callback) {
  if (!CanSend("ConnectGP")) return;
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      BackendAPI::ConnectGP(), UserId(), SessionToken(), GameServicesBody(gpId),
      [self, gpId, callback = std::move(callback)](ResponseObject& response) mutable {
        Log::Info("Connect GP response: " + std::to_string(response.StatusCode));
        // The callback takes a parsed ConnectGPResponeDTO, so it runs only when there is one;
        // other outcomes are just logged.
        if (response.StatusCode != 200) return;
        ConnectGPResponeDTO reply;
        std::string error;
        if (!engine::ReadJsonText(response.ResponseBody, reply, &error)) {
          Log::Error("Connect GP reply could not be read: " + engine::ReplyExcerpt(error));
          return;
        }
        NetworkManager* manager = self.get();
        // Only the two Ok states say that this account holds the id. With Conflict or Overwrite
        // the callback still gets the reply, but the local GPID stays as it was.
        if (manager != nullptr && manager->LoginResponse &&
            (reply.Status == ConnectGPStatus::OkNew || reply.Status == ConnectGPStatus::OkRepeat)) {
          manager->LoginResponse->user->GPID = gpId;
        }
        Invoke(callback, reply);
      },
      0);
}

void NetworkManager::ResetGP(const std::string& gpId, Callback callback) {
  if (!CanSend("ResetGP")) return;
  engine::Ref<NetworkManager> self(this);
  BackendClient::POST(
      BackendAPI::ResetGP(), UserId(), SessionToken(), GameServicesBody(gpId),
      [self, gpId, callback = std::move(callback)](ResponseObject& response) mutable {
        Log::Info("Reset GP response: " + std::to_string(response.StatusCode));
        NetworkManager* manager = self.get();
        if (response.StatusCode == 200 && manager != nullptr && manager->LoginResponse) {
          // Records the id that was sent, without reading the reply body. Unlike in ConnectGP, the
          // callback also hears of failures.
          manager->LoginResponse->user->GPID = gpId;
        }
        Invoke(callback, response);
      },
      0);
}

void NetworkManager::Analytics(const std::string& eventId, const engine::Json& data, Callback callback) {
  if (!CanSend("Analytics")) return;
  // The finished body has the form {"analytics": {"data": ..., "eventtype": ...}}, with data
  // nested as JSON and not as quoted text.
  engine::Json inner = engine::Json::object();
  inner["data"] = data;
  inner["eventtype"] = eventId;
  engine::Json body = engine::Json::object();
  body["analytics"] = std::move(inner);
  BackendClient::POST(
      BackendAPI::Analytics(), UserId(), SessionToken(), engine::DumpJson(body),
      [callback = std::move(callback)](ResponseObject& response) mutable { Invoke(callback, response); }, 0);
}

// Goes to an endpoint of its own and only logs the status, leaving the local copy, the saved time
// and the upload queue untouched.
void NetworkManager::DebugSendSavegame() {
  if (!CanSend("DebugSendSavegame")) return;
  BackendClient::POST(
      BackendAPI::DebugUploadSave(), UserId(), SessionToken(), Savegame::GetSerializedData(false),
      [](ResponseObject& response) {
        Log::Milestone("SERVER SAVE UPLOAD Response: " + std::to_string(response.StatusCode));
      },
      0);
}

void NetworkManager::DebugSendErrorLog(const std::string& content) {
  if (!CanSend("DebugSendErrorLog")) return;
  // The content becomes the request body unchanged, so the caller has to pass finished JSON text.
  BackendClient::POST(
      BackendAPI::SendErrorLog(), UserId(), SessionToken(), content,
      [](ResponseObject& response) {
        Log::Milestone("SERVER ERROR LOG Response: " + std::to_string(response.StatusCode));
      },
      0);
}

// Works before any login: there is no CanSend check, and the empty handle and token are left out
// of the request.
void NetworkManager::Ping(Callback callback) {
  BackendClient::GET(
      BackendAPI::Ping(), std::string(), std::string(),
      [callback = std::move(callback)](ResponseObject& response) mutable { Invoke(callback, response); });
}

}  // namespace korvel
