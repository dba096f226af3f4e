// Upgrades by level, nuclear plants' own levels, upgrade icons, robot-arm checks and prices, and
// the spacecraft launch sequence.
#include <gtest/gtest.h>

#include "buying_test_support.h"
#include "logistics/spacecraft.h"

namespace korvel {
namespace {

class UpgradesTest : public testing::BuyingFixture {};

TEST_F(UpgradesTest, EachUpgradeCostsTheFormulaAtTheCurrentLevelAndRaisesItForTheWholeKind) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  GiveCosts(b, BuildingId::IronDriller);
  BuildingModel* driller = b->BuyNewBuilding(BuildingId::IronDriller, 0, false);
  ASSERT_NE(driller, nullptr);
  std::vector<std::pair<BuildingId, int>> raised;
  auto token = Savegame::OnUpgradeBought.Subscribe([&](BuildingId id, int level) { raised.emplace_back(id, level); });
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    wallet->ChangeResources(ResourceType::IronOre, -Held(ResourceType::IronOre));
    const int64_t cost = UpgradePrice(BuildingId::IronDriller, ResourceType::IronOre, level);
    Give(ResourceType::IronOre, cost - 1);
    EXPECT_FALSE(b->BuyUpgrade(driller));
    EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::IronDriller), level);
    Give(ResourceType::IronOre, 1);
    EXPECT_TRUE(b->BuyUpgrade(driller));
    EXPECT_EQ(Held(ResourceType::IronOre), 0);
    EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::IronDriller), level + 1);
  }
  EXPECT_EQ(raised, (std::vector<std::pair<BuildingId, int>>{
                        {BuildingId::IronDriller, 2}, {BuildingId::IronDriller, 3}, {BuildingId::IronDriller, 4}}));
  EXPECT_EQ(hudAudio->oneShotHistory().size(), 3u) << "the level-up sound once per upgrade";
  EXPECT_FALSE(b->BuyUpgrade(nullptr));
}

TEST_F(UpgradesTest, ANuclearPlantRaisesOnlyItsOwnLevelAndASolarPanelHasNoUpgrade) {
  BuildPlanet("Planet_03", {{"BASE_03_01", 0, {{BuildingId::NuclearPowerPlant, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_03_01"];
  BuildingModel* plants[2];
  for (int k = 0; k < 2; ++k) {
    GiveCosts(b, BuildingId::NuclearPowerPlant);
    plants[k] = b->BuyNewBuilding(BuildingId::NuclearPowerPlant, k, false);
    ASSERT_NE(plants[k], nullptr);
  }
  Give(ResourceType::Uranium, UpgradePrice(BuildingId::NuclearPowerPlant, ResourceType::Uranium, 1));
  EXPECT_TRUE(b->CanAffordPowerPlantUpgrade(plants[0]));
  int energyEvents = 0;
  auto token = Savegame::OnEnergyUpgradeBought.Subscribe([&](BuildingModel* m, int level) {
    EXPECT_EQ(m, plants[0]);
    EXPECT_EQ(level, 2);
    ++energyEvents;
  });
  ASSERT_TRUE(b->BuyUpgrade(plants[0]));
  EXPECT_EQ(energyEvents, 1);
  EXPECT_EQ(plants[0]->Data()->NPP->Level, 2);
  EXPECT_EQ(plants[1]->Data()->NPP->Level, 1);
  EXPECT_EQ(Savegame::GetUpgradeLevel(BuildingId::NuclearPowerPlant), 1);
}

TEST_F(UpgradesTest, SolarPanelsCannotBeUpgraded) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  GiveCosts(b, BuildingId::SolarPanels);
  BuildingModel* panel = b->BuyNewBuilding(BuildingId::SolarPanels, 0, false);
  ASSERT_NE(panel, nullptr);
  Give(ResourceType::BlueCrystal, 1'000'000'000);
  const ResourceAmounts before = wallet->GetResources();
  EXPECT_FALSE(b->BuyUpgrade(panel));
  EXPECT_EQ(wallet->GetResources(), before);
}

TEST_F(UpgradesTest, UpgradeIconsFollowWhatAnUpgradeWouldCost) {
  BuildPlanet("Planet_01",
              {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}, {BuildingId::RadarStation1, 1}}, {0, 0}, {100, 100}}});
  BaseController* b = bases["FIRST_BASE"];
  engine::GameObject* icon = engine::GameObject::Create("UpgradeIcon", b->IronDrillers[0]->gameObject()->transform());
  b->IronDrillers[0]->UpgradeIcon = icon;
  Bind();
  ResourceAmounts rich;
  rich.insert_or_assign(ResourceType::IronOre, 1'000'000'000);
  EXPECT_FALSE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, rich)) << "no active driller yet";
  GiveCosts(b, BuildingId::IronDriller);
  ASSERT_NE(b->BuyNewBuilding(BuildingId::IronDriller, 0, false), nullptr);
  wallet->ChangeResources(ResourceType::IronOre, -Held(ResourceType::IronOre));
  StepFrames(1);
  EXPECT_FALSE(icon->activeSelf());
  EXPECT_TRUE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, rich));
  EXPECT_FALSE(b->CanAffordBuildingUpgrade(BuildingId::IronDriller, {})) << "a wallet without the resource";
  Give(ResourceType::IronOre, UpgradePrice(BuildingId::IronDriller, ResourceType::IronOre, 1));
  StepFrames(1);
  EXPECT_TRUE(icon->activeSelf());
  ASSERT_TRUE(b->BuyUpgrade(b->IronDrillers[0].get()));
  EXPECT_FALSE(icon->activeSelf()) << "the next level is dearer";
}

// ---- robot arms ----------------------------------------------------------------------------------

class RobotArmTest : public testing::BuyingFixture {
 protected:
  BuildingModel* BuyMelter(BaseController* b, int k) {
    std::optional<ResourceAmounts> costs = b->GetBuildingCosts(BuildingId::IronMelter);
    if (!costs) return nullptr;
    for (const auto& [r, amount] : *costs) Give(r, amount);
    return b->BuyNewBuilding(BuildingId::IronMelter, k, false);
  }
};

TEST_F(RobotArmTest, TheFirstArmOfTheGameIsFreeAndGrabsAtSevenTenthsLaterOnesArePaid) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronMelter, 2}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  BuildingModel* m0 = BuyMelter(b, 0);
  BuildingModel* m1 = BuyMelter(b, 1);
  ASSERT_TRUE(m0 != nullptr && m1 != nullptr);
  engine::GameObject* arm = engine::GameObject::Create("RobotArm", m0->gameObject()->transform());
  arm->SetActive(false);
  int raised = 0;
  auto token = BaseController::onRobotArmBought.Subscribe([&](const std::string&, BuildingId, int) { ++raised; });
  std::vector<TutorialEventId> custom;
  auto customToken = Savegame::OnCustomEvent.Subscribe([&](TutorialEventId id, bool) { custom.push_back(id); });
  const int64_t ore = Held(ResourceType::IronOre);
  ASSERT_TRUE(b->BuyRobotArm(m0));
  EXPECT_EQ(Held(ResourceType::Premium), 0) << "the first arm costs nothing";
  EXPECT_EQ(Held(ResourceType::IronOre), ore);
  EXPECT_TRUE(m0->Data()->ProductionT2->RobotArmBought);
  EXPECT_FLOAT_EQ(m0->Data()->ProductionT2->RobotArmRatio, 0.7f);
  EXPECT_TRUE(m0->Data()->ProductionT2->RobotArmNewValue);
  EXPECT_TRUE(arm->activeSelf());
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(custom, std::vector<TutorialEventId>{TutorialEventId::RobotArmBought});
  EXPECT_EQ(system->GetTotalAmountOfBoughtRobotArms(), 1);

  // The second is priced by the content's gem formula at this base's arm count.
  const CostMap* costs = content->GetAddOnCosts(b->BaseID, AddOnId::RobotArmCosts, BuildingId::IronMelter);
  ASSERT_NE(costs, nullptr);
  const int64_t price = static_cast<int64_t>(costs->at(ResourceType::Premium).Calc(1));
  ASSERT_GT(price, 0);
  Give(ResourceType::Premium, price - 1);
  EXPECT_FALSE(b->BuyRobotArm(m1));
  EXPECT_FALSE(m1->Data()->ProductionT2->RobotArmBought);
  EXPECT_EQ(raised, 1);
  Give(ResourceType::Premium, 1);
  ASSERT_TRUE(b->BuyRobotArm(m1));
  EXPECT_EQ(Held(ResourceType::Premium), 0);
  EXPECT_FLOAT_EQ(m1->Data()->ProductionT2->RobotArmRatio, 1.0f);
  EXPECT_EQ(PremiumSpentReports(),
            (std::vector<PremiumSpentReport>{{"BuyRobot", "IronMelter", static_cast<int>(price)}}));
}

TEST_F(RobotArmTest, AnArmIsRefusedBeforePaymentForAnythingButABoughtTier2BuildingWithoutOne) {
  BuildPlanet("Planet_01",
              {{"FIRST_BASE", 0, {{BuildingId::IronMelter, 2}, {BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}},
               {"BASE_01_02", 1, {{BuildingId::IronMelter, 1}}, {200, 0}, {300, 100}}});
  Bind();
  BaseController* b = bases["FIRST_BASE"];
  BuildingModel* melter = BuyMelter(b, 0);
  ASSERT_NE(melter, nullptr);
  GiveCosts(b, BuildingId::IronDriller);
  BuildingModel* driller = b->BuyNewBuilding(BuildingId::IronDriller, 0, false);
  ASSERT_NE(driller, nullptr);
  ASSERT_TRUE(b->BuyRobotArm(melter));
  Give(ResourceType::Premium, 1'000'000);
  const ResourceAmounts before = wallet->GetResources();
  int raised = 0;
  auto token = BaseController::onRobotArmBought.Subscribe([&](const std::string&, BuildingId, int) { ++raised; });
  struct Case {
    const char* name;
    BaseController* base;
    BuildingModel* model;
  };
  const Case cases[] = {
      {"no model", b, nullptr},
      {"arm already bought", b, melter},
      {"a tier-1 building", b, driller},
      {"a plot not bought", b, b->IronMelters[1].get()},
      {"a building of another base", bases["BASE_01_02"], melter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.base->BuyRobotArm(c.model));
    EXPECT_EQ(wallet->GetResources(), before);
  }
  EXPECT_EQ(raised, 0);
}

TEST_F(RobotArmTest, OnOtherPlanetsTheFirstArmGrabsFully) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::MachinePartsPress, 1}}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  GiveCosts(b, BuildingId::MachinePartsPress);
  BuildingModel* press = b->BuyNewBuilding(BuildingId::MachinePartsPress, 0, false);
  ASSERT_NE(press, nullptr);
  ASSERT_TRUE(b->BuyRobotArm(press));
  EXPECT_FLOAT_EQ(press->Data()->ProductionT2->RobotArmRatio, 1.0f);
}

// ---- launch --------------------------------------------------------------------------------------

class LaunchTest : public testing::BuyingFixture {
 protected:
  // The launch pad with one spacecraft plot; the rocket under the spacecraft's object.
  BaseController* BuildLaunchPad(int spacecrafts = 1) {
    BuildPlanet("Planet_01", {{"LAUNCH_PAD", 0, {{BuildingId::SpaceCraft, spacecrafts}}, {0, 0}, {100, 100}}});
    BaseController* b = bases["LAUNCH_PAD"];
    engine::GameObject* craft = b->SpaceCrafts[0]->gameObject();
    engine::GameObject* rocketObject = engine::GameObject::Create("Rocket", craft->transform());
    rocket = rocketObject->AddComponent<SpacecraftController>();
    rocket->SpacecraftModel = engine::GameObject::Create("SpacecraftModel", rocketObject->transform());
    rocket->Fire = engine::GameObject::Create("Fire", rocketObject->transform());
    rocket->Smoke = engine::GameObject::Create("Smoke", rocketObject->transform());
    engine::GameObject* look = engine::GameObject::Create("LookAtPoint", rocketObject->transform());
    look->transform()->SetPosition({0, 30, 0});
    rocket->LookAtPoint = look->transform();
    Bind();
    return b;
  }
  BuildingModel* BuyAndFuel(BaseController* b, bool complete) {
    GiveCosts(b, BuildingId::SpaceCraft);
    BuildingModel* craft = b->BuyNewBuilding(BuildingId::SpaceCraft, 0, false);
    if (craft == nullptr) return nullptr;
    const BuildingDefinition& def = *craft->ContentDefinition();
    for (const auto& [resource, need] : *def.Fuel) {
      Give(resource, complete ? need : need - 1);
      SpacecraftFuel::Fill(def, *craft->Data()->Spacecraft, *wallet, resource);
    }
    return craft;
  }
  SpacecraftController* rocket = nullptr;
};

TEST_F(LaunchTest, TheLaunchRunsOnceIgnitesAfterFiveSecondsAndOpensThePlanetSelectionAfterTen) {
  BaseController* b = BuildLaunchPad();
  ASSERT_NE(BuyAndFuel(b, true), nullptr);
  const glm::vec3 camStart = camera_->transform()->position();
  hud->Clear();
  b->LaunchSpacecraft();
  b->LaunchSpacecraft();
  EXPECT_EQ(hud->calls, std::vector<std::string>{"ShowLaunchCountdown(5)"});
  EXPECT_EQ(menus->Count("CloseAll"), 1);
  EXPECT_TRUE(touchCam->IsInputLocked());
  StepFrames(4 * 60 + 50);  // 4.83 s
  EXPECT_FALSE(rocket->IsLaunched);
  EXPECT_FALSE(rocket->Fire->activeSelf());
  StepFrames(20);
  EXPECT_TRUE(rocket->IsLaunched);
  EXPECT_TRUE(rocket->Fire->activeSelf());
  EXPECT_TRUE(rocket->Smoke->activeSelf());
  ASSERT_EQ(platform_.vibration.played.size(), 1u);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 0);
  StepFrames(5 * 60 + 10);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 1);
  EXPECT_GT(glm::length(camera_->transform()->position() - camStart), 60.0f) << "the camera backs away";
  b->LaunchSpacecraft();
  StepFrames(11 * 60);
  EXPECT_EQ(popups->Count("FadeInPlanetSelection"), 1);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 1);
}

TEST_F(LaunchTest, NoLaunchWithoutTheSpacecraftOrItsFuel) {
  BaseController* b = BuildLaunchPad();
  b->LaunchSpacecraft();  // not bought
  ASSERT_NE(BuyAndFuel(b, false), nullptr);
  b->LaunchSpacecraft();  // one short of every fuel
  StepFrames(11 * 60);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 0);
  EXPECT_FALSE(rocket->IsLaunched);
  EXPECT_FALSE(touchCam->IsInputLocked());
}

TEST_F(LaunchTest, NoLaunchFromABaseWithTwoSpacecraft) {
  BaseController* two = BuildLaunchPad(2);
  ASSERT_NE(BuyAndFuel(two, true), nullptr);
  two->LaunchSpacecraft();
  StepFrames(6 * 60);
  EXPECT_EQ(hud->Count("ShowLaunchCountdown"), 0);
}

}  // namespace
}  // namespace korvel
