#include "workspace/model/snap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>

#include "workspace/doc/catalogue.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/snap_index.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// A build-up 130 thick: 20 finish outside, 100 core, 10 finish inside. Its core middle lies
// 70 from the outside face.
Json testBuildUps() {
  auto layer = [](double t, const char* role) {
    return Json{{"material", "m"}, {"thickness", t}, {"role", role}};
  };
  return Json::array({Json{
      {"id", "bu-t"},
      {"use", "wall"},
      {"layers", Json::array({layer(20, "finish"), layer(100, "core"), layer(10, "finish")})}}});
}

// An element of `kind` on 1F with these fields.
Json element(const std::string& id, const char* kind, Json fields, const char* story = "s-1f") {
  Json e{{"id", id}, {"kind", kind}, {"story", story}};
  e.update(fields);
  return e;
}

Json wall(const std::string& id, Point a, Point b, const char* ref = "core",
          const char* story = "s-1f") {
  Wall w = test::wallRecord(id, a, b, story);
  w.layer.clear();
  w.buildUp = "bu-t";
  w.ref = ref;
  return newWallElement(w);
}

Json line2d(const std::string& id, Point a, Point b) {
  return element(id, "line2d", {{"a", pt(a.x, a.y)}, {"b", pt(b.x, b.y)}});
}

Project projectWith(std::initializer_list<Json> elements) {
  Project p = emptyProject("EN").set("buildUps", testBuildUps());
  for (const Json& e : elements) p = p.putElement(e);
  return p;
}

// A snap on 1F of the project at `raw`.
SnapInput inputOn(const Project& project, Point raw, double tolerance) {
  SnapInput in;
  in.project = &project;
  in.story = "s-1f";
  in.raw = raw;
  in.tolerance = tolerance;
  return in;
}

SnapAxis axis(const std::string& name, char dir, double pos) {
  return snapAxis("g-" + name, name, dir, pos);
}

// ---- the order of snapPoint ----

// Which snaps are on, and Alt.
enum class Mode { Both, GridOff, ObjectsOff, BothOff, Alt };

struct SnapCase {
  const char* name;
  Point raw;
  double tolerance;
  Mode mode;
  std::vector<std::string> exclude;
  Point expected;
  const char* kind;
  const char* label;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

// One wall along X, 3640 long: faces at y = 70 (outside) and y = −60; a drafting line whose
// midpoint lies 4 mm right of the wall's outer corner (0, 70) and one whose end lies 45 mm
// right of it; axes X2 at 1820, X9 at 1900 (off the module) and Y2 at 910.
class SnapOrder : public testing::TestWithParam<SnapCase> {
 protected:
  Project project =
      projectWith({wall("w1", {0, 0}, {3640, 0}), line2d("l-mid", {-996, 70}, {1004, 70}),
                   line2d("l-end", {45, 70}, {45, 1500})});
};

TEST_P(SnapOrder, LandsWhereTheRulesSay) {
  const SnapCase& c = GetParam();
  SnapInput in = inputOn(project, c.raw, c.tolerance);
  in.gridSnap = c.mode == Mode::Both || c.mode == Mode::ObjectsOff;
  in.objectSnap = c.mode == Mode::Both || c.mode == Mode::GridOff;
  in.alt = c.mode == Mode::Alt;
  in.exclude = c.exclude;
  in.axes = {axis("X2", 'x', 1820), axis("X9", 'x', 1900), axis("Y2", 'y', 910)};
  const SnapResult r = snapPoint(in);
  EXPECT_NEAR(r.point.x, c.expected.x, 1e-6);
  EXPECT_NEAR(r.point.y, c.expected.y, 1e-6);
  EXPECT_EQ(r.kind, c.kind);
  EXPECT_EQ(r.label, c.label);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Snap, SnapOrder, testing::Values(
    // Nothing near: both coordinates on the 455 snap step.
    SnapCase{"ModuleWhenNothingNear", {1000, 600}, 100, Mode::Both, {}, {910, 455}, "module", "grid"},
    SnapCase{"AltIsFree", {1000, 600}, 100, Mode::Alt, {}, {1000, 600}, "free", ""},
    SnapCase{"BothOffIsFree", {31, 101}, 100, Mode::BothOff, {}, {31, 101}, "free", ""},
    SnapCase{"GridOffKeepsThePoint", {1000, 600}, 100, Mode::GridOff, {}, {1000, 600}, "free", ""},
    // The outer corner (0, 70) is 36 mm away (score 36), the line midpoint 38 (58), the line
    // end 72 (80); the grid would give (0, 0).
    SnapCase{"CornerBeatsTheGrid", {-20, 100}, 100, Mode::Both, {}, {0, 70}, "corner", "corner"},
    SnapCase{"ExcludedWallIsIgnored", {-20, 100}, 100, Mode::Both, {"w1"}, {4, 70}, "midpoint", "midpoint"},
    SnapCase{"AllExcludedGivesTheGrid", {-20, 100}, 100, Mode::Both, {"w1", "l-mid", "l-end"}, {0, 0},
             "module", "grid"},
    // Corner at 3 scores 3; the line midpoint at 1 scores 1 + 5 × 100 × 0.04 = 21.
    SnapCase{"CornerAt3BeatsMidpointAt1", {3, 70}, 100, Mode::Both, {}, {0, 70}, "corner", "corner"},
    // Corner at 30 scores 30; the line end at 15 scores 15 + 2 × 100 × 0.04 = 23 …
    SnapCase{"NearEndBeatsFartherCorner", {30, 70}, 100, Mode::Both, {}, {45, 70}, "end", "end"},
    // … but with a tolerance of 400 the end scores 15 + 32 = 47 and the corner wins.
    SnapCase{"WiderToleranceFavoursTheCorner", {30, 70}, 400, Mode::Both, {}, {0, 70}, "corner", "corner"},
    SnapCase{"AxisCrossing", {1850, 880}, 100, Mode::Both, {}, {1820, 910}, "axis", "X2 × Y2"},
    // Within 0.7 × 100 of X9: onto it, its position along it on the snap step (1200 → 1365).
    SnapCase{"OntoAnAxisRounded", {1940, 1200}, 100, Mode::Both, {}, {1900, 1365}, "axis", "on X9"},
    SnapCase{"OntoAnAxisGridOff", {1940, 1200}, 100, Mode::GridOff, {}, {1900, 1200}, "axis", "on X9"},
    // 20 from the outer face, 90 from the reference line: the face.
    SnapCase{"OntoTheWallFace", {2500, 90}, 100, Mode::Both, {}, {2500, 70}, "line", "on wall face"},
    // 10 from the reference line (score 10 + 25) and 60 from the outer face: the reference.
    SnapCase{"OntoTheReferenceLine", {2500, 10}, 100, Mode::Both, {}, {2500, 0}, "line", "on wall"},
    // 30 from the reference line (score 55), 40 from the outer face: the face.
    SnapCase{"FaceBeatsAWeightedReference", {2500, 30}, 100, Mode::Both, {}, {2500, 70}, "line", "on wall face"},
    // 80 from the face is beyond 0.75 × 100; 80 from X9 is beyond 0.7 × 100.
    SnapCase{"BeyondLineReach", {2500, 150}, 100, Mode::Both, {}, {2275, 0}, "module", "grid"},
    SnapCase{"BeyondAxisReach", {1980, 1200}, 100, Mode::Both, {}, {1820, 1365}, "module", "grid"},
    SnapCase{"ObjectSnapOffSkipsTheWall", {2500, 60}, 100, Mode::ObjectsOff, {}, {2275, 0}, "module", "grid"}),
    [](const testing::TestParamInfo<SnapCase>& row) { return std::string(row.param.name); });
// clang-format on

// ---- frames and the Shift lock ----

Point inFrame(const GridFrame& f, double s, double t) {
  const double a = f.angle * std::numbers::pi / 180;
  return {f.origin.x + s * std::cos(a) - t * std::sin(a),
          f.origin.y + s * std::sin(a) + t * std::cos(a)};
}

TEST(SnapFrame, ARotatedSetRoundsInItsOwnFrame) {
  SnapInput in;
  in.frame = GridFrame{{1000, 500}, 30};
  in.tolerance = 100;
  in.raw = inFrame(in.frame, 1000, 600);
  const SnapResult r = snapPoint(in);
  const Point expected = inFrame(in.frame, 910, 455);
  EXPECT_EQ(r.kind, "module");
  EXPECT_NEAR(r.point.x, expected.x, 1e-6);
  EXPECT_NEAR(r.point.y, expected.y, 1e-6);
}

struct LockCase {
  const char* name;
  double frameAngle;
  double rawAngle;  // from the previous point (1000, 1000), 2000 away
  bool gridSnap;
  double lockedAngle;
  double length;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class SnapLock : public testing::TestWithParam<LockCase> {};

TEST_P(SnapLock, LocksTo45DegreeStepsFromTheSetAngle) {
  const LockCase& c = GetParam();
  const Point prev{1000, 1000};
  SnapInput in;
  in.frame = GridFrame{{}, c.frameAngle};
  in.tolerance = 100;
  in.previous = prev;
  in.shift = true;
  in.gridSnap = c.gridSnap;
  const double a = c.rawAngle * std::numbers::pi / 180, l = c.lockedAngle * std::numbers::pi / 180;
  in.raw = prev + Point{std::cos(a), std::sin(a)} * 2000;
  const SnapResult r = snapPoint(in);
  EXPECT_EQ(r.kind, "ortho");
  EXPECT_NEAR(r.point.x, prev.x + c.length * std::cos(l), 1e-6);
  EXPECT_NEAR(r.point.y, prev.y + c.length * std::sin(l), 1e-6);
}

// Lengths on a fifth of 455 (91): 2000 cos 5° and 2000 cos 10° → 22 × 91 = 2002;
// 2000 cos 15° = 1931.9 and 2000 cos 20° = 1879.4 → 21 × 91 = 1911.
INSTANTIATE_TEST_SUITE_P(Snap, SnapLock,
                         testing::Values(LockCase{"East", 0, 20, true, 0, 1911},
                                         LockCase{"Diagonal", 0, 50, true, 45, 2002},
                                         LockCase{"Backwards", 0, 200, true, 180, 1911},
                                         LockCase{"FromA30DegreeSet", 30, 40, true, 30, 2002},
                                         LockCase{"SetPlus45", 30, 60, true, 75, 1911},
                                         LockCase{"GridOffKeepsTheLength", 0, 50, false, 45,
                                                  2000 * std::cos(5 * std::numbers::pi / 180)}),
                         [](const testing::TestParamInfo<LockCase>& row) {
                           return std::string(row.param.name);
                         });

// Locked to 45° from (0, 0), q = (1020, 1020) is 20 from the axis x = 1000: it stops where
// the locked line crosses the axis, not at its foot (1000, 1020).
TEST(SnapLockOnAnAxis, StaysOnTheLockedLine) {
  SnapInput in;
  in.tolerance = 100;
  in.previous = Point{0, 0};
  in.shift = true;
  in.raw = {1000, 1040};
  in.axes = {axis("X3", 'x', 1000)};
  const SnapResult r = snapPoint(in);
  EXPECT_EQ(r.kind, "axis");
  EXPECT_NEAR(r.point.x, 1000, 1e-6);
  EXPECT_NEAR(r.point.y, 1000, 1e-6);
}

// ---- alignment guides ----

struct GuideCase {
  const char* name;
  Point raw;
  Point previous;
  Point expected;
  const char* label;
};

void PrintTo(const GuideCase& c, std::ostream* os) { *os << c.name; }

class SnapGuides : public testing::TestWithParam<GuideCase> {
 protected:
  // Outer corners at (0, 70) and (1820, 70).
  Project project = projectWith({wall("w1", {0, 0}, {1820, 0})});
};

TEST_P(SnapGuides, FollowTheNearestGuides) {
  const GuideCase& c = GetParam();
  SnapInput in = inputOn(project, c.raw, 100);
  in.previous = c.previous;
  in.guides = true;
  const SnapResult r = snapPoint(in);
  EXPECT_EQ(r.kind, "guide");
  EXPECT_EQ(r.label, c.label);
  EXPECT_NEAR(r.point.x, c.expected.x, 1e-6);
  EXPECT_NEAR(r.point.y, c.expected.y, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Snap, SnapGuides,
    testing::Values(
        // x = 3000 through the previous point (40 away) and y = 70 through the corners (60).
        GuideCase{"TwoGuidesCross", {3040, 130}, {3000, 3000}, {3000, 70}, "guides"},
        // Only y = 70 is near: along it on the snap step (2540 → 2730).
        GuideCase{"OneGuideOnTheModule", {2540, 100}, {0, 3000}, {2730, 70}, "guide"}),
    [](const testing::TestParamInfo<GuideCase>& row) { return std::string(row.param.name); });

// ---- what the index holds ----

bool hasPoint(const SnapIndex& index, Point p, SnapPointKind kind) {
  return std::any_of(index.points().begin(), index.points().end(), [&](const SnapIndexPoint& s) {
    return s.kind == kind && distance(s.at, p) < 1e-6;
  });
}

std::size_t pointsAt(const SnapIndex& index, Point p) {
  return static_cast<std::size_t>(
      std::count_if(index.points().begin(), index.points().end(),
                    [&](const SnapIndexPoint& s) { return distance(s.at, p) < 1; }));
}

struct FaceCase {
  const char* ref;
  double left;  // outside face, to the left of a→b
  double right;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.ref; }

class SnapIndexFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(SnapIndexFaces, PlacesTheFacesByTheReference) {
  const FaceCase& c = GetParam();
  const SnapIndex index(projectWith({wall("w1", {0, 0}, {0, 2000}, c.ref)}), "s-1f");
  // The wall runs north: its left is −x.
  for (double y : {0.0, 2000.0}) {
    EXPECT_TRUE(hasPoint(index, {-c.left, y}, SnapPointKind::Corner)) << c.ref << " left " << y;
    EXPECT_TRUE(hasPoint(index, {c.right, y}, SnapPointKind::Corner)) << c.ref << " right " << y;
  }
  // A face on the reference line merges with it: its corner keeps the better rank.
  EXPECT_EQ(pointsAt(index, {0, 0}), 1u);
  EXPECT_EQ(hasPoint(index, {0, 0}, SnapPointKind::End), c.left > 0 && c.right > 0);
}

INSTANTIATE_TEST_SUITE_P(Snap, SnapIndexFaces,
                         testing::Values(FaceCase{"core", 70, 60}, FaceCase{"outside", 0, 130},
                                         FaceCase{"inside", 130, 0}),
                         [](const testing::TestParamInfo<FaceCase>& row) {
                           return std::string(row.param.ref);
                         });

TEST(SnapIndexContents, CrossingsOfWallsThatPassWithin400) {
  const Project p = projectWith({wall("a", {0, 0}, {4000, 0}),
                                 wall("b", {1000, -1000}, {1000, 2000}),  // crosses a
                                 wall("c", {3000, 300}, {3000, 2000}),    // stops 300 short of a
                                 wall("d", {2000, 500}, {2000, 2000}),    // stops 500 short
                                 wall("e", {0, 5000}, {4000, 5000}, "core", "s-2f")});
  const SnapIndex index(p, "s-1f");
  EXPECT_TRUE(hasPoint(index, {1000, 0}, SnapPointKind::Intersection));
  EXPECT_TRUE(hasPoint(index, {3000, 0}, SnapPointKind::Intersection));
  EXPECT_FALSE(hasPoint(index, {2000, 0}, SnapPointKind::Intersection));
  // Outline corners where the faces of a and b cross (b runs north: its outside is −x).
  EXPECT_TRUE(hasPoint(index, {930, 70}, SnapPointKind::Corner));
  EXPECT_TRUE(hasPoint(index, {1060, -60}, SnapPointKind::Corner));
  // Other stories stay out.
  EXPECT_FALSE(hasPoint(index, {0, 5000}, SnapPointKind::End));
  // A crossing belongs to both walls: excluding either removes it.
  for (const char* id : {"a", "b"}) {
    const std::vector<std::string> ex{id};
    auto hit = index.bestPoint({1000, 0}, 5, index.exclusion(ex));
    EXPECT_TRUE(!hit || hit->point->kind != SnapPointKind::Intersection) << id;
  }
}

TEST(SnapIndexContents, OpeningsBeamsColumnsAndPolygons) {
  const Project p = projectWith({
      wall("w1", {0, 0}, {4000, 0}),
      element("d1", "door", {{"wall", "w1"}, {"t", 1000}, {"width", 800}}),
      element("b1", "beam", {{"a", pt(0, 3000)}, {"b", pt(2000, 3000)}}),
      element("c1", "column", {{"at", pt(5000, 5000)}, {"w", 120}, {"d", 120}}),
      element("s1", "slab", {{"poly", Json::array({pt(10000, 0), pt(12000, 0), pt(12000, 2000)})}}),
      element("o1", "object", {{"at", pt(8000, 8000)}}),
  });
  const SnapIndex index(p, "s-1f");
  for (Point j : {Point{600, 0}, Point{1400, 0}, Point{600, 70}, Point{1400, -60}})
    EXPECT_TRUE(hasPoint(index, j, SnapPointKind::Jamb)) << j.x << "," << j.y;
  EXPECT_TRUE(hasPoint(index, {2000, 3000}, SnapPointKind::End));
  EXPECT_TRUE(hasPoint(index, {1000, 3000}, SnapPointKind::Midpoint));
  EXPECT_TRUE(hasPoint(index, {5000, 5000}, SnapPointKind::Centre));
  EXPECT_TRUE(hasPoint(index, {5060, 4940}, SnapPointKind::Corner));
  EXPECT_TRUE(hasPoint(index, {12000, 2000}, SnapPointKind::Vertex));
  EXPECT_TRUE(hasPoint(index, {11000, 1000}, SnapPointKind::Midpoint));  // the closing edge
  EXPECT_TRUE(hasPoint(index, {8000, 8000}, SnapPointKind::Object));
  auto edge = index.nearestLine({11000, 1010}, 50, 100);
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->line->kind, SnapLineKind::Edge);
}

// The bucketed queries find exactly what a scan of every point and line finds.
TEST(SnapIndexQuery, MatchesALinearScanOnARandomLayout) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-20000, 20000), len(300, 9000), unitD(0, 1);
  const char* refs[] = {"core", "outside", "inside"};
  Project p = emptyProject("EN").set("buildUps", testBuildUps());
  for (int i = 0; i < 300; ++i) {
    const Point a{pos(rng), pos(rng)};
    const double ang = unitD(rng) * 2 * std::numbers::pi;
    const Point b = a + Point{std::cos(ang), std::sin(ang)} * len(rng);
    const std::string id = "w" + std::to_string(i);
    p = p.putElement(wall(id, a, b, refs[i % 3]));
    if (i % 3 == 0)
      p = p.putElement(
          element("o" + std::to_string(i), "window", {{"wall", id}, {"t", 150}, {"width", 200}}));
    p = p.putElement(element("c" + std::to_string(i), "column", {{"at", pt(pos(rng), pos(rng))}}));
  }
  const SnapIndex index(p, "s-1f");
  const std::vector<std::string> excluded{"w1", "w2", "c5"};
  const SnapIndex::Exclusion ex = index.exclusion(excluded);
  int pointHits = 0, lineHits = 0;
  for (int q = 0; q < 2000; ++q) {
    const Point at{pos(rng), pos(rng)};
    const double tol = 50 + unitD(rng) * 3000;
    const SnapIndex::Exclusion& e = q % 2 ? ex : SnapIndex::Exclusion{};
    // Best point by a scan.
    std::optional<double> bestScore;
    for (const SnapIndexPoint& s : index.points()) {
      const double d = distance(s.at, at);
      if (d > tol || e.excludes(s)) continue;
      const double score = d + snapRank(s.kind) * tol * 0.04;
      if (!bestScore || score < *bestScore) bestScore = score;
    }
    auto hit = index.bestPoint(at, tol, e);
    ASSERT_EQ(hit.has_value(), bestScore.has_value()) << q;
    if (hit) {
      EXPECT_NEAR(hit->score, *bestScore, 1e-9) << q;
      EXPECT_FALSE(e.excludes(*hit->point));
      ++pointHits;
    }
    // Nearest line by a scan.
    std::optional<double> bestLine;
    for (const SnapIndexLine& l : index.lines()) {
      const double d = distanceToSegment(at, l.a, l.b);
      if (d > tol || e.excludes(l)) continue;
      const double score = d + (l.kind == SnapLineKind::WallReference ? 0.25 * tol : 0);
      if (!bestLine || score < *bestLine) bestLine = score;
    }
    auto line = index.nearestLine(at, tol, tol, e);
    ASSERT_EQ(line.has_value(), bestLine.has_value()) << q;
    if (line) {
      EXPECT_NEAR(line->score, *bestLine, 1e-9) << q;
      ++lineHits;
    }
  }
  // The layout is dense enough for both outcomes to be tried often.
  EXPECT_GT(pointHits, 200);
  EXPECT_LT(pointHits, 1800);
  EXPECT_GT(lineHits, 200);
}

// ---- reading the project ----

TEST(SnapInputFor, ReadsStepAxesAndKeepsTheIndexPerValue) {
  Project p = projectWith({wall("w1", {0, 0}, {3640, 0})});
  Json grid = p.get("grid");
  grid["axes"] = Json::array(
      {Json{{"id", "g1"}, {"name", "X1"}, {"dir", "x"}, {"pos", 0}},
       Json{{"id", "g2"}, {"name", "RA"}, {"dir", "y"}, {"pos", 1000}, {"set", "gs1"}}});
  grid["sets"] =
      Json::array({Json{{"id", "gs1"}, {"name", "R"}, {"origin", pt(100, 0)}, {"angle", 90}}});
  grid.erase("snapStep");
  grid["module"] = 1000;
  grid["planAxes"] = "all";
  p = p.set("grid", grid);

  const SnapInput in = snapInputFor(p, "s-1f");
  EXPECT_EQ(in.snapStep, 500);
  ASSERT_EQ(in.axes.size(), 2u);
  // RA is the set's line y = 1000: with the set turned 90° about (100, 0) that is x = −900.
  EXPECT_NEAR(in.axes[1].anchor.x, -900, 1e-9);
  EXPECT_NEAR(std::abs(in.axes[1].direction.y), 1, 1e-12);

  EXPECT_EQ(snapIndexFor(p, "s-1f"), snapIndexFor(p, "s-1f"));
  const Project moved = p.putElement(wall("w1", {0, 0}, {3000, 0}));
  EXPECT_NE(snapIndexFor(moved, "s-1f"), snapIndexFor(p, "s-1f"));

  grid["show"] = false;
  EXPECT_TRUE(snapInputFor(p.set("grid", grid), "s-1f").axes.empty());
}

}  // namespace
}  // namespace harv
