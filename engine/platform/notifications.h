#pragma once
// Local notifications. The local implementation keeps the pending ones as a JSON list
// in the data folder (nothing is shown on the desktop).

#include "engine/data/datetime.h"

#include <string>
#include <vector>

namespace engine {

class IDataFolder;

struct LocalNotification {
  int id = 0;
  std::string title;
  std::string body;
  std::string category;
  DateTime fireTime;  // the device's local wall-clock time
};

class ILocalNotifications {
 public:
  virtual ~ILocalNotifications() = default;
  // Returns the new notification's id.
  virtual int Schedule(std::string title, std::string body, std::string category, DateTime localFireTime) = 0;
  virtual void CancelAll() = 0;
  virtual std::vector<LocalNotification> Pending() const = 0;
};

class DataFolderNotifications final : public ILocalNotifications {
 public:
  explicit DataFolderNotifications(IDataFolder& folder, std::string file = "notifications.json");
  int Schedule(std::string title, std::string body, std::string category, DateTime localFireTime) override;
  void CancelAll() override;
  std::vector<LocalNotification> Pending() const override { return pending_; }

 private:
  void Store();
  IDataFolder& folder_;
  std::string file_;
  std::vector<LocalNotification> pending_;
  int nextId_ = 1;
};

}  // namespace engine
