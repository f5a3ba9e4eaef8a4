/*
 * Checks picking and editing of plan elements kept as JSON records in a Draft. The fixture builds
 * a small two-story plan, a test adds what else it needs, runs one or more free functions on it
 * and compares the outcome. Functions that only look take the project inside the draft, while
 * functions that edit take the draft itself, so a read after an edit sees its effect. Results are
 * read back as points or as t, the distance of an opening's centre along its wall from end a.
 * Refused edits are expected to throw std::invalid_argument.
 */
#include "workspace/model/element_edit.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/features.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

using Ids = std::vector<std::string>;

using testing::points;
using testing::pointAt;
using testing::pt;

// Common keys go in first and `fields` is merged over them, so a field with the same key wins. A
// null story leaves the key out, which is how doors are written.
Json element(const std::string& id, const char* kind, const char* layer, Json fields,
             const char* story = "s-1f") {
  Json e{{"id", id}, {"kind", kind}, {"layer", layer}};
  if (story) e["story"] = story;
  e.update(fields);
  return e;
}

// A partition (bu-int01: 12.5 + 105 core + 12.5, so its faces lie 65 mm either side of the
// reference line).
Json wall(const std::string& id, Point a, Point b, const char* story = "s-1f", const char* ref = "core") {
  // The null check comes first because building a std::string from a null pointer is undefined.
  Wall w = test::wallRecord(id, a, b, story ? story : "");
  w.layer = kInteriorWallLayer;
  w.buildUp = "bu-int01";
  w.ref = ref;
  return newWallElement(w);
}

// t is the distance in mm from the wall's end a to the door's centre, so t = 1000 with width 800
// covers 600 to 1400. The door carries no story of its own; it takes that of its wall.
Json door(const std::string& id, const char* wallId, double t, double width = 800) {
  return element(id, "door", "l-open", {{"wall", wallId}, {"t", t}, {"width", width}}, nullptr);
}


// The id must be in the draft, as the pointer is used unchecked; a missing key throws from at().
Point pointOf(const Draft& d, const std::string& id, const char* key) { return pointAt(d.element(id)->at(key)); }

// Nodes count from 0 in the order they are stored, and an index past the end throws.
Point nodeOf(const Draft& d, const std::string& id, const char* key, std::size_t i) {
  return pointAt(d.element(id)->at(key).at(i));
}

double tOf(const Draft& d, const std::string& id) { return d.element(id)->at("t").get<double>(); }

// 1F: wall w1 (0,0)→(4000,0) with door d1 at 1000 and a 3000 square room z1 north of it; a
// line l1 south of it; a wall w2 on 2F over w1.
class ElementEditTest : public ::testing::Test {
 protected:
  // The order of these calls matters to the picking tests: d1 is put after w1 and is expected
  // above it. w2 has the same ends as w1, so that a pick which ignored the story would return
  // both.
  ElementEditTest() : draft(emptyProject("EN")) {
    draft.putElement(wall("w1", {0, 0}, {4000, 0}));
    draft.putElement(door("d1", "w1", 1000));
    draft.putElement(element("z1", "zone", "l-zone",
                             {{"name", "Living"},
                              {"poly", points({{0, 1000}, {3000, 1000}, {3000, 4000}, {0, 4000}})}}));
    draft.putElement(element("l1", "line2d", "l-anno", {{"a", pt(0, -1000)}, {"b", pt(2000, -1000)}}));
    draft.putElement(wall("w2", {0, 0}, {4000, 0}, "s-2f"));
  }

  // Asks the draft at each call, so a check after an edit works on the edited plan.
  const Project& project() const { return draft.project(); }

  // The project with layer `id`'s `field` set.
  void setLayer(const char* id, const char* field, bool value) {
    // An id that matches no layer changes nothing and raises no error, so a mistyped id shows up
    // only in the checks that follow.
    draft.edit("layers", [&](Json& layers) {
      for (Json& l : layers)
        if (l.at("id") == id) l[field] = value;
    });
  }

  Draft draft;
};

// ---- hit tests ----

struct HitCase {
  const char* name;
  const char* id;
  Point p;
  // How far in mm the point may lie outside the outline and still count. With the wall face at 65,
  // a point at 72 is 7 away and hits with tolerance 10; one at 80 is 15 away and misses.
  double tolerance;
  bool hit;
};

// The wall "wo" is 130 thick with its reference line on the outside face, so its body fills y =
// 9870 to 10000: 9900 lies in it, and 10050 is 50 away with a tolerance of 5. The door's box
// covers x = 600 to 1400 between the wall faces, which is why x = 1500 misses at tolerance 0.
TEST_F(ElementEditTest, HitFollowsTheDrawnOutline) {
  draft.putElement(wall("wo", {0, 10000}, {4000, 10000}, "s-1f", "outside"));
  const std::vector<HitCase> cases = {
      {"inside the wall's faces", "w1", {2000, 60}, 0, true},
      {"near the outer face", "w1", {2000, 72}, 10, true},
      {"beyond the face and tolerance", "w1", {2000, 80}, 10, false},
      {"just past the wall's end", "w1", {4008, 0}, 10, true},
      {"far past the wall's end", "w1", {4100, 0}, 10, false},
      {"an outside-referenced wall lies right of a→b", "wo", {2000, 9900}, 0, true},
      {"and nothing left of it", "wo", {2000, 10050}, 5, false},
      {"inside the room", "z1", {1500, 2500}, 0, true},
      {"near the room's edge outside", "z1", {1500, 4004}, 5, true},
      {"outside the room", "z1", {1500, 4100}, 5, false},
      {"on the line", "l1", {1000, -1004}, 5, true},
      {"beside the line", "l1", {1000, -1010}, 5, false},
      {"past the line's end", "l1", {2010, -1000}, 5, false},
      {"in the door's box", "d1", {1300, -60}, 0, true},
      {"in the wall beside the door", "d1", {1500, 0}, 0, false},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(elementHit(project(), *project().element(c.id), c.p, c.tolerance), c.hit) << c.name;
}

// The vectors are compared whole, so the order is fixed too: a wall gives its two reference ends,
// then its four corners starting on the left of a.
TEST_F(ElementEditTest, KeyPointsOfWallsAndOutlines) {
  const std::vector<Point> wallKeys = elementKeyPoints(project(), *project().element("w1"));
  EXPECT_EQ(wallKeys, (std::vector<Point>{{0, 0}, {4000, 0}, {0, 65}, {4000, 65}, {4000, -65}, {0, -65}}));
  EXPECT_EQ(elementKeyPoints(project(), *project().element("l1")), (std::vector<Point>{{0, -1000}, {2000, -1000}}));
  EXPECT_EQ(elementKeyPoints(project(), *project().element("z1")).size(), 4u);
  // Unequal sides show which one belongs to which direction: half of w = 120 gives x = 440 and
  // 560, half of d = 100 gives y = 450 and 550. The centre comes first.
  draft.putElement(element("c1", "column", "l-struct", {{"at", pt(500, 500)}, {"w", 120}, {"d", 100}}));
  EXPECT_EQ(elementKeyPoints(project(), *project().element("c1")),
            (std::vector<Point>{{500, 500}, {440, 450}, {560, 450}, {560, 550}, {440, 550}}));
}

// ---- picking ----

TEST_F(ElementEditTest, ElementsAtTopmostFirstOnTheStory) {
  // The point lies in both the door's box and the wall, so both are listed, the door first because
  // it was put later.
  EXPECT_EQ(elementsAt(project(), "s-1f", {1000, 0}, 5), (Ids{"d1", "w1"}));
  // The door stands on its wall's story, so 2F has only its own wall there.
  EXPECT_EQ(elementsAt(project(), "s-2f", {1000, 0}, 5), (Ids{"w2"}));
  EXPECT_EQ(elementsAt(project(), "s-1f", {1500, 2500}, 5), (Ids{"z1"}));
  EXPECT_TRUE(elementsAt(project(), "s-1f", {8000, 8000}, 5).empty());
}

TEST_F(ElementEditTest, HiddenLayersAreNotHit) {
  // With the door's layer hidden the same point falls through to the wall beneath it.
  setLayer("l-open", "visible", false);
  EXPECT_FALSE(elementLayerVisible(project(), *project().element("d1")));
  EXPECT_EQ(elementsAt(project(), "s-1f", {1000, 0}, 5), (Ids{"w1"}));
  // A layer the project does not list hides nothing; no layer at all neither.
  draft.putElement(element("x1", "line2d", "l-nowhere", {{"a", pt(0, 500)}, {"b", pt(100, 500)}}));
  // Written by hand because element() always sets a layer.
  Json bare{{"id", "x2"}, {"kind", "line2d"}, {"story", "s-1f"}, {"a", pt(0, 500)}, {"b", pt(100, 500)}};
  draft.putElement(bare);
  // Both lines lie on the same spot, so this also shows that the one put last comes first.
  EXPECT_EQ(elementsAt(project(), "s-1f", {50, 500}, 5), (Ids{"x2", "x1"}));
}

// An element is taken when all its key points are in the box. The first box holds the door, whose
// sides are at x = 600 and 1400, but not the wall's end at 4000. Results come in the order the
// elements were put, the reverse of elementsAt.
TEST_F(ElementEditTest, BoxTakesElementsWhollyInsideOnUnlockedLayers) {
  struct Case {
    const char* name;
    // Any two opposite corners; one case passes them swapped.
    Point lo, hi;
    Ids ids;
  };
  const std::vector<Case> cases = {
      {"a box over part of the wall takes only the door", {-100, -100}, {2000, 100}, {"d1"}},
      {"a box round the wall takes it and its door", {-100, -100}, {4100, 100}, {"w1", "d1"}},
      {"corners given the other way round", {4100, 100}, {-100, -100}, {"w1", "d1"}},
      {"key points on the edge count as inside", {0, -1000}, {2000, -1000}, {"l1"}},
      {"the room", {-1, 999}, {3001, 4001}, {"z1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(elementsInBox(project(), "s-1f", c.lo, c.hi), c.ids) << c.name;

  // The lock acts on the wall's own layer, so the door in it can still be boxed. w2 is on the same
  // layer, which empties the result on 2F as well.
  setLayer("l-wall-int", "locked", true);
  EXPECT_TRUE(elementLayerLocked(project(), *project().element("w1")));
  EXPECT_EQ(elementsInBox(project(), "s-1f", {-100, -100}, {4100, 100}), (Ids{"d1"}));
  EXPECT_EQ(elementsInBox(project(), "s-2f", {-100, -100}, {4100, 100}), Ids{});
}

TEST_F(ElementEditTest, HandlesOfLinesOutlinesAndOpenings) {
  // A line has one handle per end, a at index 0 and b at index 1. The size is asserted first so
  // that a short list stops the test before it is indexed.
  const std::vector<Handle> line = elementHandles(project(), *project().element("l1"));
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1].kind, HandleKind::End);
  EXPECT_EQ(line[1].key, "b");
  EXPECT_EQ(line[1].index, 1);
  EXPECT_EQ(line[1].at, (Point{2000, -1000}));

  const std::vector<Handle> room = elementHandles(project(), *project().element("z1"));
  ASSERT_EQ(room.size(), 8u);  // four nodes, four edges (the closing one included)
  // The nodes take places 0 to 3 and the edge middles 4 to 7. Edge 3 runs from (0, 4000) back to
  // (0, 1000), so its middle is at y = 2500.
  EXPECT_EQ(room[7].kind, HandleKind::EdgeMid);
  EXPECT_EQ(room[7].index, 3);
  EXPECT_EQ(room[7].at, (Point{0, 2500}));

  const std::vector<Handle> opening = elementHandles(project(), *project().element("d1"));
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0].kind, HandleKind::Centre);
  EXPECT_EQ(opening[0].at, (Point{1000, 0}));
}

// ---- moving ----

TEST_F(ElementEditTest, WallCarriesItsDoor) {
  // With both selected the door must not also be slid by 100: t is measured along the wall, so
  // staying at 1000 already carries the door to (1100, 200).
  moveElements(draft, {"w1", "d1"}, {100, 200});
  EXPECT_EQ(pointOf(draft, "w1", "a"), (Point{100, 200}));
  EXPECT_EQ(pointOf(draft, "w1", "b"), (Point{4100, 200}));
  EXPECT_EQ(tOf(draft, "d1"), 1000);
  EXPECT_TRUE(elementHit(project(), *project().element("d1"), {1100, 200}, 0));
}

TEST_F(ElementEditTest, DoorAloneSlidesAlongItsWallAndStopsAtTheEnd) {
  // Only the part of the move along the wall counts: 1000 + 300 = 1300, and the 999 across it is
  // dropped.
  moveElements(draft, {"d1"}, {300, 999});
  EXPECT_EQ(tOf(draft, "d1"), 1300);
  EXPECT_EQ(pointOf(draft, "w1", "a"), (Point{0, 0}));
  // 1300 + 5000 would be 6300, far past the wall's end at 4000.
  moveElements(draft, {"d1"}, {5000, 0});
  EXPECT_EQ(tOf(draft, "d1"), 3600);  // 400 (half its width) from the end
}

TEST_F(ElementEditTest, MoveTranslatesEveryPointAndKeepsOtherFields) {
  // Node 2 goes from (3000, 4000) to (3010.5, 3980); the half millimetre must survive.
  moveElements(draft, {"z1", "l1"}, {10.5, -20});
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 2), (Point{3010.5, 3980}));
  EXPECT_EQ(draft.element("z1")->at("name"), "Living");
  EXPECT_EQ(pointOf(draft, "l1", "b"), (Point{2010.5, -1020}));
  EXPECT_THROW(moveElements(draft, {"nope"}, {1, 1}), std::invalid_argument);
}

TEST_F(ElementEditTest, FeatureHooksComeFirst) {
  // The static makes the registration run once per process, so repeating the test does not add the
  // same kind again.
  static const bool registered = [] {
    Feature f;
    f.name = "probe";
    f.kinds = {"test-probe"};
    // Ignores the tolerance and the record's own place, so a hit at (9000, 9000) can only have
    // come from this hook.
    f.hit = [](const Json&, Point p, double, const Project&) { return p.x > 0 && p.y > 0; };
    // A fixed point away from both stored points, so the box from 6 to 8 finds the element only
    // through this hook.
    f.keyPoints = [](const Json&, const Project&) { return std::vector<Point>{{7, 7}}; };
    f.transform = [](Json& el, const std::function<Point(Point)>& mapPoint,
                     const std::function<double(double)>& mapAngle, bool) {
      const Point p = mapPoint({el.at("spot").at("x").get<double>(), el.at("spot").at("y").get<double>()});
      el["spot"] = Json{{"x", p.x}, {"y", p.y}};
      // Feeds a known angle through the map; a plain move must hand back 30 unchanged.
      el["angle"] = mapAngle(30);
    };
    features().add(f);
    return true;
  }();
  ASSERT_TRUE(registered);
  draft.putElement(element("p1", "test-probe", "l-anno", {{"spot", pt(1, 2)}, {"at", pt(1, 2)}}));
  EXPECT_EQ(elementsAt(project(), "s-1f", {9000, 9000}, 1), (Ids{"p1"}));
  EXPECT_EQ(elementsInBox(project(), "s-1f", {6, 6}, {8, 8}), (Ids{"p1"}));
  moveElements(draft, {"p1"}, {100, 0});
  EXPECT_EQ(pointOf(draft, "p1", "spot"), (Point{101, 2}));
  EXPECT_EQ(pointOf(draft, "p1", "at"), (Point{1, 2}));  // the hook moved what it knows
  EXPECT_EQ(draft.element("p1")->at("angle"), 30);
}

// ---- stretching ----

TEST_F(ElementEditTest, StretchingTheStartKeepsTheDoorInPlace) {
  // End 0 is a. It moves back by 500, so t has to grow from 1000 to 1500 for the door to stay at x
  // = 1000.
  stretchEnd(draft, "w1", 0, {-500, 0});
  EXPECT_EQ(pointOf(draft, "w1", "a"), (Point{-500, 0}));
  EXPECT_EQ(pointOf(draft, "w1", "b"), (Point{4000, 0}));
  EXPECT_EQ(tOf(draft, "d1"), 1500);
}

TEST_F(ElementEditTest, ShorteningAWallClampsItsDoor) {
  // On the shortened wall of 2000 the centre may lie from 400 to 1600: d2 is pulled back to 1600
  // while d1 at 1000 already fits.
  draft.putElement(door("d2", "w1", 3500));
  stretchEnd(draft, "w1", 1, {2000, 0});
  EXPECT_EQ(tOf(draft, "d1"), 1000);
  EXPECT_EQ(tOf(draft, "d2"), 1600);
}

TEST_F(ElementEditTest, StretchingALineMovesOnlyThatEnd) {
  stretchEnd(draft, "l1", 1, {2500, -1500});
  EXPECT_EQ(pointOf(draft, "l1", "a"), (Point{0, -1000}));
  EXPECT_EQ(pointOf(draft, "l1", "b"), (Point{2500, -1500}));
  // A zone has no ends to stretch, and a line has only ends 0 and 1.
  EXPECT_THROW(stretchEnd(draft, "z1", 0, {0, 0}), std::invalid_argument);
  EXPECT_THROW(stretchEnd(draft, "l1", 2, {0, 0}), std::invalid_argument);
}

// ---- reshaping outlines ----

TEST_F(ElementEditTest, MoveNodeWritesCleanCoordinates) {
  // In doubles 0.1 + 0.2 gives 0.30000000000000004, so the exact comparison with 0.3 holds only if
  // the coordinate is rounded on writing. The whole number 4500 must come out as a JSON integer.
  moveNode(draft, "z1", "poly", 2, {0.1 + 0.2, 4500});
  const Json& node = draft.element("z1")->at("poly").at(2);
  EXPECT_EQ(node.at("x").get<double>(), 0.3);
  EXPECT_TRUE(node.at("y").is_number_integer());
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 1), (Point{3000, 1000}));
  // The room has nodes 0 to 3, so 4 is the first index out of range; its outline is stored under
  // "poly", so "pts" names nothing.
  EXPECT_THROW(moveNode(draft, "z1", "poly", 4, {0, 0}), std::invalid_argument);
  EXPECT_THROW(moveNode(draft, "z1", "pts", 0, {0, 0}), std::invalid_argument);
}

TEST_F(ElementEditTest, InsertNodeGoesAfterTheEdgeStart) {
  insertNode(draft, "z1", "poly", 0, {1500, 900});
  EXPECT_EQ(draft.element("z1")->at("poly").size(), 5u);
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 1), (Point{1500, 900}));
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 2), (Point{3000, 1000}));
  // The closing edge of a polygon puts the node at the end.
  insertNode(draft, "z1", "poly", 4, {-100, 2500});
  // The first insertion left five nodes, so edge 4 is the closing one and the new node gets index
  // 5.
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 5), (Point{-100, 2500}));
  // An open polyline has no closing edge.
  draft.putElement(element("p1", "poly2d", "l-anno", {{"pts", points({{0, 0}, {100, 0}})}}));
  // Two nodes make a single edge, number 0; index 1 would be the edge back to the start.
  EXPECT_THROW(insertNode(draft, "p1", "pts", 1, {0, 0}), std::invalid_argument);
}

TEST_F(ElementEditTest, OffsetEdgeMovesOnlyAcrossTheEdge) {
  // Edge 1 runs along y from (3000, 1000) to (3000, 4000), so 250 counts in full and 777 has no
  // effect.
  offsetEdge(draft, "z1", "poly", 1, {250, 777});
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 1), (Point{3250, 1000}));
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 2), (Point{3250, 4000}));
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 0), (Point{0, 1000}));
  // The closing edge 3 → 0.
  offsetEdge(draft, "z1", "poly", 3, {-100, 5});
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 3), (Point{-100, 4000}));
  EXPECT_EQ(nodeOf(draft, "z1", "poly", 0), (Point{-100, 1000}));
}

TEST_F(ElementEditTest, DeleteNodeKeepsEnoughNodes) {
  // "ring" has the same three nodes as "tri" but is a polyline marked closed, which puts it under
  // the polygon limit of 3 instead of the polyline limit of 2.
  draft.putElement(element("tri", "zone", "l-zone", {{"poly", points({{0, 0}, {1000, 0}, {0, 1000}})}}));
  draft.putElement(element("ring", "poly2d", "l-anno",
                           {{"closed", true}, {"pts", points({{0, 0}, {1000, 0}, {0, 1000}})}}));
  draft.putElement(element("two", "poly2d", "l-anno", {{"pts", points({{0, 0}, {1000, 0}})}}));
  struct Case {
    const char* id;
    const char* key;
    const char* message;
  };
  const std::vector<Case> refused = {
      {"tri", "poly", "A polygon keeps at least 3 nodes."},
      {"ring", "pts", "A polygon keeps at least 3 nodes."},
      {"two", "pts", "A polyline keeps at least 2 nodes."},
  };
  for (const Case& c : refused) {
    // A copy, not a reference, so that the comparison below sees the record as it was before the
    // attempt.
    const Json before = *draft.element(c.id);
    try {
      deleteNode(draft, c.id, c.key, 0);
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.id << " lost a node";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message) << c.id;
    }
    EXPECT_EQ(*draft.element(c.id), before) << c.id;
  }
  // With four nodes the room may lose one, and the others keep their order.
  deleteNode(draft, "z1", "poly", 1);
  EXPECT_EQ(draft.element("z1")->at("poly"), points({{0, 1000}, {3000, 4000}, {0, 4000}}));
}

// ---- openings along their walls ----

TEST_F(ElementEditTest, ClampOpeningsKeepsCentresOffTheEnds) {
  // Shorter than the 800 wide doors put in it, so no position keeps both door edges on the wall
  // and the centre goes to the middle, 300.
  draft.putElement(wall("ws", {0, 5000}, {600, 5000}));
  struct Case {
    const char* wall;
    // t as the door is put, its width, and the t expected after clamping. On the 4000 long wall a
    // width of 800 allows 400 to 3600, so 100 becomes 400, 3900 becomes 3600 and 2000 stays; a
    // width of 0 allows everything from 0.
    double t, width, clamped;
  };
  const std::vector<Case> cases = {
      {"w1", 100, 800, 400},     {"w1", 3900, 800, 3600}, {"w1", 2000, 800, 2000},
      {"w1", -50, 0, 0},         {"ws", 50, 800, 300},    {"ws", 590, 800, 300},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    draft.putElement(door("o" + std::to_string(i), cases[i].wall, cases[i].t, cases[i].width));
  draft.putElement(door("other", "w2", 50));

  clampOpenings(draft, {"w1", "ws"});
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(tOf(draft, "o" + std::to_string(i)), cases[i].clamped) << i;
  EXPECT_EQ(tOf(draft, "other"), 50);  // its wall was not named
  // Without a list of walls the doors of unnamed walls are clamped too, so "other" goes from 50 to
  // 400.
  clampOpenings(draft);
  EXPECT_EQ(tOf(draft, "other"), 400);
  EXPECT_EQ(openingsOfWall(project(), "ws"), (Ids{"o4", "o5"}));
}

}  // namespace
}  // namespace harv
