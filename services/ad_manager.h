// AdManager: the game's rewarded-video service on the platform's ad network. It tells whether a
// video is ready, shows one on request, pauses the periodic save while a video is open, and hands
// the reward to the requester once the network reports it.
//
// A component on the central object. Events of the network may arrive as opened, rewarded, closed
// or opened, closed, rewarded; each only changes the flags below. A requester hears only of a
// rewarded video: a video closed early or one that failed to show never calls back, and the next
// ServeVideo replaces the stored callback. Saving resumes on close and on a failed show.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/platform/rewarded_video.h"

namespace korvel {

class AdManager : public engine::Component {
 public:
  using AfterShow = std::function<void(bool completed, const std::string& advertiser)>;

  bool IsAdAvailable() const { return IsAdAvailable_; }
  // True from the network's opened event until the video closes, is rewarded or fails to show.
  bool AdIsShowing() const { return AdIsShowing_; }
  // Stores the callback and asks the network for a video (its default placement for none); then
  // raises OnRewardedVideoStarted. With the network switched off only the callback is stored.
  void ServeVideo(AfterShow callback, std::optional<std::string> placementName = std::nullopt);

  engine::Event<> OnRewardedVideoStarted;

  // Scene setting: when off, nothing is subscribed, shown or reported.
  bool adNetworkEnabled = true;

  bool HasStoredCallback() const { return static_cast<bool>(afterShowCallback); }
  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnOpened();
  void OnClosed();
  void OnRewarded(const engine::AdPlacement& placement);
  void OnShowFailed(const engine::AdError& error);
  void AdCompleted(bool completed, const std::string& advertiser);
  engine::Routine AfterShowRoutine(AfterShow callback, bool completed, std::string advertiser);

  bool IsAdAvailable_ = false;
  bool AdIsShowing_ = false;
  AfterShow afterShowCallback;
  engine::SubscriptionBag subscriptions_;
};

}  // namespace korvel
