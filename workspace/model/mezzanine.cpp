#include "workspace/model/mezzanine.hpp"

#include <algorithm>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {

namespace {

// Where along an edge (0 … length) parts are open or blocked.
using Span = std::pair<double, double>;

// The spans of [0, len] not covered by `blocked`.
std::vector<Span> openSpans(double len, std::vector<Span> blocked) {
  std::sort(blocked.begin(), blocked.end());
  std::vector<Span> open;
  double at = 0;
  for (const auto& [a, b] : blocked) {
    if (a > at) open.push_back({at, std::min(a, len)});
    at = std::max(at, b);
    if (at >= len) break;
  }
  if (at < len) open.push_back({at, len});
  return open;
}

// The spans of edge a→b that walls stand against: the extent along the edge of each piece of
// the wall solids inside the probe strip outside it (the right side of a counter-clockwise
// ring).
std::vector<Span> blockedSpans(const Shapes& walls, Point a, Point b) {
  const double len = distance(a, b);
  const Point u = (b - a) / len;
  const Point out{u.y, -u.x};
  const Polygon strip{a + out * kRailingProbeNear, b + out * kRailingProbeNear, b + out * kRailingProbeFar,
                      a + out * kRailingProbeFar};
  std::vector<Span> blocked;
  for (const Shape& piece : intersect(walls, Shapes{Shape{strip}})) {
    double lo = len, hi = 0;
    for (const Point& p : piece.outer) {
      const double t = dot(p - a, u);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    if (hi > lo) blocked.push_back({std::max(0.0, lo), std::min(len, hi)});
  }
  return blocked;
}

}  // namespace

std::vector<RailingRun> railingRuns(const Project& project, std::string_view story, const Polygon& outline) {
  const Polygon ring = counterClockwise(cleaned(outline));
  if (ring.size() < 3) return {};
  const Shapes& walls = storyWalls(project, story)->outlines();
  // Stairs do not exist as elements yet; once they do, the parts where a stair starts (within
  // 450 mm of the edge line) are left open of railings too.
  constexpr double kAtCorner = 0.01;
  std::vector<RailingRun> runs;
  bool firstFromCorner = false;  // the first run starts at corner 0
  bool lastToCorner = false;     // the last run ends at corner 0
  bool joinNext = false;         // the last run ended at the corner where the next edge starts
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    const double len = distance(a, b);
    if (len <= 0) continue;
    const Point u = (b - a) / len;
    bool endedAtCorner = false;
    for (const auto& [s, e] : openSpans(len, blockedSpans(walls, a, b))) {
      if (e - s <= kMinRailingRun) continue;
      const bool fromCorner = s <= kAtCorner;
      const Point p0 = a + u * s, p1 = a + u * e;
      if (joinNext && fromCorner)
        runs.back().push_back(p1);
      else {
        if (i == 0 && fromCorner && runs.empty()) firstFromCorner = true;
        runs.push_back({p0, p1});
      }
      joinNext = false;
      endedAtCorner = e >= len - kAtCorner;
    }
    joinNext = endedAtCorner;
    if (i + 1 == ring.size()) lastToCorner = endedAtCorner;
  }
  // Round the last corner: the last run continues into the first.
  // (A single run that starts and ends at corner 0 already goes all the way round.)
  if (firstFromCorner && lastToCorner && runs.size() > 1) {
    RailingRun last = std::move(runs.back());
    runs.pop_back();
    last.insert(last.end(), runs.front().begin() + 1, runs.front().end());
    runs.front() = std::move(last);
  }
  return runs;
}

std::vector<RailingRun> slabRailingRuns(const Project& project, const Json& slab) {
  const std::optional<Slab> s = readSlab(slab);
  if (!s) return {};
  return railingRuns(project, s->story, s->poly);
}

double runsLength(const std::vector<RailingRun>& runs) {
  double total = 0;
  for (const RailingRun& run : runs)
    for (std::size_t i = 1; i < run.size(); ++i) total += distance(run[i - 1], run[i]);
  return total;
}

}  // namespace harv
