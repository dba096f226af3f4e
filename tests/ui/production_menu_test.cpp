// The production building menu for each kind of producing building, its upgrade section and the
// shared milestone texts, the speed-up button's steps and feedback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bases/base_controller.h"
#include "buildings/production_building_tier2_controller.h"
#include "engine/core/time.h"
#include "tests/ui/interface_fixture.h"
#include "ui/korvel_standard_button.h"
#include "ui/production_building_menu.h"
#include "ui/progress_bar.h"
#include "ui/resource_displays.h"
#include "ui/speed_up_button.h"
#include "ui/upgrade_panel.h"

namespace korvel {
namespace {

// Opens the production building menus on the real interface and compares what they show with the
// building model, the wallet and the shared milestone function. SetUp loads a planet with a fixed
// set of buildings and fills the wallet; the cases buy a building through the base, open its menu
// where one is under test, and read texts, icons, bars and buttons. Values written straight into
// the model need a stepped frame before the menu shows them. The speed-up cases use the one speed
// button the menus share. Some cases freeze the global time scale, which TearDown sets back to 1.
class ProductionMenuTest : public testing::InterfaceFixture {
 protected:
  // The time scale is static and outlives the fixture, so a case that ends before its own reset
  // would leave the next one with a frozen clock.
  void TearDown() override {
    engine::Time::SetTimeScale(1.0f);
    InterfaceFixture::TearDown();
  }
  // The base fixture has to run first, because the planet load, the bases and the wallet used here
  // come from it. Three drillers match the indices 0 to 2 the arrow test buys; the other kinds are
  // bought at index 0.
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01({{BuildingId::IronDriller, 3},
                  {BuildingId::IronMelter, 1},
                  {BuildingId::Factory, 1},
                  {BuildingId::HarvesterStation, 1},
                  {BuildingId::DroneHangar, 1}});
    base = bases["FIRST_BASE"];
    // A million of each resource keeps prices from deciding a result. A case that needs an empty
    // balance drains it itself.
    for (ResourceType r : {ResourceType::IronOre, ResourceType::SteelBar, ResourceType::MachinePart,
                           ResourceType::Sulfur, ResourceType::Oil}) {
      wallet->ChangeResources(r, 1'000'000);
    }
    StepFrames(2);
  }

  // Buys a building and returns its model. A failed purchase is recorded with EXPECT and null is
  // returned, as ASSERT cannot be used in a function that returns a value.
  BuildingModel* Buy(BuildingId id, int index) {
    BuildingModel* m = base->BuyNewBuilding(id, index, false).value;
    EXPECT_NE(m, nullptr) << engine::EnumName(id);
    // Added when the purchase brought no such component, so a building does not end up with two,
    // and linked to its model by hand.
    if (m != nullptr && m->GetComponent<ClickableBuilding>() == nullptr) {
      m->gameObject()->AddComponent<ClickableBuilding>()->buildingModel = m;
    }
    return m;
  }
  // Opens the menu and steps one frame, so callers read it after its first update. The building's
  // type picks the menu object, with tier 1 as the fallback. Two buildings of one type get the
  // same object bound anew: a factory and a melter both return BuildingHudMenuT2.
  ProductionBuildingMenu* Open(BuildingModel* m) {
    realMenus->OpenBuildingHudMenu(m);
    Step();
    switch (m->ContentDefinition()->Type) {
      case BuildingType::ProductionTier2:
        return realMenus->BuildingHudMenuT2.get();
      case BuildingType::ProductionHarvester:
        return realMenus->HarvesterStationMenu.get();
      default:
        return realMenus->BuildingHudMenuT1.get();
    }
  }
  // An unset text reference yields "<absent>", which fails the comparison with a readable message
  // instead of dereferencing null.
  static std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->text() : "<absent>"; }
  SpeedUpButtonController* Speed() { return realMenus->SpeedButton->GetComponent<SpeedUpButtonController>(); }

  BaseController* base = nullptr;
};

TEST_F(ProductionMenuTest, Tier1MenuShowsYieldCycleUpgradeAndFollowsTheTimer) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  ProductionBuildingMenu* menu = Open(driller);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT1Menu);
  EXPECT_EQ(TextOf(menu->Headline), "Ore Driller");
  EXPECT_EQ(TextOf(menu->Level), "1");
  EXPECT_EQ(TextOf(menu->OutputAmount), "2");
  EXPECT_EQ(menu->OutputIcon->spritePath(), "ResIcons/IronOre");
  // The text and the bar's maximum below describe the same cycle of 4 seconds.
  EXPECT_EQ(TextOf(menu->ProductionDurationText), "00:04");
  EXPECT_EQ(menu->ProgressBar->MaxValue(), 4);
  EXPECT_TRUE(menu->ProgressBar->CountBackwards);
  EXPECT_FALSE(menu->ChooseRecipeButton);  // the tier-1 layout has no recipe choice
  EXPECT_NE(menu->BuildingIcon->spritePath(), "");

  // Upgrade section: the costs the purchase pays, level 1 towards the milestone at 5.
  StepFrames(2);  // the sections come back once the layout measured them
  EXPECT_TRUE(menu->UpgradePanel->activeSelf());
  // The expected price comes from the base rather than a literal, so the test holds when the
  // balancing data changes. It must be non-empty because its first entry is dereferenced below.
  const auto costs = base->GetUpgradeCosts(driller);
  ASSERT_TRUE(costs && !costs->empty());
  EXPECT_EQ(menu->UpgradeCosts[0]->Resource(), ResourceType::IronOre);
  EXPECT_EQ(menu->UpgradeCosts[0]->Amount(), costs->begin()->second);
  // The driller's upgrade costs one resource, so the second cost display is switched off.
  EXPECT_FALSE(menu->UpgradeCosts[1]->gameObject()->activeSelf());
  EXPECT_EQ(TextOf(menu->UpgradeCurrentLevel), "1");
  EXPECT_EQ(TextOf(menu->UpgradeNextRewardLevel), "5");
  // Level 1 on the way from 0 to 5 is 1 / 5 = 0.2.
  EXPECT_FLOAT_EQ(menu->UpgradeProgressBar->FillAmount(), 0.2f);
  EXPECT_TRUE(menu->UpgradeButton->Active());

  // A timer of 1 in a 4 second cycle should fill 1 / 4 = 0.25. The tolerance of 0.02 allows 0.08
  // seconds of drift, enough for the stepped frame.
  driller->Data()->ProductionT1->ProductionTimer = 1.0f;
  Step();
  // The cycle timer moved on by one frame before the menu read it.
  EXPECT_NEAR(menu->ProgressBar->FillAmount(), 0.25f, 0.02f);
  EXPECT_FALSE(menu->CycleButtons->activeSelf());  // one driller: no arrows
}

TEST_F(ProductionMenuTest, UpgradeButtonFollowsTheWalletAndABuyRewritesTheSection) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  // Adding the negative balance brings the ore to exactly 0, whatever the driller cost before.
  wallet->ChangeResources(ResourceType::IronOre, -wallet->GetResource(ResourceType::IronOre));
  ProductionBuildingMenu* menu = Open(driller);
  EXPECT_FALSE(menu->UpgradeButton->Active());
  // No frame passes between this change and the check, so the button has to react to the wallet
  // change itself and not to the menu's next update.
  wallet->ChangeResources(ResourceType::IronOre, 1000);
  EXPECT_TRUE(menu->UpgradeButton->Active());
  const int64_t before = wallet->GetResource(ResourceType::IronOre);
  // Read before the purchase, because afterwards the same call returns the price of the following
  // level, which the last check relies on.
  const int64_t price = base->GetUpgradeCosts(driller)->begin()->second;
  menu->BuyUpgrade();
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), before - price);
  EXPECT_EQ(TextOf(menu->Level), "2");
  EXPECT_EQ(TextOf(menu->UpgradeCurrentLevel), "2");
  EXPECT_EQ(menu->UpgradeCosts[0]->Amount(), base->GetUpgradeCosts(driller)->begin()->second);
}

TEST_F(ProductionMenuTest, Tier2MenuSwapsSlotsForTwoInputsAndFillsFromTheWallet) {
  // Attached before the factory is opened and filled, because the end of this test asks this
  // controller whether the building works.
  for (const auto& ref : base->Factories) ref->gameObject()->AddComponent<ProductionBuildingTier2Controller>();
  BuildingModel* factory = Buy(BuildingId::Factory, 0);
  ProductionBuildingMenu* menu = Open(factory);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT2Menu);
  // The recipe is dereferenced next, so a missing one has to end the test here.
  ASSERT_NE(menu->activeRecipe(), nullptr);
  EXPECT_EQ(menu->activeRecipe()->ID, RecipeId::SulfurOilToKerosene);
  // First input (sulfur) in slot 2, second (oil) in slot 1; storage 1 and fill 1 belong to sulfur.
  EXPECT_EQ(menu->InputIcon2->spritePath(), "ResIcons/Sulfur");
  EXPECT_EQ(menu->InputIcon1->spritePath(), "ResIcons/Oil");
  EXPECT_EQ(menu->StorageResourceIcon1->spritePath(), "ResIcons/Sulfur");
  EXPECT_EQ(menu->StorageResourceIcon2->spritePath(), "ResIcons/Oil");
  EXPECT_TRUE(menu->ChooseRecipeButton->gameObject()->activeSelf());
  StepFrames(3);  // the layout rebuild shows the sections again
  for (const auto& o : menu->OnlyOnMultiInput) EXPECT_TRUE(o->activeSelf());

  // The capacity comes from the research object, and the same number is expected in the building,
  // in the wallet's loss and in the text. The factory starts empty, so one press moves a full
  // storage.
  const int64_t capacity = research->GetStorageSize(BuildingId::Factory);
  const int64_t sulfurBefore = wallet->GetResource(ResourceType::Sulfur);
  menu->OnFillButton1();
  EXPECT_EQ(static_cast<int64_t>(factory->GetT2LoadedResourceAmount(ResourceType::Sulfur)), capacity);
  EXPECT_EQ(wallet->GetResource(ResourceType::Sulfur), sulfurBefore - capacity);
  EXPECT_EQ(PlayedClips().back(), "FillBuildingStorage");
  menu->OnFillButton1();  // full: nothing moves
  EXPECT_EQ(wallet->GetResource(ResourceType::Sulfur), sulfurBefore - capacity);
  // The transfer happens inside the press, but the text and bar colours are read after a frame has
  // refreshed them.
  Step();
  EXPECT_EQ(TextOf(menu->LoadedAmount1), std::to_string(capacity) + "/" + std::to_string(capacity));
  EXPECT_EQ(menu->StorageProgressBar1->FillerBar->color(), colors->GoodGreen);
  EXPECT_EQ(menu->StorageProgressBar2->FillerBar->color(), colors->WarningRed);  // no oil loaded
  EXPECT_EQ(menu->LoadedAmount2->color(), colors->WarningRed);

  // Filling goes through the building's own loader: with both inputs in, it starts working.
  auto* production = factory->GetComponent<ProductionBuildingTier2Controller>();
  ASSERT_NE(production, nullptr);
  // Sulfur alone is not enough for a recipe with two inputs; the oil loaded next lets the work
  // begin within one frame.
  EXPECT_FALSE(production->IsWorking());
  menu->OnFillButton2();
  Step();
  EXPECT_TRUE(production->IsWorking());
}

// The factory is shown first so that the shared menu is laid out for two inputs. The melter needs
// one, and this change of count triggers the rebuild.
TEST_F(ProductionMenuTest, Tier2OneInputHidesTheSecondSlotAndRebuildsTheLayoutWhenTheCountChanges) {
  BuildingModel* factory = Buy(BuildingId::Factory, 0);
  BuildingModel* melter = Buy(BuildingId::IronMelter, 0);
  Open(factory);
  StepFrames(3);
  // The menu is closed and given 0.2 seconds before it opens for the next building.
  realMenus->CloseAll(false);
  StepSeconds(0.2);
  ProductionBuildingMenu* menu = Open(melter);
  EXPECT_EQ(menu->InputIcon1->spritePath(), "ResIcons/IronOre");
  EXPECT_EQ(TextOf(menu->InputAmount1Text), "4");
  for (const auto& o : menu->OnlyOnMultiInput) EXPECT_FALSE(o->activeSelf());
  // The single frame stepped inside Open is not enough to finish the rebuild; the two frames below
  // complete it.
  EXPECT_TRUE(menu->layoutRebuildPending());
  EXPECT_FALSE(menu->UpgradePanel->activeSelf());  // hidden while the layout measures anew
  StepFrames(2);
  EXPECT_FALSE(menu->layoutRebuildPending());
  EXPECT_TRUE(menu->UpgradePanel->activeSelf());
  // A section the binding hid stays hidden after the rebuild.
  for (const auto& o : menu->OnlyOnMultiInput) EXPECT_FALSE(o->activeSelf());
}

// The value 0.625 is 62.5 percent and goes down to 62, while 0.375 is 37.5 percent and goes up to
// 38, the even neighbour each time. Both are exact in binary, so they are true ties; rounding
// halves up would give 63 for the first.
TEST_F(ProductionMenuTest, RobotArmSliderShowsPercentRoundedHalfToEven) {
  BuildingModel* melter = Buy(BuildingId::IronMelter, 0);
  ProductionBuildingMenu* menu = Open(melter);
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.7f, "70 %"}, {0.625f, "62 %"}, {0.375f, "38 %"}, {1.0f, "100 %"}};
  for (const auto& c : cases) {
    // The text and the model's ratio are checked without a frame in between, so the slider's
    // change has to reach both at once. No arm has been bought here, and the ratio is stored all
    // the same.
    menu->RobotArmSlider->SetValue(c.value);
    EXPECT_EQ(TextOf(menu->RobotArmPercentSliderValue), c.text) << c.value;
    EXPECT_FLOAT_EQ(melter->Data()->ProductionT2->RobotArmRatio, c.value);
  }
}

// The price and the bought display exclude each other. The purchase has to swap them within the
// call, since no frame is stepped before the checks.
TEST_F(ProductionMenuTest, RobotArmIsForSaleUntilBoughtThenShowsTheSlider) {
  BuildingModel* melter = Buy(BuildingId::IronMelter, 0);
  ProductionBuildingMenu* menu = Open(melter);
  ASSERT_TRUE(menu->RobotArmPriceDisplay->activeSelf());
  EXPECT_FALSE(menu->RobotArmBoughtDisplay->activeSelf());
  EXPECT_TRUE(menu->RobotArmBuyButton->IsInteractable());  // the first arm of the planet is free
  menu->OnBuyRobotArmButton();
  ASSERT_TRUE(melter->Data()->ProductionT2->RobotArmBought);
  EXPECT_FALSE(menu->RobotArmPriceDisplay->activeSelf());
  EXPECT_TRUE(menu->RobotArmBoughtDisplay->activeSelf());
  EXPECT_EQ(TextOf(menu->RobotArmPercentSliderValue), "70 %");  // first arm of the game on planet 1
}

TEST_F(ProductionMenuTest, HarvesterStatusFollowsTheVehicle) {
  BuildingModel* harvester = Buy(BuildingId::HarvesterStation, 0);
  ProductionBuildingMenu* menu = Open(harvester);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::HarvesterStationMenu);
  // A reference into the model's own data, so that the writes below are what the menu reads on its
  // next frame.
  HarvesterStationData& station = *harvester->Data()->HarvesterStation;
  // The order matters: Idle has no text of its own and keeps the previous one, so it must follow
  // DroppingOff to show "Unloading". The last step proves that the text moves on again after Idle.
  const struct {
    HarvesterState state;
    const char* text;
  } steps[] = {{HarvesterState::DrivingToHarvest, "Driving"},
               {HarvesterState::Harvesting, "Harvesting"},
               {HarvesterState::DroppingOff, "Unloading"},
               {HarvesterState::Idle, "Unloading"},  // idle keeps the last activity
               {HarvesterState::DrivingToDropOff, "Driving"}};
  for (const auto& s : steps) {
    station.State = s.state;
    Step();
    EXPECT_EQ(TextOf(menu->HarvesterStatusText), s.text) << static_cast<int>(s.state);
  }
  // One ordinary resource and one Premium cover the active and the gem colour. The third slot
  // stays empty for the inactive colour, which is why at least three slots are required.
  station.Load = {ResourceType::BlueCrystal, ResourceType::Premium};
  Step();
  auto slots = menu->HarvesterLoadBar->GetComponentsInChildren<LoadBarSlotController>(true);
  ASSERT_GE(slots.size(), 3u);
  const auto* first = slots[0]->GetComponent<engine::Image>();
  const auto* second = slots[1]->GetComponent<engine::Image>();
  const auto* third = slots[2]->GetComponent<engine::Image>();
  EXPECT_EQ(first->color(), slots[0]->ActiveColor);
  EXPECT_EQ(second->color(), slots[1]->GemColor);
  EXPECT_EQ(third->color(), slots[2]->InactiveColor);
}

// Three drillers have the indices 0 to 2. Next from 2 wraps to 0, previous from 0 wraps to 2, and
// a further previous goes to 1 without wrapping. The menu object stays the same and is bound to
// another model.
TEST_F(ProductionMenuTest, CycleArrowsWrapAroundTheBuildingsOfTheKind) {
  BuildingModel* d0 = Buy(BuildingId::IronDriller, 0);
  BuildingModel* d1 = Buy(BuildingId::IronDriller, 1);
  BuildingModel* d2 = Buy(BuildingId::IronDriller, 2);
  ProductionBuildingMenu* menu = Open(d2);
  ASSERT_EQ(menu->cyclingList().size(), 3u);
  EXPECT_TRUE(menu->CycleButtons->activeSelf());
  EXPECT_EQ(menu->thisBuildingsListIndex(), 2);
  menu->OnCycleNext();  // after the last comes the first
  // The switch is given 0.3 seconds to finish before the active building is read.
  StepSeconds(0.3);
  EXPECT_EQ(realMenus->GetActiveBuilding(), d0);
  EXPECT_EQ(menu->model(), d0);
  menu->OnCyclePrevious();  // before the first comes the last
  StepSeconds(0.3);
  EXPECT_EQ(realMenus->GetActiveBuilding(), d2);
  menu->OnCyclePrevious();
  StepSeconds(0.3);
  EXPECT_EQ(realMenus->GetActiveBuilding(), d1);
}

TEST_F(ProductionMenuTest, OverchargeBarTurnsPinkFromHalfway) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  ProductionBuildingMenu* menu = Open(driller);
  // A speed of 4.9 is expected as a fill of 0.49, so a full bar stands for 10 and the colour
  // changes at 5.
  driller->additionalProductionSpeed = 4.9f;
  engine::Time::SetTimeScale(0.0f);  // hold the drain still while reading
  Step();
  EXPECT_NEAR(menu->OverchargeBar->FillAmount(), 0.49f, 1e-4f);
  EXPECT_EQ(menu->OverchargeBar->FillerBar->color(), colors->OverchargeFuelBar);
  // Exactly half must already be pink. With the clock running, the drain of one frame would take
  // the value below the limit before the menu read it.
  driller->additionalProductionSpeed = 5.0f;
  Step();
  EXPECT_EQ(menu->OverchargeBar->FillerBar->color(), colors->GemPink);
  engine::Time::SetTimeScale(1.0f);
}

// ---- the milestone texts both screens share ----------------------------------------------------

TEST_F(ProductionMenuTest, MilestoneAtFirstMiddleAndLastLevel) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  const UpgradeRewardDefinition* up = content->GetUpgrade(BuildingId::IronDriller);
  ASSERT_NE(up, nullptr);
  // The highest milestone is read from the content, so the last two cases follow the data when
  // levels are added.
  const int top = up->LevelRanges->back();
  // Level 7 lies between 5 and 10, so the fill is (7 - 5) / (10 - 5) = 0.4 and the bar's maximum
  // is 5. At the top level and 50 levels above it the result is the same: milestone reached, full
  // bar, maximum 0.
  const struct {
    int level;
    int last, next;
    bool top;
    float fill;
  } cases[] = {
      {1, 0, 5, false, 0.2f}, {7, 5, 10, false, 0.4f}, {top, top, top, true, 1.0f}, {top + 50, top, top, true, 1.0f}};
  for (const auto& c : cases) {
    const ui::MilestoneView v = ui::DescribeMilestone(*up, c.level, driller);
    EXPECT_EQ(v.topReached, c.top) << c.level;
    EXPECT_FLOAT_EQ(v.barFill, c.fill) << c.level;
    if (c.top) {
      EXPECT_EQ(v.nextLevelText, std::to_string(top));
      EXPECT_EQ(v.rewardTypeText, ui::kAllMilestonesReached);
      EXPECT_EQ(v.barMax, 0);
    } else {
      EXPECT_EQ(v.last, c.last);
      EXPECT_EQ(v.nextLevelText, std::to_string(c.next));
      EXPECT_EQ(v.barMax, c.next - c.last);
      // Searching backwards from position 0 can match only at the start, so this tests for the
      // prefix "+ " and leaves the amount open.
      EXPECT_EQ(v.rewardGainText.rfind("+ ", 0), 0u);
    }
  }
  // No milestones at all: reached, never a division by an empty range.
  UpgradeRewardDefinition empty;
  // The list is present but has no entries, which is a different state from a list that was never
  // set.
  empty.LevelRanges = std::vector<int>{};
  const ui::MilestoneView v = ui::DescribeMilestone(empty, 3, driller);
  EXPECT_TRUE(v.topReached);
  EXPECT_FLOAT_EQ(v.barFill, 1.0f);
}

// The unrounded gain here is a tenth of the milestone level: 5 gives 0.5, 15 gives 1.5 and 25
// gives 2.5. These ties tell rounding to even from rounding up, which would give 1, 2 and 3.
TEST_F(ProductionMenuTest, ResourceValueRewardWithoutARecipeRoundsHalfToEven) {
  BuildingModel* hangar = Buy(BuildingId::DroneHangar, 0);
  const struct {
    int milestone;
    const char* gain;
  } cases[] = {{5, "+ 0"}, {15, "+ 2"}, {25, "+ 2"}};  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
  for (const auto& c : cases) {
    UpgradeRewardDefinition up;
    up.LevelRanges = std::vector<int>{c.milestone};
    up.Effects = std::vector<ResearchEffectType>{ResearchEffectType::ResourceValue};
    up.EffectValues = std::vector<float>{10.0f};
    EXPECT_EQ(ui::DescribeMilestone(up, 1, hangar).rewardGainText, c.gain) << c.milestone;
  }
}

// The two screens are compared with each other and not with fixed strings, so a change to the
// shared reward text passes while a difference between them fails.
TEST_F(ProductionMenuTest, UpgradePanelAndProductionMenuAgreeOnTheNextReward) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  ProductionBuildingMenu* menu = Open(driller);
  engine::GameObject* go = engine::CreateUiObject("Panel", interface_->transform());
  auto* panel = go->AddComponent<UpgradePanelUpdater>();
  // Creates the four texts this test is concerned with and assigns each to its field on the panel
  // by name.
  for (const char* n : {"Level", "NextLevel", "NextType", "NextOutput"}) {
    engine::Text* t = engine::CreateUiObject(n, go->transform())->AddComponent<engine::Text>();
    if (std::string(n) == "Level") panel->UpgradeCurrentLevel = t;
    if (std::string(n) == "NextLevel") panel->UpgradeNextRewardLevel = t;
    if (std::string(n) == "NextType") panel->UpgradeNextRewardType = t;
    if (std::string(n) == "NextOutput") panel->UpgradeNextRewardOutput = t;
  }
  // Must come after the fields are assigned, because binding the model writes the texts and no
  // frame is stepped before they are read.
  panel->SetBuildingModel(driller);
  EXPECT_EQ(panel->UpgradeNextRewardOutput->text(), menu->UpgradeNextRewardOutput->text());
  EXPECT_EQ(panel->UpgradeNextRewardLevel->text(), menu->UpgradeNextRewardLevel->text());
  EXPECT_EQ(panel->UpgradeCurrentLevel->text(), "1");
}

// ---- speed-up button -----------------------------------------------------------------------------

TEST_F(ProductionMenuTest, SpeedButtonStepsOncePerPressWithTapSoundsInTurnAndAGlow) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  Open(driller);
  SpeedUpButtonController* speed = Speed();
  // The common prefix lets the filter below pick the tap sounds out of the other clips that were
  // played.
  speed->TapSounds = {"TapA", "TapB", "TapC"};
  Step();
  ASSERT_TRUE(speed->IsActive);
  // The resting glow, taken before the first press. It is the base for the rise and the floor for
  // the fade.
  const float glow0 = speed->BackgroundAlpha;
  engine::Time::SetTimeScale(0.0f);  // no drain, no fade: each press is one step
  // Five presses over three sounds wrap around once, giving A, B, C, A, B. With the clock stopped,
  // the speed is exactly five increments.
  for (int i = 0; i < 5; ++i) realMenus->OnSpeedButtonDown();
  EXPECT_FLOAT_EQ(driller->additionalProductionSpeed, 5 * BuildingModel::productionSpeedIncrease);
  std::vector<std::string> taps;
  for (const auto& c : PlayedClips()) {
    if (c.rfind("Tap", 0) == 0) taps.push_back(c);
  }
  EXPECT_EQ(taps, (std::vector<std::string>{"TapA", "TapB", "TapC", "TapA", "TapB"}));
  // A press adds 0.2 to the glow, and the sum is capped at 1.
  EXPECT_FLOAT_EQ(speed->BackgroundAlpha, std::min(1.0f, glow0 + 5 * 0.2f));
  EXPECT_TRUE(speed->ButtonAudio->isPlaying());
  Step();
  EXPECT_NEAR(speed->ButtonAudio->pitch(), 1.0f + 2.0f * driller->GetOverchargeRate(), 1e-5f);
  engine::Time::SetTimeScale(1.0f);
  // The fade needs a running clock: 0.1 seconds take off 0.15, a rate of 1.5 per second, and it
  // stops at the resting glow.
  const float before = speed->BackgroundAlpha;
  Step(0.1f);
  EXPECT_NEAR(speed->BackgroundAlpha, std::max(glow0, before - 0.15f), 1e-4f);
}

TEST_F(ProductionMenuTest, SpeedButtonIsUsableAgainWhenTheNextMenuBindsIt) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  Open(driller);
  // The same button object is checked before the close, after it and after reopening, so its state
  // has to be restored by the binding.
  engine::Button* button = realMenus->SpeedButton->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->enabled());
  realMenus->CloseAll(false);
  EXPECT_FALSE(button->enabled());  // unbound: greyed and off
  StepSeconds(0.2);
  Open(driller);
  EXPECT_TRUE(button->enabled());
  EXPECT_TRUE(button->Press());
  EXPECT_GT(driller->additionalProductionSpeed, 0.0f);
}

TEST_F(ProductionMenuTest, SpeedButtonOnAnIdleTier2NeedsOneCycleOfInputs) {
  BuildingModel* melter = Buy(BuildingId::IronMelter, 0);
  Open(melter);
  Step();
  SpeedUpButtonController* speed = Speed();
  EXPECT_FALSE(speed->IsActive);
  // The handler is called directly while the button is inactive, so the refusal has to come from
  // the code behind it.
  realMenus->OnSpeedButtonDown();
  EXPECT_FLOAT_EQ(melter->additionalProductionSpeed, 0.0f);
  // Four ore is the melter's input for one cycle. It is written into the storage directly, without
  // touching the wallet.
  melter->Data()->ProductionT2->LoadedAmount.insert_or_assign(ResourceType::IronOre, 4);
  Step();
  EXPECT_TRUE(speed->IsActive);
  realMenus->OnSpeedButtonDown();
  EXPECT_GT(melter->additionalProductionSpeed, 0.0f);
}

TEST_F(ProductionMenuTest, SpeedButtonHumStopsWhenTheOverchargeDrainsAndTheSequenceRestarts) {
  BuildingModel* driller = Buy(BuildingId::IronDriller, 0);
  Open(driller);
  SpeedUpButtonController* speed = Speed();
  speed->TapSounds = {"TapA", "TapB"};
  Step();
  realMenus->OnSpeedButtonDown();
  Step();
  // The index names the next sound: after one press it is 1, and the drained overcharge sets it
  // back to 0.
  EXPECT_EQ(speed->TapSoundIndex, 1);
  EXPECT_TRUE(speed->ButtonAudio->isPlaying());
  // Five seconds remove up to 3.0, more than the single press added, so the speed ends at 0.
  StepSeconds(5.0);  // drains at 0.6 per second
  EXPECT_FLOAT_EQ(driller->additionalProductionSpeed, 0.0f);
  EXPECT_FALSE(speed->ButtonAudio->isPlaying());
  EXPECT_EQ(speed->TapSoundIndex, 0);
  EXPECT_EQ(speed->BackgroundIcon->color(), engine::Color(1, 1, 1, 0.6f));
  // At the maximum the overcharge rate is 1, so the pitch is 1 + 2 * 1 = 3. The clock is stopped
  // to keep the drain from lowering it first.
  driller->additionalProductionSpeed = BuildingModel::productionSpeedMax;
  engine::Time::SetTimeScale(0.0f);
  Step();
  EXPECT_FLOAT_EQ(speed->ButtonAudio->pitch(), 3.0f);
  engine::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace korvel
