// Painting and writing a busy view: 5,000 primitives of every type (hatched walls, lines,
// circles, arcs, Japanese texts) to a 2,000-pixel picture and to SVG.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/svg.hpp"
#include "workspace/paint/painter.hpp"

namespace {

// The kind follows from i % 5, so 5,000 primitives are 1,000 of each. Nothing is random: both
// benches below paint and write the same view.
harv::ViewResult busyView(int n) {
  using harv::Primitive;
  std::vector<Primitive> prims;
  prims.reserve(static_cast<std::size_t>(n));
  const char* fills[] = {"f-diag", "f-cross", "f-concrete", "f-dots", "f-siding"};
  // Each pass adds exactly one primitive, so i also numbers the cells: 71 to a row, and i = 72
  // lands at x = 455, y = 455.
  for (int i = 0; prims.size() < static_cast<std::size_t>(n); ++i) {
    const double x = (i % 71) * 455.0, y = (i / 71) * 455.0;  // a square plan, about 32 m each way
    switch (i % 5) {
      case 0:
        // i is a multiple of 5 here, so i % 5 would pick the first hatch every time; i / 5 numbers
        // the walls instead, and i = 0, 5, 10 take f-diag, f-cross, f-concrete.
        prims.push_back(Primitive::poly(
            "l-wall-ext", harv::pen::wallCut,
            {{{x, y}, {x + 910, y}, {x + 910, y + 120}, {x, y + 120}}},
            harv::PolyFill{fills[(i / 5) % 5], harv::pen::hatch, std::nullopt, {}}));
        break;
      case 1:
        prims.push_back(Primitive::line("l-grid", harv::pen::grid, {{x, y}, {x + 455, y + 300}}));
        prims.back().dash = {6, 1.2, 1, 1.2};
        break;
      case 2:
        prims.push_back(Primitive::circle("l-grid", harv::pen::grid, {x, y}, 112, "#FFFFFF"));
        break;
      case 3:
        prims.push_back(Primitive::arc("l-open", harv::pen::opening, {x, y}, 780, 0, 1.5707963));
        break;
      case 4:
        prims.push_back(
            Primitive::label("l-zone", harv::pen::zone, {x, y}, "洋室 6帖 9.94 m²", 2.2));
        break;
    }
  }
  return harv::makeView(std::move(prims), "Bench plan");
}

void BM_PaintView5000(benchmark::State& state) {
  const harv::Project p = harv::emptyProject();
  const harv::DrawingStyle style = harv::drawingStyle(p, "ps-colour");
  const harv::ViewResult v = busyView(5000);
  // View and style are built before the loop, so only the rendering is timed.
  for (auto _ : state) benchmark::DoNotOptimize(harv::renderView(v, style, 2000));
}
BENCHMARK(BM_PaintView5000)->Unit(benchmark::kMillisecond);

void BM_SvgView5000(benchmark::State& state) {
  const harv::Project p = harv::emptyProject();
  const harv::DrawingStyle style = harv::drawingStyle(p, "ps-colour");
  const harv::ViewResult v = busyView(5000);
  // Declared outside the loop because each svg is gone by the time the counter is set.
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string svg = harv::viewToSvg(v, style);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SvgView5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is constructed, so this must come first. A
  // value already set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Must outlive the benchmark run, since Qt needs it to draw text.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
