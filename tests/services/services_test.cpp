// Rewarded videos, analytics payloads, the game-services link and the retention reminder, on the
// fake platform with a scripted backend.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bases/resource_wallet.h"
#include "content/loca.h"
#include "core/game_context.h"
#include "core/korvel_system.h"
#include "core/testing/recording_seams.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/identity_token.h"
#include "engine/platform/local_time.h"
#include "services/ad_manager.h"
#include "services/analytics_manager.h"
#include "services/game_services_manager.h"
#include "services/notification_manager.h"
#include "tests/backend/backend_test_support.h"
#include "tests/services/services_test_support.h"

namespace korvel {
namespace {

using ServicesTest = testing::ServicesFixture;

// ---- rewarded videos ------------------------------------------------------------------------

enum class AdEvent { Opened, Closed, Rewarded, Failed };

// One order of platform events and whether that order must answer the request. In the table
// calledBack is true for the orders that contain Rewarded and false for the rest; the test also
// uses its negation as the expected HasStoredCallback.
struct AdCase {
  const char* name;
  std::vector<AdEvent> events;
  bool calledBack;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of AdCase. Failure
// messages then print the case name instead of the raw bytes of the struct.
void PrintTo(const AdCase& c, std::ostream* os) { *os << c.name; }

// The fixture comes with no parameter of its own, so WithParamInterface adds GetParam. The leading
// colons matter: inside korvel a plain testing would name korvel::testing.
class AdOrderTest : public ServicesTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdOrderTest, SavingResumesAndOnlyARewardCallsBack) {
  const AdCase& c = GetParam();
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  // The central system gets the recorder too, so a CloseAll made through it is counted by
  // PopupsClosed.
  central.Popups = popups_;
  KorvelSystem::SetInstanceForTesting(&central);
  platform_.ads.available = true;
  auto* ads = engine::GameObject::Create("Central")->AddComponent<AdManager>();
  Step();
  EXPECT_TRUE(ads->IsAdAvailable());
  int started = 0;
  auto startedSub = ads->OnRewardedVideoStarted.Subscribe([&] { ++started; });
  // The optional tells "never called" from "called with false": ClosedEarly has to leave it empty,
  // not holding a false.
  std::optional<std::pair<bool, std::string>> answer;
  ads->ServeVideo([&](bool completed, const std::string& who) { answer.emplace(completed, who); });
  // The event is raised by the request itself; no platform event has come in yet at this point.
  EXPECT_EQ(started, 1);
  ASSERT_EQ(platform_.ads.shows.size(), 1u);
  EXPECT_FALSE(platform_.ads.shows[0].has_value()) << "the default placement";
  for (AdEvent e : c.events) {
    switch (e) {
      case AdEvent::Opened:
        platform_.ads.OnOpened.Raise();
        // Checked right after Raise with no Step between, so the pause on saving has to be in
        // place when the handler returns, not a frame later.
        EXPECT_TRUE(ads->AdIsShowing());
        EXPECT_TRUE(!central.SavingEnabled);
        break;
      case AdEvent::Closed:
        platform_.ads.OnClosed.Raise();
        break;
      case AdEvent::Rewarded:
        // The placement's name comes back as the second callback argument, which is compared with
        // the same text below.
        platform_.ads.OnRewarded.Raise(engine::AdPlacement{"DefaultRewardedVideo", "Reward", 1});
        break;
      case AdEvent::Failed:
        platform_.ads.OnShowFailed.Raise(engine::AdError{1, "no fill"});
        break;
    }
  }
  // A frame passes before the final checks, so an answer put off to the next frame still counts.
  // FailedToShow gets here without an Opened, so for it the two flags below must simply never have
  // been left set.
  Step();
  EXPECT_FALSE(ads->AdIsShowing());
  EXPECT_FALSE(!central.SavingEnabled) << "saving must not stay paused";
  EXPECT_EQ(answer.has_value(), c.calledBack);
  if (answer) {
    EXPECT_TRUE(answer->first);
    EXPECT_EQ(answer->second, "DefaultRewardedVideo");
    EXPECT_EQ(PopupsClosed(), 1);
  }
  EXPECT_EQ(ads->HasStoredCallback(), !c.calledBack) << "an unanswered request waits for the next ServeVideo";
}

// Close and reward may arrive in either order. CloseThenReward is why Closed alone must not drop
// the callback: the reward after it still has to find one, and ClosedEarly therefore ends with the
// callback stored.
const AdCase kAdCases[] = {
    {"RewardThenClose", {AdEvent::Opened, AdEvent::Rewarded, AdEvent::Closed}, true},
    {"CloseThenReward", {AdEvent::Opened, AdEvent::Closed, AdEvent::Rewarded}, true},
    {"ClosedEarly", {AdEvent::Opened, AdEvent::Closed}, false},
    {"FailedAfterOpening", {AdEvent::Opened, AdEvent::Failed}, false},
    {"FailedToShow", {AdEvent::Failed}, false},
};
// The generator puts the case name into the test name, as in
// Orders/AdOrderTest.SavingResumesAndOnlyARewardCallsBack/ClosedEarly. GoogleTest wants these
// names unique and without spaces, so keep that in mind when adding a case.
INSTANTIATE_TEST_SUITE_P(Orders, AdOrderTest, ::testing::ValuesIn(kAdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, WithTheNetworkSwitchedOffAVideoRequestOnlyStoresTheCallback) {
  auto* go = engine::GameObject::Create("Central");
  // The object is inactive while the component is added, so adNetworkEnabled is already false when
  // activation and the following Step start it.
  go->SetActive(false);
  auto* ads = go->AddComponent<AdManager>();
  ads->adNetworkEnabled = false;
  go->SetActive(true);
  Step();
  int started = 0;
  auto sub = ads->OnRewardedVideoStarted.Subscribe([&] { ++started; });
  ads->ServeVideo([](bool, const std::string&) {});
  EXPECT_TRUE(ads->HasStoredCallback());
  EXPECT_TRUE(platform_.ads.shows.empty());
  EXPECT_EQ(started, 0);
}

// ---- analytics -------------------------------------------------------------------------------

TEST_F(ServicesTest, AnalyticsPayloadsGoToTheSinkAndWhileSwitchedOnToTheBackend) {
  LogIn();
  auto* analytics = engine::GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
  Step();
  // The same five calls run once per setting. Both recorders are cleared at the start of a round,
  // so the counts and indexes below belong to that round alone.
  for (bool useOwn : {true, false}) {
    SCOPED_TRACE(useOwn);
    analytics->UseOwn = useOwn;
    platform_.analytics.records.clear();
    platform_.http.ClearRecords();
    Savegame::OnBuildingBought.Raise("BASE_01_02", BuildingId::IronDriller, 3, 7);
    // The first tutorial step makes two sink records, tutorial_start and then the step itself, and
    // P3_T04_LaunchArea likewise adds tutorial_complete. With the building and the ad that is 1 +
    // 2 + 2 + 1 = 6.
    Savegame::OnTutorialStepSolved.Raise(TutorialStepId::T00a_Hello1);
    Savegame::OnTutorialStepSolved.Raise(TutorialStepId::P3_T04_LaunchArea);
    analytics->TrackAd("Local", "OfflinePopup", true);
    analytics->TrackSceneLoadError("content failed");

    const auto& r = platform_.analytics.records;
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].name, "BuildingBought");
    // Of the two numbers raised, 3 and 7, the last one is the count in the payload.
    EXPECT_EQ(r[0].payload, (engine::Json{{"id", "IronDriller"}, {"count", 7}, {"base", "BASE_01_02"}}));
    EXPECT_EQ(r[1].name, "tutorial_start");
    EXPECT_EQ(r[2].payload, (engine::Json{{"stepid", "T00a_Hello1"}}));
    EXPECT_EQ(r[3].name, "tutorial_complete");
    EXPECT_EQ(r[5].payload, (engine::Json{{"network", "Local"}, {"fromwhere", "OfflinePopup"}, {"completed", true}}));

    const auto& sent = platform_.http.requests();
    ASSERT_EQ(sent.size(), useOwn ? 5u : 0u) << "the scene-load error goes only to the backend";
    // With UseOwn off no request was sent, so reading sent[0] would run past the end of an empty
    // list.
    if (!useOwn) continue;
    const engine::Json first = engine::Json::parse(sent[0].request.body);
    // The backend gets other member names than the sink: id becomes detail and base becomes
    // detail2. The body is parsed first, so spacing in the text cannot fail the comparison.
    EXPECT_EQ(first, (engine::Json{{"analytics",
                                    {{"data", {{"detail", "IronDriller"}, {"count", 7}, {"detail2", "BASE_01_02"}}},
                                     {"eventtype", "building"}}}}));
    EXPECT_EQ(engine::Json::parse(sent[4].request.body)["analytics"]["eventtype"], "sceneloaderror");
  }
}

// ---- game services ---------------------------------------------------------------------------

class GameServicesTest : public ServicesTest {
 protected:
  // The base SetUp binds the recording popups to the game context, so it has to run before the
  // manager is added.
  void SetUp() override {
    ServicesTest::SetUp();
    gs_ = object_->AddComponent<GameServicesManager>();
  }
  // The restore popups shown, with the credentials they were handed.
  std::vector<std::string> Shown() const {
    std::vector<std::string> shown;
    for (const std::string& call : popups_->calls) {
      // rfind with position 0 matches only at the start of the call, a prefix test. The
      // credentials come from a single field holding the latest ones, so with several popups all
      // entries would carry the same credentials.
      if (call.rfind("ShowAccountRestorePopup", 0) == 0) shown.push_back(call + "|" + popups_->lastRestoreCredentials);
    }
    return shown;
  }
  // Player and token are set before the event is raised, because a handler may read them at once.
  // The token is issued for the same id as the player.
  void SignIn(const std::string& id) {
    platform_.gameServices.player = engine::GameServicesPlayer{id, "Player"};
    platform_.gameServices.token = engine::IssueIdentityToken(id, 4'000'000'000, "gs-key");
    platform_.gameServices.OnSignInSucceeded.Raise();
    Step();
  }
  GameServicesManager* gs_ = nullptr;
};

TEST_F(GameServicesTest, TheLinkIsAskedWithAVerifiableTokenAndOnlyWhenNotLinkedYet) {
  LogIn();
  SignIn("gp-1");
  ASSERT_EQ(RequestCount(), 1u);
  const engine::Json body = engine::Json::parse(LastRequest().body);
  EXPECT_EQ(body["GPID"], "gp-1");
  // Verifying returns the id the token was issued for, so this proves the token belongs to the
  // player and was passed on unaltered.
  EXPECT_EQ(engine::VerifyIdentityToken(body[NetworkManager::kIdentityTokenMember].get<std::string>(), "gs-key", 0),
            "gp-1");
  EXPECT_EQ(body[NetworkManager::kIdentityKeyMember], platform_.gameServices.key);
  platform_.http.Respond(platform_.http.UnansweredIds().at(0),
                         engine::FakeHttpClient::Finished(200, R"({"Status": 0})"));
  Pump();
  // The accepted link is written into the login response held in memory. The second SignIn below
  // is measured against it and must send nothing.
  EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, "gp-1");
  platform_.http.ClearRecords();
  SignIn("gp-1");
  EXPECT_EQ(RequestCount(), 0u) << "an id already linked sends no request";
}

TEST_F(GameServicesTest, ARefusedTokenLinksNothing) {
  LogIn();
  SignIn("gp-1");
  platform_.http.Respond(platform_.http.UnansweredIds().at(0),
                         engine::FakeHttpClient::Finished(403, R"({"error": "identity token refused"})"));
  Pump();
  // The refusal leaves the id at "-", the value of an account without a link.
  EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, "-");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(GameServicesTest, AConflictIsShownOnceThePlanetIsLoaded) {
  KorvelSystem central;  // on no object: the loaded scene only counts as the planet
  central.Popups = popups_;
  KorvelSystem::SetInstanceForTesting(&central);
  LogIn();
  SignIn("gp-9");
  platform_.http.Respond(
      platform_.http.UnansweredIds().at(0),
      engine::FakeHttpClient::Finished(200, R"({"Status": 2, "ConflictLastSaved": "2026-12-20T08:05:00Z",
                                               "ConflictLastPlanet": "Planet_02", "ConflictCreds": "u2:s2"})"));
  Pump();
  // The reply only arms the flag. The popup itself waits for the planet, which the next second
  // without one checks.
  EXPECT_TRUE(gs_->readyToShowPopup);
  StepSeconds(1);
  EXPECT_TRUE(Shown().empty()) << "no planet yet";
  // From here on the planet counts as loaded, and the popup must follow within half a second
  // without a new reply or sign-in.
  central.BindPlanetForTesting(nullptr, {}, true);
  StepSeconds(0.5);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "ShowAccountRestorePopup(gp-9,Planet_02)|u2:s2");
  StepSeconds(1);
  // A further second must not bring the same conflict up again.
  EXPECT_EQ(Shown().size(), 1u);
}

// ---- notifications ---------------------------------------------------------------------------

TEST_F(ServicesTest, EachStartLeavesOneRetentionReminderTwoDaysAhead) {
  LogIn("2026-12-26T05:18:27Z");
  for (int start = 0; start < 2; ++start) {
    engine::GameObject::Create("Notifications")->AddComponent<NotificationManager>();
    // The clock moves before the Step in which the new manager starts. From 05:18:27 the starts
    // thus fall at 06:18:27 and 07:18:27, and the one reminder left must be two days after the
    // second.
    realtime_.Advance(3600);
    Step();
  }
  const auto pending = platform_.notifications.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, NotificationManager::kRetention.title);
  EXPECT_EQ(pending[0].category, "notification.category.storage");
  // The expected time takes over the Kind of the scheduled one, so the comparison is about the
  // local clock time and not about how it is labelled.
  EXPECT_EQ(pending[0].fireTime, engine::ToLocalTime(*engine::DateTime::ParseIso8601("2026-12-28T07:18:27Z"))
                                     .WithKind(pending[0].fireTime.Kind()));
}

}  // namespace
}  // namespace korvel
