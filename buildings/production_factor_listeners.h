// The two events that change a producer's numbers from outside: the artifact inventory and the
// ad boost. A producer holds them while it is enabled.
#pragma once

#include <functional>
#include <utility>

#include "core/game_context.h"
#include "engine/core/event.h"
#include "save/savegame.h"

namespace korvel {

class ProductionFactorListeners {
 public:
  void Subscribe(std::function<void()> onArtifacts, std::function<void(bool)> onAdBoost) {
    artifacts_ = Savegame::OnArtifactInventoryChanged.Subscribe(std::move(onArtifacts));
    if (IProductionFactors* factors = Game().factors) {
      adBoost_ = factors->AdBoostStatusChanged().Subscribe(std::move(onAdBoost));
    }
  }
  void Reset() {
    artifacts_.Reset();
    adBoost_.Reset();
  }

 private:
  engine::Subscription artifacts_;
  engine::Subscription adBoost_;
};

}  // namespace korvel
