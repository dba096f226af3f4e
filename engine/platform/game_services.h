#pragma once
// Mobile game services: sign-in, the local player, achievements and a signed identity
// token the backend can check (see identity_token.h). The local implementation keeps
// its player and unlocked achievements in the data folder and signs tokens with a key pair
// of its own, made once with the CSPRNG and kept in a file only the user can read; the
// backend learns the public half when the id is linked. Sign-in results are raised from
// Update(), on the main thread.

#include "engine/core/event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class IDataFolder;
class ISecureStorage;

struct GameServicesPlayer {
  std::string id;
  std::string name;
};

class IGameServices {
 public:
  virtual ~IGameServices() = default;
  // Starts the services runtime; signing in does it too when needed.
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  // Starts a sign-in; OnSignInSucceeded or OnSignInFailed follows.
  virtual void SignIn() = 0;
  virtual void SignOut() = 0;
  virtual bool signedIn() const = 0;
  // The signed-in player, or nullopt.
  virtual std::optional<GameServicesPlayer> LocalPlayer() const = 0;
  // Ignored while nobody is signed in.
  virtual void UnlockAchievement(std::string_view achievementId) = 0;
  // A token naming the signed-in player, for the backend; "" when nobody is signed in.
  virtual std::string IdentityToken() = 0;
  // The public key IdentityToken() verifies with; "" when nobody is signed in. Not a secret.
  virtual std::string IdentityKey() = 0;
  virtual void Update() {}

  Event<> OnSignInSucceeded;                 // LocalPlayer() is set when it is raised
  Event<const std::string&> OnSignInFailed;  // the reason
};

class LocalGameServices final : public IGameServices {
 public:
  struct Options {
    int64_t tokenLifetimeSeconds = 3600;
    std::string playerName = "Player";
    std::string recordFile = "game_services.json";
    // Holds the signing key, mode 0600, beside the record (a folder in memory keeps it in memory).
    std::string keyFile = "game_services_key.json";
  };

  // unixNow: seconds since 1970 (UTC), for the token's expiry.
  LocalGameServices(IDataFolder& folder, Options options, std::function<int64_t()> unixNow = {});
  ~LocalGameServices() override;

  void Initialize() override { initialized_ = true; }
  bool initialized() const override { return initialized_; }
  void SignIn() override;
  void SignOut() override;
  bool signedIn() const override { return signedIn_; }
  std::optional<GameServicesPlayer> LocalPlayer() const override;
  void UnlockAchievement(std::string_view achievementId) override;
  std::string IdentityToken() override;
  std::string IdentityKey() override;
  void Update() override;

  // Simulation control: the next sign-in fails with this reason.
  void FailNextSignIn(std::string reason) { failNext_ = std::move(reason); }
  const std::vector<std::string>& unlockedAchievements() const { return achievements_; }
  const GameServicesPlayer& player() const { return player_; }

 private:
  void Store();
  // Loads the signing key, making and keeping one the first time; false when none is usable.
  bool EnsureKey();

  IDataFolder& folder_;
  Options options_;
  std::function<int64_t()> unixNow_;
  GameServicesPlayer player_;
  std::vector<std::string> achievements_;
  bool initialized_ = false;
  bool signedIn_ = false;
  bool signInPending_ = false;
  std::optional<std::string> failNext_;
  std::unique_ptr<ISecureStorage> keys_;
  std::string privateKey_, publicKey_;
};

// Fake for tests: the test decides the player and raises the events itself.
class FakeGameServices final : public IGameServices {
 public:
  void Initialize() override { isInitialized = true; }
  bool initialized() const override { return isInitialized; }
  void SignIn() override { ++signInCalls; }
  void SignOut() override { ++signOutCalls, player.reset(); }
  bool signedIn() const override { return player.has_value(); }
  std::optional<GameServicesPlayer> LocalPlayer() const override { return player; }
  void UnlockAchievement(std::string_view id) override { unlocked.emplace_back(id); }
  std::string IdentityToken() override { return player ? token : std::string(); }
  std::string IdentityKey() override { return player ? key : std::string(); }

  bool isInitialized = false;
  std::optional<GameServicesPlayer> player;
  std::string token = "fake-token";
  std::string key = "fake-key";
  int signInCalls = 0;
  int signOutCalls = 0;
  std::vector<std::string> unlocked;
};

}  // namespace engine
