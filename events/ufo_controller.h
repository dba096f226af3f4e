// Stand-in for the UFO until its own work lands: it flies its path point by point at a steady
// speed and reports to the random events when it has reached the exit. Tapping it down and its
// reward come with the UFO.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace korvel {

class RandomEventsManager;

class UfoController : public engine::Component {
 public:
  float FlightSpeed = 12;  // units per second

  // Starts the flight over `path` (hover points, then the exit); the manager hears of the exit.
  void Init(const std::vector<engine::Ref<engine::Transform>>& path, RandomEventsManager* manager);
  void StopFlight() { flying_ = false; }
  bool IsFlying() const { return flying_; }
  size_t NextPoint() const { return next_; }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  std::vector<engine::Ref<engine::Transform>> path_;
  engine::Ref<RandomEventsManager> manager_;
  size_t next_ = 0;
  bool flying_ = false;
};

}  // namespace korvel
