// NotificationManager: the local reminder notifications. At every start of the main scene it
// cancels the pending ones and schedules the retention reminder two days after the game clock's
// now, in the device's local time. The drones and storage reminders are offered for callers.
// Every reminder follows the save's notification switches: none while notifications are off, the
// drones and storage ones only while their own switch is on too.
#pragma once

#include "engine/core/component.h"
#include "engine/data/datetime.h"

namespace korvel {

class NotificationManager : public engine::Component {
 public:
  struct Reminder {
    const char* title;
    const char* body;
    const char* category;
  };
  static constexpr Reminder kRetention{
      "Come back and manage your production!",
      "Marlow is missing you and your buildings need attention to build the space ship.",
      "notification.category.storage"};
  static constexpr Reminder kDrones{"All your drones are back in your bases!",
                                    "Send them out again for more resources.", "notification.category.drones"};
  static constexpr Reminder kStorage{"Your warehouses are full!", "Check back in to keep your production going.",
                                     "notification.category.storage"};

  // At `when` as given (the device's local time).
  void ScheduleDrones(engine::DateTime when);
  void ScheduleStorage(engine::DateTime when);
  // Cancels what is pending and schedules the retention reminder again, as a start does; the
  // settings call it when their switches may have changed.
  static void Reschedule();

 protected:
  void Start() override;
};

}  // namespace korvel
