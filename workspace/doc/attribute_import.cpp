/*
 * Merges attribute lists of a source project into the open one. An Importer copies the lists of
 * both projects by name, works through the copies in kLists order and notes renamed ids for later
 * lists to follow; importAttributes then writes to the draft only the lists that came out
 * different. importCategories and importConflicts match by id in the same way but change nothing,
 * so they can be called before an import. Resolutions are looked up by the text that conflictKey
 * builds.
 */
#include "workspace/doc/attribute_import.hpp"

#include <functional>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"

namespace harv {
namespace {

struct ListSpec {
  const char* list;      // the list's name in conflicts and resolutions
  const char* category;  // the category that brings it
  const char* key;       // the top-level key of the project
  const char* sub;       // the list inside that record, or nullptr
};

// The order of the import: a list's references point only to lists before it, so renames are
// known before they are needed.
constexpr ListSpec kLists[] = {
    {"fills", "fills", "fills", nullptr},
    {"penSets", "penSets", "penSets", nullptr},
    {"layers", "layers", "layers", nullptr},
    {"materials", "materials", "materials", nullptr},
    {"buildUps", "buildUps", "buildUps", nullptr},
    {"foundationProfiles", "foundationProfiles", "foundationProfiles", nullptr},
    {"layerCombos", "layers", "layerCombos", nullptr},
    {"products", "catalog", "catalog", "products"},
    {"finishes", "catalog", "catalog", "finishes"},
};

struct CategorySpec {
  const char* key;
  const char* label;
  bool ticked;
};
constexpr CategorySpec kCategories[] = {
    {"materials", "Materials", true},
    {"buildUps", "Build-ups (walls, slabs, roofs, ceilings)", true},
    {"fills", "Fills (hatches)", true},
    {"penSets", "Pen sets", false},
    {"layers", "Layers + layer combinations", false},
    {"catalog", "Catalog items (products, finishes)", false},
    {"foundationProfiles", "Foundation profiles", false},
    {"frame", "Timber frame settings", false},
};

std::string idOf(const Json& item) {
  return item.is_object() && item.contains("id") && item["id"].is_string()
             ? item["id"].get<std::string>()
             : "";
}

std::string nameOf(const Json& item) {
  return item.is_object() && item.contains("name") && item["name"].is_string()
             ? item["name"].get<std::string>()
             : "";
}

// Returns a copy, so changes to it do not reach the project. A value of another type counts as an
// empty list, which lets callers iterate without checks.
Json listOf(const Project& p, const ListSpec& spec) {
  const Json& v = p.get(spec.key);
  if (spec.sub)
    return v.is_object() && v.contains(spec.sub) && v[spec.sub].is_array() ? v[spec.sub]
                                                                           : Json::array();
  return v.is_array() ? v : Json::array();
}

Json* findIn(Json& list, const std::string& id) {
  for (Json& item : list)
    if (idOf(item) == id) return &item;
  return nullptr;
}

const Json* findIn(const Json& list, const std::string& id) {
  for (const Json& item : list)
    if (idOf(item) == id) return &item;
  return nullptr;
}

const Json* frameOf(const Project& p) {
  const Json& f = p.get("frame");
  return f.is_object() ? &f : nullptr;
}

// Calls `f` with every reference of an item: the list it points into and the id text.
void forEachRef(std::string_view list, Json& item,
                const std::function<void(const char* target, Json& ref)>& f) {
  auto visit = [&](Json& holder, const char* key, const char* target) {
    if (holder.is_object() && holder.contains(key) && holder[key].is_string())
      f(target, holder[key]);
  };
  // Renaming and dependency copying both learn of references through this function alone, so a new
  // kind of reference has to be added here to be followed. Lists without a branch, such as fills
  // and layers, end the recursion in bringDependencies.
  if (!item.is_object()) return;
  if (list == "buildUps" && item.contains("layers") && item["layers"].is_array()) {
    for (Json& layer : item["layers"]) {
      visit(layer, "material", "materials");
      if (layer.is_object() && layer.contains("frame"))
        visit(layer["frame"], "material", "materials");
    }
  } else if (list == "materials") {
    visit(item, "fill", "fills");
  } else if (list == "foundationProfiles") {
    visit(item, "material", "materials");
    if (item.contains("insulation")) visit(item["insulation"], "material", "materials");
  } else if (list == "layerCombos") {
    if (item.contains("visible") && item["visible"].is_array())
      for (Json& layer : item["visible"])
        if (layer.is_string()) f("layers", layer);
    visit(item, "penSet", "penSets");
  } else if (list == kFrameList && item.contains("dodai")) {
    visit(item["dodai"], "material", "materials");
  }
}

// Holds the working state of one import. It keeps references to the source and the resolutions, so
// both must outlive it, while the project's lists are copied.
class Importer {
 public:
  Importer(const Project& mine, const Project& source, const Resolutions& resolutions)
      : source_(source), resolutions_(resolutions) {
    // All lists are loaded, ticked or not, because a dependency may land in an unticked one:
    // importing only build-ups can still add materials and fills.
    for (const ListSpec& s : kLists) {
      work_[s.list] = listOf(mine, s);
      theirs_[s.list] = listOf(source, s);
    }
  }

  // Goes through the source list once and settles each item against the working copy. Calls must
  // follow kLists order, so that renames_ already has the new ids of the items referred to here.
  void importList(const ListSpec& spec) {
    Json& list = work_[spec.list];
    for (const Json& theirs : theirs_[spec.list]) {
      const std::string id = idOf(theirs);
      if (id.empty()) continue;
      Json* mine = findIn(list, id);
      if (!mine) {
        list.push_back(incoming(spec.list, theirs));
        ++counts.added;
        bringDependencies(spec.list, list.back());
        continue;
      }
      // Compares before any renaming, so an identical item stays unchanged and goes on pointing at
      // the project's own records, even if a referenced one was also imported as a copy.
      if (*mine == theirs) continue;
      switch (resolutionOf(spec.list, id)) {
        case Resolution::Mine:
          ++counts.kept;
          break;
        case Resolution::Theirs:
          *mine = incoming(spec.list, theirs);
          ++counts.replaced;
          bringDependencies(spec.list, *mine);
          break;
        case Resolution::Both: {
          Json copy = incoming(spec.list, theirs);
          // Numbering starts at 2 and skips ids already taken: for m1 in a list that has m1-2, the
          // copy gets the id m1-3 and a name ending in (3).
          int n = 2;
          while (findIn(list, id + "-" + std::to_string(n))) ++n;
          const std::string newId = id + "-" + std::to_string(n);
          copy["id"] = newId;
          copy["name"] = nameOf(theirs) + " (" + std::to_string(n) + ")";
          // Later lists rely on this entry: with fill f1 renamed to f1-2, an incoming material
          // that names f1 is made to name f1-2.
          renames_[spec.list][id] = newId;
          list.push_back(std::move(copy));
          ++counts.renamed;
          bringDependencies(spec.list, list.back());
          break;
        }
      }
    }
  }

  // The timber frame settings; nullopt when they stay as they are.
  std::optional<Json> importFrame(const Json* mine) {
    const Json* theirs = frameOf(source_);
    if (!theirs) return std::nullopt;
    std::optional<Json> result;
    if (!mine) {
      result = incoming(kFrameList, *theirs);
      ++counts.added;
    } else if (*mine != *theirs) {
      // The settings are a single record with no room for a copy, so Both acts like Theirs here
      // and replaces them.
      if (resolutionOf(kFrameList, kFrameList) == Resolution::Mine) {
        ++counts.kept;
      } else {
        result = incoming(kFrameList, *theirs);
        ++counts.replaced;
      }
    }
    // Whichever settings end up in force have their materials looked up. If mine is null, result
    // was filled above, so the null pointer is not dereferenced.
    Json frame = result ? *result : *mine;
    bringDependencies(kFrameList, frame);
    return result;
  }

  const Json& list(const char* name) { return work_[name]; }
  ImportCounts counts;

 private:
  Resolution resolutionOf(std::string_view list, std::string_view id) const {
    const auto it = resolutions_.find(conflictKey(list, id));
    return it == resolutions_.end() ? Resolution::Mine : it->second;
  }

  // The source item with its references following the renamed ids.
  Json incoming(std::string_view list, const Json& theirs) {
    Json item = theirs;
    forEachRef(list, item, [this](const char* target, Json& ref) {
      const auto& renamed = renames_[target];
      if (auto it = renamed.find(ref.get<std::string>()); it != renamed.end()) ref = it->second;
    });
    return item;
  }

  // What the item refers to that the project lacks comes from the source, with what that needs.
  void bringDependencies(std::string_view list, Json item) {
    // References are gathered first and resolved afterwards. The item comes by value, so it stays
    // valid while the lists in work_ grow.
    std::vector<std::pair<std::string, std::string>> wanted;
    forEachRef(list, item, [&](const char* target, Json& ref) {
      wanted.emplace_back(target, ref.get<std::string>());
    });
    for (const auto& [target, id] : wanted) {
      Json& into = work_[target];
      // An id present in the project is enough, whatever its content; the project's record is used
      // and no conflict arises.
      if (findIn(into, id)) continue;
      const Json* found = findIn(theirs_[target], id);
      if (!found) continue;
      into.push_back(incoming(target, *found));
      ++counts.deps;
      // Follows the chain: a build-up brings its material, and that material brings its fill. It
      // ends because references lead only to earlier lists.
      bringDependencies(target, into.back());
    }
  }

  const Project& source_;
  const Resolutions& resolutions_;
  std::map<std::string, Json, std::less<>> work_, theirs_;  // the lists by name
  std::map<std::string, std::map<std::string, std::string>, std::less<>> renames_;
};

}  // namespace

// List names contain no slash, so the first one separates the parts, as in materials/m1; the frame
// settings give frame/frame.
std::string conflictKey(std::string_view list, std::string_view id) {
  return std::string(list) + "/" + std::string(id);
}

std::vector<ImportCategory> importCategories(const Project& mine, const Project& theirs) {
  std::vector<ImportCategory> out;
  for (const CategorySpec& c : kCategories) {
    ImportCategory cat{c.key, tr(c.label), 0, 0, c.ticked};
    if (std::string_view(c.key) == kFrameList) {
      cat.total = frameOf(theirs) ? 1 : 0;
      cat.fresh = frameOf(theirs) && !frameOf(mine) ? 1 : 0;
    }
    // One category can cover several lists: 3 layers and 2 layer combinations give the layers
    // category a total of 5.
    for (const ListSpec& s : kLists) {
      if (std::string_view(s.category) != c.key) continue;
      const Json have = listOf(mine, s);
      for (const Json& item : listOf(theirs, s)) {
        if (idOf(item).empty()) continue;
        ++cat.total;
        if (!findIn(have, idOf(item))) ++cat.fresh;
      }
    }
    out.push_back(std::move(cat));
  }
  return out;
}

std::vector<ImportConflict> importConflicts(const Project& mine, const Project& theirs,
                                            const std::set<std::string>& categories) {
  std::vector<ImportConflict> out;
  for (const ListSpec& s : kLists) {
    if (!categories.count(s.category)) continue;
    const Json have = listOf(mine, s);
    for (const Json& item : listOf(theirs, s)) {
      const Json* existing = idOf(item).empty() ? nullptr : findIn(have, idOf(item));
      if (existing && *existing != item)
        out.push_back({s.list, idOf(item), nameOf(*existing), nameOf(item)});
    }
  }
  if (categories.count(kFrameList) && frameOf(mine) && frameOf(theirs) &&
      *frameOf(mine) != *frameOf(theirs)) {
    const std::string label = tr("Timber frame settings");
    out.push_back({kFrameList, kFrameList, label, label});
  }
  return out;
}

std::string importMessage(const ImportCounts& c) {
  const char* text =
      c.deps ? "Imported: {added} new, {replaced} replaced, {renamed} kept both, {kept} kept mine, "
               "{deps} needed materials/fills added."
             : "Imported: {added} new, {replaced} replaced, {renamed} kept both, {kept} kept mine.";
  return fill(tr(text), {{"added", std::to_string(c.added)},
                         {"replaced", std::to_string(c.replaced)},
                         {"renamed", std::to_string(c.renamed)},
                         {"kept", std::to_string(c.kept)},
                         {"deps", std::to_string(c.deps)}});
}

ImportCounts importAttributes(Draft& draft, const Project& source,
                              const std::set<std::string>& categories,
                              const Resolutions& resolutions) {
  Importer importer(draft.project(), source, resolutions);
  for (const ListSpec& s : kLists)
    if (categories.count(s.category)) importer.importList(s);
  std::optional<Json> frame;
  // Comes after the lists, so that renamed materials are known to the frame settings. The pointer
  // from frameOf leads into the draft's project, so it is used before the first set or edit.
  if (categories.count(kFrameList)) frame = importer.importFrame(frameOf(draft.project()));

  // All lists are compared, not just the ticked ones, since dependencies may have changed others.
  for (const ListSpec& s : kLists) {
    if (importer.list(s.list) == listOf(draft.project(), s)) continue;
    if (!s.sub) {
      draft.set(s.key, importer.list(s.list));
      continue;
    }
    // Only the sub-list is replaced, so products and finishes, which share the catalog record, do
    // not overwrite each other and its other keys remain.
    draft.edit(s.key, [&](Json& record) {
      if (!record.is_object()) record = Json::object();
      record[s.sub] = importer.list(s.list);
    });
  }
  if (frame) draft.set("frame", *frame);
  return importer.counts;
}

std::string importAttributesInto(Store& store, const Project& source, const std::string& sourceName,
                                 const std::set<std::string>& categories,
                                 const Resolutions& resolutions) {
  // Declared outside the lambda so that the counts are still there for the message after the step.
  ImportCounts counts;
  store.apply(fill(tr("Import attributes from {name}"), {{"name", sourceName}}), [&](Draft& draft) {
    counts = importAttributes(draft, source, categories, resolutions);
  });
  return importMessage(counts);
}

}  // namespace harv
