#pragma once
// Signed player identity tokens: the game-services layer issues one for the signed-in
// player and the backend verifies it with the same key.
//
// Form: base64url(playerId) "." expiry (decimal Unix seconds) "." hex HMAC-SHA256 of the
// first two parts under the key. The player id is encoded so any text survives the dots.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Returns "" when the key is empty: an unsigned token would verify for anyone.
std::string IssueIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds, std::string_view key);

// The player id when the token is well formed, its HMAC matches and nowUnixSeconds is
// before the expiry; nullopt otherwise (also for an empty key).
std::optional<std::string> VerifyIdentityToken(std::string_view token, std::string_view key, int64_t nowUnixSeconds);

}  // namespace engine
