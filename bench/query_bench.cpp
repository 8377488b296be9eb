// Queries through the pile of 1000 soft rings (24,000 masses): one iteration is one
// query, drawn in turn from 100,000 made in advance. Rays are 200 long, from random
// points of the box in random directions; points are random in the box. Grid on: the
// cells along the ray or around the point; grid off: every mass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "soft_rings.h"

namespace {

constexpr int kRings = 1000;
constexpr int kSettleSteps = 120;
constexpr int kQueries = 100000;

struct Pile {
    std::unique_ptr<sm::scenes::SoftRings> scene;
    std::vector<float> rays;  // x1, y1, x2, y2 per ray
    std::vector<float> points;
};

/// The settled pile, built once for every benchmark of the program.
Pile& ThePile() {
    static Pile* pile = [] {
        sm::HostStart(sm::HOST_BACKEND_HEADLESS);
        sm::LibraryStart();
        auto* p = new Pile;
        p->scene = std::make_unique<sm::scenes::SoftRings>(kRings, true);
        for (int k = 0; k < kSettleSteps; ++k) p->scene->Step();
        std::mt19937 rng(25);
        std::uniform_real_distribution<float> ux(0, p->scene->width), uy(0, p->scene->height),
            ua(0, 6.2831853f);
        for (int q = 0; q < kQueries; ++q) {
            const float x = ux(rng), y = uy(rng), a = ua(rng);
            p->rays.insert(p->rays.end(), {x, y, x + 200 * std::cos(a), y + 200 * std::sin(a)});
            p->points.insert(p->points.end(), {ux(rng), uy(rng)});
        }
        return p;
    }();
    return *pile;
}

void RayCast(benchmark::State& state) {
    Pile& p = ThePile();
    sm::TPhysics::UseShiftedGrid(static_cast<int>(state.range(0)));
    const float radius = static_cast<float>(state.range(1));
    sm::TQueryHit hit;
    int q = 0, hits = 0;
    for (auto _ : state) {
        const float* r = &p.rays[4 * q];
        hits += sm::TPhysics::RayCast(r[0], r[1], r[2], r[3], radius, 0, hit);
        q = q + 1 == kQueries ? 0 : q + 1;
    }
    state.counters["hit_share"] = static_cast<double>(hits) / state.iterations();
    sm::TPhysics::UseShiftedGrid(1);
}

void QueryPoint(benchmark::State& state) {
    Pile& p = ThePile();
    sm::TPhysics::UseShiftedGrid(static_cast<int>(state.range(0)));
    const float reach = static_cast<float>(state.range(1));
    sm::TQueryHit hit;
    int q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sm::TPhysics::QueryPoint(p.points[2 * q], p.points[2 * q + 1], reach, 0, hit));
        q = q + 1 == kQueries ? 0 : q + 1;
    }
    sm::TPhysics::UseShiftedGrid(1);
}

/// A ray after a caller moved a mass: each one measures the grid anew first (once per
/// step in a game; the price of trusting the cells).
void RayAfterMove(benchmark::State& state) {
    Pile& p = ThePile();
    sm::TPhysics::UseShiftedGrid(1);
    sm::TQueryHit hit;
    int q = 0;
    for (auto _ : state) {
        p.scene->masses[0]->Translate(0, 0);
        const float* r = &p.rays[4 * q];
        benchmark::DoNotOptimize(sm::TPhysics::RayCast(r[0], r[1], r[2], r[3], 0, 0, hit));
        q = q + 1 == kQueries ? 0 : q + 1;
    }
}

}  // namespace

BENCHMARK(RayCast)
    ->ArgNames({"grid", "radius"})
    ->Args({1, 0})
    ->Args({1, 4})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);
// Reach 1e6: the nearest surface anywhere; 20: a cursor's pick.
BENCHMARK(QueryPoint)
    ->ArgNames({"grid", "reach"})
    ->Args({1, 1000000})
    ->Args({1, 20})
    ->Args({0, 1000000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RayAfterMove)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
