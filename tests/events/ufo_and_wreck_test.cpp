// The UFO as the player meets it: sent by the random events, tapped down at its screen point
// through the input system, falling to the ground and paying on landing; the reward numbers; the
// pooled floating label; and the first planet's wreck, tapped while the tutorial waits for it.
// Time moves only through the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/testing/central_fixture.h"
#include "engine/core/template.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "tests/engine/ui/press_widget.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/camera.h"
#include "engine/world/physics.h"
#include "engine/world/pool.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "events/random_events_manager.h"
#include "events/ufo_controller.h"
#include "events/ufo_crash_reward_display.h"
#include "events/wreck_collider.h"

namespace korvel {
namespace {

using Type = RandomEventsManager::RandomEventType;

class UfoTest : public testing::CentralFixture {
 protected:
  UfoTest() {
    engine::Screen::SetSize(1280, 720);
    engine::WorldSystems::Install(runtime());
    engine::UiSystems::Install(runtime());
  }

  // Planet_03 with one open base holding a producing driller, ground under the view, and the
  // base's hover points where the camera looks.
  void LoadPlanet(bool withDriller = true, const std::string& planetId = "Planet_03",
                  const std::string& baseId = "BASE_03_01") {
    BuildPlanet(planetId, {{baseId, 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    wallet->ChangeResources(ResourceType::Uranium, 1'000'000);
    if (withDriller) {
      ASSERT_NE(bases[baseId]->BuyNewBuilding(BuildingId::IronDriller, 0, false).value, nullptr);
    }
    StepFrames(5);
    engine::GameObject* ground = engine::GameObject::Create("Terrain");
    ground->SetLayer("Ground");
    auto* box = ground->AddComponent<engine::BoxCollider>();
    box->SetSize({2000, 1, 2000});
    box->SetCenter({0, -0.5f, 0});
    engine::Camera* cam = system->SurfaceCamera.get();
    ASSERT_NE(cam, nullptr);
    // A fixed view from above the base, looking down at its middle.
    touchCam->SetEnabled(false);
    cam->transform()->SetPosition({50, 70, -20});
    cam->transform()->SetRotation(engine::LookRotation(glm::normalize(glm::vec3(0, -70, 70)), {0, 1, 0}));
    const engine::Ray ray = cam->ScreenPointToRay({640, 360, 0});
    ASSERT_LT(ray.direction.y, 0.0f);
    centre = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* p = engine::GameObject::Create("Hover" + std::to_string(i));
      p->transform()->SetPosition(centre + glm::vec3(3.0f * i, 0, 0));
      bases[baseId]->UFOHoverPoints.emplace_back(p->transform());
    }
    engine::GameObject* entry = engine::GameObject::Create("SpawnPoint");
    entry->transform()->SetPosition(centre + glm::vec3(-40, 30, 0));
    events->UFOSpawnPoints = {entry->transform()};
    events->UfoPrefab = engine::Template::FromJson(engine::Json::parse(R"({"name": "Ufo",
        "components": [{"type": "UfoController", "fields": {"Speed": 20, "Model": "Model", "Explosion": "Explosion"}}],
        "children": [
          {"name": "Model", "components": [{"type": "SphereCollider", "fields": {"radius": 3.0}},
                                           {"type": "UfoClickHandler"}]},
          {"name": "Explosion", "components": [{"type": "ParticleSystem"}]}]})"));
    system->OnPlanetLoaded.Raise(false);  // the manager reads the hover points again
  }

  UfoController* SendUfo() {
    events->RandomEventAppearanceChance = 1000;
    events->AppearanceChanceP3 = {{Type::UFO, 1.0f}};
    for (int i = 0; i < 40 && events->RunningEvent() != Type::UFO; ++i) StepSeconds(0.25);
    std::vector<UfoController*> ufos = engine::FindObjectsOfType<UfoController>();
    return ufos.size() == 1 ? ufos[0] : nullptr;
  }

  // A finger's press and release where the object shows; it must be what a tap there reaches.
  void TapAt(engine::GameObject* target) {
    engine::testing::TapWorldObject(runtime(), *system->SurfaceCamera, target);
    Step();
  }

  int64_t Total() const {
    int64_t sum = 0;
    for (const auto& [type, amount] : Savegame::Data.Wallet->Resources) sum += amount;
    return sum;
  }

  glm::vec3 centre{0.0f};
};

TEST_F(UfoTest, ATappedUfoFallsPaysOnceAndIsCountedWhenItLands) {
  LoadPlanet();
  UfoController* ufo = SendUfo();
  ASSERT_NE(ufo, nullptr);
  EXPECT_TRUE(ufo->IsFlying());
  // Over its first hover point, 19 up and 1 aside of it.
  for (int i = 0; i < 80 && ufo->WaypointIndex() == 0; ++i) StepSeconds(0.1);
  ASSERT_GE(ufo->WaypointIndex(), 1);
  EXPECT_NEAR(ufo->transform()->position().y, centre.y + 19, 0.5f);

  std::vector<std::pair<ResourceType, int64_t>> paid;
  auto listener = wallet->Listen([&](ResourceType t, int64_t before, int64_t after) {
    if (after != before) paid.emplace_back(t, after - before);
  });
  TapAt(ufo->TapTarget());
  ASSERT_TRUE(ufo->IsCrashing());
  EXPECT_FALSE(ufo->IsFlying());
  EXPECT_EQ(events->activeEvent, Type::None) << "the tap ends the event";
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 0) << "not counted before it lands";
  EXPECT_TRUE(paid.empty());
  TapAt(ufo->TapTarget());  // a second tap while it falls does nothing more

  // A fall of 19 units takes 19 / 20 x 0.7 s.
  StepSeconds(19.0 / 20.0 * 0.7 + 0.1);
  ASSERT_TRUE(ufo->HasLanded());
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 1);
  ASSERT_EQ(paid.size(), 1u) << "one payment of one resource";
  const auto& rates = research->GetProductionRatesFromAllBases(15);
  ASSERT_TRUE(rates.contains(paid[0].first));
  const double c = std::isinf(rates.at(paid[0].first)) ? 1000.0 : std::abs(rates.at(paid[0].first));
  EXPECT_GE(paid[0].second, static_cast<int64_t>(0.8 * c) - 1);
  EXPECT_LE(paid[0].second, static_cast<int64_t>(1.2 * c) + 1);
  EXPECT_NEAR(ufo->transform()->position().y, 0.0f, 1e-3f) << "set onto the hit point";
  std::vector<UfoCrashRewardDisplayController*> labels = engine::FindObjectsOfType<UfoCrashRewardDisplayController>();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0]->Label->text(), "+ " + std::to_string(paid[0].second));

  StepSeconds(2.6);
  EXPECT_TRUE(engine::FindObjectsOfType<UfoController>().empty()) << "gone 2.5 s after landing";
  EXPECT_EQ(paid.size(), 1u);
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 1);
}

TEST_F(UfoTest, AUfoThatReachesItsExitPaysNothingAndIsNotCounted) {
  LoadPlanet();
  UfoController* ufo = SendUfo();
  ASSERT_NE(ufo, nullptr);
  const int64_t before = Total();
  StepSeconds(20);
  EXPECT_TRUE(engine::FindObjectsOfType<UfoController>().empty());
  EXPECT_EQ(events->activeEvent, Type::None);
  EXPECT_EQ(Savegame::Data.Progress->UFOsCaught, 0);
  EXPECT_EQ(Total(), before);
}

TEST(UfoReward, AWholeAmountOfZeroOrMoreBetweenFourAndSixFifthsOfTheRate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double rate;
    int spread;  // n: the draw b runs from 0 to n
    int b;
    int64_t amount;
  } cases[] = {
      {500, 200, 0, 600},
      {500, 200, 200, 400},
      {-500, 200, 100, 500},  // a negative rate counts by size
      {inf, 400, 0, 1200},
      {inf, 400, 400, 800},  // no duration: 1000
      {6.25, 2, 2, 5},       // 2.5 rounds to the even 2
      {0, 0, 0, 0},
      {nan, 0, 0, 0},  // never NaN, never negative
      {1e300, std::numeric_limits<int>::max() - 1, 0, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UfoController::RewardSpread(c.rate), c.spread) << c.rate;
    EXPECT_EQ(UfoController::RewardAmount(c.rate, c.b), c.amount) << c.rate << " b " << c.b;
  }
}

TEST_F(UfoTest, TheRewardLabelRisesFadesGoesBackToThePoolAndKeepsItsSizeWhenReused) {
  LoadPlanet();
  auto* first = UfoCrashRewardDisplayController::Show({}, centre, 1234, ResourceType::IronOre);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Label->text(), "+ 1234");
  EXPECT_EQ(first->Icon->spritePath(), "ResIcons/IronOre");
  Step();
  const float y0 = engine::GetRectTransform(first->gameObject())->anchoredPosition().y;
  StepSeconds(1);
  EXPECT_GT(engine::GetRectTransform(first->gameObject())->anchoredPosition().y, y0) << "it rises";
  StepSeconds(1.1);
  EXPECT_FALSE(engine::Pools::IsSpawned("UI", first->gameObject())) << "back in the pool after its fade";
  auto* again = UfoCrashRewardDisplayController::Show({}, centre, 7, ResourceType::Copper);
  ASSERT_EQ(again, first) << "the pooled label is handed out again";
  EXPECT_EQ(again->transform()->localScale(), glm::vec3(UfoCrashRewardDisplayController::kScale)) << "set, not grown";
  EXPECT_FALSE(again->animStarted);
  EXPECT_EQ(again->Label->text(), "+ 7");
}

class WreckTest : public UfoTest {
 protected:
  void SetUp() override {
    UfoTest::SetUp();
    tutorialManager = central_->AddComponent<testing::RecordingTutorialManager>();
    LoadPlanet(false, "Planet_01", "FIRST_BASE");  // the wreck's tutorial steps are the first planet's
  }

  WreckCollider* MakeWreck() {
    engine::GameObject* go = engine::GameObject::Create("Wreck");
    go->transform()->SetPosition(centre);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetSize({12, 4, 8});
    box->SetCenter({0, 2, 0});
    return go->AddComponent<WreckCollider>();
  }

  int64_t Ore() const { return wallet->GetResource(ResourceType::IronOre); }
  size_t Labels() const { return engine::FindObjectsOfType<UfoCrashRewardDisplayController>().size(); }

  testing::RecordingTutorialManager* tutorialManager = nullptr;
};

TEST_F(WreckTest, TheWreckPaysTwentyOreOnceWhileTheTutorialWaitsForIt) {
  WreckCollider* wreck = MakeWreck();
  const int64_t start = Ore();
  // No hint showing, then a step that does not wait for the wreck: nothing, and it stays tappable.
  for (TutorialStepId step : {TutorialStepId::None, TutorialStepId::T00a_Hello1}) {
    tutorialManager->activeStep = step;
    TapAt(wreck->gameObject());
    EXPECT_EQ(Ore(), start);
    EXPECT_FALSE(wreck->isCollected);
    EXPECT_EQ(Labels(), 0u);
  }
  int recorded = 0;
  auto sub = Savegame::OnCustomEvent.Subscribe(
      [&](TutorialEventId id, bool) { recorded += id == TutorialEventId::WreckTapped; });
  tutorialManager->activeStep = TutorialStepId::T00a_Hello2;
  TapAt(wreck->gameObject());
  EXPECT_EQ(Ore(), start + WreckCollider::kReward);
  EXPECT_EQ(recorded, 1);
  EXPECT_TRUE(wreck->isCollected);
  ASSERT_EQ(Labels(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<UfoCrashRewardDisplayController>()[0]->Label->text(), "+ 20");
  TapAt(wreck->gameObject());
  EXPECT_EQ(Ore(), start + WreckCollider::kReward) << "once";
  EXPECT_EQ(recorded, 1);

  // The next start's wreck: the save already holds the event, so the label shows and no ore comes.
  engine::Destroy(wreck->gameObject());
  StepSeconds(2.2);
  WreckCollider* next = MakeWreck();
  TapAt(next->gameObject());
  EXPECT_EQ(Ore(), start + WreckCollider::kReward);
  EXPECT_EQ(Labels(), 1u);
  EXPECT_TRUE(next->isCollected);
}

}  // namespace
}  // namespace korvel
