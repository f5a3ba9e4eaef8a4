#pragma once
// Importing attributes (materials, build-ups, fills, pen sets, layers, catalogue items,
// foundation profiles, timber frame settings) from another project into the open one.
//
// Items are matched by id. An identical item is skipped, a new one added; an item with the
// same id and other content is a conflict, resolved "mine" (keep), "theirs" (replace) or
// "both" (add a copy under "{id}-2", "{name} (2)"). References inside added or replaced items
// follow the renamed ids, and what they refer to that the project lacks comes along.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

class Store;

enum class Resolution { Mine, Theirs, Both };

// The categories the user ticks, by key: "materials", "buildUps", "fills", "penSets",
// "layers" (with layer combinations), "catalog" (products and finishes), "foundationProfiles",
// "frame" (timber frame settings).
struct ImportCategory {
  std::string key;
  std::string label;    // in the interface language
  int fresh = 0;        // items the project lacks
  int total = 0;        // items of the source project
  bool ticked = false;  // ticked by default: materials, build-ups, fills
};
std::vector<ImportCategory> importCategories(const Project& mine, const Project& theirs);

// The timber frame settings conflict under this list name, with the id "frame".
inline constexpr const char* kFrameList = "frame";

struct ImportConflict {
  std::string list;  // "materials", "buildUps", …, "products", "finishes", "frame"
  std::string id;
  std::string mineName, theirName;
};
std::vector<ImportConflict> importConflicts(const Project& mine, const Project& theirs,
                                            const std::set<std::string>& categories);

// The resolution of a conflict, by `conflictKey(list, id)`; missing ones keep mine.
using Resolutions = std::map<std::string, Resolution>;
std::string conflictKey(std::string_view list, std::string_view id);

struct ImportCounts {
  int added = 0, replaced = 0, renamed = 0, kept = 0, deps = 0;
};
// "Imported: {added} new, {replaced} replaced, {renamed} kept both, {kept} kept mine." with
// ", {deps} needed materials/fills added" before the full stop when there were dependencies.
std::string importMessage(const ImportCounts& counts);

// Runs the import on a draft of the open project.
ImportCounts importAttributes(Draft& draft, const Project& source,
                              const std::set<std::string>& categories,
                              const Resolutions& resolutions);
// The same as one undo step "Import attributes from {name}"; returns the message.
std::string importAttributesInto(Store& store, const Project& source, const std::string& sourceName,
                                 const std::set<std::string>& categories,
                                 const Resolutions& resolutions);

}  // namespace harv
