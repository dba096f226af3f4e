/*
 * Turns game events and direct Track calls into analytics events. Savegame, shop and planet events
 * are subscribed in Start, and their handlers build two payloads with the same facts: one for the
 * platform's analytics sink, one for the backend with its own type names and keys. Both go through
 * Send, where the sink is used whenever the platform has one and the backend only while UseOwn is
 * set. A planet load refreshes that switch from the content's configuration.
 */
#include "services/analytics_manager.h"

#include "backend/network_manager.h"
#include "content/content_manager.h"
#include "engine/core/object.h"
#include "engine/data/enum_traits.h"
#include "engine/platform/platform.h"
#include "save/savegame.h"
#include "shop/shop_manager.h"

namespace korvel {

namespace {

template <class E>
std::string NameOf(E value) {
  return std::string(engine::EnumName(value));
}

}  // namespace

void AnalyticsManager::Awake() { ClaimInstance(engine::SecondCopy::DestroysItsObject); }

void AnalyticsManager::Start() {
  // A second copy must not subscribe, or each purchase and tutorial step would be reported twice.
  if (Instance() != this) return;
  subscriptions_ +=
      Savegame::OnBuildingBought.Subscribe([this](const std::string& baseId, BuildingId id, int index, int count) {
        OnBuildingBought(baseId, id, index, count);
      });
  subscriptions_ +=
      Savegame::OnTutorialStepSolved.Subscribe([this](TutorialStepId step) { OnTutorialStepSolved(step); });
  subscriptions_ +=
      ShopManager::OnArtifactBought.Subscribe([this](ArtifactMissionType mission, ArtifactId id, ArtifactRarity rarity,
                                                     int price) { OnArtifactBought(mission, id, rarity, price); });
  // Without a planet lookup at this point nothing updates UseOwn later, and it keeps its initial
  // value.
  if (IPlanetLookup* planet = Game().planet) {
    subscriptions_ += planet->PlanetLoaded().Subscribe([this](bool startup) { OnPlanetLoaded(startup); });
  }
}

void AnalyticsManager::OnDestroy() {
  // The handlers capture `this`, while the savegame and shop events are static and outlive the
  // component, so they must be dropped here.
  subscriptions_.Clear();
  ReleaseInstance();
}

void AnalyticsManager::OnPlanetLoaded(bool /*isStartupPlanet*/) {
  const ContentManager* content = ContentManager::Instance();
  // Missing content counts as switched off, so the backend gets nothing until a later planet load
  // finds content.
  UseOwn = content != nullptr && content->ServerConfig().UseOwnAnalytics;
}

void AnalyticsManager::Send(const char* eventName, const engine::Json& payload, const char* backendType,
                            const engine::Json& data) {
  // The two targets are independent: a platform without a sink still reports to the backend.
  if (engine::IAnalyticsSink* sink = engine::GetPlatform().analytics) sink->CustomEvent(eventName, payload);
  SendToBackend(backendType, data);
}

void AnalyticsManager::SendToBackend(const char* backendType, const engine::Json& data) {
  if (!UseOwn) return;
  if (NetworkManager* network = NetworkManager::Instance()) network->Analytics(backendType, data, nullptr);
}

void AnalyticsManager::OnBuildingBought(const std::string& baseId, BuildingId buildingId, int /*index*/, int count) {
  const std::string id = NameOf(buildingId);
  Send("BuildingBought", {{"id", id}, {"count", count}, {"base", baseId}}, "building",
       {{"detail", id}, {"count", count}, {"detail2", baseId}});
}

void AnalyticsManager::OnArtifactBought(ArtifactMissionType missionType, ArtifactId artId, ArtifactRarity rarity,
                                        int price) {
  const std::string id = NameOf(artId);
  const std::string rarityName = NameOf(rarity);
  const std::string mission = NameOf(missionType);
  Send("ArtifactBought", {{"id", id}, {"rarity", rarityName}, {"mission", mission}, {"price", price}}, "artifactbought",
       {{"detail", id}, {"detail2", rarityName}, {"mission", mission}, {"price", price}});
}

void AnalyticsManager::OnTutorialStepSolved(TutorialStepId step) {
  if (engine::IAnalyticsSink* sink = engine::GetPlatform().analytics) {
    // The sink gets exactly one standard event for a step: the launch-area step counts as
    // completion, the first hello as start, and the others go out by number. The custom event
    // below follows for all of them, by name.
    if (step == TutorialStepId::P3_T04_LaunchArea) {
      sink->TutorialComplete();
    } else if (step == TutorialStepId::T00a_Hello1) {
      sink->TutorialStart();
    } else {
      sink->TutorialStep(ToInt(step));
    }
  }
  const std::string name = NameOf(step);
  Send("TutorialStep", {{"stepid", name}}, "tutorial", {{"detail", name}});
}

void AnalyticsManager::TrackPremiumReceived(const std::string& source, const std::string& type, int amount) {
  // For source "ad", type "video" and amount 5 the sink receives source, type and amount, while
  // the backend receives detail "ad", detail2 "video" and amount 5. The other events map their
  // keys in the same way.
  Send("PremiumReceived", {{"source", source}, {"type", type}, {"amount", amount}}, "receivedpremium",
       {{"detail", source}, {"detail2", type}, {"amount", amount}});
}

void AnalyticsManager::TrackPremiumSpent(const std::string& onWhat, const std::string& type, int amount) {
  Send("PremiumSpent", {{"onwhat", onWhat}, {"type", type}, {"amount", amount}}, "spentpremium",
       {{"detail", onWhat}, {"detail2", type}, {"amount", amount}});
}

void AnalyticsManager::TrackAd(const std::string& advertiser, const std::string& fromWhere, bool completed) {
  Send("AdWatched", {{"network", advertiser}, {"fromwhere", fromWhere}, {"completed", completed}}, "watchedad",
       {{"detail", advertiser}, {"detail2", fromWhere}, {"completed", completed}});
}

void AnalyticsManager::TrackStartNewPlanet(const std::string& planet, int count, double secondsSpent) {
  Send("NewPlanet", {{"planet", planet}, {"count", count}, {"duration", secondsSpent}}, "newplanet",
       {{"detail", planet}, {"count", count}, {"duration", secondsSpent}});
}

void AnalyticsManager::TrackUserRatingRequest(engine::ReviewAnswer answer) {
  const std::string name(engine::ReviewAnswerName(answer));
  Send("RatingRequest", {{"action", name}}, "ratingrequest", {{"detail", name}});
}

void AnalyticsManager::TrackSceneLoadError(const std::string& message) {
  SendToBackend("sceneloaderror", {{"detail", message}});
}

}  // namespace korvel
