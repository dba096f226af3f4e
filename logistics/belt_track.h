// BeltTrack: a belt's spline baked into evenly spaced world-space samples when the belt starts,
// so that placing an item at a distance is one table lookup plus interpolation instead of a walk
// of the spline's arc-length table. Belts are static scene objects; a track is rebuilt only when
// asked (Build).
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
class SplineComponent;
}

namespace korvel {

class BeltTrack {
 public:
  // Spacing of the samples in distance units along the spline.
  static constexpr float kStep = 0.1f;

  // Bakes the spline's world positions and orientations; an empty or missing spline gives a
  // track of length 0 whose queries answer the spline's (or the origin's) single point.
  void Build(const engine::SplineComponent* spline);

  float Length() const { return length_; }
  bool empty() const { return positions_.empty(); }

  // World position and orientation at a distance, clamped to 0 .. Length().
  glm::vec3 Position(float distance) const {
    int i;
    float f;
    Locate(distance, i, f);
    return positions_[static_cast<size_t>(i)] +
           (positions_[static_cast<size_t>(i) + 1] - positions_[static_cast<size_t>(i)]) * f;
  }
  glm::quat Orientation(float distance) const {
    int i;
    float f;
    Locate(distance, i, f);
    return rotations_[static_cast<size_t>(f < 0.5f ? i : i + 1)];
  }
  void PositionAndOrientation(float distance, glm::vec3& position, glm::quat& rotation) const {
    int i;
    float f;
    Locate(distance, i, f);
    const size_t k = static_cast<size_t>(i);
    position = positions_[k] + (positions_[k + 1] - positions_[k]) * f;
    rotation = rotations_[f < 0.5f ? k : k + 1];
  }

 private:
  void Locate(float distance, int& index, float& fraction) const {
    float d = distance > 0.0f ? (distance < length_ ? distance : length_) : 0.0f;  // NaN gives 0
    float s = d * invStep_;
    int i = static_cast<int>(s);
    if (i >= last_) i = last_ - 1;
    if (i < 0) i = 0;
    index = i;
    fraction = s - static_cast<float>(i);
    if (fraction > 1.0f) fraction = 1.0f;
  }

  // At least two samples, so Position can always interpolate between i and i + 1.
  std::vector<glm::vec3> positions_{glm::vec3(0.0f), glm::vec3(0.0f)};
  std::vector<glm::quat> rotations_{glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)};
  float length_ = 0;
  float invStep_ = 0;
  int last_ = 1;
};

}  // namespace korvel
