#include "server/secret_hash.h"

#include "engine/platform/crypto.h"

#include <openssl/evp.h>

#include <charconv>

namespace korvel::server {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Caps the work a forged stored hash could demand of a login.
constexpr int kMaxIterations = 10'000'000;

std::string Derive(std::string_view secret, std::string_view salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), sizeof out, out) != 1)
    return {};
  return engine::ToHex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
}

}  // namespace

std::string HashSecret(std::string_view secret, int iterations) {
  std::string saltHex = engine::RandomHex(kSaltBytes);
  if (saltHex.empty() || iterations < 1) return {};
  auto salt = engine::FromHex(saltHex);
  if (!salt) return {};
  std::string hash = Derive(secret, *salt, iterations);
  if (hash.empty()) return {};
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + saltHex + "$" + hash;
}

std::string UnmatchableSecretHash(int iterations) {
  std::string saltHex = engine::RandomHex(kSaltBytes);
  std::string hash = engine::RandomHex(kHashBytes);
  if (saltHex.empty() || hash.empty() || iterations < 1) return {};
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + saltHex + "$" + hash;
}

bool VerifySecret(std::string_view secret, std::string_view stored) {
  size_t a = stored.find('$');
  if (a == std::string_view::npos || stored.substr(0, a) != kScheme) return false;
  size_t b = stored.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  size_t c = stored.find('$', b + 1);
  if (c == std::string_view::npos) return false;
  std::string_view iterText = stored.substr(a + 1, b - a - 1);
  int iterations = 0;
  auto [end, ec] = std::from_chars(iterText.data(), iterText.data() + iterText.size(), iterations);
  if (ec != std::errc() || end != iterText.data() + iterText.size() || iterations < 1 || iterations > kMaxIterations)
    return false;
  auto salt = engine::FromHex(stored.substr(b + 1, c - b - 1));
  if (!salt) return false;
  std::string hash = Derive(secret, *salt, iterations);
  return !hash.empty() && engine::ConstantTimeEquals(hash, stored.substr(c + 1));
}

std::string HashSessionToken(std::string_view token) { return engine::Sha256Hex(token); }

}  // namespace korvel::server
