// Bodies built to crash, bloat or block the server, on every endpoint that reads JSON: each
// is refused before anything is stored, and the server keeps answering afterwards.
#include "tests/server/server_fixture.h"

#include "server/body_codec.h"
#include "server/protocol.h"
#include "server/store.h"

#include <sqlite3.h>

namespace korvel::server::testing {
namespace {

// DeepArrays(3) gives [[[1]]], so the text is 2 * depth + 1 bytes long.
std::string DeepArrays(size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// DeepObjects(2) gives {"a":{"a":1}}. Each level costs five bytes to open and one to close, hence
// the six in the reserve.
std::string DeepObjects(size_t depth) {
  std::string s;
  s.reserve(depth * 6 + 2);
  for (size_t i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  s.append(depth, '}');
  return s;
}

class Attacks : public ServerFixture {
 protected:
  // The base set-up has to run before the server starts. Storing one valid save here means the
  // tests begin with a row that a wrongly handled request could disturb, and a fatal failure in
  // this method keeps the test body from running.
  void SetUp() override {
    ServerFixture::SetUp();
    StartServer();
    owner_ = Register();
    ASSERT_EQ(Post("/save", MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"), &owner_).status, 200);
  }

  Account owner_;
};

TEST_F(Attacks, EveryJsonEndpointRefusesHostileValuesAndKeepsServing) {
  struct Endpoint {
    const char* path;
    std::string prefix, suffix;  // the hostile value goes between them
    // Decides whether the request carries owner_'s session; registering and logging in are sent
    // without one.
    bool signedIn;
  };
  // The value lands inside one or two objects of the body, so 65 arrays make 66 or 67 levels in
  // all. Two entries for /register place it once in the old save and once in a plain text member.
  const std::vector<Endpoint> endpoints = {
      {"/register", R"({"Device":"Desktop","OldSavegame":)", "}", false},
      {"/register", R"({"Device":)", "}", false},
      {"/login", R"({"secret":)", "}", false},
      {"/save", R"({"SavegameVersion":11,"Bases":)", "}", true},
      {"/analytics", R"({"analytics":{"eventtype":"tutorial","data":)", "}}", true},
      {"/claimmessage", R"({"mid":)", "}", true},
      {"/connectgp", R"({"GPID":)", "}", true},
      {"/resetgp", R"({"GPID":"g","IdentityToken":)", "}", true},
      {"/bucketsave", R"({"Bases":)", "}", true},
  };
  struct Attack {
    const char* name;
    std::string value;
  };
  // -9223372036854775809 is one below the smallest signed 64-bit integer, a number that many JSON
  // readers would quietly turn into floating point. The bytes \xff and \xfe never occur in UTF-8.
  const std::vector<Attack> attacks = {
      {"100,000 nested arrays", DeepArrays(100'000)},
      {"20,000 nested objects", DeepObjects(20'000)},
      {"65 nested arrays", DeepArrays(65)},
      {"an integer beyond 64 bits", "123456789012345678901234"},
      {"a negative integer beyond 64 bits", "-9223372036854775809"},
      {"text that is not UTF-8", "\"\xff\xfe\""},
  };

  // Taken once for the whole double loop: 9 endpoints times 6 values make 54 requests, and a trace
  // left by any of them shows in the one comparison at the end.
  const std::string before = DatabaseFingerprint(DbPath());
  for (const Endpoint& e : endpoints) {
    for (const Attack& a : attacks) {
      const std::string body = e.prefix + a.value + e.suffix;
      // Guards the meaning of the 400 below: a body over the size limit could be turned away for
      // its length without its content ever being looked at.
      ASSERT_LE(body.size(), config_.maxBodyBytes);
      ClientReply r = Post(e.path, body, e.signedIn ? &owner_ : nullptr);
      EXPECT_EQ(r.status, 400) << e.path << " " << e.prefix << " with " << a.name << ": " << r.body << r.error;
    }
  }
  EXPECT_EQ(DatabaseFingerprint(DbPath()), before);
  EXPECT_EQ(client_->Get("/ping", {}).status, 200);
  // Nesting the game's own saves never reach is still fine.
  EXPECT_EQ(Post("/analytics", R"({"analytics":{"eventtype":"t","data":)" + DeepArrays(40) + "}}", &owner_).status,
            200);
}

// A row stored before the checks existed (plain text, nested far too deep for a recursive
// reader) must not take every later login down: the login reply carries it as stored.
TEST_F(Attacks, LoginServesAStoredSaveAsTextWithoutReadingIt) {
  // Goes straight into the table through a separate SQLite connection, because /save would refuse
  // a body nested this deep.
  const std::string hostile = R"({"SavegameVersion":11,"Bases":)" + DeepArrays(100'000) + "}";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Login has to return this row and not the save stored in SetUp. Its stored_ms and saved_ticks
    // are 0, so the very large planet_started_ticks is what can put it ahead.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks) "
                                 "VALUES (?1, ?2, 0, 9000000000000000000, 0)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, owner_.userid.c_str(), -1, SQLITE_TRANSIENT);
    // The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite take its own copy of the
    // bytes.
    sqlite3_bind_text(st, 2, hostile.data(), static_cast<int>(hostile.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The second round shows that the first login neither brought the server down nor altered the
  // row. The commas around the expected text pin the save as a member copied byte for byte, with
  // no reformatting.
  for (int i = 0; i < 2; ++i) {
    ClientReply r = Login(owner_.userid, owner_.secret);
    ASSERT_EQ(r.status, 200) << r.error;
    EXPECT_NE(r.body.find(",\"Savegame\":" + hostile + ","), std::string::npos);
  }
}

TEST_F(Attacks, TheOldSavegameIsStoredAsReceivedAndCompressed) {
  // Compact text nested as deep as allowed, padded to about 120 KB: re-indenting it would
  // have multiplied its size by its depth.
  Json save = Json::parse(MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"));
  // 60 levels here, plus the save and the request body around it, come to 62, which must still be
  // accepted.
  save["Progress"] = Json::parse(DeepObjects(60));
  save["SolvedTutorialSteps"] = Json::array();
  for (int i = 0; i < 8000; ++i) save["SolvedTutorialSteps"].push_back("Step" + std::to_string(i));
  // dump() without an indent writes compact text, and the reply is searched for exactly these
  // bytes.
  const std::string old = save.dump();
  const std::string body = R"({"Device":"Desktop","OldSavegame":)" + old + "}";
  ClientReply reg = Post("/register", body, nullptr);
  ASSERT_EQ(reg.status, 200) << reg.body;
  EXPECT_NE(reg.body.find(",\"Savegame\":" + old + ","), std::string::npos);
  const std::string id = Json::parse(reg.body)["user"]["userid"];
  const std::string sql = "SELECT length(body) FROM saves WHERE user_id = '" + id + "'";
  // Stored as plain text, the body would be as long as the save sent; less than a quarter of that
  // is only reached by compressing the repetitive steps.
  EXPECT_LT(std::stoul(QueryText(DbPath(), sql)), old.size() / 4);
}

TEST_F(Attacks, SavesTheServerCannotServeBackAreRefused) {
  // Both helpers start from a valid save and change a single member, so a refusal can only come
  // from that member.
  auto with = [](const std::string& member, const Json& value) {
    Json save = Json::parse(MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"));
    save[member] = value;
    return save.dump(2);
  };
  auto without = [](const std::string& member) {
    Json save = Json::parse(MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"));
    save.erase(member);
    return save.dump(2);
  };
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // By the case names the test clock stands at 2026-12-26T05:18:27Z: a save stamped 48 hours later
  // is refused, while a planet started one hour later passes. The oversized wallet amount is
  // spelled out as raw text, since a Json value could not hold it as an exact integer.
  const std::vector<Case> cases = {
      {"an empty object", "{}", 400},
      {"no version", without("SavegameVersion"), 400},
      {"version 10", with("SavegameVersion", 10), 400},
      {"version as text", with("SavegameVersion", "11"), 400},
      {"bases as a list", with("Bases", Json::array()), 400},
      {"wallet as text", with("Wallet", "rich"), 400},
      {"planet as a number", with("PlanetScene", 2), 400},
      {"tutorial flag as text", with("TutorialFinished", "yes"), 400},
      {"steps as an object", with("SolvedTutorialSteps", Json::object()), 400},
      {"created not a date-time", with("Created", "long ago"), 400},
      {"planet started in year 9999", with("PlanetStarted", "9999-12-31T23:59:59Z"), 400},
      {"saved two days ahead", with("Saved", "2026-12-28T05:18:27Z"), 400},
      {"a wallet amount beyond 64 bits",
       "{\"SavegameVersion\":11,\"Wallet\":{\"Resources\":{\"Premium\":"
       "100000000000000000000000}}}",
       400},
      {"unknown members of any type", with("SomethingNew", Json::array({1, "x"})), 200},
      {"planet started an hour ahead", with("PlanetStarted", "2026-12-26T06:18:27Z"), 200},
  };
  for (const Case& c : cases) {
    // Counted afresh for each case, because the accepted ones add a row: 200 must raise the count
    // by one and 400 must leave it alone.
    const int before = std::stoi(QueryText(DbPath(), "SELECT COUNT(*) FROM saves"));
    ClientReply r = Post("/save", c.body, &owner_);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(std::stoi(QueryText(DbPath(), "SELECT COUNT(*) FROM saves")), before + (c.status == 200 ? 1 : 0))
        << c.name;
  }
  // Nothing refused left the account blocked for the next real upload.
  EXPECT_EQ(Post("/save", MakeSavegame("2026-12-26T06:18:27Z", "2026-12-26T05:18:27Z"), &owner_).status, 200);
}

TEST_F(Attacks, RegistrationTextsAreCappedAndAnalyticsBounded) {
  const std::string big(300'000, 'x');
  ClientReply reg =
      Post("/register", Json{{"Device", big}, {"Language", big}, {"Referrer", "\xc3\xa9" + big}}.dump(), nullptr);
  ASSERT_EQ(reg.status, 200) << reg.body;
  const std::string id = Json::parse(reg.body)["user"]["userid"];
  // The cast to BLOB makes length() count bytes; on text it counts characters, which would
  // understate a referrer that begins with a two-byte é.
  for (const char* column : {"device", "language", "referrer"})
    EXPECT_LE(std::stoul(QueryText(DbPath(), std::string("SELECT length(CAST(") + column +
                                                 " AS BLOB)) FROM users WHERE id = '" + id + "'")),
              256u)
        << column;

  // The same 300,000 characters get a different answer by position: inside data the event is too
  // large (413), as the event type it is invalid (400). Neither may leave a row.
  const std::string huge = Json{{"analytics", {{"eventtype", "t"}, {"data", {{"pad", big}}}}}}.dump();
  EXPECT_EQ(Post("/analytics", huge, &owner_).status, 413);
  EXPECT_EQ(Post("/analytics", Json{{"analytics", {{"eventtype", big}}}}.dump(), &owner_).status, 400);
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM analytics"), "0");
}

TEST_F(Attacks, AnalyticsKeepTheNewestAndRecentEventsPerUser) {
  // The new limits are set while the server is down and take effect with the next StartServer,
  // which passes over the same database, so owner_ stays registered.
  server_.Stop();
  config_.analyticsKeptPerUser = 5;
  config_.analyticsRetentionDays = 2;
  StartServer();
  Account other = Register();
  auto event = [](int n) {
    return Json{{"analytics", {{"eventtype", "e" + std::to_string(n)}, {"data", nullptr}}}}.dump();
  };
  for (int i = 0; i < 8; ++i) ASSERT_EQ(Post("/analytics", event(i), &owner_).status, 200);
  ASSERT_EQ(Post("/analytics", event(100), &other).status, 200);
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM analytics WHERE user_id = '" + owner_.userid + "'"), "5");
  // Events e0 to e7 were sent and five are kept, so e3 is the oldest left. The text minimum
  // matches the order of sending only because the numbers have one digit.
  EXPECT_EQ(QueryText(DbPath(), "SELECT MIN(event_type) FROM analytics WHERE user_id = '" + owner_.userid + "'"), "e3");
  AdvanceSeconds(3 * 86'400);
  // Three days without a request can outlast the session, so the account signs in again before
  // posting.
  owner_ = LoginAccount(owner_.userid, owner_.secret);
  ASSERT_EQ(Post("/analytics", event(9), &owner_).status, 200);
  // e3 to e7 are now three days old against a retention of two, and storing e9 clears them out.
  EXPECT_EQ(
      QueryText(DbPath(), "SELECT group_concat(event_type) FROM analytics WHERE user_id = '" + owner_.userid + "'"),
      "e9");
  // Another user's events are theirs to age out.
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM analytics WHERE user_id = '" + other.userid + "'"), "1");
}

TEST_F(Attacks, RegistrationIsLimitedPerClientAddress) {
  server_.Stop();
  // Three an hour means one registration is regained every 3600 / 3 = 1200 seconds, the 20 minutes
  // the clock is moved by below.
  config_.registrationsPerHour = 3;
  config_.clientAddressHeader = "X-Forwarded-For";
  StartServer();
  const std::string body = R"({"Device":"Desktop"})";
  auto registerFrom = [&](const std::string& address) {
    HeaderList h = PostHeaders(body, "", "");
    h.emplace_back("X-Forwarded-For", "10.9.9.9, " + address);
    return client_->Post("/register", h, body).status;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(registerFrom("10.0.0.1"), 200) << i;
  EXPECT_EQ(registerFrom("10.0.0.1"), 429);
  EXPECT_EQ(registerFrom("10.0.0.2"), 200);  // the first part of the header is the client's to forge
  AdvanceSeconds(20 * 60);                   // one registration's worth of refill
  EXPECT_EQ(registerFrom("10.0.0.1"), 200);
  // Only one registration came back in those 20 minutes, and the line above has spent it.
  EXPECT_EQ(registerFrom("10.0.0.1"), 429);
}

// Sessions stay alive when used at least every half idle period, whatever that period is.
TEST_F(Attacks, SessionsInUseNeverExpire) {
  server_.Stop();
  // 120 is the smallest period the server accepts, as the end of the test shows, and 121 is odd,
  // so its half rounds down to 60.
  for (int64_t idle : {120, 121, 300, 86'400}) {
    config_.sessionIdleSeconds = idle;
    StartServer();
    Account a = LoginAccount(owner_.userid, owner_.secret);
    // Twelve half periods add up to six whole ones, so the session survives only if each request
    // extends it.
    for (int i = 0; i < 12; ++i) {
      AdvanceSeconds(idle / 2);
      ASSERT_EQ(Get("/time", &a).status, 200) << "idle " << idle << " round " << i;
    }
    // One second more than the full period since the last request is enough to end the session.
    AdvanceSeconds(idle + 1);
    EXPECT_EQ(Get("/time", &a).status, 401) << "idle " << idle;
    server_.Stop();
  }
  config_.sessionIdleSeconds = 119;
  std::string error;
  // Start returns 0 on failure, and the message has to name the setting at fault.
  EXPECT_EQ(server_.Start(config_, &error), 0);
  EXPECT_NE(error.find("session_idle_seconds"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvel::server::testing
