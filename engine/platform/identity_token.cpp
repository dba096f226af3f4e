#include "engine/platform/identity_token.h"

#include "engine/platform/crypto.h"

#include <charconv>

namespace engine {

namespace {

std::string SignedPart(std::string_view playerId, int64_t expiry) {
  return Base64UrlEncode(playerId) + "." + std::to_string(expiry);
}

}  // namespace

std::string IssueIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds, std::string_view key) {
  if (key.empty()) return {};
  std::string body = SignedPart(playerId, expiryUnixSeconds);
  std::string mac = HmacSha256Hex(key, body);
  if (mac.empty()) return {};
  return body + "." + mac;
}

std::optional<std::string> VerifyIdentityToken(std::string_view token, std::string_view key, int64_t nowUnixSeconds) {
  if (key.empty()) return std::nullopt;
  size_t first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view idPart = token.substr(0, first);
  std::string_view expiryPart = token.substr(first + 1, second - first - 1);
  std::string_view macPart = token.substr(second + 1);

  // Check the signature over the text exactly as received before trusting any field.
  std::string expected = HmacSha256Hex(key, token.substr(0, second));
  if (expected.empty() || !ConstantTimeEquals(expected, macPart)) return std::nullopt;

  int64_t expiry = 0;
  auto [end, ec] = std::from_chars(expiryPart.data(), expiryPart.data() + expiryPart.size(), expiry);
  if (ec != std::errc() || end != expiryPart.data() + expiryPart.size()) return std::nullopt;
  if (nowUnixSeconds >= expiry) return std::nullopt;

  auto id = Base64UrlDecode(idPart);
  if (!id) return std::nullopt;
  return id;
}

}  // namespace engine
