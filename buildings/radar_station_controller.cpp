#include "buildings/radar_station_controller.h"

#include "engine/core/component_registry.h"

namespace korvel {

void RadarStationController::describe(engine::Fields& f) { f("UnlockIndex", UnlockIndex); }

}  // namespace korvel
