// BeltTrack: a belt's spline baked into evenly spaced world-space samples when the belt starts,
// so that placing an item at a distance is one table lookup plus interpolation instead of a walk
// of the spline's arc-length table. Belts are static scene objects; a track is rebuilt only when
// asked (Build).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"
#include "engine/core/transform.h"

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
  // Places an item at a distance, as item->SetPositionAndRotation(position, orientation) does
  // (position raised by `lift` first, where given), with the orientation turned into the item's
  // parent's space through that parent's inverse rotation, kept per parent while it stands still.
  // Items on one belt come from several producers, each spawning under its own spawn point, so a
  // few parents take turns item by item.
  void Place(engine::Transform* item, float distance) const { Place<false>(item, distance, 0.0f); }
  void Place(engine::Transform* item, float distance, float lift) const { Place<true>(item, distance, lift); }

 private:
  // A parent's inverse world rotation, valid while its version stays and it lives.
  struct ParentSpace {
    const engine::Transform* parent = nullptr;
    uint64_t version = 0;
    glm::quat inverse{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Ref<engine::Transform> life;
  };
  // Slots in pairs; a parent's pair is picked by its address, so finding it is a compare or two
  // however the parents take turns. A third parent in a pair pushes out the one used less lately
  // (still right, only slower).
  static constexpr size_t kSpacePairs = 8;

  template <bool kLift>
  void Place(engine::Transform* item, float distance, float lift) const {
    int i;
    float f;
    Locate(distance, i, f);
    const size_t k = static_cast<size_t>(i);
    glm::vec3 position = positions_[k] + (positions_[k + 1] - positions_[k]) * f;
    if constexpr (kLift) position.y += lift;
    const size_t r = f < 0.5f ? k : k + 1;
    const engine::Transform* parent = item->parent();
    if (parent == nullptr) {
      item->SetPositionAndRotation(position, rotations_[r]);
      return;
    }
    // What SetPositionAndRotation multiplies a world rotation by, bit for bit.
    item->SetPositionAndLocalRotation(position, SpaceOf(parent).inverse * rotations_[r]);
  }

  static size_t PairOf(const engine::Transform* parent) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(parent) * 0x9E3779B97F4A7C15ull) >> 61);
  }
  static_assert(kSpacePairs == 8, "PairOf keeps three bits");
  const ParentSpace& SpaceOf(const engine::Transform* parent) const {
    const size_t pair = PairOf(parent);
    for (size_t k = 2 * pair; k < 2 * pair + 2; ++k) {
      const ParentSpace& s = spaces_[k];
      if (s.parent == parent && s.version == parent->version() && s.life.alive()) return s;
    }
    return MakeSpace(parent, pair);
  }
  // The slot of this parent's pair made again for its present pose (it moved, is new, or another
  // transform was made at a gone one's address).
  const ParentSpace& MakeSpace(const engine::Transform* parent, size_t pair) const;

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
  // Kept parent spaces, two per pair: the first of a pair is the one made last.
  mutable std::array<ParentSpace, 2 * kSpacePairs> spaces_;
};

}  // namespace korvel
