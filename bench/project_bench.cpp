// The cost of changing one element of a large project: it must not grow with the project.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"

namespace {

// Walls start 10 mm apart but are 910 long, so neighbours overlap on one line: w0 covers 0 to 910,
// w1 10 to 920.
harv::Json wall(int i) {
  return harv::Json{{"id", "w" + std::to_string(i)}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
                    {"a", {{"x", i * 10.0}, {"y", 0}}}, {"b", {{"x", i * 10.0 + 910}, {"y", 0}}},
                    {"buildUp", "bu-ext01"}};
}

harv::Project house(int n) {
  harv::Project p = harv::emptyProject();
  for (int i = 0; i < n; ++i) p = p.putElement(wall(i));
  return p;
}

void BM_ChangeOneElement(benchmark::State& state) {
  harv::Project p = house(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    // The remainder keeps the id within the house: with 1,000 walls, w999 is followed by w0. The
    // record is copied, so the edit leaves p alone.
    harv::Json w = *p.element("w" + std::to_string(i++ % state.range(0)));
    w["a"]["x"] = w["a"]["x"].get<double>() + 1;
    // p is not reassigned, so edits don't pile up and each iteration changes one wall of the same
    // starting project.
    harv::Project next = p.putElement(std::move(w));
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_ChangeOneElement)->Arg(1000)->Arg(10000);

void BM_ProjectToJson(benchmark::State& state) {
  harv::Project p = house(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(p.toJson());
}
BENCHMARK(BM_ProjectToJson)->Arg(1000)->Arg(10000)->Arg(40000);

}  // namespace
