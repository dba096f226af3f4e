// Tier-2 production on a bound planet built in code: the cycle with its exact inputs and the item
// on the output belt, the idle check, saved timers, recipe changes and the billboard's catch-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "buildings/production_building_conveyor.h"
#include "buildings/production_building_tier2_controller.h"
#include "engine/world/physics.h"
#include "content/mappers.h"
#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "engine/world/world_systems.h"
#include "logistics/entry_conveyor.h"
#include "logistics/resource_item.h"
#include "logistics/robot_arm_controller.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using State = ProductionBuildingTier2Controller::MachineState;

using testing::ItemTemplate;

// Runs tier-2 melters through whole cycles and checks what each frame does to state, timer, inputs
// and belt. The fixture equips both melters with recording marks and billboards and an output belt
// before Bind, and Buy then puts saved ore and timer into one of them. Tests load inputs, step
// frames and watch the controller's events. A second fixture near the end tests the queue at the
// end of a conveyor on its own, with items placed by hand.
class Tier2Test : public testing::CentralFixture {
 protected:
  void SetUp() override {
    engine::WorldSystems::Install(runtime());  // the arm's joints turn by tweens
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    auto* mapper = central_->AddComponent<ResourcePrefabMapper>();
    // The three lists are kept in the same order, ore first and bars second, so a resource added
    // to one needs its entry at the same place in the others.
    mapper->MappedResources = {ResourceType::IronOre, ResourceType::SteelBar};
    mapper->ResourcePrefabs = {ItemTemplate("IronOre"), ItemTemplate("SteelBar")};
    mapper->BoostedResourcePrefabs = {ItemTemplate("IronOre"), ItemTemplate("SteelBar")};
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronMelter, 2}}, {0, 0}, {100, 100}}});
    base = bases["FIRST_BASE"];
    // Both melters are equipped, including one that a test never buys, so marks and billboards
    // have the same index as the melter they belong to.
    for (const auto& ref : base->IronMelters) {
      engine::GameObject* go = ref->gameObject();
      auto* t2 = go->AddComponent<ProductionBuildingTier2Controller>();
      marks.push_back(go->AddComponent<testing::RecordingMinimapItem>());
      t2->MinimapIcon = marks.back();
      engine::GameObject* board = engine::GameObject::Create("Billboard", go->transform());
      billboards.push_back(board->AddComponent<testing::RecordingBillboard>());
      t2->BillboardDefaultOrSingleInput = billboards.back();
      engine::GameObject* belt = engine::GameObject::Create("FakeConveyor", go->transform());
      auto* entry = belt->AddComponent<EntryConveyor>();
      engine::GameObject* a = engine::GameObject::Create("StartPoint", belt->transform());
      engine::GameObject* b = engine::GameObject::Create("EndPoint", belt->transform());
      // The belt is 5 units long, from its start at the origin along z.
      b->transform()->SetPosition({0, 0, 5});
      entry->StartPoint = a->transform();
      entry->EndPoint = b->transform();
      t2->FakeConveyor = entry;
      t2->ProducedItemParent = go->transform();
    }
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    system->ChangeConveyorSpeed(6);
  }

  // Buys melter `index` with `loaded` ore and the saved cycle timer.
  ProductionBuildingTier2Controller* Buy(int index, int64_t loaded, float timer = 0) {
    // Ore and timer go into the data before it is saved and the building enabled, because the
    // controller picks them up during its setup. Filling them in afterwards would test a running
    // building instead of a restored one.
    auto data = BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::IronMelter), index);
    data->ProductionT2->LoadedAmount[ResourceType::IronOre] = loaded;
    data->ProductionT2->ProductionStateTimer = timer;
    Savegame::AddBuilding(base->BaseID, BuildingId::IronMelter, data, true);
    BuildingModel* m = base->EnableBuilding(BuildingId::IronMelter, index, true);
    auto* t2 = m->GetComponent<ProductionBuildingTier2Controller>();
    // The per-cycle amount the controller takes (inputs x cycle value).
    perCycle = research->GetConsumedAmount(BuildingId::IronMelter, RecipeId::OreToSteelBar).at(ResourceType::IronOre);
    return t2;
  }
  static int64_t Ore(ProductionBuildingTier2Controller* t2) {
    return t2->GetModel()->Data()->ProductionT2->LoadedAmount[ResourceType::IronOre];
  }
  static float Timer(ProductionBuildingTier2Controller* t2) {
    return t2->GetModel()->Data()->ProductionT2->ProductionStateTimer;
  }

  BaseController* base = nullptr;
  std::vector<testing::RecordingMinimapItem*> marks;
  std::vector<testing::RecordingBillboard*> billboards;
  // Stays 0 until the first Buy, so a test has to buy a melter before it computes a load from
  // this.
  int64_t perCycle = 0;
};

// One OnStorageChange call with the amount before and after. Equal amounts mean that the stock was
// only announced again, with nothing added or taken.
struct StorageEvent {
  ResourceType type;
  double from, to;
  bool operator==(const StorageEvent&) const = default;
};

TEST_F(Tier2Test, ACycleTakesExactlyItsInputsAtTheEndAndPutsOneBarOnTheOutputBelt) {
  ProductionBuildingTier2Controller* t2 = Buy(0, 0);
  ASSERT_GT(perCycle, 0);
  // Enough for two cycles and one unit over. With 3 ore per cycle that is 7, which falls to 4 and
  // then to 1.
  t2->LoadConsumedItem(ResourceType::IronOre, 2 * perCycle + 1);
  std::vector<StorageEvent> changes;
  int starts = 0, ends = 0;
  // Subscribed after the load, so the list starts with what the first frame does.
  auto s1 = t2->OnStorageChange.Subscribe([&](ResourceType r, double a, double b) { changes.push_back({r, a, b}); });
  auto s2 = t2->OnProductionStart.Subscribe([&] { ++starts; });
  auto s3 = t2->OnProductionEnd.Subscribe([&] { ++ends; });
  Step();
  EXPECT_EQ(t2->State, State::Working);
  EXPECT_EQ(starts, 1);
  // Nothing is taken at the start: the inputs are re-announced as they stand.
  const double full = static_cast<double>(2 * perCycle + 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (StorageEvent{ResourceType::IronOre, full, full}));
  EXPECT_EQ(Ore(t2), 2 * perCycle + 1);

  const float duration = t2->GetProductionDurationCached();
  // The checks look 0.1 before and 0.1 after the end of the cycle, which needs a cycle clearly
  // longer than that window.
  ASSERT_GT(duration, 1.0f);
  EntryConveyor* out = t2->FakeConveyor.get();
  StepSeconds(duration - 0.1);
  // A bar may still be travelling or already be queued at the end, so both counts are added.
  EXPECT_EQ(out->GoingCount() + out->WaitingCount(), 0u);
  EXPECT_EQ(Ore(t2), 2 * perCycle + 1);
  // This crosses the end of the first cycle by about 0.1 seconds.
  StepSeconds(0.2);
  ASSERT_EQ(out->GoingCount() + out->WaitingCount(), 1u);
  EXPECT_EQ(Ore(t2), perCycle + 1);
  // The taking (the next cycle's start may already have re-announced the rest after it).
  EXPECT_NE(std::find(changes.begin(), changes.end(),
                      StorageEvent{ResourceType::IronOre, full, full - static_cast<double>(perCycle)}),
            changes.end());
  EXPECT_EQ(ends, 1);

  // The second cycle starts on the next frame's check and leaves the odd unit behind.
  StepSeconds(duration + 0.2);
  // The single unit left is too little for a third cycle, so it stays loaded and the building goes
  // idle.
  EXPECT_EQ(Ore(t2), 1);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(t2->State, State::Idle);
  EXPECT_EQ(out->GoingCount() + out->WaitingCount(), 2u);  // no final inserter here: they queue
  ResourceItem* bar = out->Waiting(0);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ItemType, ResourceType::SteelBar);
  EXPECT_EQ(bar->Value(),
            research->GetTotalProductionValue(BuildingId::IronMelter, RecipeId::OreToSteelBar, base->BaseID, true));
  // A steel-bar cycle start is a tutorial event (kept once).
  ASSERT_TRUE(Savegame::Data.CustomEvents);
  // Two cycles have started by now, so a count of one shows that the second start did not store
  // the event again.
  EXPECT_EQ(std::count(Savegame::Data.CustomEvents->begin(), Savegame::Data.CustomEvents->end(),
                       TutorialEventId::SteelBarProductionStarted),
            1);
}

TEST_F(Tier2Test, AStarvedBuildingChecksInFullOnlyEveryTwentiethFrameAndStartsTheFrameAfterALoad) {
  ProductionBuildingTier2Controller* t2 = Buy(0, 0);
  // One unit short of a cycle, so a full check has to fail.
  t2->LoadConsumedItem(ResourceType::IronOre, perCycle - 1);
  int starts = 0, ends = 0;
  std::vector<StorageEvent> changes;
  auto s1 = t2->OnProductionStart.Subscribe([&] { ++starts; });
  auto s2 = t2->OnProductionEnd.Subscribe([&] { ++ends; });
  auto s3 = t2->OnStorageChange.Subscribe([&](ResourceType r, double a, double b) { changes.push_back({r, a, b}); });
  Step();  // the first check after a load is a full one
  // No cycle has run. A full check that finds too few inputs also raises OnProductionEnd, which
  // makes this counter a count of failed checks here.
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(t2->CannotStartCached());
  testing::RecordingMinimapItem* mark = marks[0];
  testing::RecordingBillboard* billboard = billboards[0];
  // Both recorders are emptied, so the counts below cover only the sixty idle frames and what
  // follows them.
  mark->Clear();
  billboard->Clear();
  StepFrames(60);  // full checks on the 20th, 40th and 60th call only
  // One from the first frame plus three from frames 20, 40 and 60.
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(billboard->Count("UpdateStorageDisplay"), 3);
  EXPECT_EQ(t2->State, State::Idle);
  EXPECT_FLOAT_EQ(Timer(t2), 0.0f);
  // Nothing to load is nothing at all.
  for (int64_t none : {int64_t{0}, int64_t{-5}}) t2->LoadConsumedItem(ResourceType::IronOre, none);
  EXPECT_TRUE(changes.empty());

  // The missing unit arrives. The load does not start the cycle itself, but the next frame must
  // make a full check instead of waiting for the twentieth.
  t2->LoadConsumedItem(ResourceType::IronOre, 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0],
            (StorageEvent{ResourceType::IronOre, static_cast<double>(perCycle - 1), static_cast<double>(perCycle)}));
  EXPECT_EQ(t2->State, State::Idle);
  Step();
  EXPECT_EQ(t2->State, State::Working);
  EXPECT_EQ(starts, 1);
  ASSERT_EQ(changes.size(), 2u);
  // The second event comes from the cycle start, which announces the unchanged stock.
  EXPECT_EQ(changes[1],
            (StorageEvent{ResourceType::IronOre, static_cast<double>(perCycle), static_cast<double>(perCycle)}));
  EXPECT_EQ(mark->Count("StopFlashing"), 1);
}

TEST_F(Tier2Test, ASavedTimerFinishesItsCycleAndANegativeOneMarksTheBuildingIdle) {
  struct Case {
    float timer;
    State afterSetup;
    bool yields;
  };
  // The first row is a cycle saved 5 seconds in. It is working straight after setup although no
  // ore is loaded. The second row's negative timer means no cycle was running.
  const Case cases[] = {{5.0f, State::Working, true}, {-1.0f, State::Idle, false}};
  int index = 0;
  for (const Case& c : cases) {
    // Each case buys the next melter, so the second case does not inherit the first one's state or
    // belt.
    ProductionBuildingTier2Controller* t2 = Buy(index++, 0, c.timer);
    EXPECT_EQ(t2->State, c.afterSetup) << c.timer;
    Step();
    EXPECT_GE(Timer(t2), 0.0f) << c.timer;
    const float duration = t2->GetProductionDurationCached();
    // Only the rest of the cycle is run. For a duration of 20 that is 15.1 seconds, which would be
    // too short for a cycle begun at zero.
    StepSeconds(duration - 5.0f + 0.1f);
    EntryConveyor* out = t2->FakeConveyor.get();
    EXPECT_EQ(out->GoingCount() + out->WaitingCount(), c.yields ? 1u : 0u) << c.timer;
    // Finishing a restored cycle without ore must leave the stock at 0, not below it.
    EXPECT_EQ(Ore(t2), 0) << c.timer;
    EXPECT_EQ(t2->State, State::Idle) << c.timer;
  }
}

TEST_F(Tier2Test, ARecipeChangeRestartsTheCycleKeepsWorkingAndHandsTheArmTheNewInputs) {
  engine::GameObject* armObject =
      engine::GameObject::Create("RobotArm", base->IronMelters[0]->gameObject()->transform());
  // Switched off up front, so the check after the purchase can show that buying the melter alone
  // does not turn the arm on.
  armObject->SetActive(false);
  auto* arm = armObject->AddComponent<RobotArmController>();
  // Linked before Buy, because the setup of the building is what hands the arm its list of items
  // to grab.
  base->IronMelters[0]->GetComponent<ProductionBuildingTier2Controller>()->RobotArm = arm;
  ProductionBuildingTier2Controller* t2 = Buy(0, 0);
  EXPECT_EQ(arm->ItemTypesToGrab, std::vector<ResourceType>{ResourceType::IronOre});
  EXPECT_FALSE(armObject->activeSelf());  // no arm bought
  t2->LoadConsumedItem(ResourceType::IronOre, perCycle);
  StepSeconds(2.0);
  ASSERT_EQ(t2->State, State::Working);
  // The timer has to be well above the 0.1 checked later, otherwise the restart could not be told
  // from a cycle that had barely begun.
  ASSERT_GT(Timer(t2), 1.0f);
  std::vector<RecipeId> applied;
  auto sub = t2->OnRecipeChanged.Subscribe(
      [&](const ProductionRecipeDefinition* r) { applied.push_back(r != nullptr ? r->ID : RecipeId::None); });
  // Only the data is changed. The controller notices the new recipe by itself on the next frame
  // and raises OnRecipeChanged.
  t2->GetModel()->Data()->ActiveRecipe = RecipeId::P2_LithiumToCO2Filter;
  Step();
  EXPECT_EQ(applied, std::vector<RecipeId>{RecipeId::P2_LithiumToCO2Filter});
  // The building keeps working although no lithium is loaded, so a recipe change does not check
  // the inputs again.
  EXPECT_EQ(t2->State, State::Working);
  EXPECT_LT(Timer(t2), 0.1f);
  EXPECT_EQ(arm->ItemTypesToGrab, std::vector<ResourceType>{ResourceType::Lithium});
  EXPECT_EQ(t2->GetInputSprite(0), "ResIcons/Lithium");
  EXPECT_EQ(t2->GetInputSprite(1), "");
  EXPECT_EQ(t2->GetOutputSprite(), "ResIcons/CO2Filter");
  // The running cycle is the new recipe's: it ends after its full duration and takes its inputs.
  const float duration = t2->GetProductionDurationCached();
  StepSeconds(duration + 0.1);
  EXPECT_EQ(t2->State, State::Idle);
  // The ore belongs to the old recipe and is not used up, and the lithium that was never loaded
  // stays at 0 below.
  EXPECT_EQ(Ore(t2), perCycle);
  EXPECT_EQ(t2->GetModel()->Data()->ProductionT2->LoadedAmount[ResourceType::Lithium], 0);
}

TEST_F(Tier2Test, ALateBillboardCatchesUpOnTheRecipeAndEveryLoadedInput) {
  ProductionBuildingTier2Controller* t2 = Buy(0, 7);
  std::vector<StorageEvent> changes;
  int recipes = 0;
  auto s1 = t2->OnStorageChange.Subscribe([&](ResourceType r, double a, double b) { changes.push_back({r, a, b}); });
  auto s2 = t2->OnRecipeChanged.Subscribe([&](const ProductionRecipeDefinition*) { ++recipes; });
  // No frame has run since the purchase, so the events come from this call alone. It announces the
  // recipe once and each stock as a change from 0, which lets a display that joined late build
  // itself up from nothing.
  t2->GetInitials();
  EXPECT_EQ(recipes, 1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (StorageEvent{ResourceType::IronOre, 0.0, 7.0}));
  EXPECT_TRUE(t2->IsModelDataSet());
  EXPECT_FLOAT_EQ(t2->GetProductionProgress(), 0.0f);
  // The base bound the billboard when it set the building up.
  EXPECT_EQ(billboards[0]->Count("SetProductionBuilding"), 1);
  EXPECT_EQ(billboards[1]->Count("SetProductionBuilding"), 0);  // not bought
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

class ProductionBuildingConveyorTest : public engine::testing::RuntimeFixture {
 protected:
  // The collider's depth along z is what the queue later uses as the item's size.
  ResourceItem* Item(float z, float depth) {
    engine::GameObject* go = engine::GameObject::Create("Item");
    go->transform()->SetPosition({0, 0, z});
    go->AddComponent<engine::BoxCollider>()->SetSize({1, 1, depth});
    return go->AddComponent<ResourceItem>();
  }
};

TEST_F(ProductionBuildingConveyorTest, ItemsJoinTheTailbackOneAFrameByTheirDepthAndGoneItemsLeaveTheQueue) {
  auto* queue = engine::GameObject::Create("Run")->AddComponent<ProductionBuildingConveyor>();
  engine::GameObject* end = engine::GameObject::Create("EndPoint");
  end->transform()->SetPosition({0, 0, 10});
  queue->EndPoint = end->transform();
  ResourceItem* far = Item(2.0f, 1.0f);
  // The first item takes up 1.0 from the end at 10, so the tail moves to 9 and this item is 0.4
  // away from it.
  ResourceItem* second = Item(8.6f, 1.0f);  // 0.4 from the tail once the first has joined
  ResourceItem* first = Item(9.6f, 1.0f);   // within 0.525 of the end
  ResourceItem* gone = Item(9.5f, 1.0f);
  // The order of insertion is not the order of joining. The far item goes in first but must not
  // block the others.
  for (ResourceItem* item : {far, second, first, gone}) queue->Insert(item);
  // Destroyed before the first frame at a place near enough to join, so it would show up in the
  // tailback if it were still counted.
  engine::DestroyImmediate(gone->gameObject());
  EXPECT_FLOAT_EQ(queue->items[0].size, 1.0f);
  Step();
  ASSERT_EQ(queue->tailback.size(), 1u);
  EXPECT_EQ(queue->tailback[0].item.get(), first);
  EXPECT_TRUE(queue->tailback[0].tailbacked);
  EXPECT_FLOAT_EQ(queue->tailbackLength, 1.0f);
  // Four were inserted. One has joined the tailback and the destroyed one was dropped, leaving the
  // far and the second item.
  EXPECT_EQ(queue->items.size(), 2u);  // the gone item holds no place
  Step();
  ASSERT_EQ(queue->tailback.size(), 2u);
  EXPECT_EQ(queue->tailback[1].item.get(), second);
  StepFrames(5);
  EXPECT_EQ(queue->tailback.size(), 2u);
  // The far item is left. Nothing moves it here, and from 2 it is 6 units short of the tail at 8.
  EXPECT_EQ(queue->items.size(), 1u);
}

}  // namespace
}  // namespace korvel
