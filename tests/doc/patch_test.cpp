/*
 * Checks how edits made through a Draft turn into patches. A draft starts from a project, is
 * edited in place, and patches() then gives a forward list and an inverse list. Applying the first
 * to the base must give the draft's project, and applying the second to that must give the base
 * again. Further tests cover the sharing of unchanged values, which patches count as structural,
 * and the JSON form.
 */
#include "workspace/doc/patch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/draft.hpp"

using harv::Draft;
using harv::Json;
using harv::Patch;
using harv::PatchOp;
using harv::Project;

namespace {

// Key order matters here: "tags" is the last key of w1 and "a" is not, and the two removals are
// expected to give different patches. The three axes, tags and elements give each list a middle to
// edit.
Project base() {
  return Project::fromJson(Json::parse(R"({"schema":1,"id":"p-1","name":"House",
    "grid":{"module":910,"axes":[{"id":"g1","pos":0},{"id":"g2","pos":910},{"id":"g3","pos":1820}]},
    "elements":{
      "w1":{"id":"w1","kind":"wall","a":{"x":0,"y":0},"b":{"x":3640,"y":0},"tags":["a","b","c"]},
      "w2":{"id":"w2","kind":"wall","a":{"x":0,"y":0},"b":{"x":0,"y":2730}},
      "w3":{"id":"w3","kind":"wall","a":{"x":1,"y":1},"b":{"x":2,"y":2}}},
    "scale":100})"));
}

// Gives operation and path only, so values are checked by applying the patches. No patches give an
// empty string, which is what the cases without a net change expect.
std::string pointers(const harv::Patches& ps) {
  std::string out;
  for (const Patch& p : ps)
    out += std::string(harv::opName(p.op)) + " " + harv::pointerOf(p.path) + "; ";
  return out;
}

}  // namespace

// Each change is described by the patches it must give; applying them gives the draft's value
// exactly (key and element order included) and the inverse gives back the original.
TEST(Patches, FineGrainedAndExactBothWays) {
  struct Case {
    const char* name;
    std::function<void(Draft&)> change;
    std::string forward;
  };
  // Taking "a" out of w1 replaces the whole element, because adding the key back would put it last
  // and lose the order. Taking out "tags", already last, needs only a remove. An element or a
  // top-level key goes as a plain remove from any place, and the inverse must still restore its
  // position.
  const std::vector<Case> cases = {
      {"one field of one element",
       [](Draft& d) { d.editElement("w1", [](Json& w) { w["a"]["x"] = 5; }); },
       "replace /elements/w1/a/x; "},
      {"a field added", [](Draft& d) { d.editElement("w2", [](Json& w) { w["note"] = "n"; }); },
       "add /elements/w2/note; "},
      {"a field removed from the middle keeps the key order",
       [](Draft& d) { d.editElement("w1", [](Json& w) { w.erase("a"); }); },
       "replace /elements/w1; "},
      {"the last field removed",
       [](Draft& d) { d.editElement("w1", [](Json& w) { w.erase("tags"); }); },
       "remove /elements/w1/tags; "},
      {"a list item inserted in the middle",
       [](Draft& d) {
         d.editElement("w1", [](Json& w) { w["tags"].insert(w["tags"].begin() + 1, "x"); });
       },
       "add /elements/w1/tags/1; "},
      {"a list item removed from the middle",
       [](Draft& d) { d.edit("grid", [](Json& g) { g["axes"].erase(1); }); },
       "remove /grid/axes/1; "},
      {"a value inside a list item",
       [](Draft& d) { d.edit("grid", [](Json& g) { g["axes"][2]["pos"] = 2000; }); },
       "replace /grid/axes/2/pos; "},
      {"an element added",
       [](Draft& d) {
         d.putElement(Json{{"id", "w4"}, {"kind", "wall"}});
       },
       "add /elements/w4; "},
      {"an element removed from the middle of the order", [](Draft& d) { d.removeElement("w2"); },
       "remove /elements/w2; "},
      {"a top-level key removed and one added",
       [](Draft& d) {
         d.erase("name");
         d.set("levels", Json{{"flRef", "ply"}});
       },
       "remove /name; add /levels; "},
      {"an edit that leaves a missing key missing",
       [](Draft& d) { d.edit("levels", [](Json&) {}); }, ""},
      {"put back as it was",
       [](Draft& d) {
         // The empty patch list must reproduce the draft's text, so w1 has to return to its old
         // place at the front and not to the end.
         d.removeElement("w1");
         d.putElement(*d.base().element("w1"));
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Draft d(base());
    c.change(d);
    const auto [forward, inverse] = d.patches();
    EXPECT_EQ(pointers(forward), c.forward);
    EXPECT_EQ(harv::applyPatches(base(), forward).toJson().dump(), d.project().toJson().dump());
    EXPECT_EQ(harv::applyPatches(d.project(), inverse).toJson().dump(), base().toJson().dump());
  }
}

TEST(Patches, UntouchedValuesKeepTheirIdentity) {
  const Project p = base();
  Draft d(p);
  d.editElement("w1", [](Json& w) { w["a"]["x"] = 5; });
  d.editElement("w2", [](Json&) {});  // no change: the element is not even touched
  const auto [forward, inverse] = d.patches();
  const Project next = harv::applyPatches(p, forward);
  // Compares the shared pointers, not the values: an equal copy would fail. Unchanged parts are
  // shared between the old project and the new one.
  EXPECT_EQ(next.elementShared("w2"), p.elementShared("w2"));
  EXPECT_EQ(next.shared("grid"), p.shared("grid"));
  EXPECT_EQ(d.touchedElements(), std::vector<std::string>{"w1"});
  // Writing back the original value gives back the original record itself.
  d.editElement("w1", [](Json& w) { w["a"]["x"] = 0; });
  EXPECT_EQ(d.project().elementShared("w1"), p.elementShared("w1"));
  EXPECT_TRUE(d.patches().forward.empty());
}

// Swapping or adding a plain value under a name does not reshape, even inside a list item. Adding
// at a list index, setting a list's "length", putting in an object and removing do.
TEST(Patches, ReshapesOnlyStructure) {
  auto patch = [](PatchOp op, harv::Path path, Json value) {
    return Patch{op, std::move(path), std::make_shared<const Json>(std::move(value)), std::nullopt};
  };
  EXPECT_FALSE(harv::reshapes(patch(PatchOp::Replace, {std::string("scale")}, 50)));
  EXPECT_FALSE(harv::reshapes(patch(
      PatchOp::Replace, {std::string("layers"), std::size_t{2}, std::string("visible")}, false)));
  EXPECT_FALSE(
      harv::reshapes(patch(PatchOp::Add, {std::string("site"), std::string("zoning")}, nullptr)));
  EXPECT_TRUE(harv::reshapes(
      patch(PatchOp::Add, {std::string("grid"), std::string("axes"), std::size_t{3}}, 1)));
  EXPECT_TRUE(
      harv::reshapes(patch(PatchOp::Replace, {std::string("tags"), std::string("length")}, 2)));
  EXPECT_TRUE(harv::reshapes(patch(PatchOp::Replace, {std::string("site")}, Json::object())));
  EXPECT_TRUE(harv::reshapes(Patch{PatchOp::Remove, {std::string("name")}, nullptr, std::nullopt}));
}

TEST(Patches, JsonFormAndMisfits) {
  Draft d(base());
  d.editElement("w1", [](Json& w) { w["tags"][0] = "z"; });
  const Patch p = d.patches().forward.at(0);
  const Json j = harv::patchToJson(p);
  EXPECT_EQ(j.dump(), R"({"op":"replace","path":["elements","w1","tags",0],"value":"z"})");
  // Read back from the list form and from a JSON pointer: both apply the same way.
  for (Json form : {j, Json{{"op", "replace"}, {"path", "/elements/w1/tags/0"}, {"value", "z"}}}) {
    const Project next = harv::applyPatches(base(), {harv::patchFromJson(form)});
    EXPECT_EQ((*next.element("w1"))["tags"][0], "z");
  }
  // Patches that do not fit say where, and change nothing.
  const std::vector<Json> misfits = {
      Json{{"op", "replace"}, {"path", "/elements/w9/a"}, {"value", 1}},
      Json{{"op", "remove"}, {"path", "/elements/w1/tags/7"}},
      Json{{"op", "add"}, {"path", "/elements/w5"}, {"value", {{"id", "other"}}}},
      Json{{"op", "replace"}, {"path", "/elements/w1/id"}, {"value", "w7"}},
  };
  for (const Json& m : misfits) {
    SCOPED_TRACE(m.dump());
    EXPECT_THROW(harv::applyPatches(base(), {harv::patchFromJson(m)}), std::invalid_argument);
  }
  // This one fails while being read, before there is any project to apply it to.
  EXPECT_THROW(harv::patchFromJson(Json{{"op", "move"}, {"path", "/name"}}), std::invalid_argument);
}
