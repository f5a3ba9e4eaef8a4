#include "workspace/model/element_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/element_kinds.hpp"
#include "workspace/model/element_edit.hpp"

namespace harv {
namespace {

using Ids = std::vector<std::string>;

using testing::points;
using testing::pointAt;
using testing::pt;


// Ids "{prefix}-n" counting up, so copies have known names.
NewId countingIds() {
  auto n = std::make_shared<int>(0);
  return [n](std::string_view prefix) { return std::string(prefix) + "-" + std::to_string(++*n); };
}

// 1F: wall w1 (0,0)→(4000,0) (outside north) with a left-hinged door d1 800 wide at t = 1000;
// a line l1, a square room z1, a column c1 turned 30°, a roof r1 with its base on edge 0.
class ElementTransformTest : public ::testing::Test {
 protected:
  ElementTransformTest() : draft(emptyProject("EN")) {
    draft.putElement(Json{{"id", "w1"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-int"},
                          {"a", pt(0, 0)}, {"b", pt(4000, 0)}, {"buildUp", "bu-int01"}, {"ref", "core"}});
    draft.putElement(Json{{"id", "d1"}, {"kind", "door"}, {"layer", "l-open"}, {"wall", "w1"}, {"t", 1000},
                          {"width", 800}, {"hinge", "left"}, {"swing", "in"}});
    draft.putElement(Json{{"id", "l1"}, {"kind", "line2d"}, {"story", "s-1f"}, {"layer", "l-anno"},
                          {"a", pt(1000, 0)}, {"b", pt(3000, 0)}});
    draft.putElement(Json{{"id", "z1"}, {"kind", "zone"}, {"story", "s-1f"}, {"layer", "l-zone"},
                          {"poly", points({{0, 1000}, {3000, 1000}, {3000, 4000}, {0, 4000}})}});
    draft.putElement(Json{{"id", "c1"}, {"kind", "column"}, {"story", "s-1f"}, {"layer", "l-struct"},
                          {"at", pt(500, 500)}, {"w", 120}, {"d", 120}, {"angle", 30}});
    draft.putElement(Json{{"id", "r1"}, {"kind", "roof"}, {"story", "s-1f"}, {"layer", "l-roof"},
                          {"poly", points({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}})}, {"baseEdge", 1},
                          {"overhangs", Json::array({10, 11, 12, 13})}});
  }

  const Json& el(const std::string& id) const { return *draft.element(id); }
  Point at(const std::string& id, const char* key) const { return pointAt(el(id).at(key)); }
  // The plan point of a door's centre.
  Point doorCentre(const std::string& id) const {
    const Json& wall = el(el(id).at("wall").get<std::string>());
    const Point a = pointAt(wall.at("a")), b = pointAt(wall.at("b"));
    return a + unit(b - a) * el(id).at("t").get<double>();
  }

  Draft draft;
};

TEST_F(ElementTransformTest, RotatingALineAQuarterTurnIsExact) {
  transformElements(draft, {"l1"}, rotationAbout({1000, 0}, 90), 90, false);
  // Written exactly: no 6.1e-14 left over from cos 90°.
  EXPECT_EQ(el("l1").at("a"), pt(1000, 0));
  EXPECT_EQ(el("l1").at("b"), pt(1000, 2000));
  // Three more quarter turns bring it back exactly, a negative one too.
  transformElements(draft, {"l1"}, rotationAbout({1000, 0}, 180), 180, false);
  transformElements(draft, {"l1"}, rotationAbout({1000, 0}, -270), -270, false);
  EXPECT_EQ(el("l1").at("b"), pt(3000, 0));
}

TEST_F(ElementTransformTest, RotationTurnsAnglesAndKeepsOutlines) {
  transformElements(draft, {"c1", "z1"}, rotationAbout({0, 0}, 45), 45, false);
  EXPECT_EQ(el("c1").at("angle"), 75);
  const Point c = at("c1", "at");
  EXPECT_NEAR(c.x, 0, 1e-6);
  EXPECT_NEAR(c.y, 500 * std::sqrt(2.0), 1e-6);
  // Same corners in the same order, each turned.
  const Json& poly = el("z1").at("poly");
  ASSERT_EQ(poly.size(), 4u);
  const Point p0 = pointAt(poly[0]), p1 = pointAt(poly[1]);
  EXPECT_NEAR(distance(p0, p1), 3000, 1e-6);
  EXPECT_NEAR(directionDeg(p0, p1), 45, 1e-6);  // corners are written to 1e-6 mm
  // A turn past a whole circle keeps angles in [0, 360).
  transformElements(draft, {"c1"}, rotationAbout({0, 0}, 300), 300, false);
  EXPECT_EQ(el("c1").at("angle"), 15);
}

TEST_F(ElementTransformTest, MirroringAWallSwapsItsEndsAndItsDoorsHand) {
  const Point before = doorCentre("d1");
  // The mirror line x = 3000.
  transformElements(draft, {"w1"}, mirrorIn({3000, -1}, {3000, 1}), 2 * 90, true);
  // (0,0)→(4000,0) mirrors to (6000,0)→(2000,0); swapped, it runs west to east again with its
  // outside still north.
  EXPECT_EQ(el("w1").at("a"), pt(2000, 0));
  EXPECT_EQ(el("w1").at("b"), pt(6000, 0));
  EXPECT_EQ(el("d1").at("t"), 3000);
  EXPECT_EQ(el("d1").at("hinge"), "right");
  EXPECT_EQ(el("d1").at("wall"), "w1");
  // The door stands at the mirror image of where it stood.
  EXPECT_EQ(doorCentre("d1"), (Point{6000 - before.x, before.y}));
}

TEST_F(ElementTransformTest, MirroringAcrossTheWallKeepsItsOutsideOnTheLeft) {
  // The mirror line y = 500: the wall lands on y = 1000 and its outside (north) turns south,
  // which a→b reversed puts on the left again.
  transformElements(draft, {"w1"}, mirrorIn({0, 500}, {1, 500}), 0, true);
  EXPECT_EQ(el("w1").at("a"), pt(4000, 1000));
  EXPECT_EQ(el("w1").at("b"), pt(0, 1000));
  EXPECT_EQ(el("d1").at("t"), 3000);
  EXPECT_EQ(doorCentre("d1"), (Point{1000, 1000}));
  EXPECT_EQ(el("d1").at("hinge"), "right");
}

TEST_F(ElementTransformTest, MirroringReflectsAnglesAndKeepsRingOrientation) {
  // The mirror line y = x (45°): an angle α becomes 90 − α.
  transformElements(draft, {"c1", "z1", "r1"}, mirrorIn({0, 0}, {1, 1}), 90, true);
  EXPECT_EQ(el("c1").at("angle"), 60);
  // Mirrored corners, from the same first corner the other way round: still anticlockwise.
  EXPECT_EQ(el("z1").at("poly"), points({{1000, 0}, {4000, 0}, {4000, 3000}, {1000, 3000}}));
  EXPECT_EQ(el("r1").at("poly"), points({{0, 0}, {3000, 0}, {3000, 4000}, {0, 4000}}));
  // Edge 1 ((4000,0)→(4000,3000)) mirrors to (0,4000)←(3000,4000): edge 2 of the new ring;
  // the per-edge overhangs follow their edges.
  EXPECT_EQ(el("r1").at("baseEdge"), 2);
  EXPECT_EQ(el("r1").at("overhangs"), Json::array({13, 12, 11, 10}));
}

TEST_F(ElementTransformTest, ADoorAloneSwapsItsHandAndMovesOnlyAlongItsWall) {
  // The mirror line x = 1500 takes the door centre (1000, 0) to (2000, 0).
  transformElements(draft, {"d1"}, mirrorIn({1500, 0}, {1500, 1}), 180, true);
  EXPECT_EQ(el("d1").at("t"), 2000);
  EXPECT_EQ(el("d1").at("hinge"), "right");
  EXPECT_EQ(el("w1").at("a"), pt(0, 0));
  // A rotation about a point off the wall puts it at the foot of its turned centre.
  transformElements(draft, {"d1"}, rotationAbout({0, 0}, 90), 90, false);
  EXPECT_EQ(el("d1").at("t"), 400);  // clamped: the centre stays half its width from the end
}

TEST_F(ElementTransformTest, UnknownIdsAreRefusedWithNothingChanged) {
  const Project before = draft.project();
  EXPECT_THROW(transformElements(draft, {"l1", "nope"}, rotationAbout({0, 0}, 90), 90, false),
               std::invalid_argument);
  EXPECT_THROW(copyElements(draft, {"nope"}, {100, 0}, countingIds()), std::invalid_argument);
  EXPECT_TRUE(draft.project().sameAs(before));
}

TEST_F(ElementTransformTest, ACopiedWallTakesCopiesOfItsDoors) {
  const Ids made = copyElements(draft, {"w1"}, {0, 2000}, countingIds());
  ASSERT_EQ(made.size(), 2u);
  const std::string& w = made[0];
  const std::string& d = made[1];
  EXPECT_EQ(el(w).at("kind"), "wall");
  EXPECT_EQ(el(w).at("a"), pt(0, 2000));
  EXPECT_EQ(el(d).at("kind"), "door");
  EXPECT_EQ(el(d).at("wall"), w);
  EXPECT_EQ(el(d).at("t"), 1000);
  // The originals stay as they were, the old door in the old wall.
  EXPECT_EQ(openingsOfWall(draft.project(), "w1"), Ids{"d1"});
  EXPECT_EQ(openingsOfWall(draft.project(), w), Ids{d});
  // New ids carry their kind's prefix.
  EXPECT_EQ(w.rfind(idPrefix("wall") + "-", 0), 0u);
  EXPECT_EQ(d.rfind(idPrefix("door") + "-", 0), 0u);
}

TEST_F(ElementTransformTest, ADoorCopiedAloneStaysInItsWallMovedAlongIt) {
  const Ids made = copyElements(draft, {"d1"}, {1500, 700}, countingIds());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(el(made[0]).at("wall"), "w1");
  EXPECT_EQ(el(made[0]).at("t"), 2500);
  // Past the wall's end it stops half its width short of it.
  const Ids far = copyElements(draft, {"d1"}, {9000, 0}, countingIds());
  EXPECT_EQ(el(far[0]).at("t"), 3600);
}

TEST_F(ElementTransformTest, CopiesKeepEverythingButIdAndPlace) {
  const Ids made = copyElements(draft, {"c1", "z1"}, {100, -100}, countingIds());
  ASSERT_EQ(made.size(), 2u);
  Json c = el(made[0]);
  EXPECT_EQ(c.at("at"), pt(600, 400));
  EXPECT_EQ(c.at("angle"), 30);
  c["id"] = "c1";
  c["at"] = pt(500, 500);
  EXPECT_EQ(c, el("c1"));
  EXPECT_EQ(pointAt(el(made[1]).at("poly")[2]), (Point{3100, 3900}));
}

TEST_F(ElementTransformTest, ClipboardHoldsTheWallsOpeningsOnce) {
  const Json clip = clipboardOf(draft.project(), {"w1", "l1", "d1", "w1"});
  const Json& list = clip.at("elements");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].at("id"), "w1");
  EXPECT_EQ(list[1].at("id"), "l1");
  EXPECT_EQ(list[2].at("id"), "d1");
  EXPECT_EQ(clipboardOf(draft.project(), {"w1"}).at("elements").size(), 2u);
}

TEST_F(ElementTransformTest, PastingOnAnotherStoryMovesTheCopiesThere) {
  const Json clip = clipboardOf(draft.project(), {"w1", "l1"});
  const Ids made = pasteElements(draft, clip, {0, 0}, "s-2f", countingIds());
  ASSERT_EQ(made.size(), 3u);  // wall, line, the wall's door
  EXPECT_EQ(el(made[0]).at("story"), "s-2f");
  EXPECT_EQ(el(made[0]).at("a"), pt(0, 0));
  EXPECT_EQ(el(made[1]).at("story"), "s-2f");
  EXPECT_FALSE(el(made[2]).contains("story"));
  EXPECT_EQ(el(made[2]).at("wall"), made[0]);
  EXPECT_TRUE(elementOnStory(draft.project(), el(made[2]), "s-2f"));
  // The originals are still on 1F.
  EXPECT_EQ(el("w1").at("story"), "s-1f");
}

TEST_F(ElementTransformTest, PastedDoorsWithoutTheirWallGoIntoItOrAreLeftOut) {
  const Json clip = clipboardOf(draft.project(), {"d1"});
  EXPECT_EQ(pasteElements(draft, clip, {200, 0}, "s-1f", countingIds()).size(), 1u);
  // After the wall is gone the door has nowhere to go.
  draft.removeElement("d1");
  draft.removeElement("w1");
  EXPECT_TRUE(pasteElements(draft, clip, {200, 0}, "s-1f", countingIds()).empty());
  EXPECT_TRUE(pasteElements(draft, Json::object(), {0, 0}, "s-1f", countingIds()).empty());
}

TEST_F(ElementTransformTest, MovingLeavesAnglesAndMovesSlabHoles) {
  draft.putElement(Json{{"id", "s1"}, {"kind", "slab"}, {"story", "s-1f"}, {"layer", "l-slab"},
                        {"poly", points({{0, 0}, {4000, 0}, {4000, 3000}})},
                        {"holes", Json::array({points({{100, 100}, {200, 100}, {200, 200}})})}});
  draft.editElement("c1", [](Json& e) { e["angle"] = -30; });
  moveElements(draft, {"s1", "c1"}, {10, 20});
  EXPECT_EQ(el("c1").at("angle"), -30);
  EXPECT_EQ(el("s1").at("holes")[0][2], pt(210, 220));
}

}  // namespace
}  // namespace harv
