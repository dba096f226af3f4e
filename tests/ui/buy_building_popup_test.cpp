// The buy-building popup's states and purchase, and the recipe choice popup.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bases/base_controller.h"
#include "tests/ui/interface_fixture.h"
#include "ui/buy_building_popup.h"
#include "ui/korvel_standard_button.h"
#include "ui/recipe_popup.h"
#include "ui/resource_displays.h"

namespace korvel {
namespace {

// Runs the real popup against planet 1 content that each test may edit in place. A test sets
// definitions, the planet's energy rule and the wallet first, then calls Open, and reads the
// popup's widgets or calls its buy methods directly.
class BuyBuildingPopupTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    // A solar panel for planet 1, as planet 2 sells it: no energy use, 8 provided.
    auto& planet2 = content->Buildings.find("Planet_02")->second;
    const BuildingDefinition solar = planet2.find(BuildingId::SolarPanels)->second;
    content->Buildings.find("Planet_01")->second.insert_or_assign(BuildingId::SolarPanels, solar);
    // The content has to be edited before this load. The numbers are the building limits per type,
    // which is why the count text later reads "0/2" for drillers.
    LoadPlanet01({{BuildingId::IronDriller, 2}, {BuildingId::IronMelter, 1}, {BuildingId::SolarPanels, 2}});
    base = bases["FIRST_BASE"];
    popup = realPopups->BuyBuildingPopup.get();
    StepFrames(2);
  }
  // Returns a reference into the live content, so assigning through it changes what the next Open
  // shows. The id must exist on planet 1, because the lookup result is dereferenced unchecked.
  BuildingDefinition& Def(BuildingId id) { return content->Buildings.find("Planet_01")->second.find(id)->second; }
  // Reaches an absolute amount by applying the difference. With 100 ore held and 19 wanted, it
  // changes the wallet by -81.
  void SetWallet(ResourceType r, int64_t amount) { wallet->ChangeResources(r, amount - wallet->GetResource(r)); }
  void Open(BuildingId id, int index, bool unlocked, BaseController* at = nullptr) {
    realPopups->ShowBuyBuildingController(Def(id), index, unlocked, at != nullptr ? at : base);
  }

  BaseController* base = nullptr;
  BuyBuildingPopupController* popup = nullptr;
};

TEST_F(BuyBuildingPopupTest, StatesOfThePopup) {
  // Some columns count only when their flag is set: neededToUnlock needs lockedShown, the energy
  // text and colour need energyShown, and gemsActive needs gemsShown. Other rows carry
  // placeholders there.
  struct Case {
    const char* name;
    BuildingId id;
    bool unlocked;
    std::function<void()> setUp;
    bool buyActive;
    bool lockedShown;
    std::string neededToUnlock;
    bool energyShown;
    std::string energyText;
    // A pointer to a ColorManager member, resolved against the fixture's colors only when
    // energyShown is true. The rows with nullptr all have that flag false, so it is never
    // dereferenced.
    engine::Color ColorManager::*energyColor;
    bool gemsShown;
    bool gemsActive;
  };
  // Every row starts from 20 iron ore, exactly the price of the first driller, and no gems. The
  // unaffordable row takes away a single ore to hit the boundary.
  const std::vector<Case> cases = {
      {"affordable", BuildingId::IronDriller, true, [] {}, true, false, "", false, "", nullptr, false, false},
      {"unaffordable", BuildingId::IronDriller, true, [this] { SetWallet(ResourceType::IronOre, 19); }, false, false,
       "", false, "", nullptr, false, false},
      {"no cost table", BuildingId::IronDriller, true,
       [this] {
         // Without a cost table there is nothing to pay, so Buy stays active even with an empty
         // ore wallet.
         Def(BuildingId::IronDriller).Costs.reset();
         SetWallet(ResourceType::IronOre, 0);
       },
       true, false, "", false, "", nullptr, false, false},
      {"locked by building", BuildingId::IronMelter, false,
       [this] {
         // The popup shows the required building's display name, "Ore Driller", rather than its
         // id. The next row leaves the melter's definition alone and gets the generic text.
         Def(BuildingId::IronMelter).UnlockType = UnlockType::Building;
         Def(BuildingId::IronMelter).UnlockBuilding = BuildingId::IronDriller;
       },
       false, true, "Ore Driller", false, "", nullptr, false, false},
      {"locked, nothing named", BuildingId::IronMelter, false, [] {}, false, true, "will unlock later", false, "",
       nullptr, false, false},
      {"energy short", BuildingId::IronDriller, true,
       [this] {
         // The energy display appears only when the planet runs on solar panels. Here the ore
         // covers the price, but no panel has been built to supply the 3 energy, so Buy is off and
         // the figure is red.
         planet->EnergyUsage = EnergyUsageType::SolarPanels;
         Def(BuildingId::IronDriller).EnergyUsage = 3;
       },
       false, false, "", true, "3", &ColorManager::WarningRed, false, false},
      {"solar panel with gems", BuildingId::SolarPanels, true,
       [this] {
         planet->EnergyUsage = EnergyUsageType::SolarPanels;
         // 40 gems match the price exactly and must be enough, while the next row's 39 fall one
         // short. In both, the ordinary Buy button is expected to be off and the gem button
         // visible.
         SetWallet(ResourceType::Premium, 40);
       },
       false, false, "", true, "+ 8", &ColorManager::GoodGreen, true, true},
      {"solar panel, gems short", BuildingId::SolarPanels, true,
       [this] {
         planet->EnergyUsage = EnergyUsageType::SolarPanels;
         SetWallet(ResourceType::Premium, 39);
       },
       false, false, "", true, "+ 8", &ColorManager::GoodGreen, true, false},
  };
  // Rows edit these two definitions in place, so copies are kept and written back before each row.
  // The solar panel definition is never edited and needs no copy.
  const BuildingDefinition driller = Def(BuildingId::IronDriller);
  const BuildingDefinition melter = Def(BuildingId::IronMelter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Def(BuildingId::IronDriller) = driller;
    Def(BuildingId::IronMelter) = melter;
    planet->EnergyUsage = EnergyUsageType::None;
    SetWallet(ResourceType::IronOre, 20);
    SetWallet(ResourceType::Premium, 0);
    // Runs after the defaults are restored and before the popup opens, so a row's changes win over
    // the defaults and are in place when the popup reads them.
    c.setUp();
    Open(c.id, 0, c.unlocked);
    ASSERT_EQ(realPopups->GetCurrentPopup(), PopupType::BuyBuilding);
    EXPECT_EQ(popup->Headline->text(), "Buy " + *Def(c.id).Name);
    EXPECT_EQ(popup->BuyButtonBuy->Active(), c.buyActive);
    EXPECT_TRUE(popup->BuyButtonNotNow->Active());
    EXPECT_EQ(popup->LockedContent->activeSelf(), c.lockedShown);
    EXPECT_EQ(popup->UnlockedContent->activeSelf(), !c.lockedShown);
    if (c.lockedShown) {
      EXPECT_EQ(popup->NeededToUnlock->text(), c.neededToUnlock);
    }
    EXPECT_EQ(popup->EnergyDisplay->activeSelf(), c.energyShown);
    if (c.energyShown) {
      EXPECT_EQ(popup->NeededEnergyText->text(), c.energyText);
      EXPECT_EQ(popup->NeededEnergyText->color(), colors->*c.energyColor);
    }
    if (!Def(c.id).Costs) {
      for (const auto& row : popup->BuyCosts) EXPECT_FALSE(row->gameObject()->activeSelf());
    }
    EXPECT_EQ(popup->BuyWithGemsButton->gameObject()->activeSelf(), c.gemsShown);
    if (c.gemsShown) {
      EXPECT_EQ(popup->BuyWithGemsButton->Active(), c.gemsActive);
      EXPECT_EQ(popup->BuyWithGemsPriceText->text(), "40");
      EXPECT_EQ(popup->BuyWithGemsPriceText->color(), c.gemsActive ? colors->KorvelBlueLight : colors->WarningRed);
    }
    // Closes the popup so that the next row's check for an open BuyBuilding popup cannot pass on
    // this one.
    realPopups->CloseAll(false);
  }
}

TEST_F(BuyBuildingPopupTest, ALockedBaseNamesTheBase) {
  BaseController* locked = bases["BASE_01_03"];
  ASSERT_FALSE(locked->isUnlocked());
  Open(BuildingId::IronDriller, 0, false, locked);
  EXPECT_TRUE(popup->LockedContent->activeSelf());
  // When the base itself is locked, the hint names the base, although this driller definition
  // would be affordable elsewhere.
  EXPECT_EQ(popup->NeededToUnlock->text(), "BASE_01_03");
  EXPECT_FALSE(popup->BuyButtonBuy->Active());
}

TEST_F(BuyBuildingPopupTest, PriceRowsAndCountAreThoseOfThePurchaseInThisBase) {
  // A driller in another base does not raise this base's price (drillers price per base).
  Savegame::AddBuilding("BASE_01_03", BuildingId::IronDriller,
                        BaseController::CreateBuildingModelData(Def(BuildingId::IronDriller), 0), true);
  SetWallet(ResourceType::IronOre, 100);
  Open(BuildingId::IronDriller, 0, true);
  const auto costs = base->GetBuildingCosts(BuildingId::IronDriller);
  ASSERT_TRUE(costs);
  EXPECT_EQ(popup->BuyCosts[0]->Resource(), ResourceType::IronOre);
  EXPECT_EQ(popup->BuyCosts[0]->Amount(), costs->begin()->second);
  EXPECT_EQ(popup->BuyCosts[0]->Amount(), 20);
  EXPECT_FALSE(popup->BuyCosts[1]->gameObject()->activeSelf());
  // The driller added to the other base is left out of the count as well as the price. The 2 is
  // the limit given in SetUp.
  EXPECT_EQ(popup->AmountText->text(), "0/2");
  popup->BuyBuilding();
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), 80);  // paid what was shown
}

TEST_F(BuyBuildingPopupTest, BuyClosesMenusAndPopupsFocusesTheCameraAndPlaysTheSound) {
  sounds->BuildingBoughtName = "Bought";
  Open(BuildingId::IronDriller, 1, true);
  // Read after opening, so only a camera focus caused by the purchase itself counts.
  const int focusBefore = ui::CameraLink().focusCount;
  popup->BuyBuilding();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::None);
  EXPECT_EQ(Savegame::GetBuildingCount(BuildingId::IronDriller), 1);
  EXPECT_EQ(ui::CameraLink().focusCount, focusBefore + 1);
  EXPECT_FLOAT_EQ(ui::CameraLink().lastFocus.duration, 0.3f);
  EXPECT_FLOAT_EQ(ui::CameraLink().lastFocus.targetZoom, 30.0f);
  EXPECT_FALSE(ui::CameraLink().lastFocus.stickToIt);
  EXPECT_FALSE(ui::CameraLink().lastFocus.isZoomBackOut);
  const auto clips = PlayedClips();
  // Counts the one clip instead of comparing the whole list, so other interface sounds may play
  // without failing the test.
  EXPECT_EQ(std::count(clips.begin(), clips.end(), "Bought"), 1);
}

TEST_F(BuyBuildingPopupTest, ARefusedBuyKeepsThePopupAndTheButtonsFollowTheWallet) {
  SetWallet(ResourceType::IronOre, 5);
  Open(BuildingId::IronDriller, 0, true);
  EXPECT_FALSE(popup->BuyButtonBuy->Active());
  // Calls the method directly, past the inactive button, so the purchase itself has to refuse: 5
  // ore against a price of 20.
  popup->BuyBuilding();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::BuyBuilding);
  EXPECT_EQ(Savegame::GetBuildingCount(BuildingId::IronDriller), 0);
  // 5 + 15 reaches the price of 20 exactly, and taking one away drops below it again. The popup
  // stays open throughout, so the button must react to the wallet change itself.
  wallet->ChangeResources(ResourceType::IronOre, 15);
  EXPECT_TRUE(popup->BuyButtonBuy->Active());
  wallet->ChangeResources(ResourceType::IronOre, -1);
  EXPECT_FALSE(popup->BuyButtonBuy->Active());
}

TEST_F(BuyBuildingPopupTest, TheEnergyRuleHoldsTheButtonWhenTheWalletCovers) {
  planet->EnergyUsage = EnergyUsageType::SolarPanels;
  Def(BuildingId::IronDriller).EnergyUsage = 3;
  SetWallet(ResourceType::IronOre, 1000);
  Open(BuildingId::IronDriller, 0, true);
  EXPECT_FALSE(popup->BuyButtonBuy->Active());
  // A wallet change makes the button state refresh. A refresh that looked only at the cost would
  // switch Buy on here, since 1001 ore is plenty.
  wallet->ChangeResources(ResourceType::IronOre, 1);
  EXPECT_FALSE(popup->BuyButtonBuy->Active());
  popup->BuyBuilding();
  EXPECT_EQ(Savegame::GetBuildingCount(BuildingId::IronDriller), 0);
}

TEST_F(BuyBuildingPopupTest, SolarPanelBoughtWithGemsPaysTheGemPrice) {
  planet->EnergyUsage = EnergyUsageType::SolarPanels;
  SetWallet(ResourceType::Premium, 50);
  Open(BuildingId::SolarPanels, 0, true);
  popup->BuyBuildingWithGems();
  // 50 gems less the price of 40 leaves 10. The purchase is also recorded as a gem purchase,
  // separately from the normal building count.
  EXPECT_EQ(wallet->GetResource(ResourceType::Premium), 10);
  EXPECT_EQ(Savegame::HowManyBoughtWithGems(BuildingId::SolarPanels), 1);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  Open(BuildingId::IronDriller, 0, true);
  popup->BuyBuildingWithGems();  // only solar panels sell for gems
  EXPECT_EQ(Savegame::GetBuildingCount(BuildingId::IronDriller), 0);
}

// ---- recipe choice ---------------------------------------------------------------------------

class RecipePopupTest : public testing::InterfaceFixture {
 protected:
  // Buys a real melter for the popup to work on, with far more ore than needed so the price cannot
  // get in the way. The ASSERT stops the setup before a null melter is used.
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01({{BuildingId::IronMelter, 1}});
    wallet->ChangeResources(ResourceType::IronOre, 10000);
    melter = bases["FIRST_BASE"]->BuyNewBuilding(BuildingId::IronMelter, 0, false).value;
    ASSERT_NE(melter, nullptr);
    melter->gameObject()->AddComponent<ClickableBuilding>()->buildingModel = melter;
    popup = realPopups->RecipePopup.get();
    StepFrames(2);
  }
  BuildingModel* melter = nullptr;
  ChooseRecipePopupController* popup = nullptr;
};

TEST_F(RecipePopupTest, OneCardPerRecipeWithTheRunningOneHighlighted) {
  realPopups->ShowRecipePopup(melter);
  const auto recipes = content->GetRecipesForBuilding(BuildingId::IronMelter);
  // At least two recipes are needed, or the check for a single highlight would prove nothing.
  ASSERT_GE(recipes.size(), 2u);
  ASSERT_EQ(popup->entries().size(), recipes.size());
  // OreToSteelBar is the recipe a newly bought melter runs, so its card is the one expected to be
  // highlighted. It turns 4 iron ore into 1 output in 8 seconds.
  const ChoosableRecipeController* first = popup->entries().at(RecipeId::OreToSteelBar).get();
  EXPECT_TRUE(first->selected());
  EXPECT_EQ(first->InputIcon1->spritePath(), "ResIcons/IronOre");
  EXPECT_EQ(first->InputAmountText1->text(), "4");
  EXPECT_EQ(first->OutputAmountText->text(), "1");
  EXPECT_EQ(first->DurationText->text(), "00:00:08");
  int highlighted = 0;
  for (const auto& [id, card] : popup->entries()) {
    highlighted += card->selected() ? 1 : 0;
    // A script picks a card by its recipe's name.
    EXPECT_EQ(card->gameObject()->name(), engine::EnumName(id));
  }
  EXPECT_EQ(highlighted, 1);
  // Opening again rebuilds the cards from nothing.
  realPopups->ShowRecipePopup(melter);
  Step();
  // Cards left over from the first opening would still sit under EntryParent and double the count,
  // for example 4 instead of 2.
  EXPECT_EQ(popup->EntryParent->GetComponentsInChildren<ChoosableRecipeController>(true).size(), recipes.size());
}

TEST_F(RecipePopupTest, CloseCommitsTheHighlightAndReopensTheMenuEscapeKeepsTheRecipe) {
  realPopups->ShowRecipePopup(melter);
  const RecipeId other = content->GetRecipesForBuilding(BuildingId::IronMelter)[1]->ID;
  // Selecting a card only moves the highlight. The melter's ActiveRecipe is written by
  // OnCloseButton, so closing by another route drops the choice.
  popup->entries().at(other)->OnSelect();
  EXPECT_TRUE(popup->entries().at(other)->selected());
  EXPECT_FALSE(popup->entries().at(RecipeId::OreToSteelBar)->selected());
  realPopups->CloseAll(false);  // not the close button: nothing changes
  EXPECT_EQ(melter->Data()->ActiveRecipe, RecipeId::OreToSteelBar);

  realPopups->ShowRecipePopup(melter);
  popup->entries().at(other)->OnSelect();
  popup->OnCloseButton();
  EXPECT_EQ(melter->Data()->ActiveRecipe, other);
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::None);
  // The close button also leads back to the building's menu, which must already show the recipe
  // just committed.
  EXPECT_EQ(realMenus->GetActiveMenu(), MenuType::BuildingT2Menu);
  EXPECT_EQ(realMenus->BuildingHudMenuT2->activeRecipe()->ID, other);
}

// Halves go to the even second: 90.5 becomes 90, or 1:30, and 91.5 becomes 92, or 1:32. Rounding
// halves up would give 1:31 for the first, and truncating would give 1:31 for the second.
TEST_F(RecipePopupTest, CardDurationRoundsHalfToEven) {
  engine::GameObject* go = engine::CreateUiObject("Card", interface_->transform());
  auto* card = go->AddComponent<ChoosableRecipeController>();
  card->DurationText = engine::CreateUiObject("Duration", go->transform())->AddComponent<engine::Text>();
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{90.5f, "00:01:30"}, {91.5f, "00:01:32"}, {8.0f, "00:00:08"}};
  for (const auto& c : cases) {
    ProductionRecipeDefinition r;
    r.ProductionDuration = c.seconds;
    // The null last argument makes the card display-only, with no one to tell of a selection. Only
    // DurationText is assigned, so Init has to cope with the card's other widgets being unset.
    card->Init(r, false, nullptr);
    EXPECT_EQ(card->DurationText->text(), c.text) << c.seconds;
  }
  card->OnSelect();  // display-only: nothing to tell
}

}  // namespace
}  // namespace korvel
