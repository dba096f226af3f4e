// The admin commands and the store's schema handling, on a database file of their own.
#include "server/cli.h"
#include "server/store.h"
#include "tests/server/server_fixture.h"

#include <sqlite3.h>

#include <sstream>

namespace korvel::server::testing {
namespace {

// The tests in this file never check a secret, so one fixed hash text does for each user and only
// the id differs.
UserRecord User(const std::string& id) {
  UserRecord u;
  u.id = id;
  u.secretHash = "pbkdf2-sha256$1$00$00";
  return u;
}

// Runs the command line inside the test process and hands back its exit code. Both streams are
// captured; out and err are overwritten rather than appended to, and a null pointer drops that
// stream's text.
int RunCli(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
  std::ostringstream o, e;
  int rc = RunCommandLine(args, o, e);
  if (out) *out = o.str();
  if (err) *err = e.str();
  return rc;
}

TEST(AdminCommands, AddMessagesAndMarkDebugUsers) {
  TempDir dir;
  const std::string db = dir.File("k.db");
  {
    // The store lives only in this block, so its handle is gone before the commands open the same
    // file by path.
    std::string error;
    auto store = OpenSqliteStore(db, 1, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->CreateUser(User("u1"), "h", 0, std::nullopt));
  }
  std::string out, err;
  EXPECT_EQ(RunCli({"set-debug", "--db", db, "--user", "u1"}, &out), 0);
  EXPECT_EQ(out, "user u1 is a debug user\n");
  EXPECT_EQ(QueryText(db, "SELECT debug FROM users"), "1");
  EXPECT_EQ(RunCli({"set-debug", "--db", db, "--user", "u1", "--off"}), 0);
  EXPECT_EQ(QueryText(db, "SELECT debug FROM users"), "0");

  // An item's resource may be given by name or by number: Premium=5 is stored with the text
  // "Premium", 3=7 with the number 3.
  EXPECT_EQ(RunCli({"add-message", "--db", db, "--user", "u1", "--id", "m1", "--text", "Hi", "--item", "Premium=5",
                    "--item", "3=7"},
                   &out),
            0);
  EXPECT_EQ(out, "message m1 added for user u1\n");
  // Parsed before comparing, so spacing and member order in the stored column do not matter, while
  // text against number still does.
  EXPECT_EQ(Json::parse(QueryText(db, "SELECT items_json FROM messages")),
            Json::parse(R"([{"Resource":"Premium","Value":5},{"Resource":3,"Value":7}])"));

  struct Case {
    std::vector<std::string> args;
    // 1 means the arguments were well formed but the database had no such user or already held the
    // id; 2 means the arguments themselves were refused, such as port 70000, which is above 65535,
    // or a lone \xe9 byte, which is not UTF-8.
    int code;
  } failures[] = {
      {{"set-debug", "--db", db, "--user", "nobody"}, 1},
      {{"add-message", "--db", db, "--user", "nobody", "--text", "x"}, 1},
      {{"add-message", "--db", db, "--user", "u1", "--id", "m1", "--text", "again"}, 1},  // ids stay unique
      {{"add-message", "--db", db, "--user", "u1", "--text", "x", "--item", "Premium"}, 2},
      {{"add-message", "--db", db, "--user", "u1", "--text", "x", "--item", "Premium=9999999999"}, 2},
      // The game refuses the whole login reply over one of these.
      {{"add-message", "--db", db, "--user", "u1", "--text", "x", "--item", "Premum=5"}, 2},
      {{"add-message", "--db", db, "--user", "u1", "--text", "x", "--item", "9999=5"}, 2},
      {{"add-message", "--db", db, "--user", "u1", "--text", "caf\xe9"}, 2},
      {{"add-message", "--db", db, "--user", "u1"}, 2},
      {{"frobnicate"}, 2},
      {{"--port"}, 2},
      {{"--port", "70000", "--db", db}, 2},
      {{"--bogus", "1"}, 2},
  };
  for (const Case& c : failures) EXPECT_EQ(RunCli(c.args, nullptr, &err), c.code) << c.args[0] << " " << err;
  // The single row is m1 from above, so none of the refused calls wrote a message.
  EXPECT_EQ(QueryText(db, "SELECT COUNT(*) FROM messages"), "1");
}

TEST(SqliteStore, MigratesOnceKeepsDataAndRefusesANewerSchema) {
  TempDir dir;
  const std::string db = dir.File("k.db");
  std::string error;
  {
    auto store = OpenSqliteStore(db, 2, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->CreateUser(User("u1"), "h", 0, std::nullopt));
  }
  // WAL mode is recorded in the database file itself, so a separate connection still sees it after
  // the store has closed.
  EXPECT_EQ(QueryText(db, "PRAGMA journal_mode"), "wal");
  {
    auto store = OpenSqliteStore(db, 2, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->FindUser("u1"));
  }
  EXPECT_EQ(QueryText(db, "SELECT version FROM schema_version"), "4");
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  // 99 is above the 4 just read, so the next open has to refuse the file instead of trying to
  // migrate it.
  sqlite3_exec(raw, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  EXPECT_FALSE(OpenSqliteStore(db, 1, &error));
  EXPECT_EQ(error, "database schema is newer than this server");
}

TEST(AdminCommands, HelpListsEveryFlagOnALineOfItsOwnAndStartsNothing) {
  std::string out, err;
  EXPECT_EQ(RunCli({"--help"}, &out, &err), 0);
  EXPECT_EQ(err, "");
  for (const char* flag :
       {"--port", "--db", "--host", "--config", "--cert", "--key", "--data", "--help", "add-message", "set-debug"}) {
    size_t lines = 0;
    // Visits each occurrence of the flag and counts those on lines indented by two spaces, so a
    // mention in an unindented usage line is not enough. Without a newline before it, the
    // occurrence is on the first line, which starts at 0.
    for (size_t at = out.find(flag); at != std::string::npos; at = out.find(flag, at + 1)) {
      const size_t lineStart = out.rfind('\n', at);
      if (out.compare(lineStart == std::string::npos ? 0 : lineStart + 1, 2, "  ") == 0) ++lines;
    }
    EXPECT_GE(lines, 1u) << flag << " missing from:\n" << out;
  }
}

}  // namespace
}  // namespace korvel::server::testing
