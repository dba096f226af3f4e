#pragma once
// The backend's request handling, independent of the HTTP transport: one request in, one
// status and JSON body out. Every check (digest, session, sizes, JSON validity, path
// segments) happens here, before anything is stored.

#include "server/config.h"
#include "server/store.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::server {

struct ApiRequest {
  std::string method;  // "GET" or "POST"
  std::string path;    // decoded, without query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // First header of that name, compared without regard to case; nullptr when absent.
  const std::string* Header(std::string_view name) const;
};

struct ApiResponse {
  int status = 200;
  std::string body;  // JSON text; errors are {"error": reason} and never carry secrets
};

class Api {
 public:
  // Both must outlive the Api. The config's clock, when set, replaces the system clock.
  Api(const Config& config, Store& store);

  ApiResponse Handle(const ApiRequest& request);

 private:
  UnixMillis Now() const;
  ApiResponse Route(const ApiRequest& request, bool& touchSession, int64_t& sessionId);
  bool Authenticate(const ApiRequest& request, UserRecord& user, int64_t& sessionId, bool& touch);

  ApiResponse Register(const ApiRequest& request);
  ApiResponse Login(const ApiRequest& request);
  ApiResponse Save(const UserRecord& user, const ApiRequest& request);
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
  // Checked against when the user is unknown, so both cases cost the same hashing.
  std::string dummySecretHash_;
};

}  // namespace korvel::server
