/*
 * Checks that the map iterates in insertion order whatever mix of inserts, erases and lookups it
 * has been through, and that lookups agree with that order. The tests compare the whole key
 * sequence after changes, first on a few string keys, then on a map large enough for indexed
 * lookup, then on enum keys with copies and moves.
 */
#include "engine/data/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum class Kind { A, B, C, D };

template <class K, class V>
std::vector<K> Keys(const engine::OrderedMap<K, V>& m) {
  std::vector<K> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

TEST(OrderedMap, KeepsInsertionOrderThroughEraseAndReinsert) {
  engine::OrderedMap<std::string, int> m;
  m["zeta"] = 1;
  m["alpha"] = 2;
  m.try_emplace("mid", 3);
  m.insert({"last", 4});
  // On a key that exists try_emplace reports false and keeps the old value, so 99 is dropped and 2
  // stays.
  EXPECT_FALSE(m.try_emplace("alpha", 99).second);
  EXPECT_EQ(m.at("alpha"), 2);
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"zeta", "alpha", "mid", "last"}));

  EXPECT_EQ(m.erase("alpha"), 1u);
  EXPECT_EQ(m.erase("alpha"), 0u);
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"zeta", "mid", "last"}));
  m["alpha"] = 5;  // goes to the end
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"zeta", "mid", "last", "alpha"}));
  EXPECT_EQ(m["mid"], 3);
  EXPECT_TRUE(m.contains(std::string_view("last")));
  EXPECT_EQ(m.find("nope"), m.end());
  EXPECT_THROW(m.at("nope"), std::out_of_range);

  auto it = m.erase(m.find("zeta"));
  EXPECT_EQ(it->first, "mid");
  EXPECT_EQ(m.size(), 3u);
}

// Past the index threshold lookups use the hash index; order and lookups must still agree.
TEST(OrderedMap, LargeMapsStayConsistentUnderChurn) {
  engine::OrderedMap<int, int> m;
  std::vector<int> expected;
  // 7 and 41 share no factor, so i * 7 % 41 gives 40 different keys in scrambled order: 0, 7, 14,
  // 21, 28, 35, 1 and so on.
  for (int i = 0; i < 40; ++i) {
    m[i * 7 % 41] = i;
    expected.push_back(i * 7 % 41);
  }
  for (int k : {0, 14, 40, 7, 33}) {
    m.erase(k);
    std::erase(expected, k);
  }
  m[14] = 100;
  expected.push_back(14);
  EXPECT_EQ(Keys(m), expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(m.contains(expected[i]));
    // The distance from begin() must equal the key's place in the expected list, which fails if an
    // erase leaves stale positions behind.
    EXPECT_EQ(m.find(expected[i]) - m.begin(), static_cast<std::ptrdiff_t>(i));
  }
  EXPECT_FALSE(m.contains(0));
  while (m.size() > 3) m.erase(m.begin());
  // Erasing from the front shifts the remaining entries each time. Key 14, added last, must
  // survive with its value.
  EXPECT_EQ(Keys(m), (std::vector<int>(expected.end() - 3, expected.end())));
  EXPECT_EQ(m.at(14), 100);
}

TEST(OrderedMap, EqualityCopyAndEnumKeys) {
  engine::OrderedMap<Kind, int> a{{Kind::C, 1}, {Kind::A, 2}};
  engine::OrderedMap<Kind, int> b;
  b[Kind::A] = 2;
  b[Kind::C] = 1;
  EXPECT_NE(a, b);  // same entries, different order
  engine::OrderedMap<Kind, int> c = a;
  EXPECT_EQ(c, a);
  c[Kind::D] = 4;
  EXPECT_NE(c, a);
  engine::OrderedMap<Kind, int> moved = std::move(c);
  EXPECT_EQ(moved.size(), 3u);
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.find(Kind::A), moved.end());
}

}  // namespace
