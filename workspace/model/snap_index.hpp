#pragma once
// The object snap index of one story: the points and lines a click can land on (wall corners
// and faces, opening jambs, beam ends, polygon vertices and edges, column centres…), filed
// in 2,000 mm square cells so that a pointer move looks at a handful of cells only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/geometry/spatial_index.hpp"

namespace harv {

// What a snap point is; the order is the rank order (lower wins a tie of distances).
enum class SnapPointKind : std::uint8_t {
  Corner,        // wall face and outline corners, column corners
  Intersection,  // two wall reference lines crossing
  Jamb,          // the sides of a door or window
  End,           // wall, beam and line ends
  Object,        // the insertion point of a placed element
  Vertex,        // polygon vertices
  Midpoint,      // of walls, beams, edges; the centre of an opening
  Centre,        // of columns, arcs and circles
  KeyPoint,      // marker points (sections, elevations…)
};

// The rank that weighs a point's distance: corner 0, intersection and jamb 1, end 2, object
// and vertex 3, midpoint and centre 5, key point 6.
int snapRank(SnapPointKind kind);
// "corner", "intersection", "jamb", "end", "object", "vertex", "midpoint", "centre",
// "key point".
std::string_view snapKindName(SnapPointKind kind);

enum class SnapLineKind : std::uint8_t {
  WallReference,  // "on wall"
  WallFace,       // "on wall face"
  Edge,           // polygon edges and drafting lines, "on edge"
};

// An index into the index's element list; `kNoOwner` when there is none.
using SnapOwner = std::uint32_t;
inline constexpr SnapOwner kNoOwner = 0xFFFFFFFFu;

struct SnapIndexPoint {
  Point at;
  SnapPointKind kind = SnapPointKind::Object;
  SnapOwner owner = kNoOwner;
  SnapOwner owner2 = kNoOwner;  // the second wall of a crossing
};

struct SnapIndexLine {
  Point a;
  Point b;
  SnapLineKind kind = SnapLineKind::Edge;
  SnapOwner owner = kNoOwner;
};

class SnapIndex {
 public:
  static constexpr double kCellSize = 2000;
  // A point's score is its distance + rank × tolerance × kRankWeight; a wall reference
  // line's is its distance + tolerance × kReferenceLineExtra, so a face near it wins.
  static constexpr double kRankWeight = 0.04;
  static constexpr double kReferenceLineExtra = 0.25;
  // Two wall reference lines give an intersection point when both pass this close to it.
  static constexpr double kCrossingReach = 400;

  // Elements whose ids are left out of a query.
  class Exclusion {
   public:
    Exclusion() = default;
    bool has(SnapOwner o) const;
    bool excludes(const SnapIndexPoint& p) const { return has(p.owner) || has(p.owner2); }
    bool excludes(const SnapIndexLine& l) const { return has(l.owner); }

   private:
    friend class SnapIndex;
    std::vector<SnapOwner> owners_;
  };

  struct PointHit {
    const SnapIndexPoint* point = nullptr;
    double distance = 0;
    double score = 0;  // distance + rank × tolerance × 0.04
  };
  struct LineHit {
    const SnapIndexLine* line = nullptr;
    Point at;  // the nearest point of the line
    double distance = 0;
    double score = 0;  // distance, + 0.25 × tolerance for a wall reference line
  };

  SnapIndex() = default;
  // The snap points and lines of the elements standing on `story` (elements without a
  // story count on every story).
  SnapIndex(const Project& project, std::string_view story);

  Exclusion exclusion(std::span<const std::string> ids) const;

  // The point within `tolerance` of p with the lowest score; ties go to the lower rank, then
  // to the point made first.
  std::optional<PointHit> bestPoint(Point p, double tolerance, const Exclusion& ex = {}) const;
  // The line within `reach` of p with the lowest score (`tolerance` sets the extra of the
  // reference lines); ties go to the line made first.
  std::optional<LineHit> nearestLine(Point p, double reach, double tolerance,
                                     const Exclusion& ex = {}) const;
  // The points within `radius` of p, in the order they were made.
  std::vector<const SnapIndexPoint*> pointsNear(Point p, double radius) const;

  const std::vector<SnapIndexPoint>& points() const { return points_; }
  const std::vector<SnapIndexLine>& lines() const { return lines_; }
  const std::string& elementId(SnapOwner o) const { return elements_.at(o); }
  std::size_t elementCount() const { return elements_.size(); }

 private:
  std::vector<std::string> elements_;
  std::unordered_map<std::string, SnapOwner> owners_;
  std::vector<SnapIndexPoint> points_;
  std::vector<SnapIndexLine> lines_;
  SpatialIndex pointCells_{kCellSize};
  SpatialIndex lineCells_{kCellSize};
};

// Results worked out from one story of a project value, kept for the last few values asked
// (a pointer move asks many times between two edits, and a few views may ask at once).
template <class T>
class StoryMemo {
 public:
  template <class Make>
  std::shared_ptr<const T> get(const Project& project, std::string_view story, Make&& make) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->story == story && it->project.sameAs(project)) {
          std::rotate(kept_.begin(), it, it + 1);  // most recent first
          return kept_.front().value;
        }
      }
    }
    std::shared_ptr<const T> value = make();
    std::lock_guard lock(mutex_);
    kept_.insert(kept_.begin(), Entry{project, std::string(story), value});
    if (kept_.size() > kKept) kept_.pop_back();
    return value;
  }

 private:
  static constexpr std::size_t kKept = 4;
  struct Entry {
    Project project;
    std::string story;
    std::shared_ptr<const T> value;
  };
  std::mutex mutex_;
  std::vector<Entry> kept_;
};

// The index of `story` of this project value, built on first use and kept in a StoryMemo.
std::shared_ptr<const SnapIndex> snapIndexFor(const Project& project, std::string_view story);

}  // namespace harv
