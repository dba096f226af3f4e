#pragma once
// Signed player identity tokens: the game-services layer issues one for the signed-in
// player and the backend verifies it.
//
// Form: base64url(playerId) "." expiry (decimal Unix seconds) "." signature of the first two
// parts. The player id is encoded so any text survives the dots.
//
// Current tokens are signed with the install's own Ed25519 key: the private half never leaves
// the install, the backend keeps only the public half (learned when the id is first linked),
// so neither a copy of the game nor the backend's database can mint a token for another id.
// Tokens of older clients carry a hex HMAC-SHA256 under a key shared with the backend; they
// are still read where the backend allows them (see server/api.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct IdentityKeyPair {
  std::string privateKey;  // base64url of the 32-byte Ed25519 seed; keep it secret
  std::string publicKey;   // base64url of the 32-byte Ed25519 public key
};

// A fresh pair from the OpenSSL CSPRNG; nullopt when the generator fails.
std::optional<IdentityKeyPair> MakeIdentityKeyPair();
// The public half of a private key in the form above; nullopt when it is not one.
std::optional<std::string> IdentityPublicKeyOf(std::string_view privateKey);

// "" when the private key is not a valid key.
std::string IssueSignedIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds, std::string_view privateKey);
// The player id when the token is well formed, signed by the holder of publicKey and
// nowUnixSeconds is before its expiry; nullopt otherwise.
std::optional<std::string> VerifySignedIdentityToken(std::string_view token, std::string_view publicKey,
                                                     int64_t nowUnixSeconds);

// Older clients' form, under a shared HMAC key. Returns "" when the key is empty: an unsigned
// token would verify for anyone.
std::string IssueIdentityToken(std::string_view playerId, int64_t expiryUnixSeconds, std::string_view key);

// The player id when the token is well formed, its HMAC matches and nowUnixSeconds is
// before the expiry; nullopt otherwise (also for an empty key).
std::optional<std::string> VerifyIdentityToken(std::string_view token, std::string_view key, int64_t nowUnixSeconds);

}  // namespace engine
