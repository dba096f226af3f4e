// Stand-in for the random-event manager: the least of it that production, belts and the central
// system read (the anomaly flag, the two belt speeds, the appearance chance reset). The event
// flow itself (anomaly, bug frenzy, UFO) comes with the random-events work.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"

namespace korvel {

class RandomEventsManager : public engine::Component {
 public:
  enum class RandomEventType : int { None = 0, Anomaly = 1, UFO = 2, BugFrenzy = 3 };

  float normalConveyorSpeed = 6;
  float boostedConveyorSpeed = 12;

  // True while an anomaly's effect runs.
  bool AnomalyIsActive() const { return anomalyActive_; }
  // Start or end of an anomaly's effect; raises OnAnomalyStatusChanged when the flag changes.
  void SetAnomalyActive(bool active);
  engine::Event<bool> OnAnomalyStatusChanged;
  // Raised when an anomaly or a bug frenzy starts; nothing raises it until the event flow lands.
  engine::Event<> OnAnomalyStart;
  // The HUD's random-event button, read by the tutorial; unset until the event flow lands.
  engine::Ref<engine::GameObject> EventButton;

  void ResetAppearanceChance() { appearanceChance_ = 0; }
  float AppearanceChance() const { return appearanceChance_; }

  void describe(engine::Fields& f) override;

 private:
  bool anomalyActive_ = false;
  float appearanceChance_ = 0;
};

}  // namespace korvel
