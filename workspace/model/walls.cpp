#include "workspace/model/walls.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

using gridread::mm;
using gridread::number;
using gridread::point;

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

constexpr const char* kExteriorLayer = kExteriorWallLayer;
constexpr const char* kInteriorLayer = kInteriorWallLayer;
// Walls closer to parallel than this sine never cross for trimming, intersecting or adjusting.
constexpr double kParallel = 1e-6;

// A wall's reference line as the operations read it.
struct Line {
  Point a, b;
  Point d;  // unit a→b
  double len = 0;
  Point at(double s) const { return a + d * s; }
  double along(Point p) const { return dot(p - a, d); }
};

std::optional<Line> lineOf(const Wall& wall) {
  if (!wall.hasEnds() || wall.length() <= 0) return std::nullopt;
  return Line{*wall.a, *wall.b, unit(*wall.b - *wall.a), wall.length()};
}

std::optional<Line> lineOf(const Json& element) {
  const std::optional<Wall> wall = readWall(element);
  return wall ? lineOf(*wall) : std::nullopt;
}

// The wall `id` of the draft with its line; refused with `notWall` otherwise.
Line requireWall(const Draft& draft, std::string_view id, const std::string& notWall) {
  const Json* el = draft.element(id);
  auto line = el ? lineOf(*el) : std::nullopt;
  if (!line) refuse(notWall);
  return *line;
}

// Sets a wall's ends. Its doors and windows stay where they are in the plan: their position
// moves by the projection of the move of `a` onto the new line.
void setEnds(Draft& draft, std::string_view id, Point a, Point b) {
  Wall wall = *readWall(*draft.element(id));
  const Point oldA = *wall.a;
  const Point d = unit(b - a);
  wall.a = a;
  wall.b = b;
  draft.editElement(id, [&](Json& e) { writeWall(e, wall); });
  const double shift = dot(a - oldA, d);
  if (std::abs(shift) < 1e-9) return;
  for (const std::string& o : openingsOfWall(draft.project(), id))
    if (auto t = number(*draft.element(o), "t"))
      draft.editElement(o, [&](Json& e) { e["t"] = mmRounded(*t - shift); });
}

// The name of an opening in a message: its mark, else its kind.
std::string openingName(const Json& opening) {
  const std::string mark = textField(opening, "mark");
  return mark.empty() ? tr(textField(opening, "kind")) : mark;
}

// The spans along a wall (bracing `t0`…`t1`, finish overrides `from`…`to`) after cutting out
// s0…s1: what is left before s0, and what lies beyond s1 measured from s1. A corner override
// stays with its end; a whole-face override goes to both parts.
struct CutFields {
  Json before = Json::object(), beyond = Json::object();
};

void cutSpan(const Json& entry, const char* k0, const char* k1, double t0, double t1, double s0,
             double s1, Json& before, Json& beyond) {
  if (t0 < s0) {
    Json e = entry;
    e[k0] = mmRounded(t0);
    e[k1] = mmRounded(std::min(t1, s0));
    before.push_back(std::move(e));
  }
  if (t1 > s1) {
    Json e = entry;
    e[k0] = mmRounded(std::max(t0, s1) - s1);
    e[k1] = mmRounded(t1 - s1);
    beyond.push_back(std::move(e));
  }
}

CutFields cutFields(const Json& wall, double s0, double s1, double len) {
  CutFields out;
  if (auto list = wall.find("bracing"); list != wall.end() && list->is_array()) {
    Json& before = out.before["bracing"] = Json::array();
    Json& beyond = out.beyond["bracing"] = Json::array();
    for (const Json& entry : *list) {
      auto t0 = number(entry, "t0"), t1 = number(entry, "t1");
      if (t0 && t1)
        cutSpan(entry, "t0", "t1", std::min(*t0, *t1), std::max(*t0, *t1), s0, s1, before, beyond);
      else
        before.push_back(entry);
    }
  }
  if (auto list = wall.find("finishOverrides"); list != wall.end() && list->is_array()) {
    Json& before = out.before["finishOverrides"] = Json::array();
    Json& beyond = out.beyond["finishOverrides"] = Json::array();
    for (const Json& entry : *list) {
      if (auto corner = entry.find("corner"); corner != entry.end() && corner->is_object()) {
        (textField(*corner, "end") == "b" ? beyond : before).push_back(entry);
        continue;
      }
      auto from = number(entry, "from"), to = number(entry, "to");
      if (!from && !to) {
        before.push_back(entry);
        beyond.push_back(entry);
        continue;
      }
      cutSpan(entry, "from", "to", from.value_or(0), to.value_or(len), s0, s1, before, beyond);
    }
  }
  return out;
}

void mergeFields(Json& wall, const Json& fields) {
  for (auto it = fields.begin(); it != fields.end(); ++it) wall[it.key()] = it.value();
}

// Where a door or window of a cut wall goes.
struct OpeningMove {
  std::string id;
  enum { Keep, ToNew, Delete } to = Keep;
  double t = 0;  // its new position on the wall it ends up in
};

// Cuts the part s0…s1 (0 ≤ s0 ≤ s1 ≤ length) out of a wall: a part at the start moves `a`,
// a part at the end moves `b`, anything else leaves the wall up to s0 and a new wall from s1
// to the old `b` (s0 = s1 splits it). Doors and windows go with the piece that holds their
// centre (those in the removed part are deleted) and are moved in to fit; one wider than its
// piece refuses the cut with `tooWide` ({name}, {width}, {room}). Returns the new wall's id,
// if any.
std::string cutWall(Draft& draft, std::string_view id, double s0, double s1, const NewId& newId,
                    const std::string& tooWide) {
  const Json wall = *draft.element(id);
  const Line line = *lineOf(wall);
  const bool atStart = s0 <= 0, atEnd = s1 >= line.len;

  std::vector<OpeningMove> moves;
  for (const std::string& o : openingsOfWall(draft.project(), id)) {
    const Json& el = *draft.element(o);
    auto t = number(el, "t");
    if (!t) continue;
    const bool before = *t <= s0, beyond = s0 == s1 ? *t > s1 : *t >= s1;
    OpeningMove m{o, OpeningMove::Delete, *t};
    if ((before && !atStart) || (beyond && !atEnd)) {
      // The piece it stays in: from a up to s0, or from s1 to b (the wall itself when its
      // start was cut away, else the new wall).
      const double origin = before ? 0 : s1, room = before ? s0 : line.len - s1;
      const double half = std::max(0.0, number(el, "width").value_or(0)) / 2;
      if (2 * half > room + 1e-9)
        refuse(fill(tooWide,
                    {{"name", openingName(el)}, {"width", mm(2 * half)}, {"room", mm(room)}}));
      m.to = before || atStart ? OpeningMove::Keep : OpeningMove::ToNew;
      m.t = std::clamp(*t - origin, half, room - half);
    }
    moves.push_back(std::move(m));
  }

  const CutFields fields = cutFields(wall, s0, s1, line.len);
  std::string added;
  const Wall record = *readWall(wall);
  if (atStart || atEnd) {
    Wall cut = record;
    (atStart ? cut.a : cut.b) = line.at(atStart ? s1 : s0);
    draft.editElement(id, [&](Json& e) {
      writeWall(e, cut);
      mergeFields(e, atStart ? fields.beyond : fields.before);
    });
  } else {
    added = newId("w");
    Wall beyond = record, before = record;
    beyond.id = added;
    beyond.a = line.at(s1);
    before.b = line.at(s0);
    Json copy = wall;
    writeWall(copy, beyond);
    mergeFields(copy, fields.beyond);
    draft.editElement(id, [&](Json& e) {
      writeWall(e, before);
      mergeFields(e, fields.before);
    });
    draft.putElement(std::move(copy));
  }
  for (const OpeningMove& m : moves) {
    if (m.to == OpeningMove::Delete) {
      draft.removeElement(m.id);
      continue;
    }
    draft.editElement(m.id, [&](Json& e) {
      e["t"] = mmRounded(m.t);
      if (m.to == OpeningMove::ToNew) e["wall"] = added;
    });
  }
  return added;
}

// The other walls of the story whose reference lines cross this wall's: positions along this
// wall, sorted, those within 1 mm merged. A crossing counts within 1 mm of the other wall's
// line and more than 1 mm from this wall's ends.
std::vector<double> crossingsOf(const Project& project, std::string_view id, const Json& wall,
                                const Line& line) {
  const std::string story = readWall(wall)->story;
  std::vector<double> out;
  for (const JsonPtr& el : project.elements()) {
    const std::shared_ptr<const Wall> w = wallOf(el);
    if (!w || w->id == id || w->story != story) continue;
    auto other = lineOf(*w);
    if (!other || std::abs(cross(line.d, other->d)) < kParallel) continue;
    auto c = lineCrossing(line.a, line.b, other->a, other->b);
    if (!c) continue;
    const double s = c->t * line.len, u = c->u * other->len;
    if (u < -kWallEndTolerance || u > other->len + kWallEndTolerance) continue;
    if (s <= kWallEndTolerance || s >= line.len - kWallEndTolerance) continue;
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  std::vector<double> merged;
  for (double s : out)
    if (merged.empty() || s - merged.back() > kWallEndTolerance) merged.push_back(s);
  return merged;
}

// The ends of a wall after its end nearer to `p` moves onto `p`.
std::pair<Point, Point> endsTo(const Line& line, Point p) {
  return distance(p, line.a) <= distance(p, line.b) ? std::make_pair(p, line.b)
                                                    : std::make_pair(line.a, p);
}

// The crossing of a wall's line with the line through p and q; nothing when parallel.
std::optional<Point> crossingWithLine(const Line& line, Point p, Point q) {
  if (distance(p, q) <= 0 || std::abs(cross(line.d, unit(q - p))) < kParallel) return std::nullopt;
  auto c = lineCrossing(line.a, line.b, p, q);
  if (!c) return std::nullopt;
  return c->point;
}

}  // namespace

WallTop newWallTopRecord(const Project& project, std::string_view story, double height,
                         bool linkTop) {
  WallTop top;
  const Json* above = linkTop ? storyAbove(project, story) : nullptr;
  top.mode = above ? "story" : "height";
  if (above) top.story = storyId(*above);
  top.offset = 0;
  top.height = std::round(height * 1e6) / 1e6;
  return top;
}

Json newWallTop(const Project& project, std::string_view story, double height, bool linkTop) {
  Wall wall;
  wall.top = newWallTopRecord(project, story, height, linkTop);
  return newWallElement(wall)["top"];
}

Wall newWall(const Project& project, std::string_view story, Point a, Point b,
             const Json& settings) {
  auto text = [&](const char* key, const char* fallback) {
    const std::string v = textField(settings, key);
    return v.empty() ? std::string(fallback) : v;
  };
  Wall wall;
  wall.story = std::string(story);
  wall.buildUp = text("buildUp", "bu-ext01");
  const Json* record = findById(project, "buildUps", wall.buildUp);
  const bool interior = isInteriorBuildUp(record ? *record : Json{{"id", wall.buildUp}});
  wall.layer = interior ? std::string(kInteriorLayer) : text("layer", kExteriorLayer);
  auto linkTop = settings.find("linkTop");
  const bool link = linkTop == settings.end() || !linkTop->is_boolean() || linkTop->get<bool>();
  wall.a = a;
  wall.b = b;
  wall.ref = text("ref", "core");
  wall.top = newWallTopRecord(project, story, number(settings, "height").value_or(2850), link);
  wall.structure = wall.layer == kExteriorLayer ? "load-bearing" : "non-bearing";
  const Json& frame = project.get("frame");
  wall.onFrame = frame.is_object() && flagField(frame, "on");
  return wall;
}

Json makeWall(const Project& project, std::string_view story, Point a, Point b,
              const Json& settings, const NewId& newId) {
  Wall wall = newWall(project, story, a, b, settings);
  wall.id = newId("w");
  return newWallElement(wall);
}

std::string splitWall(Draft& draft, std::string_view id, Point at, const NewId& newId) {
  const Line line = requireWall(draft, id, tr("Split: click on a wall."));
  const double s = line.along(at);
  if (s <= kWallEndTolerance || s >= line.len - kWallEndTolerance)
    refuse(tr("Split: click inside the wall, not on its end."));
  return cutWall(draft, id, s, s, newId,
                 tr("Split: {name} ({width} mm wide) would not fit in its part of the wall ({room} "
                    "mm) — split beside it."));
}

std::string trimWall(Draft& draft, std::string_view id, Point click, const NewId& newId) {
  const Line line =
      requireWall(draft, id, tr("Trim: click a wall part between two crossing walls."));
  const std::vector<double> cuts = crossingsOf(draft.project(), id, *draft.element(id), line);
  if (cuts.empty())
    refuse(tr("Trim: no wall crosses this wall — nothing to trim (use Delete to remove it)."));
  const double s = line.along(click);
  if (s < 0 || s > line.len) refuse(tr("Trim: click a wall part between two crossing walls."));
  double s0 = 0, s1 = line.len;
  for (double c : cuts) {
    if (std::abs(c - s) <= kWallEndTolerance)
      refuse(tr("Trim: click a wall part between two crossing walls."));
    if (c < s) s0 = c;
    if (c > s && s1 == line.len) s1 = c;
  }
  const std::size_t before = openingsOfWall(draft.project(), id).size();
  const std::string added = cutWall(draft, id, s0, s1, newId,
                                    tr("Trim: {name} ({width} mm wide) would not fit in the part "
                                       "of the wall that is left ({room} mm)."));
  std::size_t after = openingsOfWall(draft.project(), id).size();
  if (!added.empty()) after += openingsOfWall(draft.project(), added).size();
  std::string message = fill(tr("Trimmed {length} mm off the wall."), {{"length", mm(s1 - s0)}});
  if (after < before)
    message += " " + fill(tr("Doors and windows deleted with it: {n}."),
                          {{"n", std::to_string(before - after)}});
  return message;
}

std::string intersectWalls(Draft& draft, std::string_view id1, std::string_view id2) {
  const std::string notWall = tr("Intersect: click a wall.");
  const Line l1 = requireWall(draft, id1, notWall), l2 = requireWall(draft, id2, notWall);
  if (id1 == id2) refuse(tr("Intersect: click a second wall."));
  const auto p = crossingWithLine(l1, l2.a, l2.b);
  if (!p) refuse(tr("Intersect: the walls are parallel."));
  const auto e1 = endsTo(l1, *p), e2 = endsTo(l2, *p);
  if (distance(e1.first, e1.second) < kWallEndTolerance ||
      distance(e2.first, e2.second) < kWallEndTolerance)
    refuse(tr("Intersect: a wall would shrink to nothing — pick the walls near the ends to join."));
  setEnds(draft, id1, e1.first, e1.second);
  setEnds(draft, id2, e2.first, e2.second);
  clampOpenings(draft, {std::string(id1), std::string(id2)});
  return tr("Walls meet at their crossing");
}

std::string adjustWalls(Draft& draft, const std::vector<std::string>& ids, Point from, Point to) {
  if (ids.empty()) refuse(tr("Adjust: select the walls first."));
  std::vector<std::pair<std::string, std::pair<Point, Point>>> changes;
  for (const std::string& id : ids) {
    const Json* el = draft.element(id);
    auto line = el ? lineOf(*el) : std::nullopt;
    if (!line) continue;
    auto p = crossingWithLine(*line, from, to);
    if (!p) continue;
    const auto ends = endsTo(*line, *p);
    // A wall whose other end lies on the crossing would shrink to nothing: it is left.
    if (distance(ends.first, ends.second) < kWallEndTolerance) continue;
    changes.emplace_back(id, ends);
  }
  if (changes.empty())
    refuse(tr("Adjust: the walls are parallel to the target."));
  std::vector<std::string> done;
  for (const auto& [id, ends] : changes) {
    setEnds(draft, id, ends.first, ends.second);
    done.push_back(id);
  }
  clampOpenings(draft, done);
  return fill(tr(done.size() == 1 ? "Adjusted {n} wall" : "Adjusted {n} walls"), {{"n", std::to_string(done.size())}});
}

std::string offsetWalls(Draft& draft, const std::vector<std::string>& ids, double distance,
                        bool copy, const NewId& newId) {
  const std::string notWall = tr("Offset: click a wall.");
  if (ids.empty()) refuse(notWall);
  if (!std::isfinite(distance) || std::abs(distance) < 1e-9)
    refuse(tr("Offset: type a distance other than 0."));
  struct Moved {
    std::string id;
    Line before, after;
  };
  std::vector<Moved> moved;
  for (const std::string& id : ids) {
    const Line l = requireWall(draft, id, notWall);
    const Point shift = leftPerpendicular(l.d) * distance;
    moved.push_back({id, l, Line{l.a + shift, l.b + shift, l.d, l.len}});
  }
  // New ends: first the plain move, then corners of the selection joined again.
  std::vector<std::pair<Point, Point>> ends;
  for (const Moved& m : moved) ends.emplace_back(m.after.a, m.after.b);
  auto endOf = [](const Line& l, int e) { return e == 0 ? l.a : l.b; };
  for (std::size_t i = 0; i < moved.size(); ++i)
    for (std::size_t j = i + 1; j < moved.size(); ++j)
      for (int ei = 0; ei < 2; ++ei)
        for (int ej = 0; ej < 2; ++ej) {
          if (harv::distance(endOf(moved[i].before, ei), endOf(moved[j].before, ej)) >
              kWallJoinTolerance)
            continue;
          auto p = crossingWithLine(moved[i].after, moved[j].after.a, moved[j].after.b);
          if (!p) continue;
          (ei == 0 ? ends[i].first : ends[i].second) = *p;
          (ej == 0 ? ends[j].first : ends[j].second) = *p;
        }
  // Other walls of the story touching a moved wall follow it to its new line.
  std::vector<std::pair<std::string, std::pair<Point, Point>>> others;
  if (!copy) {
    for (std::size_t i = 0; i < moved.size(); ++i) {
      const std::string story = readWall(*draft.element(moved[i].id))->story;
      for (const JsonPtr& ptr : draft.project().elements()) {
        const std::shared_ptr<const Wall> other = wallOf(ptr);
        if (!other || other->story != story) continue;
        const std::string& oid = other->id;
        if (std::find(ids.begin(), ids.end(), oid) != ids.end()) continue;
        auto ol = lineOf(*other);
        if (!ol) continue;
        auto p = crossingWithLine(moved[i].after, ol->a, ol->b);
        if (!p) continue;
        for (int e = 0; e < 2; ++e) {
          const Point end = endOf(*ol, e);
          const bool atEnd = harv::distance(end, moved[i].before.a) <= kWallJoinTolerance ||
                             harv::distance(end, moved[i].before.b) <= kWallJoinTolerance;
          if (!atEnd &&
              distanceToSegment(end, moved[i].before.a, moved[i].before.b) > kWallJoinTolerance)
            continue;
          auto it = std::find_if(others.begin(), others.end(),
                                 [&](const auto& o) { return o.first == oid; });
          if (it == others.end()) it = others.insert(others.end(), {oid, {ol->a, ol->b}});
          (e == 0 ? it->second.first : it->second.second) = *p;
          // The moved wall's touching end meets it.
          if (harv::distance(end, moved[i].before.a) <= kWallJoinTolerance) ends[i].first = *p;
          if (harv::distance(end, moved[i].before.b) <= kWallJoinTolerance) ends[i].second = *p;
        }
      }
    }
  }
  auto tooShort = [](Point a, Point b) { return harv::distance(a, b) < kWallEndTolerance; };
  bool shrinks = std::any_of(ends.begin(), ends.end(),
                             [&](const auto& e) { return tooShort(e.first, e.second); });
  for (const auto& o : others) shrinks = shrinks || tooShort(o.second.first, o.second.second);
  if (shrinks) refuse(tr("Offset: a wall would shrink to nothing — offset by less."));
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (copy) {
      Json element = *draft.element(moved[i].id);
      Wall wall = *readWall(element);
      wall.id = newId("w");
      wall.a = ends[i].first;
      wall.b = ends[i].second;
      writeWall(element, wall);
      draft.putElement(std::move(element));
      continue;
    }
    setEnds(draft, moved[i].id, ends[i].first, ends[i].second);
  }
  std::vector<std::string> changed(ids);
  for (const auto& [oid, pts] : others) {
    setEnds(draft, oid, pts.first, pts.second);
    changed.push_back(oid);
  }
  if (!copy) clampOpenings(draft, changed);
  return fill(copy ? tr("Walls copied {d} mm aside: {n}.") : tr("Walls offset by {d} mm: {n}."),
              {{"n", std::to_string(ids.size())}, {"d", mm(distance)}});
}

}  // namespace harv
