#pragma once
// The joins of the walls of a story: each wall's outline and its layers closed at corners
// (layered mitres: cores meet cores, finishes wrap), tees (a partition's layers stop at the
// right layer of the wall they meet), radial meetings of three or more walls, mid-wall
// crossings (the heavier wall runs through), collinear ends (cut square) and post stops; and,
// across the story, the union of all outlines and of each material. Never stored: worked out
// per Project value and kept, and an edit re-joins only the walls it touches.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/geometry/boolean.hpp"

namespace harv {

struct WallLayerShape {
  int index = 0;  // in the build-up, from the outside
  std::string material;
  std::string role;
  Shapes shapes;  // the layer's area in plan after the joins
};

struct WallShape {
  std::string id;
  Shapes outline;  // the wall's area in plan after the joins
  std::vector<WallLayerShape> layers;
};

class StoryWalls {
 public:
  std::vector<WallShape> walls;  // in element order
  const WallShape* wall(std::string_view id) const;
  // The union of every wall's outline, and the union per material id: worked out on first
  // use (the plan needs neither; rooms and quantities do), then kept.
  const Shapes& outlines() const;
  const std::map<std::string, Shapes>& materials() const;

 private:
  mutable std::once_flag outlinesDone_, materialsDone_;
  mutable Shapes outlines_;
  mutable std::map<std::string, Shapes> materials_;
};

// The joined walls of a story (walls shorter than 1 mm are left out).
std::shared_ptr<const StoryWalls> storyWalls(const Project& project, std::string_view story);

// How many walls the last computation of a story's joins worked out afresh and how many it
// took unchanged from the previous computation of that story (for tests and measurements).
struct WallJoinCounts {
  std::size_t joined = 0;
  std::size_t reused = 0;
};
WallJoinCounts lastWallJoinCounts();

}  // namespace harv
