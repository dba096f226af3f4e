#pragma once
// Reflection for enumerations: value names, listed numbers and the JSON form.
//
// Declare next to the enum, in the enum's own namespace:
//
//   enum class ResourceType : int { None = 0, GreenCrystal = 1, ... };
//   ENGINE_ENUM(ResourceType, Name, None, GreenCrystal, ...)
//
// For an enum nested in a class, use ENGINE_ENUM_MEMBER inside the class body
// (it declares a hidden friend). Both are found through argument-dependent
// lookup, so no reopening of namespace engine is needed. A hand-written
// explicit specialisation of engine::EnumTraits<E> (at global scope) works too
// and wins over the macros; it must provide `form` and `entries`.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/data/ascii.h"
#include "engine/data/same_bytes.h"

namespace engine {

enum class EnumJsonForm { Name, Number, None };

template <class E, std::size_t N>
struct EnumInfo {
  EnumJsonForm form;
  std::array<std::pair<E, std::string_view>, N> entries;
};

namespace enum_detail {

constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits the stringised macro argument list ("A, B, C") into names.
template <std::size_t N>
constexpr std::array<std::string_view, N> SplitNames(std::string_view text) {
  std::array<std::string_view, N> out{};
  std::size_t index = 0;
  std::size_t pos = 0;
  while (index < N && pos <= text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    std::size_t b = pos;
    std::size_t e = end;
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    out[index++] = text.substr(b, e - b);
    pos = end + 1;
  }
  return out;
}

template <class E, std::size_t N>
constexpr EnumInfo<E, N> MakeInfo(EnumJsonForm form, std::string_view names, const E (&values)[N]) {
  EnumInfo<E, N> info{form, {}};
  auto split = SplitNames<N>(names);
  for (std::size_t i = 0; i < N; ++i) info.entries[i] = {values[i], split[i]};
  return info;
}

template <class E>
concept HasAdlInfo = requires {
  EngineEnumInfo(static_cast<E*>(nullptr));
};

}  // namespace enum_detail

// Primary template: not reflected. Specialised by the macros (via ADL) or by hand.
template <class E>
struct EnumTraits {};

template <class E>
requires std::is_enum_v<E> && enum_detail::HasAdlInfo<E>
struct EnumTraits<E> {
  static constexpr auto info = EngineEnumInfo(static_cast<E*>(nullptr));
  static constexpr EnumJsonForm form = info.form;
  static constexpr auto entries = info.entries;
};

template <class E>
concept ReflectedEnum = std::is_enum_v<E> && requires {
  { EnumTraits<E>::form } -> std::convertible_to<EnumJsonForm>;
  EnumTraits<E>::entries.size();
  EnumTraits<E>::entries[0].first;
  EnumTraits<E>::entries[0].second;
};

namespace enum_detail {

// True when entry i has the number i, which lets names be found by index.
template <class E>
constexpr bool IsDense() {
  const auto& entries = EnumTraits<E>::entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<long long>(entries[i].first) != static_cast<long long>(i)) return false;
  }
  return true;
}

}  // namespace enum_detail

// The value's name, or "" for a value that is not listed.
template <ReflectedEnum E>
constexpr std::string_view EnumName(E value) {
  const auto& entries = EnumTraits<E>::entries;
  if constexpr (enum_detail::IsDense<E>()) {
    auto n = static_cast<long long>(value);
    if (n >= 0 && n < static_cast<long long>(entries.size())) return entries[static_cast<std::size_t>(n)].second;
    return {};
  } else {
    for (const auto& [v, name] : entries) {
      if (v == value) return name;
    }
    return {};
  }
}

namespace enum_detail {

// `count` bytes of `name` from `at` as a little-endian word; one load outside constant evaluation.
template <std::size_t kCount>
constexpr uint64_t NameWord(std::string_view name, std::size_t at) {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
    if constexpr (kCount == 8) {
      uint64_t w;
      std::memcpy(&w, name.data() + at, 8);
      return w;
    } else {
      static_assert(kCount == 4);
      uint32_t w;
      std::memcpy(&w, name.data() + at, 4);
      return w;
    }
  }
  uint64_t w = 0;
  for (std::size_t i = 0; i < kCount; ++i)
    w |= static_cast<uint64_t>(static_cast<unsigned char>(name[at + i])) << (8 * i);
  return w;
}

constexpr uint64_t MixName(uint64_t h) {
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

// The exact-name hash takes eight bytes a step (enum names are long and read often); the last
// step overlaps the one before it, so every byte counts and no load reaches past the name.
constexpr uint64_t HashExactName(std::string_view name) {
  const std::size_t n = name.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = MixName(h ^ NameWord<8>(name, i));
    h = MixName(h ^ NameWord<8>(name, n - 8));
  } else if (n >= 4) {
    h = MixName(h ^ (NameWord<4>(name, 0) | (NameWord<4>(name, n - 4) << 32)));
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(name[i])); };
    h = MixName(h ^ (byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16));
  }
  h ^= h >> 29;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 32);
}

// Case-folded names are looked up only after an exact miss, byte by byte.
constexpr uint64_t HashFoldedName(std::string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(AsciiLower(c));
    h *= 1099511628211ull;
  }
  return h;
}

constexpr uint64_t HashName(std::string_view name, bool foldCase) {
  return foldCase ? HashFoldedName(name) : HashExactName(name);
}

// Open-addressing tables from a name (exact and case-folded) to its entry, built at compile time,
// so reading a name costs one hash instead of a scan over every value (some enums list hundreds).
template <class E>
struct NameIndex {
  static constexpr std::size_t kCount = EnumTraits<E>::entries.size();
  static constexpr std::size_t kSlots = std::bit_ceil(kCount * 2 + 2);
  // Entry index + 1 per slot; 0 marks a free slot.
  std::array<uint32_t, kSlots> exact{};
  std::array<uint32_t, kSlots> folded{};

  constexpr NameIndex() {
    const auto& entries = EnumTraits<E>::entries;
    for (std::size_t i = 0; i < kCount; ++i) {
      Insert(exact, entries[i].second, false, i);
      Insert(folded, entries[i].second, true, i);
    }
  }

  // The first entry in declaration order wins when names collide (after folding case).
  static constexpr void Insert(std::array<uint32_t, kSlots>& table, std::string_view name, bool fold, std::size_t i) {
    std::size_t slot = static_cast<std::size_t>(HashName(name, fold)) & (kSlots - 1);
    while (table[slot] != 0) {
      const std::string_view other = EnumTraits<E>::entries[table[slot] - 1].second;
      if (fold ? EqualsIgnoreCase(other, name) : other == name) return;
      slot = (slot + 1) & (kSlots - 1);
    }
    table[slot] = static_cast<uint32_t>(i + 1);
  }

  static constexpr bool SameName(std::string_view a, std::string_view b) {
    if (std::is_constant_evaluated()) return a == b;
    return SameText(a, b);
  }

  // The entry's index + 1, or 0 when no name matches.
  constexpr uint32_t Find(std::string_view name, bool fold) const {
    const auto& table = fold ? folded : exact;
    std::size_t slot = static_cast<std::size_t>(HashName(name, fold)) & (kSlots - 1);
    while (table[slot] != 0) {
      const auto& entry = EnumTraits<E>::entries[table[slot] - 1];
      if (fold ? EqualsIgnoreCase(entry.second, name) : SameName(entry.second, name)) return table[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    return 0;
  }
};

template <class E>
inline constexpr NameIndex<E> kNameIndex{};

}  // namespace enum_detail

// Exact (case-sensitive) name lookup.
template <ReflectedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  if (const uint32_t found = enum_detail::kNameIndex<E>.Find(name, false))
    return EnumTraits<E>::entries[found - 1].first;
  return std::nullopt;
}

// Name lookup ignoring ASCII letter case; exact matches win.
template <ReflectedEnum E>
constexpr std::optional<E> EnumFromNameIgnoreCase(std::string_view name) {
  if (auto exact = EnumFromName<E>(name)) return exact;
  if (const uint32_t found = enum_detail::kNameIndex<E>.Find(name, true))
    return EnumTraits<E>::entries[found - 1].first;
  return std::nullopt;
}

// Only numbers of listed values are accepted.
template <ReflectedEnum E>
constexpr std::optional<E> EnumFromNumber(long long number) {
  if constexpr (enum_detail::IsDense<E>()) {
    if (number >= 0 && number < static_cast<long long>(EnumTraits<E>::entries.size())) {
      return EnumTraits<E>::entries[static_cast<std::size_t>(number)].first;
    }
    return std::nullopt;
  } else {
    for (const auto& [v, n] : EnumTraits<E>::entries) {
      if (static_cast<long long>(v) == number) return v;
    }
    return std::nullopt;
  }
}

template <ReflectedEnum E>
constexpr bool EnumIsListed(E value) {
  return EnumFromNumber<E>(static_cast<long long>(value)).has_value();
}

// All listed values in declaration order.
template <ReflectedEnum E>
constexpr auto EnumValues() {
  constexpr auto& entries = EnumTraits<E>::entries;
  std::array<E, entries.size()> out{};
  for (std::size_t i = 0; i < entries.size(); ++i) out[i] = entries[i].first;
  return out;
}

template <ReflectedEnum E>
constexpr std::size_t EnumCount() {
  return EnumTraits<E>::entries.size();
}

template <ReflectedEnum E>
constexpr long long EnumNumber(E value) {
  return static_cast<long long>(value);
}

}  // namespace engine

// ---- declaration macros ------------------------------------------------------
// A bounded recursive for-each (up to 256 names) built on __VA_OPT__.
#define ENGINE_ENUM_PARENS ()
#define ENGINE_ENUM_EXPAND(...) \
  ENGINE_ENUM_EXPAND4(ENGINE_ENUM_EXPAND4(ENGINE_ENUM_EXPAND4(ENGINE_ENUM_EXPAND4(__VA_ARGS__))))
#define ENGINE_ENUM_EXPAND4(...) \
  ENGINE_ENUM_EXPAND3(ENGINE_ENUM_EXPAND3(ENGINE_ENUM_EXPAND3(ENGINE_ENUM_EXPAND3(__VA_ARGS__))))
#define ENGINE_ENUM_EXPAND3(...) \
  ENGINE_ENUM_EXPAND2(ENGINE_ENUM_EXPAND2(ENGINE_ENUM_EXPAND2(ENGINE_ENUM_EXPAND2(__VA_ARGS__))))
#define ENGINE_ENUM_EXPAND2(...) \
  ENGINE_ENUM_EXPAND1(ENGINE_ENUM_EXPAND1(ENGINE_ENUM_EXPAND1(ENGINE_ENUM_EXPAND1(__VA_ARGS__))))
#define ENGINE_ENUM_EXPAND1(...) __VA_ARGS__
#define ENGINE_ENUM_FOR_EACH(E, ...) __VA_OPT__(ENGINE_ENUM_EXPAND(ENGINE_ENUM_FOR_EACH_HELPER(E, __VA_ARGS__)))
#define ENGINE_ENUM_FOR_EACH_HELPER(E, a1, ...) \
  E::a1, __VA_OPT__(ENGINE_ENUM_FOR_EACH_AGAIN ENGINE_ENUM_PARENS(E, __VA_ARGS__))
#define ENGINE_ENUM_FOR_EACH_AGAIN() ENGINE_ENUM_FOR_EACH_HELPER

// ENGINE_ENUM(Enum, Name|Number|None, Value1, Value2, ...) at namespace scope.
#define ENGINE_ENUM(E, FORM, ...)                                                                \
  [[maybe_unused]] constexpr auto EngineEnumInfo(E*) {                                           \
    constexpr E values_[] = {ENGINE_ENUM_FOR_EACH(E, __VA_ARGS__)};                              \
    return ::engine::enum_detail::MakeInfo(::engine::EnumJsonForm::FORM, #__VA_ARGS__, values_); \
  }

// Same, inside the body of the class that declares the enum.
#define ENGINE_ENUM_MEMBER(E, FORM, ...)                                                         \
  friend constexpr auto EngineEnumInfo(E*) {                                                     \
    constexpr E values_[] = {ENGINE_ENUM_FOR_EACH(E, __VA_ARGS__)};                              \
    return ::engine::enum_detail::MakeInfo(::engine::EnumJsonForm::FORM, #__VA_ARGS__, values_); \
  }
