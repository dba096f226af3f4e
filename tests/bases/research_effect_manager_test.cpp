// Production numbers: each formula step on a small content change of the packed set.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/numbers.h"

#include "core/testing/central_fixture.h"

namespace korvel {
namespace {

// Checks the numbers ResearchEffectManager derives for production by editing one planet's content
// in place and comparing the answers with results worked out by hand. SetUp builds a base with one
// driller plot and gives the driller a small upgrade table and recipe. The tests then vary the
// level, the amount, the duration or the server config. Content and save edits made directly raise
// no event, so SetLevel and SetAmount drop the manager's cache after writing, and a test that
// edits a recipe itself calls InvalidateCache too.
class ResearchEffectTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}}, {20, 60}, {285, 345}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    recipe = content->GetBuilding(BuildingId::IronDriller)->DefaultRecipe;
    auto& upgrade = content->Upgrades["Planet_01"][BuildingId::IronDriller];
    // The three lists run in parallel by index: level 2 brings 10 percent value, level 5 brings
    // 500 storage and level 10 brings another 25 percent value. They must keep equal lengths and
    // rising levels for the expected numbers below to hold.
    upgrade.LevelRanges = std::vector<int>{2, 5, 10};
    upgrade.Effects = std::vector<ResearchEffectType>{
        ResearchEffectType::ResourceValue, ResearchEffectType::StorageIncrease, ResearchEffectType::ResourceValue};
    upgrade.EffectValues = std::vector<float>{10, 500, 25};
    content->Recipes[recipe].ConsumedItems = engine::OrderedMap<ResourceType, int>{{ResourceType::IronOre, 2}};
    research->InvalidateCache();
  }
  // Writes the level straight into the save, so no OnUpgradeBought is raised and the cache has to
  // be dropped by hand. The emplace replaces the whole map, which leaves the driller as the one
  // kind with a stored level.
  void SetLevel(int level) {
    Savegame::Data.BuildingUpgrades.emplace();
    Savegame::Data.BuildingUpgrades->insert_or_assign(BuildingId::IronDriller, level);
    research->InvalidateCache();
  }
  void SetAmount(int amount) {
    content->Recipes[recipe].ProductionAmount = amount;
    research->InvalidateCache();
  }
  RecipeId recipe = RecipeId::None;
};

// The result is the level times the amount times one plus the summed percentages of the value
// ranges reached. Level 5 has reached only the 10 percent range, so amount 4 gives 1.1 * 5 * 4 =
// 22; level 10 adds 10 and 25 to 35 percent. Level 1 has no bonus and returns the plain amount.
TEST_F(ResearchEffectTest, CycleValueGrowsWithLevelTimesUpgradeBonusRoundingHalvesToEven) {
  struct Case {
    const char* name;
    int level, amount, expected;
  };
  const Case cases[] = {
      {"NoStoredLevel", 1, 3, 3},
      {"Level5Amount3IsHalfToEven", 5, 3, 16},  // 1.1 * 5 * 3 = 16.5
      {"Level5Amount4", 5, 4, 22},
      {"Level10", 10, 2, 27},  // (135/100) * 10 * 2 = 27
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLevel(c.level);
    SetAmount(c.amount);
    EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "", true), c.expected);
    // Passing the level in must agree with reading it from the save.
    EXPECT_EQ(research->GetTotalProductionValueForLevel(BuildingId::IronDriller, recipe, "", c.level), c.expected);
  }
}

// The anomaly doubles the unrounded 16.5 to 33, while the inputs use the rounded value without the
// anomaly: 16 * 2 ore = 32. Taking the boosted value would ask for 66.
TEST_F(ResearchEffectTest, InputsScaleWithTheValueButNotWithTheAnomaly) {
  SetLevel(5);
  SetAmount(3);
  content->ServerConfigs["Planet_01"].AnomalyResourceBoost = 2;
  events->SetAnomalyActive(true);
  EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "", true), 33);  // 2 * 16.5
  // The returned reference points at one map that the next call refills, so the ore has to be read
  // before the second call. A caller that needs both results must copy the first.
  const ResourceAmounts& first = research->GetConsumedAmount(BuildingId::IronDriller, recipe);
  EXPECT_EQ(first.at(ResourceType::IronOre), 32);
  const ResourceAmounts& second = research->GetConsumedAmount(BuildingId::Factory, RecipeId::None);
  EXPECT_EQ(&first, &second);  // one shared map
  EXPECT_TRUE(second.empty());
}

// Level 1 lies below the first range and adds nothing. At level 5 the storage range counts as 500
// whole units, not as a percentage, and the value range at level 2 is left out of the sum.
TEST_F(ResearchEffectTest, StorageBonusIsThePlainSumFromLevel2) {
  const int64_t capacity = content->GetBuilding(BuildingId::IronDriller)->StorageCapacity;
  SetLevel(1);
  EXPECT_EQ(research->GetStorageSize(BuildingId::IronDriller), capacity);
  SetLevel(5);
  EXPECT_EQ(research->GetStorageSizeBonus(BuildingId::IronDriller), 500);
  EXPECT_EQ(research->GetStorageSize(BuildingId::IronDriller), capacity + 500);
}

// A factor of 1.5 halves the cycle, so the boost is not a division, which would leave two thirds.
// At 2 and above the term is held at kMinAdBoostDurationTerm, which keeps the duration positive.
// The last argument leaves out the ad boost but not the global factor.
TEST_F(ResearchEffectTest, DurationTakesTheAdBoostLiveAndTheGlobalFactorAlwaysAndNeverReachesZero) {
  const float base = content->Recipes[recipe].ProductionDuration;
  ASSERT_GT(base, 0);
  auto& cfg = content->ServerConfigs["Planet_01"];
  cfg.AdBoostSpeedFactor = 1.5f;
  system->SetAdBoostActive(true);
  EXPECT_FLOAT_EQ(research->GetProductionDuration(BuildingId::IronDriller, recipe, "", false), base * 0.5f);
  EXPECT_FLOAT_EQ(research->GetProductionDuration(BuildingId::IronDriller, recipe, "", true), base);
  research->SetGlobalDurationFactor(0.5f);
  EXPECT_FLOAT_EQ(research->GetProductionDuration(BuildingId::IronDriller, recipe, "", false), base * 0.25f);
  EXPECT_FLOAT_EQ(research->GetProductionDuration(BuildingId::IronDriller, recipe, "", true), base * 0.5f);
  // Without this reset the halved global factor would also halve the floor expected in the loop.
  research->ResetGlobalDurationFactor();
  for (float factor : {2.0f, 3.5f}) {
    cfg.AdBoostSpeedFactor = factor;
    research->InvalidateCache();
    const float d = research->GetProductionDuration(BuildingId::IronDriller, recipe, "", false);
    EXPECT_GT(d, 0.0f) << factor;
    EXPECT_FLOAT_EQ(d, base * ResearchEffectManager::kMinAdBoostDurationTerm);
  }
  // A kind without production has no cycle.
  EXPECT_EQ(research->GetProductionDuration(BuildingId::Storage, RecipeId::None, "", false), 0.0f);
}

TEST_F(ResearchEffectTest, ProductionRatesAreFiniteForZeroValueAndUnboundedForZeroDuration) {
  auto* driller = bases["FIRST_BASE"]->GetAllBuildingsOfType(BuildingId::IronDriller);
  ASSERT_NE(driller, nullptr);
  Savegame::AddBuilding("FIRST_BASE", BuildingId::IronDriller,
                        BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronDriller), 0),
                        true);
  bases["FIRST_BASE"]->EnableBuilding(BuildingId::IronDriller, 0, true);
  const ResourceType produced = content->Recipes[recipe].ProducedItem;
  SetAmount(3);
  content->Recipes[recipe].ProductionDuration = 2;
  research->InvalidateCache();
  // With 3 units per 2 s cycle the rate is 90, so the result is per minute.
  EXPECT_DOUBLE_EQ(research->GetProductionRatesFromAllBases(1).at(produced), 60.0 * 3 / 2);
  content->Recipes[recipe].ProductionDuration = 0;
  research->InvalidateCache();
  EXPECT_TRUE(std::isinf(research->GetProductionRatesFromAllBases(1).at(produced)));
  // The duration is still 0 here, so a plain division would be 0 / 0 and give NaN; a zero amount
  // has to give a rate of 0.
  SetAmount(0);
  const double none = research->GetProductionRatesFromAllBases(1).at(produced);
  EXPECT_FALSE(std::isnan(none));
  EXPECT_EQ(none, 0.0);
}

// The first read fills the cache at level 5. No InvalidateCache follows, so the purchase itself
// has to make the manager drop the old 16: level 6 gives 1.1 * 6 * 3 = 19.8, rounded to 20.
TEST_F(ResearchEffectTest, CachedNumbersFollowAnUpgradeBought) {
  SetLevel(5);
  SetAmount(3);
  EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "", false), 16);
  Savegame::AddUpgradeLevel(BuildingId::IronDriller);  // raises OnUpgradeBought
  EXPECT_EQ(research->GetTotalProductionValue(BuildingId::IronDriller, recipe, "", false),
            engine::RoundHalfEvenToInt(1.1f * 6 * 3));
}

TEST_F(ResearchEffectTest, SmallFormulas) {
  EXPECT_EQ(research->GetNextBugUpgradeLevelup(19), 5);
  EXPECT_EQ(research->GetNextBugUpgradeLevelup(20), 10);
  EXPECT_EQ(research->GetBugFeedCosts(4), std::make_pair(ResourceType::Uranium, 200));
  EXPECT_EQ(research->GetBugRewardValue(0), 1);
  EXPECT_EQ(research->GetBugRewardValue(1), 10);
  EXPECT_FLOAT_EQ(research->GetDroneHangarGemChance("FIRST_BASE"), 0.2f);
  EXPECT_EQ(research->GetAnomalyDuration(true), 40);
  EXPECT_EQ(research->GetOverchargeEffectMultiplier(), 4.0f);
  EXPECT_EQ(research->GetResourceValue(ResourceType::IronOre), 1);
}

TEST_F(ResearchEffectTest, NuclearProvisionFromTheRecordLevel) {
  struct Case {
    BuildingId id;
    bool plusOne;
    int expected;
  };
  const Case cases[] = {{BuildingId::NuclearPowerPlant, true, 15},
                        {BuildingId::NuclearPowerPlant, false, 10},
                        {BuildingId::NuclearSubPlant, true, 9},
                        {BuildingId::NuclearSubPlant, false, 6}};
  for (const Case& c : cases) {
    engine::GameObject* go = engine::GameObject::Create("Plant", planetRoot_->transform());
    auto* model = go->AddComponent<BuildingModel>();
    model->ID = c.id;
    auto record = std::make_shared<BuildingModelData>();
    record->NPP = std::make_shared<NuclearPowerPlantData>();
    record->NPP->Level = 3;
    // The same index 7 keys the record in the save and is passed to Initialize, so the model finds
    // this record and its level 3. No shared upgrade level is set for either kind.
    record->SavegameIndex = 7;
    Savegame::Data.Bases->at("FIRST_BASE")->BoughtBuildings[c.id].insert_or_assign(7, record);
    model->Initialize("FIRST_BASE", 7);
    EXPECT_EQ(research->GetEnergyProvisionFromLevel(model, c.plusOne), c.expected) << engine::EnumName(c.id);
  }
}

}  // namespace
}  // namespace korvel
