// ClickableBuilding: the tap target of a building. A tap focuses the camera on it (0.3 s, zoom 25)
// and opens its menu, or the dome popup for a dome; a connector pipe's tap is its main tank's.
// Taps are ignored without a loaded planet, during the launch countdown, while the camera drags or
// pinches and with more than one finger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_events.h"

namespace korvel {

class BuildingModel;

class ClickableBuilding : public engine::Component, public engine::IPointerClickHandler {
 public:
  engine::Ref<engine::GameObject> outline;  // the selection outline, shown while focused
  engine::Ref<BuildingModel> buildingModel;
  int ClickableIndexOrder = -1;
  int OrderFlag = 0;
  // The connector robot of a connector robot building, handed to its menu.
  engine::Ref<engine::Component> Robot;

  void OnPointerClick(engine::PointerEventData& e) override;
  // A tap from code (the HUD's buttons, hide hooks): the same rules as a finger.
  void Tap() {
    engine::PointerEventData e;
    OnPointerClick(e);
  }
  void FocusOnThis();
  void Unfocus();
  // The main tank's clickable when this building is a connector pipe, else null.
  ClickableBuilding* PipeTankClickable() const;

  void describe(engine::Fields& f) override;

 protected:
  void Start() override;
  void Update() override;
};

// The clickable of a building's object, or null.
ClickableBuilding* ClickableOf(BuildingModel* model);

}  // namespace korvel
