/*
 * Decides how objects of the factory are drawn, through one rule, Style, which InstallWorldLook
 * registers with the view. Style tries its cases in a fixed order: no renderer, a resource item, a
 * direct child of a plot, then a building's own material. The first case that fits settles the
 * result. It returns true after changing the style, and false before having written anything to
 * it.
 */
#include "ui/world_look.h"

#include <string>

#include "bases/building_slot.h"
#include "bases/building_model.h"
#include "content/content_manager.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/enum_traits.h"
#include "engine/render/world_view.h"
#include "engine/ui/image_folder.h"
#include "engine/world/renderer.h"
#include "logistics/resource_item.h"

namespace korvel::ui {

namespace {

using engine::render::ShapeStyle;
using Shape = ShapeStyle::Shape;

// With 0 sides the shape is a plain square; Style turns 12 or more into a disc.
struct Footprint {
  int sides = 0;
  float angle = 0;
  float scale = 1.0f;
  float height = -1.0f;
};

// One look per building type, so a glance tells producers, stores and the rest apart.
Footprint ForType(BuildingType type) {
  switch (type) {
    case BuildingType::ProductionTier1:
      return {0, 0, 0.80f, 3.0f};  // low square
    case BuildingType::ProductionTier2:
      return {8, 22.5f, 0.95f, 5.0f};  // tall octagon
    case BuildingType::ProductionHarvester:
      return {6, 0, 0.90f, 3.5f};  // hexagon
    case BuildingType::ProductionBugFarm:
      return {6, 30, 0.90f, 2.5f};
    case BuildingType::Energy:
      return {0, 0, 0.90f, 0.8f};  // flat panels
    case BuildingType::DroneHangar:
      return {5, 90, 1.0f, 4.0f};  // pentagon
    case BuildingType::Storage:
      return {0, 0, 1.15f, 6.0f};  // big block
    case BuildingType::ConnectorRobot:
      return {4, 45, 0.55f, 2.0f};  // small diamond
    case BuildingType::Dome:
      return {24, 0, 1.10f, 5.0f};  // round
    case BuildingType::SpaceCraft:
      return {3, 90, 1.0f, 9.0f};  // triangle pointing up the map
    case BuildingType::OilTank:
      return {16, 0, 0.75f, 4.0f};  // round tank
    case BuildingType::RadarStation:
      return {4, 0, 0.85f, 4.5f};  // diamond
    case BuildingType::Other:
      break;
  }
  // Reached by Other and by a value without a case of its own: a plain square block of middling
  // size.
  return {0, 0, 0.85f, 3.0f};
}

// A missing definition, a missing name and an empty name all fall back to the enum name, so the
// label has text in each case.
std::string DisplayName(const BuildingDefinition* d, BuildingId id) {
  if (d != nullptr && d->Name && !d->Name->empty()) return *d->Name;
  return std::string(engine::EnumName(id));
}

// Without a packed image the style keeps the icon and colour it came with.
void ApplyIcon(BuildingId id, ShapeStyle& style) {
  const std::string path = "BuildingIcons/" + std::string(engine::EnumName(id));
  if (const engine::PackedImageInfo* info = engine::FindPackedImage(path)) {
    style.icon = path;
    style.color = info->color;
  }
}

// The search starts at the object itself and climbs, so the nearest model wins.
const BuildingModel* ModelAbove(const engine::GameObject& o) {
  for (const engine::Transform* t = o.transform(); t != nullptr; t = t->parent()) {
    if (const BuildingModel* m = t->gameObject()->GetComponent<BuildingModel>()) return m;
  }
  return nullptr;
}

bool Style(const engine::GameObject& o, ShapeStyle& style) {
  const engine::Renderer* renderer = o.GetComponent<engine::Renderer>();
  // Buildings and plots draw through their model's renderer; their own colliders stay unseen.
  if (renderer == nullptr) {
    if (o.GetComponent<BuildingModel>() || o.GetComponent<BuildingSlotController>()) {
      style.shape = Shape::Hidden;
      return true;
    }
    return false;
  }
  if (const ResourceItem* item = o.GetComponent<ResourceItem>()) {
    const std::string path = "ResIcons/" + std::string(engine::EnumName(item->ItemType));
    if (const engine::PackedImageInfo* info = engine::FindPackedImage(path)) {
      style.shape = Shape::Square;
      style.icon = path;
      style.color = info->color;
      style.squarePixels = 16;
      style.worldSize = 1.6f;
      return true;
    }
    return false;
  }
  const ContentManager* content = KorvelSystem::CurrentContent();
  if (const engine::Transform* parent = o.transform()->parent()) {
    // Looks at the direct parent alone; a renderer deeper below a plot goes on to the material
    // test. This case comes before that test, so the plot's own child is drawn as a plot whatever
    // its material.
    if (const BuildingSlotController* slot = parent->gameObject()->GetComponent<BuildingSlotController>()) {
      const BuildingModel* model = slot->model();
      if (model == nullptr) return false;
      style.shape = Shape::Plot;
      ApplyIcon(model->ID, style);
      style.label = DisplayName(content ? content->GetBuilding(model->ID) : nullptr, model->ID);
      return true;
    }
  }
  const std::string material = renderer->materialName();
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test. A style that is already square is left as it is.
  if (material.rfind("Buildings/", 0) != 0 || style.shape == Shape::Square) return false;
  const BuildingModel* model = ModelAbove(o);
  if (model == nullptr || model->ID == BuildingId::None) return false;
  if (material != "Buildings/" + std::string(engine::EnumName(model->ID))) {
    // A moving part (a harvester's vehicle, a hangar's drone): its building carries the name.
    style.label.clear();
    return true;
  }
  const BuildingDefinition* d = content ? content->GetBuilding(model->ID) : nullptr;
  // Without a definition the type counts as Other and gets the fallback footprint.
  const Footprint f = ForType(d ? d->Type : BuildingType::Other);
  // A dome with 24 sides becomes a disc with its sides set to 0, while an octagon stays a box with
  // 8 sides turned by 22.5 degrees.
  style.shape = f.sides >= 12 ? Shape::Disc : Shape::Box;
  style.sides = f.sides >= 12 ? 0 : f.sides;
  style.angleDegrees = f.angle;
  style.footprint = f.scale;
  style.height = f.height;
  ApplyIcon(model->ID, style);
  style.label = DisplayName(d, model->ID);
  return true;
}

}  // namespace

void InstallWorldLook() {
  // The flag outlives the call, so a repeated install cannot register the rule twice.
  static bool installed = false;
  if (installed) return;
  installed = true;
  engine::render::AddStyleRule(Style);
}

}  // namespace korvel::ui
