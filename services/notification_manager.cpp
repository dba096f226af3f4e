#include "services/notification_manager.h"

#include "backend/network_manager.h"
#include "engine/platform/local_time.h"
#include "engine/platform/platform.h"

namespace korvel {

namespace {

void Schedule(const NotificationManager::Reminder& r, engine::DateTime localWhen) {
  if (engine::ILocalNotifications* notifications = engine::GetPlatform().notifications) {
    notifications->Schedule(r.title, r.body, r.category, localWhen);
  }
}

}  // namespace

void NotificationManager::Start() {
  engine::ILocalNotifications* notifications = engine::GetPlatform().notifications;
  if (notifications == nullptr) return;
  notifications->CancelAll();
  Schedule(kRetention, engine::ToLocalTime(NetworkManager::GetNow() + engine::TimeSpan::FromDays(2)));
}

void NotificationManager::ScheduleDrones(engine::DateTime when) { Schedule(kDrones, when); }

void NotificationManager::ScheduleStorage(engine::DateTime when) { Schedule(kStorage, when); }

}  // namespace korvel
