#include "ui/tutorial_display.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/delayed_event_handler.h"
#include "core/pan_zoom_camera.h"
#include "core/korvel_system.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprites.h"
#include "engine/world/camera.h"
#include "engine/world/screen.h"
#include "progress/tutorial_manager.h"
#include "progress/tutorial_step_checks.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"
#include "ui/sound_fx.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

using namespace screen;

constexpr float kArrowWidth = 24;
// The drawn arrow head is this many line widths long.
constexpr float kArrowHeadLengths = 2;
constexpr float kBobHeight = 20;
constexpr float kBobSeconds = 2.5f;
constexpr int kBobLoops = 999999;
constexpr float kPlaneFadeSeconds = 0.7f;
constexpr float kPlaneOffSeconds = 0.8f;
// The camera glide that brings a world target on screen, as the tutorial's own camera moves do.
constexpr float kTargetFocusSeconds = 1.5f;
// The built panel's description widths, and what they give up while the robot stands at the right
// edge (its width, 150, and a margin).
constexpr float kDescriptionBigWidth = 610;
constexpr float kDescriptionSmallWidth = 780;
constexpr float kMirroredRobotRoom = 170;
constexpr float kTargetFocusZoom = 45;
// The arrow's tip stops this far (screen pixels) outside its target's rect, so it never covers
// the label of the button it points at; a world object is kept clear by a box of this half size.
constexpr float kArrowGap = 10;
// The arrow starts at least this far (screen pixels) from the robot portrait's rect, so it never
// seems to come out of the robot, however high its bob.
constexpr float kPortraitClearance = 24;
constexpr float kWorldTargetHalfSize = 64;
// The intro's view of the first base: searched from the usual start zoom outwards; the band it
// fills lies below the intro's hint panel (this tall below its parent) and above the bottom
// buttons, with a margin (screen pixels); without them, shares of the screen's height.
constexpr float kIntroMinZoom = 45;
constexpr float kIntroMaxZoom = 600;
constexpr float kIntroZoomStep = 2.5f;
constexpr float kIntroPanelHeight = 300;
constexpr float kIntroButtonsTop = 126;
constexpr float kIntroMargin = 12;
constexpr float kIntroTopShare = 0.6f;
constexpr float kIntroBottomShare = 0.15f;
// How far the panel may slide past its edge's resting place (towards the screen's edge) to
// clear what it must not cover.
constexpr float kEdgeSlideTop = 118;
constexpr float kEdgeSlideBottom = 138;
// Placements tried per target before the panel stays where it is, so moving targets cannot make
// it jump about.
constexpr int kMaxPlacements = 4;
constexpr float kSlideStep = 20;
constexpr float kMaxSlideInwards = 400;
constexpr float kTargetWeight = 1000;

void PlayClip(const std::string SoundFX::*clip) {
  KorvelSystem* system = KorvelSystem::Instance();
  SoundFX* sounds = system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
  if (engine::AudioSource* audio = ui::FindHudAudio(); audio != nullptr && sounds != nullptr) {
    audio->PlayOneShot(sounds->*clip);
  }
}

MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.component()) : nullptr;
}

PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.component()) : nullptr;
}

// Where the object sits on screen: a widget's centre, or a world object seen by the main camera.
bool ScreenPointOf(engine::GameObject* target, glm::vec2& out) {
  if (target == nullptr) return false;
  if (auto* rt = target->GetComponent<engine::RectTransform>()) {
    out = rt->ScreenCenter();
    return true;
  }
  const engine::Camera* camera = engine::Camera::main();
  if (camera == nullptr) return false;
  const glm::vec3 p = camera->WorldToScreenPoint(target->transform()->position());
  if (p.z <= 0) return false;
  out = {p.x, p.y};
  return true;
}

// A screen-pixel box.
struct ScreenBox {
  glm::vec2 min{0.0f}, max{0.0f};
  float OverlapArea(const ScreenBox& o) const {
    const float w = std::min(max.x, o.max.x) - std::max(min.x, o.min.x);
    const float h = std::min(max.y, o.max.y) - std::max(min.y, o.min.y);
    return w > 0 && h > 0 ? w * h : 0.0f;
  }
};

bool ScreenBoxOf(const engine::RectTransform* rt, ScreenBox& out) {
  if (rt == nullptr) return false;
  const engine::Rect r = rt->rect();
  const glm::vec2 a = rt->LocalToScreenPoint({r.x, r.y});
  const glm::vec2 b = rt->LocalToScreenPoint({r.x + r.width, r.y + r.height});
  out.min = glm::min(a, b);
  out.max = glm::max(a, b);
  return true;
}

// What the panel must leave clear around a target: the target itself (a box around a world
// object's screen point), and the title of the popup or menu the target sits on.
std::vector<ScreenBox> KeepClearOf(engine::GameObject* target) {
  std::vector<ScreenBox> boxes;
  if (target == nullptr || !target->activeInHierarchy()) return boxes;
  ScreenBox box;
  if (auto* rt = target->GetComponent<engine::RectTransform>()) {
    if (!ScreenBoxOf(rt, box)) return boxes;
    boxes.push_back(box);
    for (Transform* up = target->transform()->parent(); up != nullptr; up = up->parent()) {
      Transform* title = nullptr;
      for (const char* name : {"Headline", "Title"}) {
        if (title == nullptr) title = up->Find(name);
      }
      if (title == nullptr || title->parent() != up || !title->gameObject()->activeInHierarchy()) continue;
      if (ScreenBoxOf(title->gameObject()->GetComponent<engine::RectTransform>(), box)) boxes.push_back(box);
      break;
    }
    return boxes;
  }
  glm::vec2 point{0.0f};
  if (!ScreenPointOf(target, point)) return boxes;
  boxes.push_back({point - glm::vec2(kWorldTargetHalfSize), point + glm::vec2(kWorldTargetHalfSize)});
  return boxes;
}

// The arrow's end: where the line from `from` to the box's centre meets the box grown by the gap.
// A start inside the box keeps the centre.
glm::vec2 EndOutside(glm::vec2 from, glm::vec2 to, const ScreenBox& box) {
  const glm::vec2 lo = box.min - glm::vec2(kArrowGap), hi = box.max + glm::vec2(kArrowGap);
  if (from.x >= lo.x && from.x <= hi.x && from.y >= lo.y && from.y <= hi.y) return to;
  const glm::vec2 d = to - from;
  float enter = 0.0f;
  for (int axis = 0; axis < 2; ++axis) {
    if (std::abs(d[axis]) < 1e-4f) continue;
    const float t1 = (lo[axis] - from[axis]) / d[axis], t2 = (hi[axis] - from[axis]) / d[axis];
    enter = std::max(enter, std::min(t1, t2));
  }
  return from + d * std::clamp(enter, 0.0f, 1.0f);
}

// The arrow's start: the point of the panel's rim nearest the target (for a target under the
// panel, the nearest edge), so the line leaves the panel at once and crosses none of its text.
// Where that point lies level with the portrait, it moves along the rim to just past it: the line
// never starts at the robot.
glm::vec2 ArrowStart(const ScreenBox& panel, const std::optional<ScreenBox>& portrait, glm::vec2 target) {
  glm::vec2 p = glm::clamp(target, panel.min, panel.max);
  // The rim's axis the point slides along: x on the top and bottom edges, y on the sides.
  int along = 0;
  if (p == target) {
    // Under the panel: the nearest edge.
    const float gaps[4] = {p.x - panel.min.x, panel.max.x - p.x, p.y - panel.min.y, panel.max.y - p.y};
    const int edge = static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
    if (edge == 0) p.x = panel.min.x;
    if (edge == 1) p.x = panel.max.x;
    if (edge == 2) p.y = panel.min.y;
    if (edge == 3) p.y = panel.max.y;
    along = edge < 2 ? 1 : 0;
  } else {
    along = (p.y == panel.min.y || p.y == panel.max.y) ? 0 : 1;
  }
  if (!portrait) return p;
  const glm::vec2 lo = portrait->min - glm::vec2(kPortraitClearance),
                  hi = portrait->max + glm::vec2(kPortraitClearance);
  // Level with the portrait along this edge (beside it on a side, above or below it on the top
  // or bottom): the line would seem to come from the robot. A corner leads away on both axes and
  // only counts when it lies by the robot itself.
  const bool corner = (p.x == panel.min.x || p.x == panel.max.x) && (p.y == panel.min.y || p.y == panel.max.y);
  if (p[along] < lo[along] || p[along] > hi[along]) return p;
  if (corner && (p[1 - along] < lo[1 - along] || p[1 - along] > hi[1 - along])) return p;
  // ... and on its side of the panel: the rim across from it is far from the robot.
  const int across = 1 - along;
  const float gap = p[across] <= panel.min[across] ? portrait->min[across] - panel.min[across]
                                                   : panel.max[across] - portrait->max[across];
  if (gap > (panel.max[across] - panel.min[across]) * 0.5f) return p;
  // Past the portrait's nearer end that still lies on the rim, else its other end.
  const float before = lo[along], after = hi[along];
  const bool beforeFits = before >= panel.min[along], afterFits = after <= panel.max[along];
  const bool useBefore = beforeFits && (!afterFits || p[along] - before <= after - p[along]);
  if (useBefore || afterFits) p[along] = useBefore ? before : after;
  return p;
}

// A panel hangs below the top edge's parent and stands on the bottom edge's one, so it stays on
// screen at either edge; `slide` moves it towards the screen's edge.
void PlaceOnEdge(engine::RectTransform* panel, bool bottom, float slide = 0) {
  panel->SetPivot({0.5f, bottom ? 0.0f : 1.0f});
  panel->SetAnchoredPosition({0, bottom ? -slide : slide});
}

engine::RectTransform* AnchorAt(const std::string& name, Transform* panel, glm::vec2 anchor) {
  return Node(name, panel, anchor, {0.5f, 0.5f}, {0, 0}, {4, 4})->GetComponent<engine::RectTransform>();
}

}  // namespace

// ---- hint panel ---------------------------------------------------------------------------------

void TutorialHintController::SetTarget(engine::GameObject* target, const TutorialStepDefinition& step) {
  Target = target;
  bottom_ = step.Position == HintPosition::bottom;
  if (target == nullptr) return;
  engine::UiLine* line = HintLine.get();
  if (line == nullptr) return;
  line->SetWidth(kArrowWidth);
  line->SetCaps("Round", "Arrow");
  if (ColorManager* colors = ui::FindColors()) line->SetColor(colors->OutlineNormal);
  lineSetUp = true;
  UpdateArrow();
}

void TutorialHintController::UpdateArrow() {
  engine::UiLine* line = HintLine.get();
  engine::GameObject* target = Target.get();
  if (!lineSetUp || line == nullptr) return;
  glm::vec2 to;
  if (target == nullptr || !ScreenPointOf(target, to)) {
    line->SetPoints({});
    return;
  }
  auto* own = gameObject()->GetComponent<engine::RectTransform>();
  ScreenBox panel;
  if (own == nullptr || !ScreenBoxOf(own, panel)) return;
  std::optional<ScreenBox> portrait;
  for (engine::GameObject* robot : {Robot.get(), RobotMirrored.get()}) {
    ScreenBox box;
    if (robot != nullptr && robot->activeInHierarchy() && ScreenBoxOf(engine::GetRectTransform(robot), box)) {
      portrait = box;
    }
  }
  const glm::vec2 from = ArrowStart(panel, portrait, to);
  const std::vector<ScreenBox> clear = KeepClearOf(target);
  if (!clear.empty()) to = EndOutside(from, to, clear.front());
  auto* lineRect = line->gameObject()->GetComponent<engine::RectTransform>();
  glm::vec2 a{0.0f}, b{0.0f};
  if (lineRect == nullptr || !lineRect->ScreenPointToLocal(from, a) || !lineRect->ScreenPointToLocal(to, b)) return;
  // The arrow head reaches past the line's end by its own length: end the line that much earlier,
  // so the tip, not the line's end, stops outside the target.
  const float head = kArrowHeadLengths * line->width();
  if (const float length = glm::length(b - a); length > head * 2) b -= (b - a) / length * head;
  line->SetPoints({a, b});
}

void TutorialHintController::FollowRegisteredTarget() {
  TutorialDisplayManager* display = Display.get();
  if (DynamicTargetId.empty() || display == nullptr) return;
  engine::GameObject* registered = nullptr;
  if (targetFromRegistry || display->RegistrationCount(DynamicTargetId) != seenRegistration) {
    auto it = display->DynamicTargetList.find(DynamicTargetId);
    if (it != display->DynamicTargetList.end()) registered = it->second.get();
  }
  engine::GameObject* want = registered != nullptr && registered->activeInHierarchy() ? registered : SpawnTarget.get();
  if (want == nullptr || want == Target.get()) return;
  Target = want;
  placements_ = 0;
  if (!lineSetUp && display->currentDef) SetTarget(want, *display->currentDef);
}

void TutorialHintController::LateUpdate() {
  FollowRegisteredTarget();
  MoveOffTarget();
  if (lineSetUp) UpdateArrow();
}

void TutorialHintController::MoveOffTarget() {
  engine::GameObject* target = Target.get();
  engine::GameObject* other = OtherParent.get();
  auto* panel = gameObject()->GetComponent<engine::RectTransform>();
  if (placements_ >= kMaxPlacements || target == nullptr || other == nullptr || panel == nullptr ||
      !gameObject()->activeInHierarchy()) {
    return;
  }
  const std::vector<ScreenBox> clear = KeepClearOf(target);
  if (clear.empty()) return;
  // Covering the target weighs far more than covering a title: a panel that must cover one keeps
  // the target clear.
  auto covered = [&] {
    ScreenBox own;
    if (!ScreenBoxOf(panel, own)) return 0.0f;
    float cost = 0;
    for (size_t i = 0; i < clear.size(); ++i) cost += own.OverlapArea(clear[i]) * (i == 0 ? kTargetWeight : 1.0f);
    return cost;
  };
  const float now = covered();
  if (now <= 0) return;
  ++placements_;
  // Both edges, at rest, slid to the screen's edge, then step by step towards the middle; the
  // first that covers nothing wins, else the one covering least.
  engine::Transform* here = transform()->parent();
  engine::Transform* there = other->transform();
  struct Place {
    engine::Transform* parent;
    bool bottom;
    float slide;
  };
  std::vector<Place> places = {{here, bottom_, 0},
                               {there, !bottom_, 0},
                               {here, bottom_, bottom_ ? kEdgeSlideBottom : kEdgeSlideTop},
                               {there, !bottom_, bottom_ ? kEdgeSlideTop : kEdgeSlideBottom}};
  for (float inwards = kSlideStep; inwards <= kMaxSlideInwards; inwards += kSlideStep) {
    places.push_back({here, bottom_, -inwards});
    places.push_back({there, !bottom_, -inwards});
  }
  const Place* best = &places[0];
  float bestCost = now;
  for (const Place& place : places) {
    if (transform()->parent() != place.parent) transform()->SetParent(place.parent, false);
    PlaceOnEdge(panel, place.bottom, place.slide);
    const float cost = covered();
    if (cost < bestCost) {
      best = &place;
      bestCost = cost;
    }
    if (cost <= 0) break;
  }
  if (transform()->parent() != best->parent) transform()->SetParent(best->parent, false);
  PlaceOnEdge(panel, best->bottom, best->slide);
  if (best->parent == there) {
    OtherParent = here->gameObject();
  }
  bottom_ = best->bottom;
  // The robot's bob runs in the panel's own coordinates, which the new place has moved: start it
  // again from the robot's rest place there.
  KorvelSystem* system = KorvelSystem::Instance();
  auto* display =
      system != nullptr ? dynamic_cast<TutorialDisplayManager*>(system->TutorialDisplay.component()) : nullptr;
  if (display != nullptr && display->currentHint.get() == this) display->ShowHint();
  engine::Canvas::ForceUpdateCanvases();
}

void TutorialHintController::OnOKButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  if (TutorialManager* manager = system != nullptr ? system->GetComponent<TutorialManager>() : nullptr) {
    manager->HideHint(true);
  }
  PlayClip(&SoundFX::TutorialHintOK);
}

void TutorialHintController::OnDestroy() {
  // The arrow lives beside the panel, not under it, so it goes with the panel here.
  if (engine::UiLine* line = HintLine.get()) engine::Destroy(line->gameObject());
}

void TutorialHintController::describe(engine::Fields& f) {
  f("Headline", Headline)("Icon", Icon)("DescriptionBig", DescriptionBig)("DescriptionSmall", DescriptionSmall)(
      "OKButton", OKButton)("Robot", Robot)("RobotMirrored", RobotMirrored)("HintLineStartRight", HintLineStartRight)(
      "HintLineStartLeft", HintLineStartLeft)("HintLineStartRightBottom", HintLineStartRightBottom)(
      "HintLineStartLeftBottom", HintLineStartLeftBottom);
}

// ---- display ------------------------------------------------------------------------------------

void TutorialDisplayManager::describe(engine::Fields& f) {
  f("HintPrefab", HintPrefab)("TargetList", TargetList)("InterfaceTargets", InterfaceTargets)(
      "FadeInPlane", FadeInPlane)("HintParent", HintParent)("HintParentBottom", HintParentBottom);
}

void TutorialDisplayManager::Awake() {
  if (TargetList.size() < kTargetSlots) TargetList.resize(kTargetSlots);
  EnsureParts();
}

void TutorialDisplayManager::EnsureParts() {
  Transform* root = transform();
  if (!FadeInPlane) {
    GameObject* plane = Fill("FadeInPlane", root);
    // It only darkens the screen: taps reach what lies below it, as they do once it has faded.
    FadeInPlane = AddImage(plane, Color{0, 0, 0, 1}, nullptr, false);
    plane->SetActive(false);
  }
  if (!HintParent) HintParent = Node("HintParent", root, {0.5f, 1}, {0.5f, 1}, {0, -130}, {0, 0});
  if (!HintParentBottom) HintParentBottom = Node("HintParentBottom", root, {0.5f, 0}, {0.5f, 0}, {0, 150}, {0, 0});
}

void TutorialDisplayManager::OnEnable() {
  // A panel that was visible when the layer went away is stale: drop it through the one path that
  // also forgets it, so it is never destroyed twice.
  if (currentHint && currentHint->gameObject()->activeSelf()) RemoveHint();
  for (TutorialHintController* hint : gameObject()->GetComponentsInChildren<TutorialHintController>()) {
    if (hint != currentHint.get()) engine::Destroy(hint->gameObject());
  }
}

void TutorialDisplayManager::Start() { Subscribe(); }

void TutorialDisplayManager::OnDestroy() {
  listening_ = {};
  isListening_ = false;
}

void TutorialDisplayManager::Subscribe() {
  if (isListening_) return;
  MenuController* menus = Menus();
  PopupManager* popups = Popups();
  if (menus == nullptr && popups == nullptr) return;
  if (menus != nullptr) {
    listening_ += menus->OnMenuShow.Subscribe([this](MenuType t) { OnMenuShow(t); });
    listening_ += menus->OnMenuHide.Subscribe([this](MenuType t) { OnMenuHide(t); });
  }
  if (popups != nullptr) {
    listening_ += popups->OnPopupShow.Subscribe([this](PopupType t) { OnPopupShow(t); });
    listening_ += popups->OnPopupHide.Subscribe([this](PopupType t) { OnPopupHide(t); });
  }
  isListening_ = true;
}

void TutorialDisplayManager::Deactivate() {
  listening_ = {};
  isListening_ = false;
  // A tutorial that ends (or is skipped) during the intro gives the camera back.
  ReleaseIntroView();
}

engine::GameObject* TutorialDisplayManager::TargetInSlot(int slot) {
  if (slot < 0 || slot >= kTargetSlots) return nullptr;
  if (TargetList.size() < kTargetSlots) TargetList.resize(kTargetSlots);
  if (engine::GameObject* go = TargetList[static_cast<size_t>(slot)].get()) return go;
  if (static_cast<size_t>(slot) < InterfaceTargets.size() && !InterfaceTargets[static_cast<size_t>(slot)].empty()) {
    Transform* parent = transform()->parent();
    if (parent != nullptr) {
      if (Transform* t = parent->Find(InterfaceTargets[static_cast<size_t>(slot)])) {
        TargetList[static_cast<size_t>(slot)] = t->gameObject();
        return t->gameObject();
      }
    }
  }
  return nullptr;
}

void TutorialDisplayManager::AddTutorialTarget(int id, engine::GameObject* target) {
  if (id < 0 || id >= kTargetSlots) {
    engine::Log::Error("Tutorial target slot " + std::to_string(id) + " is outside 0.." +
                       std::to_string(kTargetSlots - 1) + "; ignored");
    return;
  }
  if (TargetList.size() < kTargetSlots) TargetList.resize(kTargetSlots);
  TargetList[static_cast<size_t>(id)] = target;
}

void TutorialDisplayManager::RegisterDynamicTarget(const std::string& id, engine::GameObject* target) {
  DynamicTargetList[id] = target;
  ++registrations_[id];
}

int TutorialDisplayManager::RegistrationCount(const std::string& id) const {
  auto it = registrations_.find(id);
  return it != registrations_.end() ? it->second : 0;
}

engine::GameObject* TutorialDisplayManager::BuildPanel(Transform* parent) {
  GameObject* panel = Node("TutorialHint", parent, {0.5f, 0.5f}, {0.5f, 1}, {0, 0}, {1000, 300});
  // The panel's picture carries its own colour, rounded corners and rim.
  AddImage(panel, Color::White(), "UI/TutorialHint");
  auto* hint = panel->AddComponent<TutorialHintController>();
  hint->Headline = TextAt("Headline", panel->transform(), {0, 1}, {0, 1}, {200, -16}, {780, 56}, "", kFont, kGold);
  hint->Icon = IconAt("Icon", panel->transform(), {0, 1}, {0, 1}, {200, -80}, 160);
  hint->DescriptionBig = TextAt("DescriptionBig", panel->transform(), {0, 1}, {0, 1}, {370, -80},
                                {kDescriptionBigWidth, 150}, "", kSmallFont);
  hint->DescriptionSmall = TextAt("DescriptionSmall", panel->transform(), {0, 1}, {0, 1}, {200, -80},
                                  {kDescriptionSmallWidth, 150}, "", kSmallFont);
  KorvelStandardButton* ok =
      StandardButton("OKButton", panel->transform(), {1, 0}, {1, 0}, {-20, 16}, {200, 70}, "OK", hint, "OnOKButton");
  hint->OKButton = ok->gameObject();
  GameObject* robot = Node("Robot", panel->transform(), {0, 0.5f}, {0.5f, 0.5f}, {90, 0}, {150, 190});
  AddImage(robot, Color::White(), "UI/Robot", false);
  GameObject* mirrored = Node("RobotMirrored", panel->transform(), {1, 0.5f}, {0.5f, 0.5f}, {-90, 40}, {150, 190});
  AddImage(mirrored, Color::White(), "UI/RobotMirrored", false);
  hint->Robot = robot;
  hint->RobotMirrored = mirrored;
  hint->robotRest = engine::GetRectTransform(robot)->anchoredPosition();
  hint->robotMirroredRest = engine::GetRectTransform(mirrored)->anchoredPosition();
  hint->restTaken = true;
  hint->mirroredRobotRoom = kMirroredRobotRoom;
  hint->descriptionBigWidth = kDescriptionBigWidth;
  hint->descriptionSmallWidth = kDescriptionSmallWidth;
  hint->HintLineStartRight = AnchorAt("HintLineStartRight", panel->transform(), {1, 0.5f});
  hint->HintLineStartLeft = AnchorAt("HintLineStartLeft", panel->transform(), {0, 0.5f});
  hint->HintLineStartRightBottom = AnchorAt("HintLineStartRightBottom", panel->transform(), {1, 1});
  hint->HintLineStartLeftBottom = AnchorAt("HintLineStartLeftBottom", panel->transform(), {0, 1});
  return panel;
}

void TutorialDisplayManager::SpawnHint(const TutorialStepDefinition& def, engine::GameObject* target) {
  EnsureParts();
  GameObject* parentObject = def.Position == HintPosition::bottom ? HintParentBottom.get() : HintParent.get();
  Transform* parent = parentObject != nullptr ? parentObject->transform() : transform();
  GameObject* panel = nullptr;
  if (HintPrefab.valid()) panel = engine::Instantiate(HintPrefab, parent);
  if (panel == nullptr || panel->GetComponent<TutorialHintController>() == nullptr) panel = BuildPanel(parent);
  panel->transform()->SetLocalScale({1, 1, 1});
  if (auto* rt = panel->GetComponent<engine::RectTransform>()) PlaceOnEdge(rt, def.Position == HintPosition::bottom);
  TutorialHintController* hint = panel->GetComponent<TutorialHintController>();
  if (!hint->restTaken) {
    // A panel from the scene's template rests its robots where the template put them.
    if (auto* rt = engine::GetRectTransform(hint->Robot.get())) hint->robotRest = rt->anchoredPosition();
    if (auto* rt = engine::GetRectTransform(hint->RobotMirrored.get()))
      hint->robotMirroredRest = rt->anchoredPosition();
    hint->restTaken = true;
  }

  // The arrow: a full-screen line layer beside the panel, drawn over it.
  GameObject* lineObject = Fill("HintLine", transform());
  hint->HintLine = lineObject->AddComponent<engine::UiLine>();

  engine::GameObject* arrowTarget = nullptr;
  if (def.TargetNumber != -1) {
    if (def.TargetNumber < 0 || def.TargetNumber >= kTargetSlots) {
      engine::Log::Error(std::string("Tutorial step ") + std::string(engine::EnumName(def.ID)) + " names target slot " +
                         std::to_string(def.TargetNumber) + " outside 0.." + std::to_string(kTargetSlots - 1) +
                         "; shown without arrow");
    } else {
      arrowTarget = TargetInSlot(def.TargetNumber);
    }
  } else if (target != nullptr) {
    arrowTarget = target;
  } else if (def.DynamicButtonTarget && !def.DynamicButtonTarget->empty()) {
    auto it = DynamicTargetList.find(*def.DynamicButtonTarget);
    if (it != DynamicTargetList.end()) arrowTarget = it->second.get();
    hint->targetFromRegistry = true;
  }
  if (def.DynamicButtonTarget && !def.DynamicButtonTarget->empty()) {
    hint->DynamicTargetId = *def.DynamicButtonTarget;
    hint->seenRegistration = RegistrationCount(hint->DynamicTargetId);
    hint->Display = this;
  }
  hint->SpawnTarget = arrowTarget;
  hint->SetTarget(arrowTarget, def);

  const std::string picture = std::string("TutorialHints/") + std::string(engine::EnumName(def.ID));
  const bool hasPicture = engine::Sprites::Exists(picture);
  if (engine::Image* icon = hint->Icon.get()) {
    icon->gameObject()->SetActive(hasPicture);
    if (hasPicture) icon->SetSprite(std::string_view(picture));
  }
  engine::Text* used = hasPicture ? hint->DescriptionBig.get() : hint->DescriptionSmall.get();
  engine::Text* unused = hasPicture ? hint->DescriptionSmall.get() : hint->DescriptionBig.get();
  if (unused != nullptr) unused->gameObject()->SetActive(false);
  if (used != nullptr) used->gameObject()->SetActive(true);
  hint->Description = used;
  if (engine::GameObject* ok = hint->OKButton.get()) {
    ok->SetActive(def.Requires == TutorialRequirementType::OKButton || RequirementHasNoSolver(def));
  }
  if (used != nullptr) used->SetText(def.Text.value_or(""));
  if (engine::Text* headline = hint->Headline.get()) headline->SetText(def.Title.value_or(""));

  if (currentHint && currentHint.get() != hint) RemoveHint();
  currentHint = hint;
  currentDef = def;
  KeepTargetInView(hint, arrowTarget, def);
  PlayClip(&SoundFX::TutorialHintShown);
  ShowHint();
  PopupManager* popups = Popups();
  if (popups != nullptr && popups->GetCurrentPopup() != PopupType::None &&
      popups->GetCurrentPopup() != def.OnlyOnPopup) {
    HideHint();
  }
}

void TutorialDisplayManager::KeepTargetInView(TutorialHintController* hint, engine::GameObject* target,
                                              const TutorialStepDefinition& def) {
  if (hint == nullptr || target == nullptr) return;
  hint->OtherParent = def.Position == HintPosition::bottom ? HintParent.get() : HintParentBottom.get();
  BringWorldTargetIntoView(target);
}

void TutorialDisplayManager::BringWorldTargetIntoView(engine::GameObject* target) {
  if (target == nullptr || target->GetComponent<engine::RectTransform>() != nullptr) return;
  // A world target off screen is glided into view, where a tap can reach it.
  glm::vec2 seen{0.0f};
  const bool onScreen = ScreenPointOf(target, seen) && seen.x >= 0 && seen.y >= 0 &&
                        seen.x < float(engine::Screen::width()) && seen.y < float(engine::Screen::height());
  KorvelSystem* system = KorvelSystem::Instance();
  engine::Camera* camera = system != nullptr ? system->SurfaceCamera.get() : nullptr;
  PanZoomCamera* cam = camera != nullptr ? camera->GetComponent<PanZoomCamera>() : nullptr;
  if (!onScreen && cam != nullptr) {
    cam->FocusOnObject(target->transform()->position(), kTargetFocusSeconds, false, kTargetFocusZoom, false, nullptr);
  }
}

void TutorialDisplayManager::FrameIntroView(const std::vector<glm::vec3>& points) {
  KorvelSystem* system = KorvelSystem::Instance();
  engine::Camera* camera = system != nullptr ? system->SurfaceCamera.get() : nullptr;
  PanZoomCamera* cam = camera != nullptr ? camera->GetComponent<PanZoomCamera>() : nullptr;
  if (cam == nullptr || points.empty()) return;
  EnsureParts();
  engine::Canvas::ForceUpdateCanvases();
  const float width = float(engine::Screen::width()), height = float(engine::Screen::height());
  // The free band: below where the intro's hint panel hangs, above the bottom buttons (the HUD
  // may not be laid out yet at the planet's load, so both are measured in canvas units).
  float top = height * kIntroTopShare, bottom = height * kIntroBottomShare;
  if (engine::RectTransform* parent = engine::GetRectTransform(HintParent.get())) {
    const glm::vec2 at = parent->LocalToScreenPoint({0, 0});
    const float pixelsPerUnit = glm::length(parent->LocalToScreenPoint({0, -100}) - at) / 100;
    top = parent->LocalToScreenPoint({0, -kIntroPanelHeight}).y - kIntroMargin;
    bottom = kIntroButtonsTop * pixelsPerUnit + kIntroMargin;
  }
  if (top <= bottom) return;
  glm::vec3 sum(0.0f);
  for (const glm::vec3& p : points) sum += p;
  const float groundY = cam->ZoomPlaneHeight();
  auto groundUnder = [&](glm::vec2 screen, glm::vec3& out) {
    const engine::Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0.0f});
    if (std::abs(ray.direction.y) < 1e-5f) return false;
    const float t = (groundY - ray.origin.y) / ray.direction.y;
    if (t <= 0) return false;
    out = ray.origin + ray.direction * t;
    return true;
  };
  const glm::vec3 forward = camera->transform()->forward();
  glm::vec3 look = sum / float(points.size());
  look.y = groundY;
  const glm::vec2 band{width * 0.5f, (top + bottom) * 0.5f};
  // Whether the points fit the band at this zoom, the look point moved (from `at`) until their
  // screen box sits in the middle of the band.
  auto fitsAt = [&](float zoom, glm::vec3& at) {
    bool inFront = true;
    for (int round = 0; round < 4 && inFront; ++round) {
      camera->transform()->SetPosition(at - forward * zoom);
      ScreenBox seen{glm::vec2(1e30f), glm::vec2(-1e30f)};
      for (const glm::vec3& p : points) {
        const glm::vec3 s = camera->WorldToScreenPoint(p);
        inFront = inFront && s.z > 0;
        seen.min = glm::min(seen.min, glm::vec2(s.x, s.y));
        seen.max = glm::max(seen.max, glm::vec2(s.x, s.y));
      }
      glm::vec3 from{0.0f}, to{0.0f};
      if (!inFront || !groundUnder((seen.min + seen.max) * 0.5f, from) || !groundUnder(band, to)) break;
      at += glm::vec3(from.x - to.x, 0, from.z - to.z);
    }
    camera->transform()->SetPosition(at - forward * zoom);
    bool fits = inFront;
    for (const glm::vec3& p : points) {
      const glm::vec3 s = camera->WorldToScreenPoint(p);
      fits = fits && s.z > 0 && s.x >= kIntroMargin && s.x <= width - kIntroMargin && s.y >= bottom && s.y <= top;
    }
    return fits;
  };
  // A farther view shows more: the nearest zoom that fits, halved down to a fine step.
  float zoom = kIntroMaxZoom;
  glm::vec3 atMax = look;
  if (glm::vec3 at = look; fitsAt(kIntroMinZoom, at)) {
    zoom = kIntroMinZoom;
    look = at;
  } else if (fitsAt(kIntroMaxZoom, atMax)) {
    float lo = kIntroMinZoom, hi = kIntroMaxZoom;
    glm::vec3 best = atMax;
    while (hi - lo > kIntroZoomStep) {
      const float mid = (lo + hi) * 0.5f;
      glm::vec3 at = best;
      if (fitsAt(mid, at)) {
        hi = mid;
        best = at;
      } else {
        lo = mid;
      }
    }
    zoom = hi;
    look = best;
  } else {
    look = atMax;
  }
  const glm::vec3 position = look - forward * zoom;
  cam->CancelFocus();
  cam->SetTargetPosition(position);
  camera->transform()->SetPosition(position);
  cam->RefreshZoomCache();
  // Held: the zoom lies past the planet's limit, which the camera would spring back to.
  cam->LockInput();
  introViewHeld_ = true;
}

void TutorialDisplayManager::ReleaseIntroView() {
  if (!introViewHeld_) return;
  introViewHeld_ = false;
  KorvelSystem* system = KorvelSystem::Instance();
  engine::Camera* camera = system != nullptr ? system->SurfaceCamera.get() : nullptr;
  if (PanZoomCamera* cam = camera != nullptr ? camera->GetComponent<PanZoomCamera>() : nullptr) cam->UnlockInput();
}

void TutorialDisplayManager::RemoveHint() {
  TutorialHintController* hint = currentHint.get();
  currentHint = nullptr;
  RobotTween.Stop();
  if (hint != nullptr) engine::Destroy(hint->gameObject());
}

void TutorialDisplayManager::ShowHint() {
  TutorialHintController* hint = currentHint.get();
  if (hint == nullptr || !currentDef || !CheckTrigger(*currentDef)) return;
  hint->gameObject()->SetActive(true);
  if (engine::UiLine* line = hint->HintLine.get()) line->gameObject()->SetActive(true);
  // Shown again after a menu or popup closed: the finger that closed it may have stopped the glide
  // to the target, or moved the view away since.
  BringWorldTargetIntoView(hint->Target.get());
  MenuController* menus = Menus();
  const bool menuOpen = menus != nullptr && menus->GetActiveMenu() != MenuType::None;
  engine::GameObject* robot = hint->Robot.get();
  engine::GameObject* mirrored = hint->RobotMirrored.get();
  if (robot != nullptr) robot->SetActive(!menuOpen);
  if (mirrored != nullptr) mirrored->SetActive(menuOpen);
  if (hint->mirroredRobotRoom > 0) {
    const float room = menuOpen ? hint->mirroredRobotRoom : 0.0f;
    const std::pair<engine::Text*, float> texts[] = {{hint->DescriptionBig.get(), hint->descriptionBigWidth},
                                                     {hint->DescriptionSmall.get(), hint->descriptionSmallWidth}};
    for (const auto& [text, width] : texts) {
      engine::RectTransform* rt = text != nullptr ? engine::GetRectTransform(text->gameObject()) : nullptr;
      if (rt != nullptr) rt->SetSizeDelta({width - room, rt->sizeDelta().y});
    }
  }
  engine::GameObject* shown = menuOpen ? mirrored : robot;
  RobotTween.Stop();
  if (shown != nullptr) {
    // Every bob starts from the rest place, so shows and hides never add up to a drift.
    if (engine::RectTransform* rt = engine::GetRectTransform(shown)) {
      rt->SetAnchoredPosition(menuOpen ? hint->robotMirroredRest : hint->robotRest);
    }
    const glm::vec3 rest = shown->transform()->localPosition();
    RobotTween = engine::Tween::MoveLocal(shown->transform(), rest + glm::vec3(0, kBobHeight, 0), kBobSeconds)
                     .SetEase(engine::Ease::SineInOut)
                     .SetLoops(kBobLoops, engine::LoopType::PingPong);
  }
}

void TutorialDisplayManager::HideHint() {
  TutorialHintController* hint = currentHint.get();
  if (hint == nullptr) return;
  hint->gameObject()->SetActive(false);
  if (engine::UiLine* line = hint->HintLine.get()) line->gameObject()->SetActive(false);
  RobotTween.Pause();
}

TutorialHintController* TutorialDisplayManager::VisibleHint() const {
  TutorialHintController* hint = currentHint.get();
  return hint != nullptr && hint->gameObject()->activeInHierarchy() ? hint : nullptr;
}

engine::GameObject* TutorialDisplayManager::HintTapTarget() const {
  TutorialHintController* hint = VisibleHint();
  if (hint == nullptr) return nullptr;
  if (engine::GameObject* ok = hint->OKButton.get(); ok != nullptr && ok->activeSelf()) return ok;
  return hint->Target.get();
}

void TutorialDisplayManager::ShowIntroPlane() {
  engine::Image* plane = FadeInPlane.get();
  if (plane == nullptr) return;
  plane->SetColor(Color{0, 0, 0, 1});
  plane->gameObject()->SetActive(true);
  planeFadingOut = false;
}

void TutorialDisplayManager::FadeOutPlane(float delay) {
  engine::Image* plane = FadeInPlane.get();
  // The layer itself may still be switched off while the planet loads; the plane's own flag counts.
  if (plane == nullptr || !plane->gameObject()->activeSelf() || !plane->enabled() || planeFadingOut) return;
  planeFadingOut = true;
  engine::TweenHandle fade = engine::Tween::Alpha(plane, 0, kPlaneFadeSeconds);
  if (delay > 0) fade.SetDelay(delay);
  engine::Ref<engine::Image> planeRef = plane;
  engine::Ref<TutorialDisplayManager> self = this;
  auto off = [planeRef, self] {
    if (engine::Image* p = planeRef.get()) p->gameObject()->SetActive(false);
    if (TutorialDisplayManager* d = self.get()) d->planeFadingOut = false;
  };
  KorvelSystem* system = KorvelSystem::Instance();
  DelayedEventHandler* queue = system != nullptr ? system->GetComponent<DelayedEventHandler>() : nullptr;
  if (queue != nullptr) {
    queue->EnqueueEntry(kPlaneOffSeconds, off);
  } else {
    off();
  }
}

void TutorialDisplayManager::OnMenuShow(MenuType type) {
  if (currentHint && currentDef && !currentDef->ShowOverMenus) HideHint();
  if (currentDef && type == currentDef->OnlyOnMenu) ShowHint();
}

void TutorialDisplayManager::OnPopupShow(PopupType type) {
  if (currentHint && currentDef && !currentDef->ShowOverMenus) HideHint();
  if (currentHint && currentDef && type != currentDef->OnlyOnPopup) HideHint();
}

// A hint bound to a menu or popup goes with that one only: another one closing (the menu a tap
// closed on its way to the hint's own) leaves it showing.
void TutorialDisplayManager::OnMenuHide(MenuType type) {
  if (!currentHint || !currentDef) return;
  if (currentDef->OnlyOnMenu == MenuType::None) {
    ShowHint();
  } else if (type == currentDef->OnlyOnMenu) {
    HideHint();
  }
}

void TutorialDisplayManager::OnPopupHide(PopupType type) {
  if (!currentHint || !currentDef) return;
  if (currentDef->OnlyOnPopup == PopupType::None) {
    ShowHint();
  } else if (type == currentDef->OnlyOnPopup) {
    HideHint();
  }
}

}  // namespace korvel
