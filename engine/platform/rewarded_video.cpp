/*
 * Simulates a video ad network as a small state machine: Init() starts a warm-up, then a video is
 * ready, opens, plays and leads to the next warm-up. Calls only record what was asked, while
 * Update() makes the timed moves and raises the events. Phases are measured on a clock that stands
 * still while the app is paused.
 */
#include "engine/platform/rewarded_video.h"

#include "engine/core/log.h"

#include <chrono>

namespace engine {

namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

LocalRewardedVideoNetwork::LocalRewardedVideoNetwork(std::function<double()> clock, Options options)
    : clock_(clock ? std::move(clock) : SteadySeconds), options_(std::move(options)) {
  lastClock_ = clock_();
}

LocalRewardedVideoNetwork::LocalRewardedVideoNetwork(std::function<double()> clock)
    : LocalRewardedVideoNetwork(std::move(clock), Options{}) {}

void LocalRewardedVideoNetwork::ValidateIntegration() {
  Log::Info(std::string("Rewarded video network (local): ") + (initialized_ ? "initialized" : "not initialized") +
            ", consent " + (consent_ ? (*consent_ ? "given" : "refused") : "not set"));
}

void LocalRewardedVideoNetwork::Init(std::string_view appKey) {
  if (initialized_) return;
  if (appKey.empty()) {
    Log::Error("Rewarded video network: init without an application key");
    return;
  }
  appKey_ = std::string(appKey);
  initialized_ = true;
  // Brings the active time up to date first, so the warm-up does not count time from before this
  // call.
  Advance();
  phase_ = Phase::WarmingUp;
  phaseStart_ = activeTime_;
}

void LocalRewardedVideoNetwork::ShowRewardedVideo(std::optional<std::string> placement) {
  Advance();
  if (phase_ != Phase::Ready || failNext_) {
    // A planned failure wins over the other reasons and is used up, even if no video was ready
    // anyway.
    std::string reason = failNext_ ? *failNext_ : (showing() ? "A video is already showing" : "No ads to show");
    failNext_.reset();
    pendingFailures_.push_back({509, std::move(reason)});
    return;
  }
  placement_ = placement && !placement->empty() ? *placement : options_.defaultPlacement;
  shown_.push_back(placement_);
  phase_ = Phase::Opening;
  phaseStart_ = activeTime_;
}

void LocalRewardedVideoNetwork::OnApplicationPause(bool paused) {
  // Time up to now is counted under the old state before the flag changes.
  Advance();
  paused_ = paused;
}

void LocalRewardedVideoNetwork::FailNextShow(std::string reason) { failNext_ = std::move(reason); }

void LocalRewardedVideoNetwork::CloseEarly() {
  if (phase_ == Phase::Playing || phase_ == Phase::Opening) closeEarly_ = true;
}

void LocalRewardedVideoNetwork::Advance() {
  double now = clock_();
  // A clock that jumps back adds nothing, and counting resumes from its new value.
  if (!paused_ && now > lastClock_) activeTime_ += now - lastClock_;
  lastClock_ = now;
}

void LocalRewardedVideoNetwork::SetAvailable(bool available) {
  if (available_ == available) return;
  available_ = available;
  OnAvailabilityChanged.Raise(available);
}

void LocalRewardedVideoNetwork::Update() {
  Advance();
  // State changes happen before each raise, so handlers may call back in.
  std::vector<AdError> failures;
  failures.swap(pendingFailures_);
  for (const auto& f : failures) OnShowFailed.Raise(f);

  if (phase_ == Phase::WarmingUp && activeTime_ - phaseStart_ >= options_.warmUpSeconds) {
    phase_ = Phase::Ready;
    SetAvailable(true);
  }
  // Playing time starts here, not at the show call. With 5 video seconds, a video opened at active
  // time 10 ends at the first Update() from 15 on.
  if (phase_ == Phase::Opening) {
    phase_ = Phase::Playing;
    phaseStart_ = activeTime_;
    OnOpened.Raise();
    SetAvailable(false);
  }
  // Not an else branch: a video closed while still opening raises opened and closed in the same
  // Update().
  if (phase_ == Phase::Playing && (closeEarly_ || activeTime_ - phaseStart_ >= options_.videoSeconds)) {
    const bool rewarded = !closeEarly_;
    closeEarly_ = false;
    // Set before the events, so a show requested by a handler is queued as a failure for the next
    // Update().
    phase_ = Phase::WarmingUp;
    phaseStart_ = activeTime_;
    AdPlacement placement{placement_, options_.rewardName, options_.rewardAmount};
    if (!rewarded) {
      OnClosed.Raise();
    } else if (options_.rewardBeforeClose) {
      OnRewarded.Raise(placement);
      OnClosed.Raise();
    } else {
      OnClosed.Raise();
      OnRewarded.Raise(placement);
    }
  }
}

}  // namespace engine
