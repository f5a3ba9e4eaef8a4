// Placing doors and windows as the tools do, on a storey of 15 × 15 rooms (480 walls): 200
// openings, each put through the stacking rule and the fit check before its record goes into
// the project. The first 160 take the middle of 160 walls; the other 40 share a wall with one
// of them and are stacked above it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/large_plan.hpp"
#include "workspace/model/openings.hpp"

namespace {

constexpr int kOpenings = 200;
constexpr int kFirstPass = 160;

harv::Json windowRecord(int n, const harv::Json& wall, double width, double height) {
  const harv::Json& a = wall["a"];
  const harv::Json& b = wall["b"];
  const double length = std::hypot(b["x"].get<double>() - a["x"].get<double>(),
                                   b["y"].get<double>() - a["y"].get<double>());
  return harv::Json{{"id", "o" + std::to_string(n)}, {"kind", "window"},   {"story", "s-1f"},
                    {"layer", "l-open"},             {"wall", wall["id"]}, {"t", length / 2},
                    {"width", width},                {"height", height},   {"sill", 900},
                    {"mark", "W" + std::to_string(n + 1)}};
}

// Places the openings; returns how many went in.
int placeAll(harv::Project& p) {
  int placed = 0;
  for (int n = 0; n < kOpenings; ++n) {
    const bool stacked = n >= kFirstPass;
    const std::string wallId = "w" + std::to_string((n % kFirstPass) * 3);
    const harv::Json& wall = *p.element(wallId);
    harv::Json record = windowRecord(n, wall, stacked ? 600 : 780, stacked ? 300 : 1170);
    const harv::StackPlacement place = harv::placeInStack(p, wall, *harv::readOpening(record));
    if (!place.fits) continue;
    record["sill"] = place.sill;
    if (harv::fitProblem(p, record)) continue;
    p = p.putElement(std::move(record));
    ++placed;
  }
  return placed;
}

void BM_Place200Openings(benchmark::State& state) {
  const harv::Project plan = harv::bench::roomsStory(15, 15);
  int placed = 0;
  for (auto _ : state) {
    harv::Project p = plan;
    placed = placeAll(p);
    benchmark::DoNotOptimize(p);
  }
  state.counters["placed"] = placed;
  state.counters["walls"] = static_cast<double>(plan.elementCount());
}
BENCHMARK(BM_Place200Openings)->Unit(benchmark::kMillisecond);

}  // namespace
