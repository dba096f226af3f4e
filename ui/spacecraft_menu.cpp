#include "ui/spacecraft_menu.h"

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "core/korvel_system.h"
#include "ui/screen_parts.h"

namespace korvel {

void SpaceCraftMenuController::OnLaunchButton() {
  BuildingModel* model = building.get();
  KorvelSystem* system = KorvelSystem::Instance();
  if (model == nullptr || system == nullptr) return;
  if (BaseController* base = system->GetBase(model->BaseID)) base->LaunchSpacecraft();
}

void BuildSpacecraftMenu(SpaceCraftMenuController& menu) {
  screen::MenuTitle(menu.transform(), "Spacecraft");
  screen::StandardButton("LaunchButton", menu.transform(), {0.5f, 0}, {0.5f, 0}, {0, 40}, {360, 110}, "Launch", &menu,
                         "OnLaunchButton")
      ->SetActive(true);
}

}  // namespace korvel
