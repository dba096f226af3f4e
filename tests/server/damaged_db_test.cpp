// A spoiled embedded database never keeps the server from starting: it is kept aside, with
// its -wal and -shm files, and a fresh one serves; a sound one is used as it is.
#include "tests/server/server_fixture.h"

#include "server/log.h"
#include "server/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>

namespace korvel::server::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(size_t n, std::mt19937& rng) {
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xff);
  return out;
}

// The files beside `db` whose names start with "<db>.broken-".
std::vector<std::string> SetAsideFiles(const std::string& db) {
  std::vector<std::string> out;
  const std::string prefix = fs::path(db).filename().string() + ".broken-";
  for (const auto& entry : fs::directory_iterator(fs::path(db).parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

class DamagedDatabase : public ServerFixture {};

TEST_F(DamagedDatabase, ASpoiledFileIsKeptAsideAndAFreshOneServes) {
  constexpr size_t kPage = 4096;
  struct Case {
    const char* name;
    std::function<std::string(std::string, std::mt19937&)> spoil;  // valid bytes in, spoiled bytes out
    bool spoiled;
    bool staleJournal = false;  // leaves -wal and -shm files beside it
  } cases[] = {
      {"truncated", [](std::string b, std::mt19937&) { return b.substr(0, b.size() / 2); }, true},
      {"random header", [](std::string b, std::mt19937& rng) { return b.replace(0, 100, RandomBytes(100, rng)); }, true,
       true},
      {"zero length", [](std::string, std::mt19937&) { return std::string(); }, true},
      {"random middle",
       [](std::string b, std::mt19937& rng) {
         const size_t page = b.size() / kPage / 2 * kPage;
         return b.replace(page, kPage, RandomBytes(kPage, rng));
       },
       true},
      {"valid", [](std::string b, std::mt19937&) { return b; }, false},
  };
  std::mt19937 rng(20261226);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_.dbPath = dir_.File(std::string(c.name) + ".db");
    const std::string& db = config_.dbPath;
    const std::string save = MakeSavegame("2026-12-20T08:00:00Z", "0001-01-01T00:00:00");
    StartServer();
    Account old = Register();
    const ClientReply stored = Post("/save", save, &old);
    ASSERT_EQ(stored.status, 200);
    client_.reset();
    server_.Stop();  // a clean stop leaves everything in the main file

    const std::string spoiled = c.spoil(ReadBytes(db), rng);
    WriteBytes(db, spoiled);
    if (c.staleJournal) {
      WriteBytes(db + "-wal", "stale wal");
      WriteBytes(db + "-shm", "stale shm");
    }

    std::mutex m;
    std::vector<std::string> errors;
    LogSink previous = SetLogSink([&](bool error, std::string_view line) {
      std::lock_guard lock(m);
      if (error) errors.emplace_back(line);
    });
    StartServer();
    SetLogSink(std::move(previous));
    ASSERT_TRUE(server_.running());

    const std::vector<std::string> aside = SetAsideFiles(db);
    ClientReply login = Login(old.userid, old.secret);
    if (!c.spoiled) {
      EXPECT_TRUE(aside.empty());
      ASSERT_EQ(login.status, 200) << login.body;
      EXPECT_EQ(Json::parse(login.body)["user"]["Savegame"], StoredCopy(save, stored.body));
    } else {
      ASSERT_FALSE(aside.empty());
      EXPECT_TRUE(ReadBytes(aside[0]) == spoiled) << "the old file is kept as it was";
      // One set: the file and what SQLite keeps beside it under the same name.
      for (const std::string& f : aside)
        EXPECT_TRUE(f == aside[0] || f == aside[0] + "-wal" || f == aside[0] + "-shm") << f;
      if (c.staleJournal) {
        ASSERT_EQ(aside.size(), 3u);
        // The index of shared memory is SQLite's to rewrite; the log keeps its bytes.
        EXPECT_TRUE(ReadBytes(aside[0] + "-wal") == "stale wal");
        EXPECT_TRUE(fs::exists(aside[0] + "-shm"));
      }
      EXPECT_FALSE(fs::exists(db + "-wal") && ReadBytes(db + "-wal") == "stale wal");
      bool logged = false;
      for (const std::string& line : errors)
        logged = logged || (line.rfind("####", 0) == 0 && line.find("is damaged") != std::string::npos &&
                            line.find(aside[0]) != std::string::npos);
      EXPECT_TRUE(logged) << "no line names the file kept aside";
      // The game finds its account unknown, as after any reset, and registers again.
      EXPECT_EQ(login.status, 401);
      EXPECT_EQ(login.body, R"({"error":"unknown user or wrong secret"})");
      Account fresh = Register();
      EXPECT_EQ(Post("/save", save, &fresh).status, 200);
      EXPECT_EQ(LoginAccount(fresh.userid, fresh.secret).userid, fresh.userid);
    }
    client_.reset();
    server_.Stop();
  }
}

// Damage is the only reason to set a file aside: a database that is merely newer than this
// server is refused and left where it is.
TEST_F(DamagedDatabase, ADatabaseThatIsOnlyNewerStaysWhereItIs) {
  const std::string db = dir_.File("newer.db");
  std::string error;
  ASSERT_TRUE(OpenSqliteStore(db, 1, &error)) << error;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  sqlite3_exec(raw, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_FALSE(OpenSqliteStore(db, 1, &error));
  EXPECT_TRUE(SetAsideFiles(db).empty());
  EXPECT_EQ(QueryText(db, "SELECT version FROM schema_version"), "99");
}

}  // namespace
}  // namespace korvel::server::testing
