/*
 * Gathers the points and lines a click can land on for one story, and answers nearest-point and
 * nearest-line questions about them. The constructor passes over the elements twice, first to work
 * out the walls, then to collect the snaps of each element; it then adds the crossings between
 * walls and files the lot in cells. A query takes candidates from the cells, measures their true
 * distance and compares scores. Once built, an index is only read, so snapIndexFor can hand the
 * same one to several callers.
 */
#include "workspace/model/snap_index.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "workspace/geometry/box.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

// ---- reading elements ----

using gridread::number;
using gridread::point;

// Null both for a missing key and for a record that is not an object. The pointer looks into the
// record.
const Json* member(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// The view looks into the record, which has to outlive it; a missing text reads as empty.
std::string_view textOf(const Json& record, std::string_view key) {
  const std::string* t = gridread::text(record, key);
  return t ? std::string_view(*t) : std::string_view();
}

// A wall with the snap owner it was filed under.
struct PlacedWall : WallGeometry {
  // Set when the constructor's second pass reaches the wall. A wall with an empty id keeps
  // kNoOwner: it files no snaps of its own but still takes part in crossings.
  SnapOwner owner = kNoOwner;
};

// Two points of one element closer than this are one point.
constexpr double kSamePoint = 1;

struct RawPoint {
  Point at;
  SnapPointKind kind;
};

// Collects the points and lines of one element, merging its points that fall together.
class ElementSnaps {
 public:
  void point(Point p, SnapPointKind kind) {
    // NaN or infinite coordinates stop here, so merging and the cells never see them from an
    // element.
    if (isFinite(p)) points_.push_back({p, kind});
  }
  void line(Point a, Point b, SnapLineKind kind) {
    if (isFinite(a) && isFinite(b) && distance(a, b) >= kSamePoint)
      lines_.push_back({a, b, kind, kNoOwner});
  }
  // Points of the same element within 1 mm keep the better rank.
  std::vector<RawPoint> mergedPoints() {
    // Sorting by rank first makes the greedy pass below keep the best kind: a corner and a
    // midpoint 0.5 mm apart leave the corner. The sort is stable, so between equal ranks the point
    // added first stays.
    std::stable_sort(points_.begin(), points_.end(), [](const RawPoint& x, const RawPoint& y) {
      return snapRank(x.kind) < snapRank(y.kind);
    });
    std::vector<RawPoint> kept;
    for (const RawPoint& p : points_) {
      bool near = std::any_of(kept.begin(), kept.end(),
                              [&](const RawPoint& k) { return distance(k.at, p.at) < kSamePoint; });
      if (!near) kept.push_back(p);
    }
    return kept;
  }
  std::vector<SnapIndexLine>& lines() { return lines_; }

 private:
  std::vector<RawPoint> points_;
  std::vector<SnapIndexLine> lines_;
};

void addWall(ElementSnaps& s, const PlacedWall& w) {
  s.point(w.a, SnapPointKind::End);
  s.point(w.b, SnapPointKind::End);
  // A wall without length gives no direction to work with, so it offers its ends only, which merge
  // into one point.
  if (distance(w.a, w.b) < kSamePoint) return;
  s.point((w.a + w.b) / 2, SnapPointKind::Midpoint);
  s.line(w.a, w.b, SnapLineKind::WallReference);
  for (const Point& c : {w.leftA(), w.leftB(), w.rightA(), w.rightB()})
    s.point(c, SnapPointKind::Corner);
  for (const auto& [a, b] : w.faceLines()) {
    s.point((a + b) / 2, SnapPointKind::Midpoint);
    s.line(a, b, SnapLineKind::WallFace);
  }
}

// A door or window: its jambs on the reference line and on both faces, its centre.
void addOpening(ElementSnaps& s, const Json& el, const PlacedWall& w) {
  auto t = number(el, "t");
  if (!t) return;
  // A missing or negative width counts as 0. The jambs then fall on the centre, and merging keeps
  // the jamb (rank 1) over the midpoint (rank 5). A width of 800 gives sides at -400 and +400.
  const double half = std::max(0.0, number(el, "width").value_or(0)) / 2;
  const Point c = w.a + w.d * *t;
  s.point(c, SnapPointKind::Midpoint);
  for (double side : {-half, half}) {
    const Point j = c + w.d * side;
    s.point(j, SnapPointKind::Jamb);
    s.point(j + w.n * w.faces.left, SnapPointKind::Jamb);
    s.point(j - w.n * w.faces.right, SnapPointKind::Jamb);
  }
}

void addColumn(ElementSnaps& s, const Json& el, Point at) {
  s.point(at, SnapPointKind::Centre);
  for (const Point& c : columnCorners(el, at)) s.point(c, SnapPointKind::Corner);
}

void addPolygon(ElementSnaps& s, const std::vector<Point>& pts, bool closed) {
  for (const Point& p : pts) s.point(p, SnapPointKind::Vertex);
  // A closed outline of 4 points has 4 edges, the last running from point 3 back to point 0; an
  // open one has 3. Two points give one edge even when closed, as the way back would repeat it.
  // The empty case is handled apart because 0 - 1 would wrap round in an unsigned size.
  const std::size_t edges =
      closed && pts.size() > 2 ? pts.size() : pts.size() - (pts.empty() ? 0 : 1);
  for (std::size_t i = 0; i < edges; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    if (distance(a, b) < kSamePoint) continue;
    s.point((a + b) / 2, SnapPointKind::Midpoint);
    s.line(a, b, SnapLineKind::Edge);
  }
}

// Everything but walls and openings.
void addOther(ElementSnaps& s, const Json& el, std::string_view kind) {
  // Only a boolean true closes a "pts" or "points" list; a "poly" list is closed whatever the flag
  // says.
  const Json* closed = member(el, "closed");
  const bool closedFlag = closed && closed->is_boolean() && closed->get<bool>();
  for (const char* key : {"poly", "pts", "points"})
    if (const Json* list = member(el, key))
      addPolygon(s, pointList(*list), std::string_view(key) == "poly" || closedFlag);
  const auto a = point(el, "a"), b = point(el, "b");
  if (a && b) {
    if (kind == "beam" || kind == "line2d") {
      s.point(*a, SnapPointKind::End);
      s.point(*b, SnapPointKind::End);
      s.point((*a + *b) / 2, SnapPointKind::Midpoint);
      if (kind == "line2d") s.line(*a, *b, SnapLineKind::Edge);
    } else {
      s.point(*a, SnapPointKind::KeyPoint);
      s.point(*b, SnapPointKind::KeyPoint);
    }
  }
  if (auto at = point(el, "at")) {
    if (kind == "column")
      addColumn(s, el, *at);
    else
      s.point(*at, SnapPointKind::Object);
  }
  if (auto c = point(el, "c")) s.point(*c, SnapPointKind::Centre);
}

// A story field that is present but not text, null included, matches no story.
bool onStory(const Json& el, std::string_view story) {
  const Json* s = member(el, "story");
  return !s || (s->is_string() && s->get_ref<const std::string&>() == story);
}

}  // namespace

int snapRank(SnapPointKind kind) {
  // Indexed by the enum value, so the entries must follow the order of SnapPointKind: Centre is
  // value 7 and ranks 5. The names in snapKindName depend on that order too.
  static constexpr std::array<int, 9> kRanks{0, 1, 1, 2, 3, 3, 5, 5, 6};
  return kRanks[static_cast<std::size_t>(kind)];
}

std::string_view snapKindName(SnapPointKind kind) {
  static constexpr std::array<std::string_view, 9> kNames{"corner",   "intersection", "jamb",
                                                          "end",      "object",       "vertex",
                                                          "midpoint", "centre",       "key point"};
  return kNames[static_cast<std::size_t>(kind)];
}

bool SnapIndex::Exclusion::has(SnapOwner o) const {
  // kNoOwner never matches, so a point with no second wall is judged by its first owner alone.
  return o != kNoOwner && std::find(owners_.begin(), owners_.end(), o) != owners_.end();
}

SnapIndex::SnapIndex(const Project& project, std::string_view story) {
  const BuildUpThicknesses buildUps = buildUpThicknesses(project);

  // Numbers an id on first sight with its position in elements_, and gives the same number again
  // later. Exclusions and elementId depend on owners_ and elements_ staying in step this way.
  auto ownerOf = [this](std::string_view id) {
    auto [it, added] =
        owners_.try_emplace(std::string(id), static_cast<SnapOwner>(elements_.size()));
    if (added) elements_.emplace_back(id);
    return it->second;
  };
  auto keep = [&](ElementSnaps& s, SnapOwner owner) {
    for (const RawPoint& p : s.mergedPoints()) points_.push_back({p.at, p.kind, owner, kNoOwner});
    for (SnapIndexLine& l : s.lines()) {
      l.owner = owner;
      lines_.push_back(l);
    }
  };

  // Walls first: openings need their host, crossings need all of them.
  std::vector<JsonPtr> elements = project.elements();
  // About a dozen points and a few lines an element.
  elements_.reserve(elements.size());
  points_.reserve(12 * elements.size());
  lines_.reserve(3 * elements.size());
  std::vector<PlacedWall> walls;
  // The keys are views into the element records, which have to stay alive while the map is in use.
  std::unordered_map<std::string_view, std::size_t> wallById;
  for (const JsonPtr& el : elements) {
    if (!onStory(*el, story)) continue;
    const std::shared_ptr<const Wall> wall = wallOf(el);
    if (!wall) continue;
    auto geometry = wallGeometry(*wall, buildUps);
    if (!geometry) continue;
    wallById[textOf(*el, "id")] = walls.size();
    walls.push_back(PlacedWall{*geometry});
  }
  for (const JsonPtr& el : elements) {
    const std::string_view kind = textOf(*el, "kind"), id = textOf(*el, "id");
    if (id.empty() || !onStory(*el, story)) continue;
    ElementSnaps s;
    if (kind == kWallKind) {
      if (auto it = wallById.find(id); it != wallById.end()) {
        // Written back into the list because the crossings below read the owner from there.
        walls[it->second].owner = ownerOf(id);
        addWall(s, walls[it->second]);
      }
    } else if (kind == "door" || kind == "window") {
      if (auto it = wallById.find(textOf(*el, "wall")); it != wallById.end())
        addOpening(s, *el, walls[it->second]);
    } else {
      addOther(s, *el, kind);
    }
    keep(s, ownerOf(id));
  }

  // Crossings of wall reference lines, and of their faces: the outline corners where walls
  // meet (the joins themselves are not worked out here).
  SpatialIndex near(kCellSize);
  // Each wall's box is grown by the crossing reach and its thicker side, so that walls stopping
  // short of each other still come up as candidates. The exact test is left to `crossing`.
  for (std::size_t i = 0; i < walls.size(); ++i) {
    Box box = boxOf(walls[i].a, walls[i].b);
    const double reach = kCrossingReach + std::max(walls[i].faces.left, walls[i].faces.right);
    near.insert(static_cast<SpatialIndex::Id>(i),
                {box.min - Point{reach, reach}, box.max + Point{reach, reach}});
  }
  // The crossing may lie beyond the ends of the segments, by up to 400 mm for each. Two walls that
  // each stop 100 mm short of their common corner still get it; with one stopping 500 mm short
  // there is none.
  auto crossing = [](Point a, Point b, Point c, Point d) -> std::optional<Point> {
    auto x = lineCrossing(a, b, c, d);
    if (!x || distanceToSegment(x->point, a, b) > kCrossingReach ||
        distanceToSegment(x->point, c, d) > kCrossingReach)
      return std::nullopt;
    return x->point;
  };
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const PlacedWall& w = walls[i];
    const double reach =
        distance(w.a, w.b) / 2 + kCrossingReach + std::max(w.faces.left, w.faces.right);
    for (SpatialIndex::Id j : near.queryNear((w.a + w.b) / 2, reach)) {
      // The query also returns the wall itself and finds a pair from both sides; going on only
      // with higher numbers handles each pair once.
      if (static_cast<std::size_t>(j) <= i) continue;
      const PlacedWall& o = walls[static_cast<std::size_t>(j)];
      auto x = crossing(w.a, w.b, o.a, o.b);
      // Faces are tried only when the reference lines cross within reach. Points made from here on
      // carry both owners, so excluding either wall hides them.
      if (!x) continue;
      const SnapOwner wo = w.owner, oo = o.owner;
      points_.push_back({*x, SnapPointKind::Intersection, wo, oo});
      for (const auto& [a, b] : w.faceLines())
        for (const auto& [c, d] : o.faceLines())
          if (auto corner = crossing(a, b, c, d))
            points_.push_back({*corner, SnapPointKind::Corner, wo, oo});
    }
  }

  // The cells store positions in points_ and lines_, so both lists must be complete before this
  // and keep their order afterwards.
  for (std::size_t i = 0; i < points_.size(); ++i)
    pointCells_.insert(static_cast<SpatialIndex::Id>(i), boxOf(points_[i].at, points_[i].at));
  for (std::size_t i = 0; i < lines_.size(); ++i)
    lineCells_.insert(static_cast<SpatialIndex::Id>(i), boxOf(lines_[i].a, lines_[i].b));
}

SnapIndex::Exclusion SnapIndex::exclusion(std::span<const std::string> ids) const {
  Exclusion ex;
  for (const std::string& id : ids)
    if (auto it = owners_.find(id); it != owners_.end()) ex.owners_.push_back(it->second);
  return ex;
}

std::vector<const SnapIndexPoint*> SnapIndex::pointsNear(Point p, double radius) const {
  std::vector<const SnapIndexPoint*> out;
  // Written as a negated comparison so that a NaN radius is refused along with a negative one.
  if (!isFinite(p) || !(radius >= 0)) return out;
  for (SpatialIndex::Id i : pointCells_.queryNear(p, radius))
    if (distance(points_[static_cast<std::size_t>(i)].at, p) <= radius)
      out.push_back(&points_[static_cast<std::size_t>(i)]);
  return out;
}

std::optional<SnapIndex::PointHit> SnapIndex::bestPoint(Point p, double tolerance,
                                                        const Exclusion& ex) const {
  std::optional<PointHit> best;
  for (const SnapIndexPoint* pt : pointsNear(p, tolerance)) {
    if (ex.excludes(*pt)) continue;
    const double d = distance(pt->at, p);
    // With a tolerance of 100, a midpoint 15 mm away scores 15 + 5 × 100 × 0.04 = 35 and loses to
    // a corner 30 mm away, which scores 30. Equal scores are settled by the enum order, which also
    // separates kinds of equal rank, such as intersection before jamb.
    const double score = d + snapRank(pt->kind) * tolerance * kRankWeight;
    if (!best || std::tie(score, pt->kind) < std::tie(best->score, best->point->kind))
      best = PointHit{pt, d, score};
  }
  return best;
}

std::optional<SnapIndex::LineHit> SnapIndex::nearestLine(Point p, double reach, double tolerance,
                                                         const Exclusion& ex) const {
  std::optional<LineHit> best;
  if (!isFinite(p) || !(reach >= 0)) return best;
  for (SpatialIndex::Id i : lineCells_.queryNear(p, reach)) {
    const SnapIndexLine& l = lines_[static_cast<std::size_t>(i)];
    if (ex.excludes(l)) continue;
    const SegmentPoint near = nearestOnSegment(p, l.a, l.b);
    if (near.distance > reach) continue;
    const double score =
        near.distance +
        (l.kind == SnapLineKind::WallReference ? kReferenceLineExtra * tolerance : 0);
    if (!best || score < best->score) best = LineHit{&l, near.point, near.distance, score};
  }
  return best;
}

std::shared_ptr<const SnapIndex> snapIndexFor(const Project& project, std::string_view story) {
  // One memo serves all callers. It builds outside its lock, so two threads asking at once may
  // each build an index.
  static StoryMemo<SnapIndex> memo;
  return memo.get(project, story,
                  [&] { return std::make_shared<const SnapIndex>(project, story); });
}

}  // namespace harv
