#pragma once
// Settings of the backend server. Secrets (digest salt, identity key) come only from the
// settings files or the environment, never from code, and are never logged.

#include "server/time_util.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace korvel::server {

struct Config {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 = let the system pick a free port
  std::string dbPath;
  std::string dataDir;            // holds content/ and cheatsaves/
  std::string certFile, keyFile;  // both set = HTTPS

  std::string digestSalt;  // shared with the game; 14 characters
  // Shared key of older clients' game-services tokens; empty = only install keys verify. It
  // never reaches another account: see Api::ConnectGP.
  std::string identityKey;

  std::string contentVersion;  // the only content version served; empty = any well-formed one
  int64_t sessionIdleSeconds = 7 * 24 * 3600;
  int maxSessionsPerUser = 5;
  int savesKept = 10;
  int bucketEntriesKept = 10;
  size_t maxBodyBytes = 1 << 20;
  int secretHashIterations = 100'000;
  int workerThreads = 32;  // handlers wait on the database or hash secrets; idle connections need none

  // Analytics: events kept per user, days an event is kept, and the size of one event's data.
  int analyticsKeptPerUser = 1000;
  int analyticsRetentionDays = 90;
  size_t maxAnalyticsDataBytes = 16 * 1024;
  // Registrations one client address may make per hour (a burst of that many, refilled evenly).
  int registrationsPerHour = 60;
  // Behind a load balancer every peer is the balancer: name the header it sets (for example
  // "X-Forwarded-For") and its last address is the client's. Empty = the peer's address.
  std::string clientAddressHeader;

  // Transport limits: the whole header must arrive within headerTimeoutSeconds of its first
  // byte and the body within bodyTimeoutSeconds of the header; a kept-alive connection with
  // no request for idleTimeoutSeconds is closed.
  int headerTimeoutSeconds = 10;
  int bodyTimeoutSeconds = 30;
  int idleTimeoutSeconds = 75;
  size_t maxHeaderBytes = 8 * 1024;
  int maxHeaderCount = 64;
  int maxConnections = 10'000;

  // Wall clock in Unix milliseconds; tests inject a manual one. Empty = system clock.
  std::function<UnixMillis()> clock;
};

inline constexpr const char* kDigestSaltEnv = "KORVEL_DIGEST_SALT";
inline constexpr const char* kIdentityKeyEnv = "KORVEL_IDENTITY_KEY";
inline constexpr const char* kDefaultsFileEnv = "KORVEL_SERVER_DEFAULTS";
inline constexpr size_t kDigestSaltLength = 14;

// The settings defaults file shipped with the server (env KORVEL_SERVER_DEFAULTS overrides).
std::string DefaultSettingsPath();

// The packed data folder when none is configured (env KORVEL_DATA, then the build's data/).
std::string DefaultDataDir();

// Applies the members of a settings JSON file over `config`. Unknown members are ignored so
// one file can also carry the game's settings. False with a reason for a missing file,
// invalid JSON or a member of the wrong type.
bool ApplySettingsFile(const std::string& path, Config& config, std::string* error);

// Defaults file, then the optional settings file, then the environment overrides.
bool LoadConfig(const std::string& settingsFile, Config& config, std::string* error);

// Applies KORVEL_DIGEST_SALT and KORVEL_IDENTITY_KEY when set.
void ApplyEnvironment(Config& config);

// Sessions idle shorter than this would expire between the touches that keep them alive.
inline constexpr int64_t kMinSessionIdleSeconds = 120;

// Checks what Start needs: a salt of the expected length, sane limits.
bool ValidateConfig(const Config& config, std::string* error);

// Number of characters (UTF-8 code points) of a text.
size_t Utf8Length(const std::string& text);

}  // namespace korvel::server
