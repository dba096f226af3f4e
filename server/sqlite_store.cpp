// SQLite store: WAL journal, a busy time-out for concurrent writers, schema migrations at
// open, and bound parameters for every value that comes from outside.
#include "server/body_codec.h"
#include "server/log.h"
#include "server/store.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace korvel::server {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// The WAL is copied back into the database by a background thread rather than inside a
// committing request. Past this many frames (about 40 MB) the thread briefly holds writers
// back so a reader that never lets go cannot make the log grow without bound.
constexpr int kWalHardLimitFrames = 10'000;
constexpr auto kCheckpointInterval = std::chrono::milliseconds(200);
// Bodies bigger than this are never stored, so a stored frame claiming more is broken.
constexpr size_t kMaxStoredBodyBytes = 64u << 20;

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
    // Analytics are trimmed per user and by age.
    R"sql(
CREATE INDEX analytics_user ON analytics(user_id, id);
CREATE INDEX analytics_time ON analytics(received_ms);
)sql",
    // One secret per further device of a game-services player.
    R"sql(
CREATE TABLE credentials (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE INDEX credentials_user ON credentials(user_id, id);
)sql",
    // The public key each game-services id signs its identity tokens with.
    R"sql(
CREATE TABLE gpid_keys (
  gpid TEXT PRIMARY KEY,
  public_key TEXT NOT NULL,
  learned_ms INTEGER NOT NULL
);
)sql",
};

// A connection with its prepared statements, kept for the life of the connection so no
// request pays for preparing the same SQL again.
struct Conn {
  sqlite3* db = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements;  // keyed by the SQL literal

  ~Conn() {
    for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
};

// One use of a kept statement; values are always bound, never spliced into the text. The SQL
// must be a string literal: its address is the cache key.
class Stmt {
 public:
  Stmt(Conn& c, const char* sql) : db_(c.db) {
    auto it = c.statements.find(sql);
    if (it != c.statements.end()) {
      stmt_ = it->second;
      return;
    }
    if (sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      LogError(std::string("#### SQL prepare failed: ") + sqlite3_errmsg(c.db));
      stmt_ = nullptr;
      return;
    }
    c.statements.emplace(sql, stmt_);
  }
  ~Stmt() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return stmt_ != nullptr && ok_; }

  Stmt& Bind(int i, std::string_view v) {
    if (stmt_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      ok_ = false;
    return *this;
  }
  Stmt& BindBlob(int i, std::string_view v) {
    if (stmt_ && sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      ok_ = false;
    return *this;
  }
  Stmt& Bind(int i, int64_t v) {
    if (stmt_ && sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) ok_ = false;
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
  // Text or blob bytes as stored.
  std::string Bytes(int col) const {
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = true;
};

// The codes of a file that is no database or a damaged one, unlike busy, locked or unreadable.
bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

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
class Tx {
 public:
  explicit Tx(Conn& c) : c_(c) { active_ = Stmt(c, "BEGIN IMMEDIATE").Run(); }
  ~Tx() {
    if (active_) Stmt(c_, "ROLLBACK").Run();
  }
  bool active() const { return active_; }
  bool Commit() {
    if (!active_) return false;
    active_ = false;
    if (Stmt(c_, "COMMIT").Run()) return true;
    Stmt(c_, "ROLLBACK").Run();
    return false;
  }

 private:
  Conn& c_;
  bool active_ = false;
};

class SqliteStore final : public Store {
 public:
  ~SqliteStore() override {
    {
      std::lock_guard lock(checkpointMutex_);
      stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    {
      std::lock_guard lock(queueMutex_);
      stopCommits_ = true;
    }
    commitWake_.notify_all();
    if (committer_.joinable()) committer_.join();
    // A clean close leaves the database whole in its main file.
    if (writer_) sqlite3_wal_checkpoint_v2(writer_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }

  // After a failed Open: true when the file is no usable database (not a database, damaged, or
  // an existing file that is empty), as opposed to one that is busy, unreadable or newer.
  bool damaged() const { return damaged_; }

  bool Open(const std::string& path, int connections, std::string* error) {
    std::error_code ec;
    // An empty file can only be told from a new database before the first connection makes one.
    const bool existedEmpty = std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0;
    auto fail = [&](sqlite3* db, const std::string& reason) {
      damaged_ = damaged_ || (db && IsDamage(sqlite3_errcode(db)));
      if (error && error->empty()) *error = reason + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
      return false;
    };
    // One write connection, the readers and the checkpointing one.
    for (int i = 0; i <= connections + 1; ++i) {
      // Kept open even when it fails here, until the caller has moved a damaged file aside.
      all_.push_back(std::make_unique<Conn>());
      Conn& conn = *all_.back();
      int rc = sqlite3_open_v2(path.c_str(), &conn.db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
      if (rc != SQLITE_OK) return fail(conn.db, "cannot open database");
      sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);
      if (!Exec(conn.db, "PRAGMA foreign_keys = ON") || !Exec(conn.db, "PRAGMA synchronous = NORMAL") ||
          !Exec(conn.db, "PRAGMA wal_autocheckpoint = 0"))
        return fail(conn.db, "cannot configure database");
      // Recent saves and the indexes stay in memory for the next batch.
      Exec(conn.db, "PRAGMA cache_size = -32768");
      if (i == 0) {
        if (!Check(conn, existedEmpty, error)) return fail(conn.db, "cannot check database");
        if (!EnableWal(conn) || !Migrate(conn, error) || !Exec(conn.db, "PRAGMA journal_size_limit = 67108864"))
          return fail(conn.db, "cannot prepare database");
        writer_ = &conn;
      } else if (i == connections + 1) {
        checkpointConn_ = &conn;
      } else {
        free_.push_back(&conn);
      }
    }
    checkpointer_ = std::thread([this] { CheckpointLoop(); });
    committer_ = std::thread([this] { CommitLoop(); });
    return true;
  }

  bool CreateUser(const UserRecord& u, std::string_view tokenHash, UnixMillis now,
                  const std::optional<SaveRecord>& firstSave) override {
    std::string body;
    if (firstSave && !Compress(firstSave->body, body)) return false;
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt ins(l.c(),
             "INSERT INTO users (id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, "
             "referrer) VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, ?7, ?8)");
    ins.Bind(1, u.id).Bind(2, u.secretHash).Bind(3, u.createdMs).Bind(4, u.loggedInMs);
    ins.Bind(5, int64_t{u.debug}).Bind(6, u.device).Bind(7, u.language).Bind(8, u.referrer);
    if (!ins.Run() || !InsertSession(l.c(), u.id, tokenHash, now)) return false;
    if (firstSave && !InsertSave(l.c(), u.id, *firstSave, body)) return false;
    return t.Commit();
  }

  Lookup<UserRecord> FindUser(std::string_view id) override {
    Lease l(*this, false);
    return FindUserOn(l.c(), id);
  }

  // The session check of every request: the user and its sessions on one borrowed connection.
  Lookup<UserSessions> FindUserWithSessions(std::string_view id) override {
    Lease l(*this, false);
    auto found = FindUserOn(l.c(), id);
    if (!found) return found.failed() ? Lookup<UserSessions>::Failure() : Lookup<UserSessions>::Miss();
    auto sessions = SessionsOn(l.c(), id);
    if (sessions.failed()) return Lookup<UserSessions>::Failure();
    return Lookup<UserSessions>::Hit({std::move(*found), std::move(*sessions)});
  }

  static Lookup<UserRecord> FindUserOn(Conn& c, std::string_view id) {
    Stmt s(c,
           "SELECT id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, referrer "
           "FROM users WHERE id = ?1");
    s.Bind(1, id);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return Lookup<UserRecord>::Miss();
    if (rc != SQLITE_ROW) return Lookup<UserRecord>::Failure();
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
    return Lookup<UserRecord>::Hit(std::move(u));
  }

  bool SetDebug(std::string_view user, bool debug) override {
    Lease l(*this, true);
    Stmt s(l.c(), "UPDATE users SET debug = ?2 WHERE id = ?1");
    s.Bind(1, user).Bind(2, int64_t{debug});
    return s.Run() && sqlite3_changes(l.c().db) == 1;
  }

  bool AddSession(std::string_view user, std::string_view tokenHash, UnixMillis now, UnixMillis expiredBefore,
                  int maxPerUser) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt expire(l.c(), "DELETE FROM sessions WHERE user_id = ?1 AND last_used_ms < ?2");
    expire.Bind(1, user).Bind(2, expiredBefore);
    if (!expire.Run() || !InsertSession(l.c(), user, tokenHash, now)) return false;
    Stmt trim(l.c(),
              "DELETE FROM sessions WHERE user_id = ?1 AND id NOT IN (SELECT id FROM sessions WHERE "
              "user_id = ?1 ORDER BY last_used_ms DESC, id DESC LIMIT ?2)");
    trim.Bind(1, user).Bind(2, int64_t{maxPerUser});
    Stmt login(l.c(), "UPDATE users SET logged_in_ms = ?2 WHERE id = ?1");
    login.Bind(1, user).Bind(2, now);
    if (!trim.Run() || !login.Run()) return false;
    return t.Commit();
  }

  Lookup<std::vector<SessionRecord>> Sessions(std::string_view user) override {
    Lease l(*this, false);
    return SessionsOn(l.c(), user);
  }

  static Lookup<std::vector<SessionRecord>> SessionsOn(Conn& c, std::string_view user) {
    Stmt s(c, "SELECT id, token_hash, last_used_ms FROM sessions WHERE user_id = ?1 ORDER BY id");
    s.Bind(1, user);
    std::vector<SessionRecord> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back({s.Int(0), s.Text(1), s.Int(2)});
    if (rc != SQLITE_DONE) return Lookup<std::vector<SessionRecord>>::Failure();
    return Lookup<std::vector<SessionRecord>>::Hit(std::move(out));
  }

  bool TouchSession(int64_t sessionId, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.c(), "UPDATE sessions SET last_used_ms = MAX(last_used_ms, ?2) WHERE id = ?1");
    s.Bind(1, sessionId).Bind(2, now);
    return s.Run();
  }

  bool RotateSecret(std::string_view user, std::string_view newSecretHash) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt up(l.c(), "UPDATE users SET secret_hash = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, newSecretHash);
    if (!up.Run() || sqlite3_changes(l.c().db) != 1) return false;
    Stmt del(l.c(), "DELETE FROM sessions WHERE user_id = ?1");
    del.Bind(1, user);
    if (!del.Run()) return false;
    return t.Commit();
  }

  bool AddCredential(std::string_view user, std::string_view secretHash, UnixMillis now, int keep) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt ins(l.c(), "INSERT INTO credentials (user_id, secret_hash, created_ms) VALUES (?1, ?2, ?3)");
    ins.Bind(1, user).Bind(2, secretHash).Bind(3, now);
    if (!ins.Run()) return false;
    Stmt trim(l.c(),
              "DELETE FROM credentials WHERE user_id = ?1 AND id <= (SELECT id FROM credentials WHERE user_id = ?1 "
              "ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    trim.Bind(1, user).Bind(2, int64_t{keep});
    if (!trim.Run()) return false;
    return t.Commit();
  }

  Lookup<std::vector<std::string>> CredentialHashes(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.c(), "SELECT secret_hash FROM credentials WHERE user_id = ?1 ORDER BY id DESC");
    s.Bind(1, user);
    std::vector<std::string> out;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) out.push_back(s.Text(0));
    if (rc != SQLITE_DONE) return Lookup<std::vector<std::string>>::Failure();
    return Lookup<std::vector<std::string>>::Hit(std::move(out));
  }

  SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) override {
    return AddSaveAndWait(user, save, force, keep);
  }

  void AddSaveAsync(std::string user, SaveRecord save, bool force, int keep, SaveDone done) override {
    // Compression happens before queueing, outside the write lock.
    auto p = std::make_unique<PendingSave>(
        PendingSave{std::move(user), std::move(save), force, keep, {}, SaveOutcome::Failed, std::move(done)});
    if (!Compress(p->save.body, p->stored)) return p->done(SaveOutcome::Failed);
    p->save.body = std::string();  // only the compressed copy is written
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(p));
      // A batch under way: the committing thread looks at the queue again when it is done.
      if (committing_) return;
    }
    commitWake_.notify_one();
  }

  void WaitForQueuedSaves() override {
    std::unique_lock lock(queueMutex_);
    commitsIdle_.wait(lock, [&] { return queue_.empty() && !committing_; });
  }

  Lookup<SaveRecord> NewestSave(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.c(),
           "SELECT id, body, stored_ms, planet_started_ticks, saved_ticks FROM saves WHERE user_id = ?1 "
           "ORDER BY id DESC LIMIT 1");
    s.Bind(1, user);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return Lookup<SaveRecord>::Miss();
    if (rc != SQLITE_ROW) return Lookup<SaveRecord>::Failure();
    auto body = ExpandBody(s.Bytes(1), kMaxStoredBodyBytes);
    if (!body) {
      LogError("#### a stored savegame cannot be read");
      return Lookup<SaveRecord>::Miss();
    }
    return Lookup<SaveRecord>::Hit(SaveRecord{s.Int(0), std::move(*body), s.Int(2), s.Int(3), s.Int(4)});
  }

  int CountSaves(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.c(), "SELECT COUNT(*) FROM saves WHERE user_id = ?1");
    s.Bind(1, user);
    return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : 0;
  }

  bool AddMessage(std::string_view user, const MessageRecord& m, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.c(),
           "INSERT OR IGNORE INTO messages (user_id, mid, text, items_json, created_ms) "
           "SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1)");
    s.Bind(1, user).Bind(2, m.id).Bind(3, m.text).Bind(4, m.itemsJson).Bind(5, now);
    return s.Run() && sqlite3_changes(l.c().db) == 1;
  }

  std::vector<MessageRecord> OpenMessages(std::string_view user) override {
    Lease l(*this, false);
    Stmt s(l.c(),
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
    Stmt up(l.c(), "UPDATE messages SET claimed_ms = ?3 WHERE user_id = ?1 AND mid = ?2 AND claimed_ms IS NULL");
    up.Bind(1, user).Bind(2, mid).Bind(3, now);
    if (!up.Run()) return ClaimOutcome::Failed;
    if (sqlite3_changes(l.c().db) == 1) return ClaimOutcome::Claimed;
    Stmt ex(l.c(), "SELECT 1 FROM messages WHERE user_id = ?1 AND mid = ?2");
    ex.Bind(1, user).Bind(2, mid);
    int rc = ex.Step();
    if (rc == SQLITE_ROW) return ClaimOutcome::AlreadyClaimed;
    return rc == SQLITE_DONE ? ClaimOutcome::NotFound : ClaimOutcome::Failed;
  }

  GpLinkResult LinkGpid(std::string_view user, std::string_view gpid) override {
    using Kind = GpLinkResult::Kind;
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return {};
    Stmt holder(l.c(), "SELECT id FROM users WHERE gpid = ?1");
    holder.Bind(1, gpid);
    int rc = holder.Step();
    if (rc == SQLITE_ROW) {
      std::string other = holder.Text(0);
      if (other == user) return {Kind::AlreadyMine, {}};
      return {Kind::HeldByOther, other};
    }
    if (rc != SQLITE_DONE) return {};
    Stmt up(l.c(), "UPDATE users SET gpid = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, gpid);
    if (!up.Run() || sqlite3_changes(l.c().db) != 1 || !t.Commit()) return {};
    return {Kind::Linked, {}};
  }

  bool MoveGpid(std::string_view user, std::string_view gpid) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt clear(l.c(), "UPDATE users SET gpid = NULL WHERE gpid = ?1 AND id <> ?2");
    clear.Bind(1, gpid).Bind(2, user);
    if (!clear.Run()) return false;
    Stmt up(l.c(), "UPDATE users SET gpid = ?2 WHERE id = ?1");
    up.Bind(1, user).Bind(2, gpid);
    if (!up.Run() || sqlite3_changes(l.c().db) != 1) return false;
    return t.Commit();
  }

  std::optional<std::string> GpidKey(std::string_view gpid) override {
    Lease l(*this, false);
    Stmt s(l.c(), "SELECT public_key FROM gpid_keys WHERE gpid = ?1");
    s.Bind(1, gpid);
    int rc = s.Step();
    if (rc == SQLITE_ROW) return s.Text(0);
    if (rc == SQLITE_DONE) return std::string();
    return std::nullopt;
  }

  bool SetGpidKey(std::string_view gpid, std::string_view publicKey, UnixMillis now) override {
    Lease l(*this, true);
    Stmt s(l.c(),
           "INSERT INTO gpid_keys (gpid, public_key, learned_ms) VALUES (?1, ?2, ?3) "
           "ON CONFLICT (gpid) DO UPDATE SET public_key = excluded.public_key, learned_ms = excluded.learned_ms");
    s.Bind(1, gpid).Bind(2, publicKey).Bind(3, now);
    return s.Run();
  }

  bool AddAnalytics(std::string_view user, std::string_view type, std::string_view data, UnixMillis now, int keep,
                    UnixMillis expiredBefore) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt ins(l.c(), "INSERT INTO analytics (user_id, event_type, data_json, received_ms) VALUES (?1, ?2, ?3, ?4)");
    ins.Bind(1, user).Bind(2, type).Bind(3, data).Bind(4, now);
    if (!ins.Run()) return false;
    // Both trims walk the (user_id, id) index from the newest row instead of the whole table.
    Stmt trim(l.c(),
              "DELETE FROM analytics WHERE user_id = ?1 AND id <= (SELECT id FROM analytics WHERE user_id = ?1 "
              "ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    trim.Bind(1, user).Bind(2, int64_t{keep});
    Stmt old(l.c(), "DELETE FROM analytics WHERE user_id = ?1 AND received_ms < ?2");
    old.Bind(1, user).Bind(2, expiredBefore);
    if (!trim.Run() || !old.Run()) return false;
    return t.Commit();
  }

  bool AddBucketEntry(std::string_view user, std::string_view kind, std::string_view body, UnixMillis now,
                      int keep) override {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return false;
    Stmt ins(l.c(), "INSERT INTO bucket (user_id, kind, body, received_ms) VALUES (?1, ?2, ?3, ?4)");
    ins.Bind(1, user).Bind(2, kind).Bind(3, body).Bind(4, now);
    if (!ins.Run()) return false;
    Stmt trim(l.c(),
              "DELETE FROM bucket WHERE user_id = ?1 AND kind = ?2 AND id <= (SELECT id FROM bucket "
              "WHERE user_id = ?1 AND kind = ?2 ORDER BY id DESC LIMIT 1 OFFSET ?3)");
    trim.Bind(1, user).Bind(2, kind).Bind(3, int64_t{keep});
    if (!trim.Run()) return false;
    return t.Commit();
  }

 private:
  struct PendingSave {
    std::string user;
    SaveRecord save;  // its body already cleared: `stored` holds it compressed
    bool force;
    int keep;
    std::string stored;
    SaveOutcome outcome;
    SaveDone done;
  };

  // Group commit on a thread of its own: it commits everything queued so far in one
  // transaction, then reports each outcome, then takes whatever came in meanwhile. Request
  // threads only queue, so none waits for a commit, and the one thread that does sleeps while
  // nothing is queued, so it is woken promptly however busy the request threads are. Saves
  // still queued at shutdown are committed before the thread ends.
  void CommitLoop() {
    std::unique_lock lock(queueMutex_);
    while (true) {
      commitWake_.wait(lock, [&] { return stopCommits_ || !queue_.empty(); });
      if (queue_.empty()) return;
      committing_ = true;
      std::vector<std::unique_ptr<PendingSave>> batch(std::make_move_iterator(queue_.begin()),
                                                      std::make_move_iterator(queue_.end()));
      queue_.clear();
      lock.unlock();
      CommitBatch(batch);
      for (const auto& p : batch) p->done(p->outcome);
      lock.lock();
      committing_ = false;
      if (queue_.empty()) commitsIdle_.notify_all();
    }
  }

  // Borrows a connection for the length of one operation. Writers take the one write
  // connection in turn: SQLite lets one writer in at a time anyway, and queueing on a mutex
  // wakes the next writer at once where SQLite's busy handler would sleep and retry.
  struct Lease {
    Lease(SqliteStore& s, bool write) : store(s), writing(write) {
      if (write) {
        writeLock = std::unique_lock(s.writeMutex_);
        conn = s.writer_;
        return;
      }
      std::unique_lock lock(s.mutex_);
      s.available_.wait(lock, [&] { return !s.free_.empty(); });
      conn = s.free_.back();
      s.free_.pop_back();
    }
    ~Lease() {
      if (writing) return;
      {
        std::lock_guard lock(store.mutex_);
        store.free_.push_back(conn);
      }
      store.available_.notify_one();
    }
    Conn& c() { return *conn; }
    SqliteStore& store;
    bool writing;
    std::unique_lock<std::mutex> writeLock;
    Conn* conn = nullptr;
  };

  static bool Compress(const std::string& text, std::string& out) {
    out = CompressBody(text);
    if (out.empty()) LogError("#### savegame compression failed");
    return !out.empty();
  }

  // One transaction for the batch; each save sits in its own savepoint, so a save refused
  // or failing leaves the others in. None is reported stored before the commit succeeds.
  void CommitBatch(const std::vector<std::unique_ptr<PendingSave>>& batch) {
    Lease l(*this, true);
    Tx t(l.c());
    if (!t.active()) return;
    std::vector<PendingSave*> stored;
    for (const auto& owned : batch) {
      PendingSave* p = owned.get();
      if (!Stmt(l.c(), "SAVEPOINT one_save").Run()) return;
      const SaveOutcome outcome = AddSaveLocked(l.c(), *p);
      if (outcome == SaveOutcome::Stored)
        stored.push_back(p);
      else
        Stmt(l.c(), "ROLLBACK TO one_save").Run();
      // A stored one counts as failed until the commit below succeeds.
      p->outcome = outcome == SaveOutcome::Older ? SaveOutcome::Older : SaveOutcome::Failed;
      if (!Stmt(l.c(), "RELEASE one_save").Run()) return;
    }
    if (!t.Commit()) return;
    for (PendingSave* p : stored) p->outcome = SaveOutcome::Stored;
  }

  SaveOutcome AddSaveLocked(Conn& c, const PendingSave& p) {
    if (!p.force) {
      Stmt newest(c,
                  "SELECT planet_started_ticks, saved_ticks FROM saves WHERE user_id = ?1 "
                  "ORDER BY id DESC LIMIT 1");
      newest.Bind(1, p.user);
      int rc = newest.Step();
      if (rc == SQLITE_ROW) {
        int64_t started = newest.Int(0), saved = newest.Int(1);
        if (p.save.planetStartedTicks < started || (p.save.planetStartedTicks == started && p.save.savedTicks < saved))
          return SaveOutcome::Older;
      } else if (rc != SQLITE_DONE) {
        return SaveOutcome::Failed;
      }
    }
    if (!InsertSave(c, p.user, p.save, p.stored)) return SaveOutcome::Failed;
    // Walks the (user_id, id) index from the newest row; nothing goes while fewer are kept.
    Stmt trim(c,
              "DELETE FROM saves WHERE user_id = ?1 AND id <= (SELECT id FROM saves WHERE user_id = ?1 "
              "ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    trim.Bind(1, p.user).Bind(2, int64_t{p.keep});
    return trim.Run() ? SaveOutcome::Stored : SaveOutcome::Failed;
  }

  void CheckpointLoop() {
    std::unique_lock lock(checkpointMutex_);
    while (!stopping_) {
      checkpointWake_.wait_for(lock, kCheckpointInterval);
      if (stopping_) break;
      lock.unlock();
      int logFrames = 0, copied = 0;
      int rc = sqlite3_wal_checkpoint_v2(checkpointConn_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
      if (rc == SQLITE_OK && logFrames > kWalHardLimitFrames && copied < logFrames) {
        // Holding the write lock keeps our own writers out while the log is restarted.
        std::lock_guard writeLock(writeMutex_);
        sqlite3_wal_checkpoint_v2(checkpointConn_->db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      }
      lock.lock();
    }
  }

  // Reads the structure of every page (not the index contents), about one pass over the file.
  bool Check(Conn& c, bool existedEmpty, std::string* error) {
    std::string verdict;
    {
      Stmt s(c, "PRAGMA quick_check(1)");
      if (s.Step() != SQLITE_ROW) {
        damaged_ = IsDamage(sqlite3_extended_errcode(c.db));
        return false;
      }
      verdict = s.Text(0);
    }
    if (verdict != "ok") {
      damaged_ = true;
      if (error) *error = "database check failed: " + verdict;
      return false;
    }
    if (existedEmpty) {
      Stmt s(c, "SELECT 1 FROM sqlite_master LIMIT 1");
      if (s.Step() != SQLITE_ROW) {
        damaged_ = true;
        if (error) *error = "database file is empty";
        return false;
      }
    }
    return true;
  }

  static bool EnableWal(Conn& c) {
    Stmt s(c, "PRAGMA journal_mode = WAL");
    if (s.Step() != SQLITE_ROW) return false;
    std::string mode = s.Text(0);
    if (mode != "wal") {
      LogError("#### database does not support the WAL journal (mode " + mode + ")");
      return false;
    }
    return true;
  }

  static bool Migrate(Conn& c, std::string* error) {
    if (!Exec(c.db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) return false;
    Tx t(c);
    if (!t.active()) return false;
    int64_t version = 0;
    {
      Stmt s(c, "SELECT version FROM schema_version");
      int rc = s.Step();
      if (rc == SQLITE_ROW) {
        version = s.Int(0);
      } else if (rc == SQLITE_DONE) {
        Stmt ins(c, "INSERT INTO schema_version (version) VALUES (0)");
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
      if (!Exec(c.db, kMigrations[v])) return false;
    }
    Stmt up(c, "UPDATE schema_version SET version = ?1");
    up.Bind(1, latest);
    if (!up.Run()) return false;
    return t.Commit();
  }

  static bool InsertSession(Conn& c, std::string_view user, std::string_view tokenHash, UnixMillis now) {
    Stmt s(c, "INSERT INTO sessions (user_id, token_hash, created_ms, last_used_ms) VALUES (?1, ?2, ?3, ?3)");
    s.Bind(1, user).Bind(2, tokenHash).Bind(3, now);
    return s.Run();
  }

  static bool InsertSave(Conn& c, std::string_view user, const SaveRecord& save, std::string_view stored) {
    Stmt s(c,
           "INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks) "
           "VALUES (?1, ?2, ?3, ?4, ?5)");
    s.Bind(1, user).BindBlob(2, stored).Bind(3, save.storedMs).Bind(4, save.planetStartedTicks);
    s.Bind(5, save.savedTicks);
    return s.Run();
  }

  std::vector<std::unique_ptr<Conn>> all_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<Conn*> free_;
  std::mutex writeMutex_;
  Conn* writer_ = nullptr;

  std::mutex queueMutex_;
  std::deque<std::unique_ptr<PendingSave>> queue_;
  bool committing_ = false;

  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  Conn* checkpointConn_ = nullptr;
  std::thread checkpointer_;
  std::thread committer_;
  std::condition_variable commitWake_;
  std::condition_variable commitsIdle_;
  bool stopCommits_ = false;
  bool damaged_ = false;
};

// "20261226T051827Z" for now.
std::string UtcStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
  return out;
}

// Moves the database and its -wal and -shm files to "<path>.broken-<stamp>[-n]" (the same
// suffixes, so SQLite can still open the set there). The name taken, or "" when the main file
// could not be moved.
std::string SetAside(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string stamp = path + ".broken-" + UtcStamp();
  std::string aside = stamp;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n) aside = stamp + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) return std::string();
  for (const char* suffix : {"-wal", "-shm"}) {
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
    if (ec) LogError("#### cannot move " + path + suffix + " aside: " + ec.message());
  }
  return aside;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections, std::string* error) {
  connections = connections < 1 ? 1 : connections;
  auto store = std::make_unique<SqliteStore>();
  std::string reason;
  if (store->Open(path, connections, &reason)) return store;
  if (!store->damaged()) {
    if (error) *error = reason;
    return nullptr;
  }
  // The files move while the connections are still open: closing the last one over a file that
  // is no database deletes the -wal and -shm beside it, and the log may hold the newest data.
  const std::string aside = SetAside(path);
  store.reset();
  if (aside.empty()) {
    if (error) *error = reason + " (and it cannot be moved aside)";
    return nullptr;
  }
  LogError("#### database " + path + " is damaged (" + reason + "): kept as " + aside + ", starting a fresh one");
  store = std::make_unique<SqliteStore>();
  reason.clear();
  if (store->Open(path, connections, &reason)) return store;
  if (error) *error = reason;
  return nullptr;
}

}  // namespace korvel::server
