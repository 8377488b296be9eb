// Masses raining on zones: the cost of one mass-zone test, with the quadtree gate
// at level 1 (the bounding box only) against level 6.
//
// The scene is the shared zone rain (the course or a terrain of 1,000 vertices);
// one iteration tests every mass against every zone once. The response is a no-op
// so the masses stay where they are and every iteration does the same work; the
// events raised are flushed after each pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sprymesh.h"
#include "zone_rain.h"

namespace {

using namespace sm;
using Ground = scenes::ZoneRain::Ground;

void Setup() {
    HostStart(HOST_BACKEND_HEADLESS);
    if (!GfxIsOpen()) GfxOpen(800, 600, 0, 60);
    LibraryStart();
}

// Whether the square (x, y, size) touches the zone's root cell.
bool NearRoot(const TZone& z, float x, float y, float size) {
    const TQuadTree& t = *z.quadTree;
    const float left = z.offsetX + t.posX, top = z.offsetY + t.posY;
    return !(left > x + size || left + t.sizeX < x || top > y + size || top + t.sizeY < y);
}

// With rootOnly, a mass whose square misses a zone's root cell is not passed to
// Collide at all: the cost of the call and the gate themselves, for comparison.
template <Ground ground, bool rootOnly>
void BM_RainOnZones(benchmark::State& state) {
    Setup();
    scenes::ZoneRain scene(ground, static_cast<int>(state.range(0)), 2000);
    std::vector<TZonePtr>& zones = scene.zones;
    std::vector<TMassPtr>& rain = scene.drops;
    int64_t contacts = 0;
    for (TZonePtr& z : zones)
        z->OverrideCollision([&](TZone&, TMass&, float, float, float) { return ++contacts; });
    int64_t gatePassed = 0, nearRoot = 0;
    for (TZonePtr& z : zones)
        for (TMassPtr& m : rain) {
            const float r = m->radius;
            gatePassed += z->quadTree->Collide(z->offsetX, z->offsetY, m->posX - r, m->posY - r,
                                               2 * r, (z->style & 3) == TZone::HOLE ? 3 : 0) != 0;
            nearRoot += NearRoot(*z, m->posX - r, m->posY - r, 2 * r);
        }

    for (auto _ : state) {
        for (TZonePtr& z : zones)
            for (TMassPtr& m : rain) {
                if (rootOnly &&
                    !NearRoot(*z, m->posX - m->radius, m->posY - m->radius, 2 * m->radius))
                    continue;
                z->Collide(*m);
            }
        TColEvent::Flush();
    }
    const int64_t tests = static_cast<int64_t>(zones.size() * rain.size());
    state.SetItemsProcessed(state.iterations() * tests);
    state.counters["time_per_test"] =
        benchmark::Counter(static_cast<double>(state.iterations() * tests),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gate_pass_pct"] =
        100.0 * static_cast<double>(gatePassed) / static_cast<double>(tests);
    state.counters["near_root_pct"] =
        100.0 * static_cast<double>(nearRoot) / static_cast<double>(tests);
    state.counters["contacts_per_pass"] =
        static_cast<double>(contacts) / static_cast<double>(state.iterations());
    TPhysics::Free();
}

BENCHMARK_TEMPLATE(BM_RainOnZones, Ground::Course, false)
    ->Name("RainOnCourse/level")
    ->Arg(1)
    ->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Ground::Terrain, false)
    ->Name("RainOnTerrain1000/level")
    ->Arg(1)
    ->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Ground::Course, true)
    ->Name("RainOnCourse/rootOnly/level")
    ->Arg(1)
    ->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Ground::Terrain, true)
    ->Name("RainOnTerrain1000/rootOnly/level")
    ->Arg(1)
    ->Arg(6);

}  // namespace

BENCHMARK_MAIN();
