/*
 * Checks that generated ids differ even when drawn in a tight loop, and that their text has the
 * expected prefix and base 36 digits.
 */
#include "workspace/doc/ids.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

TEST(Ids, ManyIdsInTheSameMillisecondAllDiffer) {
  harv::IdGenerator gen;
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) EXPECT_TRUE(seen.insert(gen("w")).second);
  const std::string id = gen("sl");
  EXPECT_TRUE(std::regex_match(id, std::regex("sl-[0-9a-z]{10,}"))) << id;
}

TEST(Ids, TrialGeneratorAndProjectIds) {
  EXPECT_EQ(harv::tryIds()("w"), "w-try");
  EXPECT_TRUE(std::regex_match(harv::newProjectId(), std::regex("p-[0-9a-z]{8}")));
  EXPECT_NE(harv::newProjectId(), harv::newProjectId());
  EXPECT_EQ(harv::toBase36(0), "0");
  // 36 * 36 + 35 is 1 * 1296 + 0 * 36 + 35, and digit 35 is z.
  EXPECT_EQ(harv::toBase36(36 * 36 + 35), "10z");
  auto fn = harv::workspaceIds().fn();
  EXPECT_NE(fn("o"), fn("o"));
}
