#pragma once
// Direct editing of elements in the plan, without a screen: which elements lie under a
// point or inside a box, the handles a selected element shows, and the edits the Arrow tool
// makes (move, stretch an end, move / insert / delete a corner, offset an edge).
//
// Each kind's feature answers `hit`, `keyPoints` and `transform` when it has them; every other
// element is read by its geometry fields: a reference line `a`–`b` (walls, beams, lines), a
// point list `poly` (closed) or `pts` / `points` (closed when `closed` is true), an insertion
// point `at`, a centre `c` with radius `r`. Doors and windows sit in their wall at `t` mm
// from its start `a`.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// A line of an element's plan outline, for drawing and for the marquee.
struct ElementOutline {
  std::vector<Point> pts;
  bool closed = false;
};

// The outline of an element as lines: a wall's four faces (from its build-up's thickness
// and reference side), an opening's box across its wall, a polygon, a polyline, a circle as
// 32 segments, a column's rectangle; a small cross for an element with only `at`.
std::vector<ElementOutline> elementOutlines(const Project& project, const Json& element);

// The elements drawn on a story (doors and windows on their wall's), in element order.
std::vector<const Json*> elementsDrawnOn(const Project& project, std::string_view story);

// The outlines of many elements, read in one pass (the build-ups once, each host wall once):
// what the plan draws for kinds without a drawing of their own.
struct StoryOutline {
  const Json* element = nullptr;
  std::vector<ElementOutline> outlines;
};
std::vector<StoryOutline> outlinesOfElements(const Project& project, const std::vector<const Json*>& elements);

// Whether an element is drawn on a story: its `story`, or for a door or window its wall's (an
// element without a story is on every story).
bool elementOnStory(const Project& project, const Json& element, std::string_view story);

// The points the marquee tests and snapping offers (the feature's `keyPoints`, else the
// generic ones: ends, corners, vertices, centre, insertion point).
std::vector<Point> elementKeyPoints(const Project& project, const Json& element);

// Whether `p` lies within `tolerance` mm of the element's drawn outline or inside its closed
// outline (the feature's `hit`, else the generic test).
bool elementHit(const Project& project, const Json& element, Point p, double tolerance);

// Layer state of an element (its `layer`; no layer counts as visible and unlocked).
bool elementLayerVisible(const Project& project, const Json& element);
bool elementLayerLocked(const Project& project, const Json& element);

// The ids of the elements of `story` on visible layers hit at `p`, topmost (last drawn)
// first.
std::vector<std::string> elementsAt(const Project& project, std::string_view story, Point p, double tolerance);

// The ids of the elements of `story` on visible, unlocked layers whose key points all lie
// inside the box (an element without key points is never taken).
std::vector<std::string> elementsInBox(const Project& project, std::string_view story, Point lo, Point hi);

enum class HandleKind {
  End,      // a wall's, beam's or line's end `a` (index 0) or `b` (index 1)
  Node,     // a corner of a polygon or polyline: index into the point list
  EdgeMid,  // the midpoint of a polygon or polyline edge from node index to index + 1
  Centre,   // the insertion point or the centre (moves the whole element)
};

struct Handle {
  Point at;
  HandleKind kind = HandleKind::Centre;
  std::string key;  // the field: "a"/"b", "poly", "pts", "points", "at", "c"; "t" for the
                   // centre of a door or window
  int index = 0;
};

// The handles shown on a selected element: ends of lines, nodes and edge midpoints of
// outlines, the insertion point of point elements, the centre of a door or window.
std::vector<Handle> elementHandles(const Project& project, const Json& element);

// ---- edits on a draft; each throws std::invalid_argument with the user's message ----

// Moves the elements by `delta`. Walls carry their doors and windows. When every id is a door
// or window, each slides along its own wall by the component of `delta` along the wall.
void moveElements(Draft& draft, const std::vector<std::string>& ids, Point delta);

// Moves one end of a wall, beam or line (`end` 0 = a, 1 = b) to `to`; doors and windows of
// a wall stay where they are in the plan (their `t` is adjusted when `a` moves).
void stretchEnd(Draft& draft, std::string_view id, int end, Point to);

// Moves corner `index` of the point list `key` to `to`.
void moveNode(Draft& draft, std::string_view id, std::string_view key, int index, Point to);

// Inserts a new corner at `at` after node `edge` (on the edge from `edge` to `edge` + 1).
void insertNode(Draft& draft, std::string_view id, std::string_view key, int edge, Point at);

// Moves edge `edge` (from node `edge` to `edge` + 1) parallel to itself by the component of
// `delta` across it.
void offsetEdge(Draft& draft, std::string_view id, std::string_view key, int edge, Point delta);

// Deletes corner `index`; refused with "A polygon keeps at least 3 nodes." (closed outline)
// or "A polyline keeps at least 2 nodes." (open one).
void deleteNode(Draft& draft, std::string_view id, std::string_view key, int index);

// Keeps every door and window of the given walls (all walls when empty) with its centre at
// least min(width / 2, wall length / 2) from both wall ends.
void clampOpenings(Draft& draft, const std::vector<std::string>& wallIds = {});

// The ids of the doors and windows standing in a wall.
std::vector<std::string> openingsOfWall(const Project& project, std::string_view wallId);

}  // namespace harv
