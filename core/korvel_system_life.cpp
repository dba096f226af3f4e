// KorvelSystem while a planet is played: the save loop and its failure counting, pause, focus and
// quit with the leave-time upload, the offline-production trigger, quality detection, the ad-boost
// monitor and belt speed, the store-rating request, achievements and the low-memory line.
#include <algorithm>
#include <cmath>
#include <string>

#include "backend/backend_client.h"
#include "backend/network_manager.h"
#include "bases/base_controller.h"
#include "bases/offline_production.h"
#include "bases/research_effect_manager.h"
#include "bases/resource_wallet.h"
#include "content/content_manager.h"
#include "core/delayed_event_handler.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/data/enum_traits.h"
#include "engine/platform/app_events.h"
#include "engine/platform/device_extras.h"
#include "engine/platform/device_info.h"
#include "engine/platform/game_services.h"
#include "engine/platform/http_client.h"
#include "engine/platform/platform.h"
#include "engine/platform/review_prompt.h"
#include "engine/platform/rewarded_video.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"

namespace korvel {

namespace {

constexpr float kQuickRetrySeconds = 1.0f;
constexpr int kFailuresBeforePopup = 3;
constexpr double kLeaveTimeWaitSeconds = 0.05;
constexpr double kNoPopupSeconds = 2.0;
constexpr double kPopupSeconds = 60.0;
constexpr int kPerformanceSamples = 100;
constexpr float kQualityTestDelay = 15.0f;
constexpr float kResolutionDelay = 0.2f;
constexpr float kAdBoostPollSeconds = 0.2f;
constexpr float kRatingDelaySeconds = 40.0f;

// Whether NetworkManager::Save would send anything now.
bool CanUpload() {
  NetworkManager* network = NetworkManager::Instance();
  return network != nullptr && network->GetLoginResponse() != nullptr && NetworkManager::services.isPlanetLoaded &&
         NetworkManager::services.isPlanetLoaded();
}

bool AdIsShowing(const KorvelSystem& system) {
  AdManager* ads = system.gameObject() != nullptr ? system.GetComponent<AdManager>() : nullptr;
  return ads != nullptr && ads->AdIsShowing();
}

std::string UrlEscape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// ---- save loop ------------------------------------------------------------------------------------

engine::Routine KorvelSystem::WriteSavegame() {
  while (true) {
    co_await engine::Seconds{SaveToBackendFrequency};
    if (SavingEnabled) DoSendSavegame();
  }
}

void KorvelSystem::Update() {
  if (isDuplicate_) return;
  saveAgainTimer -= engine::Time::deltaTime();
}

void KorvelSystem::DoSendSavegame() {
  saveAgainTimer = SaveToBackendFrequency;
  // At most one upload of the loop in flight: while an attempt waits for its reply or time-out,
  // a further attempt would only queue behind it and orphan its time-out.
  DelayedEventHandler* queue = GetComponent<DelayedEventHandler>();
  if (!_saveTimeoutHandle.empty()) {
    if (queue != nullptr && queue->queue().Contains(_saveTimeoutHandle)) {
      engine::Log::Info("Upload still under way, this save waits for its answer");
      return;
    }
    // The queue was emptied (a planet change): that attempt is given up, not waited for forever.
    _saveTimeoutHandle.clear();
  }
  if (!CanUpload()) {
    // Nothing would be sent and no reply would ever come: count it now instead of waiting out
    // the time-out.
    engine::Log::Error("Save not sent: no planet loaded or no login yet");
    OnSavingFailed();
    return;
  }
  const uint64_t attempt = ++saveAttempt_;
  engine::Ref<KorvelSystem> self(this);
  NetworkManager::Instance()->Save(
      [self, attempt](ResponseObject& response) {
        KorvelSystem* system = self.get();
        if (system == nullptr) return;
        if (attempt == system->saveAttempt_ && !system->_saveTimeoutHandle.empty()) {
          if (DelayedEventHandler* q = system->GetComponent<DelayedEventHandler>()) {
            q->CancelHandler(system->_saveTimeoutHandle);
          }
          system->_saveTimeoutHandle.clear();
          system->SaveCallback(response);
        } else if (response.StatusCode == 200) {
          // The time-out of this attempt already counted it; a late success still means the
          // backend is reachable again.
          system->SaveCallback(response);
        }
      },
      SaveErrorCount);
  if (queue != nullptr) {
    _saveTimeoutHandle = queue->EnqueueEntry(static_cast<float>(_saveTimeout), [self, attempt] {
      KorvelSystem* system = self.get();
      if (system == nullptr || attempt != system->saveAttempt_) return;
      system->_saveTimeoutHandle.clear();
      engine::Log::Error("Save timed out");
      system->OnSavingFailed();
    });
  }
}

void KorvelSystem::SaveCallback(ResponseObject& response) {
  lastUploadStatus_ = response.StatusCode;
  if (response.StatusCode != 200) {
    OnSavingFailed();
    return;
  }
  if (IPopupManager* popups = Popups.get()) popups->HandleNoInternetPopup(false, saveAgainTimer);
  SaveErrorCount = 0;
}

void KorvelSystem::OnSavingFailed() {
  ++SaveErrorCount;
  engine::Log::Error("Saving failed! Trying again! Error count: " + std::to_string(SaveErrorCount));
  if (SaveErrorCount >= kFailuresBeforePopup) {
    if (IPopupManager* popups = Popups.get()) popups->HandleNoInternetPopup(true, saveAgainTimer);
    return;
  }
  if (DelayedEventHandler* queue = GetComponent<DelayedEventHandler>()) {
    engine::Ref<KorvelSystem> self(this);
    queue->EnqueueEntry(kQuickRetrySeconds, [self] {
      if (KorvelSystem* system = self.get()) system->DoSendSavegame();
    });
  }
}

// ---- pause, focus, quit -----------------------------------------------------------------------------

void KorvelSystem::SubscribeAppEvents() {
  engine::ApplicationEvents* app = engine::GetPlatform().app;
  if (app == nullptr) return;
  lifeSubscriptions_ += app->OnPause.Subscribe([this](bool paused) { HandleApplicationPause(paused); });
  lifeSubscriptions_ += app->OnFocusChanged.Subscribe([this](bool focused) { HandleApplicationFocus(focused); });
  lifeSubscriptions_ += app->OnLowMemory.Subscribe([this] { HandleLowMemory(); });
  lifeSubscriptions_ += app->OnQuitting.Subscribe([this] { HandleApplicationQuit(); });
  quitRequest_ = app->AddQuitRequestHandler([this] { return ApplicationWantsToQuit(); });
}

void KorvelSystem::HandleApplicationPause(bool pause) {
  if (isDuplicate_) return;
  if (engine::IRewardedVideoNetwork* ads = engine::GetPlatform().ads) ads->OnApplicationPause(pause);
  if (!pause) {
    SavingEnabled = true;
    SavingFromLeaveInProgress = false;
    engine::Log::Milestone("init from pause");
    CheckForOfflineProduction();
    return;
  }
  _hasSuspendedTS = true;
  _suspendedTS = NetworkManager::GetNow();
  if (NetworkManager::Instance() != nullptr && !SavingFromLeaveInProgress && !SkipSaveOnExit && !AdIsShowing(*this)) {
    SaveOnQuit(false);
  }
  SavingEnabled = false;
}

void KorvelSystem::HandleApplicationFocus(bool focus) {
  if (isDuplicate_) return;
  if (focus) {
    SavingFromLeaveInProgress = false;
    SavingEnabled = true;
    return;
  }
  SavingEnabled = false;
  _hasSuspendedTS = true;
  _suspendedTS = NetworkManager::GetNow();
  if (NetworkManager::Instance() != nullptr && !SavingFromLeaveInProgress && !SkipSaveOnExit && !AdIsShowing(*this)) {
    SaveOnQuit(false);
  }
}

bool KorvelSystem::ApplicationWantsToQuit() {
  if (isDuplicate_) return true;
  if (SavingFromLeaveInProgress || SkipSaveOnExit || NetworkManager::Instance() == nullptr) return true;
  // Nothing could be sent (no planet, no login): holding the quit back would wait for a reply
  // that never comes.
  if (!CanUpload()) return true;
  SaveOnQuit(true);
  return false;
}

void KorvelSystem::HandleApplicationQuit() {
  if (isDuplicate_) return;
  if (!SavingFromLeaveInProgress && !SkipSaveOnExit && NetworkManager::Instance() != nullptr) {
    engine::Log::Info("Trying to send savegame now from application quit");
    SaveOnQuit(false);
  }
}

void KorvelSystem::SaveOnQuit(bool quitOnCallback) {
  NetworkManager* network = NetworkManager::Instance();
  if (network == nullptr) return;
  if (_allowCheating && gameObject() != nullptr) {
    const IDeviceLog* log = nullptr;
    for (engine::Component* c : gameObject()->components()) {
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
  leaveUploadAnswered_ = false;
  engine::Ref<KorvelSystem> self(this);
  network->Save(
      [self, quitOnCallback](ResponseObject& response) {
        engine::Log::Milestone("Leave-time upload answered: " + std::to_string(response.StatusCode));
        if (KorvelSystem* system = self.get()) {
          system->lastUploadStatus_ = response.StatusCode;
          system->leaveUploadAnswered_ = true;
        }
        if (!quitOnCallback) return;
        if (engine::ApplicationEvents* app = engine::GetPlatform().app) app->RequestQuit();
      },
      0);
  engine::Log::Milestone("Leave-time upload sent");
  SavingFromLeaveInProgress = true;
  // The app may be suspended right after this notification: hand the request to the network now.
  if (engine::IHttpClient* http = engine::GetPlatform().http) {
    for (int i = 0; i < 2; ++i) {
      http->Pump();
      http->WaitForCompletion(kLeaveTimeWaitSeconds);
    }
  }
}

void KorvelSystem::HandleLowMemory() {
  engine::MemoryFigures memory;
  if (engine::IDeviceInfo* device = engine::GetPlatform().device) memory = device->Memory();
  engine::Log::Milestone("Memory warning! total: " + std::to_string(memory.reservedBytes / MEMORY_DIVIDER) +
                         " MB  alloc: " + std::to_string(memory.allocatedBytes / MEMORY_DIVIDER) + " MB");
}

// ---- offline production --------------------------------------------------------------------------

void KorvelSystem::CheckForOfflineProduction() {
  if (SkipOfflineProduction || !IsInitialized) return;
  const engine::DateTime now = NetworkManager::GetNow();
  // A save that was never uploaded counts from its creation; one without either has no time away.
  engine::DateTime start =
      Savegame::Data.Saved != engine::DateTime::MinValue() ? Savegame::Data.Saved : Savegame::Data.Created;
  if (_hasSuspendedTS && _suspendedTS > start) start = _suspendedTS;
  engine::TimeSpan span = start != engine::DateTime::MinValue() ? now - start : engine::TimeSpan{};
  if (span < engine::TimeSpan{}) span = engine::TimeSpan{};
  offlineSpanUncapped_ = span;
  ContentManager* c = content();
  const double cap = c != nullptr ? c->ServerConfig().MaxOfflineTime : 0.0;
  if (cap > 0 && span.TotalSeconds() > cap) span = engine::TimeSpan::FromSeconds(cap);
  OfflineTime = span;
  engine::Log::Info("Offline time (was initialized): " + std::to_string(OfflineTime.TotalSeconds()) +
                    " now : " + now.ToIso8601() + " offline time started: " + start.ToIso8601());
  _hasSuspendedTS = false;
  StartRoutine(ShowOfflineProductionPopup());
}

engine::Routine KorvelSystem::ShowOfflineProductionPopup() {
  co_await engine::NextFrame{};
  if (!_planetIsLoaded) co_return;
  const double seconds = OfflineTime.TotalSeconds();
  if (!rewardedVideoShowing && seconds > kNoPopupSeconds) {
    ResourceAmounts values;
    if (offlineProductionForTesting) {
      values = offlineProductionForTesting(offlineSpanUncapped_);
    } else if (OfflineProduction* offline = GetComponent<OfflineProduction>()) {
      values = offline->CalculateOfflineProd(offlineSpanUncapped_, true, true, true);
    } else {
      engine::Log::Error("No offline production on the central object");
    }
    if (ResearchEffectManager* r = research()) r->ResetGlobalDurationFactor();
    lastOffline_ = OfflineResult{};
    lastOffline_.computed = true;
    lastOffline_.span = OfflineTime;
    lastOffline_.amounts = values;
    const bool anything = std::any_of(values.begin(), values.end(), [](const auto& e) { return e.second > 0; });
    IPopupManager* popups = Popups.get();
    IHUDController* hud = HUD.get();
    const bool countdown = hud != nullptr && hud->IsRocketLaunchInProgress();
    if (seconds > kPopupSeconds && anything && !rewardedVideoShowing && popups != nullptr && !countdown) {
      popups->ShowOfflineProdPopup(values, OfflineTime);
      lastOffline_.popupShown = true;
    } else {
      if (seconds <= kPopupSeconds) {
        engine::Log::Info("offline span too short (" + std::to_string(seconds) + "s), wont show popup");
      }
      // The storages were moved forward already: what they produced is credited, never dropped.
      if (anything) CreditDirectly(values);
    }
    for (BaseController* b : allBases_) {
      if (b->isActiveAndEnabled() && b->isUnlocked()) b->SetBillboardsDirty();
    }
  }
  rewardedVideoShowing = false;
}

void KorvelSystem::CreditDirectly(const ResourceAmounts& amounts) {
  ResourceAmounts positive;
  engine::OrderedMap<ResourceType, int> shown;
  for (const auto& [type, amount] : amounts) {
    if (amount <= 0) continue;
    positive[type] = amount;
    shown[type] = static_cast<int>(std::min<int64_t>(amount, INT32_MAX));
  }
  if (positive.empty()) return;
  if (ResourceWallet* wallet = GetComponent<ResourceWallet>()) {
    wallet->ChangeResources(positive);
  } else {
    engine::Log::Error("No wallet: offline production could not be credited");
    return;
  }
  lastOffline_.creditedDirectly = true;
  if (IHUDController* hud = HUD.get()) hud->ShowOfflineStorageNotification(shown);
}

// ---- quality -----------------------------------------------------------------------------------

void KorvelSystem::CheckQualityAutoDetection() {
  if (!Savegame::Data.Quality) Savegame::Data.Quality = std::make_shared<Savegame::QualitySettings>();
  if (Savegame::Data.Quality->AutoLevel != Savegame::QualitySettingsGraphicsLevel::Undetected) {
    ApplyQualitySettings();
    return;
  }
  engine::Log::Info("Auto detecting quality level....");
  DoPerformanceTest([this](float mean) { OnQualityDetected(mean); }, kQualityTestDelay);
}

void KorvelSystem::DoPerformanceTest(std::function<void(float)> callback, float delay) {
  StartRoutine(PerformanceTestRoutine(std::move(callback), delay));
}

engine::Routine KorvelSystem::PerformanceTestRoutine(std::function<void(float)> callback, float delay) {
  co_await engine::Seconds{delay};
  double sum = 0;  // summed in double so a steady frame time gives exactly its own mean
  for (int i = 0; i < kPerformanceSamples; ++i) {
    co_await engine::EndOfFrame{};
    sum += engine::Time::unscaledDeltaTime();
    co_await engine::NextFrame{};
  }
  const float mean = static_cast<float>(sum / kPerformanceSamples);
  if (!Savegame::Data.Quality) Savegame::Data.Quality = std::make_shared<Savegame::QualitySettings>();
  auto& q = *Savegame::Data.Quality;
  q.AutoLevel = mean <= 0.0175f ? Savegame::QualitySettingsGraphicsLevel::High
                : mean <= 0.03f ? Savegame::QualitySettingsGraphicsLevel::Balanced
                                : Savegame::QualitySettingsGraphicsLevel::Low;
  if (callback) callback(mean);
}

void KorvelSystem::OnQualityDetected(float) {
  if (!Savegame::Data.Quality) return;
  auto& q = *Savegame::Data.Quality;
  engine::Log::Info("Done.Result: " + std::string(engine::EnumName(q.AutoLevel)));
  q.Bloom = q.FpsSixty = q.FXAA = q.PostProcessing = q.Shadows = true;
  q.Resolution = 0.8f;
  switch (q.AutoLevel) {
    case Savegame::QualitySettingsGraphicsLevel::High:
      q.QualityLevel = 2;
      break;
    case Savegame::QualitySettingsGraphicsLevel::Balanced:
      q.FpsSixty = false;
      q.Resolution = 0.7f;
      q.QualityLevel = 1;
      break;
    default:
      q.FpsSixty = false;
      q.Resolution = 0.6f;
      q.Shadows = false;
      q.QualityLevel = 0;
      break;
  }
  ApplyQualitySettings();
}

void KorvelSystem::ApplyQualitySettings() {
  if (!Savegame::Data.Quality) return;
  const auto& q = *Savegame::Data.Quality;
  appliedQuality_.targetFrameRate = q.FpsSixty ? 60 : 30;
  appliedQuality_.bloomEffectEnabled = q.PostProcessing || q.Bloom;
  appliedQuality_.bloom = q.Bloom;
  appliedQuality_.shadows = q.Shadows;
  ++appliedQuality_.applyCount;
  StartRoutine(ApplyResolutionDelayed(q.Resolution));
}

engine::Routine KorvelSystem::ApplyResolutionDelayed(float resolution) {
  co_await engine::Seconds{kResolutionDelay};
  appliedQuality_.renderScale = resolution;
}

// ---- ad boost and belt speed -------------------------------------------------------------------

engine::Routine KorvelSystem::MonitorAdBoostStatus() {
  while (true) {
    const bool status = Savegame::Data.AdBoostActive > NetworkManager::GetNow();
    if (status != _adBoostActive) {
      _adBoostActive = status;
      OnAdBoostStatusChanged.Raise(status);
      if (RandomEventsManager* events = RandomEvents.get()) {
        ChangeConveyorSpeed(events->AnomalyIsActive() ? events->boostedConveyorSpeed : events->normalConveyorSpeed);
      }
    }
    co_await engine::Seconds{kAdBoostPollSeconds};
  }
}

void KorvelSystem::ChangeConveyorSpeed(float newSpeed) {
  if (_adBoostActive) {
    if (ContentManager* c = content()) newSpeed *= c->ServerConfig().AdBoostSpeedFactor;
  }
  _GlobalConveyorSpeed = newSpeed;
  for (const auto& material : ConveyorMaterials) {
    if (material) material->SetFloat("_Speed", newSpeed * 0.5f);
  }
}

// ---- rating, achievements, debug video -------------------------------------------------------------

void KorvelSystem::OnTutorialStepSolved(TutorialStepId id) {
  if (id != TutorialStepId::P2_T01_HelloAgain) return;
  DelayedEventHandler* queue = GetComponent<DelayedEventHandler>();
  if (queue == nullptr) return;
  engine::Ref<KorvelSystem> self(this);
  queue->EnqueueEntry(kRatingDelaySeconds, [self] {
    engine::IReviewPrompt* prompt = engine::GetPlatform().review;
    if (prompt == nullptr || self.get() == nullptr) return;
    prompt->Show([self](engine::ReviewAnswer answer) {
      if (KorvelSystem* system = self.get()) system->RatingCallback(answer);
    });
  });
}

void KorvelSystem::RatingCallback(engine::ReviewAnswer answer) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->TrackUserRatingRequest(answer);
  engine::IUrlOpener* url = engine::GetPlatform().url;
  switch (answer) {
    case engine::ReviewAnswer::Refuse:
      if (engine::IReviewPrompt* prompt = engine::GetPlatform().review) prompt->StopAsking();
      break;
    case engine::ReviewAnswer::Feedback: {
      std::string subject = UrlEscape("Feedback");
      for (size_t p = subject.find('+'); p != std::string::npos; p = subject.find('+', p)) {
        subject.replace(p, 1, "%20");
      }
      if (url != nullptr) url->OpenUrl("mailto:" + SupportMailAddress + "?subject=" + subject);
      break;
    }
    case engine::ReviewAnswer::Rate: {
      std::string id = "com.korvel.game";
      if (engine::IDeviceInfo* device = engine::GetPlatform().device) id = device->info().app.identifier;
      if (url != nullptr) url->OpenUrl("market://details?id=" + id);
      break;
    }
    case engine::ReviewAnswer::Postpone:
      break;
  }
}

void KorvelSystem::CheckLateAchievements() {
  engine::IGameServices* services = engine::GetPlatform().gameServices;
  if (services == nullptr || !services->LocalPlayer()) return;
  const std::string& planet = GetCurrentPlanetID();
  if (planet == "Planet_02") services->UnlockAchievement("finish_p1");
  if (planet == "Planet_03") services->UnlockAchievement("finish_p2");
  if (const auto& durations = Savegame::Data.PlayDurations) {
    auto has = [&durations](int index) {
      auto it = durations->find(index);
      return it != durations->end() && !it->second.empty();
    };
    if (has(1)) services->UnlockAchievement("finish_p2");
    if (has(0)) services->UnlockAchievement("finish_p1");
    if (has(2)) services->UnlockAchievement("finish_p3");
  }
}

void KorvelSystem::DebugServeVideo() {
  if (AdManager* ads = GetComponent<AdManager>()) ads->ServeVideo([](bool, const std::string&) {});
}

}  // namespace korvel
