// Upgrades by level, nuclear plants' own levels, each upgrade refusal's reason, upgrade icons,
// robot-arm prices and each arm refusal's reason, and the spacecraft launch sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buying_test_support.h"
#include "engine/core/log.h"
#include "logistics/spacecraft.h"

namespace korvel {
namespace {

// Drives purchases through BaseController and checks what they change: wallet, save records,
// events, sounds, icons and the launch sequence. Tests build a planet, call Bind and then buy, in
// that order, because the purchases run against the bound planet. Upgrades and robot arms each
// have a test of successful purchases at the exact price and a parameterised suite in which every
// case arranges one obstacle and names the reason it must give. The refusal suites take their
// snapshots after the arranging, so only the refused call itself is measured. The launch tests at
// the end step the runtime frame by frame to check timing.
class UpgradesTest : public testing::BuyingFixture {};

TEST_F(UpgradesTest, EachUpgradeCostsTheFormulaAtTheCurrentLevelAndRaisesItForTheWholeKind) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  GiveCosts(b, BuildingId::IronDriller);
  BuildingModel* driller = b->BuyNewBuilding(BuildingId::IronDriller, 0, false).value;
  ASSERT_NE(driller, nullptr);
  std::vector<std::pair<BuildingId, int>> raised;
  // The token must stay alive for the whole loop, as the subscription ends when it is destroyed.
  auto token = Savegame::OnUpgradeBought.Subscribe([&](BuildingId id, int level) { raised.emplace_back(id, level); });
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    // Empties the ore left by the purchase or the previous round, so that the balance is exactly
    // one short, then exact, then zero.
    wallet->ChangeResources(ResourceType::IronOre, -Held(ResourceType::IronOre));
    // The price is taken at the current level, not at the level being bought: the step from 1 to 2
    // costs the formula at 1.
    const int64_t cost = UpgradePrice(BuildingId::IronDriller, ResourceType::IronOre, level);
    Give(ResourceType::IronOre, cost - 1);
    EXPECT_EQ(b->BuyUpgrade(driller).reason, Refusal::CannotAfford);
    EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::IronDriller), level);
    Give(ResourceType::IronOre, 1);
    EXPECT_EQ(b->BuyUpgrade(driller).reason, Refusal::Ok);
    EXPECT_EQ(Held(ResourceType::IronOre), 0);
    EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::IronDriller), level + 1);
  }
  // Each event carries the level just reached, so buying from 1, 2 and 3 reports 2, 3 and 4. The
  // refused attempts add nothing.
  EXPECT_EQ(raised, (std::vector<std::pair<BuildingId, int>>{
                        {BuildingId::IronDriller, 2}, {BuildingId::IronDriller, 3}, {BuildingId::IronDriller, 4}}));
  // The history also spans the driller's purchase and the three refused attempts, so none of those
  // may add a sound.
  EXPECT_EQ(hudAudio->oneShotHistory().size(), 3u) << "the level-up sound once per upgrade";
}

// Other kinds share one level in the save, but a nuclear plant keeps its level in its own record.
// Upgrading the first plant therefore leaves both the second plant and the shared level at 1, and
// it raises OnEnergyUpgradeBought with the model instead of an event for the kind.
TEST_F(UpgradesTest, ANuclearPlantRaisesOnlyItsOwnLevelAndASolarPanelHasNoUpgrade) {
  BuildPlanet("Planet_03", {{"BASE_03_01", 0, {{BuildingId::NuclearPowerPlant, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_03_01"];
  BuildingModel* plants[2];
  for (int k = 0; k < 2; ++k) {
    GiveCosts(b, BuildingId::NuclearPowerPlant);
    plants[k] = b->BuyNewBuilding(BuildingId::NuclearPowerPlant, k, false).value;
    ASSERT_NE(plants[k], nullptr);
  }
  Give(ResourceType::Uranium, UpgradePrice(BuildingId::NuclearPowerPlant, ResourceType::Uranium, 1));
  EXPECT_TRUE(b->CanAffordPowerPlantUpgrade(plants[0]));
  // Counting the calls matters because the checks inside the handler would pass unnoticed if it
  // never ran.
  int energyEvents = 0;
  auto token = Savegame::OnEnergyUpgradeBought.Subscribe([&](BuildingModel* m, int level) {
    EXPECT_EQ(m, plants[0]);
    EXPECT_EQ(level, 2);
    ++energyEvents;
  });
  ASSERT_EQ(b->BuyUpgrade(plants[0]).reason, Refusal::Ok);
  EXPECT_EQ(energyEvents, 1);
  EXPECT_EQ(plants[0]->Data()->NPP->Level, 2);
  EXPECT_EQ(plants[1]->Data()->NPP->Level, 1);
  EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::NuclearPowerPlant), 1);
}

// Each refusal of an upgrade from a fresh planet with a wallet that could pay for it. The
// parameter indexes Cases(); a case builds its planet and names the building to upgrade.
class UpgradeRefusalTest : public testing::BuyingFixture, public ::testing::WithParamInterface<size_t> {
 public:
  // The arrange function receives the running test, changes its planet as needed and returns the
  // building to upgrade, which may be null on purpose.
  struct Case {
    const char* name;
    std::function<BuildingModel*(UpgradeRefusalTest&)> arrange;
    Refusal expected;
  };
  // Public because the instantiation at namespace scope reads the number of cases and their names.
  static const std::vector<Case>& Cases();

 protected:
  // One open base on the planet, bound, with every cost resource of the planet plentiful.
  BaseController* OpenBase(const char* planetId, const char* baseId, BuildingId id) {
    BuildPlanet(planetId, {{baseId, 0, {{id, 1}}, {0, 0}, {100, 100}}});
    Bind();
    // Plenty of each cost resource means that a refusal cannot come from the price unless a case
    // takes the resources away again.
    for (ResourceType r : {ResourceType::IronOre, ResourceType::BlueCrystal, ResourceType::Uranium}) {
      Give(r, 1'000'000'000);
    }
    return bases[baseId];
  }
  BuildingModel* Bought(BaseController* b, BuildingId id) {
    GiveCosts(b, id);
    BuildingModel* m = b->BuyNewBuilding(id, 0, false).value;
    // A value-returning function cannot use ASSERT, so a failed purchase is recorded here and null
    // is still returned.
    EXPECT_NE(m, nullptr) << engine::EnumName(id);
    return m;
  }
  BuildingModel* Driller() {
    return Bought(OpenBase("Planet_01", "FIRST_BASE", BuildingId::IronDriller), BuildingId::IronDriller);
  }
};

// Each case breaks one condition and leaves the rest in order, so the reason shows which check
// answered. A new entry is picked up by the instantiation without further changes.
const std::vector<UpgradeRefusalTest::Case>& UpgradeRefusalTest::Cases() {
  // Built on the first call, so the list is ready whenever the parameter range asks for its size.
  static const std::vector<Case> cases = {
      {"NoBuilding",
       [](UpgradeRefusalTest& t) -> BuildingModel* {
         t.Driller();
         return nullptr;
       },
       Refusal::NoBuilding},
      {"NoWallet",
       [](UpgradeRefusalTest& t) {
         // The driller has to be bought while the wallet still exists.
         BuildingModel* m = t.Driller();
         engine::DestroyImmediate(t.wallet);
         // The destroyed component must not stay reachable through the fixture; the test body also
         // uses the null to skip its balance check. A missing wallet is reported as NoPlanet.
         t.wallet = nullptr;
         return m;
       },
       Refusal::NoPlanet},
      {"KindNotOnThisPlanet",
       [](UpgradeRefusalTest& t) {
         // This plot has not been bought either, yet the expected reason is UnknownBuilding, so
         // the kind is checked before the purchase state.
         return t.OpenBase("Planet_02", "BASE_02_01", BuildingId::BugFarm)->BugFarms[0].get();
       },
       Refusal::UnknownBuilding},
      // A nuclear plant's level lives on its record.
      {"NuclearPlantNotBought",
       [](UpgradeRefusalTest& t) {
         // OpenBase only sets up the plot; nothing is bought, so there is no level to raise.
         return t.OpenBase("Planet_03", "BASE_03_01", BuildingId::NuclearPowerPlant)->NuclearPowerPlants[0].get();
       },
       Refusal::NotBought},
      {"SolarPanel",
       [](UpgradeRefusalTest& t) {
         // Bought first, so that NotBought cannot be the reason; the spacecraft case below does
         // the same.
         return t.Bought(t.OpenBase("Planet_02", "BASE_02_01", BuildingId::SolarPanels), BuildingId::SolarPanels);
       },
       Refusal::NotForSale},
      {"KindWithoutUpgrades",
       [](UpgradeRefusalTest& t) {
         return t.Bought(t.OpenBase("Planet_01", "FIRST_BASE", BuildingId::SpaceCraft), BuildingId::SpaceCraft);
       },
       Refusal::NotForSale},
      // A value list with a price for level 0 only; drillers start at level 1.
      {"PriceListRunOut",
       [](UpgradeRefusalTest& t) {
         BuildingModel* m = t.Driller();
         Formula list;
         list.Type = FormulaType::ValueList;
         // The price is looked up at the current level. Level 1 is already past the single entry
         // at index 0, so the reason is the ended list although the wallet is full.
         list.Values = std::vector<double>{1};
         CostMap costs;
         costs.insert_or_assign(ResourceType::IronOre, list);
         t.content->Upgrades.at("Planet_01").at(BuildingId::IronDriller).Costs = costs;
         return m;
       },
       Refusal::PriceListEnded},
      {"NotAffordable",
       [](UpgradeRefusalTest& t) {
         BuildingModel* m = t.Driller();
         // Walks a copy, because Give changes the wallet's own map during the loop. Each amount is
         // taken back to exactly zero.
         for (const auto& [r, amount] : ResourceAmounts(t.wallet->GetResources())) t.Give(r, -amount);
         return m;
       },
       Refusal::CannotAfford},
  };
  return cases;
}

TEST_P(UpgradeRefusalTest, IsRefusedForItsReasonBeforeAnythingIsPaidOrRaised) {
  const Case& c = Cases()[GetParam()];
  // Arranging comes before every snapshot and subscription, since it may buy buildings, spend
  // resources and play sounds of its own.
  BuildingModel* model = c.arrange(*this);
  // Every case builds exactly one base, so the first entry is the one that holds the model.
  BaseController* b = bases.begin()->second;
  int raised = 0;
  auto upgraded = Savegame::OnUpgradeBought.Subscribe([&](BuildingId, int) { ++raised; });
  // Both events feed one counter, because a nuclear plant raises a different event from the other
  // kinds.
  auto energy = Savegame::OnEnergyUpgradeBought.Subscribe([&](BuildingModel*, int) { ++raised; });
  const ResourceAmounts before = wallet != nullptr ? wallet->GetResources() : ResourceAmounts{};
  const size_t sounds = hudAudio->oneShotHistory().size();
  // Capturing starts only now, so lines logged while arranging do not count.
  engine::LogCapture log;
  const PurchaseResult<> got = b->BuyUpgrade(model);
  EXPECT_EQ(got.reason, c.expected);
  EXPECT_FALSE(got);
  if (wallet != nullptr) {
    EXPECT_EQ(wallet->GetResources(), before);
  }
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(hudAudio->oneShotHistory().size(), sounds);
  EXPECT_TRUE(log.lines().empty()) << "upgrade refusals were never logged";
}

// The end of the range is exclusive, so the parameters are exactly the valid indices. The case
// names become test names and therefore have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryCheck, UpgradeRefusalTest,
                         ::testing::Range<size_t>(0, UpgradeRefusalTest::Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(UpgradeRefusalTest::Cases()[info.param].name);
                         });

// CanAffordBuildingUpgrade judges the amounts passed to it, while the icon follows the live
// wallet. That is why the call can say yes for the rich map while the icon is still off. Both need
// an active driller.
TEST_F(UpgradesTest, UpgradeIconsFollowWhatAnUpgradeWouldCost) {
  BuildPlanet("Planet_01",
              {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}, {BuildingId::RadarStation1, 1}}, {0, 0}, {100, 100}}});
  BaseController* b = bases["FIRST_BASE"];
  engine::GameObject* icon = engine::GameObject::Create("UpgradeIcon", b->IronDrillers[0]->gameObject()->transform());
  b->IronDrillers[0]->UpgradeIcon = icon;
  Bind();
  ResourceAmounts rich;
  rich.insert_or_assign(ResourceType::IronOre, 1'000'000'000);
  EXPECT_FALSE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, rich)) << "no active driller yet";
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
  // Removes any ore left from buying, so the icon starts off for lack of ore.
  wallet->ChangeResources(ResourceType::IronOre, -Held(ResourceType::IronOre));
  StepFrames(1);
  EXPECT_FALSE(icon->activeSelf());
  EXPECT_TRUE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, rich));
  EXPECT_FALSE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, {})) << "a wallet without the resource";
  // Gives exactly the price of the first upgrade, so buying it empties the ore again.
  Give(ResourceType::IronOre, UpgradePrice(BuildingId::IronDriller, ResourceType::IronOre, 1));
  StepFrames(1);
  EXPECT_TRUE(icon->activeSelf());
  // No frame is stepped after this purchase, so the upgrade itself has to refresh the icon; after
  // a plain wallet change the test allows one frame.
  ASSERT_EQ(b->BuyUpgrade(b->IronDrillers[0].get()).reason, Refusal::Ok);
  EXPECT_FALSE(icon->activeSelf()) << "the next level is dearer";
}

// ---- robot arms ----------------------------------------------------------------------------------

class RobotArmTest : public testing::BuyingFixture {
 protected:
  // Asks for the costs anew at each call, gives exactly that much and buys plot k. Null means that
  // the costs are unknown or the purchase was refused, so callers must check it.
  BuildingModel* BuyMelter(BaseController* b, int k) {
    std::optional<ResourceAmounts> costs = b->GetBuildingCosts(BuildingId::IronMelter);
    if (!costs) return nullptr;
    for (const auto& [r, amount] : *costs) Give(r, amount);
    return b->BuyNewBuilding(BuildingId::IronMelter, k, false).value;
  }
};

// The first arm is free, grabs at 0.7 and marks its ratio as a new value. The second arm is paid
// in gems and grabs at 1.0.
TEST_F(RobotArmTest, TheFirstArmOfTheGameIsFreeAndGrabsAtSevenTenthsLaterOnesArePaid) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronMelter, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  BuildingModel* m0 = BuyMelter(b, 0);
  BuildingModel* m1 = BuyMelter(b, 1);
  ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
  engine::GameObject* arm = engine::GameObject::Create("RobotArm", m0->gameObject()->transform());
  // Starts hidden, so that its being active later proves the purchase switched it on.
  arm->SetActive(false);
  int raised = 0;
  auto token = BaseController::onRobotArmBought.Subscribe([&](const std::string&, BuildingId, int) { ++raised; });
  std::vector<TutorialEventId> custom;
  auto customToken = Savegame::OnCustomEvent.Subscribe([&](TutorialEventId id, bool) { custom.push_back(id); });
  // No gems have been given yet, and the ore is noted as well, so a charge in either resource
  // would show.
  const int64_t ore = Held(ResourceType::IronOre);
  ASSERT_EQ(b->BuyRobotArm(m0).reason, Refusal::Ok);
  EXPECT_EQ(Held(ResourceType::Premium), 0) << "the first arm costs nothing";
  EXPECT_EQ(Held(ResourceType::IronOre), ore);
  EXPECT_TRUE(m0->Data()->ProductionT2->RobotArmBought);
  EXPECT_FLOAT_EQ(m0->Data()->ProductionT2->RobotArmRatio, 0.7f);
  EXPECT_TRUE(m0->Data()->ProductionT2->RobotArmNewValue);
  EXPECT_TRUE(arm->activeSelf());
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(custom, std::vector<TutorialEventId>{TutorialEventId::RobotArmBought});
  EXPECT_EQ(system->GetTotalAmountOfBoughtRobotArms(), 1);

  // The second is priced by the content's gem formula at this base's arm count.
  const CostMap* costs = content->GetAddOnCosts(b->BaseID, AddOnId::RobotArmCosts, BuildingId::IronMelter);
  ASSERT_NE(costs, nullptr);
  // The argument is the number of arms the base already has, here 1, and the result is cut to
  // whole gems. Giving one gem less first tests the boundary.
  const int64_t price = static_cast<int64_t>(costs->at(ResourceType::Premium).Calc(1));
  ASSERT_GT(price, 0);
  Give(ResourceType::Premium, price - 1);
  EXPECT_EQ(b->BuyRobotArm(m1).reason, Refusal::CannotAfford);
  EXPECT_FALSE(m1->Data()->ProductionT2->RobotArmBought);
  EXPECT_EQ(raised, 1);
  Give(ResourceType::Premium, 1);
  ASSERT_EQ(b->BuyRobotArm(m1).reason, Refusal::Ok);
  EXPECT_EQ(Held(ResourceType::Premium), 0);
  EXPECT_FLOAT_EQ(m1->Data()->ProductionT2->RobotArmRatio, 1.0f);
  // The list holds a single report, so the free arm and the refused attempt must not have reported
  // any spending.
  EXPECT_EQ(PremiumSpentReports(),
            (std::vector<PremiumSpentReport>{{"BuyRobot", "IronMelter", static_cast<int>(price)}}));
}

// Each refusal of an arm from a fresh planet: the open base has three melter plots (the first
// bought with its arm, the second bought without one, the third not bought), a bought driller and
// a plot of a kind this planet does not have; a locked base has a melter plot; the wallet holds
// plenty of gems. The parameter indexes Cases().
class RobotArmRefusalTest : public RobotArmTest, public ::testing::WithParamInterface<size_t> {
 public:
  // The base is kept apart from the model, because one case asks a base for an arm on a building
  // that stands in another base.
  struct Target {
    BaseController* base;
    BuildingModel* model;
  };
  struct Case {
    const char* name;
    std::function<Target(RobotArmRefusalTest&)> arrange;
    Refusal expected;
  };
  static const std::vector<Case>& Cases();

 protected:
  // Unlike the upgrade suite, the planet is the same for every case, and the arrange functions
  // only choose a target or remove something.
  void SetUp() override {
    RobotArmTest::SetUp();
    BuildPlanet("Planet_01", {{"FIRST_BASE",
                               0,
                               {{BuildingId::IronMelter, 3}, {BuildingId::IronDriller, 1}, {BuildingId::BugFarm, 1}},
                               {0, 0},
                               {100, 100}},
                              {"BASE_01_02", 1, {{BuildingId::IronMelter, 1}}, {200, 0}, {300, 100}}});
    Bind();
    open = bases["FIRST_BASE"];
    armed = BuyMelter(open, 0);
    unarmed = BuyMelter(open, 1);
    ASSERT_TRUE(armed != nullptr && unarmed != nullptr);
    GiveCosts(open, BuildingId::IronDriller);
    driller = open->BuyNewBuilding(BuildingId::IronDriller, 0, false).value;
    ASSERT_NE(driller, nullptr);
    // Uses up the free first arm. Otherwise the arm for the second melter would cost nothing, and
    // the price cases could not be refused for their reasons.
    ASSERT_EQ(open->BuyRobotArm(armed).reason, Refusal::Ok);
    // Given after the free arm, so the million is whole when a case starts.
    Give(ResourceType::Premium, 1'000'000);
  }

  BaseController* open = nullptr;
  BuildingModel* armed = nullptr;
  BuildingModel* unarmed = nullptr;
  BuildingModel* driller = nullptr;
};

// Each case departs from the shared state in one way. The defaults are the open base and the
// melter without an arm, which could be bought if nothing else were changed.
const std::vector<RobotArmRefusalTest::Case>& RobotArmRefusalTest::Cases() {
  using T = RobotArmRefusalTest;
  static const std::vector<Case> cases = {
      {"NoBuilding",
       [](T& t) {
         return Target{t.open, nullptr};
       },
       Refusal::NoBuilding},
      {"NoWallet",
       [](T& t) {
         // The buildings were bought in SetUp, so the wallet can go at once; the pointer is
         // cleared for the same reasons as in the upgrade case.
         engine::DestroyImmediate(t.wallet);
         t.wallet = nullptr;
         return Target{t.open, t.unarmed};
       },
       Refusal::NoPlanet},
      {"KindNotOnThisPlanet",
       [](T& t) {
         // The plot is also not bought, but the unknown kind has to be reported first.
         return Target{t.open, t.open->BugFarms[0].get()};
       },
       Refusal::UnknownBuilding},
      {"Tier1Building",
       [](T& t) {
         return Target{t.open, t.driller};
       },
       Refusal::NotTier2},
      {"PlotNotBought",
       [](T& t) {
         // Plots 0 and 1 were bought in SetUp, so index 2 is the free one.
         return Target{t.open, t.open->IronMelters[2].get()};
       },
       Refusal::NotBought},
      {"ArmAlreadyBought",
       [](T& t) {
         return Target{t.open, t.armed};
       },
       Refusal::AlreadyBought},
      {"BuildingOfAnotherBase",
       [](T& t) {
         // The melter itself is bought and has no arm, and only the base asked is the wrong one.
         return Target{t.bases["BASE_01_02"], t.unarmed};
       },
       Refusal::NotInThisBase},
      {"NoArmCosts",
       [](T& t) {
         // Without an entry for arm costs there is no price at all, which differs from a price
         // list that has ended.
         t.content->ExtrasCosts.erase(AddOnId::RobotArmCosts);
         return Target{t.open, t.unarmed};
       },
       Refusal::NotForSale},
      // A value list with a price for the first arm only; one is bought.
      {"PriceListRunOut",
       [](T& t) {
         Formula list;
         list.Type = FormulaType::ValueList;
         // One arm is already bought, so the lookup goes to index 1, past the single entry.
         list.Values = std::vector<double>{1};
         CostMap costs;
         costs.insert_or_assign(ResourceType::Premium, list);
         t.content->ExtrasCosts.insert_or_assign(AddOnId::RobotArmCosts, costs);
         return Target{t.open, t.unarmed};
       },
       Refusal::PriceListEnded},
      {"NotAffordable",
       [](T& t) {
         t.Give(ResourceType::Premium, -t.Held(ResourceType::Premium));
         return Target{t.open, t.unarmed};
       },
       Refusal::CannotAfford},
  };
  return cases;
}

TEST_P(RobotArmRefusalTest, IsRefusedForItsReasonBeforeAnythingIsPaidOrRaised) {
  const Case& c = Cases()[GetParam()];
  const Target target = c.arrange(*this);
  int raised = 0;
  // Subscribed after SetUp, whose free arm would otherwise be counted.
  auto token = BaseController::onRobotArmBought.Subscribe([&](const std::string&, BuildingId, int) { ++raised; });
  const ResourceAmounts before = wallet != nullptr ? wallet->GetResources() : ResourceAmounts{};
  engine::LogCapture log;
  // The call goes to the target's base, which is not always the open one.
  const PurchaseResult<> got = target.base->BuyRobotArm(target.model);
  EXPECT_EQ(got.reason, c.expected);
  EXPECT_FALSE(got);
  if (wallet != nullptr) {
    EXPECT_EQ(wallet->GetResources(), before);
  }
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(unarmed->Data()->ProductionT2->RobotArmBought);
  // The one arm is the one from SetUp; a refusal must not add to the total.
  EXPECT_EQ(system->GetTotalAmountOfBoughtRobotArms(), 1);
  EXPECT_TRUE(log.lines().empty()) << "arm refusals were never logged";
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, RobotArmRefusalTest,
                         ::testing::Range<size_t>(0, RobotArmRefusalTest::Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(RobotArmRefusalTest::Cases()[info.param].name);
                         });

// The reduced 0.7 grab does not apply here, although this is the first arm too. GiveCosts covers
// the press alone, and no gems are given for the arm before it is bought.
TEST_F(RobotArmTest, OnOtherPlanetsTheFirstArmGrabsFully) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::MachinePartsPress, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  GiveCosts(b, BuildingId::MachinePartsPress);
  BuildingModel* press = b->BuyNewBuilding(BuildingId::MachinePartsPress, 0, false).value;
  ASSERT_NE(press, nullptr);
  ASSERT_EQ(b->BuyRobotArm(press).reason, Refusal::Ok);
  EXPECT_FLOAT_EQ(press->Data()->ProductionT2->RobotArmRatio, 1.0f);
}

// ---- launch --------------------------------------------------------------------------------------

class LaunchTest : public testing::BuyingFixture {
 protected:
  // The launch pad with one spacecraft plot; the rocket under the spacecraft's object.
  BaseController* BuildLaunchPad(int spacecrafts = 1) {
    BuildPlanet("Planet_01", {{"LAUNCH_PAD", 0, {{BuildingId::SpaceCraft, spacecrafts}}, {0, 0}, {100, 100}}});
    BaseController* b = bases["LAUNCH_PAD"];
    engine::GameObject* craft = b->SpaceCrafts[0]->gameObject();
    // Only the first plot gets a rocket, even when two plots are asked for. Its parts are all in
    // place before Bind is called.
    engine::GameObject* rocketObject = engine::GameObject::Create("Rocket", craft->transform());
    rocket = rocketObject->AddComponent<SpacecraftController>();
    rocket->SpacecraftModel = engine::GameObject::Create("SpacecraftModel", rocketObject->transform());
    rocket->Fire = engine::GameObject::Create("Fire", rocketObject->transform());
    rocket->Smoke = engine::GameObject::Create("Smoke", rocketObject->transform());
    engine::GameObject* look = engine::GameObject::Create("LookAtPoint", rocketObject->transform());
    look->transform()->SetPosition({0, 30, 0});
    rocket->LookAtPoint = look->transform();
    Bind();
    return b;
  }
  // Buys the craft and fills every fuel of its definition from the wallet. With complete false,
  // each fuel gets one unit less than needed, for example 99 of 100, so none of them is full.
  // Returns null if the purchase fails.
  BuildingModel* BuyAndFuel(BaseController* b, bool complete) {
    GiveCosts(b, BuildingId::SpaceCraft);
    BuildingModel* craft = b->BuyNewBuilding(BuildingId::SpaceCraft, 0, false).value;
    if (craft == nullptr) return nullptr;
    const BuildingDefinition& def = *craft->ContentDefinition();
    for (const auto& [resource, need] : *def.Fuel) {
      Give(resource, complete ? need : need - 1);
      SpacecraftFuel::Fill(def, *craft->Data()->Spacecraft, *wallet, resource);
    }
    return craft;
  }
  SpacecraftController* rocket = nullptr;
};

// The frame counts assume 60 per second: 290 frames are 4.83 s, 20 more make 5.17 s, and a further
// 310 make 10.33 s. The checks therefore sit just before and after ignition at 5 s, and after the
// selection opens at 10 s.
TEST_F(LaunchTest, TheLaunchRunsOnceIgnitesAfterFiveSecondsAndOpensThePlanetSelectionAfterTen) {
  BaseController* b = BuildLaunchPad();
  ASSERT_NE(BuyAndFuel(b, true), nullptr);
  const glm::vec3 camStart = camera_->transform()->position();
  // Drops the calls made while buying and fuelling, so the countdown can be compared as the only
  // entry.
  hud->Clear();
  b->LaunchSpacecraft();
  // A second call while the sequence is running must be ignored and not start another countdown.
  b->LaunchSpacecraft();
  EXPECT_EQ(hud->calls, std::vector<std::string>{"ShowLaunchCountdown(5)"});
  EXPECT_EQ(menus->Count("CloseAll"), 1);
  EXPECT_TRUE(touchCam->IsInputLocked());
  StepFrames(4 * 60 + 50);  // 4.83 s
  EXPECT_FALSE(rocket->IsLaunched);
  EXPECT_FALSE(rocket->Fire->activeSelf());
  StepFrames(20);
  EXPECT_TRUE(rocket->IsLaunched);
  EXPECT_TRUE(rocket->Fire->activeSelf());
  EXPECT_TRUE(rocket->Smoke->activeSelf());
  ASSERT_EQ(platform_.vibration.played.size(), 1u);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 0);
  StepFrames(5 * 60 + 10);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 1);
  EXPECT_GT(glm::length(camera_->transform()->position() - camStart), 60.0f) << "the camera backs away";
  // After the sequence has ended the launch still must not repeat; 11 s would be enough for a
  // whole second run to show.
  b->LaunchSpacecraft();
  StepFrames(11 * 60);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 1);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 1);
}

TEST_F(LaunchTest, NoLaunchWithoutTheSpacecraftOrItsFuel) {
  BaseController* b = BuildLaunchPad();
  // Both refused calls share the wait below, which is longer than the full ten-second sequence, so
  // a late effect of either would be seen.
  b->LaunchSpacecraft();  // not bought
  ASSERT_NE(BuyAndFuel(b, false), nullptr);
  b->LaunchSpacecraft();  // one short of every fuel
  StepFrames(11 * 60);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 0);
  EXPECT_FALSE(rocket->IsLaunched);
  EXPECT_FALSE(touchCam->IsInputLocked());
}

// The first spacecraft is bought and fully fuelled, so the second plot, which is never bought, is
// the only thing that stands against a launch.
TEST_F(LaunchTest, NoLaunchFromABaseWithTwoSpacecraft) {
  BaseController* two = BuildLaunchPad(2);
  ASSERT_NE(BuyAndFuel(two, true), nullptr);
  two->LaunchSpacecraft();
  StepFrames(6 * 60);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 0);
}

}  // namespace
}  // namespace korvel
