// The live simulation and the offline computation agree: a small base (three iron drillers feeding
// a main belt, an iron melter fed by its robot arm, its bars riding the output belt back onto the
// main belt) runs for ten minutes of game time on the manual clock, and the same span computed
// offline at full speed (no offline factor, no boost, no storage limit) from the same starting save
// gives the same iron ore and steel bars in the wallet within a few percent.
#include <gtest/gtest.h>

#include <cmath>

#include "offline_test_fixture.h"
#include "buildings/production_building_tier1_controller.h"
#include "buildings/production_building_tier2_controller.h"
#include "content/mappers.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "engine/world/world_systems.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/entry_conveyor.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using B = BuildingId;
using R = ResourceType;

constexpr const char* kBase = "FIRST_BASE";
constexpr int kDrillers = 3;
constexpr float kBeltLength = 60.0f;

using testing::ItemTemplate;

class OfflineConsistencyTest : public testing::OfflineFixture {
 protected:
  void SetUp() override {
    engine::WorldSystems::Install(runtime());  // the arm's swings are tweens
    OfflineFixture::SetUp();
    auto* mapper = central_->AddComponent<ResourcePrefabMapper>();
    mapper->MappedResources = {R::IronOre, R::SteelBar};
    mapper->ResourcePrefabs = {ItemTemplate("IronOre"), ItemTemplate("SteelBar")};
    mapper->BoostedResourcePrefabs = mapper->ResourcePrefabs;
    std::vector<Buy> buys;
    for (int i = 0; i < kDrillers; ++i) buys.push_back({kBase, B::IronDriller, i, nullptr});
    buys.push_back({kBase, B::IronMelter, 0, [](BuildingModelData& r) {
                      r.ProductionT2->RobotArmBought = true;
                      r.ProductionT2->RobotArmRatio = 1;
                    }});
    Load({{kBase, 0, {{B::IronDriller, kDrillers}, {B::IronMelter, 1}}, {0, 0}, {100, 100}}}, buys);
    Tune();
    system->ChangeConveyorSpeed(6);
    BuildProduction();
  }

  // The belt and the production components of the bought buildings, placed along the belt in
  // their conveyor order: the drillers' inserters upstream, the melter's arm and output after them.
  void BuildProduction() {
    engine::GameObject* beltObject = engine::GameObject::Create("MainConveyor");
    auto* spline = beltObject->AddComponent<engine::SplineComponent>();
    spline->SetPoints({{0, 0.5f, 0}, {kBeltLength, 0.5f, 0}});
    belt = beltObject->AddComponent<NonPhysicsConveyorSpline>();
    belt->Path = spline;
    belt->EnsureStarted();
    std::vector<BuildingModel*> order;
    for (int i = 0; i < kDrillers; ++i) {
      BuildingModel* m = Model(kBase, B::IronDriller, i);
      const float x = 5.0f + 5.0f * static_cast<float>(i);
      m->transform()->SetPosition({x, 0, -10});
      auto* t1 = m->gameObject()->AddComponent<ProductionBuildingTier1Controller>();
      t1->Inserter = MakeInserter(m->transform(), x);
      t1->OnModelBuildingEnabled();
      order.push_back(m);
    }
    BuildingModel* melter = Model(kBase, B::IronMelter, 0);
    melter->transform()->SetPosition({30, 0, 10});
    t2 = melter->gameObject()->AddComponent<ProductionBuildingTier2Controller>();
    engine::GameObject* armObject = engine::GameObject::Create("RobotArm", melter->transform());
    armObject->SetActive(false);
    armObject->transform()->SetPosition({30, 0, 2});
    engine::GameObject* gripper = engine::GameObject::Create("GrabbedParent", armObject->transform());
    arm = armObject->AddComponent<RobotArmController>();
    arm->GrabbedParent = gripper->transform();
    arm->SourceConveyor = belt;
    arm->ProductionBuilding = t2;
    t2->RobotArm = arm;
    engine::GameObject* out = engine::GameObject::Create("FakeConveyor", melter->transform());
    auto* entry = out->AddComponent<EntryConveyor>();
    engine::GameObject* a = engine::GameObject::Create("StartPoint", out->transform());
    engine::GameObject* b = engine::GameObject::Create("EndPoint", out->transform());
    a->transform()->SetPosition({35, 1.5f, 6});
    b->transform()->SetPosition({35, 1.5f, 2});
    entry->StartPoint = a->transform();
    entry->EndPoint = b->transform();
    entry->FinalInserter = MakeInserter(out->transform(), 35);
    t2->FakeConveyor = entry;
    t2->ProducedItemParent = melter->transform();
    t2->CheckModel(melter->Data());
    armObject->SetActive(true);
    arm->Initialize();
    order.push_back(melter);
    OrderAlongBelt(kBase, order);
  }
  ConveyorInserter* MakeInserter(engine::Transform* parent, float x) {
    engine::GameObject* go = engine::GameObject::Create("Inserter", parent);
    go->transform()->SetPosition({x, 1.5f, 0});
    auto* inserter = go->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    return inserter;
  }

  NonPhysicsConveyorSpline* belt = nullptr;
  ProductionBuildingTier2Controller* t2 = nullptr;
  RobotArmController* arm = nullptr;
};

TEST_F(OfflineConsistencyTest, TenMinutesLiveAndTheSameSpanOfflineAgreeWithinAFewPercent) {
  constexpr double kMinutes = 10;
  // Offline first, from the starting save, changing nothing saved.
  const ResourceAmounts predicted =
      offline->CalculateOfflineProd(engine::TimeSpan::FromMinutes(kMinutes), false, false, false);
  const int64_t ore0 = wallet->GetResource(R::IronOre);
  const int64_t bars0 = wallet->GetResource(R::SteelBar);
  StepSeconds(kMinutes * 60);
  const double liveOre = static_cast<double>(wallet->GetResource(R::IronOre) - ore0);
  const double liveBars = static_cast<double>(wallet->GetResource(R::SteelBar) - bars0);
  const double offOre = static_cast<double>(Amount(predicted, R::IronOre));
  const double offBars = static_cast<double>(Amount(predicted, R::SteelBar));
  ASSERT_GT(offOre, 0);
  ASSERT_GT(offBars, 0);
  ASSERT_GT(liveBars, 0);
  // Where live play falls short of the closed form, and by how much at most over ten minutes:
  //   - the pipeline: an item is credited only when it reaches the belt's end (up to 60 / 6 = 10 s
  //     for ore, plus the melter's output belt for bars), so the last items of the span are still
  //     riding when it ends; the offline figure counts everything produced in the span;
  //   - the first cycles: the melter starts only once its arm has loaded a full cycle's ore;
  //   - the melter's own storage: live, the arm keeps taking ore while the storage is below its
  //     size, so up to one storage of ore (100) ends the span inside the melter, not the wallet;
  //     the offline robot path fills the storage the same way, to the same limit;
  //   - whole cycles and whole items: offline floors each building's total, live a cycle that
  //     has not finished by the end yields nothing.
  // Together these stay within 5 % of either figure here; the offline factor is not applied.
  EXPECT_NEAR(liveOre, offOre, 0.05 * offOre) << "live " << liveOre << " offline " << offOre;
  EXPECT_NEAR(liveBars, offBars, 0.05 * offBars) << "live " << liveBars << " offline " << offBars;
}

}  // namespace
}  // namespace korvel
