// Buying buildings: each refusal's reason before payment, the price level, gem purchases of solar panels, the
// first production building, and what plots show against what a purchase pays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buying_test_support.h"
#include "engine/core/log.h"

namespace korvel {
namespace {

// Checks how a base sells buildings through BuyNewBuilding and how it prices them. A parameterized
// suite drives one purchase into each refusal and compares wallet, records and events before and
// after. The other tests follow successful purchases: the wallet pays, the savegame records the
// building, the model is enabled and a first production building is announced. The price level
// links these parts: it is the number of buildings bought less those bought with gems, and
// CostsAtLevel turns it into amounts. Planets must be built and bound before anything is bought.
class BuyingTest : public testing::BuyingFixture {};

// ---- refusals ------------------------------------------------------------------------------------

constexpr const char* kOpenBase = "BASE_02_01";
constexpr const char* kLockedBase = "BASE_02_02";

// Each refusal from a fresh planet: Planet_02 with an open base (two driller plots, the first
// bought; a melter plot locked by its unlock building; a solar-panel plot), a locked base, and a
// wallet that could pay for any of them. The parameter indexes Cases().
class BuyRefusalTest : public testing::BuyingFixture, public ::testing::WithParamInterface<size_t> {
 public:
  struct Case {
    const char* name;
    // Runs after SetUp, on the bound planet with its full wallet, and changes the one thing that
    // should cause the refusal.
    std::function<void(BuyRefusalTest&)> arrange;  // may be empty
    const char* base;
    BuildingId id;
    int index;
    bool gems;
    Refusal expected;
    // Off by default, so a row mentions it only when its refusal has to write a log line.
    bool logged = false;
  };
  static const std::vector<Case>& Cases();

 protected:
  void SetUp() override {
    BuyingFixture::SetUp();
    BuildPlanet("Planet_02",
                {{kOpenBase,
                  0,
                  {{BuildingId::IronDriller, 2}, {BuildingId::IronMelter, 1}, {BuildingId::SolarPanels, 1}},
                  {0, 0},
                  {100, 100}},
                 {kLockedBase, 1, {{BuildingId::IronDriller, 1}}, {200, 0}, {300, 100}}});
    Bind();
    ASSERT_TRUE(bases[kOpenBase]->isUnlocked());
    ASSERT_FALSE(bases[kLockedBase]->isUnlocked());
    for (ResourceType r :
         {ResourceType::Aluminium, ResourceType::Lithium, ResourceType::BlueCrystal, ResourceType::MachinePart}) {
      // Large enough for any price in the table, so a refusal cannot come from lack of money
      // unless the row empties the wallet itself.
      Give(r, 1'000'000'000);
    }
    Give(ResourceType::Premium, 1'000'000);
    // Takes plot 0 and raises the driller's price level to 1. The rows for a taken plot and for an
    // ended price list both rely on this purchase.
    ASSERT_EQ(bases[kOpenBase]->BuyNewBuilding(BuildingId::IronDriller, 0, false).reason, Refusal::Ok);
  }
};

const std::vector<BuyRefusalTest::Case>& BuyRefusalTest::Cases() {
  // Built on the first call and then shared: the parameter range, the test names and the test body
  // all index this one list. A new row therefore becomes a new test without any other change.
  static const std::vector<Case> cases = {
      {"KindNotOnThisPlanet", nullptr, kOpenBase, BuildingId::BugFarm, 0, false, Refusal::UnknownBuilding, true},
      {"NoWallet",
       [](BuyRefusalTest& t) {
         engine::DestroyImmediate(t.wallet);
         // The pointer is cleared because the object is gone at once. The test body checks it for
         // null and then skips the wallet comparisons.
         t.wallet = nullptr;
       },
       kOpenBase, BuildingId::IronDriller, 1, false, Refusal::NoPlanet},
      {"LockedBase", nullptr, kLockedBase, BuildingId::IronDriller, 0, false, Refusal::BaseLocked},
      {"UnlockBuildingNeverBuilt", nullptr, kOpenBase, BuildingId::IronMelter, 0, false, Refusal::UnlockMissing},
      {"KindWithoutPlotsHere", nullptr, kOpenBase, BuildingId::MachinePartsPress, 0, false, Refusal::MaxReached},
      // Affordable, and -1 asks for any plot: still refused before payment.
      {"EveryPlotTaken",
       [](BuyRefusalTest& t) {
         // SetUp took plot 0 and this takes plot 1, so -1 finds nothing free and the answer is
         // MaxReached. The rows below ask for 2 and -2, which name no plot and give NoSuchPlot: -2
         // does not mean "any plot" the way -1 does.
         ASSERT_EQ(t.bases[kOpenBase]->BuyNewBuilding(BuildingId::IronDriller, 1, false).reason, Refusal::Ok);
       },
       kOpenBase, BuildingId::IronDriller, -1, false, Refusal::MaxReached},
      {"PlotOutsideTheBase", nullptr, kOpenBase, BuildingId::IronDriller, 2, false, Refusal::NoSuchPlot},
      {"NegativePlot", nullptr, kOpenBase, BuildingId::IronDriller, -2, false, Refusal::NoSuchPlot},
      {"PlotAlreadyTaken", nullptr, kOpenBase, BuildingId::IronDriller, 0, false, Refusal::PlotTaken},
      {"GemsForAnythingButSolarPanels", nullptr, kOpenBase, BuildingId::IronDriller, 1, true, Refusal::NotSoldForGems},
      // A planet whose tuning names no gem price sells no panels for gems, rather than for free.
      {"GemsWithoutAGemPrice",
       [](BuyRefusalTest& t) { t.content->ServerConfigs.at("Planet_02").SolarPanelGemPrice = 0; }, kOpenBase,
       BuildingId::SolarPanels, 0, true, Refusal::NoGemPrice},
      // A value list with a price for the first driller only; one is bought.
      {"PriceListRunOut",
       [](BuyRefusalTest& t) {
         Formula list;
         list.Type = FormulaType::ValueList;
         // The only entry serves level 0. With one driller bought the level is 1, which is past
         // the end, so the building has no price and must not be sold for nothing.
         list.Values = std::vector<double>{1};
         CostMap costs;
         costs.insert_or_assign(ResourceType::MachinePart, list);
         // Replaces the costs after the first driller was paid for in SetUp, so that purchase
         // still used the planet's normal price.
         t.content->Buildings.at("Planet_02").at(BuildingId::IronDriller).Costs = costs;
       },
       kOpenBase, BuildingId::IronDriller, 1, false, Refusal::PriceListEnded},
      {"NotAffordable",
       [](BuyRefusalTest& t) {
         // Loops over a copy, because each Give changes the wallet's own amounts during the loop.
         for (const auto& [r, amount] : ResourceAmounts(t.wallet->GetResources())) t.Give(r, -amount);
       },
       kOpenBase, BuildingId::IronDriller, 1, false, Refusal::CannotAfford},
  };
  return cases;
}

TEST_P(BuyRefusalTest, IsRefusedForItsReasonBeforeAnythingIsPaidOrRecorded) {
  const Case& c = Cases()[GetParam()];
  // Comes before the listener and the snapshots. Otherwise the purchase made by the EveryPlotTaken
  // row would count as an event and as a change of the wallet.
  if (c.arrange) c.arrange(*this);
  int events = 0;
  auto token = Savegame::OnBuildingBought.Subscribe([&](const std::string&, BuildingId, int, int) { ++events; });
  // The wallet is null in the row that destroys it, so an empty set stands in and is never
  // compared.
  const ResourceAmounts before = wallet != nullptr ? wallet->GetResources() : ResourceAmounts{};
  const int records = Savegame::GetBuildingCount(c.id);
  // Starts capturing right before the purchase, so lines written by SetUp or by the arrangement do
  // not count.
  engine::LogCapture log;
  const PurchaseResult<BuildingModel*> got = bases[c.base]->BuyNewBuilding(c.id, c.index, c.gems);
  EXPECT_EQ(got.reason, c.expected);
  // A result converts to false when the purchase is refused, so callers can test it directly
  // without reading the reason.
  EXPECT_FALSE(got);
  EXPECT_EQ(got.value, nullptr);
  if (wallet != nullptr) {
    EXPECT_EQ(wallet->GetResources(), before);
  }
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Savegame::GetBuildingCount(c.id), records);
  // Only a missing definition is logged, once, naming its reason.
  ASSERT_EQ(log.lines().size(), c.logged ? 1u : 0u);
  if (c.logged) {
    EXPECT_TRUE(log.Contains(ToString(c.expected)));
  }
}

// The end of the range is exclusive, so the parameters run from 0 to the last row's index.
INSTANTIATE_TEST_SUITE_P(EveryCheck, BuyRefusalTest, ::testing::Range<size_t>(0, BuyRefusalTest::Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Names each test after its row instead of its number. GoogleTest
                           // requires these names to be unique and made of letters, digits and
                           // underscores.
                           return std::string(BuyRefusalTest::Cases()[info.param].name);
                         });

// ---- purchases -----------------------------------------------------------------------------------

TEST_F(BuyingTest, APurchasePaysTheFormulaAtTheLevelRecordsEnablesAndRaisesInOrder) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 3}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  const int64_t first = Price(BuildingId::IronDriller, ResourceType::IronOre, 0);
  const int64_t second = Price(BuildingId::IronDriller, ResourceType::IronOre, 1);
  // The two levels must differ in price, or charging the wrong level would go unnoticed.
  ASSERT_LT(first, second);
  // Adds the difference to what is already held, so the wallet ends up with exactly the price of
  // two drillers and reaches zero after the second.
  wallet->ChangeResources(ResourceType::IronOre, first + second - Held(ResourceType::IronOre));

  // All four listeners write into this one list, which makes the order between different events
  // visible and not just their number.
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

  // Buys the last plot first, so that index 2 and count 1 differ in the event and cannot be mixed
  // up unnoticed.
  BuildingModel* m = b->BuyNewBuilding(BuildingId::IronDriller, 2, false).value;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, b->IronDrillers[2].get());
  EXPECT_TRUE(m->gameObject()->activeSelf());
  EXPECT_NE(m->Data(), nullptr);
  EXPECT_EQ(Held(ResourceType::IronOre), second);
  // Payment comes first, then the record, then the enabled model, and last the announcement.
  // Listeners to the purchase can therefore rely on the wallet having been charged.
  EXPECT_EQ(order,
            (std::vector<std::string>{"wallet", "bought FIRST_BASE IronDriller 2 1", "enabled", "first FIRST_BASE"}));

  // -1 takes the first free plot; the second costs the level-1 price and is not "first" any more.
  order.clear();
  BuildingModel* next = b->BuyNewBuilding(BuildingId::IronDriller, -1, false).value;
  ASSERT_NE(next, nullptr);
  // Plots 0 and 1 are free and 2 is taken, so the search must start from the lowest index and not
  // continue after the last purchase.
  EXPECT_EQ(next, b->IronDrillers[0].get());
  EXPECT_EQ(Held(ResourceType::IronOre), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"wallet", "bought FIRST_BASE IronDriller 0 2", "enabled"}));
  // Not affordable any more: refused, nothing paid.
  EXPECT_EQ(b->BuyNewBuilding(BuildingId::IronDriller, 1, false).reason, Refusal::CannotAfford);
}

TEST_F(BuyingTest, SolarPanelsForGemsPayTheFixedPriceAndLowerTheLevelOfLaterPanels) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 4}}, {0, 0}, {100, 100}},
                            {"BASE_02_02", 1, {{BuildingId::SolarPanels, 2}}, {200, 0}, {300, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  const int gemPrice = content->ServerConfig().SolarPanelGemPrice;
  ASSERT_GT(gemPrice, 0);
  Give(ResourceType::BlueCrystal, 1'000'000'000);
  // Exactly one panel's worth of gems, so the zero balance below shows that the fixed price was
  // charged in full.
  Give(ResourceType::Premium, gemPrice);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 0, false).value, nullptr);
  // Read after the first panel was paid in crystals, so that only the gem purchase lies between
  // this value and the comparison.
  const int64_t crystals = Held(ResourceType::BlueCrystal);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 1, true).value, nullptr);
  EXPECT_EQ(Held(ResourceType::Premium), 0);
  EXPECT_EQ(Held(ResourceType::BlueCrystal), crystals) << "a gem purchase costs only gems";
  EXPECT_EQ(Savegame::HowManyBoughtWithGems(BuildingId::SolarPanels), 1);
  EXPECT_EQ(PremiumSpentReports(), (std::vector<PremiumSpentReport>{{"BuySolarPanel", "SolarPanels", gemPrice}}));
  // Two panels exist and one was bought with gems, so this third one is priced at level 2 - 1 = 1.
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 2, false).value, nullptr);
  // Three panels, one for gems: the fourth is priced at level 2, and so is the other base's plot
  // (the panels' price counts every base).
  EXPECT_EQ(b->GetPriceLevel(BuildingId::SolarPanels), 2);
  const int64_t expected = Price(BuildingId::SolarPanels, ResourceType::BlueCrystal, 2);
  EXPECT_EQ(b->GetBuildingCosts(BuildingId::SolarPanels)->at(ResourceType::BlueCrystal), expected);
  // This base has no panels of its own. It must still quote level 2, since the count covers the
  // whole planet.
  EXPECT_EQ(bases["BASE_02_02"]->GetBuildingCosts(BuildingId::SolarPanels)->at(ResourceType::BlueCrystal), expected);
  // The wallet holds far more than the price, so the charge is measured as the difference before
  // and after.
  const int64_t held = Held(ResourceType::BlueCrystal);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 3, false).value, nullptr);
  EXPECT_EQ(held - Held(ResourceType::BlueCrystal), expected);
}

TEST_F(BuyingTest, BuildingIsBuyableAgreesWithWhatThePurchaseCharges) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 4}, {BuildingId::IronMelter, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  Give(ResourceType::Premium, content->ServerConfig().SolarPanelGemPrice);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 0, true).value, nullptr);
  // One panel bought with gems: the next is priced at level 0, exactly what the wallet must hold.
  wallet->ChangeResources(ResourceType::BlueCrystal, -Held(ResourceType::BlueCrystal));
  const int64_t price = Price(BuildingId::SolarPanels, ResourceType::BlueCrystal, 0);
  // One crystal short must read as not buyable, and one more as buyable: holding exactly the price
  // is enough. The purchase that follows confirms that both use the same level.
  Give(ResourceType::BlueCrystal, price - 1);
  EXPECT_FALSE(b->BuildingIsBuyable(BuildingId::SolarPanels));
  Give(ResourceType::BlueCrystal, 1);
  EXPECT_TRUE(b->BuildingIsBuyable(BuildingId::SolarPanels));
  EXPECT_NE(b->BuyNewBuilding(BuildingId::SolarPanels, 1, false).value, nullptr);
  // Locked by its unlock building, however rich the wallet.
  Give(ResourceType::Aluminium, 1'000'000'000);
  Give(ResourceType::Lithium, 1'000'000'000);
  // The melter's unlock building is the factory, and none has been built, so the answer is no
  // before money matters.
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
  // The hangar is bought first on purpose. It must neither raise the event nor use up the base's
  // single announcement, which the first driller still has to trigger.
  ASSERT_NE(b->BuyNewBuilding(BuildingId::DroneHangar, 0, false).value, nullptr);
  EXPECT_TRUE(raised.empty()) << "a drone hangar is not a production building";
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
  // Costs are given again before each purchase, because the driller bought just before has raised
  // the price level.
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 1, false).value, nullptr);
  EXPECT_EQ(raised, std::vector<std::string>{"FIRST_BASE"});
}

TEST_F(BuyingTest, ABuildingWithAnOfflineStorageTableShowsTheStorageNotice) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::HarvesterStation, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  GiveCosts(b, BuildingId::HarvesterStation);
  // Clears what the HUD recorded so far, so the count of 1 belongs to this purchase alone.
  hud->Clear();
  ASSERT_NE(b->BuyNewBuilding(BuildingId::HarvesterStation, 0, false).value, nullptr);
  EXPECT_EQ(hud->Count("ShowOfflineStorageNotification"), 1);
}

// ---- prices ------------------------------------------------------------------------------------

TEST(CostsAtLevelTest, WholeNumbersNeverBelowZeroAndNoneWhenAValueListRunsOut) {
  Formula list;
  list.Type = FormulaType::ValueList;
  // Three levels with one special case each: 10 stays as it is, 20.9 loses its fraction and
  // becomes 20, and -5 is raised to 0.
  list.Values = std::vector<double>{10, 20.9, -5};
  Formula linear;
  linear.A = 7.8;
  linear.D = 0;
  // The formula yields 7.8 at each tested level and does no rounding of its own, so the 7 expected
  // below must come from CostsAtLevel.
  linear.floor = false;
  CostMap costs;
  costs.insert_or_assign(ResourceType::IronOre, list);
  costs.insert_or_assign(ResourceType::Copper, linear);
  struct Case {
    int level;
    std::optional<std::pair<int64_t, int64_t>> expected;
  };
  // Level 3 lies past the list's last entry and -1 before its first. Either leaves the whole set
  // without a price, even though the copper formula could still give one.
  const Case cases[] = {{0, {{10, 7}}}, {1, {{20, 7}}}, {2, {{0, 7}}}, {3, std::nullopt}, {-1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    std::optional<ResourceAmounts> got = BaseController::CostsAtLevel(costs, c.level);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    // Without a value there are no amounts to read, and the check above has already confirmed that
    // none was expected.
    if (!got) continue;
    EXPECT_EQ(got->at(ResourceType::IronOre), c.expected->first);
    EXPECT_EQ(got->at(ResourceType::Copper), c.expected->second);
    EXPECT_EQ(got->begin()->first, ResourceType::IronOre) << "the cost table's order is kept";
  }
  // No cost table at all means an empty set of amounts, so nothing to pay. That differs from the
  // missing result above, which means that no price exists.
  EXPECT_TRUE(BaseController::CostsAtLevel(std::nullopt, 4)->empty());
}

}  // namespace
}  // namespace korvel
