// PostgreSQL store: several server processes share one database. Statements are prepared once
// per connection and always take their values as parameters; concurrent writers of one user
// are ordered by a row lock on that user, and schema migrations by an advisory lock.
#include "server/body_codec.h"
#include "server/log.h"
#include "server/store.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace korvel::server {

namespace {

// Any fixed number: every server of one database takes this lock to migrate its schema.
constexpr long long kMigrationLockKey = 0x6b6f7276656c;  // "korvel"
constexpr size_t kMaxStoredBodyBytes = 64u << 20;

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
    {"lock_user", "SELECT 1 FROM users WHERE id = $1 FOR UPDATE"},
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
    {"newest_order", "SELECT planet_started_ticks, saved_ticks FROM saves WHERE user_id = $1 ORDER BY id DESC LIMIT 1"},
    {"insert_save",
     "INSERT INTO saves (user_id, body, stored_ms, planet_started_ticks, saved_ticks) VALUES ($1, $2, $3, $4, $5)"},
    {"trim_saves",
     "DELETE FROM saves WHERE user_id = $1 AND id <= (SELECT id FROM saves WHERE user_id = $1 ORDER BY id DESC "
     "LIMIT 1 OFFSET $2)"},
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
    bool ok = Run("find user", [&](pqxx::work& w) {
      pqxx::result r = w.exec_prepared("find_user", std::string(id));
      if (r.empty()) return true;
      const pqxx::row row = r[0];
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
      out = Lookup<UserRecord>::Hit(std::move(u));
      return true;
    });
    return ok ? out : Lookup<UserRecord>::Failure();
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
    bool ok = Run("sessions", [&](pqxx::work& w) {
      out.clear();  // a retried run starts over
      for (const pqxx::row& row : w.exec_prepared("sessions", std::string(user)))
        out.push_back({row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<int64_t>()});
      return true;
    });
    if (!ok) return Lookup<std::vector<SessionRecord>>::Failure();
    return Lookup<std::vector<SessionRecord>>::Hit(std::move(out));
  }

  bool TouchSession(int64_t sessionId, UnixMillis now) override {
    return Run("touch session", [&](pqxx::work& w) {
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
    bool ok = Run("credentials", [&](pqxx::work& w) {
      out.clear();  // a retried run starts over
      for (const pqxx::row& row : w.exec_prepared("credentials", std::string(user)))
        out.push_back(row[0].as<std::string>());
      return true;
    });
    if (!ok) return Lookup<std::vector<std::string>>::Failure();
    return Lookup<std::vector<std::string>>::Hit(std::move(out));
  }

  SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) override {
    const std::string body = CompressBody(save.body);
    if (body.empty()) return SaveOutcome::Failed;
    const std::string u(user);
    SaveOutcome outcome = SaveOutcome::Failed;
    bool ok = Run("add save", [&](pqxx::work& w) {
      // The user's row lock orders uploads of one player across every server process.
      if (w.exec_prepared("lock_user", u).empty()) return false;
      if (!force) {
        pqxx::result newest = w.exec_prepared("newest_order", u);
        if (!newest.empty()) {
          const int64_t started = newest[0][0].as<int64_t>(), saved = newest[0][1].as<int64_t>();
          if (save.planetStartedTicks < started || (save.planetStartedTicks == started && save.savedTicks < saved)) {
            outcome = SaveOutcome::Older;
            return false;
          }
        }
      }
      w.exec_prepared("insert_save", u, Binary(body), save.storedMs, save.planetStartedTicks, save.savedTicks);
      w.exec_prepared("trim_saves", u, keep);
      return true;
    });
    if (ok) return SaveOutcome::Stored;
    return outcome == SaveOutcome::Older ? SaveOutcome::Older : SaveOutcome::Failed;
  }

  Lookup<SaveRecord> NewestSave(std::string_view user) override {
    if (HasNul(user)) return Lookup<SaveRecord>::Miss();
    Lookup<SaveRecord> out = Lookup<SaveRecord>::Miss();
    bool ok = Run("newest save", [&](pqxx::work& w) {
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
    Run("count saves", [&](pqxx::work& w) {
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
    Run("open messages", [&](pqxx::work& w) {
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
    bool ok = Run("read game-services key", [&](pqxx::work& w) {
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

  // Runs one transaction on a pooled connection: committed when `body` returns true, rolled
  // back otherwise. A lost connection is opened again once and the work retried. No exception
  // leaves here; `uniqueViolation`, when given, tells a unique-key conflict from other failures.
  template <class F>
  bool Run(const char* what, F&& body, bool* uniqueViolation = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Lease l(*this);
      try {
        if (!l.conn->is_open()) l.Replace();
        pqxx::work w(*l.conn);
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
