// The planet's spacecraft: its fuel, loaded from the wallet in portions through the spacecraft
// menu and kept in the building's save record, and the rocket in the scene, which ignites and
// rises ever faster once the base's launch sequence calls Launch.
//
// SpacecraftFuel holds the fuel rules the menu and the launch share, so the launch button and the
// launch itself test the same thing. Fuel is never negative and never above the need: a fill
// moves the smaller of what the wallet holds and what is missing, and nothing when either is 0.
#pragma once

#include <cstdint>

#include "content/definitions.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/platform/device_extras.h"
#include "save/savegame.h"

namespace korvel {

class ResourceWallet;

struct SpacecraftFuel {
  // The saved amount of that fuel, 0 without an entry (none is added).
  static int64_t Filled(const SpacecraftData* fuel, ResourceType resource);
  // Every fuel of the definition's need is complete; a definition without fuel is ready at once.
  static bool IsComplete(const BuildingDefinition& definition, const SpacecraftData* fuel);
  // Loads as much of that fuel as the wallet allows and the need leaves room for; the amount
  // moved (0 for a resource the need does not name, or with nothing to move).
  static int64_t Fill(const BuildingDefinition& definition, SpacecraftData& fuel, ResourceWallet& wallet,
                      ResourceType resource);
};

class SpacecraftController : public engine::Component {
 public:
  // Rise per frame grows by this many world units per second of game time.
  static constexpr float kAcceleration = 0.6f;

  engine::Ref<engine::GameObject> Fire;
  engine::Ref<engine::GameObject> Smoke;
  engine::Ref<engine::GameObject> SpacecraftModel;
  // The camera's focus point during the launch.
  engine::Ref<engine::Transform> LookAtPoint;
  bool IsLaunched = false;
  // The rise per frame in world units (not scaled by the frame time, so the climb grows with the
  // square of the frames since ignition); starts from the scene value.
  float Speed = 0;

  // Ignites and starts the rise; a second call changes nothing.
  void Launch();
  // The launch vibration: 31 steps, 3 s in all, rising by 20 every 0.2 s to 240, then falling.
  static engine::VibrationPattern LaunchPattern();

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace korvel
