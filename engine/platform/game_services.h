#pragma once
// Mobile game services: sign-in, the local player, achievements and a signed identity
// token the backend can check (see identity_token.h). The local implementation keeps
// its player and unlocked achievements in the data folder. Sign-in results are raised
// from Update(), on the main thread.

#include "engine/core/event.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class IDataFolder;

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
  virtual void Update() {}

  Event<> OnSignInSucceeded;                 // LocalPlayer() is set when it is raised
  Event<const std::string&> OnSignInFailed;  // the reason
};

class LocalGameServices final : public IGameServices {
 public:
  struct Options {
    // HMAC key shared with the backend; without one no token is issued.
    std::string tokenKey;
    int64_t tokenLifetimeSeconds = 3600;
    std::string playerName = "Player";
    std::string recordFile = "game_services.json";
  };

  // unixNow: seconds since 1970 (UTC), for the token's expiry.
  LocalGameServices(IDataFolder& folder, Options options, std::function<int64_t()> unixNow = {});

  void Initialize() override { initialized_ = true; }
  bool initialized() const override { return initialized_; }
  void SignIn() override;
  void SignOut() override;
  bool signedIn() const override { return signedIn_; }
  std::optional<GameServicesPlayer> LocalPlayer() const override;
  void UnlockAchievement(std::string_view achievementId) override;
  std::string IdentityToken() override;
  void Update() override;

  // Simulation control: the next sign-in fails with this reason.
  void FailNextSignIn(std::string reason) { failNext_ = std::move(reason); }
  const std::vector<std::string>& unlockedAchievements() const { return achievements_; }
  const GameServicesPlayer& player() const { return player_; }

 private:
  void Store();

  IDataFolder& folder_;
  Options options_;
  std::function<int64_t()> unixNow_;
  GameServicesPlayer player_;
  std::vector<std::string> achievements_;
  bool initialized_ = false;
  bool signedIn_ = false;
  bool signInPending_ = false;
  std::optional<std::string> failNext_;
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

  bool isInitialized = false;
  std::optional<GameServicesPlayer> player;
  std::string token = "fake-token";
  int signInCalls = 0;
  int signOutCalls = 0;
  std::vector<std::string> unlocked;
};

}  // namespace engine
