#pragma once
// Canvases, canvas groups, rectangle masks and world followers.
//
// A Canvas is the root of a widget tree. A screen overlay canvas covers the screen: its rectangle
// is the screen size divided by its scale factor and its units are scaled screen pixels. A world
// space canvas is placed in the 3D world by its Transform and seen through a camera. Canvases draw
// in this order: world canvases, then overlay canvases, each kind by sortingOrder (then by the
// order in which they were enabled); inside a canvas later siblings draw over earlier ones.
// Pointer hits go the other way: topmost first.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/data/enum_traits.h"
#include "engine/world/camera.h"
#include "engine/world/math.h"
#include "engine/world/tween.h"

namespace engine {

class RectTransform;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
ENGINE_ENUM(CanvasRenderMode, Name, ScreenSpaceOverlay, WorldSpace)

class Canvas final : public Component {
 public:
  ~Canvas() override;

  CanvasRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(CanvasRenderMode m) {
    renderMode_ = m;
    ++g_orderChanges;
  }
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) {
    sortingOrder_ = order;
    ++g_orderChanges;
  }

  // Overlay scale: canvas units per screen pixel is 1 / scaleFactor. With a reference resolution
  // the factor follows the screen size (matchWidthOrHeight 0 follows the width, 1 the height,
  // values between blend the two logarithmically).
  float scaleFactor() const;
  void SetScaleFactor(float s) {
    scaleFactor_ = s > 0.0f ? s : 1.0f;
    scaleKnown_ = false;
  }
  void SetReferenceResolution(glm::vec2 resolution, float matchWidthOrHeight = 0.5f);
  glm::vec2 referenceResolution() const { return referenceResolution_; }
  float matchWidthOrHeight() const { return match_; }

  // World canvases: the camera that sees them (the main camera when none is set).
  Camera* worldCamera() const { return worldCamera_.get(); }
  void SetWorldCamera(Camera* c) { worldCamera_ = c; }
  // Null for an overlay (screen pixels are world units there).
  Camera* eventCamera() const;

  bool isRootCanvas() const;
  Canvas* rootCanvas() const;
  RectTransform* rectTransform() const;

  // Places an overlay root over the screen and lays out this canvas's tree.
  void UpdateCanvas();
  // The same, left out when it would change nothing: when nothing it reads changed since a run
  // of it that itself changed nothing (RectTransform::LayoutInputsChanged, the screen, the scale).
  void UpdateCanvasIfChanged();

  // Enabled canvases in the order they were enabled.
  static const std::vector<Canvas*>& allCanvases();
  // Enabled root canvases in drawing order.
  static std::vector<Canvas*> RootCanvasesInDrawOrder();
  // Lays out every root canvas now (sizes, layout groups, anchors); a canvas whose layout would
  // come out the same is left as it is.
  static void ForceUpdateCanvases();

  void describe(Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Unlist();
  // UpdateCanvasIfChanged; with `fromNotes` (in a round of ForceUpdateCanvases) the look may
  // compare only where the notes of changes point.
  void UpdateIfChanged(bool fromNotes);
  // The root canvases in drawing order, made again only when the list of canvases, a canvas's
  // order or any object's components or children changed.
  static const std::vector<Canvas*>& CachedRootsInDrawOrder();
  // Counts changes of any canvas's render mode or sorting order.
  static inline uint64_t g_orderChanges = 0;

  CanvasRenderMode renderMode_ = CanvasRenderMode::ScreenSpaceOverlay;
  int sortingOrder_ = 0;
  float scaleFactor_ = 1.0f;
  glm::vec2 referenceResolution_{0.0f, 0.0f};
  float match_ = 0.5f;
  // Whether the overlay root stands where UpdateCanvas puts it for this screen and scale.
  bool PlacedForScreen(float scale, glm::vec2 screen) const;

  Ref<Camera> worldCamera_;
  bool listed_ = false;
  uint64_t enableSerial_ = 0;
  // The last UpdateCanvasIfChanged run changed nothing it reads.
  bool settled_ = false;
  // Runs of the last round left places to run from again (kept in canvas.cpp).
  bool runAgain_ = false;
  // detail::LayoutInputChanges as the last look for layout changes left it: while it stays the
  // same that look would find nothing, so it is left out.
  uint64_t looked_ = 0;
  bool lookedValid_ = false;
  // The round of notes this canvas had seen every earlier note for (0: none), and how many notes
  // of the present round its looks have seen.
  uint64_t notesEpoch_ = 0;
  std::size_t seenNotes_ = 0;
  // isRootCanvas's answer, good while no object changed its components or children.
  mutable uint64_t rootKnownAt_ = 0;
  mutable bool root_ = false;
  // rectTransform()'s answer, good while the object's components stay the same.
  mutable RectTransform* rect_ = nullptr;
  mutable uint64_t rectStamp_ = 0;
  // scaleFactor()'s answer for the screen size it was worked out for.
  mutable float scale_ = 1.0f;
  mutable int scaleWidth_ = 0;
  mutable int scaleHeight_ = 0;
  mutable bool scaleKnown_ = false;
};

// Alpha, interactivity and pointer blocking for a subtree. Groups multiply down the tree until a
// group that ignores its parents.
class CanvasGroup final : public Component, public IAlphaTarget {
 public:
  float alpha() const { return alpha_; }
  void SetAlpha(float a) override {
    alpha_ = Clamp01(a);
    ++changes_;
  }
  float GetAlpha() const override { return alpha_; }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool v) {
    interactable_ = v;
    ++changes_;
  }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool v) {
    blocksRaycasts_ = v;
    ++changes_;
  }
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool v) {
    ignoreParentGroups_ = v;
    ++changes_;
  }

  void describe(Fields& f) override;

  // Counts changes of any canvas group's settings.
  static uint64_t changes() { return changes_; }

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
  static inline uint64_t changes_ = 0;
};

// The combined effect of the enabled canvas groups on an object and its parents.
struct GroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* object);

// GroupStateOf one object, kept while the object's chain of parents, their components (the groups
// on them and whether they are enabled) and every canvas group's settings stay the same.
class GroupStateCache {
 public:
  GroupState Get(const GameObject* object);

 private:
  struct Level {
    const Transform* transform;
    uint64_t components;
  };
  std::vector<Level> chain_;
  GroupState state_;
  uint64_t groupChanges_ = 0;
  bool valid_ = false;
};

// Clips the drawing and the pointer hits of its children to its own rectangle.
class RectMask2D final : public Component {};

// Keeps an interface object on an overlay canvas over a world point (a target's position plus an
// offset, or a fixed point), as seen by a camera (the main camera when none is set). While the
// point lies behind the camera the object is neither drawn nor hit.
class WorldFollower final : public Component {
 public:
  Transform* target() const { return target_.get(); }
  void SetTarget(Transform* t) { target_ = t; }
  glm::vec3 worldPoint() const { return worldPoint_; }
  // Used while no target is set.
  void SetWorldPoint(glm::vec3 p) { worldPoint_ = p; }
  glm::vec3 offset() const { return offset_; }
  void SetOffset(glm::vec3 o) { offset_ = o; }
  Camera* camera() const { return camera_.get(); }
  void SetCamera(Camera* c) { camera_ = c; }
  bool behindCamera() const { return behind_; }

  // Moves the object now (LateUpdate does it every frame).
  void Follow();

  void describe(Fields& f) override;

 protected:
  void LateUpdate() override { Follow(); }

 private:
  Ref<Transform> target_;
  Ref<Camera> camera_;
  glm::vec3 worldPoint_{0.0f};
  glm::vec3 offset_{0.0f};
  bool behind_ = false;
};

// True when a WorldFollower on the object or a parent has its point behind the camera.
bool HiddenByFollower(const GameObject* object);

}  // namespace engine
