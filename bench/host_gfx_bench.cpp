// Headless frame cost: the shared drawing code with nothing rasterised.
#include <benchmark/benchmark.h>

#include "host.h"
#include "sprymesh.h"

namespace {

void Start() {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::GfxOpen(800, 600, 0, 60);
    sm::GfxSetRecordFrames(0);
}

void HeadlessEmptyFrame(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        sm::GfxCls();
        sm::GfxFlip(0);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(HeadlessEmptyFrame);

// The game's frame over an empty world: one step of the world, clear, present.
void HeadlessEmptyWorldFrame(benchmark::State& state) {
    Start();
    sm::LibraryStart();
    sm::TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    for (auto _ : state) {
        sm::TPhysics::Update();
        sm::GfxCls();
        sm::GfxFlip(0);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    sm::TPhysics::Free();
}
BENCHMARK(HeadlessEmptyWorldFrame);

// About what a game frame issues: lines, filled polygons, ovals and text lines.
void HeadlessBusyFrame(benchmark::State& state) {
    Start();
    const float poly[] = {0, 0, 40, 0, 40, 10, 10, 10, 10, 40, 0, 40};
    sm::GfxSetRotation(30);
    for (auto _ : state) {
        sm::GfxCls();
        for (int i = 0; i < 100; ++i) sm::GfxDrawLine(i, 0, i + 20, 30);
        for (int i = 0; i < 20; ++i) sm::GfxDrawPoly(poly, 12);
        for (int i = 0; i < 20; ++i) sm::GfxDrawOval(i * 10, 50, 8, 8);
        for (int i = 0; i < 10; ++i) sm::GfxDrawText("Frame time: 0ms", 0, i * 16);
        sm::GfxFlip(0);
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(HeadlessBusyFrame);

}  // namespace

BENCHMARK_MAIN();
