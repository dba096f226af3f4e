// The same cases against every store: SQLite always, PostgreSQL when KORVEL_TEST_POSTGRES_URL
// names a database (scripts/test.sh starts a throw-away cluster when PostgreSQL is installed).
#include "tests/server/server_fixture.h"

#include "server/store.h"

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

namespace korvel::server::testing {
namespace {

constexpr const char* kPostgresUrlEnv = "KORVEL_TEST_POSTGRES_URL";
constexpr int64_t kDay = 864'000'000'000;  // ticks

UserRecord User(const std::string& id) {
  UserRecord u;
  u.id = id;
  u.secretHash = "pbkdf2-sha256$1$00$00";
  u.createdMs = 1000;
  u.loggedInMs = 1000;
  return u;
}

SaveRecord Save(int64_t planetStartedDays, int64_t savedDays, const std::string& body = "{\"a\":1}") {
  return SaveRecord{0, body, 5, planetStartedDays * kDay, savedDays * kDay};
}

class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    if (GetParam() == "SQLite") {
      store_ = OpenAnother(&error);
    } else {
      const char* url = std::getenv(kPostgresUrlEnv);
      if (!url || !*url) GTEST_SKIP() << kPostgresUrlEnv << " is not set";
      // Each test gets its own schema, so tests may run side by side on one database.
      std::random_device rd;
      schema_ = "korvel_test_" + std::to_string(rd()) + std::to_string(rd());
      admin_ = std::make_unique<pqxx::connection>(url);
      pqxx::nontransaction(*admin_).exec("CREATE SCHEMA " + schema_);
      url_ = std::string(url) + "?options=-csearch_path%3D" + schema_;
      store_ = OpenAnother(&error);
    }
    ASSERT_TRUE(store_) << error;
  }
  // A further store on the test's database, as a second server process would open it.
  std::unique_ptr<Store> OpenAnother(std::string* error) {
    return GetParam() == "SQLite" ? OpenSqliteStore(dir_.File("s.db"), 4, error) : OpenPostgresStore(url_, 4, error);
  }
  // One column of the saves table for one user, in the order stored, joined by commas.
  std::string SavesColumn(const std::string& column, const std::string& user) {
    if (GetParam() == "SQLite")
      return QueryText(dir_.File("s.db"), "SELECT group_concat(" + column + ") FROM (SELECT " + column +
                                              " FROM saves WHERE user_id = '" + user + "' ORDER BY id)");
    pqxx::work w(*admin_);
    w.exec("SET LOCAL search_path TO " + schema_);
    return w
        .exec("SELECT string_agg(" + column +
              "::text, ',' ORDER BY id) FROM saves WHERE user_id = " + w.quote(user))[0][0]
        .as<std::string>("");
  }
  void TearDown() override {
    store_.reset();
    if (admin_) pqxx::nontransaction(*admin_).exec("DROP SCHEMA " + schema_ + " CASCADE");
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<pqxx::connection> admin_;
  std::string schema_, url_;
};

TEST_P(StoreTest, UsersAndSessions) {
  UserRecord u = User("u1");
  u.device = "Robert'); DROP TABLE users;--";
  u.language =
      "Fran\xc3\xa7"
      "ais";
  ASSERT_TRUE(store_->CreateUser(u, "token-a", 1000, Save(1, 0)));
  EXPECT_FALSE(store_->CreateUser(u, "token-b", 1000, std::nullopt)) << "the same id twice";
  auto found = store_->FindUser("u1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->device, u.device);
  EXPECT_EQ(found->language, u.language);
  EXPECT_EQ(found->gpid, "");
  EXPECT_FALSE(found->debug);
  EXPECT_EQ(store_->FindUser("u2").status, LookupStatus::Missing);
  EXPECT_EQ(store_->FindUser(std::string("u1\0x", 4)).status, LookupStatus::Missing);
  EXPECT_EQ(store_->CountSaves("u1"), 1);
  EXPECT_TRUE(store_->SetDebug("u1", true));
  EXPECT_TRUE(store_->FindUser("u1")->debug);
  EXPECT_FALSE(store_->SetDebug("nobody", true));

  // Logins drop expired sessions and keep the two most recently used.
  ASSERT_TRUE(store_->AddSession("u1", "token-b", 2000, 0, 2));
  ASSERT_TRUE(store_->TouchSession(store_->Sessions("u1")->front().id, 3000));
  ASSERT_TRUE(store_->AddSession("u1", "token-c", 2500, 0, 2));
  std::vector<SessionRecord> s = *store_->Sessions("u1");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].tokenHash, "token-a");
  EXPECT_EQ(s[0].lastUsedMs, 3000);
  EXPECT_EQ(s[1].tokenHash, "token-c");
  ASSERT_TRUE(store_->TouchSession(s[0].id, 100));  // never moves back
  EXPECT_EQ(store_->Sessions("u1")->at(0).lastUsedMs, 3000);
  ASSERT_TRUE(store_->AddSession("u1", "token-d", 9000, 2600, 5));
  s = *store_->Sessions("u1");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].tokenHash, "token-d");
  EXPECT_EQ(store_->FindUser("u1")->loggedInMs, 9000);
  // The session check's one look-up gives what the two separate ones give.
  auto both = store_->FindUserWithSessions("u1");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->user.device, u.device);
  EXPECT_EQ(both->user.loggedInMs, 9000);
  ASSERT_EQ(both->sessions.size(), 2u);
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(both->sessions[i].id, s[i].id);
    EXPECT_EQ(both->sessions[i].tokenHash, s[i].tokenHash);
    EXPECT_EQ(both->sessions[i].lastUsedMs, s[i].lastUsedMs);
  }
  EXPECT_EQ(store_->FindUserWithSessions("u2").status, LookupStatus::Missing);
  EXPECT_EQ(store_->FindUserWithSessions(std::string("u1\0x", 4)).status, LookupStatus::Missing);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(store_->AddCredential("u1", "device-" + std::to_string(i), 9000 + i, 3));
  EXPECT_EQ(*store_->CredentialHashes("u1"), (std::vector<std::string>{"device-3", "device-2", "device-1"}));
  EXPECT_EQ(store_->Sessions("u1")->size(), 2u) << "a further device ends no session";
  EXPECT_FALSE(store_->AddCredential("nobody", "x", 1, 3));

  EXPECT_TRUE(store_->RotateSecret("u1", "new-hash"));
  EXPECT_EQ(store_->FindUser("u1")->secretHash, "new-hash");
  EXPECT_TRUE(store_->Sessions("u1")->empty());
  EXPECT_TRUE(store_->FindUserWithSessions("u1")->sessions.empty()) << "a user without sessions is still found";
  EXPECT_FALSE(store_->RotateSecret("nobody", "x"));
}

TEST_P(StoreTest, SavesOnlyMoveForwardAndTheNewestAreKept) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  struct Step {
    int64_t planetStarted, saved;
    bool force;
    SaveOutcome outcome;
  } steps[] = {
      {10, 0, false, SaveOutcome::Stored},  {10, 12, false, SaveOutcome::Stored},
      {10, 12, false, SaveOutcome::Stored},  // the same upload again
      {10, 11, false, SaveOutcome::Older},  {9, 20, false, SaveOutcome::Older},
      {11, 0, false, SaveOutcome::Stored},                                      // a planet change restarts Saved
      {11, 1, false, SaveOutcome::Stored},  {1, 0, true, SaveOutcome::Stored},  // a prepared save
      {2, 0, false, SaveOutcome::Stored},
  };
  int n = 0;
  for (const Step& st : steps) {
    const std::string body = "{\"n\":" + std::to_string(++n) + "}";
    EXPECT_EQ(store_->AddSave("u1", Save(st.planetStarted, st.saved, body), st.force, 3), st.outcome) << "step " << n;
  }
  EXPECT_EQ(store_->CountSaves("u1"), 3);
  auto newest = store_->NewestSave("u1");
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->body, "{\"n\":9}");
  EXPECT_EQ(newest->planetStartedTicks, 2 * kDay);
  EXPECT_EQ(store_->AddSave("nobody", Save(1, 1), false, 3), SaveOutcome::Failed);
  EXPECT_EQ(store_->NewestSave("nobody").status, LookupStatus::Missing);
}

TEST_P(StoreTest, BodiesComeBackAsTheTextStored) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  std::string big = "{\"steps\":[";
  for (int i = 0; i < 20'000; ++i) big += "\"Step" + std::to_string(i) + "\\u00e9\",";
  big += "\"end\"],\"text\":\"\xe2\x82\xac \\\" '; --\"}";
  for (const std::string& body : {std::string("{}"), big, std::string("  {\n  \"a\": 1\n}\n")}) {
    ASSERT_EQ(store_->AddSave("u1", Save(1, 1, body), true, 10), SaveOutcome::Stored);
    auto newest = store_->NewestSave("u1");
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->body, body);
  }
}

// Uploads from many threads at once, to their own accounts and to one shared account: every
// save reported stored is there, and each account's newest is its highest accepted save.
TEST_P(StoreTest, ConcurrentSavesAreCommittedEachAsReported) {
  constexpr int kThreads = 12, kSaves = 20;
  for (int t = 0; t <= kThreads; ++t) ASSERT_TRUE(store_->CreateUser(User("u" + std::to_string(t)), "t", 0, {}));
  std::vector<int> stored(kThreads, 0), sharedBest(kThreads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSaves; ++i) {
        const std::string own = "u" + std::to_string(t);
        if (store_->AddSave(own, Save(1, i, "{\"i\":" + std::to_string(i) + "}"), false, 50) == SaveOutcome::Stored)
          ++stored[t];
        const int ticks = i * kThreads + t;
        if (store_->AddSave("u" + std::to_string(kThreads), Save(1, ticks, std::to_string(ticks)), false, 1000) ==
            SaveOutcome::Stored)
          sharedBest[t] = std::max(sharedBest[t], ticks);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(stored[t], kSaves);
    EXPECT_EQ(store_->CountSaves("u" + std::to_string(t)), kSaves);
    EXPECT_EQ(store_->NewestSave("u" + std::to_string(t))->body, "{\"i\":" + std::to_string(kSaves - 1) + "}");
  }
  auto shared = store_->NewestSave("u" + std::to_string(kThreads));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->body, std::to_string(*std::max_element(sharedBest.begin(), sharedBest.end())));
}

// A save reported through its callback: the callback comes once, after the commit (a second
// store on the database, as another server would, already reads the save then), and a save
// queued from inside a callback, on the thread that runs the commits, neither waits for a commit
// (that would never come: the thread is busy reporting) nor is lost.
TEST_P(StoreTest, AQueuedSaveIsReportedOnceAndOnlyAfterItsCommit) {
  std::string error;
  std::unique_ptr<Store> reader = OpenAnother(&error);
  ASSERT_TRUE(reader) << error;
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, {}));
  ASSERT_TRUE(store_->CreateUser(User("u2"), "t", 0, {}));
  ASSERT_TRUE(store_->CreateUser(User("u3"), "t", 0, {}));
  struct Report {
    int calls = 0;
    SaveOutcome outcome = SaveOutcome::Failed;
    int64_t seenSavedTicks = -1;  // the newest save another store read inside the callback
  };
  Report first, chained, older;
  bool chainedReturned = false;
  store_->AddSaveAsync("u1", Save(1, 5, "{\"first\":1}"), false, 10, [&](SaveOutcome outcome) {
    ++first.calls;
    first.outcome = outcome;
    if (auto newest = reader->NewestSave("u1")) first.seenSavedTicks = newest->savedTicks;
    store_->AddSaveAsync("u2", Save(1, 7, "{\"chained\":1}"), false, 10, [&](SaveOutcome o) {
      ++chained.calls;
      chained.outcome = o;
      if (auto newest = reader->NewestSave("u2")) chained.seenSavedTicks = newest->savedTicks;
    });
    chainedReturned = true;
  });
  store_->AddSaveAsync("u1", Save(1, 2), false, 10, [&](SaveOutcome outcome) {
    ++older.calls;
    older.outcome = outcome;
  });
  // The waiting form returns once its own save is committed and reported, and saves are
  // reported in the order queued: after the first of these, the callback that queued the
  // chained save has run; after the second, the chained save's own callback has.
  ASSERT_EQ(store_->AddSave("u3", Save(1, 1), false, 10), SaveOutcome::Stored);
  ASSERT_EQ(store_->AddSave("u3", Save(1, 2), false, 10), SaveOutcome::Stored);
  EXPECT_TRUE(chainedReturned);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(first.outcome, SaveOutcome::Stored);
  EXPECT_EQ(first.seenSavedTicks, 5 * kDay) << "reported before another connection could read it";
  EXPECT_EQ(chained.calls, 1);
  EXPECT_EQ(chained.outcome, SaveOutcome::Stored);
  EXPECT_EQ(chained.seenSavedTicks, 7 * kDay);
  EXPECT_EQ(older.calls, 1);
  EXPECT_EQ(older.outcome, SaveOutcome::Older);
  EXPECT_EQ(store_->NewestSave("u1")->body, "{\"first\":1}");
  EXPECT_EQ(store_->CountSaves("u2"), 1);
}

// Saves that share a batch with saves that cannot be stored (an unknown user, a user id the
// database cannot hold) are stored all the same; only those fail.
TEST_P(StoreTest, ASaveThatCannotBeStoredFailsAlone) {
  constexpr int kThreads = 12, kSaves = 15;
  for (int t = 0; t < kThreads; ++t) ASSERT_TRUE(store_->CreateUser(User("u" + std::to_string(t)), "t", 0, {}));
  const std::string unknown[] = {"nobody", "bad\xff\xfe", std::string("nul\0id", 6)};
  std::vector<int> stored(kThreads, 0), strayStored(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSaves; ++i) {
        if (store_->AddSave("u" + std::to_string(t), Save(1, i), false, 5) == SaveOutcome::Stored) ++stored[t];
        if (store_->AddSave(unknown[(t + i) % 3], Save(1, i), false, 5) != SaveOutcome::Failed) ++strayStored[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(stored[t], kSaves) << "thread " << t;
    EXPECT_EQ(strayStored[t], 0) << "thread " << t;
    EXPECT_EQ(store_->CountSaves("u" + std::to_string(t)), 5);
  }
}

// Two stores on one database, as two server processes: uploads of one player through both at
// once are checked against the newest one stored by either, so the stored history only moves
// forward, every save reported stored is in it, and none reported older is.
TEST_P(StoreTest, TwoStoresOnOneDatabaseOrderOnePlayersUploads) {
  std::string error;
  std::unique_ptr<Store> second = OpenAnother(&error);
  ASSERT_TRUE(second) << error;
  ASSERT_TRUE(store_->CreateUser(User("shared"), "t", 0, {}));
  constexpr int kThreads = 8, kSaves = 40;
  std::vector<std::vector<int64_t>> accepted(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Store& store = t % 2 == 0 ? *store_ : *second;
      for (int i = 0; i < kSaves; ++i) {
        // Each thread's own uploads rise; across threads they interleave.
        const int64_t ticks = i * kThreads + (kThreads - 1 - t) * 3 % kThreads;
        const SaveOutcome outcome = store.AddSave("shared", Save(1, ticks), false, 1000);
        if (outcome == SaveOutcome::Stored) accepted[t].push_back(ticks * kDay);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<int64_t> history;
  std::stringstream column(SavesColumn("saved_ticks", "shared"));
  for (std::string v; std::getline(column, v, ',');) history.push_back(std::stoll(v));
  EXPECT_TRUE(std::is_sorted(history.begin(), history.end())) << SavesColumn("saved_ticks", "shared");
  std::vector<int64_t> all;
  for (const auto& a : accepted) all.insert(all.end(), a.begin(), a.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(history, all) << "exactly the saves reported stored are kept";
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(second->NewestSave("shared")->savedTicks, all.back());
}

TEST_P(StoreTest, MessagesAreClaimedOnceByTheirOwner) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  ASSERT_TRUE(store_->CreateUser(User("u2"), "t", 0, std::nullopt));
  ASSERT_TRUE(store_->AddMessage("u1", {"m2", "second", ""}, 20));
  ASSERT_TRUE(store_->AddMessage("u1", {"m1", "first", R"([{"Resource":"Premium","Value":5}])"}, 10));
  EXPECT_FALSE(store_->AddMessage("u1", {"m1", "again", ""}, 30));
  EXPECT_FALSE(store_->AddMessage("nobody", {"m1", "x", ""}, 30));
  std::vector<MessageRecord> open = store_->OpenMessages("u1");
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0].id, "m1");
  EXPECT_EQ(open[0].itemsJson, R"([{"Resource":"Premium","Value":5}])");
  struct Claim {
    const char* user;
    std::string mid;
    ClaimOutcome outcome;
  } claims[] = {
      {"u1", "m1", ClaimOutcome::Claimed},
      {"u1", "m1", ClaimOutcome::AlreadyClaimed},
      {"u2", "m2", ClaimOutcome::NotFound},
      {"u1", "none", ClaimOutcome::NotFound},
      {"u1", std::string("m2\0", 3), ClaimOutcome::NotFound},
  };
  for (const Claim& c : claims) EXPECT_EQ(store_->ClaimMessage(c.user, c.mid, 50), c.outcome) << c.user << " " << c.mid;
  open = store_->OpenMessages("u1");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, "m2");
}

TEST_P(StoreTest, GameServicesIdsBelongToOneUser) {
  using Kind = GpLinkResult::Kind;
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  ASSERT_TRUE(store_->CreateUser(User("u2"), "t", 0, std::nullopt));
  EXPECT_EQ(store_->LinkGpid("u1", "g1").kind, Kind::Linked);
  EXPECT_EQ(store_->LinkGpid("u1", "g1").kind, Kind::AlreadyMine);
  GpLinkResult other = store_->LinkGpid("u2", "g1");
  EXPECT_EQ(other.kind, Kind::HeldByOther);
  EXPECT_EQ(other.otherUser, "u1");
  EXPECT_TRUE(store_->MoveGpid("u2", "g1"));
  EXPECT_EQ(store_->FindUser("u1")->gpid, "");
  EXPECT_EQ(store_->FindUser("u2")->gpid, "g1");
  EXPECT_FALSE(store_->MoveGpid("nobody", "g1"));
}

TEST_P(StoreTest, AGameServicesIdKeepsItsLearnedKeyWhoeverHoldsIt) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  ASSERT_TRUE(store_->CreateUser(User("u2"), "t", 0, std::nullopt));
  EXPECT_EQ(store_->GpidKey("g1"), "");
  ASSERT_EQ(store_->LinkGpid("u1", "g1").kind, GpLinkResult::Kind::Linked);
  ASSERT_TRUE(store_->SetGpidKey("g1", "key-a", 10));
  EXPECT_EQ(store_->GpidKey("g1"), "key-a");
  EXPECT_EQ(store_->GpidKey("g2"), "");
  ASSERT_TRUE(store_->MoveGpid("u2", "g1"));
  EXPECT_EQ(store_->GpidKey("g1"), "key-a");
  ASSERT_TRUE(store_->SetGpidKey("g1", "key-b", 20));
  EXPECT_EQ(store_->GpidKey("g1"), "key-b");
  EXPECT_EQ(store_->GpidKey(std::string("g1\0x", 4)), "");
}

TEST_P(StoreTest, AnalyticsAndDebugUploadsAreTrimmed) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, std::nullopt));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(store_->AddAnalytics("u1", "e", "{}", 100 + i, 4, 0));
  // Only what is left tells; each later insert with a later cut-off drops the old ones.
  ASSERT_TRUE(store_->AddAnalytics("u1", "e", "null", 1000, 4, 104));
  ASSERT_TRUE(store_->AddAnalytics("u2", "e", "null", 1000, 4, 104));
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(store_->AddBucketEntry("u1", "log", std::string("line\0x", 6) + std::to_string(i), i, 2));
  ASSERT_TRUE(store_->AddBucketEntry("u1", "save", "{}", 9, 2));
  EXPECT_FALSE(store_->AddBucketEntry("nobody", "log", "x", 1, 2));
  // The counts are read back through a fresh store on the same database.
  if (GetParam() == "SQLite") {
    store_.reset();
    EXPECT_EQ(QueryText(dir_.File("s.db"), "SELECT group_concat(received_ms) FROM analytics WHERE user_id = 'u1'"),
              "104,105,1000");
    EXPECT_EQ(QueryText(dir_.File("s.db"), "SELECT COUNT(*) FROM bucket WHERE kind = 'log'"), "2");
    EXPECT_EQ(QueryText(dir_.File("s.db"), "SELECT COUNT(*) FROM bucket WHERE kind = 'save'"), "1");
  } else {
    pqxx::work w(*admin_);
    w.exec("SET search_path TO " + schema_);
    EXPECT_EQ(w.exec("SELECT string_agg(received_ms::text, ',' ORDER BY id) FROM analytics WHERE user_id = 'u1'")[0][0]
                  .as<std::string>(),
              "104,105,1000");
    EXPECT_EQ(w.exec("SELECT COUNT(*) FROM bucket WHERE kind = 'log'")[0][0].as<int>(), 2);
  }
}

// A look-up that cannot reach its table has failed; it never reads as "no such user" or "no
// save", which the handlers answer so differently (401 or a fresh game, against 503).
TEST_P(StoreTest, LookupsTellAMissFromAStoreThatFailed) {
  ASSERT_TRUE(store_->CreateUser(User("u1"), "t", 0, Save(1, 1)));
  ASSERT_TRUE(store_->AddCredential("u1", "device", 1, 3));
  auto statuses = [&](const std::string& user) {
    return std::vector<LookupStatus>{store_->FindUser(user).status, store_->Sessions(user).status,
                                     store_->CredentialHashes(user).status, store_->NewestSave(user).status,
                                     store_->FindUserWithSessions(user).status};
  };
  // The tables move out of the store's sight and back, as in a database being restored.
  auto rename = [&](const std::string& from, const std::string& to) {
    for (const char* table : {"users", "sessions", "credentials", "saves"}) {
      const std::string sql = "ALTER TABLE " + std::string(table) + from + " RENAME TO " + table + to;
      if (GetParam() == "SQLite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.File("s.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
      } else {
        pqxx::work w(*admin_);
        w.exec("SET LOCAL search_path TO " + schema_);
        w.exec(sql);
        w.commit();
      }
    }
  };
  using enum LookupStatus;
  const std::vector<LookupStatus> allFound = {Found, Found, Found, Found, Found};
  EXPECT_EQ(statuses("u1"), allFound);
  EXPECT_EQ(statuses("nobody"), (std::vector<LookupStatus>{Missing, Found, Found, Missing, Missing}))
      << "lists are found empty";
  rename("", "_away");
  EXPECT_EQ(statuses("u1"), (std::vector<LookupStatus>{Failed, Failed, Failed, Failed, Failed}));
  EXPECT_EQ(statuses("nobody"), (std::vector<LookupStatus>{Failed, Failed, Failed, Failed, Failed}));
  rename("_away", "");
  EXPECT_EQ(statuses("u1"), allFound);
  EXPECT_EQ(store_->NewestSave("u1")->body, "{\"a\":1}");
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace korvel::server::testing
