// WreckCollider: the tap receiver of the first planet's wreck. Tapped while the tutorial's showing
// step waits for the wreck (it requires, or is passed over by, the custom event WreckTapped), it
// shows "+ 20" IronOre above the wreck, pays the ore once per save and records WreckTapped, which
// moves the tutorial on. A tap at any other time does nothing and leaves the wreck tappable.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/template.h"
#include "engine/ui/pointer_events.h"

namespace korvel {

class WreckCollider : public engine::Component, public engine::IPointerDownHandler {
 public:
  static constexpr int64_t kReward = 20;

  engine::Template RewardDisplayPrefab;
  bool isCollected = false;

  void OnPointerDown(engine::PointerEventData& e) override;
  void describe(engine::Fields& f) override;
};

}  // namespace korvel
