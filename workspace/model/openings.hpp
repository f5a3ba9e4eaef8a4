#pragma once
// Doors and windows in their walls: the fit rule, stacking of openings at different heights in
// one span, the primary opening of a stack at the plan cut, the sliding door fits, the marks
// and the shape defaults. Shared by the tools of the canvas, the tool interface and the plan.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// The height above FL at which a floor plan cuts the walls.
inline constexpr double kPlanCutHeight = 1100;
// The least vertical gap between two openings stacked in one span (frame / まぐさ).
inline constexpr double kStackGap = 50;

// The fields of a door or window that placement and drawing read (the record keeps the rest).
struct Opening {
  std::string id, kind, wall, style, hinge, swing, mark, slideFit;
  double t = 0, width = 0, height = 0, sill = 0;
  bool hasTategu = false;
  std::string fixedAt;  // the fixed panel's `at`, empty without one
  double fixedSize = 0;
  double head() const { return sill + height; }
  double start() const { return t - width / 2; }
  double end() const { return t + width / 2; }
};
std::optional<Opening> readOpening(const Json& element);

// The doors and windows hosted by a wall, in element order.
std::vector<Opening> openingsIn(const Project& project, std::string_view wallId);

// Along the wall, two openings overlap when their spans share more than 0.5 mm; overlapping
// openings conflict when the vertical gap between them is under 49.5 mm.
bool overlapAlong(const Opening& a, const Opening& b);
bool conflicts(const Opening& a, const Opening& b);

// The fit check of every creation and product change: nothing when the opening fits its wall
// and clears every other opening of the wall, else the message ("The opening (…) does not fit
// in the wall (…).", "It overlaps …", "Only … mm between it and …").
std::optional<std::string> fitProblem(const Project& project, const Json& opening);

// The highest a stacked opening's head may reach above FL in a wall: the lowest point of the
// wall's top − FL − 120 (the story height − 120 when the top is unknown; 2,600 without a story).
double stackHeadLimit(const Project& project, const Json& wall);

// Placing with the tools: where the new opening (its t, width, height and sill set; not yet in
// the project) goes in the wall's stack.
struct StackPlacement {
  bool fits = true;
  double sill = 0;
  bool moved = false;  // the sill changed
  bool above = false;  // moved above the openings already there (else below)
};
StackPlacement placeInStack(const Project& project, const Json& wall, const Opening& fresh);

// A stack: openings of one wall overlapping along it, directly or through each other, sorted
// by sill; `primary` is the one nearest the plan cut (0 when the cut passes through it; ties:
// the lower sill). Single openings are stacks of one.
struct OpeningStack {
  std::vector<Opening> openings;
  std::size_t primary = 0;
};
std::vector<OpeningStack> openingStacks(const Project& project, std::string_view wallId);
// The stacks of the openings of one wall (as openingsIn gives them).
std::vector<OpeningStack> openingStacks(const std::vector<Opening>& openings);
// Every door and window of the project by host wall id, in element order, read in one pass.
std::map<std::string, std::vector<Opening>, std::less<>> openingsByWall(const Project& project);
// Whether an opening of a stack cuts the wall in the floor plan: the primary and any the cut
// passes through (sill < 1,100 < head).
bool cutsPlan(const OpeningStack& stack, std::size_t index);

// An interval along the wall relative to the opening's centre.
struct Span {
  double lo = 0, hi = 0;
  double length() const { return hi - lo; }
};
// The geometry of a single sliding door's fit (single sliding doors without tategu and without
// a fixed panel; pocket doors always "pocket"; without `slideFit` "outset"), mirrored for a
// right hinge. Nothing for other openings.
struct SlideFit {
  std::string fit;  // "framed", "outset" or "pocket"
  double passage = 0, leaf = 0;
  Span frame, hole, clear, closed, parked;
};
std::optional<SlideFit> slideFit(const Opening& opening);
// Where the opening cuts its wall, along the wall relative to its centre: the hole of a framed
// sliding door, else ±width / 2.
Span wallHole(const Opening& opening);

// The opening styles in the order of the style table: the eight window styles, then the
// door styles (sliding and single sliding serve both).
struct OpeningStyle {
  const char* id;
  const char* label;  // English · Japanese, as the Info Box lists it
  const char* ja;
  bool window, door;
};
const std::vector<OpeningStyle>& openingStyleTable();
// The style ids a kind ("door" / "window") may take, in table order.
std::vector<std::string> stylesOf(std::string_view kind);
bool styleAllowed(std::string_view kind, std::string_view style);
// The Japanese name of a style (引違い …); empty for an unknown one.
std::string styleJa(std::string_view style);

// "D" or "W" (any letter) followed by one more than the largest number after that letter
// among the existing door and window marks (non-numbers count as 0).
std::string nextMark(const Project& project, std::string_view letter);

// The shape a window (or a plain opening's arch) gets when switched to `kind` ("trapezoid",
// "triangle", "arch"); "rect" gives null (no shape).
Json defaultShape(std::string_view kind, double width, double height);

// A glazed door leaf's stile: typed values rounded and kept within 20…200; the default by
// frame (wood 60, aluminium 40); frameless 0.
double leafStile(const Json& leaf);

}  // namespace harv
