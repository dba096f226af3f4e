#include "logistics/belt_track.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/world/spline_component.h"

namespace korvel {

void BeltTrack::Build(const engine::SplineComponent* spline) {
  spaces_ = {};
  lastSpace_ = 0;
  usedSpaces_ = 0;
  nextSpace_ = 0;
  positions_.assign(2, glm::vec3(0.0f));
  rotations_.assign(2, glm::quat(1, 0, 0, 0));
  length_ = 0;
  invStep_ = 0;
  last_ = 1;
  if (spline == nullptr) return;
  const float length = spline->Length();
  if (!(length > 0.0f)) {
    const glm::vec3 p = spline->WorldPositionAtDistance(0.0f);
    positions_.assign(2, p);
    rotations_.assign(2, spline->WorldOrientationAtDistance(0.0f));
    return;
  }
  // Whole number of intervals close to kStep, so the last sample lies exactly at the end.
  const int intervals = std::max(1, static_cast<int>(std::ceil(length / kStep)));
  const float step = length / static_cast<float>(intervals);
  positions_.resize(static_cast<size_t>(intervals) + 1);
  rotations_.resize(static_cast<size_t>(intervals) + 1);
  for (int i = 0; i <= intervals; ++i) {
    const float d = i == intervals ? length : step * static_cast<float>(i);
    positions_[static_cast<size_t>(i)] = spline->WorldPositionAtDistance(d);
    rotations_[static_cast<size_t>(i)] = spline->WorldOrientationAtDistance(d);
  }
  length_ = length;
  invStep_ = 1.0f / step;
  last_ = intervals;
}

const BeltTrack::ParentSpace& BeltTrack::FindSpace(const engine::Transform* parent) const {
  size_t at = usedSpaces_;
  for (size_t k = 0; k < usedSpaces_; ++k) {
    if (spaces_[k].parent == parent) {
      at = k;
      break;
    }
  }
  if (at == usedSpaces_) {
    if (usedSpaces_ < kParentSpaces) {
      ++usedSpaces_;
    } else {
      at = nextSpace_;
      nextSpace_ = (nextSpace_ + 1) % kParentSpaces;
    }
  }
  ParentSpace& s = spaces_[at];
  lastSpace_ = at;
  // A slot of a parent that still lives and stands still is right as it is; otherwise (moved,
  // gone, or another transform made at a gone one's address) it is made again.
  if (s.parent == parent && s.version == parent->version() && s.life.alive()) return s;
  s.parent = parent;
  s.life = const_cast<engine::Transform*>(parent);
  s.inverse = glm::inverse(parent->rotation());
  s.version = parent->version();  // read after rotation(), which leaves the pose computed
  return s;
}

}  // namespace korvel
