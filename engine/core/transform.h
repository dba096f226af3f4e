// Transform: position, rotation and scale of a GameObject in the object tree.
//
// Conventions: Y up, forward +Z, right +X. Euler angles are degrees, applied Z first, then X,
// then Y (so q = qY * qX * qZ); getters return each angle in [0, 360).
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace engine {

namespace detail {
struct SceneRecord;
}

// Euler angles (degrees, Z then X then Y) to a rotation and back.
glm::quat EulerToQuat(glm::vec3 degrees);
glm::vec3 QuatToEuler(glm::quat rotation);
// Rotation whose forward (+Z) points along `forward`, with `up` as the up hint.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});

class Transform final : public Component {
 public:
  Transform() = default;

  glm::vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 p);
  glm::quat localRotation() const { return localRotation_; }
  // Rotations given to the setters need not be unit: they are normalised.
  void SetLocalRotation(glm::quat q);
  glm::vec3 localScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 s);

  glm::vec3 position() const;
  // Through the parent's kept world-to-local map: one multiply however deep the parent sits.
  void SetPosition(glm::vec3 p);
  glm::quat rotation() const;
  void SetRotation(glm::quat q);
  // Arguments by reference: the callers' values reach these hot setters whole, not in halves.
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  // The same with the rotation already in the parent's space, as SetPositionAndRotation turns a
  // world rotation (glm::inverse(parent's rotation()) * q): callers that keep it for a parent that
  // stands still save the product.
  void SetPositionAndLocalRotation(const glm::vec3& p, const glm::quat& localRotation);
  // World scale as the product of the local scales up the tree (exact without skew).
  glm::vec3 lossyScale() const;

  glm::vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(EulerToQuat(degrees)); }
  glm::vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  void SetEulerAngles(glm::vec3 degrees) { SetRotation(EulerToQuat(degrees)); }

  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;
  void SetForward(glm::vec3 direction);

  // Moves by `delta`, in local axes unless worldSpace.
  void Translate(glm::vec3 delta, bool worldSpace = false);
  // Rotates by Euler degrees, about local axes unless worldSpace.
  void Rotate(glm::vec3 eulerDegrees, bool worldSpace = false);
  // Rotates about a world axis through a world point.
  void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
  void LookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});
  void LookAt(const Transform* target, glm::vec3 up = {0, 1, 0});

  // Reparenting keeps the world pose unless worldPositionStays is false (then the local
  // values are kept). A parent inside this object's own subtree is refused.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* parent() const { return parent_; }
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size() - childHoles_); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const {
    CompactChildren();
    return children_;
  }
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  // Descendant by names separated by "/", active or not: "A/B/C".
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const;
  glm::vec3 TransformDirection(glm::vec3 d) const;  // rotation only
  glm::vec3 InverseTransformDirection(glm::vec3 d) const;
  glm::vec3 TransformVector(glm::vec3 v) const;  // rotation and scale
  glm::vec3 InverseTransformVector(glm::vec3 v) const;
  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::mat4 localMatrix() const;

  // Path from the root: "Root/Child/This".
  std::string path() const;

  // Bumped whenever the world pose goes from computed to stale. A reader that computes the pose
  // (any world getter) and keeps the number sees it change at the next move of this transform or
  // of an ancestor.
  uint64_t version() const { return version_; }
  // Bumped together with any transform's version: a reader holding it knows nothing moved since.
  static uint64_t changes() { return changes_; }
  // Changes whenever a child joins, leaves or changes place (a value never given twice).
  uint64_t childrenStamp() const { return childrenStamp_; }
  // Marks the object as read by an interface layout: from now on a change of its local x or y
  // (bit for bit, while active), of its children, and of its or its children's components or
  // active state bumps detail::LayoutInputChanges.
  void WatchForLayout() { watched_ = true; }
  bool watchedForLayout() const { return watched_; }
  // Whether a change of this object's components or active state is one a layout may read.
  bool watchedHere() const { return watched_ || (parent_ != nullptr && parent_->watched_); }

 private:
  friend class GameObject;
  friend class detail::World;
  friend struct detail::SceneRecord;

  void MarkDirty();
  // After a write of the local pose: dirty now even if it was already, its children marked too.
  void MarkMoved();
  void NoteMove(const glm::vec3& p) {
    if (watched_) NoteWatchedMove(p);
  }
  void NoteWatchedMove(const glm::vec3& p) const;
  void NoteChildrenChange() const {
    if (watched_) detail::NoteLayoutInput(this, detail::LayoutNoteKind::Own);
  }
  // Children leave a null slot, found through their sibling index, so taking one out costs the
  // same however many siblings it has; the list closes up when next read (or when half empty).
  void AddChild(Transform* child);
  void RemoveChild(Transform* child);
  void CompactChildren() const {
    if (childHoles_ > 0) CompactChildrenNow();
  }
  void CompactChildrenNow() const;
  void UpdateWorld() const;
  // A world point in this transform's local space through the kept map (made again after a move
  // of this transform or an ancestor); a zero scale maps its axis to 0, as InverseTransformPoint.
  glm::vec3 WorldToLocalPoint(glm::vec3 p) const {
    if (dirty_ || !worldToLocalValid_) UpdateWorldToLocal();
    return worldToLocal_ * p + worldToLocalOffset_;
  }
  void UpdateWorldToLocal() const;
  // localRotation_ = normalize(raw) and its inverse.
  void TakeLocalRotation(const glm::quat& raw);

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};

  Transform* parent_ = nullptr;
  mutable std::vector<Transform*> children_;
  mutable size_t childHoles_ = 0;
  // Place in the parent's children, or among its scene's roots; -1 while in neither.
  mutable int siblingIndex_ = -1;

  mutable bool dirty_ = true;
  uint64_t version_ = 0;
  uint64_t childrenStamp_ = 0;
  static inline uint64_t changes_ = 0;
  bool watched_ = false;
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::quat inverseWorldRotation_{1.0f, 0.0f, 0.0f, 0.0f};  // glm::inverse(worldRotation_)
  // glm::inverse(localRotation_), kept beside it: moving children undoes it every call. Made when
  // first read after a turn, so objects turned every frame without children never make it.
  const glm::quat& InverseLocalRotation() const {
    if (!inverseLocalValid_) {
      inverseLocalRotation_ = glm::inverse(localRotation_);
      inverseLocalValid_ = true;
    }
    return inverseLocalRotation_;
  }
  mutable glm::quat inverseLocalRotation_{1.0f, -0.0f, -0.0f, -0.0f};  // what glm::inverse gives, signed zeros too
  mutable bool inverseLocalValid_ = true;
  // The value localRotation_ was last normalised from, while rawRotationKept_.
  glm::quat rawRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool rawRotationKept_ = false;
  mutable glm::vec3 worldScale_{1.0f};
  // World-to-local map: worldToLocal_ * p + worldToLocalOffset_ (valid only while clean).
  mutable glm::mat3 worldToLocal_{1.0f};
  mutable glm::vec3 worldToLocalOffset_{0.0f};
  mutable bool worldToLocalValid_ = false;
};

}  // namespace engine
