// ArtifactBoughtPopupController: the artifact an excursion of the shop found (PopupType
// ArtifactBought). It reveals the artifact in a short timed sequence (the question mark
// dissolves, a sparkle, the artifact bounces in, its effect row springs in), describes its effect
// and offers the same excursion again: free while a free one is due (large: the supplies plus a
// due timer), else at the full price struck through beside the repeat discount. A successful
// repeat reopens the popup with the new artifact. Closing cancels every reveal step still pending.
//
// The purchase itself belongs to the shop: it sets buyExcursion and excursionPrice. Until it does,
// the price is read from the planet's tuning less 10 gems per repeat (at most 2 steps medium, 3
// large) and a repeat buys nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/enums.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/world/color.h"
#include "save/savegame.h"
#include "ui/popup_controller.h"

namespace korvel {

class PopupManager;

class ArtifactBoughtPopupController : public PopupController {
 public:
  using BuyExcursion = std::function<std::optional<Savegame::InventoryArtifact>(ArtifactMissionType, int)>;
  using ExcursionPrice = std::function<int(ArtifactMissionType, int)>;

  // The reveal, in seconds after the showing.
  static constexpr float kQuestionMarkAt = 0.3f, kSparkleAt = 0.6f, kArtifactAt = 0.8f, kSparkleEndAt = 1.4f;

  ArtifactId artifact = ArtifactId{};
  ArtifactRarity rarity = ArtifactRarity{};
  ArtifactMissionType missionType = ArtifactMissionType{};
  // The repeat count: it sets the discount of the next repeat.
  int showAgainCounter = 0;
  std::vector<std::string> eventHandles;

  engine::Ref<engine::Image> ArtifactBackground, ArtifactIcon, QuestionMark, SparkleAnimation;
  engine::Ref<engine::Text> Headline;
  engine::Ref<engine::Text> EffectDescription1, EffectDescription2, EffectDescription3;
  engine::Ref<engine::Text> EffectValue1, EffectValue2, EffectValue3;
  engine::Ref<engine::Text> FreeText, BuyAgainPrice, BuyAgainDiscountPrice;
  engine::Ref<engine::GameObject> NotFreeTexts, BuyAgainDiscoutStrikethrough;

  BuyExcursion buyExcursion;
  ExcursionPrice excursionPrice;

  void OnShow(ArtifactId id, ArtifactRarity r, engine::Color color, ArtifactMissionType mission, int counter);
  void BuyNextExcursion();
  // The free excursions of the shown kind due now.
  int GetForFreeCount() const;
  int Price(int discountStack) const;
  // Which reveal steps have run since the showing (0 to 5).
  int revealStepsRun() const { return revealStepsRun_; }

  void describe(engine::Fields& f) override;

 protected:
  void OnDisable() override;

 private:
  void CancelReveal();
  int revealStepsRun_ = 0;
};

void BuildArtifactBoughtPopup(ArtifactBoughtPopupController& popup, PopupManager& popups);

}  // namespace korvel
