#include "workspace/geometry/spatial_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace harv {

namespace {

// Cell numbers are clamped to this, so a far-off coordinate neither overflows the key nor
// makes a cast undefined; clamping keeps the order of cells, so results stay exact.
constexpr double kMaxCell = 1 << 30;
// An item covering more cells than this is kept on a list that every query checks.
constexpr double kMaxCellsPerItem = 1024;

bool finiteBox(const Box& b) { return isFinite(b.min) && isFinite(b.max); }

}  // namespace

SpatialIndex::SpatialIndex(double cellSize)
    : cellSize_(cellSize > 0 && std::isfinite(cellSize) ? cellSize : 1000) {}

double SpatialIndex::CellRange::count() const {
  return (static_cast<double>(x1 - x0) + 1) * (static_cast<double>(y1 - y0) + 1);
}

SpatialIndex::CellRange SpatialIndex::cellsOf(const Box& box) const {
  auto cell = [this](double v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v / cellSize_), -kMaxCell, kMaxCell));
  };
  return {cell(box.min.x), cell(box.min.y), cell(box.max.x), cell(box.max.y)};
}

std::uint64_t SpatialIndex::key(std::int64_t cx, std::int64_t cy) {
  constexpr std::int64_t bias = std::int64_t{1} << 31;
  return (static_cast<std::uint64_t>(cx + bias) << 32) | static_cast<std::uint64_t>(cy + bias);
}

bool SpatialIndex::insert(Id id, const Box& box) {
  if (box.empty() || !finiteBox(box)) return false;
  if (items_.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  const auto n = static_cast<std::uint32_t>(items_.size());
  items_.push_back({id, box});
  CellRange r = cellsOf(box);
  if (r.count() > kMaxCellsPerItem) {
    large_.push_back(n);
    return true;
  }
  for (std::int64_t cx = r.x0; cx <= r.x1; ++cx) {
    for (std::int64_t cy = r.y0; cy <= r.y1; ++cy) cells_[key(cx, cy)].push_back(n);
  }
  return true;
}

void SpatialIndex::clear() {
  items_.clear();
  cells_.clear();
  large_.clear();
}

template <class Keep>
std::vector<SpatialIndex::Id> SpatialIndex::collect(const Box& box, Keep keep) const {
  std::vector<Id> ids;
  if (box.empty()) return ids;  // also a box with a coordinate that is not a number
  CellRange q = cellsOf(box);
  if (q.count() > static_cast<double>(items_.size())) {
    // A window over more cells than there are items: checking every item is cheaper.
    for (const Item& it : items_) {
      if (keep(it.box)) ids.push_back(it.id);
    }
  } else {
    for (std::int64_t cx = q.x0; cx <= q.x1; ++cx) {
      for (std::int64_t cy = q.y0; cy <= q.y1; ++cy) {
        auto cell = cells_.find(key(cx, cy));
        if (cell == cells_.end()) continue;
        for (std::uint32_t n : cell->second) {
          const Item& it = items_[n];
          // An item filed in several cells is reported only from the first cell that it
          // shares with the window (the lower-left one), so it is seen once.
          CellRange r = cellsOf(it.box);
          if (std::max(r.x0, q.x0) != cx || std::max(r.y0, q.y0) != cy) continue;
          if (keep(it.box)) ids.push_back(it.id);
        }
      }
    }
    for (std::uint32_t n : large_) {
      if (keep(items_[n].box)) ids.push_back(items_[n].id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<SpatialIndex::Id> SpatialIndex::query(const Box& box) const {
  return collect(box, [&box](const Box& b) { return intersects(b, box); });
}

std::vector<SpatialIndex::Id> SpatialIndex::queryNear(Point p, double radius) const {
  if (!(radius >= 0)) return {};
  return collect(boxAround(p, radius),
                 [p, radius](const Box& b) { return distanceToBox(p, b) <= radius; });
}

}  // namespace harv
