/*
 * Schedules reminders through the platform's local notifications, after asking the save's
 * switches. Without notification support on the platform nothing is scheduled or cancelled.
 */
#include "services/notification_manager.h"

#include "backend/network_manager.h"
#include "engine/platform/local_time.h"
#include "engine/platform/platform.h"
#include "save/savegame.h"

namespace korvel {

namespace {

// The save's switches; a save without settings keeps the defaults (everything on).
bool Allowed(bool Savegame::QualitySettings::*own) {
  const auto& quality = Savegame::Data.Quality;
  if (!quality) return true;
  // A null `own` asks for the main switch alone. With AllowNotifications on and DroneNotifications
  // off, the retention reminder passes and the drones one does not.
  return quality->AllowNotifications && (own == nullptr || (*quality).*own);
}

void Schedule(const NotificationManager::Reminder& r, engine::DateTime localWhen) {
  if (engine::ILocalNotifications* notifications = engine::GetPlatform().notifications) {
    notifications->Schedule(r.title, r.body, r.category, localWhen);
  }
}

}  // namespace

void NotificationManager::Start() { Reschedule(); }

void NotificationManager::Reschedule() {
  engine::ILocalNotifications* notifications = engine::GetPlatform().notifications;
  if (notifications == nullptr) return;
  notifications->CancelAll();
  // Tested after the cancel, so switching notifications off also removes reminders already
  // pending.
  if (!Allowed(nullptr)) return;
  Schedule(kRetention, engine::ToLocalTime(NetworkManager::GetNow() + engine::TimeSpan::FromDays(2)));
}

void NotificationManager::ScheduleDrones(engine::DateTime when) {
  if (Allowed(&Savegame::QualitySettings::DroneNotifications)) Schedule(kDrones, when);
}

void NotificationManager::ScheduleStorage(engine::DateTime when) {
  if (Allowed(&Savegame::QualitySettings::StorageNotifications)) Schedule(kStorage, when);
}

}  // namespace korvel
