/*
 * Checks that decluttering moves label groups clear of walls, fixed texts and one another. A text
 * without a label group is an obstacle and stays put; one with a group may be shifted, shrunk,
 * turned or, if the group allows it, left out. The tests build primitives in model millimetres,
 * pass them to declutterLabels with the scale, and measure the result with textQuad, quadsOverlap
 * and segmentCrossesQuad. Those geometry functions are tested first because the later checks rest
 * on them.
 */
#include "workspace/drawing/declutter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"

namespace harv {
namespace {

constexpr double S = 100;

// Anchor and baseline are both in the middle, so `at` is the centre of the text's box. Without a
// label group the text counts as an obstacle.
Primitive text(Point at, const std::string& s, double size = 2.5, const std::string& el = "") {
  Primitive p = Primitive::label("l-anno", 14, at, s, size, TextAnchor::Middle);
  p.baseline = TextBaseline::Middle;
  p.el = el;
  return p;
}

// Makes the text movable, with its own position as the group's anchor and no zone to stay in.
// `drop` allows the group to be left out when no place is free.
Primitive grouped(Primitive p, const std::string& g, int tier, bool drop = false) {
  p.lbl = LabelGroup{g, tier, p.at, drop, nullptr, nullptr};
  return p;
}

Primitive wallLine(Point a, Point b) { return Primitive::line("l-wall-ext", 4, {a, b}); }

JsonPtr zoneOf(const Polygon& outline) {
  Json zone = Json::array();
  for (const Point& p : outline) zone.push_back(pointRecord(p));
  return std::make_shared<const Json>(std::move(zone));
}

// The texts of each label group as placed.
std::map<std::string, std::vector<LabelQuad>> groupQuads(const std::vector<Primitive>& prims) {
  std::map<std::string, std::vector<LabelQuad>> out;
  for (const Primitive& p : prims)
    if (p.t == PrimType::Text && p.lbl) out[p.lbl->g].push_back(textQuad(p, S));
  return out;
}

bool groupsOverlap(const std::vector<LabelQuad>& a, const std::vector<LabelQuad>& b) {
  for (const LabelQuad& qa : a)
    for (const LabelQuad& qb : b)
      if (quadsOverlap(qa, qb)) return true;
  return false;
}

// Returns the first match, or null when the text was dropped. The pointer is into `prims`, so the
// vector must outlive it.
const Primitive* findText(const std::vector<Primitive>& prims, const std::string& s) {
  for (const Primitive& p : prims)
    if (p.t == PrimType::Text && p.text == s) return &p;
  return nullptr;
}

TEST(DeclutterGeometry, TextQuadFollowsAnchorBaselineAndRotation) {
  // Corners are numbered from the text's own lower left, also after a turn. A narrow character is
  // 0.6 of the size wide, so "AB" takes 2 × 0.6 × 2 = 2.4 paper mm. Turning the corner (240, 200)
  // by 90° gives (−200, 240).
  struct Case {
    TextAnchor anchor;
    TextBaseline baseline;
    double rot;
    Point lowerLeft;  // first corner
    Point upperRight;  // third corner
  };
  // "AB" at size 2: 2.4 × 2 paper mm, i.e. 240 × 200 model mm at 1:100.
  const Case cases[] = {
      {TextAnchor::Start, TextBaseline::Bottom, 0, {0, 0}, {240, 200}},
      {TextAnchor::Middle, TextBaseline::Middle, 0, {-120, -100}, {120, 100}},
      {TextAnchor::End, TextBaseline::Top, 0, {-240, -200}, {0, 0}},
      {TextAnchor::Start, TextBaseline::Bottom, 90, {0, 0}, {-200, 240}},
  };
  for (const Case& c : cases) {
    Primitive p = Primitive::label("l-anno", 14, {0, 0}, "AB", 2, c.anchor);
    p.baseline = c.baseline;
    p.rot = c.rot;
    const LabelQuad q = textQuad(p, S);
    EXPECT_NEAR(q[0].x, c.lowerLeft.x, 1e-9);
    EXPECT_NEAR(q[0].y, c.lowerLeft.y, 1e-9);
    EXPECT_NEAR(q[2].x, c.upperRight.x, 1e-9);
    EXPECT_NEAR(q[2].y, c.upperRight.y, 1e-9);
  }
  // Wide characters count a full size each.
  const LabelQuad wide = textQuad(Primitive::label("l-anno", 14, {0, 0}, "和室", 2), S);
  EXPECT_NEAR(wide[1].x, 400, 1e-9);
}

TEST(DeclutterGeometry, OverlapTestsSeparateTouchingAndTurnedShapes) {
  const LabelQuad a{Point{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const LabelQuad touching{Point{100, 0}, {200, 0}, {200, 100}, {100, 100}};
  const LabelQuad inside{Point{40, 40}, {60, 40}, {60, 60}, {40, 60}};
  // A diamond whose box meets `a` but which stays clear of it.
  const LabelQuad diamond{Point{150, 60}, {190, 100}, {150, 140}, {110, 100}};
  // Sharing the edge at x 100 is not an overlap, so labels may sit edge to edge. The two checks
  // after it cover containment, where no edges cross, in both argument orders.
  EXPECT_FALSE(quadsOverlap(a, touching));
  EXPECT_TRUE(quadsOverlap(a, inside));
  EXPECT_TRUE(quadsOverlap(inside, a));
  EXPECT_FALSE(quadsOverlap(a, diamond));
  EXPECT_TRUE(segmentCrossesQuad({-50, 50}, {150, 50}, a));
  EXPECT_TRUE(segmentCrossesQuad({50, 50}, {50, 50}, a));     // a point inside
  EXPECT_FALSE(segmentCrossesQuad({100, -50}, {100, 150}, a));  // along an edge
  EXPECT_FALSE(segmentCrossesQuad({90, 130}, {130, 90}, a));    // past the corner, box overlapping
}

TEST(Declutter, RoomLabelsMoveOffAnOpeningTagAndStayInTheirRooms) {
  // Two rooms side by side, each label drawn over the tag of a window in the wall between.
  const Polygon west{{-3000, -2000}, {0, -2000}, {0, 2000}, {-3000, 2000}};
  const Polygon east{{0, -2000}, {3000, -2000}, {3000, 2000}, {0, 2000}};
  std::vector<Primitive> prims;
  // The name line has 7 characters, 7 × 0.6 × 2.2 × 100 = 924 mm wide. Centred on x −300 it runs
  // from −762 to 162, past the boundary at x 0, so at the start neither label lies within its own
  // room.
  for (const auto& [id, zone, x] : {std::tuple{"r1", west, -300.0}, std::tuple{"r2", east, 300.0}}) {
    for (const auto& [line, y] : {std::pair{std::string(id) + " name", 150.0}, std::pair{std::string(id) + " 6帖", -150.0}}) {
      Primitive p = text({x, y}, line, 2.2, id);
      // Both lines of a room carry the same group and the same anchor between them, instead of
      // their own positions; the 300 mm between them must survive the move.
      p.lbl = LabelGroup{std::string("room:") + id, 0, Point{x, 0}, false, zoneOf(zone), nullptr};
      prims.push_back(p);
    }
  }
  prims.push_back(grouped(text({0, 0}, "WD1 1690×1170", 2, "o1"), "opening:o1", 2));
  const std::vector<Primitive> before = prims;

  const std::vector<Primitive> out = declutterLabels(prims, PlanOptions{S});
  ASSERT_EQ(out.size(), before.size());
  const auto groups = groupQuads(out);
  EXPECT_FALSE(groupsOverlap(groups.at("room:r1"), groups.at("opening:o1")));
  EXPECT_FALSE(groupsOverlap(groups.at("room:r2"), groups.at("opening:o1")));
  EXPECT_FALSE(groupsOverlap(groups.at("room:r1"), groups.at("room:r2")));
  // The tag keeps its place; the rooms' lines move together and stay in their rooms.
  EXPECT_EQ(findText(out, "WD1 1690×1170")->at, (Point{0, 0}));
  for (const auto& [id, zone] : {std::pair{"r1", west}, std::pair{"r2", east}}) {
    const Primitive* name = findText(out, std::string(id) + " name");
    const Primitive* area = findText(out, std::string(id) + " 6帖");
    EXPECT_NE(name->at, findText(before, name->text)->at);
    EXPECT_EQ(name->at - area->at, (Point{0, 300}));
    EXPECT_EQ(name->size, 2.2);
    // A corner on the room's boundary is accepted; just a corner outside fails.
    for (const LabelQuad& q : groups.at(std::string("room:") + id))
      for (const Point& c : q) EXPECT_NE(locatePoint(zone, c), Location::outside) << id;
  }
}

TEST(Declutter, ObstacleTextsStayAndGroupsMoveOffThem) {
  std::vector<Primitive> prims{text({0, 0}, "Slab top +450"),
                               grouped(text({100, 50}, "Note"), "annot:n1", 3),
                               grouped(text({-100, -50}, "+200"), "dim:d1:0", 1)};
  const std::vector<Primitive> out = declutterLabels(prims, PlanOptions{S});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].at, prims[0].at);
  EXPECT_EQ(out[0].size, prims[0].size);
  const LabelQuad fixed = textQuad(out[0], S);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_NE(out[i].at, prims[i].at) << out[i].text;
    EXPECT_FALSE(quadsOverlap(textQuad(out[i], S), fixed)) << out[i].text;
  }
  EXPECT_FALSE(quadsOverlap(textQuad(out[1], S), textQuad(out[2], S)));
}

TEST(Declutter, ElementsOwnLinesDoNotPushTheirLabels) {
  // A beam label over its own beam stays; over another beam it moves.
  Primitive own = Primitive::line("l-struct", 16, {{-2000, 0}, {2000, 0}});
  own.el = "b1";
  Primitive other = own;
  other.el = "b2";
  for (const auto& [line, moves] : {std::pair{own, false}, std::pair{other, true}}) {
    const std::vector<Primitive> out =
        declutterLabels({line, grouped(text({0, 0}, "B 105×240", 1.8, "b1"), "beam:b1", 3)}, PlanOptions{S});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].at != Point{}, moves) << line.el;
    EXPECT_FALSE(moves && segmentCrossesQuad(line.pts[0], line.pts[1], textQuad(out[1], S)));
  }
}

// A field of obstacle texts with no gap anywhere near the label.
std::vector<Primitive> crowded() {
  // A text is 5 × 0.6 × 2.5 × 100 = 750 mm wide and 250 mm high. At steps of 600 and 250 mm
  // neighbours overlap sideways and touch vertically, so the field is closed for 12,000 mm to the
  // left and right and 7,500 mm up and down.
  std::vector<Primitive> prims;
  for (int i = -20; i <= 20; ++i)
    for (int j = -30; j <= 30; ++j) prims.push_back(text({i * 600.0, j * 250.0}, "XXXXX", 2.5));
  return prims;
}

TEST(Declutter, DropGroupsAreLeftOutWhenNothingFits) {
  for (const bool drop : {true, false}) {
    std::vector<Primitive> prims = crowded();
    prims.push_back(grouped(text({0, 0}, "B 105×240 TOB +2,900", 1.8, "b1"), "beam:b1", 3, drop));
    const std::vector<Primitive> out = declutterLabels(prims, PlanOptions{S});
    const Primitive* label = findText(out, "B 105×240 TOB +2,900");
    if (drop) {
      EXPECT_EQ(label, nullptr);
      EXPECT_EQ(out.size(), prims.size() - 1);
    } else {
      // Kept where it was, at its size.
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->at, (Point{0, 0}));
      EXPECT_EQ(label->size, 1.8);
    }
  }
}

TEST(Declutter, TextsShrinkNoLowerThanTheMinimumSize) {
  // A lying label is as high as its size, so it has to be smaller than the gap. Without `permit`
  // the minimum is 1.4, which fits gaps of 1.6 and 1.42. With it the minimum is 1.8: too high for
  // 1.6, so the label keeps its 2.5, but low enough for 2.0.
  struct Case {
    bool permit;
    double size;
    double gap;  // paper mm between the lines of the field
    double expected;
  };
  const Case cases[] = {
      {false, 2.5, 1.6, 1.4},  // shrinks to the minimum to fit
      {false, 1.5, 1.42, 1.4},
      {true, 2.5, 1.6, 2.5},  // 1.8 does not fit: left as drawn, never smaller
      {true, 2.5, 2.0, 1.8},
  };
  for (const Case& c : cases) {
    // Horizontal wall lines every `gap`, with the label centred between two of them.
    std::vector<Primitive> prims;
    // The added half puts the origin midway between two lines, at half a gap above and below.
    for (int k = -15; k <= 15; ++k) {
      const double y = (k + 0.5) * c.gap * S;
      prims.push_back(wallLine({-10000, y}, {10000, y}));
    }
    prims.push_back(grouped(text({0, 0}, "ABCDEFGH", c.size), "annot:t", 3));
    PlanOptions options{S};
    options.permit = c.permit;
    EXPECT_EQ(minLabelSize(options), c.permit ? 1.8 : 1.4);
    const std::vector<Primitive> out = declutterLabels(prims, options);
    const Primitive* label = findText(out, "ABCDEFGH");
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->size, c.expected, 1e-9) << c.permit << " " << c.size << " " << c.gap;
    EXPECT_EQ(label->rot, 0);
  }
}

TEST(Declutter, TurnsALabelThatFitsOnlyAcross) {
  // Vertical walls 3 mm apart: too narrow for the text lying, even at its smallest.
  std::vector<Primitive> prims;
  // The walls next to the label stand at x ±150. Lying at the minimum size 1.4 it needs 8 × 0.6 ×
  // 1.4 × 100 = 672 mm, but turned it needs 180 mm of the 300 at its full size.
  for (int k = -10; k <= 10; ++k) {
    const double x = (k + 0.5) * 3 * S;
    prims.push_back(wallLine({x, -10000}, {x, 10000}));
  }
  prims.push_back(grouped(text({0, 0}, "ABCDEFGH", 1.8), "annot:t", 3));
  const std::vector<Primitive> out = declutterLabels(prims, PlanOptions{S});
  const Primitive* label = findText(out, "ABCDEFGH");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::abs(label->rot), 90);
  for (const Primitive& p : out)
    if (p.t == PrimType::Line) {
      EXPECT_FALSE(segmentCrossesQuad(p.pts[0], p.pts[1], textQuad(*label, S)));
    }
}

// Random labels, obstacle texts and walls: whatever survives must be clear of everything,
// checked pair by pair without the spatial indexes.
TEST(Declutter, PlacedLabelsAreClearOfEachOtherByBruteForce) {
  // The fixed seed makes a run repeatable. The standard leaves the distributions' algorithms to
  // the library, so the scene can differ between libraries and the counts below are wide bounds,
  // not exact numbers.
  std::mt19937 rng(20261215);
  std::uniform_real_distribution<double> coord(0, 20000), size(1.6, 3.0), len(500, 4000);
  std::uniform_int_distribution<int> chars(2, 12), tier(0, 3), rot(0, 3);
  const double rots[] = {0, 90, 30, -45};
  std::vector<Primitive> prims;
  for (int i = 0; i < 60; ++i) {
    const Point a{coord(rng), coord(rng)};
    prims.push_back(wallLine(a, a + (i % 2 ? Point{len(rng), 0} : Point{0, len(rng)})));
  }
  for (int i = 0; i < 40; ++i) prims.push_back(text({coord(rng), coord(rng)}, std::string(chars(rng), 'F'), size(rng)));
  for (int i = 0; i < 400; ++i) {
    // The walls and obstacle texts have no element id, so none of them counts as a label's own
    // line. The letters L and F tell labels from obstacles in the output.
    Primitive p = text({coord(rng), coord(rng)}, std::string(chars(rng), 'L'), size(rng), "e" + std::to_string(i));
    p.rot = rots[rot(rng)];
    const std::string g = "g" + std::to_string(i);
    prims.push_back(grouped(p, g, tier(rng) == 0 ? 3 : tier(rng), true));
    if (i % 3 == 0) {  // a second line in the group
      p.at = p.at - Point{0, p.size * S * 1.4};
      prims.push_back(grouped(p, g, prims.back().lbl->tier, true));
      // The second line takes over the first line's anchor, since both belong to one group;
      // grouped() had set it to the line's own position.
      prims.back().lbl->at = prims[prims.size() - 2].lbl->at;
    }
  }
  const std::vector<Primitive> out = declutterLabels(prims, PlanOptions{S});

  std::vector<LabelQuad> fixed, walls;
  std::vector<std::pair<Point, Point>> lines;
  for (const Primitive& p : out) {
    if (p.t == PrimType::Text && !p.lbl) fixed.push_back(textQuad(p, S));
    if (p.t == PrimType::Line && p.pen == 4) lines.emplace_back(p.pts[0], p.pts[1]);
  }
  const auto groups = groupQuads(out);
  // Groups whose first line is no longer where it was drawn.
  std::map<std::string, Point> drawn, placed;
  // try_emplace keeps the first entry for an element, so a group of two lines is compared by its
  // first line.
  for (const Primitive& p : prims)
    if (p.lbl) drawn.try_emplace(p.el, p.at);
  for (const Primitive& p : out)
    if (p.lbl) placed.try_emplace(p.el, p.at);
  std::size_t moved = 0;
  for (const auto& [el, at] : placed) moved += at != drawn.at(el);
  // These bounds keep the pair checks meaningful: some labels had to move, some were dropped for
  // lack of room, and more than 250 groups remain to be compared.
  EXPECT_GT(moved, 20u);
  EXPECT_LT(groups.size(), 400u);  // some had no room
  EXPECT_GT(groups.size(), 250u);
  for (auto a = groups.begin(); a != groups.end(); ++a) {
    for (auto b = std::next(a); b != groups.end(); ++b)
      EXPECT_FALSE(groupsOverlap(a->second, b->second)) << a->first << " " << b->first;
    EXPECT_FALSE(groupsOverlap(a->second, fixed)) << a->first;
    for (const LabelQuad& q : a->second)
      for (const auto& [p, r] : lines) EXPECT_FALSE(segmentCrossesQuad(p, r, q)) << a->first;
  }
  // The obstacles come through untouched.
  std::size_t kept = 0;
  for (const Primitive& p : out) kept += p.t == PrimType::Text && !p.lbl && p.text.front() == 'F';
  EXPECT_EQ(kept, 40u);
}

}  // namespace
}  // namespace harv
