#include "server/secret_hash.h"

#include "engine/platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace korvel::server {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Caps the work a forged stored hash could demand of a login.
constexpr int kMaxIterations = 10'000'000;

// PBKDF2-HMAC-SHA256 with one 32-byte output block. The HMAC's inner and outer key blocks are
// compressed once; after the first round every round is exactly two block compressions over a
// 32-byte message with fixed padding. OpenSSL's generic PBKDF2 runs its digest machinery per
// round (context copies, allocations, cleansing), several times the cost of the compressions
// themselves, which made a login's check the largest part of a start. Same function, same output.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// A chaining word as the big-endian bytes of a digest, kept in a word.
uint32_t DigestWord(uint32_t h) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(h);
  return h;
}

std::string Derive(std::string_view secret, std::string_view salt, int iterations) {
  unsigned char key[SHA256_CBLOCK] = {};
  if (secret.size() > SHA256_CBLOCK)
    SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), key);
  else
    std::memcpy(key, secret.data(), secret.size());
  unsigned char pad[SHA256_CBLOCK];
  SHA256_CTX inner, outer;
  for (size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x36;
  SHA256_Init(&inner);
  SHA256_Update(&inner, pad, sizeof pad);
  for (size_t i = 0; i < sizeof pad; ++i) pad[i] = key[i] ^ 0x5c;
  SHA256_Init(&outer);
  SHA256_Update(&outer, pad, sizeof pad);
  OPENSSL_cleanse(key, sizeof key);
  OPENSSL_cleanse(pad, sizeof pad);

  // The first round: HMAC over the salt and the block number 1.
  unsigned char u[kHashBytes];
  SHA256_CTX ctx = inner;
  static constexpr unsigned char kBlockOne[4] = {0, 0, 0, 1};
  SHA256_Update(&ctx, salt.data(), salt.size());
  SHA256_Update(&ctx, kBlockOne, sizeof kBlockOne);
  SHA256_Final(u, &ctx);
  ctx = outer;
  SHA256_Update(&ctx, u, sizeof u);
  SHA256_Final(u, &ctx);
  unsigned char out[kHashBytes];
  std::memcpy(out, u, sizeof out);

  // Later rounds: the message is one 32-byte digest after a 64-byte key block, so its padded
  // block is the digest, 0x80, zeros and the bit length 768. Only the chaining words of a
  // context are reset per compression, and digests are stored as whole big-endian words.
  unsigned char block[SHA256_CBLOCK] = {};
  block[kHashBytes] = 0x80;
  block[SHA256_CBLOCK - 2] = 0x03;
  std::memcpy(block, u, sizeof u);
  uint32_t sum[8];
  std::memcpy(sum, out, sizeof sum);
  SHA256_CTX state = inner;
  for (int round = 1; round < iterations; ++round) {
    std::memcpy(state.h, inner.h, sizeof state.h);
    SHA256_Transform(&state, block);
    for (int w = 0; w < 8; ++w) {
      const uint32_t word = DigestWord(state.h[w]);
      std::memcpy(block + 4 * w, &word, sizeof word);
    }
    std::memcpy(state.h, outer.h, sizeof state.h);
    SHA256_Transform(&state, block);
    for (int w = 0; w < 8; ++w) {
      const uint32_t word = DigestWord(state.h[w]);
      std::memcpy(block + 4 * w, &word, sizeof word);
      sum[w] ^= word;
    }
  }
  std::memcpy(out, sum, sizeof out);
  OPENSSL_cleanse(sum, sizeof sum);
  OPENSSL_cleanse(&state, sizeof state);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(&ctx, sizeof ctx);
  OPENSSL_cleanse(block, sizeof block);
  OPENSSL_cleanse(u, sizeof u);
  std::string hex = engine::ToHex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
  OPENSSL_cleanse(out, sizeof out);
  return hex;
}
#pragma GCC diagnostic pop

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
