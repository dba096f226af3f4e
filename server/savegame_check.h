#pragma once
// What the server checks in the JSON bodies it receives before it acts on them or stores
// them. Every reader here is iterative with a fixed nesting limit, so no body can exhaust the
// stack, and none builds a tree of the whole text it is not going to use.

#include "server/time_util.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::server {

// Deeper nesting than this is refused in every body. The game's own savegame nests about ten
// levels; anything far deeper is an attack on the readers.
inline constexpr size_t kMaxJsonDepth = 64;

// A savegame's upload stays acceptable this far ahead of the server's clock (the game clock
// follows the server's, so only small drift is expected); a time further ahead would rank the
// save above every later upload and refuse them with 409.
inline constexpr UnixMillis kSaveFutureToleranceMs = 24LL * 3600 * 1000;

// The only savegame version the game loads (older ones it replaces with a fresh save).
inline constexpr int64_t kSavegameVersion = 11;

// A save's place in its player's history. `PlanetStarted` moves forward at every planet
// change (when `Saved` starts again from the never-set time); within one planet `Saved` is the
// server time of the last upload the game saw accepted, so it never goes back. A save whose
// pair is lower than the stored newest one was built before that one and must not replace it.
struct SaveOrder {
  int64_t planetStartedTicks = 0;
  int64_t savedTicks = 0;
};

// True for one valid JSON value in UTF-8, nested at most kMaxJsonDepth deep, whose integers
// fit 64 bits; false with a reason otherwise.
bool CheckJsonText(std::string_view text, std::string& reason);

// Reads the two top-level date-times of a savegame text, which must be a valid JSON object
// (as CheckJsonText). False with a reason when "PlanetStarted" or "Saved" is present but not a
// date-time text; absent or null members count as the never-set time.
bool ReadSaveOrderText(std::string_view text, SaveOrder& out, std::string& reason);

// Everything ReadSaveOrderText checks, and what the server needs to serve the save back
// usefully: `SavegameVersion` is 11, every known top-level member has its type, and neither
// time lies more than kSaveFutureToleranceMs after `now`.
bool CheckSavegameText(std::string_view text, UnixMillis now, SaveOrder& out, std::string& reason);

// The savegame text with its top-level "Saved" set to the text `isoTime` (added when absent), the
// rest as it stands. The stored copy then says when the server stored it, which is the moment the
// player's time away is counted from, even when the upload's reply never reached the game.
// `text` must be a JSON object that passed CheckJsonText.
std::string WithSavedTime(std::string_view text, std::string_view isoTime);

// The exact text of the top-level member `name` of a JSON object text that passed
// CheckJsonText (the last one when the name repeats); nullopt when absent.
std::optional<std::string_view> TopLevelMemberText(std::string_view json, std::string_view name);

// The top-level text member `name` of a JSON object text; nullopt when the text is not such
// an object (checked as CheckJsonText) or the member is absent or not text.
std::optional<std::string> TopLevelString(std::string_view json, std::string_view name);

}  // namespace korvel::server
