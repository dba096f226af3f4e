#include "events/ufo_controller.h"

#include <glm/glm.hpp>

#include "engine/core/time.h"
#include "events/random_events_manager.h"

namespace korvel {

void UfoController::Init(const std::vector<engine::Ref<engine::Transform>>& path, RandomEventsManager* manager) {
  path_ = path;
  manager_ = manager;
  next_ = 0;
  flying_ = true;
}

void UfoController::Update() {
  if (!flying_) return;
  float step = FlightSpeed * engine::Time::deltaTime();
  while (flying_ && next_ < path_.size()) {
    engine::Transform* target = path_[next_].get();
    if (target == nullptr) {
      ++next_;  // a point that went away is skipped
      continue;
    }
    const glm::vec3 from = transform()->position();
    const glm::vec3 to = target->position();
    const float distance = glm::length(to - from);
    if (distance > step) {
      transform()->SetPosition(from + (to - from) * (step / distance));
      return;
    }
    transform()->SetPosition(to);
    step -= distance;
    ++next_;
  }
  flying_ = false;
  if (RandomEventsManager* manager = manager_.get()) manager->OnUfoDisappear(this);
}

void UfoController::describe(engine::Fields& f) { f("FlightSpeed", FlightSpeed); }

}  // namespace korvel
