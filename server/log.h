#pragma once
// One-line log output of the server. Milestone and error lines begin with "####".
// Nothing passed here may hold a secret, a token or a request body.

#include <functional>
#include <string_view>

namespace korvel::server {

void LogInfo(std::string_view line);
void LogError(std::string_view line);

// Replaces the sink (default: stderr); an empty function restores it. Returns the old one.
using LogSink = std::function<void(bool error, std::string_view line)>;
LogSink SetLogSink(LogSink sink);

}  // namespace korvel::server
