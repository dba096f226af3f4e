/*
 * Opens the areas of a planet and keeps the camera inside what is open. AreaProgressManager takes
 * queued unlocks, sets the camera limits, updates the minimap fog and enables the area's base.
 * ActiveBaseChecker sits with the camera, makes the base it is over active and narrows the limits
 * around a corner that stays closed until a certain base is unlocked. The two share OrigBounds,
 * the limits before narrowing. Init must run before an unlock, since an index without bounds is
 * ignored.
 */
#include "core/area_progress_manager.h"

#include <algorithm>

#include "bases/base_controller.h"
#include "content/content_manager.h"
#include "core/game_context.h"
#include "core/pan_zoom_camera.h"
#include "engine/core/component_registry.h"
#include "engine/core/object_refs.h"
#include "engine/world/camera.h"
#include "save/savegame.h"

namespace korvel {

namespace {
constexpr float kFogMargin = 15;
constexpr float kFogShiftZ = 40;
constexpr float kRightTopSlack = 25;

bool HasMarkers(const BaseController* b) {
  return b != nullptr && b->MinimapBoundsMin.get() != nullptr && b->MinimapBoundsMax.get() != nullptr;
}
}  // namespace

// ---- AreaProgressManager --------------------------------------------------------------------------

void AreaProgressManager::describe(engine::Fields& f) { f("TouchCam", TouchCam)("Minimap", Minimap); }

// The checker on the touch camera's object comes first; the surface camera is asked only when that
// camera or its checker is missing.
ActiveBaseChecker* AreaProgressManager::Checker() const {
  PanZoomCamera* cam = TouchCam.get();
  if (cam != nullptr) {
    if (auto* c = cam->GetComponent<ActiveBaseChecker>()) return c;
  }
  engine::Camera* surface = Game().SurfaceCamera();
  return surface != nullptr ? surface->GetComponent<ActiveBaseChecker>() : nullptr;
}

void AreaProgressManager::Init(const std::vector<BaseController*>& bases) {
  // -1 lets the first area, index 0, pass the comparison in UnlockAreaInternal.
  LastUnlockedIndex = -1;
  Bases.clear();
  const GameContext& game = Game();
  const bool central = game.system != nullptr;
  ContentManager* content = game.Content();
  if (TouchCam.empty() && central) TouchCam = game.TouchCam();
  if (!Minimap && game.minimap != nullptr) Minimap = *game.minimap;
  CamBounds.clear();
  if (content != nullptr && central) CamBounds = content->GetAllCameraBounds(game.GetCurrentPlanetID());
  // An area without a base controller keeps null; opening it still sets the camera limits and the
  // fog.
  for (size_t i = 0; i < CamBounds.size(); ++i) Bases.insert_or_assign(static_cast<int>(i), nullptr);
  for (BaseController* b : bases) {
    if (b != nullptr) Bases.insert_or_assign(b->AreaUnlockId, b);
  }
}

void AreaProgressManager::ApplyStartupCameraBounds() {
  for (size_t i = 0; i < CamBounds.size(); ++i) {
    const TutorialStepId step = CamBounds[i].unlockOnTutorialStep;
    // The first area is always open; a later one needs its tutorial step solved, and with None it
    // is not opened here. Each call counts as last in the queue, so the camera ends on the highest
    // open area.
    if (i == 0 || (step != TutorialStepId::None && Savegame::IsTutorialStepSolved(step))) {
      UnlockAreaInternal(static_cast<int>(i), false, true);
    }
  }
}

void AreaProgressManager::Update() {
  if (unlockQueue.empty()) return;
  std::vector<UnlockEntry> queue;
  queue.swap(unlockQueue);  // unlocks asked while applying wait for the next frame
  // Requests for 3, 1 and 2 are applied as 1, 2, 3. Each one updates fog and base, but only the
  // last, which has the highest index, may move the camera limits.
  std::stable_sort(queue.begin(), queue.end(),
                   [](const UnlockEntry& a, const UnlockEntry& b) { return a.index < b.index; });
  for (size_t i = 0; i < queue.size(); ++i) UnlockAreaInternal(queue[i].index, queue[i].isNew, i + 1 == queue.size());
}

void AreaProgressManager::UnlockAreaInternal(int index, bool isNewUnlock, bool lastInQueue) {
  if (index < 0 || static_cast<size_t>(index) >= CamBounds.size()) return;
  const CameraBounds& b = CamBounds[static_cast<size_t>(index)];
  auto baseIt = Bases.find(index);
  BaseController* base = baseIt != Bases.end() ? baseIt->second : nullptr;
  // An area with a lower index opened later leaves the camera limits as they are.
  if (lastInQueue && index >= LastUnlockedIndex) {
    if (PanZoomCamera* cam = TouchCam.get()) {
      // right and top hold the smaller x and z, left and bottom the larger.
      cam->BoundaryMin = {b.right, b.top};
      cam->BoundaryMax = {b.left, b.bottom};
      cam->ResetCameraBoundaries();
    }
    // Must be set before CamBoundsChanged, which reads OrigBounds through CheckForbiddenArea.
    OrigBounds = b;
    LastUnlockedIndex = index;
    if (isNewUnlock) {
      if (ActiveBaseChecker* checker = Checker()) checker->CamBoundsChanged(base != nullptr ? base->BaseID : "");
    }
  }
  if (IMinimapController* minimap = Minimap.get()) {
    // Markers from x 100 to 200 give a fog rectangle from 85 to 215. Without markers the camera
    // limits serve instead, moved by 40 in z but not widened.
    if (HasMarkers(base)) {
      const glm::vec3 mn = base->MinimapBoundsMin->position();
      const glm::vec3 mx = base->MinimapBoundsMax->position();
      minimap->UpdateFOWTexture(mn.x - kFogMargin, mn.z - kFogMargin, mx.x + kFogMargin, mx.z + kFogMargin);
    } else {
      minimap->UpdateFOWTexture(b.right, b.top + kFogShiftZ, b.left, b.bottom + kFogShiftZ);
    }
  }
  if (base != nullptr) base->EnableBase(isNewUnlock);
}

// ---- ActiveBaseChecker ----------------------------------------------------------------------------

engine::OrderedMap<std::string, ActiveBaseChecker::ForbiddenAreaData> ActiveBaseChecker::DefaultDataPerPlanet() {
  // On a planet absent from this table OnBaseEnabled switches the restriction off.
  engine::OrderedMap<std::string, ForbiddenAreaData> table;
  ForbiddenAreaData p2;
  p2.orientation = ForbiddenAreaOrientation::RightBottom;
  p2.borderX = 250;
  p2.borderZ = 475;
  p2.unlockBase = "BASE_02_04";
  p2.activateBase = "BASE_02_03";
  table.insert_or_assign("Planet_02", p2);
  ForbiddenAreaData p3;
  p3.orientation = ForbiddenAreaOrientation::RightTop;
  p3.borderX = 165;
  p3.borderZ = 490;
  p3.unlockBase = "BASE_03_05";
  p3.activateBase = "BASE_03_03";
  // Enabling this base moves the x border from 165 to 130.
  p3.overridesX.insert_or_assign("BASE_03_04", 130.0f);
  table.insert_or_assign("Planet_03", p3);
  return table;
}

void ActiveBaseChecker::describe(engine::Fields& f) { (void)f; }

void ActiveBaseChecker::Start() {
  const GameContext& game = Game();
  IPlanetLookup* planet = game.planet;
  // The empty test keeps a repeated Start from subscribing twice.
  if (planet != nullptr && subscriptions_.empty()) {
    subscriptions_ +=
        planet->BaseEnabled().Subscribe([this](BaseController* b, bool isNew) { OnBaseEnabled(b, isNew); });
    subscriptions_ += planet->PlanetUnloaded().Subscribe([this] { OnPlanetUnloaded(); });
  }
  if (planet != nullptr) areaProgress = game.CentralComponent<AreaProgressManager>();
  touchCam = GetComponent<PanZoomCamera>();
  StartRoutine(CheckRoutine());
  CheckForbiddenArea();
  // The ground, y = 0, where CheckForbiddenArea finds the point the camera looks at.
  refPlane = engine::Plane(glm::vec3(0, 1, 0), 0.0f);
}

void ActiveBaseChecker::ArmForPlanet() {
  // Each planet starts with its own corner and the table's own borders; a run that began on
  // another planet must not carry a lifted restriction or a moved border over.
  DataPerPlanet = DefaultDataPerPlanet();
  forbiddenAreaActive = true;
  // Stays empty until OnBaseEnabled picks the planet's entry; CheckForbiddenArea does nothing
  // before that.
  forbiddenArea.reset();
  AutoCheckPaused = false;
}

engine::Routine ActiveBaseChecker::CheckRoutine() {
  bool odd = false;
  while (true) {
    co_await engine::EndOfFrame{};
    odd = !odd;
    // The work is done on every second frame only.
    if (odd) continue;
    if (!AutoCheckPaused && Game().IsPlanetLoaded()) CheckActiveBaseInternal();
  }
}

void ActiveBaseChecker::SetBases(const std::vector<BaseController*>& bases) {
  TheBases.clear();
  MinimapBounds.clear();
  for (BaseController* b : bases) {
    // A base without both markers gets no rectangle, so moving the camera cannot activate it.
    if (!HasMarkers(b)) continue;
    const glm::vec3 mn = b->MinimapBoundsMin->position();
    const glm::vec3 mx = b->MinimapBoundsMax->position();
    CameraBounds r;
    r.left = mx.x;
    r.right = mn.x;
    r.top = mn.z;
    r.bottom = mx.z;
    r.baseid = b->BaseID;
    TheBases.insert_or_assign(b->BaseID, b);
    MinimapBounds.insert_or_assign(b->BaseID, r);
  }
}

void ActiveBaseChecker::CheckActiveBaseInternal() {
  CheckForbiddenArea();
  IPlanetLookup* planet = Game().planet;
  if (planet == nullptr) return;
  std::string newActiveBase;
  BaseController* active = planet->GetActiveBaseController();
  const std::string activeId = active != nullptr ? active->BaseID : std::string();
  const glm::vec3 p = transform()->position();
  for (const auto& [id, r] : MinimapBounds) {
    // Strict comparisons: a camera exactly on an edge is outside. Where rectangles overlap, each
    // hit replaces the one before, so the last in map order wins. Outside all of them the active
    // base stays as it is.
    const bool inside = p.x > r.right && p.x < r.left && p.z > r.top && p.z < r.bottom;
    if (inside && !id.empty() && TheBases.find(id) != TheBases.end() && id != currentBaseID) {
      newActiveBase = id;
      currentBaseID = id;
    }
  }
  if (!newActiveBase.empty() && newActiveBase != activeId) planet->SetActiveBaseController(TheBases[newActiveBase]);
}

// Closes one corner of the open rectangle. The camera takes only a plain rectangle, which cannot
// describe the remaining L shape, so the limits are chosen anew from the current position. They
// start from OrigBounds each time, so narrowing does not pile up. Until activateBase is unlocked
// the limits are left alone; once unlockBase is, the full ones return.
void ActiveBaseChecker::CheckForbiddenArea() {
  const GameContext& game = Game();
  if (!forbiddenAreaActive || !forbiddenArea || game.totals == nullptr || !game.IsPlanetLoaded()) return;
  AreaProgressManager* areas = areaProgress.get();
  if (areas == nullptr || !areas->OrigBounds) return;
  const CameraBounds& b = *areas->OrigBounds;
  const ForbiddenAreaData& fa = *forbiddenArea;
  const bool lifted = game.totals->IsBaseUnlocked(fa.unlockBase);
  if (!lifted && game.totals->IsBaseUnlocked(fa.activateBase)) {
    glm::vec2 mn{b.right, b.top};
    glm::vec2 mx{b.left, b.bottom};
    const glm::vec3 p = transform()->position();
    glm::vec3 g = p;
    float enter = 0;
    const engine::Ray ray(p, transform()->forward());
    if (refPlane.Raycast(ray, enter)) g = ray.GetPoint(enter);
    if (fa.orientation == ForbiddenAreaOrientation::RightBottom) {
      // Planet_02 closes x below 250 with z above 475. In a wider open area, a camera at x 300, z
      // 500 gets 250 as its smallest x; at x 100, z 300 it gets 475 as its largest z; at x 300, z
      // 300 the limits stay full.
      if (p.z > fa.borderZ) mn.x = std::max(mn.x, fa.borderX);
      if (p.x < fa.borderX) mx.y = std::min(fa.borderZ, mx.y);
    } else {
      // Planet_03 closes x below 165 with z below 490, measured at the ground point in view. The
      // slack applies a limit 25 units early: ground z 500 counts as 475, below 490, so x is
      // already held at 165 or more.
      if (g.z - kRightTopSlack < fa.borderZ) mn.x = std::max(mn.x, fa.borderX);
      if (g.x - kRightTopSlack < fa.borderX) mn.y = std::max(fa.borderZ, mn.y);
    }
    ApplyBoundsToCam(mn, mx);
  } else if (lifted) {
    ApplyBoundsToCam(b);
  }
}

void ActiveBaseChecker::ApplyBoundsToCam(const CameraBounds& bounds) {
  ApplyBoundsToCam({bounds.right, bounds.top}, {bounds.left, bounds.bottom});
}

void ActiveBaseChecker::ApplyBoundsToCam(glm::vec2 min, glm::vec2 max) {
  PanZoomCamera* cam = touchCam.get();
  if (cam == nullptr) return;
  // The check keeps repeating, so unchanged limits must not reset the camera each time.
  if (cam->BoundaryMin == min && cam->BoundaryMax == max) return;
  cam->BoundaryMin = min;
  cam->BoundaryMax = max;
  cam->ResetCameraBoundaries();
}

void ActiveBaseChecker::CamBoundsChanged(const std::string& baseId) {
  // Holds back the routine's checks until OnBaseEnabled or ArmForPlanet clears it.
  AutoCheckPaused = true;
  IBaseTotals* totals = Game().totals;
  // Once the corner is open, the limits just set by UnlockAreaInternal stand; otherwise the call
  // below narrows them again.
  if (!forbiddenArea || baseId == forbiddenArea->unlockBase ||
      (totals != nullptr && totals->IsBaseUnlocked(forbiddenArea->unlockBase))) {
    forbiddenAreaActive = false;
  }
  CheckForbiddenArea();
}

void ActiveBaseChecker::OnBaseEnabled(BaseController* base, bool isNewUnlock) {
  (void)isNewUnlock;
  const std::string planet = Game().GetCurrentPlanetID();
  auto entry = DataPerPlanet.find(planet);
  if (entry != DataPerPlanet.end() && base != nullptr) {
    // A reference, so a moved border stays in the table for later bases of this planet. The copy
    // into forbiddenArea must come after the overrides.
    ForbiddenAreaData& data = entry->second;
    if (auto x = data.overridesX.find(base->BaseID); x != data.overridesX.end()) data.borderX = x->second;
    if (auto z = data.overridesZ.find(base->BaseID); z != data.overridesZ.end()) data.borderZ = z->second;
    forbiddenArea = data;
    if (base->BaseID == data.unlockBase) forbiddenAreaActive = false;
  } else {
    forbiddenAreaActive = false;
    forbiddenArea.reset();
  }
  AutoCheckPaused = false;
}

void ActiveBaseChecker::OnPlanetUnloaded() {
  // Cleared so that the next base entered counts as new, even under the same id.
  currentBaseID.clear();
  // The rectangles stay until SetBases, but CheckActiveBaseInternal skips an id that has no entry
  // here.
  TheBases.clear();
}

}  // namespace korvel
