/*
 * Turns the axes of a story into plan geometry: each line spans the positions of the axes that
 * cross it within its own set, and bubbleCentre later pushes a bubble outwards where the zoom
 * makes the minimum pixel radius apply.
 */
#include "workspace/drawing/axis_marks.hpp"

#include <algorithm>

#include "workspace/model/snap.hpp"

namespace harv {

Point bubbleCentre(const AxisMark& m, bool atB, double mmPerPx) {
  const Point end = atB ? m.b : m.a, bubble = atB ? m.bubbleB : m.bubbleA;
  const double len = distance(end, bubble);
  // With radius 400 at 100 mm per pixel, 4 px is raised to 7, so the centre sits 700 mm past the
  // end. A zero length would divide by zero, hence the stored centre.
  return len > 0 ? end + (bubble - end) / len * (bubbleRadiusPx(m, mmPerPx) * mmPerPx) : bubble;
}

std::vector<AxisMark> axisMarks(const Project& project, std::string_view story, double scale) {
  const std::vector<SnapAxis> axes = snapAxesOn(project, story);
  std::vector<AxisMark> out;
  const double r = kAxisBubblePaperMm * scale;
  for (const SnapAxis& ax : axes) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const SnapAxis& other : axes) {
      // Without a crossing axis the range stays 0 to 0.
      if (other.set != ax.set || other.dir == ax.dir) continue;
      lo = any ? std::min(lo, other.pos) : other.pos;
      hi = any ? std::max(hi, other.pos) : other.pos;
      any = true;
    }
    if (!any) lo = hi = 0;
    auto at = [&](double t) { return ax.frame.toPlan(ax.dir == 'x' ? Point{ax.pos, t} : Point{t, ax.pos}); };
    AxisMark m;
    m.id = ax.id;
    m.name = ax.name;
    m.pos = ax.pos;
    m.a = at(lo - kAxisOverrunMm);
    m.b = at(hi + kAxisOverrunMm);
    m.radius = r;
    m.bubbleA = at(lo - kAxisOverrunMm - r);
    m.bubbleB = at(hi + kAxisOverrunMm + r);
    m.normal = ax.dir == 'x' ? ax.frame.u() : ax.frame.v();
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace harv
