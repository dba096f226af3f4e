// BuildingMenu: the base of every sliding building menu. The menu controller hands a menu its
// building when it slides in and tells every menu on each closing of the menus, open or not.
#pragma once

#include "bases/building_model.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace korvel {

class MenuController;

class BuildingMenu : public engine::Component {
 public:
  engine::Ref<BuildingModel> building;
  engine::Ref<engine::Component> robot;
  int shows = 0;
  virtual void SetBuilding(BuildingModel* model, MenuController*) {
    building = model;
    ++shows;
  }
  // Drops the building; unfocuses it when it had one.
  virtual void OnHide();
};

}  // namespace korvel
