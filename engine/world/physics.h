#pragma once
// Physics without a physics engine: box and sphere colliders, ray casts by layer, trigger volumes
// and kinematic bodies.
//
// A collider's layer is its GameObject's layer name ("Default", "Ground", ...). Layer names map to
// bit indices in first-use order (the usual built-in names come first), so masks are cheap sets.
// Colliders take part while they are active and enabled. Ray casts ignore trigger colliders unless
// asked, and never hit a collider whose shape contains the ray's origin.
//
// Triggers: each physics step, every trigger collider finds the non-trigger colliders overlapping it
// and tells components implementing ITriggerHandler — on its own object (with the other collider)
// and on the other collider's object (with the trigger): Enter on the first step of an overlap, Stay
// on every step of it (the first included, after Enter), Exit on the first step it has ended while
// both still take part. A collider that is disabled, deactivated, despawned or destroyed drops out
// of every overlap without Exit.
//
// Physics steps run at a fixed step of game time (Physics::fixedDeltaTime(), 0.02 s by default) from
// the PreUpdate frame phase once WorldSystems is installed; time scale 0 means no steps.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/world/math.h"

namespace engine {

class Collider;
class Rigidbody;
class RayGrid;

// Names <-> bit indices 0..31.
class Layers {
 public:
  // The index of a layer name, assigning the next free index to a new name; -1 when all 32 are taken.
  static int NameToLayer(std::string_view name);
  // The index of a known name, -1 otherwise.
  static int FindLayer(std::string_view name);
  static std::string LayerToName(int index);
};

struct LayerMask {
  uint32_t value = 0xFFFFFFFFu;

  static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask None() { return {0u}; }
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static LayerMask GetMask(const std::vector<std::string>& names);
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  bool Contains(std::string_view layerName) const;
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Transform* transform() const;
};

// Components on either object of a trigger overlap that implement this hear about it.
class ITriggerHandler {
 public:
  virtual ~ITriggerHandler() = default;
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerStay(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
};

// World-space oriented box used for overlap tests.
struct OrientedBox {
  glm::vec3 center{0.0f};
  glm::vec3 axes[3] = {kVecRight, kVecUp, kVecForward};
  glm::vec3 halfExtents{0.0f};
};

class Collider : public Component {
 public:
  // What the overlap tests know how to handle without asking the type at run time.
  enum class Shape : uint8_t { Box, Sphere, Other };

  ~Collider() override;
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Takes part in queries and triggers (active, enabled, not destroyed).
  bool participating() const { return registered_; }
  const std::string& layerName() const;
  Shape shape() const { return shape_; }

  // World-space axis-aligned bounds.
  virtual Bounds bounds() const = 0;
  // Hit along the (normalised) world ray within maxDistance.
  virtual bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
  // Closest point of the shape to p (p itself when inside).
  virtual glm::vec3 ClosestPoint(const glm::vec3& p) const = 0;

  void describe(Fields& f) override;

 protected:
  Collider() = default;
  explicit Collider(Shape shape) : shape_(shape) {}
  void OnEnable() override;
  void OnDisable() override;
  // Size or offset changed: the ray-cast grid places this collider again and the cached world
  // shape is made again.
  void ShapeChanged();
  // The cached world shape is current while the transform's version and the shape's serial are
  // the ones it was made for (a version changes at every move of the transform or an ancestor).
  bool WorldShapeCurrent() const { return worldVersion_ == transform()->version() && worldSerial_ == shapeSerial_; }
  void MarkWorldShapeCurrent() const {
    worldVersion_ = transform()->version();  // read after the pose was computed
    worldSerial_ = shapeSerial_;
  }

 private:
  friend class Physics;
  friend class RayGrid;
  friend struct TriggerDispatch;
  friend struct ColliderList;
  Shape shape_ = Shape::Other;
  bool isTrigger_ = false;
  bool registered_ = false;
  int slot_ = -1;       // place in the ray-cast grid, -1 when not in it
  int listIndex_ = -1;  // place in the list of registered colliders, -1 when not in it
  // The components of its object that hear triggers, in the object's order, kept while the
  // object's components stamp stays the one they were listed for (most objects have none).
  struct Listener {
    Component* component;
    ITriggerHandler* handler;
  };
  mutable std::vector<Listener> listeners_;
  mutable uint64_t listenersStamp_ = 0;
  uint64_t order_ = 0;  // registration order, which breaks ties between equal hits
  uint64_t shapeSerial_ = 0;
  mutable uint64_t worldVersion_ = ~uint64_t{0};
  mutable uint64_t worldSerial_ = ~uint64_t{0};
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  glm::vec3 center() const { return center_; }
  void SetCenter(glm::vec3 c) {
    center_ = c;
    ShapeChanged();
  }
  glm::vec3 size() const { return size_; }
  void SetSize(glm::vec3 s) {
    size_ = s;
    ShapeChanged();
  }

  const OrientedBox& worldBox() const {
    if (!WorldShapeCurrent()) UpdateWorldShape();
    return worldBox_;
  }
  Bounds bounds() const override {
    if (!WorldShapeCurrent()) UpdateWorldShape();
    return worldBounds_;
  }
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
  glm::vec3 ClosestPoint(const glm::vec3& p) const override;
  void describe(Fields& f) override;

 private:
  void UpdateWorldShape() const;

  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
  mutable OrientedBox worldBox_;
  mutable Bounds worldBounds_;
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  glm::vec3 center() const { return center_; }
  void SetCenter(glm::vec3 c) {
    center_ = c;
    ShapeChanged();
  }
  float radius() const { return radius_; }
  void SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
  }

  glm::vec3 worldCenter() const {
    if (!WorldShapeCurrent()) UpdateWorldShape();
    return worldCenter_;
  }
  // Radius times the largest absolute axis of the world scale.
  float worldRadius() const {
    if (!WorldShapeCurrent()) UpdateWorldShape();
    return worldRadius_;
  }
  Bounds bounds() const override {
    if (!WorldShapeCurrent()) UpdateWorldShape();
    return worldBounds_;
  }
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
  glm::vec3 ClosestPoint(const glm::vec3& p) const override;
  void describe(Fields& f) override;

 private:
  void UpdateWorldShape() const;

  glm::vec3 center_{0.0f};
  float radius_ = 0.5f;
  mutable glm::vec3 worldCenter_{0.0f};
  mutable float worldRadius_ = 0.0f;
  mutable Bounds worldBounds_;
};

// A body moved by code. Moves requested with MovePosition / MoveRotation land at the next physics
// step; there is no simulated dynamics, so a non-kinematic body behaves like a kinematic one.
class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool k) { isKinematic_ = k; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool g) { useGravity_ = g; }

  glm::vec3 position() const;
  glm::quat rotation() const;
  void MovePosition(glm::vec3 p);
  void MoveRotation(glm::quat q);
  // Velocity of the last step's move (world units per second).
  glm::vec3 velocity() const { return velocity_; }

  void describe(Fields& f) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  void ApplyStep(float dt);

  bool isKinematic_ = true;
  bool useGravity_ = false;
  bool registered_ = false;
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  glm::vec3 targetPosition_{0.0f};
  glm::quat targetRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity_{0.0f};
};

class Physics {
 public:
  // The layers a ray cast without a mask hits: every layer but "Ignore Raycast".
  static LayerMask DefaultRaycastLayers();

  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask mask = DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask mask = DefaultRaycastLayers(),
                      QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            LayerMask mask = DefaultRaycastLayers(),
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders whose shape overlaps the sphere.
  static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, LayerMask mask = LayerMask::All(),
                                              QueryTriggers triggers = QueryTriggers::Ignore);
  // Shape overlap of two colliders (boxes and spheres).
  static bool Overlaps(const Collider& a, const Collider& b);

  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  // Adds game time and runs the steps it pays for (at most maxStepsPerFrame; the rest is dropped).
  static void Advance(float gameDelta);
  // One step: kinematic moves, then OnStep handlers, then triggers.
  static void Step(float dt);
  // Forgets accumulated time (a fresh runtime starts its own clock).
  static void ResetClock();
  // Raised once per physics step with the step time, after kinematic moves, before triggers.
  static Event<float>& OnStep();
  static constexpr int maxStepsPerFrame = 8;

  static constexpr float kInfinity = 3.4e38f;

  // Colliders taking part, in the order they joined.
  static const std::vector<Collider*>& colliders();

 private:
  friend class Collider;
  friend class Rigidbody;
  static void Register(Collider* c);
  static void Unregister(Collider* c);
  static void Register(Rigidbody* b);
  static void Unregister(Rigidbody* b);
  static void RunTriggers();
};

}  // namespace engine
