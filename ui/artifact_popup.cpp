#include "ui/artifact_popup.h"

#include "bases/building_model.h"
#include "core/korvel_system.h"
#include "engine/ui/selectable.h"
#include "ui/popup_manager.h"
#include "ui/screen_parts.h"

namespace korvel {

void ArtifactPopupController::OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color,
                                     bool equipped) {
  dome = domeModel;
  artifact = id;
  rarity = r;
  isEquipped = equipped;
  ++shows;
}

void ArtifactPopupController::OnHide() {
  BuildingModel* d = dome.get();
  dome = nullptr;
  if (d == nullptr) return;
  KorvelSystem* system = KorvelSystem::Instance();
  if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
    popups->ShowDomePopupNextFrame(d);
  }
}

void BuildArtifactPopup(ArtifactPopupController& popup, PopupManager& popups) {
  screen::PopupTitle(popup.transform(), "Artifact");
  screen::PopupCloseButton(popup.transform())->button()->clickBindings().Add(&popups, "CloseAll", false);
}

}  // namespace korvel
