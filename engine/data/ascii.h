// ASCII letter case, the one way the code base compares names without case (enum names, HTTP
// header names). Other bytes compare as they are, so UTF-8 text is never folded by locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace engine
