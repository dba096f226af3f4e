#include "ui/artifact_bought_popup.h"

#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void ArtifactBoughtPopupController::OnShow(ArtifactId id, ArtifactRarity r, engine::Color, ArtifactMissionType,
                                           int counter) {
  artifact = id;
  rarity = r;
  showAgainCounter = counter;
  ++shows;
}

void BuildArtifactBoughtPopup(ArtifactBoughtPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Artifact found");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
