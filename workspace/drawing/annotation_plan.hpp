#pragma once
// The annotation elements in plan: texts, level marks, dimension chains, leader labels,
// revision clouds, the 2D drafting kinds (line2d, poly2d, arc2d, circle2d) and the section
// and elevation markers. Sizes are paper mm × S; texts carry label groups for the
// decluttering (tier 1 for dimension texts, tier 3 for loose texts).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// The kinds drawn here.
inline const std::vector<std::string> kAnnotationKinds{"text",  "levelmark", "dimension", "label",
                                                       "revcloud", "line2d", "poly2d", "arc2d",
                                                       "circle2d", "section", "elevation"};

// Paper sizes of the marks (mm; × S in the model).
inline constexpr double kTextPitch = 1.45;          // line pitch as a multiple of the text size
inline constexpr double kLevelTriangle = 1.6;       // level mark triangle height
inline constexpr double kLevelMainSize = 2;
inline constexpr double kLevelSecondSize = 1.7;
inline constexpr double kDimExtensionShort = 1;     // extension line stops short of the point
inline constexpr double kDimExtensionBeyond = 1.2;  // and runs past the dimension line
inline constexpr double kDimTick = 1.4;
inline constexpr double kDimTextSize = 2;
inline constexpr double kDimTextOffset = 0.6;
inline constexpr double kLeaderArrowLength = 2.2;
inline constexpr double kLeaderArrowWidth = 1.2;
inline constexpr double kLeaderDot = 0.6;
inline constexpr double kLeaderTextGap = 0.5;
inline constexpr double kDraftArrowLength = 2.5;
inline constexpr double kDraftArrowWidth = 1.5;
inline constexpr double kCloudArcSweep = 2.4;       // radians
inline constexpr double kCloudTagTriangle = 4;
inline constexpr double kMarkerStub = 6;
inline constexpr double kMarkerBubble = 2.6;        // bubble radius
inline constexpr double kSectionBubbleBeyond = 3;
inline constexpr double kSectionArrow = 5;
inline constexpr double kMarkerNameSize = 1.8;

// The fill of arrow heads, dots and level triangles: solid black.
inline constexpr const char* kSolidFill = "f-draft-solid";
inline constexpr const char* kSolidColour = "#000000";

// The layer an element names, or `fallback` when it names none.
std::string layerOf(const Json& el, const char* fallback);

// A text angle turned to read from the bottom or the right: within (−90°, 90°]; `flipped`
// when it was turned by 180° (the anchor then swaps start and end).
struct ReadableAngle {
  double degrees = 0;
  bool flipped = false;
};
ReadableAngle readableAngle(double degrees);

// The two texts of a level mark: the main level (above the rule) and the second level
// (below). Levels shown from 1FL: "<label> <1FL level>" and "GL <level from GL>"; from GL:
// "<label> GL <level>" and "FL <offset>"; levels written "±0", "+1,234" or "-1,234".
std::pair<std::string, std::string> levelMarkTexts(const Project& project, const Json& mark);

// The measured points of a dimension chain, each point with a ref moved to its target as it
// is now: {el: wall, end: "a" | "b"} a wall end, {el: opening, end: "start" | "end"} the jamb
// towards the wall's a or b, {el: axis} a grid axis (the point moved across onto the axis
// line). A ref whose target is missing keeps the stored point.
std::vector<Point> dimensionPoints(const Project& project, const Json& dimension);

// The positions of a chain along its measuring direction `u` from `origin`: rounded to
// 0.1 mm, duplicates removed, sorted.
std::vector<double> chainPositions(const std::vector<Point>& pts, Point origin, Point u);

// The line a dimension element is drawn on, as its origin and unit measuring direction:
// its `line`, else from the first to the last of its points `pts` (see dimensionPoints).
// None for fewer than two points or a line without length.
std::optional<std::pair<Point, Point>> dimensionLine(const Json& dimension, const std::vector<Point>& pts);

// A dimension chain as dimension elements draw it: `pts` measured along the unit direction
// `u` on the line through `origin`, in pen dim on `layer`: the line from the first to the
// last position, extension lines, ticks and each span's length (label group "<group>:<i>",
// tier 1). Every mark names the element `el` (may be empty). Nothing for fewer than two
// positions.
void drawDimensionChain(const std::vector<Point>& pts, Point origin, Point u, double S, const std::string& layer,
                        const std::string& el, const std::string& group, std::vector<Primitive>& out);

// The text of a leader label: its own text in text mode; in auto mode the build-up of its
// target (walls, slabs, roofs: one line per layer; rooms: their finishes; columns and beams:
// material and size), lines joined by "\n" or by " / " when `inline`; the label's own text
// or "(no build-up)" when the target gives nothing.
std::string labelText(const Project& project, const Json& label);

// An elevation's name as printed: "north", "south", "east", "west" (any case) become
// 北立面, 南立面, 東立面, 西立面 in Japanese drawings.
std::string elevationName(std::string_view name, bool ja);

// The plan hook of the annotation kinds.
void drawAnnotationsPlan(const Project& project, std::string_view story, const ElementList& own,
                         const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
