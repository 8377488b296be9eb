// Zone upkeep: building a quadtree over a world-sized polygon at each level up to
// the deepest a tree is built to, a polygon grown one vertex at a time, and a vertex
// dragged about.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "internal/quadtree_edit.h"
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

// A filled outline of 2,000 vertices (a wavy circle) added one at a time, then one
// mass tested against it: the additions are taken into the tree when the test reads
// it, in one build.
void BM_AddVerticesOneAtATime(benchmark::State& state) {
    Setup();
    const int level = static_cast<int>(state.range(0));
    constexpr int kVerts = 2000;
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

// A LOOP zone built vertex by vertex with VertAddLast, 2,000 to 16,000 vertices on a
// wavy circle over the world, at quadtree level 6 and at the deepest level, then its
// tree read once (quadTree is current whenever it is read). The time grows with the
// vertices, not with their square: 16,000 stay under half a second. The counter
// `edges_per_vertex` is the tree's upkeep in edges looked at, per vertex.
void BM_AppendLoop(benchmark::State& state) {
    Setup();
    const int verts = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    uint64_t tests = 0;
    for (auto _ : state) {
        TZonePtr z = TZone::Create(
            std::make_shared<std::vector<float>>(std::vector<float>{1524, 512, 1523, 520}),
            TZone::LOOP, 0, 10, level);
        for (int k = 2; k < verts; ++k) {
            const double a = 360.0 * k / verts;
            const double r = 480 + 20 * SinDeg(a * 40);
            z->VertAddLast(static_cast<float>(1024 + r * CosDeg(a)),
                           static_cast<float>(512 + r * SinDeg(a)));
        }
        benchmark::DoNotOptimize(z->quadTree.get());
        tests = ZoneTreeTests(*z);
        z->Free();
    }
    state.counters["edges_per_vertex"] = static_cast<double>(tests) / verts;
    TPhysics::Free();
}
BENCHMARK(BM_AppendLoop)
    ->ArgsProduct({{2000, 4000, 8000, 16000}, {6, TQuadTree::MAX_LEVEL}})
    ->Unit(benchmark::kMillisecond);

// Dragging one vertex of a 1,000-vertex outline at quadtree level 6, as the testbed's
// editor does: a small move per frame inside the bounding box, the tree brought up
// to date by each move (a frame at 60 Hz has 16.7 ms). Arg: the style. The counter
// `rebuild_ms` is one whole CalcQuadTree of the same zone, for comparison.
void BM_DragVertex(benchmark::State& state) {
    Setup();
    const int style = static_cast<int>(state.range(0));
    constexpr int kVerts = 1000, kLevel = 6;
    auto poly = std::make_shared<std::vector<float>>();
    for (int k = 0; k < kVerts; ++k) {
        const double a = 360.0 * k / kVerts;
        const double r = 400 + 40 * SinDeg(a * 12);
        poly->push_back(static_cast<float>(1024 + r * CosDeg(a)));
        poly->push_back(static_cast<float>(512 + r * SinDeg(a)));
    }
    TZonePtr z = TZone::Create(poly, style, 0, 10, kLevel);
    const int v = kVerts / 8;
    const float x0 = z->VertGetX(v), y0 = z->VertGetY(v);
    int frame = 0;
    for (auto _ : state) {
        // Round and round a circle of 30 units about the vertex's own place.
        const double a = 7.0 * frame++;
        z->VertPosition(v, static_cast<float>(x0 - 30 + 30 * CosDeg(a)),
                        static_cast<float>(y0 + 30 * SinDeg(a)));
        benchmark::DoNotOptimize(z->quadTree.get());
    }
    const auto t0 = std::chrono::steady_clock::now();
    constexpr int kRebuilds = 5;
    for (int k = 0; k < kRebuilds; ++k) z->CalcQuadTree(kLevel);
    state.counters["rebuild_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        kRebuilds;
    z->Free();
    TPhysics::Free();
}
BENCHMARK(BM_DragVertex)
    ->Arg(TZone::LINE)
    ->Arg(TZone::FILL)
    ->Arg(TZone::HOLE)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
