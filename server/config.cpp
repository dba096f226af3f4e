/*
 * Builds the server's Config in layers and checks the result. LoadConfig applies the default
 * settings file, then the caller's file, then the environment, each overwriting only what it
 * actually sets. ReadMember gives the files that behaviour by leaving absent members alone. Ranges
 * and required values are judged separately by ValidateConfig, so it belongs after every layer,
 * including command-line values, has been applied. Failures come back as false with a text in the
 * optional `error`.
 */
#include "server/config.h"

#include "engine/core/paths.h"
#include "engine/platform/atomic_file.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#ifndef KORVEL_SERVER_DEFAULTS_FILE
#define KORVEL_SERVER_DEFAULTS_FILE ""
#endif

namespace korvel::server {

namespace {

using nlohmann::json;

// `error` may be null when a caller wants only the true or false result.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// An absent or null member counts as success and leaves `out` as it was, which is what lets a
// later file override just a few settings. Types are strict: for a number, both "8080" in quotes
// and 8080.0 are refused. The type errors are thrown inside the try so that they get the same
// message prefix, naming the setting, as the JSON library's own.
template <class T>
bool ReadMember(const json& j, const char* name, T& out, std::string* error) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return true;
  try {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) throw std::invalid_argument("expected text");
      out = it->get<std::string>();
    } else {
      if (!it->is_number_integer() && !it->is_number_unsigned()) throw std::invalid_argument("expected whole number");
      out = it->get<T>();
    }
  } catch (const std::exception& e) {
    SetError(error, std::string("setting \"") + name + "\": " + e.what());
    return false;
  }
  return true;
}

}  // namespace

std::string DefaultSettingsPath() {
  // A variable that is set but empty counts as unset and falls through to the built-in path.
  if (const char* env = std::getenv(kDefaultsFileEnv); env && *env) return env;
  return KORVEL_SERVER_DEFAULTS_FILE;
}

std::string DefaultDataDir() { return engine::DataRoot(); }

// Members are read in order and the && chain stops at the first bad one. Those before it are
// already written to `config`, so after false it is partly updated and should not be used. Member
// names that are not listed here are ignored.
bool ApplySettingsFile(const std::string& path, Config& config, std::string* error) {
  auto text = engine::ReadWholeFile(path);
  if (!text) {
    SetError(error, "cannot read settings file " + path);
    return false;
  }
  // With exceptions turned off, broken JSON yields a discarded value instead of a throw. Valid
  // JSON that is not an object, such as a list, is refused as well.
  json j = json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    SetError(error, "settings file " + path + " is not a JSON object");
    return false;
  }
  // The byte limits are unsigned in Config, so they pass through signed locals, where a negative
  // number stays recognisable instead of wrapping to a huge size. They start from the current
  // values, so an absent member writes the same value back.
  int64_t maxBody = static_cast<int64_t>(config.maxBodyBytes);
  int64_t maxAnalytics = static_cast<int64_t>(config.maxAnalyticsDataBytes);
  int64_t maxHeader = static_cast<int64_t>(config.maxHeaderBytes);
  bool ok = ReadMember(j, "host", config.host, error) && ReadMember(j, "port", config.port, error) &&
            ReadMember(j, "db", config.dbPath, error) && ReadMember(j, "data_dir", config.dataDir, error) &&
            ReadMember(j, "cert", config.certFile, error) && ReadMember(j, "key", config.keyFile, error) &&
            ReadMember(j, "digest_salt", config.digestSalt, error) &&
            ReadMember(j, "identity_key", config.identityKey, error) &&
            ReadMember(j, "content_version", config.contentVersion, error) &&
            ReadMember(j, "session_idle_seconds", config.sessionIdleSeconds, error) &&
            ReadMember(j, "max_sessions_per_user", config.maxSessionsPerUser, error) &&
            ReadMember(j, "saves_kept", config.savesKept, error) &&
            ReadMember(j, "bucket_entries_kept", config.bucketEntriesKept, error) &&
            ReadMember(j, "max_body_bytes", maxBody, error) &&
            ReadMember(j, "secret_hash_iterations", config.secretHashIterations, error) &&
            ReadMember(j, "worker_threads", config.workerThreads, error) &&
            ReadMember(j, "analytics_kept_per_user", config.analyticsKeptPerUser, error) &&
            ReadMember(j, "analytics_retention_days", config.analyticsRetentionDays, error) &&
            ReadMember(j, "max_analytics_data_bytes", maxAnalytics, error) &&
            ReadMember(j, "registrations_per_hour", config.registrationsPerHour, error) &&
            ReadMember(j, "client_address_header", config.clientAddressHeader, error) &&
            ReadMember(j, "header_timeout_seconds", config.headerTimeoutSeconds, error) &&
            ReadMember(j, "body_timeout_seconds", config.bodyTimeoutSeconds, error) &&
            ReadMember(j, "idle_timeout_seconds", config.idleTimeoutSeconds, error) &&
            ReadMember(j, "max_header_bytes", maxHeader, error) &&
            ReadMember(j, "max_header_count", config.maxHeaderCount, error) &&
            ReadMember(j, "max_connections", config.maxConnections, error);
  // Zero or a negative number keeps the earlier limit: with 65536 in force, -1 in the file leaves
  // 65536.
  if (ok && maxBody > 0) config.maxBodyBytes = static_cast<size_t>(maxBody);
  if (ok && maxAnalytics > 0) config.maxAnalyticsDataBytes = static_cast<size_t>(maxAnalytics);
  if (ok && maxHeader > 0) config.maxHeaderBytes = static_cast<size_t>(maxHeader);
  return ok;
}

// Runs after the files, so a non-empty variable beats both of them.
void ApplyEnvironment(Config& config) {
  if (const char* salt = std::getenv(kDigestSaltEnv); salt && *salt) config.digestSalt = salt;
  if (const char* key = std::getenv(kIdentityKeyEnv); key && *key) config.identityKey = key;
}

// If the defaults set port 8080 and the caller's file names only a host, the port stays 8080. An
// empty path skips its layer, but a named file that cannot be read or parsed stops the loading.
bool LoadConfig(const std::string& settingsFile, Config& config, std::string* error) {
  std::string defaults = DefaultSettingsPath();
  if (!defaults.empty() && !ApplySettingsFile(defaults, config, error)) return false;
  if (!settingsFile.empty() && !ApplySettingsFile(settingsFile, config, error)) return false;
  ApplyEnvironment(config);
  return true;
}

// Counts code points by skipping continuation bytes, those of the form 10xxxxxx. "é" is C3 A9: C3
// counts and A9 does not, giving 1. The text is not checked for being valid UTF-8.
size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Stops at the first problem, so one call reports one error. The messages spell out the limits 14
// and 120 by hand and must be changed along with their constants.
bool ValidateConfig(const Config& config, std::string* error) {
  // The game appends a salt of exactly this length; another length can never match.
  if (Utf8Length(config.digestSalt) != kDigestSaltLength) {
    SetError(error,
             config.digestSalt.empty() ? "no digest salt configured" : "the digest salt must have 14 characters");
    return false;
  }
  if (config.dbPath.empty()) {
    SetError(error, "no database file configured");
    return false;
  }
  // True when exactly one of the two is empty; both empty or both set pass.
  if (config.certFile.empty() != config.keyFile.empty()) {
    SetError(error, "HTTPS needs both a certificate and a key");
    return false;
  }
  if (config.sessionIdleSeconds < kMinSessionIdleSeconds) {
    SetError(error, "session_idle_seconds must be at least 120");
    return false;
  }
  // Port 0 is allowed, as it asks for a free port. The counts, times and sizes must be at least 1,
  // apart from the higher minimums for the header limits.
  if (config.port < 0 || config.port > 65535 || config.savesKept < 1 || config.maxSessionsPerUser < 1 ||
      config.secretHashIterations < 1 || config.workerThreads < 1 || config.maxBodyBytes < 1 ||
      config.bucketEntriesKept < 1 || config.analyticsKeptPerUser < 1 || config.analyticsRetentionDays < 1 ||
      config.maxAnalyticsDataBytes < 1 || config.registrationsPerHour < 1 || config.headerTimeoutSeconds < 1 ||
      config.bodyTimeoutSeconds < 1 || config.idleTimeoutSeconds < 1 || config.maxHeaderBytes < 256 ||
      config.maxHeaderCount < 8 || config.maxConnections < 1) {
    SetError(error, "a numeric setting is out of range");
    return false;
  }
  return true;
}

}  // namespace korvel::server
