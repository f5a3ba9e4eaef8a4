// The window and door catalogue: generating every product with its search text (the first
// search after start, once) and a search over all of them, as catalog.search and
// list_library kind "products" run it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "workspace/doc/catalogue.hpp"
#include "workspace/model/opening_catalog.hpp"

namespace {

// Runs once: the products and the search index are built on the first search and kept.
void BM_GenerateAllAndIndex(benchmark::State& state) {
  const harv::Project project = harv::emptyProject("EN");
  for (auto _ : state) {
    std::size_t total = 0;
    benchmark::DoNotOptimize(harv::searchProducts(project, "", "", "", 1, &total));
    state.counters["products"] = static_cast<double>(total);
  }
}
BENCHMARK(BM_GenerateAllAndIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Search(benchmark::State& state, const char* query) {
  const harv::Project project = harv::emptyProject("EN");
  for (auto _ : state) {
    std::size_t total = 0;
    benchmark::DoNotOptimize(harv::searchProducts(project, query, "", "", 50, &total));
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK_CAPTURE(BM_Search, sliding, "sliding")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, japanese_and_size, "引違い 16513")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, nothing, "no-such-product")->Unit(benchmark::kMicrosecond);

// One product from its id, as an opening's product is looked up (cached after the first).
void BM_ProductById(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(harv::builtInProduct("lixil-ew~casement~07411"));
}
BENCHMARK(BM_ProductById);

}  // namespace
