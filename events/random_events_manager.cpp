#include "events/random_events_manager.h"

#include "engine/core/component_registry.h"

namespace korvel {

void RandomEventsManager::SetAnomalyActive(bool active) {
  if (anomalyActive_ == active) return;
  anomalyActive_ = active;
  OnAnomalyStatusChanged.Raise(active);
}

void RandomEventsManager::describe(engine::Fields& f) {
  f("normalConveyorSpeed", normalConveyorSpeed)("boostedConveyorSpeed", boostedConveyorSpeed)("EventButton",
                                                                                              EventButton);
}

}  // namespace korvel
