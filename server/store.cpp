#include "server/store.h"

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

bool IsPostgresUrl(std::string_view db) { return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0; }

std::unique_ptr<Store> OpenStore(const std::string& db, int connections, std::string* error) {
  if (IsPostgresUrl(db)) return OpenPostgresStore(db, connections, error);
  return OpenSqliteStore(db, connections, error);
}

}  // namespace korvel::server
