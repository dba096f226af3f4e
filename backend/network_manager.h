// The game's session with its backend: every backend operation, its request body and reply
// record, what later code needs of the replies (the login reply with account, server
// savegame, messages, debug flag and game-services id; the downloaded content set), and the
// game clock GetNow, the one source of wall-clock time for the game's time-based rules.
//
// A component on the object that also holds the game-services manager; the object is kept
// across scene loads and a second instance destroys its own object. The clock anchor and the
// content-try count belong to the process: they carry over when the boot scene runs again.
//
// Operations other than Register, Login, Ping, the clock and the queries need a login reply
// (they send its user id and session token) and do nothing without one.
//
// How attempts are kept apart:
// - Login and Register: only the reply of the newest attempt is handled; an earlier attempt's
//   late reply is ignored.
// - LoadContent: a new call starts a new series of tries; replies of an earlier series are
//   ignored.
// - Save: at most one upload is in flight. A save asked for meanwhile waits; when the upload in
//   flight has its reply, one upload of the newest savegame is sent for every save that waited,
//   so an older savegame never reaches the server after a newer one.
//
// What keeps progress when the server cannot be reached or has lost the account:
// - Every upload first replaces the data folder's copy of the newest savegame (LocalSave), marked
//   acknowledged once its 200 reply came; a copy never confirmed is uploaded by the next boot.
// - An upload answered 401 (the server no longer knows the session) logs in again with the
//   stored credentials and is sent once more. When that login is refused too (the server's
//   database was made afresh), the game registers again with this session's savegame, keeps the
//   refused credentials aside and stores the new ones, then sends the upload.
// - A save reply whose time lies more than a day ahead of the game clock is not taken as the
//   save's time (the server would refuse every later upload carrying it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/backend_records.h"
#include "engine/core/component.h"
#include "engine/core/singleton.h"
#include "engine/core/event.h"
#include "engine/data/datetime.h"
#include "engine/data/json.h"

namespace korvel {

// How the HUD shows the save state (stands in for the HUD's saving indicator, which
// subscribes to NetworkManager::OnSavingIndicator and colours the text from its ColorManager).
enum class SavingIndicatorColor { OverchargeFuelBar, SemiWarningOrange };
struct SavingIndicatorState {
  bool visible = false;
  std::string text;
  SavingIndicatorColor color = SavingIndicatorColor::OverchargeFuelBar;
};

class NetworkManager : public engine::Component, public engine::Singleton<NetworkManager> {
 public:
  using Callback = BackendClient::Callback;
  using ConnectGPCallback = std::function<void(const ConnectGPResponeDTO&)>;
  using ContentTexts = std::map<std::string, std::string>;

  static constexpr int kMaxContentTries = 4;
  // A save reply's time further ahead of the game clock than this is ignored.
  static constexpr double kMaxSavedAheadSeconds = 24 * 3600.0;
  // Secure-storage key of the stored credentials: user id ":" secret.
  static constexpr const char* kCredentialsKey = "Credentials";
  // Body member of "/connectgp" and "/resetgp" that carries the game-services identity token.
  static constexpr const char* kIdentityTokenMember = "IdentityToken";
  // Beside it: the public key the token verifies with, which the backend learns for the id.
  static constexpr const char* kIdentityKeyMember = "IdentityKey";

  // Instance(): the one instance, or null before it woke. A second copy destroys its own object.

  // ---- what the central system provides (bound by it at start) -------------------------------
  struct Services {
    // Whether a planet is loaded; uploads are sent only then. Unset counts as not loaded.
    std::function<bool()> isPlanetLoaded;
    // Stops the periodic save (before a prepared savegame replaces the account's one).
    std::function<void()> pauseSaving;
  };
  static Services services;
  // The save state to show: "Saving..." while an upload runs, hidden after it was stored,
  // "failed" otherwise.
  static inline engine::Event<const SavingIndicatorState&> OnSavingIndicator;

  // ---- the game clock -----------------------------------------------------------------------
  // Real seconds since the app started, counting on while the app is in the background. The
  // default is the system's boot-time clock measured from process start.
  static void SetRealtimeSource(std::function<double()> secondsSinceStart);
  static double RealtimeSinceStartup();
  // The server's time carried forward by the real-time clock once anchored (at the first
  // successful login or registration of the process); before that the device's UTC time.
  static engine::DateTime GetNow();
  static bool HasGameStartupTime();
  // The server's time at the app's start, as computed from the anchoring reply.
  static engine::DateTime ServerLoginTime();
  // Failed content requests so far in this process.
  static int LoadContentTries();
  // Forgets the anchor and the content tries, as at a fresh process start (tests and tools).
  static void ResetProcessState();
  // A save reply's time at most a day ahead of the game clock.
  static bool IsPlausibleSavedTime(const engine::DateTime& savedTS);

  // ---- operations ---------------------------------------------------------------------------
  void Register(std::shared_ptr<ServerSavegame> oldSavegameData, const std::string& referrer, Callback callback);
  void Login(const std::string& userid, const std::string& secret, Callback callback);
  void Save(Callback callback, int32_t debugSaveErrorCount);
  void LoadContent(const std::string& version, Callback callback);
  void CheatSavegame(const std::string& file, Callback callback);
  void ClaimMessage(const std::string& id, Callback callback);
  // Calls back only for a 200 reply that parses.
  void ConnectGP(const std::string& gpId, ConnectGPCallback callback);
  void ResetGP(const std::string& gpId, Callback callback);
  void Analytics(const std::string& eventId, const engine::Json& data, Callback callback);
  void DebugSendSavegame();
  void DebugSendErrorLog(const std::string& content);
  void Ping(Callback callback);
  // Sends a savegame text kept in the data folder (the boot's copy that the server never
  // confirmed) as an upload of the logged-in account, without the planet and indicator steps of
  // Save. With 200 the copy is marked acknowledged and ParsedBody holds the GameSavedDTO.
  void UploadLocalSave(const std::string& text, Callback callback);

  // ---- queries ------------------------------------------------------------------------------
  // The last successful (status 200) login or registration reply; it always has a user.
  LoginDTO* GetLoginResponse() const { return LoginResponse.get(); }
  // The account id of the stored credentials (up to the first ":"); "" when none are stored.
  static std::string GetUserHandle();
  bool IsLoadingContent() const { return _isLoadingContent; }
  bool ContentHasLoadedOkay() const { return _contentHasLoadedOkay; }
  const std::string& GetContentErrorLoadingMessage() const { return _contentErrorLoadingMessage; }
  // Content name -> JSON text of the last successful download; null before one.
  const ContentTexts* GetLoadedContent() const { return LoadedContent.get(); }
  bool IsSaveInFlight() const { return saveInFlight_; }
  // The newest login or registration request has not had its reply (or its failure) yet.
  bool IsLoginInFlight() const { return loginInFlight_; }
  bool HasWaitingSave() const { return !waitingSaveCallbacks_.empty(); }

  // "local" until a content download succeeded, then its version.
  std::string LoadedContentVersion = "local";

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Shared handling of a login or registration reply; false when the caller is not called back.
  bool AfterLogin(ResponseObject& response);
  // `dropped` runs instead of the callback when the reply is ignored or cannot be read.
  void SendLoginRequest(const std::string& uri, const std::string& userhandle, const std::string& body,
                        bool setParsedBody, Callback callback, std::function<void()> dropped = {});
  struct SaveUpload {
    std::vector<Callback> callbacks;
    int32_t errorCount = 0;
    bool sessionRenewed = false;  // sent again after a new login: a second 401 is final
    std::string text;             // as sent, for the local copy's acknowledgement
    uint64_t copy = 0;            // the local copy it wrote
  };
  void SendSave(std::vector<Callback> callbacks, int32_t debugSaveErrorCount, bool sessionRenewed = false);
  void OnSaveReply(ResponseObject& response, SaveUpload& upload);
  void FinishSave(ResponseObject& response, SaveUpload& upload);
  // Writes the data folder's copy of an upload; its number, for the acknowledgement.
  uint64_t WriteLocalCopy(const std::string& text);
  void AcknowledgeLocalCopy(uint64_t copy, const std::string& text);
  // A new session after a refused one: login with the stored credentials, or registration with
  // the live savegame when the login is refused as well. done(true) once a session stands.
  void RenewSession(std::function<void(bool)> done);
  void RegisterWithLiveSave(std::function<void(bool)> done);
  // Takes a save reply's time as the save's time unless it lies too far ahead.
  static bool AcceptSavedTime(const engine::DateTime& savedTS);
  void SendContentRequest(const std::string& version, Callback callback, uint64_t series);
  void OnContentReply(ResponseObject& response, const std::string& version, Callback& callback, uint64_t series);
  bool CanSend(const char* operation) const;
  const std::string& UserId() const;
  const std::string& SessionToken() const;

  std::shared_ptr<LoginDTO> LoginResponse;
  std::shared_ptr<ContentTexts> LoadedContent;
  bool _isLoadingContent = false;
  bool _contentHasLoadedOkay = false;
  std::string _contentErrorLoadingMessage;

  uint64_t loginAttempt_ = 0;
  bool loginInFlight_ = false;
  uint64_t contentSeries_ = 0;
  bool saveInFlight_ = false;
  uint64_t localCopy_ = 0;
  std::vector<Callback> waitingSaveCallbacks_;
  int32_t waitingSaveErrorCount_ = 0;
};

}  // namespace korvel
