/*
 * Keeps a rectangle's anchors, pivot, size and anchored position in step with the position of its
 * Transform. Sizes are computed on demand up the chain of parents, while the position is written
 * into the Transform, and lastLocal_ remembers what was written so that a move made elsewhere can
 * be recognised and adopted. Setters compare the values before and after and note a layout change
 * only if something differs. For the layout passes the class caches related components, refreshed
 * through change stamps, and searches a tree for changed inputs, gathering the places in one list
 * shared by the whole program. The last part converts between screen points and the rectangle's
 * local space.
 */
#include "engine/ui/rect_transform.h"

#include <cstring>
#include <optional>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/canvas.h"
#include "engine/ui/detail/layout_changes.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/world/camera.h"
#include "engine/world/math.h"
#include "engine/data/fields.h"

namespace engine {

namespace {
glm::vec2 XY(const glm::vec3& v) { return {v.x, v.y}; }

// Keeps `now` in `seen`; true when they differ bit for bit (so a NaN kept is a NaN seen again).
template <class T>
bool Keep(T& seen, const T& now) {
  // Unlike ==, the byte comparison also tells 0.0 from -0.0, which at worst reports one change too
  // many.
  if (std::memcmp(&seen, &now, sizeof(T)) == 0) return false;
  std::memcpy(&seen, &now, sizeof(T));
  return true;
}
int AxisIndex(RectAxis a) { return a == RectAxis::Horizontal ? 0 : 1; }

// Filled by LayoutInputsChanged(): rectangles below which (themselves included) the changes sit,
// one for a change of its own, else what its children found; past this many under one rectangle it
// holds them all itself.
std::vector<const RectTransform*> g_changeRoots;
constexpr std::size_t kMaxChangeRoots = 16;
}  // namespace

// Looks append to the list and remove only entries they added themselves, so it has to be emptied
// before a new round or the old places stay in it.
void detail::ClearLayoutChanges() { g_changeRoots.clear(); }

// Without an owner or its object the change is noted with no place attached. A change on an
// inactive object is not noted at all: the layout skips it, and becoming active again counts as a
// change in LookForLayoutChanges().
void detail::NoteLayoutChange(const Component* owner) {
  const GameObject* go = owner != nullptr ? owner->gameObject() : nullptr;
  if (owner == nullptr || go == nullptr) {
    NoteLayoutInput();
  } else if (go->activeInHierarchy()) {
    NoteLayoutInput(go->transform(), LayoutNoteKind::Own);
  }
}
const std::vector<const RectTransform*>& detail::LayoutChangeRoots() { return g_changeRoots; }

const RectTransform* RectTransform::parentRectConst() const {
  const Transform* p = transform() ? transform()->parent() : nullptr;
  if (p == nullptr) return nullptr;
  const GameObject* go = p->gameObject();
  // The lookup is repeated only when the parent is a different one or its set of components
  // changed. A null result is cached as well, and size() comes through here for every ancestor.
  if (p != parentSeen_ || go->componentsStamp() != parentStampSeen_) {
    parentSeen_ = p;
    parentStampSeen_ = go->componentsStamp();
    parentRect_ = go->GetComponent<RectTransform>();
  }
  return parentRect_;
}

// Returns a cache that is refilled in place, so the reference stays the same while its contents
// may change at a later call. It does not record whether a component is enabled; readers check
// that themselves.
const RectTransform::LayoutRoles& RectTransform::layoutRoles() const {
  const GameObject* go = gameObject();
  if (go == nullptr) {
    roles_ = LayoutRoles{};
    // Marks the cache unfilled, so the first call with an object looks the components up whatever
    // the stamp says.
    rolesKnown_ = false;
    return roles_;
  }
  if (!rolesKnown_ || go->componentsStamp() != rolesStamp_) {
    roles_.element = go->GetComponent<LayoutElement>();
    roles_.group = go->GetComponent<LayoutGroup>();
    roles_.fitter = go->GetComponent<ContentSizeFitter>();
    roles_.graphics.clear();
    for (Graphic* g : go->GetComponents<Graphic>()) roles_.graphics.push_back(g);
    rolesStamp_ = go->componentsStamp();
    rolesKnown_ = true;
  }
  return roles_;
}

// The result has one entry per child of the Transform, in the same order, with null for a child
// without a RectTransform. Callers index both lists together, so entries must not be dropped.
const std::vector<RectTransform*>& RectTransform::childRects() const {
  const Transform* t = transform();
  if (t == nullptr) {
    childRects_.clear();
    return childRects_;
  }
  const std::vector<Transform*>& children = t->children();
  // A changed list of children rebuilds everything. The size is compared too because the branch
  // above empties the cache without resetting the stamp.
  if (t->childrenStamp() != childrenSeen_ || childRects_.size() != children.size()) {
    childrenSeen_ = t->childrenStamp();
    childRects_.assign(children.size(), nullptr);
    childStamps_.assign(children.size(), 0);
    for (size_t i = 0; i < children.size(); ++i) {
      const GameObject* go = children[i]->gameObject();
      childRects_[i] = go->GetComponent<RectTransform>();
      childStamps_[i] = go->componentsStamp();
    }
    return childRects_;
  }
  // With the list unchanged, only children whose own components changed are looked up again.
  for (size_t i = 0; i < children.size(); ++i) {
    const GameObject* go = children[i]->gameObject();
    if (go->componentsStamp() == childStamps_[i]) continue;
    childRects_[i] = go->GetComponent<RectTransform>();
    childStamps_[i] = go->componentsStamp();
  }
  return childRects_;
}

bool RectTransform::LayoutInputsChanged() const { return LookForLayoutChanges(true); }

bool RectTransform::OwnLayoutInputsChanged() const {
  // Never looked at: what lies below was never seen either.
  return LookForLayoutChanges(seenValid_ ? false : true);
}

// Compares the inputs with the copy from the last look and replaces that copy in the same step, so
// a repeated look finds nothing new. The comparisons are joined with |= because || would skip
// later Keep() calls and leave old values behind. The result is true for a change here or, if
// asked to look below, anywhere in the active part of the subtree.
bool RectTransform::LookForLayoutChanges(bool below) const {
  const GameObject* go = gameObject();
  const Transform* t = transform();
  // Entries from this index on were added beneath this rectangle. holdAll replaces exactly those
  // with the rectangle itself and leaves the findings of siblings alone.
  const std::size_t mark = g_changeRoots.size();
  auto holdAll = [this, mark] {
    g_changeRoots.resize(mark);
    g_changeRoots.push_back(this);
  };
  if (go == nullptr || t == nullptr) {
    holdAll();
    return true;
  }
  // From here on what the look reads of this object is noted (detail::LayoutInputChanges), so a
  // canvas can tell without looking that nothing of it changed.
  if (!t->watchedForLayout()) const_cast<Transform*>(t)->WatchForLayout();
  LayoutSeen& seen = seen_;
  bool changed = !seenValid_ || seen.active != go->activeSelf();
  seenValid_ = true;
  seen.active = go->activeSelf();
  if (!go->activeInHierarchy()) {
    // The pass skips it and everything below; what it holds is compared again once it is active.
    seen.activeInHierarchy = false;
    if (changed) holdAll();
    return changed;
  }
  if (!seen.activeInHierarchy) changed = true;
  seen.activeInHierarchy = true;
  // Both lastLocal_ and the Transform's real position are kept, so a move made outside this class
  // shows up as a difference.
  const glm::vec2 rect[6] = {anchorMin_, anchorMax_, pivot_, sizeDelta_, anchored_, lastLocal_};
  changed |= Keep(seen.rect, rect);
  changed |= Keep(seen.local, XY(t->localPosition()));
  // The blocks below compare only the roles that are present; a role added or removed shows up
  // through this stamp.
  changed |= Keep(seen.components, go->componentsStamp());
  changed |= Keep(seen.children, t->childrenStamp());
  const LayoutRoles& roles = layoutRoles();
  if (const LayoutElement* e = roles.element) {
    const float element[6] = {e->minWidth(),        e->minHeight(),     e->preferredWidth(),
                              e->preferredHeight(), e->flexibleWidth(), e->flexibleHeight()};
    changed |= Keep(seen.element, element);
    changed |= Keep(seen.ignoreLayout, e->ignoreLayout());
  }
  if (const ContentSizeFitter* f = roles.fitter) {
    const FitMode fit[2] = {f->horizontalFit(), f->verticalFit()};
    changed |= Keep(seen.fit, fit);
  }
  // What a layout reads of the graphics: the largest preferred size per axis of the enabled ones.
  glm::vec2 content{0.0f};
  // Follows the way layouts read graphics, so a change that leaves the largest sizes alone is no
  // change: 40 x 20 and 30 x 50 together count as 40 x 50.
  for (const Graphic* g : roles.graphics) {
    if (!g->enabled()) continue;
    const glm::vec2 p = g->preferredSize();
    content = {std::max(content.x, p.x), std::max(content.y, p.y)};
  }
  changed |= Keep(seen.content, content);
  // Called even if a change was already found, because the group also stores its settings during
  // the call.
  if (roles.group != nullptr && roles.group->LayoutInputsChanged()) changed = true;
  // Every rectangle below is looked at (none skipped), so each keeps what it saw.
  uint32_t rectChildren = 0;
  bool changedBelow = false;
  for (const RectTransform* crt : childRects()) {
    if (crt == nullptr) continue;
    ++rectChildren;
    if (below && crt->LookForLayoutChanges(true)) changedBelow = true;
  }
  // Catches a child that gained or lost its RectTransform.
  changed |= Keep(seen.rectChildren, rectChildren);
  // A change here makes everything below part of one entry. Otherwise up to 16 places below stay
  // separate, and a seventeenth folds them all into this rectangle.
  if (changed || g_changeRoots.size() - mark > kMaxChangeRoots) holdAll();
  return changed || changedBelow;
}

// Setters take the snapshot before their first write. A nested SetAnchoredPosition() takes its own
// only after the anchors or size were written and would miss those, so the outer setter compares
// as well.
void RectTransform::NoteIfChanged(const Values& before) const {
  const Values now = values();
  if (std::memcmp(&before, &now, sizeof now) != 0) detail::NoteLayoutChange(this);
}

// The pivot point stays where it is and the rectangle grows around it. Children anchored to this
// rectangle keep their Transform positions until their own Sync().
void RectTransform::SetSizeDelta(glm::vec2 s) {
  const Values before = values();
  sizeDelta_ = s;
  NoteIfChanged(before);
}

RectTransform* RectTransform::parentRect() const { return const_cast<RectTransform*>(parentRectConst()); }

// The anchors claim a fraction of the parent and sizeDelta_ is added to it: parent width 200,
// anchors 0.25 to 0.75 and a delta of 10 give 110. Without a parent rectangle sizeDelta_ is the
// size itself.
glm::vec2 RectTransform::size() const {
  const RectTransform* p = parentRectConst();
  if (p == nullptr) return sizeDelta_;
  return p->size() * (anchorMax_ - anchorMin_) + sizeDelta_;
}

// Local space has its origin at the pivot: a size of 100 x 50 with pivot (0.5, 0) starts at (-50,
// 0).
Rect RectTransform::rect() const {
  glm::vec2 s = size();
  return Rect{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point, in the parent's local space, from which the anchored position is measured: between
// the anchors, at the pivot's fraction. In a parent 200 wide with a centred pivot, anchors 0 and 1
// and an own pivot of 0.25 give -100 + 200 * 0.25 = -50.
glm::vec2 RectTransform::AnchorReference() const {
  const RectTransform* p = parentRectConst();
  if (p == nullptr) return {0.0f, 0.0f};
  Rect pr = p->rect();
  glm::vec2 frac = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return glm::vec2(pr.x, pr.y) + glm::vec2(pr.width, pr.height) * frac;
}

// lastLocal_ holds the x and y this class last accounted for, so any difference, however small,
// means that other code moved the Transform. A move along z does not count.
bool RectTransform::MovedOutside() const {
  if (transform() == nullptr) return false;
  return XY(transform()->localPosition()) != lastLocal_;
}

// After an outside move the stored value is out of date, so the answer is derived from the
// Transform. It is not stored here; Sync() does that.
glm::vec2 RectTransform::anchoredPosition() const {
  if (MovedOutside()) return XY(transform()->localPosition()) - AnchorReference();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
  const Values before = values();
  anchored_ = p;
  if (transform() != nullptr) {
    glm::vec3 lp = transform()->localPosition();
    glm::vec2 want = AnchorReference() + p;
    // Writes the Transform only on a real difference and keeps its z.
    if (XY(lp) != want) transform()->SetLocalPosition({want.x, want.y, lp.z});
    // Marks the new position as this class's own; otherwise MovedOutside() would take it for a
    // foreign move.
    lastLocal_ = want;
  }
  NoteIfChanged(before);
}

void RectTransform::Sync() {
  if (transform() == nullptr) return;
  const Values before = values();
  // The outside move has to be adopted before the position is reapplied, or the next line would
  // undo it. Without such a move the stored offset holds and the rectangle follows its parent:
  // anchored to the right edge at -10, it goes from x = 90 to 140 when a parent with a centred
  // pivot grows from 200 to 300.
  if (MovedOutside()) anchored_ = XY(transform()->localPosition()) - AnchorReference();
  SetAnchoredPosition(anchored_);
  NoteIfChanged(before);
}

void RectTransform::SetAnchorMin(glm::vec2 a) { SetAnchors(a, anchorMax_); }
void RectTransform::SetAnchorMax(glm::vec2 a) { SetAnchors(anchorMin_, a); }

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max) {
  const Values before = values();
  // Read before the anchors change, because after an outside move the value is computed from them.
  // Keeping the offset means the rectangle moves along with its anchors instead of staying in
  // place.
  glm::vec2 keep = anchoredPosition();
  anchorMin_ = min;
  anchorMax_ = max;
  SetAnchoredPosition(keep);
  NoteIfChanged(before);
}

// The anchored position is kept, not the visible place: with both anchors in one point, a width of
// 100 and the pivot going from 0 to 0.5, the left edge moves 50 to the left.
void RectTransform::SetPivot(glm::vec2 p) {
  const Values before = values();
  glm::vec2 keep = anchoredPosition();
  pivot_ = p;
  SetAnchoredPosition(keep);
  NoteIfChanged(before);
}

// The parent's share of the size cancels out, so this is the distance from the lower-left anchor
// to the rectangle's lower-left corner; offsetMax() is the same for the upper-right pair.
glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (glm::vec2(1.0f) - pivot_); }

void RectTransform::SetOffsetMin(glm::vec2 v) {
  const Values before = values();
  // Moves the lower-left corner by d and leaves the upper-right one alone. With d = 10 and pivot
  // 0.5 the size drops by 10 and the pivot point moves by 5. Both d and pos must be taken before
  // sizeDelta_ changes, since offsetMin() reads it.
  glm::vec2 d = v - offsetMin();
  glm::vec2 pos = anchoredPosition();
  sizeDelta_ -= d;
  SetAnchoredPosition(pos + d * (glm::vec2(1.0f) - pivot_));
  NoteIfChanged(before);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
  const Values before = values();
  glm::vec2 d = v - offsetMax();
  glm::vec2 pos = anchoredPosition();
  sizeDelta_ += d;
  // The size grows by d, and the pivot point follows by its own fraction of d, which holds the
  // lower-left corner still.
  SetAnchoredPosition(pos + d * pivot_);
  NoteIfChanged(before);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float s) {
  const Values before = values();
  int i = AxisIndex(axis);
  const RectTransform* p = parentRectConst();
  float parentSize = p ? p->size()[i] : 0.0f;
  // Solves size() for the delta: to be 110 wide in a parent of 200 with anchors half the parent
  // apart, the delta is 110 - 100 = 10. It becomes negative when the anchors span more than the
  // wanted size.
  sizeDelta_[i] = s - parentSize * (anchorMax_[i] - anchorMin_[i]);
  NoteIfChanged(before);
}

// Puts both anchors of one axis on the chosen edge, so the size on that axis no longer depends on
// the parent; the other axis is untouched. The y axis points up, which makes Top a far edge: inset
// 10, size 30 and pivot 0.5 give -10 - 15 = -25, while the same numbers from Left give +25.
void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float s) {
  const Values before = values();
  int i = (edge == RectEdge::Left || edge == RectEdge::Right) ? 0 : 1;
  bool farEdge = edge == RectEdge::Right || edge == RectEdge::Top;
  glm::vec2 pos = anchoredPosition();
  glm::vec2 mn = anchorMin_, mx = anchorMax_;
  mn[i] = mx[i] = farEdge ? 1.0f : 0.0f;
  anchorMin_ = mn;
  anchorMax_ = mx;
  sizeDelta_[i] = s;
  pos[i] = farEdge ? -inset - s * (1.0f - pivot_[i]) : inset + s * pivot_[i];
  SetAnchoredPosition(pos);
  NoteIfChanged(before);
}

void RectTransform::StretchToParent() {
  const Values before = values();
  anchorMin_ = {0.0f, 0.0f};
  anchorMax_ = {1.0f, 1.0f};
  sizeDelta_ = {0.0f, 0.0f};
  SetAnchoredPosition({0.0f, 0.0f});
  NoteIfChanged(before);
}

void RectTransform::GetLocalCorners(glm::vec3 out[4]) const {
  Rect r = rect();
  // The corners run clockwise from the lower left: lower left, upper left, upper right, lower
  // right.
  out[0] = {r.x, r.y, 0.0f};
  out[1] = {r.x, r.y + r.height, 0.0f};
  out[2] = {r.x + r.width, r.y + r.height, 0.0f};
  out[3] = {r.x + r.width, r.y, 0.0f};
}

void RectTransform::GetWorldCorners(glm::vec3 out[4]) const {
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = transform()->TransformPoint(out[i]);
}

// A nested canvas defers to its root for the camera. Null means there is no canvas or no camera,
// and the conversions below then treat world x and y as screen pixels.
Camera* RectTransform::eventCamera() const {
  const Canvas* c = gameObject()->GetComponentInParent<Canvas>(true);
  if (c == nullptr) return nullptr;
  const Canvas* root = c->rootCanvas();
  return root ? root->eventCamera() : nullptr;
}

bool RectTransform::ScreenPointToWorldPointInRectangle(const RectTransform* rt, glm::vec2 screen, const Camera* camera,
                                                       glm::vec3& world) {
  if (rt == nullptr) return false;
  // Overlay canvases live in screen pixels, so the ray runs straight into the screen.
  Ray ray = camera ? camera->ScreenPointToRay(glm::vec3(screen, 0.0f))
                   : Ray(glm::vec3(screen, -100000.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  const Transform* t = rt->transform();
  // The plane has no bounds, so a hit can lie outside the rectangle;
  // RectangleContainsScreenPoint() adds that test. On a miss the output is left unwritten.
  Plane plane(t->rotation() * glm::vec3(0.0f, 0.0f, -1.0f), t->position());
  float enter = 0.0f;
  if (!plane.Raycast(ray, enter)) return false;
  world = ray.GetPoint(enter);
  return true;
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform* rt, glm::vec2 screen, const Camera* camera,
                                                       glm::vec2& local) {
  glm::vec3 world;
  if (!ScreenPointToWorldPointInRectangle(rt, screen, camera, world)) return false;
  local = XY(rt->transform()->InverseTransformPoint(world));
  return true;
}

bool RectTransform::RectangleContainsScreenPoint(const RectTransform* rt, glm::vec2 screen, const Camera* camera) {
  glm::vec2 local;
  if (!ScreenPointToLocalPointInRectangle(rt, screen, camera, local)) return false;
  // The local point and rect() share the pivot as origin, so they compare directly even if the
  // object is rotated or scaled. Points on the border count as inside.
  Rect r = rt->rect();
  return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

bool RectTransform::ScreenPointToLocal(glm::vec2 screen, glm::vec2& local) const {
  return ScreenPointToLocalPointInRectangle(this, screen, eventCamera(), local);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  return RectangleContainsScreenPoint(this, screen, eventCamera());
}

glm::vec2 RectTransform::LocalToScreenPoint(glm::vec2 local) const {
  glm::vec3 world = transform()->TransformPoint(glm::vec3(local, 0.0f));
  const Camera* cam = eventCamera();
  return cam ? XY(cam->WorldToScreenPoint(world)) : XY(world);
}

glm::vec2 RectTransform::ScreenCenter() const {
  Rect r = rect();
  // The centre generally differs from the pivot: a size of 100 x 40 with pivot (0, 0) has its
  // centre at local (50, 20).
  return LocalToScreenPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

void RectTransform::describe(Fields& f) {
  // The anchored position is optional in data: without it the Transform's position stands.
  std::optional<glm::vec2> anchored;
  // Uses the accessor rather than the field, so a move made through the Transform is written out
  // too.
  if (!f.reading()) anchored = anchoredPosition();
  f("anchorMin", anchorMin_)("anchorMax", anchorMax_)("pivot", pivot_)("sizeDelta", sizeDelta_)("anchoredPosition",
                                                                                                anchored);
  if (f.reading()) detail::NoteLayoutChange();
  if (f.reading() && anchored) {
    // Only stored here. With lastLocal_ matching the Transform, the next Sync() sees no outside
    // move and applies this value.
    anchored_ = *anchored;
    // The Transform's value read with the scene is not an outside move; the anchored one wins.
    if (transform()) lastLocal_ = XY(transform()->localPosition());
  }
}

GameObject* CreateUiObject(std::string name, Transform* parent) {
  GameObject* go = GameObject::Create(std::move(name), parent);
  // Brings the Transform and the anchored position into agreement at once instead of at the next
  // layout pass.
  go->AddComponent<RectTransform>()->Sync();
  return go;
}

RectTransform* GetRectTransform(const GameObject* object) {
  return object ? object->GetComponent<RectTransform>() : nullptr;
}

RectTransform* GetRectTransform(const Component* component) {
  return component ? component->gameObject()->GetComponent<RectTransform>() : nullptr;
}

}  // namespace engine
