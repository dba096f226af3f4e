// The root record of a planet scene and the scene's strip list. Every value is set in the planet
// scene; code never changes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"

namespace korvel {

class BaseController;
class BugManager;

// The planet's energy system.
enum class EnergyUsageType : int { None = 0, SolarPanels = 1, Nuclear = 2 };
ENGINE_ENUM(EnergyUsageType, Name, None, SolarPanels, Nuclear)

class PlanetSceneSystem : public engine::Component {
 public:
  std::string PlanetID;
  engine::Ref<BaseController> StartBase;
  std::vector<engine::Ref<BaseController>> Bases;
  engine::Ref<engine::GameObject> ShadowCastingLight;
  engine::Ref<engine::GameObject> Wreck;
  engine::Ref<engine::GameObject> Background;
  glm::vec3 CameraStartPosition{0.0f};
  EnergyUsageType EnergyUsage = EnergyUsageType::None;
  float CamZoomMax = 50;
  float CamTransformMapOffsetY = 0;
  glm::vec2 MininmapTerrainSize{0.0f};
  glm::vec3 MinimapTerrainOffset{0.0f};
  std::vector<ResourceType> InitResources;
  std::vector<int32_t> InitResourceValues;
  engine::Ref<BugManager> BugSpawner;
  bool AdBoostPossible = false;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
};

// Objects a build may leave out; no behaviour at run time.
class ObjectStripper : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> ObjectsToStrip;
  void describe(engine::Fields& f) override;
};

}  // namespace korvel
