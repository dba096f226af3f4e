// Helpers shared by the savegame's own source files; not part of the facade.
#pragma once

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "save/savegame.h"

namespace korvel::savegame_detail {

// Counters saturate instead of wrapping.
inline void SatIncrement(int& value) {
  if (value < INT_MAX) ++value;
}

template <class List, class T>
bool Contains(const List& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The current planet's id from the central system; empty while none exists.
std::string CurrentPlanetId();

// Names the first record collection entry that is null; such a save would
// crash every reader of the collection, so it is refused as a whole.
std::optional<std::string> FindNullRecord(const Savegame::SavegameData& data);

// The one error line for a savegame text that is not adopted.
void LogRejected(std::string_view textName, std::string_view reason);

}  // namespace korvel::savegame_detail
