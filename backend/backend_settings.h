// Settings of the game's backend connection: where the backend is, the digest salt it shares
// with the game, and the environment the requests announce.
//
// They come from the game's settings file (the same JSON file the server may read: unknown
// members are ignored on both sides) and the environment. KORVEL_DIGEST_SALT overrides the salt
// for the game and the server alike. The salt is a secret: it is never logged or shown.
#pragma once

#include <string>
#include <string_view>

#include "engine/data/json.h"

namespace korvel {

struct BackendSettings {
  // Scheme and host (and port), no trailing slash: "https://backend.example" or
  // "http://127.0.0.1:8123" for the embedded server.
  std::string baseUrl;
  std::string digestSalt;
  // "storeenv" header: "Store" when true, "Test" otherwise.
  bool storeVersion = true;
};

// Settings-file member names, shared with the server's settings file.
inline constexpr const char* kBackendUrlSetting = "backend_url";
inline constexpr const char* kDigestSaltSetting = "digest_salt";
inline constexpr const char* kStoreVersionSetting = "store_version";
inline constexpr const char* kDigestSaltEnvironment = "KORVEL_DIGEST_SALT";

// Applies the members present in a settings object over `settings`. False with a reason (that
// never holds a value) for a member of the wrong type; `settings` is then unchanged.
bool ApplyBackendSettings(const engine::Json& settingsObject, BackendSettings& settings, std::string* error = nullptr);

// Reads a settings file and applies it. False for a missing file, invalid JSON or a wrong member.
bool ApplyBackendSettingsFile(const std::string& path, BackendSettings& settings, std::string* error = nullptr);

// Applies KORVEL_DIGEST_SALT when it is set and not empty.
void ApplyBackendEnvironment(BackendSettings& settings);

// The settings defaults shipped with the server, which the game starts from as well
// (env KORVEL_SERVER_DEFAULTS overrides the path); "" when the build names none.
std::string DefaultBackendSettingsPath();

// The defaults file (when there is one), then settingsFile (when not empty), then the
// environment. False with a reason when a file that should be read cannot be.
bool LoadBackendSettings(const std::string& settingsFile, BackendSettings& settings, std::string* error = nullptr);

// The settings every request uses (empty until the app configures them).
const BackendSettings& CurrentBackendSettings();
// Installs settings; a trailing "/" of the base address is dropped.
void SetBackendSettings(BackendSettings settings);

}  // namespace korvel
