#include "core/registration.h"

#include "services/account_restore_popup_controller.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "services/game_services_manager.h"
#include "services/notification_manager.h"
#include "services/watch_ad_popup_controller.h"
#include "engine/ui/handlers.h"

namespace korvel {

void RegisterServicesTypes(engine::ComponentRegistry& r) {
  r.Add<GameServicesAccountRestorePopupController>("GameServicesAccountRestorePopupController");
  ENGINE_REGISTER_HANDLER(r, GameServicesAccountRestorePopupController, OnRestoreButton);
  ENGINE_REGISTER_HANDLER(r, GameServicesAccountRestorePopupController, OnStayButton);
  r.Add<AdManager>("AdManager");
  r.Add<AnalyticsManager>("AnalyticsManager");
  r.Add<GameServicesManager>("GameServicesManager");
  r.Add<NotificationManager>("NotificationManager");
  r.Add<WatchAdPopupController>("WatchAdPopupController");
  ENGINE_REGISTER_HANDLER(r, WatchAdPopupController, OnShow);
  ENGINE_REGISTER_HANDLER(r, WatchAdPopupController, OnYesButton);
}

}  // namespace korvel
