// The annotation kinds in plan: dimension chains, texts, level marks, leader labels, revision
// clouds, drafting and markers; the signed level texts they print.
#include "workspace/drawing/annotation_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/validator.hpp"
#include "workspace/drawing/declutter.hpp"
#include "workspace/drawing/level_text.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/plan_view.hpp"

namespace harv {
namespace {

// The plot scale 1:100, as model millimetres per paper millimetre. Expected model lengths are
// paper sizes times S, so 1.2 × S is 120 mm; text sizes stay in paper millimetres.
constexpr double S = 100;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Completes a field list into an element record. `fields` is taken by value, so the caller's
// record stays as it was. Id, kind and story overwrite entries of the same name, while a layer
// already given is kept and l-anno fills in otherwise.
Json element(const std::string& id, const std::string& kind, Json fields, const std::string& story = "s-1f") {
  fields["id"] = id;
  fields["kind"] = kind;
  fields["story"] = story;
  if (!fields.contains("layer")) fields["layer"] = "l-anno";
  return fields;
}

// The primitives drawn for one element of the project's plan of its story.
std::vector<Primitive> drawn(const Project& project, const std::string& id, const std::string& story = "s-1f",
                             bool sheet = false) {
  PlanOptions options;
  options.S = S;
  options.sheet = sheet;
  std::vector<Primitive> out;
  // A plan also holds the primitives of the other elements on the story, such as the wall and door
  // behind a dimension, so they are filtered by element id. Plan order is kept, because the tests
  // pick primitives by index.
  for (Primitive& p : planPrimitives(project, story, options))
    if (p.el == id) out.push_back(std::move(p));
  return out;
}

std::vector<Primitive> ofType(const std::vector<Primitive>& prims, PrimType t) {
  std::vector<Primitive> out;
  for (const Primitive& p : prims)
    if (p.t == t) out.push_back(p);
  return out;
}

std::vector<std::string> texts(const std::vector<Primitive>& prims) {
  std::vector<std::string> out;
  for (const Primitive& p : ofType(prims, PrimType::Text)) out.push_back(p.text);
  return out;
}

// Allows a millionth of a millimetre for floating-point error. Both checks are non-fatal, and a
// failure is reported at these lines rather than in the calling test.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
}

// ---- signed levels ----

TEST(SignedLevelText, RoundsGroupsAndSigns) {
  struct Case {
    double mm;
    const char* ascii;
    const char* typographic;
  };
  // The value is rounded to whole millimetres before its sign and grouping are chosen. So -0.4
  // becomes 0 and prints ±0, and 999.6 becomes 1000 and gains a thousands separator. The two
  // expected texts differ for the negative levels, where the minus sign changes.
  const Case cases[] = {
      {0, "±0", "±0"},
      {0.4, "±0", "±0"},
      {-0.4, "±0", "±0"},
      {1234, "+1,234", "+1,234"},
      {-1234, "-1,234", "\u22121,234"},
      {999.6, "+1,000", "+1,000"},
      {-1234567.4, "-1,234,567", "\u22121,234,567"},
      {std::numeric_limits<double>::quiet_NaN(), "?", "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatSignedLevel(c.mm), c.ascii) << c.mm;
    EXPECT_EQ(formatSignedLevel(c.mm, kTypographicMinus), c.typographic) << c.mm;
  }
}

// ---- dimension chains ----

Json dimension(const std::vector<Point>& pts, Json refs = Json()) {
  // The measuring line runs from the first to the last of `pts` as given, not sorted. `pts` must
  // hold at least one point, since front() and back() of an empty array are undefined. `refs` pair
  // with the points by index; null leaves the key out.
  Json list = Json::array();
  for (Point p : pts) list.push_back(pt(p.x, p.y));
  Json d{{"pts", list}, {"line", Json::array({list.front(), list.back()})}, {"layer", "l-dims"}};
  if (!refs.is_null()) d["refs"] = std::move(refs);
  return element("dm-1", "dimension", std::move(d));
}

TEST(DimensionPlan, SpanTextsFromProjectedRoundedPositions) {
  struct Case {
    const char* name;
    std::vector<Point> pts;
    std::vector<std::string> spans;
  };
  // Positions are taken along the line, put in order and stripped of duplicates before the spans
  // are printed. In the third case 1820, 0, 910 and 0 reduce to 0, 910 and 1820, giving two spans
  // of 910. In the last, the point (455, 800) lies at 455 on the line, which leaves 1820 − 455 =
  // 1,365.
  const Case cases[] = {
      {"three identical points draw nothing", {{100, 0}, {100, 0}, {100, 0}}, {}},
      {"positions rounded to 0.1 mm", {{0, 0}, {910.04, 0}, {1820, 0}}, {"910", "910"}},
      {"unsorted with a duplicate", {{1820, 0}, {0, 0}, {910, 0}, {0, 0}}, {"910", "910"}},
      {"thousands separated", {{0, 0}, {3640, 0}}, {"3,640"}},
      // Only the position along the line counts: a point off the line measures where it projects.
      {"projected onto the measuring direction", {{0, 0}, {455, 800}, {1820, 0}}, {"455", "1,365"}},
  };
  for (const Case& c : cases) {
    const Project p = emptyProject("EN").putElement(dimension(c.pts));
    const auto prims = drawn(p, "dm-1");
    EXPECT_EQ(texts(prims), c.spans) << c.name;
    if (c.spans.empty()) {
      EXPECT_TRUE(prims.empty()) << c.name;
    }
  }
}

TEST(DimensionPlan, LineExtensionsTicksAndTexts) {
  // A vertical chain drawn top to bottom still reads from the right.
  const Project p = emptyProject("EN").putElement(dimension({{0, 2000}, {0, 1000}, {0, 0}}));
  const auto prims = drawn(p, "dm-1");
  // The checks below rely on the drawing order: lines[0] is the dimension line, lines[1] to
  // lines[3] are the extension lines and lines[4] to lines[6] the ticks. Reordering the drawing
  // code breaks them.
  const auto lines = ofType(prims, PrimType::Line);
  ASSERT_EQ(lines.size(), 1u + 3 + 3);  // the dimension line, 3 extension lines, 3 ticks
  for (const Primitive& l : lines) {
    EXPECT_EQ(l.pen, pen::dim);
    EXPECT_EQ(l.layer, "l-dims");
  }
  expectNear(lines[0].pts[0], {0, 2000});
  expectNear(lines[0].pts[1], {0, 0});
  // Points on the dimension line: extension lines cross it by 1.2 × S.
  EXPECT_NEAR(std::abs(lines[1].pts[1].x), 1.2 * S, 1e-6);
  // Ticks at 45°, 1.4 × S long.
  EXPECT_NEAR(distance(lines[4].pts[0], lines[4].pts[1]), 1.4 * S, 1e-6);
  // Equal horizontal and vertical extents mean 45°, and the absolute values leave open which
  // diagonal is used. A tick of 140 mm spans about 99 mm each way.
  EXPECT_NEAR(std::abs(lines[4].pts[1].x - lines[4].pts[0].x), std::abs(lines[4].pts[1].y - lines[4].pts[0].y), 1e-6);

  const auto labels = ofType(prims, PrimType::Text);
  ASSERT_EQ(labels.size(), 2u);
  for (const Primitive& t : labels) {
    EXPECT_DOUBLE_EQ(t.rot, 90);
    EXPECT_TRUE(t.mono);
    EXPECT_DOUBLE_EQ(t.size, 2);
    ASSERT_TRUE(t.lbl);
    EXPECT_EQ(t.lbl->tier, 1);
    EXPECT_NEAR(std::abs(t.at.x), 0.6 * S, 1e-6);
  }
  // Separate groups let decluttering move one span's text while its neighbour stays; texts that
  // share a group move together.
  EXPECT_NE(labels[0].lbl->g, labels[1].lbl->g);
}

TEST(DimensionPlan, RefsFollowWallEndsOpeningJambsAndAxes) {
  Json wall{{"a", pt(0, 0)}, {"b", pt(3640, 0)}, {"layer", "l-wall-ext"}};
  // `t` is the distance of the door's centre from the wall's start, so with a width of 800 the
  // jambs stand at 1000 − 400 = 600 and 1000 + 400 = 1400.
  Json door{{"wall", "w-1"}, {"t", 1000}, {"width", 800}, {"height", 2000}, {"sill", 0}, {"layer", "l-open"}};
  Project p = emptyProject("EN")
                  .putElement(element("w-1", "wall", wall))
                  .putElement(element("o-1", "door", door));
  Json grid = p.get("grid");
  grid["axes"] = Json::array({Json{{"id", "ax-1"}, {"name", "X2"}, {"dir", "x"}, {"pos", 2730}}});
  p = p.set("grid", grid);
  // Stored where the targets used to be; the refs move them to where they are now.
  const Json refs = Json::array({Json{{"el", "w-1"}, {"end", "a"}}, Json{{"el", "o-1"}, {"end", "start"}},
                                 Json{{"el", "o-1"}, {"end", "end"}}, Json{{"el", "ax-1"}},
                                 Json{{"el", "w-1"}, {"end", "b"}}, Json{{"el", "gone"}, {"end", "a"}}});
  // Four stored x values differ from where their targets now are: 500 against 600, 1300 against
  // 1400, 2500 against 2730 and 3000 against 3640. Using the stored points would fail the checks.
  p = p.putElement(dimension({{0, 0}, {500, 0}, {1300, 0}, {2500, 0}, {3000, 0}, {4000, 0}}, refs));
  const std::vector<Point> pts = dimensionPoints(p, *p.element("dm-1"));
  ASSERT_EQ(pts.size(), 6u);
  expectNear(pts[1], {600, 0});
  expectNear(pts[2], {1400, 0});
  expectNear(pts[3], {2730, 0});
  expectNear(pts[4], {3640, 0});
  expectNear(pts[5], {4000, 0});  // a missing target keeps the stored point
  EXPECT_EQ(texts(drawn(p, "dm-1")), (std::vector<std::string>{"600", "800", "1,330", "910", "360"}));
}

// ---- texts ----

TEST(TextPlan, AngleKeptReadableWithAnchorFlipped) {
  struct Case {
    double angle;
    const char* anchor;
    double rot;
    TextAnchor drawnAnchor;
  };
  // Text is kept above −90° and up to 90° inclusive. An angle outside that range is turned by 180°
  // and start and end change places, so the text covers the same ground: 135 − 180 = −45, with
  // start becoming End. 270 equals −90 and turns to 90, whereas a given 90 stays. −200 equals 160
  // and becomes −20; a middle anchor needs no swap.
  const Case cases[] = {
      {135, "start", -45, TextAnchor::End},   {-135, "end", 45, TextAnchor::Start},
      {90, "start", 90, TextAnchor::Start},   {270, "start", 90, TextAnchor::End},
      {30, "middle", 30, TextAnchor::Middle}, {-200, "middle", -20, TextAnchor::Middle},
  };
  for (const Case& c : cases) {
    const Json text{{"at", pt(1000, 1000)}, {"text", "Note"}, {"size", 2.5}, {"angle", c.angle},
                    {"anchor", c.anchor},   {"pen", 14}};
    const auto prims = drawn(emptyProject("EN").putElement(element("tx-1", "text", text)), "tx-1");
    ASSERT_EQ(prims.size(), 1u) << c.angle;
    EXPECT_NEAR(prims[0].rot, c.rot, 1e-9) << c.angle;
    EXPECT_EQ(prims[0].anchor, c.drawnAnchor) << c.angle;
  }
}

TEST(TextPlan, OneTextPerLineAtTheLinePitch) {
  const Json text{{"at", pt(0, 0)}, {"text", "First\nSecond\nThird"}, {"size", 2}, {"angle", 0},
                  {"anchor", "start"}, {"pen", 14}, {"bold", true}};
  const auto prims = drawn(emptyProject("EN").putElement(element("tx-1", "text", text)), "tx-1");
  ASSERT_EQ(prims.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // `at` places the first line and the others follow downwards at 1.45 × 2 × 100 = 290 mm, so y
    // is 0, −290 and −580.
    expectNear(prims[i].at, {0, -1.45 * 2 * S * static_cast<double>(i)});
    EXPECT_TRUE(prims[i].bold);
    EXPECT_EQ(prims[i].pen, 14);
    ASSERT_TRUE(prims[i].lbl);
    EXPECT_EQ(prims[i].lbl->tier, 3);
    EXPECT_EQ(prims[i].lbl->g, prims[0].lbl->g);  // the lines move together
  }
  EXPECT_EQ(texts(prims), (std::vector<std::string>{"First", "Second", "Third"}));
}

// ---- level marks ----

TEST(LevelMarkPlan, TextsByDisplayDatum) {
  // `main` gives the level against the display datum, `second` against the other reference. With
  // 1FL, 2F plus 300 is GL 3,350 + 300 = 3,650, which is 3,650 − 500 = 3,150 above 1F. With GL,
  // the second text is the height above the mark's own story, so 1F minus 600 reads GL -100 and FL
  // -600.
  struct Case {
    const char* datum;
    const char* story;
    double offset;
    const char* label;
    const char* main;
    const char* second;
  };
  // 1F at GL+500, 2F at GL+3,350.
  const Case cases[] = {
      {"1FL", "s-1f", 0, "1FL", "1FL ±0", "GL +500"},
      {"1FL", "s-2f", 300, "", "+3,150", "GL +3,650"},
      {"1FL", "s-1f", -1234, "Doma", "Doma -1,234", "GL -734"},
      {"GL", "s-2f", 0, "2FL", "2FL GL +3,350", "FL ±0"},
      {"GL", "s-1f", -600, "", "GL -100", "FL -600"},
  };
  for (const Case& c : cases) {
    Project p = emptyProject("EN").set("levels", Json{{"displayDatum", c.datum}});
    Json mark{{"at", pt(0, 0)}, {"offset", c.offset}};
    // An empty label leaves the key out instead of storing an empty string; the main text then
    // starts with the level, without a leading space.
    if (*c.label) mark["label"] = c.label;
    p = p.putElement(element("lv-1", "levelmark", mark, c.story));
    const auto [main, second] = levelMarkTexts(p, *p.element("lv-1"));
    EXPECT_EQ(main, c.main) << c.datum << " " << c.offset;
    EXPECT_EQ(second, c.second) << c.datum << " " << c.offset;
  }
}

TEST(LevelMarkPlan, TriangleRuleAndTwoTexts) {
  const Project p = emptyProject("EN").putElement(
      element("lv-1", "levelmark", Json{{"at", pt(1000, 2000)}, {"offset", 0}, {"label", "1FL"}}));
  const auto prims = drawn(p, "lv-1");
  const auto polys = ofType(prims, PrimType::Poly);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].rings[0].size(), 3u);
  expectNear(polys[0].rings[0][0], {1000, 2000});  // the tip at the point
  EXPECT_NEAR(polys[0].rings[0][1].y - 2000, 1.6 * S, 1e-9);
  ASSERT_TRUE(polys[0].fill);
  EXPECT_EQ(polys[0].fill->bg, std::string(kSolidColour));
  EXPECT_EQ(ofType(prims, PrimType::Line).size(), 1u);
  const auto labels = ofType(prims, PrimType::Text);
  ASSERT_EQ(labels.size(), 2u);
  // No display datum is set in this test, so the text also pins the default of a new project:
  // levels relative to 1FL.
  EXPECT_EQ(labels[0].text, "1FL ±0");
  EXPECT_TRUE(labels[0].bold);
  EXPECT_DOUBLE_EQ(labels[0].size, 2);
  EXPECT_EQ(labels[1].text, "GL +500");
  EXPECT_DOUBLE_EQ(labels[1].size, 1.7);
  EXPECT_GT(labels[0].at.y, labels[1].at.y);
}

// ---- leader labels ----

Json leader(std::vector<Point> pts, Json more = Json::object()) {
  Json list = Json::array();
  for (Point q : pts) list.push_back(pt(q.x, q.y));
  Json l{{"pts", list}, {"head", "arrow"}, {"mode", "text"}, {"text", "Sealant"}, {"size", 2.5}, {"pen", 2}};
  l.update(more);
  return element("dr-1", "label", std::move(l));
}

TEST(LabelPlan, ArrowHeadShelfAndTextSide) {
  // `side` is 1 or −1, the direction in which shelf and text run from the leader's end.
  // Multiplying by it lets one set of checks serve both cases.
  struct Case {
    const char* name;
    Point end;
    TextAnchor anchor;
    double side;
  };
  const Case cases[] = {
      {"leader ending to the right", {1000, 1000}, TextAnchor::Start, 1},
      {"leader ending to the left", {-1000, 1000}, TextAnchor::End, -1},
  };
  for (const Case& c : cases) {
    const auto prims = drawn(emptyProject("EN").putElement(leader({{0, 0}, c.end}, Json{{"text", "A\nB"}})), "dr-1");
    const auto lines = ofType(prims, PrimType::Line);
    ASSERT_EQ(lines.size(), 2u) << c.name;  // the leader and the shelf
    const Primitive& shelf = lines[1];
    expectNear(shelf.pts[0], c.end);
    EXPECT_DOUBLE_EQ(shelf.pts[1].y, c.end.y) << c.name;
    // The shelf must be longer than the 0.5 × 100 = 50 mm by which the text is set off from the
    // leader's end, so that it reaches under the text.
    EXPECT_GT((shelf.pts[1].x - c.end.x) * c.side, 0.5 * S) << c.name;

    const auto polys = ofType(prims, PrimType::Poly);
    ASSERT_EQ(polys.size(), 1u) << c.name;
    const Ring& head = polys[0].rings[0];
    expectNear(head[0], {0, 0});
    EXPECT_NEAR(distance(head[1], head[2]), 1.2 * S, 1e-6) << c.name;
    EXPECT_NEAR(distance((head[1] + head[2]) / 2, head[0]), 2.2 * S, 1e-6) << c.name;

    const auto labels = ofType(prims, PrimType::Text);
    ASSERT_EQ(labels.size(), 2u) << c.name;
    EXPECT_EQ(labels[0].text, "A");
    EXPECT_EQ(labels[1].text, "B");
    // The lines are 1.45 × 2.5 × 100 = 362.5 mm apart and stack upwards from the shelf, so the
    // first line is the highest.
    EXPECT_NEAR(labels[0].at.y - labels[1].at.y, 1.45 * 2.5 * S, 1e-6) << c.name;
    EXPECT_GT(labels[1].at.y, c.end.y) << c.name;  // the last line sits on the shelf
    EXPECT_NEAR(labels[1].at.x, c.end.x + c.side * 0.5 * S, 1e-6) << c.name;
    EXPECT_EQ(labels[0].anchor, c.anchor) << c.name;
  }
}

TEST(LabelPlan, DotHeadAndDashedLeader) {
  const auto prims = drawn(
      emptyProject("EN").putElement(leader({{0, 0}, {800, 400}}, Json{{"head", "dot"}, {"lineType", "dashed"}})),
      "dr-1");
  const auto circles = ofType(prims, PrimType::Circle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0].r, 0.6 * S);
  EXPECT_EQ(circles[0].fillColor, kSolidColour);
  EXPECT_EQ(ofType(prims, PrimType::Line)[0].dash, linetype::dashed);
  EXPECT_TRUE(ofType(prims, PrimType::Poly).empty());
}

TEST(LabelPlan, AutoTextIsTheTargetsBuildUp) {
  const Json wall{{"a", pt(0, 0)}, {"b", pt(3640, 0)}, {"buildUp", "bu-ext01"}, {"layer", "l-wall-ext"}};
  const Json room{{"name", "Living"}, {"seed", pt(500, 500)},
                  {"finishes", Json{{"floor", "Parquet"}, {"wall", "Wallpaper"}, {"ceiling", ""}}}};
  const Json beam{{"a", pt(0, 0)}, {"b", pt(3640, 0)}, {"w", 120}, {"h", 240}, {"material", "m-timber"}};
  for (const char* lang : {"EN", "JA"}) {
    const bool ja = std::string(lang) == "JA";
    const Project p = emptyProject(lang)
                          .putElement(element("w-1", "wall", wall))
                          .putElement(element("z-1", "zone", room))
                          .putElement(element("b-1", "beam", beam));
    // The label is handed straight to labelText without being stored in the project; just its
    // target is looked up in `p`.
    auto text = [&](Json more) {
      Json l = leader({{0, 0}, {500, 500}}, std::move(more));
      return labelText(p, l);
    };
    const std::string wallText = text(Json{{"mode", "auto"}, {"target", "w-1"}});
    const std::string larch = ja ? "カラマツ下見板 150×18 18" : "Larch siding 150×18 (横張り) 18";
    EXPECT_EQ(wallText.substr(0, wallText.find('\n')), larch) << lang;
    EXPECT_EQ(std::count(wallText.begin(), wallText.end(), '\n'), 4) << lang;  // five layers
    EXPECT_NE(wallText.find(" 105 ("), std::string::npos) << wallText;     // the framed layer
    EXPECT_NE(wallText.find(" 45@455)"), std::string::npos) << wallText;
    const std::string inlined = text(Json{{"mode", "auto"}, {"target", "w-1"}, {"inline", true}});
    EXPECT_EQ(inlined.find('\n'), std::string::npos);
    // Inline, the layers are joined by a slash instead of line breaks. size() counts UTF-8 bytes,
    // so the prefix length is right for the Japanese text too; the 3 covers the separator.
    EXPECT_EQ(inlined.substr(0, larch.size() + 3), larch + " / ");

    // Headings follow the project's language while the finishes print as entered. The empty
    // ceiling finish gets no line, not a bare heading.
    EXPECT_EQ(text(Json{{"mode", "auto"}, {"target", "z-1"}}),
              ja ? "床: Parquet\n壁: Wallpaper" : "Floor: Parquet\nWall: Wallpaper");
    EXPECT_NE(text(Json{{"mode", "auto"}, {"target", "b-1"}}).find(" 120×240"), std::string::npos);
    // An automatic label whose target is gone falls back to its stored text, and to a placeholder
    // when that is empty. The placeholder is the same in both languages.
    EXPECT_EQ(text(Json{{"mode", "auto"}, {"target", "gone"}, {"text", ""}}), "(no build-up)");
    EXPECT_EQ(text(Json{{"mode", "auto"}, {"target", "gone"}, {"text", "See detail 3"}}), "See detail 3");
    EXPECT_EQ(text(Json{{"mode", "text"}, {"target", "w-1"}, {"text", "Own"}}), "Own");
  }
}

// ---- revision clouds ----

TEST(RevisionCloudPlan, ArcsPerSideBulgeOutwardAndTag) {
  struct Case {
    const char* name;
    double arc;
    std::size_t perSide;
  };
  // A 2,000 mm square at 1:100: arc 5 → 2,000 ÷ 500 = 4 pieces a side.
  const Case cases[] = {{"arc 5", 5, 4}, {"arc 3", 3, 7}, {"arc larger than the side", 50, 1}};
  for (bool clockwise : {false, true}) {
    for (const Case& c : cases) {
      Json square = Json::array({pt(0, 0), pt(2000, 0), pt(2000, 2000), pt(0, 2000)});
      // Reversing the points reverses the winding. The outer side has to be found from it, or the
      // arcs of one of the two outlines would bulge inwards.
      if (clockwise) std::reverse(square.begin(), square.end());
      const Json cloud{{"pts", square}, {"arc", c.arc}, {"pen", 2}, {"layer", "l-rev"}};
      const auto prims = drawn(emptyProject("EN").putElement(element("dr-1", "revcloud", cloud)), "dr-1");
      const auto arcs = ofType(prims, PrimType::Arc);
      ASSERT_EQ(arcs.size(), 4 * c.perSide) << c.name;
      for (const Primitive& a : arcs) {
        EXPECT_NEAR(arcSweep(a.a0, a.a1), 2.4, 1e-9) << c.name;
        // The average of both angles is the middle of the arc as long as a1 is not wrapped back
        // below a0. The point at that angle is the one farthest from the arc's chord.
        const double mid = (a.a0 + a.a1) / 2;
        const Point top = a.c + Point{std::cos(mid), std::sin(mid)} * a.r;
        // The bulge of every arc lies outside the square.
        EXPECT_TRUE(top.x < -1e-6 || top.x > 2000 + 1e-6 || top.y < -1e-6 || top.y > 2000 + 1e-6)
            << c.name << " clockwise " << clockwise;
      }
      EXPECT_TRUE(ofType(prims, PrimType::Text).empty());
    }
  }
  // `rev` turns on the tag; the square clouds above have none and print no text. With no layer
  // given, element() fills in l-anno.
  const Json tagged{{"pts", Json::array({pt(0, 0), pt(2000, 0), pt(2000, 2000)})}, {"arc", 5}, {"pen", 2},
                    {"rev", "2"}};
  const auto prims = drawn(emptyProject("EN").putElement(element("dr-1", "revcloud", tagged)), "dr-1");
  const auto labels = ofType(prims, PrimType::Text);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "2");
  EXPECT_TRUE(labels[0].bold);
  const auto lines = ofType(prims, PrimType::Line);
  // The cloud itself is made of arcs, so the single line is the tag's outline, 4 × 100 = 400 mm
  // high across its first three points.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  EXPECT_NEAR(std::max({lines[0].pts[0].y, lines[0].pts[1].y, lines[0].pts[2].y}) -
                  std::min({lines[0].pts[0].y, lines[0].pts[1].y, lines[0].pts[2].y}),
              4 * S, 1e-6);
}

// ---- drafting ----

TEST(DraftingPlan, LinesPolygonsArcsAndCircles) {
  Project p = emptyProject("EN")
                  .putElement(element("dr-l", "line2d",
                                      Json{{"a", pt(0, 0)}, {"b", pt(1000, 0)}, {"pen", 120}, {"lineType", "dashdot"},
                                           {"arrows", "both"}}))
                  .putElement(element("dr-p", "poly2d",
                                      Json{{"pts", Json::array({pt(0, 0), pt(1000, 0), pt(0, 1000)})},
                                           {"closed", true}, {"pen", 2}, {"fill", "f-diag"}, {"fillPen", 10},
                                           {"outline", false}}))
                  .putElement(element("dr-a", "arc2d", Json{{"c", pt(0, 0)}, {"r", 500}, {"a0", 0}, {"a1", 90}, {"pen", 2}}))
                  .putElement(element("dr-c", "circle2d", Json{{"c", pt(5, 5)}, {"r", 300}, {"pen", 2}}));
  const auto line = drawn(p, "dr-l");
  // The line itself and a head for either end, since `arrows` is both. The heads have their tips
  // on the end points, so the line's length is unchanged.
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0].pen, 120);
  EXPECT_EQ(line[0].dash, linetype::dashdot);
  const auto heads = ofType(line, PrimType::Poly);
  ASSERT_EQ(heads.size(), 2u);
  expectNear(heads[0].rings[0][0], {0, 0});
  expectNear(heads[1].rings[0][0], {1000, 0});
  EXPECT_NEAR(distance(heads[1].rings[0][1], heads[1].rings[0][2]), 1.5 * S, 1e-6);

  const auto poly = drawn(p, "dr-p");
  ASSERT_EQ(poly.size(), 1u);
  // The pen is absent rather than zero, while the hatch brings its own from `fillPen`.
  EXPECT_FALSE(poly[0].pen);  // filled without an outline
  ASSERT_TRUE(poly[0].fill);
  EXPECT_EQ(poly[0].fill->fill, "f-diag");
  EXPECT_EQ(poly[0].fill->pen, 10);

  const auto arc = drawn(p, "dr-a");
  ASSERT_EQ(arc.size(), 1u);
  // Stored angles are in degrees and drawn ones in radians, so 90 becomes π ÷ 2.
  EXPECT_DOUBLE_EQ(arc[0].a1, std::numbers::pi / 2);
  const auto circle = drawn(p, "dr-c");
  ASSERT_EQ(circle.size(), 1u);
  EXPECT_EQ(circle[0].t, PrimType::Circle);
  EXPECT_DOUBLE_EQ(circle[0].r, 300);
}

// ---- markers ----

TEST(MarkerPlan, SectionLineStubsBubblesAndArrows) {
  const Json section{{"a", pt(0, 0)}, {"b", pt(6000, 0)}, {"name", "B-B"}, {"depth", 20000}, {"zMin", -2000},
                     {"zMax", 10000}};
  const auto prims = drawn(emptyProject("EN").putElement(element("mk-1", "section", section)), "mk-1");
  const auto lines = ofType(prims, PrimType::Line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].dash, dashes::sectionLine);
  EXPECT_EQ(texts(prims), (std::vector<std::string>{"B", "B"}));
  const auto circles = ofType(prims, PrimType::Circle);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_DOUBLE_EQ(circles[0].r, 2.6 * S);
  // The arrows point to the viewing side, the left of a→b (north here).
  for (const Primitive& head : ofType(prims, PrimType::Poly)) EXPECT_GT(head.rings[0][0].y, 4 * S);
}

TEST(MarkerPlan, ElevationLetterAndNameInTheLabelLanguage) {
  struct Case {
    const char* lang;
    const char* name;
    Point a, b;
    const char* letter;
    const char* printed;
  };
  // The letter comes from the viewing direction, not the name. A marker looks to the left of a→b
  // and takes the letter of the opposite side: the first runs north, looks west and gets E, and
  // Garden side runs west, looks south and gets N. Under JA the compass names are translated
  // whatever their case; other names, and the names under EN or EN+JA, print as entered.
  const Case cases[] = {
      {"JA", "east", {10000, -2000}, {10000, 8000}, "E", "東立面"},
      {"JA", "South", {-2000, -4000}, {12000, -4000}, "S", "南立面"},
      {"JA", "Garden side", {12000, 10000}, {-2000, 10000}, "N", "Garden side"},
      {"EN", "east", {10000, -2000}, {10000, 8000}, "E", "east"},
      {"EN+JA", "West", {-4000, 8000}, {-4000, -2000}, "W", "West"},
  };
  for (const Case& c : cases) {
    const Json marker{{"a", pt(c.a.x, c.a.y)}, {"b", pt(c.b.x, c.b.y)}, {"name", c.name}, {"depth", 20000},
                      {"zMin", -2000}, {"zMax", 10000}};
    const Project p = emptyProject("EN").set("labelLang", Json(c.lang)).putElement(element("mk-1", "elevation", marker));
    const auto prims = drawn(p, "mk-1");
    const auto labels = ofType(prims, PrimType::Text);
    ASSERT_EQ(labels.size(), 2u) << c.name;
    EXPECT_EQ(labels[0].text, c.letter) << c.name;
    EXPECT_EQ(labels[0].role, "elev-letter");
    EXPECT_EQ(labels[1].text, c.printed) << c.name;
    EXPECT_DOUBLE_EQ(labels[1].size, 1.8);
    EXPECT_EQ(ofType(prims, PrimType::Line)[0].dash, dashes::elevationReference);
    // The name stays clear of the reference line and of the pointer, whichever way it looks.
    const LabelQuad name = textQuad(labels[1], S);
    EXPECT_FALSE(segmentCrossesQuad(c.a, c.b, name)) << c.name;
    // The ring is copied out of a temporary list, since a reference to it would dangle. at()
    // throws if no pointer was drawn.
    const Ring pointer = ofType(prims, PrimType::Poly).at(0).rings.at(0);
    for (std::size_t i = 0; i < pointer.size(); ++i)
      EXPECT_FALSE(segmentCrossesQuad(pointer[i], pointer[(i + 1) % pointer.size()], name)) << c.name;
    // Sheets keep the marker and leave out the reference line.
    const auto onSheet = drawn(p, "mk-1", "s-1f", true);
    EXPECT_EQ(ofType(onSheet, PrimType::Text).size(), 2u);
    for (const Primitive& l : ofType(onSheet, PrimType::Line)) EXPECT_NE(l.role, "elev-ref");
  }
}

// ---- field lists ----

TEST(AnnotationKinds, StrictValidationOfTheFieldLists) {
  // Strict mode must report exactly one problem for a faulty record, so a case breaks one rule at
  // a time.
  struct Case {
    const char* kind;
    Json fields;
    const char* problem;  // empty: valid
  };
  const Json square = Json::array({pt(0, 0), pt(1, 0), pt(1, 1)});
  // Several cases test the limits: size 600 is over 500, pen 256 is just over 255, and a radius of
  // 0 is refused because that bound is exclusive. A label with one point and an empty text, a
  // level mark without a label and a polygon with a null `fillBg` are valid, so drawing code can
  // meet them.
  const Case cases[] = {
      {"text", Json{{"at", pt(0, 0)}, {"text", "A"}, {"size", 2.5}, {"angle", 0}, {"anchor", "start"}, {"pen", 14}}, ""},
      {"text", Json{{"at", pt(0, 0)}, {"size", 2.5}, {"angle", 0}, {"anchor", "start"}, {"pen", 14}}, "text is required"},
      {"text", Json{{"at", pt(0, 0)}, {"text", "A"}, {"size", 2.5}, {"angle", 0}, {"anchor", "top"}, {"pen", 14}},
       "anchor must be one of \"start\", \"middle\", \"end\""},
      {"levelmark", Json{{"at", pt(0, 0)}, {"offset", 0}}, ""},
      {"label", Json{{"pts", Json::array({pt(0, 0)})}, {"head", "arrow"}, {"mode", "auto"}, {"text", ""}, {"size", 2.5},
                     {"pen", 2}},
       ""},
      {"label", Json{{"pts", Json::array({pt(0, 0)})}, {"head", "arrow"}, {"mode", "text"}, {"text", ""}, {"size", 600},
                     {"pen", 2}},
       "size must be from 0 to 500"},
      {"revcloud", Json{{"pts", Json::array({pt(0, 0), pt(1, 0)})}, {"arc", 5}, {"pen", 2}}, "pts needs at least 3 points"},
      {"line2d", Json{{"a", pt(0, 0)}, {"b", pt(1, 0)}, {"pen", 256}}, "pen must be from 0 to 255"},
      {"poly2d", Json{{"pts", square}, {"closed", true}, {"pen", 2}, {"fillBg", nullptr}}, ""},
      {"arc2d", Json{{"c", pt(0, 0)}, {"r", 0}, {"a0", 0}, {"a1", 90}, {"pen", 2}},
       "r must be greater than 0 and at most 10000000"},
      {"circle2d", Json{{"c", pt(0, 0)}, {"r", 10}, {"pen", 2}, {"lineType", "dotted"}}, ""},
  };
  for (const Case& c : cases) {
    const auto problems = validateElement(element("x-1", c.kind, c.fields), nullptr, ValidationMode::Strict);
    if (!*c.problem) {
      EXPECT_TRUE(problems.empty()) << c.kind << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.kind;
      EXPECT_EQ(problems[0], c.problem);
    }
  }
}

}  // namespace
}  // namespace harv
