/*
 * Adds the four service components to the registry, each under a string equal to its class name,
 * so they can be found by that name.
 */
#include "core/registration.h"

#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "services/game_services_manager.h"
#include "services/notification_manager.h"
#include "engine/ui/handlers.h"

namespace korvel {

void RegisterServicesTypes(engine::ComponentRegistry& r) {
  r.Add<AdManager>("AdManager");
  r.Add<AnalyticsManager>("AnalyticsManager");
  r.Add<GameServicesManager>("GameServicesManager");
  r.Add<NotificationManager>("NotificationManager");
}

}  // namespace korvel
