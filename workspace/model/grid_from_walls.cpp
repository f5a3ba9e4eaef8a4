#include "workspace/model/grid_from_walls.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "workspace/doc/i18n.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

using namespace gridread;

namespace {

// Lines closer than this are one line; an axis this close already serves a line.
constexpr double kMergeMm = 30;
// Walls within this of a direction share it.
constexpr double kAngleTolerance = 1;

// A wall that places an axis: its id and reference line.
struct AxisWall {
  std::string id;
  Point a, b;
  double length;
};

struct Group {
  bool main = false;
  double angle = 0;  // folded into −45…45°
  std::vector<AxisWall> walls;
};

struct Line {
  double pos;
  const AxisWall* wall;
};

// The direction of a→b in degrees, folded into −45…45°: directions a quarter turn apart
// belong to one grid.
double foldedAngle(Point a, Point b) {
  double deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::numbers::pi;
  deg = std::fmod(deg, 90.0);
  if (deg < -45) deg += 90;
  if (deg >= 45) deg -= 90;
  return deg;
}

// The difference of two grid angles, a quarter turn counting as none.
double angleGap(double a, double b) { return std::abs(std::remainder(a - b, 90.0)); }

const std::string& setIdOf(const Json& axis) {
  static const std::string none;
  const std::string* s = text(axis, "set");
  return s ? *s : none;
}

const Json& axesIn(const Json& grid) {
  static const Json none = Json::array();
  return grid.is_object() && grid.contains("axes") && grid["axes"].is_array() ? grid["axes"] : none;
}

bool isAuto(const Json& record) { return record.contains("auto") && record["auto"] == true; }

std::vector<AxisWall> candidateWalls(const Project& project) {
  const double module = [&] {
    const auto m = number(project.get("grid"), "module");
    return m && *m > 0 ? *m : 910.0;
  }();
  std::vector<AxisWall> out;
  for (const JsonPtr& el : project.elements()) {
    const std::shared_ptr<const Wall> wall = wallOf(el);
    if (!wall || !wall->hasEnds()) continue;
    const double len = wall->length();
    const bool exterior = wall->layer == kExteriorWallLayer && len > 1;
    const bool bearing = wall->structure == "load-bearing" && len >= 2 * module - 1;
    if (exterior || bearing) out.push_back({wall->id, *wall->a, *wall->b, len});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const AxisWall& x, const AxisWall& y) { return x.length > y.length; });
  return out;
}

std::vector<Group> groupByDirection(const std::vector<AxisWall>& walls) {
  std::vector<Group> groups;
  for (const AxisWall& w : walls) {
    const double angle = foldedAngle(w.a, w.b);
    const bool main = std::abs(angle) <= kAngleTolerance;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
      return main ? g.main : !g.main && angleGap(g.angle, angle) <= kAngleTolerance;
    });
    if (it == groups.end()) it = groups.insert(groups.end(), Group{main, main ? 0 : angle, {}});
    it->walls.push_back(w);
  }
  return groups;
}

// The lines of one direction merged while within 30 mm of the first line of their run; a run
// keeps the line of its longest wall.
std::vector<Line> mergedLines(std::vector<Line> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& x, const Line& y) { return x.pos < y.pos; });
  std::vector<Line> out;
  for (std::size_t i = 0; i < lines.size();) {
    Line best = lines[i];
    std::size_t j = i + 1;
    for (; j < lines.size() && lines[j].pos - lines[i].pos <= kMergeMm; ++j)
      if (lines[j].wall->length > best.wall->length) best = lines[j];
    out.push_back(best);
    i = j;
  }
  return out;
}

// The set a group of angled walls draws on: an existing set at its angle (not the edit plane),
// else a new automatic set named by a free initial and the angle ("A 30°").
std::string setForGroup(Draft& draft, const Group& group, const NewId& newId,
                        std::vector<std::string>& made) {
  const Json& grid = draft.get("grid");
  std::set<std::string> initials;
  if (grid.is_object() && grid.contains("sets") && grid["sets"].is_array())
    for (const Json& s : grid["sets"]) {
      const std::string* id = text(s, "id");
      if (!id) continue;
      const std::string* name = text(s, "name");
      const auto angle = number(s, "angle");
      if (angle && (!name || *name != kEditPlaneName) &&
          angleGap(*angle, group.angle) <= kAngleTolerance)
        return *id;
      initials.insert(gridSetInitial(draft.project(), *id));
    }
  char initial = 'A';
  while (initial < 'Z' && initials.count(std::string(1, initial))) ++initial;

  const GridFrame rotated{Point{}, group.angle};
  Point lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (const AxisWall& w : group.walls)
    for (Point p : {w.a, w.b}) {
      const Point s = rotated.toSet(p);
      lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
    }
  const Point origin = rotated.toPlan(lo);
  Json set = Json::object();
  set["id"] = newId("gs");
  set["name"] = std::string(1, initial) + " " + shortNumber(group.angle, 1) + "°";
  set["origin"] = Json{{"x", roundAxisPos(origin.x)}, {"y", roundAxisPos(origin.y)}};
  set["angle"] = std::round(group.angle * 1e6) / 1e6;
  set["auto"] = true;
  const std::string id = set["id"].get<std::string>();
  draft.edit("grid", [&](Json& g) { arrayAt(g, "sets").push_back(set); });
  made.push_back(id);
  return id;
}

// Names the automatic axes of every set and direction by their order: set initial, "X" or
// "Y" and the ordinal, with a free suffix when a hand-made axis has that name.
void renameAutomaticAxes(Draft& draft) {
  const Project& project = draft.project();
  const Json& axes = axesIn(project.get("grid"));
  using Key = std::pair<std::string, std::string>;  // set, dir
  std::map<Key, std::vector<std::size_t>> autos;
  std::map<std::string, std::set<std::string>> handMade;  // set → names
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const Json& a = axes[i];
    const std::string* dir = text(a, "dir");
    if (!dir) continue;
    if (isAuto(a))
      autos[{setIdOf(a), *dir}].push_back(i);
    else if (const std::string* name = text(a, "name"))
      handMade[setIdOf(a)].insert(*name);
  }
  std::map<std::size_t, std::string> names;
  for (auto& [key, list] : autos) {
    std::stable_sort(list.begin(), list.end(), [&](std::size_t x, std::size_t y) {
      return number(axes[x], "pos").value_or(0) < number(axes[y], "pos").value_or(0);
    });
    const std::string base = gridSetInitial(project, key.first) + (key.second == "y" ? "Y" : "X");
    std::set<std::string>& taken = handMade[key.first];
    for (std::size_t n = 0; n < list.size(); ++n) {
      std::string name = base + std::to_string(n + 1);
      if (taken.count(name))
        name = suffixedName(name, [&](const std::string& s) { return taken.count(s) > 0; });
      taken.insert(name);
      names[list[n]] = name;
    }
  }
  if (names.empty()) return;
  draft.edit("grid", [&](Json& grid) {
    for (auto& [i, name] : names) grid["axes"][i]["name"] = name;
  });
}

}  // namespace

std::string gridFromWalls(Draft& draft, const GridFromWalls& options, const NewId& newId) {
  // 1. The automatic axes go first in mode "replace".
  std::size_t removed = 0;
  if (options.replace)
    draft.edit("grid", [&](Json& grid) {
      Json kept = Json::array();
      for (const Json& a : arrayAt(grid, "axes"))
        if (isAuto(a))
          ++removed;
        else
          kept.push_back(a);
      grid["axes"] = std::move(kept);
    });

  // 2.–4. Candidate walls grouped by direction, a frame per group.
  const std::vector<Group> groups = groupByDirection(candidateWalls(draft.project()));
  std::vector<std::string> madeSets;
  Json added = Json::array();
  struct Placed {
    std::string set;
    char dir;
    double pos;
  };
  std::vector<Placed> placed;
  for (const Group& group : groups) {
    const std::string setId =
        group.main ? std::string() : setForGroup(draft, group, newId, madeSets);
    const GridFrame frame = gridFrame(draft.project(), setId);
    for (const Json* a : axesOfSet(draft.project(), setId))
      if (const auto pos = number(*a, "pos")) {
        const std::string* dir = text(*a, "dir");
        placed.push_back({setId, dir && *dir == "y" ? 'y' : 'x', *pos});
      }

    // 5. A line per wall in the set's frame, merged within 30 mm.
    std::vector<Line> xs, ys;
    for (const AxisWall& w : group.walls) {
      const Point sa = frame.toSet(w.a), sb = frame.toSet(w.b);
      if (std::abs(sb.x - sa.x) >= std::abs(sb.y - sa.y))
        ys.push_back({(sa.y + sb.y) / 2, &w});
      else
        xs.push_back({(sa.x + sb.x) / 2, &w});
    }
    // 6. A line gets an axis unless an axis of its set and direction was there within 30 mm.
    // The merged lines themselves stay apart: each is a run of its own.
    for (auto [dir, lines] : {std::pair{'x', &xs}, std::pair{'y', &ys}})
      for (const Line& line : mergedLines(*lines)) {
        const bool served = std::any_of(placed.begin(), placed.end(), [&](const Placed& p) {
          return p.set == setId && p.dir == dir && std::abs(p.pos - line.pos) <= kMergeMm;
        });
        if (served) continue;
        Json axis = Json::object();
        axis["id"] = newId("g");
        axis["name"] = "";  // named below
        axis["dir"] = std::string(1, dir);
        axis["pos"] = roundAxisPos(line.pos);
        if (!setId.empty()) axis["set"] = setId;
        if (options.attach) axis["attach"] = Json{{"el", line.wall->id}, {"ref", "axis"}};
        axis["auto"] = true;
        added.push_back(std::move(axis));
      }
  }
  if (!added.empty())
    draft.edit("grid", [&](Json& grid) {
      Json& axes = arrayAt(grid, "axes");
      for (const Json& a : added) axes.push_back(a);
      grid["show"] = true;
    });

  // 7. Names by order.
  renameAutomaticAxes(draft);

  // 8. Automatic sets left without axes go.
  std::set<std::string> used;
  for (const Json& a : axesIn(draft.get("grid"))) used.insert(setIdOf(a));
  std::size_t newSets = 0;
  draft.edit("grid", [&](Json& grid) {
    if (!grid.contains("sets") || !grid["sets"].is_array()) return;
    Json kept = Json::array();
    for (const Json& s : grid["sets"]) {
      const std::string* id = text(s, "id");
      if (isAuto(s) && (!id || !used.count(*id))) continue;
      if (id && std::find(madeSets.begin(), madeSets.end(), *id) != madeSets.end()) ++newSets;
      kept.push_back(s);
    }
    if (kept.empty())
      grid.erase("sets");
    else
      grid["sets"] = std::move(kept);
  });

  if (added.empty() && removed == 0)
    return tr("Grid from walls: every wall line already has an axis.");
  const std::string sets =
      newSets ? fill(tr(", {n} rotated grid(s) for angled wings"), {{"n", std::to_string(newSets)}})
              : std::string();
  return fill(tr("Grid from walls: {added} axes added, {removed} automatic removed{sets}."),
              {{"added", std::to_string(added.size())},
               {"removed", std::to_string(removed)},
               {"sets", sets}});
}

}  // namespace harv
