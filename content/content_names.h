// The ten content texts in their fixed parse order. Shared by the game's content store and the
// backend server that serves them, so the two never disagree; depends on nothing else.
#pragma once

#include <array>
#include <string_view>

namespace korvel {

inline constexpr std::array<std::string_view, 10> kContentNames = {
    "buildings",         "extraCosts", "upgraderewards", "quests",       "tutorial",
    "productionrecipes", "artifacts",  "unlocks",        "cameraBounds", "remoteconfig"};

}  // namespace korvel
