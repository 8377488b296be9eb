// Steps the soft-ring scene and prints one line:
//   sprymesh grid-on|grid-off RINGS MASSES MS_PER_STEP STEPS_PER_S
// (median step time over the timed steps, wall clock or, with --clock cpu, thread time), then a
// line of how well the rings are kept apart at the end:
//   quality SOLVER THREADS overlap-max X overlap-mean X outside-max X rings-inside N
//           tangled SHARE escaped N [drift-mean X drift-max X turn-mean X turn-max X]
// (tangled: the share of rings with another ring's mass inside their rim; outside-max: the
// deepest a mass's circle reaches through a wall of the box; escaped: the most masses whose
// centre lay beyond a wall after any step of the run; with --start low, how far the ring
// centres moved and how far the rings turned, in degrees, over the timed steps), and, with
// --hash on, a hash of every mass's final state so that two builds can be checked for the same
// bits. --solver exact|batched and --threads N choose the step's solver, --iterations N the
// world's iterations (default 2), --start top|low where the rings start (top: dropped from the
// top of the box; low: stacked from the floor up, a pile that should hold), --lanes 1|4|8
// the batched step's width (8: the widest the processor has; all give the same bits).
// --continuous on sweeps fast masses after each step (TPhysics::SetContinuous).
// --profile on times the step's phases (TPhysics::SetProfiling, from the first step) and
// prints their means over the timed steps:
//   profile SOLVER integrate X pairs X colour X ... total X
// --sleep on lets still islands sleep (TPhysics::SetSleep; --sleep-speed its speed) and prints
//   sleep asleep-at STEP awake N fastest V
// (the first step, warm steps counted, after which every mass slept, or -1; the awake
// masses and the fastest mass's speed at the end).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "internal/step_batched.h"
#include "rest_bodies.h"
#include "ring_quality.h"
#include "soft_rings.h"
#include "state_hash.h"

namespace {

/// Milliseconds of wall time, or of this thread's processor time (steadier on a
/// machine shared with other work).
double Now(bool cpu) {
    if (cpu) {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    }
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char kUsage[] =
    "usage: rings [--rings R] [--grid on|off] [--warm N] [--steps N] [--hash on|off]\n"
    "             [--clock wall|cpu] [--solver exact|batched] [--threads N]\n"
    "             [--iterations N] [--start top|low] [--lanes 1|4|8] [--profile on|off]\n"
    "             [--sleep on|off] [--sleep-speed V] [--continuous on|off]\n";

}  // namespace

int main(int argc, char** argv) {
    int rings = 100, warm = 60, steps = 300, threads = 1, iterations = 2, lanes = 8;
    bool grid = true, hash = false, cpu = false, batched = false, low = false, profile = false;
    bool sleep = false;
    float sleepSpeed = 0.02f;
    bool continuous = false;
    for (int a = 1; a < argc; a += 2) {
        if (!std::strcmp(argv[a], "--help") || !std::strcmp(argv[a], "-h")) {
            std::printf("%s", kUsage);
            return 0;
        }
        if (a + 1 >= argc) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        const char* v = argv[a + 1];
        if (!std::strcmp(argv[a], "--rings")) {
            rings = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--grid")) {
            grid = std::strcmp(v, "off") != 0;
        } else if (!std::strcmp(argv[a], "--sleep-speed")) {
            sleepSpeed = static_cast<float>(std::atof(v));
        } else if (!std::strcmp(argv[a], "--sleep")) {
            sleep = !std::strcmp(v, "on");
        } else if (!std::strcmp(argv[a], "--continuous")) {
            continuous = !std::strcmp(v, "on");
        } else if (!std::strcmp(argv[a], "--profile")) {
            profile = !std::strcmp(v, "on");
        } else if (!std::strcmp(argv[a], "--hash")) {
            hash = std::strcmp(v, "off") != 0;
        } else if (!std::strcmp(argv[a], "--clock")) {
            cpu = !std::strcmp(v, "cpu");
        } else if (!std::strcmp(argv[a], "--warm")) {
            warm = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--steps")) {
            steps = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--solver")) {
            batched = !std::strcmp(v, "batched");
        } else if (!std::strcmp(argv[a], "--threads")) {
            threads = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--lanes")) {
            lanes = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--iterations")) {
            iterations = std::atoi(v);
        } else if (!std::strcmp(argv[a], "--start")) {
            if (std::strcmp(v, "top") && std::strcmp(v, "low")) {
                std::fprintf(stderr, "--start is top or low\n");
                return 2;
            }
            low = !std::strcmp(v, "low");
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    if (rings < 1 || steps < 1 || warm < 0 || threads < 1 || iterations < 1) {
        std::fprintf(stderr, "rings, steps, threads and iterations must be positive\n");
        return 2;
    }
    using sm::scenes::SoftRings;
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    SoftRings scene(rings, grid, low ? SoftRings::Start::Low : SoftRings::Start::Top);
    sm::TPhysics::SetSolver(batched ? sm::TPhysics::SOLVER_BATCHED : sm::TPhysics::SOLVER_EXACT);
    sm::TPhysics::SetThreads(threads);
    sm::TPhysics::SetIterations(iterations);
    sm::detail::BatchedSetLanes(*sm::currentWorld, lanes);
    sm::TPhysics::SetProfiling(profile);
    sm::TPhysics::SetSleep(sleep);
    sm::TPhysics::SetSleepSpeed(sleepSpeed);
    int asleepAt = -1, stepped = 0;
    auto noteSleep = [&] {
        ++stepped;
        if (sleep && asleepAt < 0 && sm::TPhysics::AwakeMassCount() == 0) asleepAt = stepped;
    };
    sm::TPhysics::SetContinuous(continuous);
    // Masses that left the box, checked after every step (outside the timing).
    int escaped = 0;
    for (int k = 0; k < warm; ++k) {
        scene.Step();
        noteSleep();
        escaped = std::max(escaped, sm::scenes::CountEscaped(scene));
    }
    // A pile that should hold: each ring watched through the timed steps (outside the
    // timing).
    std::vector<std::unique_ptr<sm::scenes::RestWatch>> watches;
    if (low) {
        for (int r = 0; r < rings; ++r) {
            const auto first = scene.masses.begin() + r * SoftRings::kRingMasses;
            watches.push_back(std::make_unique<sm::scenes::RestWatch>(
                std::vector<sm::TMassPtr>(first, first + SoftRings::kRingMasses)));
        }
    }
    std::vector<double> startX, startY;
    for (const auto& w : watches) {
        startX.push_back(w->X());
        startY.push_back(w->Y());
    }
    std::vector<double> ms(static_cast<size_t>(steps));
    double phases[sm::TStepProfile::PHASES] = {};
    for (double& t : ms) {
        const double start = Now(cpu);
        scene.Step();
        t = Now(cpu) - start;
        noteSleep();
        for (const auto& w : watches) w->Update();
        escaped = std::max(escaped, sm::scenes::CountEscaped(scene));
        const sm::TStepProfile p = sm::TPhysics::GetStepProfile();
        for (int k = 0; k < sm::TStepProfile::PHASES; ++k) phases[k] += p.ms[k];
    }
    std::nth_element(ms.begin(), ms.begin() + steps / 2, ms.end());
    const double median = ms[static_cast<size_t>(steps / 2)];
    std::printf("sprymesh %s %d %d %.4f %.1f\n", grid ? "grid-on" : "grid-off", rings,
                scene.MassCount(), median, 1000.0 / median);
    const sm::scenes::RingQuality q = sm::scenes::MeasureQuality(scene);
    std::printf(
        "quality %s %d overlap-max %.4f overlap-mean %.4f outside-max %.4f rings-inside %d "
        "tangled %.3f escaped %d",
        batched ? "batched" : "exact", threads, q.overlapMax, q.overlapMean, q.outsideMax,
        q.ringsInside, static_cast<double>(q.ringsInside) / rings, escaped);
    if (low) {
        double driftSum = 0, driftMax = 0, turnSum = 0, turnMax = 0;
        for (size_t r = 0; r < watches.size(); ++r) {
            const double d = std::hypot(watches[r]->X() - startX[r], watches[r]->Y() - startY[r]);
            const double t = std::fabs(watches[r]->Turn());
            driftSum += d;
            turnSum += t;
            driftMax = std::max(driftMax, d);
            turnMax = std::max(turnMax, t);
        }
        std::printf(" drift-mean %.3f drift-max %.3f turn-mean %.2f turn-max %.2f",
                    driftSum / rings, driftMax, turnSum / rings, turnMax);
    }
    std::printf("\n");
    if (profile) {
        std::printf("profile %s", batched ? "batched" : "exact");
        for (int k = 0; k < sm::TStepProfile::PHASES; ++k)
            std::printf(" %s %.4f", sm::TStepProfile::Name(k), phases[k] / steps);
        std::printf("\n");
    }
    if (sleep) {
        double fastest = 0;  // the fastest mass at the end, units per step
        for (const auto& m : scene.masses)
            fastest = std::max(fastest, static_cast<double>(m->GetVelocity()));
        std::printf("sleep asleep-at %d awake %d fastest %.4f\n", asleepAt,
                    sm::TPhysics::AwakeMassCount(), fastest);
    }
    if (hash) {
        const uint64_t h = sm::scenes::StateHash(scene.masses);
        std::printf("hash %016llx\n", static_cast<unsigned long long>(h));
    }
    return 0;
}
