#pragma once
// RectTransform: the rectangle of an interface object, kept beside the object's Transform.
//
// Coordinates are canvas units. On a screen overlay canvas one unit is one screen pixel times the
// canvas scale, with (0, 0) at the bottom-left of the screen and y up. A rectangle is placed by
// its anchors (fractions of the parent's rectangle), its pivot (a fraction of its own rectangle)
// and its anchored position (the pivot's offset from the anchor reference point); its size is the
// anchor span of the parent plus sizeDelta.
//
// The Transform stays the truth for the pose: Transform::SetLocalPosition, tweens and reparenting
// all work as usual, and the rectangle adopts such a move the next time it is read or laid out.
// What the rectangle adds is the anchoring: when the parent's rectangle changes, the layout pass
// moves the object so that its anchored position is kept.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/world/texture.h"

namespace engine {

class Camera;
enum class FitMode;
class ContentSizeFitter;
class GameObject;
class Graphic;
class LayoutElement;
class LayoutGroup;
class Transform;

enum class RectAxis { Horizontal, Vertical };
enum class RectEdge { Left, Right, Top, Bottom };

class RectTransform final : public Component {
 public:
  glm::vec2 anchorMin() const { return anchorMin_; }
  glm::vec2 anchorMax() const { return anchorMax_; }
  void SetAnchorMin(glm::vec2 a);
  void SetAnchorMax(glm::vec2 a);
  // Both anchors at once; the anchored position is kept.
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  glm::vec2 pivot() const { return pivot_; }
  void SetPivot(glm::vec2 p);

  glm::vec2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(glm::vec2 s);
  glm::vec2 anchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 p);

  // Lower-left corner relative to the lower-left anchor, upper-right relative to the upper-right.
  glm::vec2 offsetMin() const;
  glm::vec2 offsetMax() const;
  void SetOffsetMin(glm::vec2 v);
  void SetOffsetMax(glm::vec2 v);

  // Makes the rectangle `size` long on an axis without moving its anchors.
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors to one parent edge, `inset` from it, `size` long.
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
  // Stretches over the whole parent (anchors 0..1, no offsets).
  void StretchToParent();

  // The rectangle in its own local space: x, y = lower-left corner relative to the pivot.
  Rect rect() const;
  glm::vec2 size() const;
  // The parent's rectangle, or null at a root.
  RectTransform* parentRect() const;

  // World corners in the order lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(glm::vec3 out[4]) const;
  void GetLocalCorners(glm::vec3 out[4]) const;

  // The camera that shows this rectangle: null on a screen overlay canvas (screen pixels are
  // world units there), else the world canvas's camera or the main camera.
  Camera* eventCamera() const;

  // Where the screen point meets the rectangle's plane, in the rectangle's local space. False when
  // the ray runs parallel to the plane or the plane lies behind the camera.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, glm::vec2 screen, const Camera* camera,
                                                 glm::vec2& local);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rt, glm::vec2 screen, const Camera* camera,
                                                 glm::vec3& world);
  static bool RectangleContainsScreenPoint(const RectTransform* rt, glm::vec2 screen, const Camera* camera);
  // Same with this rectangle's own event camera.
  bool ScreenPointToLocal(glm::vec2 screen, glm::vec2& local) const;
  bool ContainsScreenPoint(glm::vec2 screen) const;
  // Screen position of a point given in this rectangle's local space (bottom-left origin, pixels).
  glm::vec2 LocalToScreenPoint(glm::vec2 local) const;
  // Screen position of the rectangle's centre; handy for synthetic taps.
  glm::vec2 ScreenCenter() const;

  // Re-anchors the Transform after a change of the parent's rectangle (the layout pass calls it).
  void Sync();

  // The object's components the layout pass reads, looked up again only after the object's
  // components changed (GameObject::componentsStamp): the first of each kind, enabled or not, as
  // GetComponent finds them, and every graphic.
  struct LayoutRoles {
    LayoutElement* element = nullptr;
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
    std::vector<Graphic*> graphics;
  };
  const LayoutRoles& layoutRoles() const;
  // The RectTransform of each child in sibling order (null for a child without one), looked up
  // again only for children whose components changed, or all after the children changed.
  const std::vector<RectTransform*>& childRects() const;

  // Compares what the layout pass reads of this rectangle and the rectangles below it with what
  // the last look saw, and keeps what it sees now. True when anything differs (or on the first
  // look). Walks what the pass walks: active objects with a RectTransform.
  bool LayoutInputsChanged() const;
  // The same for this rectangle's own values and its list of child rectangles only; the children
  // are left as their last look saw them (all of them are looked at when this one never was).
  bool OwnLayoutInputsChanged() const;

  void describe(Fields& f) override;

 private:
  // Where the pivot sits (in the parent's local space) for an anchored position of zero.
  glm::vec2 AnchorReference() const;
  const RectTransform* parentRectConst() const;
  bool MovedOutside() const;
  bool LookForLayoutChanges(bool below) const;
  // What the look for layout changes reads of the rectangle's own values; a setter that changes
  // it notes the change (detail::NoteLayoutChange).
  struct Values {
    glm::vec2 v[6];
  };
  Values values() const { return {{anchorMin_, anchorMax_, pivot_, sizeDelta_, anchored_, lastLocal_}}; }
  void NoteIfChanged(const Values& before) const;

  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  glm::vec2 sizeDelta_{100.0f, 100.0f};
  glm::vec2 anchored_{0.0f, 0.0f};
  // The local position last written; a difference means an outside move.
  glm::vec2 lastLocal_{0.0f, 0.0f};

  // The parent's RectTransform, kept while the parent and its components stay the same.
  mutable const Transform* parentSeen_ = nullptr;
  mutable uint64_t parentStampSeen_ = 0;
  mutable const RectTransform* parentRect_ = nullptr;

  mutable std::vector<RectTransform*> childRects_;
  mutable std::vector<uint64_t> childStamps_;
  mutable uint64_t childrenSeen_ = 0;

  mutable LayoutRoles roles_;
  mutable uint64_t rolesStamp_ = 0;
  mutable bool rolesKnown_ = false;

  // What the last look at the layout inputs saw (LayoutInputsChanged).
  struct LayoutSeen {
    glm::vec2 rect[6] = {};
    glm::vec2 local{0.0f};
    glm::vec2 content{0.0f};
    float element[6] = {};
    uint64_t components = 0;
    uint64_t children = 0;
    uint32_t rectChildren = 0;
    FitMode fit[2] = {};
    bool active = false;
    bool activeInHierarchy = false;
    bool ignoreLayout = false;
  };
  mutable LayoutSeen seen_{};
  mutable bool seenValid_ = false;
};

// A new interface object with a RectTransform, under `parent` with its local values kept.
GameObject* CreateUiObject(std::string name, Transform* parent = nullptr);
// The object's RectTransform, or null.
RectTransform* GetRectTransform(const GameObject* object);
RectTransform* GetRectTransform(const Component* component);

}  // namespace engine
