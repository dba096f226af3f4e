// Tier-1 production cycles, the gem roll and the main oil tank on a bound planet built in code.
#include <gtest/gtest.h>

#include "buildings/oil_tank.h"
#include "buildings/production_building_tier1_controller.h"
#include "content/mappers.h"
#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/resource_item.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using testing::ItemTemplate;

// Drives tier-1 buildings and the main oil tank without a scene. Each fixture builds a planet in
// code, adds the controllers the tests need and then binds it, so components and links must be in
// place before Bind. A purchase is a savegame record followed by EnableBuilding for the same
// index. The tests then step a controller by hand or call the tank directly, and compare timers,
// yields and fill with the values that research and the savegame give.
class Tier1Test : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    auto* mapper = central_->AddComponent<ResourcePrefabMapper>();
    mapper->MappedResources = {ResourceType::IronOre};
    mapper->ResourcePrefabs = {ItemTemplate("IronOre")};
    mapper->BoostedResourcePrefabs = {ItemTemplate("IronOre")};
    system->GlobalGemPrefab = ItemTemplate("Premium");
    tutorialManager = central_->AddComponent<testing::RecordingTutorialManager>();
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {0, 0}, {100, 100}}});
    base = bases["FIRST_BASE"];
    for (const auto& ref : base->IronDrillers) ref->gameObject()->AddComponent<ProductionBuildingTier1Controller>();
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
  }
  ProductionBuildingTier1Controller* Buy(int index) {
    // The save record is written first and then the slot with the same index is enabled, so the
    // model that EnableBuilding returns has its own data behind it.
    Savegame::AddBuilding(
        base->BaseID, BuildingId::IronDriller,
        BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronDriller), index), true);
    BuildingModel* m = base->EnableBuilding(BuildingId::IronDriller, index, true);
    return m->GetComponent<ProductionBuildingTier1Controller>();
  }
  BaseController* base = nullptr;
  testing::RecordingTutorialManager* tutorialManager = nullptr;
};

TEST_F(Tier1Test, ACycleEndsOnItsFrameRestartsFromZeroAndSpawnsAnOreItemWorthTheCycleValue) {
  ProductionBuildingTier1Controller* p = Buy(0);
  ASSERT_NE(p->Recipe(), nullptr);
  p->Model()->productionSpeedBase = 1;  // no frames run here, so the model keeps what is set
  int produced = 0;
  int value = 0;
  auto sub = p->OnResourceProduced.Subscribe([&](ResourceItem* item) {
    ++produced;
    value = item->Value();
    EXPECT_EQ(item->ItemType, ResourceType::IronOre);
  });
  const float duration = p->Model()->GetProductionDuration(false);
  // Above 0.5 the loop below has at least three steps, and the last step of 0.5 at the end of the
  // test cannot finish a cycle at normal speed.
  ASSERT_GT(duration, 0.5f);
  // Rounding up gives the step on which the cycle ends. At normal speed a duration of 1.1 needs
  // 4.4 steps, so 5: after four the timer stands at 1.0 and nothing is produced, and the fifth
  // passes the end.
  const int frames = static_cast<int>(std::ceil(duration / 0.25f));
  for (int i = 0; i < frames - 1; ++i) p->Step(0.25f);
  EXPECT_EQ(produced, 0);
  p->Step(0.25f);
  EXPECT_EQ(produced, 1);
  EXPECT_EQ(value, research->GetTotalProductionValue(BuildingId::IronDriller, p->Recipe()->ID, base->BaseID, true));
  EXPECT_EQ(p->Model()->Data()->ProductionT1->ProductionTimer, 0.0f);
  // The overshoot is dropped; an interrupted building keeps its timer.
  p->Model()->Data()->ProductionT1->ProductionTimer = duration - 0.1f;
  // Starting 0.1 before the end, this step overshoots by 0.2, and the timer must read 0 rather
  // than 0.2.
  p->Step(0.3f);
  EXPECT_EQ(p->Model()->Data()->ProductionT1->ProductionTimer, 0.0f);
  p->SetInterruptionState(true);
  // Five seconds pass while interrupted, and the timer must not move at all.
  p->Step(5.0f);
  EXPECT_EQ(p->Model()->Data()->ProductionT1->ProductionTimer, 0.0f);
  p->SetInterruptionState(false);
  p->Step(0.5f);
  // The timer advances by the step times the speed factor, so the expected value is scaled in the
  // same way.
  EXPECT_FLOAT_EQ(p->Model()->Data()->ProductionT1->ProductionTimer, 0.5f * p->Model()->ProductionSpeedFactor())
      << p->Model()->ProductionSpeedFactor();
}

TEST_F(Tier1Test, TheGemRollFollowsTheTutorialTheAnomalyChanceAndTheSeededDraw) {
  ProductionBuildingTier1Controller* p = Buy(0);
  auto& cfg = content->ServerConfigs["Planet_01"];
  struct Case {
    TutorialStepId step;
    bool anomaly;
    float chance;
    bool alwaysGem;
    bool neverGem;
  };
  // The tutorial step gives a gem even at chance 0, while a chance of zero or below never does
  // during an anomaly. The last row has a high chance but no anomaly. If a roll were made there,
  // twenty tries would almost surely show a gem.
  const Case cases[] = {
      {TutorialStepId::T04a_UseSpeedUpButtonForGem, false, 0.0f, true, false},
      {TutorialStepId::None, true, 0.0f, false, true},
      {TutorialStepId::None, true, -0.5f, false, true},
      {TutorialStepId::None, false, 0.9f, false, true},  // no anomaly, no overcharge: no roll
  };
  for (const Case& c : cases) {
    tutorialManager->activeStep = c.step;
    events->SetAnomalyActive(c.anomaly);
    cfg.GlobalGemSpawnChance = c.chance;
    for (int i = 0; i < 20; ++i) {
      const auto y = p->ChooseYield();
      if (c.alwaysGem) {
        EXPECT_TRUE(y.gem);
      }
      if (c.neverGem) {
        EXPECT_FALSE(y.gem);
      }
    }
  }
  // 5 % during an anomaly: a gem exactly when the draw is 0 to 4.
  tutorialManager->activeStep = TutorialStepId::None;
  events->SetAnomalyActive(true);
  cfg.GlobalGemSpawnChance = 0.05f;
  // Both generators start from the same seed. ChooseYield has to take exactly one draw from 0 to
  // 99 per call, because an extra or skipped draw would shift every later comparison.
  p->rand = engine::Random(1234);
  engine::Random mirror(1234);
  int gems = 0;
  for (int i = 0; i < 400; ++i) {
    const bool expected = mirror.Next(0, 100) < 5;
    const auto y = p->ChooseYield();
    EXPECT_EQ(y.gem, expected);
    gems += y.gem ? 1 : 0;
  }
  // Without at least one gem the loop would have compared only misses.
  EXPECT_GT(gems, 0);
  events->SetAnomalyActive(false);
}

TEST_F(Tier1Test, ReEnablingLeavesOneSubscriptionToEachEvent) {
  ProductionBuildingTier1Controller* p = Buy(0);
  // The counts are taken after the purchase, when the building is already subscribed. A handler
  // left behind by switching off and on would raise them by one.
  const size_t artifacts = Savegame::OnArtifactInventoryChanged.Count();
  const size_t boost = system->OnAdBoostStatusChanged.Count();
  p->gameObject()->SetActive(false);
  p->gameObject()->SetActive(true);
  EXPECT_EQ(Savegame::OnArtifactInventoryChanged.Count(), artifacts);
  EXPECT_EQ(system->OnAdBoostStatusChanged.Count(), boost);
}

class OilTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    BuildPlanet("Planet_01", {{"BASE_01_03", 0, {{BuildingId::OilJack, 2}}, {0, 0}, {100, 100}}});
    base = bases["BASE_01_03"];
    BuildingModel* tankModel = AddBuilding(base->gameObject(), BuildingId::OilTankMain, "OilTankMain");
    tank = tankModel->gameObject()->AddComponent<OilTankMonitorController>();
    base->StartBuildings.emplace_back(tankModel);
    for (const auto& ref : base->OilJacks) {
      auto* jack = ref->gameObject()->AddComponent<OilJackControllerNew>();
      // Each jack is linked to the tank before Bind. That link is how a full tank can pause the
      // jacks and how their cycles reach it.
      jack->MainTank = tank;
      ref->gameObject()->AddComponent<ProductionBuildingTier1Controller>();
    }
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    for (int k = 0; k < 2; ++k) {
      Savegame::AddBuilding(base->BaseID, BuildingId::OilJack,
                            BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::OilJack), k),
                            true);
      base->EnableBuilding(BuildingId::OilJack, k, true);
    }
    // Set after the jacks are enabled, this is the capacity that the amounts in the tests are
    // chosen for.
    tank->TotalCapacity = 1000;
    Step();
  }
  // The cast cuts off the fraction, so a stored 300.9 reads as 300.
  int Fill() { return static_cast<int>(tank->GetStoredAmount()); }
  // True only if every jack is enabled and its production controller is not interrupted. A false
  // result therefore means that at least one is stopped, not that all are.
  bool JacksRunning() {
    for (const auto& ref : base->OilJacks) {
      if (!ref->GetComponent<OilJackControllerNew>()->ProductionIsEnabled()) return false;
      if (ref->GetComponent<ProductionBuildingTier1Controller>()->IsInterrupted()) return false;
    }
    return true;
  }
  BaseController* base = nullptr;
  OilTankMonitorController* tank = nullptr;
};

TEST_F(OilTest, FillingPausesTheJacksAndDrawingOrCollectingResumesThem) {
  tank->SetFillAmount(990);
  // 990 + 25 would be 1015, so 15 units do not fit.
  tank->StoreOil(25);
  EXPECT_EQ(Fill(), 1000);  // the surplus of the overflowing cycle is lost
  EXPECT_TRUE(tank->IsFull());
  EXPECT_FALSE(JacksRunning());
  EXPECT_GE(hud->Count("ShowOilTankButton"), 1);
  // The return value is what was really drawn, and room in the tank is enough to restart the
  // jacks.
  EXPECT_EQ(tank->DecreaseStorage(150), 150);
  EXPECT_EQ(Fill(), 850);
  EXPECT_TRUE(JacksRunning());
  EXPECT_EQ(tank->DecreaseStorage(2000.7), 850);  // a pipe gets what there was, no more
  EXPECT_EQ(Fill(), 0);
  tank->SetFillAmount(640);
  tank->StoreOil(-30);  // never negative
  EXPECT_EQ(Fill(), 640);
  const int64_t before = wallet->GetResource(ResourceType::Oil);
  // Store moves the whole fill into the wallet and leaves the tank empty.
  tank->Store();
  EXPECT_EQ(wallet->GetResource(ResourceType::Oil), before + 640);
  EXPECT_EQ(Fill(), 0);
  const int64_t after = wallet->GetResource(ResourceType::Oil);
  tank->Store();  // empty: nothing
  EXPECT_EQ(wallet->GetResource(ResourceType::Oil), after);
}

TEST_F(OilTest, SetFillAmountHoldsTheAmountInsideTheCapacityAndAnUnknownCapacityKeepsTheFill) {
  struct Case {
    double capacity, amount;
    int fill;
  };
  // The row with capacity 0 must stay last, because the checks after the loop start from its fill
  // of 420.
  for (const Case& c : {Case{1000, 1200, 1000}, Case{1000, -50, 0}, Case{1000, 300.9, 300}, Case{0, 420, 420}}) {
    tank->TotalCapacity = c.capacity;
    tank->SetFillAmount(c.amount);
    EXPECT_EQ(Fill(), c.fill) << c.capacity << " " << c.amount;
  }
  tank->TotalCapacity = 0;
  tank->StoreOil(50);
  EXPECT_EQ(Fill(), 420);  // a tank not enabled yet never wipes or overfills its saved fill
  EXPECT_TRUE(JacksRunning());
}

TEST_F(OilTest, AJackCycleGoesIntoTheMainTank) {
  auto* jack = base->OilJacks[0]->GetComponent<ProductionBuildingTier1Controller>();
  const float duration = jack->Model()->GetProductionDuration(false);
  tank->SetFillAmount(0);
  jack->Step(duration + 0.01f);
  const int v = research->GetTotalProductionValue(BuildingId::OilJack, jack->Recipe()->ID, base->BaseID, true);
  // If the cycle value were 0, the fill check below would pass without any oil arriving.
  EXPECT_GT(v, 0);
  EXPECT_EQ(Fill(), v);
  EXPECT_FALSE(jack->ChooseYield().gem);
}

}  // namespace
}  // namespace korvel
