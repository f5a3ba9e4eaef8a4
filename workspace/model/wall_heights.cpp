/*
 * Works out where a wall starts and stops in height from its story's FL, its bottom offset and its
 * top mode. wallTopProfile gives the top as points along the wall, leaving "roof" mode to
 * roofTopProfile, and wallTopRange reduces that profile to its lowest and highest z.
 */
#include "workspace/model/wall_heights.hpp"

#include <algorithm>
#include <string>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

namespace {

// A wall whose story is not found is measured from 0.
double storyFl(const Json* story) { return story ? storyElevation(*story) : 0; }

// Any record reads as a wall here (the heights of a wall element being edited).
Wall wallRecord(const Json& element) {
  std::optional<Wall> wall = readWall(element);
  return wall ? std::move(*wall) : Wall{};
}

// The roofs over a wall, as spans along it with their lowest underside. Roofs are not part
// of the model yet, so a roof-mode wall keeps its fallback height everywhere.
std::vector<RoofSpan> roofSpansOver(const Project&, const Json&) { return {}; }

// The underside at `along`, straight between its points and level past its first and last.
double undersideAt(const std::vector<TopPoint>& pts, double along) {
  // Needs at least one point, in ascending order of `along`; roofTopProfile skips spans without
  // points before calling.
  if (along <= pts.front().along) return pts.front().z;
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (along <= pts[i].along) {
      // Between (1000, 2500) and (3000, 3500), a position of 1500 gives 2500 + 1000 * 500 / 2000 =
      // 2750.
      const TopPoint& p = pts[i - 1];
      const TopPoint& q = pts[i];
      return q.along > p.along ? p.z + (q.z - p.z) * (along - p.along) / (q.along - p.along) : q.z;
    }
  return pts.back().z;
}

}  // namespace

double wallBottom(const Project& project, const Json& element) {
  const Wall wall = wallRecord(element);
  return storyFl(findStory(project, wall.story)) + wall.bottomOffset;
}

std::vector<TopPoint> wallTopProfile(const Project& project, const Json& element) {
  const Wall wall = wallRecord(element);
  const std::string& storyId = wall.story;
  const Json* story = findStory(project, storyId);
  const double fl = storyFl(story);
  const WallTop& top = wall.topOrNone();
  const std::string& mode = top.mode;
  const double offset = top.offsetOr0();
  const double height = top.height.value_or(story ? storyHeight(*story) : 0);
  const double length = wall.length();

  // The fallback counts the height from the wall's bottom, not the FL. With FL 3000, bottom offset
  // 200 and height 2700 it is 5900, where "height" mode gives 5700.
  if (mode == "roof")
    return roofTopProfile(length, fl + wall.bottomOffset + height, offset,
                          roofSpansOver(project, element));
  double z = fl + height;
  if (mode == "story") {
    // If the linked story is not found, the story above stands in; without that one too, FL +
    // height remains. The offset is added in all three cases.
    if (const Json* linked = findStory(project, top.story))
      z = storyElevation(*linked);
    else if (const Json* above = storyAbove(project, storyId))
      z = storyElevation(*above);
    z += offset;
  }
  return {{0, z}, {length, z}};
}

std::vector<TopPoint> roofTopProfile(double length, double fallback, double offset,
                                     const std::vector<RoofSpan>& spans) {
  std::vector<TopPoint> out;
  double at = 0;
  for (const RoofSpan& s : spans) {
    // Spans are expected in order along the wall. `at` is where the last one ended, so an overlap
    // goes to the earlier span: after 1000 to 3000, a span from 2000 to 4000 starts at 3000. `at`
    // never passes `length`, which keeps the clamp bounds valid.
    const double from = std::clamp(s.from, at, length), to = std::clamp(s.to, from, length);
    if (s.underside.empty() || to <= from) continue;
    if (from > at) {
      out.push_back({at, fallback});
      out.push_back({from, fallback});
    }
    // Sharing `from` with the fallback point before it makes a vertical step in the profile.
    out.push_back({from, undersideAt(s.underside, from) + offset});
    for (const TopPoint& p : s.underside)
      if (p.along > from && p.along < to) out.push_back({p.along, p.z + offset});
    out.push_back({to, undersideAt(s.underside, to) + offset});
    at = to;
  }
  // Fills the rest after the last roof. The empty test covers a wall of length 0, so the profile
  // always has points.
  if (at < length || out.empty()) {
    out.push_back({at, fallback});
    out.push_back({length, fallback});
  }
  return out;
}

std::pair<double, double> wallTopRange(const Project& project, const Json& wall) {
  const std::vector<TopPoint> profile = wallTopProfile(project, wall);
  // The iterators are dereferenced unchecked, which relies on the profile never being empty.
  auto [lo, hi] = std::minmax_element(profile.begin(), profile.end(),
                                      [](const TopPoint& p, const TopPoint& q) { return p.z < q.z; });
  return {lo->z, hi->z};
}

}  // namespace harv
