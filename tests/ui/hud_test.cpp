// The HUD: visibility around planet loads and the launch countdown, badges following the save,
// the resource line following the wallet, the ad-boost time text and its subscriptions' lifetime.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/game_services_manager.h"
#include "tests/ui/interface_fixture.h"

namespace korvel {
namespace {

// Drives the real HUD built by the interface fixture and reads back active flags, texts, colours
// and played sounds. Each test loads a one-base planet, changes the state the HUD draws from (save
// data, login reply or wallet), then triggers the refresh through a check method or an event and
// compares the result. Save data is static and edited in place, so the trigger has to come after
// the edit. The helpers here serve the plain tests and also the parameterised account-badge tests,
// which derive from this class.
class HudTest : public testing::InterfaceFixture {
 protected:
  // Reads the object's own flag, not its parents', and gives false for an empty reference, so a
  // positive check also proves that the reference was set.
  bool Shown(const engine::Ref<engine::GameObject>& o) const { return o && o->activeSelf(); }
  // Makes a new object on each call and leaves Seen at its default, which the dome badge counts as
  // unseen.
  static std::shared_ptr<Savegame::InventoryArtifact> Artifact(ArtifactId id, ArtifactRarity r) {
    auto a = std::make_shared<Savegame::InventoryArtifact>();
    a->ID = id;
    a->Rarity = r;
    return a;
  }
  // The count runs over the whole one-shot history of the HUD's audio source, so tests take a
  // value beforehand and compare the difference.
  int NotificationCount() const {
    const auto clips = PlayedClips();
    return static_cast<int>(std::count(clips.begin(), clips.end(), "Notification"));
  }
};

TEST_F(HudTest, HiddenUntilThePlanetLoadsAndDuringTheCountdown) {
  EXPECT_FALSE(Shown(realHud->MainButtons));
  EXPECT_FALSE(realHud->TopHUDResouceLineRef->gameObject()->activeSelf());
  LoadPlanet01();
  EXPECT_TRUE(Shown(realHud->MainButtons));
  EXPECT_TRUE(Shown(realHud->NotificationButtons));
  EXPECT_TRUE(realHud->TopHUDResouceLineRef->gameObject()->activeSelf());
  EXPECT_EQ(realHud->Energy->text(), std::to_string(system->GetAvailableEnergy()));

  realHud->ShowLaunchCountdown(5);
  EXPECT_TRUE(realHud->IsRocketLaunchInProgress());
  EXPECT_FALSE(Shown(realHud->MainButtons));
  EXPECT_FALSE(Shown(realHud->EnergyGO));
  Step();
  EXPECT_EQ(realHud->SpacecraftCountdown->text(), "T + 00:00:05");
  std::vector<engine::Color> colours;
  // 360 steps outlast the five-second countdown, so the loop also covers the flashing that follows
  // it.
  for (int i = 0; i < 60 * 6; ++i) {
    Step();
    const engine::Color c = realHud->SpacecraftCountdown->color();
    // A colour is stored only while the liftoff text shows and only when it differs from the last
    // one stored. A colour held for many frames therefore counts once, and the seven expected
    // entries mean six changes, starting and ending on pink.
    if (realHud->SpacecraftCountdown->text() == "LIFTOFF!" && (colours.empty() || colours.back() != c)) {
      colours.push_back(c);
    }
  }
  EXPECT_EQ(colours, (std::vector<engine::Color>{colors->GemPink, colors->UIGold, colors->GemPink, colors->UIGold,
                                                 colors->GemPink, colors->UIGold, colors->GemPink}));
  // Reaching liftoff does not end the launch state; it lasts until the explicit hide call.
  EXPECT_TRUE(realHud->IsRocketLaunchInProgress()) << "until HideLaunchCountdown";
  realHud->HideLaunchCountdown();
  EXPECT_FALSE(realHud->IsRocketLaunchInProgress());
}

TEST_F(HudTest, CountdownShowsFiveSecondsFirstAndZeroLast) {
  LoadPlanet01();
  realHud->ShowLaunchCountdown(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 60 * 5 + 5; ++i) {
    Step();
    const std::string t = realHud->SpacecraftCountdown->text();
    // Keeps each text once per change and leaves out the liftoff text, so the last entry is the
    // final countdown value, which must be zero and not one.
    if (t != "LIFTOFF!" && (texts.empty() || texts.back() != t)) texts.push_back(t);
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "T + 00:00:05");
  EXPECT_EQ(texts.back(), "T + 00:00:00");
}

TEST_F(HudTest, DroneRewardButtonCountsTheQueueAndSoundsWhenItAppears) {
  LoadPlanet01();
  const int before = NotificationCount();
  Savegame::Data.DroneRewardQueue = std::vector<Savegame::DroneReward>(2);
  // Only the first of the two rewards holds iron, so finding 3 iron in the popup proves that it
  // took the front of the queue.
  Savegame::Data.DroneRewardQueue->at(0).res.insert_or_assign(ResourceType::IronOre, 3);
  realHud->CheckOnDroneRewardBadge();
  // The second call finds the button already visible and must stay silent, which is why the count
  // rises by one and not two.
  realHud->CheckOnDroneRewardBadge();
  EXPECT_TRUE(Shown(realHud->DroneRewardButton));
  EXPECT_EQ(realHud->DroneRewardCounter->text(), "2");
  EXPECT_EQ(NotificationCount(), before + 1) << "only when it becomes visible";
  realHud->OnDroneRewardsButton();
  EXPECT_EQ(realPopups->GetCurrentPopup(), PopupType::DroneRewards);
  EXPECT_EQ(realPopups->DroneRewardsPopup->gains.at(ResourceType::IronOre), 3) << "the older reward";
  EXPECT_EQ(realHud->DroneRewardCounter->text(), "2") << "until a reward is collected";
  Savegame::Data.DroneRewardQueue->clear();
  realHud->CheckOnDroneRewardBadge();
  EXPECT_FALSE(Shown(realHud->DroneRewardButton));

  realHud->ShowWatchVideoForGemsButton();
  realHud->ShowWatchVideoForGemsButton();
  // One sound from the drone button plus two from the video button make three; opening the drone
  // popup and hiding its button added none.
  EXPECT_EQ(NotificationCount(), before + 3) << "the video button sounds on every show";
}

TEST_F(HudTest, ServerMessageButtonAndBadge) {
  LoadPlanet01();
  LoginDTO* login = NetworkManager::Instance()->GetLoginResponse();
  ASSERT_NE(login, nullptr);
  // The button needs one message and the badge needs two, so a single message shows the button
  // without a count.
  const struct {
    int messages;
    bool button, badge;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    engine::OrderedMap<std::string, ServerMessage> map;
    for (int i = 0; i < c.messages; ++i) map.insert_or_assign("m" + std::to_string(i), ServerMessage{});
    // Writes into the reply that the manager hands out by pointer, so the check that follows reads
    // this map.
    login->user->serverMessages = map;
    realHud->CheckServerMessageButton();
    EXPECT_EQ(Shown(realHud->ServerMessageButton), c.button) << c.messages;
    EXPECT_EQ(Shown(realHud->ServerMessageBadge), c.badge) << c.messages;
    if (c.badge) {
      EXPECT_EQ(realHud->ServerMessageBadgeText->text(), "2");
    }
  }
}

struct BadgeCase {
  const char* gpid;
  bool shown;
};

class GameServicesBadgeTest : public HudTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(GameServicesBadgeTest, ShowsForAnUnlinkedAccountUntilASignInSucceeds) {
  auto* services = engine::GameObject::Create("GameServices")->AddComponent<GameServicesManager>();
  LoadPlanet01();
  // The reply as the wait reads it a frame after the first planet load.
  LoginDTO* login = NetworkManager::Instance()->GetLoginResponse();
  ASSERT_NE(login, nullptr);
  // Set after the load but before the frames are stepped, because the badge decision is taken in
  // those frames.
  login->user->GPID = GetParam().gpid;
  StepFrames(3);
  EXPECT_EQ(Shown(realHud->GPConnectSettingsButtonBadge), GetParam().shown);
  // The player is put in place before the event is raised, so it is already there when the sign-in
  // is handled. For the linked account the badge is hidden before this and must stay hidden.
  platform_.gameServices.player = engine::GameServicesPlayer{"gp-8", "Player"};
  platform_.gameServices.OnSignInSucceeded.Raise();
  StepFrames(2);
  ASSERT_NE(services->GetLocalPlayer(), std::nullopt);
  EXPECT_FALSE(Shown(realHud->GPConnectSettingsButtonBadge)) << "a signed-in player hides it";
}

INSTANTIATE_TEST_SUITE_P(Accounts, GameServicesBadgeTest,
                         ::testing::Values(BadgeCase{"-", true}, BadgeCase{"", true}, BadgeCase{"gp-7", false}),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, and each name must be unique and not empty, so the
                           // raw ids cannot be used. Another linked id would need a name of its
                           // own here.
                           const std::string id = info.param.gpid;
                           return id == "-"    ? std::string("Dash")
                                  : id.empty() ? std::string("Empty")
                                               : std::string("Linked");
                         });

TEST_F(HudTest, PlanetButtonFollowsThePlanetsLeft) {
  LoadPlanet01();
  // The number of entries alone does not decide: one entry with key 1 shows the button, one entry
  // with key 0 does not, and two entries hide it.
  const struct {
    std::vector<int> left;
    bool shown;
  } cases[] = {{{}, false}, {{1}, true}, {{1, 2}, false}, {{0}, false}};
  for (const auto& c : cases) {
    engine::OrderedMap<int, std::vector<double>> durations;
    for (int i : c.left) durations.insert_or_assign(i, std::vector<double>{60.0});
    Savegame::Data.PlayDurations = durations;
    realHud->CheckPlanetButton();
    EXPECT_EQ(Shown(realHud->PlanetButton), c.shown);
  }
}

TEST_F(HudTest, DomeBadgesCountUnseenAndOfferFusing) {
  LoadPlanet01();
  // The unseen count is 3 in every case, and only the fuse badge varies: three of the highest
  // listed rarity cannot be fused, nor can three for a building that is not on this planet.
  const struct {
    const char* name;
    ArtifactId id;
    ArtifactRarity rarity;
    bool fuse;
  } cases[] = {
      {"three common", ArtifactId::IronDrillerEfficiency, ArtifactRarity::Common, true},
      {"three legendary", ArtifactId::IronDrillerEfficiency, ArtifactRarity::Legendary, false},
      {"building of another planet", ArtifactId::FermentationTankValue, ArtifactRarity::Common, false},
  };
  for (const auto& c : cases) {
    // A reference into the save, so the clear and the pushes change the live inventory; the HUD
    // learns of it from the event raised below.
    auto& inventory = Savegame::GetArtifactInventory();
    inventory.clear();
    for (int i = 0; i < 3; ++i) inventory.push_back(Artifact(c.id, c.rarity));
    Savegame::OnArtifactInventoryChanged.Raise();
    EXPECT_TRUE(Shown(realHud->DomeBadge)) << c.name;
    EXPECT_EQ(realHud->DomeBadgeAmountText->text(), "3") << c.name;
    EXPECT_EQ(Shown(realHud->DomeFuseBadge), c.fuse) << c.name;
  }
  // The artifacts stay in the inventory, so the badge must follow the Seen flags and not the size
  // of the list.
  for (auto& a : Savegame::GetArtifactInventory()) a->Seen = true;
  Savegame::OnArtifactInventoryChanged.Raise();
  EXPECT_FALSE(Shown(realHud->DomeBadge));
}

TEST_F(HudTest, AdBoostTimeKeepsItsHours) {
  LoadPlanet01();
  // 5400 s gives 01:30:00, 3545 s drops the hour part and gives 59:05, and 93600 s is one day and
  // two hours.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{90 * 60, "01:30:00"}, {59 * 60 + 5, "59:05"}, {26 * 3600, "01d 02:00:00"}};
  for (const auto& c : cases) {
    Savegame::Data.AdBoostActive = NetworkManager::GetNow().AddSeconds(c.seconds);
    realHud->UpdateAdBoostIndicator();
    EXPECT_EQ(realHud->AdBoostIndicator->text(), c.text);
    EXPECT_TRUE(realHud->AdBoostIndicator->gameObject()->activeSelf());
  }
  // An end time one second in the past counts as expired and hides the text object.
  Savegame::Data.AdBoostActive = NetworkManager::GetNow().AddSeconds(-1);
  realHud->UpdateAdBoostIndicator();
  EXPECT_FALSE(realHud->AdBoostIndicator->gameObject()->activeSelf());
}

TEST_F(HudTest, TheResourceLineFollowsTheWallet) {
  LoadPlanet01();
  system->RaiseOnBaseEnabled(bases["FIRST_BASE"], false);
  ResourceDisplay* line = realHud->TopHUDResouceLineRef.get();
  engine::Text* iron = line->TextOf(ResourceType::IronOre);
  ASSERT_NE(iron, nullptr);
  // Four digits are written in full and shortening starts at 10000. The text is looked up once
  // before the loop, so its entry must survive the amount falling to zero.
  const struct {
    int64_t amount;
    const char* text;
  } cases[] = {{9999, "9999"}, {10000, "10k"}, {0, "0"}};
  for (const auto& c : cases) {
    // The wallet takes a difference, not a target: going from 9999 to 10000 adds 1, and the last
    // case takes 10000 away.
    wallet->ChangeResources(ResourceType::IronOre, c.amount - wallet->GetResource(ResourceType::IronOre));
    EXPECT_EQ(iron->text(), c.text);
  }
  EXPECT_NE(line->TextOf(ResourceType::Premium), nullptr);
}

TEST_F(HudTest, APlanetLoadedTwiceAddsNoSecondHandlerAndADestroyedHudHearsNothing) {
  LoadPlanet01();
  system->OnPlanetLoaded.Raise(false);
  // The baseline is taken after an extra load event, so a handler added on every load would show
  // up as a higher count after the next raise.
  const size_t listeners = wallet->ListenerCount();
  system->OnPlanetLoaded.Raise(false);
  EXPECT_EQ(wallet->ListenerCount(), listeners);
  engine::Destroy(realHud->gameObject());
  Step();
  // Raised after the HUD is gone: under the address sanitizer a kept handler would fault here.
  Savegame::OnArtifactInventoryChanged.Raise();
  Savegame::OnBuildingBought.Raise("FIRST_BASE", BuildingId::IronDriller, 0, 1);
  system->OnPlanetLoaded.Raise(false);
  wallet->ChangeResources(ResourceType::IronOre, 5);
  StepFrames(2);
  EXPECT_EQ(HUDController::Instance(), nullptr);
}

}  // namespace
}  // namespace korvel
