/*
 * Drives the menu of a production building: it binds one building model to texts, icons and bars,
 * keeps them current, and carries out fills, upgrades, robot arm purchases and cycling.
 * SetProductionBuildingModel is the entry point: it drops old subscriptions, caches the model, its
 * duration and its upgrade definition, then fills the sections in turn. From then on Update
 * redraws timers and stocks, while wallet and anomaly events refresh the upgrade button and the
 * amounts. BuildProductionMenu creates the widgets for one building type; fields it leaves empty
 * are skipped by null checks in the binding code.
 */
#include "ui/production_building_menu.h"

#include <algorithm>
#include <cmath>

#include "bases/base_controller.h"
#include "bases/building_model.h"
#include "bases/research_effect_manager.h"
#include "buildings/production_building_tier2_controller.h"
#include "content/content_manager.h"
#include "content/formula.h"
#include "content/korvel_utility.h"
#include "core/korvel_system.h"
#include "engine/core/object.h"
#include "engine/data/json.h"
#include "engine/data/numbers.h"
#include "engine/ui/effects.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "events/random_events_manager.h"
#include "save/savegame.h"
#include "ui/bug_farm_menu.h"
#include "ui/clickable_building.h"
#include "ui/korvel_standard_button.h"
#include "ui/menu_controller.h"
#include "ui/popup_manager.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/screen_parts.h"
#include "ui/sound_fx.h"
#include "ui/ui_services.h"
#include "ui/upgrade_panel.h"

namespace korvel {

namespace {

// The longest line Wrapped may give the description. It is compared with string sizes, so it
// counts bytes, and a non-ASCII letter in UTF-8 uses up more than one.
constexpr size_t kDescriptionLineLength = 58;

// The first object of that name below `root` (depth first), or null.
engine::GameObject* FindNamed(engine::GameObject* root, std::string_view name) {
  if (root == nullptr) return nullptr;
  // The root is tested before its children, so a root that carries the name is itself the result.
  if (root->name() == name) return root;
  engine::Transform* t = root->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    if (engine::GameObject* hit = FindNamed(t->GetChild(i)->gameObject(), name)) return hit;
  }
  return nullptr;
}

// This and the next two helpers accept an empty reference and do nothing with it. That lets the
// binding code write to any field without asking which sections this building type's screen has.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
  if (engine::Text* t = text.get()) t->SetText(value);
}

void SetIcon(const engine::Ref<engine::Image>& image, ResourceType type) {
  if (engine::Image* i = image.get()) i->SetSprite(std::string_view(ui::ResourceIconPath(type)));
}

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

// The recipe's inputs in map order.
std::vector<ResourceType> InputsOf(const ProductionRecipeDefinition* recipe) {
  std::vector<ResourceType> out;
  // A recipe without consumed items gives the same empty list as no recipe at all. Callers rely on
  // this and test only the size of the list.
  if (recipe == nullptr || !recipe->ConsumedItems) return out;
  for (const auto& [type, amount] : *recipe->ConsumedItems) out.push_back(type);
  return out;
}

// A resource the recipe does not consume counts as 0 per cycle, so in UpdateStorageDisplay it can
// never be reported as running short.
int64_t PerCycle(const ResourceAmounts& consumed, ResourceType type) {
  auto it = consumed.find(type);
  return it == consumed.end() ? 0 : it->second;
}

ResearchEffectManager* Research() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->research() : nullptr;
}

RandomEventsManager* RandomEvents() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->RandomEvents.get() : nullptr;
}

SoundFX* Sounds() {
  KorvelSystem* system = KorvelSystem::Instance();
  return system != nullptr ? system->GetComponent<SoundFX>() : nullptr;
}

ClickableBuilding* ClickableOn(engine::GameObject* object) {
  if (object == nullptr) return nullptr;
  if (auto* c = object->GetComponent<ClickableBuilding>()) return c;
  return object->GetComponentInChildren<ClickableBuilding>(true);
}

// Breaks a text into lines of at most `width` characters at spaces (texts do not wrap by themselves).
std::string Wrapped(const std::string& text, size_t width) {
  // Goes word by word and keeps the length of the current line. With a width of 7, "aaa bbb ccc"
  // becomes "aaa bbb" and "ccc": the second word gives 3 + 1 + 3 = 7, which still fits, and the
  // third would give 7 + 1 + 3 = 11.
  std::string out;
  size_t lineLength = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The test for a non-empty line keeps a word longer than the width from producing an empty
    // line before it. Such a word is not split and stands on a line that is too long.
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      out += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    out += word;
    lineLength += word.size();
    // Steps over the space. After the last word end equals the text's size, so start moves past it
    // and the loop stops.
    start = end + 1;
  }
  return out;
}

// The fraction is cut off, not rounded: a duration of 12.9 seconds is formatted as 12.
std::string TimeText(float seconds) {
  return KorvelUtility::FormatSecondsToTimeString(std::trunc(static_cast<double>(seconds)), true, false);
}

}  // namespace

// ---- binding ----------------------------------------------------------------------------------

void ProductionBuildingMenu::Init() {
  // The menu object is bound again for each building it shows, and this guard keeps the slider
  // from being subscribed to a second time.
  if (initialized_) return;
  initialized_ = true;
  if (ProgressBarController* bar = ProgressBar.get()) bar->CountBackwards = true;
  if (engine::Slider* slider = RobotArmSlider.get()) {
    // This subscription belongs to the menu and not to the shown building, so Unsubscribe leaves
    // it alone. The handler reads model_ on each call and therefore follows a new binding.
    sliderChanged_ = slider->onValueChanged().Subscribe([this](float v) { OnRobotArmSliderChanged(v); });
  }
}

// Without a model or a definition the type is Other, which Update, SetupHarvesterStuff and
// OnAnomalyEnd all treat as nothing to do.
BuildingType ProductionBuildingMenu::Type() {
  BuildingModel* model = model_.get();
  const BuildingDefinition* def = model != nullptr ? model->ContentDefinition() : nullptr;
  return def != nullptr ? def->Type : BuildingType::Other;
}

void ProductionBuildingMenu::RegisterTutorialTargets(const BuildingModel& building) {
  KorvelSystem* system = KorvelSystem::Instance();
  ITutorialDisplayManager* tutorial = system != nullptr ? system->TutorialDisplay.get() : nullptr;
  if (tutorial == nullptr) return;
  // Leaves out targets this screen does not have, for instance when FindNamed returns null.
  auto add = [tutorial](const char* id, engine::GameObject* target) {
    if (target != nullptr) tutorial->RegisterDynamicTarget(id, target);
  };
  if (building.ID == BuildingId::IronDriller && UpgradeButton)
    add("IronDrillerUpgradeButton", UpgradeButton->gameObject());
  if (building.ID == BuildingId::IronMelter) {
    // The fill button has no field of its own, so it is found by its object name. That name is put
    // together in BuildProductionMenu from "FillButton" and the slot number, and the two must stay
    // in step.
    add("IronMelterFillButton", FindNamed(gameObject(), "FillButton1"));
    if (RobotArmBuyButton) add("IronMelterRobotArmButton", RobotArmBuyButton->gameObject());
  }
  if (building.ID == BuildingId::Factory && ChooseRecipeButton) {
    add("FactoryRecipeButton", ChooseRecipeButton->gameObject());
  }
}

// Can be called again without OnHide in between, since cycling rebinds the menu directly. The
// order of the steps matters: subscriptions are dropped before new ones are made, and model_,
// upgradeDefinition and productionDuration are set before the setup methods that read them.
void ProductionBuildingMenu::SetProductionBuildingModel(BuildingModel* model, MenuController* menu) {
  Init();
  ++shows;
  building = model;
  if (engine::GameObject* parent = LayoutParent.get()) {
    // The scroll view is looked for two levels above the layout parent. If either level or the
    // component is missing, the menu is taken as not scrolling; otherwise a new building starts at
    // the top of the list.
    engine::Transform* up = parent->transform()->parent();
    up = up != nullptr ? up->parent() : nullptr;
    if (up != nullptr) {
      if (auto* scroll = up->GetComponent<engine::ScrollRect>()) {
        scroll->gameObject()->SetActive(true);
        scroll->SetVerticalNormalizedPosition(1.0f);
      }
    }
  }
  // Has to come before the subscriptions below and before SetupRecipe, which adds the robot arm's
  // own one; run later, it would cancel the fresh ones.
  Unsubscribe();
  if (RandomEventsManager* events = RandomEvents()) {
    anomalyEnd_ = events->OnAnomalyStatusChanged.Subscribe([this](bool active) {
      if (!active) OnAnomalyEnd();
    });
  }
  if (ResourceWallet* wallet = KorvelSystem::CurrentWallet()) {
    walletHandle = wallet->Listen([this](ResourceType r, int64_t o, int64_t n) { OnWalletChange(r, o, n); });
  }
  allClickablesForCycling.clear();
  // Cleared because SetupCycleButtons sets the index only on a match. A leftover value would point
  // into the previous building's list.
  thisBuildingsListIndex_ = -1;
  model_ = model;
  ContentManager* content = KorvelSystem::CurrentContent();
  upgradeDefinition = content != nullptr && model != nullptr ? content->GetUpgrade(model->ID) : nullptr;
  menu_ = menu;
  // The subscriptions made above stay in place with a null model. Their handlers cope with it:
  // upgradeDefinition is null, so the button check returns at once, and OnAnomalyEnd tests the
  // model.
  if (model == nullptr) return;
  maxOvercharge = model->GetMaxProductionSpeed();
  // Read before SetupRecipe, which takes the bar's maximum and the duration text from this cached
  // value. Update divides the timers by it as well.
  productionDuration = model->GetProductionDuration(false);

  SetupRecipe(model->GetActiveRecipe());
  UpdateUpgradeCostDisplay();
  SetupCycleButtons();

  const BuildingDefinition* def = model->ContentDefinition();
  SetText(Headline, def != nullptr ? def->Name.value_or("") : "");
  if (engine::Text* d = Description.get()) {
    d->gameObject()->SetActive(true);
    d->SetText(Wrapped(def != nullptr ? def->InfoText.value_or("") : "", kDescriptionLineLength));
  }
  SetupHarvesterStuff();
  RegisterTutorialTargets(*model);
  if (engine::Image* icon = BuildingIcon.get(); icon != nullptr && content != nullptr) {
    icon->SetSprite(std::string_view(content->LoadBuildingIcon(model->ID)));
  }
  BuildingModelData* record = model->Data();
  if (engine::Slider* slider = RobotArmSlider.get();
      slider != nullptr && record != nullptr && record->ProductionT2 && record->ProductionT2->RobotArmBought) {
    // The value is set without notifying and the handler is then called by hand, so the percent
    // text is written exactly once, even if the slider already stood at this ratio.
    slider->SetValueWithoutNotify(record->ProductionT2->RobotArmRatio);
    OnRobotArmSliderChanged(record->ProductionT2->RobotArmRatio);
  }
  SetupBugFarm(*model);
  // Comes last, after the steps above have shown or hidden their sections.
  RebuildLayout();
}

// Writes everything that depends on the recipe: input and output amounts, storage texts, the robot
// arm offer and which sections are visible. It runs on binding and after an upgrade, because a new
// level can change the amounts though the recipe is the same. The previous recipe is kept just
// long enough to compare the number of inputs at the end.
void ProductionBuildingMenu::SetupRecipe(const ProductionRecipeDefinition* recipe) {
  const ProductionRecipeDefinition* old = activeRecipe_;
  activeRecipe_ = recipe;
  BuildingModel* model = model_.get();
  if (model == nullptr) return;
  SetText(Level, std::to_string(Savegame::GetUpgradeLevel(model->ID)));
  const std::vector<ResourceType> inputs = InputsOf(recipe);
  // Recipes with no input fall on the single side: the split is between two or more inputs and
  // fewer than two.
  const bool multi = inputs.size() >= 2;
  for (const auto& o : OnlyOnMultiInput) Show(o, multi);
  for (const auto& o : OnlyOnSingleInput) Show(o, !multi);
  const BuildingDefinition* def = model->ContentDefinition();
  if (KorvelStandardButton* b = ChooseRecipeButton.get()) {
    b->gameObject()->SetActive(def != nullptr && def->ChoosableRecipe);
  }
  if (ProgressBarController* bar = ProgressBar.get()) {
    // The bar takes whole numbers, so a duration of 7.8 becomes a maximum of 7. The fill that
    // Update sets is worked out from the uncut duration.
    bar->SetMaxValue(static_cast<int>(std::trunc(productionDuration)));
  }
  SetText(ProductionDurationText, TimeText(productionDuration));

  BuildingModelData* record = model->Data();
  const RecipeId recipeId = record != nullptr ? record->ActiveRecipe : RecipeId::None;
  ResearchEffectManager* research = Research();
  ColorManager* colors = ui::FindColors();
  if (engine::Text* amount = OutputAmount.get(); amount != nullptr && research != nullptr) {
    amount->SetText(std::to_string(research->GetTotalProductionValue(model->ID, recipeId, model->BaseID, true)));
    SetIcon(OutputIcon, model->GetProducedItem());
    RandomEventsManager* events = RandomEvents();
    if (colors != nullptr) {
      // The anomaly colour is chosen only here, while the texts are being set up. When the anomaly
      // ends, OnAnomalyEnd writes the amount again and puts the normal colour back.
      amount->SetColor(events != nullptr && events->AnomalyIsActive() ? colors->GemPink : colors->OverchargeFuelBar);
    }
  }

  if (def != nullptr && def->Type == BuildingType::ProductionTier2 && research != nullptr) {
    WriteInputAmounts();
    const int64_t capacity = research->GetStorageSize(model->ID);
    const ResourceAmounts& consumed = research->GetConsumedAmount(model->ID, recipeId);
    (void)consumed;
    // The storage rows follow the map order directly, first input in row 1 and second in row 2,
    // which matches OnFillButton1 and OnFillButton2. The per-cycle icons written by
    // WriteInputAmounts are placed the other way round when there are two inputs.
    if (!inputs.empty()) {
      SetIcon(StorageResourceIcon1, inputs[0]);
      const int64_t loaded = static_cast<int64_t>(model->GetT2LoadedResourceAmount(inputs[0]));
      SetText(LoadedAmount1, std::to_string(loaded) + "/" + std::to_string(capacity));
    }
    if (inputs.size() >= 2) {
      SetIcon(StorageResourceIcon2, inputs[1]);
      const int64_t loaded = static_cast<int64_t>(model->GetT2LoadedResourceAmount(inputs[1]));
      SetText(LoadedAmount2, std::to_string(loaded) + "/" + std::to_string(capacity));
    }
    if (RobotArmPriceDisplay) {
      if (record != nullptr && record->ProductionT2 && record->ProductionT2->RobotArmBought) {
        Show(RobotArmPriceDisplay, false);
        Show(RobotArmBoughtDisplay, true);
      } else if (ContentManager* content = KorvelSystem::CurrentContent()) {
        const CostMap* costs = content->GetAddOnCosts(model->BaseID, AddOnId::RobotArmCosts, model->ID);
        if (costs != nullptr && !costs->empty()) {
          Show(RobotArmPriceDisplay, true);
          Show(RobotArmBoughtDisplay, false);
          BaseController* base = ui::BaseOf(model);
          // The price formula is fed with the number of enabled robot arms in the whole base, not
          // with this building's level, so buying an arm for one building can change the offer in
          // another. Without a base the count is 0.
          const int level = base != nullptr ? base->GetAmountOfAllEnabledRobotArms() : 0;
          // Only the first entry of the cost map is shown and checked against the wallet, which
          // suits add-ons that cost a single resource.
          const auto& [resource, formula] = *costs->begin();
          // Truncated as the purchase truncates it, so the price shown is the price paid.
          const double price = std::trunc(formula.Calc(level));
          if (PriceDisplayNew* display = RobotArmPrice1.get()) {
            display->Init(price, resource);
            if (RobotArmBuyButton) {
              ResourceWallet* wallet = KorvelSystem::CurrentWallet();
              // Sets the button's state for the current balance first; the subscription after it
              // then passes on later changes. Without this call the button would keep the look of
              // the building shown before until the status next changed.
              RobotArmBuyButtonCanAfford(wallet != nullptr &&
                                         price <= static_cast<double>(wallet->GetResource(resource)));
              robotArmAfford_ = display->OnCanAffordStatusChanged.Subscribe(
                  [this](bool canAfford) { RobotArmBuyButtonCanAfford(canAfford); });
            }
          }
        }
      }
    }
    const size_t oldInputs = InputsOf(old).size();
    // Only a change in the number of inputs adds or removes rows. Swapping one single-input recipe
    // for another leaves the layout as it is and avoids hiding the sections for two frames.
    if (oldInputs != inputs.size()) RebuildLayout();
  }
}

// The per-cycle amounts into the slot that shows each input's icon: one input uses slot 1; with
// two, the first input sits in slot 2 and the second in slot 1.
void ProductionBuildingMenu::WriteInputAmounts() {
  BuildingModel* model = model_.get();
  ResearchEffectManager* research = Research();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (record == nullptr || research == nullptr) return;
  const std::vector<ResourceType> inputs = InputsOf(activeRecipe_);
  const ResourceAmounts& consumed = research->GetConsumedAmount(model->ID, record->ActiveRecipe);
  if (inputs.size() == 1) {
    SetIcon(InputIcon1, inputs[0]);
    SetText(InputAmount1Text, std::to_string(PerCycle(consumed, inputs[0])));
  } else if (inputs.size() >= 2) {
    SetIcon(InputIcon2, inputs[0]);
    SetText(InputAmount2Text, std::to_string(PerCycle(consumed, inputs[0])));
    SetIcon(InputIcon1, inputs[1]);
    SetText(InputAmount1Text, std::to_string(PerCycle(consumed, inputs[1])));
  }
}

// Fills the whole upgrade section from the savegame level and the upgrade definition. A building
// without a definition has no upgrades, so the section is hidden and nothing in it is written.
void ProductionBuildingMenu::UpdateUpgradeCostDisplay() {
  BuildingModel* model = model_.get();
  if (upgradeDefinition == nullptr || model == nullptr) {
    Show(UpgradePanel, false);
    return;
  }
  CheckUpgradeButtonStatus();
  const int level = Savegame::GetUpgradeLevel(model->ID);
  Show(UpgradePanel, true);
  BaseController* base = ui::BaseOf(model);
  // Without a base there are no costs to list, and an empty optional is passed on instead.
  ui::WriteCostRows(UpgradeCosts, base != nullptr ? base->GetUpgradeCosts(model) : std::nullopt);
  SetText(UpgradeCurrentLevel, std::to_string(level));
  const ui::MilestoneView v = ui::DescribeMilestone(*upgradeDefinition, level, model);
  SetText(UpgradeNextRewardLevel, v.nextLevelText);
  SetText(UpgradeNextRewardType, v.rewardTypeText);
  SetText(UpgradeNextRewardOutput, v.rewardGainText);
  if (ProgressBarController* bar = UpgradeProgressBar.get()) {
    bar->SetMaxValue(v.barMax);
    bar->SetFillAmount(v.barFill);
  }
}

// Sets only the button, not the cost rows, which keeps it cheap enough to run on each wallet
// change. Without a base the upgrade counts as not affordable.
void ProductionBuildingMenu::CheckUpgradeButtonStatus() {
  if (upgradeDefinition == nullptr) return;
  BaseController* base = ui::BaseOf(model_.get());
  const bool affordable = base != nullptr && ui::WalletCovers(base->GetUpgradeCosts(model_.get()));
  if (KorvelStandardButton* b = UpgradeButton.get()) b->SetActive(affordable);
}

// The arguments are ignored: an upgrade may cost several resources, so the full cost is checked
// again whichever of them changed.
void ProductionBuildingMenu::OnWalletChange(ResourceType, int64_t, int64_t) { CheckUpgradeButtonStatus(); }

// The base decides whether the purchase goes through and takes the payment; this method only
// refreshes the display afterwards. On failure nothing on the screen changes.
void ProductionBuildingMenu::BuyUpgrade() {
  BuildingModel* model = model_.get();
  BaseController* base = ui::BaseOf(model);
  if (base == nullptr || !base->BuyUpgrade(model).ok()) return;
  // An upgrade can shorten the cycle, so the cached duration is read again before SetupRecipe uses
  // it. With the old value the bar and the duration text would be wrong until the next binding.
  productionDuration = model->GetProductionDuration(false);
  SetupRecipe(model->GetActiveRecipe());
  UpdateUpgradeCostDisplay();
}

// ---- per frame --------------------------------------------------------------------------------

void ProductionBuildingMenu::Update() {
  BuildingModel* model = model_.get();
  if (model == nullptr || model->ContentDefinition() == nullptr) return;
  BuildingModelData* record = model->Data();
  // A duration that is zero or negative is replaced by 1, so the divisions below stay defined.
  const float duration = productionDuration > 0 ? productionDuration : 1.0f;
  ProgressBarController* bar = ProgressBar.get();
  switch (Type()) {
    case BuildingType::ProductionTier2:
      UpdateStorageDisplay();
      if (bar != nullptr && record != nullptr && record->ProductionT2) {
        // Timer over duration, held at full: 3 seconds into a 12 second cycle gives 0.25, and a
        // timer that has run past the duration still gives 1.
        bar->SetFillAmount(std::min(1.0f, record->ProductionT2->ProductionStateTimer / duration));
      }
      break;
    case BuildingType::ProductionTier1:
      if (bar != nullptr && record != nullptr && record->ProductionT1) {
        bar->SetFillAmount(std::min(1.0f, record->ProductionT1->ProductionTimer / duration));
      }
      break;
    case BuildingType::ProductionHarvester:
      if (record != nullptr && record->HarvesterStation) {
        if (bar != nullptr) bar->SetFillAmount(std::min(1.0f, record->HarvesterStation->CollectionTimer / duration));
        // The status text is rewritten only when the state differs from the one last displayed,
        // while the bar and the load are refreshed on each call.
        if (record->HarvesterStation->State != lastHarvesterState) {
          OnHarvesterStatusChange(record->HarvesterStation->State);
        }
        UpdateHarvesterLoad();
      }
      break;
    default:
      break;
  }
  if (ProgressBarController* over = OverchargeBar.get()) {
    over->SetFillAmount(model->GetOverchargedProductionSpeed() / maxOvercharge);
    if (ColorManager* colors = ui::FindColors()) {
      over->SetFillerColor(model->HighOverchargingLevel() ? colors->GemPink : colors->OverchargeFuelBar);
    }
  }
}

// Brings the tier 2 storage rows up to date from the building's record. It polls because
// production takes items out of the storage without any event this menu listens to.
void ProductionBuildingMenu::UpdateStorageDisplay() {
  BuildingModel* model = model_.get();
  ResearchEffectManager* research = Research();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (record == nullptr || research == nullptr || !record->ProductionT2) return;
  const ResourceAmounts& loaded = record->ProductionT2->LoadedAmount;
  const int64_t capacity = research->GetStorageSize(model->ID);
  const ResourceAmounts& perCycle = research->GetConsumedAmount(model->ID, record->ActiveRecipe);
  ColorManager* colors = ui::FindColors();
  const std::vector<ResourceType> inputs = InputsOf(activeRecipe_);
  // There are two storage rows, so a third input of a recipe would not be displayed.
  for (size_t i = 0; i < inputs.size() && i < 2; ++i) {
    ProgressBarController* bar = (i == 0 ? StorageProgressBar1 : StorageProgressBar2).get();
    engine::Text* text = (i == 0 ? LoadedAmount1 : LoadedAmount2).get();
    if (bar == nullptr || text == nullptr) continue;
    auto it = loaded.find(inputs[i]);
    const int64_t have = it == loaded.end() ? 0 : it->second;
    // A storage size of zero shows as an empty bar instead of dividing by zero.
    const float fill = capacity > 0 ? static_cast<float>(have) / static_cast<float>(capacity) : 0.0f;
    bar->SetFillAmount(fill);
    text->SetText(std::to_string(have) + "/" + std::to_string(capacity));
    if (colors == nullptr) continue;
    // Running short means less in stock than one cycle needs, whatever the fill. With a storage of
    // 100 and 5 needed per cycle, 4 is red, 40 is yellow because 0.4 is below one half, and 50 is
    // already green.
    const bool starving = have < PerCycle(perCycle, inputs[i]);
    bar->SetFillerColor(starving ? colors->WarningRed : fill < 0.5f ? colors->OkayishYellow : colors->GoodGreen);
    text->SetColor(starving ? colors->WarningRed : colors->NormalText);
  }
}

// ---- tier-2 stock and robot arm ---------------------------------------------------------------

void ProductionBuildingMenu::OnFillButton1() {
  BuildingModel* model = model_.get();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  ContentManager* content = KorvelSystem::CurrentContent();
  if (record == nullptr || content == nullptr) return;
  // Looks the recipe up again through the building's record and not through activeRecipe_, so the
  // button fills what the building is set to consume at the moment of the click.
  const std::vector<ResourceType> inputs = InputsOf(content->GetRecipe(record->ActiveRecipe));
  if (!inputs.empty()) Fill(inputs[0]);
}

void ProductionBuildingMenu::OnFillButton2() {
  BuildingModel* model = model_.get();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  ContentManager* content = KorvelSystem::CurrentContent();
  if (record == nullptr || content == nullptr) return;
  const std::vector<ResourceType> inputs = InputsOf(content->GetRecipe(record->ActiveRecipe));
  if (inputs.size() > 1) Fill(inputs[1]);
}

// Moves as much of one resource as possible from the wallet into the building's storage, limited
// by the free space and by the amount held. There is no partial choice for the player: one click
// fills up.
void ProductionBuildingMenu::Fill(ResourceType item) {
  BuildingModel* model = model_.get();
  ResearchEffectManager* research = Research();
  ResourceWallet* wallet = KorvelSystem::CurrentWallet();
  if (model == nullptr || research == nullptr || wallet == nullptr) return;
  const double space =
      static_cast<double>(research->GetStorageSize(model->ID)) - model->GetT2LoadedResourceAmount(item);
  // Written as a negated comparison so that a full storage, an overfull one and a value that is
  // not a number all end here.
  if (!(space > 0)) return;
  const ResourceAmounts& held = wallet->GetResources();
  auto it = held.find(item);
  const int64_t have = it == held.end() ? 0 : std::max<int64_t>(0, it->second);
  // The free space is cut to whole items before the comparison. With a storage of 100, 30 loaded
  // and 50 in the wallet, the space is 70 and the amount becomes 50. As it never exceeds what is
  // held, the wallet is not driven below zero.
  const int64_t amount = std::min(engine::FloatToInt64(std::trunc(space)), have);
  // Through the building's own loader, so its start check and storage listeners run.
  if (auto* building = model->GetComponent<ProductionBuildingTier2Controller>()) {
    building->LoadConsumedItem(item, amount);
  } else if (BuildingModelData* record = model->Data(); record != nullptr && record->ProductionT2 && amount > 0) {
    // Used when the model's object has no tier 2 controller: the record is then changed directly,
    // with an addition meant to stop at the limit of the type.
    record->ProductionT2->LoadedAmount[item] = engine::SatAdd(record->ProductionT2->LoadedAmount[item], amount);
  }
  wallet->ChangeResources(item, -amount);
  if (SoundFX* sounds = Sounds()) {
    if (engine::AudioSource* audio = ui::FindHudAudio()) audio->PlayOneShot(sounds->FillBuildingStorageFX());
  }
}

// Keeps the three signs of an affordable arm together: the clickable state, the text colour and
// the shine. It is called directly during setup and by the price display's event later on.
void ProductionBuildingMenu::RobotArmBuyButtonCanAfford(bool canAfford) {
  engine::Button* button = RobotArmBuyButton.get();
  if (button == nullptr) return;
  button->SetInteractable(canAfford);
  if (ColorManager* colors = ui::FindColors(); colors != nullptr && RobotArmButtonText) {
    RobotArmButtonText->SetColor(canAfford ? colors->UIGold : colors->DisabledButton);
  }
  if (engine::ShineEffect* shine = RobotArmBuyButtonShinyEffect.get()) shine->SetEnabled(canAfford);
}

void ProductionBuildingMenu::OnBuyRobotArmButton() {
  BuildingModel* model = model_.get();
  BaseController* base = ui::BaseOf(model);
  // A refused purchase leaves the offer on screen. The displays are swapped only after the base
  // has reported success.
  if (base == nullptr || !base->BuyRobotArm(model).ok()) return;
  Show(RobotArmPriceDisplay, false);
  Show(RobotArmBoughtDisplay, true);
  BuildingModelData* record = model->Data();
  if (engine::Slider* slider = RobotArmSlider.get(); slider != nullptr && record != nullptr && record->ProductionT2) {
    // The record's ratio is shown right after the purchase by the same two steps as on binding,
    // because SetupRecipe and the binding code do not run again here.
    slider->SetValueWithoutNotify(record->ProductionT2->RobotArmRatio);
    OnRobotArmSliderChanged(record->ProductionT2->RobotArmRatio);
  }
  SoundFX* sounds = Sounds();
  if (engine::AudioSource* audio = ui::FindHudAudio(); audio != nullptr && sounds != nullptr) {
    if (!sounds->RobotArmUnpaused.empty()) audio->PlayOneShot(sounds->RobotArmUnpaused, kRobotArmSoundVolume);
  }
}

// Serves both the player's drag and the calls that restore a saved ratio. In the second case the
// ratio is written back with the value it already has.
void ProductionBuildingMenu::OnRobotArmSliderChanged(float value) {
  BuildingModel* model = model_.get();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (record == nullptr) return;
  if (record->ProductionT2) record->ProductionT2->RobotArmRatio = value;
  // The slider runs as a fraction and the text as a percentage: 0.75 is shown as "75 %". The
  // stored ratio keeps its full precision, and only the text is rounded.
  const int percent = engine::RoundHalfEvenToInt(value * 100.0f);
  SetText(RobotArmPercentSliderValue, std::to_string(percent) + " %");
}

void ProductionBuildingMenu::OnChooseRecipeButton() {
  KorvelSystem* system = KorvelSystem::Instance();
  // The cast gives null for a missing popup service as well as for one of another type, and the
  // click then has no effect.
  if (auto* popups = system != nullptr ? dynamic_cast<PopupManager*>(system->Popups.get()) : nullptr) {
    popups->ShowRecipePopup(model_.get());
  }
}

// ---- cycling ----------------------------------------------------------------------------------

void ProductionBuildingMenu::SetupCycleButtons() {
  BuildingModel* model = model_.get();
  BaseController* base = ui::BaseOf(model);
  allClickablesForCycling.clear();
  if (base != nullptr) {
    int k = 0;
    for (engine::GameObject* object : base->GetEnabledBuildings(model->ID)) {
      ClickableBuilding* c = ClickableOn(object);
      if (c == nullptr) continue;
      // A building without a set position takes the running count, which moves on only for objects
      // that have a clickable. If the second of three objects has none, the others get 0 and 1.
      c->OrderFlag = c->ClickableIndexOrder != -1 ? c->ClickableIndexOrder : k;
      ++k;
      allClickablesForCycling.emplace_back(c);
    }
  }
  // A single building needs no arrows, and the index keeps the -1 that the binding gave it.
  if (allClickablesForCycling.size() <= 1) {
    Show(CycleButtons, false);
    return;
  }
  std::stable_sort(allClickablesForCycling.begin(), allClickablesForCycling.end(),
                   [](const engine::Ref<ClickableBuilding>& a, const engine::Ref<ClickableBuilding>& b) {
                     return a->OrderFlag < b->OrderFlag;
                   });
  Show(CycleButtons, true);
  for (size_t i = 0; i < allClickablesForCycling.size(); ++i) {
    ClickableBuilding* c = allClickablesForCycling[i].get();
    BuildingModel* m = c != nullptr ? c->buildingModel.get() : nullptr;
    if (m == nullptr) m = c != nullptr ? c->GetComponent<BuildingModel>() : nullptr;
    // Buildings of one kind are told apart by their savegame index, not by pointer. If several
    // entries matched, the last one would win, since the loop does not stop early.
    if (m != nullptr && m->GetSavegameIndex() == model->GetSavegameIndex())
      thisBuildingsListIndex_ = static_cast<int>(i);
  }
  if (KorvelStandardButton* next = CycleNext.get()) {
    next->SetActive(true);
    if (KorvelStandardButton* previous = CyclePrevious.get()) previous->SetActive(true);
  }
}

// Builds a new list of plain pointers on each call. An entry is null if its building is gone, so
// callers have to check.
const std::vector<ClickableBuilding*> ProductionBuildingMenu::cyclingList() const {
  std::vector<ClickableBuilding*> out;
  for (const auto& c : allClickablesForCycling) out.push_back(c.get());
  return out;
}

void ProductionBuildingMenu::OnCycleNext() {
  const int n = static_cast<int>(allClickablesForCycling.size());
  MenuController* menu = menu_.get();
  if (n <= 1 || menu == nullptr) return;
  // An index of -1, meaning the shown building is not in the list, is treated as 0, which keeps
  // the lookups below within the list.
  const int current = std::max(thisBuildingsListIndex_, 0);
  if (ClickableBuilding* c = allClickablesForCycling[static_cast<size_t>(current)].get()) c->Unfocus();
  // The modulo wraps the end round to the start: with 3 buildings and the last one shown, (2 + 1)
  // % 3 is 0. The index itself is left alone, as opening the target binds the menu anew.
  ClickableBuilding* target = allClickablesForCycling[static_cast<size_t>((current + 1) % n)].get();
  if (target != nullptr) menu->OpenNextFrame(target, false);
}

void ProductionBuildingMenu::OnCyclePrevious() {
  const int n = static_cast<int>(allClickablesForCycling.size());
  MenuController* menu = menu_.get();
  if (n <= 1 || menu == nullptr) return;
  const int current = std::max(thisBuildingsListIndex_, 0);
  if (ClickableBuilding* c = allClickablesForCycling[static_cast<size_t>(current)].get()) c->Unfocus();
  // Adding n before subtracting keeps the left side from going negative: with 3 buildings and the
  // first one shown, (0 + 3 - 1) % 3 is 2, the last.
  ClickableBuilding* target = allClickablesForCycling[static_cast<size_t>((current + n - 1) % n)].get();
  if (target == nullptr) return;
  target->FocusOnThis();
  menu->OpenNextFrame(target, false);
}

// ---- harvester --------------------------------------------------------------------------------

void ProductionBuildingMenu::SetupHarvesterStuff() {
  BuildingModel* model = model_.get();
  if (Type() != BuildingType::ProductionHarvester || model == nullptr) return;
  BuildingModelData* record = model->Data();
  // A building whose record has no harvester station yet is treated as idle.
  const HarvesterState state =
      record != nullptr && record->HarvesterStation ? record->HarvesterStation->State : HarvesterState::Idle;
  OnHarvesterStatusChange(state);
  UpdateHarvesterLoad();
  SetText(ProductionDurationText, TimeText(productionDuration));
}

void ProductionBuildingMenu::OnHarvesterStatusChange(HarvesterState state) {
  switch (state) {
    case HarvesterState::Harvesting:
      SetText(HarvesterStatusText, "Harvesting");
      break;
    case HarvesterState::DroppingOff:
      SetText(HarvesterStatusText, "Unloading");
      break;
    case HarvesterState::DrivingToHarvest:
    case HarvesterState::DrivingToDropOff:
      SetText(HarvesterStatusText, "Driving");
      break;
    case HarvesterState::Idle:
      break;
  }
  // Remembered even for states that write no text, since Update compares against it and would
  // otherwise call this method again and again.
  lastHarvesterState = state;
}

// One slot per loaded item, gems in their own colour.
void ProductionBuildingMenu::UpdateHarvesterLoad() {
  engine::GameObject* bar = HarvesterLoadBar.get();
  BuildingModel* model = model_.get();
  BuildingModelData* record = model != nullptr ? model->Data() : nullptr;
  if (bar == nullptr || record == nullptr || !record->HarvesterStation) return;
  const std::vector<ResourceType>& load = record->HarvesterStation->Load;
  size_t i = 0;
  for (engine::Transform* child : bar->transform()->children()) {
    auto* slot = child->GetComponent<LoadBarSlotController>();
    if (slot == nullptr) continue;
    // Slots are matched to the load by position. With two items of which the second is Premium,
    // slot 0 is active, slot 1 is active as a gem, and the others are switched off. The size test
    // in the second argument keeps the index inside the load.
    slot->SetActiveStatus(i < load.size(), i < load.size() && load[i] == ResourceType::Premium);
    ++i;
  }
}

// ---- anomaly, layout, hide --------------------------------------------------------------------

void ProductionBuildingMenu::OnAnomalyEnd() {
  BuildingModel* model = model_.get();
  const BuildingType type = Type();
  // Only these three types are refreshed; for the others, such as the bug farm, the event is
  // ignored here.
  if (model == nullptr || (type != BuildingType::ProductionTier1 && type != BuildingType::ProductionTier2 &&
                           type != BuildingType::ProductionHarvester)) {
    return;
  }
  BuildingModelData* record = model->Data();
  ResearchEffectManager* research = Research();
  if (record == nullptr || research == nullptr) return;
  if (engine::Text* amount = OutputAmount.get()) {
    amount->SetText(
        std::to_string(research->GetTotalProductionValue(model->ID, record->ActiveRecipe, model->BaseID, true)));
    // Puts back the colour that SetupRecipe uses outside an anomaly.
    if (ColorManager* colors = ui::FindColors()) amount->SetColor(colors->OverchargeFuelBar);
  }
  WriteInputAmounts();
}

void ProductionBuildingMenu::RebuildLayout() {
  engine::GameObject* parent = LayoutParent.get();
  if (parent == nullptr) return;
  // Only the sections that were shown come back: a section the binding hid stays hidden.
  if (!layoutRebuildPending_) hiddenForRebuild_.clear();
  // Hides the children that are active and notes them, so that ResetLayoutDelayed can bring back
  // those same ones. A second call while a rebuild is pending finds the earlier ones already
  // inactive, so it adds to the list instead of starting a new one; otherwise they would be
  // forgotten and stay hidden.
  for (engine::Transform* child : parent->transform()->children()) {
    engine::GameObject* o = child->gameObject();
    if (o->activeSelf()) {
      hiddenForRebuild_.emplace_back(o);
      o->SetActive(false);
    }
  }
  layoutRebuildPending_ = true;
  // The earlier coroutine is stopped so that only the newest one restores the sections, with its
  // two frames counted from this call.
  StopRoutine(rebuild_);
  rebuild_ = StartRoutine(ResetLayoutDelayed());
}

engine::Routine ProductionBuildingMenu::ResetLayoutDelayed() {
  // Gives the layout two frames without the sections before they return. The references are
  // checked again after the wait, because an object may have been destroyed in the meantime.
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  for (const auto& o : hiddenForRebuild_) {
    if (engine::GameObject* g = o.get()) g->SetActive(true);
  }
  hiddenForRebuild_.clear();
  layoutRebuildPending_ = false;
}

// Ends the subscriptions that belong to the shown building. It runs before each new binding, on
// hiding and on destruction; the handlers capture this menu, so none of them may outlive it.
void ProductionBuildingMenu::Unsubscribe() {
  anomalyEnd_.Reset();
  walletHandle.Reset();
  robotArmAfford_.Reset();
}

void ProductionBuildingMenu::SetupBugFarm(BuildingModel& model) {
  // The farm's own rows and feed-all block live beside this menu on the bug farm's menu object.
  if (auto* farm = GetComponent<BugFarmMenuController>()) farm->Init(&model);
}

void ProductionBuildingMenu::OnHide() {
  if (auto* farm = GetComponent<BugFarmMenuController>()) farm->OnHide();
  if (BuildingModel* model = model_.get()) {
    if (ClickableBuilding* c = ClickableOn(model->gameObject())) c->Unfocus();
  }
  Unsubscribe();
  // Only the shared reference is cleared. model_ stays set, so the methods that read it, Update
  // among them, still work on the last building until the next binding.
  building = nullptr;
  robot = nullptr;
}

void ProductionBuildingMenu::OnDestroy() { Unsubscribe(); }

// Pairs each field with the name under which it is read and written. The names are data, so
// changing one breaks the link to scenes saved under the old name, and a new field needs an entry
// here to be included.
void ProductionBuildingMenu::describe(engine::Fields& f) {
  f("Headline", Headline)("Description", Description)("Level", Level)("BuildingIcon", BuildingIcon)(
      "OutputIcon", OutputIcon)("OutputAmount", OutputAmount)("ProductionDurationText", ProductionDurationText)(
      "ProgressBar", ProgressBar)("OverchargeBar", OverchargeBar)("InputIcon1", InputIcon1)("InputIcon2", InputIcon2)(
      "InputAmount1Text", InputAmount1Text)("InputAmount2Text", InputAmount2Text)(
      "StorageResourceIcon1", StorageResourceIcon1)("StorageResourceIcon2", StorageResourceIcon2)(
      "LoadedAmount1", LoadedAmount1)("LoadedAmount2", LoadedAmount2)("StorageProgressBar1", StorageProgressBar1)(
      "StorageProgressBar2", StorageProgressBar2)("OnlyOnMultiInput", OnlyOnMultiInput)(
      "OnlyOnSingleInput", OnlyOnSingleInput)("ChooseRecipeButton", ChooseRecipeButton)(
      "RobotArmPriceDisplay", RobotArmPriceDisplay)("RobotArmBoughtDisplay", RobotArmBoughtDisplay)(
      "RobotArmPrice1", RobotArmPrice1)("RobotArmBuyButton", RobotArmBuyButton)(
      "RobotArmButtonText", RobotArmButtonText)("RobotArmBuyButtonShinyEffect", RobotArmBuyButtonShinyEffect)(
      "RobotArmSlider", RobotArmSlider)("RobotArmPercentSliderValue", RobotArmPercentSliderValue)(
      "HarvesterLoadBar", HarvesterLoadBar)("HarvesterStatusText", HarvesterStatusText)("CycleButtons", CycleButtons)(
      "CycleNext", CycleNext)("CyclePrevious", CyclePrevious)("LayoutParent", LayoutParent)(
      "UpgradePanel", UpgradePanel)("UpgradeButton", UpgradeButton)("UpgradeCosts", UpgradeCosts)(
      "UpgradeCurrentLevel", UpgradeCurrentLevel)("UpgradeNextRewardLevel", UpgradeNextRewardLevel)(
      "UpgradeNextRewardType", UpgradeNextRewardType)("UpgradeNextRewardOutput", UpgradeNextRewardOutput)(
      "UpgradeProgressBar", UpgradeProgressBar);
}

// ---- the menu's screen ------------------------------------------------------------------------

namespace {

using namespace screen;

constexpr Color kFill{0.35f, 0.8f, 0.45f, 1.0f};
constexpr int kTitleFont = 38;

// A fixed-height section of a vertical layout, full width.
GameObject* Section(const std::string& name, Transform* parent, float width, float height) {
  // The position is zero because the vertical layout group places the sections itself; only the
  // size given here counts.
  return Node(name, parent, {0, 1}, {0, 1}, {0, 0}, {width, height});
}

// A bar: a dim track with a filled image over it and, optionally, a time text on top.
ProgressBarController* Bar(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos,
                           glm::vec2 size, bool timeText, Color fill = kFill) {
  GameObject* go = Node(name, parent, anchor, pivot, pos, size);
  AddImage(go, kTrack, nullptr, false);
  GameObject* filler = Fill("Filler", go->transform());
  engine::Image* image = AddImage(filler, fill, nullptr, false);
  // A horizontally filled image shows a share of its width, so progress is changed through the
  // fill amount and the object keeps its size. It starts at zero until the first update.
  image->SetType(engine::ImageType::Filled);
  image->SetFillMethod(engine::FillMethod::Horizontal);
  image->SetFillAmount(0.0f);
  auto* bar = go->AddComponent<ProgressBarController>();
  bar->FillerBar = image;
  // Bars without a time text leave RemainingDurationText unset. Only the production bar asks for
  // one in this menu.
  if (timeText) {
    bar->RemainingDurationText = Label("Time", go->transform(), "", kTinyFont);
  }
  return bar;
}

// Each height has to hold the sections of its type. For a harvester these are 96 + 48 + 60 + 36 +
// 56 + 200 = 496 plus five gaps of 10, so 546 of the 640 - 32 = 608 available. Adding a section or
// making one taller means checking this number too.
float MenuHeight(BuildingType kind) {
  switch (kind) {
    case BuildingType::ProductionTier2:
      return 720;
    case BuildingType::ProductionHarvester:
      return 640;
    case BuildingType::ProductionBugFarm:
      return 810;
    default:
      return 580;
  }
}

}  // namespace

// Creates the widgets once for one building type and stores them in the menu's fields; the values
// come later, through SetProductionBuildingModel. Sections appear in the order in which they are
// created, so moving a block moves it on the screen.
void BuildProductionMenu(ProductionBuildingMenu& menu, BuildingType kind) {
  GameObject* panel = menu.gameObject();
  Transform* root = menu.transform();
  constexpr float kWidth = 620;
  constexpr float kInner = kWidth - 32;
  if (engine::RectTransform* rt = engine::GetRectTransform(panel)) rt->SetSizeDelta({kWidth, MenuHeight(kind)});
  // The menus' placeholder title makes way for the headline.
  MenuTitle(root, "")->gameObject()->SetActive(false);
  // Opaque, so the world does not show through the numbers.
  if (auto* background = panel->GetComponent<engine::Image>())
    background->SetColor(Color{kPanel.r, kPanel.g, kPanel.b, 0.97f});

  // Cycle arrows in the top-right corner, outside the layout.
  GameObject* cycle = Node("CycleButtons", root, {1, 1}, {1, 1}, {-12, -12}, {136, 60});
  menu.CyclePrevious = SmallButton("CyclePrevious", cycle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {60, 60}, "<",
                                   &menu, "OnCyclePrevious");
  menu.CycleNext =
      SmallButton("CycleNext", cycle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {60, 60}, ">", &menu, "OnCycleNext");
  menu.CycleButtons = cycle;
  // Hidden until SetupCycleButtons finds at least two buildings to step through.
  cycle->SetActive(false);

  // The inset of 16 on each side explains the 32 taken off the width and the height: 620 - 32
  // leaves 588 for the sections.
  GameObject* sections = Node("Sections", root, {0, 1}, {0, 1}, {16, -16}, {kInner, MenuHeight(kind) - 32});
  auto* layout = sections->AddComponent<engine::VerticalLayoutGroup>();
  layout->SetSpacing(10);
  menu.LayoutParent = sections;
  Transform* s = sections->transform();

  // Header: icon, name, level.
  GameObject* header = Section("Header", s, kInner, 96);
  menu.BuildingIcon = IconAt("BuildingIcon", header->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 92);
  // The width leaves room for the arrows. The headline ends at 16 + 108 + 328 = 452 within the
  // panel, and the arrow block starts at 620 - 12 - 136 = 472.
  menu.Headline =
      TextAt("Headline", header->transform(), {0, 1}, {0, 1}, {108, 0}, {kInner - 260, 52}, "", kTitleFont, kGold);
  TextAt("LevelLabel", header->transform(), {0, 0}, {0, 0}, {108, 4}, {90, 40}, "Level", kSmallFont, kDim);
  menu.Level = TextAt("Level", header->transform(), {0, 0}, {0, 0}, {196, 4}, {120, 40}, "1", kFont);

  GameObject* desc = Section("DescriptionSection", s, kInner, 48);
  menu.Description =
      AddText(Fill("Description", desc->transform()), "", kTinyFont, kDim, engine::TextAnchor::MiddleLeft);

  // What one cycle yields and how long it takes.
  GameObject* production = Section("Production", s, kInner, 60);
  Transform* p = production->transform();
  menu.OutputIcon = IconAt("OutputIcon", p, {0, 0.5f}, {0, 0.5f}, {0, 0}, 52);
  menu.OutputAmount = TextAt("OutputAmount", p, {0, 0.5f}, {0, 0.5f}, {60, 0}, {90, 50}, "0", kFont);
  menu.ProgressBar = Bar("ProgressBar", p, {0, 0.5f}, {0, 0.5f}, {160, 0}, {kInner - 290, 34}, true);
  TextAt("CycleLabel", p, {1, 0.5f}, {1, 0.5f}, {-74, 0}, {60, 40}, "cycle", kTinyFont, kDim,
         engine::TextAnchor::MiddleRight);
  menu.ProductionDurationText = TextAt("ProductionDurationText", p, {1, 0.5f}, {1, 0.5f}, {0, 0}, {66, 40}, "00:00",
                                       kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);

  if (kind == BuildingType::ProductionBugFarm) {
    // A bug farm's cycle belongs to its bugs; its own section shows them.
    menu.ProgressBar->gameObject()->SetActive(false);
    // The field is emptied as well as the object hidden, so Init, SetupRecipe and Update skip the
    // bar through their null checks.
    menu.ProgressBar = nullptr;
  }

  GameObject* over = Section("Overcharge", s, kInner, 36);
  TextAt("OverchargeLabel", over->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {150, 36}, "Overcharge", kTinyFont, kDim);
  menu.OverchargeBar =
      Bar("OverchargeBar", over->transform(), {0, 0.5f}, {0, 0.5f}, {160, 0}, {kInner - 160, 24}, false, kGold);

  if (kind == BuildingType::ProductionTier2) {
    // The recipe: per-cycle inputs and the recipe button.
    GameObject* recipe = Section("Recipe", s, kInner, 56);
    Transform* r = recipe->transform();
    TextAt("NeedsLabel", r, {0, 0.5f}, {0, 0.5f}, {0, 0}, {90, 40}, "Needs", kTinyFont, kDim);
    menu.InputIcon1 = IconAt("InputIcon1", r, {0, 0.5f}, {0, 0.5f}, {90, 0}, 48);
    menu.InputAmount1Text = TextAt("InputAmount1Text", r, {0, 0.5f}, {0, 0.5f}, {142, 0}, {64, 40}, "0", kSmallFont);
    GameObject* second = Node("SecondInput", r, {0, 0.5f}, {0, 0.5f}, {206, 0}, {120, 56});
    menu.InputIcon2 = IconAt("InputIcon2", second->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 48);
    menu.InputAmount2Text =
        TextAt("InputAmount2Text", second->transform(), {0, 0.5f}, {0, 0.5f}, {52, 0}, {64, 40}, "0", kSmallFont);
    // Binding shows the second input only for recipes with two or more inputs. The second storage
    // row joins the same list further down.
    menu.OnlyOnMultiInput.emplace_back(second);
    menu.ChooseRecipeButton = SmallButton("ChooseRecipeButton", r, {1, 0.5f}, {1, 0.5f}, {0, 0}, {210, 52},
                                          "Change recipe", &menu, "OnChooseRecipeButton");

    // Stocks of the two inputs with their fill buttons.
    auto stock = [&](int i) {
      const std::string n = std::to_string(i);
      GameObject* row = Section("Storage" + n, s, kInner, 50);
      Transform* t = row->transform();
      engine::Image* icon = IconAt("StorageResourceIcon" + n, t, {0, 0.5f}, {0, 0.5f}, {0, 0}, 44);
      // The bar ends at 54 + 394 = 448, and the 128 wide button, set against the right edge of
      // 588, starts at 460, which leaves a gap of 12.
      ProgressBarController* bar =
          Bar("StorageProgressBar" + n, t, {0, 0.5f}, {0, 0.5f}, {54, 0}, {kInner - 54 - 140, 34}, false);
      engine::Text* loaded = Label("LoadedAmount" + n, bar->transform(), "0/0", kTinyFont);
      SmallButton("FillButton" + n, t, {1, 0.5f}, {1, 0.5f}, {0, 0}, {128, 48}, "Fill", &menu,
                  i == 1 ? "OnFillButton1" : "OnFillButton2");
      if (i == 1) {
        menu.StorageResourceIcon1 = icon;
        menu.StorageProgressBar1 = bar;
        menu.LoadedAmount1 = loaded;
      } else {
        menu.StorageResourceIcon2 = icon;
        menu.StorageProgressBar2 = bar;
        menu.LoadedAmount2 = loaded;
        menu.OnlyOnMultiInput.emplace_back(row);
      }
    };
    stock(1);
    stock(2);

    // The robot arm: for sale, or its grab ratio once bought.
    GameObject* arm = Section("RobotArm", s, kInner, 60);
    Transform* a = arm->transform();
    GameObject* sale = Fill("RobotArmPriceDisplay", a);
    TextAt("RobotArmLabel", sale->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 40}, "Robot arm", kSmallFont, kDim);
    GameObject* price = Node("RobotArmPrice1", sale->transform(), {0, 0.5f}, {0, 0.5f}, {180, 0}, {170, 52});
    auto* priceDisplay = price->AddComponent<PriceDisplayNew>();
    priceDisplay->Icon = IconAt("Icon", price->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, 44);
    priceDisplay->AmountText =
        TextAt("Amount", price->transform(), {0, 0.5f}, {0, 0.5f}, {52, 0}, {118, 44}, "0", kSmallFont);
    menu.RobotArmPrice1 = priceDisplay;
    GameObject* buy = Node("RobotArmBuyButton", sale->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {180, 52});
    engine::Image* buyPanel = AddImage(buy, kButton);
    auto* buyButton = buy->AddComponent<engine::Button>();
    buyButton->SetTargetGraphic(buyPanel);
    // Handlers are given by name as strings, so the compiler does not notice when a method is
    // renamed and its string is not.
    engine::BindClick(buyButton, &menu, "OnBuyRobotArmButton");
    menu.RobotArmBuyButton = buyButton;
    menu.RobotArmButtonText = Label("RobotArmButtonText", buy->transform(), "Buy arm", kSmallFont, kGold);
    auto* shine = buy->AddComponent<engine::ShineEffect>();
    // The shine starts switched off and is turned on by RobotArmBuyButtonCanAfford once the price
    // is covered.
    shine->SetEnabled(false);
    menu.RobotArmBuyButtonShinyEffect = shine;
    menu.RobotArmPriceDisplay = sale;

    GameObject* owned = Fill("RobotArmBoughtDisplay", a);
    TextAt("RobotArmLabel", owned->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 40}, "Robot arm", kSmallFont, kDim);
    GameObject* sliderGo = Node("RobotArmSlider", owned->transform(), {0, 0.5f}, {0, 0.5f}, {180, 0}, {280, 30});
    AddImage(sliderGo, kTrack);
    GameObject* fillArea = Fill("Fill", sliderGo->transform());
    AddImage(fillArea, kFill, nullptr, false);
    GameObject* handle = Node("Handle", sliderGo->transform(), {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {30, 44});
    AddImage(handle, Color::White(), nullptr, false);
    auto* slider = sliderGo->AddComponent<engine::Slider>();
    slider->SetFillRect(engine::GetRectTransform(fillArea));
    slider->SetHandleRect(engine::GetRectTransform(handle));
    menu.RobotArmSlider = slider;
    menu.RobotArmPercentSliderValue =
        TextAt("RobotArmPercentSliderValue", owned->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 40}, "100 %",
               kSmallFont, Color::White(), engine::TextAnchor::MiddleRight);
    menu.RobotArmBoughtDisplay = owned;
    // The offer and the owned view share the same section, so only one may be visible at a time.
    // The screen starts with the offer, and SetupRecipe or a purchase swaps them.
    owned->SetActive(false);
  }

  if (kind == BuildingType::ProductionHarvester) {
    GameObject* vehicle = Section("Vehicle", s, kInner, 56);
    menu.HarvesterStatusText = TextAt("HarvesterStatusText", vehicle->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0},
                                      {200, 44}, "Idle", kSmallFont);
    GameObject* load = Node("HarvesterLoadBar", vehicle->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0}, {360, 40});
    auto* loadLayout = load->AddComponent<engine::HorizontalLayoutGroup>();
    loadLayout->SetSpacing(8);
    // Six slots of 52 with five gaps of 8 take up 352 of the bar's 360. UpdateHarvesterLoad goes
    // by the slots that exist, so items beyond the sixth are not displayed.
    for (int i = 0; i < 6; ++i) {
      GameObject* slot = Node("Slot" + std::to_string(i), load->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {52, 36});
      AddImage(slot, Color::White(), nullptr, false);
      auto* c = slot->AddComponent<LoadBarSlotController>();
      c->ActiveColor = kFill;
      c->InactiveColor = kTrack;
      c->GemColor = Color{1.0f, 0.45f, 0.8f, 1.0f};
      c->SetActiveStatus(false, false);
    }
    menu.HarvesterLoadBar = load;
  }

  // Upgrade: level, costs, the next milestone and the button.
  if (kind == BuildingType::ProductionBugFarm) {
    // The bugs' rows take the description's room: the menu stays within the window's height.
    desc->SetActive(false);
    // Called between the overcharge and the upgrade section, which is therefore where the farm's
    // own rows appear.
    BuildBugFarmSection(menu, s, kInner);
  }

  GameObject* upgrade = Section("UpgradePanel", s, kInner, 200);
  Transform* u = upgrade->transform();
  AddImage(upgrade, Color{1, 1, 1, 0.05f}, nullptr, false);
  TextAt("UpgradeTitle", u, {0, 1}, {0, 1}, {12, -4}, {200, 40}, "Upgrade", kFont, kGold);
  TextAt("UpgradeLevelLabel", u, {1, 1}, {1, 1}, {-70, -4}, {140, 40}, "Level", kSmallFont, kDim,
         engine::TextAnchor::MiddleRight);
  menu.UpgradeCurrentLevel = TextAt("UpgradeCurrentLevel", u, {1, 1}, {1, 1}, {-12, -4}, {54, 40}, "1", kFont,
                                    Color::White(), engine::TextAnchor::MiddleRight);
  GameObject* costs = Node("UpgradeCosts", u, {0, 1}, {0, 1}, {12, -50}, {kInner - 24, 52});
  auto* costLayout = costs->AddComponent<engine::HorizontalLayoutGroup>();
  costLayout->SetSpacing(10);
  // Three rows of 172 with two gaps of 10 need 536 of the 588 - 24 = 564 available, so a fourth
  // cost would not fit at this width.
  for (int i = 0; i < 3; ++i) {
    menu.UpgradeCosts.emplace_back(CostRow("Cost" + std::to_string(i), costs->transform(), {172, 52}));
  }
  GameObject* milestone = Node("Milestone", u, {0, 1}, {0, 1}, {12, -110}, {kInner - 24, 36});
  TextAt("NextLabel", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {96, 36}, "Next at", kTinyFont, kDim);
  menu.UpgradeNextRewardLevel =
      TextAt("UpgradeNextRewardLevel", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {96, 0}, {50, 36}, "", kSmallFont);
  menu.UpgradeNextRewardType =
      TextAt("UpgradeNextRewardType", milestone->transform(), {0, 0.5f}, {0, 0.5f}, {150, 0}, {300, 36}, "", kTinyFont);
  menu.UpgradeNextRewardOutput = TextAt("UpgradeNextRewardOutput", milestone->transform(), {1, 0.5f}, {1, 0.5f}, {0, 0},
                                        {100, 36}, "", kSmallFont, kFill, engine::TextAnchor::MiddleRight);
  // Shares the bottom of the section with the button: the bar spans 12 to 376, and the button
  // starts at 588 - 12 - 180 = 396.
  menu.UpgradeProgressBar =
      Bar("UpgradeProgressBar", u, {0, 0}, {0, 0}, {12, 22}, {kInner - 24 - 200, 20}, false, kGold);
  menu.UpgradeButton =
      SmallButton("UpgradeButton", u, {1, 0}, {1, 0}, {-12, 8}, {180, 52}, "Upgrade", &menu, "BuyUpgrade");
  menu.UpgradePanel = upgrade;
}

}  // namespace korvel
