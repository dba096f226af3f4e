// LoadingSpinnerController: turns its spinner image at a steady 150 degrees a second while active,
// to show that something is under way (the account-restore popup's spinner).
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace korvel {

class LoadingSpinnerController : public engine::Component {
 public:
  engine::Ref<engine::Image> Spinner;
  static constexpr float kDegreesPerSecond = 150.0f;
  void describe(engine::Fields& f) override;

 protected:
  void Update() override;
};

}  // namespace korvel
