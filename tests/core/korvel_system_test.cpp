// The central system's planet binding, after-load sequence, lookups and totals, driven through a
// planet built in code and the development start against a scripted backend.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/testing/central_fixture.h"

namespace korvel {
namespace {

using testing::CentralFixture;

class KorvelSystemTest : public CentralFixture {};

TEST_F(KorvelSystemTest, DevelopmentStartRegistersAndTheSequenceRaisesOnPlanetLoadedOnce) {
  // Each base is given as id, area index, buildings with their counts, and two opposite corners in
  // x and z. The second base sits in area 3, so area indices need not follow the order of the
  // bases.
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 2}}, {20, 60}, {285, 345}},
                            {"BASE_01_02", 3, {{BuildingId::IronDriller, 1}}, {300, 60}, {500, 345}}});
  std::vector<bool> raised;
  // Subscribed before the binding, so an event raised during it is caught. The token has to be
  // kept in a variable for the subscription to last.
  auto token = system->OnPlanetLoaded.Subscribe([&](bool first) { raised.push_back(first); });
  EXPECT_FALSE(system->IsBootstrapped);
  ASSERT_TRUE(content->IsParsed());
  Step();
  EXPECT_FLOAT_EQ(hudAudio->volume(), 0.0f);  // silent until the sequence applies the volumes
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  EXPECT_EQ(raised, std::vector<bool>{true});
  EXPECT_TRUE(system->IsInitialized);
  EXPECT_EQ(system->GetCurrentPlanetID(), "Planet_01");
  EXPECT_TRUE(tutorialObject_->activeSelf());
  EXPECT_EQ(hud->Count("HideOilTankButton"), 1);
  EXPECT_EQ(minimap->Count("Reset"), 1);
  EXPECT_EQ(platform_.secureStorage.Get(NetworkManager::kCredentialsKey).value_or(""), "dev-user:secret-1");
  // The save dates its records by the game clock the login anchored, not by the device's.
  EXPECT_EQ(Savegame::Now(), NetworkManager::GetNow());
  // A second binding while loaded only re-enables saving.
  system->SavingEnabled = false;
  // Saving was switched off just before, so the flag shows that this call did something, while the
  // unchanged event count shows that the load sequence was not repeated.
  system->AfterPlanetLoaded(false);
  StepFrames(3);
  EXPECT_TRUE(system->SavingEnabled);
  EXPECT_EQ(raised.size(), 1u);
}

// One state of the save before loading, and the iron ore expected in the wallet afterwards.
struct StartResourcesCase {
  const char* name;
  bool alreadyGot;
  int64_t expected;
};

class StartResourcesTest : public CentralFixture, public ::testing::WithParamInterface<StartResourcesCase> {};

TEST_P(StartResourcesTest, AreWrittenOncePerPlanetSave) {
  const StartResourcesCase& c = GetParam();
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {}, {20, 60}, {285, 345}}});
  Savegame::Init(std::vector<std::string>{"FIRST_BASE"});
  // The save is prepared before the binding, because the load sequence reads the flag and the
  // wallet from it.
  Savegame::HasLoadedData = true;
  Savegame::Data.HasGotStartResources = c.alreadyGot;
  // Starts at 7 so that the cases differ clearly: a fresh save ends at 20 and not 27, so the start
  // amount replaces the old one, and a save that already got it keeps 7.
  Savegame::Data.Wallet->Resources.insert_or_assign(ResourceType::IronOre, 7);
  int notified = 0;
  auto listener = wallet->Listen([&](ResourceType, int64_t, int64_t) { ++notified; });
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre), c.expected);
  EXPECT_TRUE(Savegame::Data.HasGotStartResources);
  // The wallet's listeners are not called for the start amount, so code that needs it must read
  // the wallet after loading.
  EXPECT_EQ(notified, 0);  // written into the save directly
}

INSTANTIATE_TEST_SUITE_P(Saves, StartResourcesTest,
                         ::testing::Values(StartResourcesCase{"FreshSave", false, 20},
                                           StartResourcesCase{"AlreadyGot", true, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvelSystemTest, ASecondCentralSystemDestroysItsOwnObject) {
  engine::GameObject* other = engine::GameObject::Create("Central2");
  // Held through a Ref, which can be asked whether its target still exists after the object has
  // been destroyed; a raw pointer could not.
  engine::Ref<KorvelSystem> second = other->AddComponent<KorvelSystem>();
  Step();
  EXPECT_EQ(KorvelSystem::Instance(), system);
  EXPECT_FALSE(second.alive());
}

TEST_F(KorvelSystemTest, NoPlanetRootLogsAndBindsNothing) {
  // Called without a planet in the scene. The lookups below must then answer with null, None or
  // false instead of reaching into a planet that is not there.
  system->AfterPlanetLoaded(false);
  StepFrames(3);
  EXPECT_FALSE(system->IsPlanetLoaded());
  EXPECT_EQ(system->GetCurrentPlanet(), nullptr);
  EXPECT_EQ(system->GetActiveEnergySystem(), EnergyUsageType::None);
  EXPECT_FALSE(system->HasAnyBuildings());
  EXPECT_EQ(system->GetBase("NOPE"), nullptr);
}

TEST_F(KorvelSystemTest, APlanetWithoutBasesNeverRaisesOnPlanetLoaded) {
  BuildPlanet("Planet_01", {});
  int raised = 0;
  auto token = system->OnPlanetLoaded.Subscribe([&](bool) { ++raised; });
  Bind(8);
  // With no base to work on, the sequence does not reach its end, so the initialized flag stays
  // false along with the event count.
  EXPECT_FALSE(system->IsInitialized);
  EXPECT_FALSE(system->IsPlanetLoaded());
  EXPECT_EQ(raised, 0);
}

class FailingRegistrationTest : public CentralFixture {
 protected:
  // Set in the constructor because gtest runs it before SetUp.
  FailingRegistrationTest() { autoRegister_ = false; }
};

TEST_F(FailingRegistrationTest, AFailedRegistrationIsRetriedWithAGrowingPause) {
  // The fixture queued nothing: the first registration waits. Refuse it, and the next one too.
  ASSERT_EQ(platform_.http.requests().size(), 1u);
  // This reply is kept for the retry, while the next line answers the request already waiting.
  // Both attempts therefore fail, the second as soon as it is sent.
  platform_.http.QueueReply(500, "{}");
  platform_.http.Respond(platform_.http.requests().back().id, engine::FakeHttpClient::Finished(500, "{}"));
  StepFrames(2);
  EXPECT_EQ(platform_.http.requests().size(), 1u);
  StepSeconds(1.1);
  ASSERT_EQ(platform_.http.requests().size(), 2u);  // after 1 s
  // 1.5 s after the second failure is still inside the 2 s pause. The 0.7 s below brings it to
  // about 2.2 s, so the third request goes out and gets the good reply.
  StepSeconds(1.5);
  EXPECT_EQ(platform_.http.requests().size(), 2u);  // the second pause is 2 s
  platform_.http.QueueReply(200, testing::ReplyForRegistration());
  StepSeconds(0.7);
  ASSERT_EQ(platform_.http.requests().size(), 3u);
  Step();
  EXPECT_NE(NetworkManager::Instance()->GetLoginResponse(), nullptr);
}

TEST_F(FailingRegistrationTest, AnUnansweredOrUnreadableReplyTimesOutAndIsRetried) {
  ASSERT_EQ(platform_.http.requests().size(), 1u);
  // An empty body cannot be read as a reply, so this does not count as a refusal with its 1 s
  // pause. The request is left to time out instead.
  platform_.http.Respond(platform_.http.requests().back().id, engine::FakeHttpClient::Finished(502, ""));
  StepSeconds(29);
  EXPECT_EQ(platform_.http.requests().size(), 1u);
  platform_.http.QueueReply(200, testing::ReplyForRegistration());
  // Together with the 29 s above this makes 31.5 s, enough for both the timeout and the pause
  // before the retry.
  StepSeconds(2.5);
  EXPECT_EQ(platform_.http.requests().size(), 2u);
  EXPECT_NE(NetworkManager::Instance()->GetLoginResponse(), nullptr);
}

// Describes which radar stations are bought and the base ids expected in return, in order and with
// repeats.
struct EnabledBasesCase {
  const char* name;
  std::vector<int> radarIndices;  // one bought radar station per entry, with that unlock index
  std::vector<std::string> expected;
};

class EnabledBasesTest : public CentralFixture, public ::testing::WithParamInterface<EnabledBasesCase> {};

TEST_P(EnabledBasesTest, AreTheStartBaseAndTheAreasOfBoughtRadarStations) {
  const EnabledBasesCase& c = GetParam();
  BuildPlanet("Planet_02", {{"BASE_02_01", 0, {{BuildingId::RadarStation1, 2}}, {0, 0}, {100, 100}},
                            {"BASE_02_02", 1, {}, {100, 0}, {200, 100}},
                            {"BASE_02_03", 2, {}, {200, 0}, {300, 100}}});
  // Binds the planet and its bases directly, without running the load sequence, so that the test
  // alone decides which stations count as bought.
  system->BindPlanetForTesting(planet, {bases["BASE_02_01"], bases["BASE_02_02"], bases["BASE_02_03"]}, false);
  Savegame::Init(std::vector<std::string>{"BASE_02_01", "BASE_02_02", "BASE_02_03"});
  BaseController* b = bases["BASE_02_01"];
  // The models have to be mapped before they can be looked up by type below.
  b->MapBuildingModels();
  const auto* radars = b->GetAllBuildingsOfType(BuildingId::RadarStation1);
  ASSERT_NE(radars, nullptr);
  // The base has two stations. The first ones, as many as the case has indices, are shown and get
  // a save record; the others are hidden.
  for (size_t i = 0; i < radars->size(); ++i) {
    engine::GameObject* go = (*radars)[i].get();
    const bool bought = i < c.radarIndices.size();
    go->SetActive(bought);
    if (!bought) continue;
    go->GetComponent<RadarStationController>()->UnlockIndex = c.radarIndices[i];
    auto record =
        BaseController::CreateBuildingModelData(*content->GetBuilding(BuildingId::RadarStation1), static_cast<int>(i));
    Savegame::AddBuilding("BASE_02_01", BuildingId::RadarStation1, record, false);
  }
  EXPECT_EQ(system->GetEnabledBaseIDs(), c.expected);
}

// An index selects the base whose area has that number: 2 gives BASE_02_03, while 9 matches no
// base and adds nothing. Two stations with the same index list the base twice, so callers must
// expect duplicates. The start base comes first in each case.
INSTANTIATE_TEST_SUITE_P(
    Radars, EnabledBasesTest,
    ::testing::Values(EnabledBasesCase{"NoRadar", {}, {"BASE_02_01"}},
                      EnabledBasesCase{"UnknownIndex", {9}, {"BASE_02_01"}},
                      EnabledBasesCase{"OneRadar", {2}, {"BASE_02_01", "BASE_02_03"}},
                      EnabledBasesCase{"TwoRadarsOneIndex", {2, 2}, {"BASE_02_01", "BASE_02_03", "BASE_02_03"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvelSystemTest, ActiveBaseSetterIgnoresNullAndRaisesForTheSameBaseAgain) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {}, {20, 60}, {285, 345}}});
  Bind();
  int raised = 0;
  // Subscribed after the binding, so only the calls below are counted. The null call leaves the
  // active base alone; the other two each raise the event although that base is already active.
  auto token = system->OnActiveBaseChanged.Subscribe([&](BaseController*) { ++raised; });
  system->SetActiveBaseController(nullptr);
  EXPECT_EQ(system->GetActiveBaseController(), bases["FIRST_BASE"]);
  system->SetActiveBaseController(bases["FIRST_BASE"]);
  system->SetActiveBaseController(bases["FIRST_BASE"]);
  EXPECT_EQ(raised, 2);
}

// ---- areas and the active base -------------------------------------------------------------------

class AreasTest : public CentralFixture {
 protected:
  // Planet_01's content has six areas; bases sit in areas 0, 3 and 4.
  void BindPlanet01() {
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {}, {20, 60}, {285, 345}},
                              {"BASE_01_02", 3, {}, {300, 60}, {500, 345}},
                              {"BASE_01_03", 4, {}, {520, 60}, {700, 345}}});
    Bind();
    // A fatal assertion needs a function returning void. It ends only this helper, not the test
    // that called it.
    ASSERT_TRUE(system->IsPlanetLoaded());
  }
};

TEST_F(AreasTest, UnlocksOfOneFrameApplyInIndexOrderAndTheCameraTakesTheHighest) {
  BindPlanet01();
  std::vector<std::string> enabled;
  auto token = system->OnBaseEnabled.Subscribe([&](BaseController* b, bool isNew) {
    if (isNew) enabled.push_back(b->BaseID);
  });
  // Drops what the binding itself recorded, so that the counts below come from the unlocks alone.
  minimap->Clear();
  minimap->clearedFog.clear();
  // Requested as 4 and then 3 within one frame, on purpose: the results must come out as 3 and
  // then 4.
  areas->UnlockArea(4, true);
  areas->UnlockArea(3, true);
  EXPECT_FALSE(bases["BASE_01_02"]->isUnlocked());  // applied in the next frame
  Step();
  EXPECT_EQ(enabled, (std::vector<std::string>{"BASE_01_02", "BASE_01_03"}));
  ASSERT_EQ(minimap->clearedFog.size(), 2u);
  // The cleared fog reaches 15 units beyond the base's left edge, so it starts at 285.
  EXPECT_FLOAT_EQ(minimap->clearedFog[0].minX, 300 - 15.0f);  // area 3 first
  // The rectangle comes from the content. Its right and top become the camera's minimum and its
  // left and bottom the maximum, so the names do not match the usual order of coordinates.
  const CameraBounds& area4 = *content->GetCameraBounds("Planet_01", 4);
  EXPECT_EQ(areas->LastUnlockedIndex, 4);
  EXPECT_EQ(touchCam->BoundaryMin, glm::vec2(area4.right, area4.top));
  EXPECT_EQ(touchCam->BoundaryMax, glm::vec2(area4.left, area4.bottom));

  // A lower area later: its fog and base are handled, the camera keeps the higher rectangle.
  areas->UnlockArea(1, true);
  Step();
  EXPECT_EQ(areas->LastUnlockedIndex, 4);
  EXPECT_EQ(touchCam->BoundaryMin, glm::vec2(area4.right, area4.top));
  EXPECT_EQ(minimap->clearedFog.size(), 3u);
  // An index past the list changes nothing at all.
  areas->UnlockArea(40, true);
  Step();
  EXPECT_EQ(minimap->clearedFog.size(), 3u);
}

// A save where each base's radar station opens the next area: the start base's station restores
// BASE_01_02; that base must bring back its bought buildings, and its own station, enabled only
// then, must still restore BASE_01_03. Both are open with their buildings as soon as the planet is
// bound, before the first frame, where the offline production counts what every base holds.
TEST_F(AreasTest, ChainedRadarStationsRestoreEveryBaseWithItsBoughtBuildingsAtStartUp) {
  BuildPlanet("Planet_01",
              {{"FIRST_BASE", 0, {{BuildingId::RadarStation1, 1}}, {20, 60}, {285, 345}},
               {"BASE_01_02", 3, {{BuildingId::RadarStation2, 1}, {BuildingId::IronDriller, 2}}, {300, 60}, {500, 345}},
               {"BASE_01_03", 4, {{BuildingId::IronDriller, 1}}, {520, 60}, {700, 345}}});
  system->BindPlanetForTesting(planet, {}, false);  // the definitions follow the planet
  Savegame::Init(std::vector<std::string>{"FIRST_BASE", "BASE_01_02", "BASE_01_03"});
  Savegame::HasLoadedData = true;
  // Writes only a save record, as a loaded save would hold it. Showing the building object is left
  // to the code under test.
  auto buy = [&](const std::string& base, BuildingId id, int index) {
    Savegame::AddBuilding(base, id, BaseController::CreateBuildingModelData(*content->GetBuilding(id), index), false);
  };
  buy("FIRST_BASE", BuildingId::RadarStation1, 0);
  buy("BASE_01_02", BuildingId::RadarStation2, 0);
  // Buys the second of two drillers and leaves the first, so the test can tell a restore by index
  // from one that just shows the first model.
  buy("BASE_01_02", BuildingId::IronDriller, 1);
  buy("BASE_01_03", BuildingId::IronDriller, 0);
  // As in the planet scenes, bought buildings start hidden, so the enabled-base list at load
  // holds only the start base and the areas come back through the stations.
  BaseController* first = bases["FIRST_BASE"];
  BaseController* second = bases["BASE_01_02"];
  BaseController* third = bases["BASE_01_03"];
  // Links the chain: the start base's station opens area 3, where BASE_01_02 sits, and that base's
  // station opens area 4, where BASE_01_03 sits.
  first->RadarStations1[0]->GetComponent<RadarStationController>()->UnlockIndex = 3;
  second->RadarStations2[0]->GetComponent<RadarStationController>()->UnlockIndex = 4;
  for (BaseController* b : {first, second}) {
    for (const auto* list : {&b->RadarStations1, &b->RadarStations2})
      for (const auto& m : *list) m->gameObject()->SetActive(false);
  }
  std::vector<std::pair<std::string, bool>> enabled;
  auto token =
      system->OnBaseEnabled.Subscribe([&](BaseController* b, bool isNew) { enabled.emplace_back(b->BaseID, isNew); });
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  EXPECT_TRUE(system->IsStartupPlanetLoaded());
  // Checked before any further frames are stepped, because the whole chain must be finished when
  // the binding ends. The same checks after four more frames make sure that later updates do not
  // undo it.
  EXPECT_TRUE(second->isUnlocked());
  EXPECT_TRUE(third->isUnlocked());
  EXPECT_TRUE(third->IronDrillers[0]->gameObject()->activeSelf());
  StepFrames(4);

  EXPECT_TRUE(second->isUnlocked());
  EXPECT_TRUE(third->isUnlocked());
  EXPECT_TRUE(second->RadarStations2[0]->gameObject()->activeSelf());
  EXPECT_TRUE(second->IronDrillers[1]->gameObject()->activeSelf());
  EXPECT_FALSE(second->IronDrillers[0]->gameObject()->activeSelf());  // not bought: its slot shows
  EXPECT_TRUE(second->IronDrillers[0]->BuildingSlot->activeSelf());
  EXPECT_TRUE(third->IronDrillers[0]->gameObject()->activeSelf());
  EXPECT_EQ(second->GetBoughtBuildingCount(BuildingId::IronDriller), 1);
  // One driller in each of the two restored bases; the radar stations are not counted as
  // production.
  EXPECT_EQ(system->GetTotalProductionBuildingCount(), 2);
  EXPECT_EQ(areas->LastUnlockedIndex, 4);
  // Restored, not newly unlocked: no announcement as new.
  for (const auto& [id, isNew] : enabled) EXPECT_FALSE(isNew) << id;
  // Asks for at least one announcement instead of exactly one, so a repeated one is accepted here.
  EXPECT_TRUE(std::count(enabled.begin(), enabled.end(), std::make_pair(std::string("BASE_01_03"), false)) > 0);
}

TEST_F(AreasTest, ABoughtRadarStationOpensItsAreaAsNewAndRemovesItsProp) {
  BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::RadarStation1, 1}}, {20, 60}, {285, 345}},
                            {"BASE_01_02", 3, {}, {300, 60}, {500, 345}}});
  BaseController* first = bases["FIRST_BASE"];
  auto* radar = first->RadarStations1[0]->GetComponent<RadarStationController>();
  radar->UnlockIndex = 3;
  // Kept as a Ref so that the last check can ask whether the prop has been destroyed.
  engine::Ref<engine::GameObject> prop = engine::GameObject::Create("RadarProp");
  radar->RemoveOnUnlock = prop;
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  // Lets the start-up settle first. The station is not in the save, so its area must still be
  // closed at this point.
  StepFrames(2);
  ASSERT_FALSE(bases["BASE_01_02"]->isUnlocked());
  std::vector<std::pair<std::string, bool>> enabled;
  auto token =
      system->OnBaseEnabled.Subscribe([&](BaseController* b, bool isNew) { enabled.emplace_back(b->BaseID, isNew); });
  // Enabled as a new building, unlike in the restore test, so the base behind it must be announced
  // as new, and exactly once.
  first->EnableBuilding(BuildingId::RadarStation1, 0, true);
  StepFrames(2);
  EXPECT_TRUE(bases["BASE_01_02"]->isUnlocked());
  EXPECT_EQ(enabled, (std::vector<std::pair<std::string, bool>>{{"BASE_01_02", true}}));
  EXPECT_EQ(areas->LastUnlockedIndex, 3);
  EXPECT_FALSE(prop.alive());
}

TEST_F(AreasTest, TheActiveBaseFollowsTheCameraAndAnEdgeBelongsToNoBase) {
  BindPlanet01();
  // The base must be unlocked before the camera can make it the active one.
  bases["BASE_01_02"]->EnableBase(true);
  StepFrames(2);
  std::vector<std::string> changes;
  auto token = system->OnActiveBaseChanged.Subscribe([&](BaseController* b) { changes.push_back(b->BaseID); });
  touchCam->LockInput();  // the camera is placed by hand below; its own limits would pull it back
  // The corners are compared with the camera's x and z: 400 lies within 300 to 500, and 200 within
  // 60 to 345. The middle value is the height.
  camera_->transform()->SetPosition({400, 60, 200});
  StepFrames(2);
  EXPECT_EQ(system->GetActiveBaseController(), bases["BASE_01_02"]);
  camera_->transform()->SetPosition({300, 60, 200});  // on BASE_01_02's left edge
  // At x = 300 the camera is inside neither base, as FIRST_BASE ends at 285 and an edge does not
  // count as inside. The active base is kept, so the list at the end holds two changes and not
  // three.
  StepFrames(4);
  EXPECT_EQ(system->GetActiveBaseController(), bases["BASE_01_02"]);
  camera_->transform()->SetPosition({100, 60, 200});
  StepFrames(2);
  EXPECT_EQ(system->GetActiveBaseController(), bases["FIRST_BASE"]);
  EXPECT_EQ(changes, (std::vector<std::string>{"BASE_01_02", "FIRST_BASE"}));
}

// Works on a planet where one corner of the map, x below 250 and z above 475, stays closed to the
// camera until BASE_02_04 is enabled.
class ForbiddenCornerTest : public CentralFixture {
 protected:
  void BindPlanet02() {
    BuildPlanet("Planet_02", {{"BASE_02_01", 0, {}, {0, 0}, {100, 100}},
                              {"BASE_02_02", 1, {}, {100, 0}, {200, 100}},
                              {"BASE_02_03", 2, {}, {200, 0}, {300, 100}},
                              {"BASE_02_04", 3, {}, {300, 0}, {400, 100}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
  }
};

TEST_F(ForbiddenCornerTest, TheCornerHoldsUntilItsBaseIsEnabled) {
  BindPlanet02();
  bases["BASE_02_03"]->EnableBase(true);
  StepFrames(2);
  // Gives the camera a rectangle wider than the corner, so that each tightened limit can be told
  // from the original one.
  areas->OrigBounds = CameraBounds{false, TutorialStepId::None, 600, 0, 0, 900, std::nullopt};
  touchCam->LockInput();  // the camera is placed by hand below; its own limits would pull it back
  camera_->transform()->SetPosition({100, 60, 500});  // z above 475
  StepFrames(2);
  // With z at 500 the camera is level with the corner, so its lowest x is raised to 250 to keep it
  // from moving in sideways.
  EXPECT_FLOAT_EQ(touchCam->BoundaryMin.x, 250.0f);
  camera_->transform()->SetPosition({300, 60, 100});
  StepFrames(2);
  // At x = 300 and z = 100 neither condition holds, so the original minimum of 0 must come back.
  EXPECT_FLOAT_EQ(touchCam->BoundaryMin.x, 0.0f);
  camera_->transform()->SetPosition({100, 60, 100});  // x below 250
  StepFrames(2);
  // With x at 100 the camera is below the corner, so its upper limit is cut to 475. The y of the
  // boundary is z in the world.
  EXPECT_FLOAT_EQ(touchCam->BoundaryMax.y, 475.0f);
  bases["BASE_02_04"]->EnableBase(true);
  StepFrames(4);
  EXPECT_FALSE(checker->forbiddenAreaActive);
}

TEST_F(ForbiddenCornerTest, EnablingBase0304MovesThePlanet3Border) {
  BuildPlanet("Planet_03", {{"BASE_03_01", 0, {}, {0, 0}, {100, 100}}, {"BASE_03_04", 3, {}, {300, 0}, {400, 100}}});
  Bind();
  bases["BASE_03_04"]->EnableBase(true);
  StepFrames(2);
  // An optional must hold a value before it is read, so this check is fatal and comes first.
  ASSERT_TRUE(checker->forbiddenArea.has_value());
  EXPECT_FLOAT_EQ(checker->forbiddenArea->borderX, 130.0f);
}

TEST_F(ForbiddenCornerTest, EachPlanetLoadReArmsTheCorner) {
  // A run that started on a planet without a corner used to keep the corner off for good.
  checker->forbiddenAreaActive = false;
  // Spoils the stored border as well as the flag. After the load both must be back, the border at
  // 250, so values left over from an earlier planet cannot carry over.
  checker->DataPerPlanet["Planet_02"].borderX = 1;
  BindPlanet02();
  EXPECT_TRUE(checker->forbiddenAreaActive);
  EXPECT_FLOAT_EQ(checker->DataPerPlanet["Planet_02"].borderX, 250.0f);
}

// ---- totals --------------------------------------------------------------------------------------

TEST_F(KorvelSystemTest, EnergyCountsSolarPanelsOfTheSaveAndDomesAndUseOfUnlockedBases) {
  BuildPlanet("Planet_02",
              {{"BASE_02_01", 0, {{BuildingId::SolarPanels, 2}, {BuildingId::IronDriller, 3}}, {0, 0}, {100, 100}},
               {"BASE_02_02", 1, {{BuildingId::SolarPanels, 2}}, {100, 0}, {200, 100}}});
  // Chosen before the binding, since it decides which kind of building provides this planet's
  // energy.
  planet->EnergyUsage = EnergyUsageType::SolarPanels;
  system->BindPlanetForTesting(planet, {}, false);  // content lookups by planet before the binding
  Savegame::Init(std::vector<std::string>{"BASE_02_01", "BASE_02_02"});
  Savegame::HasLoadedData = true;
  auto buy = [&](const std::string& base, BuildingId id, int index) {
    Savegame::AddBuilding(base, id, BaseController::CreateBuildingModelData(*content->GetBuilding(id), index), true);
  };
  buy("BASE_02_01", BuildingId::IronDriller, 0);
  buy("BASE_02_01", BuildingId::IronDriller, 1);
  // BASE_02_02 is not unlocked. Its panel counts because panels are taken from the save, while its
  // dome must not count.
  buy("BASE_02_02", BuildingId::SolarPanels, 0);  // a locked base's panel still provides
  Bind();
  ASSERT_TRUE(system->IsPlanetLoaded());
  // The amounts are read from the content, so the test keeps working when the game's balance is
  // changed.
  const int solar = content->GetBuilding(BuildingId::SolarPanels)->EnergyProvision;
  const int dome = content->GetBuilding(BuildingId::Dome)->EnergyProvision;
  const int driller = content->GetBuilding(BuildingId::IronDriller)->EnergyUsage;
  // One bought panel, the dome of the one unlocked base, and two bought drillers out of three.
  EXPECT_EQ(system->GetAvailableEnergy(), solar + dome - 2 * driller);
  // Buying changes the total (the cache follows the bought event).
  buy("BASE_02_01", BuildingId::IronDriller, 2);
  // The save record alone is not enough: enabling the building as new raises the bought event that
  // refreshes the cached total. The third driller then lowers it by one more usage.
  bases["BASE_02_01"]->EnableBuilding(BuildingId::IronDriller, 2, true);
  EXPECT_EQ(system->GetAvailableEnergy(), solar + dome - 3 * driller);
  // The three drillers count as production; the solar panel does not.
  EXPECT_EQ(system->GetTotalProductionBuildingCount(), 3);
}

TEST_F(KorvelSystemTest, ANuclearPlanetWithoutPlantsHasOnlyItsDomes) {
  BuildPlanet("Planet_03", {{"BASE_03_01", 0, {}, {0, 0}, {100, 100}}});
  planet->EnergyUsage = EnergyUsageType::Nuclear;
  Bind();
  // Neither a plant nor a consumer exists, so the total is exactly what one dome provides.
  EXPECT_EQ(system->GetAvailableEnergy(), content->GetBuilding(BuildingId::Dome)->EnergyProvision);
}

TEST(IsStorageFullTest, OnlyCountsProducedResourcesWithAStorage) {
  using Storage = engine::OrderedMap<ResourceType, int32_t>;
  // The storage size per resource, the amounts produced so far, and whether that counts as full.
  struct Case {
    const char* name;
    Storage storage;
    ResourceAmounts production;
    bool full;
  };
  // Oil and ammonia do not make the storage full, even with 5 oil against a size of 1. For iron
  // ore the size itself is already full, so 10 of 10 is and 9 of 10 is not. A produced resource
  // without a storage entry also counts as full, as if its size were zero.
  const Case cases[] = {
      {"OnlyOilAndAmmonia", {{ResourceType::Oil, 1}}, {{ResourceType::Oil, 5}, {ResourceType::Ammonia, 5}}, false},
      {"AtItsSize", {{ResourceType::IronOre, 10}}, {{ResourceType::IronOre, 10}}, true},
      {"BelowItsSize", {{ResourceType::IronOre, 10}}, {{ResourceType::IronOre, 9}}, false},
      {"NoStorageEntry", {}, {{ResourceType::IronOre, 3}}, true},
      {"NothingProduced", {}, {}, false},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since all cases share one check.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KorvelSystem::IsStorageFull(c.storage, c.production), c.full);
  }
}

}  // namespace
}  // namespace korvel
