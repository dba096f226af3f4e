#include "server/store.h"

namespace korvel::server {

bool IsPostgresUrl(std::string_view db) { return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0; }

std::unique_ptr<Store> OpenStore(const std::string& db, int connections, std::string* error) {
  if (IsPostgresUrl(db)) return OpenPostgresStore(db, connections, error);
  return OpenSqliteStore(db, connections, error);
}

}  // namespace korvel::server
