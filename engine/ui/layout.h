#pragma once
// Automatic layout: vertical, horizontal and grid groups, layout elements and size fitters.
//
// The layout runs for every canvas when UiSystems renders a frame and before it routes pointer
// events; LayoutRebuilder::ForceRebuildLayoutImmediate runs it for one subtree at once (screens
// call it after filling a list, to read positions the same frame). A pass fits sizes bottom-up
// (ContentSizeFitter), then top-down re-anchors each rectangle to its parent and lets layout
// groups place their children. Groups place active children that do not ignore layout, in sibling
// order; they move them by anchoring them to the group's top-left corner.
//
// Sizes a group asks of a child: with the group's childControl flag for that axis, the child's
// preferred size (LayoutElement, else a nested group's, else its graphic's content), shrunk
// towards its minimum when space runs out and grown by its flexible share; without the flag, the
// child's current size.

#include <cstdint>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/data/enum_traits.h"
#include "engine/ui/detail/layout_changes.h"
#include "engine/ui/text.h"

namespace engine {

class RectTransform;

struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  void describe(Fields& f);
  bool operator==(const RectOffset&) const = default;
};

// Overrides what layouts read from an object; a negative value means "not set".
class LayoutElement final : public Component {
 public:
  bool ignoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool v) { detail::AssignNoted(this, ignoreLayout_, v); }
  float minWidth() const { return minWidth_; }
  float minHeight() const { return minHeight_; }
  float preferredWidth() const { return preferredWidth_; }
  float preferredHeight() const { return preferredHeight_; }
  float flexibleWidth() const { return flexibleWidth_; }
  float flexibleHeight() const { return flexibleHeight_; }
  void SetMinWidth(float v) { detail::AssignNoted(this, minWidth_, v); }
  void SetMinHeight(float v) { detail::AssignNoted(this, minHeight_, v); }
  void SetPreferredWidth(float v) { detail::AssignNoted(this, preferredWidth_, v); }
  void SetPreferredHeight(float v) { detail::AssignNoted(this, preferredHeight_, v); }
  void SetFlexibleWidth(float v) { detail::AssignNoted(this, flexibleWidth_, v); }
  void SetFlexibleHeight(float v) { detail::AssignNoted(this, flexibleHeight_, v); }

  void describe(Fields& f) override;

 private:
  bool ignoreLayout_ = false;
  float minWidth_ = -1.0f;
  float minHeight_ = -1.0f;
  float preferredWidth_ = -1.0f;
  float preferredHeight_ = -1.0f;
  float flexibleWidth_ = -1.0f;
  float flexibleHeight_ = -1.0f;
};

class LayoutGroup : public Component {
 public:
  const RectOffset& padding() const { return padding_; }
  void SetPadding(const RectOffset& p) { detail::AssignNoted(this, padding_, p); }
  TextAnchor childAlignment() const { return childAlignment_; }
  void SetChildAlignment(TextAnchor a) { detail::AssignNoted(this, childAlignment_, a); }

  // The children this group places.
  std::vector<RectTransform*> rectChildren() const;
  // Places the children inside this object's rectangle.
  virtual void Arrange() = 0;
  // What the group asks for on an axis (0 horizontal, 1 vertical).
  virtual float PreferredSize(int axis) const = 0;
  virtual float MinSize(int axis) const = 0;
  // Whether the group's own settings differ from the last look (which they keep); true on the
  // first look. Read by RectTransform::LayoutInputsChanged.
  virtual bool LayoutInputsChanged() const = 0;

  void describe(Fields& f) override;

 protected:
  // Compares `now` with what the last look kept, bytewise, and keeps it.
  template <class Settings>
  static bool Differs(const Settings& now, Settings& seen, bool& seenValid) {
    const bool differs = !seenValid || std::memcmp(&now, &seen, sizeof now) != 0;
    seen = now;
    seenValid = true;
    return differs;
  }

  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void SetSpacing(float s) { detail::AssignNoted(this, spacing_, s); }
  bool childControlWidth() const { return childControlWidth_; }
  bool childControlHeight() const { return childControlHeight_; }
  bool childForceExpandWidth() const { return childForceExpandWidth_; }
  bool childForceExpandHeight() const { return childForceExpandHeight_; }
  bool reverseArrangement() const { return reverseArrangement_; }
  void SetChildControlWidth(bool v) { detail::AssignNoted(this, childControlWidth_, v); }
  void SetChildControlHeight(bool v) { detail::AssignNoted(this, childControlHeight_, v); }
  void SetChildForceExpandWidth(bool v) { detail::AssignNoted(this, childForceExpandWidth_, v); }
  void SetChildForceExpandHeight(bool v) { detail::AssignNoted(this, childForceExpandHeight_, v); }
  void SetReverseArrangement(bool v) { detail::AssignNoted(this, reverseArrangement_, v); }

  void Arrange() override;
  float PreferredSize(int axis) const override;
  float MinSize(int axis) const override;
  bool LayoutInputsChanged() const override;
  void describe(Fields& f) override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  float Total(int axis, bool preferred) const;
  std::vector<RectTransform*> OrderedChildren() const;

  struct Settings {
    int padding[4];
    float spacing;
    uint8_t flags[7];  // alignment, vertical, then the five public switches
  };

  bool vertical_;
  float spacing_ = 0.0f;
  bool childControlWidth_ = false;
  bool childControlHeight_ = false;
  bool childForceExpandWidth_ = false;
  bool childForceExpandHeight_ = false;
  bool reverseArrangement_ = false;
  mutable Settings seen_{};
  mutable bool seenValid_ = false;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
ENGINE_ENUM(GridCorner, Name, UpperLeft, UpperRight, LowerLeft, LowerRight)
enum class GridAxis { Horizontal, Vertical };
ENGINE_ENUM(GridAxis, Name, Horizontal, Vertical)
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };
ENGINE_ENUM(GridConstraint, Name, Flexible, FixedColumnCount, FixedRowCount)

class GridLayoutGroup final : public LayoutGroup {
 public:
  glm::vec2 cellSize() const { return cellSize_; }
  void SetCellSize(glm::vec2 s) { detail::AssignNoted(this, cellSize_, s); }
  glm::vec2 spacing() const { return spacing_; }
  void SetSpacing(glm::vec2 s) { detail::AssignNoted(this, spacing_, s); }
  GridCorner startCorner() const { return startCorner_; }
  void SetStartCorner(GridCorner c) { detail::AssignNoted(this, startCorner_, c); }
  GridAxis startAxis() const { return startAxis_; }
  void SetStartAxis(GridAxis a) { detail::AssignNoted(this, startAxis_, a); }
  GridConstraint constraint() const { return constraint_; }
  void SetConstraint(GridConstraint c) { detail::AssignNoted(this, constraint_, c); }
  int constraintCount() const { return constraintCount_; }
  void SetConstraintCount(int n) { detail::AssignNoted(this, constraintCount_, n < 1 ? 1 : n); }

  // Columns and rows the current children take in the current rectangle.
  glm::ivec2 CellCounts() const;

  void Arrange() override;
  float PreferredSize(int axis) const override;
  float MinSize(int axis) const override;
  bool LayoutInputsChanged() const override;
  void describe(Fields& f) override;

 private:
  glm::ivec2 CellCounts(int count, glm::vec2 size) const;

  struct Settings {
    int padding[4];
    float cell[2];
    float spacing[2];
    int constraintCount;
    uint8_t flags[4];  // alignment, corner, axis, constraint
  };
  mutable Settings seen_{};
  mutable bool seenValid_ = false;

  glm::vec2 cellSize_{100.0f, 100.0f};
  glm::vec2 spacing_{0.0f, 0.0f};
  GridCorner startCorner_ = GridCorner::UpperLeft;
  GridAxis startAxis_ = GridAxis::Horizontal;
  GridConstraint constraint_ = GridConstraint::Flexible;
  int constraintCount_ = 2;
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };
ENGINE_ENUM(FitMode, Name, Unconstrained, MinSize, PreferredSize)

// Sizes its own rectangle to what its content asks for.
class ContentSizeFitter final : public Component {
 public:
  FitMode horizontalFit() const { return horizontalFit_; }
  FitMode verticalFit() const { return verticalFit_; }
  void SetHorizontalFit(FitMode m) { detail::AssignNoted(this, horizontalFit_, m); }
  void SetVerticalFit(FitMode m) { detail::AssignNoted(this, verticalFit_, m); }
  void Fit();
  void describe(Fields& f) override;

 private:
  FitMode horizontalFit_ = FitMode::Unconstrained;
  FitMode verticalFit_ = FitMode::Unconstrained;
};

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform* rt, int axis);
  static float GetPreferredSize(const RectTransform* rt, int axis);
  static float GetFlexibleSize(const RectTransform* rt, int axis);
};

class LayoutRebuilder {
 public:
  // Lays out the subtree now.
  static void ForceRebuildLayoutImmediate(RectTransform* root);
  // Kept for callers that ask for a later relayout: the next frame lays every canvas out anyway.
  static void MarkLayoutForRebuild(RectTransform* rt) { (void)rt; }
};

}  // namespace engine
