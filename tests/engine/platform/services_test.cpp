/*
 * Runs the platform services through their local, in-memory and fake implementations, with clocks
 * and storage supplied by the tests. Showing a video, signing in, asking for a review or querying
 * the referrer gives no answer during the call; a later Update or Pump delivers it, so many tests
 * check for silence first and for the event afterwards. Persistence is checked by building a
 * second object on the same folder or settings. The rewarded video tests share one harness that
 * owns the clock and collects events. Log output and the time zone are process-wide, so a test
 * that changes them puts them back.
 */
#include "engine/core/log.h"
#include "engine/platform/identity_token.h"
#include "engine/platform/local_time.h"
#include "engine/platform/platform.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

namespace {

using engine::LocalRewardedVideoNetwork;

// ---- rewarded video --------------------------------------------------------------

struct AdHarness {
  // The network reads this through the lambda given to its constructor, so assigning it moves time
  // without running a frame.
  double now = 0;
  std::vector<std::string> events;
  // Declared after the clock and event list and before the subscriptions. Members are destroyed in
  // reverse order, so the subscriptions go first, while the network and the list they write to
  // still exist.
  LocalRewardedVideoNetwork net;
  engine::SubscriptionBag subs;

  // The clock and every handler capture this, so a harness must stay at its address; copying or
  // moving it would leave them pointing at the old object.
  explicit AdHarness(LocalRewardedVideoNetwork::Options o) : net([this] { return now; }, std::move(o)) {
    subs += net.OnOpened.Subscribe([this] { events.push_back("opened"); });
    subs += net.OnClosed.Subscribe([this] { events.push_back("closed"); });
    subs += net.OnAvailabilityChanged.Subscribe([this](bool a) { events.push_back(a ? "available" : "unavailable"); });
    subs += net.OnRewarded.Subscribe([this](const engine::AdPlacement& p) { events.push_back("rewarded:" + p.name); });
    subs +=
        net.OnShowFailed.Subscribe([this](const engine::AdError& e) { events.push_back("failed:" + e.description); });
  }
  // Moves the clock and runs one frame; returns the events of that frame.
  std::vector<std::string> At(double t) {
    // The time must be set before Update, which reads it. Clearing first also drops anything
    // recorded since the last frame, so the result holds this frame alone.
    now = t;
    events.clear();
    net.Update();
    return events;
  }
};

using Events = std::vector<std::string>;

// With these lengths, Init at 0 makes a video ready at 2. One opened at 3 ends at 8, and the next
// is ready at 10.
LocalRewardedVideoNetwork::Options AdOptions(bool rewardBeforeClose = true) {
  LocalRewardedVideoNetwork::Options o;
  o.warmUpSeconds = 2;
  o.videoSeconds = 5;
  o.rewardBeforeClose = rewardBeforeClose;
  return o;
}

// Plays one whole video per case and checks both orders of reward and close, as well as the frame
// on which each event arrives.
TEST(RewardedVideo, FullVideoEventOrder) {
  struct Case {
    bool rewardBeforeClose;
    std::optional<std::string> placement;
    Events end;
  };
  // A show without a placement is reported under DefaultRewardedVideo, while a named placement
  // comes back unchanged.
  const Case cases[] = {
      {true, std::nullopt, {"rewarded:DefaultRewardedVideo", "closed"}},
      {false, std::string("ShopArtifactMission"), {"closed", "rewarded:ShopArtifactMission"}},
  };
  for (const auto& c : cases) {
    AdHarness h(AdOptions(c.rewardBeforeClose));
    h.net.SetConsent(true);
    h.net.Init("85460dcd");
    // The warm-up counts from Init at time 0. A frame at 1.9 is still too early, and 2.0 is
    // already enough, so the limit is inclusive.
    EXPECT_EQ(h.At(1.9), Events{});
    EXPECT_FALSE(h.net.IsRewardedVideoAvailable());
    EXPECT_EQ(h.At(2.0), Events{"available"});
    EXPECT_TRUE(h.net.IsRewardedVideoAvailable());

    // The clock is set by hand because At would run a frame. The list is emptied too, so an event
    // sent from inside ShowRewardedVideo would be noticed.
    h.now = 3;
    h.events.clear();
    h.net.ShowRewardedVideo(c.placement);
    EXPECT_EQ(h.events, Events{}) << "events come from Update only";
    EXPECT_EQ(h.At(3.0), (Events{"opened", "unavailable"}));
    EXPECT_EQ(h.At(7.9), Events{});
    // Opened at 3 with 5 seconds to play, so 7.9 is silent and 8.0 ends the video. Reward and
    // close arrive in the same frame, in the configured order.
    EXPECT_EQ(h.At(8.0), c.end);
    // The next video is ready after another warm-up.
    EXPECT_EQ(h.At(9.9), Events{});
    // The warm-up restarts when the video ends: 8 + 2 = 10.
    EXPECT_EQ(h.At(10.0), Events{"available"});
  }
}

TEST(RewardedVideo, ShowFailureAndEarlyClose) {
  AdHarness h(AdOptions());
  // Before init and during warm-up there is nothing to show.
  h.net.ShowRewardedVideo();
  // A failed show is reported on the next Update as well. The clock stays at 0 here, so the Init
  // that follows starts its warm-up from 0 and the show before the frame at 1 still finds nothing.
  EXPECT_EQ(h.At(0), Events{"failed:No ads to show"});
  h.net.Init("85460dcd");
  h.net.ShowRewardedVideo();
  EXPECT_EQ(h.At(1), Events{"failed:No ads to show"});
  EXPECT_EQ(h.At(2), Events{"available"});

  // The injected error is used up by one show and does not spend the loaded video: it stays
  // available, and the next show opens it without a new warm-up.
  h.net.FailNextShow("Network error");
  h.net.ShowRewardedVideo();
  EXPECT_EQ(h.At(2.5), Events{"failed:Network error"});
  EXPECT_TRUE(h.net.IsRewardedVideoAvailable());

  h.net.ShowRewardedVideo();
  EXPECT_EQ(h.At(3), (Events{"opened", "unavailable"}));
  h.net.ShowRewardedVideo();  // a second show while one plays fails
  EXPECT_EQ(h.At(4), Events{"failed:A video is already showing"});
  // Leaving early gives a close without a reward, even with rewardBeforeClose set. A new video is
  // then ready at 6.5, two seconds after the frame that reported the close.
  h.net.CloseEarly();
  EXPECT_EQ(h.At(4.5), Events{"closed"});
  EXPECT_EQ(h.At(6.5), Events{"available"});
}

// Time spent paused must not count towards the length of the video, or a player could earn the
// reward with the application in the background.
TEST(RewardedVideo, PausedTimeDoesNotPlay) {
  AdHarness h(AdOptions());
  h.net.Init("85460dcd");
  h.At(2);
  h.net.ShowRewardedVideo();
  EXPECT_EQ(h.At(2), (Events{"opened", "unavailable"}));
  // Moves to 4 without a frame, so the pause begins with 2 of the 5 seconds played and 3 left.
  h.now = 4;
  h.net.OnApplicationPause(true);
  EXPECT_EQ(h.At(500), Events{});
  // The clock still reads 500 here, so the remaining 3 seconds run from 500 and the video ends at
  // 503, not before 502.9.
  h.net.OnApplicationPause(false);
  EXPECT_EQ(h.At(502.9), Events{});
  EXPECT_EQ(h.At(503), (Events{"rewarded:DefaultRewardedVideo", "closed"}));
}

// ---- game services ---------------------------------------------------------------

TEST(GameServices, SignInGivesAStablePlayerAndATokenOnlyItsOwnKeyVerifies) {
  engine::testing::TempDir dir;
  engine::DiskDataFolder folder(dir / "data");
  // Captured by reference in the clock lambda, so changing it would move time for the services
  // below. It stays fixed, and token expiry is tested by passing a later time to the verifier
  // instead.
  int64_t now = 1'800'000'000;
  engine::LocalGameServices::Options options;
  options.tokenLifetimeSeconds = 600;
  engine::LocalGameServices gs(folder, options, [&] { return now; });

  std::vector<std::string> events;
  auto ok = gs.OnSignInSucceeded.Subscribe([&] { events.push_back("ok:" + gs.LocalPlayer()->id); });
  auto bad = gs.OnSignInFailed.Subscribe([&](const std::string& why) { events.push_back("failed:" + why); });

  // Token and key are both empty until a sign-in has succeeded, and become empty again after
  // SignOut.
  EXPECT_EQ(gs.IdentityToken(), "");
  EXPECT_EQ(gs.IdentityKey(), "");
  // Applies to the next attempt alone; the second SignIn below succeeds without any reset.
  gs.FailNextSignIn("user cancelled");
  gs.SignIn();
  EXPECT_TRUE(events.empty());
  gs.Update();
  EXPECT_EQ(events, Events{"failed:user cancelled"});
  EXPECT_FALSE(gs.LocalPlayer().has_value());

  gs.SignIn();
  gs.Update();
  ASSERT_TRUE(gs.LocalPlayer().has_value());
  const std::string id = gs.LocalPlayer()->id;
  EXPECT_EQ(events.back(), "ok:" + id);

  const std::string token = gs.IdentityToken();
  const std::string key = gs.IdentityKey();
  // The lifetime is 600 seconds from the issue time, with the end excluded: the token still
  // verifies at now + 599 and has expired at now + 600.
  EXPECT_EQ(engine::VerifySignedIdentityToken(token, key, now + 599), id);
  EXPECT_FALSE(engine::VerifySignedIdentityToken(token, key, now + 600).has_value());
  // A valid key from an unrelated pair must not verify the token, which shows that the signature
  // is checked and not just the format and expiry.
  auto stranger = engine::MakeIdentityKeyPair();
  ASSERT_TRUE(stranger.has_value());
  EXPECT_FALSE(engine::VerifySignedIdentityToken(token, stranger->publicKey, now).has_value());

  // The signing half is kept where only the user can read it, and never in the player record.
  const auto keyFile = dir / "data" / "game_services_key.json";
  ASSERT_TRUE(std::filesystem::exists(keyFile));
  // Masking with perms::all drops the set-id and sticky bits, so the comparison covers just the
  // nine access bits and expects read and write for the owner.
  EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The search is case-sensitive and covers the whole record, so any field name or value
  // containing "Key" would fail it.
  EXPECT_EQ(folder.ReadText("game_services.json")->find("Key"), std::string::npos);

  gs.UnlockAchievement("finish_p1");
  // Unlocking the same achievement again must not add a second entry; the list read back below
  // holds it once.
  gs.UnlockAchievement("finish_p1");
  gs.SignOut();
  gs.UnlockAchievement("finish_p2");  // nobody signed in
  EXPECT_EQ(gs.IdentityToken(), "");
  EXPECT_EQ(gs.IdentityKey(), "");

  // Another run on the same folder is the same player with the same achievements and key.
  engine::LocalGameServices again(folder, options, [&] { return now; });
  // The player and achievements are loaded by the constructor and can be read before signing in,
  // unlike the token and key.
  EXPECT_EQ(again.player().id, id);
  EXPECT_EQ(again.unlockedAchievements(), Events{"finish_p1"});
  // The key is empty until sign-in, so this step is needed before comparing it with the one from
  // the first run.
  again.SignIn();
  again.Update();
  EXPECT_EQ(again.IdentityKey(), key);

  // Another install has a key of its own.
  engine::testing::TempDir otherDir;
  engine::DiskDataFolder otherFolder(otherDir / "data");
  engine::LocalGameServices otherInstall(otherFolder, options, [&] { return now; });
  otherInstall.SignIn();
  otherInstall.Update();
  EXPECT_NE(otherInstall.IdentityKey(), key);
  EXPECT_FALSE(engine::VerifySignedIdentityToken(otherInstall.IdentityToken(), key, now).has_value());
}

// ---- application events -------------------------------------------------------------

TEST(ApplicationEvents, QuitRequestCanBeRefused) {
  // The first handler refuses and the second agrees. One refusal is enough to stop the quit, but
  // it must not keep the later handler from being asked.
  engine::ApplicationEvents app;
  int quitting = 0;
  auto q = app.OnQuitting.Subscribe([&] { ++quitting; });
  bool allow = false;
  int asked = 0;
  auto first = app.AddQuitRequestHandler([&] {
    ++asked;
    return allow;
  });
  auto second = app.AddQuitRequestHandler([&] {
    ++asked;
    return true;
  });

  EXPECT_FALSE(app.RequestQuit());
  EXPECT_EQ(asked, 2) << "every handler is asked";
  EXPECT_FALSE(app.quitting());
  EXPECT_EQ(quitting, 0);

  first.Reset();  // a handler that is gone no longer refuses
  EXPECT_TRUE(app.RequestQuit());
  EXPECT_TRUE(app.quitting());
  EXPECT_EQ(quitting, 1);
  // Asking again once quitting is under way still answers true, but OnQuitting is not raised a
  // second time.
  EXPECT_TRUE(app.RequestQuit());
  EXPECT_EQ(quitting, 1);
}

TEST(ApplicationEvents, PauseFocusAndLowMemoryReachSubscribers) {
  engine::ApplicationEvents app;
  std::vector<std::string> seen;
  engine::SubscriptionBag subs;
  subs += app.OnPause.Subscribe([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  subs += app.OnFocusChanged.Subscribe([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  subs += app.OnLowMemory.Subscribe([&] { seen.push_back("lowmem"); });
  app.NotifyFocus(false);
  app.NotifyPause(true);
  EXPECT_TRUE(app.paused());
  EXPECT_FALSE(app.focused());
  app.NotifyLowMemory();
  app.NotifyPause(false);
  app.NotifyFocus(true);
  // One list collects all three kinds of event, so this also checks their order relative to each
  // other.
  EXPECT_EQ(seen, (Events{"blur", "pause", "lowmem", "resume", "focus"}));
}

// ---- notifications, analytics -----------------------------------------------------------

TEST(Notifications, PendingListIsKeptInTheDataFolder) {
  engine::MemoryDataFolder folder;
  const auto when = *engine::DateTime::FromParts(2026, 12, 28, 7, 30, 15);
  {
    // The inner scope destroys this object before the folder is opened again, so whatever is read
    // later must have come through the folder.
    engine::DataFolderNotifications n(folder);
    n.Schedule("Old", "b", "notification.category.storage", when);
    // Must come before the second Schedule: it empties the list, so only the later notification is
    // left pending.
    n.CancelAll();
    n.Schedule("Come back and manage your production!", "Marlow is missing you", "notification.category.storage",
               when.AddMilliseconds(250));
  }
  engine::DataFolderNotifications reopened(folder);
  auto pending = reopened.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, "Come back and manage your production!");
  EXPECT_EQ(pending[0].category, "notification.category.storage");
  // The 250 milliseconds and the local, non-UTC kind both have to survive being stored and read
  // back.
  EXPECT_EQ(pending[0].fireTime, when.AddMilliseconds(250));
  EXPECT_FALSE(pending[0].fireTime.IsUtc());
  int next = reopened.Schedule("x", "y", "z", when);
  EXPECT_GT(next, pending[0].id) << "ids are not reused";
}

// A field of the wrong type must neither throw nor cost the user the other entries. An entry is
// given up when its time cannot be read, since it could not be scheduled.
TEST(Notifications, AndGameServicesReadHandEditedRecordsWithoutThrowing) {
  engine::MemoryDataFolder folder;
  folder.WriteText("notifications.json",
                   R"([{"Id": "seven", "Title": 5, "Body": "b", "Category": null, "FireTime": "2026-12-28T07:30:15"},
                         {"Id": 1e40, "Title": "t", "FireTime": "2026-12-29T07:30:15"},
                         {"Id": 4, "Title": "kept", "FireTime": "2026-12-30T07:30:15"},
                         {"Id": 9, "Title": "no time", "FireTime": 12}])");
  // The optional lets construction happen inside ASSERT_NO_THROW while the object stays usable
  // after the macro.
  std::optional<engine::DataFolderNotifications> n;
  ASSERT_NO_THROW(n.emplace(folder));
  auto pending = n->Pending();
  // Three of the four entries remain. The one whose FireTime is a number is dropped, while
  // unusable ids and titles do not remove an entry; the title 5 reads as empty text.
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0].title, "");
  EXPECT_EQ(pending[0].body, "b");
  EXPECT_EQ(pending[2].title, "kept");
  // The ids "seven" and 1e40 cannot be used as integers. The stored 4 can, so a new id has to be
  // above it.
  EXPECT_GT(n->Schedule("x", "y", "z", pending[2].fireTime), 4);

  folder.WriteText("game_services.json", R"({"PlayerId": 42, "PlayerName": ["x"], "Achievements": [1, "finish_p1"]})");
  std::optional<engine::LocalGameServices> gs;
  ASSERT_NO_THROW(gs.emplace(folder, engine::LocalGameServices::Options{}));
  EXPECT_FALSE(gs->player().id.empty()) << "a record without a usable id gets a new player";
  // The number in the list is skipped and the text entry beside it is kept.
  EXPECT_EQ(gs->unlockedAchievements(), Events{"finish_p1"});
}

TEST(Analytics, JsonLinesInOrderWithTime) {
  engine::MemoryDataFolder folder;
  auto t = *engine::DateTime::FromParts(2026, 12, 26, 5, 18, 27, 0, engine::DateTimeKind::Utc);
  // A fixed clock makes the time text in each line predictable.
  engine::JsonLinesAnalyticsSink sink(folder, [&] { return t; });
  sink.TutorialStart();
  sink.CustomEvent("BuildingBought", {{"id", "IronMine"}, {"count", 3}, {"base", "BASE_01"}});
  sink.TutorialStep(7);
  sink.TutorialComplete();

  std::istringstream lines(*folder.ReadText("analytics.jsonl"));
  std::vector<nlohmann::ordered_json> parsed;
  // Each line has to be a complete JSON document on its own, because parse throws on a partial
  // one. ordered_json keeps the written key order, which the payload comparison below depends on.
  for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::ordered_json::parse(line));
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0]["event"], "tutorial_start");
  EXPECT_EQ(parsed[1]["time"], "2026-12-26T05:18:27Z");
  EXPECT_EQ(parsed[1]["event"], "BuildingBought");
  EXPECT_EQ(parsed[1]["payload"].dump(), R"({"id":"IronMine","count":3,"base":"BASE_01"})");
  EXPECT_EQ(parsed[2]["index"], 7);
  EXPECT_EQ(parsed[3]["event"], "tutorial_complete");
}

// ---- local time --------------------------------------------------------------------

TEST(LocalTime, FollowsTheZoneIncludingDaylightSaving) {
  const char* old = std::getenv("TZ");
  // Copied at once because a later setenv may invalidate the pointer returned by getenv. After
  // this, old is only tested for null.
  std::string keep = old ? old : "";
  // A POSIX rule string, so no zone database is needed: one hour ahead of UTC in winter and two
  // from the last Sunday of March to the last Sunday of October.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  struct Case {
    int month;
    int utcHour;
    int localHour;
  };
  // Noon UTC is 13:00 on 1 January and 14:00 on 1 July, so a fixed offset would fail one of the
  // two.
  for (const Case& c : {Case{1, 12, 13}, Case{7, 12, 14}}) {
    // The 500 milliseconds show that the conversion keeps the part of a second in both directions.
    auto utc = *engine::DateTime::FromParts(2026, c.month, 1, c.utcHour, 0, 0, 500, engine::DateTimeKind::Utc);
    auto local = engine::ToLocalTime(utc);
    EXPECT_EQ(local.Hour(), c.localHour);
    EXPECT_EQ(local.Millisecond(), 500);
    EXPECT_FALSE(local.IsUtc());
    auto back = engine::ToUniversalTime(local);
    EXPECT_EQ(back, utc);
    EXPECT_TRUE(back.IsUtc());
  }
  // An unset variable is removed again and not set to empty text, as the two can mean different
  // zones. The tzset afterwards makes the C library read the restored value.
  if (old)
    setenv("TZ", keep.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// ---- small services -------------------------------------------------------------------

TEST(ReviewPrompt, AnswersOnUpdateAndStopsForGood) {
  engine::MemorySettingsStore settings;
  // The second argument is the answer this prompt will give, so no user is needed.
  engine::LocalReviewPrompt prompt(&settings, engine::ReviewAnswer::Refuse);
  std::vector<engine::ReviewAnswer> answers;
  prompt.Show([&](engine::ReviewAnswer a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty());
  prompt.Update();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(engine::ReviewAnswerName(answers[0]), "Refuse");

  prompt.StopAsking();
  // Shares the settings store with the first prompt, which is how the wish to stop reaches a later
  // run.
  engine::LocalReviewPrompt nextRun(&settings);
  EXPECT_TRUE(nextRun.stoppedAsking());
  nextRun.Show([&](engine::ReviewAnswer a) { answers.push_back(a); });
  nextRun.Update();
  // Once asking has stopped, Show neither counts as shown nor calls back, so the list still holds
  // just the first answer.
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_EQ(nextRun.shownCount(), 0);
}

TEST(InstallReferrer, AnswersOnceFromUpdate) {
  engine::InstallReferrerDetails failure;
  failure.error = "SERVICE_UNAVAILABLE";
  engine::LocalInstallReferrer referrer(failure);
  std::vector<std::string> errors;
  referrer.Query([&](const engine::InstallReferrerDetails& d) { errors.push_back(d.error); });
  EXPECT_TRUE(errors.empty());
  referrer.Update();
  // The second Update checks that the callback is dropped after its first use; a failure is also
  // an answer and is not retried.
  referrer.Update();
  EXPECT_EQ(errors, Events{"SERVICE_UNAVAILABLE"});
}

TEST(Vibration, PatternsAreChecked) {
  // The spacecraft launch: 31 steps, odd steps silent.
  engine::VibrationPattern launch;
  const int amps[] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 160, 100, 60};
  for (int i = 0; i < 31; ++i) {
    // Counting i from zero, even steps last 0 ms and are silent, and odd ones last 200 ms at
    // amps[i / 2]: i = 1 gives 20 and i = 29 gives amps[14], which is 60.
    launch.timingsMs.push_back(i % 2 ? 200 : 0);
    launch.amplitudes.push_back(i % 2 ? amps[i / 2] : 0);
  }
  struct Case {
    engine::VibrationPattern p;
    bool ok;
  };
  // The refused patterns are, in order: no steps, one timing for two amplitudes, a negative
  // timing, an amplitude above 255, and an index of 1 where the single step has index 0.
  const Case cases[] = {
      {launch, true},
      {{{100, 50}, {255, 0}, 0}, true},
      {{{}, {}, -1}, false},
      {{{100}, {10, 20}, -1}, false},
      {{{-1}, {10}, -1}, false},
      {{{100}, {256}, -1}, false},
      {{{100}, {10}, 1}, false},
  };
  engine::RecordingVibration v;
  engine::Log::SetStderrEnabled(false);
  for (const auto& c : cases) EXPECT_EQ(v.Vibrate(c.p), c.ok);
  engine::Log::SetStderrEnabled(true);
  // Two of the seven patterns are valid; a refused one must not be recorded as played.
  EXPECT_EQ(v.played.size(), 2u);
}

TEST(Platform, ScopedInstallAndPumpReachEveryService) {
  engine::FakePlatform fake;
  {
    // Installs the fake services for this block alone. When the scope ends they are taken out
    // again, and the check after it finds a null http pointer.
    engine::ScopedPlatform scope(fake.services());
    engine::Platform& p = engine::GetPlatform();
    ASSERT_EQ(p.http, &fake.http);
    int replies = 0;
    fake.http.QueueReply(200, "{}");
    p.http->Send({}, [&](const engine::HttpResult&) { ++replies; });
    bool referred = false;
    p.referrer->Query([&](const engine::InstallReferrerDetails&) { referred = true; });
    p.secureStorage->Set("Credentials", "a:b");
    // Clearing the settings also clears the secure storage, so the fake has to connect the two
    // stores.
    p.settings->DeleteAll();
    EXPECT_FALSE(p.secureStorage->Has("Credentials"));
    // A single Pump has to deliver both the HTTP reply and the referrer answer.
    fake.Pump();
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(referred);
  }
  EXPECT_EQ(engine::GetPlatform().http, nullptr);
}

TEST(Platform, LocalPlatformKeepsEverythingInItsDataFolder) {
  engine::testing::TempDir dir;
  engine::LocalPlatformConfig config;
  config.dataFolder = dir / "data";
  config.app.version = "1.2.3";
  engine::LocalPlatform local(config);
  const engine::Platform& p = local.services();
  // The services have unrelated types, so the pointers are cast to const void* to fit in one list
  // for the null check.
  for (const void* service :
       {(const void*)p.http, (const void*)p.settings, (const void*)p.secureStorage, (const void*)p.dataFolder,
        (const void*)p.device, (const void*)p.app, (const void*)p.ads, (const void*)p.gameServices,
        (const void*)p.notifications, (const void*)p.analytics, (const void*)p.review, (const void*)p.referrer,
        (const void*)p.vibration, (const void*)p.clipboard, (const void*)p.url, (const void*)p.screenshots}) {
    EXPECT_NE(service, nullptr);
  }
  EXPECT_EQ(p.device->info().app.version, "1.2.3");
  p.settings->SetString("BuildVersion", "1.2.3");
  ASSERT_TRUE(p.settings->Save());
  ASSERT_TRUE(p.secureStorage->Set("Credentials", "u:s"));
  p.gameServices->SignIn();
  // Sign-in finishes during Pump; before it the token would still be empty.
  local.Pump();
  EXPECT_FALSE(p.gameServices->IdentityToken().empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "stored_settings.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "secure_storage.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "game_services.json"));
}

}  // namespace
