/*
 * Upgrades a project by running a fixed sequence of steps on one draft and returning the draft's
 * project. Most steps run under a guard that restores the draft if they throw, so one failing step
 * does not lose the work of the others. Each step tests for what is missing or in an old form
 * before it writes, which is what makes a second pass harmless. Steps supplied from elsewhere sit
 * in a process-wide table of named slots, which has to be filled before the pass that should use
 * them.
 */
#include "workspace/doc/normalise.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/derived.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// The transparent comparator lets a string_view be looked up without building a string.
std::map<std::string, NormaliseStep, std::less<>>& filledSlots() {
  static std::map<std::string, NormaliseStep, std::less<>> m;
  return m;
}

// A slot filled with an empty function counts as unfilled. The pointer leads into the table, so it
// must not be used after the slot is cleared.
const NormaliseStep* slot(std::string_view name) {
  auto it = filledSlots().find(name);
  return it != filledSlots().end() && it->second ? &it->second : nullptr;
}

// Runs a step; one that throws is skipped (its changes dropped) and the pass goes on.
void guarded(Draft& d, std::string_view name, const std::function<void(Draft&)>& step) {
  // The whole draft is kept, because a step may have changed several lists and elements before it
  // throws.
  const Draft before = d;
  try {
    step(d);
  } catch (const std::exception& e) {
    // The draft is restored before the rethrow too, so a caller that catches the error finds it as
    // it was before the step. Exceptions not derived from std::exception pass through without a
    // restore.
    d = before;
    if (hookErrorsRethrown()) throw;
    logLine("normalisation step " + std::string(name) + " failed; skipped (" + e.what() + ")");
  }
}


bool positive(const Json& record, const char* key) {
  if (!record.is_object()) return false;
  auto it = record.find(key);
  return it != record.end() && it->is_number() && it->get<double>() > 0;
}

// Gives the first item with the id, or null when there is none or `list` is not an array. The
// pointer is into the list, so adding or removing items may invalidate it.
Json* findIn(Json& list, std::string_view id) {
  if (!list.is_array()) return nullptr;
  for (Json& item : list)
    if (const std::string* i = textOf(item, "id"); i && *i == id) return &item;
  return nullptr;
}

const Json* findIn(const Json& list, std::string_view id) {
  // The cast is only there to share the search; the other overload reads the list without changing
  // it.
  return findIn(const_cast<Json&>(list), id);
}

// Step 2: built-in fills, materials and build-ups the project lacks, material categories and
// Japanese names, renames of built-in names.
void catalogueAdditions(Draft& d) {
  const std::pair<const char*, Json> lists[] = {{"fills", defaultFills()},
                                                {"materials", defaultMaterials()},
                                                {"buildUps", defaultBuildUps()}};
  for (const auto& [key, builtIn] : lists) {
    d.edit(key, [&](Json& list) {
      if (!list.is_array()) list = Json::array();
      // Ids are gathered before anything is added. A built-in entry whose id is already present is
      // left out, so the project's own version of it stays untouched.
      std::set<std::string> have;
      for (const Json& item : list)
        if (const std::string* id = textOf(item, "id")) have.insert(*id);
      for (const Json& item : builtIn)
        if (!have.count(item["id"].get<std::string>())) list.push_back(item);
    });
  }
  const Json builtInMaterials = defaultMaterials();
  d.edit("materials", [&](Json& list) {
    for (Json& m : list) {
      if (!m.is_object()) continue;
      // Runs after the additions above, so entries just added are covered as well. A category that
      // is already there is kept, whatever it says.
      if (!m.contains("category")) {
        const std::string* fill = textOf(m, "fill");
        m["category"] = fill && *fill == "f-insulation" ? "insulation" : "other";
      }
      const std::string* id = textOf(m, "id");
      const Json* b = id ? findIn(builtInMaterials, *id) : nullptr;
      if (b && !m.contains("nameJa") && b->contains("nameJa")) m["nameJa"] = (*b)["nameJa"];
    }
  });
  const std::pair<const char*, Json> named[] = {{"materials", builtInMaterials},
                                                {"buildUps", defaultBuildUps()}};
  for (const CatalogueRename& r : catalogueRenames()) {
    for (const auto& [key, builtIn] : named) {
      if (r.list != key) continue;
      const Json* b = findIn(builtIn, r.id);
      if (!b) continue;
      d.edit(key, [&](Json& list) {
        Json* item = findIn(list, r.id);
        const std::string* name = item ? textOf(*item, "name") : nullptr;
        // Only a name listed as an older built-in one is replaced, so a name the user chose
        // survives. An entry with an empty `olderNames` therefore changes nothing.
        if (name &&
            std::find(r.olderNames.begin(), r.olderNames.end(), *name) != r.olderNames.end())
          (*item)["name"] = (*b)["name"];
      });
    }
  }
}

// Step 3: build-ups with the old `framingPct` and no framed layer get a frame on their
// reference layer (45 at 455, the rest of the old percentage as extra).
void framingUpgrade(Draft& d) {
  d.edit("buildUps", [](Json& list) {
    for (Json& bu : list) {
      if (!bu.is_object() || !bu.contains("framingPct") || !bu["framingPct"].is_number()) continue;
      Json& layers = bu["layers"];
      if (!layers.is_array()) continue;
      const bool framed = std::any_of(layers.begin(), layers.end(), [](const Json& l) {
        return l.is_object() && l.contains("frame");
      });
      if (framed) continue;
      // The list size stands for "no reference layer"; a missing, non-integer, negative or too
      // large `refLayer` leaves it so, and the build-up is then skipped with its old fields
      // intact.
      std::size_t ref = layers.size();
      if (bu.contains("refLayer") && bu["refLayer"].is_number_integer()) {
        const auto r = bu["refLayer"].get<std::int64_t>();
        if (r >= 0 && static_cast<std::size_t>(r) < layers.size())
          ref = static_cast<std::size_t>(r);
      }
      if (ref == layers.size() || !layers[ref].is_object()) continue;
      const double pct = bu["framingPct"].get<double>();
      Json frame = Json::object();
      frame["material"] = "m-timber";
      frame["width"] = 45;
      frame["spacing"] = 455;
      // A 45 wide frame at 455 already makes up about 9.89 percent. An old value of 15 leaves
      // about 5.11 as extra, and an old value of 8 gives 0 rather than a negative share.
      frame["extraPct"] = std::max(0.0, pct - 45.0 / 455.0 * 100.0);
      layers[ref]["frame"] = std::move(frame);
      // The old fields go only once the frame is in place; without `framingPct` the next pass
      // skips this build-up.
      bu.erase("framingPct");
      bu.erase("framingLambda");
    }
  });
}

// Doors' and windows' inner frame colour copied from the outer one.
void frameColours(Draft& d) {
  for (const std::string& id : d.project().elementIds()) {
    const Json* el = d.element(id);
    const std::string* kind = el ? textOf(*el, "kind") : nullptr;
    if (!kind || (*kind != "door" && *kind != "window")) continue;
    // An inner colour that already exists is never overwritten.
    if (!el->contains("frameColour") || el->contains("frameColourIn")) continue;
    d.editElement(id, [](Json& e) { e["frameColourIn"] = e["frameColour"]; });
  }
}

// Step 4: each one-time upgrade runs once and leaves its flag in `levels`.
void oneTimeUpgrades(Draft& d) {
  const char* const flags[] = {"chFinishMigrated",     "ceilingModeMigrated", "voidCeilMigrated",
                               "frameColoursMigrated", "tftMigrated",         "slideFitMigrated",
                               "libraryCostsMigrated", "heaterFuncMigrated"};
  for (const char* flag : flags) {
    const Json& levels = d.get("levels");
    // Only the boolean true counts as done; a flag holding false or a number lets the upgrade run.
    if (levels.is_object() && levels.contains(flag) && levels[flag] == true) continue;
    std::function<void(Draft&)> step;
    if (std::string_view(flag) == "frameColoursMigrated")
      step = frameColours;
    else if (const NormaliseStep* s = slot(flag))
      step = *s;
    else
      continue;  // not known yet: stays pending
    guarded(d, flag, step);
    // The flag is written outside the guarded step, and `levels` is made an object first if it was
    // missing or of another type.
    d.edit("levels", [&](Json& l) {
      if (!l.is_object()) l = Json::object();
      l[flag] = true;
    });
  }
}

// Step 5: "bu-fl03" in its old form (third layer framed 90 thick with 90 wide frames).
void floorBuildUpUpgrade(Draft& d) {
  const Json builtIn = defaultBuildUps();
  // Points into the local `builtIn`, which therefore has to live until the edit below is done.
  const Json* current = findIn(builtIn, "bu-fl03");
  if (!current) return;
  d.edit("buildUps", [&](Json& list) {
    Json* bu = findIn(list, "bu-fl03");
    if (!bu || !(*bu)["layers"].is_array() || (*bu)["layers"].size() < 3) return;
    const Json& third = (*bu)["layers"][2];
    // Missing values read as null, which differs from 90, so anything but the exact old form is
    // left alone. Comparison is by number, so 90.0 matches as well.
    if (!third.is_object() || third.value("thickness", Json()) != 90 || !third.contains("frame") ||
        !third["frame"].is_object() || third["frame"].value("width", Json()) != 90)
      return;
    (*bu)["layers"] = (*current)["layers"];
    (*bu)["name"] = (*current)["name"];
  });
}

// Step 6: site texts and the timber frame settings.
void siteAndFrameDefaults(Draft& d) {
  d.edit("site", [](Json& site) {
    if (!site.is_object()) return;
    if (!site.contains("client")) site["client"] = "";
    if (!site.contains("address")) site["address"] = "";
  });
  d.edit("frame", [](Json& frame) {
    if (!frame.is_object()) frame = Json::object();
    if (!frame.contains("on")) frame["on"] = true;
    Json& sill = frame["dodai"];
    if (!sill.is_object()) sill = Json::object();
    // Width and height are replaced as a pair: if only one of them is a positive number, both
    // become 105.
    if (!positive(sill, "w") || !positive(sill, "h")) {
      sill["w"] = 105;
      sill["h"] = 105;
    }
    if (!textOf(sill, "material")) sill["material"] = "m-timber";
  });
}

// Takes over what a Project → Project hook changed.
void adopt(Draft& d, const Project& result) {
  for (const std::string& key : result.keys()) {
    if (key == "elements") continue;
    if (result.shared(key) != d.shared(key)) d.set(key, result.shared(key));
  }
  for (const std::string& key : d.project().keys())
    if (key != "elements" && !result.has(key)) d.erase(key);
  for (const std::string& id : result.elementIds())
    if (result.elementShared(id) != d.elementShared(id)) d.putElement(result.elementShared(id));
  for (const std::string& id : d.project().elementIds())
    if (!result.hasElement(id)) d.removeElement(id);
}

// Step 8: every pen set gets the built-in pens it lacks (a built-in set its own, any other
// set the palette in its colours).
void penAdditions(Draft& d) {
  d.edit("penSets", [](Json& sets) {
    if (!sets.is_array()) return;
    for (Json& set : sets) {
      if (!set.is_object()) continue;
      const std::string* id = textOf(set, "id");
      Json builtIn;
      if (id && (*id == "ps-colour" || *id == "ps-bw" || *id == "ps-mep" || *id == "ps-mep-bw"))
        builtIn = builtInPens(*id);
      else
        builtIn = palettePens(isBlackAndWhite(set));
      Json& pens = set["pens"];
      if (!pens.is_object()) pens = Json::object();
      // Pens are matched by key, and an existing pen keeps all its settings; only absent keys are
      // filled in.
      for (auto it = builtIn.begin(); it != builtIn.end(); ++it)
        if (!pens.contains(it.key())) pens[it.key()] = it.value();
    }
  });
}

// Step 10: the permit combination of older projects showed services instead of fixtures.
void permitComboFix(Draft& d) {
  const Json& layers = d.get("layers");
  d.edit("layerCombos", [&](Json& combos) {
    Json* c = findIn(combos, "lc-permit");
    if (!c || !(*c)["visible"].is_array()) return;
    Json& visible = (*c)["visible"];
    auto shows = [&](const char* id) {
      return std::find(visible.begin(), visible.end(), Json(id)) != visible.end();
    };
    // Acts only while "l-vent" is shown and "l-fixt" is not. The rewrite takes "l-vent" out, so a
    // second pass stops here.
    if (!shows("l-vent") || shows("l-fixt")) return;
    Json next = Json::array();
    for (const Json& l : visible)
      if (!(l == "l-vent" || l == "l-hvac" || l == "l-struct" || l == "l-roof" || l == "l-furn"))
        next.push_back(l);
    // A layer is added only if the project has it and it is not shown yet. For example, "l-vent",
    // "l-furn" and "l-case" become "l-case" and then "l-fixt" and "l-case-s", if those layers
    // exist.
    for (const char* add : {"l-fixt", "l-case", "l-case-s"})
      if (findIn(layers, add) && std::find(next.begin(), next.end(), Json(add)) == next.end())
        next.push_back(add);
    visible = std::move(next);
  });
}

}  // namespace

const std::vector<std::string>& normaliseSlots() {
  static const std::vector<std::string> s = {
      "roofFootprints",       "chFinishMigrated",   "ceilingModeMigrated",
      "voidCeilMigrated",     "tftMigrated",        "slideFitMigrated",
      "libraryCostsMigrated", "heaterFuncMigrated", "layoutBook"};
  return s;
}

void fillNormaliseSlot(std::string_view name, NormaliseStep step) {
  // An unknown name is refused because nothing would ever look the step up, and it would silently
  // never run.
  const auto& names = normaliseSlots();
  if (std::find(names.begin(), names.end(), name) == names.end())
    throw std::invalid_argument("No normalisation slot \"" + std::string(name) + "\".");
  filledSlots()[std::string(name)] = std::move(step);
}

void clearNormaliseSlot(std::string_view name) {
  // Erases through the iterator, since the map's erase by key would need a std::string. Clearing a
  // slot that is not filled does nothing.
  if (auto it = filledSlots().find(name); it != filledSlots().end()) filledSlots().erase(it);
}

std::vector<CatalogueRename>& catalogueRenames() {
  static std::vector<CatalogueRename> r = {
      {"materials", "m-stud", {}}, {"buildUps", "bu-ext04", {}}, {"buildUps", "bu-ext05", {}}};
  return r;
}

Project normaliseProject(const Project& project) {
  Draft d(project);
  // Order matters from here on: the defaults and upgrades come before the derived data, which is
  // computed from their results.
  if (const NormaliseStep* s = slot("roofFootprints")) guarded(d, "roofFootprints", *s);
  guarded(d, "catalogue", catalogueAdditions);
  guarded(d, "framing", framingUpgrade);
  oneTimeUpgrades(d);
  guarded(d, "bu-fl03", floorBuildUpUpgrade);
  guarded(d, "site and frame", siteAndFrameDefaults);
  guarded(d, "feature defaults",
          [](Draft& draft) { adopt(draft, features().applyDefaults(draft.project())); });
  guarded(d, "pens", penAdditions);
  // Derived data (as after every change) and the automatic markers, on an index of the
  // whole model: opening a project reads every element once anyway.
  ModelIndex index(d.project());
  DerivedContext ctx(d, index);
  derivedUpdates().run(ctx, {"floorFinish", "frameHeights", "foundationPassages", "porches"});
  guarded(d, "lc-permit", permitComboFix);
  guarded(d, "markers", [&](Draft&) {
    // The unnamed parameter is the same draft as `d`, so the guard's restore covers the marker
    // changes too. The index is the one built above, not a fresh one.
    DerivedContext markers(d, index);
    derivedUpdates().run(markers, {"autoMarkers"});
  });
  // Comes last so that the step sees the project with everything before it applied.
  if (const NormaliseStep* s = slot("layoutBook")) guarded(d, "layoutBook", *s);
  return d.project();
}

}  // namespace harv
