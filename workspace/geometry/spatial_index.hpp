#pragma once
// A uniform grid over plan space for hit tests and snapping: items are ids with bounding
// boxes, queries return the ids whose boxes meet a box or come near a point.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "workspace/geometry/box.hpp"

namespace harv {

class SpatialIndex {
 public:
  using Id = std::int64_t;

  // Cells are squares of this side in mm; about the size of a typical item (a wall, a
  // door) keeps both the cells per item and the items per cell small. A size that is not a
  // positive number falls back to 1000.
  explicit SpatialIndex(double cellSize = 1000);

  // Adds an item; the same id may be added with several boxes. Returns false, and adds
  // nothing, for an empty box or one with a coordinate that is not finite.
  bool insert(Id id, const Box& box);
  void clear();
  std::size_t size() const { return items_.size(); }
  double cellSize() const { return cellSize_; }

  // Ids of the items whose boxes meet `box` (touching counts), ascending, each once.
  std::vector<Id> query(const Box& box) const;
  // Ids of the items whose boxes come within `radius` mm of p, ascending, each once.
  std::vector<Id> queryNear(Point p, double radius) const;

 private:
  struct Item {
    Id id;
    Box box;
  };
  struct CellRange {
    std::int64_t x0, y0, x1, y1;
    double count() const;
  };
  CellRange cellsOf(const Box& box) const;
  static std::uint64_t key(std::int64_t cx, std::int64_t cy);
  // Ids of the items in the cells of `box` whose boxes pass `keep`, ascending and unique.
  template <class Keep>
  std::vector<Id> collect(const Box& box, Keep keep) const;

  double cellSize_;
  std::vector<Item> items_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> large_;  // items spanning too many cells to file in each
};

}  // namespace harv
