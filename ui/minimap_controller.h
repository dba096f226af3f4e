// MinimapController: the HUD's small map of the current planet: its background picture, a fog
// picture cleared area by area as areas unlock, one marker per registered MinimapItem (moving
// ones follow their object), the camera marker, and markers of buildings that need attention
// flashing between two colours. A tap on the map moves the surface camera to that ground point.
//
// Mappings (both mirror the world: growing x runs left, growing z runs down): a world point to a
// marker position inside the map image, (0, 0) at its centre; and a world point to a fog pixel,
// (0, 0) at the fog's bottom-left. The fog is a copy of the packed picture "FOW/fullclouds", so
// clearing never changes the packed picture; only an unlock or a planet load writes it.
//
// MinimapItem: the marker request of a scene object (buildings carry one). It registers on its
// first frame with the planet loaded; a flash request waits until then. A re-enabled item keeps
// its one marker instead of adding a second.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/data/json.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/world/color.h"
#include "engine/world/physics.h"
#include "engine/world/texture.h"

namespace korvel {

class MinimapItem;
class PanZoomCamera;

class MinimapController : public engine::Component, public IMinimapController, public engine::IPointerClickHandler {
 public:
  struct FlashingIcon {
    engine::Ref<engine::Image> ImageOnMap;
    engine::Ref<MinimapItem> Item;
    float timer = 0;
    bool Flashed = false;
  };
  struct StaticIcon {
    engine::Ref<MinimapItem> Item;
    engine::Ref<engine::Image> Image;
  };

  // ---- scene fields ------------------------------------------------------------------------
  engine::Ref<engine::Image> MapImage;
  engine::Ref<engine::Image> FOWTexture;
  engine::Ref<engine::Transform> IconParent;
  engine::Ref<engine::Transform> CamTransformImage;
  engine::LayerMask GroundLayerMask = engine::LayerMask::All();
  glm::vec2 TerrainSize{450.0f, 450.0f};
  glm::vec3 TerrainOffset{0.0f, 200.0f, 300.0f};
  float CamTransformOffsetY = 0;
  engine::Rect MinimapImageRect;
  float flashInterval = 0.5f;
  // How long the camera takes to a tapped ground point.
  float tapFocusSeconds = 0.3f;

  // ---- state -------------------------------------------------------------------------------
  std::vector<engine::Ref<engine::Image>> DynamicIcons;
  std::vector<engine::Ref<engine::Transform>> DynamicPositions;
  std::vector<bool> DynamicIsMovingVertical;
  std::vector<StaticIcon> StaticIcons;
  std::vector<FlashingIcon> FlashingIcons;
  // The world rectangles cleared since the last Reset (minX, minZ, maxX, maxZ).
  std::vector<glm::vec4> clearedAreas;

  // ---- operations --------------------------------------------------------------------------
  void InitScaling(glm::vec2 size, glm::vec3 offset, float camOffset) override;
  void Reset() override;
  void UpdateFOWTexture(float minX, float minZ, float maxX, float maxZ) override;
  void AddIcon(MinimapItem* item, bool isStatic, int iconSize, engine::Color color);
  void StartFlash(MinimapItem* item);
  void StopFlash(MinimapItem* item);
  glm::vec2 TerrainPointToMinimap(glm::vec3 point, bool isMovingVertical) const;
  glm::vec2 MapAreaBoundsToMinimap(glm::vec3 point) const;
  // The ground point (y 0) that a marker position stands for.
  glm::vec3 MinimapToTerrainPoint(glm::vec2 local) const;
  void InitFOW();
  void SetFOWTexturePixels(glm::vec2 from, glm::vec2 to);
  void DrawCam();
  void OnPointerClick(engine::PointerEventData& e) override;

  const std::shared_ptr<engine::Texture2D>& FogTexture() const { return fog_; }
  // The fog's alpha over a world point (1 where the fog hides the map, 0 where it is cleared).
  float FogAlphaAt(float worldX, float worldZ) const;
  bool HasMarker(const MinimapItem* item) const;

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  PanZoomCamera* Camera() const;
  void OnPlanetLoaded();
  void SubscribeToPlanetLoads();

  std::shared_ptr<engine::Texture2D> fog_;
  engine::Subscription planetLoaded_;
};

class MinimapItem : public engine::Component, public IMinimapItem {
 public:
  std::string Icon;  // packed picture path; empty draws a plain square
  bool Static = true;
  bool IsMovingVertical = false;
  int IconSize = 6;
  engine::Color StandardColor = engine::Color::White();
  engine::Color WarningColor{1.0f, 0.0f, 0.0f, 1.0f};

  void StartFlashing() override;
  void StopFlashing() override;
  bool IsFlashing() const { return isFlashing; }
  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  MinimapController* Minimap();

  engine::Ref<MinimapController> minimap;
  bool iconAdded = false;
  bool isFlashing = false;
  bool shouldStartFlashing = false;
  bool planetLoadedEvent = false;
  engine::Subscription planetLoaded_;
};

// Lays out the minimap's map image, fog, marker parent and camera marker under its object (once).
void BuildMinimap(MinimapController& minimap);

// --state: `minimap` {`clearedAreas`, `flashing`}, `popupQueue`, `planetSelection`.
void AddPlanetScreensState(engine::Json& state);

}  // namespace korvel
