#include "workspace/model/wall_heights.hpp"

#include <algorithm>
#include <string>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"

namespace harv {

namespace {

double storyFl(const Json* story) { return story ? storyElevation(*story) : 0; }

const Json& topOf(const Json& wall) {
  static const Json kNone = Json::object();
  auto it = wall.find("top");
  return it != wall.end() && it->is_object() ? *it : kNone;
}

double wallLength(const Json& wall) {
  const auto a = wall.contains("a") ? readPoint(wall["a"]) : std::nullopt;
  const auto b = wall.contains("b") ? readPoint(wall["b"]) : std::nullopt;
  return a && b ? distance(*a, *b) : 0;
}

// The roofs over a wall, as spans along it with their lowest underside. Roofs are not part
// of the model yet, so a roof-mode wall keeps its fallback height everywhere.
std::vector<RoofSpan> roofSpansOver(const Project&, const Json&) { return {}; }

// The underside at `along`, straight between its points and level past its first and last.
double undersideAt(const std::vector<TopPoint>& pts, double along) {
  if (along <= pts.front().along) return pts.front().z;
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (along <= pts[i].along) {
      const TopPoint& p = pts[i - 1];
      const TopPoint& q = pts[i];
      return q.along > p.along ? p.z + (q.z - p.z) * (along - p.along) / (q.along - p.along) : q.z;
    }
  return pts.back().z;
}

}  // namespace

double wallBottom(const Project& project, const Json& wall) {
  return storyFl(findStory(project, textField(wall, "story"))) + numberField(wall, "bottomOffset", 0);
}

std::vector<TopPoint> wallTopProfile(const Project& project, const Json& wall) {
  const std::string storyId = textField(wall, "story");
  const Json* story = findStory(project, storyId);
  const double fl = storyFl(story);
  const Json& top = topOf(wall);
  const std::string mode = textField(top, "mode");
  const double offset = numberField(top, "offset", 0);
  const double height = numberField(top, "height", story ? storyHeight(*story) : 0);
  const double length = wallLength(wall);

  if (mode == "roof")
    return roofTopProfile(length, fl + numberField(wall, "bottomOffset", 0) + height, offset,
                          roofSpansOver(project, wall));
  double z = fl + height;
  if (mode == "story") {
    if (const Json* linked = findStory(project, textField(top, "story")))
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
    const double from = std::clamp(s.from, at, length), to = std::clamp(s.to, from, length);
    if (s.underside.empty() || to <= from) continue;
    if (from > at) {
      out.push_back({at, fallback});
      out.push_back({from, fallback});
    }
    out.push_back({from, undersideAt(s.underside, from) + offset});
    for (const TopPoint& p : s.underside)
      if (p.along > from && p.along < to) out.push_back({p.along, p.z + offset});
    out.push_back({to, undersideAt(s.underside, to) + offset});
    at = to;
  }
  if (at < length || out.empty()) {
    out.push_back({at, fallback});
    out.push_back({length, fallback});
  }
  return out;
}

std::pair<double, double> wallTopRange(const Project& project, const Json& wall) {
  const std::vector<TopPoint> profile = wallTopProfile(project, wall);
  auto [lo, hi] = std::minmax_element(profile.begin(), profile.end(),
                                      [](const TopPoint& p, const TopPoint& q) { return p.z < q.z; });
  return {lo->z, hi->z};
}

}  // namespace harv
