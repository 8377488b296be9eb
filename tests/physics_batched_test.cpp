// The batched solver: the same bits for any number of threads, run to run and with
// or without SIMD lanes; an event for every pair that ends a step touching; rings
// kept apart as well as the exact order keeps them; bodies at rest staying at rest
// whatever order they were built in; the exact order whenever code of the caller's
// may run during the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internal/batched.h"
#include "internal/physics_internal.h"
#include "internal/step_batched.h"
#include "internal/worker_pool.h"
#include "rest_bodies.h"
#include "ring_quality.h"
#include "soft_rings.h"
#include "sprymesh.h"
#include "state_hash.h"

namespace sm::testing {
namespace {

void Start() {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    TColEvent::SetMode(TColEvent::MODE_UPDATE);
}

/// A scene built in a fresh world: its masses, in a fixed order.
struct Scene {
    const char* name;
    std::function<void(std::vector<TMassPtr>&, std::vector<std::shared_ptr<void>>&)> build;
    int steps;
};

/// Rings, plus what the rings alone do not have: a frozen mass, a weightless one, a
/// library zone and a mass of group 0.
void RingsAndOddities(std::vector<TMassPtr>& out, std::vector<std::shared_ptr<void>>& keep) {
    auto rings = std::make_shared<scenes::SoftRings>(8, true);
    out = rings->masses;
    keep.push_back(rings);
    auto body = std::make_shared<TBody>();
    keep.push_back(body);
    const float y = rings->height - 20;
    const TMassPtr oddities[] = {
        TMass::Create(300, y, 1, 6, 0.5f, -1),  // frozen below
        TMass::Create(520, y, 0, 5, 0.5f, -1),  // weightless
        TMass::Create(700, 40, 1, 5, 0.5f, 0),  // meets only the box
        TMass::Create(306, y - 30, 1, 5, 0.3f, -1),
    };
    oddities[0]->Freeze();
    for (const TMassPtr& m : oddities) {
        TConstraint::Create(m, m, 1, 0)->Assign(*body);
        out.push_back(m);
    }
    auto area = std::make_shared<std::vector<float>>(
        std::vector<float>{900, 700, 1100, 700, 1100, 760, 900, 760});
    TZonePtr zone = TZone::Create(area, TZone::FILL, 0.5f, 7, 1);
    zone->Activate();
    keep.push_back(zone);
}

/// Rings in which every third link is damped and every fifth breaks at a stretch the
/// landing reaches, and a rim holding a gas dropped among them.
void RingsWithExtras(std::vector<TMassPtr>& out, std::vector<std::shared_ptr<void>>& keep) {
    auto rings = std::make_shared<scenes::SoftRings>(10, true);
    out = rings->masses;
    keep.push_back(rings);
    int k = 0;
    for (const auto& b : rings->bodies) {
        for (const TConstraintPtr& c : b->GetConstraints()) {
            if (k % 3 == 0) c->SetDamping(0.3f);
            if (k % 5 == 0) c->SetBreakStress(1.03f);
            ++k;
        }
    }
    TAdvBodyPtr rim = TAdvBody::Create();
    std::vector<int> hull;
    for (int j = 0; j < 20; ++j) {
        const float a = j * 6.2831853f / 20;
        hull.push_back(rim->MassAdd(rings->width / 2 + 30 * std::cos(a), 40 + 30 * std::sin(a), 1,
                                    3, 0.5f, 9));
    }
    for (int j = 0; j < 20; j += 2) rim->ConAdd(j, (j + 1) % 20, -1, 1);
    for (int j = 1; j < 20; j += 2) rim->ConAdd(j, (j + 1) % 20, -1, 1);
    rim->SetHull(hull);
    rim->SetPressure(0.5f);
    rim->Activate();
    for (int j = 0; j < 20; ++j) out.push_back(rim->MassGet(j));
    keep.push_back(std::shared_ptr<void>(new TAdvBodyPtr(rim), [](void* p) {
        auto* b = static_cast<TAdvBodyPtr*>(p);
        (*b)->Free();
        delete b;
    }));
}

const Scene kScenes[] = {
    {"rings, grid on",
     [](std::vector<TMassPtr>& out, std::vector<std::shared_ptr<void>>& keep) {
         auto s = std::make_shared<scenes::SoftRings>(40, true);
         out = s->masses;
         keep.push_back(s);
     },
     150},
    {"rings, grid off",
     [](std::vector<TMassPtr>& out, std::vector<std::shared_ptr<void>>& keep) {
         auto s = std::make_shared<scenes::SoftRings>(12, false);
         out = s->masses;
         keep.push_back(s);
     },
     150},
    {"rings with a frozen and a weightless mass, a zone", RingsAndOddities, 200},
    {"rings with damped and breaking links, a gas", RingsWithExtras, 150},
};

struct Solve {
    int solver, threads, lanes;
    TStepProfile* profile = nullptr;  // the last step's phases, timed, when given
};

uint64_t RunScene(const Scene& scene, Solve run) {
    std::vector<TMassPtr> ms;
    std::vector<std::shared_ptr<void>> keep;
    scene.build(ms, keep);
    TPhysics::SetSolver(run.solver);
    TPhysics::SetThreads(run.threads);
    detail::BatchedSetLanes(*currentWorld, run.lanes);
    TPhysics::SetProfiling(run.profile != nullptr);
    for (int k = 0; k < scene.steps; ++k) TPhysics::Update();
    if (run.profile) *run.profile = TPhysics::GetStepProfile();
    const uint64_t h = scenes::StateHash(ms);
    keep.clear();
    TPhysics::Free();
    return h;
}

// A world's first batched step meets its caches never built, whatever ran before.
TEST(BatchedSolver, StepsAnEmptyWorldFromTheStart) {
    Start();
    TPhysics::Create(200, 100, 0.1f, 0, 2);
    TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
    for (int k = 0; k < 3; ++k) TPhysics::Update();
    // A body added later is stepped.
    TBody body;
    TMassPtr m = TMass::Create(50, 20, 1, 5, 0.5f, -1);
    TConstraint::Create(m, m, 1, 0)->Assign(body);
    for (int k = 0; k < 3; ++k) TPhysics::Update();
    EXPECT_GT(m->posY, 20.0f);
    body.Clear();
    TPhysics::Free();
}

// Timing the phases changes no bit of either solver's; the phases cover the step,
// and those a solver does not have stay 0.
TEST(StepProfile, ChangesNoBitAndItsPhasesCoverTheStep) {
    Start();
    using P = TStepProfile;
    for (const Scene& scene : kScenes) {
        for (int solver : {TPhysics::SOLVER_EXACT, TPhysics::SOLVER_BATCHED}) {
            SCOPED_TRACE(std::string(scene.name) + (solver ? ", batched" : ", exact"));
            P p;
            const uint64_t timed = RunScene(scene, {solver, 2, 8, &p});
            EXPECT_EQ(timed, RunScene(scene, {solver, 2, 8}));
            EXPECT_EQ(p.solver, solver);
            float sum = 0;
            for (int k = 0; k < P::TOTAL; ++k) {
                EXPECT_GE(p.ms[k], 0.0f) << P::Name(k);
                sum += p.ms[k];
            }
            EXPECT_NEAR(sum, p.ms[P::TOTAL], 1e-3f + 1e-4f * p.ms[P::TOTAL]);
            for (int k : {P::INTEGRATE, P::CONSTRAINTS, P::CONTACTS, P::EVENTS})
                EXPECT_GT(p.ms[k], 0.0f) << P::Name(k);
            for (int k : {P::PAIRS, P::COLOUR, P::ZONES}) {
                if (solver == TPhysics::SOLVER_EXACT)
                    EXPECT_EQ(p.ms[k], 0.0f) << P::Name(k);
                else
                    EXPECT_GT(p.ms[k], 0.0f) << P::Name(k);
            }
        }
    }
    // Off, or turned off again, there is nothing to read.
    TPhysics::Create(200, 100, 0.1f, 0, 2);
    TPhysics::SetProfiling(1);
    TPhysics::Update();
    EXPECT_GT(TPhysics::GetPhaseTime(P::TOTAL), 0.0f);
    EXPECT_EQ(TPhysics::GetPhaseTime(P::PHASES), 0.0f);
    TPhysics::SetProfiling(0);
    TPhysics::Update();
    EXPECT_EQ(TPhysics::GetProfiling(), 0);
    EXPECT_EQ(TPhysics::GetPhaseTime(P::TOTAL), 0.0f);
    TPhysics::Free();
}

TEST(BatchedSolver, SameBitsForAnyThreadsRunToRunAndWithoutLanes) {
    Start();
    const int B = TPhysics::SOLVER_BATCHED;
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const uint64_t exact = RunScene(scene, {TPhysics::SOLVER_EXACT, 1, 8});
        const uint64_t one = RunScene(scene, {B, 1, 4});
        EXPECT_NE(one, exact) << "the batched solver did not run";
        for (Solve run : {Solve{B, 1, 4}, Solve{B, 2, 4}, Solve{B, 3, 4}, Solve{B, 1, 8},
                          Solve{B, 2, 8}, Solve{B, 3, 8}, Solve{B, 1, 1}, Solve{B, 2, 1}}) {
            EXPECT_EQ(RunScene(scene, run), one)
                << run.threads << " threads, " << run.lanes << " lanes";
        }
    }
}

// What a step keeps between calls belongs to its world: a world made after others
// (which left their caches, threads and grid counts behind) gives the bits of the
// first world made in the process, on either solver.
TEST(BatchedSolver, AWorldMadeAfterAnotherGivesTheBitsOfAFreshOne) {
    Start();
    const Scene& rings = kScenes[0];
    for (int solver : {TPhysics::SOLVER_BATCHED, TPhysics::SOLVER_EXACT}) {
        SCOPED_TRACE(solver);
        const uint64_t first = RunScene(rings, {solver, 2, 8});
        // Other worlds in between: another scene, other threads, and one replaced
        // in the middle of its run rather than freed.
        RunScene(kScenes[2], {solver, 3, 4});
        {
            std::vector<TMassPtr> ms;
            std::vector<std::shared_ptr<void>> keep;
            kScenes[1].build(ms, keep);
            TPhysics::SetSolver(solver);
            for (int k = 0; k < 20; ++k) TPhysics::Update();
            EXPECT_EQ(RunScene(rings, {solver, 2, 8}), first) << "made while another was current";
        }
        EXPECT_EQ(RunScene(rings, {solver, 2, 8}), first) << "made after others were freed";
    }
}

/// Overlap of two masses (sum of radii minus distance); at most 0 when apart.
float Overlap(const TMass& a, const TMass& b) {
    return a.radius + b.radius - std::hypot(a.posX - b.posX, a.posY - b.posY);
}

/// Over a run of the ring scene: pairs that ended a step touching, and those of them
/// without an event.
struct Misses {
    int touching = 0, missed = 0;
};

Misses RunCountingMisses(int solver, bool grid) {
    // A second row falls onto the first, the rims assigned link after link so that in
    // the exact step the rings roll into one another: a pile that keeps moving.
    scenes::SoftRings s(40, grid, scenes::SoftRings::Start::Top, scenes::RimOrder::InOrder);
    TPhysics::SetSolver(solver);
    TPhysics::SetThreads(2);
    std::vector<TMass*> byX;
    for (const TMassPtr& m : s.masses) byX.push_back(m.get());
    Misses out;
    for (int step = 0; step < 200; ++step) {
        TPhysics::Update();
        // Sweep along x: a pair can only touch within the sum of its radii.
        std::sort(byX.begin(), byX.end(),
                  [](const TMass* a, const TMass* b) { return a->posX < b->posX; });
        for (size_t a = 0; a < byX.size(); ++a) {
            for (size_t b = a + 1; b < byX.size() && byX[b]->posX - byX[a]->posX < 8; ++b) {
                TMass& ma = *byX[a];
                TMass& mb = *byX[b];
                if (ma.colGroup == mb.colGroup || !(Overlap(ma, mb) > 0)) continue;
                ++out.touching;
                TColEventPtr e = TColEvent::Seek(ma.shared_from_this(), mb.shared_from_this());
                if (e) {
                    EXPECT_EQ(e->GetID(), TColEvent::MASS_MASS);
                } else {
                    ++out.missed;
                }
            }
        }
    }
    TPhysics::Free();
    return out;
}

TEST(BatchedSolver, PairsThatEndAStepTouchingHaveTheirEventsAsInTheExactOrder) {
    // In either order a contact solved late in the last pass can press together a
    // pair solved before it, which then ends the step touching with no event of its
    // own. The two orders pile the rings differently (the batched step's rings do not
    // roll), so they are held to the share of the touching pairs: the batched order
    // may leave at most twice the exact one's (measured, grid on: 3.5% against 2.3%).
    Start();
    for (bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "grid on" : "grid off");
        const Misses exact = RunCountingMisses(TPhysics::SOLVER_EXACT, grid);
        const Misses batched = RunCountingMisses(TPhysics::SOLVER_BATCHED, grid);
        EXPECT_GT(batched.touching, 500);  // the rings did pile up
        EXPECT_LE(static_cast<double>(batched.missed) / batched.touching,
                  2.0 * exact.missed / exact.touching)
            << batched.missed << " of " << batched.touching << " against " << exact.missed << " of "
            << exact.touching;
    }
}

// A finite mass whose radius is too large for the contact's arithmetic (its squares
// would overflow) meets no other mass, as one that is no finite number: rings near
// it step to the same bits as without it, in every store of the exact step and in
// the batched one.
TEST(BatchedSolver, AMassTooLargeForContactsMeetsNoOtherInEitherStep) {
    Start();
    struct Way {
        const char* name;
        int solver;
        bool grid, packed;
    } ways[] = {
        {"exact, grid on", TPhysics::SOLVER_EXACT, true, false},
        {"exact, grid on, packed", TPhysics::SOLVER_EXACT, true, true},
        {"exact, grid off", TPhysics::SOLVER_EXACT, false, false},
        {"exact, grid off, packed", TPhysics::SOLVER_EXACT, false, true},
        {"batched, grid on", TPhysics::SOLVER_BATCHED, true, false},
        {"batched, grid off", TPhysics::SOLVER_BATCHED, false, false},
    };
    for (const Way& way : ways) {
        for (float radius : {1e30f, 3e38f, 0x1p61f}) {
            SCOPED_TRACE(std::string(way.name) + ", radius " + std::to_string(radius));
            const auto run = [&](bool huge) {
                scenes::SoftRings s(4, way.grid);
                TPhysics::SetSolver(way.solver);
                currentWorld->internals->packFrom =
                    way.packed ? detail::PackFrom{0, 0} : detail::PackFrom{1 << 30, 1 << 30};
                TBody body;
                // 660 units from the first ring's centre, in a group of its own.
                const TMassPtr& rim = s.masses[0];
                TMassPtr m = TMass::Create(rim->posX + 660, rim->posY, 1, radius, 0.5f, -1);
                if (huge) TConstraint::Create(m, m, 1, 0)->Assign(body);
                for (int k = 0; k < 20; ++k) TPhysics::Update();
                for (const TMassPtr& r : s.masses) {
                    EXPECT_TRUE(std::isfinite(r->posX) && std::isfinite(r->posY));
                }
                const uint64_t h = scenes::StateHash(s.masses);
                body.Clear();
                TPhysics::Free();
                return h;
            };
            EXPECT_EQ(run(true), run(false));
        }
    }
    // Up to the bound it meets others as any mass does.
    TPhysics::Create(2048, 1024, 0, 0, 1);
    TMassPtr big = TMass::Create(0, 0, 1, 0x1p60f, 0, 1);
    TMassPtr small = TMass::Create(10, 0, 1, 1, 0, 2);
    big->Collide(small.get());
    EXPECT_NE(small->posX, 10.0f);
    EXPECT_TRUE(std::isfinite(small->posX));
    TPhysics::Free();
}

/// The pairs of the last step's events, (lower mass index, higher) or (mass, -1) for
/// the box.
std::set<std::pair<int, int>> EventPairs(const std::vector<TMassPtr>& ms) {
    std::set<std::pair<int, int>> out;
    const auto index = [&](const TMass* m) {
        for (size_t k = 0; k < ms.size(); ++k) {
            if (ms[k].get() == m) return static_cast<int>(k);
        }
        return -2;
    };
    while (TColEventPtr e = TColEvent::Poll()) {
        const int a = index(e->GetMass1().get());
        const int b = e->GetMass2() ? index(e->GetMass2().get()) : -1;
        out.insert(b == -1 ? std::pair{a, -1} : std::pair{std::min(a, b), std::max(a, b)});
    }
    return out;
}

// The batched box pass picks the masses beyond a wall out in lanes before it corrects
// them: moving masses beyond each wall, beyond two at a corner, just beyond one, just
// clear of one and clear of all end where the exact step puts them, with the same box
// events, at every width (ten masses: a group of eight and a tail of two at 8 lanes).
// The pass looks first with the largest radius for all: the last mass is the largest,
// beyond the floor by its own radius only (an inset by any other misses it), and the
// one just clear of a wall is looked at and must be left alone.
TEST(BatchedSolver, HoldsMassesBeyondEveryWallAsTheExactStep) {
    Start();
    const float at[][2] = {{-3, 100},  {403, 60},  {200, -2},  {150, 204}, {-1, -1},
                           {402, 203}, {100, 100}, {4.5f, 50}, {396, 150}, {300, 195.5f}};
    const auto run = [&](int solver, int lanes, std::set<std::pair<int, int>>& events) {
        TPhysics::Create(400, 200, 0, 0, 1);
        TPhysics::SetSolver(solver);
        detail::BatchedSetLanes(*currentWorld, lanes);
        TBody body;
        std::vector<TMassPtr> ms;
        for (const auto& p : at) {
            const float radius = p[0] == 300 ? 9 : 5;
            ms.push_back(
                TMass::Create(p[0], p[1], 1, radius, 0.5f, static_cast<int>(ms.size()) + 1));
            ms.back()->oldPosX = p[0] - 1.5f;  // moving, so that the box's friction acts
            ms.back()->oldPosY = p[1] + 0.75f;
            TConstraint::Create(ms.back(), ms.back(), 1, 0)->Assign(body);
        }
        TPhysics::Update();
        events = EventPairs(ms);
        std::vector<float> out;
        for (const TMassPtr& m : ms)
            out.insert(out.end(), {m->posX, m->posY, m->oldPosX, m->oldPosY});
        body.Clear();
        TPhysics::Free();
        return out;
    };
    std::set<std::pair<int, int>> exactEvents;
    const std::vector<float> exact = run(TPhysics::SOLVER_EXACT, 8, exactEvents);
    EXPECT_EQ(exactEvents.size(), 8u);  // the masses beyond a wall once they have moved
    for (int lanes : {1, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << lanes << " lanes");
        std::set<std::pair<int, int>> events;
        EXPECT_EQ(run(TPhysics::SOLVER_BATCHED, lanes, events), exact);
        EXPECT_EQ(events, exactEvents);
    }
}

TEST(BatchedSolver, RaisesTheEventsOfTheExactOrderWhereBothFindTheSamePairs) {
    Start();
    // A row of masses resting on the floor, each pressed into the next, and one
    // dropped onto the middle: both orders find the same touching pairs.
    std::set<std::pair<int, int>> seen[2];
    for (int solver : {TPhysics::SOLVER_EXACT, TPhysics::SOLVER_BATCHED}) {
        TPhysics::Create(400, 200, 0.1f, 0, 2);
        TPhysics::UseShiftedGrid(1);
        TPhysics::SetSolver(solver);
        TBody body;
        std::vector<TMassPtr> ms;
        for (int k = 0; k < 8; ++k)
            ms.push_back(TMass::Create(100 + 9.5f * k, 195, 1, 5, 0.5f, -1));
        ms.push_back(TMass::Create(133, 185.5f, 1, 5, 0.5f, -1));
        for (const TMassPtr& m : ms) TConstraint::Create(m, m, 1, 0)->Assign(body);
        TPhysics::Update();
        seen[solver] = EventPairs(ms);
        body.Clear();
        TPhysics::Free();
    }
    EXPECT_GE(seen[0].size(), 8u + 7u);
    EXPECT_EQ(seen[1], seen[0]);
}

TEST(BatchedSolver, KeepsRingsApartAsWellAsTheExactOrder) {
    Start();
    scenes::RingQuality q[2];
    for (int solver : {TPhysics::SOLVER_EXACT, TPhysics::SOLVER_BATCHED}) {
        // Rims assigned link after link: in the exact step the rings roll into one
        // another, a busier pile.
        scenes::SoftRings s(40, true, scenes::SoftRings::Start::Top, scenes::RimOrder::InOrder);
        TPhysics::SetSolver(solver);
        for (int k = 0; k < 360; ++k) s.Step();
        q[solver] = scenes::MeasureQuality(s);
        TPhysics::Free();
    }
    const scenes::RingQuality &exact = q[0], &batched = q[1];
    EXPECT_GT(exact.touching, 0);
    EXPECT_GT(batched.touching, 0);
    EXPECT_LE(batched.overlapMax, 1.25 * exact.overlapMax);
    EXPECT_LE(batched.overlapMean, 1.25 * exact.overlapMean);
    EXPECT_LE(batched.outsideMax, 1.25 * exact.outsideMax);
    EXPECT_LE(batched.ringsInside, 1.25 * exact.ringsInside);
}

// Constraint blocks end between bodies, so that rings (each rim's even links, then its
// odd ones, then its spokes: a place after an even link joins no mass seen yet but is
// inside the ring) fall in blocks that share no mass, all in the first group.
TEST(BatchedSolver, CutsConstraintBlocksBetweenBodies) {
    Start();
    scenes::SoftRings s(100, true, scenes::SoftRings::Start::Top);
    TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
    s.Step();
    const detail::Constraints& c = currentWorld->internals->batched->cons;
    const int blocks = static_cast<int>(c.start.size() - 1) / (detail::kColours + 1);
    EXPECT_GT(blocks, 1);
    EXPECT_EQ(c.groupStart[1], blocks);  // every block in group 0
    TPhysics::Free();
}

// At 2 iterations a dropped pile presses masses through the floor; in the batched step
// no centre is left beyond it at the end of a step (the exact step leaves some: 47 of
// these 2,400 at one time or another).
TEST(BatchedSolver, NoMassEndsAStepOutsideTheBox) {
    Start();
    scenes::SoftRings s(100, true, scenes::SoftRings::Start::Top);
    TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
    int escaped = 0;
    for (int k = 0; k < 360; ++k) {
        s.Step();
        escaped = std::max(escaped, scenes::CountEscaped(s));
    }
    EXPECT_EQ(escaped, 0);
    EXPECT_GT(scenes::MeasureQuality(s).outsideMax, 0.5);  // pressed into the floor all the same
    TPhysics::Free();
}

// A body dropped onto flat ground stays where it came to rest, whatever order its
// constraints were assigned in: its centre and its turn, averaged over steps 400 to
// 1,399 and over 2,400 to 3,399, lie less than 3 units and 10 degrees apart. The
// exact step sweeps in assignment order, so only a body built without a direction
// around its loops (the ring scene's rim) rests there in every case.
TEST(BatchedSolver, BodiesAtRestStayAtRestWhateverTheirBuildOrder) {
    Start();
    using scenes::RestBody;
    using scenes::RestFloor;
    const int B = TPhysics::SOLVER_BATCHED, E = TPhysics::SOLVER_EXACT;
    struct Case {
        RestBody body;
        int solver, threads;
    } cases[] = {
        {RestBody::RingEvenThenOdd, E, 1},
        {RestBody::RingEvenThenOdd, B, 1},
        {RestBody::RingInOrder, B, 1},
        {RestBody::RingReversed, B, 1},
        {RestBody::Blob, B, 1},
        {RestBody::Blob, B, 2},
        {RestBody::RingInOrder, B, 2},
    };
    for (const Case& c : cases) {
        for (RestFloor floor : {RestFloor::Box, RestFloor::Zone}) {
            SCOPED_TRACE(::testing::Message()
                         << scenes::Name(c.body) << " on " << scenes::Name(floor) << ", "
                         << (c.solver == B ? "batched, " : "exact, ") << c.threads << " threads");
            const scenes::RestDrift d = scenes::MeasureRest(c.body, floor, c.solver, c.threads);
            EXPECT_LT(d.drift, 3.0);
            EXPECT_LT(d.turn, 10.0);
        }
    }
}

TEST(BatchedSolver, TakesTheExactOrderWhenCallerCodeMayRun) {
    Start();
    const Scene& scene = kScenes[2];  // rings with a zone
    const uint64_t exact = RunScene(scene, {TPhysics::SOLVER_EXACT, 1, 4});
    struct Case {
        const char* what;
        std::function<std::function<void()>()> install;  // returns the undo
    } cases[] = {
        {"a hook on the collision events",
         [] {
             const int handle =
                 HookAdd(TColEvent::HookId(), [](int, const ObjectPtr& d, void*) { return d; });
             return [handle] { HookRemove(TColEvent::HookId(), handle); };
         }},
        {"a zone response of the caller's",
         [] {
             for (int k = 0; k < zones.count; ++k) {
                 if (TZone* z = zones.items[k].get()) z->OverrideCollision(TZone::ColDefault);
             }
             return [] {};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TMassPtr> ms;
        std::vector<std::shared_ptr<void>> keep;
        scene.build(ms, keep);
        const std::function<void()> undo = c.install();
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TPhysics::SetThreads(2);
        for (int k = 0; k < scene.steps; ++k) TPhysics::Update();
        EXPECT_EQ(scenes::StateHash(ms), exact);
        undo();
        keep.clear();
        TPhysics::Free();
    }
}

/// Every active mass registered once, where it says, the cells listing their masses
/// in slot order, no copy of a mass past a cell's end (the exact step tests four
/// entries at a time); with atPositions, in the cell of its position.
void ExpectGridWhole(const std::vector<TMassPtr>& ms, bool atPositions) {
    TPhysics& w = *currentWorld;
    size_t entries = 0;
    for (int x = 0; x < MAX_GRID; ++x) {
        for (int y = 0; y < MAX_GRID; ++y) {
            const GridCell& cell = w.shiftgrid[x][y];
            entries += cell.Masses().size();
            for (int e = cell.size; e < cell.capacity; ++e)
                ASSERT_EQ(cell.lanes[e >> 2].g[e & 3], 0.0f) << "past the end of a cell";
            int last = -1;
            for (int e = 0; e < cell.size; ++e) {
                if (!detail::CellWho(cell)[e]) continue;
                ASSERT_GT(detail::CellSlots(cell)[e], last);
                last = detail::CellSlots(cell)[e];
            }
        }
    }
    EXPECT_EQ(entries, ms.size());
    for (const TMassPtr& m : ms) {
        ASSERT_TRUE(m->gridlink);
        ASSERT_EQ(detail::CellWho(*m->gridlink)[m->gridSlot], m.get());
        ASSERT_EQ(detail::CellSlots(*m->gridlink)[m->gridSlot], m->aIndex);
        ASSERT_EQ(m->gridlink, &w.shiftgrid[m->gridx][m->gridy]);
        if (!atPositions) continue;
        ASSERT_EQ(m->gridx, detail::GridCoord(m->posX, w.ratiox, w.gridsize));
        ASSERT_EQ(m->gridy, detail::GridCoord(m->posY, w.ratioy, w.gridsize));
    }
}

TEST(BatchedSolver, LeavesEveryMassRegisteredInTheCellOfItsPosition) {
    // The exact step reads the cells it finds: a batched step must leave each mass
    // registered where it ends, once, the cells listing their masses in slot order
    // (whichever thread filled them), and an exact step after it must find the cells
    // whole.
    Start();
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        scenes::SoftRings s(40, true);
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TPhysics::SetThreads(threads);
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 120; ++k) s.Step();
            // The exact step registers a mass before it moves on.
            ExpectGridWhole(s.masses, round == 0);
            TPhysics::SetSolver(TPhysics::SOLVER_EXACT);  // the second round runs exact
        }
        TPhysics::Free();
    }
}

// The batched step keeps the registrations it made for the next step: whatever
// changes one in between must not leave the grid with stale entries.
TEST(BatchedSolver, KeepsTheGridWholeWhenRegistrationsChangeBetweenSteps) {
    Start();
    using Scene = std::unique_ptr<scenes::SoftRings>;
    struct Case {
        const char* change;
        std::function<void(Scene&, std::vector<TMassPtr>&)> apply;
    };
    const Case cases[] = {
        {"masses off the grid and back",
         [](Scene& s, std::vector<TMassPtr>&) {
             for (size_t k = 0; k < s->masses.size(); k += 7) {
                 s->masses[k]->RemoveFromGrid();
                 s->masses[k]->AddToGrid();
             }
         }},
        {"an exact step",
         [](Scene& s, std::vector<TMassPtr>&) {
             s->masses[0]->Position(10, 10);  // into a cell nobody was in
             TPhysics::SetSolver(TPhysics::SOLVER_EXACT);
             s->Step();
             TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
         }},
        {"a mass gone, another in its slot",
         [](Scene& s, std::vector<TMassPtr>& ms) {
             TMassPtr gone = TMass::Create(60, 40, 1, 5, 0.5f, -1);
             gone->AddRef();
             s->Step();
             gone->SubRef();
             TMassPtr come = TMass::Create(90, 40, 1, 5, 0.5f, -1);
             come->AddRef();
             ms.push_back(come);
         }},
        {"a new world",
         [](Scene& s, std::vector<TMassPtr>& ms) {
             ms.clear();
             s.reset();
             s = std::make_unique<scenes::SoftRings>(20, true);
             ms = s->masses;
             TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        Scene s = std::make_unique<scenes::SoftRings>(20, true);
        std::vector<TMassPtr> ms = s->masses;
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        for (int step = 0; step < 150; ++step) s->Step();
        k.apply(s, ms);
        for (int step = 0; step < 3; ++step) s->Step();
        ExpectGridWhole(ms, true);
        ms.clear();
        s.reset();
        TPhysics::Free();
    }
}

// What the batched step has nothing of: no constraint, no mass at all.
TEST(BatchedSolver, StepsAWorldWithoutConstraintsOrMasses) {
    Start();
    for (int masses : {3, 0}) {
        TPhysics::Create(200, 200, 0.5f, 0, 2);
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        std::vector<TMassPtr> ms;
        for (int k = 0; k < masses; ++k) {
            ms.push_back(TMass::Create(50 + 30 * k, 50, 1, 5, 0.5f, -1));
            ms.back()->AddRef();  // active
        }
        for (int s = 0; s < 200; ++s) TPhysics::Update();
        for (const TMassPtr& m : ms) EXPECT_FLOAT_EQ(m->posY, 195) << "at rest on the floor";
        TPhysics::Free();
    }
}

// The step keeps the constraints' layout from step to step and reads only their
// numbers while nothing else changed: what a caller changes between steps still
// counts at the next one. Two masses 20 apart, joined at rest; each change asks for
// 40, which one relaxation gives.
TEST(BatchedSolver, ChangesBetweenStepsCountAtTheNext) {
    Start();
    using Change = std::function<void(TBody&, const TMassPtr&, const TMassPtr&, TConstraint&)>;
    struct Case {
        const char* change;
        Change apply;
        float movedA, movedB;  // along x in the next step
    };
    const Case cases[] = {
        {"rest length", [](TBody&, const TMassPtr&, const TMassPtr&, TConstraint&) {}, -10, 10},
        {"stiffness",
         [](TBody&, const TMassPtr&, const TMassPtr&, TConstraint& c) { c.stiffness = 0.5f; }, -5,
         5},
        {"a mass", [](TBody&, const TMassPtr& a, const TMassPtr&, TConstraint&) { a->mass = 3; },
         -5, 15},
        {"a frozen mass",
         [](TBody&, const TMassPtr& a, const TMassPtr&, TConstraint&) { a->Freeze(); }, 0, 20},
        {"another constraint in its place",
         [](TBody& body, const TMassPtr& a, const TMassPtr& b, TConstraint& c) {
             c.Free(body);
             TConstraint::Create(a, b, 40, 0.25f)->Assign(body);
         },
         -2.5f, 2.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        TPhysics::Create(400, 400, 0, 0, 1);
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TBody body;
        TMassPtr a = TMass::Create(100, 100, 1, 1, 0.5f, -1);
        TMassPtr b = TMass::Create(120, 100, 1, 1, 0.5f, -1);
        TConstraintPtr c = TConstraint::Create(a, b, 20, 1);
        c->Assign(body);
        for (int s = 0; s < 3; ++s) TPhysics::Update();  // at rest, the layout kept
        ASSERT_EQ(a->posX, 100);
        c->restLength = 40;
        k.apply(body, a, b, *c);
        TPhysics::Update();
        EXPECT_NEAR(a->posX, 100 + k.movedA, 1e-3);
        EXPECT_NEAR(b->posX, 120 + k.movedB, 1e-3);
        body.Clear();
        TPhysics::Free();
    }
}

// Each thread takes its own run of a job's pieces first, then what is left of the
// others': every piece still runs once, whatever the threads and the pieces.
TEST(BatchedSolver, WorkerPoolRunsEveryPieceOnce) {
    detail::WorkerPool pool;
    for (int threads : {1, 2, 3, 5}) {
        pool.Resize(threads);
        for (int pieces : {0, 1, 2, 3, 7, 64, 1000}) {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::atomic<int>> runs(static_cast<size_t>(pieces));
                pool.For(pieces, [&](int k) { runs[static_cast<size_t>(k)].fetch_add(1); });
                for (int k = 0; k < pieces; ++k) {
                    ASSERT_EQ(runs[static_cast<size_t>(k)].load(), 1)
                        << threads << " threads, piece " << k << " of " << pieces;
                }
            }
        }
    }
}

TEST(BatchedSolver, SettingsBelongToTheWorld) {
    Start();
    EXPECT_EQ(TPhysics::GetSolver(), TPhysics::SOLVER_EXACT);  // no world
    TPhysics::Create(100, 100, 0, 0, 1);
    EXPECT_EQ(TPhysics::GetSolver(), TPhysics::SOLVER_EXACT);
    EXPECT_EQ(TPhysics::GetThreads(), 1);
    PhysicsSetSolver(TPhysics::SOLVER_BATCHED);
    EXPECT_EQ(PhysicsGetSolver(), TPhysics::SOLVER_BATCHED);
    TPhysics::SetSolver(7);
    EXPECT_EQ(TPhysics::GetSolver(), TPhysics::SOLVER_EXACT);
    for (auto [asked, got] : {std::pair{0, 1}, {-3, 1}, {2, 2}, {1000, 64}}) {
        PhysicsSetThreads(asked);
        EXPECT_EQ(PhysicsGetThreads(), got) << asked;
    }
    TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
    TPhysics::Create(100, 100, 0, 0, 1);  // a new world starts exact, on one thread
    EXPECT_EQ(TPhysics::GetSolver(), TPhysics::SOLVER_EXACT);
    EXPECT_EQ(TPhysics::GetThreads(), 1);
    TPhysics::Free();
}

}  // namespace
}  // namespace sm::testing
