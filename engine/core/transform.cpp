#include "engine/core/transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/detail/world.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

bool SameBits(const glm::quat& a, const glm::quat& b) {
  return ((std::bit_cast<uint32_t>(a.x) ^ std::bit_cast<uint32_t>(b.x)) |
          (std::bit_cast<uint32_t>(a.y) ^ std::bit_cast<uint32_t>(b.y)) |
          (std::bit_cast<uint32_t>(a.z) ^ std::bit_cast<uint32_t>(b.z)) |
          (std::bit_cast<uint32_t>(a.w) ^ std::bit_cast<uint32_t>(b.w))) == 0;
}

float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// a * b for two matrices whose last row is (0, 0, 0, 1), as the full product sums it (left to
// right), leaving out the terms that are products with that row's zeros.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 m;
  for (int c = 0; c < 3; ++c) {
    const glm::vec3 v = glm::vec3(a[0]) * b[c][0] + glm::vec3(a[1]) * b[c][1] + glm::vec3(a[2]) * b[c][2];
    m[c] = glm::vec4(v, 0.0f);
  }
  const glm::vec3 t =
      glm::vec3(a[0]) * b[3][0] + glm::vec3(a[1]) * b[3][1] + glm::vec3(a[2]) * b[3][2] + glm::vec3(a[3]);
  m[3] = glm::vec4(t, 1.0f);
  return m;
}

// m * (v, 1) or m * (v, 0) for a matrix whose last row is (0, 0, 0, 1), summed in the order the
// full product sums ((x + y) + (z + w)), without the row of zeros.
glm::vec3 ApplyAffine(const glm::mat4& m, glm::vec3 v, bool point) {
  const glm::vec3 xy = glm::vec3(m[0]) * v.x + glm::vec3(m[1]) * v.y;
  const glm::vec3 z = glm::vec3(m[2]) * v.z;
  return point ? xy + (z + glm::vec3(m[3])) : xy + z;
}

glm::vec3 SafeDivide(glm::vec3 a, glm::vec3 b) {
  glm::vec3 r;
  for (int i = 0; i < 3; ++i) r[i] = b[i] != 0.0f ? a[i] / b[i] : 0.0f;
  return r;
}
}  // namespace

glm::quat EulerToQuat(glm::vec3 degrees) {
  const glm::quat qx = glm::angleAxis(degrees.x * kDegToRad, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(degrees.y * kDegToRad, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(degrees.z * kDegToRad, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(glm::quat q) {
  // M = Ry * Rx * Rz; with m(r, c) the row-r column-c entry:
  //   m(1,2) = -sin x, m(0,2) = sin y cos x, m(2,2) = cos y cos x,
  //   m(1,0) = cos x sin z, m(1,1) = cos x cos z.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int r, int c) { return m[c][r]; };  // glm is column-major
  const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0;
  float z = 0;
  if (std::fabs(sx) < 0.9999999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: only y + z or y - z is defined; put it all in y.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0;
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  const float len = glm::length(forward);
  if (!(len > 1e-12f)) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Up and forward are parallel: any right axis perpendicular to forward will do.
    r = glm::cross(std::fabs(f.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  glm::mat3 m;
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

// ---- cached world pose -----------------------------------------------------------

// Compared as bits in registers: a memcmp would send the value through memory, and reading it
// back whole after storing it in halves stalls.
inline void Transform::TakeLocalRotation(const glm::quat& raw) {
  // The same raw value gives the same normalised rotation and inverse: nothing to work out.
  if (rawRotationKept_ && SameBits(raw, rawRotation_)) return;
  localRotation_ = glm::normalize(raw);
  inverseLocalValid_ = false;
  rawRotation_ = raw;
  rawRotationKept_ = true;
}

void Transform::MarkDirty() {
  // If this one is dirty, so is everything below it (a clean child implies a clean parent).
  if (dirty_) return;
  MarkMoved();
}

// Written out here, not through MarkDirty: the setters call it for every item moved each frame.
inline void Transform::MarkMoved() {
  dirty_ = true;
  worldToLocalValid_ = false;
  ++version_;
  ++changes_;
  for (Transform* c : children_) {
    if (c != nullptr) c->MarkDirty();
  }
}

// ---- children ----------------------------------------------------------------------

// Every write of localPosition_ passes the new value through NoteMove first: layouts of watched
// objects read it.
void Transform::NoteWatchedMove(const glm::vec3& p) const {
  if (std::memcmp(&p, &localPosition_, 2 * sizeof(float)) == 0) return;
  if (gameObject() != nullptr && gameObject()->activeInHierarchy())
    detail::NoteLayoutInput(this, detail::LayoutNoteKind::Own);
}

void Transform::AddChild(Transform* child) {
  childrenStamp_ = detail::NextStamp();
  NoteChildrenChange();
  child->siblingIndex_ = static_cast<int>(children_.size());
  children_.push_back(child);
}

void Transform::RemoveChild(Transform* child) {
  childrenStamp_ = detail::NextStamp();
  NoteChildrenChange();
  const int i = child->siblingIndex_;
  child->siblingIndex_ = -1;
  if (i < 0 || static_cast<size_t>(i) >= children_.size() || children_[static_cast<size_t>(i)] != child) {
    // Not where its index says: never expected, but the list stays right.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    *it = nullptr;
    ++childHoles_;
    CompactChildrenNow();
    return;
  }
  if (static_cast<size_t>(i) + 1 == children_.size()) {
    children_.pop_back();
  } else {
    children_[static_cast<size_t>(i)] = nullptr;
    ++childHoles_;
  }
  if (childHoles_ * 2 > children_.size()) CompactChildrenNow();
}

void Transform::CompactChildrenNow() const {
  size_t w = 0;
  for (size_t r = 0; r < children_.size(); ++r) {
    Transform* c = children_[r];
    if (c == nullptr) continue;
    c->siblingIndex_ = static_cast<int>(w);
    children_[w++] = c;
  }
  children_.resize(w);
  childHoles_ = 0;
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  const glm::mat4 local = localMatrix();
  if (parent_ != nullptr) {
    parent_->UpdateWorld();
    world_ = AffineProduct(parent_->world_, local);
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  inverseWorldRotation_ = glm::inverse(worldRotation_);
  dirty_ = false;
}

void Transform::UpdateWorldToLocal() const {
  UpdateWorld();
  // This link undone: the inverse local rotation, then each axis divided by its scale.
  glm::mat3 a = glm::mat3_cast(InverseLocalRotation());
  for (int row = 0; row < 3; ++row) {
    const float inverse = localScale_[row] != 0.0f ? 1.0f / localScale_[row] : 0.0f;
    for (int col = 0; col < 3; ++col) a[col][row] *= inverse;
  }
  glm::vec3 b = -(a * localPosition_);
  if (parent_ != nullptr) {
    if (!parent_->worldToLocalValid_) parent_->UpdateWorldToLocal();
    b = a * parent_->worldToLocalOffset_ + b;
    a = a * parent_->worldToLocal_;
  }
  worldToLocal_ = a;
  worldToLocalOffset_ = b;
  worldToLocalValid_ = true;
}

// Translation, rotation and scale written straight into the matrix: the same values the product
// of the three matrices gives (its other terms are products with 0 and 1), without the products.
glm::mat4 Transform::localMatrix() const {
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  glm::mat4 m;
  for (int c = 0; c < 3; ++c) m[c] = glm::vec4(r[c] * localScale_[c], 0.0f);
  m[3] = glm::vec4(localPosition_, 1.0f);
  return m;
}

void Transform::SetLocalPosition(glm::vec3 p) {
  NoteMove(p);
  localPosition_ = p;
  MarkMoved();
}

void Transform::SetLocalRotation(glm::quat q) {
  TakeLocalRotation(q);
  MarkMoved();
}

void Transform::SetLocalScale(glm::vec3 s) {
  localScale_ = s;
  MarkMoved();
}

glm::vec3 Transform::position() const {
  UpdateWorld();
  return glm::vec3(world_[3]);
}

void Transform::SetPosition(glm::vec3 p) { SetLocalPosition(parent_ ? parent_->WorldToLocalPoint(p) : p); }

glm::quat Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(glm::quat q) {
  if (parent_ == nullptr) {
    SetLocalRotation(q);
    return;
  }
  parent_->UpdateWorld();
  SetLocalRotation(parent_->inverseWorldRotation_ * q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  // SetPosition then SetRotation, with one dirty mark: the parent's pose does not depend on ours.
  if (parent_ != nullptr) {
    const glm::vec3 local = parent_->WorldToLocalPoint(p);  // leaves the parent's pose computed
    NoteMove(local);
    localPosition_ = local;
    TakeLocalRotation(parent_->inverseWorldRotation_ * q);
  } else {
    NoteMove(p);
    localPosition_ = p;
    TakeLocalRotation(q);
  }
  MarkMoved();
}

void Transform::SetPositionAndLocalRotation(const glm::vec3& p, const glm::quat& localRotation) {
  const glm::vec3 local = parent_ != nullptr ? parent_->WorldToLocalPoint(p) : p;
  NoteMove(local);
  localPosition_ = local;
  TakeLocalRotation(localRotation);
  MarkMoved();
}

glm::vec3 Transform::lossyScale() const {
  UpdateWorld();
  return worldScale_;
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Transform::SetForward(glm::vec3 direction) { SetRotation(LookRotation(direction, glm::vec3(0, 1, 0))); }

void Transform::Translate(glm::vec3 delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(glm::vec3 eulerDegrees, bool worldSpace) {
  const glm::quat r = EulerToQuat(eulerDegrees);
  if (worldSpace) {
    SetRotation(r * rotation());
  } else {
    SetLocalRotation(localRotation_ * r);
  }
}

void Transform::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
  if (glm::length(axis) < 1e-12f) return;
  const glm::quat r = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
  const glm::vec3 p = position();
  SetPosition(point + r * (p - point));
  SetRotation(r * rotation());
}

void Transform::LookAt(glm::vec3 target, glm::vec3 up) {
  const glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, up));
}

void Transform::LookAt(const Transform* target, glm::vec3 up) {
  if (target != nullptr) LookAt(target->position(), up);
}

// ---- hierarchy ---------------------------------------------------------------------

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  if (parent != nullptr && parent->IsChildOf(this)) {
    Log::Error("SetParent refused: \"" + parent->name() + "\" lies inside \"" + name() + "\"");
    return false;
  }
  if (parent != nullptr && parent->gameObject()->destroyed()) return false;
  if (worldPositionStays) {
    // The new local pose is set before the move: OnEnable/OnDisable run inside it and must
    // already see the kept world pose.
    const glm::vec3 p = position();
    const glm::quat q = rotation();
    const glm::vec3 s = lossyScale();
    if (parent != nullptr) {
      const glm::vec3 local = parent->InverseTransformPoint(p);
      NoteMove(local);
      localPosition_ = local;
      localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * q);
      localScale_ = SafeDivide(s, parent->lossyScale());
    } else {
      NoteMove(p);
      localPosition_ = p;
      localRotation_ = q;
      localScale_ = s;
    }
    inverseLocalRotation_ = glm::inverse(localRotation_);
    inverseLocalValid_ = true;
    rawRotationKept_ = false;
  }
  detail::W().Reparent(this, parent);  // marks the cached pose dirty
  return true;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  CompactChildren();
  return children_[static_cast<size_t>(index)];
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == ancestor) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children()) {
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    t = next;
  }
  return t == this ? nullptr : const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
  if (parent_ != nullptr) {
    parent_->CompactChildren();
    return std::max(siblingIndex_, 0);
  }
  detail::World* w = detail::CurrentWorld();
  if (w == nullptr) return 0;
  const detail::SceneRecord* s = w->FindScene(gameObject()->sceneId_);
  if (s == nullptr) return 0;
  s->roots();  // closes the list up, so the index counts live roots only
  return std::max(siblingIndex_, 0);
}

void Transform::SetSiblingIndex(int index) {
  auto reorder = [index](auto& list, auto item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    const int n = static_cast<int>(list.size());
    const int at = std::clamp(index, 0, n);
    list.insert(list.begin() + at, item);
  };
  if (parent_ != nullptr) {
    parent_->CompactChildren();
    parent_->childrenStamp_ = detail::NextStamp();
    parent_->NoteChildrenChange();
    reorder(parent_->children_, this);
    for (size_t i = 0; i < parent_->children_.size(); ++i) parent_->children_[i]->siblingIndex_ = static_cast<int>(i);
    return;
  }
  detail::World* w = detail::CurrentWorld();
  detail::SceneRecord* s = w ? w->FindScene(gameObject()->sceneId_) : nullptr;
  if (s == nullptr) return;
  s->roots();
  reorder(s->rootSlots, gameObject());
  s->Reindex(0);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// ---- conversions -------------------------------------------------------------------

glm::vec3 Transform::TransformPoint(glm::vec3 p) const {
  UpdateWorld();
  return ApplyAffine(world_, p, true);
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
  // Undo the chain step by step so a zero scale on one axis does not poison the others.
  const glm::vec3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  return SafeDivide(InverseLocalRotation() * (local - localPosition_), localScale_);
}

glm::vec3 Transform::TransformDirection(glm::vec3 d) const { return rotation() * d; }

glm::vec3 Transform::InverseTransformDirection(glm::vec3 d) const {
  UpdateWorld();
  return inverseWorldRotation_ * d;
}

glm::vec3 Transform::TransformVector(glm::vec3 v) const {
  UpdateWorld();
  return ApplyAffine(world_, v, false);
}

glm::vec3 Transform::InverseTransformVector(glm::vec3 v) const {
  const glm::vec3 local = parent_ ? parent_->InverseTransformVector(v) : v;
  return SafeDivide(InverseLocalRotation() * local, localScale_);
}

glm::mat4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

std::string Transform::path() const {
  std::string out = gameObject() ? gameObject()->name() : std::string();
  for (const Transform* t = parent_; t != nullptr; t = t->parent_) out = t->gameObject()->name() + "/" + out;
  return out;
}

}  // namespace engine
