/*
 * Sorts a flat list of tools into fixed groups in two passes. The first picks a group for each
 * entry, merges repeated ids and honours `after` among the tools already placed. The second
 * rearranges the groups that have a fixed order, with unlisted tools following the listed ones.
 * One order table serves both passes: it also decides where "Design" tools go.
 */
#include "workspace/doc/toolbox.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "workspace/doc/text.hpp"

namespace harv {
namespace {

// groupOf may return only names from this list, because groupToolbox looks the group up and uses
// the result without a check. The keys of the order table must match these names too.
const std::vector<std::string> kGroups = {"Select",    "Build",       "Openings", "Rooms & interior", "Structure",
                                          "Document", "2D drafting", "Site",     "MEP"};

// Fixed order within a group; "belt" stands for any belt-beam tool.
const std::map<std::string, std::vector<std::string>> kOrder = {
    {"Build", {"wall", "slab", "slabhole", "roof", "stair", "railing", "porch"}},
    {"Openings", {"door", "window", "roomsep"}},
    {"Rooms & interior", {"zone", "roomsplit", "object", "casework", "hatch-floor", "hatch-ceiling"}},
    {"Structure",
     {"column", "beam", "belt", "bracing", "structure-panel", "hframe-panel", "hardware", "hardware-panel",
      "foundation", "fd-passage"}},
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

bool isBeltBeam(const ToolboxEntry& e) {
  const std::string id = lowerAscii(e.id), label = lowerAscii(e.label);
  for (const char* w : {"belt", "dotsunagi"})
    if (id.find(w) != std::string::npos || label.find(w) != std::string::npos) return true;
  // The Japanese word is searched in the original text, since lower-casing touches only ASCII
  // letters.
  return e.label.find("胴つなぎ") != std::string::npos || e.id.find("胴つなぎ") != std::string::npos;
}

// The tool id outranks the entry's own group: "column" lands in "Structure" whatever group it
// names. A "Design" entry goes by the order table, so "door" gives "Openings" and an unlisted id
// gives "Build". Any other unknown group ends up in "Document".
std::string groupOf(const ToolboxEntry& e) {
  static const std::vector<std::string> drafting = {"line2d", "poly2d", "arc2d", "circle2d", "fill2d"};
  static const std::vector<std::string> structure = {"column", "beam", "bracing", "foundation", "fd-passage",
                                                     "hardware"};
  if (contains(drafting, e.id)) return "2D drafting";
  if (contains(structure, e.id) || isBeltBeam(e)) return "Structure";
  if (e.group == "Design") {
    for (const char* g : {"Build", "Openings", "Rooms & interior"})
      if (contains(kOrder.at(g), e.id)) return g;
    return "Build";
  }
  return contains(kGroups, e.group) ? e.group : "Document";
}

// Gives all belt beams one shared slot, so ids the table does not list still find their place in
// "Structure".
std::string orderKey(const ToolboxEntry& e) { return isBeltBeam(e) ? "belt" : e.id; }

}  // namespace

std::vector<ToolboxGroup> groupToolbox(const std::vector<ToolboxEntry>& entries) {
  std::vector<ToolboxGroup> groups;
  for (const std::string& g : kGroups) groups.push_back({g, {}});
  // The returned reference stays good because no group is added after the loop above.
  auto groupNamed = [&](const std::string& name) -> ToolboxGroup& {
    return *std::find_if(groups.begin(), groups.end(), [&](const ToolboxGroup& g) { return g.name == name; });
  };

  for (ToolboxEntry e : entries) {
    // An entry with an existing id replaces its label and icon.
    bool replaced = false;
    // All groups are searched, since the repeated entry may name another group. The first entry's
    // group, position and `after` stay.
    for (ToolboxGroup& g : groups)
      for (ToolboxEntry& have : g.entries)
        if (have.id == e.id) {
          have.label = e.label;
          have.icon = e.icon;
          replaced = true;
        }
    if (replaced) continue;
    const std::string name = groupOf(e);
    e.group = name;
    auto& list = groupNamed(name).entries;
    auto anchor = e.after.empty() ? list.end()
                                  : std::find_if(list.begin(), list.end(),
                                                 [&](const ToolboxEntry& x) { return x.id == e.after; });
    // Inserting directly behind the anchor puts the later arrival first: b and then c, both after
    // a, give a, c, b. An anchor in another group, or one not yet placed, is not found and the
    // tool goes last.
    if (anchor != list.end())
      list.insert(anchor + 1, std::move(e));
    else
      list.push_back(std::move(e));
  }

  for (ToolboxGroup& g : groups) {
    auto order = kOrder.find(g.name);
    if (order == kOrder.end()) continue;
    const auto& fixed = order->second;
    std::vector<ToolboxEntry> listed, rest;
    for (auto& e : g.entries) (contains(fixed, orderKey(e)) ? listed : rest).push_back(e);
    // Being stable, the sort keeps several belt beams, which share one slot, in their earlier
    // order. Foundation, belt beam, column becomes column, belt beam, foundation.
    std::stable_sort(listed.begin(), listed.end(), [&](const ToolboxEntry& a, const ToolboxEntry& b) {
      return std::find(fixed.begin(), fixed.end(), orderKey(a)) < std::find(fixed.begin(), fixed.end(), orderKey(b));
    });
    // Unlisted tools follow in arrival order, except that one placed `after` a tool stays behind it.
    std::vector<ToolboxEntry> out = listed;
    // Inserting behind the anchor again turns the first pass's reversal round: unlisted b and c,
    // both after a listed a, end as a, b, c.
    for (auto& e : rest) {
      auto anchor = e.after.empty() ? out.end()
                                    : std::find_if(out.begin(), out.end(),
                                                   [&](const ToolboxEntry& x) { return x.id == e.after; });
      if (anchor != out.end())
        out.insert(anchor + 1, e);
      else
        out.push_back(e);
    }
    g.entries = std::move(out);
  }
  return groups;
}

}  // namespace harv
