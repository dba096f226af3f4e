// PlanetSelectionPopupController: the choice of the next planet (PopupType PlanetSelection), faded
// in at the end of a spacecraft launch, the one popup that opens during the countdown. Each play
// button starts the change to its planet, which closes the popup.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/canvas.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class PlanetSelectionPopupController : public PopupController {
 public:
  engine::Ref<engine::CanvasGroup> AlphaCanvasGroup;
  void OnShow() { ++shows; }
  // A planet's play button: starts the change to that planet id.
  void OnPlayButton(std::string planetId);
  void describe(engine::Fields& f) override;
};

void BuildPlanetSelectionPopup(PlanetSelectionPopupController& popup, PopupManager& popups);

}  // namespace korvel
