// Building model: speed factor and overcharge, unbound models, supports, prop removal.
#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"

namespace korvel {
namespace {

// Runs building models on a fresh planet for each test: one base with four driller plots and one
// melter plot. Buy skips the paid purchase path. It writes a record for the plot into the savegame
// and then has the base enable the model, which afterwards finds that record through Data(). The
// tests then change the record, the planet's tuning or the set of bought plots, and read the
// result back from the model or from the objects that depend on it.
class BuildingModelTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    BuildPlanet("Planet_02",
                {{"BASE_02_01", 0, {{BuildingId::IronDriller, 4}, {BuildingId::IronMelter, 1}}, {0, 0}, {100, 100}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    base = bases["BASE_02_01"];
  }
  BuildingModel* Buy(BuildingId id, int index) {
    Savegame::AddBuilding(base->BaseID, id, BaseController::CreateBuildingModelData(*content->GetBuilding(id), index),
                          true);
    return base->EnableBuilding(id, index, true);
  }
  BaseController* base = nullptr;
};

TEST_F(BuildingModelTest, OverchargeStepsCapAndDecayToExactlyTheBase) {
  BuildingModel* m = Buy(BuildingId::IronDriller, 0);
  ASSERT_NE(m, nullptr);
  struct Step {
    int presses;
    float expected;
    bool high;
  };
  const Step steps[] = {{1, 0.85f, false}, {4, 4.25f, false}, {1, 5.1f, true},
                        {5, 9.35f, true},  {1, 10, true},     {1, 10, true}};
  // Presses add up over the rows because one model is used throughout. The third row is the sixth
  // press, 6 * 0.85 = 5.1.
  for (const Step& s : steps) {
    for (int i = 0; i < s.presses; ++i) m->IncreaseProductionSpeed();
    EXPECT_NEAR(m->GetOverchargedProductionSpeed(), s.expected, 1e-5f);
    EXPECT_EQ(m->HighOverchargingLevel(), s.high);
  }
  EXPECT_FLOAT_EQ(m->GetOverchargeRate(), 1.0f);
  m->additionalProductionSpeed = 5;
  EXPECT_TRUE(m->HighOverchargingLevel());
  m->additionalProductionSpeed = 4.9f;
  EXPECT_FALSE(m->HighOverchargingLevel());
  m->additionalProductionSpeed = 0.3f;
  // One second of decay would take more than the 0.3 left. The result must stop at exactly zero,
  // hence the exact comparison, and the speed factor returns to 1.
  m->Step(1.0f);
  EXPECT_EQ(m->GetOverchargedProductionSpeed(), 0.0f);
  EXPECT_EQ(m->ProductionSpeedFactor(), 1.0f);
}

// Boosts add what they have above 1 and are not multiplied: with both active, 1 + (2 - 1) + (1.5 -
// 1) = 2.5, where a product would give 3.
TEST_F(BuildingModelTest, BoostsAddToTheBasePart) {
  BuildingModel* m = Buy(BuildingId::IronDriller, 0);
  auto& cfg = content->ServerConfigs["Planet_02"];
  cfg.AnomalySpeedFactor = 2;
  cfg.AdBoostSpeedFactor = 1.5f;
  struct Case {
    bool anomaly, ad;
    float factor;
  };
  for (const Case& c : {Case{false, false, 1}, Case{true, false, 2}, Case{true, true, 2.5f}, Case{false, true, 1.5f}}) {
    events->SetAnomalyActive(c.anomaly);
    system->SetAdBoostActive(c.ad);
    // The factor is read after a step, so that the model has run once with the new boost flags.
    m->Step(0.016f);
    EXPECT_FLOAT_EQ(m->ProductionSpeedFactor(), c.factor);
  }
}

TEST_F(BuildingModelTest, ATier2PressNeedsOneCycleOfEveryInput) {
  BuildingModel* m = Buy(BuildingId::IronMelter, 0);
  ASSERT_NE(m, nullptr);
  BuildingModelData* record = m->Data();
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->ProductionT2);
  const ResourceAmounts needs = research->GetConsumedAmount(BuildingId::IronMelter, record->ActiveRecipe);
  ASSERT_FALSE(needs.empty());
  // Every input is set to one unit less than a cycle consumes, so the press must leave the speed
  // at zero. The second loop fills each to exactly one cycle, which is enough.
  for (const auto& [input, amount] : needs) record->ProductionT2->LoadedAmount.insert_or_assign(input, amount - 1);
  m->IncreaseProductionSpeed();
  EXPECT_EQ(m->GetOverchargedProductionSpeed(), 0.0f);
  for (const auto& [input, amount] : needs) record->ProductionT2->LoadedAmount.insert_or_assign(input, amount);
  m->IncreaseProductionSpeed();
  EXPECT_FLOAT_EQ(m->GetOverchargedProductionSpeed(), 0.85f);
}

TEST_F(BuildingModelTest, AListedModelHasNoRecordAndAFallbackDuration) {
  // The list also holds plots that were never bought. Such a model carries its BaseID, but
  // GetBaseId() stays empty until it is enabled.
  const auto* drillers = base->GetAllBuildingsOfType(BuildingId::IronDriller);
  BuildingModel* unbought = (*drillers)[1]->GetComponent<BuildingModel>();
  EXPECT_EQ(unbought->BaseID, "BASE_02_01");  // listed
  EXPECT_TRUE(unbought->GetBaseId().empty());
  EXPECT_EQ(unbought->Data(), nullptr);
  EXPECT_EQ(unbought->GetProductionDuration(false), BuildingModel::kMissingDataDuration);
}

TEST_F(BuildingModelTest, TheRecordIsFollowedWhenTheSaveReplacesIt) {
  BuildingModel* m = Buy(BuildingId::IronDriller, 0);
  BuildingModelData* before = m->Data();
  auto replacement = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronDriller), 0);
  // Swaps the record behind the model's back, without enabling it again. Data() must return the
  // new one, so a model may not hold on to the record it was first bound to.
  Savegame::Data.Bases->at("BASE_02_01")->BoughtBuildings[BuildingId::IronDriller].insert_or_assign(0, replacement);
  EXPECT_NE(m->Data(), before);
  EXPECT_EQ(m->Data(), replacement.get());
}

TEST_F(BuildingModelTest, SupportsShowUpToTheHighestBoughtIndexInTheirRange) {
  std::vector<engine::GameObject*> pieces;
  engine::GameObject* holder = engine::GameObject::Create("Supports", base->transform());
  auto* supports = holder->AddComponent<BuildingSupportContainer>();
  supports->Building = BuildingId::IronDriller;
  // Piece i stands for building index minIndex + i, so these three pieces cover indexes 2, 3 and
  // 4.
  supports->minIndex = 2;
  for (int i = 0; i < 3; ++i) {
    pieces.push_back(engine::GameObject::Create("Support", holder->transform()));
    supports->Support.emplace_back(pieces.back());
  }
  Buy(BuildingId::IronDriller, 1);
  supports->Check(base);
  EXPECT_FALSE(pieces[0]->activeSelf());
  // The highest bought index is now 3, which shows the pieces for 2 and 3 and hides the one for 4.
  // Index 2 itself is not bought: the highest index decides, not the number of buildings.
  Buy(BuildingId::IronDriller, 0);
  Buy(BuildingId::IronDriller, 3);
  supports->Check(base);
  EXPECT_TRUE(pieces[0]->activeSelf());
  EXPECT_TRUE(pieces[1]->activeSelf());
  EXPECT_FALSE(pieces[2]->activeSelf());
}

TEST_F(BuildingModelTest, OrderedListsKeepOrderAndOnlyBoundObjects) {
  EXPECT_TRUE(order->GetOrderedBuildingList("NOPE").empty());
  EXPECT_TRUE(order->GetOrderedBuildingListByType("NOPE", BuildingId::IronDriller).empty());
  const auto* drillers = base->GetAllBuildingsOfType(BuildingId::IronDriller);
  // Registers plot 2 before plot 0. The plots are then bought the other way round, so a list that
  // begins with index 2 follows the registered order and neither the index nor the time of
  // purchase.
  order->AddBase(base->BaseID, {(*drillers)[2], (*drillers)[0]});
  Buy(BuildingId::IronDriller, 0);
  Buy(BuildingId::IronDriller, 2);
  const auto list = order->GetOrderedBuildingList(base->BaseID);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetSavegameIndex(), 2);
  EXPECT_EQ(order->GetOrderedBuildingListByType(base->BaseID, BuildingId::IronDriller).size(), 2u);
}

}  // namespace
}  // namespace korvel
