// Base mapping, start buildings, enabling from a save, locked bases and counts.
#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"

namespace korvel {
namespace {

class BaseControllerTest : public testing::CentralFixture {
 protected:
  // Builds a saved-building entry from the real content data, as if the building had been bought
  // earlier. The index is the building's position among those of its kind and must match the key
  // under which it is stored.
  std::shared_ptr<BuildingModelData> Record(BuildingId id, int index) {
    return BaseController::CreateBuildingModelData(*content->GetBuilding(id), index);
  }
};

TEST_F(BaseControllerTest, AnEmptyEditorEntryIsSkippedSoTheNextObjectTakesItsIndex) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::IronDriller, 2}}, {0, 0}, {100, 100}}});
  BaseController* b = bases["BASE_02_01"];
  // Taken before the insertion, while this driller is still at list position 1. The empty entry
  // then moves it to position 2, but its savegame index has to stay 1 because empty entries are
  // not counted.
  engine::Ref<BuildingModel> third = b->IronDrillers[1];
  b->IronDrillers.insert(b->IronDrillers.begin() + 1, engine::Ref<BuildingModel>());  // an empty entry
  system->BindPlanetForTesting(planet, {}, false);
  Savegame::Init(std::vector<std::string>{"BASE_02_01"});
  Savegame::HasLoadedData = true;
  // The only record is for index 1. It must switch on the object behind the gap, while the driller
  // at index 0 has no record and stays hidden.
  Savegame::AddBuilding("BASE_02_01", BuildingId::IronDriller, Record(BuildingId::IronDriller, 1), false);
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  EXPECT_EQ(b->GetMaxBuildings(BuildingId::IronDriller), 2);
  EXPECT_EQ(third->GetSavegameIndex(), 1);
  EXPECT_TRUE(third->gameObject()->activeSelf());
  EXPECT_NE(third->Data(), nullptr);
  EXPECT_FALSE(b->IronDrillers[0]->gameObject()->activeSelf());
  EXPECT_EQ(b->GetBoughtBuildingCount(BuildingId::IronDriller), 1);
}

TEST_F(BaseControllerTest, TheSulfurRowTakesTheFirstNonEmptyOfSulfurLithiumCopper) {
  struct Case {
    const char* name;
    int sulfur, lithium, copper;
    int expectedObjects;
  };
  // The three counts in each row lead to a different maximum, so the result tells which list was
  // used. The lists are not added up: 2, 3 and 1 give 2, not 6.
  const Case cases[] = {{"Sulfur", 2, 3, 1, 2}, {"Lithium", 0, 3, 1, 3}, {"Copper", 0, 0, 1, 1}};
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {}, {0, 0}, {100, 100}}});
  system->BindPlanetForTesting(planet, {}, false);
  BaseController* b = bases["BASE_02_01"];
  engine::GameObject* go = b->gameObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b->SulfurMiners.clear();
    b->LithiumPools.clear();
    b->CopperMines.clear();
    for (int i = 0; i < c.sulfur; ++i) b->SulfurMiners.emplace_back(AddBuilding(go, BuildingId::SulfurMiner, "S"));
    for (int i = 0; i < c.lithium; ++i) b->LithiumPools.emplace_back(AddBuilding(go, BuildingId::SulfurMiner, "L"));
    for (int i = 0; i < c.copper; ++i) b->CopperMines.emplace_back(AddBuilding(go, BuildingId::SulfurMiner, "C"));
    // Mapping again has to replace the earlier result. Objects from previous rows still hang under
    // the same base object, so the count must come from the lists and not from the children.
    b->MapBuildingModels();
    EXPECT_EQ(b->GetMaxBuildings(BuildingId::SulfurMiner), c.expectedObjects);
  }
}

TEST_F(BaseControllerTest, ANewGameGetsOneRecordPerStartBuildingWithoutABoughtEvent) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::IronDriller, 1}}, {0, 0}, {100, 100}}});
  int bought = 0;
  // Start buildings are given, not bought. Listeners to this event must not take them for
  // purchases, even though each one does get a record in the save.
  auto token = Savegame::OnBuildingBought.Subscribe([&](const std::string&, BuildingId, int, int) { ++bought; });
  Bind();
  BaseController* b = bases["BASE_02_01"];
  auto& town = *Savegame::Data.Bases->at("BASE_02_01");
  EXPECT_EQ(town.GetBoughtBuildingCount(BuildingId::Storage), 1);
  EXPECT_EQ(town.GetBoughtBuildingCount(BuildingId::Dome), 1);
  EXPECT_EQ(bought, 0);
  // The level overview leaves the storage out but lists the iron driller, although none has been
  // bought yet.
  EXPECT_FALSE(b->getAllBuildingLevels().contains(BuildingId::Storage));
  EXPECT_TRUE(b->getAllBuildingLevels().contains(BuildingId::IronDriller));
  // The order of the start buildings matters: the storage comes first and the dome second.
  EXPECT_EQ(b->GetDomeModel(), b->StartBuildings[1].get());
  EXPECT_EQ(b->Storage.get(), b->StartBuildings[0]->gameObject());
}

TEST_F(BaseControllerTest, AStartBuildingRecordIsKeptAcrossLoads) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {}, {0, 0}, {100, 100}}});
  system->BindPlanetForTesting(planet, {}, false);
  Savegame::Init(std::vector<std::string>{"BASE_02_01"});
  Savegame::HasLoadedData = true;
  // A dome record with an equipped artifact under index 0, and a stray record at a higher index.
  auto dome = Record(BuildingId::Dome, 0);
  // The equipped artifact marks this record. If loading replaced it with a newly made start
  // record, the artifact would be gone.
  dome->Dome->Equipped.insert_or_assign(ArtifactId::IronDrillerEfficiency, ArtifactRarity::Epic);
  auto& domes = Savegame::Data.Bases->at("BASE_02_01")->BoughtBuildings[BuildingId::Dome];
  domes.insert_or_assign(0, dome);
  domes.insert_or_assign(5, Record(BuildingId::Dome, 5));
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  const auto& after = Savegame::Data.Bases->at("BASE_02_01")->BoughtBuildings.at(BuildingId::Dome);
  ASSERT_TRUE(after.contains(0));
  // Compares the pointers, not the contents: the save must hold the very same object, and the dome
  // model must work on it too. The stray record at index 5 must not take its place.
  EXPECT_EQ(after.at(0), dome);
  EXPECT_EQ(dome->Dome->Equipped.size(), 1u);
  EXPECT_EQ(bases["BASE_02_01"]->GetDomeModel()->Data(), dome.get());
}

TEST_F(BaseControllerTest, ALockedBaseHidesEverythingAndEnablingItLaterShowsItAtTheEndOfTheFrame) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {}, {0, 0}, {100, 100}},
                            {"BASE_02_02", 1, {{BuildingId::IronDriller, 2}}, {100, 0}, {200, 100}}});
  Bind();
  BaseController* locked = bases["BASE_02_02"];
  EXPECT_FALSE(locked->isUnlocked());
  // A locked base is already fully prepared, with data on its dome, and merely hidden. That is why
  // unlocking it later can show it without loading anything again.
  EXPECT_NE(locked->GetDomeModel()->Data(), nullptr);
  EXPECT_FALSE(locked->GetDomeModel()->gameObject()->activeSelf());
  EXPECT_FALSE(locked->Storage->activeSelf());
  for (const auto& d : locked->IronDrillers) {
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(d->BuildingSlot->activeSelf());
  }
  EXPECT_EQ(locked->GetProductionBuildingCount(), 0);
  EXPECT_EQ(locked->GetBoughtBuildingCount(BuildingId::IronDriller), 0);

  std::vector<std::pair<std::string, bool>> enabled;
  auto token =
      system->OnBaseEnabled.Subscribe([&](BaseController* b, bool isNew) { enabled.emplace_back(b->BaseID, isNew); });
  // The objects become visible within the call, but listeners hear of it only when the frame ends.
  // Code that needs the event has to let a frame pass first.
  locked->EnableBase(true);
  EXPECT_TRUE(enabled.empty());  // raised at the end of the frame
  EXPECT_TRUE(locked->Storage->activeSelf());
  EXPECT_TRUE(locked->IronDrillers[0]->BuildingSlot->activeSelf());
  Step();
  EXPECT_EQ(enabled, (std::vector<std::pair<std::string, bool>>{{"BASE_02_02", true}}));
  EXPECT_TRUE(system->IsBaseUnlocked("BASE_02_02"));
}

TEST_F(BaseControllerTest, BoughtBuildingsComeBackFromTheSaveAndCount) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::IronDriller, 3}, {BuildingId::SolarPanels, 3}}, {0, 0}, {100, 100}},
               {"BASE_02_02", 1, {{BuildingId::IronDriller, 2}}, {100, 0}, {200, 100}}});
  system->BindPlanetForTesting(planet, {}, false);
  Savegame::Init(std::vector<std::string>{"BASE_02_01", "BASE_02_02"});
  Savegame::HasLoadedData = true;
  // The drillers leave a gap at index 1. Each record must find its own object by index, not simply
  // fill the first free ones.
  for (int i : {0, 2})
    Savegame::AddBuilding("BASE_02_01", BuildingId::IronDriller, Record(BuildingId::IronDriller, i), false);
  for (int i : {0, 1, 2})
    Savegame::AddBuilding("BASE_02_01", BuildingId::SolarPanels, Record(BuildingId::SolarPanels, i), false);
  Savegame::AddBuilding("BASE_02_02", BuildingId::IronDriller, Record(BuildingId::IronDriller, 0), false);
  std::vector<BuildingModel*> enabledModels;
  auto token = Savegame::OnBuildingModelEnabled.Subscribe([&](const std::string&, BuildingId id, BuildingModel* m) {
    // The solar panels raise the same event, so they are filtered out to keep the expected number
    // about drillers alone.
    if (id == BuildingId::IronDriller) enabledModels.push_back(m);
  });
  Bind();
  BaseController* b = bases["BASE_02_01"];
  EXPECT_EQ(enabledModels.size(), 2u);  // the locked base's driller stays off
  EXPECT_EQ(b->GetBoughtBuildingCount(BuildingId::IronDriller), 2);
  // This count goes by what has been bought, so it includes the driller of the locked base: two
  // here plus one there. The production total further down is 2, because it leaves locked bases
  // out.
  EXPECT_EQ(b->GetEnabledBuidingCountAllBases(BuildingId::IronDriller), 3);
  EXPECT_EQ(b->GetMaxBuildings(BuildingId::MercuryMine), 0);
  // Only the two drillers count as production buildings. The three solar panels do not, yet they
  // are part of the energy sum below.
  EXPECT_EQ(b->GetProductionBuildingCount(), 2);
  const int usage = content->GetBuilding(BuildingId::SolarPanels)->EnergyUsage * 3 +
                    content->GetBuilding(BuildingId::IronDriller)->EnergyUsage * 2;
  EXPECT_EQ(b->GetEnergyUsage(), usage);
  EXPECT_EQ(system->GetTotalProductionBuildingCount(), 2);
  // The slot of the bought objects is gone, the unbought one keeps its slot.
  EXPECT_EQ(b->IronDrillers[0]->BuildingSlot.get(), nullptr);
  EXPECT_NE(b->IronDrillers[1]->BuildingSlot.get(), nullptr);
}

TEST_F(BaseControllerTest, ManyWalletChangesInOneFrameRefreshTheIconsOnce) {
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {}, {0, 0}, {100, 100}}});
  Bind();
  BaseController* b = bases["BASE_02_01"];
  // Each change only marks the icons as outdated, and the work waits for the next frame. The flag
  // must be set after the fifty changes and cleared by a single Step().
  for (int i = 0; i < 50; ++i) wallet->ChangeResources(ResourceType::IronOre, 1);
  EXPECT_TRUE(b->UpgradeIconsPending());
  Step();
  EXPECT_FALSE(b->UpgradeIconsPending());
}

}  // namespace
}  // namespace korvel
