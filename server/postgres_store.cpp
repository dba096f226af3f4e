// PostgreSQL store: several server processes share one database. Statements are prepared once
// per connection and always take their values as parameters; concurrent writers of one user
// are ordered by a row lock on that user, and schema migrations by an advisory lock. Reads of
// one statement run without a transaction (one round trip). Concurrent saves are
// group-committed: a batch goes in rounds of at most one save per user, each round one call of
// a stored function that locks its users in id order and stores them in one transaction.
#include "server/body_codec.h"
#include "server/log.h"
#include "server/store.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace korvel::server {

namespace {

// Any fixed number: every server of one database takes this lock to migrate its schema.
constexpr long long kMigrationLockKey = 0x6b6f7276656c;  // "korvel"
constexpr size_t kMaxStoredBodyBytes = 64u << 20;
// Save batches in flight at once per server; further saves queue and go in the next batch.
// One measured steadier than two or four: the next batch fills while one commits, and the
// servers sharing a database commit side by side.
constexpr int kMaxSaveBatches = 1;
// A round that fails on a retryable conflict (a deadlock with another server) is tried again.
constexpr int kBatchAttempts = 3;

const char* const kMigrations[] = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL,
  created_ms BIGINT NOT NULL,
  logged_in_ms BIGINT NOT NULL,
  gpid TEXT UNIQUE,
  debug BOOLEAN NOT NULL DEFAULT FALSE,
  device TEXT NOT NULL DEFAULT '',
  language TEXT NOT NULL DEFAULT '',
  referrer TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  created_ms BIGINT NOT NULL,
  last_used_ms BIGINT NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE saves (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  body BYTEA NOT NULL,
  stored_ms BIGINT NOT NULL,
  planet_started_ticks BIGINT NOT NULL,
  saved_ticks BIGINT NOT NULL
);
CREATE INDEX saves_user ON saves(user_id, id);
CREATE TABLE messages (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  mid TEXT NOT NULL,
  text TEXT NOT NULL,
  items_json TEXT NOT NULL DEFAULT '',
  created_ms BIGINT NOT NULL,
  claimed_ms BIGINT,
  seq BIGSERIAL,
  PRIMARY KEY (user_id, mid)
);
CREATE TABLE analytics (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL,
  event_type TEXT NOT NULL,
  data_json TEXT NOT NULL,
  received_ms BIGINT NOT NULL
);
CREATE INDEX analytics_user ON analytics(user_id, id);
CREATE INDEX analytics_time ON analytics(received_ms);
CREATE TABLE bucket (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  body BYTEA NOT NULL,
  received_ms BIGINT NOT NULL
);
CREATE INDEX bucket_user ON bucket(user_id, kind, id);
)sql",
    R"sql(
CREATE TABLE credentials (
  id BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  created_ms BIGINT NOT NULL
);
CREATE INDEX credentials_user ON credentials(user_id, id);
)sql",
    R"sql(
CREATE TABLE gpid_keys (
  gpid TEXT PRIMARY KEY,
  public_key TEXT NOT NULL,
  learned_ms BIGINT NOT NULL
);
)sql",
    // Stores one round of a save batch (at most one save per user) as one call, so a batch costs
    // one round trip. The users are locked first, in id order: servers sharing the database
    // then order each player's uploads and never wait on each other in a cycle. The statement
    // after the lock sees the rows as they are then (a function's statements each take a fresh
    // snapshot), and every part of it reads the rows from before it, so the trim keeps keep - 1
    // older rows beside the new one. Every table is reached per user through an index (lateral
    // look-ups, id lists), so the cost stays the same however large the tables grow. Unknown
    // users come back in no row.
    R"sql(
CREATE FUNCTION korvel_add_saves(users_in TEXT[], bodies BYTEA[], stored BIGINT[], started BIGINT[],
                                 saved BIGINT[], forced BOOLEAN[], kept BIGINT[])
RETURNS TABLE (saved_user TEXT, was_stored BOOLEAN) LANGUAGE plpgsql AS $fn$
DECLARE
  locked TEXT[];
BEGIN
  SELECT array_agg(l.id) INTO locked
    FROM (SELECT u.id FROM users u WHERE u.id = ANY(users_in) ORDER BY u.id FOR UPDATE) l;
  RETURN QUERY
  WITH known AS (
    SELECT t.*, n.planet_started_ticks AS newest_started, n.saved_ticks AS newest_saved
    FROM unnest(users_in, bodies, stored, started, saved, forced, kept)
      AS t(user_id, body, stored_ms, planet_started_ticks, saved_ticks, force, keep)
    LEFT JOIN LATERAL (SELECT s.planet_started_ticks, s.saved_ticks FROM saves s WHERE s.user_id = t.user_id
                       ORDER BY s.id DESC LIMIT 1) n ON TRUE
    WHERE t.user_id = ANY(locked)),
  accepted AS (
    SELECT k.* FROM known k
    WHERE k.force OR k.newest_started IS NULL
       OR (k.planet_started_ticks, k.saved_ticks) >= (k.newest_started, k.newest_saved)),
  inserted AS (
    INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks)
    SELECT a.user_id, a.body, a.stored_ms, a.planet_started_ticks, a.saved_ticks FROM accepted a
    RETURNING saves.user_id),
  trimmed AS (
    DELETE FROM saves WHERE saves.id = ANY(ARRAY(
      SELECT o.id FROM accepted a CROSS JOIN LATERAL (
        SELECT x.id FROM saves x WHERE x.user_id = a.user_id AND x.id <= (
          SELECT y.id FROM saves y WHERE y.user_id = a.user_id ORDER BY y.id DESC LIMIT 1 OFFSET a.keep - 1)) o)))
  SELECT k.user_id, EXISTS (SELECT 1 FROM inserted x WHERE x.user_id = k.user_id) FROM known k;
END
$fn$;
)sql",
};

struct Statement {
  const char* name;
  const char* sql;
};

const Statement kStatements[] = {
    {"insert_user",
     "INSERT INTO users (id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, referrer) "
     "VALUES ($1, $2, $3, $4, NULL, $5, $6, $7, $8)"},
    {"find_user",
     "SELECT id, secret_hash, created_ms, logged_in_ms, gpid, debug, device, language, referrer FROM users "
     "WHERE id = $1"},
    {"user_sessions",
     "SELECT u.id, u.secret_hash, u.created_ms, u.logged_in_ms, u.gpid, u.debug, u.device, u.language, u.referrer, "
     "s.id, s.token_hash, s.last_used_ms FROM users u LEFT JOIN sessions s ON s.user_id = u.id WHERE u.id = $1 "
     "ORDER BY s.id"},
    // One round of a save batch in one round trip and its own transaction (see the migration).
    {"add_saves",
     "SELECT saved_user, was_stored FROM korvel_add_saves($1::text[], $2::bytea[], $3::int8[], $4::int8[], "
     "$5::int8[], $6::bool[], $7::int8[])"},
    {"set_debug", "UPDATE users SET debug = $2 WHERE id = $1"},
    {"insert_session", "INSERT INTO sessions (user_id, token_hash, created_ms, last_used_ms) VALUES ($1, $2, $3, $3)"},
    {"expire_sessions", "DELETE FROM sessions WHERE user_id = $1 AND last_used_ms < $2"},
    {"trim_sessions",
     "DELETE FROM sessions WHERE user_id = $1 AND id NOT IN (SELECT id FROM sessions WHERE user_id = $1 "
     "ORDER BY last_used_ms DESC, id DESC LIMIT $2)"},
    {"set_login", "UPDATE users SET logged_in_ms = $2 WHERE id = $1"},
    {"sessions", "SELECT id, token_hash, last_used_ms FROM sessions WHERE user_id = $1 ORDER BY id"},
    {"touch_session", "UPDATE sessions SET last_used_ms = GREATEST(last_used_ms, $2) WHERE id = $1"},
    {"set_secret", "UPDATE users SET secret_hash = $2 WHERE id = $1"},
    {"drop_sessions", "DELETE FROM sessions WHERE user_id = $1"},
    {"insert_credential", "INSERT INTO credentials (user_id, secret_hash, created_ms) VALUES ($1, $2, $3)"},
    {"trim_credentials",
     "DELETE FROM credentials WHERE user_id = $1 AND id <= (SELECT id FROM credentials WHERE user_id = $1 ORDER BY "
     "id DESC LIMIT 1 OFFSET $2)"},
    {"credentials", "SELECT secret_hash FROM credentials WHERE user_id = $1 ORDER BY id DESC"},
    {"insert_save",
     "INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks) VALUES ($1, $2, $3, $4, $5)"},
    {"newest_save",
     "SELECT id, body, stored_ms, planet_started_ticks, saved_ticks FROM saves WHERE user_id = $1 ORDER BY id DESC "
     "LIMIT 1"},
    {"count_saves", "SELECT COUNT(*) FROM saves WHERE user_id = $1"},
    {"add_message",
     "INSERT INTO messages (user_id, mid, text, items_json, created_ms) SELECT $1, $2, $3, $4, $5 WHERE EXISTS "
     "(SELECT 1 FROM users WHERE id = $1) ON CONFLICT DO NOTHING"},
    {"open_messages",
     "SELECT mid, text, items_json FROM messages WHERE user_id = $1 AND claimed_ms IS NULL ORDER BY created_ms, seq"},
    {"claim_message", "UPDATE messages SET claimed_ms = $3 WHERE user_id = $1 AND mid = $2 AND claimed_ms IS NULL"},
    {"message_exists", "SELECT 1 FROM messages WHERE user_id = $1 AND mid = $2"},
    {"gpid_holder", "SELECT id FROM users WHERE gpid = $1"},
    {"set_gpid", "UPDATE users SET gpid = $2 WHERE id = $1"},
    {"clear_gpid", "UPDATE users SET gpid = NULL WHERE gpid = $1 AND id <> $2"},
    {"gpid_key", "SELECT public_key FROM gpid_keys WHERE gpid = $1"},
    {"set_gpid_key",
     "INSERT INTO gpid_keys (gpid, public_key, learned_ms) VALUES ($1, $2, $3) ON CONFLICT (gpid) DO UPDATE SET "
     "public_key = EXCLUDED.public_key, learned_ms = EXCLUDED.learned_ms"},
    {"insert_event", "INSERT INTO analytics (user_id, event_type, data_json, received_ms) VALUES ($1, $2, $3, $4)"},
    {"trim_events",
     "DELETE FROM analytics WHERE user_id = $1 AND id <= (SELECT id FROM analytics WHERE user_id = $1 ORDER BY id "
     "DESC LIMIT 1 OFFSET $2)"},
    {"expire_events", "DELETE FROM analytics WHERE user_id = $1 AND received_ms < $2"},
    {"insert_bucket", "INSERT INTO bucket (user_id, kind, body, received_ms) VALUES ($1, $2, $3, $4)"},
    {"trim_bucket",
     "DELETE FROM bucket WHERE user_id = $1 AND kind = $2 AND id <= (SELECT id FROM bucket WHERE user_id = $1 AND "
     "kind = $2 ORDER BY id DESC LIMIT 1 OFFSET $3)"},
};

// PostgreSQL text holds no NUL character: such a value can match nothing stored.
bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Recorded texts lose the NUL characters PostgreSQL cannot hold.
std::string WithoutNul(std::string_view s) {
  std::string out(s);
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

pqxx::binarystring Binary(std::string_view s) { return pqxx::binarystring(s.data(), s.size()); }

// A one-dimensional array parameter in PostgreSQL's binary form (no NULL elements): the
// header, then each element as its length and its bytes, all numbers big-endian.
class ArrayParam {
 public:
  enum : uint32_t { kBool = 16, kBytea = 17, kInt8 = 20, kText = 25 };

  explicit ArrayParam(uint32_t elementType) {
    Put32(1);  // dimensions
    Put32(0);  // no NULL element
    Put32(elementType);
    Put32(0);  // the count, filled in by Param
    Put32(1);  // first index
  }
  void Add(std::string_view bytes) {
    Put32(static_cast<uint32_t>(bytes.size()));
    data_.append(bytes);
    ++count_;
  }
  void AddInt(int64_t v) {
    Put32(8);
    for (int shift = 56; shift >= 0; shift -= 8)
      data_.push_back(static_cast<char>((static_cast<uint64_t>(v) >> shift) & 0xff));
    ++count_;
  }
  void AddBool(bool v) {
    Put32(1);
    data_.push_back(v ? 1 : 0);
    ++count_;
  }
  pqxx::binarystring Param() {
    for (int i = 0; i < 4; ++i) data_[12 + i] = static_cast<char>((count_ >> (24 - 8 * i)) & 0xff);
    return Binary(data_);
  }

 private:
  void Put32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) data_.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  std::string data_;
  uint32_t count_ = 0;
};

// Reads a user row from the first nine columns of a look-up.
UserRecord ReadUser(const pqxx::row& row) {
  UserRecord u;
  u.id = row[0].as<std::string>();
  u.secretHash = row[1].as<std::string>();
  u.createdMs = row[2].as<int64_t>();
  u.loggedInMs = row[3].as<int64_t>();
  u.gpid = row[4].is_null() ? std::string() : row[4].as<std::string>();
  u.debug = row[5].as<bool>();
  u.device = row[6].as<std::string>();
  u.language = row[7].as<std::string>();
  u.referrer = row[8].as<std::string>();
  return u;
}

class PostgresStore final : public Store {
 public:
  bool Open(const std::string& url, int connections, std::string* error) {
    url_ = url;
    try {
      {
        pqxx::connection c(url_);
        Migrate(c, error);
        if (error && !error->empty()) return false;
      }
      for (int i = 0; i < connections; ++i) {
        conns_.push_back(Connect());
        free_.push_back(conns_.back().get());
      }
    } catch (const std::exception& e) {
      if (error && error->empty()) *error = std::string("cannot open the PostgreSQL database: ") + e.what();
      return false;
    }
    return true;
  }

  bool CreateUser(const UserRecord& u, std::string_view tokenHash, UnixMillis now,
                  const std::optional<SaveRecord>& firstSave) override {
    std::string body;
    if (firstSave && (body = CompressBody(firstSave->body)).empty()) return false;
    return Run("create user", [&](pqxx::work& w) {
      w.exec_prepared("insert_user", u.id, u.secretHash, u.createdMs, u.loggedInMs, u.debug, WithoutNul(u.device),
                      WithoutNul(u.language), WithoutNul(u.referrer));
      w.exec_prepared("insert_session", u.id, std::string(tokenHash), now);
      if (firstSave)
        w.exec_prepared("insert_save", u.id, Binary(body), firstSave->storedMs, firstSave->planetStartedTicks,
                        firstSave->savedTicks);
      return true;
    });
  }

  Lookup<UserRecord> FindUser(std::string_view id) override {
    if (HasNul(id)) return Lookup<UserRecord>::Miss();
    Lookup<UserRecord> out = Lookup<UserRecord>::Miss();
    bool ok = Autocommit("find user", [&](pqxx::nontransaction& w) {
      pqxx::result r = w.exec_prepared("find_user", std::string(id));
      if (!r.empty()) out = Lookup<UserRecord>::Hit(ReadUser(r[0]));
      return true;
    });
    return ok ? out : Lookup<UserRecord>::Failure();
  }

  Lookup<UserSessions> FindUserWithSessions(std::string_view id) override {
    if (HasNul(id)) return Lookup<UserSessions>::Miss();
    Lookup<UserSessions> out = Lookup<UserSessions>::Miss();
    bool ok = Autocommit("find user and sessions", [&](pqxx::nontransaction& w) {
      pqxx::result r = w.exec_prepared("user_sessions", std::string(id));
      out = Lookup<UserSessions>::Miss();  // a retried run starts over
      if (r.empty()) return true;
      UserSessions found{ReadUser(r[0]), {}};
      for (const pqxx::row& row : r)
        if (!row[9].is_null())
          found.sessions.push_back({row[9].as<int64_t>(), row[10].as<std::string>(), row[11].as<int64_t>()});
      out = Lookup<UserSessions>::Hit(std::move(found));
      return true;
    });
    return ok ? out : Lookup<UserSessions>::Failure();
  }

  bool SetDebug(std::string_view user, bool debug) override {
    if (HasNul(user)) return false;
    return Run("set debug", [&](pqxx::work& w) {
      return w.exec_prepared("set_debug", std::string(user), debug).affected_rows() == 1;
    });
  }

  bool AddSession(std::string_view user, std::string_view tokenHash, UnixMillis now, UnixMillis expiredBefore,
                  int maxPerUser) override {
    const std::string u(user);
    return Run("add session", [&](pqxx::work& w) {
      w.exec_prepared("expire_sessions", u, expiredBefore);
      w.exec_prepared("insert_session", u, std::string(tokenHash), now);
      w.exec_prepared("trim_sessions", u, maxPerUser);
      w.exec_prepared("set_login", u, now);
      return true;
    });
  }

  Lookup<std::vector<SessionRecord>> Sessions(std::string_view user) override {
    std::vector<SessionRecord> out;
    if (HasNul(user)) return Lookup<std::vector<SessionRecord>>::Hit({});
    bool ok = Autocommit("sessions", [&](pqxx::nontransaction& w) {
      out.clear();  // a retried run starts over
      for (const pqxx::row& row : w.exec_prepared("sessions", std::string(user)))
        out.push_back({row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<int64_t>()});
      return true;
    });
    if (!ok) return Lookup<std::vector<SessionRecord>>::Failure();
    return Lookup<std::vector<SessionRecord>>::Hit(std::move(out));
  }

  bool TouchSession(int64_t sessionId, UnixMillis now) override {
    // The update only moves the time forward, so a retried run cannot undo a newer touch.
    return Autocommit("touch session", [&](pqxx::nontransaction& w) {
      w.exec_prepared("touch_session", sessionId, now);
      return true;
    });
  }

  bool RotateSecret(std::string_view user, std::string_view newSecretHash) override {
    const std::string u(user);
    return Run("rotate secret", [&](pqxx::work& w) {
      if (w.exec_prepared("set_secret", u, std::string(newSecretHash)).affected_rows() != 1) return false;
      w.exec_prepared("drop_sessions", u);
      return true;
    });
  }

  bool AddCredential(std::string_view user, std::string_view secretHash, UnixMillis now, int keep) override {
    const std::string u(user);
    return Run("add credential", [&](pqxx::work& w) {
      w.exec_prepared("insert_credential", u, std::string(secretHash), now);
      w.exec_prepared("trim_credentials", u, keep);
      return true;
    });
  }

  Lookup<std::vector<std::string>> CredentialHashes(std::string_view user) override {
    std::vector<std::string> out;
    if (HasNul(user)) return Lookup<std::vector<std::string>>::Hit({});
    bool ok = Autocommit("credentials", [&](pqxx::nontransaction& w) {
      out.clear();  // a retried run starts over
      for (const pqxx::row& row : w.exec_prepared("credentials", std::string(user)))
        out.push_back(row[0].as<std::string>());
      return true;
    });
    if (!ok) return Lookup<std::vector<std::string>>::Failure();
    return Lookup<std::vector<std::string>>::Hit(std::move(out));
  }

  SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) override {
    return AddSaveAndWait(user, save, force, keep);
  }

  void AddSaveAsync(std::string user, SaveRecord save, bool force, int keep, SaveDone done) override {
    if (HasNul(user)) return done(SaveOutcome::Failed);  // no such user can be stored
    auto p = std::make_unique<PendingSave>();
    p->user = std::move(user);
    p->save = std::move(save);
    p->force = force;
    p->keep = std::max(keep, 1);
    p->done = std::move(done);
    // Compression happens before queueing, outside any lock; only the compressed copy is sent.
    p->stored = CompressBody(p->save.body);
    if (p->stored.empty()) return p->done(SaveOutcome::Failed);
    p->save.body = std::string();
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(p));
      // A batch is being committed: its thread takes this save with the next one.
      if (batchesRunning_ >= kMaxSaveBatches) return;
      ++batchesRunning_;
    }
    CommitQueued();
  }

  Lookup<SaveRecord> NewestSave(std::string_view user) override {
    if (HasNul(user)) return Lookup<SaveRecord>::Miss();
    Lookup<SaveRecord> out = Lookup<SaveRecord>::Miss();
    bool ok = Autocommit("newest save", [&](pqxx::nontransaction& w) {
      pqxx::result r = w.exec_prepared("newest_save", std::string(user));
      if (r.empty()) return true;
      const pqxx::row row = r[0];
      pqxx::binarystring stored(row[1]);
      auto body = ExpandBody(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()),
                             kMaxStoredBodyBytes);
      if (!body) {
        LogError("#### a stored savegame cannot be read");
        return true;
      }
      out = Lookup<SaveRecord>::Hit(SaveRecord{row[0].as<int64_t>(), std::move(*body), row[2].as<int64_t>(),
                                               row[3].as<int64_t>(), row[4].as<int64_t>()});
      return true;
    });
    return ok ? out : Lookup<SaveRecord>::Failure();
  }

  int CountSaves(std::string_view user) override {
    int n = 0;
    if (HasNul(user)) return n;
    Autocommit("count saves", [&](pqxx::nontransaction& w) {
      n = w.exec_prepared("count_saves", std::string(user))[0][0].as<int>();
      return true;
    });
    return n;
  }

  bool AddMessage(std::string_view user, const MessageRecord& m, UnixMillis now) override {
    if (HasNul(user) || HasNul(m.id) || HasNul(m.text) || HasNul(m.itemsJson)) return false;
    return Run("add message", [&](pqxx::work& w) {
      return w.exec_prepared("add_message", std::string(user), m.id, m.text, m.itemsJson, now).affected_rows() == 1;
    });
  }

  std::vector<MessageRecord> OpenMessages(std::string_view user) override {
    std::vector<MessageRecord> out;
    if (HasNul(user)) return out;
    Autocommit("open messages", [&](pqxx::nontransaction& w) {
      for (const pqxx::row& row : w.exec_prepared("open_messages", std::string(user)))
        out.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>()});
      return true;
    });
    return out;
  }

  ClaimOutcome ClaimMessage(std::string_view user, std::string_view mid, UnixMillis now) override {
    if (HasNul(user) || HasNul(mid)) return ClaimOutcome::NotFound;
    ClaimOutcome outcome = ClaimOutcome::Failed;
    Run("claim message", [&](pqxx::work& w) {
      const std::string u(user), m(mid);
      // One conditional update: of two claims racing, exactly one changes the row.
      if (w.exec_prepared("claim_message", u, m, now).affected_rows() == 1)
        outcome = ClaimOutcome::Claimed;
      else
        outcome =
            w.exec_prepared("message_exists", u, m).empty() ? ClaimOutcome::NotFound : ClaimOutcome::AlreadyClaimed;
      return true;
    });
    return outcome;
  }

  GpLinkResult LinkGpid(std::string_view user, std::string_view gpid) override {
    using Kind = GpLinkResult::Kind;
    if (HasNul(user) || HasNul(gpid)) return {};
    const std::string u(user), g(gpid);
    // Two tries: a link made by another server between our look-up and our update shows up
    // as a unique violation, and the second look-up then finds its holder.
    for (int attempt = 0; attempt < 2; ++attempt) {
      GpLinkResult result;
      bool conflict = false;
      bool ok = Run(
          "link game-services id",
          [&](pqxx::work& w) {
            pqxx::result holder = w.exec_prepared("gpid_holder", g);
            if (!holder.empty()) {
              std::string other = holder[0][0].as<std::string>();
              result = other == u ? GpLinkResult{Kind::AlreadyMine, {}} : GpLinkResult{Kind::HeldByOther, other};
              return true;
            }
            if (w.exec_prepared("set_gpid", u, g).affected_rows() != 1) return false;
            result = {Kind::Linked, {}};
            return true;
          },
          &conflict);
      if (ok) return result;
      if (!conflict) return {};
    }
    return {};
  }

  bool MoveGpid(std::string_view user, std::string_view gpid) override {
    if (HasNul(user) || HasNul(gpid)) return false;
    const std::string u(user), g(gpid);
    return Run("move game-services id", [&](pqxx::work& w) {
      w.exec_prepared("clear_gpid", g, u);
      return w.exec_prepared("set_gpid", u, g).affected_rows() == 1;
    });
  }

  std::optional<std::string> GpidKey(std::string_view gpid) override {
    if (HasNul(gpid)) return std::string();  // no id with a NUL is ever stored
    std::string key;
    bool ok = Autocommit("read game-services key", [&](pqxx::nontransaction& w) {
      pqxx::result r = w.exec_prepared("gpid_key", std::string(gpid));
      if (!r.empty()) key = r[0][0].as<std::string>();
      return true;
    });
    if (!ok) return std::nullopt;
    return key;
  }

  bool SetGpidKey(std::string_view gpid, std::string_view publicKey, UnixMillis now) override {
    if (HasNul(gpid) || HasNul(publicKey)) return false;
    const std::string g(gpid), k(publicKey);
    return Run("learn game-services key", [&](pqxx::work& w) {
      w.exec_prepared("set_gpid_key", g, k, static_cast<int64_t>(now));
      return true;
    });
  }

  bool AddAnalytics(std::string_view user, std::string_view type, std::string_view data, UnixMillis now, int keep,
                    UnixMillis expiredBefore) override {
    const std::string u(user);
    return Run("add analytics", [&](pqxx::work& w) {
      w.exec_prepared("insert_event", u, WithoutNul(type), WithoutNul(data), now);
      w.exec_prepared("trim_events", u, keep);
      w.exec_prepared("expire_events", u, expiredBefore);
      return true;
    });
  }

  bool AddBucketEntry(std::string_view user, std::string_view kind, std::string_view body, UnixMillis now,
                      int keep) override {
    const std::string u(user), k(kind);
    return Run("add debug upload", [&](pqxx::work& w) {
      w.exec_prepared("insert_bucket", u, k, Binary(body), now);
      w.exec_prepared("trim_bucket", u, k, keep);
      return true;
    });
  }

 private:
  std::unique_ptr<pqxx::connection> Connect() {
    auto c = std::make_unique<pqxx::connection>(url_);
    for (const Statement& s : kStatements) c->prepare(s.name, s.sql);
    return c;
  }

  static void Migrate(pqxx::connection& c, std::string* error) {
    pqxx::work w(c);
    w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLockKey);
    w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    pqxx::result r = w.exec("SELECT version FROM schema_version");
    int version = 0;
    if (r.empty())
      w.exec("INSERT INTO schema_version (version) VALUES (0)");
    else
      version = r[0][0].as<int>();
    const int latest = static_cast<int>(std::size(kMigrations));
    if (version > latest) {
      if (error) *error = "database schema is newer than this server";
      return;
    }
    for (int v = version; v < latest; ++v) w.exec(kMigrations[v]);
    w.exec_params("UPDATE schema_version SET version = $1", latest);
    w.commit();
  }

  struct PendingSave {
    std::string user;
    SaveRecord save;  // its body already cleared: `stored` holds it compressed
    bool force = false;
    int keep = 1;
    std::string stored;
    SaveOutcome outcome = SaveOutcome::Failed;
    SaveDone done;
  };

  // Group commit: the thread that found a batch slot free commits everything queued so far as
  // one batch, reports each outcome, and goes on while more came in meanwhile. Others only
  // queue, so no thread waits for a commit it does not run.
  void CommitQueued() {
    std::unique_lock lock(queueMutex_);
    while (!queue_.empty()) {
      std::vector<std::unique_ptr<PendingSave>> owned;
      owned.swap(queue_);
      lock.unlock();
      std::vector<PendingSave*> batch;
      batch.reserve(owned.size());
      for (const auto& p : owned) batch.push_back(p.get());
      CommitBatch(batch);
      for (PendingSave* p : batch) p->done(p->outcome);
      lock.lock();
    }
    --batchesRunning_;
  }

  enum class RoundResult { Committed, Retry, DataError, Failed };

  // Commits a batch round by round: the first save of every user, then the second, and so on,
  // each round one call in its own transaction. Nothing is reported stored before its round
  // committed. A round refused over one save's data is committed save by save, so that save
  // fails alone.
  void CommitBatch(const std::vector<PendingSave*>& batch) {
    std::vector<std::vector<PendingSave*>> rounds;
    std::map<std::string_view, size_t> seen;  // saves of each user so far
    for (PendingSave* p : batch) {
      const size_t round = seen[p->user]++;
      if (round == rounds.size()) rounds.emplace_back();
      rounds[round].push_back(p);
    }
    for (const std::vector<PendingSave*>& round : rounds) CommitRound(round);
  }

  void CommitRound(const std::vector<PendingSave*>& round) {
    RoundResult result = RoundResult::Failed;
    for (int attempt = 0; attempt < kBatchAttempts; ++attempt) {
      result = TryRound(round);
      if (result != RoundResult::Retry) break;
    }
    if (result == RoundResult::DataError && round.size() > 1)
      for (PendingSave* p : round) CommitRound({p});
  }

  RoundResult TryRound(const std::vector<PendingSave*>& round) {
    ArrayParam ids(ArrayParam::kText), bodies(ArrayParam::kBytea), storedMs(ArrayParam::kInt8),
        started(ArrayParam::kInt8), saved(ArrayParam::kInt8), force(ArrayParam::kBool), keep(ArrayParam::kInt8);
    for (PendingSave* p : round) {
      ids.Add(p->user);
      bodies.Add(p->stored);
      storedMs.AddInt(p->save.storedMs);
      started.AddInt(p->save.planetStartedTicks);
      saved.AddInt(p->save.savedTicks);
      force.AddBool(p->force);
      keep.AddInt(p->keep);
    }
    std::map<std::string, bool, std::less<>> stored;  // known user -> its save was stored
    Lease l(*this);
    try {
      if (!l.conn->is_open()) l.Replace();
      pqxx::nontransaction w(*l.conn);
      for (const pqxx::row& row : w.exec_prepared("add_saves", ids.Param(), bodies.Param(), storedMs.Param(),
                                                  started.Param(), saved.Param(), force.Param(), keep.Param()))
        stored[row[0].as<std::string>()] = row[1].as<bool>();
    } catch (const pqxx::broken_connection&) {
      try {
        l.Replace();
        return RoundResult::Retry;
      } catch (const std::exception&) {
        LogError("#### PostgreSQL connection lost during add save");
        return RoundResult::Failed;
      }
    } catch (const pqxx::transaction_rollback&) {
      return RoundResult::Retry;  // a deadlock or serialization conflict rolled the call back
    } catch (const pqxx::data_exception& e) {
      if (round.size() == 1) LogError(std::string("#### PostgreSQL add save failed: ") + e.what());
      return RoundResult::DataError;
    } catch (const std::exception& e) {
      LogError(std::string("#### PostgreSQL add save failed: ") + e.what());
      return RoundResult::Failed;
    }
    // The call returned, so its transaction committed. An unknown user's save failed.
    for (PendingSave* p : round) {
      auto it = stored.find(p->user);
      p->outcome = it == stored.end() ? SaveOutcome::Failed : (it->second ? SaveOutcome::Stored : SaveOutcome::Older);
    }
    return RoundResult::Committed;
  }

  // Runs one statement alone on a pooled connection, without a transaction: one round trip. For
  // reads and for writes that may run twice. A lost connection is opened again once.
  template <class F>
  bool Autocommit(const char* what, F&& body) {
    return Attempt<pqxx::nontransaction>(what, body, nullptr);
  }

  // Runs one transaction on a pooled connection: committed when `body` returns true, rolled
  // back otherwise. A lost connection is opened again once and the work retried. No exception
  // leaves here; `uniqueViolation`, when given, tells a unique-key conflict from other failures.
  template <class F>
  bool Run(const char* what, F&& body, bool* uniqueViolation = nullptr) {
    return Attempt<pqxx::work>(what, body, uniqueViolation);
  }

  template <class Tx, class F>
  bool Attempt(const char* what, F& body, bool* uniqueViolation) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lease l(*this);
      try {
        if (!l.conn->is_open()) l.Replace();
        Tx w(*l.conn);
        if (!body(w)) return false;
        w.commit();
        return true;
      } catch (const pqxx::broken_connection&) {
        try {
          l.Replace();
        } catch (const std::exception&) {
          LogError(std::string("#### PostgreSQL connection lost during ") + what);
          return false;
        }
      } catch (const pqxx::unique_violation&) {
        if (uniqueViolation) *uniqueViolation = true;
        return false;
      } catch (const std::exception& e) {
        LogError(std::string("#### PostgreSQL ") + what + " failed: " + e.what());
        return false;
      }
    }
    return false;
  }

  struct Lease {
    explicit Lease(PostgresStore& s) : store(s) {
      std::unique_lock lock(s.mutex_);
      s.available_.wait(lock, [&] { return !s.free_.empty(); });
      conn = s.free_.back();
      s.free_.pop_back();
    }
    ~Lease() {
      {
        std::lock_guard lock(store.mutex_);
        store.free_.push_back(conn);
      }
      store.available_.notify_one();
    }
    void Replace() {
      auto fresh = store.Connect();
      std::lock_guard lock(store.mutex_);
      for (auto& c : store.conns_)
        if (c.get() == conn) {
          c = std::move(fresh);
          conn = c.get();
          return;
        }
    }
    PostgresStore& store;
    pqxx::connection* conn = nullptr;
  };

  std::string url_;
  std::vector<std::unique_ptr<pqxx::connection>> conns_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<pqxx::connection*> free_;

  std::mutex queueMutex_;
  std::vector<std::unique_ptr<PendingSave>> queue_;
  int batchesRunning_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections, std::string* error) {
  auto store = std::make_unique<PostgresStore>();
  std::string reason;
  if (!store->Open(url, connections < 1 ? 1 : connections, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return store;
}

}  // namespace korvel::server
