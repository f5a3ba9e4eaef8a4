#pragma once
// The user-interface half of features, as plain data: toolbox entries and their grouping.
// The widgets that show them belong to the shell.
#include <string>
#include <vector>

namespace harv {

struct ToolboxEntry {
  std::string group;  // a group name, or "Design" (placed by tool id)
  std::string id;     // tool id
  std::string label;
  std::string icon;
  std::string after;  // insert after this tool id (optional)
};

struct ToolboxGroup {
  std::string name;
  std::vector<ToolboxEntry> entries;
};

// The toolbox groups in their fixed order ("Select", "Build", "Openings", "Rooms & interior",
// "Structure", "Document", "2D drafting", "Site", "MEP") with the entries of every UI feature
// placed and ordered by the grouping rules. Empty groups are kept.
std::vector<ToolboxGroup> groupToolbox(const std::vector<ToolboxEntry>& entries);

}  // namespace harv
