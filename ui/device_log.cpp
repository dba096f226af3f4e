#include "ui/device_log.h"

namespace korvel {

bool DeviceLogController::HasExceptions() const { return false; }

std::vector<std::string> DeviceLogController::GetErrors() const { return {}; }

}  // namespace korvel
