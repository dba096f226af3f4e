#pragma once
// What the server reads from a savegame: only the two times that order a user's uploads.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::server {

// A save's place in its player's history. `PlanetStarted` moves forward at every planet
// change (when `Saved` starts again from the never-set time); within one planet `Saved` is the
// server time of the last upload the game saw accepted, so it never goes back. A save whose
// pair is lower than the stored newest one was built before that one and must not replace it.
struct SaveOrder {
  int64_t planetStartedTicks = 0;
  int64_t savedTicks = 0;
};

// False with a reason when "PlanetStarted" or "Saved" is present but not a date-time text;
// absent or null members count as the never-set time. Such a save would also break the
// game's own reading of its login reply later, so it is refused.
bool ReadSaveOrder(const nlohmann::ordered_json& save, SaveOrder& out, std::string& reason);

// The same for a savegame text, which must also be one valid JSON object. Reads the text in
// one pass without building it as a tree, since uploads are tens of kilobytes.
bool ReadSaveOrderText(std::string_view text, SaveOrder& out, std::string& reason);

}  // namespace korvel::server
