/*
 * Reads and writes the credentials entry through the platform's secure storage, looked up afresh
 * on each call. Without such a store, reading gives none and storing fails with an error line.
 */
#include "backend/stored_credentials.h"

#include "backend/network_manager.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace korvel {

std::optional<std::string> StoredCredentials::Get() {
  engine::ISecureStorage* secure = engine::GetPlatform().secureStorage;
  if (secure == nullptr) return std::nullopt;
  std::optional<std::string> value = secure->Get(NetworkManager::kCredentialsKey);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool StoredCredentials::Store(const std::string& credentials) {
  engine::ISecureStorage* secure = engine::GetPlatform().secureStorage;
  const bool stored = secure != nullptr && secure->Set(NetworkManager::kCredentialsKey, credentials);
  if (engine::ISettingsStore* settings = engine::GetPlatform().settings) settings->Save();
  if (!stored) engine::Log::Error("The account credentials could not be stored");
  return stored;
}

bool StoredCredentials::StoreReplacingRefused(const std::string& credentials) {
  engine::ISecureStorage* secure = engine::GetPlatform().secureStorage;
  std::optional<std::string> old = Get();
  // The old pair has to be copied before Store overwrites it. Equal credentials are not copied, so
  // an earlier refused pair stays. A failed copy is logged but does not stop the new pair from
  // being stored.
  if (secure != nullptr && old && *old != credentials && !secure->Set(kRefusedKey, *old)) {
    engine::Log::Error("The refused account credentials could not be kept aside");
  }
  return Store(credentials);
}

}  // namespace korvel
