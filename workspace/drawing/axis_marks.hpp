#pragma once
// Where the grid axes of a story are drawn on the plan: each axis line runs across the axes
// of the other direction in its set and a little past them, and ends in a bubble with its
// name at both ends. The canvas draws these; the Arrow tool picks and drags them.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

struct AxisMark {
  std::string id;
  std::string name;
  Point a, b;              // the drawn line
  Point bubbleA, bubbleB;  // bubble centres beyond a and b
  double radius = 0;       // bubble radius, model mm
  Point normal;            // unit vector across the axis (+ towards +x / +y of its set)
  double pos = 0;          // position in its set
};

// Bubble radius on paper.
inline constexpr double kAxisBubblePaperMm = 4;
// How far an axis runs past the outermost axis crossing it.
inline constexpr double kAxisOverrunMm = 1500;

// Bubbles are never drawn smaller than this many pixels, so the names stay readable.
inline constexpr double kAxisBubbleMinPx = 7;
inline double bubbleRadiusPx(const AxisMark& m, double mmPerPx) {
  return m.radius / mmPerPx > kAxisBubbleMinPx ? m.radius / mmPerPx : kAxisBubbleMinPx;
}

// The centre of the bubble at end a (`atB` false) or b as drawn at `mmPerPx`.
Point bubbleCentre(const AxisMark& m, bool atB, double mmPerPx);

// The axes drawn on the story's plan at scale 1:`scale`; none when the grid is hidden.
std::vector<AxisMark> axisMarks(const Project& project, std::string_view story, double scale);

}  // namespace harv
