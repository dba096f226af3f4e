// Stand-in for the radar station's controller: its UnlockIndex (the area a bought station opens),
// which the central system reads at load. Unlocking through the station comes with the building
// controllers.
#pragma once

#include "engine/core/component.h"

namespace korvel {

class RadarStationController : public engine::Component {
 public:
  int UnlockIndex = 0;
  void describe(engine::Fields& f) override;
};

}  // namespace korvel
