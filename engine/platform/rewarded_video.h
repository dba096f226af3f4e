#pragma once
// Rewarded-video ad network. The local network simulates one: after init and a warm-up
// a video is available; a shown video "plays" for a set time on the clock it is given,
// then rewards and closes. Events are raised only from Update(), on the main thread.

#include "engine/core/event.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AdPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
};

struct AdError {
  int code = 0;
  std::string description;
};

class IRewardedVideoNetwork {
 public:
  virtual ~IRewardedVideoNetwork() = default;

  // Checks the integration and logs what it finds; nothing else.
  virtual void ValidateIntegration() = 0;
  virtual void SetConsent(bool consent) = 0;
  // Starts the rewarded-video unit with the network's application key.
  virtual void Init(std::string_view appKey) = 0;
  virtual bool IsRewardedVideoAvailable() const = 0;
  // Shows a video for the placement (the default placement when none is named).
  virtual void ShowRewardedVideo(std::optional<std::string> placement = std::nullopt) = 0;
  // The app went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool paused) = 0;
  // Per frame: advances the network and raises its events.
  virtual void Update() {}

  Event<> OnOpened;
  Event<> OnClosed;
  Event<bool> OnAvailabilityChanged;
  Event<const AdPlacement&> OnRewarded;
  Event<const AdError&> OnShowFailed;
};

class LocalRewardedVideoNetwork final : public IRewardedVideoNetwork {
 public:
  struct Options {
    double warmUpSeconds = 3;       // from Init, and again after each video, until available
    double videoSeconds = 5;        // how long a video plays
    bool rewardBeforeClose = true;  // order of the last two events of a full video
    std::string defaultPlacement = "DefaultRewardedVideo";
    std::string rewardName = "Reward";
    int rewardAmount = 1;
  };

  // clock: seconds of game or real time, as the owner chooses (real time when empty).
  // Time counts only while the app is not paused.
  LocalRewardedVideoNetwork(std::function<double()> clock, Options options);
  explicit LocalRewardedVideoNetwork(std::function<double()> clock);

  void ValidateIntegration() override;
  void SetConsent(bool consent) override { consent_ = consent; }
  void Init(std::string_view appKey) override;
  bool IsRewardedVideoAvailable() const override { return available_; }
  void ShowRewardedVideo(std::optional<std::string> placement = std::nullopt) override;
  void OnApplicationPause(bool paused) override;
  void Update() override;

  // Simulation controls for tests and the debug panel.
  void FailNextShow(std::string reason);  // the next show fails instead of playing
  void CloseEarly();                      // the viewer closes the playing video: no reward

  std::optional<bool> consent() const { return consent_; }
  const std::string& appKey() const { return appKey_; }
  bool initialized() const { return initialized_; }
  bool showing() const { return phase_ == Phase::Playing || phase_ == Phase::Opening; }
  const std::vector<std::string>& shownPlacements() const { return shown_; }

 private:
  enum class Phase { Idle, WarmingUp, Ready, Opening, Playing };
  void Advance();
  void SetAvailable(bool available);

  std::function<double()> clock_;
  Options options_;
  std::optional<bool> consent_;
  std::string appKey_;
  bool initialized_ = false;
  bool paused_ = false;
  bool available_ = false;
  Phase phase_ = Phase::Idle;
  double lastClock_ = 0;
  double activeTime_ = 0;  // clock time counted while not paused
  double phaseStart_ = 0;  // activeTime_ when the phase began
  std::string placement_;
  std::optional<std::string> failNext_;
  std::vector<AdError> pendingFailures_;
  bool closeEarly_ = false;
  std::vector<std::string> shown_;
};

// Fake for tests: records what was asked; the test raises the events itself.
class FakeRewardedVideoNetwork final : public IRewardedVideoNetwork {
 public:
  void ValidateIntegration() override { ++validations; }
  void SetConsent(bool c) override { consent = c; }
  void Init(std::string_view key) override { appKeys.emplace_back(key); }
  bool IsRewardedVideoAvailable() const override { return available; }
  void ShowRewardedVideo(std::optional<std::string> placement = std::nullopt) override {
    shows.push_back(std::move(placement));
  }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }

  bool available = false;
  int validations = 0;
  std::optional<bool> consent;
  std::vector<std::string> appKeys;
  std::vector<std::optional<std::string>> shows;
  std::vector<bool> pauses;
};

}  // namespace engine
