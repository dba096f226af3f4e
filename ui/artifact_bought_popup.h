// ArtifactBoughtPopupController: the artifact an excursion found (PopupType ArtifactBought), opened by
// the shop. Until its screen lands it keeps the artifact and the repeat count.
#pragma once

#include "content/enums.h"
#include "engine/world/color.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class ArtifactBoughtPopupController : public PopupController {
 public:
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  int showAgainCounter = 0;
  void OnShow(ArtifactId id, ArtifactRarity r, engine::Color color, ArtifactMissionType mission, int counter);
};

void BuildArtifactBoughtPopup(ArtifactBoughtPopupController& popup, PopupManager& popups);

}  // namespace korvel
