// The planet selection on the generated scenes: what it offers after planet 1 by the recorded
// stays, and a press on a planet's button that shows that planet's loading picture and loads it,
// keeping the gems and the artifacts. Skipped while the generated scenes are not in the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/testing/central_fixture.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/ui_systems.h"
#include "engine/world/screen.h"
#include "engine/world/world_systems.h"
#include "tests/engine/ui/press_widget.h"
#include "ui/popup_manager.h"

namespace korvel {
namespace {

// Plays the planet selection on loaded planet scenes, with a fake platform answering the backend
// calls. Each test first calls LoadReadyToLaunch, which loads planet 1 and then reads the prepared
// save into the shared Savegame::Data, and skips if that returns false. Open comes next, since it
// needs the popup manager found there. The tests change the shared save before opening the popup
// and read the result from the popup, the wallet and the save. That state belongs to the process,
// so it is reset around each test.
class PlanetSelectionTest : public engine::testing::RuntimeFixture {
 protected:
  PlanetSelectionTest() : scoped_(platform_.services()) {
    engine::Screen::SetSize(1280, 720);
    engine::WorldSystems::Install(runtime());
    engine::UiSystems::Install(runtime());
  }
  void SetUp() override {
    texts_ = testing::PackedContentTexts();
    testing::ResetForFreshStart([this] { return clock().Now(); }, &texts_);
    platform_.http.QueueReply(200, testing::ReplyForRegistration());
    platform_.http.SetResponder([](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
      // Returning nothing hands the request on to the reply queued above, so registration gets its
      // own answer while every other call gets the saved time stamp.
      if (r.url.find("/register") != std::string::npos) return std::nullopt;  // the queued reply
      return engine::FakeHttpClient::Finished(200, R"({"savedTS":"2026-12-26T06:00:00Z"})");
    });
    // The fake client hands out its answers when it is pumped, here once a frame before the
    // update. The subscription is kept in a member so that the hook lasts as long as the test.
    pump_ = runtime().AddFrameHook(engine::FramePhase::PreUpdate, [this] { platform_.http.Pump(); });
  }
  void TearDown() override { testing::ResetProcessState(); }

  // Planet 1 loaded with the prepared save from just before its launch.
  bool LoadReadyToLaunch() {
    const std::string prepared = std::string(KORVEL_SOURCE_DIR) + "/data/cheatsaves/ready_to_launch.json";
    // Returns false before anything is loaded, so the caller can skip without leaving a
    // half-loaded scene behind.
    if (!std::filesystem::exists(engine::SceneManager::ScenesRoot() + "/PlanetScenes/Planet_02.json") ||
        !std::filesystem::exists(prepared)) {
      return false;
    }
    EXPECT_TRUE(engine::SceneManager::LoadScene("Scenes/Planet").IsValid());
    system = KorvelSystem::Instance();
    if (system == nullptr) return false;
    system->LoadPlanet("PlanetScenes/Planet_01", false);
    // Waits for at most 120 frames and stops as soon as the planet is there, so a load that never
    // ends fails the check below instead of hanging the test.
    for (int i = 0; i < 120 && !system->IsPlanetLoaded(); ++i) Step();
    EXPECT_TRUE(system->IsPlanetLoaded());
    std::ifstream in(prepared);
    std::stringstream text;
    text << in.rdbuf();
    // Read after planet 1 has loaded, so the scene comes up from the fresh start and the prepared
    // records replace the save's data afterwards.
    EXPECT_TRUE(Savegame::Parse(text.str(), Savegame::Data));
    popups = dynamic_cast<PopupManager*>(system->Popups.component());
    EXPECT_NE(popups, nullptr);
    return popups != nullptr;
  }

  void Open() {
    popups->FadeInPlanetSelection();
    // 60 frames make up the second of the fade, and 10 more leave some room.
    for (int i = 0; i < 70; ++i) Step();  // the one-second fade-in
    ASSERT_EQ(popups->GetCurrentPopup(), PopupType::PlanetSelection);
  }

  // The order of these members matters: scoped_ is built from platform_, so platform_ must be
  // declared first. Destruction runs the other way, so the frame hook in pump_ goes before the
  // client it pumps.
  engine::FakePlatform platform_;
  engine::ScopedPlatform scoped_;
  ContentManager::ContentTexts texts_;
  engine::Subscription pump_;
  KorvelSystem* system = nullptr;
  PopupManager* popups = nullptr;
};

TEST_F(PlanetSelectionTest, AfterPlanetOneTheThirdPlanetIsOfferedOnlyOnceTheSecondWasPlayed) {
  if (!LoadReadyToLaunch()) GTEST_SKIP() << "generated scenes or prepared saves not present";
  using Choices = std::vector<std::string>;
  const struct {
    std::vector<double> secondPlanetStays;  // the save's play durations under index 1
    Choices choices;
    const char* secondLabel;
  } kCases[] = {
      {{}, Choices{"Planet_01", "Planet_02"}, "Play!"},
      {{0.0}, Choices{"Planet_01", "Planet_02"}, "Play!"},  // a stay of 0 seconds was no stay
      {{3600.0}, Choices{"Planet_01", "Planet_02", "Planet_03"}, "Play Again"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.secondPlanetStays.size());
    // A new, empty map for each case, so that a stay recorded by one case cannot unlock planet 3
    // in the next. Planets count from 0 here, which makes index 1 the second planet.
    Savegame::Data.PlayDurations = engine::OrderedMap<int, std::vector<double>>{};
    if (!c.secondPlanetStays.empty()) (*Savegame::Data.PlayDurations)[1] = c.secondPlanetStays;
    Open();
    PlanetSelectionPopupController* selection = popups->PlanetSelectionPopup.get();
    EXPECT_EQ(selection->Choices(), c.choices);
    EXPECT_EQ(selection->Planet02ButtonText->text(), c.secondLabel);
    // The note that planet 3 is locked must show exactly when two planets are offered, and hide
    // when there are three.
    EXPECT_EQ(selection->Planet3NotUnlocked->activeSelf(), c.choices.size() == 2);
    EXPECT_EQ(selection->Headline->text(), "Select Planet");
    // rfind with position 0 can match only at the start, so this checks the beginning of the text
    // and leaves the time after it open.
    EXPECT_EQ(selection->TotalTimeText->text().rfind("Time spent on this planet: ", 0), 0u);
    popups->CloseAll(false);
  }
}

TEST_F(PlanetSelectionTest, APressOnAPlanetShowsItsPictureAndLoadsItKeepingGemsAndArtifacts) {
  if (!LoadReadyToLaunch()) GTEST_SKIP() << "generated scenes or prepared saves not present";
  auto& data = Savegame::Data;
  if (!data.Artifacts) data.Artifacts.emplace();
  // Adds an artifact that can be recognised later. The gems and the artifact count are read after
  // these additions, so both serve as the amounts the planet change must keep.
  data.Artifacts->push_back(std::make_shared<savegame_records::InventoryArtifact>(
      savegame_records::InventoryArtifact{ArtifactId::IronMelterEfficiency, ArtifactRarity::Special, false}));
  KorvelSystem::CurrentWallet()->ChangeResources(ResourceType::Premium, 123);
  const int64_t gems = KorvelSystem::CurrentWallet()->GetResource(ResourceType::Premium);
  const size_t artifacts = data.Artifacts->size();
  Open();
  PlanetSelectionPopupController* selection = popups->PlanetSelectionPopup.get();
  engine::testing::PressWidget(runtime(), selection->transform()->Find("PlayPlanet_02")->gameObject());
  Step();
  EXPECT_TRUE(selection->Choices().empty()) << "no planet can be chosen twice";
  // The loading view stays while the old planet goes and shows the planet being loaded.
  bool sawLoading = false;
  // Both conditions are needed, since the old planet may still count as loaded in the first frames
  // after the press. 300 frames are the limit.
  for (int i = 0; i < 300 && !(system->IsPlanetLoaded() && system->GetCurrentPlanetID() == "Planet_02"); ++i) {
    Step();
    // The picture and texts are checked once, in the first frame that shows the loading view;
    // sawLoading then proves that there was such a frame.
    if (sawLoading || !selection->LoadingPlanet->gameObject()->activeInHierarchy()) continue;
    sawLoading = true;
    EXPECT_EQ(selection->LoadingPlanet->spritePath(), "MapBackgroundImages/Planet_02");
    EXPECT_EQ(selection->LoadingPlanetText->text(), "Cauthea Moon #3");
    EXPECT_EQ(selection->Headline->text(), "Loading Planet...");
  }
  EXPECT_TRUE(sawLoading);
  ASSERT_TRUE(system->IsPlanetLoaded());
  ASSERT_EQ(system->GetCurrentPlanetID(), "Planet_02");
  EXPECT_EQ(popups->GetCurrentPopup(), PopupType::None);
  EXPECT_EQ(KorvelSystem::CurrentWallet()->GetResource(ResourceType::Premium), gems);
  ASSERT_TRUE(Savegame::Data.Artifacts);
  EXPECT_GE(Savegame::Data.Artifacts->size(), artifacts) << "the inventory is kept (equipped ones join it)";
  // Looks for the added artifact by id and rarity, not by pointer, so a record that was rebuilt
  // during the load is found too. Empty entries are passed over.
  EXPECT_TRUE(std::any_of(Savegame::Data.Artifacts->begin(), Savegame::Data.Artifacts->end(), [](const auto& a) {
    return a && a->ID == ArtifactId::IronMelterEfficiency && a->Rarity == ArtifactRarity::Special;
  }));
}

}  // namespace
}  // namespace korvel
