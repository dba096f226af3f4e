// ArtifactPopupController: one artifact of one dome (PopupType Artifact), opened from an artifact
// tile of the dome screens. Until its screen lands it keeps what it was opened for; closing asks
// for that dome's popup on the next free frame.
#pragma once

#include "content/enums.h"
#include "engine/core/ref.h"
#include "engine/world/color.h"
#include "ui/popup_controller.h"

namespace korvel {

class BuildingModel;
class PopupManager;

class ArtifactPopupController : public PopupController {
 public:
  engine::Ref<BuildingModel> dome;
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  bool isEquipped = false;
  void OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color color, bool equipped);
  // Opened from a dome: closing asks for that dome's popup on the next free frame.
  void OnHide() override;
};

void BuildArtifactPopup(ArtifactPopupController& popup, PopupManager& popups);

}  // namespace korvel
