// Geometry behind every plan redraw and pointer move: merging wall outlines, and finding the
// elements near the pointer among many.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/spatial_index.hpp"

namespace {

// Wall outlines on a grid of 1820 mm rooms, 120 mm thick, each running half a thickness past
// its grid points so that neighbours overlap at every corner; the first `n` of them.
std::vector<harv::Polygon> wallOutlines(int n) {
  constexpr double kSpan = 1820, kHalf = 60;
  int rooms = 1;
  while (2 * rooms * (rooms + 1) < n) ++rooms;
  std::vector<harv::Polygon> walls;
  for (int i = 0; i <= rooms; ++i) {
    for (int j = 0; j < rooms; ++j) {
      double x0 = j * kSpan - kHalf, x1 = (j + 1) * kSpan + kHalf;
      double y = i * kSpan;
      walls.push_back({{x0, y - kHalf}, {x1, y - kHalf}, {x1, y + kHalf}, {x0, y + kHalf}});
      walls.push_back({{y - kHalf, x0}, {y + kHalf, x0}, {y + kHalf, x1}, {y - kHalf, x1}});
    }
  }
  walls.resize(static_cast<std::size_t>(n));
  return walls;
}

void BM_UnionOfWallOutlines(benchmark::State& state) {
  std::vector<harv::Polygon> walls = wallOutlines(static_cast<int>(state.range(0)));
  std::size_t holes = 0;
  for (auto _ : state) {
    harv::Shapes merged = harv::unite(walls);
    holes = merged.empty() ? 0 : merged.front().holes.size();
    benchmark::DoNotOptimize(merged);
  }
  state.counters["rooms"] = static_cast<double>(holes);
}
BENCHMARK(BM_UnionOfWallOutlines)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

struct Scene {
  std::vector<harv::Box> boxes;
  std::vector<harv::Point> probes;
};

// Wall- and door-sized items scattered over a 100 m square, and points to probe it with.
Scene scene(int items) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(0, 100000), size(50, 3000);
  Scene s;
  for (int i = 0; i < items; ++i) {
    harv::Point p{pos(rng), pos(rng)};
    bool alongX = i % 2 == 0;
    harv::Point extent = alongX ? harv::Point{size(rng), 120} : harv::Point{120, size(rng)};
    s.boxes.push_back(harv::boxOf(p, p + extent));
  }
  for (int i = 0; i < 1024; ++i) s.probes.push_back({pos(rng), pos(rng)});
  return s;
}

harv::SpatialIndex indexOf(const Scene& s) {
  harv::SpatialIndex index(1000);
  for (std::size_t i = 0; i < s.boxes.size(); ++i) {
    index.insert(static_cast<harv::SpatialIndex::Id>(i), s.boxes[i]);
  }
  return index;
}

void BM_SpatialIndexBuild(benchmark::State& state) {
  Scene s = scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(indexOf(s));
}
BENCHMARK(BM_SpatialIndexBuild)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A snap or hit test: everything within 50 mm of the pointer.
void BM_SpatialQueryNear(benchmark::State& state) {
  Scene s = scene(static_cast<int>(state.range(0)));
  harv::SpatialIndex index = indexOf(s);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    auto ids = index.queryNear(s.probes[i++ % s.probes.size()], 50);
    found += ids.size();
    benchmark::DoNotOptimize(ids);
  }
  state.counters["found/query"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpatialQueryNear)->Arg(10000);

// A redraw's culling: everything in a 10 m × 6 m window.
void BM_SpatialQueryWindow(benchmark::State& state) {
  Scene s = scene(static_cast<int>(state.range(0)));
  harv::SpatialIndex index = indexOf(s);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    harv::Point p = s.probes[i++ % s.probes.size()];
    auto ids = index.query(harv::boxOf(p, p + harv::Point{10000, 6000}));
    found += ids.size();
    benchmark::DoNotOptimize(ids);
  }
  state.counters["found/query"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpatialQueryWindow)->Arg(10000);

// The same snap test checking every item, for comparison.
void BM_BruteForceNear(benchmark::State& state) {
  Scene s = scene(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    harv::Point p = s.probes[i++ % s.probes.size()];
    std::vector<harv::SpatialIndex::Id> ids;
    for (std::size_t k = 0; k < s.boxes.size(); ++k) {
      if (harv::distanceToBox(p, s.boxes[k]) <= 50) ids.push_back(static_cast<std::int64_t>(k));
    }
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_BruteForceNear)->Arg(10000);

}  // namespace
