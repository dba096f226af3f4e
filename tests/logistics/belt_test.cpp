// Main belt, inserters, side belts, output belts and the storage intake on small scenes built in
// code, driven by the manual clock.
#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/entry_conveyor.h"
#include "logistics/non_main_conveyor.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "logistics/storage_resource_entry_controller.h"
#include "core/testing/item_template.h"

namespace korvel {
namespace {

using testing::ItemTemplate;

class BeltTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    Savegame::Data.Wallet = std::make_shared<Savegame::Wallet>();
    system->ChangeConveyorSpeed(6);
    ore = ItemTemplate("IronOre");
    gem = ItemTemplate("Premium");
  }
  // A straight belt along +X at height 0.5 from x = 0 to x = length.
  NonPhysicsConveyorSpline* MakeBelt(float length) {
    engine::GameObject* go = engine::GameObject::Create("MainConveyor");
    auto* spline = go->AddComponent<engine::SplineComponent>();
    spline->SetPoints({{0, 0.5f, 0}, {length, 0.5f, 0}});
    auto* belt = go->AddComponent<NonPhysicsConveyorSpline>();
    belt->Path = spline;
    belt->EnsureStarted();
    return belt;
  }
  ConveyorInserter* MakeInserter(NonPhysicsConveyorSpline* belt, float x) {
    engine::GameObject* go = engine::GameObject::Create("Inserter");
    go->transform()->SetPosition({x, 1.5f, 0});
    auto* inserter = go->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    return inserter;
  }
  ResourceItem* Spawn(const engine::Template& t, int value = 1, glm::vec3 at = {0, 1.5f, 0}) {
    engine::GameObject* go = engine::Pools::Get(ResourceItem::kPoolName)->Spawn(t, at, glm::quat(1, 0, 0, 0));
    auto* item = go->GetComponent<ResourceItem>();
    item->SetValue(value);
    return item;
  }
  int64_t Iron() const { return wallet->GetResource(ResourceType::IronOre); }

  engine::Template ore;
  engine::Template gem;
};

TEST_F(BeltTest, SpotIndexOfACurveParameterWrapsAtTheRing) {
  NonPhysicsConveyorSpline* belt = MakeBelt(10.5f);
  EXPECT_EQ(belt->ItemSpotCount, 13);
  struct Case {
    float p, distance;
    int index;
  };
  const Case cases[] = {{9.8f, 0.2f, 1}, {9.8f, 9.3f, 0}, {0.0f, 0.0f, 0}, {0.0f, 10.5f, 10}, {2.0f, 1.0f, 10}};
  for (const Case& c : cases) {
    belt->currentPathProgress = c.p;
    EXPECT_EQ(belt->GetSpotIndexByTF(c.distance / 10.5f), c.index) << "p " << c.p << " d " << c.distance;
  }
}

TEST_F(BeltTest, AnInsertedItemTakesItsSpotRidesAndIsCreditedExactlyOnce) {
  NonPhysicsConveyorSpline* belt = MakeBelt(10.5f);
  belt->currentPathProgress = 9.0f;
  ConveyorInserter* inserter = MakeInserter(belt, 1.5f);
  ResourceItem* item = Spawn(ore, 3);
  engine::Ref<ResourceItem> held(item);
  inserter->EnqueueItem(item);
  ASSERT_EQ(item->CurrentConveyor(), belt);
  EXPECT_EQ(item->ConveyorSlot, 3);
  EXPECT_FLOAT_EQ(item->ConveyorProgress, 1.5f);  // (9 + 3) mod 10.5
  EXPECT_FALSE(item->IsBeingHandled);
  EXPECT_FALSE(inserter->IsInserting());
  // The drop from 1.5 to the belt (item bottom 1.0 above the spot) and the slide.
  EXPECT_TRUE(item->IsTransitioning());
  // (10.5 - 1.5) / 6 = 1.5 s to the end.
  StepFrames(89, 1.0f / 60);
  EXPECT_EQ(Iron(), 0);
  EXPECT_EQ(item->CurrentConveyor(), belt);
  StepFrames(2, 1.0f / 60);
  EXPECT_EQ(Iron(), 3);
  EXPECT_FALSE(held.alive());
  EXPECT_TRUE(belt->ActiveItemIndexes().empty());
  StepFrames(30, 1.0f / 60);
  EXPECT_EQ(Iron(), 3);
}

TEST_F(BeltTest, ABlockedInserterRestsUntilAFreeSpotPassesThenLandsEachItemInTurn) {
  NonPhysicsConveyorSpline* belt = MakeBelt(40.0f);
  ConveyorInserter* inserter = MakeInserter(belt, 5.0f);
  // Fill the spots that pass the inserter during the next second.
  for (int k = 0; k < 6; ++k) {
    ConveyorInserter* feeder = MakeInserter(belt, 5.0f - static_cast<float>(k));
    feeder->EnqueueItem(Spawn(ore));
  }
  ResourceItem* a = Spawn(ore);
  ResourceItem* b = Spawn(ore);
  inserter->EnqueueItem(a);
  inserter->EnqueueItem(b);
  EXPECT_EQ(inserter->WaitingCount(), 2u);
  EXPECT_TRUE(inserter->IsInserting());
  const uint64_t before = inserter->Attempts();
  StepFrames(2, 1.0f / 60);  // 0.2 units of belt: the nearest spot stays the same occupied one
  EXPECT_EQ(inserter->Attempts(), before);
  StepFrames(120, 1.0f / 60);
  EXPECT_EQ(inserter->WaitingCount(), 0u);
  EXPECT_EQ(a->CurrentConveyor(), belt);
  EXPECT_EQ(b->CurrentConveyor(), belt);
  EXPECT_EQ(b->ConveyorSlot + 1, a->ConveyorSlot);  // successive passing spots
  EXPECT_LT(inserter->Attempts() - before, 40u);    // not one full check per frame and item
}

TEST_F(BeltTest, RemovedItemsFreeTheirSpotAndAStaleRemovalLeavesTheNewOccupant) {
  NonPhysicsConveyorSpline* belt = MakeBelt(20.0f);
  ConveyorInserter* inserter = MakeInserter(belt, 2.0f);
  ResourceItem* first = Spawn(ore);
  inserter->EnqueueItem(first);
  const int spot = first->ConveyorSlot;
  // A gem tap or an arm takes it off; the spot is free at once.
  belt->RemoveItemFromBelt(first);
  EXPECT_EQ(first->CurrentConveyor(), nullptr);
  EXPECT_TRUE(belt->ActiveItemIndexes().empty());
  ResourceItem* second = Spawn(ore);
  inserter->EnqueueItem(second);
  ASSERT_EQ(second->ConveyorSlot, spot);
  first->ConveyorSlot = spot;  // a stale handler still believes it holds the spot
  belt->RemoveItemFromBelt(first);
  EXPECT_EQ(second->CurrentConveyor(), belt);
  EXPECT_EQ(belt->Items()[static_cast<size_t>(spot)].get(), second);
  // Despawned behind the belt's back: the belt drops it without crediting.
  engine::Pools::Despawn(ResourceItem::kPoolName, second->gameObject());
  StepFrames(2, 1.0f / 60);
  EXPECT_TRUE(belt->ActiveItemIndexes().empty());
  StepSeconds(5);
  EXPECT_EQ(Iron(), 0);
}

TEST_F(BeltTest, NoBeltMovesBackwardsOrStallsOnTheSpeedBeforeTheFirstLoad) {
  NonPhysicsConveyorSpline* belt = MakeBelt(10.0f);
  ConveyorInserter* inserter = MakeInserter(belt, 2.0f);
  for (float speed : {-1.0f, 0.0f}) {
    system->ChangeConveyorSpeed(speed);
    ResourceItem* item = Spawn(ore);
    inserter->EnqueueItem(item);
    ASSERT_EQ(item->CurrentConveyor(), belt) << speed;
    const float progress = item->ConveyorProgress;
    StepFrames(10, 1.0f / 60);
    EXPECT_EQ(item->ConveyorProgress, progress) << speed;
    EXPECT_GE(belt->currentPathProgress, 0.0f);
    EXPECT_FALSE(item->IsTransitioning()) << "a zero-length landing ends in the next frame";
    EXPECT_EQ(belt->GetConveyorSpeed(), 0.0f);
    belt->RemoveItemFromBelt(item);
  }
}

TEST_F(BeltTest, GemsAreNeverCreditedAtTheEndOrAtTheStorage) {
  NonPhysicsConveyorSpline* belt = MakeBelt(3.0f);
  ConveyorInserter* inserter = MakeInserter(belt, 1.0f);
  int discarded = 0;
  auto sub = system->OnGemDiscarded.Subscribe([&] { ++discarded; });
  inserter->EnqueueItem(Spawn(gem));
  StepSeconds(1);
  EXPECT_EQ(discarded, 1);
  EXPECT_EQ(wallet->GetResource(ResourceType::Premium), 0);

  // The storage intake: an ore item is credited once, taken off its belt, then ignored.
  engine::GameObject* storage = engine::GameObject::Create("StorageTrigger");
  auto* intake = storage->AddComponent<StorageResourceEntryController>();
  Step();
  ResourceItem* item = Spawn(ore, 4);
  inserter->EnqueueItem(item);
  ASSERT_EQ(item->CurrentConveyor(), belt);
  intake->TakeIn(item);
  intake->TakeIn(item);
  EXPECT_EQ(Iron(), 4);
  EXPECT_TRUE(belt->ActiveItemIndexes().empty());
  int storageGems = 0;
  auto gemSub = StorageResourceEntryController::OnGemDiscarded.Subscribe([&] { ++storageGems; });
  intake->TakeIn(Spawn(gem));
  EXPECT_EQ(storageGems, 1);
  EXPECT_EQ(wallet->GetResource(ResourceType::Premium), 0);
}

TEST_F(BeltTest, ManyArrivalsInOneFrameReachTheListenersOncePerResource) {
  NonPhysicsConveyorSpline* belt = MakeBelt(30.0f);
  std::vector<ConveyorInserter*> inserters;
  for (int k = 0; k < 5; ++k) inserters.push_back(MakeInserter(belt, 25.0f + static_cast<float>(k)));
  for (ConveyorInserter* in : inserters) in->EnqueueItem(Spawn(ore, 2));
  int calls = 0;
  auto listener = wallet->Listen([&](ResourceType, int64_t, int64_t) { ++calls; });
  // All five ride in neighbouring spots; the last four of them arrive one spot apart, so step
  // in one long frame to bring every one past the end at once.
  Step(1.0f);
  EXPECT_EQ(Iron(), 10);
  EXPECT_EQ(calls, 1);
}

TEST_F(BeltTest, SideBeltDeliversAtItsLengthAndKeepsDistancesOnHandOver) {
  NonPhysicsConveyorSpline* belt = MakeBelt(20.0f);
  ConveyorInserter* inserter = MakeInserter(belt, 2.0f);
  engine::GameObject* go = engine::GameObject::Create("SideConveyor");
  go->AddComponent<engine::SplineComponent>()->SetPoints({{2, 1.5f, 4}, {2, 1.5f, 0}});
  auto* side = go->AddComponent<NonMainConveyor>();
  side->Inserter = inserter;
  side->EnsureStarted();
  ResourceItem* item = Spawn(ore);
  side->AddItem(item);
  StepFrames(3, 1.0f / 6);  // one unit per frame: the 4th frame reaches the end
  EXPECT_EQ(item->CurrentConveyor(), nullptr);
  StepFrames(1, 1.0f / 6);
  EXPECT_EQ(item->CurrentConveyor(), belt);
  ResourceItem* late = Spawn(ore);
  side->AddItem(late, 3.5f);
  ResourceItem* gone = Spawn(ore);
  side->AddItem(gone, 1.0f);
  auto moved = side->RemoveAllItems();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].second, 3.5f);
  EXPECT_EQ(side->ItemCount(), 0u);
  gone->IsRemoved = true;
  side->AddItem(gone, 1.0f);  // a removed item is never taken back
  EXPECT_EQ(side->ItemCount(), 0u);
}

TEST_F(BeltTest, OutputBeltQueuesBackFromTheEndAndMovesUpWhenTheFrontLands) {
  NonPhysicsConveyorSpline* belt = MakeBelt(40.0f);
  engine::GameObject* root = engine::GameObject::Create("FakeConveyor");
  engine::GameObject* start = engine::GameObject::Create("StartPoint", root->transform());
  start->transform()->SetPosition({10, 1.5f, 5});
  engine::GameObject* end = engine::GameObject::Create("EndPoint", root->transform());
  end->transform()->SetPosition({10, 1.5f, 0});
  auto* out = root->AddComponent<EntryConveyor>();
  out->StartPoint = start->transform();
  out->EndPoint = end->transform();
  out->EnsureStarted();
  EXPECT_FLOAT_EQ(out->BeltDistance, 5.0f);
  ResourceItem* a = Spawn(ore);
  ResourceItem* b = Spawn(ore);
  ResourceItem* c = Spawn(ore);
  out->Insert(a);
  StepSeconds(0.5f);
  out->Insert(b);
  StepSeconds(0.5f);
  out->Insert(c);
  c->IsRemoved = true;  // collected while travelling: takes no queue place
  StepSeconds(3);
  ASSERT_EQ(out->WaitingCount(), 2u);
  EXPECT_EQ(out->GoingCount(), 0u);
  EXPECT_NEAR(glm::length(a->transform()->position() - start->transform()->position()), 5.0f, 0.1f);
  EXPECT_NEAR(glm::length(b->transform()->position() - start->transform()->position()), 4.0f, 0.1f);
  // With its final inserter the front goes onto the main belt and the second moves up.
  engine::GameObject* in = engine::GameObject::Create("FinalInserter", root->transform());
  in->transform()->SetPosition({10, 1.5f, 0});
  auto* inserter = in->AddComponent<ConveyorInserter>();
  inserter->TargetConveyor = belt;
  out->FinalInserter = inserter;
  a->transform()->SetPosition({10, 1.5f, -0.01f});
  StepFrames(3, 1.0f / 60);
  EXPECT_EQ(a->CurrentConveyor(), belt);
  StepSeconds(2);
  EXPECT_EQ(b->CurrentConveyor(), belt);
}

TEST_F(BeltTest, ValueTakesTheTestMultiplierOnlyInDebugBuilds) {
  system->GlobalResourceMultiplierForTesting = 1.5f;
  struct Case {
    bool debug;
    int written, stored;
  };
  for (const Case& c : {Case{true, 3, 4}, Case{true, 5, 8}, Case{false, 3, 3}}) {
    platform_.device.values.app.debugBuild = c.debug;
    ResourceItem* item = Spawn(ore);
    item->SetValue(c.written);
    EXPECT_EQ(item->Value(), c.stored) << c.written << (c.debug ? " debug" : "");
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Items riding a main belt under parents of their own (each turned its own way; the first moved
// and turned again in the middle of the ride) get exactly the local pose that placing them at the
// track's world position and orientation gives, item by item and frame by frame. Producers spawn
// their items under their own spawn points, so neighbours on a belt often have different parents;
// more parents than the belt keeps at once still come out right.
struct BeltPoseCase {
  const char* name;
  std::vector<glm::vec3> points;
  int holders;
};
void PrintTo(const BeltPoseCase& c, std::ostream* os) { *os << c.name; }

class BeltPoseTest : public BeltTest, public ::testing::WithParamInterface<BeltPoseCase> {};

TEST_P(BeltPoseTest, ItemsUnderParentsMatchPlacingThemInWorldSpace) {
  engine::GameObject* go = engine::GameObject::Create("MainConveyor");
  go->transform()->SetPosition({30, 0, -12});
  go->transform()->SetLocalEulerAngles({0, 35, 0});
  auto* spline = go->AddComponent<engine::SplineComponent>();
  spline->SetPoints(GetParam().points);
  auto* belt = go->AddComponent<NonPhysicsConveyorSpline>();
  belt->Path = spline;
  belt->EnsureStarted();
  std::vector<engine::Transform*> holders;
  std::vector<engine::Transform*> references;
  for (int h = 0; h < GetParam().holders; ++h) {
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    const float a = static_cast<float>(h);
    holder->transform()->SetPosition({-5 + 3 * a, 2 - 0.5f * a, 9 - a});
    holder->transform()->SetLocalEulerAngles({5 + 2 * a, 120 + 37 * a, 3 * a});
    holders.push_back(holder->transform());
    references.push_back(engine::GameObject::Create("Reference", holder->transform())->transform());
  }
  const float L = belt->TravelDistance;
  std::vector<ResourceItem*> items;
  std::vector<size_t> holderOf;
  for (int k = 0; k + 1 < belt->ItemSpotCount && static_cast<float>(k) < L - 3.0f; k += 2) {
    glm::vec3 at = belt->GetSpotPosition(k);
    at.y += 0.6f;
    ResourceItem* item = Spawn(ore, 1, at);
    item->yOffset = 0.25f;
    const size_t h = items.size() % holders.size();
    item->transform()->SetParent(holders[h]);
    ASSERT_TRUE(belt->TryInsert(item, static_cast<float>(k) / L, glm::vec3(0.0f), false));
    items.push_back(item);
    holderOf.push_back(h);
  }
  ASSERT_GT(items.size(), 5u);
  int checked = 0;
  for (int frame = 0; frame < 150; ++frame) {
    if (frame == 60) {
      holders[0]->SetPosition({40, -1, 3});
      holders[0]->SetLocalEulerAngles({0, 10, 15});
    }
    // The belt places only items whose drop onto it ended before this frame.
    std::vector<bool> riding;
    for (ResourceItem* item : items) riding.push_back(!item->IsTransitioning());
    Step(1.0f / 60);
    for (size_t i = 0; i < items.size(); ++i) {
      ResourceItem* item = items[i];
      if (item->CurrentConveyor() != belt || !riding[i] || item->IsTransitioning()) continue;
      glm::vec3 p;
      glm::quat q;
      belt->Track().PositionAndOrientation(item->ConveyorProgress, p, q);
      p.y += item->yOffset;
      engine::Transform* reference = references[holderOf[i]];
      reference->SetPositionAndRotation(p, q);
      const engine::Transform* t = item->transform();
      ASSERT_EQ(t->localPosition(), reference->localPosition()) << "frame " << frame << " item " << i;
      ASSERT_EQ(t->localRotation(), reference->localRotation()) << "frame " << frame << " item " << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// A bend with a rise and a fall, and a straight belt.
const std::vector<glm::vec3> kBentBelt{{0, 0.5f, 0}, {12, 0.5f, 6}, {20, 1.5f, -4}, {34, 0.5f, 2}};
const std::vector<glm::vec3> kStraightBelt{{0, 0.5f, 0}, {36, 0.5f, 0}};

INSTANTIATE_TEST_SUITE_P(Belts, BeltPoseTest,
                         ::testing::Values(BeltPoseCase{"BentOneParent", kBentBelt, 1},
                                           BeltPoseCase{"StraightOneParent", kStraightBelt, 1},
                                           BeltPoseCase{"BentThreeParents", kBentBelt, 3},
                                           BeltPoseCase{"StraightThreeParents", kStraightBelt, 3},
                                           BeltPoseCase{"BentMoreParentsThanKept", kBentBelt, 20}),
                         [](const ::testing::TestParamInfo<BeltPoseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
