// OilTankMenuController: the main oil tank's sliding menu (MenuType OilTank). It shows the fill
// against the capacity, the oil jacks and extensions against the base's slots, the jacks' input
// rate and, once a connector pipe drains the tank, the pipe's level, rate, cycle and upgrade
// panel. The store button empties the tank into the wallet through the tank's own Store and shows
// the gain as the floating "+ amount" reward label rising above the tank.
//
// Both bars take their maxima whenever the menu writes its numbers, with a pipe or without, so
// the fill bar's numbers always belong to this tank.
#pragma once

#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class BaseController;
class ConnectorPipeController;
class OilTankMonitorController;
class ProgressBarController;
class UpgradePanelUpdater;

class OilTankMenuController : public BuildingMenu {
 public:
  engine::Ref<ProgressBarController> StorageProgressBar;
  engine::Ref<engine::Text> ProgressBarText;
  engine::Ref<engine::Text> ActiveOilJacks;
  engine::Ref<engine::Text> InputAmount;
  engine::Ref<engine::Text> InstalledExtensions;
  engine::Ref<engine::GameObject> PipeContent;
  engine::Ref<engine::GameObject> NoPipeContent;
  engine::Ref<engine::Text> PipeLevel;
  engine::Ref<engine::Text> OutputAmount;
  engine::Ref<ProgressBarController> PipeProgressBar;
  engine::Ref<UpgradePanelUpdater> UpgradePanel;
  engine::Ref<engine::GameObject> StoreButton;

  void SetBuilding(BuildingModel* model, MenuController*) override { OnShow(model); }
  void OnShow(BuildingModel* model);
  void UpdateDisplays();
  void OnStoreButton();
  void OnHide() override;

  OilTankMonitorController* tank() const { return mainTank_.get(); }
  // The last floating gain label, while it rises.
  engine::GameObject* gainLabel() const { return gainLabel_.get(); }

  void describe(engine::Fields& f) override;

 protected:
  void Update() override;

 private:
  void ShowGain(int64_t amount, ResourceType resource);

  engine::Ref<OilTankMonitorController> mainTank_;
  engine::Ref<ConnectorPipeController> connectorPipe_;
  engine::Ref<BuildingModel> connectorPipeModel_;
  engine::Ref<BaseController> homeBase_;
  engine::Ref<engine::GameObject> gainLabel_;
  engine::Subscription upgradeBought_;
};

void BuildOilTankMenu(OilTankMenuController& menu);

}  // namespace korvel
