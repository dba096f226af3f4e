// Where the packed game data (content, scenes, ui) lives.
#pragma once

#include <string>

namespace engine {

// SetDataRoot's value if set, else the environment variable KORVEL_DATA if set and not empty,
// else the folder chosen at build time (data/ in the source tree).
std::string DataRoot();
// Overrides DataRoot() for this process (a command-line flag); "" restores the default.
void SetDataRoot(std::string directory);
// DataRoot() joined with a relative path: DataPath("scenes") -> ".../data/scenes".
std::string DataPath(const std::string& relative);

}  // namespace engine
