// An MCP round trip over loopback: `tools/call project_info` on the sample house through the
// Host's HTTP endpoint, the relay to the Workspace thread and back, one client at a time and
// four at once. Reports the median and 99th percentile per round trip, and the tool's own
// work for comparison. Run by hand: build/bench/mcp_bench
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/host.hpp"
#include "host/mcp_endpoint.hpp"
#include "workspace/tools/app_server.hpp"
#include "workspace/tools/workspace.hpp"

namespace {

const std::string kCall = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"project_info","arguments":{}}})";

struct World {
  QTemporaryDir dir;
  std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  std::unique_ptr<harv::host::Host> host;
  std::unique_ptr<harv::host::McpEndpoint> endpoint;
  std::unique_ptr<harv::Workspace> workspace;  // on the sample house, as `harvelo --headless`
  int port = 0;
  std::string token;

  World() {
    std::filesystem::create_directories(data);
    // A port far from the default, so a running Harvelo does not meet the benchmark.
    std::ofstream(data / "mcp-server.json") << R"({"port": 48730, "enabled": true})";
    host = std::make_unique<harv::host::Host>(harv::host::HostOptions{data, std::nullopt, "bench"});
    endpoint = std::make_unique<harv::host::McpEndpoint>(*host);
    workspace = std::make_unique<harv::Workspace>(*host, harv::Workspace::Options{harv::Workspace::Front::Headless, data});
    const harv::Json status = workspace->serveTools();
    port = status.value("port", 0);
    token = status.value("token", "");
  }
};

World& world() {
  static World w;
  return w;
}

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Each client sends 200 calls one after the other on a kept-alive connection while the main
// thread runs the Workspace's event loop.
void BM_McpRoundTrip(benchmark::State& state) {
  World& w = world();
  const int clients = static_cast<int>(state.range(0));
  constexpr int kPerClient = 200;
  std::vector<double> all;
  for (auto _ : state) {
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<int> running{clients};
    std::atomic<bool> failed{false};
    QEventLoop loop;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", w.port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        const httplib::Headers headers{{"Authorization", "Bearer " + w.token}};
        for (int i = 0; i < kPerClient; ++i) {
          const auto t0 = std::chrono::steady_clock::now();
          auto res = client.Post("/mcp", headers, kCall, "application/json");
          const auto t1 = std::chrono::steady_clock::now();
          if (!res || res->status != 200) failed = true;
          latencies[c].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        if (--running == 0) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
      });
    loop.exec();
    for (std::thread& t : threads) t.join();
    if (failed) state.SkipWithError("a round trip failed");
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  }
  state.counters["median_us"] = percentile(all, 0.5);
  state.counters["p99_us"] = percentile(all, 0.99);
  state.counters["calls"] = static_cast<double>(all.size());
}
BENCHMARK(BM_McpRoundTrip)->Arg(1)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same call answered without HTTP or relay: the tool's own work.
void BM_ProjectInfoAlone(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.workspace->tools().server.handle(kCall));
}
BENCHMARK(BM_ProjectInfoAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
