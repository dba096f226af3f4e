// ResearchMenuController: the researches of the content set in two tabs (normal and epic), one
// row each with its level, its bonus, the price of the next level and a buy button. Nothing in
// the game opens it yet and the content has no researches, so it shows no rows; it is ready for
// research content. A purchase pays the next level's price and stores that level; a research at
// its top level, or a refused payment, changes nothing (no payment without a level).
#pragma once

#include <string>
#include <vector>

#include "content/definitions.h"
#include "engine/core/component.h"
#include "engine/core/object_refs.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace korvel {

class KorvelStandardButton;
class ProgressBarController;
class ResearchMenuController;
class ResourceDisplayController;

class ResearchMenuEntryController : public engine::Component {
 public:
  engine::Ref<engine::Text> Headline, Description, LevelAmount;
  engine::Ref<ProgressBarController> ProgressBar;
  engine::Ref<engine::Text> BonusText;
  engine::Ref<ResourceDisplayController> Cost1, Cost2;
  engine::Ref<engine::GameObject> Costs;
  engine::Ref<KorvelStandardButton> button;
  engine::Ref<engine::GameObject> MaxDisplay;

  void Init(ResearchMenuController* menu, const ResearchDefinition* def);
  void Actualize(const ResourceAmounts& resources);
  void BuyResearch();
  const ResearchDefinition* definition() const { return definition_; }

  // The bonus text of a research's bonus value by its display type.
  static std::string BonusTextOf(DisplayType type, float bonus);

 private:
  const ResearchDefinition* definition_ = nullptr;
  engine::Ref<ResearchMenuController> menu_;
};

class ResearchMenuController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> BuyResearchEntryParentNormal, BuyResearchEntryParentEpic;
  engine::Ref<engine::GameObject> NormalContent, EpicContent;
  engine::Ref<engine::Image> NormalTab, EpicTab;
  bool EpicIsVisible = false;

  void OnShow() { SetupButtons(); }
  void SetupButtons();
  void ActualizeButtons();
  void SetNormalContent();
  void SetEpicContent();
  // Pays the next level of the research and stores it; false when nothing was bought.
  bool BuyResearch(ResearchId id);
  void OnHide() {}

  const std::vector<engine::Ref<ResearchMenuEntryController>>& rows() const { return BuyEntryButtons; }

 private:
  void UpdateTabs();
  ResearchMenuEntryController* MakeRow(engine::GameObject* parent, size_t index);

  std::vector<engine::Ref<ResearchMenuEntryController>> BuyEntryButtons;
};

// The research menu's screen on `menu`'s object (a panel sized like the building menus).
void BuildResearchMenu(ResearchMenuController& menu);

}  // namespace korvel
