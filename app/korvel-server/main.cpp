// The backend server executable; see server/cli.h for its commands.
#include "server/cli.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return korvel::server::RunCommandLine(args, std::cout, std::cerr);
}
