// ConnectorRobotMenuController: a connector robot's sliding menu (MenuType ConnectorRobot). One row
// per resource the robot may take, each with a free slider for the share of passing items of that
// resource the robot takes (0..1). A slider change writes the robot's ratio map, which is the
// connector's saved record, and hands it to the arm at once.
//
// Rows are interface objects of the menu: made once under EntryParent and reused at every
// opening, the ones beyond the robot's list hidden (never taken from the item pool).
#pragma once

#include <vector>

#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class ConnectorRobotController;
class TouchSliderController;

class ConnectorRobotMenuEntry : public engine::Component {
 public:
  engine::Ref<engine::Image> ResourceIcon;
  engine::Ref<engine::Text> ResourceName;
  engine::Ref<TouchSliderController> RatioSlider;
  bool State = false;

  void Init(ResourceType resource, ConnectorRobotController* robot);
  void OnRatioSliderChanged(float value);
  ResourceType resource() const { return resource_; }

  void describe(engine::Fields& f) override;

 private:
  ResourceType resource_ = ResourceType::None;
  engine::Ref<ConnectorRobotController> robot_;
};

class ConnectorRobotMenuController : public BuildingMenu {
 public:
  engine::Ref<engine::GameObject> EntryParent;

  // The menu controller hands over the tapped building's robot; a building whose clickable names
  // none is searched for one among its children.
  void SetBuilding(BuildingModel* model, MenuController*) override;
  void SetRobot(ConnectorRobotController* robot);
  void OnHide() override;

  ConnectorRobotController* shownRobot() const { return robot_.get(); }
  // The rows shown now, in the robot's order.
  std::vector<ConnectorRobotMenuEntry*> ShownEntries() const;

  void describe(engine::Fields& f) override;

 private:
  ConnectorRobotMenuEntry* MakeEntry(int index);

  engine::Ref<ConnectorRobotController> robot_;
  std::vector<engine::Ref<ConnectorRobotMenuEntry>> entries_;
};

void BuildConnectorRobotMenu(ConnectorRobotMenuController& menu);

}  // namespace korvel
