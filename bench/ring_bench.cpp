// The soft-ring scene under Google Benchmark: one iteration is one world step,
// reported per mass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "soft_rings.h"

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

/// The same scene on a filled zone across the floor, optionally answered by a
/// response of the caller's own (which keeps the step on the masses themselves).
void SoftRingsOnAZone(benchmark::State& state) {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    const int rings = static_cast<int>(state.range(0));
    sm::scenes::SoftRings scene(rings, true);
    const float w = scene.width, h = scene.height;
    sm::TZonePtr floor = sm::TZone::Create(std::make_shared<std::vector<float>>(std::vector<float>{
                                               0, h - 40, w, h - 40, w, h + 40, 0, h + 40}),
                                           sm::TZone::FILL, 0.5f, -1, 4);
    if (state.range(1)) floor->OverrideCollision(sm::TZone::ColDefault);
    for (int k = 0; k < kWarmSteps; ++k) scene.Step();
    for (auto _ : state) scene.Step();
    state.counters["masses"] = scene.MassCount();
    sm::TPhysics::Free();
}

BENCHMARK(SoftRings)
    ->ArgNames({"rings", "grid"})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Iterations(kTimedSteps)
    ->Unit(benchmark::kMillisecond);

// 40 rings are 960 masses, 50 are 1200: either side of the packed copy's threshold.
BENCHMARK(SoftRingsOnAZone)
    ->ArgNames({"rings", "response"})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Iterations(kTimedSteps)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
