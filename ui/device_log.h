// DeviceLogController: the device log on the central object, which the debug popup will show.
// Least behaviour until that popup's log lands: it records nothing.
#pragma once

#include <string>
#include <vector>

#include "core/interface_seams.h"
#include "engine/core/component.h"

namespace korvel {

class DeviceLogController : public engine::Component, public IDeviceLog {
 public:
  bool HasExceptions() const override;
  std::vector<std::string> GetErrors() const override;
};

}  // namespace korvel
