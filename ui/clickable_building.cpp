/*
 * Turns a tap on a building into a camera focus and an opened menu or popup. OnPointerClick runs
 * its refusals first, passes a pipe's tap on to its tank's component, then calls FocusOnThis and
 * opens the interface for the building model. FocusOnThis and Unfocus are a pair: one shows the
 * outline and aims the camera, the other hides it and ends the follow. While the outline is
 * active, Update keeps its colour in step with the building's extra production speed.
 */
#include "ui/clickable_building.h"

#include "bases/building_model.h"
#include "buildings/oil_tank.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input.h"
#include "engine/world/spline_component.h"
#include "logistics/connector_pipe.h"
#include "logistics/harvester_station.h"
#include "ui/camera_link.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/ui_services.h"

namespace korvel {

namespace {

constexpr float kFocusSeconds = 0.3f;
constexpr float kFocusZoom = 25.0f;

PopupManager* Popups() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr;
}

MenuController* Menus() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? dynamic_cast<MenuController*>(system->Menus.get()) : nullptr;
}

}  // namespace

ClickableBuilding* ClickableOf(BuildingModel* model) {
  return model != nullptr ? model->GetComponent<ClickableBuilding>() : nullptr;
}

// The outline begins hidden, and a buildingModel set beforehand wins over the one found on the
// same object.
void ClickableBuilding::Start() {
  if (engine::GameObject* o = outline.get()) o->SetActive(false);
  if (!buildingModel) buildingModel = GetComponent<BuildingModel>();
}

// An inactive outline ends the call before any colour lookup, so an unfocused building costs
// little per frame. An additionalProductionSpeed above 0 picks the overcharging colour, 0 or less
// the normal one.
void ClickableBuilding::Update() {
  engine::GameObject* o = outline.get();
  BuildingModel* model = buildingModel.get();
  if (o == nullptr || model == nullptr || !o->activeSelf()) return;
  ColorManager* colors = ui::FindColors();
  engine::Image* image = o->GetComponent<engine::Image>();
  if (colors == nullptr || image == nullptr) return;
  image->SetColor(model->additionalProductionSpeed > 0 ? colors->OutlineOvercharging : colors->OutlineNormal);
}

void ClickableBuilding::OnPointerClick(engine::PointerEventData& e) {
  KorvelSystem* system = KorvelSystem::Instance();
  if (system == nullptr || !system->IsPlanetLoaded()) return;
  if (IHUDController* hud = system->HUD.get(); hud != nullptr && hud->IsRocketLaunchInProgress()) return;
  // A touch count of 0 passes too, so Tap() works from code with no finger down.
  if (ui::CameraIsDraggingOrPinching() || engine::Input::touchCount() > 1) return;
  BuildingModel* model = buildingModel.get();
  if (model == nullptr) return;
  // A connector pipe has no menu of its own: its tap is the tap of the tank it draws from.
  if (ClickableBuilding* tank = PipeTankClickable(); tank != nullptr && tank != this) {
    // The tank's own call repeats the checks above and does the focusing, so the pipe's outline
    // stays untouched. The test against this keeps the call from recursing into itself.
    tank->OnPointerClick(e);
    return;
  }
  FocusOnThis();
  // Without a PopupManager a dome opens nothing: the menu branch belongs to the other building
  // types.
  if (model->ID == BuildingId::Dome) {
    if (PopupManager* popups = Popups()) popups->ShowDomePopup(model);
  } else if (MenuController* menus = Menus()) {
    menus->OpenBuildingHudMenu(model, Robot.get());
  }
}

// A missing link on the way (no pipe component, no MainTank, no clickable on the tank) gives null,
// and the caller then treats the building as an ordinary one.
ClickableBuilding* ClickableBuilding::PipeTankClickable() const {
  const ConnectorPipeController* pipe = GetComponent<ConnectorPipeController>();
  OilTankMonitorController* tank = pipe != nullptr ? pipe->MainTank.get() : nullptr;
  return tank != nullptr ? tank->GetComponent<ClickableBuilding>() : nullptr;
}

void ClickableBuilding::FocusOnThis() {
  // A harvester station's vehicle moves: the camera goes to it and follows it.
  const HarvesterStationController* station = GetComponent<HarvesterStationController>();
  engine::SplineFollower* vehicle = station != nullptr ? station->PathController.get() : nullptr;
  if (vehicle != nullptr) {
    ui::FocusOnObject(vehicle->transform()->position(), kFocusSeconds, true, kFocusZoom, false, vehicle->transform());
  } else {
    ui::FocusOnObject(transform()->position(), kFocusSeconds, true, kFocusZoom, false, nullptr);
  }
  if (engine::GameObject* o = outline.get()) o->SetActive(true);
}

void ClickableBuilding::Unfocus() {
  if (engine::GameObject* o = outline.get()) o->SetActive(false);
  // Ends the follow that a station's focus began; without it the camera could stay tied to the
  // moving vehicle.
  ui::UnfollowTarget();
}

void ClickableBuilding::describe(engine::Fields& f) {
  f("outline", outline)("buildingModel", buildingModel)("ClickableIndexOrder", ClickableIndexOrder)(
      "OrderFlag", OrderFlag)("Robot", Robot);
}

}  // namespace korvel
