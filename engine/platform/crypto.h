#pragma once
// Hashing, message authentication and randomness for the game and the server (OpenSSL).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// SHA-256 of the bytes as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view data);
// SHA-256 of `first` followed by `second`, without joining them first.
std::string Sha256Hex(std::string_view first, std::string_view second);

// HMAC-SHA256 of msg under key as 64 lowercase hex digits.
std::string HmacSha256Hex(std::string_view key, std::string_view msg);

// Compares in time that depends only on the lengths, so secrets are not leaked by timing.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// `bytes` random bytes from the OpenSSL CSPRNG as 2*bytes lowercase hex digits.
// Returns "" if the generator fails (never a weak fallback).
std::string RandomHex(size_t bytes);

// Raw bytes to lowercase hex and back (nullopt for odd length or a non-hex digit).
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);

// URL-safe base64 without padding; decoding accepts padded or unpadded input and
// returns nullopt for any character outside the alphabet or an impossible length.
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace engine
