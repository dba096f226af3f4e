/*
 * Drives a rewarded video from request to reward. ServeVideo stores the requester's callback and
 * asks the network to show; the network's events then update the flags, pause or resume saving
 * through the central system, and a reward takes the stored callback out and runs it in a routine.
 * There is one callback slot, so one request is pending at a time.
 */
#include "services/ad_manager.h"

#include <utility>

#include "core/game_context.h"
#include "engine/core/log.h"
#include "engine/data/fields.h"
#include "engine/platform/platform.h"

namespace korvel {

namespace {

using engine::Log;

engine::IRewardedVideoNetwork* Network() { return engine::GetPlatform().ads; }

void PauseSaving() {
  if (ICentralSystem* central = Game().system) central->PauseSaving();
}

void ResumeSaving() {
  if (ICentralSystem* central = Game().system) central->ResumeSaving();
}

}  // namespace

void AdManager::describe(engine::Fields& f) { f("adNetworkEnabled", adNetworkEnabled); }

void AdManager::Start() {
  engine::IRewardedVideoNetwork* network = Network();
  if (!adNetworkEnabled || network == nullptr) return;
  subscriptions_ += network->OnOpened.Subscribe([this] { OnOpened(); });
  subscriptions_ += network->OnClosed.Subscribe([this] { OnClosed(); });
  subscriptions_ += network->OnAvailabilityChanged.Subscribe([this](bool available) { IsAdAvailable_ = available; });
  subscriptions_ += network->OnRewarded.Subscribe([this](const engine::AdPlacement& p) { OnRewarded(p); });
  subscriptions_ += network->OnShowFailed.Subscribe([this](const engine::AdError& e) { OnShowFailed(e); });
  // Read once by hand, because the event only reports changes and the network may have been ready
  // before this subscription.
  IsAdAvailable_ = network->IsRewardedVideoAvailable();
}

void AdManager::OnDestroy() { subscriptions_.Clear(); }

void AdManager::ServeVideo(AfterShow callback, std::optional<std::string> placementName) {
  // Stored before the show call, so a reward reported from inside that call already finds it.
  afterShowCallback = std::move(callback);
  engine::IRewardedVideoNetwork* network = Network();
  if (!adNetworkEnabled || network == nullptr) return;
  network->ShowRewardedVideo(std::move(placementName));
  OnRewardedVideoStarted.Raise();
}

void AdManager::OnOpened() {
  AdIsShowing_ = true;
  PauseSaving();
}

void AdManager::OnClosed() {
  Log::Info("Rewarded Video Closed");
  ResumeSaving();
  AdIsShowing_ = false;
}

void AdManager::OnRewarded(const engine::AdPlacement& placement) {
  // Saving is left paused here: a reward can arrive while the video is still open, and the close
  // event resumes it.
  AdIsShowing_ = false;
  AdCompleted(true, placement.name);
}

void AdManager::OnShowFailed(const engine::AdError& error) {
  Log::Warn("Rewarded video could not be shown: " + error.description);
  AdIsShowing_ = false;
  // The open event may have paused saving already; a video that never plays must not keep it
  // paused for the rest of the run.
  ResumeSaving();
}

void AdManager::AdCompleted(bool completed, const std::string& advertiser) {
  Log::Info(std::string("Ad completed! was skipped: ") + (completed ? "False" : "True") + " Advertiser: " + advertiser);
  AdIsShowing_ = false;
  if (!afterShowCallback) return;
  // Taken out before it runs, so a requester that asks for the next video from inside its
  // callback keeps that request.
  AfterShow callback = std::move(afterShowCallback);
  // A moved-from std::function has an unspecified state; the explicit null makes the empty test
  // above reliable for the next reward.
  afterShowCallback = nullptr;
  StartRoutine(AfterShowRoutine(std::move(callback), completed, advertiser));
}

engine::Routine AdManager::AfterShowRoutine(AfterShow callback, bool completed, std::string advertiser) {
  // Popups close first, so one that the callback opens stays up.
  if (IPopupManager* popups = Game().Popups()) popups->CloseAll(false);
  callback(completed, advertiser);
  co_await engine::NextFrame{};
}

}  // namespace korvel
