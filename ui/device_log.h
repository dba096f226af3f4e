// DeviceLogController: the device log on the central object. It keeps every error line and every
// line that carries the milestone mark, for the debug popup to show and for the error report that
// debug users upload. Kept entries are bounded (the newest kMaxEntries, each cut to
// kMaxEntryChars) and pass RedactSecrets first, so a session token, a secret or a salt that some
// line quotes never reaches the list or an upload.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/interface_seams.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/log.h"

namespace korvel {

class DeviceLogController : public engine::Component, public IDeviceLog {
 public:
  static constexpr size_t kMaxEntries = 200;
  static constexpr size_t kMaxEntryChars = 2000;

  // The engine's log notification: errors always, other lines only with the milestone mark.
  void HandleLog(engine::LogLevel level, std::string_view message);

  bool HasExceptions() const override { return exceptionCounter > 0; }
  std::vector<std::string> GetErrors() const override { return {Errors.begin(), Errors.end()}; }
  size_t EntryCount() const { return Errors.size(); }
  // How many entries the cap has let go since the log began.
  size_t DroppedCount() const { return dropped_; }

  std::deque<std::string> Errors;
  int exceptionCounter = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Subscription sink_;
  size_t dropped_ = 0;
  bool inHandler_ = false;
};

// The text with the value after every credential-like key (token, secret, salt, password,
// digest, credentials) replaced by "***", in JSON ("key":"value"), header (key: value) and
// assignment (key=value) forms.
std::string RedactSecrets(std::string_view text);

}  // namespace korvel
