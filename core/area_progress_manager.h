// Areas of a planet and the active base.
//
// AreaProgressManager (on the central object) opens areas one after another: an unlock widens the
// touch camera's boundary to the area's rectangle (never back to a lower area), clears the
// minimap's fog over it and enables its base. Unlocks asked during a frame are applied together
// in the next frame, in index order.
//
// ActiveBaseChecker (on the surface camera's object) tracks which base the camera is over, every
// second frame, and keeps the camera out of one fixed corner of the second and third planets until
// a given base is enabled. The corner is re-armed at every planet load.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/definitions.h"
#include "core/game_context.h"
#include "core/interface_seams.h"
#include "core/seam_ref.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/ordered_map.h"
#include "engine/world/math.h"

namespace korvel {

class ActiveBaseChecker;
class BaseController;
class ContentManager;
class PanZoomCamera;

class AreaProgressManager : public engine::Component, public IAreaUnlocks {
 public:
  struct UnlockEntry {
    int index = 0;
    bool isNew = false;
  };

  engine::Ref<PanZoomCamera> TouchCam;
  SeamRef<IMinimapController> Minimap;
  std::vector<CameraBounds> CamBounds;
  engine::OrderedMap<int, BaseController*> Bases;
  int LastUnlockedIndex = -1;
  std::optional<CameraBounds> OrigBounds;

  void Init(const std::vector<BaseController*>& bases);
  void ApplyStartupCameraBounds();
  // Queued; applied in the next frame.
  void UnlockArea(int index, bool isNewUnlock) override { unlockQueue.push_back({index, isNewUnlock}); }
  void UnlockAreaInternal(int index, bool isNewUnlock, bool lastInQueue);
  size_t PendingUnlocks() const { return unlockQueue.size(); }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  ActiveBaseChecker* Checker() const;
  std::vector<UnlockEntry> unlockQueue;
};

class ActiveBaseChecker : public engine::Component {
 public:
  enum class ForbiddenAreaOrientation : int { RightBottom = 0, RightTop = 1 };
  struct ForbiddenAreaData {
    float borderX = 0;
    float borderZ = 0;
    std::string unlockBase;
    std::string activateBase;
    ForbiddenAreaOrientation orientation = ForbiddenAreaOrientation::RightBottom;
    engine::OrderedMap<std::string, float> overridesX;
    engine::OrderedMap<std::string, float> overridesZ;
  };

  // The fixed corners of the later planets.
  static engine::OrderedMap<std::string, ForbiddenAreaData> DefaultDataPerPlanet();

  engine::OrderedMap<std::string, BaseController*> TheBases;
  engine::OrderedMap<std::string, CameraBounds> MinimapBounds;
  std::string currentBaseID;
  engine::OrderedMap<std::string, ForbiddenAreaData> DataPerPlanet = DefaultDataPerPlanet();
  std::optional<ForbiddenAreaData> forbiddenArea;
  bool forbiddenAreaActive = true;
  bool AutoCheckPaused = false;

  void SetBases(const std::vector<BaseController*>& bases);
  void CamBoundsChanged(const std::string& baseId);
  void CheckForbiddenArea();
  void CheckActiveBaseInternal();
  void ApplyBoundsToCam(const CameraBounds& bounds);
  void ApplyBoundsToCam(glm::vec2 min, glm::vec2 max);
  // Re-arms the corner for a newly bound planet (its own table entry, fresh borders).
  void ArmForPlanet();

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;

 private:
  engine::Routine CheckRoutine();
  void OnBaseEnabled(BaseController* base, bool isNewUnlock);
  void OnPlanetUnloaded();

  engine::Ref<PanZoomCamera> touchCam;
  engine::Ref<AreaProgressManager> areaProgress;
  engine::Plane refPlane;
  engine::SubscriptionBag subscriptions_;
};

}  // namespace korvel
