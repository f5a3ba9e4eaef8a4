#include "workspace/drawing/grid_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/snap.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {
namespace {

constexpr const char* kGridLayer = "l-grid";
constexpr const char* kChainLayer = "l-dims";
// Directions closer than this (sine of the angle between them) count as parallel.
constexpr double kParallel = 1e-6;

bool isAuto(const Json& dimension) {
  auto it = dimension.find("auto");
  if (it == dimension.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) return !it->get<std::string>().empty();
  return true;
}

std::vector<const Json*> storyDimensions(const Project& project, std::string_view story) {
  std::vector<const Json*> out;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") == "dimension" && textField(el, "story") == story) out.push_back(&el);
  });
  return out;
}

bool chainsWanted(const Project& project) {
  const Json& grid = project.get("grid");
  auto it = grid.is_object() ? grid.find("chains") : grid.end();
  return !grid.is_object() || it == grid.end() || !it->is_boolean() || it->get<bool>();
}

// The corners of what the walls cover; the corners of what is drawn when there are none.
std::vector<Point> wallPoints(const Project& project, std::string_view story, const std::vector<Primitive>& drawn) {
  std::vector<Point> pts;
  if (const auto walls = storyWalls(project, story))
    for (const WallShape& w : walls->walls)
      for (const Shape& s : w.outline) pts.insert(pts.end(), s.outer.begin(), s.outer.end());
  if (pts.empty())
    if (const auto e = primitivesExtent(drawn)) pts = {{e->x0, e->y0}, {e->x1, e->y0}, {e->x1, e->y1}, {e->x0, e->y1}};
  return pts;
}

struct Span {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void take(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// How far the outermost chain on each side of a set's walls lies beyond them (0: none).
struct SideChains {
  double top = 0, bottom = 0, right = 0, left = 0;  // +v, −v, +u, −u of the set
};

double reachPast(double chain) { return std::max(kGridReach, chain > 0 ? chain + kGridChainClearance : 0); }

// One set's grid: its frame, its axes and the walls' extent in its frame.
struct SetGrid {
  GridFrame frame;
  std::string id;  // empty: the main grid
  std::vector<const SnapAxis*> axes;
};

std::vector<SetGrid> bySet(const std::vector<SnapAxis>& axes) {
  std::vector<SetGrid> sets;
  for (const SnapAxis& a : axes) {
    auto it = std::find_if(sets.begin(), sets.end(), [&](const SetGrid& s) { return s.id == a.set; });
    if (it == sets.end()) {
      sets.push_back({a.frame, a.set, {}});
      it = sets.end() - 1;
    }
    it->axes.push_back(&a);
  }
  // The main grid first, the sets in the order their axes come.
  std::stable_partition(sets.begin(), sets.end(), [](const SetGrid& s) { return s.id.empty(); });
  return sets;
}

// Positions of the axes of one direction, sorted, each with how far its bubbles move out:
// in a run of axes too close for their bubbles, every second one moves.
std::vector<std::pair<const SnapAxis*, double>> staggered(const SetGrid& set, char dir, double S) {
  std::vector<std::pair<const SnapAxis*, double>> out;
  for (const SnapAxis* a : set.axes)
    if (a->dir == dir) out.emplace_back(a, 0);
  std::stable_sort(out.begin(), out.end(), [](const auto& l, const auto& r) { return l.first->pos < r.first->pos; });
  const double r = kGridBubbleRadius * S;
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i].first->pos - out[i - 1].first->pos < 2 * r + kGridStaggerGap * S && out[i - 1].second == 0)
      out[i].second = 2 * r + kGridStaggerShift * S;
  return out;
}

void drawAxis(const SnapAxis& axis, Point a, Point b, double S, std::vector<Primitive>& out) {
  const double len = distance(a, b);
  if (len <= 0) return;
  const Point d = (b - a) / len;
  const double r = kGridBubbleRadius * S;
  Primitive line = Primitive::line(kGridLayer, pen::grid, {a, b});
  line.dash = dashes::gridAxis;
  line.el = axis.id;
  out.push_back(std::move(line));
  for (const auto& [c, end] : {std::pair{a - d * r, "a"}, std::pair{b + d * r, "b"}}) {
    Primitive bubble = Primitive::circle(kGridLayer, pen::grid, c, r, "#FFFFFF");
    bubble.el = axis.id;
    out.push_back(std::move(bubble));
    Primitive name = Primitive::label(kGridLayer, pen::grid, c, axis.name, kGridNameSize, TextAnchor::Middle);
    name.baseline = TextBaseline::Middle;
    name.mono = true;
    name.el = axis.id;
    name.lbl = LabelGroup{"axis:" + axis.id + ":" + end, 1, c, false, nullptr, nullptr};
    out.push_back(std::move(name));
  }
}

// The axis-to-axis chain `offset` beyond the walls and the overall chain further out, both
// measuring `positions` along `along` (a unit vector of the set) on the line through `base`
// pushed out along `outward`. The measured points lie on the walls' edge at `base`.
void drawChains(const std::vector<double>& positions, Point base, Point along, Point outward, double S,
                const std::string& group, std::vector<Primitive>& out) {
  if (positions.size() < 2) return;
  std::vector<Point> pts;
  for (double p : positions) pts.push_back(base + along * p);
  drawDimensionChain(pts, base + outward * kGridAxisChain, along, S, kChainLayer, "", group, out);
  // Two axes: the overall chain would say the same again.
  if (positions.size() > 2)
    drawDimensionChain({pts.front(), pts.back()}, base + outward * kGridOverallChain, along, S, kChainLayer, "",
                       group + "-overall", out);
}

std::vector<double> distinctPositions(const std::vector<std::pair<const SnapAxis*, double>>& axes) {
  std::vector<double> out;
  for (const auto& [a, shift] : axes)
    if (out.empty() || std::abs(a->pos - out.back()) > 0.05) out.push_back(a->pos);
  return out;
}

void drawSet(const SetGrid& set, const std::vector<Point>& walls, const std::vector<std::pair<Point, Point>>& dimLines,
             bool chains, double S, std::vector<Primitive>& out) {
  const GridFrame& f = set.frame;
  Span wu, wv;  // the walls' extent along u and v of the set
  for (const Point& p : walls) {
    const Point q = f.toSet(p);
    wu.take(q.x);
    wv.take(q.y);
  }
  if (!(wu.lo <= wu.hi) || !(wv.lo <= wv.hi)) return;
  const auto xs = staggered(set, 'x', S), ys = staggered(set, 'y', S);
  const std::vector<double> xPos = distinctPositions(xs), yPos = distinctPositions(ys);
  const bool xChains = chains && xPos.size() >= 2, yChains = chains && yPos.size() >= 2;

  SideChains side;
  if (xChains) side.top = xPos.size() > 2 ? kGridOverallChain : kGridAxisChain;
  if (yChains) side.left = yPos.size() > 2 ? kGridOverallChain : kGridAxisChain;
  for (const auto& [origin, u] : dimLines) {
    const Point o = f.toSet(origin);
    if (std::abs(cross(u, f.u())) < kParallel) {
      if (o.y > wv.hi) side.top = std::max(side.top, o.y - wv.hi);
      if (o.y < wv.lo) side.bottom = std::max(side.bottom, wv.lo - o.y);
    } else if (std::abs(cross(u, f.v())) < kParallel) {
      if (o.x > wu.hi) side.right = std::max(side.right, o.x - wu.hi);
      if (o.x < wu.lo) side.left = std::max(side.left, wu.lo - o.x);
    }
  }
  // The lines run across the walls and the axes crossing them, then reach out past both.
  Span lu = wu, lv = wv;
  for (const auto& [a, shift] : xs) lu.take(a->pos);
  for (const auto& [a, shift] : ys) lv.take(a->pos);
  const double top = lv.hi + reachPast(side.top), bottom = lv.lo - reachPast(side.bottom);
  const double right = lu.hi + reachPast(side.right), left = lu.lo - reachPast(side.left);
  for (const auto& [a, shift] : xs)
    drawAxis(*a, f.toPlan({a->pos, bottom - shift}), f.toPlan({a->pos, top + shift}), S, out);
  for (const auto& [a, shift] : ys)
    drawAxis(*a, f.toPlan({left - shift, a->pos}), f.toPlan({right + shift, a->pos}), S, out);

  const std::string group = "grid:" + (set.id.empty() ? std::string("main") : set.id);
  if (xChains) drawChains(xPos, f.toPlan({0, wv.hi}), f.u(), f.v(), S, group + ":x", out);
  if (yChains) drawChains(yPos, f.toPlan({wu.lo, 0}), f.v(), -f.u(), S, group + ":y", out);
}

}  // namespace

bool hasAutoDimensions(const Project& project, std::string_view story) {
  const std::vector<const Json*> dims = storyDimensions(project, story);
  return std::any_of(dims.begin(), dims.end(), [](const Json* d) { return isAuto(*d); });
}

void drawPlanGrid(const Project& project, std::string_view story, const PlanOptions& options,
                  std::vector<Primitive>& out) {
  const std::vector<SnapAxis> axes = snapAxesOn(project, story);
  if (axes.empty()) return;
  const std::vector<Point> walls = wallPoints(project, story, out);
  if (walls.empty()) return;
  bool autoDims = false;
  std::vector<std::pair<Point, Point>> dimLines;
  for (const Json* d : storyDimensions(project, story)) {
    autoDims = autoDims || isAuto(*d);
    if (const auto line = dimensionLine(*d, dimensionPoints(project, *d))) dimLines.push_back(*line);
  }
  const bool chains = chainsWanted(project) && !autoDims;
  for (const SetGrid& set : bySet(axes)) drawSet(set, walls, dimLines, chains, options.S, out);
}

}  // namespace harv
