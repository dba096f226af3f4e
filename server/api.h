#pragma once
// The backend's request handling, independent of the HTTP transport: one request in, one
// status and JSON body out. Every check (digest, session, sizes, JSON validity, path
// segments) happens here, before anything is stored.

#include "server/config.h"
#include "server/store.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::server {

struct ApiRequest {
  std::string method;  // "GET" or "POST"
  std::string path;    // decoded, without query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peerAddress;  // the connection's remote address, for per-client limits

  // First header of that name, compared without regard to case; nullptr when absent.
  const std::string* Header(std::string_view name) const;
};

struct ApiResponse {
  int status = 200;
  std::string body;           // JSON text; errors are {"error": reason} and never carry secrets
  int retryAfterSeconds = 0;  // > 0: sent as a Retry-After header (the store is unavailable)
};

class Api {
 public:
  // Both must outlive the Api. The config's clock, when set, replaces the system clock.
  Api(const Config& config, Store& store);

  // The address per-client limits count against: the peer, or the last address of the
  // configured load-balancer header.
  std::string ClientAddress(const ApiRequest& request) const;

  // Hands the request's reply to `reply`, exactly once: a save's from the thread that committed
  // it (later, maybe on another thread), every other reply before returning. Nothing of the
  // request is kept after the call returns.
  using Reply = std::function<void(ApiResponse)>;
  void HandleAsync(const ApiRequest& request, Reply reply);
  // The same, waiting for the reply.
  ApiResponse Handle(const ApiRequest& request);

 private:
  UnixMillis Now() const;
  // The reply, or nullopt when it goes to `reply` later (a save waiting for its commit).
  std::optional<ApiResponse> Route(const ApiRequest& request, bool& touchSession, int64_t& sessionId, Reply& reply);
  // Refused: no valid session for the handle (401); StoreFailed: the store could not tell (503).
  enum class AuthResult { Ok, Refused, StoreFailed };
  AuthResult Authenticate(const ApiRequest& request, UserRecord& user, int64_t& sessionId, bool& touch);

  ApiResponse Register(const ApiRequest& request);
  ApiResponse Login(const ApiRequest& request);
  // Queues the save; `reply` gets its answer once it is committed or refused.
  // Takes `reply` into the store's callback (refusals before that answer at once); touch:
  // refresh the session `sessionId` once the save is stored.
  void Save(const UserRecord& user, const ApiRequest& request, bool touch, int64_t sessionId, Reply& reply);
  ApiResponse Content(std::string_view version);
  ApiResponse CheatSave(const UserRecord& user, std::string_view name);
  ApiResponse Claim(const UserRecord& user, const ApiRequest& request);
  ApiResponse ConnectGP(const UserRecord& user, const ApiRequest& request);
  ApiResponse ResetGP(const UserRecord& user, const ApiRequest& request);
  ApiResponse Analytics(const UserRecord& user, const ApiRequest& request);
  ApiResponse Bucket(const UserRecord& user, const ApiRequest& request, std::string_view kind);

  // The login reply for a user with a fresh session token; `secret` is "" except at
  // registration, the only time the game learns it.
  ApiResponse LoginReply(const UserRecord& user, const std::string& token, const std::string& secret, int loginType);

  const Config& config_;
  Store& store_;
  // Takes one registration from the address's allowance; false when none is left.
  bool TakeRegistration(const std::string& address);

  // Checked against when the user is unknown, so both cases cost the same hashing (made without
  // hashing, so the server starts at once).
  std::string dummySecretHash_;
  UnixMillis touchIntervalMs_;

  struct Allowance {
    double left;
    UnixMillis updatedMs;
  };
  std::mutex registrationsMutex_;
  std::unordered_map<std::string, Allowance> registrations_;
};

}  // namespace korvel::server
