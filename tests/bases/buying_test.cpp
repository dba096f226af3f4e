// Buying buildings: refusals before payment, the price level, gem purchases of solar panels, the
// first production building, and what plots show against what a purchase pays.
#include <gtest/gtest.h>

#include "buying_test_support.h"

namespace korvel {
namespace {

class BuyingTest : public testing::BuyingFixture {};

TEST_F(BuyingTest, APurchaseIsRefusedBeforePaymentWhenAnyCheckFails) {
  BuildPlanet("Planet_02", {{"BASE_02_01",
                             0,
                             {{BuildingId::IronDriller, 2}, {BuildingId::IronMelter, 1}, {BuildingId::SolarPanels, 1}},
                             {0, 0},
                             {100, 100}},
                            {"BASE_02_02", 1, {{BuildingId::IronDriller, 1}}, {200, 0}, {300, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  ASSERT_TRUE(b->isUnlocked());
  ASSERT_FALSE(bases["BASE_02_02"]->isUnlocked());
  Give(ResourceType::Aluminium, 1'000'000'000);
  Give(ResourceType::Lithium, 1'000'000'000);
  Give(ResourceType::BlueCrystal, 1'000'000'000);
  Give(ResourceType::MachinePart, 1'000'000'000);
  Give(ResourceType::Premium, 1'000'000);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false), nullptr);

  struct Case {
    const char* name;
    std::string base;
    BuildingId id;
    int index;
    bool gems;
  };
  const Case cases[] = {
      {"plot already taken", "BASE_02_01", BuildingId::IronDriller, 0, false},
      {"plot outside the base", "BASE_02_01", BuildingId::IronDriller, 2, false},
      {"negative plot", "BASE_02_01", BuildingId::IronDriller, -2, false},
      {"kind locked by an unbuilt unlock building", "BASE_02_01", BuildingId::IronMelter, 0, false},
      {"kind without plots in this base", "BASE_02_01", BuildingId::MachinePartsPress, 0, false},
      {"locked base", "BASE_02_02", BuildingId::IronDriller, 0, false},
      {"gems for something other than solar panels", "BASE_02_01", BuildingId::IronDriller, 1, true},
  };
  int events = 0;
  auto token = Savegame::OnBuildingBought.Subscribe([&](const std::string&, BuildingId, int, int) { ++events; });
  const ResourceAmounts before = wallet->GetResources();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bases[c.base]->BuyNewBuilding(c.id, c.index, c.gems), nullptr);
    EXPECT_EQ(wallet->GetResources(), before);
  }
  // A planet whose tuning names no gem price sells no panels for gems, rather than for free.
  content->ServerConfigs.at("Planet_02").SolarPanelGemPrice = 0;
  EXPECT_EQ(b->BuyNewBuilding(BuildingId::SolarPanels, 0, true), nullptr);
  EXPECT_EQ(wallet->GetResources(), before);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Savegame::GetBuildingCount(BuildingId::IronDriller), 1);
}

TEST_F(BuyingTest, APurchasePaysTheFormulaAtTheLevelRecordsEnablesAndRaisesInOrder) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 3}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  const int64_t first = Price(BuildingId::IronDriller, ResourceType::IronOre, 0);
  const int64_t second = Price(BuildingId::IronDriller, ResourceType::IronOre, 1);
  ASSERT_LT(first, second);
  wallet->ChangeResources(ResourceType::IronOre, first + second - Held(ResourceType::IronOre));

  std::vector<std::string> order;
  auto w = wallet->Listen([&](ResourceType, int64_t, int64_t) { order.push_back("wallet"); });
  auto bought = Savegame::OnBuildingBought.Subscribe([&](const std::string& base, BuildingId id, int index, int count) {
    order.push_back("bought " + base + " " + std::string(engine::EnumName(id)) + " " + std::to_string(index) + " " +
                    std::to_string(count));
  });
  auto enabled = Savegame::OnBuildingModelEnabled.Subscribe(
      [&](const std::string&, BuildingId, BuildingModel*) { order.push_back("enabled"); });
  auto firstProd = system->OnFirstProductionBuildingBought.Subscribe(
      [&](const std::string& base) { order.push_back("first " + base); });

  BuildingModel* m = b->BuyNewBuilding(BuildingId::IronDriller, 2, false);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, b->IronDrillers[2].get());
  EXPECT_TRUE(m->gameObject()->activeSelf());
  EXPECT_NE(m->Data(), nullptr);
  EXPECT_EQ(Held(ResourceType::IronOre), second);
  EXPECT_EQ(order,
            (std::vector<std::string>{"wallet", "bought FIRST_BASE IronDriller 2 1", "enabled", "first FIRST_BASE"}));

  // -1 takes the first free plot; the second costs the level-1 price and is not "first" any more.
  order.clear();
  BuildingModel* next = b->BuyNewBuilding(BuildingId::IronDriller, -1, false);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next, b->IronDrillers[0].get());
  EXPECT_EQ(Held(ResourceType::IronOre), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"wallet", "bought FIRST_BASE IronDriller 0 2", "enabled"}));
  // Not affordable any more: refused, nothing paid.
  EXPECT_EQ(b->BuyNewBuilding(BuildingId::IronDriller, 1, false), nullptr);
}

TEST_F(BuyingTest, SolarPanelsForGemsPayTheFixedPriceAndLowerTheLevelOfLaterPanels) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 4}}, {0, 0}, {100, 100}},
                            {"BASE_02_02", 1, {{BuildingId::SolarPanels, 2}}, {200, 0}, {300, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  const int gemPrice = content->ServerConfig().SolarPanelGemPrice;
  ASSERT_GT(gemPrice, 0);
  Give(ResourceType::BlueCrystal, 1'000'000'000);
  Give(ResourceType::Premium, gemPrice);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 0, false), nullptr);
  const int64_t crystals = Held(ResourceType::BlueCrystal);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 1, true), nullptr);
  EXPECT_EQ(Held(ResourceType::Premium), 0);
  EXPECT_EQ(Held(ResourceType::BlueCrystal), crystals) << "a gem purchase costs only gems";
  EXPECT_EQ(Savegame::HowManyBoughtWithGems(BuildingId::SolarPanels), 1);
  EXPECT_EQ(PremiumSpentReports(), (std::vector<PremiumSpentReport>{{"BuySolarPanel", "SolarPanels", gemPrice}}));
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 2, false), nullptr);
  // Three panels, one for gems: the fourth is priced at level 2, and so is the other base's plot
  // (the panels' price counts every base).
  EXPECT_EQ(b->GetPriceLevel(BuildingId::SolarPanels), 2);
  const int64_t expected = Price(BuildingId::SolarPanels, ResourceType::BlueCrystal, 2);
  EXPECT_EQ(b->GetBuildingCosts(BuildingId::SolarPanels)->at(ResourceType::BlueCrystal), expected);
  EXPECT_EQ(bases["BASE_02_02"]->GetBuildingCosts(BuildingId::SolarPanels)->at(ResourceType::BlueCrystal), expected);
  const int64_t held = Held(ResourceType::BlueCrystal);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 3, false), nullptr);
  EXPECT_EQ(held - Held(ResourceType::BlueCrystal), expected);
}

TEST_F(BuyingTest, BuildingIsBuyableAgreesWithWhatThePurchaseCharges) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 4}, {BuildingId::IronMelter, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  Give(ResourceType::Premium, content->ServerConfig().SolarPanelGemPrice);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 0, true), nullptr);
  // One panel bought with gems: the next is priced at level 0, exactly what the wallet must hold.
  wallet->ChangeResources(ResourceType::BlueCrystal, -Held(ResourceType::BlueCrystal));
  const int64_t price = Price(BuildingId::SolarPanels, ResourceType::BlueCrystal, 0);
  Give(ResourceType::BlueCrystal, price - 1);
  EXPECT_FALSE(b->BuildingIsBuyable(BuildingId::SolarPanels));
  Give(ResourceType::BlueCrystal, 1);
  EXPECT_TRUE(b->BuildingIsBuyable(BuildingId::SolarPanels));
  EXPECT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 1, false), nullptr);
  // Locked by its unlock building, however rich the wallet.
  Give(ResourceType::Aluminium, 1'000'000'000);
  Give(ResourceType::Lithium, 1'000'000'000);
  EXPECT_FALSE(b->BuildingIsBuyable(BuildingId::IronMelter));
}

TEST_F(BuyingTest, TheFirstProductionBuildingOfABaseIsAnnouncedOnce) {
  BuildPlanet("Planet_01",
              {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}, {BuildingId::DroneHangar, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  std::vector<std::string> raised;
  auto token = system->OnFirstProductionBuildingBought.Subscribe([&](const std::string& id) { raised.push_back(id); });
  GiveCosts(b, BuildingId::DroneHangar);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::DroneHangar, 0, false), nullptr);
  EXPECT_TRUE(raised.empty()) << "a drone hangar is not a production building";
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false), nullptr);
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 1, false), nullptr);
  EXPECT_EQ(raised, std::vector<std::string>{"FIRST_BASE"});
}

TEST_F(BuyingTest, ABuildingWithAnOfflineStorageTableShowsTheStorageNotice) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::HarvesterStation, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  GiveCosts(b, BuildingId::HarvesterStation);
  hud->Clear();
  ASSERT_NE(b->BuyNewBuilding(BuildingId::HarvesterStation, 0, false), nullptr);
  EXPECT_EQ(hud->Count("ShowOfflineStorageNotification"), 1);
}

// ---- prices ------------------------------------------------------------------------------------

TEST(CostsAtLevelTest, WholeNumbersNeverBelowZeroAndNoneWhenAValueListRunsOut) {
  Formula list;
  list.Type = FormulaType::ValueList;
  list.Values = std::vector<double>{10, 20.9, -5};
  Formula linear;
  linear.A = 7.8;
  linear.D = 0;
  linear.floor = false;
  CostMap costs;
  costs.insert_or_assign(ResourceType::IronOre, list);
  costs.insert_or_assign(ResourceType::Copper, linear);
  struct Case {
    int level;
    std::optional<std::pair<int64_t, int64_t>> expected;
  };
  const Case cases[] = {{0, {{10, 7}}}, {1, {{20, 7}}}, {2, {{0, 7}}}, {3, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::optional<ResourceAmounts> got = BaseController::CostsAtLevel(costs, c.level);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->at(ResourceType::IronOre), c.expected->first);
    EXPECT_EQ(got->at(ResourceType::Copper), c.expected->second);
    EXPECT_EQ(got->begin()->first, ResourceType::IronOre) << "the cost table's order is kept";
  }
  EXPECT_TRUE(BaseController::CostsAtLevel(std::nullopt, 4)->empty());
}

}  // namespace
}  // namespace korvel
