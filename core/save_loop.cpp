/*
 * Uploads the savegame periodically and when the app is left. WriteSavegame calls DoSendSavegame,
 * whose attempt ends in a reply or a time-out; both lead to SaveCallback or OnSavingFailed, which
 * reset or raise the error count and decide between a quick retry and the popup. The leave
 * handlers bypass this cycle and send through SaveOnQuit, with SavingFromLeaveInProgress keeping
 * pause, focus loss and quit from each sending their own upload.
 */
#include "core/save_loop.h"

#include "backend/backend_client.h"
#include "backend/network_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/platform/app_events.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/device_info.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform.h"
#include "engine/platform/rewarded_video.h"
#include "services/ad_manager.h"

namespace korvel {

namespace {

constexpr float kQuickRetrySeconds = 1.0f;
constexpr int kFailuresBeforePopup = 3;
constexpr double kLeaveTimeWaitSeconds = 0.05;

// Whether NetworkManager::Save would send anything now.
bool CanUpload() {
  NetworkManager* network = NetworkManager::Instance();
  // The isPlanetLoaded hook is tested before it is called, as it may not be set.
  return network != nullptr && network->GetLoginResponse() != nullptr && NetworkManager::services.isPlanetLoaded &&
         NetworkManager::services.isPlanetLoaded();
}

// The leave handlers ask this so that a pause or focus loss during an ad does not count as
// leaving.
bool AdIsShowing(const KorvelSystem& system) {
  AdManager* ads = system.gameObject() != nullptr ? system.GetComponent<AdManager>() : nullptr;
  return ads != nullptr && ads->AdIsShowing();
}

DelayedEventHandler* Queue(const KorvelSystem& system) { return system.GetComponent<DelayedEventHandler>(); }

}  // namespace

// The frequency is read anew each round, so a change takes effect from the next wait. Disabled
// saving skips the upload but keeps the loop alive.
engine::Routine SaveLoop::WriteSavegame() {
  while (true) {
    co_await engine::Seconds{SaveToBackendFrequency};
    if (SavingEnabled) DoSendSavegame();
  }
}

void SaveLoop::DoSendSavegame() {
  // Restarted before the early returns below, because the popup is given this countdown even when
  // nothing is sent.
  saveAgainTimer = SaveToBackendFrequency;
  // At most one upload of the loop in flight: while an attempt waits for its reply or time-out,
  // a further attempt would only queue behind it and orphan its time-out.
  DelayedEventHandler* queue = Queue(system_);
  if (!saveTimeoutHandle_.empty()) {
    if (queue != nullptr && queue->queue().Contains(saveTimeoutHandle_)) {
      engine::Log::Info("Upload still under way, this save waits for its answer");
      return;
    }
    // The queue was emptied (a planet change): that attempt is given up, not waited for forever.
    saveTimeoutHandle_.clear();
  }
  if (!CanUpload()) {
    // Nothing would be sent and no reply would ever come: count it now instead of waiting out
    // the time-out.
    engine::Log::Error("Save not sent: no planet loaded or no login yet");
    // This cannot recurse: the retry goes through the event queue and runs a second later.
    OnSavingFailed();
    return;
  }
  const uint64_t attempt = ++saveAttempt_;
  // The loop belongs to the system, so both callbacks must check this reference before touching
  // any member through this.
  engine::Ref<KorvelSystem> self(&system_);
  NetworkManager::Instance()->Save(
      [self, this, attempt](ResponseObject& response) {
        KorvelSystem* system = self.get();
        if (system == nullptr) return;
        // Matches only while this attempt is the newest and its time-out is still pending. Suppose
        // attempt 4 times out after 20 seconds: the handle is cleared and the failure counted. A
        // late 500 for it is then dropped rather than counted twice, while a late 200 still resets
        // the count.
        if (attempt == saveAttempt_ && !saveTimeoutHandle_.empty()) {
          if (DelayedEventHandler* q = Queue(*system)) q->CancelHandler(saveTimeoutHandle_);
          saveTimeoutHandle_.clear();
          SaveCallback(response);
        } else if (response.StatusCode == 200) {
          // The time-out of this attempt already counted it; a late success still means the
          // backend is reachable again.
          SaveCallback(response);
        }
      },
      SaveErrorCount);
  if (queue != nullptr) {
    saveTimeoutHandle_ = queue->EnqueueEntry(static_cast<float>(saveTimeout_), [self, this, attempt] {
      if (self.get() == nullptr || attempt != saveAttempt_) return;
      saveTimeoutHandle_.clear();
      engine::Log::Error("Save timed out");
      OnSavingFailed();
    });
  }
}

void SaveLoop::SaveCallback(ResponseObject& response) {
  lastUploadStatus_ = response.StatusCode;
  // Any status other than 200 is a failure. Success sets the count to zero, so only failures in a
  // row add up to the popup.
  if (response.StatusCode != 200) {
    OnSavingFailed();
    return;
  }
  if (IPopupManager* popups = system_.Popups.get()) popups->HandleNoInternetPopup(false, saveAgainTimer);
  SaveErrorCount = 0;
}

void SaveLoop::OnSavingFailed() {
  ++SaveErrorCount;
  engine::Log::Error("Saving failed! Trying again! Error count: " + std::to_string(SaveErrorCount));
  // Failures one and two each queue a retry after a second. From the third on the popup is shown
  // and no quick retry is queued, which leaves further attempts to the periodic loop.
  if (SaveErrorCount >= kFailuresBeforePopup) {
    if (IPopupManager* popups = system_.Popups.get()) popups->HandleNoInternetPopup(true, saveAgainTimer);
    return;
  }
  if (DelayedEventHandler* queue = Queue(system_)) {
    engine::Ref<KorvelSystem> self(&system_);
    queue->EnqueueEntry(kQuickRetrySeconds, [self, this] {
      if (self.get() != nullptr) DoSendSavegame();
    });
  }
}

// Resuming clears the leave flag, so the next pause can upload again, and then checks for offline
// production. Pausing notes the time of leaving even when no upload follows.
void SaveLoop::HandleApplicationPause(bool pause) {
  if (engine::IRewardedVideoNetwork* ads = engine::GetPlatform().ads) ads->OnApplicationPause(pause);
  if (!pause) {
    SavingEnabled = true;
    SavingFromLeaveInProgress = false;
    engine::Log::Milestone("init from pause");
    system_.CheckForOfflineProduction();
    return;
  }
  system_.offline_.NoteLeft(NetworkManager::GetNow());
  if (NetworkManager::Instance() != nullptr && !SavingFromLeaveInProgress && !SkipSaveOnExit && !AdIsShowing(system_)) {
    SaveOnQuit(false);
  }
  // Stops only the periodic uploads; SaveOnQuit does not look at this flag.
  SavingEnabled = false;
}

void SaveLoop::HandleApplicationFocus(bool focus) {
  if (focus) {
    SavingFromLeaveInProgress = false;
    SavingEnabled = true;
    return;
  }
  SavingEnabled = false;
  system_.offline_.NoteLeft(NetworkManager::GetNow());
  // Pause and focus loss can both arrive for one departure. The first to upload sets
  // SavingFromLeaveInProgress, and the second then sends nothing.
  if (NetworkManager::Instance() != nullptr && !SavingFromLeaveInProgress && !SkipSaveOnExit && !AdIsShowing(system_)) {
    SaveOnQuit(false);
  }
}

// True lets the quit go ahead. False holds it until the upload is answered; the reply requests the
// quit again, and this second request passes because SavingFromLeaveInProgress is now set.
bool SaveLoop::ApplicationWantsToQuit() {
  if (SavingFromLeaveInProgress || SkipSaveOnExit || NetworkManager::Instance() == nullptr) return true;
  // Nothing could be sent (no planet, no login): holding the quit back would wait for a reply
  // that never comes.
  if (!CanUpload()) return true;
  SaveOnQuit(true);
  return false;
}

void SaveLoop::HandleApplicationQuit() {
  if (!SavingFromLeaveInProgress && !SkipSaveOnExit && NetworkManager::Instance() != nullptr) {
    engine::Log::Info("Trying to send savegame now from application quit");
    SaveOnQuit(false);
  }
}

void SaveLoop::SaveOnQuit(bool quitOnCallback) {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) return;
  if (system_._allowCheating && system_.gameObject() != nullptr) {
    const IDeviceLog* log = nullptr;
    // The log is found by its interface rather than by a component type; the pointer ends up null
    // if no component implements it.
    for (engine::Component* c : system_.gameObject()->components()) {
      if ((log = dynamic_cast<const IDeviceLog*>(c)) != nullptr) break;
    }
    if (log != nullptr && log->HasExceptions()) {
      engine::DeviceInfo info;
      if (engine::IDeviceInfo* device = engine::GetPlatform().device) info = device->info();
      std::string report = "**** proc count: " + std::to_string(info.processorCount) + " at " +
                           std::to_string(info.processorFrequencyMHz) +
                           " MHz vid mem: " + std::to_string(info.graphicsMemoryMB) +
                           " system mem: " + std::to_string(info.systemMemoryMB) +
                           " resoultion: " + engine::ScreenResolutionText(info) + " ****";
      for (const std::string& e : log->GetErrors()) report += std::string(37, '=') + "\n" + e + "\n";
      network->DebugSendErrorLog(report);
    }
  }
  // Reset before sending, so LeaveUploadAnswered speaks of this upload and not an earlier one.
  leaveUploadAnswered_ = false;
  engine::Ref<KorvelSystem> self(&system_);
  network->Save(
      [self, this, quitOnCallback](ResponseObject& response) {
        engine::Log::Milestone("Leave-time upload answered: " + std::to_string(response.StatusCode));
        if (self.get() != nullptr) {
          lastUploadStatus_ = response.StatusCode;
          leaveUploadAnswered_ = true;
        }
        // Outside the check on the system, so a held-back quit still goes through if the system is
        // gone by then, and whatever the status is.
        if (!quitOnCallback) return;
        if (engine::ApplicationEvents* app = engine::GetPlatform().app) app->RequestQuit();
      },
      0);
  engine::Log::Milestone("Leave-time upload sent");
  SavingFromLeaveInProgress = true;
  // The app may be suspended right after this notification: hand the request to the network now.
  if (engine::IHttpClient* http = engine::GetPlatform().http) {
    // Two rounds of pumping and waiting ask for 2 x 0.05 = 0.1 seconds in total, which keeps the
    // delay to the notification short.
    for (int i = 0; i < 2; ++i) {
      http->Pump();
      http->WaitForCompletion(kLeaveTimeWaitSeconds);
    }
  }
}

}  // namespace korvel
