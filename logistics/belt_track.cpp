#include "logistics/belt_track.h"

#include <cmath>
#include <utility>

#include "engine/core/transform.h"
#include "engine/world/spline_component.h"

namespace korvel {

void BeltTrack::Build(const engine::SplineComponent* spline) {
  spaces_ = {};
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

const BeltTrack::ParentSpace& BeltTrack::MakeSpace(const engine::Transform* parent, size_t pair) const {
  ParentSpace* first = &spaces_[2 * pair];
  ParentSpace* s = first;
  if (first[1].parent == parent) {
    s = first + 1;
  } else if (first->parent != parent) {
    first[1] = std::move(*first);  // the one used less lately leaves
  }
  s->parent = parent;
  s->life = const_cast<engine::Transform*>(parent);
  // What SetPositionAndRotation multiplies a world rotation by, bit for bit.
  s->inverse = glm::inverse(parent->rotation());
  s->version = parent->version();  // read after rotation(), which leaves the pose computed
  return *s;
}

}  // namespace korvel
