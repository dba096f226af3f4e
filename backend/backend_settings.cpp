/*
 * Builds the backend settings by layering sources over a working copy: the defaults file, then an
 * optional settings file, then the salt from the environment, each overriding what the earlier
 * ones set. LoadBackendSettings writes the caller's object only after every layer has been read,
 * so a failure leaves it as it was. The finished settings are installed by value into one
 * process-wide instance and read from there by reference.
 */
#include "backend/backend_settings.h"

#include <cstdlib>
#include <optional>

#include "engine/platform/atomic_file.h"

#ifndef KORVEL_SERVER_DEFAULTS_FILE
#define KORVEL_SERVER_DEFAULTS_FILE ""
#endif

namespace korvel {

namespace {

BackendSettings& Installed() {
  static BackendSettings settings;
  return settings;
}

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

bool ApplyBackendSettings(const engine::Json& settingsObject, BackendSettings& settings, std::string* error) {
  if (!settingsObject.is_object()) {
    SetError(error, "backend settings: expected a JSON object");
    return false;
  }
  // Members are read into a copy, so an error in a later member cannot leave the earlier ones
  // applied.
  BackendSettings next = settings;
  auto readText = [&](const char* name, std::string& out) {
    auto it = settingsObject.find(name);
    // A missing or null member counts as success and keeps the value from the layer below.
    if (it == settingsObject.end() || it->is_null()) return true;
    if (!it->is_string()) {
      SetError(error, std::string("backend setting \"") + name + "\": expected text");
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  if (!readText(kBackendUrlSetting, next.baseUrl) || !readText(kDigestSaltSetting, next.digestSalt)) return false;
  if (auto it = settingsObject.find(kStoreVersionSetting); it != settingsObject.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      SetError(error, std::string("backend setting \"") + kStoreVersionSetting + "\": expected true or false");
      return false;
    }
    next.storeVersion = it->get<bool>();
  }
  settings = std::move(next);
  return true;
}

bool ApplyBackendSettingsFile(const std::string& path, BackendSettings& settings, std::string* error) {
  std::optional<std::string> text = engine::ReadWholeFile(path);
  if (!text) {
    SetError(error, "cannot read settings file " + path);
    return false;
  }
  std::string parseError;
  std::optional<engine::Json> json = engine::ParseJson(*text, &parseError);
  if (!json) {
    SetError(error, "settings file " + path + " is not valid JSON");
    return false;
  }
  return ApplyBackendSettings(*json, settings, error);
}

void ApplyBackendEnvironment(BackendSettings& settings) {
  // An empty variable is treated like an unset one, so it cannot wipe a salt that a file supplied.
  if (const char* salt = std::getenv(kDigestSaltEnvironment); salt != nullptr && *salt != '\0') {
    settings.digestSalt = salt;
  }
}

std::string DefaultBackendSettingsPath() {
  if (const char* env = std::getenv("KORVEL_SERVER_DEFAULTS"); env != nullptr && *env != '\0') return env;
  return KORVEL_SERVER_DEFAULTS_FILE;
}

bool LoadBackendSettings(const std::string& settingsFile, BackendSettings& settings, std::string* error) {
  BackendSettings next = settings;
  const std::string defaults = DefaultBackendSettingsPath();
  // An empty path skips its layer; a named file that cannot be read or parsed fails the whole
  // load.
  if (!defaults.empty() && !ApplyBackendSettingsFile(defaults, next, error)) return false;
  if (!settingsFile.empty() && !ApplyBackendSettingsFile(settingsFile, next, error)) return false;
  ApplyBackendEnvironment(next);
  settings = std::move(next);
  return true;
}

const BackendSettings& CurrentBackendSettings() { return Installed(); }

void SetBackendSettings(BackendSettings settings) {
  while (!settings.baseUrl.empty() && settings.baseUrl.back() == '/') settings.baseUrl.pop_back();
  Installed() = std::move(settings);
}

}  // namespace korvel
