/*
 * Builds dimension chains along the outside of a story's exterior walls and moves them when what
 * they measure changes. exteriorSides groups the walls by facing, pointsOfSide and chainsOfSide
 * turn a side into sorted positions, and dimensionRecord stores them with a `refs` entry per
 * point. followAutoDimensions later works from those records alone, resolving the refs and keeping
 * the line's distance from the face. The two halves therefore depend on the same fields: `auto`
 * names chain and side, `autoFace` holds the face the line was last placed against, and `refs`
 * runs parallel to `pts`.
 */
#include "workspace/model/auto_dimensions.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Normals closer than this (degrees) face the same side.
constexpr double kSideAngleTolerance = 0.1;
// Chain positions are compared at 0.1 mm, as the drawing rounds them.
constexpr double kPositionStep = 0.1;
// A grid axis within this of a side's extent still counts as crossing it.
constexpr double kAxisReach = 1;
// Written coordinates that move less than this are left alone.
constexpr double kMoveTolerance = 1e-6;

// Indexed by chainsOfSide and written into `auto`. A name must not contain a dash, because
// sideOfAuto splits at the first one.
const char* const kChainNames[] = {"openings", "walls", "overall"};

double normalAngle(Point n) { return std::atan2(n.y, n.x) * 180 / kPi; }

double angleGap(double a, double b) {
  // Takes the shorter way round, so 180 and -179.95 are 0.05 apart and not 359.95.
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// +x for sides that face north or south, +y for east and west; angled sides likewise by the
// sign of the left perpendicular of the normal.
Point measuringDirection(Point normal) {
  // A north normal (0,1) gives (-1,0), which is flipped to (1,0); a south normal gives (1,0)
  // directly. Opposite sides thus measure in the same direction.
  Point d = leftPerpendicular(normal);
  if (d.x < -1e-9 || (std::abs(d.x) <= 1e-9 && d.y < 0)) d = -d;
  return d;
}

// The wall's outermost face corner along `normal`.
double outerFace(const WallGeometry& g, Point normal) {
  // The face is a signed distance along the outward normal: with normal (0,-1) a face at y = -100
  // has the value 100. Larger is therefore further out on every side.
  double best = -HUGE_VAL;
  for (const Point& p : g.faceQuad()) best = std::max(best, dot(p, normal));
  return best;
}

std::optional<WallGeometry> geometryOf(const Project& project, std::string_view wallId,
                                       const BuildUpThicknesses& thicknesses) {
  const Json* wall = project.element(wallId);
  if (!wall || textField(*wall, "kind") != "wall") return std::nullopt;
  return wallGeometry(*wall, thicknesses);
}

// A jamb's distance along its wall from the wall's a: "start" is the side of the hole towards
// a, "end" the side towards b. The hole, not the nominal width: a framed sliding door cuts the
// wall only where its leaf passes, and the chain measures what the plan shows cut.
double jambAlong(const Opening& o, std::string_view end) {
  const Span hole = wallHole(o);
  // Any `end` other than "end" is taken as the start jamb.
  return o.t + (end == "end" ? hole.hi : hole.lo);
}

// The plan point of a jamb.
std::optional<Point> jambPoint(const Project& project, const Json& opening, std::string_view end,
                               const BuildUpThicknesses& thicknesses) {
  const auto o = readOpening(opening);
  if (!o) return std::nullopt;
  const auto g = geometryOf(project, o->wall, thicknesses);
  if (!g) return std::nullopt;
  // The point lies on the wall's reference line, not on its face. That is enough for followChain,
  // which uses just its position along the chain.
  return g->a + g->d * jambAlong(*o, end);
}

// A point on the axis line (axes run along the v of their frame for "x", along u for "y").
std::optional<std::pair<Point, Point>> axisLine(const Project& project, const Json& axis) {
  // NAN stands in for a missing position, so one finite test covers both missing and unusable
  // values.
  const auto pos = numberField(axis, "pos", NAN);
  if (!std::isfinite(pos)) return std::nullopt;
  GridFrame frame;
  try {
    // A frame that cannot be made is treated as an axis without a line, so one bad grid set does
    // not stop the other dimensions.
    frame = gridFrame(project, textField(axis, "set"));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (textField(axis, "dir") == "x") return std::make_pair(frame.toPlan({pos, 0}), frame.v());
  // The pair is a point on the axis and the axis direction. Any `dir` other than "x" is read as
  // "y".
  return std::make_pair(frame.toPlan({0, pos}), frame.u());
}

// Where a ref points in the plan now; nothing when its target is gone.
std::optional<Point> refTarget(const Project& project, const Json& ref,
                               const BuildUpThicknesses& thicknesses) {
  const std::string el = textField(ref, "el");
  if (el.empty()) return std::nullopt;
  const std::string end = textField(ref, "end");
  // Elements are looked up before axes. An element of a kind that cannot be measured ends the
  // search here and does not fall through to an axis with the same id.
  if (const Json* target = project.element(el)) {
    const std::string kind = textField(*target, "kind");
    if (kind == "wall") {
      if (end != "a" && end != "b") return std::nullopt;
      return readPoint(target->value(end, Json()));
    }
    if (isOpeningKind(kind)) return jambPoint(project, *target, end, thicknesses);
    return std::nullopt;
  }
  if (const Json* axis = findAxis(project, el)) {
    // Any point of the line will do, because pointsOfSide accepts an axis just when it is square
    // to the measuring direction, where all its points share one position.
    if (auto line = axisLine(project, *axis)) return line->first;
  }
  return std::nullopt;
}

// ---- making the chains ----

struct ChainPoint {
  double s = 0;  // position along the side's measuring direction
  Json ref;
};

// Positions are equal when they round to the same 0.1 mm step: 1000.06 and 1000.14 both give
// 10001, while 1000.04 gives 10000. Whole keys make a consistent sort order, which comparing with
// a tolerance would not.
long long positionKey(double s) { return std::llround(s / kPositionStep); }

// The points sorted by position, one per position (the first given wins).
std::vector<ChainPoint> distinctPoints(std::vector<ChainPoint> points) {
  // The stable sort is what lets the first given win. Callers list wall ends, then jambs, then
  // axes, so a wall end keeps its ref where an axis falls on it.
  std::stable_sort(points.begin(), points.end(),
                   [](const ChainPoint& a, const ChainPoint& b) { return positionKey(a.s) < positionKey(b.s); });
  std::vector<ChainPoint> out;
  for (ChainPoint& p : points)
    if (out.empty() || positionKey(out.back().s) != positionKey(p.s)) out.push_back(std::move(p));
  return out;
}

// Chains are compared by position alone, so two that measure the same places through different
// refs count as equal.
std::vector<long long> keysOf(const std::vector<ChainPoint>& points) {
  std::vector<long long> keys;
  for (const ChainPoint& p : points) keys.push_back(positionKey(p.s));
  return keys;
}

// The candidate points of one side, kept apart by origin because the chains combine them
// differently.
struct SidePoints {
  std::vector<ChainPoint> ends, jambs, axes;
};

SidePoints pointsOfSide(const Project& project, const ExteriorSide& side,
                        const std::map<std::string, std::vector<Opening>, std::less<>>& openings,
                        const AutoDimensionOptions& options) {
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  SidePoints out;
  for (const std::string& id : side.walls) {
    const auto g = geometryOf(project, id, thicknesses);
    if (!g) continue;
    // Both ends of each wall are added, so walls that meet give the same position twice;
    // distinctPoints merges them later.
    out.ends.push_back({dot(g->a, side.along), Json{{"el", id}, {"end", "a"}}});
    out.ends.push_back({dot(g->b, side.along), Json{{"el", id}, {"end", "b"}}});
    auto it = openings.find(id);
    if (it == openings.end()) continue;
    for (const Opening& o : it->second) {
      for (const char* end : {"start", "end"})
        out.jambs.push_back({dot(g->a + g->d * jambAlong(o, end), side.along), Json{{"el", o.id}, {"end", end}}});
    }
  }
  // The axes are filtered by the extent of the wall ends, so without ends there is no range to
  // test against.
  if (!options.grid || out.ends.empty()) return out;
  const auto [lo, hi] = std::minmax_element(out.ends.begin(), out.ends.end(),
                                            [](const ChainPoint& a, const ChainPoint& b) { return a.s < b.s; });
  const double sMin = lo->s - kAxisReach, sMax = hi->s + kAxisReach;
  for (const std::string& axisId : axesShownOn(project, options.story)) {
    const Json* axis = findAxis(project, axisId);
    const auto line = axis ? axisLine(project, *axis) : std::nullopt;
    // Only axes that cross the side square to its measuring direction.
    if (!line || std::abs(dot(line->second, side.along)) > 1e-6) continue;
    const double s = dot(line->first, side.along);
    // With ends at 0 and 6000, an axis at 6000.8 is kept and one at 6001.5 is not.
    if (s >= sMin && s <= sMax) out.axes.push_back({s, Json{{"el", axisId}}});
  }
  return out;
}

// The chains of a side in order, each with its name; a chain with fewer than two positions
// or the positions of an earlier chain is left out, and so is an openings chain without a
// jamb (it would be the walls chain under another name).
std::vector<std::pair<std::string, std::vector<ChainPoint>>> chainsOfSide(const SidePoints& side,
                                                                          const AutoDimensionOptions& options) {
  std::vector<std::pair<std::string, std::vector<ChainPoint>>> out;
  auto add = [&](const char* name, std::vector<ChainPoint> points) {
    points = distinctPoints(std::move(points));
    if (points.size() < 2) return;
    // Compared with every chain kept so far, so the order of the add calls decides which name
    // survives. A side with one wall and no axes or jambs gives a walls chain, and the equal
    // overall chain is dropped.
    for (const auto& earlier : out)
      if (keysOf(earlier.second) == keysOf(points)) return;
    out.emplace_back(name, std::move(points));
  };
  auto withAxes = [&](std::vector<ChainPoint> points) {
    // Appended last so that wall ends and jambs win over an axis at the same position.
    points.insert(points.end(), side.axes.begin(), side.axes.end());
    return points;
  };
  if (options.openings && !side.jambs.empty()) {
    std::vector<ChainPoint> points = side.ends;
    points.insert(points.end(), side.jambs.begin(), side.jambs.end());
    add(kChainNames[0], withAxes(std::move(points)));
  }
  if (options.walls) add(kChainNames[1], withAxes(side.ends));
  if (options.overall && !side.ends.empty()) {
    const auto [lo, hi] = std::minmax_element(side.ends.begin(), side.ends.end(),
                                              [](const ChainPoint& a, const ChainPoint& b) { return a.s < b.s; });
    // Axes are left out here: the overall chain runs between the outermost wall ends, even if an
    // axis lies up to 1 mm beyond them.
    add(kChainNames[2], {*lo, *hi});
  }
  return out;
}

Json dimensionRecord(const std::string& id, const std::string& story, const ExteriorSide& side,
                     const std::string& chain, const std::vector<ChainPoint>& points, double offset) {
  Json pts = Json::array(), refs = Json::array();
  for (const ChainPoint& p : points) {
    // Points are placed on the side's face whatever their source, so a jamb or axis ref supplies
    // the position along the side and nothing else.
    pts.push_back(pointRecord(side.along * p.s + side.normal * side.face));
    refs.push_back(p.ref);
  }
  // With normal (0,-1), face 100 and offset 800 the line lies at y = -900. The points are already
  // sorted, so the first and last give its ends.
  const Point beyond = side.normal * (side.face + offset);
  return Json{{"id", id},
              {"kind", "dimension"},
              {"story", story},
              {"layer", kAutoDimensionLayer},
              {"pts", std::move(pts)},
              {"line", Json::array({pointRecord(side.along * points.front().s + beyond),
                                    pointRecord(side.along * points.back().s + beyond)})},
              {"refs", std::move(refs)},
              {"auto", chain + "-" + side.code},
              {"autoFace", mmRounded(side.face)}};
}

// "<chain>-<side>" → the side; empty for anything else.
std::string sideOfAuto(const Json& dimension) {
  const std::string* text = textOf(dimension, "auto");
  if (!text) return {};
  // "walls-A2" gives "A2". An empty result also marks a dimension that is not automatic, which
  // keeps such dimensions from being removed or moved.
  const auto dash = text->find('-');
  return dash == std::string::npos ? std::string() : text->substr(dash + 1);
}

std::string storyNameOf(const Project& project, std::string_view story) {
  const Json* record = findStory(project, story);
  return record ? storyName(*record) : std::string(story);
}

// ---- following the walls ----

// The outward normal and measuring direction of a placed chain, from its line and first
// point (the line lies beyond the points).
std::optional<std::pair<Point, Point>> chainFrame(const Json& dimension) {
  // The frame is recovered from the drawn geometry and not from the side code, so following a
  // chain does not require finding the exterior sides again.
  const auto line = pointList(dimension.value("line", Json::array()));
  const auto pts = pointList(dimension.value("pts", Json::array()));
  if (line.size() != 2 || pts.empty()) return std::nullopt;
  const Point along = unit(line[1] - line[0]);
  if (length(along) == 0) return std::nullopt;
  Point normal = leftPerpendicular(along);
  // Of the two perpendiculars, the one pointing from the measured points to the line is outward.
  if (dot(line[0] - pts[0], normal) < 0) normal = -normal;
  return std::make_pair(normal, along);
}

bool nearlySame(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (distance(a[i], b[i]) > kMoveTolerance) return false;
  return true;
}

Json pointsRecord(const std::vector<Point>& points) {
  Json out = Json::array();
  for (const Point& p : points) out.push_back(pointRecord(p));
  return out;
}

// Moves one chain to the side's face `face` and its points to their targets.
void followChain(Draft& draft, const std::string& id, Point normal, Point along, double face,
                 const BuildUpThicknesses& thicknesses) {
  const Json& dim = *draft.element(id);
  // Without a stored face the new one is used, which makes the offset the line's present distance
  // from it.
  const double oldFace = numberField(dim, "autoFace", face);
  const auto line = pointList(dim.at("line"));
  const auto pts = pointList(dim.at("pts"));
  const Json refs = dim.value("refs", Json::array());
  // The line keeps its distance from the wall: at 900 with old face 100 the offset is 800, so a
  // face moved to 150 puts the line at 950. A line that was dragged keeps its new distance in the
  // same way.
  const double offset = dot(line[0], normal) - oldFace;

  std::vector<Point> newPts;
  double sMin = HUGE_VAL, sMax = -HUGE_VAL;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    double s = dot(pts[i], along);
    // Refs pair with points by index. A point with no ref, or whose target is gone, keeps its
    // present position along the chain.
    if (i < refs.size() && refs[i].is_object())
      if (auto target = refTarget(draft.project(), refs[i], thicknesses)) s = dot(*target, along);
    newPts.push_back(along * s + normal * face);
    sMin = std::min(sMin, s);
    sMax = std::max(sMax, s);
  }
  // Uses the extremes and not the first and last point, because targets may have moved past one
  // another.
  const std::vector<Point> newLine = {along * sMin + normal * (face + offset),
                                      along * sMax + normal * (face + offset)};
  // Leaves the record unedited when nothing moved by more than the tolerance, so the update does
  // not mark chains as changed for rounding noise.
  if (nearlySame(newPts, pts) && nearlySame(newLine, line) && std::abs(face - oldFace) <= kMoveTolerance)
    return;
  draft.editElement(id, [&](Json& d) {
    d["pts"] = pointsRecord(newPts);
    d["line"] = pointsRecord(newLine);
    d["autoFace"] = mmRounded(face);
  });
}

}  // namespace

std::vector<ExteriorSide> exteriorSides(const Project& project, std::string_view story) {
  struct Facing {
    std::string id;
    Point normal;
    double face;
  };
  std::vector<Facing> facing;
  for (const PerimeterWall& w : perimeterWalls(project, story)) {
    // Wall normals point to the wall's left, so they are reversed when the outside is on the
    // right.
    const Point normal = w.outsideLeft ? w.geometry.n : -w.geometry.n;
    facing.push_back({w.id, normal, outerFace(w.geometry, normal)});
  }
  // This order is also the order in which the sides are returned.
  static const std::pair<const char*, double> kCardinal[] = {{"N", 90}, {"E", 0}, {"S", -90}, {"W", 180}};
  std::vector<ExteriorSide> cardinal(4), angled;
  for (std::size_t i = 0; i < 4; ++i) {
    const double a = kCardinal[i].second * kPi / 180;
    cardinal[i].code = kCardinal[i].first;
    // Rounding gives exact unit vectors; cos 90° alone would leave about 6e-17 in the x of north.
    cardinal[i].normal = {std::round(std::cos(a)), std::round(std::sin(a))};
    cardinal[i].along = measuringDirection(cardinal[i].normal);
    // Starts below any real face, so the first wall sets the value and later ones can only push it
    // outwards.
    cardinal[i].face = -HUGE_VAL;
  }
  for (const Facing& f : facing) {
    const double angle = normalAngle(f.normal);
    ExteriorSide* side = nullptr;
    // Cardinal sides are tried first, so a wall 0.05° off north joins N and is dimensioned along
    // the exact axis.
    for (std::size_t i = 0; i < 4 && !side; ++i)
      if (angleGap(angle, kCardinal[i].second) <= kSideAngleTolerance) side = &cardinal[i];
    for (ExteriorSide& s : angled)
      if (!side && angleGap(angle, normalAngle(s.normal)) <= kSideAngleTolerance) side = &s;
    if (!side) {
      // The first wall with a new facing fixes the normal of the whole side; later walls are
      // matched against it.
      angled.push_back({"", f.normal, measuringDirection(f.normal), -HUGE_VAL, {}});
      // The pointer is used within this pass of the loop alone, since a later push_back may move
      // the elements of `angled`.
      side = &angled.back();
    }
    side->walls.push_back(f.id);
    side->face = std::max(side->face, f.face);
  }
  // Angled sides counter-clockwise from east.
  auto fromEast = [](const ExteriorSide& s) {
    const double a = normalAngle(s.normal);
    return a < 0 ? a + 360 : a;
  };
  std::stable_sort(angled.begin(), angled.end(),
                   [&](const ExteriorSide& a, const ExteriorSide& b) { return fromEast(a) < fromEast(b); });
  std::vector<ExteriorSide> out;
  for (ExteriorSide& s : cardinal)
    if (!s.walls.empty()) out.push_back(std::move(s));
  for (std::size_t i = 0; i < angled.size(); ++i) {
    // Numbered after the sort, so normals at 210° and 30° give A1 to the one at 30° whichever wall
    // came first.
    angled[i].code = "A" + std::to_string(i + 1);
    out.push_back(std::move(angled[i]));
  }
  return out;
}

AutoDimensionResult makeAutoDimensions(Draft& draft, const AutoDimensionOptions& options,
                                       const NewId& newId) {
  const Project& project = draft.project();
  const std::string name = storyNameOf(project, options.story);
  std::vector<ExteriorSide> sides = exteriorSides(project, options.story);
  if (sides.empty()) throw std::invalid_argument(fill("No exterior walls on {story}.", {{"story", name}}));

  std::set<std::string> wanted(options.sides.begin(), options.sides.end());
  // All requested codes are checked before the draft is touched, so an unknown side throws with
  // the old chains still in place.
  for (const std::string& code : wanted)
    if (std::none_of(sides.begin(), sides.end(), [&](const ExteriorSide& s) { return s.code == code; })) {
      std::string codes;
      for (const ExteriorSide& s : sides) codes += (codes.empty() ? "" : ", ") + s.code;
      throw std::invalid_argument(
          fill("No side {side} on {story}: its sides are {sides}.", {{"side", code}, {"story", name}, {"sides", codes}}));
    }
  if (!wanted.empty())
    std::erase_if(sides, [&](const ExteriorSide& s) { return !wanted.count(s.code); });

  AutoDimensionResult result;
  // Earlier automatic chains of these sides (of every side when none is named) go.
  std::vector<std::string> old;
  // The ids are collected first and removed after the loop, so the elements do not change while
  // they are being visited.
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "dimension" || textField(el, "story") != options.story) return;
    const std::string side = sideOfAuto(el);
    // With no side named, chains go even when their side no longer exists on the story.
    if (!side.empty() && (wanted.empty() || wanted.count(side))) old.push_back(textField(el, "id"));
  });
  for (const std::string& id : old) draft.removeElement(id);
  result.removed = std::move(old);

  const auto openings = openingsByWall(draft.project());
  for (const ExteriorSide& side : sides) {
    const SidePoints points = pointsOfSide(draft.project(), side, openings, options);
    const auto chains = chainsOfSide(points, options);
    if (chains.empty()) continue;
    result.sides.push_back(side.code);
    // Offsets are given to the chains that were kept, so when one is dropped the next takes its
    // place nearer the wall. Chains beyond the number of offsets are not made.
    for (std::size_t i = 0; i < chains.size() && i < options.offsets.size(); ++i) {
      const std::string id = newId("dm");
      draft.putElement(dimensionRecord(id, options.story, side, chains[i].first, chains[i].second,
                                       options.offsets[i] * options.scale));
      result.ids.push_back(id);
    }
  }
  return result;
}

void followAutoDimensions(DerivedContext& ctx) {
  Draft& draft = ctx.draft;
  // The automatic chains by story and side, and what they measure.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> groups;
  // Ids of everything the chains refer to: walls, openings and grid axes.
  std::set<std::string> measured;
  for (const std::string& id : ctx.index().idsOfKind("dimension")) {
    const Json* dim = draft.element(id);
    if (!dim) continue;
    const std::string side = sideOfAuto(*dim);
    if (side.empty() || !dim->contains("autoFace")) continue;
    groups[{textField(*dim, "story"), side}].push_back(id);
    if (auto refs = dim->find("refs"); refs != dim->end() && refs->is_array())
      for (const Json& r : *refs)
        if (const std::string* el = textOf(r, "el")) measured.insert(*el);
  }
  if (groups.empty()) return;
  const auto& keys = draft.touchedKeys();
  // Grid and build-up edits can shift axes and wall faces without touching an element, so they
  // need a check of their own beside the touched ids.
  const bool gridOrBuildUps =
      std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "grid" || k == "buildUps"; });
  const auto& touched = draft.touchedElements();
  if (!gridOrBuildUps &&
      std::none_of(touched.begin(), touched.end(), [&](const std::string& id) { return measured.count(id) > 0; }))
    return;

  const BuildUpThicknesses thicknesses = buildUpThicknesses(draft.project());
  for (const auto& [key, ids] : groups) {
    // The first chain of a group supplies the normal for finding the face. All chains of the side
    // then share that face, which keeps their spacing from one another.
    const auto frame = chainFrame(*draft.element(ids.front()));
    if (!frame) continue;
    const Point normal = frame->first;
    // The side's face: the outermost face of every wall its chains measure.
    double face = -HUGE_VAL;
    for (const std::string& id : ids)
      for (const Json& r : draft.element(id)->value("refs", Json::array())) {
        const std::string el = textField(r, "el");
        // Openings and axes among the refs have no face of their own and are passed over.
        if (const Json* wall = draft.element(el); wall && textField(*wall, "kind") == "wall")
          if (auto g = wallGeometry(*wall, thicknesses)) face = std::max(face, outerFace(*g, normal));
      }
    for (const std::string& id : ids) {
      const auto own = chainFrame(*draft.element(id));
      if (!own) continue;
      // When no measured wall is left the face is still -HUGE_VAL, so the chain stays at the face
      // it was last placed against.
      const double target = std::isfinite(face) ? face : numberField(*draft.element(id), "autoFace", 0);
      followChain(draft, id, own->first, own->second, target, thicknesses);
    }
  }
}

void registerAutoDimensionUpdate() { derivedUpdates().fill("autoDimensions", followAutoDimensions); }

}  // namespace harv
