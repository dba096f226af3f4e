// Building animations on a bound planet built in code: tier-2 parts and particles follow the
// production signals and the speed factor, solar panels tilt when enabled, the mercury mine's lift
// waits below until late in the cycle, and rotators turn whatever the building does.
#include <gtest/gtest.h>

#include "buildings/building_animations.h"
#include "buildings/production_building_tier1_controller.h"
#include "buildings/production_state.h"
#include "core/testing/central_fixture.h"
#include "engine/world/world_systems.h"

namespace korvel {
namespace {

// Stands in for the tier-2 production loop: the test says when a cycle starts and ends.
class FakeProduction final : public engine::Component, public IProductionState {
 public:
  // Both accessors hand out the public members below, so a controller subscribes to the very
  // events that Begin and Finish raise.
  engine::Event<>& ProductionStarted() override { return started; }
  engine::Event<>& ProductionEnded() override { return ended; }
  bool IsWorking() const override { return working; }
  // The flag changes before the event is raised, here and in Finish, so a handler that calls
  // IsWorking during the signal already reads the new state.
  void Begin() {
    working = true;
    started.Raise();
  }
  void Finish() {
    working = false;
    ended.Raise();
  }
  engine::Event<> started, ended;
  // Public so that a test can change the state without a signal, which is how the polled check is
  // tried apart from the events.
  bool working = false;
};

// Tests of a bought building keep one order: Building places it, the parts and the controller are
// added to it, Bind connects the planet, and Buy enables the building and returns its model. Parts
// have to be assigned to the controller before Bind and Buy, because the controller starts working
// with them from then on.
class BuildingAnimationsTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    engine::WorldSystems::Install(runtime());
  }
  // One base holding one building of the kind, on a planet whose content has that kind.
  engine::GameObject* Building(const std::string& planetId, BuildingId id) {
    // The base id is derived from the planet's last digit: "Planet_02" gives "2" and so
    // "BASE_02_01". Only Planet_01 has an id outside this pattern.
    BuildPlanet(planetId, {{planetId == "Planet_01" ? std::string("FIRST_BASE") : "BASE_0" + planetId.substr(8) + "_01",
                            0,
                            {{id, 1}},
                            {0, 0},
                            {300, 300}}});
    // The planet was built with a single base, so the first entry is that base. Buy depends on
    // this pointer, which is null until Building has run.
    base = bases.begin()->second;
    return CentralFixture::EditorList(*base, id)[0]->gameObject();
  }
  engine::GameObject* Part(engine::GameObject* building, const std::string& name) {
    return engine::GameObject::Create(name, building->transform());
  }
  // Enters the purchase in the savegame first and then enables building 0, the same one that
  // Building returned. The returned model is what the tests use to change the speed.
  BuildingModel* Buy(BuildingId id) {
    Savegame::AddBuilding(base->BaseID, id, BaseController::CreateBuildingModelData(*content->GetBuilding(id), 0),
                          true);
    return base->EnableBuilding(id, 0, true);
  }
  BaseController* base = nullptr;
};

TEST_F(BuildingAnimationsTest, AFactorysDriverAndSmokeFollowProductionAndItsSpeedFactor) {
  engine::GameObject* go = Building("Planet_01", BuildingId::Factory);
  auto* production = go->AddComponent<FakeProduction>();
  engine::GameObject* driver = Part(go, "Driver");
  auto* smoke = Part(go, "Smoke")->AddComponent<engine::ParticleSystem>();
  auto* factory = go->AddComponent<FactoryController>();
  factory->Driver = driver;
  factory->Smoke = smoke;
  Bind();
  BuildingModel* model = Buy(BuildingId::Factory);
  ASSERT_NE(model->Data(), nullptr);
  // Stopped by hand, so that the check after Begin can pass only if the signal itself started the
  // smoke.
  smoke->Stop();
  ASSERT_TRUE(factory->DriverMovement().exists());
  EXPECT_TRUE(factory->DriverMovement().isPaused()) << "a new tween waits for production";
  // One second spans more than one 0.5 s check, so this also shows that the check leaves an idle
  // driver paused at its start.
  StepSeconds(1.0);
  EXPECT_EQ(driver->transform()->localPosition().z, 0.0f);

  production->Begin();
  EXPECT_TRUE(smoke->isPlaying());
  StepSeconds(0.5);
  const float moved = driver->transform()->localPosition().z;
  EXPECT_GT(moved, 0.0f);
  EXPECT_LE(moved, 2.0f * FactoryController::DriverMovementSpan);

  // Inputs run out: the driver stops where it is and the smoke stops.
  production->Finish();
  EXPECT_FALSE(smoke->isPlaying());
  StepSeconds(1.0);
  const float stopped = driver->transform()->localPosition().z;
  EXPECT_NEAR(stopped, moved, 0.05f);
  // The next start resumes from there.
  production->Begin();
  Step();
  EXPECT_NEAR(driver->transform()->localPosition().z, stopped, 0.05f);
  // A single frame tells the cases apart: a tween that restarted would fall back toward 0, and one
  // that is still paused would leave z equal to the stopped value.
  EXPECT_GT(driver->transform()->localPosition().z, stopped);

  // The 0.5 s check agrees with the state even without a signal.
  production->working = false;
  // Only the flag changes here and no event is raised. 0.55 s is just longer than the check
  // interval, so one check falls within each of these two waits.
  StepSeconds(0.55);
  EXPECT_TRUE(factory->DriverMovement().isPaused());
  production->working = true;
  StepSeconds(0.55);
  EXPECT_FALSE(factory->DriverMovement().isPaused());

  // Overcharged: smoke and driver run at the building's speed factor.
  model->additionalProductionSpeed = 2.5f;
  Step();
  const float s = model->ProductionSpeedFactor();
  // Guards the two comparisons that follow: at a factor of 1 they would also hold for a controller
  // that ignores the overcharge.
  EXPECT_GT(s, 3.0f);
  EXPECT_FLOAT_EQ(smoke->simulationSpeed(), s);
  EXPECT_FLOAT_EQ(factory->DriverMovement().timeScale(), s);
}

// The melter gets its production signals from the fake but its speed from the model, so the two
// can be driven separately: first the smoke by events, then vent and smoke speed by the
// overcharge.
TEST_F(BuildingAnimationsTest, AnIronMeltersSmokeFollowsProductionAndItsVentSpinsWithTheSpeedFactor) {
  engine::GameObject* go = Building("Planet_01", BuildingId::IronMelter);
  auto* production = go->AddComponent<FakeProduction>();
  auto* smoke = Part(go, "Smoke")->AddComponent<engine::ParticleSystem>();
  auto* vent = Part(go, "Vent")->AddComponent<Rotate>();
  vent->rotSpeed = 40.0f;
  auto* melter = go->AddComponent<IronMelterController>();
  melter->Smoke = smoke;
  melter->ventRotate = vent;
  go->SetActive(false);  // authored hidden, as in the planet scenes: it starts once bought
  Bind();
  BuildingModel* model = Buy(BuildingId::IronMelter);
  Step();
  EXPECT_FALSE(smoke->isPlaying()) << "stopped when the melter starts";
  production->Begin();
  EXPECT_TRUE(smoke->isPlaying());
  production->Finish();
  EXPECT_FALSE(smoke->isPlaying());
  model->additionalProductionSpeed = 1.0f;
  Step();
  const float s = model->ProductionSpeedFactor();
  EXPECT_GT(s, 1.5f);
  // The vent's authored speed of 40 stays the base of the product, so a factor of 2 would give 80.
  // Multiplying the current speed again on each frame would drift away from this value.
  EXPECT_FLOAT_EQ(vent->rotSpeed, 40.0f * s);
  EXPECT_FLOAT_EQ(smoke->simulationSpeed(), s);
  // One subscription for the object's life: a start plays the smoke once.
  const int plays = smoke->playCount();
  production->Begin();
  EXPECT_EQ(smoke->playCount(), plays + 1);
}

TEST_F(BuildingAnimationsTest, AnEnabledSolarPanelTiltsTo25DegreesIn3SecondsAndKeepsItsHeading) {
  engine::GameObject* go = Building("Planet_02", BuildingId::SolarPanels);
  engine::GameObject* panel = Part(go, "Panel");
  // A heading other than zero, set before the tilt begins, shows at the end whether the tween
  // changed only x.
  panel->transform()->SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
  go->AddComponent<SolarPanelController>()->Rotatable = panel;
  Bind();
  Buy(BuildingId::SolarPanels);
  StepSeconds(1.0);
  // After 1 of 3 seconds a cubic ease-out has covered 1 - (2/3)^3, about 0.70 of the way, or 17.6
  // degrees. A linear tilt would stand at 8.3, below the lower bound of 10.
  const float early = panel->transform()->localEulerAngles().x;
  EXPECT_GT(early, 10.0f) << "CubicOut: most of the tilt comes early";
  EXPECT_LT(early, 25.0f);
  // Brings the total to 3.1 s, just past the end of the tween, so the final angles can be checked
  // tightly.
  StepSeconds(2.1);
  const glm::vec3 e = panel->transform()->localEulerAngles();
  EXPECT_NEAR(e.x, 25.0f, 1e-3f);
  EXPECT_NEAR(e.y, 90.0f, 1e-3f);
  EXPECT_NEAR(e.z, 0.0f, 1e-3f);
}

TEST_F(BuildingAnimationsTest, TheMercuryLiftGoesDownAfterEnableAndWaitsBelowUntil80PercentOfTheCycle) {
  engine::GameObject* go = Building("Planet_03", BuildingId::MercuryMine);
  engine::GameObject* path = Part(go, "LiftPath");
  auto* spline = path->AddComponent<engine::SplineComponent>();
  // Three points on a straight line make the path exactly 10 units long, so a trip takes 0.5 s and
  // the waits of 1.5 s leave ample room.
  spline->SetPoints({{0, 0, 0}, {0, -5, 0}, {0, -10, 0}});
  engine::GameObject* cabin = Part(go, "Cabin");
  auto* follower = cabin->AddComponent<engine::SplineFollower>();
  follower->SetSpline(spline);
  auto* mine = go->AddComponent<MercuryMineController>();
  mine->PathController = follower;
  Bind();
  BuildingModel* model = Buy(BuildingId::MercuryMine);
  // No frame has run since the purchase, so enabling the building is itself what sends the lift
  // down.
  EXPECT_EQ(mine->state(), MercuryMineController::MercuryMineState::GoingDown);
  StepSeconds(1.5);  // 10 units at 20 per second
  ASSERT_EQ(mine->state(), MercuryMineController::MercuryMineState::BeingDown);

  const float duration = model->GetProductionDuration(false);
  ASSERT_GT(duration, 0.0f);
  // A reference into the model's data: the assignments below move the production cycle to a chosen
  // point without waiting for it.
  auto& timer = model->Data()->ProductionT1->ProductionTimer;
  timer = 0.8f * duration;
  Step();
  EXPECT_EQ(mine->state(), MercuryMineController::MercuryMineState::BeingDown) << "at 80 % it still waits";
  // The threshold is exclusive: 0.80 of the cycle still waits, and 0.81 sends the lift up along
  // the same spline in reverse.
  timer = 0.81f * duration;
  Step();
  EXPECT_EQ(mine->state(), MercuryMineController::MercuryMineState::GoingUp);
  EXPECT_EQ(follower->direction(), engine::FollowDirection::Backward);
  StepSeconds(1.5);
  EXPECT_EQ(mine->state(), MercuryMineController::MercuryMineState::Station);
}

// No planet is built and nothing is bought, because these controllers turn their parts without any
// production state.
TEST_F(BuildingAnimationsTest, RotatorsTurnTheirPartsAboutTheirOwnUpAxesEveryFrame) {
  engine::GameObject* go = engine::GameObject::Create("Radar");
  engine::GameObject* dish = Part(go, "Dish");
  auto* radar = go->AddComponent<RadarDishController>();
  radar->Rotatables = {dish};
  auto* silo = go->AddComponent<SiloController>();
  engine::GameObject* top = Part(go, "Top");
  silo->Rotatables = {top};
  // Eight frames of 0.25 s. The expected 6 and 60 degrees mean 3 and 30 degrees per second, scaled
  // by elapsed time and not by the number of frames.
  StepSeconds(2.0, 0.25f);
  EXPECT_NEAR(dish->transform()->localEulerAngles().y, 6.0f, 1e-3f);
  EXPECT_NEAR(top->transform()->localEulerAngles().y, 60.0f, 1e-3f);
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST_F(BuildingAnimationsTest, ADrillerWheelShowsItsDebrisOnlyWhileHighlyOverchargedAndTurnsWhileSeen) {
  engine::GameObject* go = Building("Planet_01", BuildingId::IronDriller);
  engine::GameObject* wheel = Part(go, "Wheel");
  // The wheel turns only while its renderer is visible, so it needs both this renderer and the
  // camera created below.
  wheel->AddComponent<engine::Renderer>();
  auto* dust = Part(go, "Dust")->AddComponent<engine::ParticleSystem>();
  auto* debris1 = Part(go, "Debris1")->AddComponent<engine::ParticleSystem>();
  auto* debris2 = Part(go, "Debris2")->AddComponent<engine::ParticleSystem>();
  auto* driller = go->AddComponent<DrillerWheelController>();
  driller->Wheel = wheel;
  driller->Dust = dust;
  driller->Debris1 = debris1;
  driller->Debris2 = debris2;
  go->SetActive(false);
  engine::GameObject* eye = engine::GameObject::Create("Eye");
  eye->transform()->SetPosition({0, 0, -30});
  eye->AddComponent<engine::Camera>();
  Bind();
  BuildingModel* model = Buy(BuildingId::IronDriller);
  StepFrames(3);
  ASSERT_TRUE(wheel->GetComponent<engine::Renderer>()->isVisible());
  EXPECT_FALSE(debris1->gameObject()->activeSelf());
  EXPECT_FALSE(debris2->gameObject()->activeSelf());
  const glm::quat before = wheel->transform()->rotation();
  StepFrames(5);
  // The dot product of two equal rotations is 1. For a small turn it drops only with the square of
  // the angle, about 0.00004 for one degree, hence the tiny threshold.
  EXPECT_GT(std::abs(glm::dot(before, wheel->transform()->rotation()) - 1.0f), 1e-7f) << "the wheel turns";

  struct Case {
    float overcharge;
    bool debris;
  };
  // On, off and on again: debris that could only be switched on, or only once, would fail. The
  // dust follows the speed factor in all three cases, whether or not the debris shows.
  for (const Case& c : {Case{6.0f, true}, Case{2.0f, false}, Case{9.0f, true}}) {
    model->additionalProductionSpeed = c.overcharge;
    Step();
    EXPECT_EQ(debris1->gameObject()->activeSelf(), c.debris) << c.overcharge;
    EXPECT_EQ(debris2->gameObject()->activeSelf(), c.debris) << c.overcharge;
    EXPECT_NEAR(dust->simulationSpeed(), model->ProductionSpeedFactor(), 0.02f);
  }
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST_F(BuildingAnimationsTest, APressSwingsAcrossItsRestPoseOnlyWhileProducing) {
  engine::GameObject* go = Building("Planet_01", BuildingId::MachinePartsPress);
  auto* production = go->AddComponent<FakeProduction>();
  engine::GameObject* bar = Part(go, "CrossBar");
  engine::GameObject* tool = Part(go, "Tool");
  bar->transform()->SetLocalPosition({0, 5, 0});
  tool->transform()->SetLocalPosition({0, 4, 0});
  auto* press = go->AddComponent<MachinePartsPressController>();
  press->CrossBar = bar;
  press->Tool = tool;
  Bind();
  production->working = true;  // the first check, 0.5 s after the enable, finds it working
  Buy(BuildingId::MachinePartsPress);
  // Enabling puts the parts at the start of their swings before any tween runs: the bar 1.2 to the
  // side of its rest pose, the tool 0.5 below its height of 4.
  EXPECT_FLOAT_EQ(bar->transform()->localPosition().x, -1.2f);
  EXPECT_FLOAT_EQ(tool->transform()->localPosition().y, 3.5f);
  EXPECT_TRUE(press->CrossBarMovement().isPaused());
  EXPECT_GE(press->ToolLoopDelay(), 0.0f);
  EXPECT_LE(press->ToolLoopDelay(), 2.49f);
  StepSeconds(0.6);
  EXPECT_FALSE(press->CrossBarMovement().isPaused());
  // The tool's loop can be delayed by up to 2.49 s, so at this point only its pause state can be
  // checked, not its position.
  EXPECT_FALSE(press->ToolMovement().isPaused());
  StepSeconds(0.5);
  EXPECT_GT(bar->transform()->localPosition().x, -1.2f);
  production->Finish();
  const float x = bar->transform()->localPosition().x;
  StepSeconds(1.0);
  // Compared without a wider tolerance, because the end signal pauses the bar at once and not at
  // the next check.
  EXPECT_FLOAT_EQ(bar->transform()->localPosition().x, x);
  production->Begin();
  StepSeconds(0.3);
  EXPECT_GT(bar->transform()->localPosition().x, x);
  EXPECT_LE(bar->transform()->localPosition().x, 1.2f + 1e-4f);
}

TEST_F(BuildingAnimationsTest, AFermentationTubeTurnsOnlyBetweenProductionStartAndEnd) {
  engine::GameObject* go = Building("Planet_03", BuildingId::FermentationTank);
  auto* production = go->AddComponent<FakeProduction>();
  engine::GameObject* tube = Part(go, "Tube");
  auto* bubbles = Part(go, "Bubbles")->AddComponent<engine::ParticleSystem>();
  auto* tank = go->AddComponent<FermentationTankController>();
  tank->RotatingTube = tube;
  tank->Bubbles = bubbles;
  go->SetActive(false);
  Bind();
  Buy(BuildingId::FermentationTank);
  StepSeconds(1.0);
  EXPECT_FALSE(bubbles->isPlaying());
  EXPECT_NEAR(tube->transform()->localEulerAngles().x, 0.0f, 1e-4f);
  production->Begin();
  EXPECT_TRUE(bubbles->isPlaying());
  // Four frames of 0.25 s at 8 degrees per second. After the end signal the same angle is expected
  // again, so the tube holds its position and does not turn back.
  StepSeconds(1.0, 0.25f);
  EXPECT_NEAR(tube->transform()->localEulerAngles().x, 8.0f, 0.05f) << "8 degrees per second at s = 1";
  production->Finish();
  StepSeconds(1.0, 0.25f);
  EXPECT_NEAR(tube->transform()->localEulerAngles().x, 8.0f, 0.05f);
  EXPECT_FALSE(bubbles->isPlaying());
}

}  // namespace
}  // namespace korvel
