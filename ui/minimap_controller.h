// MinimapController: the HUD's minimap. Least behaviour until its own screen lands: it keeps the
// scaling and the cleared fog rectangles it was given.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "core/interface_seams.h"
#include "engine/core/component.h"

namespace korvel {

class MinimapController : public engine::Component, public IMinimapController {
 public:
  glm::vec2 terrainSize{0.0f};
  glm::vec3 terrainOffset{0.0f};
  float camToMapOffset = 0;
  std::vector<glm::vec4> clearedFog;  // minX, minZ, maxX, maxZ
  void InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) override;
  void Reset() override;
  void UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) override;
};

}  // namespace korvel
