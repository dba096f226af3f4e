// Content-id enumerations shared by the whole game. The values, their fixed
// numbers and their JSON forms live in generated_ids.h (written by
// tools/gen_ids.py); this header is the one the game includes.
#pragma once

#include "content/generated_ids.h"

namespace korvel {

// The number of an enumeration value, for tables indexed by it.
template <class E>
constexpr int ToInt(E value) {
  return static_cast<int>(value);
}

}  // namespace korvel
