// The soft-ring scene under Google Benchmark: one iteration is one world step,
// reported per mass.
#include <benchmark/benchmark.h>

#include <chrono>

#include "scenes.h"

namespace {

constexpr int kWarmSteps = 60;
constexpr int kTimedSteps = 300;

void SoftRings(benchmark::State& state) {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    const int rings = static_cast<int>(state.range(0));
    const bool grid = state.range(1) != 0;
    sm::scenes::SoftRings scene(rings, grid);
    for (int k = 0; k < kWarmSteps; ++k) scene.Step();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) scene.Step();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    state.counters["masses"] = scene.MassCount();
    state.counters["ns_per_mass_step"] =
        ns / (static_cast<double>(state.iterations()) * scene.MassCount());
    sm::TPhysics::Free();
}

}  // namespace

BENCHMARK(SoftRings)
    ->ArgNames({"rings", "grid"})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Iterations(kTimedSteps)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
