// Opening and saving large projects: walls by the thousand (1,000, 10,000 and 40,000, about
// 0.5, 4.9 and 19 MB of text; each size should cost in proportion), and a 20 MB project whose
// bulk is pictures held as data URLs (underlays, logos). Opening is the whole of it: reading,
// checking, repair and normalisation with the model's and the drawings' registrations, as the
// program has them. Python's json.load and json.dump of the same files, for comparison:
// bench/python_json_baseline.py, bench/file_mode_edit.sh.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/large_plan.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/drawing_features.hpp"
#include "workspace/model/doma_levels.hpp"

namespace {

harv::Project withPictures(std::size_t megabytes) {
  harv::Project p = harv::emptyProject();
  const std::string png(1024 * 1024, 'A');  // base64 text of about 1 MB each
  for (std::size_t i = 0; i < megabytes; ++i)
    p = p.putElement(harv::Json{{"id", "ul" + std::to_string(i)},
                                {"kind", "underlay"},
                                {"story", "s-1f"},
                                {"layer", "l-underlay"},
                                {"src", "data:image/png;base64," + png}});
  return p;
}

void BM_Save(benchmark::State& state, harv::Project p) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = harv::serializeProject(p);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Open(benchmark::State& state, harv::Project p) {
  harv::installDocumentPasses();
  harv::registerModelUpdates();
  harv::registerDrawingFeatures();
  const std::string text = harv::serializeProject(p);
  std::size_t elements = 0;
  for (auto _ : state) {
    harv::ParsedProject opened = harv::parseProject(text);
    elements = opened.project.elementCount();
    benchmark::DoNotOptimize(opened);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["elements"] = static_cast<double>(elements);
}

#define WALL_SIZES(BM)                                                                             \
  BENCHMARK_CAPTURE(BM, walls_1000, harv::bench::wallRows(1000))->Unit(benchmark::kMillisecond);   \
  BENCHMARK_CAPTURE(BM, walls_10000, harv::bench::wallRows(10000))->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM, walls_40000, harv::bench::wallRows(40000))->Unit(benchmark::kMillisecond)

WALL_SIZES(BM_Save);
WALL_SIZES(BM_Open);
BENCHMARK_CAPTURE(BM_Save, pictures_20MB, withPictures(20))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, pictures_20MB, withPictures(20))->Unit(benchmark::kMillisecond);

}  // namespace
