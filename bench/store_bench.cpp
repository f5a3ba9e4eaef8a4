// The document store: an edit with its derived updates and patches must cost the same in a
// house of 1,000 and of 10,000 elements; undo and redo only replay patches; 200 undo steps
// of small edits must cost little memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/model_features.hpp"

// Live heap bytes, counted by replacing the global allocation functions.
namespace {
std::atomic<long long> liveBytes{0};
}
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  liveBytes += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using harv::Json;

Json wall(const std::string& id, double ax, double ay, double bx, double by) {
  return Json{{"id", id},
              {"kind", "wall"},
              {"story", "s-1f"},
              {"layer", "l-wall-ext"},
              {"a", {{"x", ax}, {"y", ay}}},
              {"b", {{"x", bx}, {"y", by}}},
              {"buildUp", "bu-ext01"},
              {"ref", "core"},
              {"bottomOffset", 0},
              {"top", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}}},
              {"structure", "load-bearing"}};
}

Json window(const std::string& id, const std::string& wallId, int n) {
  return Json{{"id", id},
              {"kind", "window"},
              {"story", "s-1f"},
              {"layer", "l-open"},
              {"wall", wallId},
              {"t", 1820},
              {"width", 780},
              {"height", 1170},
              {"sill", 900},
              {"hinge", "left"},
              {"swing", "out"},
              {"style", "casement"},
              {"mark", "W" + std::to_string(n)}};
}

// A large house: rooms of 3,640 × 3,640 in rows, two walls and a window per room, one
// section marker, and grid axes attached to some walls. Normalised, so the automatic
// markers exist and are refitted on every edit.
harv::Project house(int elements) {
  // The index hooks and the updates that follow the walls (attached axes, automatic markers).
  harv::registerModelFeatures();
  harv::Project p = harv::emptyProject();
  const int rooms = elements / 3;
  const int perRow = 30;
  Json axes = Json::array();
  for (int r = 0; r < rooms; ++r) {
    const double x = (r % perRow) * 3640.0, y = (r / perRow) * 3640.0;
    const std::string n = std::to_string(r);
    p = p.putElement(wall("wx" + n, x, y, x + 3640, y));
    p = p.putElement(wall("wy" + n, x, y, x, y + 3640));
    p = p.putElement(window("o" + n, "wx" + n, r));
    if (r < 20)
      axes.push_back(Json{{"id", "g" + n},
                          {"name", "Y" + n},
                          {"dir", "y"},
                          {"pos", y},
                          {"attach", {{"el", "wx" + n}, {"ref", "axis"}}}});
  }
  Json grid = p.get("grid");
  grid["axes"] = axes;
  p = p.set("grid", grid);
  p = p.putElement(
      Json::parse(R"({"id":"mkA","kind":"section","story":"s-1f","layer":"l-anno","name":"A-A",
    "a":{"x":1000,"y":-2000},"b":{"x":1000,"y":8000},"depth":6000,"zMin":-500,"zMax":9000})"));
  return harv::normaliseProject(p);
}

std::unique_ptr<harv::Store> storeFor(int elements) {
  return std::make_unique<harv::Store>(
      harv::Store::Options{.initial = house(elements), .clock = [] { return std::int64_t{0}; }});
}

// One wall moves by 10 mm and back, alternately; the walls taken in turn include attached ones.
bool moveWall(harv::Store& store, int i, int rooms) {
  const std::string id = "wx" + std::to_string(i % rooms);
  const double dy = (i / rooms) % 2 ? -10 : 10;
  return store.apply("Move wall", [&](harv::Draft& d) {
    d.editElement(id, [&](Json& w) {
      w["a"]["y"] = w["a"]["y"].get<double>() + dy;
      w["b"]["y"] = w["b"]["y"].get<double>() + dy;
    });
  });
}

void BM_ApplyOneElementChange(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto store = storeFor(n);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(moveWall(*store, i++, n / 3));
  state.counters["elements"] = static_cast<double>(store->project().elementCount());
}
BENCHMARK(BM_ApplyOneElementChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Undo and redo of such an edit, one of each per iteration.
void BM_UndoRedo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto store = storeFor(n);
  moveWall(*store, 0, n / 3);
  for (auto _ : state) {
    store->undo();
    store->redo();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UndoRedo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The memory that 200 undo steps of one-wall edits keep alive (their patches and the
// values those hold), per step. One edit first, so that what the store builds once (the
// index's cache of walls along the section) is not counted.
void BM_MemoryOf200Steps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto store = storeFor(n);
    moveWall(*store, 1, n / 3);
    const long long before = liveBytes.load();
    for (int i = 0; i < 199; ++i) moveWall(*store, i * 7, n / 3);
    const long long after = liveBytes.load();
    state.counters["bytes_per_step"] = static_cast<double>(after - before) / 199;
    state.counters["project_bytes"] = static_cast<double>(before);
    state.counters["steps"] = static_cast<double>(store->state().past.size());
  }
}
BENCHMARK(BM_MemoryOf200Steps)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
