#include "buildings/radar_station_controller.h"

#include "core/area_progress_manager.h"
#include "core/korvel_system.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"

namespace korvel {

void RadarStationController::describe(engine::Fields& f) {
  f("UnlockIndex", UnlockIndex)("RemoveOnUnlock", RemoveOnUnlock);
}

void RadarStationController::Awake() {
  if (KorvelSystem* system = KorvelSystem::Instance()) {
    planetLoaded_ = system->OnPlanetLoaded.Subscribe([this](bool startup) { OnPlanetLoaded(startup); });
  }
}

void RadarStationController::OnDestroy() { planetLoaded_.Reset(); }

void RadarStationController::Unlock(bool isNewUnlock) {
  KorvelSystem* system = KorvelSystem::Instance();
  AreaProgressManager* area = system != nullptr ? system->GetComponent<AreaProgressManager>() : nullptr;
  if (area != nullptr) area->UnlockArea(UnlockIndex, isNewUnlock);
  if (engine::GameObject* prop = RemoveOnUnlock.get()) engine::Destroy(prop);
}

void RadarStationController::OnBuildingEnabled(bool isNewBought) {
  if (isNewBought) {
    Unlock(true);
    return;
  }
  // A station restored after the start-up OnPlanetLoaded (its base was itself reopened by another
  // station) missed that event; without this its area, and every area chained behind it, stays locked.
  KorvelSystem* system = KorvelSystem::Instance();
  if (system != nullptr && system->IsStartupPlanetLoaded()) Unlock(false);
}

void RadarStationController::OnPlanetLoaded(bool isStartupPlanet) {
  if (isStartupPlanet && gameObject() != nullptr && gameObject()->activeInHierarchy()) Unlock(false);
}

}  // namespace korvel
