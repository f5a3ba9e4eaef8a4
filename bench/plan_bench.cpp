// Redrawing the plan canvas: the sample house's 1F (grid and axes) and a story with 5,000
// primitives, painted into an image the size of a large window; and building the primitives
// of that story after an edit.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <nlohmann/json.hpp>
#include <string>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/declutter.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/drawing/views.hpp"
#include "workspace/doc/sample_house.hpp"
#include "bench/large_plan.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

// A redraw from scratch (after a change of the plan or the view) or, `warm`, over a still
// plan (a pointer move: hover, drag ghost, marquee).
void redraw(benchmark::State& state, harv::PlanCanvas& canvas, bool warm = false) {
  QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    if (!warm) canvas.dropPlanPicture();
    QPainter painter(&image);
    canvas.paintPlan(painter);
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
}

void BM_RedrawSampleStory(benchmark::State& state) {
  harv::Store store;
  harv::PlanCanvas canvas(store);
  canvas.resize(1600, 1000);
  canvas.fit();
  redraw(state, canvas);
}
BENCHMARK(BM_RedrawSampleStory)->Unit(benchmark::kMillisecond);

void redrawBusyStory(benchmark::State& state, bool warm) {
  harv::Store store;
  harv::bench::fillDraftedStory(store);
  harv::PlanCanvas canvas(store);
  canvas.resize(1600, 1000);
  canvas.fit();
  state.counters["primitives"] = static_cast<double>(canvas.primitives().size());
  redraw(state, canvas, warm);
}

void BM_Redraw5000Primitives(benchmark::State& state) { redrawBusyStory(state, false); }
BENCHMARK(BM_Redraw5000Primitives)->Unit(benchmark::kMillisecond);

void BM_PointerMoveRedraw5000Primitives(benchmark::State& state) { redrawBusyStory(state, true); }
BENCHMARK(BM_PointerMoveRedraw5000Primitives)->Unit(benchmark::kMillisecond);

void BM_PlanPrimitives5000(benchmark::State& state) {
  harv::Store store;
  harv::bench::fillDraftedStory(store);
  for (auto _ : state) {
    auto prims = harv::planPrimitives(store.project(), "s-1f", harv::PlanOptions{});
    benchmark::DoNotOptimize(prims.data());
  }
}
BENCHMARK(BM_PlanPrimitives5000)->Unit(benchmark::kMillisecond);

// The plan view of a story: cold (a new project value each time, as after an edit elsewhere in
// the project; the walls' joins are reused) and memoised (the same value asked again).
void planView(benchmark::State& state, const harv::Project& project, bool memoised) {
  harv::Project p = project;
  int tick = 0;
  state.counters["primitives"] =
      static_cast<double>(harv::planView(p, "s-1f", harv::PlanOptions{})->prims.size());
  for (auto _ : state) {
    if (!memoised) p = p.set("benchTick", ++tick);
    benchmark::DoNotOptimize(harv::planView(p, "s-1f", harv::PlanOptions{}).get());
  }
}

void BM_PlanViewSample1F(benchmark::State& state) { planView(state, harv::sampleHouse(), false); }
BENCHMARK(BM_PlanViewSample1F)->Unit(benchmark::kMillisecond);
void BM_PlanViewSample1FMemoised(benchmark::State& state) { planView(state, harv::sampleHouse(), true); }
BENCHMARK(BM_PlanViewSample1FMemoised)->Unit(benchmark::kMicrosecond);
void BM_PlanViewLarge(benchmark::State& state) { planView(state, harv::bench::roomsStory(15, 15), false); }
BENCHMARK(BM_PlanViewLarge)->Unit(benchmark::kMillisecond);
void BM_PlanViewLargeMemoised(benchmark::State& state) { planView(state, harv::bench::roomsStory(15, 15), true); }
BENCHMARK(BM_PlanViewLargeMemoised)->Unit(benchmark::kMicrosecond);

// Label decluttering alone, over the large story's plan drawn without it.
void BM_DeclutterLarge(benchmark::State& state) {
  harv::PlanOptions options;
  options.declutter = false;
  const auto view = harv::planView(harv::bench::roomsStory(15, 15), "s-1f", options);
  state.counters["primitives"] = static_cast<double>(view->prims.size());
  for (auto _ : state) benchmark::DoNotOptimize(harv::declutterLabels(view->prims, harv::PlanOptions{}).data());
}
BENCHMARK(BM_DeclutterLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
