// MenuController: one sliding building menu at a time, a cancel-click plane behind the open menu,
// and the speed-up button that slides in beside the four production menus.
//
// States: closed (ActiveMenuType None); sliding in and open (from slideIn until CloseAll); sliding
// out (from CloseAll until the completion SlideInOutDuration later, still counted as open). A
// request made while a menu is open or sliding out is remembered with its building and opens,
// building, robot and speed button included, when the old menu has slid out; a later request
// replaces an earlier one, so the newest wins and none is lost.
//
// The menus themselves are the rows of the menu table (ui/menu_table.h): each row's field below,
// its object, its builder and the building type it opens for. Opening, hiding, the rest places,
// the scene fields and the menu layer's builder walk the table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "content/enums.h"
#include "bases/building_model.h"
#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/world/tween.h"
#include "ui/building_menu.h"
#include "ui/connector_robot_menu.h"
#include "ui/dome_menu.h"
#include "ui/drone_hangar_menu.h"
#include "ui/oil_tank_menu.h"
#include "ui/power_plant_menu.h"
#include "ui/production_building_menu.h"
#include "ui/quest_menu.h"
#include "ui/spacecraft_menu.h"
#include "ui/warehouse_menu.h"

namespace korvel {

class BuildingModel;
class ClickableBuilding;
class DelayedEventHandler;

class MenuController : public engine::Component, public IMenuController {
 public:
  static constexpr float SpeedButtonDistance = 268.0f;
  static constexpr float kSlideVolume = 1.8f;

  std::string SlideInSound;
  std::string SlideOutSound;
  // The menu table's fields, in its order.
  engine::Ref<ProductionBuildingMenu> BuildingHudMenuT1;
  engine::Ref<ProductionBuildingMenu> BuildingHudMenuT2;
  engine::Ref<ProductionBuildingMenu> HarvesterStationMenu;
  engine::Ref<ProductionBuildingMenu> BugFarmMenu;
  engine::Ref<OilTankMenuController> OilTankMenu;
  engine::Ref<DroneHangarBuildingMenu> DroneHangarMenu;
  engine::Ref<QuestMenuController> QuestMenu;
  engine::Ref<ConnectorRobotMenuController> ConnectorRobotMenu;
  engine::Ref<DomeMenuController> DomeMenu;
  engine::Ref<SpaceCraftMenuController> SpacecraftMenu;
  engine::Ref<WarehouseMenuController> WarehouseMenu;
  engine::Ref<PowerPlantMenuController> PowerPlantMenu;
  engine::Ref<engine::GameObject> SpeedButton;
  engine::Ref<engine::GameObject> CancelClickPlane;
  float SlideInOutDuration = 0.1f;

  engine::Event<MenuType> OnMenuShow;
  engine::Event<> OnSpeedButtonStart;
  engine::Event<MenuType> OnMenuHide;

  // ---- seam of the simulation -----------------------------------------------------------------
  void CloseAll(bool force) override;
  MenuType GetActiveMenu() const override { return ActiveMenuType; }
  void OpenBuildingHudMenu(BuildingModel* model) override { OpenBuildingHudMenu(model, nullptr); }
  engine::AudioSource* SpeedButtonAudio() override;

  void OpenBuildingHudMenu(BuildingModel* buildingModel, engine::Component* robot);
  void OpenNextFrame(ClickableBuilding* clickable, bool isFromCycling);
  void OpenQuestMenu();
  BuildingModel* GetActiveBuilding() const { return activeBuilding.get(); }
  void OnSpeedButtonDown();
  // The round close button beside every menu.
  void OnCloseButton() { CloseAll(false); }
  // The back key's action, run on its release.
  void OnBackKey() { CloseAll(false); }

  bool SpeedButtonShowing() const;
  float inViewX() const { return inViewPosition; }
  float outOfViewX() const { return outOfViewPosition; }
  float SpeedButtonInViewX() const { return SpeedButtonInView; }
  float SpeedButtonOutOfViewX() const { return SpeedButtonOutOfView; }

  void describe(engine::Fields& f) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  struct Request {
    engine::Ref<BuildingMenu> menu;
    MenuType type = MenuType::None;
    engine::Ref<BuildingModel> building;
    engine::Ref<engine::Component> robot;
    bool speedButton = false;
    bool quest = false;
  };
  // Slides the request's menu in now (true), or remembers it behind the open one (false).
  bool slideIn(const Request& request);
  void Open(const Request& request);
  void SlideOut();
  void SlideOutCompleted();
  void ShowSpeedButton();
  void HideSpeedButton(bool force);
  bool LaunchInProgress() const;
  DelayedEventHandler* Events();
  engine::AudioSource* HudAudio();
  std::vector<BuildingMenu*> AllMenus() const;
  // Puts a menu or the speed button at its rest place in the current canvas; false when it has none.
  bool PlaceAtRest(engine::GameObject* object);

  engine::Ref<engine::GameObject> ActiveMenu;
  MenuType ActiveMenuType = MenuType::None;
  float SpeedButtonOutOfView = 0;
  float SpeedButtonInView = 0;
  engine::TweenHandle SpeedButtonTweenIn, SpeedButtonTweenOut;
  engine::Ref<DelayedEventHandler> eventHandler;
  engine::Ref<BuildingModel> activeBuilding;
  engine::Ref<ClickableBuilding> clickableForMenuNextFrame;
  bool shouldOpenNextMenu = false;
  bool nextFrameMenuNoZoomBackOut = false;
  bool hasQueued_ = false;
  Request queued_;
  float inViewPosition = 0;
  float outOfViewPosition = 0;
  std::string slideOutEventHandle;
  std::string HideSpeedButtonEventHandle;
  std::vector<std::pair<engine::Ref<engine::GameObject>, glm::vec2>> restAnchors_;
};

}  // namespace korvel
