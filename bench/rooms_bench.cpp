// The rooms of a story: a storey of 15 × 15 rooms on the 910 grid (480 walls) with one room
// seeded in every cell, found from new records (cold: the wall joins, the free space and every
// outline), and again after one partition moved (the joins of the walls it does not touch come
// from their cache, and only the free space the moved wall reaches is cut again; the counters
// say how many pieces of free space were kept and cut).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/large_plan.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/model/rooms.hpp"

namespace {

using harv::bench::kModule;
using harv::bench::kSpan;

constexpr int kCells = 15;

// The generated storey with a room at the centre of every cell.
harv::Project seededStory() {
  harv::Project p = harv::bench::roomsStory(kCells, kCells);
  const double s = kSpan * kModule;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      p = p.putElement(harv::Json{{"id", "z" + std::to_string(i * kCells + j)},
                                  {"kind", "zone"},
                                  {"story", "s-1f"},
                                  {"name", "Room"},
                                  {"seed", harv::bench::pt((i + 0.5) * s, (j + 0.5) * s)}});
  return p;
}

// Every element copied into a new project, so that no cache knows its records.
harv::Project copied(const harv::Project& p) {
  harv::Project out = harv::emptyProject("EN");
  for (const harv::JsonPtr& e : p.elements()) out = out.putElement(harv::Json(*e));
  return out;
}

std::size_t closedRooms(const harv::StoryRooms& rooms) {
  std::size_t n = 0;
  for (const harv::RoomShape& r : rooms.rooms) n += r.outline.has_value();
  return n;
}

void BM_RoomsOfStoryCold(benchmark::State& state) {
  const harv::Project base = seededStory();
  for (auto _ : state) {
    state.PauseTiming();
    harv::Project p = copied(base);
    state.ResumeTiming();
    benchmark::DoNotOptimize(harv::storyRooms(p, "s-1f"));
  }
  state.counters["rooms"] = static_cast<double>(closedRooms(*harv::storyRooms(base, "s-1f")));
}
BENCHMARK(BM_RoomsOfStoryCold)->Unit(benchmark::kMillisecond);

void BM_RoomsAfterMovingOneWall(benchmark::State& state) {
  harv::Project p = seededStory();
  harv::storyRooms(p, "s-1f");
  // A partition in the middle, put back in turn 100 mm off its line and at home (a new record
  // each time, so no cache knows it).
  const harv::Json home = *p.element("w120");
  harv::Json shifted = home;
  for (const char* end : {"a", "b"}) shifted[end]["y"] = home[end]["y"].get<double>() + 100;
  std::size_t turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p = p.putElement(++turn % 2 ? shifted : home);
    state.ResumeTiming();
    benchmark::DoNotOptimize(harv::storyRooms(p, "s-1f"));
  }
  state.counters["rooms"] = static_cast<double>(closedRooms(*harv::storyRooms(p, "s-1f")));
  p = p.putElement(++turn % 2 ? shifted : home);
  harv::storyRooms(p, "s-1f");
  const harv::FreeSpaceCounts counts = harv::lastFreeSpaceCounts();
  state.counters["kept"] = static_cast<double>(counts.kept);
  state.counters["cut"] = static_cast<double>(counts.cut);
}
BENCHMARK(BM_RoomsAfterMovingOneWall)->Unit(benchmark::kMillisecond);

}  // namespace
