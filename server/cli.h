#pragma once
// The korvel-server command line: serving, and the admin commands that add a server message
// for a user and mark a user as a debug user.

#include <iosfwd>
#include <string>
#include <vector>

namespace korvel::server {

// args without the program name. Serving blocks until SIGINT or SIGTERM. Returns the exit
// code: 0 on success, 1 on a failure, 2 on a usage error.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace korvel::server
