#include "core/registration.h"

#include "events/bug_farm_controller.h"
#include "events/bug_manager.h"
#include "events/premium_collectable_controller.h"
#include "events/random_events_manager.h"

namespace korvel {

void RegisterEventsTypes(engine::ComponentRegistry& r) {
  r.Add<RandomEventsManager>("RandomEventsManager");
  r.Add<BugManager>("BugManager");
  r.Add<BugFarmController>("BugFarmController");
  r.Add<PremiumCollectableController>("PremiumCollectableController");
}

}  // namespace korvel
