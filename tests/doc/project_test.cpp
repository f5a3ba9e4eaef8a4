/*
 * Checks that a harv::Project behaves as an immutable document built from JSON: putElement,
 * removeElement, set and erase return another Project and leave the one they were called on
 * unchanged. Pointer-like handles from elementShared and shared show which parts two versions have
 * in common. Order matters as much as content, so several tests compare dumped text or lists of
 * keys.
 */
#include "workspace/doc/project.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using harv::Json;
using harv::Project;

namespace {

// The wall runs 1000 along x from the given start, so wall("w7", 70) spans 70 to 1070. The nested
// custom object lets a whole-element comparison notice a lost field.
Json wall(const std::string& id, double x) {
  return Json{{"id", id}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
              {"a", {{"x", x}, {"y", 0}}}, {"b", {{"x", x + 1000}, {"y", 0}}}, {"custom", {{"kept", true}}}};
}

// Starts with no elements, so every element a test counts is one it put there itself.
Project small() {
  Json p = Json::parse(R"({"schema":1,"id":"p-abc","name":"House","elements":{},"scale":100,"zzz":{"unknown":[1,2]}})");
  return Project::fromJson(p);
}

}  // namespace

TEST(Project, RoundTripKeepsKeyAndElementOrderAndUnknownFields) {
  Json in = Json::parse(R"({"schema":1,"id":"p-1","elements":{"w2":{"id":"w2","kind":"wall","x":1},
    "w1":{"id":"w1","kind":"wall","odd":{"deep":[1,{"a":2}]}}},"name":"N","extra":{"k":"v"}})");
  // w2 stands before w1 and elements sits between other keys, so sorting anywhere on the way would
  // change the dumped text.
  Project p = Project::fromJson(in);
  EXPECT_EQ(p.toJson().dump(), in.dump());
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"schema", "id", "elements", "name", "extra"}));
}

TEST(Project, ChangesShareEverythingUntouched) {
  Project a = small();
  // putElement does not change a, so the result has to be assigned back. Wall w7 lands at index 7
  // with x = 70.
  for (int i = 0; i < 50; ++i) a = a.putElement(wall("w" + std::to_string(i), i * 10.0));
  Project b = a.putElement(wall("w7", 999));
  // The edited element is new, the others keep their identity, and so do the settings.
  EXPECT_NE(a.elementShared("w7"), b.elementShared("w7"));
  EXPECT_EQ(a.elementShared("w8"), b.elementShared("w8"));
  EXPECT_EQ(a.shared("zzz"), b.shared("zzz"));
  EXPECT_EQ((*a.element("w7"))["a"]["x"], 70);  // the old value is unchanged
  EXPECT_EQ((*b.element("w7"))["a"]["x"], 999);
  // A replaced element keeps its place in the order; a new one goes last.
  auto order = [](const Project& p) {
    std::vector<std::string> ids;
    p.forEachElement([&](const Json& e) { ids.push_back(e["id"]); });
    return ids;
  };
  EXPECT_EQ(order(b)[7], "w7");
  // Removing and putting back is not a replacement: w3 gives up its fourth place and goes last,
  // while the count returns to 50.
  Project c = b.removeElement("w3").putElement(wall("w3", 1));
  EXPECT_EQ(order(c).back(), "w3");
  EXPECT_EQ(c.elementCount(), 50u);
  EXPECT_EQ(a.elementCount(), 50u);
  EXPECT_FALSE(b.removeElement("w3").hasElement("w3"));
  Project d = b.set("name", Json("Other"));
  EXPECT_EQ(d.get("name"), "Other");
  EXPECT_EQ(b.get("name"), "House");
  EXPECT_EQ(d.elementShared("w1"), b.elementShared("w1"));
}

TEST(Project, NewKeysGoLastAndMissingKeysReadAsNull) {
  Project p = small().set("levels", Json{{"flRef", "ply"}});
  EXPECT_EQ(p.keys().back(), "levels");
  EXPECT_TRUE(p.get("frame").is_null());
  EXPECT_FALSE(p.erase("levels").has("levels"));
  EXPECT_TRUE(p.sameAs(p));
  EXPECT_FALSE(p.sameAs(p.set("scale", Json(50))));
}

TEST(Project, RefusesRecordsThatAreNotProjectsOrElements) {
  EXPECT_THROW(Project::fromJson(Json::array()), std::invalid_argument);
  EXPECT_THROW(Project::fromJson(Json{{"elements", Json::array()}}), std::invalid_argument);
  Project p = small();
  EXPECT_THROW(p.putElement(Json{{"kind", "wall"}}), std::invalid_argument);
  EXPECT_THROW(p.putElement(Json{{"id", ""}}), std::invalid_argument);
  EXPECT_THROW(p.putElement(Json(3)), std::invalid_argument);
  // The elements key is refused by set even with a valid empty object; elements change through
  // putElement and removeElement.
  EXPECT_THROW(p.set("elements", Json::object()), std::invalid_argument);
}

TEST(Project, ToJsonKeepsTheOrderOfKeysAndManyElements) {
  std::vector<std::string> ids;
  Project p = Project::fromJson(Json::parse(R"({"zz":1,"elements":{},"schema":1,"name":"N"})"));
  // Counting down from w2999 to w0 makes insertion order differ from any sorted order.
  for (int i = 2999; i >= 0; --i) {
    ids.push_back("w" + std::to_string(i));
    p = p.putElement(wall(ids.back(), i));
  }
  const Json out = p.toJson();
  std::vector<std::string> keys, elementIds;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  for (auto it = out["elements"].begin(); it != out["elements"].end(); ++it) elementIds.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"zz", "elements", "schema", "name"}));
  EXPECT_EQ(elementIds, ids);
  EXPECT_EQ(out["elements"]["w7"], wall("w7", 7));
  // A project without an elements key gets one at the end once it has elements.
  EXPECT_EQ(Project::fromJson(Json{{"a", 1}}).toJson().dump(), R"({"a":1})");
  // An id alone is enough for an element to be accepted.
  EXPECT_EQ(Project::fromJson(Json{{"a", 1}}).putElement(Json{{"id", "x"}}).toJson().dump(),
            R"({"a":1,"elements":{"x":{"id":"x"}}})");
}
