// The repair that runs on every start (Savegame::Fix), as an ordered table of
// named steps. Each step brings one part of the live save (Savegame::Data)
// into the form this version of the game reads, and changes nothing on a save
// that is already in that form, so a second Fix leaves the save as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct SavegameRepairStep {
  std::string_view name;
  // Repairs Savegame::Data against the planet's base ids.
  void (*apply)(const std::vector<std::string>& baseIds);
};

// The steps in the order Fix runs them.
std::span<const SavegameRepairStep> SavegameRepairSteps();

}  // namespace korvel
