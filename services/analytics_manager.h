// AnalyticsManager: what the player does, as custom events to the engine's analytics service and,
// while the content's remote configuration switches it on (UseOwn), as event types with a small
// data object to the backend. Tutorial progress also goes out as the service's standard tutorial
// events. Buildings bought and tutorial steps solved are taken from the savegame's events; the
// other events are operations that their callers run.
//
// A component in the main scene; a second copy destroys its object when it wakes. Backend events
// are fire and forget: replies are ignored and nothing is retried. Payloads carry game facts only,
// never account data.
#pragma once

#include <string>

#include "content/enums.h"
#include "core/game_context.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/singleton.h"
#include "engine/data/json.h"
#include "engine/platform/review_prompt.h"

namespace korvel {

class AnalyticsManager : public engine::Component, public engine::Singleton<AnalyticsManager>, public IAnalyticsHooks {
 public:
  // Handlers of the savegame's and the shop's events.
  void OnBuildingBought(const std::string& baseId, BuildingId buildingId, int index, int count);
  void OnArtifactBought(ArtifactMissionType missionType, ArtifactId artId, ArtifactRarity rarity, int price);
  void OnTutorialStepSolved(TutorialStepId step);
  // Applies RemoteConfig::UseOwnAnalytics of the loaded planet (an absent key reads false).
  void OnPlanetLoaded(bool isStartupPlanet);

  void TrackPremiumReceived(const std::string& source, const std::string& type, int amount) override;
  void TrackPremiumSpent(const std::string& onWhat, const std::string& type, int amount) override;
  void TrackAd(const std::string& advertiser, const std::string& fromWhere, bool completed);
  void TrackStartNewPlanet(const std::string& planet, int count, double secondsSpent);
  void TrackUserRatingRequest(engine::ReviewAnswer answer);
  // Backend only, and only while UseOwn is on.
  void TrackSceneLoadError(const std::string& message);

  // Send events to the backend; on until the first planet load applies the configuration.
  bool UseOwn = true;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Send(const char* eventName, const engine::Json& payload, const char* backendType, const engine::Json& data);
  void SendToBackend(const char* backendType, const engine::Json& data);

  engine::SubscriptionBag subscriptions_;
};

}  // namespace korvel
