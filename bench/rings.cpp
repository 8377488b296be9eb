// Steps the soft-ring scene and prints one line:
//   sprymesh grid-on|grid-off RINGS MASSES MS_PER_STEP STEPS_PER_S
// (median step time over the timed steps).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scenes.h"

int main(int argc, char** argv) {
    int rings = 100, warm = 60, steps = 300;
    bool grid = true;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (!std::strcmp(argv[a], "--rings")) {
            rings = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--grid")) {
            grid = std::strcmp(argv[a + 1], "off") != 0;
        } else if (!std::strcmp(argv[a], "--warm")) {
            warm = std::atoi(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--steps")) {
            steps = std::atoi(argv[a + 1]);
        } else {
            std::fprintf(stderr, "usage: rings --rings R --grid on|off --warm N --steps N\n");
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
        const auto start = std::chrono::steady_clock::now();
        scene.Step();
        t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    std::nth_element(ms.begin(), ms.begin() + steps / 2, ms.end());
    const double median = ms[static_cast<size_t>(steps / 2)];
    std::printf("sprymesh %s %d %d %.4f %.1f\n", grid ? "grid-on" : "grid-off", rings,
                scene.MassCount(), median, 1000.0 / median);
    return 0;
}
