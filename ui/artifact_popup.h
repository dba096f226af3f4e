// ArtifactPopupController: one artifact of one dome (PopupType Artifact), opened by a tap on an
// artifact tile of the dome screens. It shows the artifact with its first effect, its fuse
// candidates (the two slots fill as alike artifacts are there to fuse with) and whether it can be
// equipped; the equip button equips or unequips and closes, the fuse button fuses three alike
// into the next rarity and, after a 1.5 s dissolve, shows the fused artifact. Closing brings the
// dome popup of the same dome back on the next free frame. Every change goes through the rules
// of events/artifact_rules.h; a refused equip shows its reason under an inactive button.
#pragma once

#include <string>
#include <vector>

#include "content/enums.h"
#include "content/purchase_result.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/color.h"
#include "ui/korvel_standard_button.h"
#include "ui/popup_controller.h"

namespace korvel {

class BuildingModel;
class PopupManager;

class ArtifactPopupController : public PopupController {
 public:
  static constexpr float kFuseRefreshSeconds = 1.5f;

  // The dome shown; null while the popup is closed.
  engine::Ref<BuildingModel> dome;
  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  bool isEquipped = false;
  std::string fuseResetEventHandler;

  engine::Ref<engine::Image> ArtifactBackground, ArtifactIcon;
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Text> EffectDescription1, EffectDescription2, EffectDescription3;
  engine::Ref<engine::Text> EffectValue1, EffectValue2, EffectValue3;
  engine::Ref<engine::Image> SlotBackground1, SlotIcon1, SlotBackground2, SlotIcon2;
  engine::Ref<KorvelStandardButton> EquipButton, FuseButton;
  engine::Ref<engine::Text> EquippedButtonText, CanNotEquipText, FuseButtonText;
  // The six images that dissolve during a fuse: background, icon and the two slots' images.
  std::vector<engine::Ref<engine::Graphic>> DissolveEffects;
  engine::Ref<PopupManager> popups;

  void OnShow(BuildingModel* domeModel, ArtifactId id, ArtifactRarity r, engine::Color color, bool equipped);
  void OnEquip();
  void OnFuse();
  void OnHide() override;

  // What the equip button would be refused with now (Ok when it may equip or unequip).
  Refusal equipRefusal() const { return equipRefusal_; }
  // The fuse count of the artifact shown.
  int fuseCount() const;
  bool fuseTransitionRunning() const { return !fuseResetEventHandler.empty(); }

  void describe(engine::Fields& f) override;

 private:
  void SetUpEffectDescription(engine::Color color, bool bounceIn);
  void SetUpFuseCandidates(engine::Color color, ArtifactRarity r);
  void SetUpEquippableStatus();
  void ResetAfterFuse(ArtifactRarity newRarity);
  void PlaySound(const std::string& clip) const;
  PopupManager* Popups();

  Refusal equipRefusal_ = Refusal::Ok;
};

void BuildArtifactPopup(ArtifactPopupController& popup, PopupManager& popups);

}  // namespace korvel
