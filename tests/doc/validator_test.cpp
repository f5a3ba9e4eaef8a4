/*
 * Runs elements through validateElement and compares the messages it returns. Small builders
 * supply elements that are valid to begin with, and two helpers change or remove a field, so a
 * case shows just what it breaks. A case may also pass the former version of the element, which
 * adds the check that a field keeps its type. The last test registers fields for a new kind and
 * looks at how the two modes treat them.
 */
#include "workspace/doc/validator.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using harv::Json;
using harv::ValidationMode;
using testing::Contains;
using testing::HasSubstr;

namespace {

Json wall() {
  return Json::parse(R"({"id":"w1","kind":"wall","story":"s-1f","layer":"l-wall-ext","a":{"x":0,"y":0},
    "b":{"x":3640,"y":0},"buildUp":"bu-ext01","ref":"core","bottomOffset":0,
    "top":{"mode":"story","story":"s-2f","offset":0,"height":2850},"structure":"load-bearing"})");
}
// Three points are the fewest an outline may have, and the empty "holes" list is there so that a
// case can take it away.
Json slab() {
  return Json::parse(R"({"id":"sl1","kind":"slab","story":"s-1f","layer":"l-slab",
    "poly":[{"x":0,"y":0},{"x":1000,"y":0},{"x":1000,"y":1000}],"top":0,"thickness":200,"holes":[]})");
}
Json section() {
  return Json::parse(R"({"id":"mk1","kind":"section","story":"s-1f","layer":"l-anno","name":"A",
    "a":{"x":0,"y":0},"b":{"x":1,"y":0},"depth":1000,"zMin":0,"zMax":8000})");
}

// The messages are compared as a whole vector, so their order counts as well as their wording.
struct Case {
  const char* name;
  Json element;
  Json previous;  // null: no type keeping
  ValidationMode mode;
  std::vector<std::string> expected;  // exact list; empty = valid
};

// The element is taken by value, so the caller's copy stays as it was. The JSON pointer creates
// missing parents: "/extra/0/v" on a wall makes "extra" a list whose first item is an object with
// "v".
Json with(Json j, const std::string& pointer, Json v) {
  j[Json::json_pointer(pointer)] = std::move(v);
  return j;
}
Json without(Json j, const std::string& key) {
  j.erase(key);
  return j;
}

}  // namespace

TEST(Validator, Cases) {
  // JSON text has no way to write NaN, so the value has to be put into the element from code.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Json noLayer = wall();
  noLayer.erase("layer");
  // Lengths are in millimetres: 10 km is 10,000,000, so 10,000,001 is just past the limit and is
  // reported for the point and for its coordinate. With a former element a wrong type gives two
  // messages, one from the field's own rule and one from type keeping. Type keeping lets a plain
  // field go but not "holes", and lets the record "top" gain x and y without counting as a changed
  // type.
  const std::vector<Case> cases = {
      {"valid wall", wall(), nullptr, ValidationMode::Lenient, {}},
      {"valid wall strict", wall(), wall(), ValidationMode::Strict, {}},
      {"10 km", with(wall(), "/a/x", 10'000'001), nullptr, ValidationMode::Lenient,
       {"a is more than 10 km from the origin", "a.x must be from -10000000 to 10000000"}},
      {"finite", with(wall(), "/bottomOffset", nan), nullptr, ValidationMode::Lenient,
       {"bottomOffset must be a finite number"}},
      {"not finite deep in an unknown field", with(wall(), "/extra/0/v", nan), nullptr, ValidationMode::Lenient,
       {"extra.0.v must be a finite number"}},
      {"point becomes text", with(wall(), "/a", "here"), wall(), ValidationMode::Lenient,
       {"a must be a point {x, y}", "a must stay a point (got \"here\")"}},
      {"holes removed", without(slab(), "holes"), slab(), ValidationMode::Lenient, {"holes cannot be removed"}},
      {"plain field removed is allowed", without(with(wall(), "/note", "x"), "note"), with(wall(), "/note", "x"),
       ValidationMode::Lenient, {}},
      {"record may become a point", with(with(wall(), "/top/x", 1), "/top/y", 2),
       with(wall(), "/top", Json::parse(R"({"mode":"story","story":"s-2f","offset":0,"height":2850})")),
       ValidationMode::Lenient, {}},
      {"number becomes text", with(wall(), "/bottomOffset", "0"), wall(), ValidationMode::Lenient,
       {"bottomOffset must be a number", "bottomOffset must stay a number (got \"0\")"}},
      {"nested type keeping", with(wall(), "/top/offset", true), wall(), ValidationMode::Lenient,
       {"top.offset must be a number", "top.offset must stay a number (got true/false)"}},
      {"enum", with(wall(), "/ref", "middle"), nullptr, ValidationMode::Lenient,
       {"ref must be one of \"core\", \"outside\", \"inside\""}},
      {"common field", noLayer, nullptr, ValidationMode::Lenient, {"layer must be a non-empty text"}},
      {"section lenient checks only common fields", without(section(), "zMax"), nullptr, ValidationMode::Lenient,
       {}},
      {"section strict", without(section(), "zMax"), nullptr, ValidationMode::Strict, {"zMax is required"}},
      {"unknown kind strict checks common fields", Json::parse(R"({"id":"x1","kind":"gazebo","story":"s","layer":"l"})"),
       nullptr, ValidationMode::Strict, {}},
      {"not an element", Json::array(), nullptr, ValidationMode::Lenient, {"not an element object"}},
      {"slab outline too short", with(slab(), "/poly", Json::parse(R"([{"x":0,"y":0},{"x":1,"y":0}])")), nullptr,
       ValidationMode::Lenient, {"poly needs at least 3 points"}},
  };
  for (const Case& c : cases) {
    // The former element is passed by pointer, so a null in the table becomes nullptr and is not
    // handed over as an element.
    auto got = harv::validateElement(c.element, c.previous.is_null() ? nullptr : &c.previous, c.mode);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A door with just the four common fields reaches the limit of six in the default mode, so door
// fields are checked there, while those of a section wait for Strict. The dimension has two wrong
// fields and gets one message for each.
TEST(Validator, ReportsAtMostSixFieldProblemsWithoutDuplicates) {
  Json bad = Json::parse(R"({"id":"o1","kind":"door","story":"s","layer":"l"})");
  auto got = harv::validateElement(bad);
  EXPECT_EQ(got.size(), 6u);
  EXPECT_THAT(got, Contains("wall is required"));
  Json twice = Json::parse(R"({"id":"d","kind":"dimension","story":"s","layer":"l","pts":"x","line":"x"})");
  auto strict = harv::validateElement(twice, nullptr, ValidationMode::Strict);
  EXPECT_EQ(strict, (std::vector<std::string>{"pts must be a list of points", "line must be a list of points"}));
}

// The registration is kept outside the test and can be seen by later ones in the same process.
// Choose a kind no other test expects to be unknown: the table above relies on "gazebo" having no
// fields.
TEST(Validator, KindsRegisteredByFeaturesAreStrictOnly) {
  // Name and class are all that is set; the field then counts as required, as the strict check
  // below shows.
  harv::FieldSpec at;
  at.name = "at";
  at.cls = harv::FieldClass::Point;
  harv::registerKindFields("shaft", {at});
  Json shaft = Json::parse(R"({"id":"ps-1","kind":"shaft","story":"s","layer":"l-ps"})");
  EXPECT_TRUE(harv::validateElement(shaft).empty());
  EXPECT_THAT(harv::validateElement(shaft, nullptr, ValidationMode::Strict), Contains("at is required"));
  EXPECT_TRUE(harv::hasKindFields("shaft"));
  EXPECT_FALSE(harv::hasKindFields("gazebo"));
}
