// Bodies at rest on flat ground: for each body, floor, solver and number of threads,
// how far the body's centre and its turn moved between the averages over steps
// 400-1,399 and 2,400-3,399 after it was dropped from 60 units above the floor.
// One line per case:
//   rest BODY | FLOOR | SOLVER THREADS | drift X | turn Y
// --iterations N sets the world's iterations after it is built (default: 2).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rest_bodies.h"

int main(int argc, char** argv) {
    using namespace sm::scenes;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--help") || !std::strcmp(argv[a], "-h")) {
            std::printf("usage: rest\n");
            return 0;
        }
    }
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    const RestBody bodies[] = {RestBody::RingEvenThenOdd, RestBody::RingInOrder,
                               RestBody::RingReversed, RestBody::Blob, RestBody::BoxStack};
    struct Run {
        int solver, threads;
    } runs[] = {{sm::TPhysics::SOLVER_EXACT, 1},
                {sm::TPhysics::SOLVER_BATCHED, 1},
                {sm::TPhysics::SOLVER_BATCHED, 2}};
    for (RestBody body : bodies) {
        for (RestFloor floor : {RestFloor::Box, RestFloor::Zone}) {
            for (const Run& run : runs) {
                const RestDrift d = MeasureRest(body, floor, run.solver, run.threads);
                std::printf("rest %-13s | %-9s | %-7s %d | drift %8.2f | turn %8.1f\n", Name(body),
                            Name(floor), run.solver ? "batched" : "exact", run.threads, d.drift,
                            d.turn);
            }
        }
    }
    return 0;
}
