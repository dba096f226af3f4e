#include "ui/minimap_controller.h"

namespace korvel {

void MinimapController::InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) {
  terrainSize = size;
  terrainOffset = offset;
  camToMapOffset = camOffset;
}

void MinimapController::Reset() { clearedFog.clear(); }

void MinimapController::UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) {
  clearedFog.emplace_back(minX, minZ, maxX, maxZ);
}

}  // namespace korvel
