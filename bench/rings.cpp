// Steps the soft-ring scene and prints one line:
//   sprymesh grid-on|grid-off RINGS MASSES MS_PER_STEP STEPS_PER_S
// (median step time over the timed steps, wall clock or, with --clock cpu, thread time), then a
// line of how well the rings are kept apart at the end:
//   quality SOLVER THREADS overlap-max X overlap-mean X outside-max X rings-inside N
// and, with --hash on, a hash of every mass's final state so that two builds can be checked for the
// same bits. --solver exact|batched and --threads N choose the step's solver, --lanes 1|4|8
// the batched step's width (8: the widest the processor has; all give the same bits).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "internal/step_batched.h"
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

}  // namespace

int main(int argc, char** argv) {
    int rings = 100, warm = 60, steps = 300, threads = 1, lanes = 8;
    bool grid = true, hash = false, cpu = false, batched = false;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (!std::strcmp(argv[a], "--rings")) {
            rings = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--grid")) {
            grid = std::strcmp(argv[a + 1], "off") != 0;
        } else if (!std::strcmp(argv[a], "--hash")) {
            hash = std::strcmp(argv[a + 1], "off") != 0;
        } else if (!std::strcmp(argv[a], "--clock")) {
            cpu = !std::strcmp(argv[a + 1], "cpu");
        } else if (!std::strcmp(argv[a], "--warm")) {
            warm = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--steps")) {
            steps = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--solver")) {
            batched = !std::strcmp(argv[a + 1], "batched");
        } else if (!std::strcmp(argv[a], "--threads")) {
            threads = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--lanes")) {
            lanes = std::atoi(argv[a + 1]);
        } else {
            std::fprintf(
                stderr,
                "usage: rings --rings R --grid on|off --warm N --steps N [--hash on] "
                "[--clock wall|cpu] [--solver exact|batched] [--threads N] [--lanes 1|4|8]\n");
            return 2;
        }
    }
    if (rings < 1 || steps < 1 || warm < 0 || threads < 1) {
        std::fprintf(stderr, "rings, steps and threads must be positive\n");
        return 2;
    }
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    sm::scenes::SoftRings scene(rings, grid);
    sm::TPhysics::SetSolver(batched ? sm::TPhysics::SOLVER_BATCHED : sm::TPhysics::SOLVER_EXACT);
    sm::TPhysics::SetThreads(threads);
    sm::detail::BatchedSetLanes(*sm::currentWorld, lanes);
    for (int k = 0; k < warm; ++k) scene.Step();
    std::vector<double> ms(static_cast<size_t>(steps));
    for (double& t : ms) {
        const double start = Now(cpu);
        scene.Step();
        t = Now(cpu) - start;
    }
    std::nth_element(ms.begin(), ms.begin() + steps / 2, ms.end());
    const double median = ms[static_cast<size_t>(steps / 2)];
    std::printf("sprymesh %s %d %d %.4f %.1f\n", grid ? "grid-on" : "grid-off", rings,
                scene.MassCount(), median, 1000.0 / median);
    const sm::scenes::RingQuality q = sm::scenes::MeasureQuality(scene);
    std::printf(
        "quality %s %d overlap-max %.4f overlap-mean %.4f outside-max %.4f rings-inside %d\n",
        batched ? "batched" : "exact", threads, q.overlapMax, q.overlapMean, q.outsideMax,
        q.ringsInside);
    if (hash) {
        const uint64_t h = sm::scenes::StateHash(scene.masses);
        std::printf("hash %016llx\n", static_cast<unsigned long long>(h));
    }
    return 0;
}
