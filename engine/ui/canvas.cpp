#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/glm_json.h"
#include "engine/core/object.h"
#include "engine/core/object_refs.h"
#include "engine/data/json.h"
#include "engine/ui/detail/layout_changes.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/world/camera.h"
#include "engine/world/screen.h"
#include "engine/data/fields.h"

namespace engine {

namespace {
std::vector<Canvas*>& Listed() {
  static std::vector<Canvas*> list;
  return list;
}
uint64_t g_enableSerial = 0;
// Counts changes of the list of enabled canvases.
uint64_t g_listChanges = 0;
}  // namespace

namespace {

// Per canvas, where runs that did not settle started, to run from there again next time.
std::unordered_map<const Canvas*, std::vector<Ref<RectTransform>>>& RunAgainFrom() {
  static auto* kept = new std::unordered_map<const Canvas*, std::vector<Ref<RectTransform>>>;
  return *kept;
}

// Where a run starts for a change at `changed`: climbing while the parent's layout reads its
// children (a layout group, or a size fitter beside one), up to the canvas's own rectangle.
RectTransform* RunStart(RectTransform* changed, RectTransform* root) {
  RectTransform* r = changed;
  while (r != root) {
    RectTransform* p = r->parentRect();
    if (p == nullptr) return root;  // not under the canvas after all: all of it
    const RectTransform::LayoutRoles& roles = p->layoutRoles();
    if (roles.group == nullptr && roles.fitter == nullptr) break;
    r = p;
  }
  return r;
}

bool Below(const RectTransform* r, const RectTransform* above) {
  return r->transform() != nullptr && above->transform() != nullptr && r->transform()->IsChildOf(above->transform());
}

// The runs the changes ask for: one per start, none inside another's (that run lays it out too).
// Empty with `whole` set when one of them is the canvas's own rectangle.
std::vector<RectTransform*> RunStarts(const std::vector<RectTransform*>& changed, RectTransform* root, bool& whole) {
  std::vector<RectTransform*> starts;
  for (RectTransform* c : changed) {
    RectTransform* s = c == nullptr ? root : RunStart(c, root);
    if (s == root || !Below(s, root)) {
      whole = true;
      return {};
    }
    if (std::find(starts.begin(), starts.end(), s) == starts.end()) starts.push_back(s);
  }
  std::vector<RectTransform*> outer;
  for (RectTransform* s : starts) {
    bool inside = false;
    for (RectTransform* o : starts)
      if (o != s && Below(s, o)) inside = true;
    if (!inside) outer.push_back(s);
  }
  return outer;
}

// The notes of where layout inputs changed (engine/core/object_base.h) are read by every root
// canvas in a round of ForceUpdateCanvases and cleared at its end. A canvas that had seen every
// note up to that clear may look only where later notes point; the epoch counts the clears.
uint64_t g_notesEpoch = 1;
bool g_inRound = false;

struct NotedLook {
  const RectTransform* rect;
  bool below;  // the rectangles below it too, or only its own values and child list
};

// Whether `r` is reached by the look that starts at `root`: the rectangles chain up to it.
bool InWalkOf(const RectTransform* r, const RectTransform* root) {
  for (; r != nullptr; r = r->parentRect())
    if (r == root) return true;
  return false;
}

// What notes [begin, end) ask the look of `root` to compare. A note on an object under an
// inactive parent is left out as the whole look leaves that object out; a destroyed object's
// leaving was noted on its parent.
void NotedLooks(const RectTransform* root, std::size_t begin, std::size_t end, std::vector<NotedLook>& looks) {
  const detail::LayoutNoteLog& log = detail::g_layoutNotes;
  for (std::size_t i = begin; i < end; ++i) {
    const detail::LayoutNote& n = log.notes[i];
    if (n.life == nullptr || n.life->object == nullptr) continue;
    const Transform* t = static_cast<const Transform*>(n.transform);
    const GameObject* go = t->gameObject();
    if (go == nullptr) continue;
    const Transform* parent = t->parent();
    const bool parentActive = parent == nullptr || parent->gameObject()->activeInHierarchy();
    if (!parentActive) continue;
    if (const RectTransform* own = go->GetComponent<RectTransform>(); own != nullptr && InWalkOf(own, root))
      looks.push_back({own, true});
    // Gaining or losing a rectangle changes the parent's list of child rectangles.
    if (n.kind == detail::LayoutNoteKind::Membership && parent != nullptr) {
      const RectTransform* pr = parent->gameObject()->GetComponent<RectTransform>();
      if (pr != nullptr && InWalkOf(pr, root)) looks.push_back({pr, false});
    }
  }
}

// Compares what notes [begin, end) point to as the whole look from `root` would; true when
// anything changed (found in detail::LayoutChangeRoots()).
bool LookWhereNoted(const RectTransform* root, std::size_t begin, std::size_t end) {
  std::vector<NotedLook> looks;
  NotedLooks(root, begin, end, looks);
  bool changed = false;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    bool repeated = false;
    for (std::size_t j = 0; j < i; ++j)
      if (looks[j].rect == looks[i].rect && (looks[j].below || !looks[i].below)) repeated = true;
    if (repeated) continue;
    if (looks[i].below ? looks[i].rect->LayoutInputsChanged() : looks[i].rect->OwnLayoutInputsChanged()) changed = true;
  }
  return changed;
}

std::vector<RectTransform*> FoundChanges() {
  std::vector<RectTransform*> out;
  for (const RectTransform* r : detail::LayoutChangeRoots()) out.push_back(const_cast<RectTransform*>(r));
  return out;
}

}  // namespace

Canvas::~Canvas() { Unlist(); }

void Canvas::Unlist() {
  RunAgainFrom().erase(this);
  runAgain_ = false;
  if (!listed_) return;
  auto& l = Listed();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  listed_ = false;
  ++g_listChanges;
}

void Canvas::Awake() {
  if (gameObject()->GetComponent<RectTransform>() == nullptr) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  if (!listed_) {
    Listed().push_back(this);
    listed_ = true;
    enableSerial_ = ++g_enableSerial;
    ++g_listChanges;
  }
}

void Canvas::OnDisable() { Unlist(); }

const std::vector<Canvas*>& Canvas::allCanvases() { return Listed(); }

float Canvas::scaleFactor() const {
  if (renderMode_ != CanvasRenderMode::ScreenSpaceOverlay) return 1.0f;
  if (referenceResolution_.x > 0.0f && referenceResolution_.y > 0.0f) {
    const int width = Screen::width();
    const int height = Screen::height();
    if (scaleKnown_ && width == scaleWidth_ && height == scaleHeight_) return scale_;
    float w = std::log2(static_cast<float>(width) / referenceResolution_.x);
    float h = std::log2(static_cast<float>(height) / referenceResolution_.y);
    scale_ = std::exp2(w + (h - w) * match_);
    scaleWidth_ = width;
    scaleHeight_ = height;
    scaleKnown_ = true;
    return scale_;
  }
  return scaleFactor_;
}

void Canvas::SetReferenceResolution(glm::vec2 resolution, float matchWidthOrHeight) {
  referenceResolution_ = resolution;
  match_ = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  scaleKnown_ = false;
}

Camera* Canvas::eventCamera() const {
  if (renderMode_ == CanvasRenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera* c = worldCamera_.get()) return c;
  return Camera::main();
}

bool Canvas::isRootCanvas() const {
  if (rootKnownAt_ != 0 && rootKnownAt_ == detail::LastStamp()) return root_;
  const Transform* p = transform()->parent();
  root_ = p == nullptr || p->gameObject()->GetComponentInParent<Canvas>(true) == nullptr;
  rootKnownAt_ = detail::LastStamp();
  return root_;
}

Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (const Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
    if (const Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  }
  return const_cast<Canvas*>(root);
}

RectTransform* Canvas::rectTransform() const {
  const GameObject* go = gameObject();
  if (rectStamp_ == 0 || rectStamp_ != go->componentsStamp()) {
    rect_ = go->GetComponent<RectTransform>();
    rectStamp_ = go->componentsStamp();
  }
  return rect_;
}

void Canvas::UpdateCanvas() {
  RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  if (isRootCanvas() && renderMode_ == CanvasRenderMode::ScreenSpaceOverlay) {
    float s = scaleFactor();
    glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(screen / s);
    Transform* t = transform();
    t->SetRotation(QuatIdentity());
    t->SetLocalScale({s, s, 1.0f});
    t->SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
  }
  LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}

bool Canvas::PlacedForScreen(float scale, glm::vec2 screen) const {
  const Transform* t = transform();
  if (t->parent() != nullptr) return false;
  const RectTransform* rt = rectTransform();
  return rt != nullptr && rt->pivot() == glm::vec2(0.5f, 0.5f) && rt->sizeDelta() == screen / scale &&
         t->localRotation() == QuatIdentity() && t->localScale() == glm::vec3(scale, scale, 1.0f) &&
         t->localPosition() == glm::vec3(screen.x * 0.5f, screen.y * 0.5f, 0.0f);
}

void Canvas::UpdateCanvasIfChanged() { UpdateIfChanged(false); }

void Canvas::UpdateIfChanged(bool fromNotes) {
  const detail::LayoutNoteLog& log = detail::g_layoutNotes;
  seenNotes_ = log.count;
  RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  // A settled world canvas that nothing it reads changed for, the case of most of them in a frame.
  if (settled_ && lookedValid_ && !runAgain_ && looked_ == detail::LayoutInputChanges() &&
      renderMode_ != CanvasRenderMode::ScreenSpaceOverlay && rt->parentRect() == nullptr)
    return;
  const bool overlayRoot = renderMode_ == CanvasRenderMode::ScreenSpaceOverlay && isRootCanvas();
  const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  const float scale = overlayRoot ? scaleFactor() : 1.0f;
  // A rectangle above the canvas would make its size depend on what lies outside the tree.
  bool whole = !settled_ || rt->parentRect() != nullptr || (overlayRoot && !PlacedForScreen(scale, screen));
  auto& again = RunAgainFrom();
  if (!whole && lookedValid_ && looked_ == detail::LayoutInputChanges() && !runAgain_) return;
  // Every rectangle that can differ is looked at, so each keeps what it saw; the changes found sit
  // below a few rectangles, and only what can move with them is laid out. Where every change since
  // the last look was noted in place, looking there sees what the whole look would.
  detail::ClearLayoutChanges();
  const bool noted = fromNotes && lookedValid_ && notesEpoch_ == g_notesEpoch && !log.lost;
  std::vector<RectTransform*> changed;
  if (noted ? LookWhereNoted(rt, 0, log.count) : rt->LayoutInputsChanged()) changed = FoundChanges();
  seenNotes_ = log.count;
  if (auto kept = again.find(this); kept != again.end()) {
    for (const Ref<RectTransform>& from : kept->second) changed.push_back(from.get());  // null: gone
    again.erase(kept);
    runAgain_ = false;
  }
  if (!whole && changed.empty()) {
    looked_ = detail::LayoutInputChanges();
    lookedValid_ = true;
    return;
  }
  std::vector<RectTransform*> starts;
  if (!whole) starts = RunStarts(changed, rt, whole);
  const std::size_t runNotes = log.count;
  if (whole) {
    UpdateCanvas();
  } else {
    for (RectTransform* s : starts) LayoutRebuilder::ForceRebuildLayoutImmediate(s);
  }
  // Settled when the runs themselves changed nothing: the next ones would do the same again. Runs
  // that moved something (within what they laid out) run again from where they started.
  detail::ClearLayoutChanges();
  // What the runs changed was noted as they went (unless too much for the notes).
  const bool moved = fromNotes && !log.lost ? LookWhereNoted(rt, runNotes, log.count) : rt->LayoutInputsChanged();
  seenNotes_ = log.count;
  const bool placed = !overlayRoot || PlacedForScreen(scale, screen);
  bool within = !whole;
  if (moved && within) {
    for (RectTransform* m : FoundChanges()) {
      bool held = false;
      for (RectTransform* s : starts)
        if (Below(m, s)) held = true;
      if (!held) within = false;
    }
  }
  settled_ = placed && (!moved || within);
  looked_ = detail::LayoutInputChanges();
  lookedValid_ = true;
  if (settled_ && moved) {
    std::vector<Ref<RectTransform>>& next = again[this];
    for (RectTransform* s : starts) next.emplace_back(s);
    runAgain_ = true;
  }
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() { return CachedRootsInDrawOrder(); }

const std::vector<Canvas*>& Canvas::CachedRootsInDrawOrder() {
  static std::vector<Canvas*> roots;
  static uint64_t listSeen = 0, stampSeen = 0, orderSeen = 0;
  static bool known = false;
  if (known && listSeen == g_listChanges && stampSeen == detail::LastStamp() && orderSeen == g_orderChanges)
    return roots;
  roots.clear();
  for (Canvas* c : Listed()) {
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  }
  // An insertion sort: stable, and the canvases come nearly in order (enabling order).
  auto before = [](const Canvas* a, const Canvas* b) {
    bool ao = a->renderMode_ == CanvasRenderMode::ScreenSpaceOverlay;
    bool bo = b->renderMode_ == CanvasRenderMode::ScreenSpaceOverlay;
    if (ao != bo) return !ao;
    if (a->sortingOrder_ != b->sortingOrder_) return a->sortingOrder_ < b->sortingOrder_;
    return a->enableSerial_ < b->enableSerial_;
  };
  for (std::size_t i = 1; i < roots.size(); ++i) {
    Canvas* c = roots[i];
    std::size_t j = i;
    for (; j > 0 && before(c, roots[j - 1]); --j) roots[j] = roots[j - 1];
    roots[j] = c;
  }
  listSeen = g_listChanges;
  stampSeen = detail::LastStamp();
  orderSeen = g_orderChanges;
  known = true;
  return roots;
}

void Canvas::ForceUpdateCanvases() {
  if (g_inRound) {
    // Asked again from inside a round: whole looks, the notes stay for the round's end.
    for (Canvas* c : RootCanvasesInDrawOrder()) c->UpdateIfChanged(false);
    return;
  }
  g_inRound = true;
  // A copy kept between rounds (the round is never entered twice, see above).
  static std::vector<Canvas*> roots;
  roots = CachedRootsInDrawOrder();
  for (Canvas* c : roots) c->UpdateIfChanged(true);
  // A canvas stays current on the notes when none it has not seen falls in its look (those come
  // from later canvases' runs, in their own trees); any other looks in full next time.
  const detail::LayoutNoteLog& log = detail::g_layoutNotes;
  const uint64_t next = g_notesEpoch + 1;
  for (Canvas* c : roots) {
    bool current = !log.lost && c->lookedValid_;
    if (current && c->seenNotes_ < log.count) {
      std::vector<NotedLook> later;
      if (const RectTransform* rt = c->rectTransform()) NotedLooks(rt, c->seenNotes_, log.count, later);
      current = later.empty();
    }
    c->notesEpoch_ = current ? next : 0;
  }
  g_notesEpoch = next;
  detail::ClearLayoutNotes();
  g_inRound = false;
}

void Canvas::describe(Fields& f) {
  f("renderMode", renderMode_)("sortingOrder", sortingOrder_)("scaleFactor", scaleFactor_)(
      "referenceResolution", referenceResolution_)("matchWidthOrHeight", match_)("worldCamera", worldCamera_);
  if (f.reading()) {
    ++g_orderChanges;
    scaleKnown_ = false;
  }
}

void CanvasGroup::describe(Fields& f) {
  f("alpha", alpha_)("interactable", interactable_)("blocksRaycasts", blocksRaycasts_)("ignoreParentGroups",
                                                                                       ignoreParentGroups_);
  if (f.reading()) ++changes_;
}

GroupState GroupStateCache::Get(const GameObject* object) {
  const Transform* start = object != nullptr ? object->transform() : nullptr;
  if (valid_ && groupChanges_ == CanvasGroup::changes()) {
    std::size_t i = 0;
    const Transform* t = start;
    for (; t != nullptr && i < chain_.size(); t = t->parent(), ++i) {
      if (chain_[i].transform != t || chain_[i].components != t->gameObject()->componentsStamp()) break;
    }
    if (t == nullptr && i == chain_.size()) return state_;
  }
  chain_.clear();
  for (const Transform* t = start; t != nullptr; t = t->parent())
    chain_.push_back({t, t->gameObject()->componentsStamp()});
  state_ = GroupStateOf(object);
  groupChanges_ = CanvasGroup::changes();
  valid_ = true;
  return state_;
}

GroupState GroupStateOf(const GameObject* object) {
  GroupState s;
  for (const Transform* t = object ? object->transform() : nullptr; t != nullptr; t = t->parent()) {
    bool stop = false;
    for (const CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      s.alpha *= g->alpha();
      s.interactable = s.interactable && g->interactable();
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts();
      stop = stop || g->ignoreParentGroups();
    }
    if (stop) break;
  }
  return s;
}

void WorldFollower::Follow() {
  Camera* cam = camera_.get() ? camera_.get() : Camera::main();
  if (cam == nullptr) return;
  glm::vec3 p = (target_.get() ? target_->position() : worldPoint_) + offset_;
  glm::vec3 s = cam->WorldToScreenPoint(p);
  behind_ = !(s.z > 0.0f);
  if (!behind_) {
    glm::vec3 pos = transform()->position();
    transform()->SetPosition({s.x, s.y, pos.z});
  }
}

void WorldFollower::describe(Fields& f) {
  f("target", target_)("camera", camera_)("worldPoint", worldPoint_)("offset", offset_);
}

bool HiddenByFollower(const GameObject* object) {
  for (const Transform* t = object ? object->transform() : nullptr; t != nullptr; t = t->parent()) {
    const WorldFollower* w = t->gameObject()->GetComponent<WorldFollower>();
    if (w && w->isActiveAndEnabled() && w->behindCamera()) return true;
  }
  return false;
}

}  // namespace engine
