// Stored secret hashes: a real one verifies only its secret; the stand-in the server checks for
// unknown users has the same form, iteration count and lengths (so checking it costs the same)
// and verifies nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
