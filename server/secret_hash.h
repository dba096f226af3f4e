#pragma once
// Account secrets are kept only as salted PBKDF2-HMAC-SHA256 hashes.

#include <string>
#include <string_view>

namespace korvel::server {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt; "" when the
// random generator fails.
std::string HashSecret(std::string_view secret, int iterations);

// A stored hash of the same form, iterations and lengths with a random salt and a random hash value
// instead of a derived one: made without any hashing, verifying against it costs exactly what
// verifying against a real one costs, and no secret verifies (nobody knows a secret deriving to
// the random value). "" when the random generator fails.
std::string UnmatchableSecretHash(int iterations);

// Recomputes with the stored salt and iteration count and compares in constant time.
// A malformed stored hash never verifies.
bool VerifySecret(std::string_view secret, std::string_view stored);

// SHA-256 of a session token: tokens are long random values, so no salt or stretching is
// needed to keep a stolen database from yielding usable tokens.
std::string HashSessionToken(std::string_view token);

}  // namespace korvel::server
