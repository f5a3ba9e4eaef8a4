/*
 * Checks the drawing primitives as data: their JSON record form, the extent of a view made from
 * them, the sweep of arcs and the named dash patterns. A record is read into a typed Primitive and
 * written back, and what does not fit is refused with std::invalid_argument. makeView takes a list
 * of primitives and works out the box around them, which then travels with the view's own record.
 */
#include "workspace/drawing/primitive.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "workspace/drawing/line_types.hpp"

using harv::Json;
using harv::Primitive;

TEST(PrimitiveRecord, EveryTypeRoundTripsThroughItsRecordForm) {
  // Records as tools exchange them; reading and writing again gives the same record.
  const char* records[] = {
      R"({"t":"line","layer":"l-grid","pen":9,"dash":[6,1.2,1,1.2],"pts":[{"x":0,"y":0},{"x":910,"y":0}]})",
      R"({"t":"line","layer":"l-anno","pen":1,"el":"w-1","pts":[{"x":0,"y":0},{"x":1,"y":1},{"x":2,"y":0}],"closed":true})",
      R"({"t":"poly","layer":"l-wall-ext","pen":3,"el":"w-1","rings":[[{"x":0,"y":0},{"x":910,"y":0},{"x":910,"y":120}]],)"
      R"("fill":{"fill":"f-insulation","pen":10,"bg":null,"insulation":[{"a":{"x":0,"y":60},"b":{"x":910,"y":60},"thickness":100}]}})",
      R"({"t":"poly","layer":"l-zone","rings":[[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}]],"fill":{"fill":"f-empty","pen":null,"bg":"#E8F0FF"},"lodBox":"compact"})",
      R"({"t":"circle","layer":"l-grid","pen":9,"c":{"x":5,"y":6},"r":225,"fillColor":"#FFFFFF"})",
      R"({"t":"arc","layer":"l-open","pen":5,"dash":[2,1],"c":{"x":0,"y":0},"r":800,"a0":0,"a1":1.5707963267948966})",
      R"({"t":"text","layer":"l-zone","pen":6,"at":{"x":1,"y":2},"text":"洋室 6帖","size":2.2,"anchor":"middle",)"
      R"("baseline":"top","rot":90,"bold":true,"mono":true,"bg":true,"lbl":{"g":"room-1","tier":0,"at":{"x":1,"y":2},)"
      R"("zone":{"x0":0,"y0":0,"x1":5,"y1":5},"drop":true,"dir":"v"},"lod":"name","role":"room-name"})",
      R"({"t":"image","layer":"l-anno","at":{"x":0,"y":0},"w":100,"h":50,"src":"data:image/png;base64,AAAA"})",
  };
  // Adjacent raw string literals join, so a record that is split over several source lines is
  // still one entry of the array.
  for (const char* text : records) {
    SCOPED_TRACE(text);
    const Json record = Json::parse(text);
    const Primitive p = harv::primitiveFromJson(record);
    // Optional fields must come back just as they were: an absent pen stays absent, while a null
    // pen or background inside a fill is written as null. Whole numbers read into doubles are no
    // problem, since the JSON library compares 910 and 910.0 as equal.
    EXPECT_EQ(harv::toJson(p), record);
  }
}

TEST(PrimitiveRecord, DefaultsAndTypedFields) {
  // Only the required fields and a pen are given, so the anchor, baseline and size below are the
  // reader's defaults.
  const Primitive t = harv::primitiveFromJson(
      Json::parse(R"({"t":"text","layer":"l-anno","pen":14,"at":{"x":3,"y":4},"text":"A"})"));
  EXPECT_EQ(t.t, harv::PrimType::Text);
  EXPECT_EQ(t.anchor, harv::TextAnchor::Start);
  EXPECT_EQ(t.baseline, harv::TextBaseline::Bottom);
  EXPECT_EQ(t.size, 2.5);
  EXPECT_EQ(t.at, (harv::Point{3, 4}));
  const Primitive poly = harv::primitiveFromJson(Json::parse(
      R"({"t":"poly","layer":"l-slab","rings":[],"fill":{"fill":"f-diag","pen":10,"bg":"#FFF"}})"));
  // A poly without a pen is valid and has no outline, and an empty list of rings is accepted too.
  EXPECT_FALSE(poly.pen.has_value());
  ASSERT_TRUE(poly.fill.has_value());
  EXPECT_EQ(poly.fill->pen, 10);
  EXPECT_EQ(poly.fill->bg, "#FFF");
  // The factory functions set the type, which is written by its lower-case name.
  EXPECT_EQ(harv::toJson(Primitive::line("l-grid", 9, {{0, 0}, {1, 0}}))["t"], "line");
}

TEST(PrimitiveRecord, RejectsRecordsThatAreNotPrimitives) {
  // Each text is well-formed JSON, so the parser lets it through and the refusal has to come from
  // primitiveFromJson. The cases cover a wrong top-level type, a missing or unknown `t`, missing
  // members and members of the wrong type.
  const char* bad[] = {
      R"([1,2])",
      R"({"layer":"l-anno"})",
      R"({"t":"spline","layer":"l-anno"})",
      R"({"t":"line","layer":"l-anno","pen":1})",                 // no pts
      R"({"t":"line","layer":"l-anno","pen":"thick","pts":[]})",  // pen not a number
      R"({"t":"line","layer":"l-anno","pen":1.5,"pts":[]})",      // pen not whole
      R"({"t":"line","layer":"l-anno","pen":1,"pts":[{"x":"0","y":0}]})",
      R"({"t":"circle","layer":"l-anno","pen":1,"c":{"x":0},"r":1})",
      R"({"t":"text","layer":"l-anno","at":{"x":0,"y":0},"text":"A","anchor":"left"})",
      R"({"t":"text","layer":"l-anno","at":{"x":0,"y":0},"text":"A","bold":"yes"})",
      R"({"t":"poly","layer":"l-anno","rings":[[{"x":0,"y":0}]],"fill":"f-diag"})",
  };
  // The JSON library's own exceptions do not derive from std::invalid_argument, so a type error
  // that slipped through from it would fail here.
  for (const char* text : bad)
    EXPECT_THROW(harv::primitiveFromJson(Json::parse(text)), std::invalid_argument) << text;
}

TEST(ViewResult, ExtentCountsCirclesBySquareImagesByCornersTextsByInsertionPoint) {
  using harv::Extent;
  // An empty view gets a fixed square of 1,000, so code that scales to the box does not meet a
  // zero size.
  EXPECT_EQ(harv::makeView({}, "Empty").bbox, (Extent{0, 0, 1000, 1000}));

  struct Case {
    const char* name;
    Primitive p;
    Extent want;
  };
  // Box corners are sorted whatever the order of the points: the line from (-5, 2) to (10, -3)
  // gives y from -3 to 2. In the poly the second ring counts as well and pulls the lower edge down
  // to -9.
  const Case cases[] = {
      {"line", Primitive::line("l", 1, {{-5, 2}, {10, -3}}), {-5, -3, 10, 2}},
      {"circle", Primitive::circle("l", 1, {100, 200}, 50), {50, 150, 150, 250}},
      // A quarter arc still counts with its whole bounding square.
      {"arc", Primitive::arc("l", 1, {0, 0}, 10, 0, std::numbers::pi / 2), {-10, -10, 10, 10}},
      {"text", Primitive::label("l", 1, {7, 8}, "A long text that reaches far", 5), {7, 8, 7, 8}},
      {"image", Primitive::image("l", {1, 2}, 30, 40, ""), {1, 2, 31, 42}},
      {"poly",
       Primitive::poly("l", 3, {{{0, 0}, {4, 0}, {4, 4}}, {{1, 1}, {2, 1}, {2, -9}}}),
       {0, -9, 4, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(harv::makeView({c.p}, "v").bbox, c.want) << c.name;

  std::vector<Primitive> all;
  for (const Case& c : cases) all.push_back(c.p);
  const harv::ViewResult v = harv::makeView(all, "1F plan");
  // The union of the boxes above: the arc sets both lower bounds at -10, the circle the upper ones
  // at 150 and 250.
  EXPECT_EQ(v.bbox, (Extent{-10, -10, 150, 250}));
  EXPECT_EQ(v.title, "1F plan");

  const Json record = harv::toJson(v);
  EXPECT_EQ(record["bbox"], Json::parse(R"({"x0":-10,"y0":-10,"x1":150,"y1":250})"));
  const harv::ViewResult back = harv::viewFromJson(record);
  // The count is enough here, as the fields of the primitives are covered by the round trip of
  // their records.
  EXPECT_EQ(back.prims.size(), all.size());
  EXPECT_EQ(back.bbox, v.bbox);
  EXPECT_EQ(back.title, "1F plan");
}

TEST(ArcSweep, RunsCounterClockwiseAndAFullTurnIsACircle) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    double a0, a1, want;
  };
  // A negative difference gains a full turn: from π/2 to 0 is -π/2 + 2π = 3π/2. Several turns
  // count as one, so 4π gives 2π. Equal angles give 0 and not a full circle, so a circle needs end
  // angles that really differ by a turn.
  const Case cases[] = {
      {0, pi / 2, pi / 2},        {pi / 2, 0, 3 * pi / 2}, {-pi / 4, pi / 4, pi / 2},
      {0, 2 * pi, 2 * pi},        {1, 1 + 4 * pi, 2 * pi}, {0, 0, 0},
      {3 * pi, 3.5 * pi, pi / 2},
  };
  // Reducing angles by multiples of 2π leaves rounding errors, hence the tolerance.
  for (const Case& c : cases)
    EXPECT_NEAR(harv::arcSweep(c.a0, c.a1), c.want, 1e-12) << c.a0 << " " << c.a1;
}

TEST(LineTypes, DraftingLineTypesByName) {
  EXPECT_EQ(harv::lineTypeDash("dashed"), (harv::DashPattern{3, 1.5}));
  EXPECT_EQ(harv::lineTypeDash("dashdot"), (harv::DashPattern{6, 1.2, 0.6, 1.2}));
  EXPECT_EQ(harv::lineTypeDash("dotted"), (harv::DashPattern{0.5, 1}));
  EXPECT_TRUE(harv::lineTypeDash("solid").empty());
  // An unknown name is not an error: it gives the empty pattern, the same as solid.
  EXPECT_TRUE(harv::lineTypeDash("wavy").empty());
}
