// Zone upkeep: building a quadtree over a world-sized polygon at each level up to
// the deepest a tree is built to, and a polygon grown one vertex at a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sprymesh.h"

namespace {

using namespace sm;

void Setup() {
    HostStart(HOST_BACKEND_HEADLESS);
    if (!GfxIsOpen()) GfxOpen(800, 600, 0, 60);
    LibraryStart();
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

FloatArray WorldBox() {
    return std::make_shared<std::vector<float>>(
        std::vector<float>{0, 0, 2048, 0, 2048, 1024, 0, 1024});
}

// A filled polygon over the whole world: every cell inside it is visited before the
// quarters merge, so this is the costliest shape per level.
void BM_BuildWorldFill(benchmark::State& state) {
    Setup();
    TZonePtr z = TZone::Create(WorldBox(), TZone::FILL, 0, 10, 1);
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        z->CalcQuadTree(level);
        benchmark::DoNotOptimize(z->quadTree.get());
    }
    TPhysics::Free();
}
BENCHMARK(BM_BuildWorldFill)
    ->DenseRange(6, TQuadTree::MAX_LEVEL + 2, 1)
    ->Unit(benchmark::kMillisecond);

// A filled outline of 16,000 vertices (a wavy circle) added one at a time, then one
// mass tested against it, which needs the tree over the finished polygon.
void BM_AddVerticesOneAtATime(benchmark::State& state) {
    Setup();
    const int level = static_cast<int>(state.range(0));
    constexpr int kVerts = 16000;
    TMassPtr m = TMass::Create(1024, 512, 1, 5, 0, 2);
    for (auto _ : state) {
        TZonePtr z = TZone::Create(
            std::make_shared<std::vector<float>>(std::vector<float>{1524, 512, 1523, 520}),
            TZone::FILL, 0, 10, level);
        for (int k = 2; k < kVerts; ++k) {
            const double a = 360.0 * k / kVerts;
            const double r = 500 + 20 * SinDeg(a * 40);
            z->VertAddLast(static_cast<float>(1024 + r * CosDeg(a)),
                           static_cast<float>(512 + r * SinDeg(a)));
        }
        z->Collide(*m);
        benchmark::DoNotOptimize(z->VertCount());
        z->Free();
        TColEvent::Flush();
    }
    state.counters["vertices"] = kVerts;
    TPhysics::Free();
}
BENCHMARK(BM_AddVerticesOneAtATime)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
