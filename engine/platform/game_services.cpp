/*
 * Simulates a sign-in service whose player and achievements are loaded from a JSON record at
 * construction and written back when they change. SignIn only marks a request; the next Update
 * settles it and raises the event. Tokens and the public key are given out only while signed in,
 * and the key pair behind them is loaded or made at the first such request.
 */
#include "engine/platform/game_services.h"

#include "engine/core/log.h"
#include "engine/platform/crypto.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/identity_token.h"
#include "engine/platform/settings_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
// A member of the wrong type in a hand-edited record reads as empty instead of throwing.
std::string StringMember(const nlohmann::ordered_json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

constexpr std::string_view kPrivateKeyName = "IdentityPrivateKey";

int64_t SystemUnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

LocalGameServices::LocalGameServices(IDataFolder& folder, Options options, std::function<int64_t()> unixNow)
    : folder_(folder), options_(std::move(options)), unixNow_(unixNow ? std::move(unixNow) : SystemUnixNow) {
  // An empty root means a folder kept in memory, so the key stays in memory as well.
  if (folder_.Root().empty())
    keys_ = std::make_unique<MemorySecureStorage>();
  else
    keys_ = std::make_unique<FileSecureStorage>(folder_.Root() / options_.keyFile);
  if (auto text = folder_.ReadText(options_.recordFile)) {
    // With exceptions turned off, bad JSON yields a discarded value, which fails the is_object
    // test and takes the error branch.
    auto j = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (j.is_object()) {
      player_.id = StringMember(j, "PlayerId");
      player_.name = StringMember(j, "PlayerName");
      if (auto it = j.find("Achievements"); it != j.end() && it->is_array()) {
        for (const auto& a : *it) {
          if (a.is_string()) achievements_.push_back(a.get<std::string>());
        }
      }
    } else {
      Log::Error("Game services record unreadable; a new local player is made");
    }
  }
  // The local player keeps its id across runs, as a store account would.
  if (player_.id.empty()) {
    player_.id = "local_" + RandomHex(8);
    if (player_.name.empty()) player_.name = options_.playerName;
    Store();
  }
  // Covers a record that has an id but no name; this name reaches the file only with the next
  // Store().
  if (player_.name.empty()) player_.name = options_.playerName;
}

// Defined here because unique_ptr needs the complete ISecureStorage type to delete it, and the
// header only declares it.
LocalGameServices::~LocalGameServices() = default;

bool LocalGameServices::EnsureKey() {
  if (!privateKey_.empty()) return true;
  if (auto stored = keys_->Get(kPrivateKeyName)) {
    // Only the private key is stored. Deriving the public half from it also tests whether the
    // stored text is usable.
    if (auto pub = IdentityPublicKeyOf(*stored)) {
      privateKey_ = *stored;
      publicKey_ = std::move(*pub);
      return true;
    }
    Log::Error("Game services key unreadable; a new one is made");
  }
  auto pair = MakeIdentityKeyPair();
  if (!pair) {
    Log::Error("Game services key could not be made");
    return false;
  }
  // A key that cannot be kept would change every run and lock the player out of its link.
  if (!keys_->Set(kPrivateKeyName, pair->privateKey)) {
    Log::Error("Game services key could not be stored");
    return false;
  }
  // The members are set only once the key is stored, so a non-empty privateKey_ means both halves
  // are ready.
  privateKey_ = std::move(pair->privateKey);
  publicKey_ = std::move(pair->publicKey);
  return true;
}

void LocalGameServices::Store() {
  nlohmann::ordered_json j;
  j["PlayerId"] = player_.id;
  j["PlayerName"] = player_.name;
  j["Achievements"] = achievements_;
  // The replace handler substitutes invalid UTF-8 in a name or id, where dump() would otherwise
  // throw.
  folder_.WriteText(options_.recordFile, j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void LocalGameServices::SignIn() {
  initialized_ = true;
  signInPending_ = true;
}

// Also drops a sign-in still waiting for Update, so neither event is raised for it.
void LocalGameServices::SignOut() {
  signedIn_ = false;
  signInPending_ = false;
}

std::optional<GameServicesPlayer> LocalGameServices::LocalPlayer() const {
  if (!signedIn_) return std::nullopt;
  return player_;
}

void LocalGameServices::UnlockAchievement(std::string_view achievementId) {
  if (!signedIn_ || achievementId.empty()) return;
  // A repeated unlock changes nothing and skips the file write.
  if (std::find(achievements_.begin(), achievements_.end(), achievementId) != achievements_.end()) return;
  achievements_.emplace_back(achievementId);
  Store();
}

std::string LocalGameServices::IdentityToken() {
  if (!signedIn_ || !EnsureKey()) return {};
  // With the clock at 1000 and the default lifetime of 3600, the token expires at 4600.
  return IssueSignedIdentityToken(player_.id, unixNow_() + options_.tokenLifetimeSeconds, privateKey_);
}

std::string LocalGameServices::IdentityKey() {
  if (!signedIn_ || !EnsureKey()) return {};
  return publicKey_;
}

void LocalGameServices::Update() {
  if (!signInPending_) return;
  // Cleared before the events are raised, so a handler that calls SignIn again has its request
  // kept for the next Update.
  signInPending_ = false;
  if (failNext_) {
    // The reason is moved out and the option reset first, so one setting fails one sign-in and a
    // handler may set another.
    std::string reason = std::move(*failNext_);
    failNext_.reset();
    signedIn_ = false;
    OnSignInFailed.Raise(reason);
    return;
  }
  signedIn_ = true;
  OnSignInSucceeded.Raise();
}

}  // namespace engine
