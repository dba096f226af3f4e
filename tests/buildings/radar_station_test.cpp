// Radar stations through the player's path: buying one pays, opens its area once as new and
// enables the area's base; a station that is not bought leaves its area shut at planet load.
#include <gtest/gtest.h>

#include "buildings/radar_station_controller.h"
#include "core/testing/central_fixture.h"
#include "engine/world/world_systems.h"

namespace korvel {
namespace {

class RadarStationTest : public testing::CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    engine::WorldSystems::Install(runtime());
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::RadarStation1, 1}}, {20, 60}, {285, 345}},
                              {"BASE_01_02", 3, {}, {300, 60}, {500, 345}}});
    first = bases["FIRST_BASE"];
    second = bases["BASE_01_02"];
    radar = first->RadarStations1[0]->GetComponent<RadarStationController>();
    radar->UnlockIndex = 3;
    enabledToken = system->OnBaseEnabled.Subscribe(
        [this](BaseController* b, bool isNew) { enabled.emplace_back(b->BaseID, isNew); });
  }

  BaseController* first = nullptr;
  BaseController* second = nullptr;
  RadarStationController* radar = nullptr;
  std::vector<std::pair<std::string, bool>> enabled;
  engine::Subscription enabledToken;
};

TEST_F(RadarStationTest, BuyingTheStationPaysOpensItsAreaOnceAsNewAndEnablesItsBase) {
  Bind();
  StepFrames(2);
  ASSERT_FALSE(second->isUnlocked()) << "a station that is not bought opens nothing at planet load";
  for (const auto& [id, isNew] : enabled) EXPECT_NE(id, "BASE_01_02");
  enabled.clear();

  for (const auto& [resource, amount] : *content->GetBuilding(BuildingId::RadarStation1)->Costs) {
    (void)amount;
    wallet->ChangeResources(resource, 1'000'000'000);
  }
  ASSERT_NE(first->BuyNewBuilding(BuildingId::RadarStation1, 0, false).value, nullptr);
  EXPECT_TRUE(radar->gameObject()->activeInHierarchy());
  StepFrames(3);
  EXPECT_TRUE(second->isUnlocked());
  EXPECT_EQ(enabled, (std::vector<std::pair<std::string, bool>>{{"BASE_01_02", true}}));
  EXPECT_EQ(areas->LastUnlockedIndex, 3);
  // A later planet-load signal (as at the next start) restores, never announces again.
  radar->OnPlanetLoaded(true);
  StepFrames(2);
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), std::make_pair(std::string("BASE_01_02"), true)), 1);
}

}  // namespace
}  // namespace korvel
