// Collision queries of advanced bodies: CollideAdvBody between two 24-mass rings
// after a step of a pile of 100 such rings (24 x 24 event lookups per query).
#include <benchmark/benchmark.h>

#include <vector>

#include "sprymesh.h"

namespace {

constexpr int kRings = 100;
constexpr int kRingMasses = 24;
constexpr float kRingRadius = 24;
constexpr float kPitch = 64;

/// Rings of 24 masses (rim and 12 spokes) on a lattice, each its own body and
/// group, piled by gravity for a while.
std::vector<sm::TAdvBodyPtr> Pile() {
    sm::TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    sm::TPhysics::UseShiftedGrid(1);
    sm::TPhysics::SetGridSize(128);
    std::vector<sm::TAdvBodyPtr> rings;
    const int perRow = static_cast<int>(2048 / kPitch);
    for (int ring = 0; ring < kRings; ++ring) {
        const float cx = kPitch * 0.5f + kPitch * static_cast<float>(ring % perRow);
        const float cy = 36 + kPitch * static_cast<float>(ring / perRow);
        sm::TAdvBodyPtr b = sm::TAdvBody::Create();
        for (int i = 0; i < kRingMasses; ++i) {
            const double a = 15.0 * i;
            b->MassAdd(cx + static_cast<float>(sm::CosDeg(a) * kRingRadius),
                       cy + static_cast<float>(sm::SinDeg(a) * kRingRadius), 2, 4, 0.5f, ring + 1);
        }
        for (int i = 0; i < kRingMasses; ++i) b->ConAdd(i, (i + 1) % kRingMasses, 0, 1);
        for (int i = 0; i < kRingMasses / 2; ++i) b->ConAdd(i, i + kRingMasses / 2, 0, 1);
        b->Activate();
        rings.push_back(b);
    }
    for (int s = 0; s < 400; ++s) sm::TPhysics::Update();
    return rings;
}

/// arg 0: the pair of rings that touched most in the last step; arg 1: a pair
/// that did not touch.
void CollideAdvBody(benchmark::State& state) {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    std::vector<sm::TAdvBodyPtr> rings = Pile();
    size_t a = 0, b = 1, most = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        for (size_t j = i + 1; j < rings.size(); ++j) {
            const sm::TColEventList found = rings[i]->CollideAdvBody(rings[j]);
            const size_t n = found ? found->size() : 0;
            if (state.range(0) == 0 ? n > most : n == 0) {
                a = i;
                b = j;
                most = n;
                if (state.range(0) != 0) i = j = rings.size();
            }
        }
    }
    size_t events = 0;
    for (auto _ : state) {
        sm::TColEventList found = rings[a]->CollideAdvBody(rings[b]);
        events = found ? found->size() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["lookups"] = kRingMasses * kRingMasses;
    for (auto& r : rings) r->Free();
    sm::TPhysics::Free();
}
BENCHMARK(CollideAdvBody)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
