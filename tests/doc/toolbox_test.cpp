/*
 * Checks how a flat list of toolbox entries becomes ordered, named groups. One mixed input goes
 * through groupToolbox once, and a helper then reads the ids of a group by its name. The input is
 * deliberately out of order, so the expected order has to come from the grouping rules.
 */
#include "workspace/doc/toolbox.hpp"

#include <gtest/gtest.h>

using harv::ToolboxEntry;

namespace {
// A missing group gives a marker text instead of an empty list, so it cannot pass for a group
// without entries.
std::vector<std::string> ids(const std::vector<harv::ToolboxGroup>& groups, const std::string& name) {
  for (auto& g : groups)
    if (g.name == name) {
      std::vector<std::string> out;
      for (auto& e : g.entries) out.push_back(e.id);
      return out;
    }
  return {"(no group)"};
}
}  // namespace

TEST(Toolbox, GroupsAndOrdersEntriesByTheRules) {
  // The first field does not settle the group: "Design" entries spread over several, and beam
  // moves from "Document" to Structure. Gazebo names "stair" in its last field and lands right
  // behind it, ahead of kitchen.
  std::vector<ToolboxEntry> in = {
      {"Design", "stair", "Stair", "", ""},     {"Design", "door", "Door", "", ""},
      {"Design", "wall", "Wall", "", ""},       {"Design", "zone", "Room", "", ""},
      {"Document", "line2d", "Line", "", ""},   {"Site", "boundary", "Boundary", "", ""},
      {"Document", "beam", "Beam", "", ""},     {"Document", "dt", "胴つなぎ", "", ""},
      {"Structure", "column", "Column", "", ""}, {"Design", "kitchen", "Kitchen", "", ""},
      {"Design", "window", "Window", "", ""},   {"Design", "gazebo", "Gazebo", "", "stair"},
      {"Design", "wall", "Wall tool", "wall2", ""},  // same id: replaces label and icon
      {"Select", "arrow", "Arrow", "", ""},
  };
  auto groups = harv::groupToolbox(in);
  // MEP is returned although no entry here belongs to it, so groups without entries are kept.
  ASSERT_EQ(groups.size(), 9u);
  EXPECT_EQ(groups[0].name, "Select");
  EXPECT_EQ(groups[8].name, "MEP");
  EXPECT_EQ(ids(groups, "Build"), (std::vector<std::string>{"wall", "stair", "gazebo", "kitchen"}));
  EXPECT_EQ(groups[1].entries[0].label, "Wall tool");
  EXPECT_EQ(groups[1].entries[0].icon, "wall2");
  EXPECT_EQ(ids(groups, "Openings"), (std::vector<std::string>{"door", "window"}));
  EXPECT_EQ(ids(groups, "Rooms & interior"), (std::vector<std::string>{"zone"}));
  EXPECT_EQ(ids(groups, "Structure"), (std::vector<std::string>{"column", "beam", "dt"}));
  EXPECT_EQ(ids(groups, "2D drafting"), (std::vector<std::string>{"line2d"}));
  EXPECT_EQ(ids(groups, "Site"), (std::vector<std::string>{"boundary"}));
  EXPECT_EQ(ids(groups, "Select"), (std::vector<std::string>{"arrow"}));
}
