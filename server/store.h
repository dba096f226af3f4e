#pragma once
// The backend's storage. Handlers speak only to this interface; SQLite (embedded default) and
// PostgreSQL (several server processes sharing one database) implement it. Every operation is
// safe to call from several worker threads at once and reports failure by its result, never
// by an exception.

#include "server/time_util.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::server {

struct UserRecord {
  std::string id;
  std::string secretHash;
  UnixMillis createdMs = 0;
  UnixMillis loggedInMs = 0;
  std::string gpid;  // "" when no game-services id is linked
  bool debug = false;
  std::string device, language, referrer;
};

struct SessionRecord {
  int64_t id = 0;
  std::string tokenHash;
  UnixMillis lastUsedMs = 0;
};

// One stored savegame. The two ticks order a user's saves (see Store::AddSave). `body` is the
// text as received; stores keep it compressed and hand back the same text.
struct SaveRecord {
  int64_t id = 0;
  std::string body;
  UnixMillis storedMs = 0;
  int64_t planetStartedTicks = 0;
  int64_t savedTicks = 0;
};

struct MessageRecord {
  std::string id;
  std::string text;
  std::string itemsJson;  // a JSON array of {"Resource", "Value"}; "" = no items
};

// What a look-up found: a value, a real miss, or nothing because the store failed. Handlers
// answer a miss by the protocol (401, 404) and a failure with 503, so an outage never looks
// like an unknown account or an ended session. Lists are Found (maybe empty) or Failed.
enum class LookupStatus { Found, Missing, Failed };

template <class T>
struct Lookup {
  LookupStatus status = LookupStatus::Failed;
  T value{};

  static Lookup Hit(T v) { return {LookupStatus::Found, std::move(v)}; }
  static Lookup Miss() { return {LookupStatus::Missing, T{}}; }
  static Lookup Failure() { return {LookupStatus::Failed, T{}}; }

  bool found() const { return status == LookupStatus::Found; }
  bool failed() const { return status == LookupStatus::Failed; }
  explicit operator bool() const { return found(); }
  T& operator*() { return value; }
  const T& operator*() const { return value; }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
};

// A user with its sessions: what a request's session check reads.
struct UserSessions {
  UserRecord user;
  std::vector<SessionRecord> sessions;
};

enum class SaveOutcome { Stored, Older, Failed };
enum class ClaimOutcome { Claimed, AlreadyClaimed, NotFound, Failed };

struct GpLinkResult {
  enum class Kind { Linked, AlreadyMine, HeldByOther, Failed } kind = Kind::Failed;
  std::string otherUser;  // with HeldByOther
};

class Store {
 public:
  virtual ~Store() = default;

  // Creates the user, its first session and, when given, its first save in one step.
  virtual bool CreateUser(const UserRecord& user, std::string_view sessionTokenHash, UnixMillis now,
                          const std::optional<SaveRecord>& firstSave) = 0;
  virtual Lookup<UserRecord> FindUser(std::string_view id) = 0;
  virtual bool SetDebug(std::string_view user, bool debug) = 0;

  // Adds a session, drops the user's sessions idle since before `expiredBefore` and keeps at
  // most `maxPerUser` (the most recently used), and records the login time.
  virtual bool AddSession(std::string_view user, std::string_view tokenHash, UnixMillis now, UnixMillis expiredBefore,
                          int maxPerUser) = 0;
  virtual Lookup<std::vector<SessionRecord>> Sessions(std::string_view user) = 0;
  // FindUser and Sessions together (Missing when the user is unknown); a store may answer
  // both with one look-up, which every authenticated request makes.
  virtual Lookup<UserSessions> FindUserWithSessions(std::string_view user);
  virtual bool TouchSession(int64_t sessionId, UnixMillis now) = 0;
  // Replaces the secret and ends every session of the user.
  virtual bool RotateSecret(std::string_view user, std::string_view newSecretHash) = 0;
  // Adds a further secret for another device of the user, keeping the `keep` newest such
  // secrets; the account's first secret and its sessions stay as they are.
  virtual bool AddCredential(std::string_view user, std::string_view secretHash, UnixMillis now, int keep) = 0;
  // The hashes of the user's further secrets, newest first.
  virtual Lookup<std::vector<std::string>> CredentialHashes(std::string_view user) = 0;

  // Stores a save as the user's newest unless it is older than the newest stored one: lower
  // planet-start ticks, or equal planet-start and lower saved ticks. `force` skips the
  // comparison (prepared savegames). Keeps the `keep` newest saves of the user. Concurrent
  // calls may share one transaction; each returns only after its own save is committed.
  virtual SaveOutcome AddSave(std::string_view user, const SaveRecord& save, bool force, int keep) = 0;
  // AddSave reporting through `done`, called exactly once and never before the save's commit
  // finished. A store may queue the save and call `done` from the thread that commits it, so no
  // caller waits for a commit. The default calls AddSave and then `done`.
  using SaveDone = std::function<void(SaveOutcome)>;
  virtual void AddSaveAsync(std::string user, SaveRecord save, bool force, int keep, SaveDone done);
  // Returns once every save queued so far has been committed (or refused) and reported. A server
  // stopping calls it after its request threads ended, so no report outlives what it reaches.
  virtual void WaitForQueuedSaves() {}

 protected:
  // AddSave for a store that commits on its own thread: queues through AddSaveAsync and waits for
  // that save's report.
  SaveOutcome AddSaveAndWait(std::string_view user, const SaveRecord& save, bool force, int keep);

 public:
  // Missing also when the newest stored body cannot be read (logged).
  virtual Lookup<SaveRecord> NewestSave(std::string_view user) = 0;
  virtual int CountSaves(std::string_view user) = 0;

  // False when the user is unknown or already has a message with that id.
  virtual bool AddMessage(std::string_view user, const MessageRecord& message, UnixMillis now) = 0;
  virtual std::vector<MessageRecord> OpenMessages(std::string_view user) = 0;
  virtual ClaimOutcome ClaimMessage(std::string_view user, std::string_view messageId, UnixMillis now) = 0;

  // Links a game-services id to the user when no other user holds it.
  virtual GpLinkResult LinkGpid(std::string_view user, std::string_view gpid) = 0;
  // Links it to the user, taking it from whoever held it.
  virtual bool MoveGpid(std::string_view user, std::string_view gpid) = 0;
  // The public key that identity tokens of a game-services id verify with: "" when none has
  // been learned yet, nullopt when the store failed. The key stays with the id, not its holder.
  virtual std::optional<std::string> GpidKey(std::string_view gpid) = 0;
  // Learns (or replaces) that key.
  virtual bool SetGpidKey(std::string_view gpid, std::string_view publicKey, UnixMillis now) = 0;

  // Adds an event and keeps the user's `keep` newest events received at or after
  // `expiredBefore`.
  virtual bool AddAnalytics(std::string_view user, std::string_view eventType, std::string_view dataJson,
                            UnixMillis now, int keep, UnixMillis expiredBefore) = 0;
  // Debug uploads ("save" or "log"); keeps the `keep` newest of each kind per user.
  virtual bool AddBucketEntry(std::string_view user, std::string_view kind, std::string_view body, UnixMillis now,
                              int keep) = 0;
};

// Opens (creating when missing) the SQLite database at path, checks it and brings its schema up
// to date. A damaged database (not a database, failing the check, or an existing file that is
// empty) is moved aside with its -wal and -shm files as "<path>.broken-<UTC time>" and a fresh
// one is made, so a spoiled file never keeps the server from starting. nullptr with a reason
// on any other failure.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections, std::string* error);

// Connects to the PostgreSQL database of a "postgresql://" URL and brings its schema up to
// date (several servers may start at once). nullptr with a reason that holds no password.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections, std::string* error);

// True for a database setting that names a PostgreSQL database rather than a SQLite file.
bool IsPostgresUrl(std::string_view db);

// The store a database setting names: a PostgreSQL URL or a SQLite file path.
std::unique_ptr<Store> OpenStore(const std::string& db, int connections, std::string* error);

}  // namespace korvel::server
