#include "logistics/belt_track.h"

#include <cmath>

#include "engine/core/transform.h"
#include "engine/world/spline_component.h"

namespace korvel {

void BeltTrack::Build(const engine::SplineComponent* spline) {
  parentSpace_ = nullptr;
  parentStamps_.clear();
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

void BeltTrack::KeepParentSpace(const engine::Transform* parent) const {
  parentSpace_ = const_cast<engine::Transform*>(parent);
  // What SetPositionAndRotation multiplies a world rotation by, bit for bit.
  parentInverse_ = glm::inverse(parent->rotation());
  parentVersion_ = parent->version();
  if (parentStamps_.size() != rotations_.size() || ++parentStamp_ == 0) {
    parentStamps_.assign(rotations_.size(), 0);
    parentRotations_.resize(rotations_.size());
    parentStamp_ = 1;
  }
}

}  // namespace korvel
