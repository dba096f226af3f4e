// Stored secret hashes: a real one verifies only its secret; the stand-in the server checks for
// unknown users has the same form, iteration count and lengths (so checking it costs the same)
// and verifies nothing. The server's own key derivation gives exactly what OpenSSL's generic
// PBKDF2 gives, so hashes stored before still verify.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "engine/platform/crypto.h"
#include "server/secret_hash.h"

namespace {

using korvel::server::HashSecret;
using korvel::server::UnmatchableSecretHash;
using korvel::server::VerifySecret;

// The four "$"-separated parts of a stored hash.
std::vector<std::string> Parts(const std::string& stored) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = stored.find('$', start)) != std::string::npos; start = at + 1)
    out.push_back(stored.substr(start, at - start));
  out.push_back(stored.substr(start));
  return out;
}

TEST(SecretHash, TheStandInHasTheRealFormAndVerifiesNothing) {
  const int iterations = 1000;
  const std::string real = HashSecret("open sesame", iterations);
  const std::string standIn = UnmatchableSecretHash(iterations);
  ASSERT_FALSE(real.empty());
  ASSERT_FALSE(standIn.empty());
  const std::vector<std::string> a = Parts(real), b = Parts(standIn);
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]) << "the same iterations, so checking it costs the same";
  EXPECT_EQ(a[2].size(), b[2].size());
  EXPECT_EQ(a[3].size(), b[3].size());
  EXPECT_TRUE(VerifySecret("open sesame", real));
  for (const char* secret : {"", "open sesame", "0"}) EXPECT_FALSE(VerifySecret(secret, standIn)) << secret;
  EXPECT_NE(UnmatchableSecretHash(iterations), standIn) << "a fresh random value each time";
}

// OpenSSL's PBKDF2-HMAC-SHA256 of that secret, salt and round count, as hex.
std::string ReferenceDerived(const std::string& secret, const std::string& salt, int iterations) {
  unsigned char out[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                              reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                              iterations, EVP_sha256(), sizeof out, out),
            1);
  return engine::ToHex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
}

std::string Stored(int iterations, const std::string& salt, const std::string& derivedHex) {
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + engine::ToHex(salt) + "$" + derivedHex;
}

TEST(SecretHash, VerifiesWhatOpenSslDerivedForEverySecretAndSaltLength) {
  // Secrets around the 64-byte HMAC block (a longer key is hashed first), salts from none to
  // more than a block, and round counts 1 (no later rounds), 2 and many.
  struct Case {
    size_t secretBytes, saltBytes;
    int iterations;
  };
  const Case cases[] = {{0, 16, 1},  {1, 16, 2},     {32, 16, 1000}, {55, 0, 3},  {63, 1, 17},
                        {64, 16, 5}, {65, 16, 1000}, {200, 100, 4},  {48, 64, 2}, {24, 16, 100'000}};
  for (const Case& c : cases) {
    std::string secret(c.secretBytes, '\0'), salt(c.saltBytes, '\0');
    for (size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<char>('a' + i * 7 % 26);
    for (size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(i * 37 + 11);
    const std::string stored = Stored(c.iterations, salt, ReferenceDerived(secret, salt, c.iterations));
    SCOPED_TRACE(stored);
    EXPECT_TRUE(VerifySecret(secret, stored));
    EXPECT_FALSE(VerifySecret(secret + "x", stored));
    EXPECT_FALSE(VerifySecret(secret, Stored(c.iterations, salt, ReferenceDerived(secret, salt, c.iterations + 1))))
        << "one round more is another value";
  }
  // A published vector (RFC 7914, its first 32 bytes): "passwd", salt "salt", one round.
  EXPECT_TRUE(
      VerifySecret("passwd", Stored(1, "salt", "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc")));
}

}  // namespace
