// Gem items as the player meets them: a gem riding a main belt with its floating catch button,
// tapped through the input system at its screen point; the collection pays once, the gem leaves
// its belt 1.5 s later, a gem handed out again by the pool is never touched by an earlier
// collection's removal, and the catch button keeps its size from one hand-out to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/input.h"
#include "engine/world/pool.h"
#include "engine/world/spline_component.h"
#include "events/premium_collectable_controller.h"
#include "logistics/conveyor_inserter.h"
#include "logistics/non_physics_conveyor_spline.h"
#include "logistics/resource_item.h"
#include "tests/engine/ui/press_widget.h"
#include "tests/ui/interface_fixture.h"
#include "ui/small_widgets.h"

namespace korvel {
namespace {

class GemItemsTest : public testing::InterfaceFixture {
 protected:
  void SetUp() override {
    InterfaceFixture::SetUp();
    LoadPlanet01();
    touchCam->SetEnabled(false);
    engine::Camera* cam = system->SurfaceCamera.get();
    cam->transform()->SetPosition({50, 60, -20});
    cam->transform()->SetRotation(engine::LookRotation(glm::normalize(glm::vec3(0, -60, 60)), {0, 1, 0}));
    engine::GameObject* go = engine::GameObject::Create("MainConveyor");
    auto* spline = go->AddComponent<engine::SplineComponent>();
    spline->SetPoints({{40, 0.5f, 40}, {60, 0.5f, 40}});
    belt = go->AddComponent<NonPhysicsConveyorSpline>();
    belt->Path = spline;
    belt->EnsureStarted();
    engine::GameObject* in = engine::GameObject::Create("Inserter");
    in->transform()->SetPosition({42, 1.5f, 40});
    inserter = in->AddComponent<ConveyorInserter>();
    inserter->TargetConveyor = belt;
    gemTemplate = engine::Template::FromJson(engine::Json::parse(R"({"name": "Gem",
        "components": [{"type": "ResourceItem", "fields": {"ItemType": "Premium", "yOffset": 0.5}},
                       {"type": "PremiumCollectableController", "fields": {"Model": "Model"}},
                       {"type": "SphereCollider", "fields": {"radius": 1.0}}],
        "children": [{"name": "Model"}]})"));
  }

  PremiumCollectableController* DropGem(int value) {
    engine::GameObject* go =
        engine::Pools::Get(ResourceItem::kPoolName)->Spawn(gemTemplate, {42, 1.5f, 40}, {1, 0, 0, 0});
    auto* item = go->GetComponent<ResourceItem>();
    item->SetValue(value);
    inserter->EnqueueItem(item);
    return go->GetComponent<PremiumCollectableController>();
  }

  int64_t Gems() const { return wallet->GetResource(ResourceType::Premium); }

  NonPhysicsConveyorSpline* belt = nullptr;
  ConveyorInserter* inserter = nullptr;
  engine::Template gemTemplate;
};

TEST_F(GemItemsTest, ATapOnTheGemAndItsButtonInOneFramePaysOnceAndTheGemLeavesItsBeltLater) {
  PremiumCollectableController* gem = DropGem(3);
  StepSeconds(1);  // landed and riding
  GemCatcherUIButtonController* button = gem->FloatingButton.get();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->transform()->parent(), realHud->FloatingButtonParent->transform());
  // The button stands where the gem shows.
  const glm::vec3 seen = system->SurfaceCamera->WorldToScreenPoint(gem->transform()->position());
  const glm::vec2 centre = engine::GetRectTransform(button->gameObject())->ScreenCenter();
  EXPECT_NEAR(centre.x, seen.x, 2.0f);
  EXPECT_NEAR(centre.y, seen.y, 2.0f);
  ASSERT_EQ(gem->GetComponent<ResourceItem>()->CurrentConveyor(), belt);

  int collected = 0;
  auto sub = PremiumCollectableController::OnGemCollected.Subscribe([&](engine::GameObject*) { ++collected; });
  const int64_t before = Gems();
  // The button's press and a second finger on the gem itself, in the same frame.
  engine::Input::PushPointerDown(1, {seen.x + 1, seen.y});
  engine::Input::PushPointerUp(1, {seen.x + 1, seen.y});
  engine::testing::PressWidget(runtime(), button->gameObject());
  Step();
  EXPECT_EQ(Gems(), before + 3);
  EXPECT_EQ(collected, 1);
  EXPECT_TRUE(gem->IsCollected);
  EXPECT_FALSE(engine::Pools::IsSpawned("UI", button->gameObject())) << "the button goes back at once";
  EXPECT_EQ(gem->FloatingButton.get(), nullptr);
  // One floating "+ 3" rises from the gem's screen point on the HUD.
  std::vector<TextFeedbackController*> feedback = engine::FindObjectsOfType<TextFeedbackController>();
  ASSERT_EQ(feedback.size(), 1u);
  EXPECT_EQ(feedback[0]->TextDisplay->text(), "+ 3");
  EXPECT_EQ(feedback[0]->transform()->parent(), realHud->FloatingButtonParent->transform());
  const glm::vec2 start = engine::GetRectTransform(feedback[0]->gameObject())->ScreenCenter();
  EXPECT_NEAR(start.x, seen.x, 12.0f);
  EXPECT_GE(start.y, seen.y - 1.0f);
  EXPECT_LT(start.y, seen.y + 60.0f) << "at most a frame's jump above the gem";

  // It keeps its belt slot with its model hidden for 1.5 s, then leaves the belt and the game.
  StepSeconds(1.3);
  EXPECT_TRUE(engine::Pools::IsSpawned(ResourceItem::kPoolName, gem->gameObject()));
  EXPECT_FALSE(gem->Model->activeSelf());
  StepSeconds(0.4);
  EXPECT_FALSE(engine::Pools::IsSpawned(ResourceItem::kPoolName, gem->gameObject()));
  EXPECT_EQ(Gems(), before + 3);
  StepSeconds(1.4);
  EXPECT_TRUE(engine::FindObjectsOfType<TextFeedbackController>().empty()) << "gone 3 s after the tap";
}

TEST_F(GemItemsTest, TheRemovalOfAnEarlierCollectionLeavesAGemHandedOutAgainAlone) {
  PremiumCollectableController* gem = DropGem(1);
  StepSeconds(0.5);
  gem->Collect();
  const uint64_t first = gem->SpawnGeneration();
  // Back to the pool early (as the storage takes a gem) and handed out again before 1.5 s.
  ResourceItem* item = gem->GetComponent<ResourceItem>();
  if (NonPhysicsConveyorSpline* on = item->CurrentConveyor()) on->RemoveItemFromBelt(item);
  item->IsRemoved = true;
  ASSERT_TRUE(engine::Pools::Despawn(ResourceItem::kPoolName, gem->gameObject()));
  StepSeconds(0.3);
  PremiumCollectableController* again = DropGem(2);
  ASSERT_EQ(again, gem) << "the pool hands the same gem out again";
  EXPECT_GT(again->SpawnGeneration(), first);
  EXPECT_FALSE(again->IsCollected);
  StepSeconds(2);
  EXPECT_TRUE(engine::Pools::IsSpawned(ResourceItem::kPoolName, again->gameObject())) << "still riding";
  EXPECT_FALSE(again->GetComponent<ResourceItem>()->IsRemoved);
  EXPECT_TRUE(again->Model->activeSelf());
  ASSERT_NE(again->FloatingButton.get(), nullptr);
  const int64_t before = Gems();
  engine::testing::PressWidget(runtime(), again->FloatingButton->gameObject());
  Step();
  EXPECT_EQ(Gems(), before + 2);
}

TEST_F(GemItemsTest, TheCatchButtonIsSetToItsSizeAtEveryHandOutNeverGrown) {
  PremiumCollectableController* gem = DropGem(1);
  Step();
  GemCatcherUIButtonController* button = gem->FloatingButton.get();
  ASSERT_NE(button, nullptr);
  const glm::vec3 size = button->transform()->localScale();
  EXPECT_NEAR(size.x, PremiumCollectableController::kButtonScale, 1e-5f);
  for (int i = 0; i < 3; ++i) {
    // A gem that leaves uncollected (the storage's discard) gives its button back too.
    ResourceItem* item = gem->GetComponent<ResourceItem>();
    if (NonPhysicsConveyorSpline* on = item->CurrentConveyor()) on->RemoveItemFromBelt(item);
    ASSERT_TRUE(engine::Pools::Despawn(ResourceItem::kPoolName, gem->gameObject()));
    EXPECT_FALSE(engine::Pools::IsSpawned("UI", button->gameObject()));
    gem = DropGem(1);
    Step();
    ASSERT_EQ(gem->FloatingButton.get(), button) << "the same button from the pool";
    EXPECT_EQ(button->transform()->localScale(), size);
  }
}

}  // namespace
}  // namespace korvel
