// Joining the walls of a story: a storey of 15 × 15 rooms on the 910 grid (480 walls, the
// exterior loop EXT-01 drawn clockwise, the partitions INT-01), joined from new records
// (cold), and again after one partition moved (the walls it does not touch come from the
// cache).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "workspace/doc/catalogue.hpp"
#include "workspace/model/wall_joins.hpp"

namespace {

constexpr double kModule = 910;
constexpr int kSpan = 3;  // rooms 3 modules square

harv::Json pt(double x, double y) { return harv::Json{{"x", x}, {"y", y}}; }

harv::Json wallRecord(const std::string& id, double x0, double y0, double x1, double y1, bool exterior) {
  return harv::Json{{"id", id},
                    {"kind", "wall"},
                    {"story", "s-1f"},
                    {"a", pt(x0, y0)},
                    {"b", pt(x1, y1)},
                    {"buildUp", exterior ? "bu-ext01" : "bu-int01"},
                    {"ref", "core"}};
}

// Walls around every room of an nx × ny block; exterior walls run clockwise round the block.
harv::Project roomsStory(int nx, int ny) {
  harv::Project p = harv::emptyProject("EN");
  const double s = kSpan * kModule, X = nx * s, Y = ny * s;
  int count = 0;
  auto add = [&](double x0, double y0, double x1, double y1, bool exterior) {
    p = p.putElement(wallRecord("w" + std::to_string(count++), x0, y0, x1, y1, exterior));
  };
  for (int j = 0; j <= ny; ++j)  // walls along x
    for (int i = 0; i < nx; ++i) {
      if (j == 0) add((i + 1) * s, 0, i * s, 0, true);          // bottom runs west
      else if (j == ny) add(i * s, Y, (i + 1) * s, Y, true);    // top runs east
      else add(i * s, j * s, (i + 1) * s, j * s, false);
    }
  for (int i = 0; i <= nx; ++i)  // walls along y
    for (int j = 0; j < ny; ++j) {
      if (i == 0) add(0, j * s, 0, (j + 1) * s, true);          // left runs north
      else if (i == nx) add(X, (j + 1) * s, X, j * s, true);    // right runs south
      else add(i * s, j * s, i * s, (j + 1) * s, false);
    }
  return p;
}

// The same story from new records, so that nothing of it is cached.
harv::Project fresh(const harv::Project& p) {
  harv::Project out = harv::emptyProject("EN");
  for (const harv::JsonPtr& e : p.elements()) out = out.putElement(harv::Json(*e));
  return out;
}

void BM_JoinStoryCold(benchmark::State& state) {
  const harv::Project base = roomsStory(15, 15);
  for (auto _ : state) {
    state.PauseTiming();
    harv::Project p = fresh(base);
    state.ResumeTiming();
    benchmark::DoNotOptimize(harv::storyWalls(p, "s-1f"));
  }
  state.counters["walls"] = static_cast<double>(harv::storyWalls(base, "s-1f")->walls.size());
}
BENCHMARK(BM_JoinStoryCold)->Unit(benchmark::kMillisecond);

void BM_JoinStoryAfterMovingOneWall(benchmark::State& state) {
  harv::Project p = roomsStory(15, 15);
  harv::storyWalls(p, "s-1f");
  // A partition in the middle, moved to and fro by 100 mm across its line.
  harv::Json moved = *p.element("w120");
  const double y = moved["a"]["y"].get<double>();
  int flip = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double dy = (++flip % 2) ? 100 : 0;
    moved["b"]["y"] = y + dy;
    p = p.putElement(moved);
    state.ResumeTiming();
    benchmark::DoNotOptimize(harv::storyWalls(p, "s-1f"));
  }
  state.counters["rejoined"] = static_cast<double>(harv::lastWallJoinCounts().joined);
}
BENCHMARK(BM_JoinStoryAfterMovingOneWall)->Unit(benchmark::kMillisecond);

}  // namespace
