// AdBoost: the ad boost (a rewarded video speeds production and belts until the save's
// AdBoostActive time), the belt speed that follows it and the random events' anomaly, and the
// belt materials that show that speed. One role of KorvelSystem, which owns it and forwards its
// names here; the factory reads it through the context (IProductionFactors).
#pragma once

#include <memory>
#include <vector>

#include "core/game_context.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/data/datetime.h"
#include "engine/world/renderer.h"

namespace korvel {

class KorvelSystem;

class AdBoost final : public IProductionFactors {
 public:
  // The random events and the content store are the central system's, read at each use.
  explicit AdBoost(const KorvelSystem& system) : system_(system) {}

  // Polls the save's AdBoostActive against the game clock every 0.2 s; a change raises
  // OnAdBoostStatusChanged and sets the belt speed again.
  engine::Routine MonitorAdBoostStatus();
  // Boosted while the ad boost runs (content's AdBoostSpeedFactor); the materials follow.
  void ChangeConveyorSpeed(float speed);
  void SetAdBoostActive(bool active);
  // The flag as the save has it at `now`, without an event (the after-load sequence).
  void ReadFromSave(engine::DateTime now);
  // The random events' normal belt speed (none without them).
  void ApplyNormalConveyorSpeed();

  // IProductionFactors
  bool AnomalyIsActive() const override;
  bool AdBoostIsActive() const override { return active_; }
  float GlobalConveyorSpeed() const override { return speed_; }
  engine::Event<bool>& AdBoostStatusChanged() override { return OnAdBoostStatusChanged; }
  // The value GlobalConveyorSpeed answers, for readers that keep its address.
  const float& SpeedValue() const { return speed_; }

  engine::Event<bool> OnAdBoostStatusChanged;
  std::vector<std::shared_ptr<engine::Material>> ConveyorMaterials;

 private:
  const KorvelSystem& system_;
  bool active_ = false;
  float speed_ = -1;
};

}  // namespace korvel
