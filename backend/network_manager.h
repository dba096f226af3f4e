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
  void SendLoginRequest(const std::string& uri, const std::string& userhandle, const std::string& body,
                        bool setParsedBody, Callback callback);
  void SendSave(std::vector<Callback> callbacks, int32_t debugSaveErrorCount);
  void OnSaveReply(ResponseObject& response, std::vector<Callback>& callbacks);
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
  std::vector<Callback> waitingSaveCallbacks_;
  int32_t waitingSaveErrorCount_ = 0;
};

}  // namespace korvel
