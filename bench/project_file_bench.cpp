// Opening and saving large projects: the text form of 10,000 elements, and a 20 MB project
// whose bulk is pictures held as data URLs (underlays, logos).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"

namespace {

harv::Project withWalls(int n) {
  harv::Project p = harv::emptyProject();
  for (int i = 0; i < n; ++i)
    p = p.putElement(harv::Json{{"id", "w" + std::to_string(i)},
                                {"kind", "wall"},
                                {"story", "s-1f"},
                                {"layer", "l-wall-ext"},
                                {"a", {{"x", (i % 100) * 910.0}, {"y", (i / 100) * 910.0}}},
                                {"b", {{"x", (i % 100) * 910.0 + 910}, {"y", (i / 100) * 910.0}}},
                                {"buildUp", "bu-ext01"},
                                {"ref", "core"},
                                {"bottomOffset", 0},
                                {"top", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}, {"height", 2850}}},
                                {"structure", "load-bearing"}});
  return p;
}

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
  const std::string text = harv::serializeProject(p);
  for (auto _ : state) benchmark::DoNotOptimize(harv::parseProject(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}

BENCHMARK_CAPTURE(BM_Save, walls_10000, withWalls(10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, walls_10000, withWalls(10000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, pictures_20MB, withPictures(20))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Open, pictures_20MB, withPictures(20))->Unit(benchmark::kMillisecond);

}  // namespace
