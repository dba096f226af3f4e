/*
 * Edits the line's points by index, produces them in world space on request, and names its
 * serialisable settings for Fields.
 */
#include "engine/world/line_renderer.h"

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/data/fields.h"

namespace engine {

// Existing points survive a resize up to the new count; added ones start at the origin, and a
// negative count empties the list.
void LineRenderer::SetPositionCount(int n) { positions_.resize(static_cast<size_t>(n < 0 ? 0 : n), glm::vec3(0.0f)); }

void LineRenderer::SetPosition(int index, glm::vec3 p) {
  if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
}

glm::vec3 LineRenderer::GetPosition(int index) const {
  if (index >= 0 && index < positionCount()) return positions_[static_cast<size_t>(index)];
  return glm::vec3(0.0f);
}

std::vector<glm::vec3> LineRenderer::WorldPositions() const {
  if (useWorldSpace_) return positions_;
  std::vector<glm::vec3> out;
  out.reserve(positions_.size());
  // Uses the transform as it is now, so the result does not follow later movement.
  for (const auto& p : positions_) out.push_back(transform()->TransformPoint(p));
  return out;
}

void LineRenderer::describe(Fields& f) {
  f("positions", positions_)("useWorldSpace", useWorldSpace_)("loop", loop_)("startWidth", startWidth_)(
      "endWidth", endWidth_)("startCap", startCap_)("endCap", endCap_);
}

}  // namespace engine
