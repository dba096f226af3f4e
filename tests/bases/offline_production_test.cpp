// Offline production: the closed form over sources, belts, oil and the call forms of its callers.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/bases/offline_test_fixture.h"

namespace korvel {
namespace {

using engine::TimeSpan;
using testing::OfflineFixture;
using B = BuildingId;
using R = ResourceType;

// Keys for the two test bases. Load passes the same strings to BuildPlanet and Savegame::Init, so
// one id finds the controller, the save record and the per-second rates.
const char* kA = "BASE_01_01";
const char* kB = "BASE_01_02";

// Gives the plain TEST_F cases a suite of their own, since gtest wants one fixture class per
// suite.
class OfflineProductionTest : public OfflineFixture {};

// ---- the edge-case table ------------------------------------------------------------------------

struct EdgeCase {
  const char* name;
  // Takes the base fixture because OfflineEdgeCases needs EdgeCase complete first, as its test
  // parameter. It returns void, so an ASSERT inside a check ends that check.
  std::function<void(OfflineFixture&)> check;
};

// Table rows are free lambdas and cannot reach the fixture's protected members, so the
// using-declarations and small accessors make the needed ones public.
class OfflineEdgeCases : public OfflineFixture, public ::testing::WithParamInterface<EdgeCase> {
 public:
  using OfflineFixture::Amount;
  using OfflineFixture::Available;
  using OfflineFixture::Config;
  using OfflineFixture::content;
  using OfflineFixture::Definition;
  using OfflineFixture::Load;
  using OfflineFixture::planetId;
  using OfflineFixture::Record;
  using OfflineFixture::SetRecipe;
  using OfflineFixture::Tune;
  OfflineProduction* Offline() { return offline; }
  KorvelSystem* System() { return system; }
  // Handed out by reference. Indexing with an id that was not loaded inserts a null controller
  // instead of failing.
  std::map<std::string, BaseController*>& Bases() { return bases; }
};

// Unchecked downcast, valid because Holds passes its own OfflineEdgeCases object. Calling a check
// with another fixture type would be undefined behaviour.
OfflineEdgeCases& F(OfflineFixture& f) { return static_cast<OfflineEdgeCases&>(f); }

// Base A with a single bought driller yielding value / duration ore per second. Tuning is left to
// the caller.
void OneDriller(OfflineFixture& f, float duration, int value) {
  F(f).Load({{kA, 0, {{B::IronDriller, 1}}}}, {{kA, B::IronDriller, 0, nullptr}});
  F(f).SetRecipe(RecipeId::IronOreDrillerRecipe, duration, value);
}

const EdgeCase kEdgeCases[] = {
    {"SpanIsCappedButTheBoostShareIsMeasuredAgainstTheWholeSpan",
     [](OfflineFixture& f) {
       // One ore per second, so each total below reads directly as effective seconds.
       OneDriller(f, 1, 1);
       F(f).Tune(7200);
       // Boost ran for the first 90 minutes of 3 hours: half the span, although 2 hours count.
       Savegame::Data.AdBoostActive = NetworkManager::GetNow() - TimeSpan::FromMinutes(90);
       auto out = F(f).Offline()->CalculateOfflineProd(TimeSpan::FromHours(3), true, false, true);
       // 7200 counted seconds, half at 1x and half at 1.5x, make 9000. Measuring the 90 minutes
       // against the capped two hours would give a share of 0.75 and 9900 instead.
       EXPECT_EQ(F(f).Amount(out, R::IronOre), std::llround(7200 * (0.5 + 0.5 * 1.5)));
     }},
    {"AdBoostShare",
     [](OfflineFixture&) {
       const engine::DateTime now = *engine::DateTime::FromParts(2027, 1, 1, 12);
       const TimeSpan span = TimeSpan::FromHours(2);
       // The boost ended an hour before the two-hour span began, so none of the span is boosted.
       EXPECT_EQ(OfflineProduction::AdBoostShare(now, span, now - TimeSpan::FromHours(3)), 0.0f);
       // A boost still running past now is clamped to the whole span, so the share stops at 1.
       EXPECT_EQ(OfflineProduction::AdBoostShare(now, span, now + TimeSpan::FromHours(1)), 1.0f);
       // The boost ended 30 minutes into a 120-minute span, which is a quarter.
       EXPECT_EQ(OfflineProduction::AdBoostShare(now, span, now - span + TimeSpan::FromMinutes(30)), 0.25f);
       EXPECT_EQ(OfflineProduction::AdBoostShare(now, TimeSpan{}, now + span), 0.0f);  // no span, no 0 / 0
     }},
    {"OfflineFactorHalvesTheRateWhileFastForwardRunsAtFullSpeed",
     [](OfflineFixture& f) {
       // Ten ore per five seconds is 2 per second. Load cleared AdBoostActive, so no boost enters
       // either total.
       OneDriller(f, 5, 10);
       F(f).Tune(1e9, 0.5f);
       auto offline = F(f).Offline()->CalculateOfflineProd(TimeSpan::FromSeconds(100), true, false, false);
       EXPECT_EQ(F(f).Amount(offline, R::IronOre), 100);
       auto forward = F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(100));
       EXPECT_EQ(F(f).Amount(forward, R::IronOre), 200);
     }},
    {"WholeUnitsAreFloored",
     [](OfflineFixture& f) {
       OneDriller(f, 10, 3);  // 0.3 per second
       F(f).Tune();
       EXPECT_EQ(F(f).Amount(F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(10)), R::IronOre), 3);
       // 3.3 s at 0.3 per second is 0.99, which rounding to nearest would turn into 1.
       EXPECT_EQ(F(f).Amount(F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(3.3)), R::IronOre), 0);
     }},
    {"HarvesterYieldsItsSlotsOfLoadsPerCyclesPlusDriving",
     [](OfflineFixture& f) {
       F(f).Load({{kA, 0, {{B::HarvesterStation, 1}}}}, {{kA, B::HarvesterStation, 0, nullptr}});
       F(f).SetRecipe(RecipeId::HarvesterBlueCrystal, 3, 20);
       F(f).Definition(B::HarvesterStation).CollectionDuration = 6;
       F(f).Definition(B::HarvesterStation).HarvesterBaseSlots = 4;
       F(f).Tune();
       // The returned total is not needed: the run leaves its per-second rates in the component,
       // where Available reads them unfloored.
       F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(10));
       EXPECT_DOUBLE_EQ(F(f).Available(kA, R::BlueCrystal), 2.0);  // 80 / (24 + 16)
     }},
    {"CrystalsAboveHalfTheRatioMoveSeventyPercent",
     [](OfflineFixture& f) {
       F(f).Load({{kA, 0, {{B::HarvesterStation, 1}, {B::ConnectorBeltSD, 1}}}, {kB, 0, {}}},
                 {{kA, B::HarvesterStation, 0, nullptr}, {kA, B::ConnectorBeltSD, 0, [](BuildingModelData& d) {
                                                            d.Connector->SwitchRatios.insert_or_assign(R::BlueCrystal,
                                                                                                       0.6f);
                                                          }}});
       F(f).SetRecipe(RecipeId::HarvesterBlueCrystal, 3, 20);
       F(f).Definition(B::HarvesterStation).CollectionDuration = 6;
       F(f).Tune();
       // The model exists only after Load, which moves connector belts out of the layout into the
       // base's own list. The fake then supplies the carried resources and both end bases.
       BuildingModel* beltModel = F(f).Bases()[kA]->BuildingModelsOfAllObjects().at(B::ConnectorBeltSD)[0].get();
       auto* belt = beltModel->gameObject()->AddComponent<testing::FakeConnectorBelt>();
       belt->resources = {R::BlueCrystal};
       belt->from = F(f).Bases()[kA];
       belt->to = F(f).Bases()[kB];
       F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(10));
       // 2.0 * 0.7 * 0.6 is 0.84 per second moved, leaving 1.16. The factors are widened from
       // float because 0.7f and 0.6f differ from the double literals by more than EXPECT_DOUBLE_EQ
       // tolerates.
       const double moved = 2.0 * static_cast<double>(0.7f) * static_cast<double>(0.6f);
       EXPECT_DOUBLE_EQ(F(f).Available(kB, R::BlueCrystal), moved);
       EXPECT_DOUBLE_EQ(F(f).Available(kA, R::BlueCrystal), 2.0 - moved);
       // At exactly one half the full share moves.
       F(f).Record(kA, B::ConnectorBeltSD).Connector->SwitchRatios.insert_or_assign(R::BlueCrystal, 0.5f);
       F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(10));
       // 2.0 * 0.5, with no 0.7 applied. The second run also replaces the earlier 0.84 instead of
       // adding to it.
       EXPECT_DOUBLE_EQ(F(f).Available(kB, R::BlueCrystal), 1.0);
     }},
    {"StorageLimitsSpareOilAndFastForward",
     [](OfflineFixture& f) {
       F(f).Load(
           {{kA, 0, {{B::IronDriller, 1}, {B::SulfurMiner, 1}, {B::HarvesterStation, 1}}}},
           {{kA, B::IronDriller, 0, nullptr}, {kA, B::SulfurMiner, 0, nullptr}, {kA, B::HarvesterStation, 0, nullptr}});
       // Removes the storage that buildings contribute, so the one bought level for iron ore is
       // the only source of offline storage.
       for (auto& [id, def] : F(f).content->Buildings.at(F(f).planetId)) def.OfflineStorageIncrease.reset();
       Savegame::Data.BoughtOfflineStorage = engine::OrderedMap<R, int>{{R::IronOre, 1}};
       F(f).Config().OfflineStorageIncreasePerLevelBought = 5;  // x3: 15
       F(f).SetRecipe(RecipeId::IronOreDrillerRecipe, 1, 1);
       // Makes the miner yield oil, which gives an oil source without a tank or pipe.
       F(f).SetRecipe(RecipeId::SulfurMinerRecipe, 1, 1, R::Oil);
       F(f).Tune(1e9, 1.0f);
       // Ore and oil are each produced at 1 per second for 100 s. Ore is cut to its 15 of storage
       // while oil keeps all 100.
       auto limited = F(f).Offline()->CalculateOfflineProd(TimeSpan::FromSeconds(100), true, true, false);
       EXPECT_EQ(F(f).Amount(limited, R::IronOre), 15);
       EXPECT_EQ(F(f).Amount(limited, R::Oil), 100);
       // A resource without storage keeps its entry with a zero amount. The check comes first
       // because at() throws on a missing key.
       ASSERT_TRUE(limited.contains(R::BlueCrystal));
       EXPECT_EQ(limited.at(R::BlueCrystal), 0);  // no offline storage for it at all
       auto forward = F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(100));
       EXPECT_EQ(F(f).Amount(forward, R::IronOre), 100);
       EXPECT_GT(F(f).Amount(forward, R::BlueCrystal), 0);
     }},
    {"TankWithoutPipeFillsByItsJacksAndHoldsAtCapacityAndTankRatesDoNotCarryOver",
     [](OfflineFixture& f) {
       F(f).Load({{kA, 0, {{B::OilJack, 2}}}}, {{kA, B::OilJack, 0, nullptr}, {kA, B::OilJack, 1, nullptr}}, true);
       F(f).SetRecipe(RecipeId::OilJackRecipe, 5, 5);  // 1 per second each
       F(f).Tune();
       auto out = F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(100));
       EXPECT_EQ(F(f).Amount(out, R::Oil), 0);  // jacks fill the tank, not the belt
       EXPECT_EQ(F(f).Record(kA, B::OilTankMain).OilTank->Fill, 200);
       // The rate from the first run is kept to show that a second run computes it afresh. The
       // fill, being saved state, does carry on from 200 to 400.
       const double first = F(f).Offline()->TankStorageAvailable().at(kA).at(R::Oil);
       F(f).Offline()->CalculateFastForward(TimeSpan::FromSeconds(100));
       EXPECT_EQ(F(f).Offline()->TankStorageAvailable().at(kA).at(R::Oil), first);
       EXPECT_EQ(F(f).Record(kA, B::OilTankMain).OilTank->Fill, 400);
       // Thirty days is 2,592,000 s, below the 1e9 s cap from Tune, so the tank's capacity is what
       // stops the fill.
       F(f).Offline()->CalculateFastForward(TimeSpan::FromDays(30));
       EXPECT_EQ(F(f).Record(kA, B::OilTankMain).OilTank->Fill, 4000);  // the tank's capacity
     }},
};

TEST_P(OfflineEdgeCases, Holds) { GetParam().check(*this); }

// Names each test after its row instead of its index. gtest requires these names to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, OfflineEdgeCases, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// ---- faults mended ------------------------------------------------------------------------------

// Base A: two jacks into its tank, and a pipe from that tank into base B.
class OfflinePipeTest : public OfflineFixture {
 protected:
  // Loads one bought jack and the pipe in base A, with a tank in both bases. The fill is set after
  // Load because the tank's record must exist first. Tests that want other rates call SetRecipe
  // afterwards, since this sets its own.
  void LoadPipe(int storedOil) {
    Load({{kA, 0, {{B::OilJack, 1}, {B::ConnectorPipe, 1}}}, {kB, 0, {}}},
         {{kA, B::OilJack, 0, nullptr},
          {kA, B::ConnectorPipe, 0, [](BuildingModelData& d) { d.ActiveRecipe = RecipeId::OilPipeRecipe; }}},
         true);
    SetRecipe(RecipeId::OilJackRecipe, 5, 5);  // 1 per second into the tank
    SetRecipe(RecipeId::OilPipeRecipe, 1, 3);  // the pipe draws 3 per second
    Tune();
    Record(kA, B::OilTankMain).OilTank->Fill = storedOil;
    BuildingModel* pipeModel = bases[kA]->BuildingModelsOfAllObjects().at(B::ConnectorPipe)[0].get();
    pipe = pipeModel->gameObject()->AddComponent<testing::FakeConnectorPipe>();
    BuildingModel* tank = bases[kA]->BuildingModelsOfAllObjects().at(B::OilTankMain)[0].get();
    // The fake owns this view of base A's tank, so the pipe draws on the same saved fill the tests
    // check.
    pipe->tank = std::make_unique<SavedOilTank>(tank, std::vector<BuildingModel*>{});
    // Registered with the receiving base, although the pipe's building and save record belong to
    // base A.
    bases[kB]->AddConnectorPipe(pipe);
  }
  testing::FakeConnectorPipe* pipe = nullptr;
};

TEST_F(OfflinePipeTest, ADrainingTankDeliversAllItHeldPlusWhatTheJacksAddedWithNoOilLost) {
  LoadPipe(1000);
  // Drains at 2 per second: empty after 500 s, then the pipe passes on the jacks' 1 per second.
  auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(1000));
  // 500 s at 3 per second gives 1500, then 500 s at 1 per second gives 500.
  EXPECT_EQ(Amount(out, R::Oil), 1000 + 1000);
  EXPECT_EQ(Record(kA, B::OilTankMain).OilTank->Fill, 0);
}

TEST_F(OfflinePipeTest, TheBoostIsMixedOnceIntoPipedOil) {
  LoadPipe(0);
  // Set after LoadPipe, which would otherwise put the jack back to 1 per second. With inflow above
  // the draw of 3, the pipe's own rate is the limit.
  SetRecipe(RecipeId::OilJackRecipe, 1, 5);  // 5 per second: the tank fills, the pipe runs flat out
  Savegame::Data.AdBoostActive = NetworkManager::GetNow() + TimeSpan::FromHours(1);
  auto out = offline->CalculateOfflineProd(TimeSpan::FromSeconds(100), true, false, false);
  EXPECT_EQ(Amount(out, R::Oil), 3 * 100 * 3 / 2);  // 1.5x, not 2.25x
}

TEST_F(OfflinePipeTest, AComputationAskedNotToChangeStoragesLeavesEveryTankAlone) {
  LoadPipe(1000);
  offline->CalculateOfflineProd(TimeSpan::FromSeconds(100), true, true, false);
  // A run that did store its result would drain a net 2 per second and leave 800.
  EXPECT_EQ(Record(kA, B::OilTankMain).OilTank->Fill, 1000);
}

TEST_F(OfflinePipeTest, APipeOfNoRateAndASpanOfNoLengthGiveZeroNotNaN) {
  LoadPipe(1000);
  SetRecipe(RecipeId::OilPipeRecipe, 0, 3);  // a cycle of no length
  auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(100));
  EXPECT_EQ(Amount(out, R::Oil), 0);
  // The jack goes on filling at 1 per second while the pipe draws nothing: 1000 + 100.
  EXPECT_EQ(Record(kA, B::OilTankMain).OilTank->Fill, 1100);
  // Restores a valid pipe rate, so the zeros below come from the span alone.
  SetRecipe(RecipeId::OilPipeRecipe, 1, 3);
  for (double span : {0.0, -50.0}) {
    auto none = offline->CalculateFastForward(TimeSpan::FromSeconds(span));
    EXPECT_EQ(Amount(none, R::Oil), 0);
    for (const auto& [base, rates] : offline->AvailablePerSecond()) {
      for (const auto& [r, v] : rates) EXPECT_TRUE(std::isfinite(v)) << base;
    }
  }
  // Applying the net drain of 2 per second to a span of -50 s would have added 100 oil.
  EXPECT_EQ(Record(kA, B::OilTankMain).OilTank->Fill, 1100);
}

TEST_F(OfflineProductionTest, TheDurationFactorIsSetForTheComputationAndRestoredAfterIt) {
  Load({{kA, 0, {{B::IronDriller, 1}}}}, {{kA, B::IronDriller, 0, nullptr}});
  Tune(1e9, 0.25f);
  float during = 0;
  SetRecipe(RecipeId::IronOreDrillerRecipe, 2, 1);
  offline->CalculateOfflineProd(TimeSpan::FromSeconds(80), true, false, false);
  // Read after the computation has returned, so it shows the recipe's plain 2 s with the factor
  // back at 1.
  during = research->GetProductionDuration(B::IronDriller, RecipeId::IronOreDrillerRecipe, kA, false);
  EXPECT_EQ(research->GlobalDurationFactor(), 1.0f);
  EXPECT_EQ(during, 2.0f);
  // A factor of 0 (absent from the content) counts no time and still restores the factor.
  Tune(1e9, 0.0f);
  auto none = offline->CalculateOfflineProd(TimeSpan::FromSeconds(80), true, false, false);
  EXPECT_EQ(Amount(none, R::IronOre), 0);
  EXPECT_EQ(research->GlobalDurationFactor(), 1.0f);
}

TEST_F(OfflineProductionTest, BugFarmsUseTheAverageBugValueAndAPlanetWithoutBugsGivesZero) {
  // Must be set before Load, since Load, Config and Definition all look up content by this id.
  planetId = "Planet_03";
  Load({{kA, 0, {{B::BugFarm, 2}}}}, {{kA, B::BugFarm, 0, nullptr}, {kA, B::BugFarm, 1, nullptr}});
  Tune();
  // Both farms are bought but hold no bugs yet, so the average has nothing to divide by and must
  // come out as 0.
  auto none = offline->CalculateFastForward(TimeSpan::FromSeconds(100));
  EXPECT_EQ(Amount(none, R::Exoskeleton), 0);
  EXPECT_EQ(offline->SourceItemValuesPerPiece().at(R::Exoskeleton), 0.0);
  auto bug = [](int level) {
    auto b = std::make_shared<BugStats>();
    b->Level = level;
    return b;
  };
  Record(kA, B::BugFarm, 0).BugFarm->Bugs.insert_or_assign(0, bug(1));
  Record(kA, B::BugFarm, 1).BugFarm->Bugs.insert_or_assign(0, bug(3));
  Record(kA, B::BugFarm, 1).BugFarm->Bugs.insert_or_assign(1, bug(2));
  BuildingModel* farm = bases[kA]->BuildingModelsOfAllObjects().at(B::BugFarm)[0].get();
  // The average runs over all three bugs of both farms together. Averaging each farm first would
  // give the lone level 1 bug as much weight as the other two combined.
  const double average = (research->GetProductionFromBugLevel(1, farm) + research->GetProductionFromBugLevel(3, farm) +
                          research->GetProductionFromBugLevel(2, farm)) /
                         3.0;
  const float d = research->GetProductionDuration(B::BugFarm, RecipeId::P3_BugFarmRecipe, kA, true);
  // Keeps the comparison below from passing with zero on both sides.
  ASSERT_GT(average, 0);
  offline->CalculateFastForward(TimeSpan::FromSeconds(100));
  // Three bugs each yield the average once per duration d. The tolerance absorbs float rounding in
  // the duration and values.
  EXPECT_NEAR(Available(kA, R::Exoskeleton), 3 * average / d, 1e-5);
}

}  // namespace
}  // namespace korvel
