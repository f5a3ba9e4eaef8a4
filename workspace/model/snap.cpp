#include "workspace/model/snap.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/i18n.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {
namespace {

constexpr int kAxisCrossingRank = 4;
// Reaches, as fractions of the tolerance.
constexpr double kLineReach = 0.75;
constexpr double kAxisReach = 0.7;
constexpr double kGuideReach = 1.25;
// Corners and wall ends this many tolerances away still cast guides.
constexpr double kGuideSources = 40;
// An ortho length rounds to this fraction of the snap step.
constexpr double kOrthoFraction = 5;

double roundTo(double v, double step) { return step > 0 ? std::round(v / step) * step : v; }

Point direction(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r)};
}

bool parallel(Point d, Point e) { return std::abs(cross(d, e)) <= kParallelSine; }

// The Shift lock: the line from the previous point at a multiple of 45° from the set's angle.
struct Lock {
  Point from;
  Point dir;
};

std::optional<Lock> lockOf(const SnapInput& in) {
  if (!in.previous || !in.shift) return std::nullopt;
  const Point d = in.raw - *in.previous;
  const double a = std::atan2(d.y, d.x) * 180 / std::numbers::pi - in.frame.angle;
  return Lock{*in.previous, direction(in.frame.angle + std::round(a / 45) * 45)};
}

// Where q, on the lock line when there is one, lands on the line through a and b: where the
// lock line crosses it when that is within `reach` of q (and, for a segment, on it), else
// the foot `foot`.
Point ontoLine(Point q, Point a, Point b, bool segment, const std::optional<Lock>& lock,
               double reach, Point foot) {
  if (!lock) return foot;
  auto x = lineCrossing(lock->from, lock->from + lock->dir, a, b);
  if (!x || distance(x->point, q) > reach) return foot;
  if (segment && (x->u < 0 || x->u > 1)) return foot;
  return x->point;
}

// Cursor labels are looked up under "snap|…" first: "end", "object" or "grid" say other
// things elsewhere in the interface.
std::string label(std::string_view text) { return tr("snap", text); }

SnapResult result(Point p, std::string kind, std::string text) {
  return {p, std::move(kind), std::move(text)};
}

SnapResult unsnapped(Point q, const std::optional<Lock>& lock) {
  return lock ? result(q, "ortho", label("ortho")) : result(q, "free", "");
}

double distanceToAxis(Point q, const SnapAxis& a) {
  return std::abs(cross(q - a.anchor, a.direction));
}

// ---- step 4: the best point ----

struct Candidate {
  Point at;
  double score;
  std::string kind;
  std::string label;
};

std::optional<Candidate> bestAxisCrossing(Point q, const SnapInput& in) {
  const double tol = in.tolerance;
  // A crossing within the tolerance lies on two axes that both pass within it.
  std::vector<const SnapAxis*> near;
  for (const SnapAxis& a : in.axes)
    if (distanceToAxis(q, a) <= tol) near.push_back(&a);
  std::optional<Candidate> best;
  for (std::size_t i = 0; i < near.size(); ++i) {
    for (std::size_t j = i + 1; j < near.size(); ++j) {
      const SnapAxis *a = near[i], *b = near[j];
      if ((a->set == b->set && a->dir == b->dir) || parallel(a->direction, b->direction)) continue;
      auto x =
          lineCrossing(a->anchor, a->anchor + a->direction, b->anchor, b->anchor + b->direction);
      if (!x) continue;
      const double d = distance(x->point, q);
      if (d > tol) continue;
      const double score = d + kAxisCrossingRank * tol * SnapIndex::kRankWeight;
      if (best && best->score <= score) continue;
      if (a->dir != 'x' && b->dir == 'x') std::swap(a, b);  // "X3 × Y2"
      best = Candidate{x->point, score, "axis",
                       fill(label("{a} × {b}"), {{"a", a->name}, {"b", b->name}})};
    }
  }
  return best;
}

std::optional<Candidate> bestObjectPoint(Point q, const SnapInput& in, const SnapIndex* index,
                                         const SnapIndex::Exclusion& ex) {
  if (!index || !in.objectSnap) return std::nullopt;
  auto hit = index->bestPoint(q, in.tolerance, ex);
  if (!hit) return std::nullopt;
  const std::string kind(snapKindName(hit->point->kind));
  return Candidate{hit->point->at, hit->score, kind, label(kind)};
}

// ---- step 5: alignment guides ----

struct Guide {
  Point through;
  Point dir;
  double distance;  // from q
  int source;       // guides of one source do not cross each other
};

std::vector<Guide> guidesNear(Point q, const SnapInput& in, const SnapIndex* index,
                              const SnapIndex::Exclusion& ex) {
  const double reach = kGuideReach * in.tolerance;
  std::vector<Guide> out;
  auto add = [&](Point through, Point dir, int source) {
    const double d = std::abs(cross(q - through, dir));
    if (d <= reach) out.push_back({through, dir, d, source});
  };
  const Point u = in.frame.u(), v = in.frame.v();
  int source = 0;
  if (in.previous) {
    add(*in.previous, u, source);
    add(*in.previous, v, source);
    // The directions of the other grid sets, through the previous point only.
    for (const SnapAxis& a : in.axes) {
      const Point d = a.direction;
      if (parallel(d, u) || parallel(d, v)) continue;
      add(*in.previous, d, source);
      add(*in.previous, leftPerpendicular(d), source);
    }
    ++source;
  }
  if (index) {
    for (const SnapIndexPoint* p : index->pointsNear(q, kGuideSources * in.tolerance)) {
      if (ex.excludes(*p) || (p->kind != SnapPointKind::Corner && p->kind != SnapPointKind::End))
        continue;
      add(p->at, u, source);
      add(p->at, v, source);
      ++source;
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Guide& a, const Guide& b) { return a.distance < b.distance; });
  return out;
}

std::optional<SnapResult> onGuides(Point q, const SnapInput& in, const std::optional<Lock>& lock,
                                   const SnapIndex* index, const SnapIndex::Exclusion& ex) {
  if (!in.guides || !(in.tolerance > 0)) return std::nullopt;
  const std::vector<Guide> guides = guidesNear(q, in, index, ex);
  if (guides.empty()) return std::nullopt;
  const Guide& g = guides.front();
  // Two guides: where they cross. With the ortho lock q is held on the lock line, so the
  // crossing has to stay on it too.
  if (!lock) {
    for (std::size_t i = 1; i < guides.size(); ++i) {
      const Guide& h = guides[i];
      if (h.source == g.source || parallel(g.dir, h.dir)) continue;
      auto x = lineCrossing(g.through, g.through + g.dir, h.through, h.through + h.dir);
      if (x && distance(x->point, q) <= 2 * kGuideReach * in.tolerance)
        return result(x->point, "guide", label("guides"));
      break;
    }
  }
  const Point foot = g.through + g.dir * dot(q - g.through, g.dir);
  // One guide: where it crosses the nearest object line, or the lock line.
  if (index && in.objectSnap) {
    if (auto line = index->nearestLine(q, in.tolerance, in.tolerance, ex)) {
      auto x = lineCrossing(g.through, g.through + g.dir, line->line->a, line->line->b);
      if (x && x->u >= 0 && x->u <= 1 && distance(x->point, q) <= in.tolerance)
        return result(x->point, "guide", label("guide"));
    }
  }
  if (lock) {
    if (parallel(g.dir, lock->dir)) return std::nullopt;
    auto x = lineCrossing(g.through, g.through + g.dir, lock->from, lock->from + lock->dir);
    if (!x || distance(x->point, q) > in.tolerance) return std::nullopt;
    return result(x->point, "guide", label("guide"));
  }
  // Otherwise on the module along it.
  Point at = foot;
  if (in.gridSnap) {
    Point s = in.frame.toSet(foot);
    if (parallel(g.dir, in.frame.u()))
      s.x = roundTo(s.x, in.snapStep);
    else
      s.y = roundTo(s.y, in.snapStep);
    at = in.frame.toPlan(s);
  }
  return result(at, "guide", label("guide"));
}

// ---- steps 6 and 7 ----

std::optional<SnapResult> onObjectLine(Point q, const SnapInput& in,
                                       const std::optional<Lock>& lock, const SnapIndex* index,
                                       const SnapIndex::Exclusion& ex) {
  if (!index || !in.objectSnap) return std::nullopt;
  auto hit = index->nearestLine(q, kLineReach * in.tolerance, in.tolerance, ex);
  if (!hit) return std::nullopt;
  const SnapIndexLine& l = *hit->line;
  const char* text = l.kind == SnapLineKind::WallReference ? "on wall"
                     : l.kind == SnapLineKind::WallFace    ? "on wall face"
                                                           : "on edge";
  return result(ontoLine(q, l.a, l.b, true, lock, in.tolerance, hit->at), "line", label(text));
}

std::optional<SnapResult> onAxis(Point q, const SnapInput& in, const std::optional<Lock>& lock) {
  const SnapAxis* best = nullptr;
  double bestDistance = kAxisReach * in.tolerance;
  for (const SnapAxis& a : in.axes) {
    const double d = distanceToAxis(q, a);
    if (d <= bestDistance) best = &a, bestDistance = d;
  }
  if (!best) return std::nullopt;
  const Point anchor = best->anchor, dir = best->direction;
  Point at = anchor + dir * dot(q - anchor, dir);
  if (lock) {
    at = ontoLine(q, anchor, anchor + dir, false, lock, in.tolerance, at);
  } else if (in.gridSnap) {
    Point s = best->frame.toSet(at);
    if (best->dir == 'x')
      s = {best->pos, roundTo(s.y, in.snapStep)};
    else
      s = {roundTo(s.x, in.snapStep), best->pos};
    at = best->frame.toPlan(s);
  }
  return result(at, "axis", fill(label("on {axis}"), {{"axis", best->name}}));
}

}  // namespace

SnapAxis snapAxis(std::string id, std::string name, char dir, double pos, std::string set,
                  GridFrame frame) {
  const Point anchor = frame.toPlan(dir == 'x' ? Point{pos, 0} : Point{0, pos});
  const Point along = dir == 'x' ? frame.v() : frame.u();
  return {std::move(id), std::move(name), dir, pos, std::move(set), frame, anchor, along};
}

double snapStepOf(const Project& project) {
  const Json& grid = project.get("grid");
  if (auto step = gridread::number(grid, "snapStep"); step && *step > 0) return *step;
  if (auto module = gridread::number(grid, "module"); module && *module > 0) return *module / 2;
  return 455;
}

std::vector<SnapAxis> snapAxesOn(const Project& project, std::string_view story) {
  std::vector<SnapAxis> out;
  const Json& grid = project.get("grid");
  const Json* show = grid.is_object() && grid.contains("show") ? &grid["show"] : nullptr;
  if (show && show->is_boolean() && !show->get<bool>()) return out;
  for (const std::string& id : axesShownOn(project, story)) {
    const Json* a = findAxis(project, id);
    const std::string* name = a ? gridread::text(*a, "name") : nullptr;
    const std::string* dir = a ? gridread::text(*a, "dir") : nullptr;
    const auto pos = a ? gridread::number(*a, "pos") : std::nullopt;
    if (!name || !dir || (*dir != "x" && *dir != "y") || !pos) continue;
    const std::string* set = gridread::text(*a, "set");
    if (set && !set->empty() && !findGridSet(project, *set)) continue;
    out.push_back(snapAxis(id, *name, (*dir)[0], *pos, set ? *set : std::string(),
                           gridFrame(project, set ? *set : "")));
  }
  return out;
}

SnapInput snapInputFor(const Project& project, std::string_view story) {
  struct Prepared {
    std::vector<SnapAxis> axes;
    std::shared_ptr<const SnapIndex> objects;
  };
  static StoryMemo<Prepared> memo;
  const auto prepared = memo.get(project, story, [&] {
    return std::make_shared<const Prepared>(
        Prepared{snapAxesOn(project, story), snapIndexFor(project, story)});
  });
  SnapInput in;
  in.project = &project;
  in.story = std::string(story);
  in.snapStep = snapStepOf(project);
  in.axes = prepared->axes;
  in.objects = prepared->objects;
  return in;
}

SnapResult snapPoint(const SnapInput& in) {
  // 1. Alt: free.
  if (in.alt || !isFinite(in.raw)) return result(in.raw, "free", "");
  // 2. The Shift lock puts q on the locked direction.
  const std::optional<Lock> lock = lockOf(in);
  const Point q = lock ? lock->from + lock->dir * dot(in.raw - lock->from, lock->dir) : in.raw;

  std::shared_ptr<const SnapIndex> index = in.objects;
  if (!index && in.project && (in.objectSnap || in.guides))
    index = snapIndexFor(*in.project, in.story);
  const SnapIndex::Exclusion ex = index ? index->exclusion(in.exclude) : SnapIndex::Exclusion{};

  // 3. Both snaps off.
  if (!in.gridSnap && !in.objectSnap) {
    if (auto g = onGuides(q, in, lock, index.get(), ex)) return *g;
    return unsnapped(q, lock);
  }
  // 4. Object points and axis crossings by score.
  if (in.tolerance > 0) {
    auto object = bestObjectPoint(q, in, index.get(), ex);
    auto axes = bestAxisCrossing(q, in);
    if (axes && (!object || axes->score < object->score)) object = std::move(axes);
    if (object) return result(object->at, std::move(object->kind), std::move(object->label));
    // 5. Alignment guides.
    if (auto g = onGuides(q, in, lock, index.get(), ex)) return *g;
    // 6. The nearest object line.
    if (auto l = onObjectLine(q, in, lock, index.get(), ex)) return *l;
    // 7. An axis.
    if (auto a = onAxis(q, in, lock)) return *a;
  }
  // 8. Grid snap off.
  if (!in.gridSnap) return unsnapped(q, lock);
  // 9. Ortho: the length on a fifth of the snap step.
  if (lock) {
    const double length = roundTo(dot(q - lock->from, lock->dir), in.snapStep / kOrthoFraction);
    return result(lock->from + lock->dir * length, "ortho", label("ortho"));
  }
  // 10. The module in the active set's frame.
  const Point s = in.frame.toSet(q);
  return result(in.frame.toPlan({roundTo(s.x, in.snapStep), roundTo(s.y, in.snapStep)}), "module",
                label("grid"));
}

}  // namespace harv
