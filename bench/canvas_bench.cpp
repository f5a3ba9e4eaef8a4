// Frames of the plan canvas at 1,600 × 1,000 as a user sees them: a redraw from scratch of the
// sample house's 1F and of a drafted story of about 15,400 primitives (after a change of the
// plan), and a pan drag and a wheel zoom over that story, frame by frame. Frame times are
// reported as their median and 95th percentile (counters median_ms and p95_ms) in the
// thread's CPU time, which other work on a shared machine does not inflate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>
#include <vector>

#include "bench/large_plan.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Paints frames one per iteration; `step` changes the view before each frame.
template <class Step>
void frames(benchmark::State& state, harv::PlanCanvas& canvas, Step step) {
  QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> ms;
  int frame = 0;
  for (auto _ : state) {
    const double t0 = cpuMs();
    step(frame++);
    QPainter painter(&image);
    canvas.paintPlan(painter);
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    ms.push_back(cpuMs() - t0);
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

struct Canvas {
  harv::Store store;
  harv::PlanCanvas canvas{store};
  explicit Canvas(bool large) {
    if (large) harv::bench::fillDraftedStory(store);
    canvas.resize(1600, 1000);
    canvas.fit();
    canvas.primitives();
  }
};

void BM_CanvasRedrawSample1F(benchmark::State& state) {
  Canvas c(false);
  frames(state, c.canvas, [&](int) { c.canvas.dropPlanPicture(); });
}
BENCHMARK(BM_CanvasRedrawSample1F)->Unit(benchmark::kMillisecond);

void BM_CanvasRedrawLarge(benchmark::State& state) {
  Canvas c(true);
  state.counters["primitives"] = static_cast<double>(c.canvas.primitives().size());
  frames(state, c.canvas, [&](int) { c.canvas.dropPlanPicture(); });
}
BENCHMARK(BM_CanvasRedrawLarge)->Unit(benchmark::kMillisecond);

// A middle-button drag of 6 px a frame round a square of 120 frames a side, with the whole
// story in view (argument 1) and zoomed in four times (argument 4).
void BM_CanvasPanLarge(benchmark::State& state) {
  Canvas c(true);
  c.canvas.zoomAt(QPointF(800, 500), static_cast<double>(state.range(0)));
  QPointF at(500, 400);
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(&c.canvas, &press);
  frames(state, c.canvas, [&](int frame) {
    const QPointF steps[] = {{6, 0}, {0, 6}, {-6, 0}, {0, -6}};
    at += steps[(frame / 120) % 4];
    QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&c.canvas, &move);
  });
}
BENCHMARK(BM_CanvasPanLarge)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Wheel notches at the window's centre, in and out by turns: frames during the gesture show
// the kept picture scaled; every 10th frame the wheel rests and the plan is painted afresh.
void BM_CanvasWheelZoomLarge(benchmark::State& state) {
  Canvas c(true);
  frames(state, c.canvas, [&](int frame) {
    if (frame % 10 == 9) {
      c.canvas.settleZoom();
      return;
    }
    const int notch = (frame / 10) % 2 ? -120 : 120;
    QWheelEvent wheel(QPointF(800, 500), QPointF(800, 500), QPoint(), QPoint(0, notch), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c.canvas, &wheel);
  });
}
BENCHMARK(BM_CanvasWheelZoomLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
