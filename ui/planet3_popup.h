// Planet3PopupController: the offer to travel to the third planet now or later (PopupType Planet3),
// opened by the HUD's planet button. "Load" shows the spinner, finishes the current tutorial and
// starts the change to Planet_03; every popup closes once the new planet has loaded. "Later"
// closes it.
#pragma once

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class Planet3PopupController : public PopupController {
 public:
  engine::Ref<engine::GameObject> LoadingSpinner;
  engine::Ref<PopupManager> popups;
  void OnShow(PopupManager* manager);
  void OnLoadButton();
  void OnMaybeLaterButton();
  void OnPlanetLoaded(bool isInitial);
  void describe(engine::Fields& f) override;

 private:
  engine::Subscription planetLoaded_;
};

void BuildPlanet3Popup(Planet3PopupController& popup, PopupManager& popups);

}  // namespace korvel
