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

}  // namespace

BENCHMARK_MAIN();
