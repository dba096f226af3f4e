// SpaceCraftMenuController: the spacecraft's sliding menu (MenuType Spacecraft). One fuel line per
// resource the spacecraft's definition needs, in the definition's order, shows the loaded amount
// against the need on a bar; its fill button loads as much as the wallet holds (each press pays
// what the wallet has, so the fuel goes in portions as the player earns it) and gives way to a
// check mark once that fuel is complete. The launch button takes clicks only when every fuel is
// complete and starts the base's launch sequence.
//
// While the menu shows, every wallet change redraws the lines, so amounts paid elsewhere (or a
// fill) show at once. Closing the menu drops the wallet subscription and unfocuses the spacecraft.
#pragma once

#include <vector>

#include "bases/resource_wallet.h"
#include "content/enums.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/data/json.h"
#include "engine/data/ordered_map.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "ui/building_menu.h"

namespace korvel {

class KorvelStandardButton;
class ProgressBarController;
class SpaceCraftMenuController;

class SpacecraftMenuFuelEntryController : public engine::Component {
 public:
  ResourceType Resource = ResourceType::None;
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> StatusText;
  engine::Ref<ProgressBarController> ProgressBar;
  engine::Ref<engine::GameObject> CheckMark;
  engine::Ref<KorvelStandardButton> FillButton;
  engine::Ref<SpaceCraftMenuController> Menu;

  // The line's fill button: the menu loads this line's fuel.
  void OnFillButton();

  void describe(engine::Fields& f) override;
};

class SpaceCraftMenuController : public BuildingMenu {
 public:
  engine::Ref<KorvelStandardButton> LaunchButton;
  std::vector<engine::Ref<SpacecraftMenuFuelEntryController>> FuelEntries;
  engine::Ref<BuildingModel> model;
  engine::Ref<ResourceWallet> wallet;
  engine::OrderedMap<ResourceType, engine::Ref<SpacecraftMenuFuelEntryController>> FuelEntriesPerResource;

  void SetBuilding(BuildingModel* building, MenuController* menus) override;
  // Shows one line per fuel of the spacecraft's definition (the rest hidden) and draws them.
  void SetBuildingModel(BuildingModel* spacecraft);
  // Redraws every fuel line and the launch button from the saved fuel.
  void UpdateProgressBars();
  // Loads as much of that fuel as the wallet allows and the need leaves room for.
  void FillResource(ResourceType resource);
  // The launch button: the base's launch sequence (it refuses a spacecraft that is not fuelled).
  void OnLaunchButton();
  void OnHide() override;

  void describe(engine::Fields& f) override;

 private:
  ResourceWallet::Listener walletListener_;
};

void BuildSpacecraftMenu(SpaceCraftMenuController& menu);

// Adds `spacecraft` [{`path`, `fuel` {resource: {`filled`, `need`}}}] to the --state object: every
// bought spacecraft of the loaded planet and how far its fuel lines are loaded.
void AddSpacecraftState(engine::Json& state);

}  // namespace korvel
