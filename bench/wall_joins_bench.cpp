// Joining the walls of a story: a storey of 15 × 15 rooms on the 910 grid (480 walls, the
// exterior loop EXT-01 drawn clockwise, the partitions INT-01), joined from new records
// (cold), and again after one partition moved (the walls it does not touch come from the
// cache).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/large_plan.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/model/wall_joins.hpp"

namespace {

using harv::bench::roomsStory;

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
