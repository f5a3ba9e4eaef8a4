#include "workspace/drawing/declutter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/spatial_index.hpp"
#include "workspace/model/element_geometry.hpp"

namespace harv {
namespace {

constexpr double kMinLabelSize = 1.4;
constexpr double kMinPermitLabelSize = 1.8;
// Cells of the spatial indexes in paper mm: about a label's length for texts, shorter for
// lines, so that a query looks at a handful of cells.
constexpr double kTextCell = 12;
constexpr double kLineCell = 8;
// Where a room label may go (paper mm from its place), in order of preference; a small room
// (16 mm wider than 0.9 of the room) first tries short vertical shifts.
constexpr Point kRoomOffsets[] = {{0, 0},  {0, 4},  {0, -4},  {0, 7},  {0, -7}, {6, 0},  {-6, 0}, {6, 4},
                                  {6, -4}, {-6, 4}, {-6, -4}, {0, 10}, {0, -10}, {10, 0}, {-10, 0}};
constexpr double kSmallRoomShifts[] = {0, 3.5, -3.5, 5, -5};
constexpr double kSmallRoomPaper = 16;
constexpr double kSmallRoomShare = 0.9;
// Other labels try rings of eight directions at these distances (paper mm).
constexpr double kRingSteps[] = {1.5, 3, 4.5, 6, 8, 10};
// A group moved further than this (paper mm) gets a thin leader back to its anchor.
constexpr double kLeaderDistance = 6;
constexpr int kThinPen = 1;
// Texts on these layers stay where they are drawn.
constexpr std::string_view kFixedLayers[] = {"l-north", "l-rev"};

bool fixedLayer(std::string_view layer) {
  return std::find(std::begin(kFixedLayers), std::end(kFixedLayers), layer) != std::end(kFixedLayers);
}

// p' = M·p + t with M a turn times a uniform scale.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1;
  Point t;
  Point operator()(Point p) const { return {a * p.x + b * p.y + t.x, c * p.x + d * p.y + t.y}; }
};

Affine scaleAbout(Point o, double f) { return {f, 0, 0, f, o - o * f}; }

Affine turnAbout(Point o, double degrees) {
  const double r = degrees * std::numbers::pi / 180, cs = std::cos(r), sn = std::sin(r);
  const Affine m{cs, -sn, sn, cs, {}};
  return {m.a, m.b, m.c, m.d, o - m(o)};
}

// `second` after `first`.
Affine then(const Affine& first, const Affine& second) {
  return {second.a * first.a + second.b * first.c, second.a * first.b + second.b * first.d,
          second.c * first.a + second.d * first.c, second.c * first.b + second.d * first.d, second(first.t)};
}

double readableDegrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}

void moveBy(Primitive& p, const Affine& m, double scale, double turn) {
  for (Point& q : p.pts) q = m(q);
  for (Ring& ring : p.rings)
    for (Point& q : ring) q = m(q);
  p.c = m(p.c);
  p.r *= scale;
  p.at = m(p.at);
  p.w *= scale;
  p.h *= scale;
  if (p.t == PrimType::Text) {
    p.size *= scale;
    p.rot = readableDegrees(p.rot + turn);
  }
  const double radians = turn * std::numbers::pi / 180;
  p.a0 += radians;
  p.a1 += radians;
}

Box quadBox(const LabelQuad& q) { return boundingBox(std::span<const Point>(q)); }

LabelQuad boxQuad(const Box& b) { return {b.min, Point{b.max.x, b.min.y}, b.max, Point{b.min.x, b.max.y}}; }

// A four-cornered ring with right angles, so its two edge directions separate it.
bool isRectangle(const Ring& r) {
  if (r.size() != 4) return false;
  const double scale = std::max(length(r[1] - r[0]), length(r[2] - r[1]));
  return scale > 0 && std::abs(dot(r[1] - r[0], r[2] - r[1])) <= 1e-6 * scale * scale &&
         length(r[0] + r[2] - r[1] - r[3]) <= 1e-6 * scale;
}

// The interval of the points projected on `axis`.
template <class Points>
std::pair<double, double> spanOn(const Points& pts, Point axis) {
  double lo = dot(pts[0], axis), hi = lo;
  for (const Point& p : pts) {
    lo = std::min(lo, dot(p, axis));
    hi = std::max(hi, dot(p, axis));
  }
  return {lo, hi};
}

// Separating axes: two convex shapes overlap when their projections overlap on every axis.
// A zero axis (a degenerate edge) separates everything, so an empty text blocks nothing.
template <class A, class B>
bool overlapOn(const A& a, const B& b, Point axis, double tolerance) {
  const auto [alo, ahi] = spanOn(a, axis);
  const auto [blo, bhi] = spanOn(b, axis);
  return std::min(ahi, bhi) - std::max(alo, blo) > tolerance;
}

// The line segments an obstacle primitive draws; circles and arcs as short chords.
void appendSegments(const Primitive& p, std::vector<std::pair<Point, Point>>& out) {
  auto chain = [&](const std::vector<Point>& pts, bool closed) {
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) out.emplace_back(pts[i], pts[i + 1]);
    if (closed && pts.size() > 2) out.emplace_back(pts.back(), pts.front());
  };
  auto curve = [&](double a0, double sweep) {
    const int n = std::max(2, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 6))));
    std::vector<Point> pts;
    for (int i = 0; i <= n; ++i) {
      const double a = a0 + sweep * i / n;
      pts.push_back(p.c + Point{std::cos(a), std::sin(a)} * p.r);
    }
    chain(pts, false);
  };
  switch (p.t) {
    case PrimType::Line:
      chain(p.pts, p.closed);
      break;
    case PrimType::Poly:
      for (const Ring& r : p.rings) chain(r, true);
      break;
    case PrimType::Circle:
      curve(0, 2 * std::numbers::pi);
      break;
    case PrimType::Arc:
      curve(p.a0, arcSweep(p.a0, p.a1));
      break;
    default:
      break;
  }
}

// Wall outlines and the drawn lines of elements; grid axes run through everything and fills
// without an outline are no lines.
bool blocksLabels(const Primitive& p) {
  if (p.t == PrimType::Text || p.t == PrimType::Image || !p.pen) return false;
  if (p.t == PrimType::Line && p.layer == "l-grid") return false;
  const bool wall = *p.pen == 3 || *p.pen == 4 || p.layer == "l-wall-ext" || p.layer == "l-wall-int";
  return wall || !p.el.empty();
}

struct Group {
  std::vector<std::size_t> members;
  int tier = 0;
  std::optional<Point> anchor;
  bool drop = false;
  Polygon zone;
  std::optional<Point> dir;
  std::vector<std::string_view> els;  // elements drawn by the members: their own lines never block them
  // Per shape of the group: a text on a white box, which masks the lines it sits on.
  std::vector<bool> masked;
  bool owns(std::string_view el) const {
    return !el.empty() && std::find(els.begin(), els.end(), el) != els.end();
  }
};

struct Obstacle {
  LabelQuad q;
  std::string_view el;
  bool fixed = false;  // a text that never moves: its own element's lines and texts ignore it
};

struct Segment {
  Point a;
  Point b;
  std::string_view el;
  bool dimension = false;  // a dimension line, extension line or tick
};

class Placer {
 public:
  explicit Placer(const PlanOptions& options)
      : S_(options.S > 0 ? options.S : 100),
        minSize_(minLabelSize(options)),
        texts_(kTextCell * S_),
        pending_(kTextCell * S_),
        lines_(kLineCell * S_) {}

  void addText(const LabelQuad& q, std::string_view el, bool fixed) {
    textQuads_.push_back({q, el, fixed});
    texts_.insert(static_cast<SpatialIndex::Id>(textQuads_.size() - 1), quadBox(q));
  }
  void addPending(const LabelQuad& q) {
    pendingQuads_.push_back(q);
    pending_.insert(static_cast<SpatialIndex::Id>(pendingQuads_.size() - 1), quadBox(q));
  }
  void addSegment(Point a, Point b, std::string_view el, bool dimension = false) {
    segments_.push_back({a, b, el, dimension});
    lines_.insert(static_cast<SpatialIndex::Id>(segments_.size() - 1), boxOf(a, b));
  }

  struct Placement {
    Affine m;
    double scale = 1;
    double turn = 0;
    Point offset;
    std::vector<LabelQuad> quads;
  };

  // The first free place of the group, or none.
  std::optional<Placement> place(const Group& g, const std::vector<LabelQuad>& quads, double smallestText,
                                 double firstRot) const {
    const bool room = g.tier == 0 || !g.zone.empty();
    // Room labels keep clear of the opening tags still to come, where they can.
    if (room && pendingQuads_.size() > 0)
      if (auto p = search(g, quads, smallestText, firstRot, true)) return p;
    return search(g, quads, smallestText, firstRot, false);
  }

 private:
  std::optional<Placement> search(const Group& g, const std::vector<LabelQuad>& quads, double smallestText,
                                  double firstRot, bool avoidPending) const {
    Box all;
    for (const LabelQuad& q : quads)
      for (const Point& p : q) expand(all, p);
    const Point centre = all.empty() ? Point{} : (all.min + all.max) / 2;
    const Point pivot = g.anchor.value_or(centre);
    const std::vector<Point> offsets = candidateOffsets(g, all);
    // Shrinking: full size, halfway to the smallest allowed size, the smallest.
    std::vector<double> scales{1};
    if (smallestText > minSize_) {
      const double least = minSize_ / smallestText;
      scales.push_back((1 + least) / 2);
      scales.push_back(least);
    }
    // Turn so that the text still reads from the bottom or the right.
    const double turn = std::abs(readableDegrees(firstRot + 90)) <= 90 ? 90 : -90;
    std::vector<LabelQuad> moved(quads.size());
    for (const double t : {0.0, turn}) {
      for (const double f : scales) {
        Affine m = scaleAbout(pivot, f);
        if (t != 0) m = then(m, turnAbout(m(centre), t));
        std::vector<LabelQuad> base(quads.size());
        for (std::size_t i = 0; i < quads.size(); ++i)
          for (std::size_t k = 0; k < 4; ++k) base[i][k] = m(quads[i][k]);
        for (const Point& d : offsets) {
          for (std::size_t i = 0; i < base.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k) moved[i][k] = base[i][k] + d;
          if (fits(g, moved, avoidPending)) {
            Affine shifted = m;
            shifted.t += d;
            return Placement{shifted, f, t, d, moved};
          }
        }
      }
    }
    return std::nullopt;
  }

  std::vector<Point> candidateOffsets(const Group& g, const Box& extent) const {
    std::vector<Point> out;
    if (g.tier == 0 || !g.zone.empty()) {
      const double width = g.zone.empty() ? extent.width() : boundingBox(g.zone).width();
      if (!g.zone.empty() && kSmallRoomPaper * S_ > kSmallRoomShare * width)
        for (const double dy : kSmallRoomShifts) out.push_back({0, dy * S_});
      for (const Point& d : kRoomOffsets) out.push_back(d * S_);
      return out;
    }
    out.push_back({0, 0});
    if (g.dir) {
      // A text that belongs beside a line (a dimension's span) only steps away from it: moved
      // along, it would stand by another span.
      for (const double k : kRingSteps) out.push_back(*g.dir * (k * S_));
      return out;
    }
    constexpr double h = std::numbers::sqrt2 / 2;
    constexpr Point directions[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {h, h}, {-h, h}, {-h, -h}, {h, -h}};
    for (const double k : kRingSteps)
      for (const Point& d : directions) out.push_back(d * (k * S_));
    return out;
  }

  bool fits(const Group& g, const std::vector<LabelQuad>& quads, bool avoidPending) const {
    for (std::size_t i = 0; i < quads.size(); ++i) {
      const LabelQuad& q = quads[i];
      if (!g.zone.empty())
        for (const Point& p : q)
          if (locatePoint(g.zone, p) == Location::outside) return false;
      const Box box = quadBox(q);
      for (const SpatialIndex::Id id : texts_.query(box)) {
        const Obstacle& o = textQuads_[static_cast<std::size_t>(id)];
        if (o.fixed && g.owns(o.el)) continue;
        if (quadsOverlap(q, o.q)) return false;
      }
      if (!g.masked[i])
        for (const SpatialIndex::Id id : lines_.query(box)) {
          const Segment& s = segments_[static_cast<std::size_t>(id)];
          // Dimension texts sit among the extension lines of the chains beside them.
          if (g.dir && s.dimension) continue;
          if (!g.owns(s.el) && segmentCrossesQuad(s.a, s.b, q)) return false;
        }
      if (avoidPending)
        for (const SpatialIndex::Id id : pending_.query(box))
          if (quadsOverlap(q, pendingQuads_[static_cast<std::size_t>(id)])) return false;
    }
    return true;
  }

  double S_;
  double minSize_;
  std::vector<Obstacle> textQuads_;
  SpatialIndex texts_;
  std::vector<LabelQuad> pendingQuads_;
  SpatialIndex pending_;
  std::vector<Segment> segments_;
  SpatialIndex lines_;
};

// The shapes a group covers: its texts' boxes, its frames and circles by their boxes.
std::vector<LabelQuad> groupQuads(const std::vector<Primitive>& prims, Group& g, double S) {
  std::vector<LabelQuad> out;
  for (const std::size_t i : g.members) {
    const Primitive& p = prims[i];
    g.masked.resize(out.size(), false);
    if (p.t == PrimType::Text) {
      out.push_back(textQuad(p, S));
      g.masked.push_back(p.bg);
    } else if (p.t == PrimType::Poly) {
      for (const Ring& r : p.rings)
        if (isRectangle(r))
          out.push_back({r[0], r[1], r[2], r[3]});
        else if (!r.empty())
          out.push_back(boxQuad(boundingBox(r)));
    } else if (p.t == PrimType::Circle) {
      out.push_back(boxQuad(boxAround(p.c, p.r)));
    }
  }
  g.masked.resize(out.size(), false);
  return out;
}

// The thin line from the anchor to the nearest point of the moved group's box.
Primitive leaderLine(const Primitive& first, Point anchor, const std::vector<LabelQuad>& quads) {
  Box box;
  for (const LabelQuad& q : quads)
    for (const Point& p : q) expand(box, p);
  const Point end{std::clamp(anchor.x, box.min.x, box.max.x), std::clamp(anchor.y, box.min.y, box.max.y)};
  Primitive line = Primitive::line(first.layer, kThinPen, {anchor, end});
  line.el = first.el;
  return line;
}

}  // namespace

LabelQuad textQuad(const Primitive& text, double S) {
  const double w = labelTextWidth(text.text, text.size) * S, h = text.size * S;
  const double x0 = text.anchor == TextAnchor::Start ? 0 : text.anchor == TextAnchor::Middle ? -w / 2 : -w;
  const double y0 = text.baseline == TextBaseline::Bottom ? 0 : text.baseline == TextBaseline::Middle ? -h / 2 : -h;
  const double r = text.rot * std::numbers::pi / 180;
  const Point u{std::cos(r), std::sin(r)}, v = leftPerpendicular(u);
  auto corner = [&](double x, double y) { return text.at + u * x + v * y; };
  return {corner(x0, y0), corner(x0 + w, y0), corner(x0 + w, y0 + h), corner(x0, y0 + h)};
}

bool quadsOverlap(const LabelQuad& a, const LabelQuad& b, double tolerance) {
  for (const LabelQuad* q : {&a, &b})
    for (std::size_t k = 0; k < 2; ++k)
      if (!overlapOn(a, b, unit((*q)[k + 1] - (*q)[k]), tolerance)) return false;
  return true;
}

bool segmentCrossesQuad(Point a, Point b, const LabelQuad& q, double tolerance) {
  // Clip the segment to the rectangle shrunk by the tolerance, in the rectangle's own frame
  // (Liang–Barsky): what is left lies inside it. A segment perpendicular to an edge projects
  // to a point there, which is why the interval overlap of the separating axes cannot decide.
  double t0 = 0, t1 = 1;
  for (std::size_t k = 0; k < 2; ++k) {
    const Point edge = q[k + 1] - q[k];
    const double len = length(edge);
    if (!(len > 2 * tolerance)) return false;
    const Point axis = edge / len;
    const double from = dot(a - q[k], axis), delta = dot(b - a, axis);
    const double lo = tolerance, hi = len - tolerance;
    if (delta == 0) {
      if (from <= lo || from >= hi) return false;
      continue;
    }
    double enter = (lo - from) / delta, leave = (hi - from) / delta;
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    if (t0 > t1) return false;
  }
  // A segment that only grazes a corner of the shrunk rectangle does not cross it.
  return t1 > t0 || distance(a, b) == 0;
}

double minLabelSize(const PlanOptions& options) {
  return options.permit ? kMinPermitLabelSize : kMinLabelSize;
}

std::vector<Primitive> declutterLabels(std::vector<Primitive> prims, const PlanOptions& options) {
  const double S = options.S > 0 ? options.S : 100;
  // The groups in drawing order of their first member.
  std::vector<Group> groups;
  std::unordered_map<std::string_view, std::size_t> byKey;
  std::vector<bool> member(prims.size(), false);
  for (std::size_t i = 0; i < prims.size(); ++i) {
    const Primitive& p = prims[i];
    if (!p.lbl || p.lbl->g.empty() || fixedLayer(p.layer)) continue;
    auto [it, added] = byKey.try_emplace(p.lbl->g, groups.size());
    if (added) {
      Group g;
      g.tier = p.lbl->tier;
      g.anchor = p.lbl->at;
      g.drop = p.lbl->drop;
      if (p.lbl->zone) g.zone = pointList(*p.lbl->zone);
      if (p.lbl->dir)
        if (const auto d = readPoint(*p.lbl->dir); d && length(*d) > 0) g.dir = unit(*d);
      groups.push_back(std::move(g));
    }
    Group& g = groups[it->second];
    g.members.push_back(i);
    g.drop = g.drop || p.lbl->drop;
    if (!p.el.empty() && !g.owns(p.el)) g.els.push_back(p.el);
    member[i] = true;
  }
  if (groups.empty()) return prims;

  Placer placer(options);
  std::vector<std::pair<Point, Point>> segments;
  for (std::size_t i = 0; i < prims.size(); ++i) {
    const Primitive& p = prims[i];
    if (member[i]) continue;
    if (p.t == PrimType::Text) {
      placer.addText(textQuad(p, S), p.el, true);
    } else if (blocksLabels(p)) {
      segments.clear();
      appendSegments(p, segments);
      for (const auto& [a, b] : segments) placer.addSegment(a, b, p.el, p.pen == pen::dim);
    }
  }
  std::vector<std::vector<LabelQuad>> quads(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) {
    quads[k] = groupQuads(prims, groups[k], S);
    if (groups[k].tier == 2)
      for (const LabelQuad& q : quads[k]) placer.addPending(q);
  }

  std::vector<std::size_t> order(groups.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return groups[a].tier < groups[b].tier; });

  std::vector<bool> dropped(prims.size(), false);
  std::unordered_map<std::size_t, Primitive> leaders;  // after the group's last member
  for (const std::size_t k : order) {
    const Group& g = groups[k];
    double smallest = 0, firstRot = 0;
    bool seenText = false;
    for (const std::size_t i : g.members)
      if (prims[i].t == PrimType::Text) {
        if (!seenText) firstRot = prims[i].rot;
        smallest = seenText ? std::min(smallest, prims[i].size) : prims[i].size;
        seenText = true;
      }
    const std::optional<Placer::Placement> at = placer.place(g, quads[k], smallest, firstRot);
    if (!at && g.drop) {
      for (const std::size_t i : g.members) dropped[i] = true;
      continue;
    }
    const std::vector<LabelQuad>& placed = at ? at->quads : quads[k];
    const std::string_view el = prims[g.members.front()].el;
    for (const LabelQuad& q : placed) placer.addText(q, el, false);
    if (!at || (at->offset == Point{} && at->scale == 1 && at->turn == 0)) continue;
    for (const std::size_t i : g.members) moveBy(prims[i], at->m, at->scale, at->turn);
    if (g.tier > 0 && g.anchor && length(at->offset) > kLeaderDistance * S) {
      Primitive leader = leaderLine(prims[g.members.front()], *g.anchor, placed);
      placer.addSegment(leader.pts[0], leader.pts[1], el);
      leaders.emplace(g.members.back(), std::move(leader));
    }
  }

  std::vector<Primitive> out;
  out.reserve(prims.size() + leaders.size());
  for (std::size_t i = 0; i < prims.size(); ++i) {
    if (!dropped[i]) out.push_back(std::move(prims[i]));
    if (auto l = leaders.find(i); l != leaders.end()) out.push_back(std::move(l->second));
  }
  return out;
}

}  // namespace harv
