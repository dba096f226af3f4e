/*
 * Checks that seeded random numbers repeat exactly and stay within their bounds, and that GUIDs
 * survive the trip through text and JSON. Generators built from equal seeds are drawn in lockstep,
 * since one extra draw on either side would shift the rest of its sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/data/guid.h"
#include "engine/data/json.h"
#include "engine/data/random.h"

namespace {

TEST(Random, SameSeedSameSequence) {
  engine::Random a(12345), b(12345), c(12346);
  bool anyDifferent = false;
  for (int i = 0; i < 100; ++i) {
    int x = a.Next(1000);
    EXPECT_EQ(x, b.Next(1000));
    // A neighbouring seed may agree on single draws, so one difference in the hundred is enough.
    anyDifferent |= x != c.Next(1000);
  }
  EXPECT_TRUE(anyDifferent);
  // Pinned values: a change of generator or seeding would silently change seeded gameplay.
  engine::Random pinned(42);
  EXPECT_EQ(pinned.NextUInt32(), 1776835114u);
  EXPECT_EQ(pinned.NextUInt32(), 4165204688u);
  EXPECT_EQ(pinned.NextUInt32(), 17111135u);
  EXPECT_EQ(engine::Random(0).NextUInt32(), 3737715805u);
}

TEST(Random, RangesStayInBounds) {
  engine::Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 10000; ++i) {
    double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    // The upper bound is exclusive for integers, leaving -3 to 3, the seven values counted after
    // the loop. The float Range may return its upper bound.
    int n = r.Next(-3, 4);
    ASSERT_GE(n, -3);
    ASSERT_LT(n, 4);
    seen.insert(n);
    float f = r.Range(2.0f, 5.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 5.0f);
    ASSERT_GE(r.Next(), 0);
  }
  EXPECT_EQ(seen.size(), 7u);
  // Empty or reversed ranges do not fail: a limit of zero or less gives 0, and otherwise the first
  // bound comes back.
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(-5), 0);
  EXPECT_EQ(r.Next(9, 9), 9);
  EXPECT_EQ(r.Range(9, 3), 9);
  // This span is 2^32 - 1, too wide for a 32-bit signed difference.
  int wide = r.Next(INT32_MIN, INT32_MAX);
  EXPECT_LT(wide, INT32_MAX);
}

TEST(Random, ShuffleIsAPermutationAndSeeded) {
  std::vector<int> v(50);
  for (int i = 0; i < 50; ++i) v[i] = i;
  auto a = v, b = v;
  engine::Random r1(3), r2(3);
  engine::Shuffle(a, r1);
  engine::Shuffle(b, r2);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, v);
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, v);
  engine::SeedSharedRandom(5);
  int x = engine::SharedRandom().Next(1000);
  engine::SeedSharedRandom(5);
  EXPECT_EQ(engine::SharedRandom().Next(1000), x);
}

TEST(Guid, TextFormParseAndHash) {
  auto g = engine::Guid::Parse("{0F8FAD5B-D9CB-469F-A165-70867728950E}");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(engine::Guid::Parse("0f8fad5bd9cb469fa16570867728950e"), g);
  // XOR of the words 0x0f8fad5b, 0x469fd9cb, 0x867065a1, 0x0e952877.
  EXPECT_EQ(g->HashCode(), static_cast<int32_t>(0x0f8fad5bu ^ 0x469fd9cbu ^ 0x867065a1u ^ 0x0e952877u));
  // In order: empty, one digit short, a wrong separator, a non-hex digit and an unclosed brace.
  for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb-469f-a165-70867728950e",
                          "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    EXPECT_FALSE(engine::Guid::Parse(bad).has_value()) << bad;
  }
  std::set<std::string> texts;
  for (int i = 0; i < 100; ++i) {
    engine::Guid n = engine::Guid::NewGuid();
    std::string t = n.ToString();
    // Index 14 opens the third group and holds the version, 4 for random GUIDs; index 19 opens the
    // fourth, where the variant bits allow only 8, 9, a or b.
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos);
    texts.insert(t);
    EXPECT_EQ(engine::Guid::Parse(t), n);
  }
  EXPECT_EQ(texts.size(), 100u);
  engine::Guid back;
  ASSERT_TRUE(engine::ReadJsonText(engine::WriteJsonText(*g), back));
  EXPECT_EQ(back, *g);
}

}  // namespace
