#include "core/registration.h"

#include "events/bug_farm_controller.h"
#include "events/bug_manager.h"
#include "events/premium_collectable_controller.h"
#include "events/random_events_manager.h"
#include "events/ufo_controller.h"
#include "engine/ui/handlers.h"

namespace korvel {

void RegisterEventsTypes(engine::ComponentRegistry& r) {
  r.Add<RandomEventsManager>("RandomEventsManager");
  ENGINE_REGISTER_HANDLER(r, korvel::RandomEventsManager, OnAnomalyButton);
  r.Add<BugManager>("BugManager");
  r.Add<BugController>("BugController");
  r.Add<BugFarmController>("BugFarmController");
  r.Add<PremiumCollectableController>("PremiumCollectableController");
  r.Add<UfoController>("UfoController");
}

}  // namespace korvel
