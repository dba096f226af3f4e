/*
 * Derives the ad boost flag from the saved end time and keeps the belt speed and the belt
 * materials in step with it. The monitor routine polls for a change, stores the flag, raises the
 * event and then recomputes the speed. The other methods read or set the same flag and speed
 * directly.
 */
#include "core/ad_boost.h"

#include "backend/network_manager.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"

namespace korvel {

namespace {
constexpr float kAdBoostPollSeconds = 0.2f;
}  // namespace

engine::Routine AdBoost::MonitorAdBoostStatus() {
  while (true) {
    const bool status = Savegame::Data.AdBoostActive > NetworkManager::GetNow();
    if (status != active_) {
      // Stored first, because ChangeConveyorSpeed reads the flag to decide on the factor.
      active_ = status;
      OnAdBoostStatusChanged.Raise(status);
      if (RandomEventsManager* events = system_.RandomEvents.get()) {
        ChangeConveyorSpeed(events->AnomalyIsActive() ? events->boostedConveyorSpeed : events->normalConveyorSpeed);
      }
    }
    co_await engine::Seconds{kAdBoostPollSeconds};
  }
}

// Takes the speed without the boost; passing the stored speed back in while boosted would apply
// the factor twice. Speed 2 with factor 1.5 stores 3 and gives the materials 1.5.
void AdBoost::ChangeConveyorSpeed(float newSpeed) {
  if (active_) {
    if (ContentManager* c = system_.content()) newSpeed *= c->ServerConfig().AdBoostSpeedFactor;
  }
  speed_ = newSpeed;
  for (const auto& material : ConveyorMaterials) {
    if (material) material->SetFloat("_Speed", newSpeed * 0.5f);
  }
}

void AdBoost::SetAdBoostActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  OnAdBoostStatusChanged.Raise(active);
}

void AdBoost::ReadFromSave(engine::DateTime now) { active_ = Savegame::Data.AdBoostActive > now; }

void AdBoost::ApplyNormalConveyorSpeed() {
  if (RandomEventsManager* events = system_.RandomEvents.get()) ChangeConveyorSpeed(events->normalConveyorSpeed);
}

bool AdBoost::AnomalyIsActive() const {
  const RandomEventsManager* events = system_.RandomEvents.get();
  return events != nullptr && events->AnomalyIsActive();
}

}  // namespace korvel
