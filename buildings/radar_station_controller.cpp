#include "buildings/radar_station_controller.h"

#include "core/game_context.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"

namespace korvel {

void RadarStationController::describe(engine::Fields& f) {
  f("UnlockIndex", UnlockIndex)("RemoveOnUnlock", RemoveOnUnlock);
}

void RadarStationController::Awake() {
  if (IPlanetLookup* planet = Game().planet) {
    planetLoaded_ = planet->PlanetLoaded().Subscribe([this](bool startup) { OnPlanetLoaded(startup); });
  }
}

void RadarStationController::OnDestroy() { planetLoaded_.Reset(); }

void RadarStationController::Unlock(bool isNewUnlock) {
  if (IAreaUnlocks* area = Game().CentralSeam<IAreaUnlocks>()) area->UnlockArea(UnlockIndex, isNewUnlock);
  if (engine::GameObject* prop = RemoveOnUnlock.get()) engine::Destroy(prop);
}

void RadarStationController::OnBuildingEnabled(bool isNewBought) {
  if (isNewBought) {
    Unlock(true);
    return;
  }
  // A station restored after the start-up OnPlanetLoaded (its base was itself reopened by another
  // station) missed that event; without this its area, and every area chained behind it, stays locked.
  if (Game().IsStartupPlanetLoaded()) Unlock(false);
}

void RadarStationController::OnPlanetLoaded(bool isStartupPlanet) {
  if (isStartupPlanet && gameObject() != nullptr && gameObject()->activeInHierarchy()) Unlock(false);
}

}  // namespace korvel
