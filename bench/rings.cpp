// Steps the soft-ring scene and prints one line:
//   sprymesh grid-on|grid-off RINGS MASSES MS_PER_STEP STEPS_PER_S
// (median step time over the timed steps, wall clock or, with --clock cpu, thread time), then, with
// --hash on, a hash of every mass's final state so that two builds can be checked for the same
// bits.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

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
    int rings = 100, warm = 60, steps = 300;
    bool grid = true, hash = false, cpu = false;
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
        } else {
            std::fprintf(stderr,
                         "usage: rings --rings R --grid on|off --warm N --steps N [--hash on] "
                         "[--clock wall|cpu]\n");
            return 2;
        }
    }
    if (rings < 1 || steps < 1 || warm < 0) {
        std::fprintf(stderr, "rings and steps must be positive\n");
        return 2;
    }
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    sm::scenes::SoftRings scene(rings, grid);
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
    if (hash) {
        const uint64_t h = sm::scenes::StateHash(scene.masses);
        std::printf("hash %016llx\n", static_cast<unsigned long long>(h));
    }
    return 0;
}
