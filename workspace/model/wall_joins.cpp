#include "workspace/model/wall_joins.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/geometry/spatial_index.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/snap_index.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

const WallShape* StoryWalls::wall(std::string_view id) const {
  for (const WallShape& w : walls)
    if (w.id == id) return &w;
  return nullptr;
}

const Shapes& StoryWalls::outlines() const {
  std::call_once(outlinesDone_, [this] {
    Shapes all;
    for (const WallShape& w : walls) all.insert(all.end(), w.outline.begin(), w.outline.end());
    outlines_ = unite(all);
  });
  return outlines_;
}

const std::map<std::string, Shapes>& StoryWalls::materials() const {
  std::call_once(materialsDone_, [this] {
    std::map<std::string, Shapes> byMaterial;
    for (const WallShape& w : walls)
      for (const WallLayerShape& l : w.layers)
        if (!l.material.empty()) {
          Shapes& m = byMaterial[l.material];
          m.insert(m.end(), l.shapes.begin(), l.shapes.end());
        }
    for (auto& [material, shapes] : byMaterial) materials_[material] = unite(shapes);
  });
  return materials_;
}

namespace {

constexpr double kNodeTolerance = 2;      // wall ends this close form a node
constexpr double kMinWallLength = 1;      // shorter walls are left out
constexpr double kPostTolerance = 1;      // an end this close to a column's outline stops at it
constexpr double kPostMaxBottom = 1500;   // columns starting higher do not stop walls
constexpr double kCollinearCos = -0.985;  // two ends straighter than this are cut square
constexpr double kStraightCos = -0.999;   // a through pair this straight is cut square
constexpr double kCrossingMinLength = 4;  // shorter walls never cross
constexpr double kCrossingMinSine = 0.1;  // flatter crossings are not crossings
constexpr double kCrossingInside = 2;     // a crossing this near an end is a join, not a crossing
constexpr double kEps = 1e-6;

// A wall of the story with its layers placed about the reference line.
struct JoinWall {
  std::string id;
  JsonPtr record;
  Point a, b;
  Point d, n;  // unit direction a→b and left normal (the outside)
  double length = 0;
  std::vector<LayerBand> bands;  // outside → inside, hi > lo
  double coreLo = 0, coreHi = 0;  // the core band
  double total = 0;
  double weight = 0;  // total × 1000 + core: the heavier wall runs through

  Point end(int e) const { return e == 0 ? a : b; }
  // The direction from end `e` into the wall.
  Point out(int e) const { return e == 0 ? d : -d; }
  double hiFace() const { return bands.front().hi; }
  double loFace() const { return bands.back().lo; }
};

std::optional<JoinWall> joinWall(const Project& project, const JsonPtr& record, const Wall& wall) {
  if (!wall.hasEnds() || !isFinite(*wall.a) || !isFinite(*wall.b)) return std::nullopt;
  const Point a = *wall.a, b = *wall.b;
  JoinWall w;
  w.length = distance(a, b);
  if (!(w.length >= kMinWallLength)) return std::nullopt;
  w.id = wall.id;
  w.record = record;
  w.a = a;
  w.b = b;
  w.d = unit(b - a);
  w.n = leftPerpendicular(w.d);
  const std::string ref = wall.refLine();
  if (const Json* bu = wallBuildUp(project, wall)) {
    for (LayerBand& band : layerBands(*bu, ref))
      if (band.hi - band.lo > kEps && std::isfinite(band.hi) && std::isfinite(band.lo))
        w.bands.push_back(std::move(band));
  }
  if (w.bands.empty()) {
    const double t = kDefaultWallThickness;
    const double hi = ref == "outside" ? 0 : ref == "inside" ? t : t / 2;
    w.bands.push_back(LayerBand{0, hi, hi - t, "", "core", 3});
  }
  bool core = false;
  const LayerBand* thickest = &w.bands.front();
  for (const LayerBand& band : w.bands) {
    w.total += band.hi - band.lo;
    if (band.hi - band.lo > thickest->hi - thickest->lo) thickest = &band;
    if (band.role != "core") continue;
    w.coreHi = core ? std::max(w.coreHi, band.hi) : band.hi;
    w.coreLo = core ? std::min(w.coreLo, band.lo) : band.lo;
    core = true;
  }
  if (!core) {
    w.coreHi = thickest->hi;
    w.coreLo = thickest->lo;
  }
  w.weight = w.total * 1000 + (w.coreHi - w.coreLo);
  return w;
}

// ---- the closing of a layer at a wall end ----

// A polyline across a wall end from its hi face to its lo face; `t` is each point's offset
// on the wall (non-increasing). A seam shared by two walls runs through zones where one wall
// stays on a face while the other goes on: those points belong to the wall that goes on.
struct SeamPoint {
  Point p;
  double t = 0;
  bool sticky = false;  // kept by both layers that meet there (the centre of a radial join)
};
using Seam = std::vector<SeamPoint>;
// Per band of a wall: the points closing it at one end, from its hi line to its lo line.
using Closings = std::vector<Polygon>;

std::optional<Polygon> closingOf(const Seam& seam, double lo, double hi) {
  int first = -1, last = -1;
  for (int k = 0; k < static_cast<int>(seam.size()); ++k) {
    if (seam[k].t <= hi + kEps && seam[k].t >= lo - kEps) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first < 0 || first == last) return std::nullopt;
  auto same = [&](int i, int j) { return std::abs(seam[i].t - seam[j].t) < kEps; };
  while (first < last && same(first, first + 1) && !seam[first].sticky) ++first;
  while (last > first && same(last, last - 1) && !seam[last].sticky) --last;
  if (first == last) return std::nullopt;
  Polygon out;
  for (int k = first; k <= last; ++k) out.push_back(seam[k].p);
  return out;
}

std::optional<Closings> closingsOf(const JoinWall& w, const Seam& seam) {
  Closings out;
  for (const LayerBand& band : w.bands) {
    auto c = closingOf(seam, band.lo, band.hi);
    if (!c) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

Closings squareCut(const JoinWall& w, int e) {
  Closings out;
  for (const LayerBand& band : w.bands) out.push_back({w.end(e) + w.n * band.hi, w.end(e) + w.n * band.lo});
  return out;
}

// The seam limit: a join whose points fly farther from the node has failed.
double seamLimit(double thickest) { return 4 * thickest + 2000; }

// One wall's part in a seam: offsets q measured along `m` (the wall's normal, turned toward
// the other wall's side) from its end point; `sign` turns q back into the wall's offset.
struct SeamSide {
  const JoinWall* w = nullptr;
  Point e, u, m;
  double sign = 1;
  std::vector<double> qs;  // every layer boundary, in q
  double qMin = 0, qMax = 0, core0 = 0, core1 = 0;

  SeamSide(const JoinWall& wall, int end, Point towards) : w(&wall), e(wall.end(end)), u(wall.out(end)) {
    sign = dot(wall.n, towards) >= 0 ? 1 : -1;
    m = wall.n * sign;
    for (const LayerBand& band : wall.bands) {
      qs.push_back(band.hi * sign);
      qs.push_back(band.lo * sign);
    }
    std::sort(qs.begin(), qs.end());
    qMin = qs.front();
    qMax = qs.back();
    core0 = std::min(wall.coreHi * sign, wall.coreLo * sign);
    core1 = std::max(wall.coreHi * sign, wall.coreLo * sign);
  }
  Point at(double q) const { return e + m * q; }
};

struct SeamStep {
  Point p;
  double qx = 0, qy = 0;
};

// The seam points of one zone: x's zone starts at q0x and runs `dir` (±1) for zx mm, and
// likewise y's; every boundary of either wall inside the zone gives a point, each wall's
// offset clamped to its own zone.
bool zoneSeam(const SeamSide& x, double q0x, int dirx, double zx, const SeamSide& y, double q0y,
              int diry, double zy, std::vector<SeamStep>& out) {
  std::vector<double> ds{0, zx, zy};
  auto collect = [&](const SeamSide& s, double q0, int dir, double z) {
    for (double q : s.qs) {
      const double dd = dir * (q - q0);
      if (dd > kEps && dd < z - kEps) ds.push_back(dd);
    }
  };
  collect(x, q0x, dirx, zx);
  collect(y, q0y, diry, zy);
  std::sort(ds.begin(), ds.end());
  ds.erase(std::unique(ds.begin(), ds.end(), [](double p, double q) { return q - p < kEps; }), ds.end());
  for (double dd : ds) {
    const double qx = q0x + dirx * std::min(dd, zx), qy = q0y + diry * std::min(dd, zy);
    const Point px = x.at(qx), py = y.at(qy);
    auto c = lineCrossing(px, px + x.u, py, py + y.u);
    if (!c) return false;
    out.push_back({c->point, qx, qy});
  }
  return true;
}

bool withinLimit(const std::vector<SeamStep>& steps, Point node, double limit) {
  return std::all_of(steps.begin(), steps.end(),
                     [&](const SeamStep& s) { return distance(s.p, node) <= limit; });
}

// The seam in the offsets of one of its walls, from hi to lo.
Seam seamFor(const std::vector<SeamStep>& steps, bool xSide, double sign) {
  Seam out;
  for (const SeamStep& s : steps) out.push_back({s.p, (xSide ? s.qx : s.qy) * sign});
  if (sign > 0) std::reverse(out.begin(), out.end());
  return out;
}

struct EndRef {
  const JoinWall* w = nullptr;
  int e = 0;
};

// Layered mitre of two ends: zones outside the core, the core and inside the core matched
// across the corner, by the side of each wall that faces the inside of the corner.
std::optional<std::pair<Closings, Closings>> mitre(EndRef x, EndRef y, Point node) {
  const Point ux = x.w->out(x.e), uy = y.w->out(y.e);
  if (std::abs(cross(ux, uy)) < kEps) return std::nullopt;
  const SeamSide sx(*x.w, x.e, uy), sy(*y.w, y.e, ux);
  std::vector<SeamStep> far, steps;
  if (!zoneSeam(sx, sx.core0, -1, sx.core0 - sx.qMin, sy, sy.core0, -1, sy.core0 - sy.qMin, far))
    return std::nullopt;
  steps.assign(far.rbegin(), far.rend());
  if (!zoneSeam(sx, sx.core0, 1, sx.core1 - sx.core0, sy, sy.core0, 1, sy.core1 - sy.core0, steps) ||
      !zoneSeam(sx, sx.core1, 1, sx.qMax - sx.core1, sy, sy.core1, 1, sy.qMax - sy.core1, steps))
    return std::nullopt;
  if (!withinLimit(steps, node, seamLimit(std::max(x.w->total, y.w->total)))) return std::nullopt;
  auto cx = closingsOf(*x.w, seamFor(steps, true, sx.sign));
  auto cy = closingsOf(*y.w, seamFor(steps, false, sy.sign));
  if (!cx || !cy) return std::nullopt;
  return std::pair{std::move(*cx), std::move(*cy)};
}

// The line halving the angle between two outgoing directions (across a straight pair: the
// perpendicular); nothing when they coincide.
std::optional<Point> bisector(Point u1, Point u2) {
  const Point v = u1 - u2;
  if (length(v) < kEps) return std::nullopt;
  return leftPerpendicular(unit(v));
}

// Each layer line of the end crossed with a line through `node`.
std::optional<Closings> cutByLine(const JoinWall& w, int e, Point node, Point dir, double limit) {
  Closings out;
  const Point u = w.out(e);
  for (const LayerBand& band : w.bands) {
    Polygon c;
    for (double o : {band.hi, band.lo}) {
      const Point p = w.end(e) + w.n * o;
      auto x = lineCrossing(p, p + u, node, node + dir);
      if (!x || distance(x->point, node) > limit) return std::nullopt;
      c.push_back(x->point);
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<Closings> bisectorCut(EndRef x, EndRef y, Point node) {
  auto dir = bisector(x.w->out(x.e), y.w->out(y.e));
  if (!dir) return std::nullopt;
  return cutByLine(*x.w, x.e, node, *dir, seamLimit(std::max(x.w->total, y.w->total)));
}

// The face a stem's layer of priority `p` stops at: of the first layer of the through wall,
// counted from the stem's side, whose priority is p or more; the far face when none is.
double stopFace(const JoinWall& through, bool stemOnLeft, int p) {
  const auto& bs = through.bands;
  if (stemOnLeft) {
    for (const LayerBand& b : bs)
      if (b.priority >= p) return b.hi;
    return through.loFace();
  }
  for (auto it = bs.rbegin(); it != bs.rend(); ++it)
    if (it->priority >= p) return it->lo;
  return through.hiFace();
}

// A wall a stem stops at; `half` set for a member of a through pair: only the half from
// the node along `u` counts.
struct Stop {
  const JoinWall* w = nullptr;
  bool half = false;
  Point u;
};

// The face line of `stop` a stem's layer of priority `p` stops at.
std::pair<Point, Point> stopLine(Point u, const Stop& stop, int p) {
  const bool left = dot(u, stop.w->n) > 0;
  const Point f = stop.w->a + stop.w->n * stopFace(*stop.w, left, p);
  return {f, stop.w->d};
}

std::optional<Closings> stemCut(const JoinWall& s, int e, Point node, const std::vector<Stop>& stops) {
  const Point u = s.out(e);
  double thickest = s.total;
  for (const Stop& st : stops) thickest = std::max(thickest, st.w->total);
  const double limit = seamLimit(thickest);
  Closings out;
  for (const LayerBand& band : s.bands) {
    Polygon c;
    int hit[2] = {-1, -1};
    for (int side : {0, 1}) {
      const Point p = s.end(e) + s.n * (side == 0 ? band.hi : band.lo);
      std::optional<Point> best;
      double bestScore = -1e300;
      bool bestValid = false;
      for (int k = 0; k < static_cast<int>(stops.size()); ++k) {
        const Stop& st = stops[k];
        const auto [f, dir] = stopLine(u, st, band.priority);
        auto x = lineCrossing(p, p + u, f, f + dir);
        if (!x) continue;
        const double along = st.half ? dot(x->point - node, st.u) : 0;
        const bool valid = along >= -kEps;
        // The first face met coming from the stem's body.
        const double score = valid ? dot(x->point - node, u) : along;
        if (!best || (valid && !bestValid) || (valid == bestValid && score > bestScore)) {
          best = x->point;
          bestScore = score;
          bestValid = valid;
          hit[side] = k;
        }
      }
      if (!best || distance(*best, node) > limit) return std::nullopt;
      c.push_back(*best);
    }
    if (hit[0] != hit[1]) {
      // The layer meets both walls of a bent or stepped pair: follow their faces round the
      // bend (where parallel faces step, across it square to the node).
      const auto [f0, d0] = stopLine(u, stops[hit[0]], band.priority);
      const auto [f1, d1] = stopLine(u, stops[hit[1]], band.priority);
      Polygon bend;
      if (auto x = lineCrossing(f0, f0 + d0, f1, f1 + d1)) {
        bend.push_back(x->point);
      } else {
        bend.push_back(nearestOnSegment(node, f0 - d0 * 1e7, f0 + d0 * 1e7).point);
        bend.push_back(nearestOnSegment(node, f1 - d1 * 1e7, f1 + d1 * 1e7).point);
      }
      for (const Point& b : bend)
        if (distance(b, node) > limit) return std::nullopt;
      c.insert(c.begin() + 1, bend.begin(), bend.end());
    }
    out.push_back(std::move(c));
  }
  return out;
}

// ---- the story's topology: nodes, tees and crossings ----

enum class NodeKind { free, post, tee, two, multi };

struct Node {
  std::vector<int> ends;  // wall × 2 + end, by wall id then end
  Point p;
  NodeKind kind = NodeKind::free;
  int through = -1;             // tee: the wall passing through
  int pair0 = -1, pair1 = -1;   // multi: the through pair's ends
  bool pairMitre = false;
  JsonPtr column;
  Polygon columnOutline;
};

struct Crossing2 {
  int heavy = 0, light = 0;
};

struct Topology {
  std::vector<JoinWall> walls;
  std::vector<Node> nodes;
  std::vector<int> nodeOf;                   // per end; -1 for ends of walls too short to join
  std::vector<std::vector<int>> teeNodes;    // per wall: nodes it runs through or is a pair of
  std::vector<std::vector<Crossing2>> crossings;  // per wall
};

int findRoot(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

Box wallBox(const JoinWall& w, double grow) {
  return Box{{std::min(w.a.x, w.b.x) - grow, std::min(w.a.y, w.b.y) - grow},
             {std::max(w.a.x, w.b.x) + grow, std::max(w.a.y, w.b.y) + grow}};
}

struct Column {
  JsonPtr record;
  Polygon outline;
};

void classify(Topology& t, const SpatialIndex& index, const std::vector<Column>& columns, Node& node) {
  const auto& walls = t.walls;
  Point sum;
  for (int end : node.ends) sum += walls[end / 2].end(end % 2);
  node.p = sum / static_cast<double>(node.ends.size());
  // A wall passing through the node makes every end a stem against it.
  double bestDist = kNodeTolerance;
  for (auto id : index.queryNear(node.p, kNodeTolerance)) {
    const int wi = static_cast<int>(id);
    const JoinWall& w = walls[wi];
    if (w.length <= kNodeTolerance) continue;
    if (std::any_of(node.ends.begin(), node.ends.end(), [&](int e) { return e / 2 == wi; })) continue;
    auto near = nearestOnSegment(node.p, w.a, w.b);
    if (near.t < 0.001 || near.t > 0.999 || near.distance > bestDist) continue;
    const bool crossesAll = std::all_of(node.ends.begin(), node.ends.end(), [&](int e) {
      return std::abs(cross(walls[e / 2].d, w.d)) >= kCrossingMinSine;
    });
    if (!crossesAll) continue;
    if (node.through >= 0 && near.distance == bestDist && walls[node.through].weight >= w.weight) continue;
    bestDist = near.distance;
    node.through = wi;
  }
  if (node.through >= 0) {
    node.kind = NodeKind::tee;
    return;
  }
  if (node.ends.size() == 1) {
    const Point p = walls[node.ends[0] / 2].end(node.ends[0] % 2);
    for (const Column& c : columns) {
      if (locatePoint(c.outline, p, kPostTolerance) == Location::outside) continue;
      node.kind = NodeKind::post;
      node.column = c.record;
      node.columnOutline = c.outline;
      return;
    }
    node.kind = NodeKind::free;
    return;
  }
  if (node.ends.size() == 2) {
    node.kind = NodeKind::two;
    return;
  }
  node.kind = NodeKind::multi;
  auto dirOf = [&](int end) { return walls[end / 2].out(end % 2); };
  auto findPair = [&](double cosLimit) {
    double best = -1;
    for (std::size_t i = 0; i < node.ends.size(); ++i)
      for (std::size_t j = i + 1; j < node.ends.size(); ++j) {
        const int ei = node.ends[i], ej = node.ends[j];
        if (dot(dirOf(ei), dirOf(ej)) > cosLimit) continue;
        const double weight = walls[ei / 2].weight + walls[ej / 2].weight;
        if (weight > best) {
          best = weight;
          node.pair0 = ei;
          node.pair1 = ej;
        }
      }
    return best >= 0;
  };
  if (findPair(kStraightCos)) return;
  if (findPair(-std::cos(15 * std::acos(-1.0) / 180)))
    node.pairMitre = dot(dirOf(node.pair0), dirOf(node.pair1)) > kCollinearCos;
}

Topology topology(std::vector<JoinWall> walls, const std::vector<Column>& columns) {
  Topology t;
  t.walls = std::move(walls);
  const int n = static_cast<int>(t.walls.size());
  SpatialIndex index;
  for (int i = 0; i < n; ++i) index.insert(i, wallBox(t.walls[i], 0));

  // Ends within 2 mm of each other, found through cells of the tolerance's size.
  std::vector<int> parent(2 * n);
  std::iota(parent.begin(), parent.end(), 0);
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
  auto cellKey = [](std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint32_t>(cy);
  };
  for (int end = 0; end < 2 * n; ++end) {
    const JoinWall& w = t.walls[end / 2];
    if (w.length <= kNodeTolerance) continue;
    const Point p = w.end(end % 2);
    const auto cx = static_cast<std::int64_t>(std::floor(p.x / kNodeTolerance));
    const auto cy = static_cast<std::int64_t>(std::floor(p.y / kNodeTolerance));
    for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
      for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
        auto it = cells.find(cellKey(i, j));
        if (it == cells.end()) continue;
        for (int other : it->second)
          if (distance(t.walls[other / 2].end(other % 2), p) <= kNodeTolerance)
            parent[findRoot(parent, other)] = findRoot(parent, end);
      }
    cells[cellKey(cx, cy)].push_back(end);
  }
  t.nodeOf.assign(2 * n, -1);
  std::unordered_map<int, int> nodeOfRoot;
  for (int end = 0; end < 2 * n; ++end) {
    if (t.walls[end / 2].length <= kNodeTolerance) continue;
    auto [it, added] = nodeOfRoot.try_emplace(findRoot(parent, end), static_cast<int>(t.nodes.size()));
    if (added) t.nodes.emplace_back();
    t.nodes[it->second].ends.push_back(end);
    t.nodeOf[end] = it->second;
  }
  t.teeNodes.resize(n);
  for (int k = 0; k < static_cast<int>(t.nodes.size()); ++k) {
    Node& node = t.nodes[k];
    std::sort(node.ends.begin(), node.ends.end(), [&](int x, int y) {
      const auto& ix = t.walls[x / 2].id;
      const auto& iy = t.walls[y / 2].id;
      return ix != iy ? ix < iy : x < y;
    });
    classify(t, index, columns, node);
    if (node.kind == NodeKind::tee) t.teeNodes[node.through].push_back(k);
    if (node.kind == NodeKind::multi && node.pair0 >= 0) {
      t.teeNodes[node.pair0 / 2].push_back(k);
      if (node.pair1 / 2 != node.pair0 / 2) t.teeNodes[node.pair1 / 2].push_back(k);
    }
  }

  // Mid-wall crossings.
  t.crossings.resize(n);
  for (int i = 0; i < n; ++i) {
    const JoinWall& wi = t.walls[i];
    if (wi.length < kCrossingMinLength) continue;
    for (auto id : index.query(wallBox(wi, 0))) {
      const int j = static_cast<int>(id);
      if (j <= i) continue;
      const JoinWall& wj = t.walls[j];
      if (wj.length < kCrossingMinLength || std::abs(cross(wi.d, wj.d)) < kCrossingMinSine) continue;
      auto c = segmentCrossing(wi.a, wi.b, wj.a, wj.b);
      if (!c) continue;
      const double ti = c->t * wi.length, tj = c->u * wj.length;
      if (ti < kCrossingInside || wi.length - ti < kCrossingInside || tj < kCrossingInside ||
          wj.length - tj < kCrossingInside)
        continue;
      const bool iHeavy = wi.weight > wj.weight || (wi.weight == wj.weight && wi.id < wj.id);
      const Crossing2 x{iHeavy ? i : j, iHeavy ? j : i};
      t.crossings[i].push_back(x);
      t.crossings[j].push_back(x);
    }
  }
  return t;
}

// ---- joining one wall ----

class Joiner {
 public:
  explicit Joiner(const Topology& t) : t_(t) {}

  WallShape join(int wi) const;

 private:
  Closings endCut(int wi, int e) const;
  std::optional<Closings> nodeCut(int wi, int e) const;
  std::optional<Closings> radialCut(const Node& node, int end) const;
  std::optional<Closings> radialBisectors(const Node& node, int end) const;
  // The layers of the stem ending at `end` closed at that end, square at the other.
  std::vector<Polygon> stemPieces(int end) const;
  std::vector<std::vector<Polygon>> crossingPieces(const Crossing2& x) const;
  std::optional<Closings> stemCutAt(const Node& node, int end) const;
  // The strip of the heavy wall a light wall's layer of priority `p` gives way to.
  std::optional<Polygon> crossingStrip(const JoinWall& heavy, int p) const;

  const Topology& t_;
};

Polygon layerPolygon(const Polygon& atA, const Polygon& atB) {
  Polygon out = atB;
  out.insert(out.end(), atA.rbegin(), atA.rend());
  return out;
}

std::optional<Closings> Joiner::stemCutAt(const Node& node, int end) const {
  const JoinWall& w = t_.walls[end / 2];
  std::vector<Stop> stops;
  if (node.kind == NodeKind::tee) {
    stops.push_back({&t_.walls[node.through], false, {}});
  } else {
    for (int pe : {node.pair0, node.pair1})
      stops.push_back({&t_.walls[pe / 2], true, t_.walls[pe / 2].out(pe % 2)});
  }
  return stemCut(w, end % 2, node.p, stops);
}

std::optional<Closings> Joiner::nodeCut(int wi, int e) const {
  const int end = wi * 2 + e;
  const int k = t_.nodeOf[end];
  if (k < 0) return std::nullopt;
  const Node& node = t_.nodes[k];
  const JoinWall& w = t_.walls[wi];
  switch (node.kind) {
    case NodeKind::free:
    case NodeKind::post:
      return std::nullopt;
    case NodeKind::tee:
      return stemCutAt(node, end);
    case NodeKind::two: {
      const int other = node.ends[0] == end ? node.ends[1] : node.ends[0];
      const EndRef me{&w, e}, them{&t_.walls[other / 2], other % 2};
      if (dot(me.w->out(e), them.w->out(them.e)) > kCollinearCos) {
        // Both walls work out the same seam: the first by id goes first.
        const bool first = node.ends[0] == end;
        if (auto m = first ? mitre(me, them, node.p) : mitre(them, me, node.p))
          return first ? std::move(m->first) : std::move(m->second);
      }
      return bisectorCut(me, them, node.p);
    }
    case NodeKind::multi: {
      if (node.pair0 < 0) {
        if (auto r = radialCut(node, end)) return r;
        return radialBisectors(node, end);
      }
      if (end != node.pair0 && end != node.pair1) return stemCutAt(node, end);
      const int other = end == node.pair0 ? node.pair1 : node.pair0;
      const EndRef me{&w, e}, them{&t_.walls[other / 2], other % 2};
      if (node.pairMitre) {
        const bool first = end == node.pair0;
        if (auto m = first ? mitre(me, them, node.p) : mitre(them, me, node.p))
          return first ? std::move(m->first) : std::move(m->second);
      }
      return bisectorCut(me, them, node.p);
    }
  }
  return std::nullopt;
}

Closings Joiner::endCut(int wi, int e) const {
  if (auto c = nodeCut(wi, e)) return std::move(*c);
  return squareCut(t_.walls[wi], e);
}

// The ends of a node by the angle of their outgoing direction.
std::vector<int> byAngle(const Topology& t, const Node& node) {
  std::vector<std::pair<double, int>> keyed;
  for (int end : node.ends) {
    const Point u = t.walls[end / 2].out(end % 2);
    keyed.push_back({std::atan2(u.y, u.x), end});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> out;
  for (const auto& [angle, end] : keyed) out.push_back(end);
  return out;
}

// One wall end closed by the seam toward its counter-clockwise neighbour, the centre and the
// seam toward its clockwise neighbour (the seams given in the wall's offsets, hi → lo).
std::optional<Closings> closeBetween(const JoinWall& w, int e, Seam ccw, Seam cw, Point centre) {
  const double middle = (w.coreHi + w.coreLo) / 2;
  // The counter-clockwise side of an end is its left: the outside at `a`, the inside at `b`.
  Seam& upper = e == 0 ? ccw : cw;
  Seam& lower = e == 0 ? cw : ccw;
  Seam seam = upper;
  seam.push_back({centre, middle, true});
  seam.insert(seam.end(), lower.begin(), lower.end());
  return closingsOf(w, seam);
}

std::optional<Closings> Joiner::radialCut(const Node& node, int end) const {
  const std::vector<int> order = byAngle(t_, node);
  const std::size_t k = order.size();
  double thickest = 0;
  for (int e : order) thickest = std::max(thickest, t_.walls[e / 2].total);
  const double limit = seamLimit(thickest);
  // Seam i runs between end i (its counter-clockwise side) and end i + 1 (its clockwise side):
  // from the crossing of their core middles out to their faces.
  std::vector<std::vector<SeamStep>> seams(k);
  std::vector<std::pair<double, double>> signs(k);
  Point centre;
  for (std::size_t i = 0; i < k; ++i) {
    const int ei = order[i], ej = order[(i + 1) % k];
    const JoinWall &wi = t_.walls[ei / 2], &wj = t_.walls[ej / 2];
    const SeamSide x(wi, ei % 2, leftPerpendicular(wi.out(ei % 2)));
    const SeamSide y(wj, ej % 2, -leftPerpendicular(wj.out(ej % 2)));
    const double mx = (x.core0 + x.core1) / 2, my = (y.core0 + y.core1) / 2;
    auto& steps = seams[i];
    if (!zoneSeam(x, mx, 1, x.core1 - mx, y, my, 1, y.core1 - my, steps) ||
        !zoneSeam(x, x.core1, 1, x.qMax - x.core1, y, y.core1, 1, y.qMax - y.core1, steps) ||
        !withinLimit(steps, node.p, limit))
      return std::nullopt;
    signs[i] = {x.sign, y.sign};
    centre += steps.front().p;
  }
  centre = centre / static_cast<double>(k);
  const std::size_t at = std::find(order.begin(), order.end(), end) - order.begin();
  const std::size_t before = (at + k - 1) % k;
  const JoinWall& w = t_.walls[end / 2];
  return closeBetween(w, end % 2, seamFor(seams[at], true, signs[at].first),
                      seamFor(seams[before], false, signs[before].second), centre);
}

std::optional<Closings> Joiner::radialBisectors(const Node& node, int end) const {
  const std::vector<int> order = byAngle(t_, node);
  const std::size_t k = order.size();
  const std::size_t at = std::find(order.begin(), order.end(), end) - order.begin();
  const int next = order[(at + 1) % k], prev = order[(at + k - 1) % k];
  const JoinWall& w = t_.walls[end / 2];
  const int e = end % 2;
  const Point u = w.out(e);
  const double middle = (w.coreHi + w.coreLo) / 2;
  auto side = [&](int other, bool upper) -> std::optional<Seam> {
    const JoinWall& o = t_.walls[other / 2];
    auto dir = bisector(u, o.out(other % 2));
    if (!dir) return std::nullopt;
    std::vector<double> ts{middle};
    for (const LayerBand& b : w.bands)
      for (double v : {b.hi, b.lo})
        if (upper ? v > middle : v < middle) ts.push_back(v);
    std::sort(ts.begin(), ts.end(), std::greater<>());
    const double limit = seamLimit(std::max(w.total, o.total));
    Seam s;
    for (double v : ts) {
      const Point p = w.end(e) + w.n * v;
      auto x = lineCrossing(p, p + u, node.p, node.p + *dir);
      if (!x || distance(x->point, node.p) > limit) return std::nullopt;
      s.push_back({x->point, v});
    }
    return s;
  };
  // The counter-clockwise neighbour faces the wall's left.
  auto ccw = side(next, e == 0), cw = side(prev, e != 0);
  if (!ccw || !cw) return std::nullopt;
  return closeBetween(w, e, *ccw, *cw, node.p);
}

std::vector<Polygon> Joiner::stemPieces(int end) const {
  const JoinWall& s = t_.walls[end / 2];
  const int e = end % 2;
  Closings here = endCut(end / 2, e);
  Closings there = squareCut(s, 1 - e);
  std::vector<Polygon> out;
  for (std::size_t i = 0; i < s.bands.size(); ++i)
    out.push_back(e == 0 ? layerPolygon(here[i], there[i]) : layerPolygon(there[i], here[i]));
  return out;
}

std::optional<Polygon> Joiner::crossingStrip(const JoinWall& heavy, int p) const {
  const auto& bs = heavy.bands;
  auto left = std::find_if(bs.begin(), bs.end(), [&](const LayerBand& b) { return b.priority >= p; });
  if (left == bs.end()) return std::nullopt;
  auto right = std::find_if(bs.rbegin(), bs.rend(), [&](const LayerBand& b) { return b.priority >= p; });
  return Polygon{heavy.a + heavy.n * left->hi, heavy.b + heavy.n * left->hi,
                 heavy.b + heavy.n * right->lo, heavy.a + heavy.n * right->lo};
}

std::vector<std::vector<Polygon>> Joiner::crossingPieces(const Crossing2& x) const {
  const JoinWall& light = t_.walls[x.light];
  const Closings atA = squareCut(light, 0), atB = squareCut(light, 1);
  std::vector<std::vector<Polygon>> out(light.bands.size());
  for (std::size_t i = 0; i < light.bands.size(); ++i) {
    const Polygon base = layerPolygon(atA[i], atB[i]);
    auto strip = crossingStrip(t_.walls[x.heavy], light.bands[i].priority);
    // The strip splits the layer in two; both halves count.
    for (Shape& s : strip ? subtract({base}, {*strip}) : unite({base})) out[i].push_back(std::move(s.outer));
  }
  return out;
}

WallShape Joiner::join(int wi) const {
  const JoinWall& w = t_.walls[wi];
  const std::size_t nb = w.bands.size();
  const Closings atA = endCut(wi, 0), atB = endCut(wi, 1);
  std::vector<std::vector<Polygon>> clips(nb);
  auto clipAll = [&](const Polygon& p) {
    for (auto& c : clips) c.push_back(p);
  };
  for (int e : {0, 1}) {
    const int k = t_.nodeOf[wi * 2 + e];
    if (k >= 0 && t_.nodes[k].kind == NodeKind::post) clipAll(t_.nodes[k].columnOutline);
  }
  // Stems take the areas of their layers of higher priority from the wall they meet.
  for (int k : t_.teeNodes[wi]) {
    const Node& node = t_.nodes[k];
    for (int end : node.ends) {
      if (end / 2 == wi || end == node.pair0 || end == node.pair1) continue;
      const JoinWall& s = t_.walls[end / 2];
      const std::vector<Polygon> pieces = stemPieces(end);
      for (std::size_t i = 0; i < nb; ++i)
        for (std::size_t j = 0; j < s.bands.size(); ++j)
          if (s.bands[j].priority > w.bands[i].priority) clips[i].push_back(pieces[j]);
    }
  }
  for (const Crossing2& x : t_.crossings[wi]) {
    if (x.light == wi) {
      for (std::size_t i = 0; i < nb; ++i)
        if (auto strip = crossingStrip(t_.walls[x.heavy], w.bands[i].priority)) clips[i].push_back(*strip);
      continue;
    }
    const JoinWall& light = t_.walls[x.light];
    const auto pieces = crossingPieces(x);
    for (std::size_t i = 0; i < nb; ++i)
      for (std::size_t j = 0; j < light.bands.size(); ++j)
        if (light.bands[j].priority > w.bands[i].priority)
          clips[i].insert(clips[i].end(), pieces[j].begin(), pieces[j].end());
  }
  WallShape out;
  out.id = w.id;
  Shapes all;
  for (std::size_t i = 0; i < nb; ++i) {
    const LayerBand& band = w.bands[i];
    Polygon base = layerPolygon(atA[i], atB[i]);
    Shapes shapes = clips[i].empty() ? unite({base}) : subtract({base}, clips[i]);
    all.insert(all.end(), shapes.begin(), shapes.end());
    out.layers.push_back({band.index, band.material, band.role, std::move(shapes)});
  }
  out.outline = unite(all);
  return out;
}

// ---- the story: topology every time, each wall joined again only when its inputs changed ----

struct CachedWall {
  std::vector<JsonPtr> inputs;  // held, so their identities stay unique
  std::shared_ptr<const WallShape> shape;
};

std::mutex cacheMutex;
std::unordered_map<std::string, std::unordered_map<std::string, CachedWall>> wallCache;
std::atomic<std::size_t> lastJoined{0}, lastReused{0};

// The records a wall's join reads: its own, those of the walls at its nodes, of the walls it
// meets or that meet it, of the columns it stops at, and the build-ups.
std::vector<JsonPtr> joinInputs(const Topology& t, int wi, const JsonPtr& buildUps) {
  std::vector<int> walls{wi};
  std::vector<JsonPtr> columns;
  for (int e : {0, 1}) {
    const int k = t.nodeOf[wi * 2 + e];
    if (k < 0) continue;
    const Node& node = t.nodes[k];
    for (int end : node.ends) walls.push_back(end / 2);
    if (node.through >= 0) walls.push_back(node.through);
    if (node.column) columns.push_back(node.column);
  }
  for (int k : t.teeNodes[wi])
    for (int end : t.nodes[k].ends) walls.push_back(end / 2);
  for (const Crossing2& x : t.crossings[wi]) walls.push_back(x.heavy == wi ? x.light : x.heavy);
  std::sort(walls.begin(), walls.end(), [&](int x, int y) { return t.walls[x].id < t.walls[y].id; });
  walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
  std::vector<JsonPtr> out{buildUps};
  for (int w : walls) out.push_back(t.walls[w].record);
  out.insert(out.end(), columns.begin(), columns.end());
  return out;
}

bool sameInputs(const std::vector<JsonPtr>& x, const std::vector<JsonPtr>& y) {
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(),
                                            [](const JsonPtr& p, const JsonPtr& q) { return p.get() == q.get(); });
}

std::shared_ptr<const StoryWalls> computeStoryWalls(const Project& project, std::string_view story) {
  std::vector<JoinWall> walls;
  std::vector<Column> columns;
  for (const JsonPtr& el : project.elements()) {
    const Json& rec = *el;
    if (textField(rec, "story") != story) continue;
    const std::string kind = textField(rec, "kind");
    if (const std::shared_ptr<const Wall> wall = kind == kWallKind ? wallOf(el) : nullptr) {
      if (auto w = joinWall(project, el, *wall)) walls.push_back(std::move(*w));
    } else if (kind == "column" && numberField(rec, "bottomOffset", 0) < kPostMaxBottom) {
      if (auto at = gridread::point(rec, "at")) {
        Polygon outline = columnCorners(rec, *at);
        if (outline.size() >= 3) columns.push_back({el, std::move(outline)});
      }
    }
  }
  const Topology t = topology(std::move(walls), columns);
  const Joiner joiner(t);
  const JsonPtr buildUps = project.shared("buildUps");

  auto out = std::make_shared<StoryWalls>();
  std::size_t joined = 0, reused = 0;
  {
    std::lock_guard lock(cacheMutex);
    auto& cache = wallCache[std::string(story)];
    std::unordered_map<std::string, CachedWall> next;
    for (int wi = 0; wi < static_cast<int>(t.walls.size()); ++wi) {
      const JoinWall& w = t.walls[wi];
      std::vector<JsonPtr> inputs = joinInputs(t, wi, buildUps);
      auto it = cache.find(w.id);
      std::shared_ptr<const WallShape> shape;
      if (it != cache.end() && sameInputs(it->second.inputs, inputs)) {
        shape = it->second.shape;
        ++reused;
      } else {
        try {
          shape = std::make_shared<const WallShape>(joiner.join(wi));
        } catch (const std::exception&) {
          // A join that cannot be worked out leaves the wall cut square.
          WallShape plain;
          plain.id = w.id;
          const Closings atA = squareCut(w, 0), atB = squareCut(w, 1);
          for (std::size_t i = 0; i < w.bands.size(); ++i)
            plain.layers.push_back({w.bands[i].index, w.bands[i].material, w.bands[i].role,
                                    unite({layerPolygon(atA[i], atB[i])})});
          shape = std::make_shared<const WallShape>(std::move(plain));
        }
        ++joined;
      }
      next[w.id] = CachedWall{std::move(inputs), shape};
      out->walls.push_back(*shape);
    }
    cache = std::move(next);
  }
  lastJoined = joined;
  lastReused = reused;

  return out;
}

}  // namespace

WallJoinCounts lastWallJoinCounts() { return {lastJoined.load(), lastReused.load()}; }

std::shared_ptr<const StoryWalls> storyWalls(const Project& project, std::string_view story) {
  static StoryMemo<StoryWalls> memo;
  return memo.get(project, story, [&]() -> std::shared_ptr<const StoryWalls> {
    try {
      return computeStoryWalls(project, story);
    } catch (const std::exception&) {
      return std::make_shared<const StoryWalls>();
    }
  });
}

}  // namespace harv
