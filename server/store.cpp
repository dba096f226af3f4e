/*
 * Gives stores their default operations and picks the backend from the database setting. The
 * default AddSaveAsync calls AddSave, while AddSaveAndWait calls AddSaveAsync, so a store whose
 * AddSave uses AddSaveAndWait must override AddSaveAsync or the calls recurse without end.
 */
#include "server/store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace korvel::server {

Lookup<UserSessions> Store::FindUserWithSessions(std::string_view user) {
  auto found = FindUser(user);
  if (!found) return found.failed() ? Lookup<UserSessions>::Failure() : Lookup<UserSessions>::Miss();
  auto sessions = Sessions(user);
  if (sessions.failed()) return Lookup<UserSessions>::Failure();
  return Lookup<UserSessions>::Hit({std::move(*found), std::move(*sessions)});
}

void Store::AddSaveAsync(std::string user, SaveRecord save, bool force, int keep, SaveDone done) {
  done(AddSave(user, save, force, keep));
}

SaveOutcome Store::AddSaveAndWait(std::string_view user, const SaveRecord& save, bool force, int keep) {
  // Each waiter is woken on its own condition, by the thread that committed its save.
  struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<SaveOutcome> outcome;
  };
  // Shared with the callback, so the mutex and condition still exist if this call returns while
  // the reporting thread is finishing notify_one.
  auto waiter = std::make_shared<Waiter>();
  AddSaveAsync(std::string(user), save, force, keep, [waiter](SaveOutcome outcome) {
    std::lock_guard lock(waiter->mutex);
    waiter->outcome = outcome;
    waiter->done.notify_one();
  });
  // Locked only after queueing, because the callback may run on this very thread; the predicate
  // catches an outcome set before the wait.
  std::unique_lock lock(waiter->mutex);
  waiter->done.wait(lock, [&] { return waiter->outcome.has_value(); });
  return *waiter->outcome;
}

bool IsPostgresUrl(std::string_view db) { return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0; }

std::unique_ptr<Store> OpenStore(const std::string& db, int connections, std::string* error) {
  if (IsPostgresUrl(db)) return OpenPostgresStore(db, connections, error);
  return OpenSqliteStore(db, connections, error);
}

}  // namespace korvel::server
