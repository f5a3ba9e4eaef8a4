/*
 * Checks how ticked attribute categories of one project are merged into another. Except for the
 * frame test, each starts from a pair of projects that differ in one material and one build-up,
 * where their side also has three cork entries that refer to each other. An import changes a draft
 * of the open project, follows a map of resolutions looked up by conflict key and returns counts.
 * The tests compare both the resulting project and those counts. The last test sends the import
 * through a store to check its undo step.
 */
#include "workspace/doc/attribute_import.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/store.hpp"

using harv::Json;
using harv::Project;
using harv::Resolution;

namespace {

// The result is tested as a pointer where the entry may be absent, and dereferenced at once where
// the fixture or catalogue is known to hold it.
const Json* item(const Project& p, const char* list, const std::string& id) {
  return harv::findById(p, list, id);
}

// Changes one list entry of a project.
Project edited(const Project& p, const char* list, const std::string& id,
               const std::function<void(Json&)>& change) {
  // This is a copy of the list, so the project passed in keeps its old values.
  Json items = p.get(list);
  // An id that matches nothing raises no error and leaves the list equal to the old one, so a
  // misspelt id would quietly remove the difference a test depends on.
  for (Json& i : items)
    if (i["id"] == id) change(i);
  return p.set(list, items);
}

// Puts the entry at the end and does not look for an equal id, so the caller must pick one that is
// free.
Project appended(const Project& p, const char* list, Json entry) {
  Json items = p.has(list) ? p.get(list) : Json::array();
  items.push_back(std::move(entry));
  return p.set(list, items);
}

// Theirs: the same catalogues with OSB and the EXT-01 build-up changed, and a build-up of its
// own on a material and a fill the open project does not have.
struct TwoProjects {
  // Two new projects hold equal catalogues under the same ids. Whatever is not edited below is
  // therefore identical on both sides and cannot conflict.
  Project mine = harv::emptyProject();
  Project theirs = [] {
    Project p = harv::emptyProject();
    // Same id with different content is what makes a conflict. The figure must differ from the
    // catalogue's own value.
    p = edited(p, "materials", "m-osb", [](Json& m) { m["lambda"] = 0.2; });
    p = edited(p, "buildUps", "bu-ext01", [](Json& b) { b["layers"][0]["thickness"] = 21; });
    // The three cork entries form a chain: bu-cork names m-cork in its layer, and m-cork names
    // f-cork as its fill. Importing one end has to fetch the rest.
    p = appended(p, "fills",
                 Json{{"id", "f-cork"},
                      {"name", "Cork"},
                      {"background", "#fff"},
                      {"families", Json::array()}});
    p = appended(
        p, "materials",
        Json{{"id", "m-cork"}, {"name", "Cork board"}, {"fill", "f-cork"}, {"lambda", 0.04}});
    p = appended(
        p, "buildUps",
        Json{{"id", "bu-cork"},
             {"name", "Cork wall"},
             {"layers",
              Json::array({Json{{"material", "m-cork"}, {"thickness", 40}, {"role", "core"}}})}});
    return p;
  }();

  // Imports into a draft made from mine and hands its project out through the pointer, which must
  // not be null. The field mine stays unchanged, so tests can compare against it afterwards.
  harv::ImportCounts run(std::set<std::string> categories, harv::Resolutions resolutions,
                         Project* result) {
    harv::Draft draft(mine);
    const auto counts = harv::importAttributes(draft, theirs, categories, resolutions);
    *result = draft.project();
    return counts;
  }
};

// The copied build-up must refer to the copied material, so the new material id has to be known
// before the references in the build-up are settled.
TEST(AttributeImport, KeepBothRenamesAndRewritesReferences) {
  TwoProjects t;
  Project out;
  const auto counts = t.run({"materials", "buildUps"},
                            {{harv::conflictKey("materials", "m-osb"), Resolution::Both},
                             {harv::conflictKey("buildUps", "bu-ext01"), Resolution::Both}},
                            &out);
  // Mine stay as they were.
  EXPECT_EQ(*item(out, "materials", "m-osb"), *item(t.mine, "materials", "m-osb"));
  EXPECT_EQ(*item(out, "buildUps", "bu-ext01"), *item(t.mine, "buildUps", "bu-ext01"));
  // Theirs come as "-2" copies, named " (2)", the build-up on the material copy.
  const Json* osb = item(out, "materials", "m-osb-2");
  ASSERT_TRUE(osb);
  EXPECT_EQ((*osb)["lambda"], 0.2);
  EXPECT_EQ((*osb)["name"],
            (*item(t.theirs, "materials", "m-osb"))["name"].get<std::string>() + " (2)");
  const Json* bu = item(out, "buildUps", "bu-ext01-2");
  ASSERT_TRUE(bu);
  EXPECT_EQ((*bu)["name"],
            (*item(t.theirs, "buildUps", "bu-ext01"))["name"].get<std::string>() + " (2)");
  // Counting the matching layers avoids relying on the position of OSB in the build-up. Each
  // comparison adds 0 or 1, and EXT-01 has one such layer.
  int osbLayers = 0;
  for (const Json& layer : (*bu)["layers"]) {
    EXPECT_NE(layer["material"], "m-osb");
    osbLayers += layer["material"] == "m-osb-2";
  }
  EXPECT_EQ(osbLayers, 1);
  // 21 is the edited thickness, which shows that the copy was made from their build-up and not
  // from mine.
  EXPECT_EQ((*bu)["layers"][0]["thickness"], 21);
  // The other build-ups that use OSB are identical and stay on the original.
  EXPECT_EQ(*item(out, "buildUps", "bu-ext02"), *item(t.mine, "buildUps", "bu-ext02"));
  // New: cork material and build-up; the cork fill is a dependency (fills not ticked).
  EXPECT_TRUE(item(out, "fills", "f-cork"));
  // m-cork and bu-cork are the two added, m-osb and bu-ext01 the two renamed, and f-cork the one
  // dependency. A dependency is not counted as added as well.
  EXPECT_EQ(counts.added, 2);
  EXPECT_EQ(counts.renamed, 2);
  EXPECT_EQ(counts.replaced, 0);
  EXPECT_EQ(counts.kept, 0);
  EXPECT_EQ(counts.deps, 1);
  EXPECT_EQ(
      harv::importMessage(counts),
      "Imported: 2 new, 0 replaced, 2 kept both, 0 kept mine, 1 needed materials/fills added.");
}

TEST(AttributeImport, ResolutionsAndNumbering) {
  struct Case {
    const char* what;
    std::optional<Resolution> resolution;  // nullopt: the default
    bool takenTwo;                         // mine already has "m-osb-2"
    // Null where their OSB is not taken over, so there is no result to look up.
    const char* resultId;                  // where their OSB lands
    // 0.0 means that mine must keep the lambda it had before the import. The loop reads that value
    // from the project instead of repeating the catalogue figure.
    double mineLambdaAfter;
  } cases[] = {
      {"default keeps mine", std::nullopt, false, nullptr, 0.0},
      {"mine", Resolution::Mine, false, nullptr, 0.0},
      {"theirs replaces", Resolution::Theirs, false, "m-osb", 0.2},
      {"both takes the first free number", Resolution::Both, true, "m-osb-3", 0.0},
  };
  for (const Case& c : cases) {
    TwoProjects t;
    // With "-2" occupied, keeping both must go on to "m-osb-3", and the number in the name must
    // follow the one in the id.
    if (c.takenTwo)
      t.mine = appended(t.mine, "materials", Json{{"id", "m-osb-2"}, {"name", "Other OSB"}});
    const double mineLambda = (*item(t.mine, "materials", "m-osb"))["lambda"].get<double>();
    harv::Resolutions r;
    // The default row leaves the key out of the map, which must have the same effect as choosing
    // Mine.
    if (c.resolution) r[harv::conflictKey("materials", "m-osb")] = *c.resolution;
    Project out;
    const auto counts = t.run({"materials"}, r, &out);
    const double expectLambda = c.mineLambdaAfter ? c.mineLambdaAfter : mineLambda;
    EXPECT_EQ((*item(out, "materials", "m-osb"))["lambda"], expectLambda) << c.what;
    // Only a renamed copy is examined here. When theirs replaces mine, the result is m-osb itself
    // and the lambda check has covered it.
    if (c.resultId && std::string(c.resultId) != "m-osb") {
      const Json* copy = item(out, "materials", c.resultId);
      ASSERT_TRUE(copy) << c.what;
      EXPECT_EQ(
          (*copy)["name"].get<std::string>().substr((*copy)["name"].get<std::string>().size() - 4),
          " (3)");
    }
    // An empty optional equals neither value, so the default row expects 1 kept, just like Mine.
    EXPECT_EQ(counts.kept,
              c.resolution == Resolution::Theirs || c.resolution == Resolution::Both ? 0 : 1)
        << c.what;
    EXPECT_EQ(counts.added, 1) << c.what;  // the cork material
  }
}

TEST(AttributeImport, DependenciesComeAlongRecursively) {
  TwoProjects t;
  Project out;
  const auto counts = t.run({"buildUps"}, {}, &out);
  // The new build-up needs the cork material, which needs the cork fill.
  EXPECT_TRUE(item(out, "buildUps", "bu-cork"));
  EXPECT_TRUE(item(out, "materials", "m-cork"));
  EXPECT_TRUE(item(out, "fills", "f-cork"));
  // The two are m-cork and f-cork. The build-up bu-cork belongs to the ticked category and is not
  // a dependency.
  EXPECT_EQ(counts.deps, 2);
  // Materials were not ticked: their OSB was neither conflict nor dependency.
  EXPECT_EQ(*item(out, "materials", "m-osb"), *item(t.mine, "materials", "m-osb"));
}

TEST(AttributeImport, CategoriesAndConflicts) {
  TwoProjects t;
  const auto cats = harv::importCategories(t.mine, t.theirs);
  // Returns a copy. An unknown key gives a default-constructed category, not an error.
  auto find = [&](const std::string& key) {
    for (const auto& c : cats)
      if (c.key == key) return c;
    return harv::ImportCategory{};
  };
  // Only m-cork has an id that mine lacks. The changed OSB exists on both sides and is not fresh.
  EXPECT_EQ(find("materials").fresh, 1);
  EXPECT_EQ(find("materials").total, static_cast<int>(t.theirs.get("materials").size()));
  EXPECT_TRUE(find("materials").ticked);
  EXPECT_TRUE(find("fills").ticked);
  EXPECT_FALSE(find("layers").ticked);
  // This category covers two lists, so with the default catalogues its total is 15 layers plus 7
  // combinations, 22.
  EXPECT_EQ(find("layers").total,
            static_cast<int>(t.theirs.get("layers").size() + t.theirs.get("layerCombos").size()));
  EXPECT_EQ(find("layers").fresh, 0);

  const auto conflicts =
      harv::importConflicts(t.mine, t.theirs, {"materials", "buildUps", "fills"});
  // The cork entries exist on one side only and so are no conflicts. The two that remain come with
  // materials before build-ups.
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].list, "materials");
  EXPECT_EQ(conflicts[0].id, "m-osb");
  EXPECT_EQ(conflicts[1].id, "bu-ext01");
  EXPECT_TRUE(harv::importConflicts(t.mine, t.theirs, {"fills"}).empty());
}

TEST(AttributeImport, TimberFrameSettings) {
  const Json frame = {{"on", true}, {"dodai", {{"w", 105}, {"h", 105}, {"material", "m-timber"}}}};
  Project theirs = harv::emptyProject().set(
      "frame", Json{{"on", true}, {"dodai", {{"w", 120}, {"h", 120}, {"material", "m-hinoki"}}}});
  theirs = appended(theirs, "materials", Json{{"id", "m-hinoki"}, {"name", "Hinoki"}});

  // None in the project: copied, with the sill material it lacks.
  {
    // Erasing the key makes the absence of frame settings certain, whatever a new project starts
    // with.
    harv::Draft d(harv::emptyProject().erase("frame"));
    const auto counts = harv::importAttributes(d, theirs, {"frame"}, {});
    EXPECT_EQ(d.project().get("frame")["dodai"]["w"], 120);
    EXPECT_TRUE(item(d.project(), "materials", "m-hinoki"));
    // The frame itself is the one addition. Its material counts as a dependency because materials
    // are not ticked.
    EXPECT_EQ(counts.added, 1);
    EXPECT_EQ(counts.deps, 1);
  }
  // A difference: mine keeps, theirs replaces.
  {
    harv::Draft d(harv::emptyProject().set("frame", frame));
    ASSERT_EQ(harv::importConflicts(d.project(), theirs, {"frame"}).size(), 1u);
    // No resolution is given, so the sill of 105 stays and their 120 is not taken.
    EXPECT_EQ(harv::importAttributes(d, theirs, {"frame"}, {}).kept, 1);
    EXPECT_EQ(d.project().get("frame"), frame);
  }
  {
    // Their sill material conflicts and is kept both: the frame takes the renamed copy.
    Project mine = appended(harv::emptyProject().set("frame", frame), "materials",
                            Json{{"id", "m-hinoki"}, {"name", "Mine"}});
    harv::Draft d(mine);
    // The frame is a single settings object without an id, so its category name fills both parts
    // of the conflict key.
    const auto counts =
        harv::importAttributes(d, theirs, {"frame", "materials"},
                               {{harv::conflictKey("frame", "frame"), Resolution::Theirs},
                                {harv::conflictKey("materials", "m-hinoki"), Resolution::Both}});
    EXPECT_EQ(d.project().get("frame")["dodai"]["material"], "m-hinoki-2");
    EXPECT_EQ(counts.replaced, 1);
    EXPECT_EQ(counts.renamed, 1);
  }
}

TEST(AttributeImport, OneUndoStepThroughTheStore) {
  TwoProjects t;
  harv::Store store{harv::Store::Options{.initial = t.mine}};
  const std::string message =
      harv::importAttributesInto(store, t.theirs, "Sato.harv", {"materials", "buildUps", "fills"},
                                 {{harv::conflictKey("materials", "m-osb"), Resolution::Theirs}});
  // With fills ticked, all three cork entries count as new and the message has no dependency part.
  // OSB is replaced, and EXT-01 is kept because it has no resolution.
  EXPECT_EQ(message, "Imported: 3 new, 1 replaced, 0 kept both, 1 kept mine.");
  // Several lists change, yet only one step is recorded, so the single undo below must restore
  // them together.
  ASSERT_EQ(store.state().past.size(), 1u);
  EXPECT_EQ(store.state().past.back().label, "Import attributes from Sato.harv");
  EXPECT_TRUE(store.state().dirty);
  store.undo();
  EXPECT_EQ(store.project().get("materials"), t.mine.get("materials"));
  EXPECT_EQ(store.project().get("fills"), t.mine.get("fills"));
}

}  // namespace
