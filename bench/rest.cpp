// Bodies at rest on flat ground: for each body (the rest scene's, then the sample
// bodies of media/samples), floor, solver and number of threads, how far the body's
// centre and its turn moved between the averages over steps 400-1,399 and
// 2,400-3,399 after it was dropped from 60 units above the floor, the step it came to
// rest at and the farthest it moved and turned from there. Run from the repository
// root. One line per case:
//   rest BODY | FLOOR | SOLVER THREADS | drift X | turn Y | rest at S | since D / T
// --iterations N sets the world's iterations after it is built (default: 2).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    const auto print = [](const char* name, RestFloor floor, const Run& run,
                          const RestDrift& d) {
        std::printf("rest %-13s | %-9s | %-7s %d | drift %8.2f | turn %8.1f | rest at %4d | "
                    "since %6.2f / %6.1f\n",
                    name, Name(floor), run.solver ? "batched" : "exact", run.threads, d.drift,
                    d.turn, d.restStep, d.sinceRest, d.turnSinceRest);
    };
    for (RestBody body : bodies) {
        for (RestFloor floor : {RestFloor::Box, RestFloor::Zone}) {
            for (const Run& run : runs)
                print(Name(body), floor, run, MeasureRest(body, floor, run.solver, run.threads));
        }
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator("media/samples")) {
        if (e.path().extension() == ".smb") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        const std::string name = std::filesystem::path(f).filename().string();
        for (RestFloor floor : {RestFloor::Box, RestFloor::Zone}) {
            for (const Run& run : runs)
                print(name.c_str(), floor, run, MeasureRest(f, floor, run.solver, run.threads));
        }
    }
    return 0;
}
