// Requests the server must refuse, each with its status and without any change to the
// database.
#include "tests/server/server_fixture.h"

#include "server/protocol.h"

namespace korvel::server::testing {
namespace {

// Pasted into a quoted SQL literal, this would close the literal, add a condition that is true for
// every row, start a second statement and comment out the rest. The cases below send it as digest,
// user handle, token, secret and id.
constexpr const char* kSql = "x' OR '1'='1'; DROP TABLE users; --";

class Refusals : public ServerFixture {
 protected:
  // The server must run before the accounts are made, because registering goes through it.
  // Everything written here precedes the fingerprint taken in the refusal test, so it belongs to
  // the baseline.
  void SetUp() override {
    ServerFixture::SetUp();
    StartServer();
    // This file exists so that a 403 or 401 for finish_base01 comes from the access check and not
    // from a missing file.
    dir_.Write("data/cheatsaves/finish_base01.json", MakeSavegame("2026-01-01T00:00:00Z", "0001-01-01T00:00:00"));
    dir_.Write("data/content/quests.json", "{}");
    owner_ = Register();
    other_ = Register();
    debug_ = Register();
    // Debug rights let this account get past the access check, so its malformed cheat save names
    // are refused with 400 instead of 403.
    MakeDebugUser(debug_.userid);
    ASSERT_EQ(Post("/save", MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00"), &owner_).status, 200);
  }

  // Most cases act as owner_. other_ lends a token that is valid but belongs to someone else, and
  // debug_ is the one account with debug rights.
  Account owner_, other_, debug_;
};

// One request and the status it must get. The headers are complete, digest included, so they have
// to be built from the same body unless the mismatch is the point of the case.
struct Request {
  std::string name;
  std::string method, path;
  HeaderList headers;
  std::string body;
  int status;
};

// Returns the list with one header set to the value, or removed when the value is nullopt. Names
// are compared exactly, including case. For example, {digest: a, userhandle: u} with "digest" and
// nullopt becomes {userhandle: u}.
HeaderList Replace(HeaderList h, const std::string& name, const std::optional<std::string>& value) {
  HeaderList out;
  bool done = false;
  for (auto& [k, v] : h) {
    if (k != name) {
      out.emplace_back(k, v);
    } else if (value && !done) {
      // The first match keeps its position and takes the new value; later duplicates are dropped,
      // so the name occurs once.
      out.emplace_back(k, *value);
      done = true;
    }
  }
  // A header the list did not have is appended, so callers need not know whether it was there.
  if (value && !done) out.emplace_back(name, *value);
  return out;
}

TEST_F(Refusals, EachIsRefusedAndChangesNothing) {
  // This planet start is a day later than that of the save stored in SetUp, so the server has no
  // reason to refuse it as older with 409. What refuses it is the one thing each case spoils.
  const std::string save = MakeSavegame("2026-12-21T08:00:00Z", "0001-01-01T00:00:00");
  // Signs exactly the body given, so the digest check passes and the refusal comes from a later
  // check.
  auto signedPost = [&](const Account& who, const std::string& body) {
    return PostHeaders(body, who.userid, who.token);
  };
  const HeaderList saveHeaders = signedPost(owner_, save);
  const std::string claim = R"({"mid":"nope"})";
  const std::string analytics = R"({"analytics":{"data":{},"eventtype":"tutorial"}})";
  // Well-formed JSON, so only its size can be at fault: 8 characters before the padding and 2
  // after it make it 10 bytes longer than maxBodyBytes.
  const std::string huge = "{\"pad\":\"" + std::string(config_.maxBodyBytes, 'a') + "\"}";
  const std::string badDate = MakeSavegame("yesterday", "0001-01-01T00:00:00");
  // kSql holds no double quote or backslash, so it can be pasted into the JSON text unescaped.
  const std::string login = R"({"secret":")" + std::string(kSql) + R"("})";

  // POST rows name the body twice, once to sign and once to send. If the two differed by accident,
  // the digest check would answer 403 and hide the status the case is about. Broken JSON is made
  // from good text: claim gets an extra closing brace, analytics loses its opening one.
  std::vector<Request> cases = {
      // digest
      {"save without digest", "POST", "/save", Replace(saveHeaders, "digest", std::nullopt), save, 403},
      {"save with the digest of another body", "POST", "/save",
       Replace(saveHeaders, "digest", PayloadDigest(save + " ", kTestSalt)), save, 403},
      {"save signed with another salt", "POST", "/save",
       PostHeaders(save, owner_.userid, owner_.token, "OtherSalt-14ch"), save, 403},
      {"register with a bad digest", "POST", "/register",
       Replace(PostHeaders("{}", "", ""), "digest", std::string(64, '0')), "{}", 403},
      {"digest with SQL", "POST", "/save", Replace(saveHeaders, "digest", kSql), save, 403},
      // session
      {"save without session token", "POST", "/save", Replace(saveHeaders, "sessiontoken", std::nullopt), save, 401},
      {"save without user handle", "POST", "/save", Replace(saveHeaders, "userhandle", std::nullopt), save, 401},
      {"save with another user's token", "POST", "/save", PostHeaders(save, owner_.userid, other_.token), save, 401},
      {"user handle with SQL", "POST", "/save", PostHeaders(save, kSql, owner_.token), save, 401},
      {"session token with SQL", "POST", "/save", PostHeaders(save, owner_.userid, kSql), save, 401},
      {"content without session", "GET", "/content/1", GetHeaders(owner_.userid, ""), "", 401},
      {"content with a foreign token", "GET", "/content/1", GetHeaders(owner_.userid, other_.token), "", 401},
      // login
      {"login with a wrong secret", "POST", "/login", PostHeaders(R"({"secret":"00"})", owner_.userid, ""),
       R"({"secret":"00"})", 401},
      {"login with SQL as secret", "POST", "/login", PostHeaders(login, owner_.userid, ""), login, 401},
      {"login with SQL as user", "POST", "/login", PostHeaders(R"({"secret":"00"})", kSql, ""), R"({"secret":"00"})",
       401},
      {"login without user", "POST", "/login", PostHeaders(R"({"secret":"00"})", "", ""), R"({"secret":"00"})", 401},
      {"login body not JSON", "POST", "/login", PostHeaders("{secret", owner_.userid, ""), "{secret", 400},
      // bodies
      {"save not JSON", "POST", "/save", signedPost(owner_, "{\"Bases\": {"), "{\"Bases\": {", 400},
      {"save is a JSON array", "POST", "/save", signedPost(owner_, "[1,2]"), "[1,2]", 400},
      {"save with a malformed date", "POST", "/save", signedPost(owner_, badDate), badDate, 400},
      {"save over the size limit", "POST", "/save", signedPost(owner_, huge), huge, 413},
      {"register not JSON", "POST", "/register", PostHeaders("nope", "", ""), "nope", 400},
      {"register with an old save that is no object", "POST", "/register",
       PostHeaders(R"({"OldSavegame":"x"})", "", ""), R"({"OldSavegame":"x"})", 400},
      {"claim with SQL as id", "POST", "/claimmessage", signedPost(owner_, Json{{"mid", kSql}}.dump()),
       Json{{"mid", kSql}}.dump(), 404},
      {"claim without id", "POST", "/claimmessage", signedPost(owner_, "{}"), "{}", 400},
      {"claim not JSON", "POST", "/claimmessage", signedPost(owner_, claim + "}"), claim + "}", 400},
      {"analytics without type", "POST", "/analytics", signedPost(owner_, R"({"analytics":{"data":{}}})"),
       R"({"analytics":{"data":{}}})", 400},
      {"analytics not JSON", "POST", "/analytics", signedPost(owner_, analytics.substr(1)), analytics.substr(1), 400},
      {"link with SQL as id and no token", "POST", "/connectgp", signedPost(owner_, Json{{"GPID", kSql}}.dump()),
       Json{{"GPID", kSql}}.dump(), 403},
      // path segments
      {"content version climbing out", "GET", "/content/../../etc/passwd", GetHeaders(owner_.userid, owner_.token), "",
       400},
      {"content version encoded climb", "GET", "/content/..%2F..%2Fserver%2Fdefault_config",
       GetHeaders(owner_.userid, owner_.token), "", 400},
      {"content version with SQL", "GET", "/content/1'%20OR%20'1'='1", GetHeaders(owner_.userid, owner_.token), "",
       400},
      {"content without version", "GET", "/content", GetHeaders(owner_.userid, owner_.token), "", 400},
      {"cheat save climbing out", "GET", "/cheatsave/../cheatsaves/finish_base01",
       GetHeaders(debug_.userid, debug_.token), "", 400},
      {"cheat save with SQL", "GET", "/cheatsave/x'%20OR%201=1", GetHeaders(debug_.userid, debug_.token), "", 400},
      // access
      {"cheat save for a normal user", "GET", "/cheatsave/finish_base01", GetHeaders(owner_.userid, owner_.token), "",
       403},
      {"cheat save without a session", "GET", "/cheatsave/finish_base01", GetHeaders(debug_.userid, ""), "", 401},
      {"cheat save with another user's token", "GET", "/cheatsave/finish_base01",
       GetHeaders(debug_.userid, owner_.token), "", 401},
      {"debug save upload for a normal user", "POST", "/bucketsave", signedPost(owner_, save), save, 403},
      {"debug log upload for a normal user", "POST", "/bucketlog", signedPost(owner_, "log"), "log", 403},
      {"debug save upload not JSON", "POST", "/bucketsave", signedPost(debug_, "{"), "{", 400},
      // routing
      {"save by GET", "GET", "/save", GetHeaders(owner_.userid, owner_.token), "", 405},
      {"content by POST", "POST", "/content/1", signedPost(owner_, ""), "", 405},
      {"unknown path", "POST", "/admin", signedPost(owner_, "{}"), "{}", 404},
  };

  const std::string before = DatabaseFingerprint(DbPath());
  for (const Request& c : cases) {
    // GET rows leave the body empty, and it is not sent.
    ClientReply r = c.method == "GET" ? client_->Get(c.path, c.headers) : client_->Post(c.path, c.headers, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body << r.error;
    // With exceptions off, a reply that is not JSON gives a discarded value, which fails the check
    // below instead of throwing and skipping the remaining cases.
    Json j = Json::parse(r.body, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.contains("error")) << c.name << ": " << r.body;
    // Many of these requests carry the owner's token, and no error text may echo it.
    EXPECT_EQ(r.body.find(owner_.token), std::string::npos) << c.name;
    // Compared after each request, so a failure names the first case that changed something.
    EXPECT_EQ(DatabaseFingerprint(DbPath()), before) << c.name;
  }
}

// Text from outside lands in the database exactly as sent, whatever it holds.
TEST_F(Refusals, OutsideTextIsStoredVerbatim) {
  // Building the JSON with the library escapes the double quote in the Language value; a
  // hand-written literal would need that done by hand.
  std::string body =
      Json{{"Referrer", kSql}, {"Device", "Robert'); DROP TABLE saves;--"}, {"Language", "\"; --"}}.dump();
  ClientReply reg = Post("/register", body, nullptr);
  ASSERT_EQ(reg.status, 200) << reg.body;
  // User ids are lowercase hex, as the flow tests check, so this one can be joined into the query
  // text. The WHERE is needed because SetUp has already registered three users.
  std::string id = Json::parse(reg.body)["user"]["userid"];
  EXPECT_EQ(QueryText(DbPath(), "SELECT referrer FROM users WHERE id = '" + id + "'"), kSql);
  EXPECT_EQ(QueryText(DbPath(), "SELECT device FROM users WHERE id = '" + id + "'"), "Robert'); DROP TABLE saves;--");

  std::string event = Json{{"analytics", {{"data", {{"detail", kSql}}}, {"eventtype", kSql}}}}.dump();
  // Headers the server does not act on are only data too.
  HeaderList h = PostHeaders(event, owner_.userid, owner_.token);
  // The digest was computed from the event body, so changing these other headers leaves the
  // request correctly signed.
  h = Replace(h, "korvelenv", kSql);
  h = Replace(h, "storeenv", kSql);
  h = Replace(h, "saveerrorcount", kSql);
  ASSERT_EQ(client_->Post("/analytics", h, event).status, 200);
  EXPECT_EQ(QueryText(DbPath(), "SELECT event_type FROM analytics"), kSql);
  // Here the SQL text takes the place where the flow tests pass "English", and the content must
  // still be served.
  EXPECT_EQ(client_->Get("/content/1", GetHeaders(owner_.userid, owner_.token, kSql)).status, 200);
  // Still the single save from SetUp: the table exists and has neither lost nor gained a row.
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM saves"), "1");
}

}  // namespace
}  // namespace korvel::server::testing
