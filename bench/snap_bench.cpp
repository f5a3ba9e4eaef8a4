// Point snapping behind every pointer move of a drawing tool: building the object snap index
// of a busy story (after each edit) and one snap query with object snap on.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/model/snap.hpp"
#include "workspace/model/snap_index.hpp"

namespace {

constexpr int kNodes = 50;  // 50 × 50 grid points
constexpr double kSpanX = 3640, kSpanY = 2730;

harv::Json pt(double x, double y) { return harv::Json{{"x", x}, {"y", y}}; }

// A story of 10,000 elements: walls along a 50 × 50 grid of 3640 × 2730 rooms (4,900), a
// column on every grid point (2,500) and a window in 2,600 of the walls; an axis on every
// grid line.
harv::Project busyStory() {
  harv::Project p = harv::emptyProject("EN");
  int walls = 0, openings = 0;
  auto wall = [&](double x0, double y0, double x1, double y1) {
    const std::string id = "w" + std::to_string(walls++);
    p = p.putElement(harv::Json{{"id", id},
                                {"kind", "wall"},
                                {"story", "s-1f"},
                                {"a", pt(x0, y0)},
                                {"b", pt(x1, y1)},
                                {"buildUp", "bu-ext01"},
                                {"ref", "core"}});
    if (openings < 2600)
      p = p.putElement(harv::Json{{"id", "o" + std::to_string(openings++)},
                                  {"kind", "window"},
                                  {"story", "s-1f"},
                                  {"wall", id},
                                  {"t", 1200},
                                  {"width", 1690}});
  };
  for (int i = 0; i < kNodes; ++i) {
    for (int j = 0; j < kNodes; ++j) {
      const double x = i * kSpanX, y = j * kSpanY;
      if (i + 1 < kNodes) wall(x, y, x + kSpanX, y);
      if (j + 1 < kNodes) wall(x, y, x, y + kSpanY);
      p = p.putElement(harv::Json{{"id", "c" + std::to_string(i * kNodes + j)},
                                  {"kind", "column"},
                                  {"story", "s-1f"},
                                  {"at", pt(x, y)},
                                  {"w", 120},
                                  {"d", 120}});
    }
  }
  harv::Json grid = p.get("grid");
  for (int i = 0; i < kNodes; ++i) {
    const std::string n = std::to_string(i + 1);
    grid["axes"].push_back(
        harv::Json{{"id", "gx" + n}, {"name", "X" + n}, {"dir", "x"}, {"pos", i * kSpanX}});
    grid["axes"].push_back(
        harv::Json{{"id", "gy" + n}, {"name", "Y" + n}, {"dir", "y"}, {"pos", i * kSpanY}});
  }
  return p.set("grid", grid);
}

const harv::Project& project() {
  static const harv::Project p = busyStory();
  return p;
}

void BM_SnapIndexBuild(benchmark::State& state) {
  const harv::Project& p = project();
  std::size_t points = 0;
  for (auto _ : state) {
    harv::SnapIndex index(p, "s-1f");
    points = index.points().size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["elements"] = static_cast<double>(p.elementCount());
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_SnapIndexBuild)->Unit(benchmark::kMillisecond);

// What a tool pays once per edit when the index is already built: finding it again by value.
void BM_SnapInputForKnownProject(benchmark::State& state) {
  harv::snapInputFor(project(), "s-1f");
  for (auto _ : state) benchmark::DoNotOptimize(harv::snapInputFor(project(), "s-1f"));
}
BENCHMARK(BM_SnapInputForKnownProject)->Unit(benchmark::kMillisecond);

// One pointer move against a prepared input.
void BM_SnapPoint(benchmark::State& state) {
  harv::SnapInput in = harv::snapInputFor(project(), "s-1f");
  in.tolerance = 150;  // about 10 px at 1:100 on a usual screen
  in.objectSnap = true;
  in.guides = state.range(0) != 0;
  in.previous = harv::Point{10000, 10000};
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> x(0, (kNodes - 1) * kSpanX), y(0, (kNodes - 1) * kSpanY);
  std::vector<harv::Point> probes;
  for (int i = 0; i < 1024; ++i) probes.push_back({x(rng), y(rng)});
  std::size_t i = 0, snapped = 0;
  for (auto _ : state) {
    in.raw = probes[i++ % probes.size()];
    harv::SnapResult r = harv::snapPoint(in);
    snapped += r.kind != "module";
    benchmark::DoNotOptimize(r);
  }
  state.counters["onSomething%"] =
      100.0 * static_cast<double>(snapped) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_SnapPoint)->Arg(0)->Arg(1)->ArgNames({"guides"})->Unit(benchmark::kMicrosecond);

}  // namespace
