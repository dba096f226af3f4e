// Payload digests against vectors computed with an independent tool; the game's client tests
// read the same file.
#include "server/protocol.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace korvel::server {
namespace {

TEST(PayloadDigest, MatchesTheSharedVectors) {
  std::ifstream in(std::string(KORVEL_TEST_FIXTURES) + "/server/digest_vectors.json");
  ASSERT_TRUE(in);
  nlohmann::json doc = nlohmann::json::parse(in);
  const auto& vectors = doc.at("vectors");
  ASSERT_FALSE(vectors.empty());
  bool sawEmpty = false;
  for (const auto& v : vectors) {
    const std::string body = v.at("body");
    sawEmpty = sawEmpty || body.empty();
    EXPECT_EQ(PayloadDigest(body, v.at("salt").get<std::string>()), v.at("digest").get<std::string>())
        << v.at("name").get<std::string>();
  }
  EXPECT_TRUE(sawEmpty);
}

}  // namespace
}  // namespace korvel::server
