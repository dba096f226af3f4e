// Every generated planet scene loads through the main scene: every base binds and the start base
// is the active one. Skipped while the generated scenes are not in the data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/testing/central_fixture.h"
#include "engine/core/scene_manager.h"

namespace korvel {
namespace {

// Runs its test once per planet name. Members are built in the order they are declared, so
// platform_ must stay ahead of scoped_, which takes its services. They are destroyed in reverse,
// so the frame hook in pump_ goes before the platform that the hook uses.
class PlanetScenesTest : public engine::testing::RuntimeFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  PlanetScenesTest() : scoped_(platform_.services()) {}
  void SetUp() override {
    texts_ = testing::PackedContentTexts();
    // The content texts are passed by address, so they live in a member that lasts through the
    // whole test and must be filled before this call.
    testing::ResetForFreshStart([this] { return clock().Now(); }, &texts_);
    platform_.http.QueueReply(200, testing::ReplyForRegistration());
    // Queued replies are handed out by Pump, which runs at the start of a frame. A request
    // therefore finishes while the test steps frames, not at the moment it is sent.
    pump_ = runtime().AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });
  }
  void TearDown() override { testing::ResetProcessState(); }
  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  ContentManager::ContentTexts texts_;
  engine::Subscription pump_;
};

TEST_P(PlanetScenesTest, EveryBaseBindsAndTheStartBaseIsActive) {
  const std::string scenes = engine::SceneManager::ScenesRoot();
  // The main scene and the planet's own scene are both needed; with either missing, the skip
  // leaves the test before anything is loaded.
  if (!std::filesystem::exists(scenes + "/Scenes/Planet.json") ||
      !std::filesystem::exists(scenes + "/PlanetScenes/" + GetParam() + ".json")) {
    GTEST_SKIP() << "generated scenes not present";
  }
  ASSERT_TRUE(engine::SceneManager::LoadScene("Scenes/Planet").IsValid());
  KorvelSystem* system = KorvelSystem::Instance();
  ASSERT_NE(system, nullptr);
  system->LoadPlanet(std::string("PlanetScenes/") + GetParam(), false);
  // Loading spreads over frames. The limit of 120 turns a load that does not finish into a failed
  // assertion instead of an endless loop.
  for (int i = 0; i < 120 && !system->IsPlanetLoaded(); ++i) Step();
  ASSERT_TRUE(system->IsPlanetLoaded());
  PlanetSceneSystem* planet = system->GetCurrentPlanet();
  ASSERT_NE(planet, nullptr);
  EXPECT_EQ(planet->PlanetID, GetParam());
  EXPECT_EQ(system->GetActiveBaseController(), planet->StartBase.get());
  ASSERT_FALSE(system->GetAllBases().empty());
  EXPECT_EQ(system->GetAllBases().size(), planet->Bases.size());
  EXPECT_TRUE(planet->StartBase->isUnlocked());
  for (BaseController* base : system->GetAllBases()) {
    SCOPED_TRACE(base->BaseID);
    ASSERT_NE(base->GetDomeModel(), nullptr);
    EXPECT_NE(base->GetDomeModel()->Data(), nullptr);
    ASSERT_NE(base->Storage.get(), nullptr);
    if (!base->isUnlocked()) continue;  // a locked base binds its dome only (above)
    for (const auto& [id, list] : base->Buildings()) {
      // The records are keyed by the building's position in the base's list, so index k finds both
      // the object and its record.
      const BuildingRecords records = Savegame::GetBuildingModelsForBase(base->BaseID, id);
      for (size_t k = 0; k < list.size(); ++k) {
        engine::GameObject* go = list[k].get();
        ASSERT_NE(go, nullptr);
        BuildingModel* model = go->GetComponent<BuildingModel>();
        ASSERT_NE(model, nullptr) << go->name();
        EXPECT_EQ(model->ID, id) << go->name();
        EXPECT_EQ(model->BaseID, base->BaseID) << go->name();
        // The pointers are compared, not the contents: a bought building must work on the
        // savegame's own record, since changes made to a copy would not be saved.
        if (records.find(static_cast<int>(k)) != records.end()) {
          EXPECT_EQ(model->Data(), records.at(static_cast<int>(k)).get()) << go->name();  // bought: bound
        } else {
          EXPECT_FALSE(go->activeSelf()) << go->name();  // not bought: hidden, its slot shows
        }
      }
    }
  }
  EXPECT_TRUE(Savegame::Data.HasGotStartResources);
}

// The planet name becomes the suffix of the test name. GoogleTest accepts letters, digits and
// underscores there, so a scene name with other characters would need converting.
INSTANTIATE_TEST_SUITE_P(Planets, PlanetScenesTest, ::testing::Values("Planet_01", "Planet_02", "Planet_03"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace korvel
