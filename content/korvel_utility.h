// Text forms of amounts and durations, and small shared helpers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/enums.h"
#include "engine/data/random.h"

namespace korvel {

class KorvelUtility {
 public:
  // A fraction with round false: two decimals (halves to even), general
  // form. Otherwise from 10000 on: HumanizeNumber. Otherwise the nearest
  // whole number (halves to even). Negative amounts are never shortened and
  // keep all their digits over the whole 64-bit range.
  static std::string FormatNumber(double number, bool round);

  // number / 1000^degree with two decimals followed by the unit letter of
  // that degree (k M G T P E Z Y, m μ n p f a z y). longUnits has no
  // effect. format: "" is the general form, "F<n>" fixed with n decimals.
  static std::string HumanizeNumber(double d, bool longUnits, std::string_view format);

  // The one time text of every screen: "dd'd' hh:mm:ss" with showDays or from one day on,
  // "mm:ss" with noHours below one hour, else "hh:mm:ss". No unit that holds time is ever
  // left out, so 3700 s never reads "01:40". The duration is first rounded to whole milliseconds.
  static std::string FormatSecondsToTimeString(double seconds, bool noHours, bool showDays);

  // The shortest text that reads back to the same double ("12.35", "0.5").
  static std::string GeneralNumberText(double value);
};

class IListExtensions {
 public:
  // In-place shuffle drawing from the engine's shared generator.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count - 1; ++i) {
      const int j = engine::SharedRandom().Range(i, count);
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
  }
};

// Equality and hash of ResourceType keys by their numbers; usable as the
// Hash and KeyEqual of an unordered map.
struct ResourceTypeComparer {
  static const ResourceTypeComparer Instance;

  bool Equals(ResourceType a, ResourceType b) const { return a == b; }
  int GetHashCode(ResourceType t) const { return static_cast<int>(t); }

  size_t operator()(ResourceType t) const { return static_cast<size_t>(GetHashCode(t)); }
  bool operator()(ResourceType a, ResourceType b) const { return Equals(a, b); }
};

}  // namespace korvel
