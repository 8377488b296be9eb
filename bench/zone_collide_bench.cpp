// Masses raining on zones: the cost of one mass-zone test, with the quadtree gate
// at level 1 (the bounding box only) against level 6.
//
// Each scene is a set of zones and a fixed cloud of masses spread over the level;
// one iteration tests every mass against every zone once. The response is a no-op
// so the masses stay where they are and every iteration does the same work; the
// events raised are flushed after each pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "course_data.h"
#include "sprymesh.h"

namespace {

using namespace sm;

FloatArray Floats(std::vector<float> v) {
    return std::make_shared<std::vector<float>>(std::move(v));
}

FloatArray Rect(float h) {
    return Floats({0, 0, 100, 0, 100, h, 0, h});
}

// The course: eight lifts (at rest) and twelve scenery polygons.
std::vector<TZonePtr> Course(int level) {
    std::vector<TZonePtr> out;
    for (const orb::LiftDef& l : orb::kLifts) {
        TZonePtr z = TZone::Create(Rect(l.h), TZone::FILL, 1, 20, level);
        z->Position(l.x, l.y);
        out.push_back(z);
    }
    for (const auto& poly : orb::kScenery)
        out.push_back(TZone::Create(Floats(poly), TZone::FILL, 1, 10, level));
    return out;
}

// One filled terrain of 1,000 vertices: a rolling ground line across the level,
// closed along the bottom.
std::vector<TZonePtr> Terrain(int level) {
    std::vector<float> poly;
    const int top = 998;
    for (int k = 0; k < top; ++k) {
        const float x = 2048.0f * static_cast<float>(k) / (top - 1);
        const float y = static_cast<float>(700 + 90 * SinDeg(x * 0.7) + 40 * SinDeg(x * 3.1 + 20));
        poly.push_back(x);
        poly.push_back(y);
    }
    for (float v : {2048.0f, 1024.0f, 0.0f, 1024.0f}) poly.push_back(v);
    return {TZone::Create(Floats(poly), TZone::FILL, 1, 10, level)};
}

// A fixed cloud of masses of radius 5 in the open air over the whole level (a
// small LCG keeps the scene the same on every run): none starts inside a zone, so
// the contacts are masses touching surfaces, as rain landing.
std::vector<TMassPtr> Rain(int n, const std::vector<TZonePtr>& zones) {
    std::vector<TMassPtr> out;
    uint32_t s = 12345;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    while (static_cast<int>(out.size()) < n) {
        const float x = next() * 2048, y = next() * 1024;
        bool inside = false;
        for (const TZonePtr& z : zones)
            inside = inside || PointInPolygon(*z->area, x, y, z->offsetX, z->offsetY);
        if (!inside) out.push_back(TMass::Create(x, y, 1, 5, 0.5f, 2));
    }
    return out;
}

void Setup() {
    HostStart(HOST_BACKEND_HEADLESS);
    if (!GfxIsOpen()) GfxOpen(800, 600, 0, 60);
    LibraryStart();
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

// Whether the square (x, y, size) touches the zone's root cell.
bool NearRoot(const TZone& z, float x, float y, float size) {
    const TQuadTree& t = *z.quadTree;
    const float left = z.offsetX + t.posX, top = z.offsetY + t.posY;
    return !(left > x + size || left + t.sizeX < x || top > y + size || top + t.sizeY < y);
}

// With rootOnly, a mass whose square misses a zone's root cell is not passed to
// Collide at all: the cost of the call and the gate themselves, for comparison.
template <std::vector<TZonePtr> (*Scene)(int), bool rootOnly>
void BM_RainOnZones(benchmark::State& state) {
    Setup();
    const int level = static_cast<int>(state.range(0));
    std::vector<TZonePtr> zones = Scene(level);
    std::vector<TMassPtr> rain = Rain(2000, zones);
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

BENCHMARK_TEMPLATE(BM_RainOnZones, Course, false)->Name("RainOnCourse/level")->Arg(1)->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Terrain, false)->Name("RainOnTerrain1000/level")->Arg(1)->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Course, true)
    ->Name("RainOnCourse/rootOnly/level")
    ->Arg(1)
    ->Arg(6);
BENCHMARK_TEMPLATE(BM_RainOnZones, Terrain, true)
    ->Name("RainOnTerrain1000/rootOnly/level")
    ->Arg(1)
    ->Arg(6);

}  // namespace

BENCHMARK_MAIN();
