/*
 * Asks the current settings on every call and keeps no copy.
 */
#include "backend/backend_api.h"

#include "backend/backend_settings.h"

namespace korvel {

std::string BackendAPI::BaseURL() { return CurrentBackendSettings().baseUrl; }

}  // namespace korvel
