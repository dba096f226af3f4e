// The network manager: the game clock, login replies, content tries, saves, messages and
// game-services linking, against scripted replies.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/network_manager.h"
#include "backend/stored_credentials.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/data/datetime.h"
#include "engine/data/json.h"
#include "save/local_save.h"
#include "tests/backend/backend_test_support.h"

namespace korvel {
namespace {

using engine::DateTime;
using engine::FakeHttpClient;
using engine::TimeSpan;
using testing::BackendFixture;
using testing::LoginReplyBody;

// The parse result is dereferenced without a check, so pass only literals that are valid ISO 8601
// text.
DateTime Iso(const char* text) { return *DateTime::ParseIso8601(text); }

// Adds nothing to the shared fixture. The empty subclass gives these tests their own suite name
// and serves as the base of KeptProgressTest further down.
class NetworkManagerTest : public BackendFixture {};

// ---- the game clock ---------------------------------------------------------------------------

TEST_F(NetworkManagerTest, TheClockIsAnchoredByTheFirstSuccessfulLoginOnly) {
  engine::Log::SetStderrEnabled(false);
  engine::LogCapture log;
  // The fallback time comes from the device clock and cannot be predicted exactly, so it is
  // bracketed between one reading taken before the call and one taken after it.
  const DateTime before = engine::SystemUtcNow();
  const DateTime fake = NetworkManager::GetNow();
  EXPECT_TRUE(log.Contains("Fake Game Startup Time!"));
  EXPECT_LE(before, fake);
  EXPECT_LE(fake, engine::SystemUtcNow());

  // A refused login carries a time too, but it anchors nothing.
  realtime_.Set(40.0);
  // The timestamp is valid and years away from the later login's time. Since the first accepted
  // time is kept for good, taking it here would spoil every clock check below.
  platform_.http.QueueReply(401, R"({"error":"unknown user or wrong secret","timestamp":"2030-01-01T00:00:00Z"})");
  int64_t refusedStatus = 0;
  manager_->Login("user-1", "wrong", [&](ResponseObject& r) { refusedStatus = r.StatusCode; });
  Pump();
  EXPECT_EQ(refusedStatus, 401);
  EXPECT_FALSE(NetworkManager::HasGameStartupTime());

  // The real-time clock is moved before the login so that the anchor differs from the server's
  // time. With 100 seconds on the clock and a reply of 05:18:27, the stored anchor is 05:16:47,
  // and GetNow() adds the 100 seconds back to reach 05:18:27.
  realtime_.Set(100.0);
  LogIn("2026-12-26T05:18:27Z");
  const DateTime server = Iso("2026-12-26T05:18:27Z");
  EXPECT_EQ(NetworkManager::ServerLoginTime(), server - TimeSpan::FromSeconds(100));
  EXPECT_EQ(NetworkManager::GetNow(), server);
  EXPECT_TRUE(NetworkManager::GetNow().IsUtc());

  // An hour in the background: no frame runs, the real-time clock keeps counting.
  realtime_.Advance(3600.0);
  EXPECT_EQ(NetworkManager::GetNow(), server + TimeSpan::FromSeconds(3600));

  // The account restore logs in again: the reply is replaced, the clock is not moved.
  platform_.http.QueueReply(200, LoginReplyBody("2031-05-05T00:00:00Z", "user-2", "token-2"));
  // The reply's user and its time are handled separately. The user and token of this second login
  // replace the first ones, while its 2031 timestamp is ignored because an anchor already exists.
  manager_->Login("user-2", "secret-2", [](ResponseObject&) {});
  Pump();
  EXPECT_EQ(manager_->GetLoginResponse()->user->userid, "user-2");
  EXPECT_EQ(NetworkManager::GetNow(), server + TimeSpan::FromSeconds(3600));
  engine::Log::SetStderrEnabled(true);
}

TEST_F(NetworkManagerTest, TheClockKeepsMillisecondsAfterAMonthOfRunning) {
  LogIn("2026-12-26T05:18:27Z");
  const DateTime anchor = NetworkManager::ServerLoginTime();
  // Thirty days are 2,592,000 seconds, so the expected difference is 2,592,000,123 milliseconds. A
  // single-precision float can only step by a quarter of a second at that size and would lose the
  // 123 milliseconds, so the time has to stay in double or integer form all the way through.
  realtime_.Set(30.0 * 24 * 3600 + 0.123);
  EXPECT_EQ((NetworkManager::GetNow() - anchor).Ticks(),
            (30LL * 24 * 3600 * 1000 + 123) * TimeSpan::kTicksPerMillisecond);
}

// ---- login replies ----------------------------------------------------------------------------

TEST_F(NetworkManagerTest, ARefusedLoginIsNoLoginReplyAndNothingUsesAMissingUser) {
  // A refusal with a readable error body still reaches the caller, once. What it must not do is
  // become the login reply, because other calls take the user from there.
  platform_.http.QueueReply(401, R"({"error":"unknown user or wrong secret"})");
  int calls = 0;
  manager_->Login("user-1", "wrong", [&](ResponseObject&) { ++calls; });
  Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager_->GetLoginResponse(), nullptr);

  // Clearing the records drops the login request, so the count below covers just these three
  // calls. Without a user none of them may send anything, and they have to return quietly instead
  // of reading through a null reply.
  platform_.http.ClearRecords();
  manager_->Save([](ResponseObject&) {}, 0);
  manager_->ClaimMessage("m-1", [](ResponseObject&) {});
  manager_->LoadContent("1", [](ResponseObject&) {});
  EXPECT_EQ(RequestCount(), 0u);

  // After a good login, a later refusal leaves the good reply in place.
  LogIn();
  // The earlier token must survive this failure, or saves and claims would stop working after one
  // failed repeat of the login.
  platform_.http.QueueReply(500, R"({"error":"internal error"})");
  manager_->Login("user-1", "secret-1", [](ResponseObject&) {});
  Pump();
  ASSERT_NE(manager_->GetLoginResponse(), nullptr);
  EXPECT_EQ(manager_->GetLoginResponse()->user->sessiontoken, "token-1");
}

TEST_F(NetworkManagerTest, AnUnreadableLoginReplyEndsWithoutCallback) {
  engine::Log::SetStderrEnabled(false);
  // Three ways to end up without a usable login: no connection, a body that is not JSON, and valid
  // JSON whose user is null. The last one has a good timestamp, which shows that the clock is
  // anchored only after the whole reply has been accepted.
  const std::vector<engine::HttpResult> replies = {
      FakeHttpClient::Failed(engine::HttpState::ConnectTimeout),
      FakeHttpClient::Finished(200, "<html>"),
      FakeHttpClient::Finished(200, R"({"timestamp":"2026-12-26T05:18:27Z","user":null})"),
  };
  for (const engine::HttpResult& reply : replies) {
    SCOPED_TRACE(reply.body);
    engine::LogCapture log;
    platform_.http.QueueReply(reply);
    int calls = 0;
    // Callers cannot wait for the callback alone: unlike a 401 with an error body, these replies
    // end in a log line and nothing else.
    manager_->Register(nullptr, "not collected", [&](ResponseObject&) { ++calls; });
    Pump();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains("Error while registering or logging in!"));
    EXPECT_EQ(manager_->GetLoginResponse(), nullptr);
    EXPECT_FALSE(NetworkManager::HasGameStartupTime());
  }
  engine::Log::SetStderrEnabled(true);
}

// Both requests are in flight together and the older one is answered first, with a perfectly good
// 200. It must still be dropped whole: no callback, no login reply and no anchor. The anchor
// matters most, since a 2020 time taken here could not be corrected by the second reply.
TEST_F(NetworkManagerTest, OnlyTheNewestLoginAttemptIsHandled) {
  int first = 0, second = 0;
  manager_->Login("user-1", "secret-1", [&](ResponseObject&) { ++first; });
  manager_->Login("user-1", "secret-1", [&](ResponseObject&) { ++second; });
  // The ids come in the order the requests were sent, so ids[0] belongs to the first attempt and
  // ids[1] to the second.
  const std::vector<uint64_t> ids = platform_.http.UnansweredIds();
  ASSERT_EQ(ids.size(), 2u);

  platform_.http.Respond(ids[0], FakeHttpClient::Finished(200, LoginReplyBody("2020-01-01T00:00:00Z", "u", "old")));
  Pump();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(manager_->GetLoginResponse(), nullptr);
  EXPECT_FALSE(NetworkManager::HasGameStartupTime());

  platform_.http.Respond(ids[1], FakeHttpClient::Finished(200, LoginReplyBody("2026-12-26T05:18:27Z")));
  Pump();
  EXPECT_EQ(second, 1);
  EXPECT_EQ(manager_->GetLoginResponse()->user->sessiontoken, "token-1");
  EXPECT_EQ(NetworkManager::ServerLoginTime(), Iso("2026-12-26T05:18:27Z"));
}

TEST_F(NetworkManagerTest, RegistrationSendsTheOldSavegameOnlyWhenThereIsOne) {
  // The key has to be missing altogether when there is no savegame, not present with a null value.
  // The body can be read without a Pump() because the request is handed to the HTTP client during
  // the call.
  manager_->Register(nullptr, "not collected", [](ResponseObject&) {});
  EXPECT_FALSE(engine::Json::parse(LastRequest().body).contains("OldSavegame"));

  auto old = std::make_shared<ServerSavegame>();
  old->PlanetScene = "Planet_02";
  manager_->Register(old, "utm_source=test", [](ResponseObject&) {});
  const engine::Json body = engine::Json::parse(LastRequest().body);
  EXPECT_EQ(body["OldSavegame"]["PlanetScene"], "Planet_02");
  EXPECT_EQ(body["Referrer"], "utm_source=test");
}

// ---- content ----------------------------------------------------------------------------------

struct ContentCall {
  std::vector<long> replies;  // status of each try; 0 = no response
  size_t expectedRequests;
  int64_t callbackStatus;
};

// The calls of one case run one after another in the same process state, so tries used up by one
// call are missing for the next.
struct ContentCase {
  const char* name;
  std::vector<ContentCall> calls;
};

TEST_F(NetworkManagerTest, ContentIsTriedAtMostFourTimesPerProcess) {
  // What is limited is the number of repeats: three per process, on top of the one request each
  // call may always send. In the last case the first call uses two repeats (three requests), the
  // second uses the remaining one (two requests), and the third gets a single request with none
  // left.
  const std::vector<ContentCase> cases = {
      {"three failures, then success", {{{500, 0, 503, 200}, 4, 200}}},
      {"four failures give up", {{{500, 0, 503, 502}, 4, 502}}},
      {"a later call gets the tries that are left, and always one",
       {{{500, 500, 200}, 3, 200}, {{500, 500}, 2, 500}, {{404}, 1, 404}}},
  };
  // Each content value is itself text, here with JSON inside. The quests entry must come back as
  // that same text, not as a parsed object.
  const std::string content = R"({"content":{"buildings":"[]","quests":"{\"a\":1}"}})";
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs the full number of repeats again. The first case uses up all three, so
    // without a reset the second would stop after one request.
    NetworkManager::ResetProcessState();
    LogIn();
    for (const ContentCall& call : c.calls) {
      platform_.http.ClearRecords();
      for (long status : call.replies) {
        if (status == 0)
          platform_.http.QueueReply(FakeHttpClient::Failed(engine::HttpState::ProcessTimeout));
        else
          platform_.http.QueueReply(status, status == 200 ? content : "{}");
      }
      int calls = 0;
      int64_t status = -1;
      manager_->LoadContent("7", [&](ResponseObject& r) {
        ++calls;
        status = r.StatusCode;
      });
      EXPECT_TRUE(manager_->IsLoadingContent());
      // Every repeat needs a further Pump() before its reply arrives. Six rounds are more than the
      // four tries need, so a surplus request would show up in the count.
      for (int i = 0; i < 6; ++i) Pump();
      EXPECT_EQ(RequestCount(), call.expectedRequests);
      EXPECT_EQ(calls, 1);
      // The callback hears only the final outcome. Earlier failures are swallowed by the repeats,
      // so 500, 0, 503, 502 reports 502.
      EXPECT_EQ(status, call.callbackStatus);
      EXPECT_FALSE(manager_->IsLoadingContent());
      if (status == 200) {
        ASSERT_NE(manager_->GetLoadedContent(), nullptr);
        EXPECT_EQ(manager_->GetLoadedContent()->at("quests"), "{\"a\":1}");
        EXPECT_EQ(manager_->LoadedContentVersion, "7");
        EXPECT_TRUE(manager_->ContentHasLoadedOkay());
      }
    }
  }
}

TEST_F(NetworkManagerTest, AnUnreadableContentReplyIsStoredAndNotCalledBack) {
  engine::Log::SetStderrEnabled(false);
  LogIn();
  // All three arrive with status 200, so only the body is at fault: no content key, no JSON, and a
  // value that is a number where text is required. Unlike a failed status, such a reply is not
  // tried again, and loading is over after one Pump().
  for (const char* body : {R"({"other":{}})", "not json", R"({"content":{"buildings":1}})"}) {
    SCOPED_TRACE(body);
    engine::LogCapture log;
    platform_.http.QueueReply(200, body);
    int calls = 0;
    manager_->LoadContent("7", [&](ResponseObject&) { ++calls; });
    Pump();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(manager_->IsLoadingContent());
    EXPECT_FALSE(manager_->ContentHasLoadedOkay());
    // With no callback, the stored message and the two state queries are how the rest of the game
    // can learn that the load ended badly.
    EXPECT_FALSE(manager_->GetContentErrorLoadingMessage().empty());
    EXPECT_TRUE(log.Contains("#### Load Content Error: " + manager_->GetContentErrorLoadingMessage()));
    // The version changes only once content has been accepted, so "7" must not appear here
    // although it was asked for.
    EXPECT_EQ(manager_->LoadedContentVersion, "local");
  }
  engine::Log::SetStderrEnabled(true);
}

TEST_F(NetworkManagerTest, ARepliesOfAnEarlierContentRequestNeitherRetryNorCallBack) {
  LogIn();
  int first = 0, second = 0;
  manager_->LoadContent("old", [&](ResponseObject&) { ++first; });
  manager_->LoadContent("new", [&](ResponseObject&) { ++second; });
  const std::vector<uint64_t> ids = platform_.http.UnansweredIds();
  ASSERT_EQ(ids.size(), 2u);
  // For the current request a 500 would cause a repeat. Coming from a replaced request it must
  // change nothing: no third request, no try counted, and the loading state stays on because the
  // newer request is still open.
  platform_.http.Respond(ids[0], FakeHttpClient::Finished(500, "{}"));
  Pump();
  EXPECT_EQ(RequestCount(), 2u) << "no retry for the earlier request";
  EXPECT_EQ(NetworkManager::LoadContentTries(), 0);
  EXPECT_TRUE(manager_->IsLoadingContent());

  platform_.http.Respond(ids[1], FakeHttpClient::Finished(200, R"({"content":{"buildings":"[]"}})"));
  Pump();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(manager_->LoadedContentVersion, "new");
}

// ---- saves ------------------------------------------------------------------------------------

TEST_F(NetworkManagerTest, NoSaveIsSentWithoutLoginOrLoadedPlanet) {
  int calls = 0;
  // The two conditions are tested one at a time: first no login with the fixture's planet state
  // untouched, then a login with no planet loaded. Neither save may call back, since nothing was
  // sent.
  manager_->Save([&](ResponseObject&) { ++calls; }, 0);
  LogIn();
  planetLoaded_ = false;
  manager_->Save([&](ResponseObject&) { ++calls; }, 0);
  Pump();
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(calls, 0);
}

TEST_F(NetworkManagerTest, ASaveReplyStampsTheSavegameAndDrivesTheIndicator) {
  LogIn();
  // Each upload should produce exactly two states: one when it starts and one when it ends. A
  // success hides the indicator, while a failure leaves it visible with a different text and
  // color.
  std::vector<SavingIndicatorState> shown;
  auto sub = NetworkManager::OnSavingIndicator.Subscribe([&](const SavingIndicatorState& s) { shown.push_back(s); });

  platform_.http.QueueReply(200, R"({"savedTS":"2026-12-26T05:20:00Z"})");
  int64_t status = -1;
  manager_->Save([&](ResponseObject& r) { status = r.StatusCode; }, 0);
  Pump();
  EXPECT_EQ(status, 200);
  EXPECT_EQ(Savegame::Data.Saved, Iso("2026-12-26T05:20:00Z"));
  // The reply is parsed into a typed object held by the shared client response, so code that reads
  // it later has to cast to this type.
  EXPECT_NE(dynamic_cast<GameSavedDTO*>(BackendClient::Response().ParsedBody.get()), nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].visible);
  EXPECT_EQ(shown[0].text, "Saving...");
  EXPECT_EQ(shown[0].color, SavingIndicatorColor::OverchargeFuelBar);
  EXPECT_FALSE(shown[1].visible);

  shown.clear();
  // A lost connection does reach the save's callback, with status 0. This differs from a login,
  // where the same failure ends without a callback. The stored save time must stay at the last
  // value the server confirmed.
  platform_.http.QueueReply(FakeHttpClient::Failed(engine::HttpState::ConnectTimeout));
  manager_->Save([&](ResponseObject& r) { status = r.StatusCode; }, 1);
  Pump();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Savegame::Data.Saved, Iso("2026-12-26T05:20:00Z"));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[1].visible);
  EXPECT_EQ(shown[1].text, "failed");
  EXPECT_EQ(shown[1].color, SavingIndicatorColor::SemiWarningOrange);

  // A 200 reply that cannot be read ends without callback; the caller's time-out counts it.
  int calls = 0;
  platform_.http.QueueReply(200, "nope");
  engine::Log::SetStderrEnabled(false);
  manager_->Save([&](ResponseObject&) { ++calls; }, 0);
  Pump();
  engine::Log::SetStderrEnabled(true);
  EXPECT_EQ(calls, 0);
}

// Save "a" leaves at once, while "b" and "c" wait and share one later upload. That upload sends
// the newest state, so both callers are answered by its single reply and neither is dropped.
TEST_F(NetworkManagerTest, OneUploadAtATimeAndTheNewestWaitingSavegameGoesNext) {
  LogIn();
  std::vector<std::string> answered;
  auto record = [&](const char* name) { return [&answered, name](ResponseObject&) { answered.push_back(name); }; };
  manager_->Save(record("a"), 0);
  manager_->Save(record("b"), 1);
  manager_->Save(record("c"), 2);
  ASSERT_EQ(RequestCount(), 1u);
  EXPECT_TRUE(manager_->HasWaitingSave());

  const uint64_t first = platform_.http.UnansweredIds().at(0);
  platform_.http.Respond(first, FakeHttpClient::Finished(200, R"({"savedTS":"2026-12-26T06:00:00Z"})"));
  // Delivering the reply does two things in one Pump(): it answers "a" and then starts the waiting
  // upload. Nothing else has to trigger the second request.
  Pump();
  EXPECT_EQ(answered, (std::vector<std::string>{"a"}));
  ASSERT_EQ(RequestCount(), 2u);
  const engine::HttpRequest& next = LastRequest();
  // Built after the first reply: it carries that save's stored time and the newest count.
  EXPECT_EQ(engine::Json::parse(next.body)["Saved"], "2026-12-26T06:00:00Z");
  // The header is read by position as well as by name, so inserting another header before it
  // breaks this check. The value 2 comes from "c"; the 1 passed with "b" is superseded.
  EXPECT_EQ(next.headers[3], (std::pair<std::string, std::string>{"saveerrorcount", "2"}));
  EXPECT_FALSE(manager_->HasWaitingSave());
  // One postponement is outstanding while the second upload runs, not one for each upload sent so
  // far.
  EXPECT_EQ(platform_.http.PendingShutdownPostpones(), 1);

  platform_.http.Respond(platform_.http.UnansweredIds().at(0),
                         FakeHttpClient::Finished(200, R"({"savedTS":"2026-12-26T06:00:01Z"})"));
  Pump();
  EXPECT_EQ(answered, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(manager_->IsSaveInFlight());
}

// ---- keeping progress: the local copy, refused sessions, far-future times -------------------------

class KeptProgressTest : public NetworkManagerTest {
 protected:
  // The base setup runs first and the two additions build on it. The save code gets this test's
  // data folder so that local copies can be written, and the stored credentials are what a new
  // login after a refused session will use.
  void SetUp() override {
    NetworkManagerTest::SetUp();
    Savegame::services.dataFolder = &platform_.dataFolder;
    platform_.secureStorage.Set(NetworkManager::kCredentialsKey, "user-1:secret-1");
  }
  // Reads the file again on each call, so every check sees what is on the device at that moment
  // and not an earlier result.
  std::optional<LocalSave> Copy() const { return LocalSave::Read(); }
  // Cuts the base address off the recorded request so that tests can compare short paths such as
  // "/save". It relies on every request starting with that address.
  std::string PathOf(size_t request) const {
    const std::string& url = platform_.http.requests().at(request).request.url;
    return url.substr(std::string(testing::kBaseUrl).size());
  }
};

TEST_F(KeptProgressTest, EveryUploadIsKeptOnTheDeviceAndMarkedOnlyWhenTheServerStoredIt) {
  LogIn();
  Savegame::Data.PlanetScene = "Planet_01";
  Savegame::Data.Progress = std::make_shared<Savegame::ProgressData>();
  Savegame::Data.Progress->UFOsCaught = 7;
  // A queued reply is delivered only by Pump(). That leaves a gap after Save() in which the copy
  // can be inspected as it would be if the app were killed before an answer came.
  platform_.http.QueueReply(FakeHttpClient::Failed(engine::HttpState::ConnectTimeout));
  manager_->Save([](ResponseObject&) {}, 0);
  std::optional<LocalSave> copy = Copy();
  ASSERT_TRUE(copy.has_value()) << "written before the request leaves";
  EXPECT_EQ(copy->userid, "user-1");
  EXPECT_FALSE(copy->acknowledged);
  // Comparing the full text ensures that restoring from the copy gives the same state the server
  // would have received.
  EXPECT_EQ(copy->text, LastRequest().body) << "the copy holds what was sent";
  Pump();
  ASSERT_TRUE(Copy().has_value());
  EXPECT_FALSE(Copy()->acknowledged) << "a failed upload stays unconfirmed";

  // Only a stored reply turns the mark on. The second Save() writes a new copy first, and the
  // reply then changes its acknowledged flag to true.
  platform_.http.QueueReply(200, R"({"savedTS":"2026-12-26T05:20:00Z"})");
  manager_->Save([](ResponseObject&) {}, 1);
  Pump();
  ASSERT_TRUE(Copy().has_value());
  EXPECT_TRUE(Copy()->acknowledged);
  ASSERT_NE(Copy()->Parsed(), nullptr);
  EXPECT_EQ(Copy()->Parsed()->Progress->UFOsCaught, 7);

  // A file that is not such a copy is kept as a backup and counts as absent.
  platform_.dataFolder.WriteText(LocalSave::FileName, "{\"userid\": 3");
  engine::Log::SetStderrEnabled(false);
  EXPECT_FALSE(Copy().has_value());
  engine::Log::SetStderrEnabled(true);
  EXPECT_FALSE(platform_.dataFolder.Exists(LocalSave::FileName));
  bool kept = false;
  // The name of the backup is not fixed here, so the search goes by content: the broken text must
  // still exist unchanged under some other name.
  for (const auto& [name, text] : platform_.dataFolder.files()) kept |= text == "{\"userid\": 3";
  EXPECT_TRUE(kept);
}

// One row per way a refused upload can end. The paths list holds the complete request order, so a
// missing, extra or swapped request fails the row.
struct RefusedSessionCase {
  const char* name;
  long loginStatus;     // reply to the new login
  long registerStatus;  // reply to the registration after a refused login (0: none expected)
  std::vector<std::string> paths;
  int64_t answered;                // the status the save's caller sees
  const char* storedCredentials;   // afterwards
  const char* refusedCredentials;  // kept aside ("" none)
};

// GoogleTest finds this function through the argument's type and prints the case name on failure
// in place of the raw bytes of the struct.
void PrintTo(const RefusedSessionCase& c, std::ostream* os) { *os << c.name; }

// The leading colons are needed: inside this namespace a plain testing:: finds the project's own
// test helpers and not GoogleTest. The parameter interface is mixed in separately because the
// fixture is already a test class.
class RefusedSessionTest : public KeptProgressTest, public ::testing::WithParamInterface<RefusedSessionCase> {};

TEST_P(RefusedSessionTest, ARefusedUploadLogsInAgainOrRegistersWithTheLiveSave) {
  const RefusedSessionCase& c = GetParam();
  LogIn();
  Savegame::Data.Progress = std::make_shared<Savegame::ProgressData>();
  Savegame::Data.Progress->BugsCaught = 12;
  // Replies are chosen by path and not from a queue, because the manager itself decides which
  // request follows. A wrong order then still gets plausible answers and shows up in the recorded
  // paths.
  platform_.http.SetResponder([&](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
    const std::string path = r.url.substr(std::string(testing::kBaseUrl).size());
    if (path == "/login")
      return FakeHttpClient::Finished(c.loginStatus, c.loginStatus == 200
                                                         ? LoginReplyBody("2026-12-26T05:30:00Z", "user-1", "token-2")
                                                         : R"({"error":"unknown user or wrong secret"})");
    if (path == "/register")
      return FakeHttpClient::Finished(
          c.registerStatus, c.registerStatus == 200 ? LoginReplyBody("2026-12-26T05:30:00Z", "user-2", "token-3", 2)
                                                    : R"({"error":"busy"})");
    // The first upload carries the refused session; a new one is stored.
    const bool newSession = r.headers.size() > 5 && r.headers[5].second != "token-1";
    return newSession ? FakeHttpClient::Finished(200, R"({"savedTS":"2026-12-26T05:31:00Z"})")
                      : FakeHttpClient::Finished(401, R"({"error":"no valid session"})");
  });
  std::vector<int64_t> statuses;
  engine::Log::SetStderrEnabled(false);
  manager_->Save([&](ResponseObject& r) { statuses.push_back(r.StatusCode); }, 0);
  // The longest row needs four requests, each answered in a later round. Six rounds leave room to
  // notice a request that should not follow.
  for (int i = 0; i < 6; ++i) Pump();
  engine::Log::SetStderrEnabled(true);
  std::vector<std::string> paths;
  for (size_t i = 0; i < RequestCount(); ++i) paths.push_back(PathOf(i));
  EXPECT_EQ(paths, c.paths);
  EXPECT_EQ(statuses, (std::vector<int64_t>{c.answered})) << "the caller hears once, after the retry";
  EXPECT_FALSE(manager_->IsSaveInFlight());
  EXPECT_EQ(platform_.secureStorage.Get(NetworkManager::kCredentialsKey), c.storedCredentials);
  EXPECT_EQ(platform_.secureStorage.Get(StoredCredentials::kRefusedKey).value_or(""), c.refusedCredentials);
  // In both rows that register, the registration is the third request, after /save and /login,
  // hence index 2. The count of 12 was set in memory after the login, so finding it there proves
  // that the live state was sent.
  if (c.registerStatus != 0) {
    // The new account starts from this session's progress.
    const engine::Json body = engine::Json::parse(platform_.http.requests().at(2).request.body);
    EXPECT_EQ(body["OldSavegame"]["Progress"]["BugsCaught"], 12);
  }
}

// Only a login refused with 401 leads to a registration. A 503 says nothing about the account, so
// the credentials stay and the caller gets the upload's own 401. Old credentials are set aside
// only once a new account exists: with registration answered by 503 they remain the stored ones.
const RefusedSessionCase kRefusedSessionCases[] = {
    {"NewLoginThenSentAgain", 200, 0, {"/save", "/login", "/save"}, 200, "user-1:secret-1", ""},
    {"UnknownAccountRegistersWithTheLiveSave",
     401,
     200,
     {"/save", "/login", "/register", "/save"},
     200,
     "user-2:secret-1",
     "user-1:secret-1"},
    {"LoginFailsTheUploadFailsOnce", 503, 0, {"/save", "/login"}, 401, "user-1:secret-1", ""},
    {"RegistrationFailsTheAccountStays", 401, 503, {"/save", "/login", "/register"}, 401, "user-1:secret-1", ""},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedSessionTest, ::testing::ValuesIn(kRefusedSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptProgressTest, ASecondRefusalAfterANewLoginIsFinalAndTheNextSaveGoesOut) {
  LogIn();
  platform_.http.SetResponder([&](const engine::HttpRequest& r) -> std::optional<engine::HttpResult> {
    if (r.url.ends_with("/login")) return FakeHttpClient::Finished(200, LoginReplyBody("2026-12-26T05:30:00Z"));
    return FakeHttpClient::Finished(401, R"({"error":"no valid session"})");
  });
  std::vector<int64_t> statuses;
  engine::Log::SetStderrEnabled(false);
  manager_->Save([&](ResponseObject& r) { statuses.push_back(r.StatusCode); }, 0);
  // This save waits behind the first one. It must get its own single new login after the first has
  // failed for good, so the two uploads make six requests in total and each caller hears one 401.
  manager_->Save([&](ResponseObject& r) { statuses.push_back(r.StatusCode); }, 1);
  for (int i = 0; i < 6; ++i) Pump();
  engine::Log::SetStderrEnabled(true);
  // Each upload logs in once: never a loop of logins within one upload.
  std::vector<std::string> paths;
  for (size_t i = 0; i < RequestCount(); ++i) paths.push_back(PathOf(i));
  EXPECT_EQ(paths, (std::vector<std::string>{"/save", "/login", "/save", "/save", "/login", "/save"}));
  EXPECT_EQ(statuses, (std::vector<int64_t>{401, 401}));
  EXPECT_FALSE(manager_->IsSaveInFlight());
}

TEST_F(KeptProgressTest, ASaveTimeFarAheadOfTheGameClockIsNotTaken) {
  LogIn("2026-12-26T05:18:27Z");
  // The order of the rows matters, because the last two expect the time taken by the first. The
  // game clock stands at 05:18:27, so the limit of one day ends at 05:18:27 on the 27th: 05:18:00
  // is 27 seconds inside it and 05:19:00 is 33 seconds outside.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-27T05:18:00Z", "2026-12-27T05:18:00Z"},  // within a day: taken
      {"2031-01-01T00:00:00Z", "2026-12-27T05:18:00Z"},  // years ahead: ignored, the last one stays
      {"2026-12-27T05:19:00Z", "2026-12-27T05:18:00Z"},  // just over a day: ignored
  };
  for (const auto& [replied, kept] : cases) {
    platform_.http.QueueReply(200, std::string(R"({"savedTS":")") + replied + "\"}");
    int64_t status = 0;
    engine::Log::SetStderrEnabled(false);
    manager_->Save([&](ResponseObject& r) { status = r.StatusCode; }, 0);
    Pump();
    engine::Log::SetStderrEnabled(true);
    // The upload itself still counts as successful. Only the time in the reply is ignored.
    EXPECT_EQ(status, 200) << replied;
    EXPECT_EQ(Savegame::Data.Saved, Iso(kept)) << replied;
  }
}

// ---- messages and game services -----------------------------------------------------------------

TEST_F(NetworkManagerTest, AClaimedMessageLeavesTheLoginReplyAtOnceEvenWhenTheClaimFails) {
  // The extra braces around the gift make Items a list with one entry. The second message has a
  // null list and must load all the same.
  engine::Json messages = {{"m1", {{"ID", "m1"}, {"Text", "Hi"}, {"Items", {{{"Resource", "Premium"}, {"Value", 5}}}}}},
                           {"m2", {{"ID", "m2"}, {"Text", "Yo"}, {"Items", nullptr}}}};
  platform_.http.QueueReply(200, LoginReplyBody("2026-12-26T05:18:27Z", "user-1", "token-1", 0, messages));
  manager_->Login("user-1", "secret-1", [](ResponseObject&) {});
  Pump();
  // This refers to the map inside the login reply, not to a copy, so later checks see removals
  // made by the manager. It is usable as long as no further login replaces the reply.
  auto& held = *manager_->GetLoginResponse()->user->serverMessages;
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held.at("m1").Items->at(0).Resource, ResourceType::Premium);
  EXPECT_EQ(held.at("m1").Items->at(0).Value, 5);

  platform_.http.QueueReply(500, "{}");
  int64_t status = -1;
  manager_->ClaimMessage("m1", [&](ResponseObject& r) { status = r.StatusCode; });
  // Checked before Pump(), while the claim is still open. The message has to be off the list by
  // then, so that it cannot be claimed twice.
  EXPECT_FALSE(held.contains("m1"));
  EXPECT_TRUE(held.contains("m2"));
  Pump();
  EXPECT_EQ(status, 500);
}

TEST_F(NetworkManagerTest, AClaimThatNeverReachedTheBackendOffersTheMessageAgainARefusalDoesNot) {
  engine::Json messages = {
      {"m1", {{"ID", "m1"}, {"Text", "Hi"}, {"Items", {{{"Resource", "Premium"}, {"Value", 5}}}}}}};
  platform_.http.QueueReply(200, LoginReplyBody("2026-12-26T05:18:27Z", "user-1", "token-1", 0, messages));
  manager_->Login("user-1", "secret-1", [](ResponseObject&) {});
  Pump();
  auto& held = *manager_->GetLoginResponse()->user->serverMessages;
  // A copy is needed here, because claiming removes the entry and a reference into the map would
  // dangle.
  const ServerMessage original = held.at("m1");
  // With no connection or a server error the gift may never have been granted, so the message
  // returns. The 409 and the 200 both settle the claim, and offering the message again would
  // promise a gift that cannot be collected.
  const struct {
    const char* name;
    engine::HttpResult reply;
    bool offeredAgain;
  } kCases[] = {
      {"no connection", FakeHttpClient::Failed(engine::HttpState::ConnectTimeout), true},
      {"server error", FakeHttpClient::Finished(500, "{}"), true},
      {"already claimed", FakeHttpClient::Finished(409, "{}"), false},
      {"claimed", FakeHttpClient::Finished(200, "{}"), false},
  };
  for (const auto& c : kCases) {
    // Puts the message back before each case, so the cases do not depend on how the previous one
    // ended.
    held.insert_or_assign("m1", original);
    platform_.http.QueueReply(c.reply);
    manager_->ClaimMessage("m1", [](ResponseObject&) {});
    EXPECT_FALSE(held.contains("m1")) << c.name << ": off the list while the claim runs";
    Pump();
    ASSERT_EQ(held.contains("m1"), c.offeredAgain) << c.name;
    if (c.offeredAgain) {
      EXPECT_EQ(held.at("m1").Items->at(0).Value, 5) << c.name << ": with its gift";
    }
  }
}

struct ConnectCase {
  const char* name;
  long status;
  std::string body;
  bool calledBack;
  std::string gpidAfter;
};

TEST_F(NetworkManagerTest, ConnectGPStoresTheIdOnlyWhenItIsBoundToThisAccount) {
  // Status 0 and 1 store the id. Status 2 and 3 are passed to the caller but leave the id alone,
  // so "-" from the login reply remains. A refusal or an unreadable body does not call back at
  // all.
  const std::vector<ConnectCase> cases = {
      {"new", 200, R"({"Status":0})", true, "gp-7"},
      {"repeat", 200, R"({"Status":1})", true, "gp-7"},
      {"conflict", 200,
       R"({"Status":2,"ConflictLastSaved":"2026-12-20T10:00:00Z","ConflictLastPlanet":"Planet_02","ConflictCreds":"u2:s2"})",
       true, "-"},
      {"overwrite", 200, R"({"Status":3})", true, "-"},
      {"refused", 403, R"({"error":"game-services id not verified"})", false, "-"},
      {"unreadable", 200, "[", false, "-"},
  };
  engine::Log::SetStderrEnabled(false);
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new login for each row brings back a reply with "-" as the id. Otherwise "gp-7" from the
    // first rows would still be there in the rows that expect no change.
    LogIn();
    platform_.http.QueueReply(c.status, c.body);
    std::optional<ConnectGPResponeDTO> got;
    manager_->ConnectGP("gp-7", [&](const ConnectGPResponeDTO& r) { got = r; });
    Pump();
    EXPECT_EQ(got.has_value(), c.calledBack);
    EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, c.gpidAfter);
    if (got && got->Status == ConnectGPStatus::Conflict) {
      EXPECT_EQ(got->ConflictCreds, "u2:s2");
      EXPECT_EQ(got->ConflictLastPlanet, "Planet_02");
      EXPECT_EQ(got->ConflictLastSaved, Iso("2026-12-20T10:00:00Z"));
    }
  }
  engine::Log::SetStderrEnabled(true);
}

TEST_F(NetworkManagerTest, ResetGPTakesTheIdOnSuccessAndAlwaysCallsBack) {
  // The refusal runs first, so its "-" cannot be left over from a success. Unlike ConnectGP, this
  // call reports a 403 to its caller too.
  for (long status : {403L, 200L}) {
    LogIn();
    platform_.http.QueueReply(status, "{}");
    int64_t seen = -1;
    manager_->ResetGP("gp-9", [&](ResponseObject& r) { seen = r.StatusCode; });
    Pump();
    EXPECT_EQ(seen, status);
    EXPECT_EQ(manager_->GetLoginResponse()->user->GPID, status == 200 ? "gp-9" : "-");
  }
}

// ---- queries and life cycle ---------------------------------------------------------------------

TEST_F(NetworkManagerTest, TheUserHandleIsTheStoredCredentialsUpToTheFirstColon) {
  // Without a colon the text may be a bare secret: no handle at all.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, ""}, {"", ""}, {"abc:def", "abc"}, {"abc", ""}, {"a:b:c", "a"}, {":x", ""}};
  // The cut is at the first colon, so "a:b:c" gives "a". A leading colon gives an empty handle,
  // the same result as a missing entry, an empty one or text without any colon.
  for (const auto& [stored, handle] : cases) {
    if (stored)
      platform_.secureStorage.Set(NetworkManager::kCredentialsKey, *stored);
    else
      platform_.secureStorage.Delete(NetworkManager::kCredentialsKey);
    EXPECT_EQ(NetworkManager::GetUserHandle(), handle) << stored.value_or("<missing>");
  }
}

TEST_F(NetworkManagerTest, ASecondInstanceRemovesItsObjectAndThePreparedSaveStopsSaving) {
  EXPECT_EQ(NetworkManager::Instance(), manager_);
  engine::GameObject* other = engine::GameObject::Create("Other");
  other->AddComponent<NetworkManager>();
  // The extra object is destroyed during the frame, so its raw pointer cannot be used afterwards.
  // The reference can still be asked whether the object is alive.
  engine::Ref<engine::GameObject> otherRef(other);
  Step();
  EXPECT_FALSE(otherRef.alive());
  EXPECT_EQ(NetworkManager::Instance(), manager_);
  EXPECT_EQ(manager_->LoadedContentVersion, "local");

  LogIn();
  int paused = 0;
  // Saving has to stop when a prepared savegame is requested; otherwise a regular upload of the
  // current state could overwrite it on the server. The hook must run once, within the call itself
  // and without a Pump().
  NetworkManager::services.pauseSaving = [&] { ++paused; };
  manager_->CheatSavegame("ready_to_launch", [](ResponseObject&) {});
  EXPECT_EQ(paused, 1);
  EXPECT_EQ(RequestCount(), 1u);
}

}  // namespace
}  // namespace korvel
