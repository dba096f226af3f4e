#pragma once
// Names and forms of the game's backend protocol, shared by the handlers and the tests.

#include <array>
#include <string>
#include <string_view>

#include "content/content_names.h"

namespace korvel::server {

namespace path {
inline constexpr std::string_view kRegister = "/register";
inline constexpr std::string_view kLogin = "/login";
inline constexpr std::string_view kSave = "/save";
inline constexpr std::string_view kContent = "/content";      // + "/" + version
inline constexpr std::string_view kCheatSave = "/cheatsave";  // + "/" + name
inline constexpr std::string_view kClaimMessage = "/claimmessage";
inline constexpr std::string_view kConnectGP = "/connectgp";
inline constexpr std::string_view kResetGP = "/resetgp";
inline constexpr std::string_view kAnalytics = "/analytics";
inline constexpr std::string_view kBucketSave = "/bucketsave";
inline constexpr std::string_view kBucketLog = "/bucketlog";
inline constexpr std::string_view kPing = "/ping";
inline constexpr std::string_view kTime = "/time";
}  // namespace path

namespace header {
inline constexpr std::string_view kUserHandle = "userhandle";
inline constexpr std::string_view kSessionToken = "sessiontoken";
inline constexpr std::string_view kDigest = "digest";
inline constexpr std::string_view kSaveErrorCount = "saveerrorcount";
inline constexpr std::string_view kLanguage = "language";
}  // namespace header

// Body member that carries the signed game-services identity beside "GPID".
inline constexpr std::string_view kIdentityTokenMember = "IdentityToken";
// Beside it: the public key the token verifies with, learned for the id at its first link.
inline constexpr std::string_view kIdentityKeyMember = "IdentityKey";

// The packed content texts (korvel::kContentNames); each is served from
// <data>/content/<name>.json when present.
using korvel::kContentNames;

// Status codes: 200 is the only success the game tests for; the others tell operators and
// tests why a request was refused.
namespace status {
inline constexpr int kOk = 200;
inline constexpr int kBadRequest = 400;    // malformed body, header or path segment
inline constexpr int kUnauthorized = 401;  // unknown user, wrong secret, missing/foreign/expired session
inline constexpr int kForbidden = 403;     // bad digest, not a debug user, unverified game-services id
inline constexpr int kNotFound = 404;      // unknown path, content version, prepared save or message
inline constexpr int kMethodNotAllowed = 405;
inline constexpr int kConflict = 409;  // message already claimed, save older than the stored one
inline constexpr int kPayloadTooLarge = 413;
inline constexpr int kHeaderTooLarge = 431;
inline constexpr int kTooManyRequests = 429;  // registrations from one address
inline constexpr int kServerError = 500;
inline constexpr int kServiceUnavailable = 503;  // the store failed; the reply says when to try again
}  // namespace status

// Lowercase hex SHA-256 of the body text followed by the salt.
std::string PayloadDigest(std::string_view body, std::string_view salt);

// A content version: 1-64 of letters, digits, '.', '_', '-', starting with a letter or digit,
// and never "..".
bool IsValidContentVersion(std::string_view version);

// A prepared-save name: 1-64 of letters, digits and '_'.
bool IsValidCheatSaveName(std::string_view name);

}  // namespace korvel::server
