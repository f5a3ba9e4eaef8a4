/*
 * Checks a persistent map with string keys: set and erase return a new trie, which the tests
 * assign back, while copies taken earlier must go on reading as before. One test runs the trie
 * beside a std::map, the other fills it and then empties it.
 */
#include "workspace/doc/hash_trie.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

using harv::HashTrie;

// Random adds, replaces and removes against std::map; every old version must stay as it was.
TEST(HashTrie, MatchesAnOrderedMapAndKeepsOldVersions) {
  std::mt19937 rng(7);
  HashTrie<int> trie;
  std::map<std::string, int> oracle;
  std::vector<std::pair<HashTrie<int>, std::map<std::string, int>>> history;
  for (int step = 0; step < 5000; ++step) {
    // There are 700 possible keys for 5000 steps, so sets often hit a key that is already there,
    // and erases meet both present and absent keys.
    const std::string key = "k" + std::to_string(rng() % 700);
    if (rng() % 3 == 0) {
      trie = trie.erase(key);
      oracle.erase(key);
    } else {
      trie = trie.set(key, step);
      oracle[key] = step;
    }
    if (step % 500 == 0) history.emplace_back(trie, oracle);
  }
  auto same = [](const HashTrie<int>& t, const std::map<std::string, int>& m) {
    ASSERT_EQ(t.size(), m.size());
    for (auto& [k, v] : m) {
      ASSERT_NE(t.find(k), nullptr) << k;
      EXPECT_EQ(*t.find(k), v);
    }
    // Counting the visits catches a key visited twice, which the lookups above would miss.
    std::size_t visited = 0;
    t.forEach([&](const std::string& k, int v) {
      ++visited;
      EXPECT_EQ(m.at(k), v);
    });
    EXPECT_EQ(visited, m.size());
  };
  same(trie, oracle);
  for (auto& [t, m] : history) same(t, m);
  EXPECT_EQ(trie.find("absent"), nullptr);
}

TEST(HashTrie, RemovingEverythingLeavesAnEmptyMap) {
  HashTrie<int> t;
  for (int i = 0; i < 300; ++i) t = t.set(std::to_string(i), i);
  for (int i = 0; i < 300; ++i) t = t.erase(std::to_string(i));
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.find("1"), nullptr);
  EXPECT_EQ(t.erase("1").size(), 0u);
}
