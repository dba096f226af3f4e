/*
 * Shows a building's upgrade level, its costs and what the upgrade brings, and enables the buy
 * button while the wallet covers the price. SetBuildingModel starts it: it draws the panel,
 * listens to the wallet and caches the upgrade definition. From then on a wallet change rechecks
 * only the button, while a purchase through BuyUpgrade redraws the texts and costs. The helpers in
 * the ui namespace keep no state and look up content, wallet and base anew on each call.
 */
#include "ui/upgrade_panel.h"

#include <cmath>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "content/content_manager.h"
#include "content/korvel_utility.h"
#include "content/loca.h"
#include "core/korvel_system.h"
#include "engine/data/json.h"
#include "engine/data/numbers.h"
#include "save/savegame.h"
#include "ui/korvel_standard_button.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"

namespace korvel {

namespace ui {

namespace {

// The decimal form of a milestone value: whole values without a decimal point.
std::string ValueText(double value) {
  // The size limit is tested before the cast, because converting a double outside the int64 range
  // is undefined. Below 1e15 whole doubles are exact, so 25.0 gives "25"; 2.5, infinities and NaN
  // take the general form.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<int64_t>(value));
  }
  return KorvelUtility::GeneralNumberText(value);
}

// A missing model or record gives RecipeId::None, so callers need no null test of their own.
RecipeId ActiveRecipeOf(BuildingModel* model) {
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  return record != nullptr ? record->ActiveRecipe : RecipeId::None;
}

}  // namespace

BaseController* BaseOf(BuildingModel* model) {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr && model != nullptr ? system->GetBase(model->BaseID) : nullptr;
}

// An energy building with an NPP record carries its own level, so two of them can differ. Others
// read the savegame's level under their building ID, which models with the same ID share. No model
// counts as level 1.
int UpgradeLevelOf(BuildingModel* model) {
  if (model == nullptr) return 1;
  const BuildingDefinition* def = model->ContentDefinition();
  if (def != nullptr && def->Type == BuildingType::Energy) {
    BuildingModelData* record = model->Data();
    if (record != nullptr && record->NPP) return record->NPP->Level;
  }
  return Savegame::GetUpgradeLevel(model->ID);
}

MilestoneView DescribeMilestone(const UpgradeRewardDefinition& upgrade, int level, BuildingModel* model) {
  MilestoneView v;
  v.level = level;
  const auto [last, next] = upgrade.GetLastAndNextUpgradeLevel(level);
  v.last = last;
  v.next = next;
  const auto reward = upgrade.GetNextUpgradeReward(level);
  // Besides marking the end of the milestones, next <= last keeps the span used as divisor further
  // down above zero.
  v.topReached = !reward || next <= last;
  if (v.topReached) {
    // The last milestone is behind the player: show it as reached, with a full bar.
    v.nextLevelText = std::to_string(std::max(last, 0));
    v.rewardTypeText = kAllMilestonesReached;
    v.rewardGainText.clear();
    v.barMax = 0;
    v.barFill = 1.0f;
    return v;
  }
  v.nextLevelText = std::to_string(next);
  v.rewardTypeText = Loca::GetResearchEffectTypeName(reward->first);
  std::string gain;
  if (reward->first == ResearchEffectType::ResourceValue) {
    ContentManager* content = KorvelSystem::CurrentContent();
    const RecipeId recipe = ActiveRecipeOf(model);
    const ProductionRecipeDefinition* r = content != nullptr ? content->GetRecipe(recipe) : nullptr;
    KorvelSystem* system = KorvelSystem::Instance();
    ResearchEffectManager* research = system != nullptr ? system->research() : nullptr;
    // A resource value reward is shown as the real step in output: the production at the milestone
    // level minus that one level earlier, so 130 against 120 gives "+ 10". This needs a model with
    // an active recipe that produces something.
    if (r != nullptr && r->ProductionAmount > 0 && research != nullptr && model != nullptr) {
      const int at = research->GetTotalProductionValueForLevel(model->ID, recipe, model->BaseID, next);
      const int before = research->GetTotalProductionValueForLevel(model->ID, recipe, model->BaseID, next - 1);
      gain = std::to_string(at - before);
    } else {
      // Without a usable recipe the gain is estimated as reward times level, in hundredths. A half
      // rounds to the even neighbour: reward 50 at level 25 gives 1250 / 100 = 12.5, shown as 12.
      const float scaled = static_cast<float>(reward->second * next);
      gain = std::to_string(engine::RoundHalfEvenToInt(scaled / 100.0f));
    }
  } else {
    gain = ValueText(reward->second);
  }
  v.rewardGainText = "+ " + gain;
  // The bar covers only the stretch between two milestones. At level 12 between 10 and 25 the
  // maximum is 15 and the fill 2 / 15, about 0.13; the cast to float avoids an integer division
  // that would give 0.
  v.barMax = next - last;
  v.barFill = static_cast<float>(level - last) / static_cast<float>(next - last);
  return v;
}

void WriteCostRows(const std::vector<engine::Ref<ResourceDisplayController>>& rows,
                   const std::optional<ResourceAmounts>& costs) {
  size_t i = 0;
  if (costs) {
    for (const auto& [resource, amount] : *costs) {
      // The rows are fixed, so costs beyond the last one are not displayed.
      if (i >= rows.size()) break;
      if (ResourceDisplayController* row = rows[i].get()) {
        row->gameObject()->SetActive(true);
        row->SetResource(resource);
        row->LoadImage(resource);
        row->SetAmount(amount);
        row->SetCheckForCosts(true);
      }
      // Counts up for an empty reference as well, so row i always belongs to the i-th cost.
      ++i;
    }
  }
  // Continues where the costs ended and hides the rest, so rows from a dearer upgrade do not
  // linger. Without costs i is still 0 and every row is hidden.
  for (; i < rows.size(); ++i) {
    if (ResourceDisplayController* row = rows[i].get()) row->gameObject()->SetActive(false);
  }
}

bool WalletCovers(const std::optional<ResourceAmounts>& costs) {
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  // Absent costs mean there is nothing to buy and give false, unlike a present but empty list,
  // which passes the loop and gives true.
  if (!costs || wallet == nullptr) return false;
  const ResourceAmounts& held = wallet->GetResources();
  for (const auto& [resource, amount] : *costs) {
    auto it = held.find(resource);
    // Holding exactly the amount is enough. A resource missing from the wallet fails even for a
    // cost of 0.
    if (it == held.end() || amount > it->second) return false;
  }
  return true;
}

}  // namespace ui

// ---- UpgradePanelUpdater ----------------------------------------------------------------------

void UpgradePanelUpdater::SetBuildingModel(BuildingModel* model) {
  model_ = model;
  // Can run before upgradeDefinition is set, because it looks the definition up itself.
  UpdateDisplays();
  if (ResourceWallet* wallet = KorvelSystem::CurrentWallet()) {
    // The callback captures this, so the subscription must not outlive the updater; its handle is
    // kept in a member, and a later call assigns the new one over it.
    walletHandle = wallet->Listen([this](ResourceType r, int64_t o, int64_t n) { OnWalletChange(r, o, n); });
  }
  ContentManager* content = KorvelSystem::CurrentContent();
  upgradeDefinition = content != nullptr && model != nullptr ? content->GetUpgrade(model->ID) : nullptr;
  // Has to follow the lookup above: with upgradeDefinition still null it would return without
  // setting the button.
  CheckUpgradeButtonStatus();
}

void UpgradePanelUpdater::UpdateDisplays() {
  BuildingModel* model = model_.get();
  ContentManager* content = KorvelSystem::CurrentContent();
  const UpgradeRewardDefinition* upgrade =
      content != nullptr && model != nullptr ? content->GetUpgrade(model->ID) : nullptr;
  // A building without an upgrade definition leaves every widget as it was.
  if (upgrade == nullptr) return;
  const int level = ui::UpgradeLevelOf(model);
  BaseController* base = ui::BaseOf(model);
  ui::WriteCostRows(UpgradeCosts, base != nullptr ? base->GetUpgradeCosts(model) : std::nullopt);
  const BuildingDefinition* def = model->ContentDefinition();
  ProgressBarController* bar = UpgradeProgressBar.get();
  // Energy buildings have no milestone display: the bar gives way to the energy part, and the
  // method returns before the milestone texts are written. Both branches set both parts, so the
  // panel can change between kinds of building.
  if (def != nullptr && def->Type == BuildingType::Energy) {
    if (engine::Text* t = UpgradeCurrentLevel.get()) t->SetText(std::to_string(level));
    if (bar != nullptr) bar->gameObject()->SetActive(false);
    if (engine::GameObject* e = EnergyUpgrade.get()) e->SetActive(true);
    KorvelSystem* system = KorvelSystem::Instance();
    ResearchEffectManager* research = system != nullptr ? system->research() : nullptr;
    // The bonus is the difference between the two provision values, so 60 against 50 shows "+ 10".
    // Without a research manager it shows "+ 0".
    const int gain = research != nullptr ? research->GetEnergyProvisionFromLevel(model, true) -
                                               research->GetEnergyProvisionFromLevel(model, false)
                                         : 0;
    if (engine::Text* t = EnergyBonusOnUpgrade.get()) t->SetText("+ " + std::to_string(gain));
    return;
  }
  if (engine::Text* t = UpgradeCurrentLevel.get()) t->SetText(std::to_string(level));
  if (bar != nullptr) bar->gameObject()->SetActive(true);
  if (engine::GameObject* e = EnergyUpgrade.get()) e->SetActive(false);
  const ui::MilestoneView v = ui::DescribeMilestone(*upgrade, level, model);
  if (engine::Text* t = UpgradeNextRewardLevel.get()) t->SetText(v.nextLevelText);
  if (engine::Text* t = UpgradeNextRewardType.get()) t->SetText(v.rewardTypeText);
  if (engine::Text* t = UpgradeNextRewardOutput.get()) t->SetText(v.rewardGainText);
  if (bar != nullptr) {
    bar->SetMaxValue(v.barMax);
    bar->SetFillAmount(v.barFill);
  }
}

void UpgradePanelUpdater::CheckUpgradeButtonStatus() {
  if (upgradeDefinition == nullptr) return;
  BaseController* base = ui::BaseOf(model_.get());
  // A missing base counts as not affordable, and so do absent costs, through WalletCovers.
  const bool affordable = base != nullptr && ui::WalletCovers(base->GetUpgradeCosts(model_.get()));
  if (KorvelStandardButton* b = UpgradeButton.get()) b->SetActive(affordable);
}

// The changed resource and its amounts are ignored, since a price can span several resources and
// has to be checked as a whole.
void UpgradePanelUpdater::OnWalletChange(ResourceType, int64_t, int64_t) { CheckUpgradeButtonStatus(); }

void UpgradePanelUpdater::BuyUpgrade() {
  if (BaseController* base = ui::BaseOf(model_.get())) (void)base->BuyUpgrade(model_.get());
  OnUpgradeBought.Raise();
  // Drawn after the purchase, so the level, costs and next milestone are read from the new state.
  // The button is not set here; it follows the wallet's changes.
  UpdateDisplays();
}

// Lists the widgets only; the model, the definition and the wallet handle come from
// SetBuildingModel.
void UpgradePanelUpdater::describe(engine::Fields& f) {
  f("UpgradeCosts", UpgradeCosts)("UpgradeCurrentLevel", UpgradeCurrentLevel)(
      "UpgradeNextRewardLevel", UpgradeNextRewardLevel)("UpgradeNextRewardType", UpgradeNextRewardType)(
      "UpgradeNextRewardOutput", UpgradeNextRewardOutput)("UpgradeProgressBar", UpgradeProgressBar)(
      "EnergyUpgrade", EnergyUpgrade)("EnergyBonusOnUpgrade", EnergyBonusOnUpgrade)("UpgradeButton", UpgradeButton);
}

}  // namespace korvel
