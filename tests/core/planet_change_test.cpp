// The planet change on the generated scenes: from the prepared save "ready_to_launch" on Planet_01
// to Planet_02. The new save keeps exactly what carries over (compared with the old save) and
// resets the rest (compared with a fresh save of the new planet's bases). Skipped while the
// generated scenes are not in the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/testing/central_fixture.h"
#include "engine/core/scene_manager.h"

namespace korvel {
namespace {

class PlanetChangeTest : public engine::testing::RuntimeFixture {
 protected:
  PlanetChangeTest() : scoped_(platform_.services()) {}
  void SetUp() override {
    texts_ = testing::PackedContentTexts();
    testing::ResetForFreshStart([this] { return clock().Now(); }, &texts_);
    platform_.http.QueueReply(200, testing::ReplyForRegistration());
    platform_.http.SetResponder([](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
      if (r.url.find("/register") != std::string::npos) return std::nullopt;  // the queued reply
      return engine::FakeHttpClient::Finished(200, R"({"savedTS":"2026-12-26T06:00:00Z"})");
    });
    pump_ = runtime().AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });
  }
  void TearDown() override { testing::ResetProcessState(); }
  static engine::Json SaveJson() { return *engine::ParseJson(Savegame::GetSerializedData(false)); }

  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  ContentManager::ContentTexts texts_;
  engine::Subscription pump_;
};

TEST_F(PlanetChangeTest, TheNewPlanetsSaveKeepsExactlyWhatCarriesOver) {
  const std::string scenes = engine::SceneManager::ScenesRoot();
  const std::string prepared = std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/ready_to_launch.json";
  if (!std::filesystem::exists(scenes + "/PlanetScenes/Planet_02.json") || !std::filesystem::exists(prepared)) {
    GTEST_SKIP() << "generated scenes or prepared saves not present";
  }
  ASSERT_TRUE(engine::SceneManager::LoadScene("Scenes/Planet").IsValid());
  KorvelSystem* system = KorvelSystem::Instance();
  ASSERT_NE(system, nullptr);
  system->LoadPlanet("PlanetScenes/Planet_01", false);
  for (int i = 0; i < 120 && !system->IsPlanetLoaded(); ++i) Step();
  ASSERT_TRUE(system->IsPlanetLoaded());

  // The planet-1 save just before its spacecraft leaves, with an artifact in the inventory, one
  // in a dome and an earlier stay on Planet_03.
  std::ifstream in(prepared);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(Savegame::Parse(text.str(), Savegame::Data));
  auto& data = Savegame::Data;
  if (!data.Artifacts) data.Artifacts.emplace();
  data.Artifacts->push_back(std::make_shared<savegame_records::InventoryArtifact>(
      savegame_records::InventoryArtifact{ArtifactId::IronMelterEfficiency, ArtifactRarity::Special, false}));
  auto& town = data.Bases->at("FIRST_BASE");
  ASSERT_TRUE(town->BoughtBuildings.contains(BuildingId::Dome));
  auto& dome = town->BoughtBuildings.at(BuildingId::Dome).begin()->second;
  if (!dome->Dome) dome->Dome = std::make_shared<DomeData>();
  dome->Dome->Equipped.insert_or_assign(ArtifactId::IronDrillerEfficiency, ArtifactRarity::Epic);
  data.PlayDurations = engine::OrderedMap<int, std::vector<double>>{};
  (*data.PlayDurations)[2] = {77.0};
  data.PlanetStarted = NetworkManager::GetNow() - engine::TimeSpan::FromSeconds(1000);
  data.Quality->FXVolume = 0.25f;
  const engine::Json old = SaveJson();
  int inventoryEvents = 0;
  auto inventory = Savegame::OnArtifactInventoryChanged.Subscribe([&] { ++inventoryEvents; });

  int unloaded = 0;
  auto token = system->OnPlanetUnloaded.Subscribe([&] { ++unloaded; });
  system->LoadFromPopup("Planet_02");
  system->LoadFromPopup("Planet_02");  // Play pressed again while the change runs
  EXPECT_TRUE(system->IsChangingPlanet());
  EXPECT_FALSE(system->IsPlanetLoaded());
  for (int i = 0; i < 300 && !(system->IsPlanetLoaded() && system->GetCurrentPlanetID() == "Planet_02"); ++i) Step();
  ASSERT_TRUE(system->IsPlanetLoaded());
  ASSERT_EQ(system->GetCurrentPlanetID(), "Planet_02");
  EXPECT_EQ(unloaded, 1);
  EXPECT_FALSE(system->IsChangingPlanet());
  EXPECT_EQ(platform_.gameServices.unlocked, std::vector<std::string>{"finish_p1"});

  const engine::Json now = SaveJson();
  // Kept as they were.
  for (const char* key : {"FirstInstallVersion", "Created", "SolvedTutorialSteps", "Quality", "Shop"}) {
    EXPECT_EQ(now.value(key, engine::Json()), old.value(key, engine::Json())) << key;
  }
  EXPECT_EQ(now["PlanetScene"], "Planet_02");
  // The inventory plus the dome's artifact, seen, without an inventory event for it.
  engine::Json artifacts = old["Artifacts"];
  artifacts.push_back({{"ID", "IronDrillerEfficiency"}, {"Rarity", "Epic"}, {"Seen", true}});
  EXPECT_EQ(now["Artifacts"], artifacts);
  EXPECT_EQ(inventoryEvents, 0);
  // One more stay, under Planet_01's index, of the time since that planet started.
  ASSERT_TRUE(Savegame::Data.PlayDurations);
  EXPECT_EQ(Savegame::Data.PlayDurations->at(2), std::vector<double>{77.0});
  ASSERT_EQ(Savegame::Data.PlayDurations->at(0).size(), 1u);
  EXPECT_NEAR(Savegame::Data.PlayDurations->at(0)[0], 1000.0, 10.0);
  // Gems kept; iron ore 20 unless the new planet starts with its own amount.
  EXPECT_EQ(now["Wallet"]["Resources"]["Premium"], old["Wallet"]["Resources"]["Premium"]);
  int64_t ironOre = 20;
  const PlanetSceneSystem* planet = system->GetCurrentPlanet();
  for (size_t i = 0; i < planet->InitResources.size() && i < planet->InitResourceValues.size(); ++i) {
    if (planet->InitResources[i] == ResourceType::IronOre) ironOre = planet->InitResourceValues[i];
  }
  EXPECT_EQ(now["Wallet"]["Resources"]["IronOre"], ironOre);
  EXPECT_TRUE(Savegame::Data.HasGotStartResources);

  // Everything else as a fresh save of the new planet's bases has it.
  std::vector<std::string> baseIds;
  for (BaseController* b : system->GetAllBases()) baseIds.push_back(b->BaseID);
  Savegame::SavegameData keep;
  ASSERT_TRUE(Savegame::Parse(Savegame::GetSerializedData(false), keep));
  Savegame::Init(baseIds);
  const engine::Json fresh = SaveJson();
  Savegame::Data = keep;
  for (const char* key :
       {"BuildingUpgrades", "BuildingsBoughtWithGems", "ClaimedQuests", "QuestCounter", "Progress", "DroneRewardQueue",
        "Researches", "CustomEvents", "FinishedTutorials", "BoughtOfflineStorage", "TutorialFinished"}) {
    // The repair after the load adds the empty lists a fresh save leaves out.
    auto plain = [](const engine::Json& j) { return j.is_null() || j.empty() ? engine::Json() : j; };
    EXPECT_EQ(plain(now.value(key, engine::Json())), plain(fresh.value(key, engine::Json()))) << key;
  }
  // Bases: the new planet's, holding no more than what the planet gives at its start.
  ASSERT_TRUE(now["Bases"].is_object());
  for (const auto& [id, record] : now["Bases"].items()) {
    EXPECT_NE(std::find(baseIds.begin(), baseIds.end(), id), baseIds.end()) << id;
    for (const auto& [building, records] : record["BoughtBuildings"].items()) {
      for (const auto& [index, r] : records.items()) {
        EXPECT_FALSE(r.contains("Dome") && !r["Dome"]["Equipped"].empty()) << id << " " << building;
      }
    }
  }
}

}  // namespace
}  // namespace korvel
