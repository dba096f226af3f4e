// The game's flows against the real server on a loopback port.
#include "tests/server/server_fixture.h"

#include "engine/platform/identity_token.h"
#include "server/cli.h"
#include "server/log.h"
#include "server/store.h"
#include "server/time_util.h"

#include <mutex>
#include <sstream>

namespace korvel::server::testing {
namespace {

bool IsLowerHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

Json ParseBody(const ClientReply& r) {
  Json j = Json::parse(r.body, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << r.body;
  return j;
}

class ProtocolFlow : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    StartServer();
  }
};

TEST_F(ProtocolFlow, RegisterLoginSaveAndLoginAgainServesTheSave) {
  ClientReply reg =
      Post("/register", R"({"Referrer":"not collected","Device":"Desktop","Language":"English"})", nullptr);
  ASSERT_EQ(reg.status, 200) << reg.body;
  Json r = ParseBody(reg);
  EXPECT_EQ(r["loginType"], 1);
  EXPECT_TRUE(r["timestamp"].is_string());
  const Json& u = r["user"];
  Account a{u["userid"], u["secret"], u["sessiontoken"]};
  // The game joins id and secret with ":" and splits at the first one.
  EXPECT_TRUE(IsLowerHex(a.userid)) << a.userid;
  EXPECT_TRUE(IsLowerHex(a.secret));
  EXPECT_GE(a.token.size(), 32u);  // at least 128 random bits as hex
  EXPECT_TRUE(u["Savegame"].is_null());
  EXPECT_EQ(u["GPID"], "");
  EXPECT_EQ(u["debugMode"], false);
  EXPECT_TRUE(u["serverMessages"].is_object());

  // The stored secret is a salted hash, never the secret itself.
  std::string stored = QueryText(DbPath(), "SELECT secret_hash FROM users");
  EXPECT_EQ(stored.find(a.secret), std::string::npos);
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);

  std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  ClientReply saved = Post("/save", save, &a);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(ParseBody(saved)["savedTS"], "2026-12-26T05:18:27.123Z");

  ClientReply login = Login(a.userid, a.secret);
  ASSERT_EQ(login.status, 200) << login.body;
  Json l = ParseBody(login);
  EXPECT_EQ(l["loginType"], 0);
  EXPECT_EQ(l["user"]["userid"], a.userid);
  EXPECT_EQ(l["user"]["secret"], "");  // only the registration reply hands it out
  EXPECT_NE(l["user"]["sessiontoken"], a.token);
  EXPECT_EQ(l["user"]["Savegame"], StoredCopy(save, saved.body)) << "the stored copy says when it was stored";
}

TEST_F(ProtocolFlow, RegistrationWithAnOldSavegameMigratesIt) {
  Json old = Json::parse(MakeSavegame("2026-11-01T00:00:00Z", "2026-11-02T00:00:00Z"));
  Json body = {{"OldSavegame", old}, {"Referrer", "x"}, {"Device", "d"}, {"Language", "English"}};
  ClientReply reg = Post("/register", body.dump(), nullptr);
  ASSERT_EQ(reg.status, 200) << reg.body;
  Json r = ParseBody(reg);
  EXPECT_EQ(r["loginType"], 2);
  EXPECT_EQ(r["user"]["Savegame"], old);
}

TEST_F(ProtocolFlow, ContentRepliesWithEveryPackedTextAsAString) {
  const std::string buildings = "{\n  \"Planet_01\": {\"IronMine\": {\"Cost\": 10}}\n}\n";
  const std::string remote = "{\"Planet_01\":{\"UseOwnAnalytics\":true}}";
  dir_.Write("data/content/buildings.json", buildings);
  dir_.Write("data/content/remoteconfig.json", remote);
  dir_.Write("data/content/notacontent.json", "{}");
  Account a = Register();
  ClientReply r = client_->Get("/content/1.0.3", GetHeaders(a.userid, a.token, "English"));
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = ParseBody(r);
  // The game reads the reply as an object whose every member is an object of texts.
  ASSERT_EQ(j.size(), 1u);
  const Json& content = j["content"];
  EXPECT_EQ(content.size(), 2u);
  EXPECT_EQ(content["buildings"], buildings);
  EXPECT_EQ(content["remoteconfig"], remote);
}

TEST_F(ProtocolFlow, ContentVersionOtherThanTheConfiguredOneIsNotFound) {
  server_.Stop();
  config_.contentVersion = "7";
  StartServer();
  dir_.Write("data/content/quests.json", "{}");
  Account a = Register();
  EXPECT_EQ(Get("/content/7", &a).status, 200);
  EXPECT_EQ(Get("/content/8", &a).status, 404);
}

TEST_F(ProtocolFlow, MessageIsClaimedOnceAndOnlyByItsOwner) {
  Account owner = Register();
  Account other = Register();
  std::ostringstream out, err;
  ASSERT_EQ(RunCommandLine({"add-message", "--db", DbPath(), "--user", owner.userid, "--id", "gift-1", "--text",
                            "Thanks for playing!", "--item", "Premium=50", "--item", "IronOre=1000"},
                           out, err),
            0)
      << err.str();

  Json l = ParseBody(Login(owner.userid, owner.secret));
  Json expected = {
      {"gift-1",
       {{"ID", "gift-1"},
        {"Text", "Thanks for playing!"},
        {"Items", {{{"Resource", "Premium"}, {"Value", 50}}, {{"Resource", "IronOre"}, {"Value", 1000}}}}}}};
  EXPECT_EQ(l["user"]["serverMessages"], expected);

  const std::string claim = R"({"mid":"gift-1"})";
  EXPECT_EQ(Post("/claimmessage", claim, &other).status, 404);  // someone else's looks missing
  EXPECT_EQ(Post("/claimmessage", claim, &owner).status, 200);
  EXPECT_EQ(Post("/claimmessage", claim, &owner).status, 409);
  EXPECT_EQ(Post("/claimmessage", R"({"mid":"gift-2"})", &owner).status, 404);
  EXPECT_TRUE(ParseBody(Login(owner.userid, owner.secret))["user"]["serverMessages"].empty());
}

TEST_F(ProtocolFlow, SessionExpiresAfterInactivityOnly) {
  Account a = Register();
  const int64_t idle = config_.sessionIdleSeconds;
  std::string analytics = R"({"analytics":{"data":{"detail":"x"},"eventtype":"tutorial"}})";
  // Regular use keeps the session alive well past the idle limit.
  for (int i = 0; i < 3; ++i) {
    AdvanceSeconds(idle - 60);
    ASSERT_EQ(Post("/analytics", analytics, &a).status, 200) << "round " << i;
  }
  AdvanceSeconds(idle + 1);
  EXPECT_EQ(Post("/analytics", analytics, &a).status, 401);
  // A new login opens a new session.
  Account again = LoginAccount(a.userid, a.secret);
  EXPECT_EQ(Post("/analytics", analytics, &again).status, 200);
}

TEST_F(ProtocolFlow, AnalyticsEventsAreStoredAsSent) {
  Account a = Register();
  ClientReply r =
      Post("/analytics",
           R"({"analytics":{"data":{"detail":"IronMine","count":2,"detail2":"BASE_01"},"eventtype":"building"}})", &a);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(QueryText(DbPath(), "SELECT event_type FROM analytics"), "building");
  EXPECT_EQ(Json::parse(QueryText(DbPath(), "SELECT data_json FROM analytics")),
            Json::parse(R"({"detail":"IronMine","count":2,"detail2":"BASE_01"})"));
  EXPECT_EQ(QueryText(DbPath(), "SELECT user_id FROM analytics"), a.userid);
}

TEST_F(ProtocolFlow, PingAloneNeedsNoAccountAndTimeNeedsASession) {
  EXPECT_EQ(client_->Get("/ping", {}).status, 200);
  EXPECT_EQ(client_->Get("/time", {}).status, 401);
  Account a = Register();
  ClientReply t = Get("/time", &a);
  ASSERT_EQ(t.status, 200);
  EXPECT_EQ(ParseBody(t)["timestamp"], "2026-12-26T05:18:27.123Z");
}

TEST_F(ProtocolFlow, SecondStartIsRefusedAndTheFirstKeepsServing) {
  std::string error;
  EXPECT_EQ(server_.Start(config_, &error), 0);
  EXPECT_EQ(error, "already running");
  EXPECT_EQ(client_->Get("/ping", {}).status, 200);
}

// ---- game-services linking ---------------------------------------------------------------

// One install of the game-services layer: its own key pair, as the game's local layer makes.
struct Install {
  engine::IdentityKeyPair keys = *engine::MakeIdentityKeyPair();
};

class GameServicesLink : public ProtocolFlow {
 protected:
  // A current client's token: signed with the install's key, which travels beside it.
  std::string Token(const std::string& player, const Install& install, int64_t expiresInSeconds = 600) {
    return engine::IssueSignedIdentityToken(player, NowMillis() / 1000 + expiresInSeconds, install.keys.privateKey);
  }
  // An older client's token, signed with the shared key every copy of it ships with.
  std::string SharedKeyToken(const std::string& player, const std::string& key = kTestIdentityKey) {
    return engine::IssueIdentityToken(player, NowMillis() / 1000 + 600, key);
  }
  static std::string Body(const std::string& gpid, const std::string& token, const std::string& key = "") {
    Json j = {{"GPID", gpid}};
    if (!token.empty()) j["IdentityToken"] = token;
    if (!key.empty()) j["IdentityKey"] = key;
    return j.dump();
  }
  std::string Body(const std::string& gpid, const Install& install) {
    return Body(gpid, Token(gpid, install), install.keys.publicKey);
  }
  int LinkStatus(const std::string& path, const std::string& body, const Account& who) {
    ClientReply r = Post(path, body, &who);
    if (r.status != 200 || path != "/connectgp") return r.status;
    return 1000 + ParseBody(r)["Status"].get<int>();  // 1000 + OkNew/OkRepeat/Conflict
  }
};

constexpr int kOkNew = 1000, kOkRepeat = 1001, kConflict = 1002;

TEST_F(GameServicesLink, OnlyAVerifiedIdIsLinked) {
  Account a = Register();
  Install install, other;
  const std::string key = install.keys.publicKey;
  std::string valid = Token("player-7", install);
  std::string tampered = valid;
  tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
  std::string sharedTampered = SharedKeyToken("player-7");
  sharedTampered.back() = sharedTampered.back() == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"no token", Body("player-7", "", key), 403},
      {"tampered signature", Body("player-7", tampered, key), 403},
      {"expired", Body("player-7", Token("player-7", install, -1), key), 403},
      {"signed with another key than the one sent", Body("player-7", Token("player-7", other), key), 403},
      {"token of another player", Body("player-8", valid, key), 403},
      {"key sent as the token", Body("player-7", key, key), 403},
      {"shared-key token tampered", Body("player-7", sharedTampered), 403},
      {"signed with another shared key", Body("player-7", SharedKeyToken("player-7", "some-other-key")), 403},
      {"empty id", Body("", valid, key), 400},
      {"id too long", Body(std::string(257, 'p'), valid, key), 400},
  };
  const std::string before = DatabaseFingerprint(DbPath());
  for (const Case& c : cases) {
    for (const char* path : {"/connectgp", "/resetgp"}) {
      ClientReply r = Post(path, c.body, &a);
      EXPECT_EQ(r.status, c.status) << c.name << " " << path << " " << r.body;
    }
  }
  EXPECT_EQ(DatabaseFingerprint(DbPath()), before);

  EXPECT_EQ(LinkStatus("/connectgp", Body("player-7", valid, key), a), kOkNew);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-7", install), a), kOkRepeat);
  EXPECT_EQ(ParseBody(Login(a.userid, a.secret))["user"]["GPID"], "player-7");
  EXPECT_EQ(QueryText(DbPath(), "SELECT public_key FROM gpid_keys WHERE gpid = 'player-7'"), key);
}

TEST_F(GameServicesLink, ConflictHandsOutCredentialsOfTheLinkedAccountForThisDevice) {
  Install player;  // the same player's key on each of its devices
  Account owner = Register();
  ASSERT_EQ(Post("/save", MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00", 2, "Planet_02"), &owner).status,
            200);
  ASSERT_EQ(LinkStatus("/connectgp", Body("player-7", player), owner), kOkNew);

  AdvanceSeconds(3600);
  Account newcomer = Register();  // the same player on a fresh install
  ClientReply r = Post("/connectgp", Body("player-7", player), &newcomer);
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = ParseBody(r);
  EXPECT_EQ(j["Status"], 2);
  EXPECT_EQ(j["ConflictLastSaved"], "2026-12-26T05:18:27.123Z");
  EXPECT_EQ(j["ConflictLastPlanet"], "Planet_02");
  std::string creds = j["ConflictCreds"];
  size_t colon = creds.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(creds.substr(0, colon), owner.userid);
  std::string rotated = creds.substr(colon + 1);
  EXPECT_NE(rotated, owner.secret);

  // The handed-out secret logs in, and the first device keeps its secret and session, so
  // the two devices never lock each other out.
  ClientReply restored = Login(owner.userid, rotated);
  ASSERT_EQ(restored.status, 200);
  EXPECT_EQ(ParseBody(restored)["user"]["GPID"], "player-7");
  EXPECT_EQ(Post("/analytics", R"({"analytics":{"data":null,"eventtype":"x"}})", &owner).status, 200);
  EXPECT_EQ(Login(owner.userid, owner.secret).status, 200);
  // A third device gets its own secret again; both earlier ones still work.
  Account third = Register();
  Json again = ParseBody(Post("/connectgp", Body("player-7", player), &third));
  ASSERT_EQ(again["Status"], 2);
  std::string thirdSecret = again["ConflictCreds"].get<std::string>().substr(colon + 1);
  EXPECT_NE(thirdSecret, rotated);
  for (const std::string& s : {owner.secret, rotated, thirdSecret}) EXPECT_EQ(Login(owner.userid, s).status, 200);
  EXPECT_EQ(Login(owner.userid, std::string(64, 'a')).status, 401);

  // Staying instead moves the id to the newcomer; its key goes with it.
  ClientReply reset = Post("/resetgp", Body("player-7", player), &newcomer);
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(ParseBody(Login(newcomer.userid, newcomer.secret))["user"]["GPID"], "player-7");
  EXPECT_EQ(ParseBody(Login(owner.userid, rotated))["user"]["GPID"], "");
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-7", player), third), kConflict);
}

// The shipped key of an older client, or a key of one's own, proves nothing about an id that
// another account holds: neither its credentials nor the id itself can be taken with them.
TEST_F(GameServicesLink, ATokenNotSignedWithTheLearnedKeyNeverReachesAnotherAccount) {
  Install victimInstall, attackerInstall;
  Account victim = Register();
  ASSERT_EQ(LinkStatus("/connectgp", Body("player-7", victimInstall), victim), kOkNew);
  Account attacker = Register();
  const std::string victimKey = victimInstall.keys.publicKey;
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"minted with the shipped shared key", Body("player-7", SharedKeyToken("player-7"))},
      {"shared-key token beside the victim's public key", Body("player-7", SharedKeyToken("player-7"), victimKey)},
      {"signed with the attacker's own key", Body("player-7", attackerInstall)},
      {"attacker's signature, victim's key named", Body("player-7", Token("player-7", attackerInstall), victimKey)},
  };
  const std::string before = DatabaseFingerprint(DbPath());
  for (const Case& c : cases) {
    for (const char* path : {"/connectgp", "/resetgp"}) {
      ClientReply r = Post(path, c.body, &attacker);
      EXPECT_EQ(r.status, 403) << c.name << " " << path << " " << r.body;
      EXPECT_EQ(r.body.find(victim.userid), std::string::npos) << c.name;
    }
  }
  EXPECT_EQ(DatabaseFingerprint(DbPath()), before) << "no credential added, no id or key moved";
  EXPECT_EQ(ParseBody(Login(victim.userid, victim.secret))["user"]["GPID"], "player-7");
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-7", victimInstall), victim), kOkRepeat);
}

TEST_F(GameServicesLink, OlderClientsStillLinkTheirOwnIdAndTheHolderTeachesItsKeyLater) {
  Account first = Register();
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", SharedKeyToken("player-9")), first), kOkNew);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", SharedKeyToken("player-9")), first), kOkRepeat);
  EXPECT_EQ(Post("/resetgp", Body("player-9", SharedKeyToken("player-9")), &first).status, 200);

  // No key learned yet: another account gets nothing for the id, whatever it signs with.
  Install install;
  Account second = Register();
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", SharedKeyToken("player-9")), second), 403);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", install), second), 403);

  // The holder's updated game links again over its own session: the id's key is learned.
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", install), first), kOkRepeat);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", install), second), kConflict);
  // From then on the shared key no longer verifies for that id, not even for its holder.
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", SharedKeyToken("player-9")), second), 403);

  // A new install of the holder (its key file lost) teaches its new key the same way.
  Install reinstalled;
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", reinstalled), first), kOkRepeat);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", install), second), 403);
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-9", reinstalled), second), kConflict);
}

TEST_F(GameServicesLink, WithoutASharedKeyOnlyInstallKeysVerify) {
  server_.Stop();
  config_.identityKey.clear();
  StartServer();
  Account a = Register();
  EXPECT_EQ(Post("/connectgp", Body("player-7", SharedKeyToken("player-7")), &a).status, 403);
  EXPECT_EQ(Post("/connectgp", Body("player-7", engine::IssueIdentityToken("player-7", 4'000'000'000, "x")), &a).status,
            403);
  Install install;
  EXPECT_EQ(LinkStatus("/connectgp", Body("player-7", install), a), kOkNew);
}

// ---- debug users --------------------------------------------------------------------------

TEST_F(ProtocolFlow, DebugEndpointsServeDebugUsersOnly) {
  std::string cheat = MakeSavegame("2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z", 9, "Planet_03");
  dir_.Write("data/cheatsaves/planet3_allbuilt.json", cheat);
  Account a = Register();
  const std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
  EXPECT_EQ(Get("/cheatsave/planet3_allbuilt", &a).status, 403);
  EXPECT_EQ(Post("/bucketsave", save, &a).status, 403);
  EXPECT_EQ(Post("/bucketlog", "#### error\n", &a).status, 403);

  MakeDebugUser(a.userid);
  EXPECT_TRUE(ParseBody(Login(a.userid, a.secret))["user"]["debugMode"]);
  EXPECT_EQ(Get("/cheatsave/ready_to_launch", &a).status, 404);  // no such file
  ASSERT_EQ(Get("/cheatsave/planet3_allbuilt", &a).status, 200);
  EXPECT_EQ(ParseBody(Login(a.userid, a.secret))["user"]["Savegame"], Json::parse(cheat));
  EXPECT_EQ(Post("/bucketsave", save, &a).status, 200);
  EXPECT_EQ(Post("/bucketlog", "#### error\n=====\nplain text\n", &a).status, 200);
  EXPECT_EQ(QueryText(DbPath(), "SELECT body FROM bucket WHERE kind = 'log'"), "#### error\n=====\nplain text\n");
}

// ---- savegame history ---------------------------------------------------------------------

TEST_F(ProtocolFlow, KeepsTheNewestSavesAndNeverTakesAnOlderOne) {
  Account a = Register();
  std::string last;
  // Each upload carries the time of the previous accepted one, as the game does.
  std::string savedTS = "0001-01-01T00:00:00";
  for (int i = 0; i < 12; ++i) {
    last = MakeSavegame("2026-12-20T08:00:00Z", savedTS, i + 1);
    ClientReply r = Post("/save", last, &a);
    ASSERT_EQ(r.status, 200) << i << r.body;
    savedTS = ParseBody(r)["savedTS"];
    AdvanceSeconds(30);
  }
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM saves"), "10");

  struct Case {
    const char* name;
    std::string body;
    int status;
  } cases[] = {
      {"built before the last accepted upload", MakeSavegame("2026-12-20T08:00:00Z", "2026-12-26T05:18:27.123Z", 99),
       409},
      {"from an earlier planet", MakeSavegame("2026-12-19T08:00:00Z", "2026-12-26T09:00:00Z", 99), 409},
  };
  for (const Case& c : cases) EXPECT_EQ(Post("/save", c.body, &a).status, c.status) << c.name;
  // The stored copy says when it was stored (the last reply's time), not the older time it carried.
  Json served = ParseBody(Login(a.userid, a.secret))["user"]["Savegame"];
  EXPECT_EQ(served["Saved"], savedTS);
  served["Saved"] = Json::parse(last)["Saved"];
  EXPECT_EQ(served, Json::parse(last));

  // A planet change starts "Saved" again from the never-set time but moves the planet start on.
  std::string nextPlanet = MakeSavegame("2026-12-26T06:00:00Z", "0001-01-01T00:00:00", 1, "Planet_02");
  ASSERT_EQ(Post("/save", nextPlanet, &a).status, 200);
  // A reply lost on the way: the next upload still carries the same "Saved" and is taken.
  std::string retry = MakeSavegame("2026-12-26T06:00:00Z", "0001-01-01T00:00:00", 2, "Planet_02");
  ClientReply retried = Post("/save", retry, &a);
  ASSERT_EQ(retried.status, 200);
  EXPECT_EQ(ParseBody(Login(a.userid, a.secret))["user"]["Savegame"], StoredCopy(retry, retried.body));
  EXPECT_EQ(QueryText(DbPath(), "SELECT COUNT(*) FROM saves"), "10");
}

// The game counts offline time from the reply's time, so it is always the server's own clock,
// never a time the uploaded savegame claims, even one the drift tolerance lets in.
TEST_F(ProtocolFlow, TheTimeOfASaveReplyIsTheServersClock) {
  Account a = Register();
  MakeDebugUser(a.userid);
  const std::string ahead = MakeSavegame("2026-12-20T08:00:00Z", FormatIsoUtc(NowMillis() + 23LL * 3600 * 1000));
  dir_.Write("data/cheatsaves/ready_to_launch.json", ahead);
  AdvanceSeconds(5);
  ClientReply saved = Post("/save", ahead, &a);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(ParseBody(saved)["savedTS"], FormatIsoUtc(NowMillis()));
  AdvanceSeconds(5);
  ClientReply prepared = Get("/cheatsave/ready_to_launch", &a);
  ASSERT_EQ(prepared.status, 200) << prepared.body;
  EXPECT_EQ(ParseBody(prepared)["savedTS"], FormatIsoUtc(NowMillis()));
}

// ---- secrets stay out of logs -------------------------------------------------------------

TEST_F(ProtocolFlow, LogsCarryNoSecretOrToken) {
  std::mutex m;
  std::string lines;
  LogSink old = SetLogSink([&](bool, std::string_view line) {
    std::lock_guard lock(m);
    lines.append(line).append("\n");
  });
  server_.Stop();
  StartServer();
  Account a = Register();
  Post("/save", "not json", &a);
  Post("/login", "{", nullptr);
  Get("/cheatsave/x", &a);
  client_.reset();
  server_.Stop();
  SetLogSink(std::move(old));
  EXPECT_NE(lines.find("####"), std::string::npos);  // it did log its start
  for (const std::string& secret : {std::string(kTestSalt), a.secret, a.token})
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace korvel::server::testing
