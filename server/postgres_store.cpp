#include "server/store.h"

namespace korvel::server {

std::unique_ptr<Store> OpenPostgresStore(const std::string&, int, std::string* error) {
  if (error) *error = "PostgreSQL store not available";
  return nullptr;
}

}  // namespace korvel::server
