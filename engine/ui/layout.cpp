/*
 * Measures and places interface rectangles. LayoutUtility answers how much room a rectangle needs
 * on one axis, asking a nested group when there is one, and that group asks LayoutUtility about
 * its own children, so a measurement recurses down the tree. A rebuild walks the subtree twice:
 * FitPass settles sizes from the leaves up, then ArrangePass goes from the root down, so each
 * group divides a rectangle whose own size is already settled. Axis 0 is horizontal and axis 1
 * vertical throughout, which lets the same arithmetic index glm vectors for either direction. Each
 * group also keeps a copy of its settings, so a later look can tell whether they changed.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/data/fields.h"

namespace engine {

namespace {

// Alignment as fractions: x from the left edge, y from the top edge.
glm::vec2 AlignmentFraction(TextAnchor a) {
  // Relies on the anchors being numbered row by row, three to a row, from the upper left. Value 5
  // gives 5 % 3 = 2 and 5 / 3 = 1, so (1.0, 0.5): right edge, middle height.
  int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

// A disabled element counts as absent, so its overrides and its ignoreLayout flag both stop
// applying and callers fall back to the content.
const LayoutElement* ElementOf(const RectTransform* rt) {
  const LayoutElement* e = rt->layoutRoles().element;
  return e && e->enabled() ? e : nullptr;
}

const LayoutGroup* GroupOf(const RectTransform* rt) {
  const LayoutGroup* g = rt->layoutRoles().group;
  return g && g->enabled() ? g : nullptr;
}

// A group on the object takes precedence over its graphics, so a background picture beside a group
// does not affect the result. Without a group the largest enabled graphic decides, and with
// neither the answer is 0.
float ContentPreferred(const RectTransform* rt, int axis) {
  if (const LayoutGroup* g = GroupOf(rt)) return g->PreferredSize(axis);
  float best = 0.0f;
  for (const Graphic* gr : rt->layoutRoles().graphics) {
    if (gr->enabled()) best = std::max(best, gr->preferredSize()[axis]);
  }
  return best;
}

// Graphics contribute no minimum. A text or picture can therefore be squeezed to nothing by a
// controlling group unless a LayoutElement sets a minimum.
float ContentMin(const RectTransform* rt, int axis) {
  if (const LayoutGroup* g = GroupOf(rt)) return g->MinSize(axis);
  return 0.0f;
}

// Places a child along one axis, measured from the left (axis 0) or top (axis 1) edge.
void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
  child->SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
}

// Children go first because a group that does not control an axis measures its children by their
// current size; a fitter above it would otherwise read sizes from before they were fitted. An
// inactive object ends the descent.
void FitPass(RectTransform* rt) {
  if (!rt->gameObject()->activeInHierarchy()) return;
  for (RectTransform* crt : rt->childRects()) {
    // childRects() holds null for a child without a RectTransform, and whatever lies below such a
    // child is not visited.
    if (crt != nullptr) FitPass(crt);
  }
  if (ContentSizeFitter* f = rt->layoutRoles().fitter) {
    if (f->enabled()) f->Fit();
  }
}

void ArrangePass(RectTransform* rt) {
  if (!rt->gameObject()->activeInHierarchy()) return;
  // The parent has its final rectangle by now, so the anchors can be resolved against it before
  // this object's own size is used.
  rt->Sync();
  if (ContentSizeFitter* f = rt->layoutRoles().fitter) {
    // Fitted a second time because the size is stored relative to the parent's, which may have
    // changed since FitPass, and because the parent's group may just have resized this rectangle.
    // It must come before Arrange(), which reads the size.
    if (f->enabled()) f->Fit();
  }
  if (LayoutGroup* g = rt->layoutRoles().group) {
    if (g->enabled()) g->Arrange();
  }
  for (RectTransform* crt : rt->childRects()) {
    if (crt != nullptr) ArrangePass(crt);
  }
}

}  // namespace

void RectOffset::describe(Fields& f) { f("left", left)("right", right)("top", top)("bottom", bottom); }

void LayoutElement::describe(Fields& f) {
  f("ignoreLayout", ignoreLayout_)("minWidth", minWidth_)("minHeight", minHeight_)("preferredWidth", preferredWidth_)(
      "preferredHeight", preferredHeight_)("flexibleWidth", flexibleWidth_)("flexibleHeight", flexibleHeight_);
  // Reading writes the fields directly, past the setters that would have noted the change.
  if (f.reading()) detail::NoteLayoutChange();
}

// A value of 0 counts as set and hides the content's minimum; a negative one falls through to it.
float LayoutUtility::GetMinSize(const RectTransform* rt, int axis) {
  if (const LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->minWidth() : e->minHeight();
    if (v >= 0.0f) return v;
  }
  return ContentMin(rt, axis);
}

// The result does not drop below the minimum: with a minimum of 50 and a preferred size of 30 the
// answer is 50. Arrange() depends on this when it shrinks from preferred towards minimum.
float LayoutUtility::GetPreferredSize(const RectTransform* rt, int axis) {
  float min = GetMinSize(rt, axis);
  if (const LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->preferredWidth() : e->preferredHeight();
    if (v >= 0.0f) return std::max(min, v);
  }
  return std::max(min, ContentPreferred(rt, axis));
}

// Only a LayoutElement can ask for a share of spare room; groups and graphics count as 0.
float LayoutUtility::GetFlexibleSize(const RectTransform* rt, int axis) {
  if (const LayoutElement* e = ElementOf(rt)) {
    float v = axis == 0 ? e->flexibleWidth() : e->flexibleHeight();
    if (v >= 0.0f) return v;
  }
  return 0.0f;
}

// ---- LayoutGroup ------------------------------------------------------------

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  const RectTransform* self = gameObject()->GetComponent<RectTransform>();
  const std::vector<Transform*>& children = transform()->children();
  // childRects() runs parallel to the Transform's children, with the same index for the same
  // child, so the cached pointers can replace a component lookup for each child.
  const std::vector<RectTransform*>* rects = self != nullptr ? &self->childRects() : nullptr;
  for (size_t i = 0; i < children.size(); ++i) {
    GameObject* go = children[i]->gameObject();
    if (!go->activeInHierarchy()) continue;
    RectTransform* rt = rects != nullptr ? (*rects)[i] : go->GetComponent<RectTransform>();
    if (rt == nullptr) continue;
    const LayoutElement* e = ElementOf(rt);
    // ElementOf() has already dropped disabled elements, so only an enabled one can take its
    // object out of the layout.
    if (e && e->ignoreLayout()) continue;
    out.push_back(rt);
  }
  return out;
}

void LayoutGroup::describe(Fields& f) {
  f("padding", padding_)("childAlignment", childAlignment_);
  if (f.reading()) detail::NoteLayoutChange();
}

// ---- Horizontal / vertical ----------------------------------------------------

std::vector<RectTransform*> HorizontalOrVerticalLayoutGroup::OrderedChildren() const {
  std::vector<RectTransform*> c = rectChildren();
  // Only this local copy is reversed; the sibling order in the Transform stays as it is.
  if (reverseArrangement_) std::reverse(c.begin(), c.end());
  return c;
}

// Along the main axis the children add up, across it the largest one counts. In a vertical group
// with heights 20, 30 and 40, spacing 5 and a vertical padding of 5, the height is 90 + 10 + 5 =
// 105, while the width is that of the widest child plus padding. With no children only the padding
// remains.
float HorizontalOrVerticalLayoutGroup::Total(int axis, bool preferred) const {
  const int main = vertical_ ? 1 : 0;
  const bool control = axis == 0 ? childControlWidth_ : childControlHeight_;
  std::vector<RectTransform*> children = OrderedChildren();
  float total = 0.0f;
  for (const RectTransform* c : children) {
    float v = control ? (preferred ? LayoutUtility::GetPreferredSize(c, axis) : LayoutUtility::GetMinSize(c, axis))
                      : c->size()[axis];
    total = axis == main ? total + v : std::max(total, v);
  }
  if (axis == main && children.size() > 1) total += spacing_ * static_cast<float>(children.size() - 1);
  return total + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
}

float HorizontalOrVerticalLayoutGroup::PreferredSize(int axis) const { return Total(axis, true); }
float HorizontalOrVerticalLayoutGroup::MinSize(int axis) const { return Total(axis, false); }

// Works in three steps: measure every child on the main axis, settle the difference between the
// wanted and the available room, then walk along the axis setting position and size. The cross
// axis is settled child by child in the last step. The group's own rectangle must be final
// beforehand, which ArrangePass sees to.
void HorizontalOrVerticalLayoutGroup::Arrange() {
  RectTransform* self = gameObject()->GetComponent<RectTransform>();
  if (self == nullptr) return;
  std::vector<RectTransform*> children = OrderedChildren();
  if (children.empty()) return;
  const int main = vertical_ ? 1 : 0;
  const int cross = 1 - main;
  const glm::vec2 size = self->size();
  const glm::vec2 align = AlignmentFraction(childAlignment_);
  const float padStartMain = static_cast<float>(main == 0 ? padding_.left : padding_.top);
  const float padStartCross = static_cast<float>(cross == 0 ? padding_.left : padding_.top);
  const float availMain = size[main] - static_cast<float>(main == 0 ? padding_.horizontal() : padding_.vertical());
  const float availCross = size[cross] - static_cast<float>(cross == 0 ? padding_.horizontal() : padding_.vertical());
  const bool controlMain = main == 0 ? childControlWidth_ : childControlHeight_;
  const bool expandMain = main == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  const bool controlCross = cross == 0 ? childControlWidth_ : childControlHeight_;
  const bool expandCross = cross == 0 ? childForceExpandWidth_ : childForceExpandHeight_;

  const size_t n = children.size();
  std::vector<float> mins(n), sizes(n), flex(n);
  float sumMin = 0, sumPref = 0, sumFlex = 0;
  for (size_t i = 0; i < n; ++i) {
    const RectTransform* c = children[i];
    if (controlMain) {
      mins[i] = LayoutUtility::GetMinSize(c, main);
      sizes[i] = LayoutUtility::GetPreferredSize(c, main);
      flex[i] = LayoutUtility::GetFlexibleSize(c, main);
    } else {
      // A child the group does not control keeps its size, so minimum and preferred are the same
      // and there is nothing to shrink.
      mins[i] = sizes[i] = c->size()[main];
      flex[i] = 0.0f;
    }
    // Forced expansion gives each child a weight of at least 1, so spare room is shared out even
    // if no child asked for any. A larger flexible value still earns a larger share.
    if (expandMain) flex[i] = std::max(flex[i], 1.0f);
    sumMin += mins[i];
    sumPref += sizes[i];
    sumFlex += flex[i];
  }
  // The early return on an empty list guarantees n >= 1, so the unsigned n - 1 cannot wrap around.
  const float spacingTotal = spacing_ * static_cast<float>(n - 1);
  float extra = availMain - spacingTotal - sumPref;
  // A slot is the stretch of the axis reserved for a child, and its size is what the child really
  // fills. They part only when room is shared out among children whose size the group does not
  // control.
  std::vector<float> slots = sizes;
  // The test sumPref > sumMin also keeps the divisor below from being zero. With 100 available,
  // minimums adding up to 40 and preferred sizes to 140, t is 60 / 100 = 0.6, and a child ranging
  // from 10 to 50 gets 34. If even the minimums do not fit, t is 0 and the row runs past the end.
  if (extra < 0.0f && controlMain && sumPref > sumMin) {
    // Not enough room: shrink every child from preferred towards minimum alike.
    float t = std::clamp((availMain - spacingTotal - sumMin) / (sumPref - sumMin), 0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) sizes[i] = slots[i] = mins[i] + (sizes[i] - mins[i]) * t;
    extra = 0.0f;
  } else if (extra > 0.0f && sumFlex > 0.0f) {
    for (size_t i = 0; i < n; ++i) {
      // Shares follow the weights: 60 spare units with weights 1 and 2 become 20 and 40.
      float grow = extra * flex[i] / sumFlex;
      slots[i] += grow;
      if (controlMain) sizes[i] += grow;
    }
    extra = 0.0f;
  }
  // Room is left here only if no child could take it, and alignment then shifts the whole row: 40
  // left over and centred starts it 20 further in. A shortage is clamped to 0, so an overfull row
  // begins at the padding.
  float pos = padStartMain + std::max(0.0f, extra) * align[main];
  for (size_t i = 0; i < n; ++i) {
    RectTransform* c = children[i];
    // Aligns a child that is smaller than its slot; for controlled children slot and size are
    // equal and this is 0.
    float inSlot = (slots[i] - sizes[i]) * align[main];
    SetChildAlongAxis(c, main, pos + inSlot, sizes[i]);
    pos += slots[i] + spacing_;

    // Without control the present size is kept. It must be read before the call below, which
    // collapses the anchors on this axis and would lose any part of the size that came from
    // stretching.
    float crossSize = c->size()[cross];
    if (controlCross) {
      float pref = LayoutUtility::GetPreferredSize(c, cross);
      bool grow = expandCross || LayoutUtility::GetFlexibleSize(c, cross) > 0.0f;
      // A growing child fills the available room, or its minimum if that is larger. Otherwise it
      // takes its preferred size capped by the room: 120 wanted with 80 available gives 80.
      crossSize = grow ? std::max(availCross, LayoutUtility::GetMinSize(c, cross)) : std::min(pref, availCross);
    }
    // Unlike on the main axis the difference may be negative here: a centred child of 100 in a
    // room of 80 starts 10 before the padding and sticks out equally on both sides.
    SetChildAlongAxis(c, cross, padStartCross + (availCross - crossSize) * align[cross], crossSize);
  }
}

// The look stores what it compared, so a second call reports false until a setting changes again.
// A new setting that affects the layout has to be added to Settings and copied here, or this
// comparison would miss it.
bool HorizontalOrVerticalLayoutGroup::LayoutInputsChanged() const {
  Settings now;
  // Differs() compares raw bytes, including any padding inside the struct, so the whole struct is
  // cleared before the fields are filled in.
  std::memset(&now, 0, sizeof now);
  const int pad[4] = {padding_.left, padding_.right, padding_.top, padding_.bottom};
  std::memcpy(now.padding, pad, sizeof pad);
  now.spacing = spacing_;
  const uint8_t flags[7] = {static_cast<uint8_t>(childAlignment_),
                            vertical_,
                            childControlWidth_,
                            childControlHeight_,
                            childForceExpandWidth_,
                            childForceExpandHeight_,
                            reverseArrangement_};
  std::memcpy(now.flags, flags, sizeof flags);
  return Differs(now, seen_, seenValid_);
}

void HorizontalOrVerticalLayoutGroup::describe(Fields& f) {
  // The base call also notes the layout change on reading, which is why this function does not.
  LayoutGroup::describe(f);
  f("spacing", spacing_)("childControlWidth", childControlWidth_)("childControlHeight", childControlHeight_)(
      "childForceExpandWidth", childForceExpandWidth_)("childForceExpandHeight", childForceExpandHeight_)(
      "reverseArrangement", reverseArrangement_);
}

// ---- Grid -----------------------------------------------------------------------

glm::ivec2 GridLayoutGroup::CellCounts(int count, glm::vec2 size) const {
  // Leaving early for an empty grid keeps cols and rows at 1 or more below, where they serve as
  // divisors.
  if (count <= 0) return {0, 0};
  // n cells need n * cell + (n - 1) * gap, so the largest n is (avail + gap) / step rounded down:
  // 320 wide with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small addition keeps an
  // exact fit from losing a cell to rounding. At least one cell is reported, even when none fits
  // or the step is not positive.
  auto fit = [](float avail, float cell, float gap) {
    float step = cell + gap;
    if (!(step > 0.0f)) return 1;
    return std::max(1, static_cast<int>(std::floor((avail + gap + 0.001f) / step)));
  };
  auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
  int cols = 1, rows = 1;
  switch (constraint_) {
    case GridConstraint::FixedColumnCount:
      // Capped by the number of children so that alignment sees only columns in use: two children
      // in a five-column grid make a block two columns wide.
      cols = std::min(constraintCount_, count);
      rows = ceilDiv(count, constraintCount_);
      break;
    case GridConstraint::FixedRowCount:
      rows = std::min(constraintCount_, count);
      cols = ceilDiv(count, constraintCount_);
      break;
    case GridConstraint::Flexible:
      if (startAxis_ == GridAxis::Horizontal) {
        cols = std::min(fit(size.x - static_cast<float>(padding_.horizontal()), cellSize_.x, spacing_.x), count);
        rows = ceilDiv(count, cols);
      } else {
        rows = std::min(fit(size.y - static_cast<float>(padding_.vertical()), cellSize_.y, spacing_.y), count);
        cols = ceilDiv(count, rows);
      }
      break;
  }
  return {cols, rows};
}

glm::ivec2 GridLayoutGroup::CellCounts() const {
  const RectTransform* self = gameObject()->GetComponent<RectTransform>();
  return CellCounts(static_cast<int>(rectChildren().size()), self ? self->size() : glm::vec2(0.0f));
}

void GridLayoutGroup::Arrange() {
  RectTransform* self = gameObject()->GetComponent<RectTransform>();
  if (self == nullptr) return;
  std::vector<RectTransform*> children = rectChildren();
  const int n = static_cast<int>(children.size());
  if (n == 0) return;
  const glm::vec2 size = self->size();
  const glm::ivec2 counts = CellCounts(n, size);
  const glm::vec2 required(static_cast<float>(counts.x) * cellSize_.x + static_cast<float>(counts.x - 1) * spacing_.x,
                           static_cast<float>(counts.y) * cellSize_.y + static_cast<float>(counts.y - 1) * spacing_.y);
  const glm::vec2 avail(size.x - static_cast<float>(padding_.horizontal()),
                        size.y - static_cast<float>(padding_.vertical()));
  const glm::vec2 align = AlignmentFraction(childAlignment_);
  // Aligns the block of cells as a whole inside the padding. If the block is larger than the room
  // the difference is negative, and a centred grid spills over on both sides.
  const glm::vec2 start(static_cast<float>(padding_.left) + (avail.x - required.x) * align.x,
                        static_cast<float>(padding_.top) + (avail.y - required.y) * align.y);
  const bool flipX = startCorner_ == GridCorner::UpperRight || startCorner_ == GridCorner::LowerRight;
  const bool flipY = startCorner_ == GridCorner::LowerLeft || startCorner_ == GridCorner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int x, y;
    if (startAxis_ == GridAxis::Horizontal) {
      // The start axis is the one filled first. With five children in three columns, child 4 lands
      // in column 1 of row 1; the vertical case fills columns the same way.
      x = i % counts.x;
      y = i / counts.x;
    } else {
      x = i / counts.y;
      y = i % counts.y;
    }
    // Mirrors the index within the used cells, so column 0 of 3 becomes 2, and an incomplete last
    // row starts from the right.
    if (flipX) x = counts.x - 1 - x;
    if (flipY) y = counts.y - 1 - y;
    SetChildAlongAxis(children[static_cast<size_t>(i)], 0, start.x + (cellSize_.x + spacing_.x) * static_cast<float>(x),
                      cellSize_.x);
    SetChildAlongAxis(children[static_cast<size_t>(i)], 1, start.y + (cellSize_.y + spacing_.y) * static_cast<float>(y),
                      cellSize_.y);
  }
}

float GridLayoutGroup::PreferredSize(int axis) const {
  const RectTransform* self = gameObject()->GetComponent<RectTransform>();
  const int n = static_cast<int>(rectChildren().size());
  // The count on one axis can depend on the current size of the other: a flexible grid filling
  // rows derives its height from its present width.
  glm::ivec2 counts = CellCounts(n, self ? self->size() : glm::vec2(0.0f));
  if (constraint_ == GridConstraint::Flexible && axis == (startAxis_ == GridAxis::Horizontal ? 0 : 1)) {
    // Along the filling axis a flexible grid would like to be roughly square.
    int along = n > 0 ? static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))) : 0;
    // Seven children ask for ceil(sqrt(7)) = 3 cells along this axis.
    counts[axis] = along;
  }
  int cells = counts[axis];
  float cell = axis == 0 ? cellSize_.x : cellSize_.y;
  float gap = axis == 0 ? spacing_.x : spacing_.y;
  float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  // The check for zero cells keeps (cells - 1) * gap from subtracting a gap in an empty grid.
  return pad + (cells > 0 ? static_cast<float>(cells) * cell + static_cast<float>(cells - 1) * gap : 0.0f);
}

// Room for a single cell is the minimum, whatever the number of children or the constraint.
float GridLayoutGroup::MinSize(int axis) const {
  float cell = axis == 0 ? cellSize_.x : cellSize_.y;
  float pad = static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  return rectChildren().empty() ? pad : pad + cell;
}

// Only the grid's own settings are compared. Added, removed or resized children are noticed by
// RectTransform, which looks at them itself.
bool GridLayoutGroup::LayoutInputsChanged() const {
  Settings now;
  std::memset(&now, 0, sizeof now);
  const int pad[4] = {padding_.left, padding_.right, padding_.top, padding_.bottom};
  std::memcpy(now.padding, pad, sizeof pad);
  now.cell[0] = cellSize_.x;
  now.cell[1] = cellSize_.y;
  now.spacing[0] = spacing_.x;
  now.spacing[1] = spacing_.y;
  now.constraintCount = constraintCount_;
  const uint8_t flags[4] = {static_cast<uint8_t>(childAlignment_), static_cast<uint8_t>(startCorner_),
                            static_cast<uint8_t>(startAxis_), static_cast<uint8_t>(constraint_)};
  std::memcpy(now.flags, flags, sizeof flags);
  return Differs(now, seen_, seenValid_);
}

void GridLayoutGroup::describe(Fields& f) {
  LayoutGroup::describe(f);
  f("cellSize", cellSize_)("spacing", spacing_)("startCorner", startCorner_)("startAxis", startAxis_)(
      "constraint", constraint_)("constraintCount", constraintCount_);
  // Data may hold a count below one; the cell arithmetic divides by it.
  if (f.reading()) SetConstraintCount(constraintCount_);
}

// ---- Size fitter ------------------------------------------------------------------

void ContentSizeFitter::Fit() {
  RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  if (rt == nullptr) return;
  // Width is settled before height because the height may depend on it: a flexible grid counts its
  // rows from the width just set here.
  for (int axis = 0; axis < 2; ++axis) {
    FitMode m = axis == 0 ? horizontalFit_ : verticalFit_;
    if (m == FitMode::Unconstrained) continue;
    float s = m == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, s);
  }
}

void ContentSizeFitter::describe(Fields& f) {
  f("horizontalFit", horizontalFit_)("verticalFit", verticalFit_);
  if (f.reading()) detail::NoteLayoutChange();
}

// Only the subtree is laid out; the sizes of the root's ancestors are taken as they stand. The two
// passes cannot be swapped, since arranging needs the fitted sizes of nested content.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (root == nullptr) return;
  FitPass(root);
  ArrangePass(root);
}

}  // namespace engine
