// The request layer: digests, the headers of every operation, completions and their log lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/backend_api.h"
#include "backend/backend_client.h"
#include "backend/backend_settings.h"
#include "backend/network_manager.h"
#include "engine/core/log.h"
#include "engine/data/json.h"
#include "engine/platform/crypto.h"
#include "engine/platform/http_client.h"
#include "server/config.h"
#include "tests/backend/backend_test_support.h"

namespace korvel {
namespace {

using testing::BackendFixture;
using testing::kBaseUrl;
using testing::kTestSalt;

// The vectors are shared with the server's tests, so both sides hash exactly alike.
TEST(BackendDigest, MatchesTheSharedVectorsIncludingTheEmptyBody) {
  std::ifstream in(std::string(KORVEL_TEST_FIXTURES) + "/server/digest_vectors.json");
  ASSERT_TRUE(in) << "shared digest vectors missing";
  engine::Json doc = engine::Json::parse(in);
  // An empty list would let the loop below pass without comparing a single digest, so it fails
  // here first.
  ASSERT_FALSE(doc["vectors"].empty());
  bool sawEmptyBody = false;
  for (const engine::Json& v : doc["vectors"]) {
    // GeneratePayloadHash takes only the body and reads the salt from the process-wide settings,
    // so each vector installs its own salt before hashing.
    BackendSettings settings;
    settings.digestSalt = v["salt"].get<std::string>();
    SetBackendSettings(settings);
    const std::string body = v["body"].get<std::string>();
    EXPECT_EQ(BackendClient::GeneratePayloadHash(body), v["digest"].get<std::string>()) << v["name"];
    // Remembers whether one of the vectors had an empty body. If that vector were dropped from the
    // shared file, the check after the loop would fail instead of the case going untested.
    sawEmptyBody = sawEmptyBody || body.empty();
  }
  EXPECT_TRUE(sawEmptyBody);
  // This test has no fixture to reset the settings, so it puts the defaults back itself; otherwise
  // the last vector's salt would stay in force for the next test.
  SetBackendSettings({});
}

// Three steps act on one settings object: a good file, a refused one, then the environment. Each
// starts from the salt the step before left behind, so their order matters.
TEST(BackendSettingsFile, ReadsTheSharedMembersAndTheEnvironmentOverridesTheSalt) {
  BackendSettings settings;
  // The file also carries a port, and the call must still succeed with that member present.
  engine::Json file = {{"backend_url", "https://b.example"}, {"digest_salt", "FromTheFile-14"}, {"port", 1}};
  ASSERT_TRUE(ApplyBackendSettings(file, settings));
  EXPECT_EQ(settings.baseUrl, "https://b.example");
  EXPECT_EQ(settings.digestSalt, "FromTheFile-14");

  std::string error;
  // A salt of the wrong type fails the whole call and leaves the earlier salt in place. The error
  // text may not quote that salt either, hence the search for its first part.
  EXPECT_FALSE(ApplyBackendSettings(engine::Json{{"digest_salt", 5}}, settings, &error));
  EXPECT_EQ(settings.digestSalt, "FromTheFile-14");
  EXPECT_EQ(error.find("FromTheFile"), std::string::npos);

  // The variable is set only around the one call that reads it, because the environment belongs to
  // the process and would otherwise reach later tests.
  setenv(kDigestSaltEnvironment, "FromTheEnvir-14", 1);
  ApplyBackendEnvironment(settings);
  unsetenv(kDigestSaltEnvironment);
  EXPECT_EQ(settings.digestSalt, "FromTheEnvir-14");
}

// The game and the server must derive the same salt from the same sources.
TEST(BackendSettingsFile, GameAndServerReadTheSameSalt) {
  const std::string file = ::testing::TempDir() + "korvel_backend_settings.json";
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before either loader opens it.
  std::ofstream(file) << R"({"digest_salt":"SharedFile-14c","backend_url":"https://b.example"})";
  struct Case {
    const char* name;
    std::string settingsFile;
    const char* environment;
  };
  // The cases build up: no file and no variable, the file alone, then the file with the variable.
  // The last keeps the file so that the environment has something to win over.
  for (const Case& c : {Case{"shipped defaults", "", nullptr}, Case{"settings file", file, nullptr},
                        Case{"environment wins", file, "SharedEnvir-14"}}) {
    SCOPED_TRACE(c.name);
    if (c.environment) setenv(kDigestSaltEnvironment, c.environment, 1);
    BackendSettings game;
    std::string error;
    ASSERT_TRUE(LoadBackendSettings(c.settingsFile, game, &error)) << error;
    server::Config server;
    ASSERT_TRUE(server::LoadConfig(c.settingsFile, server, &error)) << error;
    unsetenv(kDigestSaltEnvironment);
    // Two empty salts would also be equal, so the comparison means something only once this holds.
    EXPECT_FALSE(game.digestSalt.empty());
    EXPECT_EQ(game.digestSalt, server.digestSalt);
    if (c.environment) {
      // Equality alone would pass if both sides ignored the variable and took the file's salt, so
      // the value itself is checked too.
      EXPECT_EQ(game.digestSalt, c.environment);
    }
  }
  std::remove(file.c_str());
}

using Headers = engine::HttpHeaders;

// One row of the operation table: the call to make and the request it must produce. The path is
// appended to kBaseUrl for the comparison.
struct OperationCase {
  const char* name;
  std::function<void(NetworkManager&)> send;
  const char* method;
  const char* path;
  // Expected headers in order; "<digest>" stands for the digest of the body sent.
  Headers headers;
  // Expected body; nullopt for the savegame uploads, which must be a JSON object.
  std::optional<std::string> body;
};

class BackendHeaderTest : public BackendFixture {};

// Each row sends one operation and inspects the request the fake client recorded; no reply is
// delivered after the login. The login comes first because most rows expect the session's
// userhandle and sessiontoken.
TEST_F(BackendHeaderTest, EveryOperationSendsItsHeadersInOrder) {
  LogIn();
  // The token and key set here must turn up as IdentityToken and IdentityKey in the connect and
  // reset bodies. The rows pass the id themselves, and it matches this player.
  platform_.gameServices.player = engine::GameServicesPlayer{"gp-7", "Player"};
  platform_.gameServices.token = "signed-token";
  platform_.gameServices.key = "public-key";

  // These three lead every request. Development follows from the debugBuild flag the fixture sets;
  // the test after this one turns both flags around.
  const Headers base = {{"Content-Type", "application/json"}, {"korvelenv", "Development"}, {"storeenv", "Store"}};
  auto with = [&](Headers extra) {
    Headers h = base;
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
  };
  const Headers user = {{"userhandle", "user-1"}, {"sessiontoken", "token-1"}};
  // A POST adds saveerrorcount, then the user headers, then the digest at the very end. So
  // post("3", user) gives seven headers: the three shared ones, saveerrorcount 3, userhandle,
  // sessiontoken and digest.
  auto post = [&](const char* errorCount, Headers users) {
    Headers extra = {{"saveerrorcount", errorCount}};
    extra.insert(extra.end(), users.begin(), users.end());
    extra.emplace_back("digest", "<digest>");
    return with(extra);
  };
  auto noop = [](ResponseObject&) {};

  // Register and login carry no session token although a session exists, and login names the
  // account being logged in, user-2, not the current user-1. The quote in its secret checks the
  // JSON escaping. Only the save row passes an error count other than 0. GET rows have no digest
  // and an empty body. Bodies are compared as text, so the order of their members counts too.
  const std::vector<OperationCase> cases = {
      {"register", [&](NetworkManager& m) { m.Register(nullptr, "not collected", noop); }, "POST", "/register",
       post("0", {}), R"({"Referrer":"not collected","Device":"Test Phone","Language":"English"})"},
      {"login", [&](NetworkManager& m) { m.Login("user-2", "p\"w", noop); }, "POST", "/login",
       post("0", {{"userhandle", "user-2"}}), R"({"secret":"p\"w"})"},
      {"save", [&](NetworkManager& m) { m.Save(noop, 3); }, "POST", "/save", post("3", user), std::nullopt},
      {"content", [&](NetworkManager& m) { m.LoadContent("1.2", noop); }, "GET", "/content/1.2",
       with({user[0], user[1], {"language", "English"}}), ""},
      {"cheat save", [&](NetworkManager& m) { m.CheatSavegame("finish_base01", noop); }, "GET",
       "/cheatsave/finish_base01", with(user), ""},
      {"claim", [&](NetworkManager& m) { m.ClaimMessage("m-1", noop); }, "POST", "/claimmessage", post("0", user),
       R"({"mid":"m-1"})"},
      {"connect", [&](NetworkManager& m) { m.ConnectGP("gp-7", [](const ConnectGPResponeDTO&) {}); }, "POST",
       "/connectgp", post("0", user), R"({"GPID":"gp-7","IdentityToken":"signed-token","IdentityKey":"public-key"})"},
      {"reset", [&](NetworkManager& m) { m.ResetGP("gp-7", noop); }, "POST", "/resetgp", post("0", user),
       R"({"GPID":"gp-7","IdentityToken":"signed-token","IdentityKey":"public-key"})"},
      {"analytics",
       [&](NetworkManager& m) {
         // The null member has to reach the body as null and not be dropped.
         m.Analytics("ev", engine::Json{{"a", 1}, {"b", nullptr}}, noop);
       },
       "POST", "/analytics", post("0", user), R"({"analytics":{"data":{"a":1,"b":null},"eventtype":"ev"}})"},
      {"debug save", [&](NetworkManager& m) { m.DebugSendSavegame(); }, "POST", "/bucketsave", post("0", user),
       std::nullopt},
      {"debug log", [&](NetworkManager& m) { m.DebugSendErrorLog("#### one\nplain text"); }, "POST", "/bucketlog",
       post("0", user), "#### one\nplain text"},
      {"ping", [&](NetworkManager& m) { m.Ping(noop); }, "GET", "/ping", base, ""},
  };

  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With the records cleared, a count of 1 proves that this row sent exactly one request.
    platform_.http.ClearRecords();
    c.send(*manager_);
    ASSERT_EQ(RequestCount(), 1u);
    const engine::HttpRequest& r = LastRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.url, std::string(kBaseUrl) + c.path);
    Headers expected = c.headers;
    // The digest can be worked out only from the body really sent, since the savegame rows don't
    // fix theirs. The expected value is SHA-256 over the body followed by the salt, computed here
    // without BackendClient.
    for (auto& [name, value] : expected) {
      if (value == "<digest>") value = engine::Sha256Hex(r.body + kTestSalt);
    }
    EXPECT_EQ(r.headers, expected);
    if (c.body) {
      EXPECT_EQ(r.body, *c.body);
    } else {
      // With exceptions turned off, unreadable text parses to a discarded value, which is not an
      // object, so bad JSON fails this check instead of throwing out of the test.
      EXPECT_TRUE(engine::Json::parse(r.body, nullptr, false).is_object());
    }
    // The limits depend on the method alone: 60 seconds for a POST, 10 for a GET, and 20 to
    // connect for both. Only a POST asks for the shutdown to be postponed.
    const bool isPost = std::string(c.method) == "POST";
    EXPECT_EQ(r.timeoutSeconds, isPost ? 60.0 : 10.0);
    EXPECT_EQ(r.connectTimeoutSeconds, 20.0);
    EXPECT_EQ(r.postponeShutdown, isPost);
  }
}

// Both flags are the reverse of the previous test's, giving Release and Test. No login takes
// place, so the expected list also shows that a ping needs no session.
TEST_F(BackendHeaderTest, ReleaseAndTestBuildsNameTheirEnvironment) {
  platform_.device.values.app.debugBuild = false;
  BackendSettings settings = CurrentBackendSettings();
  settings.storeVersion = false;
  SetBackendSettings(settings);
  manager_->Ping([](ResponseObject&) {});
  const Headers expected = {{"Content-Type", "application/json"}, {"korvelenv", "Release"}, {"storeenv", "Test"}};
  EXPECT_EQ(LastRequest().headers, expected);
}

// One final state of a request, with what the callback must receive. An empty list of lines is
// itself an expectation: nothing may be logged.
struct CompletionCase {
  const char* name;
  engine::HttpResult result;
  int64_t status;
  std::string body;
  // Expected lines by fragment, each with its level.
  std::vector<std::pair<engine::LogLevel, std::string>> lines;
};

class BackendCompletionTest : public BackendFixture {};

TEST_F(BackendCompletionTest, EveryFinalStateIsLoggedAndReportedThroughTheSharedResponse) {
  using engine::FakeHttpClient;
  using engine::HttpState;
  constexpr engine::LogLevel kInfo = engine::LogLevel::Info;
  constexpr engine::LogLevel kError = engine::LogLevel::Error;
  // A 500 is still a finished request with a reply. The helper takes only code and body, so the
  // status message is added by hand for the log line to quote.
  engine::HttpResult serverError = FakeHttpClient::Finished(500, "oops");
  serverError.statusMessage = "Internal Server Error";
  // Replies that arrived, 200 or 500, hand on their own status and body. The states without a
  // reply all reach the callback as status 0 with an empty body, and only the log tells them
  // apart: a timeout while connecting and one while processing differ just in their lines.
  const std::vector<CompletionCase> cases = {
      {"ok", FakeHttpClient::Finished(200, "{\"pong\":true}"), 200, "{\"pong\":true}", {}},
      {"server error",
       serverError,
       500,
       "oops",
       {{kInfo,
         "Request finished Successfully, but the server sent an error. Status Code: 500-Internal Server Error "
         "Message: oops URL https://backend.test/ping"}}},
      {"error",
       FakeHttpClient::Failed(HttpState::Error, "refused"),
       0,
       "",
       {{kError, "Request Finished with Error! refused"}, {kInfo, "#### REQUEST ERROR: Error"}}},
      {"error without text",
       FakeHttpClient::Failed(HttpState::Error),
       0,
       "",
       {{kError, "Request Finished with Error! No Exception"}}},
      {"aborted",
       FakeHttpClient::Failed(HttpState::Aborted),
       0,
       "",
       {{kInfo, "Request Aborted!"}, {kInfo, "#### REQUEST ERROR: Aborted"}}},
      {"connect timeout",
       FakeHttpClient::Failed(HttpState::ConnectTimeout),
       0,
       "",
       {{kError, "Connection Timed Out!"}, {kInfo, "#### REQUEST ERROR: ConnectTimeout"}}},
      {"process timeout",
       FakeHttpClient::Failed(HttpState::ProcessTimeout),
       0,
       "",
       {{kError, "Processing the request Timed Out!"}, {kInfo, "#### REQUEST ERROR: ProcessTimeout"}}},
      {"reply over the cap",
       FakeHttpClient::Failed(HttpState::TooLarge, "reply body over 16777216 bytes"),
       0,
       "",
       {{kError, "Request Finished with Error! reply body over 16777216 bytes"},
        {kInfo, "#### REQUEST ERROR: TooLarge"}}},
  };
  engine::Log::SetStderrEnabled(false);
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    int calls = 0;
    // Neither -1 nor "unset" is expected by a row, so a callback that never ran can't pass for a
    // failed request with status 0 and an empty body.
    int64_t status = -1;
    std::string body = "unset";
    // The reply is ready before the request is sent, which makes the check for zero calls below
    // meaningful: the callback still has to wait for Pump.
    platform_.http.QueueReply(c.result);
    manager_->Ping([&](ResponseObject& r) {
      ++calls;
      status = r.StatusCode;
      body = r.ResponseBody;
    });
    EXPECT_EQ(calls, 0) << "never called from inside the send";
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body, c.body);
    // Level and fragment must match on the same line. Order is not checked, and further lines are
    // allowed when a row names at least one.
    for (const auto& [level, fragment] : c.lines) {
      bool found = false;
      for (const auto& [seenLevel, seen] : log.lines()) {
        found = found || (seenLevel == level && seen.find(fragment) != std::string::npos);
      }
      EXPECT_TRUE(found) << fragment;
    }
    if (c.lines.empty()) {
      EXPECT_TRUE(log.lines().empty());
    }
  }
  engine::Log::SetStderrEnabled(true);
}

// An error body, or a reader's error that quotes one, shows only its first kilobyte in the
// log; the callers still get the whole body.
TEST_F(BackendCompletionTest, LongErrorBodiesAreLoggedByTheirStart) {
  // The text is 10 characters of opening, 4194304 letters and 2 of closing, 4194316 bytes in all.
  // That is the number the log line for the 500 must state further down.
  const std::string huge = "{\"error\":\"" + std::string(4u << 20, 'e') + "\"}";
  // An unterminated text: the reader's error quotes everything it read of it.
  const std::string unreadable = "{\"content\":\"" + std::string(1u << 20, 'c');
  engine::Log::SetStderrEnabled(false);
  engine::LogCapture log;
  size_t deliveredBytes = 0;
  platform_.http.QueueReply(500, huge);
  manager_->Ping([&](ResponseObject& r) { deliveredBytes = r.ResponseBody.size(); });
  Pump();
  platform_.http.QueueReply(200, unreadable);
  manager_->Login("user-1", "secret-1", [](ResponseObject&) {});
  Pump();
  // The content request carries the session's headers, so a proper login comes between the
  // unreadable login reply and the content reply.
  LogIn();
  platform_.http.QueueReply(200, unreadable);
  manager_->LoadContent("1", [](ResponseObject&) {});
  Pump();
  engine::Log::SetStderrEnabled(true);

  EXPECT_EQ(deliveredBytes, huge.size());
  const size_t kBound = engine::kLoggedReplyBytes + 200;  // the excerpt and the line's own words
  for (const char* line : {"Request finished Successfully, but the server sent an error. Status Code: 500",
                           "Error while registering or logging in!", "#### Load Content Error: "}) {
    // Without this flag, a message that was never logged would pass, because the length checks run
    // only on lines that match.
    bool seen = false;
    for (const auto& [level, text] : log.lines()) {
      if (text.find(line) == std::string::npos) continue;
      seen = true;
      EXPECT_LE(text.size(), kBound) << line;
      EXPECT_NE(text.find(" bytes)"), std::string::npos) << "a cut text says its whole size: " << line;
    }
    EXPECT_TRUE(seen) << line;
  }
  // Holds the remaining captured lines to the bound as well, so a body quoted whole under some
  // other message would also fail.
  for (const auto& [level, text] : log.lines()) EXPECT_LE(text.size(), kBound) << text.substr(0, 80);
  EXPECT_TRUE(log.Contains("... (" + std::to_string(huge.size()) + " bytes) URL ")) << "the 500's whole size";
  // The message kept for the failed content load is not a log line, but it must be cut in the same
  // way.
  EXPECT_LE(manager_->GetContentErrorLoadingMessage().size(), kBound);
}

TEST_F(BackendCompletionTest, AReplyWithoutResponseKeepsTheParsedRecordOfTheLogin) {
  LogIn();
  ASSERT_NE(BackendClient::Response().ParsedBody, nullptr);
  // Holding the login record keeps it alive, so equal pointers at the end mean the very same
  // object and not a new one at a reused address.
  std::shared_ptr<BaseDTO> login = BackendClient::Response().ParsedBody;
  platform_.http.QueueReply(engine::FakeHttpClient::Failed(engine::HttpState::ConnectTimeout));
  int64_t status = -1;
  manager_->ClaimMessage("m-1", [&](ResponseObject& r) { status = r.StatusCode; });
  Pump();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(BackendClient::Response().ParsedBody, login);
}

// Two posts and a ping are open, but only the posts count as postponing the shutdown, hence 2.
// Answering the ping must release nothing, and answering the first post just its own share: 2 - 1
// = 1, with the second post still pending.
TEST_F(BackendCompletionTest, OneFinishedPostNeverReleasesAnotherPostsShutdownPostponement) {
  LogIn();
  manager_->Analytics("a", engine::Json::object(), [](ResponseObject&) {});
  manager_->Analytics("b", engine::Json::object(), [](ResponseObject&) {});
  manager_->Ping([](ResponseObject&) {});
  ASSERT_EQ(platform_.http.PendingShutdownPostpones(), 2);
  // The ids are used in sending order: 0 and 1 are the posts, 2 is the ping.
  const std::vector<uint64_t> ids = platform_.http.UnansweredIds();
  ASSERT_EQ(ids.size(), 3u);
  platform_.http.Respond(ids[2], engine::FakeHttpClient::Finished(200, "{}"));  // the GET
  platform_.http.Respond(ids[0], engine::FakeHttpClient::Finished(200, "{}"));
  Pump();
  EXPECT_EQ(platform_.http.PendingShutdownPostpones(), 1);
  EXPECT_EQ(BackendClient::PendingCount(), 1u);
}

}  // namespace
}  // namespace korvel
