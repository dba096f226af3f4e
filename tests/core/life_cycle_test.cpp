// The central system while a planet is played: the save loop's cadence and failure counting, the
// leave-time upload on pause, focus loss and quit, the offline trigger, quality detection, the ad
// boost, the rating prompt and achievements. Time moves only through the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/testing/central_fixture.h"
#include "engine/core/time.h"
#include "engine/platform/http_client.h"

namespace korvel {
namespace {

using testing::CentralFixture;

constexpr const char* kSavedReply = R"({"savedTS":"2026-12-26T06:00:00Z"})";

// The length is tested first because size() - 5 is unsigned: on a URL of fewer than five
// characters it would wrap to a huge start index and substr would throw.
bool IsSave(const engine::HttpRequest& r) { return r.url.size() >= 5 && r.url.substr(r.url.size() - 5) == "/save"; }

// Base of the suites here. It leaves uploads open so that a test picks when and how an upload
// ends: Saves() lists the ids and Answer() or AnswerOpen() delivers the reply.
class LifeCycleTest : public CentralFixture {
 protected:
  void SetUp() override {
    CentralFixture::SetUp();
    // Uploads stay open until the test answers them.
    platform_.http.SetResponder([](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
      // nullopt leaves the request unanswered, which lets a test show a save that is still under
      // way, late or timed out. Other requests get an immediate 200 with an empty object.
      if (IsSave(r)) return std::nullopt;
      return engine::FakeHttpClient::Finished(200, "{}");
    });
    BuildPlanet("Planet_01", {{"FIRST_BASE", 0, {{BuildingId::IronDriller, 1}}, {20, 60}, {285, 345}}});
    Bind();
    ASSERT_TRUE(system->IsPlanetLoaded());
    StepFrames(2);  // the after-load sequence's own offline check
    Savegame::Data.Quality->AutoLevel = Savegame::QualitySettingsGraphicsLevel::High;  // no frame test here
  }

  // Ids of the uploads sent so far, in order.
  std::vector<uint64_t> Saves() const {
    std::vector<uint64_t> ids;
    for (const auto& sent : platform_.http.requests()) {
      if (IsSave(sent.request)) ids.push_back(sent.id);
    }
    return ids;
  }
  void Answer(uint64_t id, long status) {
    platform_.http.Respond(id, engine::FakeHttpClient::Finished(status, status == 200 ? kSavedReply : "{}"));
  }
  int NoInternetCalls(const std::string& visible) const {
    // The calls are recorded as text, so a prefix match compares the first argument and ignores
    // the rest. The comma makes sure that the whole first argument matched.
    const std::string prefix = "HandleNoInternetPopup(" + visible + ",";
    return static_cast<int>(std::count_if(popups->calls.begin(), popups->calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  int PopupShown() const { return NoInternetCalls("true"); }
  // Counts calls with false, not popups that were really open: two successful saves give 2 here
  // though nothing was shown.
  int PopupClosed() const { return NoInternetCalls("false"); }
  // Answers every upload still open.
  void AnswerOpen(long status) {
    for (uint64_t id : platform_.http.UnansweredIds()) Answer(id, status);
  }
};

// ---- save loop ----------------------------------------------------------------------------------

struct SaveLoopCase {
  const char* name;
  // What the backend does with each upload in turn: "ok", "fail" (status 500), "unreadable" (a
  // reply that cannot be read never calls back, so the 20 s time-out counts it); uploads past the
  // list are answered "ok".
  std::vector<std::string> replies;
  size_t uploads;  // sent within 75 s of the central object's start
  // SaveErrorCount at the end of the run, not the number of failures met: a success sets it back
  // to 0, so Recovery has three failures and ends at 0.
  int errorCount;
  int popupShown;
  int popupClosed;
};

class SaveLoopTest : public LifeCycleTest, public ::testing::WithParamInterface<SaveLoopCase> {};

TEST_P(SaveLoopTest, CadenceRetriesAndThePopupFollowTheReplies) {
  const SaveLoopCase& c = GetParam();
  // Index of the next upload to answer. It lives outside the loop so that an upload gets its reply
  // once, in the step that sent it; Saves() still returns the old ones on later passes.
  size_t handled = 0;
  while (clock().Now() < 75.0) {
    Step();
    const std::vector<uint64_t> sent = Saves();
    for (; handled < sent.size(); ++handled) {
      const std::string reply = handled < c.replies.size() ? c.replies[handled] : "ok";
      if (reply == "ok") Answer(sent[handled], 200);
      if (reply == "fail") Answer(sent[handled], 500);
      if (reply == "unreadable")
        platform_.http.Respond(sent[handled], engine::FakeHttpClient::Finished(200, "not json"));
    }
  }
  EXPECT_EQ(Saves().size(), c.uploads);
  EXPECT_EQ(system->SaveErrorCount, c.errorCount);
  EXPECT_EQ(PopupShown(), c.popupShown);
  EXPECT_EQ(PopupClosed(), c.popupClosed);
}

// Each success calls the popup with false, so Success has 2 closes for its uploads at 30 s and 60
// s, and OneFailure has 2 for 31 s and 60 s. In ThreeFailures the popup is shown at the third
// failure and again at the fourth, which gives 2 shows and a count of 4.
INSTANTIATE_TEST_SUITE_P(Replies, SaveLoopTest,
                         ::testing::Values(
                             // 30 s and 60 s after the start.
                             SaveLoopCase{"Success", {}, 2, 0, 0, 2},
                             // The failure at 30 s is retried at 31 s.
                             SaveLoopCase{"OneFailure", {"fail"}, 3, 0, 0, 2},
                             // 30, 31, 32 s fail: the popup opens and no quick retry follows; 60 s fails again.
                             SaveLoopCase{"ThreeFailures", {"fail", "fail", "fail", "fail"}, 4, 4, 2, 0},
                             // The loop's upload at 60 s succeeds, closes the popup and resets the count.
                             SaveLoopCase{"Recovery", {"fail", "fail", "fail"}, 4, 0, 1, 1},
                             // 30 s never answers: its time-out at 50 s counts once, the retry at 51 s succeeds.
                             SaveLoopCase{"TimeOut", {"unreadable"}, 3, 0, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, AnAttemptUnderWayIsNeverOrphanedAndALateSuccessStillCounts) {
  // Steps to an absolute moment, whatever time SetUp used up: just past the loop's first upload at
  // 30 s.
  StepSeconds(30.5 - clock().Now());
  ASSERT_EQ(Saves().size(), 1u);
  // The try-again button while the first upload is open sends nothing more.
  system->DoSendSavegame();
  Step();
  EXPECT_EQ(Saves().size(), 1u);
  Answer(Saves()[0], 200);
  // This ends near 55.5 s: past 50 s, when the first attempt's time-out would fire, and short of
  // the loop's next upload at 60 s, so the total must still be 1.
  StepSeconds(25);  // past the first attempt's 20 s
  EXPECT_EQ(system->SaveErrorCount, 0) << "a time-out of an answered attempt must not count";
  EXPECT_EQ(Saves().size(), 1u);

  // A reply after its own time-out: the time-out counted it, a late 200 resets the count.
  StepSeconds(60.5 - clock().Now());
  ASSERT_EQ(Saves().size(), 2u);
  // The upload of 60 s times out at 80 s and its retry would go out at 81 s. Stopping near 80.7 s
  // puts the late reply between the two, where the count is still 1.
  StepSeconds(20.2);
  EXPECT_EQ(system->SaveErrorCount, 1);
  Answer(Saves()[1], 200);
  Step();
  EXPECT_EQ(system->SaveErrorCount, 0);
}

TEST_F(LifeCycleTest, AnAttemptWhoseTimeOutWasDroppedWithTheQueueDoesNotBlockLaterOnes) {
  StepSeconds(30.5 - clock().Now());
  ASSERT_EQ(Saves().size(), 1u);
  // The time-out of an attempt is an event in this queue. Clearing it leaves the first upload open
  // with nothing to end it, so a check that looked only for an open attempt would refuse the next
  // save.
  system->GetComponent<DelayedEventHandler>()->CancelAll();  // as a planet change does
  system->DoSendSavegame();
  EXPECT_TRUE(system->SaveTimeoutArmed());
  StepSeconds(20.5);
  EXPECT_EQ(system->SaveErrorCount, 1) << "the new attempt has its own time-out";
}

TEST_F(LifeCycleTest, ThePauseButtonHoldsTheLoopButNotTheRealTimeQueue) {
  system->PauseUnpause();
  StepSeconds(45);
  EXPECT_TRUE(Saves().empty());
  system->PauseUnpause();
  // The rest is measured in game time, which stood still during the pause. The loop goes on where
  // it stopped and uploads when game time reaches 30 s; clock().Now() is already beyond 45 s and
  // would give a negative step.
  StepSeconds(30.5 - engine::Time::time());
  EXPECT_EQ(Saves().size(), 1u);
}

TEST_F(LifeCycleTest, ASaveWithNoPlanetFailsWhenItsTimeOutEnds) {
  // With no planet bound, DoSendSavegame still arms the time-out but sends no request, so the
  // usual 20 s decide the result: 0 failures after 19.5 s and 1 after 20.5 s, before a retry at 21
  // s.
  system->BindPlanetForTesting(nullptr, {}, false);
  system->DoSendSavegame();
  EXPECT_TRUE(Saves().empty());
  EXPECT_TRUE(system->SaveTimeoutArmed());
  StepSeconds(19.5);
  EXPECT_EQ(system->SaveErrorCount, 0) << "nothing counts before the time-out";
  StepSeconds(1.0);
  EXPECT_EQ(system->SaveErrorCount, 1) << "nothing was sent, so it fails as an unanswered upload";
  EXPECT_TRUE(Saves().empty());
}

// ---- pause, focus, quit -----------------------------------------------------------------------

struct LeaveCase {
  const char* name;
  std::vector<std::string> events;  // "pause", "resume", "blur", "focus", "quit", "reply" (to open uploads)
  bool skipSaveOnExit;
  size_t uploads;
  bool quitting;  // before any reply arrived
};

class LeaveTest : public LifeCycleTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, EachLeaveSendsAtMostOneUpload) {
  const LeaveCase& c = GetParam();
  system->SkipSaveOnExit = c.skipSaveOnExit;
  // No Step() runs between events, so the save loop cannot add an upload and what is counted was
  // sent from inside the notifications themselves.
  for (const std::string& e : c.events) {
    if (e == "pause") platform_.app.NotifyPause(true);
    if (e == "resume") platform_.app.NotifyPause(false);
    if (e == "blur") platform_.app.NotifyFocus(false);
    if (e == "focus") platform_.app.NotifyFocus(true);
    if (e == "quit") platform_.app.RequestQuit();
    if (e == "reply") AnswerOpen(200);
  }
  EXPECT_EQ(Saves().size(), c.uploads);
  EXPECT_EQ(platform_.app.quitting(), c.quitting);
}

// Pause and focus loss share one upload, whichever comes first; coming back allows a new one,
// hence 2 in ReturnAndLeaveAgain. A lone quit sends the upload and is refused. It goes through if
// an upload has already been sent, even unanswered, as in SecondQuitGoesThrough and
// QuitAfterPauseUpload, or if SkipSaveOnExit means there is nothing to wait for.
INSTANTIATE_TEST_SUITE_P(
    Orders, LeaveTest,
    ::testing::Values(LeaveCase{"FocusLossThenPause", {"blur", "pause"}, false, 1, false},
                      LeaveCase{"PauseThenFocusLoss", {"pause", "blur"}, false, 1, false},
                      LeaveCase{"ReturnAndLeaveAgain", {"pause", "reply", "resume", "focus", "blur"}, false, 2, false},
                      LeaveCase{"QuitIsRefusedOnceWhileUploading", {"quit"}, false, 1, false},
                      LeaveCase{"SecondQuitGoesThrough", {"quit", "quit"}, false, 1, true},
                      LeaveCase{"QuitAfterPauseUpload", {"pause", "quit"}, false, 1, true},
                      LeaveCase{"SkipSaveOnExit", {"blur", "pause", "quit"}, true, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, TheQuitUploadsReplyQuitsTheAppWhateverItsStatus) {
  // RequestQuit returns false because the app is kept alive for its upload. The later reply has to
  // finish the quit itself, since no second request is made here.
  EXPECT_FALSE(platform_.app.RequestQuit());
  ASSERT_EQ(Saves().size(), 1u);
  Answer(Saves()[0], 500);
  Step();
  EXPECT_TRUE(platform_.app.quitting());
  EXPECT_EQ(Saves().size(), 1u) << "the quit itself sends no second upload";
  EXPECT_EQ(system->SaveErrorCount, 0) << "leave-time uploads are not counted";
}

TEST_F(LifeCycleTest, TheLeaveTimeUploadIsHandedOverInsideTheNotification) {
  // A backend that answers at once: the hand pump delivers the reply before the pause returns.
  platform_.http.SetResponder([](const engine::HttpRequest&) -> std::optional<engine::HttpResult> {
    return engine::FakeHttpClient::Finished(200, kSavedReply);
  });
  // There is no Step() after this call, so the checks below pass only if the request was sent and
  // its reply delivered before NotifyPause returned. An app may get no more frames once it is
  // paused.
  platform_.app.NotifyPause(true);
  EXPECT_TRUE(system->LeaveUploadAnswered());
  EXPECT_EQ(system->LastUploadStatus().value_or(0), 200);
  EXPECT_FALSE(system->SavingEnabled);
  EXPECT_EQ(platform_.ads.pauses, std::vector<bool>{true});
}

TEST_F(LifeCycleTest, ResumeRestartsSavingAndChecksOfflineProduction) {
  platform_.app.NotifyPause(true);
  EXPECT_TRUE(system->HasSuspendedTimestamp());
  platform_.app.NotifyPause(false);
  EXPECT_TRUE(system->SavingEnabled);
  // The upload sent by the pause is still unanswered here, so it is the return that clears the
  // mark, not a reply.
  EXPECT_FALSE(system->SavingFromLeaveInProgress);
  EXPECT_FALSE(system->HasSuspendedTimestamp()) << "the offline check consumed it";
}

// ---- offline trigger ------------------------------------------------------------------------------

struct OfflineCase {
  const char* name;
  double secondsAway;  // < 0: the save was never uploaded (Saved is the minimum date)
  double createdSecondsAgo;
  bool videoShowing;
  bool countdown;
  bool computed;
  bool popup;
  bool credited;
  double countedSeconds;  // the span shown and logged
};

class OfflineTriggerTest : public LifeCycleTest, public ::testing::WithParamInterface<OfflineCase> {};

// OfflineTime is filled in even where nothing is computed: 1 s away counts as 1 but asks for no
// production. At 30 s the yield goes straight to the wallet, at 7200 s to the popup, and during a
// launch countdown 7200 s is credited directly as well. A pending video stops the computation.
// Without a Saved date the span runs from Created, which gives 3600 s.
TEST_P(OfflineTriggerTest, SpansDecideBetweenNothingDirectCreditAndThePopup) {
  const OfflineCase& c = GetParam();
  std::vector<double> asked;
  // The hook stands in for the real computation. Its fixed yield of 100 iron ore turns a direct
  // credit into a wallet difference of exactly 100, and the spans it is given are kept.
  system->offlineProductionForTesting = [&asked](engine::TimeSpan span) {
    asked.push_back(span.TotalSeconds());
    ResourceAmounts out;
    out[ResourceType::IronOre] = 100;
    return out;
  };
  const engine::DateTime now = NetworkManager::GetNow();
  Savegame::Data.Saved =
      c.secondsAway >= 0 ? now - engine::TimeSpan::FromSeconds(c.secondsAway) : engine::DateTime::MinValue();
  Savegame::Data.Created = c.createdSecondsAgo >= 0 ? now - engine::TimeSpan::FromSeconds(c.createdSecondsAgo)
                                                    : engine::DateTime::MinValue();
  system->rewardedVideoShowing = c.videoShowing;
  hud->launchInProgress = c.countdown;
  const int64_t before = wallet->GetResource(ResourceType::IronOre);
  popups->Clear();
  system->CheckForOfflineProduction();
  StepFrames(2);
  EXPECT_EQ(!asked.empty(), c.computed);
  EXPECT_EQ(popups->Count("ShowOfflineProdPopup"), c.popup ? 1 : 0);
  EXPECT_EQ(wallet->GetResource(ResourceType::IronOre) - before, c.credited ? 100 : 0);
  EXPECT_EQ(hud->Count("ShowOfflineStorageNotification"), c.credited ? 1 : 0);
  EXPECT_NEAR(system->OfflineTime.TotalSeconds(), c.countedSeconds, 0.1);
  EXPECT_FALSE(system->rewardedVideoShowing) << "each check clears the video mark";
}

// Planet_01's MaxOfflineTime is 28800 s (8 h).
INSTANTIATE_TEST_SUITE_P(
    Spans, OfflineTriggerTest,
    ::testing::Values(OfflineCase{"OneSecond", 1, 5, false, false, false, false, false, 1},
                      OfflineCase{"HalfAMinute", 30, 40, false, false, true, false, true, 30},
                      OfflineCase{"TwoHours", 7200, 8000, false, false, true, true, false, 7200},
                      OfflineCase{"BeyondTheCapShowsTheWholeTimeAway", 100000, 200000, false, false, true, true, false,
                                  100000},
                      OfflineCase{"VideoPending", 7200, 8000, true, false, false, false, false, 7200},
                      OfflineCase{"DuringTheLaunchCountdown", 7200, 8000, false, true, true, false, true, 7200},
                      OfflineCase{"NeverUploadedCountsFromCreation", -1, 3600, false, false, true, true, false, 3600},
                      OfflineCase{"NoDatesAtAll", -1, -1, false, false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, TheComputationSeesTheUncappedSpanForItsBoostShare) {
  std::vector<double> asked;
  system->offlineProductionForTesting = [&asked](engine::TimeSpan span) {
    asked.push_back(span.TotalSeconds());
    return ResourceAmounts{};
  };
  // 30 h is 108000 s, far above the planet's 28800 s limit, so a span capped before the hook would
  // show up as 28800.
  Savegame::Data.Saved = NetworkManager::GetNow() - engine::TimeSpan::FromHours(30);
  system->CheckForOfflineProduction();
  StepFrames(2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NEAR(asked[0], 30 * 3600.0, 1.0);
  EXPECT_EQ(popups->Count("ShowOfflineProdPopup"), 0) << "nothing produced, nothing to show";
}

TEST_F(LifeCycleTest, APauseLaterThanTheLastUploadStartsTheTimeAway) {
  std::vector<double> asked;
  system->offlineProductionForTesting = [&asked](engine::TimeSpan span) {
    asked.push_back(span.TotalSeconds());
    return ResourceAmounts{};
  };
  // Saved lies an hour back, so counting from the last upload would give about 3690 s. The pause
  // is the later of the two moments, and the span is the 90 s since then.
  Savegame::Data.Saved = NetworkManager::GetNow() - engine::TimeSpan::FromHours(1);
  platform_.app.NotifyPause(true);
  StepSeconds(90);
  platform_.app.NotifyPause(false);
  StepFrames(2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NEAR(asked[0], 90.0, 0.5);
}

// ---- quality, ad boost, rating, achievements ----------------------------------------------------

struct QualityCase {
  const char* name;
  float frame;
  Savegame::QualitySettingsGraphicsLevel level;
  bool fps60;
  float resolution;
  bool shadows;
  int qualityLevel;
};

class QualityTest : public LifeCycleTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(QualityTest, TheFrameTestPicksTheLevelAndItsSettings) {
  const QualityCase& c = GetParam();
  Savegame::Data.Quality->AutoLevel = Savegame::QualitySettingsGraphicsLevel::Undetected;
  system->CheckQualityAutoDetection();
  StepSeconds(14.9, c.frame);
  EXPECT_EQ(Savegame::Data.Quality->AutoLevel, Savegame::QualitySettingsGraphicsLevel::Undetected);
  // 130 frames add 2.3 s at 0.0175 and 6.5 s at 0.05, so even the fastest case ends beyond 17 s,
  // after the level has been chosen. At 14.9 s it was still open.
  StepFrames(130, c.frame);
  const auto& q = *Savegame::Data.Quality;
  EXPECT_EQ(q.AutoLevel, c.level);
  EXPECT_EQ(q.FpsSixty, c.fps60);
  EXPECT_FLOAT_EQ(q.Resolution, c.resolution);
  EXPECT_EQ(q.Shadows, c.shadows);
  EXPECT_EQ(q.QualityLevel, c.qualityLevel);
  EXPECT_TRUE(q.Bloom && q.FXAA && q.PostProcessing);
  EXPECT_EQ(system->appliedQuality().targetFrameRate, c.fps60 ? 60 : 30);
  EXPECT_FLOAT_EQ(system->appliedQuality().renderScale, c.resolution);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, QualityTest,
    ::testing::Values(QualityCase{"High", 0.0175f, Savegame::QualitySettingsGraphicsLevel::High, true, 0.8f, true, 2},
                      QualityCase{"Balanced", 0.03f, Savegame::QualitySettingsGraphicsLevel::Balanced, false, 0.7f,
                                  true, 1},
                      QualityCase{"Low", 0.05f, Savegame::QualitySettingsGraphicsLevel::Low, false, 0.6f, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifeCycleTest, TheAdBoostEndingDuringAnAnomalyKeepsTheAnomalySpeed) {
  auto material = std::make_shared<engine::Material>("Belt");
  system->ConveyorMaterials.push_back(material);
  std::vector<bool> changes;
  auto token = system->OnAdBoostStatusChanged.Subscribe([&](bool on) { changes.push_back(on); });
  Savegame::Data.AdBoostActive = NetworkManager::GetNow() + engine::TimeSpan::FromSeconds(2);
  system->StartRoutine(system->MonitorAdBoostStatus());
  Step();
  ASSERT_TRUE(system->AdBoostIsActive());
  const float factor = content->ServerConfig().AdBoostSpeedFactor;
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->normalConveyorSpeed * factor);
  EXPECT_FLOAT_EQ(material->GetFloat("_Speed"), events->normalConveyorSpeed * factor * 0.5f);
  // The anomaly starts while the boost is still on. When the boost runs out after 2 s, falling
  // back to normalConveyorSpeed would cancel the anomaly's own speed, so boostedConveyorSpeed is
  // expected.
  events->SetAnomalyActive(true);
  StepSeconds(2.5);
  EXPECT_FALSE(system->AdBoostIsActive());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_FLOAT_EQ(system->GlobalConveyorSpeed(), events->boostedConveyorSpeed);
}

TEST_F(LifeCycleTest, TheRatingPromptComes40RealSecondsAfterHelloAgainEvenWhilePaused) {
  Savegame::OnTutorialStepSolved.Raise(TutorialStepId::T00a_Hello1);
  Savegame::OnTutorialStepSolved.Raise(TutorialStepId::P2_T01_HelloAgain);
  // The pause stops game time but the prompt's delay goes on: nothing at 39 s, one prompt at 41 s.
  // Run on game time, it would not appear until the player resumed.
  system->PauseUnpause();
  StepSeconds(39);
  EXPECT_EQ(platform_.review.shownCount(), 0);
  StepSeconds(2);
  EXPECT_EQ(platform_.review.shownCount(), 1);
  system->RatingCallback(engine::ReviewAnswer::Feedback);
  system->RatingCallback(engine::ReviewAnswer::Rate);
  ASSERT_EQ(platform_.url.opened.size(), 2u);
  EXPECT_EQ(platform_.url.opened[0], "mailto:" + system->SupportMailAddress + "?subject=Feedback");
  EXPECT_EQ(platform_.url.opened[1].rfind("market://details?id=", 0), 0u);
  system->RatingCallback(engine::ReviewAnswer::Refuse);
  EXPECT_TRUE(platform_.review.stoppedAsking());
  system->PauseUnpause();
}

TEST_F(LifeCycleTest, AchievementsNeedASignedInPlayerAndFollowThePlayDurations) {
  Savegame::Data.PlayDurations.emplace();
  (*Savegame::Data.PlayDurations)[0].push_back(100);
  (*Savegame::Data.PlayDurations)[1].push_back(200);
  // With no player signed in the call unlocks nothing and must not use the achievements up, since
  // the same durations unlock both on the second call.
  system->CheckLateAchievements();
  EXPECT_TRUE(platform_.gameServices.unlocked.empty());
  platform_.gameServices.player = engine::GameServicesPlayer{};
  system->CheckLateAchievements();
  EXPECT_EQ(platform_.gameServices.unlocked, (std::vector<std::string>{"finish_p2", "finish_p1"}));
}

}  // namespace
}  // namespace korvel
