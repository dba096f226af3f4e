// The radar station's controller: buying a station opens the area (and its base) given by
// UnlockIndex; every later start of the game opens it again at planet load. The rest of the
// station's look (dish rotation) comes with the building animations.
#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace korvel {

class RadarStationController : public engine::Component {
 public:
  int UnlockIndex = 0;
  engine::Ref<engine::GameObject> RemoveOnUnlock;

  // Called for an enabled radar station: a newly bought one unlocks its area (as new); one restored
  // from the save after the start-up planet load restores its area (the OnPlanetLoaded it missed).
  void OnBuildingEnabled(bool isNewBought);
  // A station enabled from the save restores its area at the start-up planet load.
  void OnPlanetLoaded(bool isStartupPlanet);

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Unlock(bool isNewUnlock);
  engine::Subscription planetLoaded_;
};

}  // namespace korvel
