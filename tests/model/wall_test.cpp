/*
 * Checks the conversion between a wall's JSON element and the Wall value in both directions,
 * mostly against one deliberately untidy element. Reading picks out the known fields and falls
 * back to defaults. Writing goes into the element it is given, so fields the reader ignores and
 * the order of the keys survive. Building a new element and the value kept per element are checked
 * by comparing them with a plain readWall.
 */
#include "workspace/model/wall.hpp"

#include <gtest/gtest.h>

#include <string>

#include "workspace/doc/json_text.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

// A wall as a file may hold it: fields the program does not read, keys in no usual order,
// numbers written as decimals, a top with a field of its own.
constexpr const char* kOddWall = R"({
  "note": "kept",
  "b": {"x": 3640.5, "y": 0, "z": 7},
  "kind": "wall",
  "top": {"height": 2850.0, "custom": [1, 2], "mode": "story", "story": "s-2f", "offset": -15},
  "id": "w-odd",
  "bracing": [{"t0": 0, "t1": 910, "type": "plywood"}],
  "a": {"y": -0.25, "x": 0},
  "structure": "load-bearing",
  "story": "s-1f",
  "extra": {"nested": true},
  "buildUp": "bu-ext03",
  "ref": "inside",
  "bottomOffset": 12.5,
  "layer": "l-wall-ext",
  "onFrame": true
})";

TEST(WallRecord, ReadsEveryFieldItKnows) {
  const Json el = Json::parse(kOddWall);
  const std::optional<Wall> w = readWall(el);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->id, "w-odd");
  EXPECT_EQ(w->story, "s-1f");
  EXPECT_EQ(w->layer, "l-wall-ext");
  EXPECT_EQ(w->buildUp, "bu-ext03");
  EXPECT_EQ(w->ref, "inside");
  EXPECT_EQ(w->a, (Point{0, -0.25}));
  EXPECT_EQ(w->b, (Point{3640.5, 0}));
  EXPECT_DOUBLE_EQ(w->bottomOffset, 12.5);
  ASSERT_TRUE(w->top);
  EXPECT_EQ(w->top->mode, "story");
  EXPECT_EQ(w->top->story, "s-2f");
  EXPECT_EQ(w->top->offset, -15);
  EXPECT_EQ(w->top->height, 2850);
  EXPECT_EQ(w->structure, "load-bearing");
  EXPECT_TRUE(w->onFrame);
}

// A wrong kind or a non-object gives no Wall at all, whereas a bad field within a wall costs that
// field alone. In the third row `b.x` is the string "1", so the wall reads but lacks an end, and
// the numeric `ref` reads as empty.
TEST(WallRecord, MissingOrMistypedFieldsReadAsDefaults) {
  struct Case {
    const char* element;
    bool wall;
    bool ends;
    const char* ref;
    bool top;
  };
  const Case cases[] = {
      {R"({"kind": "wall"})", true, false, "", false},
      {R"({"kind": "wall", "ref": "", "top": 5, "a": {"x": 0, "y": 0}})", true, false, "", false},
      {R"({"kind": "wall", "ref": 3, "a": {"x": 0, "y": 0}, "b": {"x": "1", "y": 0}})", true, false, "", false},
      {R"({"kind": "wall", "a": {"x": 0, "y": 0}, "b": {"x": 1, "y": 0}, "top": {}})", true, true, "", true},
      {R"({"kind": "beam", "a": {"x": 0, "y": 0}, "b": {"x": 1, "y": 0}})", false, false, "", false},
      {R"([1, 2])", false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const std::optional<Wall> w = readWall(Json::parse(c.element));
    ASSERT_EQ(w.has_value(), c.wall);
    if (!w) continue;
    EXPECT_EQ(w->hasEnds(), c.ends);
    EXPECT_EQ(w->ref, c.ref);
    // The fallback to "core" lives in refLine(), while `ref` itself stays empty.
    EXPECT_EQ(w->refLine(), "core");
    EXPECT_EQ(w->top.has_value(), c.top);
    EXPECT_EQ(w->topOrNone().modeOrHeight(), "height");
    EXPECT_DOUBLE_EQ(w->bottomOffset, 0);
  }
}

TEST(WallRecord, WritingBackWhatWasReadIsByteIdentical) {
  Json el = Json::parse(kOddWall);
  // Taken before the write because writeWall changes `el` in place. Comparing text catches a
  // 2850.0 rewritten as 2850, which would still be equal as a number.
  const std::string before = writeJson(el);
  writeWall(el, *readWall(el));
  EXPECT_EQ(writeJson(el), before);
}

TEST(WallRecord, WritingChangesNamedFieldsInPlaceAndKeepsTheRest) {
  Json el = Json::parse(kOddWall);
  Wall w = *readWall(el);
  w.b = Point{5000, 0};
  w.top->offset = 0;
  w.top->story.clear();
  w.top->mode = "height";
  w.onFrame = false;
  w.structure = "non-bearing";
  writeWall(el, w);
  // Changed fields stay where they were; emptied ones go; unknown ones stay, in order.
  std::vector<std::string> keys;
  for (auto it = el.begin(); it != el.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"note", "b", "kind", "top", "id", "bracing", "a", "structure",
                                            "story", "extra", "buildUp", "ref", "bottomOffset", "layer"}));
  EXPECT_EQ(el["b"].dump(), R"({"x":5000,"y":0,"z":7})");
  // The untouched height keeps its decimal form, the changed offset becomes a whole number, and
  // the emptied `story` key is dropped.
  EXPECT_EQ(el["top"].dump(), R"({"height":2850.0,"custom":[1,2],"mode":"height","offset":0})");
  EXPECT_EQ(el["structure"], "non-bearing");
  EXPECT_EQ(readWall(el), w);
}

TEST(WallRecord, MakerWritesTheFieldsInTheirOrder) {
  Wall w = test::wallRecord("w-1", {0, 0}, {910.5, 0});
  w.top = WallTop{"story", "s-2f", 0, 2850, false};
  w.structure = "load-bearing";
  // Comparing the dumped text checks the key order too. Whole coordinates come out without a
  // decimal point, and a false `onFrame` gets no key.
  EXPECT_EQ(newWallElement(w).dump(),
            R"({"id":"w-1","kind":"wall","story":"s-1f","layer":"l-wall-ext","a":{"x":0,"y":0},)"
            R"("b":{"x":910.5,"y":0},"buildUp":"bu-ext01","ref":"core","bottomOffset":0,)"
            R"("top":{"mode":"story","story":"s-2f","offset":0,"height":2850},"structure":"load-bearing"})");
  EXPECT_EQ(readWall(newWallElement(w)), w);
}

TEST(WallRecord, KeptPerElementValue) {
  const JsonPtr el = std::make_shared<const Json>(Json::parse(kOddWall));
  const std::shared_ptr<const Wall> first = wallOf(el);
  ASSERT_TRUE(first);
  // Addresses are compared: the same element must give the very same Wall object, not just an
  // equal one.
  EXPECT_EQ(wallOf(el).get(), first.get());
  EXPECT_EQ(*first, *readWall(*el));
  // Equal content in another Json object gets its own Wall. `first` is still held here, so its
  // address cannot have been reused.
  const JsonPtr copy = std::make_shared<const Json>(*el);
  EXPECT_NE(wallOf(copy).get(), first.get());
  EXPECT_EQ(wallOf(std::make_shared<const Json>(Json{{"kind", "slab"}})), nullptr);
}

}  // namespace
}  // namespace harv
