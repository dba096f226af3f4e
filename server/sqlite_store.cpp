// SQLite store: WAL journal, a busy time-out for concurrent writers, schema migrations at
// open, and bound parameters for every value that comes from outside.
#include "server/log.h"
#include "server/store.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

namespace korvel::server {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Each entry moves the schema one version up; never edit an entry once shipped.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  logged_in_ms INTEGER NOT NULL,
  gpid TEXT UNIQUE,
  debug INTEGER NOT NULL DEFAULT 0,
  device TEXT NOT NULL DEFAULT '',
  language TEXT NOT NULL DEFAULT '',
  referrer TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  last_used_ms INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE saves (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  stored_ms INTEGER NOT NULL,
  planet_started_ticks INTEGER NOT NULL,
  saved_ticks INTEGER NOT NULL
);
CREATE INDEX saves_user ON saves(user_id, id);
CREATE TABLE messages (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  mid TEXT NOT NULL,
  text TEXT NOT NULL,
  items_json TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  claimed_ms INTEGER,
  PRIMARY KEY (user_id, mid)
);
CREATE TABLE analytics (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  data_json TEXT NOT NULL,
  received_ms INTEGER NOT NULL
);
CREATE TABLE bucket (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  body TEXT NOT NULL,
  received_ms INTEGER NOT NULL
);
CREATE INDEX bucket_user ON bucket(user_id, kind, id);
)sql",
};

// One prepared statement; values are always bound, never spliced into the text.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LogError(std::string("#### SQL prepare failed: ") + sqlite3_errmsg(db));
      stmt_ = nullptr;
    }
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return stmt_ != nullptr && ok_; }

  Stmt& Bind(int i, std::string_view v) {
    if (stmt_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      ok_ = false;
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    if (stmt_ && sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) ok_ = false;
    return *this;
  }
  Stmt& BindNull(int i) {
    if (stmt_ && sqlite3_bind_null(stmt_, i) != SQLITE_OK) ok_ = false;
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    if (!ok()) return SQLITE_ERROR;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      LogError(std::string("#### SQL step failed: ") + sqlite3_errmsg(db_));
      ok_ = false;
    }
    return rc;
  }
  bool Run() { return Step() == SQLITE_DONE; }

  std::string Text(int col) const {
    const unsigned char* p = sqlite3_column_text(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = true;
};

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    LogError(std::string("#### SQL failed: ") + (err ? err : "?"));
    sqlite3_free(err);
    return false;
  }
  return true;
}

// Rolls back unless committed, so an early return never leaves a transaction open.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { active_ = Exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (active_) Exec(db_, "ROLLBACK");
  }
  bool active() const { return active_; }
  bool Commit() {
    if (!active_) return false;
    active_ = false;
    if (Exec(db_, "COMMIT")) return true;
    Exec(db_, "ROLLBACK");
    return false;
  }

 private:
  sqlite3* db_;
  bool active_ = false;
};

class SqliteStore final : public Store {
 public:
  ~SqliteStore() override {
    for (sqlite3* db : all_) sqlite3_close(db);
  }

  bool Open(const std::string& path, int connections, std::string* error) {
    // One write connection plus the readers.
    for (int i = 0; i <= connections; ++i) {
      sqlite3* db = nullptr;
      int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                               nullptr);
      if (rc != SQLITE_OK) {
        if (error) *error = std::string("cannot open database: ") + (db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return false;
      }
      all_.push_back(db);
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      if (!Exec(db, "PRAGMA foreign_keys = ON") || !Exec(db, "PRAGMA synchronous = NORMAL")) {
        if (error) *error = "cannot configure database";
        return false;
      }
      if (i == 0) {
        if (!EnableWal(db) || !Migrate(db, error)) {
          if (error && error->empty()) *error = "cannot prepare database";
          return false;
        }
      }
      if (i == 0)
        writer_ = db;
      else
        free_.push_back(db);
    }
    return true;
  }

  bool CreateUser(const UserRecord& u, std::string_view tokenHash, UnixMillis now,
                  const std::optional<SaveRecord>& firstSave) override {
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return false;
    Stmt ins(l.db,
             "INSERT INTO users (id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, "
             "referrer) VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?7, ?8)");
    ins.Bind(1, u.id).Bind(2, u.secretHash).Bind(3, u.createdMs).Bind(4, u.loggedInMs);
    ins.Bind(5, int64_t{u.debug}).Bind(6, u.device).Bind(7, u.language).Bind(8, u.referrer);
    if (!ins.Run() || !InsertSession(l.db, u.id, tokenHash, now)) return false;
    if (firstSave && !InsertSave(l.db, u.id, *firstSave)) return false;
    return t.Commit();
  }

  std::optional<UserRecord> FindUser(std::string_view id) override {
    Lease l(*this, false);
    Stmt s(l.db,
           "SELECT id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, referrer "
           "FROM users WHERE id = ?1");
    s.Bind(1, id);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    UserRecord u;
    u.id = s.Text(0);
    u.secretHash = s.Text(1);
    u.createdMs = s.Int(2);
    u.loggedInMs = s.Int(3);
    u.gpid = s.IsNull(4) ? std::string() : s.Text(4);
    u.debug = s.Int(5) != 0;
    u.device = s.Text(6);
    u.language = s.Text(7);
    u.referrer = s.Text(8);
    return u;
  }

  bool SetDebug(std::string_view user, bool debug) override {
    Lease l(*this, true);
    Stmt s(l.db, "UPDATE users SET debug = ?2 WHERE id = ?1");
    s.Bind(1, user).Bind(2, int64_t{debug});
    return s.Run() && sqlite3_changes(l.db) == 1;
  }

  bool AddSession(std::string_view user, std::string_view tokenHash, UnixMillis now, UnixMillis expiredBefore,
                  int maxPerUser) override {
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return false;
    Stmt expire(l.db, "DELETE FROM sessions WHERE user_id = ?1 AND last_used_ms < ?2");
    expire.Bind(1, user).Bind(2, expiredBefore);
    if (!expire.Run() || !InsertSession(l.db, user, tokenHash, now)) return false;
    Stmt trim(l.db,
              "DELETE FROM sessions WHERE user_id = ?1 AND id NOT IN (SELECT id FROM sessions WHERE "
              "user_id = ?1 ORDER BY last_used_ms DESC, id DESC LIMIT ?2)");
    trim.Bind(1, user).Bind(2, int64_t{maxPerUser});
    Stmt login(l.db, "UPDATE users SET logged_in_ms = ?2 WHERE id = ?1");
    login.Bind(1, user).Bind(2, now);
    if (!trim.Run() || !login.Run()) return false;
    return t.Commit();
  }

  std::vector<SessionRecord> Sessions(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.db, "SELECT id, token_hash, last_used_ms FROM sessions WHERE user_id = ?1 ORDER BY id");
    s.Bind(1, user);
    std::vector<SessionRecord> out;
    while (s.Step() == SQLITE_ROW) out.push_back({s.Int(0), s.Text(1), s.Int(2)});
    return out;
  }

  bool TouchSession(int64_t sessionId, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.db, "UPDATE sessions SET last_used_ms = MAX(last_used_ms, ?2) WHERE id = ?1");
    s.Bind(1, sessionId).Bind(2, now);
    return s.Run();
  }

  bool RotateSecret(std::string_view user, std::string_view newSecretHash) override {
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return false;
    Stmt up(l.db, "UPDATE users SET secret_hash = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, newSecretHash);
    if (!up.Run() || sqlite3_changes(l.db) != 1) return false;
    Stmt del(l.db, "DELETE FROM sessions WHERE user_id = ?1");
    del.Bind(1, user);
    if (!del.Run()) return false;
    return t.Commit();
  }

  SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) override {
    Lease l(*this, true);
    // The comparison and the insert share one write transaction, so two uploads racing
    // each other cannot both pass against the same newest save.
    Transaction t(l.db);
    if (!t.active()) return SaveOutcome::Failed;
    if (!force) {
      Stmt newest(l.db,
                  "SELECT planet_started_ticks, saved_ticks FROM saves WHERE user_id = ?1 "
                  "ORDER BY id DESC LIMIT 1");
      newest.Bind(1, user);
      int rc = newest.Step();
      if (rc == SQLITE_ROW) {
        int64_t started = newest.Int(0), saved = newest.Int(1);
        if (save.planetStartedTicks < started || (save.planetStartedTicks == started && save.savedTicks < saved))
          return SaveOutcome::Older;
      } else if (rc != SQLITE_DONE) {
        return SaveOutcome::Failed;
      }
    }
    if (!InsertSave(l.db, user, save)) return SaveOutcome::Failed;
    Stmt trim(l.db,
              "DELETE FROM saves WHERE user_id = ?1 AND id NOT IN (SELECT id FROM saves WHERE user_id = ?1 "
              "ORDER BY id DESC LIMIT ?2)");
    trim.Bind(1, user).Bind(2, int64_t{keep});
    if (!trim.Run()) return SaveOutcome::Failed;
    return t.Commit() ? SaveOutcome::Stored : SaveOutcome::Failed;
  }

  std::optional<SaveRecord> NewestSave(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.db,
           "SELECT id, body, stored_ms, planet_started_ticks, saved_ticks FROM saves WHERE user_id = ?1 "
           "ORDER BY id DESC LIMIT 1");
    s.Bind(1, user);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return SaveRecord{s.Int(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4)};
  }

  int CountSaves(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.db, "SELECT COUNT(*) FROM saves WHERE user_id = ?1");
    s.Bind(1, user);
    return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : 0;
  }

  bool AddMessage(std::string_view user, const MessageRecord& m, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.db,
           "INSERT OR IGNORE INTO messages (user_id, mid, text, items_json, created_ms) "
           "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1)");
    s.Bind(1, user).Bind(2, m.id).Bind(3, m.text).Bind(4, m.itemsJson).Bind(5, now);
    return s.Run() && sqlite3_changes(l.db) == 1;
  }

  std::vector<MessageRecord> OpenMessages(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.db,
           "SELECT mid, text, items_json FROM messages WHERE user_id = ?1 AND claimed_ms IS NULL "
           "ORDER BY created_ms, rowid");
    s.Bind(1, user);
    std::vector<MessageRecord> out;
    while (s.Step() == SQLITE_ROW) out.push_back({s.Text(0), s.Text(1), s.Text(2)});
    return out;
  }

  ClaimOutcome ClaimMessage(std::string_view user, std::string_view mid, UnixMillis now) override {
    Lease l(*this, true);
    // One conditional update: of two claims racing, exactly one changes the row.
    Stmt up(l.db, "UPDATE messages SET claimed_ms = ?3 WHERE user_id = ?1 AND mid = ?2 AND claimed_ms IS NULL");
    up.Bind(1, user).Bind(2, mid).Bind(3, now);
    if (!up.Run()) return ClaimOutcome::Failed;
    if (sqlite3_changes(l.db) == 1) return ClaimOutcome::Claimed;
    Stmt ex(l.db, "SELECT 1 FROM messages WHERE user_id = ?1 AND mid = ?2");
    ex.Bind(1, user).Bind(2, mid);
    int rc = ex.Step();
    if (rc == SQLITE_ROW) return ClaimOutcome::AlreadyClaimed;
    return rc == SQLITE_DONE ? ClaimOutcome::NotFound : ClaimOutcome::Failed;
  }

  GpLinkResult LinkGpid(std::string_view user, std::string_view gpid) override {
    using Kind = GpLinkResult::Kind;
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return {};
    Stmt holder(l.db, "SELECT id FROM users WHERE gpid = ?1");
    holder.Bind(1, gpid);
    int rc = holder.Step();
    if (rc == SQLITE_ROW) {
      std::string other = holder.Text(0);
      if (other == user) return {Kind::AlreadyMine, {}};
      return {Kind::HeldByOther, other};
    }
    if (rc != SQLITE_DONE) return {};
    Stmt up(l.db, "UPDATE users SET gpid = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, gpid);
    if (!up.Run() || sqlite3_changes(l.db) != 1 || !t.Commit()) return {};
    return {Kind::Linked, {}};
  }

  bool MoveGpid(std::string_view user, std::string_view gpid) override {
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return false;
    Stmt clear(l.db, "UPDATE users SET gpid = NULL WHERE gpid = ?1 AND id <> ?2");
    clear.Bind(1, gpid).Bind(2, user);
    Stmt up(l.db, "UPDATE users SET gpid = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, gpid);
    if (!clear.Run() || !up.Run() || sqlite3_changes(l.db) != 1) return false;
    return t.Commit();
  }

  bool AddAnalytics(std::string_view user, std::string_view type, std::string_view data, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.db, "INSERT INTO analytics (user_id, event_type, data_json, received_ms) VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, user).Bind(2, type).Bind(3, data).Bind(4, now);
    return s.Run();
  }

  bool AddBucketEntry(std::string_view user, std::string_view kind, std::string_view body, UnixMillis now,
                      int keep) override {
    Lease l(*this, true);
    Transaction t(l.db);
    if (!t.active()) return false;
    Stmt ins(l.db, "INSERT INTO bucket (user_id, kind, body, received_ms) VALUES (?1, ?2, ?3, ?4)");
    ins.Bind(1, user).Bind(2, kind).Bind(3, body).Bind(4, now);
    Stmt trim(l.db,
              "DELETE FROM bucket WHERE user_id = ?1 AND kind = ?2 AND id NOT IN (SELECT id FROM bucket "
              "WHERE user_id = ?1 AND kind = ?2 ORDER BY id DESC LIMIT ?3)");
    trim.Bind(1, user).Bind(2, kind).Bind(3, int64_t{keep});
    if (!ins.Run() || !trim.Run()) return false;
    return t.Commit();
  }

 private:
  // Borrows a connection for the length of one operation. Writers take the one write
  // connection in turn: SQLite lets one writer in at a time anyway, and queueing on a mutex
  // wakes the next writer at once where SQLite's busy handler would sleep and retry.
  struct Lease {
    Lease(SqliteStore& s, bool write) : store(s), writing(write) {
      if (write) {
        writeLock = std::unique_lock(s.writeMutex_);
        db = s.writer_;
        return;
      }
      std::unique_lock lock(s.mutex_);
      s.available_.wait(lock, [&] { return !s.free_.empty(); });
      db = s.free_.back();
      s.free_.pop_back();
    }
    ~Lease() {
      if (writing) return;
      {
        std::lock_guard lock(store.mutex_);
        store.free_.push_back(db);
      }
      store.available_.notify_one();
    }
    SqliteStore& store;
    bool writing;
    std::unique_lock<std::mutex> writeLock;
    sqlite3* db = nullptr;
  };

  static bool EnableWal(sqlite3* db) {
    Stmt s(db, "PRAGMA journal_mode = WAL");
    if (s.Step() != SQLITE_ROW) return false;
    std::string mode = s.Text(0);
    if (mode != "wal") {
      LogError("#### database does not support the WAL journal (mode " + mode + ")");
      return false;
    }
    return true;
  }

  static bool Migrate(sqlite3* db, std::string* error) {
    if (!Exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) return false;
    Transaction t(db);
    if (!t.active()) return false;
    int64_t version = 0;
    {
      Stmt s(db, "SELECT version FROM schema_version");
      int rc = s.Step();
      if (rc == SQLITE_ROW) {
        version = s.Int(0);
      } else if (rc == SQLITE_DONE) {
        Stmt ins(db, "INSERT INTO schema_version (version) VALUES (0)");
        if (!ins.Run()) return false;
      } else {
        return false;
      }
    }
    const int64_t latest = static_cast<int64_t>(std::size(kMigrations));
    if (version > latest) {
      if (error) *error = "database schema is newer than this server";
      return false;
    }
    for (int64_t v = version; v < latest; ++v) {
      if (!Exec(db, kMigrations[v])) return false;
    }
    Stmt up(db, "UPDATE schema_version SET version = ?1");
    up.Bind(1, latest);
    if (!up.Run()) return false;
    return t.Commit();
  }

  static bool InsertSession(sqlite3* db, std::string_view user, std::string_view tokenHash, UnixMillis now) {
    Stmt s(db, "INSERT INTO sessions (user_id, token_hash, created_ms, last_used_ms) VALUES (?1, ?2, ?3, ?3)");
    s.Bind(1, user).Bind(2, tokenHash).Bind(3, now);
    return s.Run();
  }

  static bool InsertSave(sqlite3* db, std::string_view user, const SaveRecord& save) {
    Stmt s(db,
           "INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks) "
           "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, user).Bind(2, save.body).Bind(3, save.storedMs).Bind(4, save.planetStartedTicks);
    s.Bind(5, save.savedTicks);
    return s.Run();
  }

  std::mutex mutex_;
  std::condition_variable available_;
  std::mutex writeMutex_;
  sqlite3* writer_ = nullptr;
  std::vector<sqlite3*> all_;
  std::vector<sqlite3*> free_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections, std::string* error) {
  auto store = std::make_unique<SqliteStore>();
  if (!store->Open(path, connections < 1 ? 1 : connections, error)) return nullptr;
  return store;
}

}  // namespace korvel::server
