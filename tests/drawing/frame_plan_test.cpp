// Columns, beams and roofs in the plan: the turned column square and its diagonals, the beam's
// dashed sides and its label by the label language and reference, beams hidden by the
// options, the roof outline, the fall arrow and pitch of mono and flat roofs, and the
// overhangs of eave edges.
#include "workspace/drawing/frame_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/drawing/roof_plan.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Keeps the order of the vertices, so edge i of a footprint still runs from point i to point i + 1
// once it is stored in the record.
Json points(const std::vector<Point>& pts) {
  Json list = Json::array();
  for (const Point& p : pts) list.push_back(pt(p.x, p.y));
  return list;
}

// Each column stands at (1000, 1000), away from the origin, so a position that is ignored or
// applied twice shows up in the corners. The angle is in degrees.
Json column(double angle, double w, double d) {
  return Json{{"id", "c-1"}, {"kind", "column"}, {"story", "s-1f"}, {"layer", "l-struct"}, {"at", pt(1000, 1000)},
              {"w", w},      {"d", d},           {"angle", angle},  {"bottomOffset", 0},    {"material", "m-timber"}};
}

// The 120 × 300 section is fixed, and the expected values rest on it: the sides lie 120 / 2 = 60
// off the axis and the bottom level is top - 300.
Json beam(Point a, Point b, double top, const char* ref) {
  return Json{{"id", "b-1"}, {"kind", "beam"}, {"story", "s-1f"}, {"layer", "l-struct"}, {"a", pt(a.x, a.y)},
              {"b", pt(b.x, b.y)}, {"w", 120}, {"h", 300}, {"top", top}, {"ref", ref}, {"material", "m-timber"}};
}

// An 8,000 × 6,000 footprint, counter-clockwise from the south-west corner: edge 0 faces south,
// 1 east, 2 north, 3 west.
const std::vector<Point> kFootprint{{0, 0}, {8000, 0}, {8000, 6000}, {0, 6000}};

// With baseEdge 0 the low side is the south edge, the reference for the expected fall arrows and
// eaves. Tests that need another pitch, plane reference or edge type overwrite the returned
// record.
Json roof(const char* type, std::string story = "s-1f") {
  return Json{{"id", "r-1"},   {"kind", "roof"}, {"story", std::move(story)}, {"layer", "l-roof"},
              {"poly", points(kFootprint)}, {"type", type}, {"pitch", 22.5}, {"baseEdge", 0},
              {"pivot", 2800}, {"thickness", 220}, {"material", "m-roof"}};
}

// The footprint as a wall-centre outline 600 inside with 600 of overhang on every edge.
Json withOverhangs(Json r) {
  // One overhang per edge, in footprint order. The base ring agrees with them: 0 + 600 = 600 and
  // 8000 - 600 = 7400 across, 6000 - 600 = 5400 up.
  r["base"] = points({{600, 600}, {7400, 600}, {7400, 5400}, {600, 5400}});
  r["overhangs"] = Json::array({600, 600, 600, 600});
  return r;
}

// Draws the whole storey and keeps the primitives whose element id matches. Their drawing order is
// kept, which matters because the roof tests pick lines by index. An element that draws nothing
// gives an empty vector.
std::vector<Primitive> primsOf(const Project& project, const std::string& id, PlanOptions options = {},
                               const char* story = "s-1f") {
  std::vector<Primitive> out;
  for (Primitive& p : planPrimitives(project, story, options))
    if (p.el == id) out.push_back(std::move(p));
  return out;
}

// Pointers into `prims`, which must outlive them.
std::vector<const Primitive*> ofType(std::vector<Primitive>&&, PrimType) = delete;
// A temporary vector picks the deleted overload above and fails to compile, since the pointers
// would dangle as soon as the statement ended. Callers therefore store the result of primsOf in a
// named variable first.
std::vector<const Primitive*> ofType(const std::vector<Primitive>& prims, PrimType t) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.t == t) out.push_back(&p);
  return out;
}

// Compares each coordinate on its own to 1e-6, enough to absorb the rounding of sines and square
// roots. The message adds the other coordinate, so a failure shows the whole point that was drawn.
void expectNear(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << "y " << got.y;
  EXPECT_NEAR(got.y, want.y, 1e-6) << "x " << got.x;
}

// ---- columns ----

struct ColumnCase {
  const char* name;
  double angle, w, d;
  // Passed on as the columnCross option; it also decides whether two diagonals or none are
  // expected.
  bool cross;
  std::vector<Point> corners;  // from the centre, in drawing order
};

TEST(FramePlan, ColumnIsAWhiteSquareTurnedByItsAngleWithDiagonalsUnlessTurnedOff) {
  // Half the diagonal of a 120 square, about 84.85. Turned by 45° the corners land on the axes:
  // (-60, -60), the first corner drawn, goes to (0, -r) and (60, -60) goes to (r, 0).
  const double r = 60 * std::sqrt(2.0);
  const ColumnCase cases[] = {
      {"45° square", 45, 120, 120, true, {{0, -r}, {r, 0}, {0, r}, {-r, 0}}},
      {"45° square, no cross", 45, 120, 120, false, {{0, -r}, {r, 0}, {0, r}, {-r, 0}}},
      // w runs along the angle: turned by 90° the 150 side stands north–south.
      {"90° 150 × 105", 90, 150, 105, true, {{52.5, -75}, {52.5, 75}, {-52.5, 75}, {-52.5, -75}}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlanOptions options;
    options.columnCross = c.cross;
    const auto prims = primsOf(emptyProject().putElement(column(c.angle, c.w, c.d)), "c-1", options);
    const auto polys = ofType(prims, PrimType::Poly);
    // The fatal ASSERT checks on sizes come before the indexing that relies on them; an EXPECT
    // would carry on and read past the end.
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0]->pen, pen::column);
    EXPECT_EQ(polys[0]->layer, "l-struct");
    ASSERT_TRUE(polys[0]->fill.has_value());
    EXPECT_EQ(polys[0]->fill->fill, "f-empty");
    ASSERT_EQ(polys[0]->rings.size(), 1u);
    const Ring& ring = polys[0]->rings[0];
    ASSERT_EQ(ring.size(), 4u);
    // Taking off the insertion point leaves offsets from the centre. The comparison goes index by
    // index, so a ring that starts at another corner or runs the other way round fails too.
    for (std::size_t i = 0; i < 4; ++i) expectNear(ring[i] - Point{1000, 1000}, c.corners[i]);

    const auto lines = ofType(prims, PrimType::Line);
    ASSERT_EQ(lines.size(), c.cross ? 2u : 0u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i]->pen, pen::thin);
      // Each diagonal joins opposite corners.
      ASSERT_EQ(lines[i]->pts.size(), 2u);
      expectNear(lines[i]->pts[0], ring[i]);
      expectNear(lines[i]->pts[1], ring[i + 2]);
    }
  }
}

// ---- beams ----

struct BeamLabelCase {
  const char* lang;
  const char* ref;
  // The level of the beam's top face even where ref is "bottom"; the label then has to subtract
  // the height of 300 itself.
  double top;
  const char* text;
};

TEST(FramePlan, BeamLabelGivesSizeAndTopOrBottomLevelInTheLabelLanguage) {
  // With ref "bottom" a top of 2800 reads 2800 - 300 = 2,500, and a top of 300 reads 0, which is
  // written ±0 rather than +0. A negative level keeps its minus sign and takes no plus.
  const BeamLabelCase cases[] = {
      {"EN", "top", 2800, "B 120×300  TOB +2,800"},
      {"EN", "bottom", 2800, "B 120×300  BOB +2,500"},
      {"JA", "top", 2800, "梁 120×300 天端 FL+2,800"},
      {"JA", "bottom", 2800, "梁 120×300 下端 FL+2,500"},
      {"JA", "top", -100, "梁 120×300 天端 FL-100"},
      {"EN", "bottom", 300, "B 120×300  BOB ±0"},
  };
  for (const BeamLabelCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Project p = emptyProject(c.lang).putElement(beam({0, 0}, {4000, 0}, c.top, c.ref));
    const std::vector<Primitive> prims = primsOf(p, "b-1");
    const auto texts = ofType(prims, PrimType::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, c.text);
  }
}

TEST(FramePlan, BeamSidesDashedAndLabelOutsideReadingFromBottomOrRight) {
  struct Case {
    const char* name;
    Point a, b;
    // Beside the middle of the beam, 2000 along it and 60 + 80 = 140 off the axis. Both horizontal
    // beams expect the same point, so reversing a beam must not move its label to the other side.
    Point labelAt;
    double rot;
  };
  // 120 wide: the sides 60 off the axis; the label 0.8 × 100 beyond the side at 1:100.
  const Case cases[] = {
      {"west to east", {0, 0}, {4000, 0}, {2000, 140}, 0},
      {"east to west", {4000, 0}, {0, 0}, {2000, 140}, 0},
      // Running south the text is turned to read from the right, so it stands to the west.
      {"north to south", {0, 4000}, {0, 0}, {-140, 2000}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prims = primsOf(emptyProject().putElement(beam(c.a, c.b, 2800, "top")), "b-1");
    const auto lines = ofType(prims, PrimType::Line);
    ASSERT_EQ(lines.size(), 2u);
    // Measuring from a along the beam (u) and across it (n) lets the same checks serve all three
    // directions.
    const Point u = unit(c.b - c.a), n = leftPerpendicular(u);
    double sides = 0;
    for (const Primitive* l : lines) {
      EXPECT_EQ(l->pen, pen::beam);
      EXPECT_EQ(l->dash, (std::vector<double>{3, 1.5}));
      ASSERT_EQ(l->pts.size(), 2u);
      // Both sides start level with a and end level with b, 4000 further on: they are neither
      // lengthened nor shortened, and they run in the beam's own direction.
      EXPECT_NEAR(dot(l->pts[0] - c.a, u), 0, 1e-9);
      EXPECT_NEAR(dot(l->pts[1] - c.a, u), 4000, 1e-9);
      // The offsets are signed, so a side on the left and one on the right give 60 - 60 = 0, while
      // two lines on the same side would give 120 or -120. The absolute value checked next could
      // not tell these apart.
      sides += dot(l->pts[0] - c.a, n);
      EXPECT_NEAR(std::abs(dot(l->pts[0] - c.a, n)), 60, 1e-9);
    }
    EXPECT_NEAR(sides, 0, 1e-9);  // one on each side
    const auto texts = ofType(prims, PrimType::Text);
    ASSERT_EQ(texts.size(), 1u);
    expectNear(texts[0]->at, c.labelAt);
    // In degrees. The beam running south would have a direction of -90°, but its label is expected
    // at 90°.
    EXPECT_NEAR(texts[0]->rot, c.rot, 1e-9);
    EXPECT_EQ(texts[0]->size, 1.8);
    EXPECT_EQ(texts[0]->anchor, TextAnchor::Middle);
    ASSERT_TRUE(texts[0]->lbl.has_value());
    EXPECT_EQ(texts[0]->lbl->tier, 3);
    EXPECT_TRUE(texts[0]->lbl->drop);
  }
}

TEST(FramePlan, BeamsHiddenByTheOptionsColumnsStay) {
  const Project p = emptyProject().putElement(beam({0, 0}, {4000, 0}, 2800, "top")).putElement(column(0, 120, 120));
  PlanOptions options;
  options.beams = false;
  EXPECT_TRUE(primsOf(p, "b-1", options).empty());
  // The square and its two diagonals. The beam below also gives three primitives: two sides and a
  // label. Counting them with default options proves that the empty result above comes from the
  // option and not from a beam that never draws.
  EXPECT_EQ(primsOf(p, "c-1", options).size(), 3u);
  EXPECT_EQ(primsOf(p, "b-1").size(), 3u);
}

// ---- roofs ----

TEST(RoofPlan, OutlineDashedInRoofPenOnItsOwnStoryOnly) {
  const Project p = emptyProject().putElement(roof("gable"));
  const auto prims = primsOf(p, "r-1");
  const auto lines = ofType(prims, PrimType::Line);
  ASSERT_EQ(lines.size(), 1u);  // a gable without overhangs: the outline alone
  EXPECT_TRUE(ofType(prims, PrimType::Text).empty());
  const Primitive& outline = *lines[0];
  EXPECT_EQ(outline.pen, pen::roof);
  EXPECT_EQ(outline.layer, "l-roof");
  EXPECT_EQ(outline.dash, (std::vector<double>{4, 2}));
  EXPECT_TRUE(outline.closed);
  // Compared exactly, without a tolerance: the outline has to repeat the stored vertices in their
  // order, with no closing point added, as the closed flag does that job.
  EXPECT_EQ(outline.pts, kFootprint);

  // primsOf draws s-1f unless told otherwise, so the same roof stored on s-2f must leave no trace
  // there.
  const Project upstairs = emptyProject().putElement(roof("gable", "s-2f"));
  EXPECT_TRUE(primsOf(upstairs, "r-1").empty());
}

TEST(RoofPlan, MonoRoofFallArrowThroughTheCentreWithHeadAndPitch) {
  const Project p = emptyProject().putElement(roof("mono"));
  const auto prims = primsOf(p, "r-1");
  const auto lines = ofType(prims, PrimType::Line);
  // The outline comes first and the shaft of the arrow second, which is why the shaft is read as
  // lines[1] below.
  ASSERT_EQ(lines.size(), 2u);
  // Low edge 0 faces south: the arrow runs 12 × 100 through the centre (4000, 3000) southward.
  ASSERT_EQ(lines[1]->pts.size(), 2u);
  // The shaft is 1200 long, half of it on each side of the centre: 3000 + 600 = 3600 down to 3000
  // - 600 = 2400. The first point is the high end, so the order of the points gives the fall.
  expectNear(lines[1]->pts[0], {4000, 3600});
  expectNear(lines[1]->pts[1], {4000, 2400});
  const auto polys = ofType(prims, PrimType::Poly);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0]->rings.size(), 1u);
  ASSERT_EQ(polys[0]->rings[0].size(), 3u);
  expectNear(polys[0]->rings[0][0], {4000, 2400});  // the head's tip at the low end
  // The head reaches back 250 from its tip, 2400 + 250 = 2650, and so lies over the shaft instead
  // of lengthening it.
  EXPECT_NEAR(boundingBox(polys[0]->rings[0]).max.y, 2650, 1e-9);
  const auto texts = ofType(prims, PrimType::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "22.5%");
  EXPECT_EQ(texts[0]->size, 2.5);

  // A flat roof gets the pitch text as well, and a whole number is written without decimals.
  Json flat = roof("flat");
  flat["pitch"] = 1;
  const std::vector<Primitive> flatPrims = primsOf(emptyProject().putElement(flat), "r-1");
  const auto flatTexts = ofType(flatPrims, PrimType::Text);
  ASSERT_EQ(flatTexts.size(), 1u);
  EXPECT_EQ(flatTexts[0]->text, "1%");
}

TEST(RoofPlan, PitchTextIsThePercentageWithAtMostTwoDecimals) {
  EXPECT_EQ(pitchText(40), "40%");
  EXPECT_EQ(pitchText(22.5), "22.5%");
  // 33.333… is rounded to two decimals, while the values above show that trailing zeros are
  // dropped.
  EXPECT_EQ(pitchText(100.0 / 3), "33.33%");
}

struct FallCase {
  const char* name;
  const char* type;
  // Null leaves the key out of the roof record, which is how the default low edge is tested.
  Json planeRef;
  std::optional<Point> fall;
};

TEST(RoofPlan, FallDirectionFollowsThePlaneReference) {
  // With "highPoint" the plane falls along the angle, so 90° gives (0, 1); with "lowPoint" it
  // rises along it, so 0° gives (-1, 0). Corner 3 is 8000 from the east edge but 6000 from the
  // south one, hence the fall to the east. The custom heights 0, 0 and 1200 at corners 0 to 2
  // define a plane rising 1200 over 6000 northward, so it falls south; two heights do not fix a
  // plane.
  const FallCase cases[] = {
      {"low edge: away from the inside of edge 0", "mono", Json(), Point{0, -1}},
      {"flat roofs drain like a low edge", "flat", Json(), Point{0, -1}},
      {"high edge 1 (east): falls west", "mono", Json{{"mode", "highEdge"}, {"index", 1}}, Point{-1, 0}},
      {"high point with an angle", "mono", Json{{"mode", "highPoint"}, {"index", 0}, {"angle", 90}}, Point{0, 1}},
      {"low point with an angle rises along it", "mono", Json{{"mode", "lowPoint"}, {"index", 0}, {"angle", 0}},
       Point{-1, 0}},
      // From corner 3 (north-west) the east edge is the farthest: the plane falls towards it.
      {"high point without an angle", "mono", Json{{"mode", "highPoint"}, {"index", 3}}, Point{1, 0}},
      {"custom heights: down the fitted plane", "mono",
       Json{{"mode", "custom"}, {"heights", Json::array({0, 0, 1200, Json()})}}, Point{0, -1}},
      {"custom with two heights falls back to the low edge", "mono",
       Json{{"mode", "custom"}, {"heights", Json::array({0, Json(), 1200, Json()})}}, Point{0, -1}},
      {"an index beyond the outline falls back to the low edge", "mono",
       Json{{"mode", "highEdge"}, {"index", 9}}, Point{0, -1}},
      {"gable roofs have no fall arrow", "gable", Json(), std::nullopt},
  };
  for (const FallCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json r = roof(c.type);
    if (!c.planeRef.is_null()) r["planeRef"] = c.planeRef;
    const auto fall = roofFallDirection(r);
    // Fatal, because the line below dereferences the expected value whenever a fall was returned.
    ASSERT_EQ(fall.has_value(), c.fall.has_value());
    if (fall) expectNear(*fall, *c.fall);
  }
}

TEST(RoofPlan, OverhangsDimensionedOnEaveEdgesOnly) {
  struct Case {
    const char* type;
    // One flag per edge in footprint order: south, east, north, west.
    std::vector<bool> eaves;
  };
  const Case cases[] = {
      {"hip", {true, true, true, true}},
      {"gable", {true, false, true, false}},  // the edges parallel to the base edge
      {"mono", {true, false, false, false}},  // the low side; the high side and verges are not eaves
      {"butterfly", {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const Json r = withOverhangs(roof(c.type));
    EXPECT_EQ(roofEaveEdges(r), c.eaves);
    std::vector<std::string> values;
    const std::vector<Primitive> prims = primsOf(emptyProject().putElement(r), "r-1");
    // The mono flag on a text marks the dimension figures and has nothing to do with the roof type
    // "mono". It keeps the pitch text, which a mono roof also draws, out of the count.
    for (const Primitive* t : ofType(prims, PrimType::Text))
      if (t->mono) values.push_back(t->text);
    EXPECT_EQ(values.size(), static_cast<std::size_t>(std::count(c.eaves.begin(), c.eaves.end(), true)));
    for (const std::string& v : values) EXPECT_EQ(v, "600");
  }
  // The south eave: from the middle of the wall-centre edge 600 out to the eave, ticked at both ends.
  const std::vector<Primitive> gable = primsOf(emptyProject().putElement(withOverhangs(roof("gable"))), "r-1");
  const auto lines = ofType(gable, PrimType::Line);
  // The outline, then three lines for each of the gable's two eaves: the dimension line and a tick
  // at either end.
  ASSERT_EQ(lines.size(), 1u + 2 * 3);
  expectNear(lines[1]->pts[0], {4000, 600});
  expectNear(lines[1]->pts[1], {4000, 0});
  // The first tick is 140 long and centred on the inner end of the dimension line, at the
  // wall-centre edge.
  EXPECT_NEAR(distance(lines[2]->pts[0], lines[2]->pts[1]), 140, 1e-9);
  EXPECT_EQ(centroid(lines[2]->pts), (Point{4000, 600}));

  // A custom roof takes its eaves from the edge types in the record, not from the base edge.
  Json custom = withOverhangs(roof("custom"));
  custom["edgeTypes"] = Json::array({"eave", "gable", "eave", "gable"});
  EXPECT_EQ(roofEaveEdges(custom), (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace harv
