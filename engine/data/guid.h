#pragma once
// 128-bit identifiers, text form lowercase 8-4-4-4-12.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Guid {
 public:
  constexpr Guid() = default;  // all zero
  constexpr explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A random (version 4) identifier.
  static Guid NewGuid();
  static constexpr Guid Empty() { return Guid(); }

  // Accepts 8-4-4-4-12 (optionally in braces) or 32 hex digits, any letter case.
  static std::optional<Guid> Parse(std::string_view text);

  std::string ToString() const;
  // Stable for a value across runs and builds; seeds per-building generators.
  int32_t HashCode() const;

  bool IsEmpty() const { return *this == Guid(); }
  // Bytes in text order.
  constexpr const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

  constexpr auto operator<=>(const Guid&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace engine

template <>
struct std::hash<engine::Guid> {
  std::size_t operator()(const engine::Guid& g) const noexcept {
    return static_cast<std::size_t>(static_cast<uint32_t>(g.HashCode()));
  }
};
