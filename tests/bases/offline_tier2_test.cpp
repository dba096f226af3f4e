// Offline production of tier-2 buildings: the storage path, the robot path and conveyor order.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/bases/offline_test_fixture.h"

namespace korvel {
namespace {

using engine::TimeSpan;
using B = BuildingId;
using R = ResourceType;

const char* kA = "BASE_01_01";

class OfflineTier2Test : public testing::OfflineFixture {
 protected:
  // Melter: 10 s cycles of 1 steel bar from 2 iron ore, storage 100.
  void LoadMelter() {
    Load({{kA, 0, {{B::IronMelter, 1}}}}, {{kA, B::IronMelter, 0, nullptr}});
    SetRecipe(RecipeId::OreToSteelBar, 10, 1);
    content->Recipes.at(RecipeId::OreToSteelBar).ConsumedItems = engine::OrderedMap<R, int>{{R::IronOre, 2}};
    Definition(B::IronMelter).StorageCapacity = 100;
    Tune();
    OrderAlongBelt(kA, {Model(kA, B::IronMelter)});
  }
  // Presses fed by robot arms from a driller that puts 0.1 steel bars per second on the belt.
  void LoadPresses(int presses) {
    std::vector<Buy> buys{{kA, B::IronDriller, 0, nullptr}};
    for (int i = 0; i < presses; ++i) {
      buys.push_back({kA, B::MachinePartsPress, i, [](BuildingModelData& d) {
                        d.ProductionT2->RobotArmBought = true;
                        d.ProductionT2->RobotArmRatio = 1;
                      }});
    }
    Load({{kA, 0, {{B::IronDriller, 1}, {B::MachinePartsPress, presses}}}}, buys);
    SetRecipe(RecipeId::IronOreDrillerRecipe, 10, 1, R::SteelBar);
    SetRecipe(RecipeId::SteelBarsToMachineParts, 10, 1);  // 2 steel bars per cycle
    Definition(B::MachinePartsPress).StorageCapacity = 100;
    Tune();
    std::vector<BuildingModel*> order;
    for (int i = 0; i < presses; ++i) order.push_back(Model(kA, B::MachinePartsPress, i));
    OrderAlongBelt(kA, order);
  }
};

TEST_F(OfflineTier2Test, StoragePathRunsWholeCyclesWhileItsInputsLast) {
  struct Case {
    const char* name;
    int64_t loaded;
    float timer;
    double seconds;
    int64_t product, loadedAfter;
    float timerAfter;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      // The running cycle ends after 6 s; then 3 cycles from 7 ore.
      {"RunningCycleThenStorage", 7, 4, 100, 4, 1, -1},
      {"IdleWithPlenty", 40, -1, 100, 10, 20, 9},
      {"IdleAndEmpty", 0, -1, 100, 0, 0, -1},
      // A cycle that does not end within the span keeps its timer.
      {"RunningCycleNotEnding", 7, 4, 3, 0, 7, 4},
      {"NoSpan", 7, 4, 0, 0, 7, 4},
      {"NaNTimerIsRepaired", 0, nan, 100, 0, 0, -1},
  };
  LoadMelter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& t2 = *Record(kA, B::IronMelter).ProductionT2;
    t2.LoadedAmount.insert_or_assign(R::IronOre, c.loaded);
    t2.ProductionStateTimer = c.timer;
    auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(c.seconds));
    EXPECT_EQ(Amount(out, R::SteelBar), c.product);
    EXPECT_EQ(t2.LoadedAmount.at(R::IronOre), c.loadedAfter);
    EXPECT_EQ(t2.ProductionStateTimer, c.timerAfter);
  }
}

TEST_F(OfflineTier2Test, AComputationAskedNotToChangeStoragesLeavesTheStorageAndTimer) {
  LoadMelter();
  auto& t2 = *Record(kA, B::IronMelter).ProductionT2;
  t2.LoadedAmount.insert_or_assign(R::IronOre, 40);
  t2.ProductionStateTimer = 3;
  auto out = offline->CalculateOfflineProd(TimeSpan::FromSeconds(100), true, false, false);
  EXPECT_GT(Amount(out, R::SteelBar), 0);
  EXPECT_EQ(t2.LoadedAmount.at(R::IronOre), 40);
  EXPECT_EQ(t2.ProductionStateTimer, 3.0f);
}

TEST_F(OfflineTier2Test, RobotPathDrainsThenRunsAtTheBeltsPaceAndCountsWholeCyclesOnly) {
  LoadPresses(1);
  auto& t2 = *Record(kA, B::MachinePartsPress).ProductionT2;
  t2.LoadedAmount.insert_or_assign(R::SteelBar, 5);
  auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(100));
  // 50 s from storage and belt (5 cycles), then 50 s at the belt's pace (2.5 cycles): 7 whole
  // cycles. The half cycle's product is not handed out; the bar it would need stays stored.
  EXPECT_EQ(Amount(out, R::MachinePart), 7);
  EXPECT_EQ(t2.LoadedAmount.at(R::SteelBar), 5 + 10 - 14);
  EXPECT_EQ(Amount(out, R::SteelBar), 0);  // the arm took the belt's bars
  EXPECT_EQ(t2.ProductionStateTimer, -1.0f);
}

TEST_F(OfflineTier2Test, TheFirstBuildingAlongTheBeltTakesFirst) {
  LoadPresses(2);
  for (int i : {0, 1}) Record(kA, B::MachinePartsPress, i).ProductionT2->LoadedAmount.insert_or_assign(R::SteelBar, 4);
  auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(100));
  // The first press gets the whole 0.1 per second: 4 + 10 bars, 7 cycles. The second sees an empty
  // belt and runs its 4 stored bars: 2 cycles.
  EXPECT_EQ(Amount(out, R::MachinePart), 7 + 2);
  EXPECT_EQ(Record(kA, B::MachinePartsPress, 0).ProductionT2->LoadedAmount.at(R::SteelBar), 0);
  EXPECT_EQ(Record(kA, B::MachinePartsPress, 1).ProductionT2->LoadedAmount.at(R::SteelBar), 0);
}

TEST_F(OfflineTier2Test, RobotPathStopsWhenAnInputTheBeltDoesNotCarryRunsOut) {
  Load({{kA, 0, {{B::SulfurMiner, 1}, {B::Factory, 1}}}},
       {{kA, B::SulfurMiner, 0, nullptr}, {kA, B::Factory, 0, [](BuildingModelData& d) {
                                             d.ActiveRecipe = RecipeId::SulfurOilToKerosene;
                                             d.ProductionT2->RobotArmBought = true;
                                             d.ProductionT2->RobotArmRatio = 1;
                                             d.ProductionT2->LoadedAmount.insert_or_assign(R::Oil, 4);
                                           }}});
  SetRecipe(RecipeId::SulfurMinerRecipe, 5, 3);  // plenty of sulfur on the belt
  SetRecipe(RecipeId::SulfurOilToKerosene, 15, 1);
  Definition(B::Factory).StorageCapacity = 50;
  Tune();
  OrderAlongBelt(kA, {Model(kA, B::Factory)});
  auto out = offline->CalculateFastForward(TimeSpan::FromSeconds(150));
  // Oil never rides this belt: the 4 stored units make 2 cycles, however much sulfur there is.
  EXPECT_EQ(Amount(out, R::Kerosene), 2);
  auto& loaded = Record(kA, B::Factory).ProductionT2->LoadedAmount;
  EXPECT_EQ(loaded.at(R::Oil), 0);
  EXPECT_LE(loaded.at(R::Sulfur), 50);
  // What the arm did not take stays on the belt for the storage: 0.6 per second minus the room
  // it filled and the 4 units it used.
  EXPECT_EQ(Amount(out, R::Sulfur), 90 - loaded.at(R::Sulfur) - 4);
}

// Whole products are credited as they were made: spans and cycle lengths whose floating-point
// forms are not the real ones once lost a unit per product to the rounding of a rate.
TEST_F(OfflineTier2Test, EveryProductWhoseInputsWereUsedIsCredited) {
  Load({{kA, 0, {{B::IronMelter, 2}}}}, {{kA, B::IronMelter, 0, nullptr}, {kA, B::IronMelter, 1, nullptr}});
  content->Recipes.at(RecipeId::OreToSteelBar).ConsumedItems = engine::OrderedMap<R, int>{{R::IronOre, 2}};
  Definition(B::IronMelter).StorageCapacity = 100;
  OrderAlongBelt(kA, {Model(kA, B::IronMelter, 0), Model(kA, B::IronMelter, 1)});
  struct Case {
    const char* name;
    int melters;
    bool robot;
    int64_t ore;  // stored in each melter
    float cycle, offlineFactor;
    double seconds;
    int64_t bars;
  };
  const Case cases[] = {
      {"OneCycleIn49s", 1, false, 2, 8, 1, 49, 1},
      {"TenCyclesIn100.3s", 1, false, 20, 10, 1, 100.3, 10},
      {"TwoArmFedMeltersOver100s", 2, true, 14, 7, 1, 100, 14},
      {"TwoArmFedMeltersAtOfflineSpeed", 2, true, 14, 7, 0.7f, 100, 14},
      {"TwoMeltersFromStorageAtOfflineSpeed", 2, false, 14, 7, 0.7f, 100, 14},
      {"AnHourAtAThirdOfTheSpeed", 2, true, 100, 7, 0.3f, 3599.7, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRecipe(RecipeId::OreToSteelBar, c.cycle, 1);
    Tune(1e9, c.offlineFactor);
    int64_t before = 0;
    for (int i : {0, 1}) {
      auto& t2 = *Record(kA, B::IronMelter, i).ProductionT2;
      t2.LoadedAmount.insert_or_assign(R::IronOre, i < c.melters ? c.ore : 0);
      t2.ProductionStateTimer = -1;
      t2.RobotArmBought = c.robot;
      t2.RobotArmRatio = c.robot ? 1.0f : 0.0f;
      before += t2.LoadedAmount.at(R::IronOre);
    }
    auto out = offline->CalculateOfflineProd(TimeSpan::FromSeconds(c.seconds), true, false, true);
    int64_t after = 0;
    for (int i : {0, 1}) after += Record(kA, B::IronMelter, i).ProductionT2->LoadedAmount.at(R::IronOre);
    EXPECT_EQ(Amount(out, R::SteelBar), c.bars);
    EXPECT_EQ(before - after, 2 * Amount(out, R::SteelBar)) << "every bar's ore was used, and only that";
  }
}

}  // namespace
}  // namespace korvel
